/*
 * Plans a family's experiments, numbers them, writes their input files and matches stored results
 * back to them. The level values and the template's conditions become Dimensions, whose product
 * forms the result tree; pruning keeps what ExperimentTable and the template's Experiments allow.
 * The steps build on each other: experiment tree, experiment table, dimensions, result tree.
 * PrepareRun then collects the leaves, NextPendingExperiment gives each a number, and
 * ApplyExperiment writes its files under that number. Stored results find their leaf by names and
 * values, not by position.
 */
#include "multivariant/Family.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/ResultFolders.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "railway/RailwayConfig.h"

namespace fs = std::filesystem;

// The last three are the recordings, which DeleteResultFiles can spare; an extension added here is
// deleted with the tables unless it is listed there too.
const std::array<const char*, 6> ResultExtensions = {".igr", ".sgr", ".tgr",
                                                     ".xva", ".xvp", ".xvr"};

// At most nine digits, so the number always fits an int32_t. Refusing an empty name keeps the
// deleting code from building paths out of a bare extension.
bool IsResultNumber(const std::string& Name) {
  return !Name.empty() && Name.size() < 10 &&
         std::all_of(Name.begin(), Name.end(), [](char C) { return C >= '0' && C <= '9'; });
}

namespace {

constexpr int32_t TextExperimentTree = 20038;
constexpr int32_t TextResultTree = 20039;
constexpr int32_t TextIdentifiers = 20040;
constexpr int32_t TextParameterValues = 20012;
constexpr int32_t TextConditionValues = 20013;
constexpr int32_t TextSteadyStart = 20023;
constexpr int32_t TextLevel = 20381;
constexpr int32_t TextOneLevel = 20435;

bool SameNoCase(const std::string& A, const std::string& B) { return SameText(A, B); }

// A name that is no result number deletes nothing. Missing files are no error, and failures to
// remove are ignored.
void DeleteResultFiles(const fs::path& Folder, const std::string& Name, bool WithRecordings) {
  if (!IsResultNumber(Name)) return;
  std::error_code Ec;
  for (const char* X : ResultExtensions) {
    const std::string E = X;
    if (!WithRecordings && (E == ".xva" || E == ".xvp" || E == ".xvr")) continue;
    fs::remove(Folder / (Name + E), Ec);
  }
}

// Takes the element out of the progress document, empties the node's handle and saves at once. A
// node without an element returns early, so clearing many unstored leaves writes nothing.
void DropProgressElement(TResultNode& N) {
  if (N.ProgressElement.isNull()) return;
  QDomNode P = N.ProgressElement.parentNode();
  if (!P.isNull()) P.removeChild(N.ProgressElement);
  N.ProgressElement = QDomElement();
  if (TFamily* F = N.Family()) F->Project->SaveProgress();
}

// Sets no limit on the length, so callers check for fewer than ten digits before std::stoi, which
// throws on overflow.
bool IsDigits(const std::string& S) {
  return !S.empty() &&
         std::all_of(S.begin(), S.end(), [](char C) { return std::isdigit(uint8_t(C)); });
}

}  // namespace

// Six significant digits, with the exponent stripped of its plus sign and leading zeros: 1234567
// prints as 1.23457E+06 and becomes 1.23457E6, and 0.00001 becomes 1E-5.
std::string GeneralFloatText6(double X) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.6G", X);
  std::string S = Buf;
  const size_t E = S.find('E');
  if (E == std::string::npos) return S;
  std::string M = S.substr(0, E), Exp = S.substr(E + 1), Sign;
  if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) {
    if (Exp[0] == '-') Sign = "-";
    Exp.erase(0, 1);
  }
  while (Exp.size() > 1 && Exp[0] == '0') Exp.erase(0, 1);
  return M + "E" + Sign + Exp;
}

// Empty entries are kept: "a, b,,c" gives a, b, an empty name and c, and an empty text gives one
// empty name. SyncConditionLinks drops them later.
void ParseNameList(const std::string& Text, TStrings& Names) {
  size_t Start = 0;
  for (;;) {
    const size_t C = Text.find(',', Start);
    Names.push_back(
        TrimText(Text.substr(Start, C == std::string::npos ? std::string::npos : C - Start)));
    if (C == std::string::npos) break;
    Start = C + 1;
  }
}

// Order does not matter. Equal sizes and a search in one direction are enough as long as A holds
// no name twice; a null B equals nothing.
bool SameStringSets(const TStrings& A, const TStrings* B) {
  if (!B || A.size() != B->size()) return false;
  for (const std::string& S : A)
    if (std::find(B->begin(), B->end(), S) == B->end()) return false;
  return true;
}

// ---- TVariableParameter ----

double TVariableParameter::Values(int32_t I) const {
  // An index past the end wraps round, so a short parameter repeats beside a longer one of the
  // same level: with 3 values, index 4 gives value 4 % 3 = 1. Without values the answer is 0.
  const int32_t C = Count();
  if (C <= 0) return 0;
  if (I + 1 > C) I %= C;
  return Kind == 1 ? Loop.Values(I) : ValueList.Values(I);
}

std::string TVariableParameter::Caption() const {
  std::string S = Name + " [";
  for (int32_t i = 0; i < Count(); ++i) S += (i ? "; " : "") + GeneralFloatText6(Values(i));
  S += "]";
  if (!Additional.empty())
    S += "; - " + LoadString(TextIdentifiers) + " " + std::to_string(Additional.size() + 1);
  return S;
}

// Once converted, Kind is 0 and a second call returns at once, so the loop's values are not added
// twice.
void TVariableParameter::ConvertToList() {
  if (Kind != 1) return;
  for (int32_t i = 0; i < Loop.Count(); ++i) ValueList.AddValue(false, Loop.Values(i));
  Kind = 0;
}

void TVariableParameter::Assign(const TVariableParameter& Source) {
  Kind = Source.Kind;
  Name = Source.Name;
  Additional = Source.Additional;
  ValueList.Items = Source.ValueList.Items;
  Loop.AssignLoop(Source.Loop);
}

