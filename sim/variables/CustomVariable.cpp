/*
 * Keeps a sampled series with its descriptor and answers questions about it from stored fields or
 * from installed handlers, which are passed the descriptor. Assign copies series, handlers and a
 * cloned descriptor into another variable; the graph variant adds a curve that draws straight from
 * the same X and Y arrays and reports changes to its owner window. The rest is interval, logarithm
 * and rectangle arithmetic, and a register of live drag objects by which a dropped address is
 * looked up.
 */
#include "sim/variables/CustomVariable.h"

#include <cstdio>

#include <algorithm>
#include <cmath>

TCustomVariable::~TCustomVariable() { delete FInfo; }

void TCustomVariable::GetName(std::string& S) const {
  if (!Name.empty())
    S = Name;
  else if (OnGetName)
    OnGetName(FInfo, S);
}

std::string TCustomVariable::GetName() const {
  std::string S;
  GetName(S);
  return S;
}

void TCustomVariable::GetComment(std::string& S) const {
  if (!Comment.empty())
    S = Comment;
  else if (OnGetComment)
    OnGetComment(FInfo, S);
}

std::string TCustomVariable::GetComment() const {
  std::string S;
  GetComment(S);
  return S;
}

uint8_t TCustomVariable::GetUsage() const {
  if (!OnGetUsage) return DefaultUsage;
  // The handler starts from DefaultUsage, so one that leaves U alone reports the default flags.
  uint8_t U = DefaultUsage;
  OnGetUsage(FInfo, U);
  return U;
}

bool TCustomVariable::IsGroup() const {
  bool Result = false;
  if (OnIsGroup) OnIsGroup(FInfo, Result);
  return Result;
}

int32_t TCustomVariable::GetGroupCount() const {
  int32_t Count = 0;
  if (OnGetGroupCount) OnGetGroupCount(FInfo, Count);
  return Count;
}

void TCustomVariable::GetValues(TSingleArray& AX, TSingleArray& AY) const {
  if (IsGroup()) {
    if (OnGetValues) OnGetValues(FInfo, AX, AY);
  } else if (!X.empty()) {
    AX = X;
    AY = Y;
  }
}

void TCustomVariable::SetUseInterval(bool Value) {
  UseInterval = Value;
  if (OnIntervalChange) OnIntervalChange(FInfo, *this);
}

void TCustomVariable::SetIntervalMin(float Value) {
  IntervalMin = Value;
  if (OnIntervalChange) OnIntervalChange(FInfo, *this);
}

void TCustomVariable::SetIntervalMax(float Value) {
  IntervalMax = Value;
  if (OnIntervalChange) OnIntervalChange(FInfo, *this);
}

void TCustomVariable::WriteData(TStrings&, int32_t) const {}

bool TCustomVariable::IsStored() const { return true; }

void TCustomVariable::SetInfo(TVariableInfo* Value) {
  // Setting the descriptor already held must do nothing, or the delete below would free the object
  // about to be kept.
  if (Value == FInfo) return;
  delete FInfo;
  FInfo = Value;
}

void TCustomVariable::SetStatic(bool Value) { IsStatic = Value; }

