/*
 * Copies, clears and inspects project and result folders, loads and saves project comments, and
 * offers small helpers for index rows and float arrays. The file routines take std::error_code and
 * mostly answer with a bool, so a caller learns of trouble from the result. The one state carried
 * between calls is TCommentsRead: LoadProjectComments fills it, and SaveProjectComments needs the
 * same object to know whether the lines are the whole text.
 */
#include "multivariant/ResultFolders.h"

#include <cmath>
#include <fstream>
#include <system_error>

#include "multivariant/ConditionList.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

const std::array<const char*, 7> ModelFileNames = {"VxTask.so",   "input.dat",    "inpgraph.dat",
                                                   "equatn.cfg",  "maincons.txt", "integer.txt",
                                                   "MassIndx.txt"};

std::string ExtractLastFolderName(const std::string& Path) {
  std::string P = Path;
  // Only one trailing slash goes: "/data/run/" gives "run", and a name without any slash is
  // returned whole.
  if (P.size() > 1 && P.back() == '/') P.pop_back();
  if (P == "/") return "";
  const size_t S = P.rfind('/');
  return S == std::string::npos ? P : P.substr(S + 1);
}

bool SafeCopyFile(const fs::path& Source, const fs::path& Target) {
  std::error_code Ec;
  if (!fs::exists(Source, Ec)) return true;
  if (!fs::copy_file(Source, Target, fs::copy_options::overwrite_existing, Ec)) return false;
  const auto Time = fs::last_write_time(Source, Ec);
  // Keeping the time is best effort: the copy counts as done even when the time cannot be read or
  // set.
  if (!Ec) fs::last_write_time(Target, Time, Ec);
  return true;
}

bool IsFolderEmpty(const fs::path& Path) {
  std::error_code Ec;
  if (!fs::is_directory(Path, Ec)) return true;
  // Names beginning with "." count here, so a folder that ClearFolder has emptied may still not be
  // empty by this test.
  return fs::directory_iterator(Path, Ec) == fs::directory_iterator();
}

bool ClearFolder(const fs::path& Path, bool RemoveFolder) {
  std::error_code Ec;
  const fs::file_status St = fs::symlink_status(Path, Ec);
  if (Ec || !fs::is_directory(St)) return false;
  bool Ok = true;
  fs::directory_iterator It(Path, Ec), End;
  if (Ec) return false;
  // The paths are collected before anything is deleted, because it is unspecified whether a
  // running directory iterator notices removals.
  std::vector<fs::path> Entries;
  for (; It != End; It.increment(Ec)) Entries.push_back(It->path());
  // A failed increment turns the iterator into the end iterator, so the loop stops quietly; only
  // Ec tells a broken listing from a complete one.
  const bool Listed = !Ec;
  for (const fs::path& E : Entries) {
    if (E.filename().string().starts_with(".")) continue;
    std::error_code Ec2;
    const fs::file_status S = fs::symlink_status(E, Ec2);
    if (fs::is_directory(S)) {
      // The call stands left of && so that the remaining entries are still deleted after an
      // earlier failure. A subfolder that keeps a "." entry cannot be removed and makes the result
      // false.
      Ok = ClearFolder(E, true) && Ok;
    } else {
      if (fs::is_regular_file(S))
        fs::permissions(E, fs::perms::owner_write, fs::perm_options::add, Ec2);
      Ok = fs::remove(E, Ec2) && !Ec2 && Ok;
    }
  }
  if (!Listed) Ok = false;
  // The path is normalized first so that a spelling such as "/tmp/.." is also recognised as the
  // root.
  if (RemoveFolder && Ok && Path.lexically_normal() != Path.root_path()) {
    Ok = fs::remove(Path, Ec) && !Ec;
  } else if (RemoveFolder) {
    Ok = false;
  }
  return Ok;
}

bool ResultFilesExist(const std::string& Stem) {
  std::error_code Ec;
  for (const char* X : {".tgr", ".sgr", ".xva", ".xvp", ".xvr"})
    if (fs::exists(Stem + X, Ec)) return true;
  return false;
}

void LoadProjectComments(const fs::path& File, std::vector<std::string>& Lines,
                         TCommentsRead& Read) {
  Lines.clear();
  Read = TCommentsRead();
  Read.File = File;
  std::error_code Ec;
  if (!fs::is_regular_file(File, Ec)) return;
  std::ifstream In(File, std::ios::binary);
  // The one byte beyond the limit shows that the file is longer: 65537 bytes read means cut, 65536
  // or fewer means the whole file.
  std::string Bytes(TCommentsRead::CommentsLimit + 1, '\0');
  In.read(Bytes.data(), std::streamsize(Bytes.size()));
  Bytes.resize(size_t(In.gcount()));
  if (Bytes.size() > TCommentsRead::CommentsLimit) {
    Read.Cut = true;
    Bytes.resize(TCommentsRead::CommentsLimit);
    // A UTF-8 sequence cut at the end goes (the text would be taken for code
    // page 1251).
    size_t Lead = Bytes.size();
    while (Lead > 0 && Bytes.size() - Lead < 4 && (uint8_t(Bytes[Lead - 1]) & 0xC0) == 0x80) --Lead;
    // Lead now stands just after the last byte that is no continuation byte. With E2 82 left of a
    // three-byte character, the loop steps over 82, finds E2 and both bytes go; a complete
    // sequence stays.
    if (Lead > 0 && uint8_t(Bytes[Lead - 1]) >= 0xC0 &&
        !IsValidUtf8(std::string_view(Bytes).substr(Lead - 1)))
      Bytes.resize(Lead - 1);
  }
  Lines = SplitLines(DecodeText(Bytes));
}