void TVariableParameter::WriteTo(TStrings& Lines, int32_t Indent) const {
  const std::string I(size_t(Indent), ' ');
  Lines.push_back(I + "with identifier;");
  Lines.push_back(I + "  idenname=" + Name + ";");
  for (const std::string& A : Additional) Lines.push_back(I + "  additional=" + A + ";");
  if (Kind == 1)
    Loop.WriteTo(Lines, Indent + 2);
  else
    ValueList.WriteTo(Lines, Indent + 2);
}

// ---- TFamilyLevel ----

TVariableParameter* TFamilyLevel::AddParameter() {
  Params.push_back(std::make_unique<TVariableParameter>());
  return Params.back().get();
}

// The longest parameter sets the number of alternatives. Parameters with 2 and 4 values give 4,
// the first one running through its two values twice.
int32_t TFamilyLevel::ValueCount() const {
  int32_t N = 0;
  for (const auto& P : Params) N = std::max(N, P->Count());
  return N;
}

// Gives a text such as "a=1 | b=2". A parameter without values shows only its name and the equals
// sign.
std::string TFamilyLevel::ValueText(int32_t V) const {
  if (V < 0 || V >= ValueCount()) return "";
  std::string S;
  for (size_t i = 0; i < Params.size(); ++i) {
    const TVariableParameter& P = *Params[i];
    if (i) S += " | ";
    S += P.Name + "=";
    if (P.Count() > 0) S += GeneralFloatText(P.Values(V));
  }
  return S;
}

// Parameters are appended and none are removed, so the target should be a new level, as in
// CopyLevelsFrom.
void TFamilyLevel::Assign(const TFamilyLevel& Source) {
  Name = Source.Name;
  for (const auto& P : Source.Params) AddParameter()->Assign(*P);
}

void TFamilyLevel::DeleteParameter(TVariableParameter* P) {
  std::erase_if(Params, [&](const auto& X) { return X.get() == P; });
}

// Ownership moves with the pointer, so P itself stays valid. The loop has to end after the erase,
// which invalidates the iterator. Target must be a different level.
void TFamilyLevel::MoveParameter(TVariableParameter* P, TFamilyLevel& Target) {
  for (auto It = Params.begin(); It != Params.end(); ++It)
    if (It->get() == P) {
      Target.Params.push_back(std::move(*It));
      Params.erase(It);
      return;
    }
}

void TFamilyLevel::WriteTo(TStrings& Lines, int32_t Indent) const {
  const std::string I(size_t(Indent), ' ');
  Lines.push_back(I + "with level;");
  Lines.push_back(I + "  name=\"" + Name + "\";");
  for (const auto& P : Params) P->WriteTo(Lines, Indent + 2);
}

// ---- TResultNode ----

void TResultNode::SetComputedRecursive(bool Flag) {
  SetComputed(Flag);
  for (size_t i = 0; i < Children.size(); ++i) Child(i).SetComputedRecursive(Flag);
}

// A child marked computed counts as one and is not entered, so a finished branch adds 1 however
// many leaves it has. The node's own flag is not counted.
int32_t TResultNode::ComputedCount() const {
  int32_t N = 0;
  for (size_t i = 0; i < Children.size(); ++i) {
    const TResultNode& C = Child(i);
    if (C.Computed)
      ++N;
    else if (!C.IsLeaf())
      N += C.ComputedCount();
  }
  return N;
}

// Only computed leaves contribute, so a duration left on a cleared leaf does not count.
double TResultNode::TotalDuration() const {
  if (IsLeaf()) return Computed ? Duration : 0;
  double D = 0;
  for (size_t i = 0; i < Children.size(); ++i) D += Child(i).TotalDuration();
  return D;
}

// An inner node without children answers true, since no leaf below it lacks a recording.
bool TResultNode::AllRecorded() const {
  if (IsLeaf()) return RecordingFlag;
  for (size_t i = 0; i < Children.size(); ++i)
    if (!Child(i).AllRecorded()) return false;
  return true;
}

// ResultName is left in place; Computed and the other flags are what say that the number no longer
// stands for a result.
void TResultNode::DeleteResults() {
  TFamily* F = Family();
  if (!F) return;
  DeleteResultFiles(F->FolderPath(), ResultName, true);
  SetComputed(false);
  ResultsFlag = false;
  RecordingFlag = false;
  DropProgressElement(*this);
}

// Works on the leaves only. With WithRecordings false the recording files and RecordingFlag both
// stay, so the flag keeps matching what is on disk.
void TResultNode::DeleteResultsRecursive(bool WithRecordings) {
  if (!IsLeaf()) {
    for (size_t i = 0; i < Children.size(); ++i) Child(i).DeleteResultsRecursive(WithRecordings);
    return;
  }
  if (!Parent) return;  // a root without dimensions is no experiment
  if (TFamily* F = Family()) DeleteResultFiles(F->FolderPath(), ResultName, WithRecordings);
  SetComputed(false);
  ResultsFlag = false;
  if (WithRecordings) RecordingFlag = false;
  DropProgressElement(*this);
}

// ---- TFamily ----

TFamily::TFamily(TMultiVariantCalculation* AProject) : Project(AProject) {
  // Nodes find their family by walking up to these roots, so the family must stay at its address
  // as long as the trees exist.
  ExperimentRoot.FamilyLink = this;
  ExperimentRoot.Caption = LoadString(TextExperimentTree);
  ResultRoot.FamilyLink = this;
  ResultRoot.Caption = LoadString(TextResultTree);
  Variables.SetListKind(1);
  Variables.CheckOnLoad = false;
  Variables.SilentCheck = true;
}

// A family holds one level at most; a second request shows a warning and gives null, which callers
// have to test.
TFamilyLevel* TFamily::AddLevel() {
  if (!LevelList.empty()) {
    LoggedMessageDlg(LoadString(TextOneLevel), mtWarning, TMsgDlgButtons{mbOK});
    return nullptr;
  }
  LevelList.push_back(std::make_unique<TFamilyLevel>());
  LevelList.back()->Name = LoadString(TextLevel) + " " + std::to_string(LevelList.size());
  SetModified();
  return LevelList.back().get();
}

void TFamily::DeleteLevel(TFamilyLevel* L) {
  std::erase_if(LevelList, [&](const auto& X) { return X.get() == L; });
}

