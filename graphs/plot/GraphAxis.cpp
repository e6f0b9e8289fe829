/*
 * Holds the visible range of an axis, couples the X and Y ranges when equal scale is on, and turns
 * ranges and values into grid steps and label text. SetMin, SetMax and an applying SetRange report
 * to the owner through ApplyRule. The owner then rewrites the other axis with Apply off, so the
 * coupling runs once and does not bounce back. Shift and RestoreRange move the bounds without that
 * rule.
 */
#include "graphs/plot/GraphAxis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

double RoundHalfEven(double V) {
  double R = std::round(V);
  // std::round takes halves away from zero, so a tie is redone on half the value: 2.5 gives 2 *
  // round(1.25) = 2, 3.5 gives 2 * round(1.75) = 4.
  if (std::fabs(V - std::trunc(V)) == 0.5) R = 2.0 * std::round(V / 2.0);
  return R;
}

void TGraphAxis::ApplyRule() {
  // Kind and Which number the axes the opposite way round: X is Kind 1 but Which 0.
  if (Owner) Owner->ApplyEqualScale(Kind == 1 ? 0 : 1);
}

void TGraphAxis::SetMax(double V) {
  // The negated comparison also refuses NaN, which V <= Min would let through.
  if (!(V > Min)) return;
  Max = V;
  ApplyRule();
}

void TGraphAxis::SetMin(double V) {
  if (!(V < Max)) return;
  Min = V;
  ApplyRule();
}

void TGraphAxis::SetRange(bool Apply, double A, double B) {
  if (A == B) {
    // Taken before Min is overwritten, since both bounds are needed: 0..1 centred on 3 becomes
    // 2.5..3.5.
    double H = (Max - Min) / 2.0;
    Min = A - H;
    Max = A + H;
  } else {
    Min = std::fmin(A, B);
    Max = std::fmax(A, B);
  }
  if (Apply) ApplyRule();
}

void TGraphAxis::Shift(double D) {
  Min += D;
  Max += D;
}

void TGraphAxis::SaveRange() {
  SavedMin = Min;
  SavedMax = Max;
  RangeSaved = true;
}

void TGraphAxis::RestoreRange() {
  if (!RangeSaved) return;
  Min = SavedMin;
  Max = SavedMax;
}

void TGraphAxis::ComputeStep(bool AutoStep, int32_t Pixels, double DefaultStep, double& Range,
                             double& Step, int32_t& Decade, int32_t& ExpShift,
                             int32_t& Code) const {
  ExpShift = 0;
  Decade = 0;
  if (Logarithmic) {
    Code = 10;
    Step = 2.0;
    return;
  }
  double Big = std::fabs(Min) > std::fabs(Max) ? std::fabs(Min) : std::fabs(Max);
  // log10 of zero or of a non-finite bound has no integer value to cast, so Decade stays 0 for
  // those.
  if (Big > 0.0 && std::isfinite(Big))
    Decade = static_cast<int32_t>(RoundHalfEven(std::log10(Big)));
  // A zero, negative or non-finite span would never normalise: draw as a
  // unit span instead.
  if (!(Range > 0.0) || !std::isfinite(Range)) Range = 1.0;
  // Spans from 0.3 up to 10 stay as they are: 0.5 keeps ExpShift 0, while 0.05 grows to 5 with
  // ExpShift -2.
  if (Range >= 10.0) {
    while (Range >= 10.0) {
      Range *= 0.1;
      ++ExpShift;
    }
  } else if (Range < 0.3) {
    while (Range < 1.0) {
      Range *= 10.0;
      --ExpShift;
    }
  }
  // N counts tenths of the normalised span and D the whole pixels per tenth. A span of 250 over
  // 300 pixels gives Range 2.5, N 25, D 12 and so Code 5.
  int32_t N = static_cast<int32_t>(RoundHalfEven(Range * 10.0));
  if (N < 1) N = 1;
  int32_t D = Pixels / N;
  if (D > 30)
    Code = 1;
  else if (D > 15)
    Code = 2;
  else if (D > 6)
    Code = 5;
  else if (D > 3)
    Code = 10;
  else if (D >= 2)
    Code = 20;
  else
    Code = N;
  // With Code 5 and ExpShift 2 the step is 0.2 * 5 * 100 = 100.
  Step = AutoStep ? 0.2 * Code * std::pow(10.0, ExpShift) : DefaultStep;
}

TGraphAxesOwner::TGraphAxesOwner() : XAxis(this), YAxis(this) {
  XAxis.Kind = 1;
  YAxis.Kind = 0;
}

void TGraphAxesOwner::ApplyEqualScale(int32_t Which) {
  // A zero width or height would end up as a divisor below.
  if (!EqualScale || PaintWidth <= 0 || PaintHeight <= 0) return;
  double W = PaintWidth, H = PaintHeight;
  if (Which == 0) {
    double C = (YAxis.Min + YAxis.Max) / 2.0, Half = XAxis.GetRange() * H / W / 2.0;
    YAxis.SetRange(false, C - Half, C + Half);
  } else {
    double C = (XAxis.Min + XAxis.Max) / 2.0, Half = YAxis.GetRange() * W / H / 2.0;
    XAxis.SetRange(false, C - Half, C + Half);
  }
}

std::string FormatGraphNumber(double V) {
  if (!std::isfinite(V)) return "0";
  if (V == 0.0) return "0";
  char Buf[64];
  // Rounding happens here, before the exponent is read, so a carry into the next power of ten is
  // already counted in Exp.
  std::snprintf(Buf, sizeof Buf, "%.10e", V);  // 11 significant digits
  std::string S = Buf;
  size_t E = S.find('e');
  std::string Mant = S.substr(0, E);
  int32_t Exp = std::atoi(S.c_str() + E + 1);
  bool Neg = Mant[0] == '-';
  if (Neg) Mant.erase(0, 1);
  std::string Digits = Mant.substr(0, 1) + Mant.substr(2);  // 11 digits
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string R;
  if (Exp >= -5 && Exp < 11) {
    if (Exp < 0) {
      // The point stands -Exp - 1 zeros before the digits: 1e-5 gives four zeros and "0.00001".
      R = "0." + std::string(static_cast<size_t>(-Exp - 1), '0') + Digits;
    } else if (static_cast<size_t>(Exp) + 1 >= Digits.size()) {
      R = Digits + std::string(static_cast<size_t>(Exp) + 1 - Digits.size(), '0');
    } else {
      R = Digits.substr(0, static_cast<size_t>(Exp) + 1) + "." +
          Digits.substr(static_cast<size_t>(Exp) + 1);
    }
  } else {
    R = Digits.substr(0, 1);
    if (Digits.size() > 1) {
      R += '.';
      R.append(Digits, 1);
    }
    char EBuf[16];
    std::snprintf(EBuf, sizeof EBuf, "E%s%02d", Exp < 0 ? "-" : "", Exp < 0 ? -Exp : Exp);
    R += EBuf;
  }
  return Neg ? "-" + R : R;
}