bool SaveProjectComments(const std::vector<std::string>& Lines, const fs::path& Target,
                         TCommentsRead& Read) {
  // For cut comments Lines holds only the beginning, so writing it would lose the rest of the
  // file. Lines is therefore ignored from here on and the file itself is copied.
  if (!Read.Cut) return StoreLinesCrLf(Lines, Target);
  std::error_code Ec;
  if (fs::equivalent(Read.File, Target, Ec)) return true;
  if (!SafeCopyFile(Read.File, Target)) return false;
  // The next save copies from the new place, so the earlier file is no longer needed.
  Read.File = Target;
  return true;
}

int32_t FindIntArrayRow(const TIntTable& Table, const TIntRow& Row) {
  if (Table.empty() || Row.empty() || Table[0].size() != Row.size()) return -1;
  for (size_t i = 0; i < Table.size(); ++i) {
    const TIntRow& T = Table[i];
    // A later table row may be shorter than Row and then matches on its own length: in
    // {{1,2,3},{1,2}} the row {1,2,4} is found at 1.
    bool Equal = T.size() <= Row.size();
    for (size_t j = 0; Equal && j < T.size(); ++j) Equal = T[j] == Row[j];
    if (Equal) return int32_t(i);
  }
  return -1;
}

bool AllIndicesSet(const TIntRow& Row) {
  for (int32_t I : Row)
    if (I == -1) return false;
  return true;
}

float SumSingleArray(const TSingleArray& A) {
  // Added up in float, so the result can differ slightly from the sum NormalizeSingleArray
  // returns.
  float S = 0;
  for (float X : A) S += X;
  return S;
}

float NormalizeSingleArray(TSingleArray& A) {
  double S = 0;
  for (float X : A) S += X;
  // {1, 3} becomes {0.25, 0.75} and 4 is returned; {1, -1} sums to 0 and stays as it is.
  if (S != 0)
    for (float& X : A) X = float(X / S);
  return float(S);
}

void FillSingleArray(TSingleArray& A, float Value) {
  for (float& X : A) X = Value;
}

void SortIndicesByValue(const TSingleArray& Values, TIntRow& Indices, bool Ascending) {
  const size_t N = Values.size();
  Indices.resize(N);
  for (size_t i = 0; i < N; ++i) Indices[i] = int32_t(i);
  // A bubble sort on a copy, with each swap repeated in Indices. Ascending, {3, 1, 2} gives the
  // indices {1, 2, 0}. The comparison must stay strict, or equal values would change places. The
  // time grows with the square of the length.
  TSingleArray V = Values;
  for (size_t Pass = 0; Pass < N; ++Pass)
    for (size_t i = 0; i + 1 < N; ++i)
      if (Ascending ? V[i + 1] < V[i] : V[i + 1] > V[i]) {
        SwapSingles(V[i], V[i + 1]);
        SwapIntegers(Indices[i], Indices[i + 1]);
      }
}

void SwapIntegers(int32_t& A, int32_t& B) { std::swap(A, B); }
void SwapSingles(float& A, float& B) { std::swap(A, B); }

// Rounds down for negative values too: -1.5 gives -2, where a plain cast gives -1. The result must
// fit into int32_t.
int32_t FloorToInt(double X) { return int32_t(std::floor(X)); }

void InsertIntoIntArray(int32_t Value, int32_t Index, TIntRow& A) {
  // Index equal to the length appends; the range is not checked here.
  A.insert(A.begin() + Index, Value);
}

namespace {
bool HasFileNoCase(const fs::path& Folder, const std::string& Name) {
  std::error_code Ec;
  // The exact spelling is tried first, which spares reading the folder in the usual case.
  if (fs::exists(Folder / Name, Ec)) return true;
  fs::directory_iterator It(Folder, Ec), End;
  for (; !Ec && It != End; It.increment(Ec)) {
    std::string A = It->path().filename().string(), B = Name;
    if (A.size() != B.size()) continue;
    bool Same = true;
    for (size_t i = 0; Same && i < A.size(); ++i) Same = std::tolower(A[i]) == std::tolower(B[i]);
    if (Same) return true;
  }
  return false;
}
}  // namespace

bool IsModelFolder(const fs::path& Folder) {
  // Only these two of the ModelFileNames are required, in any mix of upper and lower case.
  return HasFileNoCase(Folder, "VxTask.so") && HasFileNoCase(Folder, "input.dat");
}

bool IsMvcProjectFolder(const fs::path& Folder) {
  std::error_code Ec;
  // Both files must exist, and their names are looked up as spelled here, without the
  // case-insensitive search of IsModelFolder.
  return fs::exists(Folder / "multi.mvt", Ec) && fs::exists(Folder / "multi.mvc", Ec);
}
bool IsOptProjectFolder(const fs::path& Folder) {
  std::error_code Ec;
  return fs::exists(Folder / "optimum.opt", Ec);
}
bool IsPrelimProjectFolder(const fs::path& Folder) {
  std::error_code Ec;
  return fs::exists(Folder / "prelim.opt", Ec);
}