bool TFamily::HasEmptyLevel() const {
  for (const auto& L : LevelList)
    if (L->IsEmpty()) return true;
  return false;
}

// For a family F whose parameter a is 1 the text is "F; a=1; ". An index outside the table gives
// the name part alone.
std::string TFamily::ExperimentCaption(int32_t J) const {
  std::string S = Name + "; ";
  if (J < 0 || J >= ExperimentCount()) return S;
  const TIntRow& R = ExperimentTable[size_t(J)];
  for (int32_t i = 0; i < LevelCount() && size_t(i) < R.size(); ++i)
    S += Levels(i).ValueText(R[size_t(i)]) + "; ";
  return S;
}

// Accepts a single folder name only, because FolderPath joins it to the project folder and ".." or
// an inner separator would lead elsewhere. One trailing separator is dropped first, so "north/" is
// stored as north. Name is filled from it only while empty.
bool TFamily::SetFolder(const std::string& Text) {
  std::string T = TrimText(Text);
  if (!T.empty() && (T.back() == '/' || T.back() == '\\')) T.pop_back();
  if (T.empty() || T == "." || T == ".." || T.find('/') != std::string::npos ||
      T.find('\\') != std::string::npos)
    return false;
  FolderName = T;
  if (Name.empty()) Name = T;
  return true;
}

fs::path TFamily::FolderPath() const { return Project->ProjectFolder / FolderName; }

// The family's own files carry the folder's name: folder north holds north/north.var,
// north/north.par and north/north.rwc.
fs::path TFamily::FamilyFile(const std::string& Ext) const {
  return FolderPath() / (FolderName + Ext);
}

void TFamily::SetModified() {
  if (Project) Project->SetModified(true);
}

void TFamily::WriteTo(TStrings& Lines, int32_t Indent) const {
  const std::string I(size_t(Indent), ' ');
  Lines.push_back(I + "with family;");
  Lines.push_back(I + "  name=\"" + Name + "\";");
  Lines.push_back(I + "  vxtask=\"" + FolderName + "\";");
  for (const std::string& P : PostedFiles) Lines.push_back(I + "  postedfile=" + P + ";");
  // One bracket group per condition, in the order of the conditions, since the position alone ties
  // a group to its condition: names=[[a, b],[]] says that the second condition drives no
  // identifier.
  std::string N = "  names=[";
  for (size_t i = 0; i < ConditionLinks.size(); ++i) {
    if (i) N += ",";
    N += "[";
    for (size_t j = 0; j < ConditionLinks[i].size(); ++j)
      N += (j ? ", " : "") + ConditionLinks[i][j];
    N += "]";
  }
  Lines.push_back(I + N + "];");
  for (const auto& L : LevelList) L->WriteTo(Lines, Indent + 2);
  ExperimentRoot.WriteTo(Lines, Indent + 2);
}

// Strips the outer brackets, then cuts off one group at a time: "[[a, b],[]]" becomes "[a, b],[]",
// gives a and b, leaves "[]" and ends with a group of one empty name. The groups wait in
// PendingLinks until the conditions are known. A text without outer brackets leaves none pending.
void TFamily::ParseNames(const std::string& Text) {
  PendingLinks.clear();
  std::string T = TrimText(Text);
  if (T.size() < 2 || T.front() != '[' || T.back() != ']') return;
  T = TrimText(T.substr(1, T.size() - 2));
  size_t Close;
  while ((Close = T.find(']')) != std::string::npos) {
    const std::string G = T.substr(1, Close - 1);
    T = TrimText(T.substr(Close + 1));
    if (!T.empty() && T[0] == ',') T = TrimText(T.substr(1));
    TStrings L;
    ParseNameList(G, L);
    PendingLinks.push_back(std::move(L));
  }
}

// Makes ConditionLinks exactly as long as the condition list: missing groups become empty lists
// and surplus ones are dropped. The pending groups are used up, so a further call without a new
// ParseNames would empty all links.
void TFamily::SyncConditionLinks(const TConditionList& Conditions) {
  ConditionLinks.clear();
  for (int32_t i = 0; i < Conditions.Count(); ++i) {
    if (size_t(i) < PendingLinks.size()) {
      TStrings L = PendingLinks[size_t(i)];
      std::erase(L, std::string());
      ConditionLinks.push_back(std::move(L));
    } else {
      ConditionLinks.emplace_back();
    }
  }
  PendingLinks.clear();
}

// Meant for a family that has no level yet. Otherwise AddLevel warns and answers null, and the
// links are not copied either.
void TFamily::CopyLevelsFrom(const TFamily& Source) {
  for (const auto& L : Source.LevelList) {
    TFamilyLevel* N = AddLevel();
    if (!N) return;
    N->Assign(*L);
  }
  ConditionLinks = Source.ConditionLinks;
  TreeCurrent = false;
}

// Flags are paired by child position, so this tree has to be built from equal levels before the
// copy.
void TFamily::CopyEnabledFrom(const TFamily& Source) {
  ExperimentRoot.CopyEnabled(Source.ExperimentRoot);
  TreeCurrent = false;
}

// The row length must be set before building, since it decides how deep the tree goes. The new
// nodes start enabled, so the earlier choices below the root are lost unless copied from
// elsewhere.
void TFamily::RebuildTree() {
  ExperimentRoot.Clear();
  ExperimentRoot.SetRowLength(size_t(LevelCount()));
  BuildExperimentSubtree(ExperimentRoot);
  TreeCurrent = true;
}

// Fixes the first open index, one level per depth, and ends when none is open. AddChild has
// already copied the parent's row, so one entry changes.
void TFamily::BuildExperimentSubtree(TmvcCustomNode& Node) {
  size_t i = 0;
  while (i < Node.Row.size() && Node.Row[i] >= 0) ++i;
  if (i >= Node.Row.size()) return;
  const TFamilyLevel& L = Levels(int32_t(i));
  for (int32_t v = 0; v < L.ValueCount(); ++v) {
    TmvcCustomNode* C = Node.AddChild();
    C->Row[i] = v;
    C->Caption = L.ValueText(v);
    BuildExperimentSubtree(*C);
  }
}

