/*
 * Holds the graph variables of a list in pages, converts the list to and from keyword text, and
 * writes one row of singles per output point while a run records. Loading and saving share the
 * page functions, so a key written by one must be understood by the other. BeginRecording saves
 * the list, opens the row file and sizes the row buffer; WriteRecord fills that buffer, and
 * EndRecording closes the file and has it converted. The model and the window are reached only
 * through two sets of hooks, each tested before it is called.
 */
#include "sim/variables/VariableList.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "platform/Text.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/variables/OprList.h"
#include "sim/variables/ResultLists.h"

namespace fs = std::filesystem;

TFilterParams DefaultFilter;

namespace {

// One set for the whole program, shared by every list. Any member may be empty, so test a hook
// before calling it.
TVariableListHooks ListHooks;

constexpr int32_t ListBkGrvar = 26, ListBkPage = 27, ListBkOprlist = 28;
constexpr int32_t TextNoneEntry = 3;
constexpr int32_t TextVariableIgnored = 22;
constexpr int32_t TextRowsNotWritten = 93803;
constexpr int32_t TextRowsNotClosed = 93804;
constexpr int32_t TextVariableNotRebound = 777;

bool ModelIsOpen() { return ListHooks.ModelOpen && ListHooks.ModelOpen(); }

// The general number format with 6 significant digits.
std::string General6(double X) {
  char B[32];
  std::snprintf(B, sizeof B, "%.6g", X);
  return B;
}

// D/S.E with its last extension replaced.
std::string ListWithExtension(const std::string& File, const char* Ext) {
  // Only the last extension changes: "a.b.var" with ".igr" becomes "a.b.igr", and a name without
  // an extension gets one.
  fs::path P(File);
  P.replace_extension(Ext);
  return P.string();
}

// The speed of the header line: the text from the fourth character on, 20
// when there is none or it is no number.
double HeaderSpeed(const std::string& Header) {
  // The first three characters are skipped without being compared: "var80" gives 80, while "var"
  // has nothing after them and gives 20.
  if (Header.size() <= 3) return 20;
  int32_t Err = 0;
  const std::string S = TrimText(std::string_view(Header).substr(3));
  if (S.empty() || !IsNumberText(S)) return 20;
  const double V = ReadFloat(S, Err);
  return Err != 0 ? 20 : V;
}

}  // namespace

// Hands back the hooks that were installed, so that a caller can put them back later.
TVariableListHooks SetVariableListHooks(TVariableListHooks Hooks) {
  TVariableListHooks Old = std::move(ListHooks);
  ListHooks = std::move(Hooks);
  return Old;
}

namespace {
TVariableListWindowHooks WindowHooks;
}

TVariableListWindowHooks SetVariableListWindowHooks(TVariableListWindowHooks Hooks) {
  TVariableListWindowHooks Old = std::move(WindowHooks);
  WindowHooks = std::move(Hooks);
  return Old;
}

TVarPageInfo::TVarPageInfo() : Name(LoadString(TextNewPage)) {}

// ---------------------------------------------------------------------------
// Contents

TVariableList::TVariableList() { Pages.push_back(std::make_unique<TVarPageInfo>()); }

TVariableList::~TVariableList() {
  // An unfinished recording is only closed here, not converted; the conversion belongs to
  // EndRecording.
  if (ResultFile != nullptr) std::fclose(ResultFile);
  if (Form != nullptr && WindowHooks.ListDestroyed) WindowHooks.ListDestroyed(*this);
}

void TVariableList::SetReadOnly(bool On) {
  // Stored before the hook runs, so the window reads the new state from the list.
  ReadOnly = On;
  if (Form != nullptr && WindowHooks.StateChanged) WindowHooks.StateChanged(*this);
}

void TVariableList::SetCompactView(uint8_t Mode) {
  CompactView = Mode;
  if (Form != nullptr && WindowHooks.StateChanged) WindowHooks.StateChanged(*this);
}

void TVariableList::RefreshForm() {
  if (Form != nullptr && WindowHooks.Refresh) WindowHooks.Refresh(*this);
}

