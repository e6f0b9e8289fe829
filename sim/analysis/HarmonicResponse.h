// The harmonic response of a scalar force law: one period of the motion
// x = Mean + Amplitude sin(2 pi f t) sampled through the law, and its
// reduction to an equivalent linear element over a range of frequencies.
// Used by the force-element analysis, never during a run.
#pragma once

#include <cstdint>
#include <vector>

class TBasicScalarForce;

// Fills F, X and V with F.size() samples of one period, both ends included
// (X and V are sized to match); fewer than 2 samples change nothing. Laws
// with a committed state (friction) start from their reset state and
// commit every sample; the model time is left at the last sample's time
// plus the sample step.
void HysteresisLoop(TBasicScalarForce& Law, std::vector<float>& F, std::vector<float>& X,
                    double Frequency, double Mean, double Amplitude, std::vector<float>& V);

// The first Fourier coefficient of a loop of 1001 samples by Simpson's rule:
// Sine true for the sine coefficient, false for the cosine one.
double FourierCoefficient(const std::vector<float>& F, bool Sine);

// One value per frequency of R.size() equally spaced ones from FreqStart to
// FreqEnd (one value: FreqStart), each from a loop of 1001 samples. Mode 0:
// dynamic stiffness -b1 / A; 1: equivalent damping -a1 / (2 pi f A) (0 at
// f = 0); 2: as 0 (the phase is in Phase for modes 0..2, degrees); any other:
// half the range of the force. Phase and Abscissa are sized to match.
void EquivalentLinearization(TBasicScalarForce& Law, std::vector<float>& R,
                             std::vector<float>& Phase, double FreqStart, double FreqEnd,
                             double Mean, double Amplitude, std::vector<float>& Abscissa,
                             int32_t Mode);