// Without levels the root is a leaf with an empty row, so the table gets one empty row when the
// root is enabled: the family then counts one experiment, which the conditions can still multiply.
void TFamily::BuildExperimentTable() {
  ExperimentTable.clear();
  ExperimentRoot.CollectRows(ExperimentTable, true);
}

int32_t TFamily::FindExperiment(const TIntRow& Row) const {
  return FindIntArrayRow(ExperimentTable, Row);
}

// Levels come before conditions, and other code counts on it: ExperimentResultNode appends the
// condition row to the level row, and ApplyExperiment finds condition i at position LevelCount() +
// i. The elements keep pointers to levels and conditions, so build them again when either list
// changes.
void TFamily::BuildResultDimensions() {
  Dimensions.clear();
  for (int32_t i = 0; i < LevelCount(); ++i)
    Dimensions.push_back({Levels(i).Name, THierarchyElement(1, &Levels(i), i)});
  const TConditionList& C = Project->Template.Conditions;
  for (int32_t i = 0; i < C.Count(); ++i)
    Dimensions.push_back({C.Items(i).Name, THierarchyElement(2, &C.Items(i), i)});
}

int32_t TFamily::DimensionIndex(int32_t Kind, int32_t Index) const {
  for (size_t i = 0; i < Dimensions.size(); ++i)
    if (Dimensions[i].Element.Kind == Kind && Dimensions[i].Element.Index == Index)
      return int32_t(i);
  return -1;
}

// With one level and two conditions, the row [2, 0, 1] splits into [2] and [0, 1]; entries still
// open stay -1. When the row's length does not fit the dimensions, both parts are left untouched.
bool TFamily::SplitRow(const TIntRow& Row, TIntRow& LevelPart, TIntRow& ConditionPart) const {
  if (Row.size() != Dimensions.size()) return false;
  LevelPart.assign(size_t(LevelCount()), -1);
  ConditionPart.assign(size_t(Project->Template.Conditions.Count()), -1);
  for (size_t i = 0; i < Row.size(); ++i) {
    const THierarchyElement& E = Dimensions[i].Element;
    TIntRow& Part = E.Kind == 1 ? LevelPart : ConditionPart;
    if (size_t(E.Index) < Part.size()) Part[size_t(E.Index)] = Row[i];
  }
  return true;
}

// Builds the full product of all dimensions, switched-off combinations included; PruneResultTree
// removes those afterwards. Dimensions must be current, because the row positions are looked up
// there.
void TFamily::BuildResultSubtree(TResultNode& Node) {
  size_t i = 0;
  while (i < Node.Row.size() && Node.Row[i] >= 0) ++i;
  if (i >= Node.Row.size()) return;
  const THierarchyElement& E = Dimensions[i].Element;
  const TFamilyLevel* L = E.Kind == 1 ? &Levels(E.Index) : nullptr;
  const TCustomConditionItem* C =
      E.Kind == 2 ? &Project->Template.Conditions.Items(E.Index) : nullptr;
  const int32_t N = L ? L->ValueCount() : C->ValueCount();
  for (int32_t v = 0; v < N; ++v) {
    auto* Child = static_cast<TResultNode*>(Node.AddChild());
    Child->Row[i] = v;
    Child->Caption = L ? L->ValueText(v) : C->ValueText(v);
    BuildResultSubtree(*Child);
  }
}

namespace {
// The rows of a table for a lookup in logarithmic time: a row is found when
// it has the table's row length and equals one of its rows (as
// FindIntArrayRow finds it).
class TRowSet {
 public:
  // Takes the row length from the first row, as all rows of a table are equally long. An empty
  // table leaves it 0, so nothing is found.
  explicit TRowSet(const TIntTable& Table) : Rows(Table.begin(), Table.end()) {
    if (!Table.empty()) Length = Table[0].size();
  }
  bool Contains(const TIntRow& Row) const {
    return !Row.empty() && Row.size() == Length && Rows.count(Row) > 0;
  }

 private:
  std::set<TIntRow> Rows;
  size_t Length = 0;
};

// False when the node is to go: its family levels or its conditions name no
// experiment of the family or of the template.
// LP and CP are scratch rows, kept between the calls.
bool PruneResultNode(const TFamily& F, TResultNode& Node, const TRowSet& Levels,
                     const TRowSet& Conditions, TIntRow& LP, TIntRow& CP) {
  // The root is never tested, so the tree keeps it even when everything below goes. A part is
  // looked up only once all its indices are set: with one level and two conditions, [1, -1, -1] is
  // already decided for the level and, if value 1 is switched off, goes with its whole subtree,
  // while its condition part is still open.
  if (Node.Parent) {
    F.SplitRow(Node.Row, LP, CP);
    if (!LP.empty() && AllIndicesSet(LP) && !Levels.Contains(LP)) return false;
    if (!CP.empty() && AllIndicesSet(CP) && !Conditions.Contains(CP)) return false;
  }
  // The recursion overwrites LP and CP, which is harmless because this node's own tests are done
  // by now.
  std::erase_if(Node.Children, [&](const std::unique_ptr<TmvcCustomNode>& C) {
    return !PruneResultNode(F, static_cast<TResultNode&>(*C), Levels, Conditions, LP, CP);
  });
  return true;
}
}  // namespace

// Both tables must be up to date before the call, BuildExperimentTable for the family and
// CollectExperiments for the template, since a combination missing from them is removed.
bool TFamily::PruneResultTree(TResultNode& Node) {
  // Every node is looked up once and the children of a node are removed in
  // one pass: a list of millions of values is pruned in linear time.
  const TRowSet Levels(ExperimentTable), Conditions(Project->Template.Experiments);
  TIntRow LP, CP;
  return PruneResultNode(*this, Node, Levels, Conditions, LP, CP);
}

void TFamily::RebuildResultTree() {
  ResultRoot.Clear();
  ResultRoot.SetRowLength(Dimensions.size());
  BuildResultSubtree(ResultRoot);
  PruneResultTree(ResultRoot);
  // The old leaves were freed with the old tree, so the pointers to them must go as well.
  // ReloadProgress comes last because it needs the finished tree; a new run has to start with
  // PrepareRun.
  RunLeaves.clear();
  RunPosition = -1;
  Project->ReloadProgress(this);
}

