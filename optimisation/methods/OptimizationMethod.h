// The frame of the direct-search optimisation methods: bounds of the
// parameters, accuracies ("steps"), the history of recorded points with
// their values, the comparison of two values (minimising or maximising),
// the penalty of points outside the bounds, the objective and the stop
// request; and the Hooke-Jeeves pattern search in its three forms.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
  // Why the last Execute refused to start (empty when it ran).
  std::string ErrorText;
  // A search that has converged restarts from its end with its initial
  // steps and ends only when a restart stays within the accuracy of the end
  // it began at, or after this many restarts.
  int32_t RestartLimit = 100;
  int32_t RestartCount = 0;
  TOptDoubleArray RestartPoint;  // the end the newest restart began at
  double RestartValue = 0;       // and its value
  // How the last search ended: at an end confirmed as a local optimum to
  // within the accuracies (seOptimum), by the method's stop rule without the
  // check (seUnconfirmed: the parameter test is off), at a limit of the
  // method (its iterations, the trial points, its restarts), by a stop, or
  // failed because the objective gave no valid value at any point it was
  // asked for (seNoValidValue: there is no result).
  enum TSearchEnd : uint8_t {
    seNone,
    seOptimum,
    seUnconfirmed,
    seIterationLimit,
    seTrialLimit,
    seRestartLimit,
    seStopped,
    seNoValidValue
  };
  TSearchEnd SearchEnd = seNone;
  // Objective calls spent on checking ends (DescendFrom), counted in
  // EvaluationCount as well, and the checks made.
  int32_t CheckEvaluations = 0;
  int32_t CheckCount = 0;
  // A descent from an end that still falls after this many steps stops:
  // the end is no optimum.
  int32_t DescentStepLimit = 100;
  // Every search ends after this many trial points (objective calls and
  // points scored as outside the bounds), whatever the objective: a function
  // without an optimum in reach cannot keep a search, or its history, going.
  int32_t TrialLimit = 10000;
  int32_t TrialCount = 0;
  // Objective calls of the last Execute that gave a valid value: a finite
  // value better than the penalty (an objective that cannot evaluate a
  // point answers the penalty or a value that is not a number).
  int32_t ValidEvaluationCount = 0;
  bool IsValidValue(double V) const { return std::isfinite(V) && IsBetter(V, PenaltyValue()); }
  bool TrialLimitReached() const { return TrialCount >= TrialLimit; }

  // With a start point the history begins with it (no value yet); Steps and
  // Restrictions must outlive the method.
  TCustomOptimizationMethod(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                            const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
  virtual ~TCustomOptimizationMethod() = default;
  // Two-phase set-up: constructs the method, then runs its Init, where a
  // method builds what depends on its own class (the simplex of the complex
  // method is its own, which a constructor of the base could not dispatch to).
  template <class T, class... Args>
  static std::unique_ptr<T> Create(Args&&... args) {
    auto M = std::make_unique<T>(std::forward<Args>(args)...);
    M->Init();
    return M;
  }
  virtual void Init() {}
  TCustomOptimizationMethod(const TCustomOptimizationMethod&) = delete;
  TCustomOptimizationMethod& operator=(const TCustomOptimizationMethod&) = delete;

  virtual bool IsConverged() = 0;
  virtual void Start() = 0;
  virtual const TOptDoubleArray& BestPoint() = 0;
  virtual double BestValue() = 0;
  // Clears the stop request and runs Start; the methods then search. An
  // accuracy that is zero, negative or not a number refuses the search:
  // Stopped is set, ErrorText says why and Start does not run.
  virtual void Execute();
  virtual void Stop() { Stopped = true; }

  bool IsBetter(double A, double B) const { return Mode == 0 ? A < B : A > B; }
  double PenaltyValue() const { return Mode == 0 ? 1e20 : -1e20; }
  bool InBounds(int32_t i, double X) const;
  bool PointInBounds(const TOptDoubleArray& Point) const;
  // The objective's value of a point inside the bounds (counted), the
  // penalty without a call outside them; 0 without an objective. Each call
  // is a trial point.
  void EvaluatePoint(const TOptDoubleArray& Point, double& Value);
  void AddPoint(const TOptDoubleArray& Point) { Points.push_back(Point); }
  // Evaluates the newest point when it has no value yet.
  void EvaluateLastPoint();
  double Value(int32_t k) const { return Values[size_t(k)]; }
  void ClampToBounds(TOptDoubleArray& Point) const;
  // Every coordinate of A within its accuracy of B.
  bool WithinAccuracy(const TOptDoubleArray& A, const TOptDoubleArray& B) const;
  // The restart from RestartPoint ended at End (value FEnd) within the
  // accuracy of it, and no better than it by more than EndCriterion.
  bool Confirms(const TOptDoubleArray& End, double FEnd) const;
  // Unit directions in units of the accuracies for restart Turn: the axes
  // for 0, else the axes turned by a different angle in each plane of two
  // neighbouring parameters, so that no direction runs along an axis. A
  // Lead (in the parameters' units) that is not zero becomes the first
  // direction and the others are made square to it.
  TOptDoubleMatrix TurnedAxes(int32_t Turn, const TOptDoubleArray& Lead = {}) const;
  // The way down from End: the lowest point, one accuracy from End, of the
  // quadratic through End's value FEnd and the values one accuracy along
  // each parameter and along each pair (recorded in the history when
  // Record is set); the move there in the parameters' units, or empty when
  // that quadratic rises all around End.
  // The lowest of the evaluated neighbours is returned in Low and FLow when
  // they are given (Low empty when none was evaluated).
  TOptDoubleArray WayDown(const TOptDoubleArray& End, double FEnd, bool Record,
                          TOptDoubleArray* Low = nullptr, double* FLow = nullptr);

  enum TDescent { dsOptimum, dsFalls, dsInterrupted };
  // The check of an end X (value FX): the way down from it is followed for
  // as long as it falls, with steps of the accuracies: along the line of the
  // last fall (doubled while it keeps falling), else to the lowest of the
  // neighbours one accuracy along each parameter and pair and the lowest
  // point of their quadratic one accuracy away (WayDown). dsOptimum when it
  // stops falling within EndCriterion of FX (X, FX then the lowest point
  // found); dsFalls as soon as it has fallen by more, or still falls after
  // DescentStepLimit steps (X, FX where it got to, Lead its last move);
  // dsInterrupted by a stop or the trial limit. With Record every point it
  // evaluates joins the history.
  TDescent DescendFrom(TOptDoubleArray& X, double& FX, TOptDoubleArray& Lead, bool Record);
  // The end of a search that its own rule did not end: stop, trial limit or
  // else Otherwise.
  TSearchEnd InterruptedEnd(TSearchEnd Otherwise) const {
    return Stopped ? seStopped : TrialLimitReached() ? seTrialLimit : Otherwise;
  }
  // SearchEnd of a search that did not set it: stopped, at the trial
  // limit, converged by its rule unchecked, or else at its iteration limit.
  // Every method's Execute ends here: a search that was not stopped and
  // asked its objective without one valid answer has failed, whatever its
  // own rule said (its "best point" is only where it began).
  void FinishSearch() {
    if (SearchEnd == seNone)
      SearchEnd = Stopped               ? seStopped
                  : TrialLimitReached() ? seTrialLimit
                  : IsConverged()       ? seUnconfirmed
                                        : seIterationLimit;
    else if (Stopped)
      SearchEnd = seStopped;
    if (SearchEnd != seStopped && OnEvaluate && TrialCount > FTrialsBefore &&
        ValidEvaluationCount == 0)
      SearchEnd = seNoValidValue;
  }

 private:
  int32_t FTrialsBefore = 0;

 public:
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
  // The exploratory directions in units of the accuracies (TurnedAxes);
  // empty: along the parameters.
  TOptDoubleMatrix Pattern;

  THookJeevesMethod_Modification1(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                                  const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
  // Explorations around the newest base point; each one that moves is
  // followed by the pattern move from the base point before it.
  void Search() override;

 protected:
  // One exploration around the newest base point into B and FB.
  void Explore(TOptDoubleArray& B, double& FB);
  // One exploration around Centre, whose value is FCentre, into B and FB.
  void ExploreAround(const TOptDoubleArray& Centre, double FCentre, TOptDoubleArray& B, double& FB);
  // Explore; false, with the steps reduced, when the exploration leaves the
  // base where it is.
  bool ExploreMoves(TOptDoubleArray& B, double& FB);
  // One pattern move along the newest base point minus Prev.
  virtual void PatternMove(const TOptDoubleArray& Prev);
  // X moved by Factor exploratory steps along direction i of the pattern.
  void MoveAlong(TOptDoubleArray& X, size_t i, double Factor) const;
};

// The search the system runs: exploration as Modification1, then the
// classical pattern moves, each followed by an exploration around the
// pattern point and kept only when that improves on the base.
class THookJeevesMethod_Modification2 : public THookJeevesMethod_Modification1 {
 public:
  using THookJeevesMethod_Modification1::THookJeevesMethod_Modification1;
  // The pattern search; once it converges, again from its end with the
  // initial steps along turned directions, until a restart stays within the
  // accuracy of where it began.
  void Search() override;

 private:
  void PatternSearch();
};

// The flexible simplex of n + 1 vertices: reflection, expansion and the two
// contractions, each trial point clamped to the bounds; a contraction that
// fails shrinks the simplex toward its best vertex.
class TNelderMeadMethod : public TCustomOptimizationMethod {
 public:
  double Contraction = 0.5;
  double Reflection = 1.0;
  double Expansion = 2.0;
  int32_t VertexCount = 0;
  bool UseParameterCoincidence = false;
  // The search has built a fresh simplex around RestartPoint, its best
  // vertex when the simplex before settled.
  bool Restarted = false;
  // The way down from RestartPoint (WayDown), empty when none was seen.
  TOptDoubleArray RestartLead;
  TOptIntegerArray Order;  // vertex indices, best first
  TOptDoubleMatrix Vertices;
  TOptDoubleArray VertexValues;

  TNelderMeadMethod(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                    const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
  void Init() override { InitSimplex(); }
  bool IsConverged() override;
  // Evaluates every vertex (not recorded; the start point's value joins the
  // history as its value).
  void Start() override;
  const TOptDoubleArray& BestPoint() override;
  double BestValue() override;
  void Execute() override;
  virtual void InitSimplex();
  // The simplex iterations; with the parameter test, then fresh simplices
  // around the best vertex until one settles where it began.
  virtual void Search();

  // Stable bubble sort of the vertex indices, best first.
  void SortVertices(TOptIntegerArray& AOrder) const;
  void ReplaceWorst(const TOptDoubleArray& Point, double AValue);
  void SetVertexCount(int32_t M) { VertexCount = M; }

 protected:
  double Probe(const TOptDoubleArray& X);
  int32_t BestIndex() const;
  // Centroid of all vertices but the worst (Order must be sorted).
  TOptDoubleArray CentroidWithoutWorst() const;
  // Every vertex but the best moved halfway (Contraction) toward it.
  void Shrink();
  // The simplex iterations until the simplex settles (true), or a stop or
  // the trial limit ends them (false).
  virtual bool SimplexSearch();
  // The vertices but the first of a fresh simplex around B, evaluated.
  virtual void RestartAround(const TOptDoubleArray& B);
};

// Box's complex: a random set of points inside the bounds (the start point
// first), the worst reflected through the centroid of the others by 1.3.
class TComplexMethod : public TNelderMeadMethod {
 public:
  // Iterations and retries of the last search (the search gives up after 500).
  int32_t IterationCount = 0;
  // The generator's seed; taken from the time of day unless given.
  uint32_t RandSeed = 0;

  // PointCount 0 means n + 2 points. Seed < 0: the time of day (UTC) in
  // milliseconds, so that two runs start from different complexes.
  TComplexMethod(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                 const TRestrictionArray& ARestrictions, int32_t PointCount = 0, int64_t Seed = -1);
  void InitSimplex() override;
  // The counter of iterations starts at 0 for the whole search.
  void Search() override;

  // The 32-bit linear congruential generator: next value in [0, 1).
  double NextRandom();

 protected:
  bool SimplexSearch() override;
  void RestartAround(const TOptDoubleArray& B) override;

 private:
  uint32_t FRandState = 0;
};

// The parabola search on the first coordinate: two trial points, then the
// vertex of the parabola through the best three until it settles.
class TQuadraticPawellMethod : public TCustomOptimizationMethod {
 public:
  double X2 = 0, X3 = 0, X1 = 0;
  double F2 = 0, F3 = 0, F1 = 0;
  double StepFactor = 10.0;
  double ResultValue = 0;
  // Parabolas a line search fits at most.
  int32_t IterationLimit = 200;
  // The search found its result (also when it ended on a degenerate parabola).
  bool HasResult = false;

  TQuadraticPawellMethod(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                         const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
  bool IsConverged() override { return HasResult; }
  void Start() override { EvaluateLastPoint(); }
  const TOptDoubleArray& BestPoint() override { return ResultPoint; }
  double BestValue() override { return ResultValue; }
  void Execute() override;
  void QuadraticSearch();

 private:
  double Probe(double X);
  void SetResult(double X, double F);
  // True when neither side point one accuracy from XB is better than FB;
  // otherwise the better side becomes X1 for a fresh bracket.
  bool Settled(double XB, double FB);
};

// Powell's connected directions: n + 1 line searches per cycle, then the
// displacement from the start becomes the newest direction.
class TPawellsConnectedDirectionMethod : public TCustomOptimizationMethod {
 public:
  double BestValueSoFar = 0;
  TOptDoubleArray TrialPoint;
  TOptDoubleArray LineOrigin;
  int32_t DirectionIndex = 0;
  TOptDoubleMatrix Directions;
  TQuadraticPawellMethod* LineSearcher = nullptr;  // only during a line search
  // The newest recorded cycle began with the unit vectors as directions.
  bool FreshCycle = false;

  using TCustomOptimizationMethod::TCustomOptimizationMethod;
  // The newest recorded point differs from the one before by at most its
  // step in every coordinate, after a cycle that began with the unit vectors.
  bool IsConverged() override;
  void Start() override;
  const TOptDoubleArray& BestPoint() override { return ResultPoint; }
  double BestValue() override { return BestValueSoFar; }
  void Execute() override;
  void Stop() override;

  void ConnectedDirectionSearch();
  // The minimum of the objective along Directions[Dir] through X into XOut
  // and F (both untouched when the search was stopped).
  void LineSearch(int32_t Dir, const TOptDoubleArray& X, TOptDoubleArray& XOut, double& F);
  void LineObjective(const TOptDoubleArray& TPoint, double& AValue);
  static void PointOnLine(const TOptDoubleArray& Origin, const TOptDoubleArray& Direction, double T,
                          TOptDoubleArray& Point);
};

// The method of the optimisation project's method choice: 0 Hooke-Jeeves
// (second modification), 1 Nelder-Mead, 2 complex (PointCount points), 3
// Powell's (the parabola search for one parameter, connected directions for
// more). Null for another choice.
std::unique_ptr<TCustomOptimizationMethod> CreateOptimizationMethod(
    int32_t Choice, const TOptDoubleArray& StartPoint, const TOptDoubleArray& ASteps,
    const TRestrictionArray& ARestrictions, int32_t PointCount = 0);
