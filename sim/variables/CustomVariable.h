// The graph variable: a named series of (abscissa, value) samples with its
// descriptor, through which every window handles an observed quantity, and
// the drag object that carries variables between windows. The variable knows
// nothing of the model: names, usage, current values and result files are
// answered by handlers its owner installs; without them it works on its own
// stored texts and values. Also the small routines the graph windows share:
// standard colours, the automatic curve colours, interval selection and
// rectangle tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/GraphCurve.h"
#include "sim/variables/VariableInfo.h"

using TSingleArray = std::vector<float>;

class TCustomVariable;

// The handlers a variable's owner installs; each receives the variable's
// descriptor first (nil allowed). A handler is assigned when it holds a target.
// NewInfo receives a new descriptor for member Index (-1: the whole variable).
using TCloneInfoEvent =
    std::function<void(TVariableInfo* Info, TVariableInfo*& NewInfo, int32_t Index)>;
// X := the current model time, Y := the variable's current value.
using TGetCurrentPointEvent = std::function<void(TVariableInfo* Info, double& X, double& Y)>;
using TGetTextEvent = std::function<void(TVariableInfo* Info, std::string& S)>;
using TGetUsageEvent = std::function<void(TVariableInfo* Info, uint8_t& Usage)>;
using TWriteDataEvent = std::function<void(TVariableInfo* Info, TStrings& Strings, int32_t Indent)>;
using TIsGroupEvent = std::function<void(TVariableInfo* Info, bool& Result)>;
using TGetValuesEvent = std::function<void(TVariableInfo* Info, TSingleArray& X, TSingleArray& Y)>;
using TGetGroupCountEvent = std::function<void(TVariableInfo* Info, int32_t& Count)>;
using TIntervalChangeEvent = std::function<void(TVariableInfo* Info, TCustomVariable& Variable)>;
using TSetAbscissaNameEvent = std::function<void(TVariableInfo* Info, const std::string& Name)>;

class TCustomVariable : public TObject {
 public:
  TCloneInfoEvent OnCloneInfo;
  TGetCurrentPointEvent OnGetCurrentPoint;
  TGetTextEvent OnGetComment;
  TGetTextEvent OnGetName;
  TGetUsageEvent OnGetUsage;
  TWriteDataEvent OnWriteData;
  TIsGroupEvent OnIsGroup;
  TGetValuesEvent OnGetValues;
  TGetGroupCountEvent OnGetGroupCount;
  // Stored texts; empty: the text comes from OnGetName / OnGetComment.
  std::string Name;
  std::string Comment;
  // The X interval filter; change it through the setters so that
  // OnIntervalChange hears of it.
  bool UseInterval = false;
  float IntervalMin = 0.0f;
  float IntervalMax = 1.0f;
  TIntervalChangeEvent OnIntervalChange;
  // Fixed values: nothing is appended during a run.
  bool IsStatic = false;
  // Usage flags reported without OnGetUsage: 1 vector in animation windows,
  // 2 graphs and tables, 4 lists.
  uint8_t DefaultUsage = 0;
  TSetAbscissaNameEvent OnSetAbscissaName;
  // Abscissa and ordinate values.
  TSingleArray X, Y;

  TCustomVariable() = default;
  ~TCustomVariable() override;
  TCustomVariable(const TCustomVariable&) = delete;
  TCustomVariable& operator=(const TCustomVariable&) = delete;

  // Name (else OnGetName) into S; S stays as it was when neither gives one.
  void GetName(std::string& S) const;
  // The name, empty when there is none.
  std::string GetName() const;
  void GetComment(std::string& S) const;
  std::string GetComment() const;
  uint8_t GetUsage() const;
  bool IsGroup() const;
  int32_t GetGroupCount() const;
  // A group's values from its result files; otherwise copies of X and Y when
  // X is not empty (with an empty X the arguments keep their contents).
  void GetValues(TSingleArray& AX, TSingleArray& AY) const;
  bool IsEmpty() const { return Y.empty(); }
  void ClearValues() {
    X.clear();
    Y.clear();
  }
  TVariableInfo* Info() const { return FInfo; }

  void SetUseInterval(bool Value);
  void SetIntervalMin(float Value);
  void SetIntervalMax(float Value);

  // The variable's own keys; none here.
  virtual void WriteData(TStrings& Strings, int32_t Indent) const;
  // Whether WriteToText writes the variable.
  virtual bool IsStored() const;
  // Takes ownership of Value (nil allowed). A different descriptor held before
  // is freed, so that a descriptor replaced by Assign does not leak.
  virtual void SetInfo(TVariableInfo* Value);
  virtual void SetStatic(bool Value);
  // Copies Source (its values within its interval when that is on, handlers,
  // texts, interval, flags) and a descriptor made by OnCloneInfo for member
  // Index (-1: the whole variable).
  virtual void Assign(const TCustomVariable& Source, int32_t Index);
  // "with grwindowvar;" at Indent, the own keys and the descriptor's lines;
  // nothing when not stored.
  virtual void WriteToText(TStrings& Strings, int32_t Indent) const;
  // Only the descriptor's lines.
  virtual void WriteHandlerData(TStrings& Strings, int32_t Indent) const;

