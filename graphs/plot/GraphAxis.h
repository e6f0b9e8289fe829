// The two axes of a graph window: visible range, remembered range, the
// equal-scale rule that couples them and the rule that turns a range into a
// grid step. No widgets: the window derives from TGraphAxesOwner.
#pragma once

#include <cstdint>
#include <string>

// Whatever owns an axis: told after a bound changed so it can keep both axes
// at the same scale.
class TGraphAxisOwner {
 public:
  virtual ~TGraphAxisOwner() = default;
  // Which 0: the X axis changed, 1: the Y axis changed.
  virtual void ApplyEqualScale(int32_t Which) = 0;
};

class TGraphAxis {
 public:
  explicit TGraphAxis(TGraphAxisOwner* AOwner) : Owner(AOwner) {}
  virtual ~TGraphAxis() = default;

  bool Logarithmic = false;  // the values are decimal logarithms of the data
  double SavedMin = 0.0;
  double SavedMax = 0.0;
  double Min = 0.0;
  double Max = 1.0;
  bool RangeSaved = false;
  TGraphAxisOwner* Owner = nullptr;
  uint8_t Kind = 0;  // 1 the X axis, 0 the Y axis

  virtual double GetMax() const { return Max; }
  virtual double GetMin() const { return Min; }
  // Take the bound only when it keeps Min < Max, then apply the equal-scale
  // rule for this axis.
  virtual void SetMax(double V);
  virtual void SetMin(double V);
  double GetRange() const { return Max - Min; }

  // A = B keeps the half span centred on A; otherwise the range is A..B in
  // either order. Apply: then the equal-scale rule for this axis.
  void SetRange(bool Apply, double A, double B);
  void Shift(double D);
  void SaveRange();
  void RestoreRange();
  void SetLogarithmic(bool V) { Logarithmic = V; }

  // Grid step for an axis whose plot is Pixels long and whose span is Range
  // (normalised in place into 0.3..10). Decade is the exponent of the
  // larger bound, ExpShift the power of ten of the normalisation, Code the
  // step in fifths of that power. Step is DefaultStep when AutoStep is off
  // (a logarithmic axis always steps by 2).
  void ComputeStep(bool AutoStep, int32_t Pixels, double DefaultStep, double& Range, double& Step,
                   int32_t& Decade, int32_t& ExpShift, int32_t& Code) const;

 private:
  void ApplyRule();
};

// Holds the window's two axes and the equal-scale rule over its paint box.
class TGraphAxesOwner : public TGraphAxisOwner {
 public:
  TGraphAxesOwner();
  ~TGraphAxesOwner() override = default;

  TGraphAxis XAxis;
  TGraphAxis YAxis;
  bool EqualScale = false;
  int32_t PaintWidth = 0;  // whole paint box, margins included
  int32_t PaintHeight = 0;

  // With equal scale on: Which 0 gives Y the span XSpan * H / W about its
  // centre, Which 1 gives X the span YSpan * W / H about its centre.
  void ApplyEqualScale(int32_t Which) override;
};

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double V);

// A number in the general format of the graph labels: up to 11 significant
// digits, plain notation for exponents from -5 to 10, otherwise mantissa,
// "E" and an exponent of at least two digits ("1E-06", "2.5E20"). A value
// that cannot be written (NaN, infinite) gives "0".
std::string FormatGraphNumber(double V);