// Leaves one empty page rather than none, which lets LoadFromFile add variables to Pages.back()
// before it has met a page block.
void TVariableList::Clear() {
  Pages.clear();
  Pages.push_back(std::make_unique<TVarPageInfo>());
}

bool TVariableList::IsEmpty() const { return Count() == 0; }

// Counts variables without a descriptor too, which ForEachInfo passes over.
int32_t TVariableList::Count() const {
  size_t N = 0;
  for (const auto& P : Pages) N += P->Variables.size();
  return static_cast<int32_t>(N);
}

TVariableInfo* TVariableList::GetVariable(int32_t Index) const {
  if (Index < 0) return nullptr;
  for (const auto& P : Pages) {
    // Index shrinks by the size of each page passed. With pages of 3 and 2 variables, index 4
    // becomes 1 on the second page and finds its second variable.
    if (static_cast<size_t>(Index) < P->Variables.size())
      return P->Variables[static_cast<size_t>(Index)]->Info();
    Index -= static_cast<int32_t>(P->Variables.size());
  }
  return nullptr;
}

int32_t TVariableList::IndexOfVariable(const TVariableInfo& Info) const {
  int32_t K = 0;
  for (const auto& P : Pages)
    for (const auto& V : P->Variables) {
      // Counted before the comparison, so the first variable has position 1. GetVariable counts
      // from 0: subtract one before passing this result to it.
      ++K;
      if (V->Info() != nullptr && SameVariable(*V->Info(), Info)) return K;
    }
  return -1;
}

int32_t TVariableList::IndexOfName(const std::string& Name) const {
  int32_t K = 0;
  for (const auto& P : Pages)
    for (const auto& V : P->Variables) {
      ++K;
      if (AsciiSameText(V->GetName(), Name)) return K;
    }
  return -1;
}

bool TVariableList::NeedsReactions() const {
  bool Needs = false;
  ForEachInfo([&](const TVariableInfo& I) {
    if (ReadsJointReactions(I.Kind)) Needs = true;
  });
  return Needs;
}

std::vector<TVariableList::TTreeEntry> TVariableList::GetTreeList(bool WithNone) const {
  std::vector<TTreeEntry> L;
  if (WithNone) L.push_back({LoadString(TextNoneEntry), nullptr, {}});
  for (const auto& P : Pages) {
    TTreeEntry E{P->Name + "$", nullptr, {}};
    // The entries borrow the descriptors from the list and must not be used after their variables
    // are removed.
    for (const auto& V : P->Variables) E.Children.push_back({V->GetName() + "#", V->Info(), {}});
    L.push_back(std::move(E));
  }
  return L;
}

void TVariableList::CopyPageSetting(int32_t Which, int32_t FromPage) {
  // A page number out of range changes nothing, and neither does a Which other than 0, 1 or 2.
  if (FromPage < 0 || static_cast<size_t>(FromPage) >= Pages.size()) return;
  const TVarPageInfo& From = *Pages[static_cast<size_t>(FromPage)];
  for (auto& P : Pages) {
    if (P.get() == &From) continue;
    if (Which == 0) {
      P->UseFilter = From.UseFilter;
      P->Filter = From.Filter;
    } else if (Which == 1) {
      P->Unit = From.Unit;
    } else if (Which == 2) {
      P->Functional = From.Functional;
    }
  }
}

TCustomVariable* AddVariableToPage(TVarPageInfo& Page, TVariableInfo* Info) {
  auto V = std::make_unique<TCustomVariable>();
  // The descriptor goes in before the handlers are attached, because they take the variable's name
  // and values from it.
  V->SetInfo(Info);
  if (ListHooks.AttachHandlers) ListHooks.AttachHandlers(*V);
  Page.Variables.push_back(std::move(V));
  // The page owns the variable through a pointer, so this address stays valid when the vector
  // grows, until the variable or its page is removed.
  return Page.Variables.back().get();
}

// ---------------------------------------------------------------------------
// Text

