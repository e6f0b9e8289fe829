/*
 * Keeps the ordered list of conditions and carries it to and from section text. Saving collects
 * the lines of the items, adds the end statement and writes the file in one step. Loading empties
 * the list, creates an item for each opening statement and feeds it keys until the next opening.
 * Errors travel in the shared read record: the first code is kept, and the flag makes the callers
 * stop. Items added before an error stay in the list.
 */
#include "multivariant/ConditionList.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "multivariant/ComplexConditionItems.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

constexpr int32_t TextConditionsUnwritable = 90500;
constexpr int32_t TextConditionsUnreadable = 91110;

}  // namespace

namespace {

constexpr int32_t TextConditionNameConditionList = 20041;
constexpr int32_t bkNumber = 38;
constexpr int32_t bkRadio = 39;
constexpr int32_t bkRwProfiles = 49;
constexpr int32_t bkRwTrackProfiles = 50;
constexpr int32_t bkRwTrackTypes = 51;
constexpr int32_t TextFileIncomplete = 90950;
constexpr int32_t TextBinaryByte = 91621;
constexpr int32_t TextSectionTwice = 93800;

}  // namespace

bool StoreLinesCrLf(const TStrings& Lines, const std::filesystem::path& FileName, bool Flush,
                    bool RunInput) {
  std::string Text;
  // The last line gets its line end as well, so the text ends with CR LF.
  for (const std::string& L : Lines) Text += L + "\r\n";
  std::string Why;
  // A file whose reading stopped at an error is kept aside first.
  if (!RunInput && !KeepIncompleteAside(FileName)) return false;
  if (AtomicWriteText(FileName, Text, &Why, Flush, !RunInput)) {
    // Reached only after a successful write: the file now holds what was just stored, so an
    // earlier incomplete reading no longer counts against it.
    if (!RunInput) MarkReadWhole(FileName);
    return true;
  }
  AddLogLine(FormatText(LoadString(TextConditionsUnwritable), {FileName.string()}) + ": " + Why);
  return false;
}

bool TDistinctSections::Claim(TReadUtilRec& R, const std::string& Id, int32_t Line,
                              const std::string& Shown) {
  // emplace leaves an existing entry alone, so It->second is still the line of the first section,
  // and the message can name both places.
  const auto [It, New] = FLines.emplace(Id, Line);
  if (New) return true;
  const TReadFileScope* Scope = CurrentReadFileScope();
  LoggedMessageDlg(FormatText(LoadString(TextSectionTwice),
                              {Scope ? Scope->File.string() : std::string(), std::to_string(Line),
                               Shown, std::to_string(It->second)}),
                   mtError, TMsgDlgButtons{mbOK});
  if (R.ErrorCode == 0) R.ErrorCode = 8;
  R.ErrorFlag = 1;
  return false;
}

int32_t ReadLineNow() {
  const TReadFileScope* Scope = CurrentReadFileScope();
  return Scope ? Scope->Line : 0;
}

void StopAtStatement(TReadUtilRec& R, int32_t Code) {
  // An earlier code is kept, so the report tells the first cause; both fields are set before
  // ShowLineError gets the record.
  if (R.ErrorCode == 0) R.ErrorCode = Code;
  R.ErrorFlag = 1;
  ShowLineError(R);
}

bool CheckEndStatement(const TStrings& Lines, const std::filesystem::path& File) {
  for (auto It = Lines.rbegin(); It != Lines.rend(); ++It) {
    std::string L = TrimText(*It);
    if (L.empty()) continue;
    LowerNoBlanks(L);
    if (L.starts_with("withend")) return true;
    // Only the last line that is not blank decides; any text after the end statement makes the
    // file count as incomplete.
    break;
  }
  LoggedMessageDlg(FormatText(LoadString(TextFileIncomplete), {File.string()}), mtError,
                   TMsgDlgButtons{mbOK});
  return false;
}

bool ReadStoppedAtLastEnd(const TStrings& Lines, const TReadUtilRec& R) {
  // The decrement sits in the test, so the body sees the indices from size - 1 down to 0 and the
  // unsigned counter causes no trouble at 0 or for an empty list.
  for (size_t I = Lines.size(); I-- > 0;) {
    std::string L = TrimText(Lines[I]);
    if (L.empty()) continue;
    LowerNoBlanks(L);
    // True only if the reader got as far as the final end statement; one that stopped at an
    // earlier "with end" has a smaller LineIndex.
    return L.starts_with("withend") && size_t(R.LineIndex) >= I;
  }
  return false;
}

