/*
 * Drives a scalar force law through one sinusoidal period and reduces the sampled loop to an
 * amplitude-dependent stiffness, damping or force amplitude with a phase. EquivalentLinearization
 * steps through the frequencies; for each one HysteresisLoop resets the law and fills the buffers
 * that FourierCoefficient then integrates. The sweep overwrites the global ModelTime, while
 * AnalysisMode is put back after each loop.
 */
#include "sim/analysis/HarmonicResponse.h"

#include <algorithm>
#include <cmath>

#include "model/ModelTime.h"
#include "sim/binding/ScalarForces.h"

namespace {

// Reset and commit of the laws with a committed state (members of a list
// law included).
void ResetLaw(TBasicScalarForce& Law) {
  // Members are handled before the list's own handler, at every nesting depth.
  if (auto* L = dynamic_cast<TListScalarFrc*>(&Law))
    for (auto& M : L->Members) ResetLaw(*M);
  if (Law.OnReset) Law.OnReset();
}
void CommitLaw(TBasicScalarForce& Law) {
  if (auto* L = dynamic_cast<TListScalarFrc*>(&Law))
    for (auto& M : L->Members) CommitLaw(*M);
  if (Law.OnStepDone) Law.OnStepDone();
}

constexpr size_t LoopSamples = 1001;

}  // namespace

void HysteresisLoop(TBasicScalarForce& Law, std::vector<float>& F, std::vector<float>& X,
                    double Frequency, double Mean, double Amplitude, std::vector<float>& V) {
  const size_t N = F.size();
  if (N < 2) return;
  X.resize(N);
  V.resize(N);
  // The laws answer as in a run while the loop is sampled.
  const uint8_t SavedMode = AnalysisMode;
  AnalysisMode = 0;
  // At frequency 0 the period is swept quasi-statically (v = 0, t = 0)
  // rather than divided by zero.
  const bool Static = !(Frequency > 0);
  // N samples span the period with both ends included, so there are N - 1 steps: 1001 samples at 2
  // Hz give dt = 0.0005.
  const double dt = Static ? 0.0 : 1.0 / double(N - 1) / Frequency;
  ModelTime = 0;
  ResetLaw(Law);
  const double w = Static ? 0.0 : 2 * M_PI * Frequency;
  for (size_t i = 0; i < N; ++i) {
    const double t = ModelTime;
    const double Angle = Static ? 2 * M_PI * double(i) / double(N - 1) : w * t;
    const double x = Amplitude * std::sin(Angle) + Mean;
    const double v = Amplitude * w * std::cos(Angle);
    const double Fi = Law.GetValue(x, v, t, Frequency, Amplitude);
    // Committing after each evaluation lets the next sample start from this one's state.
    CommitLaw(Law);
    F[i] = float(Fi);
    X[i] = float(x);
    V[i] = float(v);
    ModelTime = t + dt;
  }
  AnalysisMode = SavedMode;
}

double FourierCoefficient(const std::vector<float>& F, bool Sine) {
  double Sum = 0, Phi = 0;
  for (size_t i = 0; i < LoopSamples && i < F.size(); ++i) {
    // Simpson weights 1, 4, 2, ..., 4, 1 need an even number of intervals, here 1000.
    const double Weight = i == 0 || i == LoopSamples - 1 ? 1 : (i % 2 ? 4 : 2);
    Sum += Weight * double(F[i]) * (Sine ? std::sin(Phi) : std::cos(Phi));
    Phi += 0.006283185307179587;
  }
  // Simpson's h/3 with h = 2 pi/1000, times the Fourier factor 1/pi, leaves 2/1000/3.
  return Sum * 2 / 1000 / 3;
}

void EquivalentLinearization(TBasicScalarForce& Law, std::vector<float>& R,
                             std::vector<float>& Phase, double FreqStart, double FreqEnd,
                             double Mean, double Amplitude, std::vector<float>& Abscissa,
                             int32_t Mode) {
  const size_t N = R.size();
  if (N == 0) return;
  // Grows only; entries past N keep their old values.
  Phase.resize(std::max(Phase.size(), N));
  Abscissa.resize(std::max(Abscissa.size(), N));
  std::vector<float> F(LoopSamples), X(LoopSamples), V(LoopSamples);
  // One frequency: FreqStart (no division by N - 1 = 0).
  const double df = N > 1 ? (FreqEnd - FreqStart) / double(N - 1) : 0.0;
  double f = FreqStart;
  for (size_t i = 0; i < N; ++i) {
    HysteresisLoop(Law, F, X, f, Mean, Amplitude, V);
    if (Mode >= 0 && Mode <= 2) {
      const double b1 = FourierCoefficient(F, true);
      // A restoring force opposes x: F = -c x gives b1 = -c Amplitude, hence R = c.
      R[i] = float(-b1 / Amplitude);
      const double a1 = FourierCoefficient(F, false);
      if (R[i] != 0)
        Phase[i] = float(-std::atan((a1 / Amplitude) / std::fabs(R[i])) * 180 / M_PI);
      else
        Phase[i] = a1 >= 0 ? -90.0f : 90.0f;
      // Replaces the stiffness only after the phase has used it; F = -d v yields R = d.
      if (Mode == 1) R[i] = f == 0 ? 0.0f : float(-a1 / (2 * M_PI * f * Amplitude));
    } else {
      // Half the peak-to-peak force: extremes 300 and -100 give 200. Phase is not written here.
      double Largest = -1e100, Smallest = 1e100;
      for (float Fi : F) {
        Largest = std::max(Largest, double(Fi));
        Smallest = std::min(Smallest, double(Fi));
      }
      R[i] = float((Largest - Smallest) / 2);
    }
    Abscissa[i] = float(f);
    f += df;
  }
}
