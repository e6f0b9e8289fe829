/*
 * Backs file dialogs, folder searches, line-based streams and list texts with free functions that
 * keep no state of their own between calls. A dialog mask is reduced to its extension, matched
 * against ordered tables of file kinds, and turned into a filter text with a loaded description. A
 * search starts in FindFiles, which splits the path, decodes the flags and fills a TSearchParams.
 * FindFilesInDir then lists one folder and calls itself for subfolders with a changed copy of
 * those parameters. All levels of a search that descends share one set of visited folders, which
 * is what ends link loops.
 */
#include "foundation/FileUtils.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// One file kind of the dialogs: a language text and a filter pattern.
struct TFileKind {
  const char* Ext;
  bool Exact;  // the whole extension, else any extension containing Ext
  // Number passed to LoadString for the description; Pattern is appended to it directly, hence its
  // leading blank.
  int32_t TextId;
  const char* Pattern;
};

constexpr TFileKind kXv{"xv", true, 523, " (*.xv)|*.xv"};
constexpr TFileKind kIcf{"icf", true, 524, " (*.icf)|*.icf"};
constexpr TFileKind kPar{"par", true, 525, " (*.par)|*.par"};
constexpr TFileKind kTgrExact{"tgr", true, 527, " (*.tgr)|*.tgr"};
constexpr TFileKind kXva{"xva", true, 528, " (*.xva)|*.xva"};
constexpr TFileKind kFix{"fix", true, 497, " (*.fix)|*.fix"};
constexpr TFileKind kOte{"ote", true, 507, " (*.ote)|*.ote"};
constexpr TFileKind kRwp{"rwp", false, 498, " (*.rwp;*.ppt)|*.rwp;*.ppt"};
constexpr TFileKind kWpf{"wpf", false, 499, " (*.wpf)|*.wpf"};
constexpr TFileKind kRlv{"rlv", false, 500, " (*.rlv;*.ppt)|*.rlv;*.ppt"};
constexpr TFileKind kSpc{"spc", false, 501, " (*.spc)|*.spc"};
constexpr TFileKind kWay{"way", false, 502, " (*.way)|*.way"};
constexpr TFileKind kFfr{"ffr", false, 503, " (*.ffr)|*.ffr"};
constexpr TFileKind kRwc{"rwc", false, 504, " (*.rwc)|*.rwc"};
constexpr TFileKind kClc{"clc", false, 505, " (*.clc)|*.clc"};
constexpr TFileKind kVxi{"vxi", false, 506, " (*.vxi)|*.vxi"};
constexpr TFileKind kVar{"var", false, 526, " (*.var)|*.var"};
constexpr TFileKind kTgr{"tgr", false, 527, " (*.tgr)|*.tgr"};

// Searched from the front, and the first match wins, so order matters. "tgr" stops at kTgrExact,
// while a longer extension such as "tgrx" passes it and is caught by kTgr near the end.
const TFileKind* const kOpenKinds[] = {&kXv,  &kIcf, &kPar, &kTgrExact, &kXva, &kFix,
                                       &kOte, &kRwp, &kWpf, &kRlv,      &kSpc, &kWay,
                                       &kFfr, &kRwc, &kClc, &kVxi,      &kVar, &kTgr};
// Kinds found only in the open table, such as kXva or kRwp, get the generic filter when saving.
const TFileKind* const kSaveKinds[] = {&kXv,  &kIcf, &kPar, &kRwc, &kVar, &kTgr,
                                       &kWay, &kFix, &kClc, &kOte, &kVxi};

bool Matches(const TFileKind& k, const std::string& ext) {
  return k.Exact ? ext == k.Ext : ext.find(k.Ext) != std::string::npos;
}

// The type tests follow symbolic links, so a link to a folder counts as a folder. Errors go to ec
// and read as "no", which leaves a dangling link with neither type bit.
int32_t AttrOf(const fs::directory_entry& e) {
  std::error_code ec;
  int32_t a = 0;
  const std::string name = e.path().filename().string();
  if (!name.empty() && name[0] == '.') a |= faHidden;
  if (e.is_directory(ec))
    a |= faDirectory;
  else if (e.is_regular_file(ec))
    a |= faArchive;
  if (access(e.path().c_str(), W_OK) != 0) a |= faReadOnly;
  return a;
}