  // Replaces the samples (both cut to the shorter length).
  void SetValues(TSingleArray AX, TSingleArray AY);
  const TSingleArray& XValues() const { return X; }
  const TSingleArray& YValues() const { return Y; }

 protected:
  TVariableInfo* FInfo = nullptr;
};

class TCustomGraphVar;

// The window a graph variable belongs to.
class TGraphVarOwner {
 public:
  virtual ~TGraphVarOwner() = default;
  // Pen width of a selected or an unselected curve.
  virtual int32_t GraphVarWidth(bool Selected) const = 0;
  // The variable is being destroyed: forget it and redraw.
  virtual void GraphVarDestroyed(TCustomGraphVar* Var) = 0;
  // The variable's visibility changed: update its list entry and redraw.
  virtual void GraphVarVisibilityChanged(TCustomGraphVar* Var) = 0;
  // The caption or colour changed: the list entry shows them.
  virtual void GraphVarChanged(TCustomGraphVar*) {}
};

// A variable drawn as a curve of a graph window: the curve is drawn over the
// variable's own X and Y arrays, so appending through it grows them.
class TCustomGraphVar : public TCustomVariable {
 public:
  TCustomGraphVar();
  ~TCustomGraphVar() override;

  bool Selected = false;
  std::string Caption;
  bool CaptionSet = false;
  TGraphVarOwner* Owner = nullptr;
  std::unique_ptr<TGraphCurve> Curve;

  void AddPoint(float AX, float AY) { Curve->AddPoint(AX, AY); }
  // Appends the handler's current point unless the curve is static or there
  // is no handler.
  void AppendCurrentPoint();
  // The set caption, else name + " - " + comment.
  std::string GetCaption() const;
  void SetCaption(const std::string& Text);
  TColor GetColor() const { return Curve->GetColor(); }
  void SetColor(TColor Color) {
    Curve->SetColor(Color);
    if (Owner) Owner->GraphVarChanged(this);
  }
  bool GetVisible() const { return Curve->Visible; }
  void SetVisible(bool V);
  void SetSelected(bool V);
  int32_t GetMarker() const { return Curve->MarkerKind; }
  void SetMarker(int32_t Kind) { Curve->MarkerKind = Kind; }
  bool GetMarkedLine() const { return Curve->MarkedLine; }
  void SetMarkedLine(bool V) { Curve->MarkedLine = V; }
  int32_t GetMarkerSize() const { return Curve->MarkerSize; }
  void SetMarkerSize(int32_t Size) { Curve->MarkerSize = Size; }
  bool GetSolidMarker() const { return Curve->SolidMarker; }
  void SetSolidMarker(bool V) { Curve->SolidMarker = V; }
  void SetPenWidth(int32_t W) { Curve->SetWidth(W); }
  void SetOwnerWindow(TGraphVarOwner* Window);
  // Values from result files (a group) or fixed values.
  bool IsStaticCurve() const { return IsGroup() || IsStatic; }

  // "color=" (six hexadecimal digits), "marker=" and "markedline=" at
  // Indent.
  void WriteData(TStrings& Strings, int32_t Indent) const override;
  // Not a static curve, not static, with a descriptor.
  bool IsStored() const override;
  // Also the marker kind, marked-line flag and marker size of a graph
  // variable.
  void Assign(const TCustomVariable& Source, int32_t Index) override;
};

// The smallest and largest value; 0 for an empty array.
double MinOfSingles(const TSingleArray& A);
double MaxOfSingles(const TSingleArray& A);
// The pairs with XMin <= X[i] <= XMax, in order; both outputs empty when an
// input is empty or the lengths differ.
void SelectXInterval(const TSingleArray& X, const TSingleArray& Y, double XMin, double XMax,
                     TSingleArray& OutX, TSingleArray& OutY);
// The decimal logarithm with every V of at most 1e-10 counted as 1e-10.
double SafeLog10(double V);

struct TPoint {
  int32_t X = 0, Y = 0;
};
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Edges included.
bool PointInRect(const TPoint& P, const TRect& R);
// All four corners of A lie in B.
bool RectInRect(const TRect& A, const TRect& B);

// The drag object of variables: what is dragged, from where, and what a drop
// target calls for every variable it takes.
class TVXCustomDragObject {
 public:
  std::vector<TCustomVariable*> Items;  // the dragged variables, not owned
  const void* Sender = nullptr;         // the control the drag started from
  // Called by a drop target (Target) before it takes each variable.
  std::function<void(TVXCustomDragObject& DragObject, const void* Target)> OnDrop;

  TVXCustomDragObject();
  ~TVXCustomDragObject();
  TVXCustomDragObject(const TVXCustomDragObject&) = delete;
  TVXCustomDragObject& operator=(const TVXCustomDragObject&) = delete;

  // The live drag object at that address, nil when none lives there (a drop
  // carries the address as its data and is checked against the live ones).
  static TVXCustomDragObject* Find(uintptr_t Address);
  // A drop on Target is accepted when the drag did not start from Target and
  // at least one dragged variable has a usage bit of Usage (2 graph windows
  // and tables, 1 vectors, 4 variable lists).
  bool Accepts(const void* Target, uint8_t Usage) const;
};
