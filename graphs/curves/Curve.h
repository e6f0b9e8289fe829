// Nodes and segments of a plane curve. Node 0 of a continuum is only a start
// point; every later node k also stands for the segment from node k-1 to
// node k, and its class says how that segment runs: a straight line, a spline
// of y over x, a parametric spline, a B-spline or a circular arc.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCurve;
class TCustomContinuum;

// A class reference of a node kind: its text code, the language text of its
// display name and its two constructors.
struct TCurveClass {
  const char* Code;
  int32_t NameText;
  TCurve* (*Create)(double X, double Y);
  TCurve* (*CreateCopy)(const TCurve& Source);
};

// Reusable list of point objects (bare nodes) filled by sampling.
using TPointList = std::vector<std::unique_ptr<TCurve>>;

class TCurve {
 public:
  TCurve(double X, double Y);
  virtual ~TCurve();
  TCurve(const TCurve&) = delete;
  TCurve& operator=(const TCurve&) = delete;

  // The class reference of this node (the bare class is not a registered kind).
  virtual const TCurveClass* Class() const;
  static const TCurveClass BareClass;

  // Copies X, Y, Smooth and Selected into a new free node of this class.
  static TCurve* CreateCopy(const TCurveClass* Class, const TCurve& Source);

  double X() const { return FX; }
  double Y() const { return FY; }
  bool Smooth() const { return FSmooth; }
  void SetX(double Value);
  void SetY(double Value);
  void SetXY(double X, double Y);
  void SetSmooth(bool Value);

  // The node before this one, or the node itself at the start or when free.
  TCurve* Prev() const;
  bool ChangeKind(const TCurveClass* Class);
  // Unit normal at t (outward for a closed curve); returns the tangent's length.
  double NormalAt(double T, double& NX, double& NY);
  static void EnsurePoints(TPointList& List, int32_t Count, int32_t N);

  virtual bool InsertBefore(double X, double Y);
  virtual bool NearestPoint(double X, double Y, double& PX, double& PY, double& T);
  virtual bool LineIntersection(double X0, double Y0, double NX, double NY, bool Clockwise,
                                double& PX, double& PY, double& T, double& D);
  virtual bool AppendSamples(TPointList& List, int32_t& Count, double Density);
  virtual bool GetPoint(int32_t Order, double& X, double& Y, double T);
  virtual double FunctionValue(int32_t Order, double X);
  virtual int32_t SampleCount(double Density);
  virtual std::string GetKindCode() const;
  virtual void Changed(TCurve* Node, double OldX, double OldY);
  virtual void Recalculate();

  // The node line of the continuum text: X TAB Y [TAB edge] [TAB code].
  std::string NodeText() const;

  TCustomContinuum* Continuum = nullptr;  // not owned
  double T0 = 0;
  double T1 = 0;
  bool Selected = false;
  int32_t Index = -1;
  bool NeedsRecalc = false;

 protected:
  friend class TCustomContinuum;
  // The point (Order 0) or tangent (Order 1) of the straight segment from the
  // previous node to this one over [T0, T1]; a segment of no length is its
  // start point. Other orders leave X and Y as they are.
  void ChordPoint(int32_t Order, double& X, double& Y, double T) const;
  // Brings the continuum's derived data up to date before an evaluation.
  void UpdateContinuum() const;
  TCurve* NodeAt(int32_t I) const;
  int32_t NodeCount() const;
  // The run of segments of this node's exact class joined at smooth nodes.
  void FindRun(int32_t& First, int32_t& Last) const;
  void Notify(int32_t Code, TCurve* Item);

  double FX = 0;
  double FY = 0;
  bool FSmooth = true;
};

class TLine : public TCurve {
 public:
  using TCurve::TCurve;
  static const TCurveClass ClassRef;
  const TCurveClass* Class() const override { return &ClassRef; }

  bool NearestPoint(double X, double Y, double& PX, double& PY, double& T) override;
  bool GetPoint(int32_t Order, double& X, double& Y, double T) override;
  double FunctionValue(int32_t Order, double X) override;
  int32_t SampleCount(double Density) override;
  std::string GetKindCode() const override { return "L"; }
  void Recalculate() override;

