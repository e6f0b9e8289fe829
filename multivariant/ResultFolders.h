// Routines that the project code of multi-variant calculations, of
// optimisation and of the hierarchy analysis share: copying and clearing
// project and result folders, whether an experiment has result files, rows
// of value indices, arrays of singles, and the entry of a family's result
// hierarchy. Also the files that make up a model folder and the marks of
// the project folders.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using TSingleArray = std::vector<float>;
using TIntRow = std::vector<int32_t>;
using TIntTable = std::vector<TIntRow>;

// One level of a family's result hierarchy: 1 a parameter level of the
// family, 2 an external condition of the template; Index its position
// there; Element the object itself (not owned, may be null).
class THierarchyElement {
 public:
  int32_t Kind = 0;
  int32_t Index = 0;
  const void* Element = nullptr;
  THierarchyElement(int32_t AKind, const void* AElement, int32_t AIndex)
      : Kind(AKind), Index(AIndex), Element(AElement) {}
};

// Path without a trailing "/" (the root keeps it), then the text after its
// last "/": the last folder name; empty for the root.
std::string ExtractLastFolderName(const std::string& Path);
// True at once when Source does not exist; false when it cannot be read or
// Target cannot be written (its folder must exist). The target takes the
// source's modification time.
bool SafeCopyFile(const std::filesystem::path& Source, const std::filesystem::path& Target);
// True when the folder does not exist or holds no entry.
bool IsFolderEmpty(const std::filesystem::path& Path);
// Removes every entry of the folder whose name does not begin with ".":
// files (made writable first), symbolic links (the link, never what it
// points to) and subfolders with all their contents. With RemoveFolder the
// folder goes too when everything else went and it is not the root. False
// when Path is no folder (a link to one is not followed) or a deletion
// failed.
bool ClearFolder(const std::filesystem::path& Path, bool RemoveFolder);
// True when Stem with one of .tgr, .sgr, .xva, .xvp, .xvr exists.
bool ResultFilesExist(const std::string& Stem);

// The first table row equal to Row over the table row's length; -1 when
// the table or the row is empty, the first table row's length differs from
// Row's, or none is equal.
int32_t FindIntArrayRow(const TIntTable& Table, const TIntRow& Row);
// True when no entry is -1 (an empty row too).
bool AllIndicesSet(const TIntRow& Row);

float SumSingleArray(const TSingleArray& A);
// Divides by the sum (added up in doubles) when it is not 0; the sum.
float NormalizeSingleArray(TSingleArray& A);
void FillSingleArray(TSingleArray& A, float Value);
// Indices 0, 1, ... ordered so that Values[Indices[i]] run in the requested
// order; equal values keep their order; Values is not changed.
void SortIndicesByValue(const TSingleArray& Values, TIntRow& Indices, bool Ascending);
void SwapIntegers(int32_t& A, int32_t& B);
void SwapSingles(float& A, float& B);
// The largest integer not above X.
int32_t FloorToInt(double X);
// Inserts Value at Index (0 .. length) of the array.
void InsertIntoIntArray(int32_t Value, int32_t Index, TIntRow& A);

// How a project's comments file was read: Cut when it is longer than
// CommentsLimit bytes, of which only the beginning was read.
struct TCommentsRead {
  static constexpr size_t CommentsLimit = 64 * 1024;
  bool Cut = false;
  std::filesystem::path File;
};
// The lines of the comments file (none when it does not exist), at most
// CommentsLimit bytes of it: a window shows comments, not megabytes in one
// line. UTF-8 or code page 1251 as the text files of the system.
void LoadProjectComments(const std::filesystem::path& File, std::vector<std::string>& Lines,
                         TCommentsRead& Read);
// Writes the lines to Target; comments read in part are kept as their file
// holds them (copied when Target is another file). False when Target cannot
// be written.
bool SaveProjectComments(const std::vector<std::string>& Lines, const std::filesystem::path& Target,
                         TCommentsRead& Read);

// The files that make up a model folder, in this order.
extern const std::array<const char*, 7> ModelFileNames;
// A model folder here holds the model library and input.dat.
bool IsModelFolder(const std::filesystem::path& Folder);
// Project folders: multi.mvt and multi.mvc; optimum.opt; prelim.opt.
bool IsMvcProjectFolder(const std::filesystem::path& Folder);
bool IsOptProjectFolder(const std::filesystem::path& Folder);
bool IsPrelimProjectFolder(const std::filesystem::path& Folder);