bool CheckTextBytes(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::string Piece(size_t(1) << 16, '\0');
  int64_t Line = 1;
  for (;;) {
    In.read(Piece.data(), std::streamsize(Piece.size()));
    const size_t Got = size_t(In.gcount());
    // The count decides, not the stream state, so a short last piece is still examined. A file
    // that does not open also ends here with true; LoadFromFile has already loaded its text by
    // then.
    if (Got == 0) return true;
    for (size_t I = 0; I < Got; ++I) {
      const auto C = uint8_t(Piece[I]);
      if (C == '\n') ++Line;
      // Bytes from 0x80 up pass, so letters beyond ASCII are accepted in UTF-8 or a single-byte
      // encoding. Refused are 0x7F and the control characters except tab, LF and CR.
      if ((C >= 0x20 && C != 0x7F) || C == '\t' || C == '\n' || C == '\r') continue;
      char Byte[8];
      std::snprintf(Byte, sizeof Byte, "0x%02X", unsigned(C));
      LoggedMessageDlg(
          FormatText(LoadString(TextBinaryByte), {File.string(), Byte, std::to_string(Line)}),
          mtError, TMsgDlgButtons{mbOK});
      return false;
    }
  }
}

TCustomConditionItem* TConditionList::AddItem(TConditionItemClass Class) {
  std::unique_ptr<TCustomConditionItem> Item = Class(this);
  // The name is chosen while the item is still outside the list, so it is not compared with
  // itself.
  Item->Name = NewItemName();
  Item->ItemKind = ItemKind;
  FItems.push_back(std::move(Item));
  // The list holds pointers, so this address stays good when the vector grows; it ends with Remove
  // or Clear. OnAdd already finds the item in the list and runs before OnChange.
  TCustomConditionItem* Added = FItems.back().get();
  if (OnAdd) OnAdd(Added);
  SetModified(true);
  return Added;
}

void TConditionList::Remove(TCustomConditionItem* Item) {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) {
      // Destroys the item, which is why OnDelete gets the index it had and not the pointer. An
      // item that is not in the list changes nothing and calls no handler.
      FItems.erase(FItems.begin() + std::ptrdiff_t(i));
      if (OnDelete) OnDelete(int32_t(i));
      SetModified(true);
      return;
    }
}

void TConditionList::Clear() {
  FReadSections.Clear();
  // Runs from the last index to the first, so a listener that drops its entries one by one keeps
  // matching indices. Unlike in Remove, the items still exist during these calls.
  if (OnDelete)
    for (int32_t i = Count() - 1; i >= 0; --i) OnDelete(i);
  FItems.clear();
  SetModified(true);
}

void TConditionList::Move(int32_t From, int32_t To) {
  if (From < 0 || From >= Count() || To < 0 || To >= Count()) return;
  auto Item = std::move(FItems[size_t(From)]);
  FItems.erase(FItems.begin() + From);
  // To is the position in the finished list: moving 0 to 2 in A B C D first leaves B C D and then
  // gives B C A D. For the last position the insertion point is the end of the shortened list,
  // which is valid.
  FItems.insert(FItems.begin() + To, std::move(Item));
  SetModified(true);
}

void TConditionList::SetModified(bool Flag) {
  Modified = Flag;
  if (OnChange) OnChange(this);
}

std::string TConditionList::NewItemName() {
  // The counter stays at the number handed out; the next call finds that name taken, if its item
  // is still there, and goes on. Lower numbers that became free are not tried again.
  for (;; ++NameCounter) {
    const std::string Name =
        LoadString(TextConditionNameConditionList) + std::to_string(NameCounter);
    if (IsNameUnique(Name, nullptr)) return Name;
  }
}

bool TConditionList::IsNameUnique(const std::string& Name,
                                  const TCustomConditionItem* Ignore) const {
  for (const auto& I : FItems)
    if (I.get() != Ignore && SameText(I->Name, Name)) return false;
  return true;
}

std::string TConditionList::ValueText(int32_t I, int32_t J) const {
  return Items(I).Name + "=" + Items(I).ValueText(J);
}

std::string TConditionList::ExperimentText(const std::vector<int32_t>& Row) const {
  std::string S;
  // Row[i] is the index of the value chosen for condition i; the shorter of row and list sets the
  // length. The parts are joined with nothing between them.
  for (size_t i = 0; i < Row.size() && i < FItems.size(); ++i) S += ValueText(int32_t(i), Row[i]);
  return S;
}