void TCustomVariable::Assign(const TCustomVariable& Source, int32_t Index) {
  if (&Source == this) return;
  if (Source.UseInterval) {
    // With interval 1 to 2, X {0, 1, 2, 3} and Y {5, 6}, the copy gets X {1, 2} and Y {6, 0}: both
    // ends count and a missing ordinate becomes 0.
    TSingleArray NX, NY;
    for (size_t I = 0; I < Source.X.size(); ++I)
      if (Source.X[I] >= Source.IntervalMin && Source.X[I] <= Source.IntervalMax) {
        NX.push_back(Source.X[I]);
        NY.push_back(I < Source.Y.size() ? Source.Y[I] : 0.0f);
      }
    X = std::move(NX);
    Y = std::move(NY);
  } else {
    X = Source.X;
    Y = Source.Y;
  }
  // Handlers go in before the rest because the interval setters below call the copied
  // OnIntervalChange and the descriptor is made by the copied OnCloneInfo.
  OnCloneInfo = Source.OnCloneInfo;
  OnGetCurrentPoint = Source.OnGetCurrentPoint;
  OnGetComment = Source.OnGetComment;
  OnGetName = Source.OnGetName;
  OnGetUsage = Source.OnGetUsage;
  OnWriteData = Source.OnWriteData;
  OnIsGroup = Source.OnIsGroup;
  OnGetValues = Source.OnGetValues;
  OnGetGroupCount = Source.OnGetGroupCount;
  OnIntervalChange = Source.OnIntervalChange;
  OnSetAbscissaName = Source.OnSetAbscissaName;
  Name = Source.Name;
  Comment = Source.Comment;
  SetUseInterval(Source.UseInterval);
  SetIntervalMin(Source.IntervalMin);
  SetIntervalMax(Source.IntervalMax);
  IsStatic = Source.IsStatic;
  DefaultUsage = Source.DefaultUsage;
  // Without OnCloneInfo the pointer stays null, and SetInfo then leaves this variable with no
  // descriptor instead of sharing the one Source will free.
  TVariableInfo* NewInfo = nullptr;
  if (OnCloneInfo) OnCloneInfo(Source.FInfo, NewInfo, Index);
  SetInfo(NewInfo);
}

void TCustomVariable::WriteToText(TStrings& Strings, int32_t Indent) const {
  if (!IsStored()) return;
  // A negative indent is raised to 0, since as a string length it would become a huge unsigned
  // count.
  Strings.push_back(std::string(std::max(Indent, 0), ' ') + "with grwindowvar;");
  WriteData(Strings, Indent);
  if (OnWriteData) OnWriteData(FInfo, Strings, Indent);
}

void TCustomVariable::WriteHandlerData(TStrings& Strings, int32_t Indent) const {
  if (OnWriteData) OnWriteData(FInfo, Strings, Indent);
}

void TCustomVariable::SetValues(TSingleArray AX, TSingleArray AY) {
  size_t N = std::min(AX.size(), AY.size());
  AX.resize(N);
  AY.resize(N);
  X = std::move(AX);
  Y = std::move(AY);
}

TCustomGraphVar::TCustomGraphVar() : Curve(std::make_unique<TGraphCurve>()) {
  // The curve holds the addresses of X and Y, not copies. The arrays may be refilled, but the
  // members themselves must stay where they are, which the deleted copy operations ensure.
  Curve->XValues = &X;
  Curve->YValues = &Y;
  Curve->OnIsStatic = [this](TGraphCurve*, bool& R) { R = IsStaticCurve(); };
}

TCustomGraphVar::~TCustomGraphVar() {
  // The owner is told while Curve still exists, so it can look at the variable as it drops it.
  if (Owner) Owner->GraphVarDestroyed(this);
  Curve.reset();
}

void TCustomGraphVar::AppendCurrentPoint() {
  if (!OnGetCurrentPoint || Curve->IsStatic()) return;
  double AX = 0.0, AY = 0.0;
  OnGetCurrentPoint(FInfo, AX, AY);
  AddPoint(static_cast<float>(AX), static_cast<float>(AY));
}

std::string TCustomGraphVar::GetCaption() const {
  // CaptionSet decides, not an empty Caption, so an empty text that was set stays empty.
  return CaptionSet ? Caption : GetName() + " - " + GetComment();
}

void TCustomGraphVar::SetCaption(const std::string& Text) {
  Caption = Text;
  CaptionSet = true;
  if (Owner) Owner->GraphVarChanged(this);
}

void TCustomGraphVar::SetVisible(bool V) {
  if (!Owner) return;
  Curve->Visible = V;
  Owner->GraphVarVisibilityChanged(this);
}

void TCustomGraphVar::SetSelected(bool V) {
  if (V == Selected || !Owner) return;
  Selected = V;
  Curve->SetWidth(Owner->GraphVarWidth(V));
}