TResultNode* TFamily::FindResultNode(const TIntRow& Row) {
  // The children of a node at depth i follow the value index at i upwards
  // (pruning keeps their order): the leaf is found along its path.
  if (Row.size() != ResultRoot.Row.size()) return nullptr;
  TmvcCustomNode* N = &ResultRoot;
  for (size_t i = 0; i < Row.size(); ++i) {
    // Compares indices rather than using them as positions, because pruning leaves gaps: with
    // children of values 0, 1 and 3, a search for 2 lands on 3, sees the difference and gives
    // null.
    const auto It = std::lower_bound(
        N->Children.begin(), N->Children.end(), Row[i],
        [i](const std::unique_ptr<TmvcCustomNode>& C, int32_t V) { return C->Row[i] < V; });
    if (It == N->Children.end() || (*It)->Row[i] != Row[i]) return nullptr;
    N = It->get();
  }
  return N->Children.empty() ? static_cast<TResultNode*>(N) : nullptr;
}

// J counts in the family's table and K in the template's. When the template has no experiments K
// is ignored and the level row alone names the leaf; otherwise [2] and [0, 1] join to [2, 0, 1].
TResultNode* TFamily::ExperimentResultNode(int32_t J, int32_t K) {
  if (J < 0 || J >= ExperimentCount()) return nullptr;
  TIntRow R = ExperimentTable[size_t(J)];
  const TIntTable& T = Project->Template.Experiments;
  if (!T.empty()) {
    if (K < 0 || size_t(K) >= T.size()) return nullptr;
    R.insert(R.end(), T[size_t(K)].begin(), T[size_t(K)].end());
  }
  return FindResultNode(R);
}

TResultNode* TFamily::FirstComputedExperiment() {
  std::vector<TResultNode*> L;
  ResultRoot.AddLeaves(L);
  for (TResultNode* N : L)
    if (N->Computed) return N;
  return nullptr;
}

// Has to run after the result tree was rebuilt and before NextPendingExperiment. Stale files are
// removed before the folder is scanned, so their numbers do not push the count up.
void TFamily::PrepareRun() {
  RunLeaves.clear();
  ResultRoot.AddLeaves(RunLeaves);
  // A root without dimensions is no experiment.
  if (RunLeaves.size() == 1 && RunLeaves[0] == &ResultRoot) RunLeaves.clear();
  RunPosition = -1;
  LastResultNumber = 0;
  // With a project file that failed to read, experiments that were not read
  // look unstored: nothing is removed then.
  if (!Project || !Project->ProjectFilesDamaged) RemoveStaleRunFiles();
  // The temporary files that killed writers left in the folder go once per
  // run: the experiments' parameter files are written without a look.
  RemoveStaleTemporariesIn(FolderPath());
  std::error_code Ec;
  fs::directory_iterator It(FolderPath(), Ec), End;
  for (; !Ec && It != End; It.increment(Ec)) {
    const fs::path P = It->path();
    const std::string Stem = P.stem().string(), Ext = LowerText(P.extension().string());
    // Numbering goes on above the highest table or recording present: with 12.tgr and 15.xva the
    // next number tried is 16. Longer digit names are passed over because std::stoi could not hold
    // them.
    if ((Ext == ".tgr" || Ext == ".xva") && IsDigits(Stem) && Stem.size() < 10)
      LastResultNumber = std::max(LastResultNumber, std::stoi(Stem));
  }
}

// Gathers the numbers that still stand for a stored result, then removes the files of each
// numbered .par file that is not among them.
void TFamily::RemoveStaleRunFiles() {
  std::set<std::string> Kept;
  std::vector<TResultNode*> L;
  ResultRoot.AddLeaves(L);
  for (TResultNode* N : L)
    if (N->Computed && !N->ResultName.empty()) Kept.insert(N->ResultName);
  // The results of switched-off experiments stay in progress.xml, and
  // their files with them.
  if (Project)
    for (QDomElement E = Project->ProgressRoot.firstChildElement("Experiment"); !E.isNull();
         E = E.nextSiblingElement("Experiment"))
      if (SameNoCase(E.firstChildElement("FamilyName").text().toStdString(), Name))
        Kept.insert(TrimText(E.firstChildElement("FileName").text().toStdString()));
  // Names are collected first and removed after the scan, because deleting entries during a
  // directory iteration leaves it open which ones are still visited.
  std::vector<std::string> Stale;
  std::error_code Ec;
  fs::directory_iterator It(FolderPath(), Ec), End;
  for (; !Ec && It != End; It.increment(Ec)) {
    const fs::path P = It->path();
    const std::string Stem = P.stem().string();
    if (LowerText(P.extension().string()) == ".par" && IsDigits(Stem) && !Kept.count(Stem))
      Stale.push_back(Stem);
  }
  // The job files and tables of an experiment that was prepared and never
  // stored: a run that was killed or a result that was cleared. Left, the
  // server would run the parameter file again beside the experiment's new
  // number. Recordings stay, as clearing results keeps them.
  for (const std::string& N : Stale)
    for (const char* X : {".par", ".rwc", ".txt", ".out", ".igr", ".sgr", ".tgr"})
      fs::remove(FolderPath() / (N + X), Ec);
}

// Removes numbered files whose stem is not in Stored, recordings included, unlike
// RemoveStaleRunFiles. The answer counts experiments, not files: 7.par, 7.tgr and 8.out give 2. It
// tells what was found, as failed removals are ignored.
int32_t TFamily::RemoveUnrecordedFiles(const std::set<std::string>& Stored) {
  std::set<std::string> Gone;
  std::vector<fs::path> Files;
  std::error_code Ec;
  fs::directory_iterator It(FolderPath(), Ec), End;
  for (; !Ec && It != End; It.increment(Ec)) {
    const fs::path P = It->path();
    const std::string Stem = P.stem().string(), Ext = LowerText(P.extension().string());
    if (!IsDigits(Stem) || Stem.size() >= 10 || Stored.count(Stem)) continue;
    for (const char* X :
         {".par", ".rwc", ".txt", ".out", ".igr", ".sgr", ".tgr", ".xva", ".xvp", ".xvr"})
      if (Ext == X) {
        Files.push_back(P);
        Gone.insert(Stem);
      }
  }
  for (const fs::path& P : Files) fs::remove(P, Ec);
  return int32_t(Gone.size());
}

