// A continuum: one plane curve, an ordered chain of nodes (open or closed)
// with one free real parameter, and lists of continua. Derived data of the
// nodes are recalculated lazily on the first query after a change.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/OwningLists.h"
#include "graphs/curves/Curve.h"

class TCustomContinuum : public TList1 {
 public:
  TCustomContinuum();
  ~TCustomContinuum() override;

  // List operations on nodes; the continuum owns them (Delete, Clear and a
  // replacing Put free the node, Extract hands it back free).
  int32_t Add(TCurve* Node) { return TList1::Add(Node); }
  void Insert(int32_t Index, TCurve* Node) { TList1::Insert(Index, Node); }
  TCurve* Extract(TCurve* Node) { return static_cast<TCurve*>(TList1::Extract(Node)); }
  void Put(int32_t Index, TCurve* Node) { TList1::Put(Index, Node); }
  void Clear() override;
  TCurve* GetCurve(int32_t Index) const { return static_cast<TCurve*>(Get(Index)); }
  TCurve* First() const { return Count() > 0 ? GetCurve(0) : nullptr; }
  TCurve* Last() const { return Count() > 0 ? GetCurve(Count() - 1) : nullptr; }
  // Exchanges two nodes and their Index values without notification.
  void Exchange(int32_t I, int32_t J);

  bool Closed() const { return FClosed; }
  double Param() const { return FParam; }
  bool IsChanged() const { return FChanged; }
  int32_t Orientation() const { return FOrientation; }
  int32_t UpdateLock() const { return FUpdateLock; }
  void SetClosed(bool Value);
  void SetParam(double Value);
  void BeginUpdate();
  void EndUpdate();
  void SetChanged(bool Value);
  void NotifyChange(int32_t Code, TCurve* Item);
  // Hook for the owners of a continuum (change codes 1, 2, 4, 8, 32, 60).
  virtual void Changed(int32_t Code, TCurve* Item);

  void Recalculate();
  // Recalculates when changed (and not already recalculating).
  void Update();

  void PointAtParam(int32_t Order, double S, double& X, double& Y);
  double ParamLength();
  double PolylineLength() const;
  double FunctionValue(int32_t Order, double X);
  double Curvature(double X);
  double FitCurvature(int32_t Count, double X, double Width);
  // Division parameters; Params is enlarged to the fixed count when needed.
  int32_t Discretize(int32_t& Count, std::vector<double>& Params);
  void DivideByChord(std::vector<double>& T, std::vector<double>& X, std::vector<double>& Y,
                     double Start, double Step);
  bool NearestPoint(double X, double Y, double& PX, double& PY, double& NX, double& NY,
                    double* S = nullptr);
  bool RayIntersection(double X0, double Y0, double NX, double NY, double& PX, double& PY,
                       double& NormX, double& NormY);
  bool IsClockwise();
  void CloseContour();
  bool HasInterior() const;
  bool IsFullCircle() const;
  // The continuum parameter at the start of segment K (K >= 1).
  double SegmentStart(int32_t K);

  // Continuum text.
  bool WriteToStream(std::ostream& Stream, int32_t Indent);
  bool ReadFromStream(std::istream& Stream);
  bool LoadFromString(const std::string& Text);
  bool LoadFromFile(const std::string& FileName);
  bool SaveToFile(const std::string& FileName);
  void Assign(TCustomContinuum& Source);

 protected:
  void Notify(void* Item, TListNotification Action) override;

 private:
  friend class TCurve;
  void Reindex();

  int32_t FOrientation = 0;
  bool FClosed = false;
  bool FChanged = true;
  double FParam = 0;
  int32_t FUpdateLock = 0;
  bool FDestroying = false;
  bool FRecalculating = false;
};

class TContinuum;

// What a view of a continuum (the curve editor's point inspector) is told.
class TContinuumObserver {
 public:
  virtual ~TContinuumObserver() = default;
  virtual void ContinuumChanged(TContinuum* Continuum, int32_t Code, TCurve* Item) = 0;
  // The continuum is being destroyed; the observer must forget it.
  virtual void ContinuumDestroyed(TContinuum* Continuum) = 0;
};

class QObject;
class TPlotWindow;
// Makes a curve editor window (a TPlotWindow or a descendant), without owner.
using TPlotWindowClass = std::function<TPlotWindow*()>;
// Lets the owner prepare the editor before it is shown (Form is the owner).
using TPlotWindowPrepare = std::function<void(QObject* Form, TPlotWindow* Window)>;

// The editable continuum: a continuum that reports its changes to an
// attached view.
class TContinuum : public TCustomContinuum {
 public:
  TContinuum() = default;
  ~TContinuum() override;
  void SetInspector(TContinuumObserver* Inspector) { FInspector = Inspector; }
  TContinuumObserver* Inspector() const { return FInspector; }
  void Changed(int32_t Code, TCurve* Item) override;
  // Edits the continuum modally in a curve editor made by WindowClass (the
  // plain editor when empty); true when the user saved and the continuum
  // was read back. Without an installed editor: false, and the log says so.
  bool EditInWindow(const TPlotWindowClass& WindowClass, const TPlotWindowPrepare& OnPrepare,
                    QObject* Form);

 private:
  TContinuumObserver* FInspector = nullptr;
};

// The editor behind TContinuum::EditInWindow, installed by the curve editor's
// target (InstallCurveEditor); an empty hook removes it.
using TEditInWindowHook =
    std::function<bool(TContinuum& Continuum, const TPlotWindowClass& WindowClass,
                       const TPlotWindowPrepare& OnPrepare, QObject* Form)>;
void SetEditInWindowHook(TEditInWindowHook Hook);

using TContinuumFactory = TCustomContinuum* (*)();

class TContinuumList : public TList1 {
 public:
  TContinuumList();
  ~TContinuumList() override;

  // The list owns its continua: Delete and Clear free them.
  int32_t Add(TCustomContinuum* Item) { return TList1::Add(Item); }
  void Insert(int32_t Index, TCustomContinuum* Item) { TList1::Insert(Index, Item); }
  TCustomContinuum* Extract(TCustomContinuum* Item) {
    return static_cast<TCustomContinuum*>(TList1::Extract(Item));
  }
  TCustomContinuum* GetContinuum(int32_t Index) const {
    return static_cast<TCustomContinuum*>(Get(Index));
  }
  TCustomContinuum* Last() const { return Count() > 0 ? GetContinuum(Count() - 1) : nullptr; }
  void SetItemClass(TContinuumFactory Class) { FItemClass = Class; }
  TCustomContinuum* AddNew();

  // Params gets one row per continuum; Counts the number written per row.
  void Discretize(int32_t& Count, std::vector<int32_t>& Counts,
                  std::vector<std::vector<double>>& Params);
  int32_t CommonDivision(int32_t& Count, std::vector<std::vector<double>>& Params, bool& Irregular);

  void WriteToStream(std::ostream& Stream, int32_t Indent);
  bool ReadFromStream(std::istream& Stream, bool Clear);
  bool LoadFromString(const std::string& Text);
  bool LoadFromFile(const std::string& FileName);
  bool SaveToFile(const std::string& FileName);
  void Assign(TContinuumList& Source);

 protected:
  void Notify(void* Item, TListNotification Action) override;

 private:
  TContinuumFactory FItemClass;
};

TCustomContinuum* NewCustomContinuum();
TCustomContinuum* NewContinuum();
// Turning of a segment: the integral of |curvature| over it, from ten samples.
double SegmentTurning(TCurve* Segment);