void SaveVarPageText(const TVarPageInfo& Page, TStrings& S, bool WithVariables) {
  S.push_back("with page;");
  S.push_back("  name=\"" + Page.Name + "\";");
  S.push_back("  functional=" + Page.Functional + ";");
  S.push_back("  unit=" + std::to_string(Page.Unit) + ";");
  // Written only when on; a new page starts with the filter off, so a missing key reads back as
  // false. The filter's settings are written in both cases.
  if (Page.UseFilter) S.push_back("  usefilter=true;");
  WriteFilterParams(Page.Filter, S);
  if (WithVariables)
    for (const auto& V : Page.Variables)
      if (V->Info() != nullptr) SaveVariableText(*V->Info(), S, 0);
}

bool ReadVarPageKey(TVarPageInfo& Page, const std::string& Key, const std::string& Value,
                    int32_t& Err) {
  if (Key == "name") {
    std::string N = Value;
    // At most one quote is taken from each end, so "Axle 1" in quotes becomes Axle 1 and quotes
    // further inside stay.
    if (!N.empty() && N.front() == '"') N.erase(0, 1);
    if (!N.empty() && N.back() == '"') N.pop_back();
    Page.Name = FirstCharacters(N, 255);
  } else if (Key == "functional") {
    Page.Functional = TrimText(Value);
  } else if (Key == "unit") {
    Page.Unit = ReadInt(Value, Err);
  } else if (Key == "usefilter") {
    // Only the exact lower-case word "true" switches the filter on; other text switches it off.
    Page.UseFilter = Value == "true";
  } else {
    // Keys unknown to the page are offered to its filter, whose answer decides whether the key
    // counts as unknown.
    return ReadFilterParamKey(Page.Filter, Key, Value, Err);
  }
  return true;
}

void TVariableList::SaveToStrings(TStrings& Strings) const {
  for (const auto& P : Pages) SaveVarPageText(*P, Strings, true);
}

void WriteVariableListText(const TVariableList& List, TStrings& Lines) {
  double Speed = 0;
  // A speed of 22.5 gives the header "var22.5", which HeaderSpeed reads back from the fourth
  // character. Six significant digits are kept, so 33.3333333 returns as 33.3333.
  if (ListHooks.RailwaySpeed && ListHooks.RailwaySpeed(Speed))
    Lines.push_back("var" + General6(Speed));
  else
    Lines.push_back("var");
  List.SaveToStrings(Lines);
  Lines.push_back("with end;");
}

bool TVariableList::SaveToFile(const std::string& FileName, std::string* Why) const {
  TStrings Lines;
  WriteVariableListText(*this, Lines);
  std::string Text;
  for (const auto& L : Lines) Text += L + "\r\n";
  return AtomicWriteText(FileName, Text, Why);
}