  double a = 0, b = 0, c = 0;  // a*x + b*y + c = 0
};

class TSpline1 : public TCurve {
 public:
  using TCurve::TCurve;
  static const TCurveClass ClassRef;
  const TCurveClass* Class() const override { return &ClassRef; }

  bool GetPoint(int32_t Order, double& X, double& Y, double T) override;
  double FunctionValue(int32_t Order, double X) override;
  int32_t SampleCount(double Density) override;
  std::string GetKindCode() const override { return "S"; }
  void Recalculate() override;

  double a0 = 0, a1 = 0, a2 = 0, a3 = 0;  // y = a0 + a1 x + a2 x^2 + a3 x^3
};

class TSpline2 : public TCurve {
 public:
  using TCurve::TCurve;
  static const TCurveClass ClassRef;
  const TCurveClass* Class() const override { return &ClassRef; }

  bool NearestPoint(double X, double Y, double& PX, double& PY, double& T) override;
  bool GetPoint(int32_t Order, double& X, double& Y, double T) override;
  double FunctionValue(int32_t Order, double X) override;
  std::string GetKindCode() const override { return "S2"; }
  void Recalculate() override;

  // x = a0 + a1 s + a2 s^2 + a3 s^3, y likewise with b, s = t - TRef.
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  double TRef = 0;

 protected:
  // Fits the run [First, Last] as a chord-length parametric spline.
  void FitRun(int32_t First, int32_t Last);
  bool PolyPoint(int32_t Order, double S, double& X, double& Y) const;
};

class TBSpline : public TSpline2 {
 public:
  using TSpline2::TSpline2;
  static const TCurveClass ClassRef;
  const TCurveClass* Class() const override { return &ClassRef; }

  bool GetPoint(int32_t Order, double& X, double& Y, double T) override;
  std::string GetKindCode() const override { return "B"; }
  void Recalculate() override;

  // A run of one segment is fitted and evaluated as a parametric spline.
  bool AsSpline2 = false;
};

class TCircle : public TCurve {
 public:
  using TCurve::TCurve;
  static const TCurveClass ClassRef;
  const TCurveClass* Class() const override { return &ClassRef; }

  bool NearestPoint(double X, double Y, double& PX, double& PY, double& T) override;
  bool GetPoint(int32_t Order, double& X, double& Y, double T) override;
  double FunctionValue(int32_t Order, double X) override;
  int32_t SampleCount(double Density) override;
  std::string GetKindCode() const override { return "C"; }
  void Changed(TCurve* Node, double OldX, double OldY) override;
  void Recalculate() override;

  // Construction of arcs (used by the recalculation of a run of arcs).
  long double AngleOf(long double dx, long double dy) const;
  void FromCentre();
  void TangentAt(bool AtStart, long double TX, long double TY);
  static void ThroughThreePoints(TCircle* First, TCircle* Second);
  static void TangentToLine(TCircle* Arc, TLine* Line);
  static void Fillet(TLine* LineBefore, TLine* LineAfter, TCircle* Arc);
  // Travel direction at the start or end node of the arc.
  void TravelDirection(bool AtEnd, long double& DX, long double& DY) const;

  long double Xc = 0, Yc = 0;  // centre
  long double R = 0;           // radius; 0 makes the arc a straight segment
  long double A0 = 0, A1 = 0;  // start and end angle, A1 unwrapped in the travel direction
  bool Clockwise = false;
};

// The registered kinds in their fixed order: 0 line, 1 parametric spline,
// 2 B-spline, 3 arc, 4 spline of y over x.
const std::array<const TCurveClass*, 5>& CurveKinds();
// The registry index of a class, -1 when it is not registered.
int32_t CurveKindIndex(const TCurveClass* Class);
// Display names of the registered kinds, in registry order (language texts).
std::vector<std::string> CurveKindNames();
// The class of a kind code (without regard to case); nullptr for an unknown code.
const TCurveClass* CurveClassByCode(const std::string& Code);
