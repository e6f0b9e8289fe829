// File and text utilities shared by both programs: the filters of the file
// dialogs, the file search of recent lists and folder scans, text lines on
// streams, and integer and real lists in text form.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

using TIntArray = std::vector<int32_t>;
using TDoubleArray = std::vector<double>;

// The folder where the file dialogs start: DialogFolder when it is set,
// else the current model's folder.
std::string GetModelDir();

// The "description (patterns)|patterns" filter of a file dialog for a mask
// such as "*.par" (see the kinds in FileUtils.cpp); Open selects the open
// dialog's kinds, Mode 1 adds the tgr entry to the open dialog's var filter.
// An empty extension gives an empty filter.
std::string FileDialogFilter(const std::string& Mask, bool Open, int32_t Mode);
// The extension a mask selects: lower-cased, without its first two
// characters ("*.PAR" gives "par").
std::string MaskExtension(const std::string& Mask);

// True when the first bytes of the file, lower-cased and cut to at most 20
// characters, equal the lower-cased Signature. False when the file cannot be
// read or is shorter than the signature.
bool FileHasSignature(const std::string& FileName, const std::string& Signature);

// --- File search ---------------------------------------------------------

// File attributes of a search entry, as the search flags give them.
constexpr int32_t faReadOnly = 1;  // no write permission
constexpr int32_t faHidden = 2;    // name starting with "."
constexpr int32_t faSysFile = 4;   // (no such files here)
constexpr int32_t faVolumeID = 8;  // (no such files here)
constexpr int32_t faDirectory = 16;
constexpr int32_t faArchive = 32;  // a regular file

constexpr int32_t ffFullPath = 0x10000;    // full paths, into subfolders
constexpr int32_t ffExactAttr = 0x20000;   // only entries with all mask attributes
constexpr int32_t ffTree = 0x40000;        // one sub-list per subfolder
constexpr int32_t ffFullNames = 0x100000;  // full paths, this folder only

struct TSearchRec {
  std::string Name;
  int32_t Attr = 0;
  int64_t Size = 0;
};

// Offered each entry (Accept starts true; false skips the entry) and each
// subfolder before it is entered; a false result ends the scan of the folder.
// A subfolder about to be entered carries faDirectory and, for a name
// starting with ".", faHidden; its write permission is not asked (one system
// call per folder of a large scan).
using TFindFilesCallback = std::function<bool(const TSearchRec& Rec, bool& Accept, void* UserData)>;

// The result of a search: lines, each with an optional sub-list (a folder's
// line in a tree search).
struct TFileList {
  struct TLine {
    std::string Text;
    std::unique_ptr<TFileList> Sub;
  };
  std::vector<TLine> Lines;
  size_t Count() const { return Lines.size(); }
  const std::string& operator[](size_t i) const { return Lines[i].Text; }
  std::vector<std::string> Strings() const;
};

struct TSearchParams {
  std::string Dir;  // the folder being scanned, with a trailing "/"
  std::string Mask;
  TFileList* List = nullptr;
  int32_t Attr = 0;
  bool FullPath = false;
  bool FullNames = false;
  bool ExactAttr = false;
  bool Tree = false;
  TFindFilesCallback Callback;
  void* UserData = nullptr;
  // The canonical form of Dir (with a trailing "/") and the canonical
  // folders entered so far: a folder reached a second time (a symbolic link
  // to an ancestor or to a folder already scanned) is not entered again, so
  // a link loop ends its branch. No set: every subfolder is entered.
  std::string Canon;
  std::shared_ptr<std::unordered_set<std::string>> Visited;
};

// Files matching Path (a folder and a mask, "*" when the mask is empty;
// "*.*" matches every name) with the attribute mask and options of Flags.
// A search into subfolders enters each canonical folder once.
std::unique_ptr<TFileList> FindFiles(const std::string& Path, int32_t Flags,
                                     TFindFilesCallback Callback = {}, void* UserData = nullptr);
// Scans one folder (and, with FullPath or Tree, its subfolders) into P.List.
void FindFilesInDir(TSearchParams& P);

// --- Text lines on streams -----------------------------------------------

// The next non-empty line: LF ends a line, CR is dropped, tabs become blanks
// and the line is trimmed. At the end of the stream the text read so far
// (possibly empty) is returned.
void ReadStreamLine(std::istream& Stream, std::string& Line);
// Writes Line and, unless it ends with LF, CR LF. True when all was written.
bool WriteStreamLine(const std::string& Line, std::ostream& Stream);

// --- Small routines --------------------------------------------------------

// A NUL-terminated copy allocated with new[]; the caller frees it with delete[].
char* StrNewCopy(const std::string& S);
// Flushes an existing file's data to disk.
void FlushFile(const std::string& FileName);
// Dir without its trailing separator (the root keeps it), the name without
// its extension and the extension without its dot.
void SplitFileName(const std::string& FileName, std::string& Dir, std::string& Name,
                   std::string& Ext);
void SwapQWord(int64_t& a, int64_t& b);
void SwapQWord(double& a, double& b);
void SwapInt(int32_t& a, int32_t& b);
void SwapByte(uint8_t& a, uint8_t& b);

std::string IntArrayToStr(const TIntArray& A, char Sep);
// Items separated by Sep, optionally in braces; true when every item
// converted (the items that converted are kept either way).
bool StrToIntArray(const std::string& S, TIntArray& A, char Sep);
bool StrToDoubleArray(const std::string& S, TDoubleArray& A, char Sep);
void CopyIntArray(const TIntArray& Source, TIntArray& Dest);
bool SameIntArrays(const TIntArray& A, const TIntArray& B);
// Every character is a decimal digit (true for the empty text).
bool IsDigits(const std::string& S);

// The short form of a path for the build's command files. Linux paths have
// no short form: an existing path is given back as it is (Oem changes
// nothing, texts are UTF-8 throughout); a path that does not exist and the
// empty path give the empty text.
std::string ShortPathName(const std::string& Path, bool Oem);
