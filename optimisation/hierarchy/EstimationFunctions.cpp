/*
 * Checks that a value lies on [0, 1], puts it through the formula of one numbered curve and cuts
 * the result. Evaluate is the way in: it tests the domain, calls the curve's virtual Value and
 * hands the result to Clamp. Kinds 5 to 8 are the complements of kinds 1 to 4, so 1 and 5 add up
 * to 1 before the cut.
 */
#include "optimisation/hierarchy/EstimationFunctions.h"

#include <cmath>

double TAnaliticEstimationFunction::Clamp(double V) {
  if (V > 1) return 1;
  if (V < 0) return 0;
  // A value that is not a number fails both tests above and ends here as 0.
  return std::isnan(V) ? 0 : V;
}

double TAnaliticEstimationFunction::Evaluate(double X) const {
  if (!(X >= 0 && X <= 1)) return 0;  // also a value that is not a number
  return Clamp(Value(X));
}

// The hyperbolas divide by zero at their pole; the infinity that gives is
// cut to 0 or 1 by Clamp.
double TAnaliticEstimationFunction_1::Value(double X) const {
  const long double x = X;
  // Zero at X = 1/16 and 0.9375 at X = 1; below 1/16 it is negative and Clamp makes it 0.
  return double(1.0L - 0.25L / (4.0L * x));
}
double TAnaliticEstimationFunction_2::Value(double X) const {
  const long double x = X;
  return double(0.25L / (4.0L * (1.0L - x)));
}
double TAnaliticEstimationFunction_3::Value(double X) const { return X; }
double TAnaliticEstimationFunction_4::Value(double X) const {
  const long double d = X - 0.5L;
  // A bell around 0.5: 1 in the middle, and at either end 0.25 / 0.04 = 6.25 gives exp(-6.25),
  // about 0.002.
  return double(std::exp(-d * d / 0.04L));
}
double TAnaliticEstimationFunction_5::Value(double X) const {
  const long double x = X;
  return double(0.25L / (4.0L * x));
}
double TAnaliticEstimationFunction_6::Value(double X) const {
  const long double x = X;
  return double(1.0L - 0.25L / (4.0L * (1.0L - x)));
}
double TAnaliticEstimationFunction_7::Value(double X) const { return double(1.0L - X); }
double TAnaliticEstimationFunction_8::Value(double X) const {
  const long double d = X - 0.5L;
  return double(1.0L - std::exp(-d * d / 0.04L));
}
double TAnaliticEstimationFunction_9::Value(double) const { return 1; }

std::unique_ptr<TAnaliticEstimationFunction> CreateEstimationFunction(int32_t Kind) {
  switch (Kind) {
    case 1:
      return std::make_unique<TAnaliticEstimationFunction_1>();
    case 2:
      return std::make_unique<TAnaliticEstimationFunction_2>();
    case 3:
      return std::make_unique<TAnaliticEstimationFunction_3>();
    case 4:
      return std::make_unique<TAnaliticEstimationFunction_4>();
    case 5:
      return std::make_unique<TAnaliticEstimationFunction_5>();
    case 6:
      return std::make_unique<TAnaliticEstimationFunction_6>();
    case 7:
      return std::make_unique<TAnaliticEstimationFunction_7>();
    case 8:
      return std::make_unique<TAnaliticEstimationFunction_8>();
    case 9:
      return std::make_unique<TAnaliticEstimationFunction_9>();
    default:
      return nullptr;
  }
}
