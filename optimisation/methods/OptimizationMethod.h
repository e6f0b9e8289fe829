// The frame of the direct-search optimisation methods: bounds of the
// parameters, accuracies ("steps"), the history of recorded points with
// their values, the comparison of two values (minimising or maximising),
// the penalty of points outside the bounds, the objective and the stop
// request; and the Hooke-Jeeves pattern search in its three forms.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

using TOptDoubleArray = std::vector<double>;
using TOptDoubleMatrix = std::vector<TOptDoubleArray>;
using TOptIntegerArray = std::vector<int32_t>;

struct TRestrictionRec {
  bool NoLowerBound = true;
  double LowerBound = 0;
  bool NoUpperBound = true;
  double UpperBound = 0;
};
using TRestrictionArray = std::vector<TRestrictionRec>;

// The population standard deviation (divided by N); 0 for no values.
double StdDeviation(const TOptDoubleArray& Values);
void CopyPoint(TOptDoubleArray& Dest, const TOptDoubleArray& Source);
// Same length and every coordinate within 1e-5.
bool SamePoint(const TOptDoubleArray& A, const TOptDoubleArray& B);

class TCustomOptimizationMethod {
 public:
  TOptDoubleArray LowerBounds, UpperBounds, Ranges;
  TOptDoubleMatrix Points;
  int32_t ParameterCount = 0;
  std::function<void(const TOptDoubleArray& Point, double& Value)> OnEvaluate;
  TOptDoubleArray Values;
  const TOptDoubleArray& Steps;           // the caller's, not copied
  const TRestrictionArray& Restrictions;  // the caller's, not copied
  int32_t EvaluationCount = 0;
  uint8_t Mode = 0;  // 0 minimise, 1 maximise
  TOptDoubleArray ResultPoint;
  std::function<void(const TOptDoubleArray& Point, double Value)> OnNewPoint;
  bool Stopped = false;
  double EndCriterion = 0.001;

  // With a start point the history begins with it (no value yet); Steps and
  // Restrictions must outlive the method.
  TCustomOptimizationMethod(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                            const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
  virtual ~TCustomOptimizationMethod() = default;
  TCustomOptimizationMethod(const TCustomOptimizationMethod&) = delete;
  TCustomOptimizationMethod& operator=(const TCustomOptimizationMethod&) = delete;

  virtual bool IsConverged() = 0;
  virtual void Start() = 0;
  virtual const TOptDoubleArray& BestPoint() = 0;
  virtual double BestValue() = 0;
  // Clears the stop request and runs Start; the methods then search.
  virtual void Execute();
  virtual void Stop() { Stopped = true; }

  bool IsBetter(double A, double B) const { return Mode == 0 ? A < B : A > B; }
  double PenaltyValue() const { return Mode == 0 ? 1e20 : -1e20; }
  bool InBounds(int32_t i, double X) const;
  bool PointInBounds(const TOptDoubleArray& Point) const;
  // The objective's value of a point inside the bounds (counted), the
  // penalty without a call outside them; 0 without an objective.
  void EvaluatePoint(const TOptDoubleArray& Point, double& Value);
  void AddPoint(const TOptDoubleArray& Point) { Points.push_back(Point); }
  // Evaluates the newest point when it has no value yet.
  void EvaluateLastPoint();
  double Value(int32_t k) const { return Values[size_t(k)]; }
  void ClampToBounds(TOptDoubleArray& Point) const;
};

class THookJeevesMethod : public TCustomOptimizationMethod {
 public:
  bool UseStdDeviation = false;
  TOptDoubleMatrix BasePoints;
  TOptDoubleArray BaseValues;
  TOptDoubleArray CurrentSteps;  // ten times the accuracies at the start

  THookJeevesMethod(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                    const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
  bool IsConverged() override;
  void Start() override;
  const TOptDoubleArray& BestPoint() override;
  double BestValue() override { return BaseValues.back(); }
  void Execute() override;
  virtual void Search();

  void AddBasePoint(const TOptDoubleArray& Point, double AValue);
  void ReduceSteps();
  double LastBaseValue() const { return BaseValues.back(); }

 protected:
  // Records and evaluates X; its value.
  double Probe(const TOptDoubleArray& X);
};

class THookJeevesMethod_Modification1 : public THookJeevesMethod {
 public:
  TOptDoubleArray Directions;  // +1 or -1 per parameter

  THookJeevesMethod_Modification1(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                                  const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
  // Explorations around the newest base point; each one that moves is
  // followed by the pattern move from the base point before it.
  void Search() override;

 protected:
  // One exploration around the newest base point into B and FB.
  void Explore(TOptDoubleArray& B, double& FB);
  // One pattern move along the newest base point minus Prev.
  virtual void PatternMove(const TOptDoubleArray& Prev);
};

class THookJeevesMethod_Modification2 : public THookJeevesMethod_Modification1 {
 public:
  using THookJeevesMethod_Modification1::THookJeevesMethod_Modification1;
  // Exploration as Modification1, then pattern moves that grow while they
  // keep improving.
 protected:
  void PatternMove(const TOptDoubleArray& Prev) override;
};