// Renames the files instead of deleting them and returns the new stem, or an empty text when there
// was nothing to move. The new stem is not all digits, so the clean-ups of numbered files pass it
// by.
std::string TFamily::SetResultsAside(const std::string& Number) {
  if (!IsResultNumber(Number)) return "";
  static const char* const Kinds[] = {".par", ".rwc", ".txt", ".igr", ".sgr",
                                      ".tgr", ".xva", ".xvp", ".xvr"};
  const fs::path D = FolderPath();
  std::error_code Ec;
  std::vector<const char*> Present;
  for (const char* X : Kinds)
    if (fs::exists(D / (Number + X), Ec)) Present.push_back(X);
  if (Present.empty()) return "";
  std::string Stem;
  // Tries unstored-12, then unstored-12-2, unstored-12-3 and so on. A stem is free only if no kind
  // of file uses it, which keeps one result's files together and separate from those set aside
  // earlier.
  for (int32_t I = 1;; ++I) {
    Stem = "unstored-" + Number + (I > 1 ? "-" + std::to_string(I) : std::string());
    bool Free = true;
    for (const char* X : Kinds) Free = Free && !fs::exists(D / (Stem + X), Ec);
    if (Free) break;
  }
  for (const char* X : Present) fs::rename(D / (Number + X), D / (Stem + X), Ec);
  return Stem;
}

// RunPosition only moves forward, so a leaf is handed out at most once per PrepareRun. Null means
// that no leaf is left, and then no number is used up.
TResultNode* TFamily::NextPendingExperiment() {
  TResultNode* Found = nullptr;
  while (RunPosition < int32_t(RunLeaves.size()) - 1) {
    ++RunPosition;
    TResultNode* N = RunLeaves[size_t(RunPosition)];
    if (!N->Computed && !N->Assigned) {
      Found = N;
      break;
    }
  }
  if (!Found) return nullptr;
  // Joining an empty name leaves a separator at the end, so the number can simply be appended.
  const std::string Stem = (FolderPath() / "").string();
  // A number whose files already exist is skipped, so a new experiment never takes over another's
  // results.
  do ++LastResultNumber;
  while (ResultFilesExist(Stem + std::to_string(LastResultNumber)));
  Found->ResultName = std::to_string(LastResultNumber);
  Found->Assigned = true;
  return Found;
}

// Compares values, not texts, so a leaf named 007 answers to 7. Leaves without a number yet are
// passed over by the digit test.
TResultNode* TFamily::FindRunLeafByNumber(int32_t N) {
  for (TResultNode* L : RunLeaves)
    if (IsDigits(L->ResultName) && L->ResultName.size() < 10 && std::stoi(L->ResultName) == N)
      return L;
  return nullptr;
}

// Describes each leaf by the names and values that a stored result carries, so that TakeResultLeaf
// can match them. The entries point into the result tree, so build them again after it was
// rebuilt; that also frees all entries for taking.
void TFamily::BuildResultLookup() {
  Lookup.clear();
  LookupNext = 0;
  std::vector<TResultNode*> L;
  ResultRoot.AddLeaves(L);
  const TConditionList& C = Project->Template.Conditions;
  for (TResultNode* N : L) {
    TResultLookupEntry E;
    E.Leaf = N;
    for (size_t i = 0; i < Dimensions.size() && i < N->Row.size(); ++i) {
      const THierarchyElement& D = Dimensions[i].Element;
      const int32_t V = N->Row[i];
      if (D.Kind == 1) {
        const TFamilyLevel& Lv = Levels(D.Index);
        // Only the parameter's main name is entered; its additional identifiers always have the
        // same value and would tell nothing more. A stored result must therefore not list them, or
        // the counts differ.
        for (const auto& P : Lv.Params) {
          E.Names.push_back(P->Name);
          E.Values.push_back(P->Values(V));
        }
      } else if (C.Items(D.Index).IsIdentifierCondition) {
        if (size_t(D.Index) < ConditionLinks.size())
          for (const std::string& Id : ConditionLinks[size_t(D.Index)]) {
            E.Names.push_back(Id);
            E.Values.push_back(C.Items(D.Index).Values(V));
          }
      } else {
        // These conditions have no single identifier value, so a checksum of the chosen value
        // stands for it.
        E.ComplexNames.push_back(C.Items(D.Index).GetName());
        E.ComplexValues.push_back(ValueChecksumOf(C.Items(D.Index), V));
      }
    }
    Lookup.push_back(std::move(E));
  }
}

namespace {
// Equal when both sides have the same number of names and each name on the left, in whatever order
// and case, has a matching value on the right. The tolerance is relative to LV: 200 allows a
// difference of 0.0002, while 0 must match exactly.
bool SameNamedValues(const std::vector<std::string>& LN, const std::vector<double>& LV,
                     const std::vector<std::string>& GN, const std::vector<double>& GV) {
  if (LN.size() != GN.size() || LV.size() != GV.size() || LN.size() != LV.size()) return false;
  for (size_t i = 0; i < LN.size(); ++i) {
    size_t j = 0;
    while (j < GN.size() && !SameNoCase(GN[j], LN[i])) ++j;
    if (j == GN.size()) return false;
    if (std::fabs(GV[j] - LV[i]) > 1e-6 * std::fabs(LV[i])) return false;
  }
  return true;
}
}  // namespace