std::vector<std::pair<std::string, std::vector<std::string>>> TConditionList::GetValueLists()
    const {
  std::vector<std::pair<std::string, std::vector<std::string>>> Lists;
  for (const auto& I : FItems) {
    std::vector<std::string> Texts;
    for (int32_t j = 0; j < I->ValueCount(); ++j) Texts.push_back(I->ValueText(j));
    Lists.emplace_back(I->Name, std::move(Texts));
  }
  return Lists;
}

void TConditionList::WriteTo(TStrings* Lines, bool WithEnd) const {
  if (!Lines) return;
  for (const auto& I : FItems) I->WriteTo(*Lines, 0);
  // LoadFromFile refuses a text that lacks this line.
  if (WithEnd) Lines->push_back("with end;");
}

bool TConditionList::SaveToFile(const std::filesystem::path& FileName) const {
  TStrings Lines;
  WriteTo(&Lines, true);
  return StoreLinesCrLf(Lines, FileName);
}

// Returns 1 after a whole section, with the next opening statement left in S; 0 if Code is no
// condition accepted here, with nothing added; -1 after an error, with the item and the keys read
// so far still in the list.
int32_t TConditionList::ReadConditionSection(TReadUtilRec& R, int32_t Code, std::string& S,
                                             bool WithRailway) {
  // Line and opening text are kept now because S is overwritten by the statements that follow,
  // while the duplicate message needs both at the end.
  const int32_t Line = ReadLineNow();
  const std::string Opening = TrimText(S);
  TCustomConditionItem* Item = nullptr;
  if (Code == bkNumber)
    Item = Add<TNumberConditionItem>();
  else if (Code == bkRadio)
    Item = Add<TRadioGroupConditionItem>();
  else if (!WithRailway)
    return 0;
  else if (Code == bkRwProfiles)
    Item = Add<TProfileConditionItem>();
  else if (Code == bkRwTrackProfiles)
    Item = Add<TTrackProfileConditionItem>();
  else if (Code == bkRwTrackTypes)
    Item = Add<TTrackTypeConditionItem>();
  else
    return 0;
  for (;;) {
    ReadStatement(R, S);
    if (R.ErrorFlag != 0) return -1;
    S = TrimText(S);
    // The name is claimed only here, since the name key may stand anywhere in the section. Folding
    // the case makes names that differ only in case count as the same.
    if (S.starts_with("with ")) {
      // Two conditions of one name would take each other's values.
      if (!FReadSections.Claim(R, "condition " + FoldCase(Item->Name), Line,
                               Opening + " name=\"" + Item->Name + "\";"))
        return -1;
      return 1;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, R);
    if (R.ErrorFlag != 0) {
      ShowLineError(R);
      return -1;
    }
    try {
      // An unknown key ends with code 7, a known key with a broken list or number with code 1
      // through the exception.
      if (!Item->ReadKey(Key, Value)) {
        StopAtStatement(R, 7);
        return -1;
      }
    } catch (const std::exception&) {
      // A list text that breaks its form or a number that does not convert.
      StopAtStatement(R, 1);
      return -1;
    }
  }
}

bool TConditionList::LoadFromFile(const std::filesystem::path& FileName) {
  // Also forgets the names claimed by an earlier load, which would otherwise be reported as
  // duplicates. It comes before the file is tested, so a load that fails does not bring back the
  // old list.
  Clear();
  TStrings Lines;
  std::error_code Ec;
  // The overload with an error code reports a missing or unreachable path as false instead of
  // throwing.
  if (!std::filesystem::is_regular_file(FileName, Ec) || !LoadTextFile(FileName, &Lines)) {
    AddLogLine(FormatText(LoadString(TextConditionsUnreadable), {FileName.string()}));
    return false;
  }
  if (!CheckTextBytes(FileName)) return false;
  const TReadFileScope Reading(FileName);
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  // Only the first statement is read here; each later opening is left in S by
  // ReadConditionSection, so another read inside the loop would skip it.
  ReadStatement(R, S);
  for (;;) {
    if (R.ErrorFlag != 0) return false;
    S = TrimText(S);
    R.LastStatement = S;
    if (!S.starts_with("with ")) {
      StopAtStatement(R, 8);
      return false;
    }
    // Skips the five characters of "with ", so "with number;" leaves "number;".
    std::string Keyword = S.substr(5);
    LowerNoBlanks(Keyword);
    const int32_t Code = BlockKeywordCode(Keyword);
    // Statements after this one are not read, so the last line is checked separately: an end
    // statement in the middle of the file does not pass as its end.
    if (Code == bkEnd) return CheckEndStatement(Lines, FileName);
    const int32_t Read = ReadConditionSection(R, Code, S);
    if (Read < 0) return false;
    if (Read == 0) {
      StopAtStatement(R, 8);
      return false;
    }
  }
}
