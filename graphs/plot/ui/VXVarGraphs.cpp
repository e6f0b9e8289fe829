#include "graphs/plot/ui/VXVarGraphs.h"

#include <algorithm>

TVXVarGraphs::TVXVarGraphs(QWidget* Parent) : TVXCurvesGraphs(Parent) {}

TVXVarGraphs::~TVXVarGraphs() {
  UnregisterGraphWindow(this);
  BeginUpdate();
  while (!Variables.empty()) delete Variables.back();
}

int32_t TVXVarGraphs::IndexOfVariable(const TCustomGraphVar* Var) const {
  auto It = std::find(Variables.begin(), Variables.end(), Var);
  return It == Variables.end() ? -1 : static_cast<int32_t>(It - Variables.begin());
}

TCustomGraphVar* TVXVarGraphs::VariableOfCurve(const TGraphCurve* Curve) const {
  for (TCustomGraphVar* V : Variables)
    if (V->Curve.get() == Curve) return V;
  return nullptr;
}

int32_t TVXVarGraphs::AddVariable(TCustomGraphVar* Var, bool AutoColor) {
  AddCurve(Var->Curve.get());
  Variables.push_back(Var);
  const int32_t Index = VariableCount() - 1;
  Var->SetOwnerWindow(this);
  if (AutoColor && Variables.size() >= 2)
    Var->SetColor(NextGraphColor(Variables[Variables.size() - 2]->GetColor()));
  // A variable whose values come from result files loads them now.
  if (Var->IsGroup()) Var->GetValues(Var->X, Var->Y);
  Rescale();
  return Index;
}

TCustomGraphVar* TVXVarGraphs::AddArrays(const TSingleArray& X, const TSingleArray& Y,
                                         const std::string& Caption, TColor Color, bool AutoColor,
                                         bool MarkedLine, int32_t Marker) {
  auto* V = new TCustomGraphVar;
  V->SetColor(Color);
  V->SetCaption(Caption);
  for (size_t i = 0; i < X.size() && i < Y.size(); ++i) V->AddPoint(X[i], Y[i]);
  V->SetMarkedLine(MarkedLine);
  V->SetMarker(Marker);
  AddVariable(V, AutoColor);
  return V;
}

void TVXVarGraphs::Clear() {
  BeginUpdate();
  while (!Variables.empty()) delete Variables.back();
  SetAbscissaCurve(nullptr);
  EndUpdate();
}

void TVXVarGraphs::AppendCurrentPoints() {
  for (TCustomGraphVar* V : Variables) V->AppendCurrentPoint();
  if (!Variables.empty()) DrawNewPoints();
}

void TVXVarGraphs::ClearValues(bool All) {
  for (TCustomGraphVar* V : Variables)
    if (All || !V->Curve->IsStatic()) V->ClearValues();
  Refresh();
}

void TVXVarGraphs::SetGraphWidth(int32_t W) {
  GraphWidth = W;
  for (TCustomGraphVar* V : Variables)
    if (!V->Selected) V->Curve->PenWidth = W;
  Rescale();
}

void TVXVarGraphs::SetSelectedWidth(int32_t W) {
  SelectedWidth = W;
  for (TCustomGraphVar* V : Variables)
    if (V->Selected) V->Curve->PenWidth = W;
  Rescale();
}

void TVXVarGraphs::GraphVarDestroyed(TCustomGraphVar* Var) {
  Variables.erase(std::remove(Variables.begin(), Variables.end(), Var), Variables.end());
  Refresh();
}

namespace {
std::vector<TVXVarGraphs*>& WindowList() {
  static std::vector<TVXVarGraphs*> List;
  return List;
}
}  // namespace

void RegisterGraphWindow(TVXVarGraphs* Window) {
  auto& L = WindowList();
  if (std::find(L.begin(), L.end(), Window) == L.end()) L.push_back(Window);
}

void UnregisterGraphWindow(TVXVarGraphs* Window) {
  auto& L = WindowList();
  L.erase(std::remove(L.begin(), L.end(), Window), L.end());
}

const std::vector<TVXVarGraphs*>& GraphWindows() { return WindowList(); }

void StartGraphWindows(bool Clear) {
  if (!Clear) return;
  for (TVXVarGraphs* W : std::vector<TVXVarGraphs*>(WindowList())) W->ClearValues(false);
}

void AppendGraphWindowsPoints() {
  for (TVXVarGraphs* W : std::vector<TVXVarGraphs*>(WindowList())) W->AppendCurrentPoints();
}

int32_t ReadGraphVarKeys(TReadUtilRec& Rec, TCustomGraphVar& Var) {
  static const int32_t GrvarCode = BlockKeywordCode("grvar");
  std::string S;
  for (;;) {
    const int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code == GrvarCode) return Code;
    if (Code == bkEnd) return StopReading(Rec, 3, "with grwindowvar; (no with grvar;)");
    if (Code != 0) continue;  // another block statement: passed over
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, S);
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return StopReading(Rec, 3, S);
    int32_t Err = 0;
    if (Key == "color") {
      const int32_t C = ReadHex(Value, Err);
      if (Err == 0) Var.SetColor(C);
    } else if (Key == "marker") {
      const int32_t M = ReadInt(Value, Err);
      if (Err == 0) Var.SetMarker(M);
    } else if (Key == "markedline") {
      const int32_t M = ReadInt(Value, Err);
      if (Err == 0) Var.SetMarkedLine(M != 0);
    } else {
      return StopReading(Rec, 3, S);
    }
    if (Err != 0) return StopReading(Rec, Err, S);
  }
}