// Whether an entry is found by a search with attribute mask attr: entries
// with none of the special attributes (hidden, system, folder) always are,
// the others only when the mask names each of theirs.
bool AttrSelected(int32_t entryAttr, int32_t mask, bool exact) {
  // Read-only and archive are left out here, so they never hide an entry. A hidden folder (2 + 16
  // = 18) searched with mask 16 leaves bit 2 over and is refused.
  const int32_t special = entryAttr & (faHidden | faSysFile | faDirectory);
  if ((special & ~mask) != 0) return false;
  // With mask 33 (archive and read-only), a writable regular file has only 32 and is dropped.
  if (exact && (entryAttr & mask) != mask) return false;
  return true;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  // fnmatch would demand a real dot for "*.*" and miss names such as "Makefile".
  if (mask == "*.*" || mask == "*") return true;
  // FNM_PERIOD is not given, so "*" also matches a leading dot; hidden names are filtered by
  // attribute instead.
  return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// Shared parser behind the integer and real list readers; parse converts one item and reports
// success. A failed item is left out, so later values move up: with "," as separator, "1,x,3"
// gives {1, 3} and false.
template <typename T, typename Parse>
bool StrToArray(const std::string& S, std::vector<T>& A, char Sep, Parse parse) {
  A.clear();
  if (S.empty()) return true;
  std::string s = S;
  // Braces are blanked rather than erased, and the trim below removes the blanks. Each end is
  // tested separately, so a lone brace is accepted too.
  if (s.front() == '{') s.front() = ' ';
  if (s.back() == '}') s.back() = ' ';
  s = TrimControl(s);
  bool ok = true;
  while (!s.empty()) {
    const size_t p = s.find(Sep);
    const std::string item = p == std::string::npos ? s : s.substr(0, p);
    T v{};
    if (parse(item, v))
      A.push_back(v);
    else
      ok = false;
    // The rest becomes empty after a trailing separator, which ends the loop, so "1,2," yields two
    // items and no error.
    s = p == std::string::npos ? std::string() : TrimControl(s.substr(p + 1));
  }
  return ok;
}

}  // namespace

std::string GetModelDir() {
  if (!DialogFolder.empty()) return DialogFolder;
  return ModelsFolder + "/" + CurrentModelName;
}

std::string MaskExtension(const std::string& Mask) {
  // The first two characters are dropped unseen, so the mask must start with "*." or the like:
  // "par" would give "r".
  const std::string m = AsciiLower(Mask);
  return m.size() > 2 ? m.substr(2) : std::string();
}

std::string FileDialogFilter(const std::string& Mask, bool Open, int32_t Mode) {
  const std::string ext = MaskExtension(Mask);
  if (ext.empty()) return {};
  const TFileKind* kind = nullptr;
  if (Open) {
    for (const TFileKind* k : kOpenKinds)
      if (Matches(*k, ext)) {
        kind = k;
        break;
      }
  } else {
    for (const TFileKind* k : kSaveKinds)
      if (Matches(*k, ext)) {
        kind = k;
        break;
      }
  }
  // An unknown extension serves as its own filter: "*.abc" gives " (*.abc)|*.abc".
  if (!kind) return " (*." + ext + ")|*." + ext;
  std::string filter = LoadString(kind->TextId) + kind->Pattern;
  if (Open && Mode == 1 && kind == &kVar) filter += "|" + LoadString(527) + "(*.tgr)|*.tgr";
  return filter;
}

bool FileHasSignature(const std::string& FileName, const std::string& Signature) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) return false;
  std::string head(Signature.size(), '\0');
  f.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A short read means the file is smaller than the signature. An empty signature reads nothing
  // and matches every file that opens.
  if (static_cast<size_t>(f.gcount()) != head.size()) return false;
  head = AsciiLower(head).substr(0, std::min<size_t>(head.size(), 20));
  return head == AsciiLower(Signature);
}

// --- File search ---------------------------------------------------------

std::vector<std::string> TFileList::Strings() const {
  // Copies this level's texts only; the sub-lists of a tree result are not followed.
  std::vector<std::string> out;
  out.reserve(Lines.size());
  for (const TLine& l : Lines) out.push_back(l.Text);
  return out;
}