// Tells a stored result of an experiment that is merely switched off from one that does not belong
// to the plan. It first narrows each dimension to the value indices that fit the stored values,
// then tries their combinations against the full trees and the tables of enabled rows.
bool TFamily::IsSwitchedOffExperiment(const std::vector<std::string>& Names,
                                      const std::vector<double>& Values,
                                      const std::vector<double>& ComplexValues,
                                      const std::vector<std::string>& ComplexNames) const {
  // The value indices of each dimension that the stored values name, as the
  // lookup of the result tree would give them for a leaf of the whole plan.
  auto Has = [](const std::vector<std::string>& N, const std::vector<double>& V,
                const std::string& Name, double X) {
    size_t j = 0;
    while (j < N.size() && !SameNoCase(N[j], Name)) ++j;
    return j < N.size() && j < V.size() && std::fabs(V[j] - X) <= 1e-6 * std::fabs(X);
  };
  const TConditionList& C = Project->Template.Conditions;
  const std::vector<std::string> NoLinks;
  std::vector<std::vector<int32_t>> Candidates(Dimensions.size());
  size_t NameCount = 0, ComplexCount = 0;
  for (size_t d = 0; d < Dimensions.size(); ++d) {
    const THierarchyElement& D = Dimensions[d].Element;
    if (D.Kind == 1) {
      const TFamilyLevel& L = Levels(D.Index);
      NameCount += L.Params.size();
      // An alternative fits only if all parameters of the level match at that index, since they
      // vary together.
      for (int32_t v = 0; v < L.ValueCount(); ++v)
        if (std::all_of(L.Params.begin(), L.Params.end(),
                        [&](const auto& P) { return Has(Names, Values, P->Name, P->Values(v)); }))
          Candidates[d].push_back(v);
    } else {
      const TCustomConditionItem& It = C.Items(D.Index);
      if (It.IsIdentifierCondition) {
        const std::vector<std::string>& Ids =
            size_t(D.Index) < ConditionLinks.size() ? ConditionLinks[size_t(D.Index)] : NoLinks;
        NameCount += Ids.size();
        // With no linked identifiers there is nothing to compare, and every value of the condition
        // becomes a candidate.
        for (int32_t v = 0; v < It.ValueCount(); ++v)
          if (std::all_of(Ids.begin(), Ids.end(), [&](const std::string& Id) {
                return Has(Names, Values, Id, It.Values(v));
              }))
            Candidates[d].push_back(v);
      } else {
        ++ComplexCount;
        for (int32_t v = 0; v < It.ValueCount(); ++v)
          if (Has(ComplexNames, ComplexValues, It.GetName(), ValueChecksumOf(It, v)))
            Candidates[d].push_back(v);
      }
    }
    // A dimension without a fitting value rules the result out; past this point each list has at
    // least one entry, which the indexing below relies on.
    if (Candidates[d].empty()) return false;
  }
  // Rejects stored results that name more or fewer quantities than the present plan, which the
  // per-dimension search would not notice.
  if (Names.size() != NameCount || ComplexNames.size() != ComplexCount) return false;
  // A leaf of the whole plan, the family's tree of alternatives by the
  // template's tree of condition combinations, that one of them switches
  // off. An element of an experiment that is switched on found no leaf
  // because another element took it: it is a copy and goes.
  const TExternalConditionsTemplate& T = Project->Template;
  // These trees are not pruned, so the value index is also the child number. Comparing the row at
  // the end makes sure that the path reached this very combination.
  auto InTree = [](const TmvcCustomNode& Root, const TIntRow& Row) {
    const TmvcCustomNode* N = &Root;
    for (const int32_t K : Row) {
      if (K < 0 || size_t(K) >= N->Children.size()) return false;
      N = N->Children[size_t(K)].get();
    }
    return N->IsLeaf() && N->Row == Row;
  };
  TIntRow Row(Dimensions.size(), 0), LP, CP;
  std::vector<size_t> At(Dimensions.size(), 0);
  // Values repeated along a dimension give several candidates; the odometer
  // stops after a bounded number of rows.
  for (int32_t Tried = 0; Tried < 4096; ++Tried) {
    for (size_t d = 0; d < Dimensions.size(); ++d) Row[d] = Candidates[d][At[d]];
    if (SplitRow(Row, LP, CP) && InTree(ExperimentRoot, LP) && (CP.empty() || InTree(T.Root, CP))) {
      const bool LevelsOff = !LP.empty() && FindExperiment(LP) < 0;
      const bool ConditionsOff = !CP.empty() && FindIntArrayRow(T.Experiments, CP) < 0;
      if (LevelsOff || ConditionsOff) return true;
    }
    // Advances the first dimension and carries into the next when it wraps: with 2 and 3
    // candidates the positions run (0,0), (1,0), (0,1), (1,1), (0,2), (1,2). When the carry leaves
    // the last dimension, all have been tried.
    size_t d = 0;
    while (d < At.size() && ++At[d] == Candidates[d].size()) At[d++] = 0;
    if (d == At.size()) break;
  }
  return false;
}

// Each leaf is given out once, so a second stored result with the same values gets null unless
// another leaf matches it. BuildResultLookup must have run first.
TResultNode* TFamily::TakeResultLeaf(const std::vector<std::string>& Names,
                                     const std::vector<double>& Values,
                                     const std::vector<double>& ComplexValues,
                                     const std::vector<std::string>& ComplexNames) {
  // The search goes round from the entry after the one taken last: entries
  // in the order of the tree are each found at once.
  for (size_t k = 0; k < Lookup.size(); ++k) {
    const size_t i = (LookupNext + k) % Lookup.size();
    TResultLookupEntry& E = Lookup[i];
    if (E.Taken) continue;
    if (SameNamedValues(E.Names, E.Values, Names, Values) &&
        SameNamedValues(E.ComplexNames, E.ComplexValues, ComplexNames, ComplexValues)) {
      E.Taken = true;
      // May equal the size of the list; the modulo above brings it back to the start.
      LookupNext = i + 1;
      return E.Leaf;
    }
  }
  return nullptr;
}

// Removes the family's elements from the progress document with one save for all of them, then the
// files of the leaves in the tree. The handles are emptied directly, as DropProgressElement would
// look at and save each one.
void TFamily::DeleteAllResults() {
  QDomElement Root = Project->ProgressRoot;
  if (!Root.isNull() && Root.hasChildNodes()) {
    QDomElement E = Root.firstChildElement();
    while (!E.isNull()) {
      // Fetched before the removal, because an element taken out of the document has no next
      // sibling.
      QDomElement Next = E.nextSiblingElement();
      if (SameNoCase(E.firstChildElement("FamilyName").text().toStdString(), Name))
        Root.removeChild(E);
      E = Next;
    }
    Project->SaveProgress();
  }
  std::vector<TResultNode*> L;
  ResultRoot.AddLeaves(L);
  for (TResultNode* N : L) {
    DeleteResultFiles(FolderPath(), N->ResultName, true);
    N->ProgressElement = QDomElement();
  }
}