bool TVariableList::LoadFromFile(const std::string& FileName) {
  // The old contents go before the file is opened, so a failed load does not bring them back.
  Clear();
  DeletedOnLoad = 0;
  // The messages name the file and the line; a list whose lines run out
  // before its "with end;" (or that holds a control byte) did not read
  // whole and is refused, whichever window or run reads it.
  const TReadFileScope Reading(FileName);
  // A .tgr describes the columns of recorded rows. Its variables skip the model check, since
  // dropping one would shift every later column against the data.
  const bool Tgr = AsciiLower(TrimText(fs::path(FileName).extension().string())) == ".tgr";
  TStrings Lines;
  if (!ReadTextLines(FileName, Lines)) {
    ReportError(CodeListNotRead, FileName, ErrorKind::Error);
    return false;
  }
  // An empty file, or one with a header alone, is a valid list with one empty page and needs no
  // "with end;".
  if (Lines.empty()) return true;
  const double Speed = HeaderSpeed(Lines.front());
  // The header leaves an empty line: the lines the messages name are the
  // file's own.
  Lines.front().clear();
  if (Lines.size() == 1) return true;
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  // Code always holds the next block keyword. The readers below stop at the keyword that follows
  // their block and return it, so the loop must not read another one itself.
  int32_t Code = ReadBlockKeyword(R, S);
  while (R.ErrorCode == 0 && R.ErrorFlag == 0) {
    if (Code == bkEnd) break;
    if (Code == ListBkPage) {
      Pages.push_back(std::make_unique<TVarPageInfo>());
      TVarPageInfo& Page = *Pages.back();
      for (;;) {
        Code = ReadBlockKeyword(R, S);
        if (Code != 0 || R.ErrorCode != 0 || R.ErrorFlag != 0) break;
        std::string Key, Value;
        SplitStatement(S, Key, Value, R);
        if (R.ErrorFlag != 0) break;
        // Code 7 marks an unknown key, but an error already set while reading the value is kept.
        if (!ReadVarPageKey(Page, Key, Value, R.ErrorCode) && R.ErrorCode == 0) R.ErrorCode = 7;
        if (R.ErrorCode != 0) break;
      }
      continue;
    }
    if (Code == ListBkGrvar || Code == ListBkOprlist) {
      auto V = std::make_unique<TVariableInfo>();
      V->PathScale = Speed;
      if (Code == ListBkGrvar) {
        Code = V->ReadFromText(S, R);
      } else {
        // An expression variable written by its list alone.
        V->Kind = vkExpression;
        TBasicOprList* List = OprListFactory();
        Code = List->ReadFromText(R);
        V->OprList = List;
      }
      if (R.ErrorCode != 0 || R.ErrorFlag != 0) break;
      // The check needs an open model and can be turned off by CheckOnLoad; without it the
      // variables are taken as written.
      if (CheckOnLoad && !Tgr && ModelIsOpen()) {
        const int32_t Answer = V->CheckElements(SilentCheck);
        // The descriptor is freed when the loop continues and only the count tells of it. A
        // cancelled check, by contrast, keeps the variable in the list, marked as ignored.
        if (Answer == vcDelete) {
          ++DeletedOnLoad;
          continue;
        }
        if (Answer == vcCancelled) V->Ignored = true;
        if (V->Ignored && !SilentCheck && BatchMode == 5)
          AddLogLine(FormatText(LoadString(TextVariableIgnored), {V->Name, V->Comment}));
      }
      // The page takes over the descriptor here; release() keeps it from being freed twice.
      AddVariableToPage(*Pages.back(), V.release());
      continue;
    }
    R.ErrorCode = 8;
  }
  bool Ok = true;
  if (R.ErrorCode != 0 || R.ErrorFlag != 0) {
    ShowLineError(R);
    Ok = false;
  }
  // Removes the page that Clear made once the file has brought its own. A file without page blocks
  // keeps it, with the variables read into it.
  if (Pages.size() > 1) Pages.erase(Pages.begin());
  // After an error the variables read up to that point remain in the list, so callers must look at
  // the result.
  return Ok && Reading.Whole();
}

void TVariableList::SetFileName(const std::string& Name) {
  // Setting a name drops all former files and captions. An empty name leaves the list unnamed, and
  // BeginRecording then asks for a default.
  FileNames.clear();
  FileCaptions.clear();
  if (!Name.empty()) FileNames.push_back(Name);
}

// ---------------------------------------------------------------------------
// Settings of every descriptor

void TVariableList::NumberVariables(bool FromFile) {
  // Columns count from 1 because column 0 of a row is the time: three variables get 1, 2 and 3
  // with a ColumnCount of 3. Call this again after the contents or the file names change.
  const int32_t n = Count();
  int32_t K = 0;
  ForEachInfo([&](TVariableInfo& I) {
    I.FromFile = FromFile;
    I.FileNames = FileNames;
    I.FileCaptions = FileCaptions;
    I.Column = ++K;
    I.ColumnCount = n;
  });
}

void TVariableList::SetAbscissa(int32_t Column) {
  AbscissaColumn = Column;
  // Column 0 is the time and resets the name. For another column, set AbscissaName before the
  // call, because the descriptors receive whatever it holds.
  if (Column == 0) AbscissaName = "t";
  ForEachInfo([&](TVariableInfo& I) {
    I.AbscissaName = AbscissaName;
    I.AbscissaColumn = AbscissaColumn;
  });
}