void FindFilesInDir(TSearchParams& P) {
  std::error_code ec;
  // Each entry with its name, taken once and sorted by it.
  std::vector<std::pair<std::string, fs::directory_entry>> entries;
  // The error_code overloads keep an unreadable folder from throwing; it simply contributes no
  // entries.
  for (fs::directory_iterator it(P.Dir, ec), end; !ec && it != end; it.increment(ec))
    entries.emplace_back(it->path().filename().string(), *it);
  // Directory iteration has no defined order, so sorting makes results repeatable. The comparison
  // is bytewise, which puts "B" before "a".
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const bool full = P.FullPath || P.FullNames;
  bool scanning = true;
  for (const auto& [name, e] : entries) {
    // The mask limits only what is listed. The subfolder loop below ignores it, so a search for
    // "*.par" still descends into folders of any name.
    if (!MaskMatches(P.Mask, name)) continue;
    const int32_t attr = AttrOf(e);
    if (!AttrSelected(attr, P.Attr, P.ExactAttr)) continue;
    TSearchRec rec{name, attr, 0};
    if (attr & faArchive) rec.Size = static_cast<int64_t>(e.file_size(ec));
    bool accept = true;
    if (P.Callback && !P.Callback(rec, accept, P.UserData)) {
      // Also skips the subfolder pass. Since nothing is returned, a parent folder's scan goes on
      // with its next subfolder.
      scanning = false;
      break;
    }
    if (!accept) continue;
    P.List->Lines.push_back({full ? P.Dir + name : name, nullptr});
  }
  if (!scanning || !(P.FullPath || P.Tree)) return;
  // A folder can reach the callback twice: once above as a listed entry, if mask and attributes
  // select it, and once here before it is entered.
  for (const auto& [name, e] : entries) {
    if (!e.is_directory(ec)) continue;
    std::string canon;
    if (P.Visited) {
      // Only a link leads elsewhere; a plain subfolder's canonical form
      // follows from its parent's without asking the file system.
      if (e.is_symlink(ec)) {
        const fs::path target = fs::canonical(e.path(), ec);
        if (ec) continue;
        canon = target.string();
        // The root is already "/", so the slash is added only where it is absent; otherwise equal
        // folders could differ as keys in the set.
        if (canon.back() != '/') canon += '/';
      } else {
        canon = P.Canon + name + "/";
      }
      // insert reports false for a folder already present. A link in /a/b/ that points to /a/
      // resolves to "/a/", already recorded when the scan passed through it, and is skipped.
      if (!P.Visited->insert(canon).second) continue;
    }
    TSearchRec rec{name, faDirectory | (name[0] == '.' ? faHidden : 0), 0};
    bool accept = true;
    if (P.Callback && !P.Callback(rec, accept, P.UserData)) return;
    // The copy carries mask, flags and callback down. Visited is a shared_ptr, so the copy still
    // refers to the same set.
    TSearchParams sub = P;
    sub.Dir = P.Dir + name + "/";
    sub.Canon = std::move(canon);
    if (P.Tree) {
      auto list = std::make_unique<TFileList>();
      sub.List = list.get();
      FindFilesInDir(sub);
      // Added after the subfolder's scan, even when its list is empty. A folder's own entries
      // therefore come before its subfolder lines.
      P.List->Lines.push_back({P.Dir + name + "/", std::move(list)});
    } else {
      // sub.List is still the caller's list here, so all levels end up in one flat list.
      FindFilesInDir(sub);
    }
  }
}

std::unique_ptr<TFileList> FindFiles(const std::string& Path, int32_t Flags,
                                     TFindFilesCallback Callback, void* UserData) {
  auto list = std::make_unique<TFileList>();
  TSearchParams P;
  const size_t slash = Path.rfind('/');
  P.Dir = slash == std::string::npos ? std::string("./") : Path.substr(0, slash + 1);
  P.Mask = slash == std::string::npos ? Path : Path.substr(slash + 1);
  if (P.Mask.empty()) P.Mask = "*.*";
  P.List = list.get();
  // The low six bits hold the fa attributes (1 to 32); the ff options start at 0x10000 and cannot
  // collide with them.
  P.Attr = Flags & 0x3F;
  P.FullPath = (Flags & ffFullPath) != 0;
  P.ExactAttr = (Flags & ffExactAttr) != 0;
  P.Tree = (Flags & ffTree) != 0;
  P.FullNames = (Flags & ffFullNames) != 0;
  P.Callback = std::move(Callback);
  P.UserData = UserData;
  if (P.FullPath || P.Tree) {
    std::error_code ec;
    P.Canon = fs::weakly_canonical(fs::absolute(P.Dir, ec), ec).string();
    if (P.Canon.empty() || P.Canon.back() != '/') P.Canon += '/';
    P.Visited = std::make_shared<std::unordered_set<std::string>>();
    // The start folder is recorded first, so that a link back to it is not entered.
    P.Visited->insert(P.Canon);
  }
  // The start folder's line has no sub-list; its contents follow it as lines of the same list.
  if (P.Tree) list->Lines.push_back({P.Dir, nullptr});
  FindFilesInDir(P);
  return list;
}