// A missing file is a valid state and leaves the list empty. The raw bytes are checked before the
// reader sees them, and the end statement afterwards, so a file cut off between two statements
// still gives false.
bool TFamily::LoadVariables() {
  Variables.Clear();
  std::error_code Ec;
  const fs::path V = FamilyFile(".var");
  if (!fs::is_regular_file(V, Ec)) return true;
  if (!CheckTextBytes(V)) return false;
  {
    // The family's list among the lists of the other families: its errors
    // name its file.
    const TReadFileScope Reading(V);
    if (!Variables.LoadFromFile(V.string())) return false;
  }
  TStrings Lines;
  return LoadTextFile(V, &Lines) && CheckEndStatement(Lines, V);
}

// Writes the .par and, for railway data, the .rwc file that one run reads, and describes the
// values used. The leaf needs its ResultName from NextPendingExperiment beforehand, as both files
// are named by it. False means that one of them could not be written.
bool TFamily::ApplyExperiment(const TResultNode& Leaf, std::string& Description) {
  Description.clear();
  // The family's identifier values, in their order; the experiment's values
  // replace them or are appended.
  TStrings Lines;
  // Maps each identifier in lower case to its position in Lines, so that a replaced value keeps
  // the place it had in the family's file.
  std::map<std::string, size_t> Index;
  {
    std::ifstream In(FamilyFile(".par"), std::ios::binary);
    std::string S;
    bool First = true;
    while (std::getline(In, S)) {
      if (!S.empty() && S.back() == '\r') S.pop_back();
      // The first line is the file's heading and is left out here, because it is put in front
      // again when the result is written.
      if (First) {
        First = false;
        continue;
      }
      const size_t Eq = S.find('=');
      const size_t Quote = S.find('"');
      // An equals sign after a quote belongs to a text, not to an assignment; such a line is kept
      // but cannot be replaced by name.
      if (Eq != std::string::npos && Eq > 0 && (Quote == std::string::npos || Eq < Quote))
        Index[LowerText(TrimText(S.substr(0, Eq)))] = Lines.size();
      Lines.push_back(S);
    }
  }
  // A later call for the same identifier overwrites the earlier line, so a condition wins over a
  // level that sets the same name. The description lists both.
  auto Set = [&](const std::string& Id, double V) {
    const std::string Line = Id + " = " + GeneralFloatText(V);
    const auto It = Index.find(LowerText(Id));
    if (It != Index.end()) {
      Lines[It->second] = Line;
    } else {
      Index[LowerText(Id)] = Lines.size();
      Lines.push_back(Line);
    }
    Description += "  " + Id + " = " + GeneralFloatText(V) + "\r\n";
  };
  // The family's railway model reads the family's configuration, which the
  // complex values then change.
  std::error_code Ec;
  // Tells whether the configuration is to be written from the open model. Reading the family's
  // file first also undoes what the previous experiment's conditions changed there.
  bool Railway = IsRailwayModel && FamilyModelOpen(*this);
  if (Railway && fs::is_regular_file(FamilyFile(".rwc"), Ec))
    ReadRailwayConfig(FamilyFile(".rwc").string());
  Description += LoadString(TextParameterValues) + "\r\n";
  for (int32_t i = 0; i < LevelCount() && size_t(i) < Leaf.Row.size(); ++i)
    for (const auto& P : Levels(i).Params) {
      const double V = P->Values(Leaf.Row[size_t(i)]);
      Set(P->Name, V);
      for (const std::string& A : P->Additional) Set(A, V);
    }
  const TExternalConditionsTemplate& T = Project->Template;
  if (T.ExperimentCount() > 0) {
    Description += LoadString(TextConditionValues) + "\r\n";
    // The leaf's row begins with the level indices, so with one level the value of condition 0 is
    // at position 1.
    const size_t L = size_t(LevelCount());
    for (int32_t i = 0; i < T.Conditions.Count() && L + size_t(i) < Leaf.Row.size(); ++i) {
      TCustomConditionItem& C = T.Conditions.Items(i);
      const int32_t Value = Leaf.Row[L + size_t(i)];
      if (C.IsIdentifierCondition) {
        if (size_t(i) < ConditionLinks.size())
          for (const std::string& Id : ConditionLinks[size_t(i)]) Set(Id, C.Values(Value));
      } else if (auto* X = dynamic_cast<TCustomComplexConditionItem*>(&C)) {
        // Applied to the open railway model, whose configuration the run
        // then reads; a text left from an earlier experiment must not
        // describe this one.
        X->AppliedText.clear();
        X->ApplyValue(Value);
        // A text set by ApplyValue is the sign that the value took effect on the model; from then
        // on the run's configuration must come from the model.
        if (!X->AppliedText.empty()) {
          Description += "  " + X->AppliedText + "\r\n";
          Railway = true;
        }
      }
    }
  }
  // The equilibrium is searched by the run itself, which says whether it
  // was found.
  if (Project->SteadyStart) Description += LoadString(TextSteadyStart) + ": \r\n";
  const fs::path Rwc = FolderPath() / (Leaf.ResultName + ".rwc");
  // Neither branch below may write a configuration, and one left under this number would then be
  // read by the run.
  fs::remove(Rwc, Ec);
  if (Railway && WriteRailwayConfig(Rwc.string()) != 0) return false;
  // Without the family's model open, the experiment runs with the family's
  // own configuration.
  if (!Railway && fs::is_regular_file(FamilyFile(".rwc"), Ec) &&
      !SafeCopyFile(FamilyFile(".rwc"), Rwc))
    return false;
  // Puts the heading back that was skipped when the family's file was read.
  TStrings Out = {"par"};
  Out.insert(Out.end(), Lines.begin(), Lines.end());
  // The experiment's parameter file is only its run's input: an experiment
  // not recorded computed is prepared again, so the file is not forced to
  // disk (two flushes per experiment held back the server's start).
  return StoreLinesCrLf(Out, FolderPath() / (Leaf.ResultName + ".par"), false, true);
}
