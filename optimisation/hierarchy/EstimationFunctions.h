// The analytic estimation functions of a scale: a value brought onto [0, 1]
// is mapped into an estimate in [0, 1] by one of nine fixed curves.
#pragma once

#include <cstdint>
#include <memory>

class TEstimationFunction {
 public:
  int32_t Kind = 0;  // 1 to 9

  TEstimationFunction() = default;
  virtual ~TEstimationFunction() = default;
  virtual double Evaluate(double X) const = 0;
};

class TAnaliticEstimationFunction : public TEstimationFunction {
 public:
  // 0 outside [0, 1] and for a value that is not a number; otherwise the
  // curve's value cut to [0, 1].
  double Evaluate(double X) const override;
  // The bare formula, without the domain test and the cut.
  virtual double Value(double X) const = 0;
  static double Clamp(double V);
};

#define VX_ESTIMATION_FUNCTION(N)                                              \
  class TAnaliticEstimationFunction_##N : public TAnaliticEstimationFunction { \
   public:                                                                     \
    TAnaliticEstimationFunction_##N() { Kind = N; }                            \
    double Value(double X) const override;                                     \
  };
VX_ESTIMATION_FUNCTION(1)
VX_ESTIMATION_FUNCTION(2)
VX_ESTIMATION_FUNCTION(3)
VX_ESTIMATION_FUNCTION(4)
VX_ESTIMATION_FUNCTION(5)
VX_ESTIMATION_FUNCTION(6)
VX_ESTIMATION_FUNCTION(7)
VX_ESTIMATION_FUNCTION(8)
VX_ESTIMATION_FUNCTION(9)
#undef VX_ESTIMATION_FUNCTION

// A new function of kind 1 to 9; null for any other number.
std::unique_ptr<TAnaliticEstimationFunction> CreateEstimationFunction(int32_t Kind);