// The interval setters keep the value in the list and hand it to the descriptors present now.
// Variables added later do not get it until the setter is called again.
void TVariableList::SetIntervalUsed(bool On) {
  IntervalUsed = On;
  ForEachInfo([&](TVariableInfo& I) { I.IntervalUsed = On; });
}

void TVariableList::SetIntervalMin(float Value) {
  IntervalMin = Value;
  ForEachInfo([&](TVariableInfo& I) { I.IntervalMin = Value; });
}

void TVariableList::SetIntervalMax(float Value) {
  IntervalMax = Value;
  ForEachInfo([&](TVariableInfo& I) { I.IntervalMax = Value; });
}

void TVariableList::UpdateSpeed() {
  if (!OnGetSpeed) return;
  // Asked once, so that all variables of the list get the same speed.
  const double Speed = OnGetSpeed();
  ForEachInfo([&](TVariableInfo& I) { I.PathScale = Speed; });
}

// ---------------------------------------------------------------------------
// Recording

bool TVariableList::BeginRecording(bool Ask) {
  // An empty list does not hold up the run: it may start, but no file is made and the list kind
  // stays as it was.
  if (IsEmpty()) return true;
  std::string Name;
  try {
    // Set before the checks below. A refused start clears RecordOk again but leaves the list read
    // only and of the recording kind.
    RecordOk = true;
    SetReadOnly(true);
    SetListKind(lkRecording);
    if (GetFileName().empty() && ListHooks.DefaultListFile)
      SetFileName(ListHooks.DefaultListFile());
    Name = GetFileName();
    const std::string Sgr = ListWithExtension(Name, ".sgr");
    const std::string Tgr = ListWithExtension(Name, ".tgr");
    const std::string Igr = ListWithExtension(Name, ".igr");
    std::error_code Ec;
    // The question comes up only when earlier results exist, and batch mode 1 goes on without it.
    if (Ask && fs::exists(Sgr, Ec) && BatchMode != 1 &&
        LoggedMessageDlg(LoadString(TextResultsExist), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
      RecordOk = false;
      return false;
    }
    // Without its list the rows could not be converted: the start is refused.
    std::string Why;
    if (!SaveToFile(Tgr, &Why)) {
      LoggedMessageDlg(FormatText(LoadString(TextRowsNotCreated), {Tgr}) + ": " + Why, mtError,
                       TMsgDlgButtons{mbOK});
      RecordOk = false;
      return false;
    }
    // Old results go only after the new list is written, so a failed save leaves them in place.
    // The error code form keeps a missing file from throwing.
    fs::remove(Sgr, Ec);
    if (ResultFile != nullptr) std::fclose(ResultFile);
    // Opening empties an old row file; binary mode keeps the bytes of the singles unchanged.
    ResultFile = std::fopen(Igr.c_str(), "w+b");
    if (ResultFile == nullptr) {
      LoggedMessageDlg(
          FormatText(LoadString(TextRowsNotCreated), {Igr}) + ": " + SystemErrorText(errno),
          mtError, TMsgDlgButtons{mbOK});
      RecordOk = false;
      return false;
    }
    // Rows are written in blocks of many: a write per output point would
    // cost more than the run's own step. A failed write shows at the block's
    // flush or at the close; the rows before it stay in the file.
    std::setvbuf(ResultFile, nullptr, _IOFBF, 1 << 16);
    // Kept apart from FileNames, so that EndRecording converts the files opened here even if the
    // list is renamed during the run.
    ResultName = Name;
    // Element 0 is the time. Three variables make 4 singles or 16 bytes, so 4096 such rows fill
    // the 65536 byte buffer.
    Row.assign(static_cast<size_t>(Count()) + 1, 0.0f);
    // The window shows the list locked while it records.
    RefreshForm();
    return true;
  } catch (const std::exception& E) {
    // Exceptions end as a message and a false result, so the caller need not catch them. Name is
    // declared outside the try block to be usable here.
    LoggedMessageDlg(FormatText(LoadString(TextRowsNotCreated), {Name}) + ": " + E.what(), mtError,
                     TMsgDlgButtons{mbOK});
  } catch (...) {
    LoggedMessageDlg(FormatText(LoadString(TextRowsNotCreated), {Name}), mtError,
                     TMsgDlgButtons{mbOK});
  }
  RecordOk = false;
  return false;
}

std::string TVariableList::WriteRecord(double Time) {
  // Outside a recording the empty answer looks like success, so a run may call this at every
  // output point.
  if (ListKind != lkRecording || IsEmpty() || ResultFile == nullptr) return {};
  Row.resize(static_cast<size_t>(Count()) + 1);
  Row[0] = static_cast<float>(Time);
  size_t K = 0;
  std::string Refused;
  ForEachInfo([&](TVariableInfo& I) {
    const double X = GetVariableValue(I);
    // Values follow the order of ForEachInfo, the same order in which NumberVariables gives out
    // the columns.
    Row[++K] = static_cast<float>(X);
    // Tested after the narrowing to single: 1e39 is finite as a double but not as a single, and is
    // refused with the text "name = 1e+39".
    if (Refused.empty() && !std::isfinite(Row[K])) {
      char Text[40];
      std::snprintf(Text, sizeof Text, "%.15g", X);
      Refused = I.Name + " = " + Text;
    }
  });
  // Leaves before anything is written, so a refused row puts no partial data into the file.
  if (!Refused.empty()) return Refused;
  if (std::fwrite(Row.data(), sizeof(float), Row.size(), ResultFile) != Row.size())
    throw EInOutError(FormatText(LoadString(TextRowsNotWritten),
                                 {ListWithExtension(ResultName, ".igr"), SystemErrorText(errno)}));
  return {};
}

void TVariableList::FlushRecording() {
  if (ListKind != lkRecording || ResultFile == nullptr) return;
  // Hands the buffered rows to the system, where other readers of the file can see them; forcing
  // them to disk is left to FlushResultFiles.
  std::fflush(ResultFile);
}

void TVariableList::EndRecording() {
  if (ListKind != lkRecording || !RecordOk || IsEmpty() || ResultFile == nullptr) return;
  const bool Closed = std::fclose(ResultFile) == 0;
  // Saved at once, because the calls below may change errno before the message is made. It matters
  // only when the close failed.
  const int CloseError = errno;
  // The stream is gone even after a failed close. Clearing the pointer keeps the destructor and a
  // second EndRecording away from it.
  ResultFile = nullptr;
  // The rows written so far are converted even when the close failed.
  FlushResultFiles(ResultName);
  ConvertIgrToSgr(ResultName);
  // Locked, its variables now read the recorded values.
  RefreshForm();
  if (!Closed)
    throw EInOutError(
        FormatText(LoadString(TextRowsNotClosed),
                   {ListWithExtension(ResultName, ".igr"), SystemErrorText(CloseError)}));
}

void TVariableList::CheckAll() {
  if (!ModelIsOpen()) return;
  ForEachInfo([&](TVariableInfo& I) {
    // Only this answer marks a variable as ignored; it stays in the list, so the columns keep
    // their places.
    if (I.CheckElements(true) != vcNotRebound) return;
    I.Ignored = true;
    if (BatchMode == 5) AddLogLine(FormatText(LoadString(TextVariableNotRebound), {I.Name}));
  });
}

void FlushResultFiles(const std::string& FileName) {
  for (const char* Ext : {".tgr", ".igr"}) {
    const std::string P = ListWithExtension(FileName, Ext);
    std::FILE* F = std::fopen(P.c_str(), "rb");
    if (F == nullptr) continue;
    // Syncing works on the file, not on the stream that wrote it, so a read-only handle will do.
    // The writer must have flushed or closed its stream first.
    fsync(fileno(F));
    std::fclose(F);
  }
}

std::string FileNameToFirstDot(const std::string& Name) {
  // The first dot of the whole text counts, so "run.1.var" gives "run", whereas ListWithExtension
  // changes only the last extension.
  const size_t P = Name.find('.');
  return P == std::string::npos ? Name : Name.substr(0, P);
}