// --- Text lines on streams -----------------------------------------------

void ReadStreamLine(std::istream& Stream, std::string& Line) {
  Line.clear();
  std::string raw;
  for (;;) {
    const int c = Stream.get();
    if (c == std::char_traits<char>::eof()) {
      Line = TrimControl(raw);
      return;
    }
    if (c == '\r') continue;
    if (c == '\n') {
      std::replace(raw.begin(), raw.end(), '\t', ' ');
      Line = TrimControl(raw);
      // Blank lines are skipped, so an empty Line on return can only mean that the stream has
      // ended.
      if (!Line.empty()) return;
      raw.clear();
      continue;
    }
    raw += static_cast<char>(c);
  }
}

bool WriteStreamLine(const std::string& Line, std::ostream& Stream) {
  Stream.write(Line.data(), static_cast<std::streamsize>(Line.size()));
  // A line that already ends with LF is written unchanged, without a CR being added; an empty Line
  // writes just CR LF.
  if (Line.empty() || Line.back() != '\n') Stream.write("\r\n", 2);
  return static_cast<bool>(Stream);
}

// --- Small routines --------------------------------------------------------

char* StrNewCopy(const std::string& S) {
  char* p = new char[S.size() + 1];
  // Copies by size, including the terminator, so NUL characters inside the text are carried over
  // as well.
  std::memcpy(p, S.c_str(), S.size() + 1);
  return p;
}

void FlushFile(const std::string& FileName) {
  // Without O_CREAT a missing file is not created; any failure to open returns silently. fsync
  // cannot reach data still buffered in a stream object, so writers must flush their streams
  // before this call.
  const int fd = open(FileName.c_str(), O_RDWR);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void SplitFileName(const std::string& FileName, std::string& Dir, std::string& Name,
                   std::string& Ext) {
  const size_t slash = FileName.rfind('/');
  std::string file;
  if (slash == std::string::npos) {
    Dir.clear();
    file = FileName;
  } else {
    Dir = slash == 0 ? std::string("/") : FileName.substr(0, slash);
    file = FileName.substr(slash + 1);
  }
  // The dot is sought in the file part only, so dots in folder names do not count. "/etc/a.tar.gz"
  // gives "/etc", "a.tar" and "gz"; ".profile" gives an empty name and the extension "profile".
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    Name = file;
    Ext.clear();
  } else {
    Name = file.substr(0, dot);
    Ext = file.substr(dot + 1);
  }
}

void SwapQWord(int64_t& a, int64_t& b) { std::swap(a, b); }
void SwapQWord(double& a, double& b) { std::swap(a, b); }
void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }
void SwapByte(uint8_t& a, uint8_t& b) { std::swap(a, b); }

// Writes no braces and no trailing separator: 1, 2, 3 with ";" becomes "1;2;3". An empty array
// gives the empty text, which StrToIntArray reads back as an empty array with success.
std::string IntArrayToStr(const TIntArray& A, char Sep) {
  std::string s;
  for (size_t i = 0; i < A.size(); ++i) {
    if (i > 0) s += Sep;
    s += std::to_string(A[i]);
  }
  return s;
}

bool StrToIntArray(const std::string& S, TIntArray& A, char Sep) {
  return StrToArray(S, A, Sep, [](const std::string& t, int32_t& v) { return ParseInt(t, v); });
}

bool StrToDoubleArray(const std::string& S, TDoubleArray& A, char Sep) {
  return StrToArray(S, A, Sep, [](const std::string& t, double& v) { return ParseFloat(t, v); });
}

void CopyIntArray(const TIntArray& Source, TIntArray& Dest) { Dest = Source; }

bool SameIntArrays(const TIntArray& A, const TIntArray& B) { return A == B; }

bool IsDigits(const std::string& S) {
  // Signs, blanks and decimal points fail the test, so "-5" is rejected. Length is not limited, so
  // a passing text may still be too large for an integer.
  return std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ShortPathName(const std::string& Path, bool /*Oem*/) {
  if (Path.empty()) return {};
  std::error_code Ec;
  // The error_code overload turns a failed lookup into "does not exist" instead of an exception.
  return std::filesystem::exists(Path, Ec) ? Path : std::string();
}
