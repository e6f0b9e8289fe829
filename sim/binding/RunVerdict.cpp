#include "sim/binding/RunVerdict.h"

#include <utility>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/solvers/IntegrationSettings.h"

TRunGateHooks RunGateHooks;

namespace {

// A subsystem without a library whose built-in objects leave elements out.
constexpr int32_t TextNeedsLibraryRun = 91465;
constexpr int32_t TextMethodNotForLinear = 90487;
constexpr int32_t TextMethodNotForNonLinear = 90488;

// The recorded reasons, by kind and key, in the order they were found. Never
// destroyed: the program's main object clears them when it goes, which may
// be after the statics of this file at the program's end.
std::vector<std::pair<std::pair<TRunBarKind, std::string>, TRunBar>>& Recorded() {
  static auto* R = new std::vector<std::pair<std::pair<TRunBarKind, std::string>, TRunBar>>;
  return *R;
}

// Whether a model of kind Kind takes the method: one of those its words
// name (the start step of Gear 2 counts as Gear 2).
bool MethodTaken(int32_t Method, const TModelKindFlags& Kind) {
  if (Method == MethodGear2Start) Method = MethodGear2;
  const std::string Words = MethodWordsOf(Kind);
  for (size_t At = 0; At <= Words.size();) {
    size_t End = Words.find(',', At);
    if (End == std::string::npos) End = Words.size();
    if (MethodOfWord(Words.substr(At, End - At), Kind) == Method) return true;
    At = End + 1;
  }
  return false;
}

std::string MethodName(int32_t Method) {
  switch (Method) {
    case MethodBDF:
      return "bdf";
    case MethodABM:
      return "abm";
    case MethodRungeKutta4:
      return "r-k";
    case MethodGear2Start:
    case MethodGear2:
      return "gear";
    case MethodPark:
      return "park";
    case MethodGearNonLinear:
      return "gearnl";
    default:
      return std::to_string(Method);
  }
}

}  // namespace

void SetRunBar(TRunBarKind Kind, const std::string& Key, const std::string& Text,
               const std::string& BuildFolder, bool Told) {
  TRunBar Bar{Kind, Text, BuildFolder, Told};
  for (auto& [K, B] : Recorded())
    if (K.first == Kind && K.second == Key) {
      B = std::move(Bar);
      return;
    }
  Recorded().push_back({{Kind, Key}, std::move(Bar)});
}

void ClearRunBar(TRunBarKind Kind) {
  std::erase_if(Recorded(), [Kind](const auto& E) { return E.first.first == Kind; });
}

void ClearRunBars() { Recorded().clear(); }

std::vector<TRunBar> RunBars() {
  std::vector<TRunBar> Bars;
  if (!MainObject.IsOpen()) return Bars;
  for (const auto& [K, B] : Recorded())
    if (K.first == TRunBarKind::LibraryOlder) Bars.push_back(B);
  // A subsystem without a library is computed by the built-in objects; where
  // they leave out elements of its equations (the list the elements filled
  // when they were built), its motion would be another model's.
  for (int32_t i = 1; i <= SubsystemCount && size_t(i) < SimSubsystems.size(); ++i) {
    const TSimSubsystem& S = *SimSubsystems[size_t(i)];
    if (!S.NoLibrary || S.LeftOut.empty()) continue;
    std::string Items;
    for (const std::string& E : S.LeftOut) Items += (Items.empty() ? "" : ", ") + E;
    Bars.push_back({TRunBarKind::LeftOut,
                    FormatText(LoadString(TextNeedsLibraryRun),
                               {S.ModelObject != nullptr ? S.ModelObject->GetName() : "",
                                S.Folder.string(), Items}),
                    S.Folder.string()});
  }
  for (const auto& [K, B] : Recorded())
    if (K.first == TRunBarKind::ConfigNotWhole || K.first == TRunBarKind::StateNotWhole)
      Bars.push_back(B);
  // The method in force, however it was set, is one of those the model's
  // kind takes: the words of the run configuration say which.
  const TIntegrationSettings& S = IntegrationSettings;
  if (!MethodTaken(S.Method, S.Model))
    Bars.push_back(
        {TRunBarKind::Method,
         FormatText(LoadString(S.Model.Linear ? TextMethodNotForLinear : TextMethodNotForNonLinear),
                    {MethodName(S.Method), MethodWordsOf(S.Model)}),
         {}});
  return Bars;
}

std::string RunBarsText(const std::vector<TRunBar>& Bars) {
  std::string Text;
  for (const TRunBar& B : Bars) Text += (Text.empty() ? "" : "\n\n") + B.Text;
  return Text;
}

bool RunMayStart() {
  const std::vector<TRunBar> Bars = RunBars();
  if (Bars.empty()) return true;
  if (!InBatchMode() && RunGateHooks.Refused) {
    RunGateHooks.Refused(Bars);
    return false;
  }
  for (const TRunBar& B : Bars)
    if (!B.Told) LoggedMessageDlg(B.Text, mtError, TMsgDlgButtons{mbOK});
  return false;
}