void TCustomGraphVar::SetOwnerWindow(TGraphVarOwner* Window) {
  if (Window == Owner) return;
  Owner = Window;
  if (Owner) Curve->PenWidth = Owner->GraphVarWidth(Selected);
}

void TCustomGraphVar::WriteData(TStrings& Strings, int32_t Indent) const {
  const std::string Pad(static_cast<size_t>(std::max(Indent, 0)), ' ');
  char Hex[16];
  // The mask keeps the low 24 bits, which gives exactly six digits: 255 is written as 0000FF.
  std::snprintf(Hex, sizeof Hex, "%06X", static_cast<unsigned>(Curve->GetColor()) & 0xFFFFFFu);
  Strings.push_back(Pad + "color=" + Hex + ";");
  Strings.push_back(Pad + "marker=" + std::to_string(Curve->MarkerKind) + ";");
  Strings.push_back(Pad + "markedline=" + (Curve->MarkedLine ? "1" : "0") + ";");
  TCustomVariable::WriteData(Strings, Indent);
}

bool TCustomGraphVar::IsStored() const { return !(Curve->IsStatic() || IsStatic || !FInfo); }

void TCustomGraphVar::Assign(const TCustomVariable& Source, int32_t Index) {
  TCustomVariable::Assign(Source, Index);
  if (const auto* G = dynamic_cast<const TCustomGraphVar*>(&Source)) {
    Curve->MarkerKind = G->Curve->MarkerKind;
    Curve->MarkedLine = G->Curve->MarkedLine;
    Curve->MarkerSize = G->Curve->MarkerSize;
  }
}

double MinOfSingles(const TSingleArray& A) {
  return A.empty() ? 0.0 : *std::min_element(A.begin(), A.end());
}

double MaxOfSingles(const TSingleArray& A) {
  return A.empty() ? 0.0 : *std::max_element(A.begin(), A.end());
}

void SelectXInterval(const TSingleArray& X, const TSingleArray& Y, double XMin, double XMax,
                     TSingleArray& OutX, TSingleArray& OutY) {
  OutX.clear();
  OutY.clear();
  if (X.empty() || Y.empty() || X.size() != Y.size()) return;
  for (size_t I = 0; I < X.size(); ++I)
    if (XMin <= X[I] && X[I] <= XMax) {
      OutX.push_back(X[I]);
      OutY.push_back(Y[I]);
    }
}

// The floor keeps zero and negative values out of the logarithm: 0 and -5 both give -10, 1000
// gives 3.
double SafeLog10(double V) { return std::log10(V <= 1e-10 ? 1e-10 : V); }

bool PointInRect(const TPoint& P, const TRect& R) {
  return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
}

bool RectInRect(const TRect& A, const TRect& B) {
  return PointInRect({A.Left, A.Top}, B) && PointInRect({A.Right, A.Top}, B) &&
         PointInRect({A.Left, A.Bottom}, B) && PointInRect({A.Right, A.Bottom}, B);
}

namespace {
std::vector<TVXCustomDragObject*>& LiveDragObjects() {
  static std::vector<TVXCustomDragObject*> Live;
  return Live;
}
}  // namespace

TVXCustomDragObject::TVXCustomDragObject() { LiveDragObjects().push_back(this); }

TVXCustomDragObject::~TVXCustomDragObject() { std::erase(LiveDragObjects(), this); }

TVXCustomDragObject* TVXCustomDragObject::Find(uintptr_t Address) {
  // The address is compared with live objects and not dereferenced, so a stale one gives null.
  for (TVXCustomDragObject* D : LiveDragObjects())
    if (reinterpret_cast<uintptr_t>(D) == Address) return D;
  return nullptr;
}

bool TVXCustomDragObject::Accepts(const void* Target, uint8_t Usage) const {
  if (Sender == Target) return false;
  // One matching item is enough: a variable usage of 6 meets a Usage of 2 because 6 & 2 is 2. Null
  // items are passed over.
  for (const TCustomVariable* V : Items)
    if (V && (V->GetUsage() & Usage) != 0) return true;
  return false;
}
