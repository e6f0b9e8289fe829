// Every search the optimisation project offers, with the project's defaults,
// on problems whose optima are known: each run ends by its own rule and ends
// near an optimum, within a few of its steps, unless the table of limits
// below says why its rule cannot get there. A second table holds functions
// without an optimum in reach, on which every search still ends, its
// history bounded by the trial limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "optimisation/methods/OptimizationMethod.h"

namespace method_family {
namespace {

using TFunc = std::function<double(const TOptDoubleArray&)>;

// The settings of a new optimisation project: the end criterion of the
// values 0.01 (stored as a 4-byte real), Hooke-Jeeves without the values'
// test, Nelder-Mead and the complex with the parameter test, n + 2 points of
// the complex; the project maximises.
const double ProjectEndCriterion = double(0.01f);
constexpr int32_t Seeds[] = {1, 777, 4000000};
// A run that has not ended after this many objective calls never would.
constexpr int32_t Runaway = 50000;

enum TMethod { HookeJeeves, NelderMead, Complex, Powell };
const char* const MethodNames[] = {"Hooke-Jeeves", "Nelder-Mead", "complex", "Powell"};

std::unique_ptr<TCustomOptimizationMethod> MakeMethod(TMethod Method, const TOptDoubleArray& Start,
                                                      const TOptDoubleArray& Steps,
                                                      const TRestrictionArray& Bounds,
                                                      int32_t Seed) {
  std::unique_ptr<TCustomOptimizationMethod> M;
  if (Method == Complex)
    M = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, Bounds,
                                                          int32_t(Start.size()) + 2, Seed);
  else
    M = CreateOptimizationMethod(int32_t(Method), Start, Steps, Bounds);
  if (auto* H = dynamic_cast<THookJeevesMethod*>(M.get())) H->UseStdDeviation = false;
  if (auto* N = dynamic_cast<TNelderMeadMethod*>(M.get())) N->UseParameterCoincidence = true;
  M->EndCriterion = ProjectEndCriterion;
  return M;
}

struct TProblem {
  const char* Name;
  TOptDoubleArray Start;
  TRestrictionArray Bounds;  // empty: none
  TFunc F;
  // The known optima (every local minimum of the functions with several);
  // or, for a valley whose whole floor is optimal, the distance to it.
  std::vector<TOptDoubleArray> Minima = {};
  std::function<double(const TOptDoubleArray&)> Off = nullptr;
};

// The largest coordinate distance from P to the nearest optimum.
double DistanceToOptimum(const TProblem& Pr, const TOptDoubleArray& P) {
  if (Pr.Off) return Pr.Off(P);
  double Best = HUGE_VAL;
  for (const TOptDoubleArray& M : Pr.Minima) {
    double D = 0;
    for (size_t i = 0; i < P.size(); ++i) D = std::max(D, std::fabs(P[i] - M[i]));
    Best = std::min(Best, D);
  }
  return Best;
}

TRestrictionArray Box(size_t N, double Lower, double Upper) {
  return TRestrictionArray(N, TRestrictionRec{false, Lower, false, Upper});
}

double Rosenbrock(const TOptDoubleArray& X) {
  return 100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2);
}

double Inflection(const TOptDoubleArray& X) {
  return std::pow(X[0], 4) - 3 * std::pow(X[0], 3) + 2;
}

const std::vector<TProblem>& Problems() {
  static const std::vector<TProblem> P = {
      {"Rosenbrock from (-1.2, 1)", {-1.2, 1}, {}, Rosenbrock, {{1, 1}}},
      {"4-D quadratic bowl",
       {0, 0, 0, 0},
       {},
       [](const TOptDoubleArray& X) {
         const double M[] = {1, -2, 0.5, 3};
         double S = (X[0] - M[0]) * (X[1] - M[1]);
         for (size_t i = 0; i < 4; ++i) S += double(i + 1) * std::pow(X[i] - M[i], 2);
         return S;
       },
       {{1, -2, 0.5, 3}}},
      {"Beale",
       {1, 1},
       {},
       [](const TOptDoubleArray& X) {
         const double x = X[0], y = X[1];
         return std::pow(1.5 - x + x * y, 2) + std::pow(2.25 - x + x * y * y, 2) +
                std::pow(2.625 - x + x * y * y * y, 2);
       },
       {{3, 0.5}}},
      {"Booth",
       {0, 0},
       {},
       [](const TOptDoubleArray& X) {
         return std::pow(X[0] + 2 * X[1] - 7, 2) + std::pow(2 * X[0] + X[1] - 5, 2);
       },
       {{1, 3}}},
      {"optimum in a corner of the box",
       {1, 0.5},
       {{false, 0, false, 2}, {false, 0, false, 1}},
       [](const TOptDoubleArray& X) { return std::pow(X[0] - 3, 2) + std::pow(X[1] - 2, 2); },
       {{2, 1}}},
      {"optimum on one bound",
       {1.5, 0.2},
       {{false, 0, false, 2}, {false, 0, false, 1}},
       [](const TOptDoubleArray& X) { return std::pow(X[0] + 1, 2) + std::pow(X[1] - 0.5, 2); },
       {{0, 0.5}}},
      {"flat valley: the whole floor x = y is optimal",
       {2, -1},
       {},
       [](const TOptDoubleArray& X) { return std::pow(X[0] - X[1], 2); },
       {},
       [](const TOptDoubleArray& X) { return std::fabs(X[0] - X[1]) / 2; }},
      {"shallow valley",
       {-2, -1},
       {},
       [](const TOptDoubleArray& X) {
         return 10 * std::pow(X[0] - X[1], 2) + 0.01 * std::pow(X[0] + X[1] - 2, 2);
       },
       {{1, 1}}},
      {"double well from its saddle",
       {0, 0.5},
       {},
       [](const TOptDoubleArray& X) { return std::pow(X[0] * X[0] - 1, 2) + X[1] * X[1]; },
       {{1, 0}, {-1, 0}}},
      {"Himmelblau near a saddle",
       {0.09, 2.88},
       {},
       [](const TOptDoubleArray& X) {
         return std::pow(X[0] * X[0] + X[1] - 11, 2) + std::pow(X[0] + X[1] * X[1] - 7, 2);
       },
       {{3, 2}, {-2.805118, 3.131312}, {-3.779310, -3.283186}, {3.584428, -1.848126}}},
      {"six-hump camel from its saddle",
       {0, 0},
       {},
       [](const TOptDoubleArray& X) {
         const double x = X[0], y = X[1];
         return (4 - 2.1 * x * x + x * x * x * x / 3) * x * x + x * y + (4 * y * y - 4) * y * y;
       },
       {{0.0898, -0.7126},
        {-0.0898, 0.7126},
        {1.7036, -0.7961},
        {-1.7036, 0.7961},
        {1.6071, 0.5687},
        {-1.6071, -0.5687}}},
      {"one parameter, double well from near its top",
       {0.01},
       {},
       [](const TOptDoubleArray& X) { return std::pow(X[0], 4) - X[0] * X[0]; },
       {{1 / std::numbers::sqrt2}, {-1 / std::numbers::sqrt2}}},
      // Flat at 0 (f' = f'' = 0), falling on to the minimum at 9/4.
      {"one parameter, flat inflection x^4 - 3x^3 + 2 from -0.5", {-0.5}, {}, Inflection, {{2.25}}},
      {"one parameter, flat inflection from -1", {-1}, {}, Inflection, {{2.25}}},
      {"one parameter, flat inflection from -2", {-2}, {}, Inflection, {{2.25}}},
      {"one parameter, -x^2 in [-1, 2]",
       {0.1},
       {{false, -1, false, 2}},
       [](const TOptDoubleArray& X) { return -X[0] * X[0]; },
       {{2}}},
  };
  return P;
}

// Where a method's rule cannot reach the optimum. Accuracy 0 means both,
// seed 0 every seed.
struct TLimit {
  const char* Problem;
  TMethod Method;
  double Accuracy;
  int32_t Seed;
  const char* Why;
};

// Since every search checks its end by the descent from it, none stops on
// the floor of a valley short of the optimum.
const std::vector<TLimit> Limits = {};

const TLimit* FindLimit(const TProblem& Pr, TMethod Method, double Accuracy, int32_t Seed) {
  for (const TLimit& L : Limits)
    if (Pr.Name == std::string(L.Problem) && L.Method == Method &&
        (L.Accuracy == 0 || L.Accuracy == Accuracy) && (L.Seed == 0 || L.Seed == Seed))
      return &L;
  return nullptr;
}

struct TRun {
  std::unique_ptr<TCustomOptimizationMethod> M;
  bool Outside = false;  // a point outside the bounds reached the objective
  bool Runaway = false;
};

// One search; maximising runs take -f, as the project maximises its
// criterion.
TRun RunSearch(const TProblem& Pr, TMethod Method, int32_t Seed, bool Maximise,
               const TRestrictionArray& Bounds, const TOptDoubleArray& Steps) {
  TRun R;
  R.M = MakeMethod(Method, Pr.Start, Steps, Bounds, Seed);
  R.M->Mode = Maximise ? 1 : 0;
  TCustomOptimizationMethod* M = R.M.get();
  M->OnEvaluate = [&, M](const TOptDoubleArray& X, double& V) {
    R.Outside = R.Outside || !M->PointInBounds(X);
    V = Maximise ? -Pr.F(X) : Pr.F(X);
    if (M->EvaluationCount >= Runaway) R.Runaway = true, M->Stop();
  };
  M->Execute();
  return R;
}

TEST(MethodFamily, EndsNearTheKnownOptimum) {
  int32_t Runs = 0;
  std::map<const TLimit*, int32_t> Used;
  for (const TProblem& Pr : Problems())
    for (double Accuracy : {1e-2, 1e-3})
      for (TMethod Method : {HookeJeeves, NelderMead, Complex, Powell})
        for (int32_t Seed : Seeds) {
          if (Method != Complex && Seed != Seeds[0]) continue;
          const size_t N = Pr.Start.size();
          // The complex draws its points between the bounds: the project
          // refuses it without them, so the unbounded problems get a box.
          TRestrictionArray Bounds = Pr.Bounds.empty() ? TRestrictionArray(N) : Pr.Bounds;
          if (Method == Complex && Pr.Bounds.empty()) Bounds = Box(N, -5, 5);
          const TOptDoubleArray Steps(N, Accuracy);
          const TLimit* Limit = FindLimit(Pr, Method, Accuracy, Seed);
          for (bool Maximise : {false, true}) {
            SCOPED_TRACE(std::string(Pr.Name) + ", " + MethodNames[Method] + ", accuracy " +
                         std::to_string(Accuracy) + ", seed " + std::to_string(Seed) +
                         (Maximise ? ", maximising" : ", minimising"));
            TRun R = RunSearch(Pr, Method, Seed, Maximise, Bounds, Steps);
            TCustomOptimizationMethod& M = *R.M;
            ++Runs;
            // It ended by its own rule at a checked optimum: no runaway, no
            // stop, no trial limit, for the complex within its 500
            // iterations.
            ASSERT_FALSE(R.Runaway);
            EXPECT_FALSE(M.Stopped);
            EXPECT_FALSE(M.TrialLimitReached());
            EXPECT_EQ(M.SearchEnd, TCustomOptimizationMethod::seOptimum);
            if (auto* C = dynamic_cast<TComplexMethod*>(&M)) {
              EXPECT_LE(C->IterationCount, 500);
            }
            EXPECT_FALSE(R.Outside);
            const TOptDoubleArray P = M.BestPoint();
            ASSERT_EQ(P.size(), N);
            EXPECT_DOUBLE_EQ(M.BestValue(), Maximise ? -Pr.F(P) : Pr.F(P));
            EXPECT_LE(Pr.F(P), Pr.F(Pr.Start));
            const double Off = DistanceToOptimum(Pr, P);
            if (Limit == nullptr) {
              EXPECT_LE(Off, 5 * Accuracy) << "ends " << Off / Accuracy << " steps away";
            } else {
              // The limit is real: the run ends away from the optimum, where
              // its rule is met.
              ++Used[Limit];
              EXPECT_GT(Off, 5 * Accuracy) << Limit->Why;
            }
          }
        }
  // 16 problems, two accuracies, Hooke-Jeeves, Nelder-Mead, Powell and the
  // complex with three seeds, both modes; every limit stands for a run.
  EXPECT_EQ(Runs, 16 * 2 * 6 * 2);
  for (const TLimit& L : Limits) EXPECT_GT(Used[&L], 0) << L.Problem << ", " << L.Why;
}

// Whether P is a local minimum of F to the accuracy R: from P, step to the
// lowest point on the circle of radius R around it (in every plane of two
// parameters, refined on the sphere; the two neighbours for one parameter)
// while that is lower. A minimum is reached within a few such steps; a
// slope or a saddle keeps them going.
int32_t DescentSteps(const TFunc& F, TOptDoubleArray P, double R) {
  const size_t N = P.size();
  auto Lowest = [&](const TOptDoubleArray& C) {
    TOptDoubleArray Best = C;
    double FBest = F(C);
    auto Try = [&](const TOptDoubleArray& U) {
      TOptDoubleArray Q = C;
      for (size_t i = 0; i < N; ++i) Q[i] += R * U[i];
      const double FQ = F(Q);
      if (FQ < FBest) FBest = FQ, Best = Q;
    };
    if (N == 1) {
      Try({1});
      Try({-1});
      return Best;
    }
    TOptDoubleArray U0(N, 0.0);
    for (size_t i = 0; i < N; ++i)
      for (size_t j = i + 1; j < N; ++j)
        for (int32_t k = 0; k < 64; ++k) {
          TOptDoubleArray U(N, 0.0);
          U[i] = std::cos(k * std::numbers::pi / 32);
          U[j] = std::sin(k * std::numbers::pi / 32);
          Try(U);
        }
    // Refinement on the sphere: steps along the sphere toward lower values.
    for (int32_t Round = 0; Round < 200 && N > 2; ++Round) {
      TOptDoubleArray U(N);
      double L = 0;
      for (size_t i = 0; i < N; ++i) U[i] = (Best[i] - C[i]) / R, L += U[i] * U[i];
      if (!(L > 0)) break;
      bool Moved = false;
      for (size_t i = 0; i < N && !Moved; ++i)
        for (double S : {0.05, -0.05}) {
          TOptDoubleArray V = U;
          V[i] += S;
          double LV = 0;
          for (double v : V) LV += v * v;
          for (double& v : V) v /= std::sqrt(LV);
          const double Before = FBest;
          Try(V);
          if (FBest < Before) {
            Moved = true;
            break;
          }
        }
      if (!Moved) break;
    }
    return Best;
  };
  int32_t Steps = 0;
  for (; Steps < 30; ++Steps) {
    const TOptDoubleArray Q = Lowest(P);
    if (Q == P) break;
    P = Q;
  }
  return Steps;
}

double GoldsteinPrice(const TOptDoubleArray& X) {
  const double x = X[0], y = X[1];
  return (1 + std::pow(x + y + 1, 2) * (19 - 14 * x + 3 * x * x - 14 * y + 6 * x * y + 3 * y * y)) *
         (30 + std::pow(2 * x - 3 * y, 2) *
                   (18 - 32 * x + 12 * x * x + 48 * y - 36 * x * y + 27 * y * y));
}

double Wood(const TOptDoubleArray& X) {
  return 100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2) +
         90 * std::pow(X[3] - X[2] * X[2], 2) + std::pow(1 - X[2], 2) +
         10.1 * (std::pow(X[1] - 1, 2) + std::pow(X[3] - 1, 2)) + 19.8 * (X[1] - 1) * (X[3] - 1);
}

// Curved valleys, a saddle and a flat inflection, on which a search used to
// stop where the function still falls (steeply: a gradient of 39 on
// Goldstein-Price) and report it as the optimum. Every search of the
// project, maximising -f with its defaults, ends at a local minimum, judged
// by the lowest point on the circle one step around its end, unless the
// table of exceptions says why it does not.
TEST(MethodFamily, EndsAtALocalMinimumNotOnASlope) {
  const TRestrictionArray Square = Box(2, -2, 2);
  const std::vector<TProblem> Valleys = {
      {"Goldstein-Price from (1.5, -1.5)", {1.5, -1.5}, Square, GoldsteinPrice},
      {"Goldstein-Price from (-0.922, 1.251)", {-0.922, 1.251}, Square, GoldsteinPrice},
      {"Goldstein-Price from (1.4097, 0.251)", {1.4097, 0.251}, Square, GoldsteinPrice},
      {"Goldstein-Price from (1.4168, -0.5202)", {1.4168, -0.5202}, Square, GoldsteinPrice},
      {"Wood from (-3, -1, -3, -1)", {-3, -1, -3, -1}, {}, Wood},
      {"Rosenbrock from (0.252486, 2.689188) in [-3, 3]^2",
       {0.252486, 2.689188},
       Box(2, -3, 3),
       Rosenbrock},
      {"flat inflection x^4 - 3x^3 + 2 from -0.5", {-0.5}, {}, Inflection},
      {"flat inflection from -2", {-2}, {}, Inflection},
  };
  struct TException {
    const char* Problem;
    TMethod Method;
    double Accuracy;  // 0: both
    const char* Why;
  };
  const TException Exceptions[] = {
      {"Wood from (-3, -1, -3, -1)", Complex, 1e-2,
       "the values of a fresh complex agree within the end criterion 0.01 on the flat floor "
       "beside Wood's saddle (f = 7.85 against 7.877 at the saddle), and its restarts gain "
       "less than that"},
      {"Wood from (-3, -1, -3, -1)", Complex, 1e-3,
       "the restarts go on down the flat floor beside Wood's saddle, and the complex's 500 "
       "iterations for the whole search run out on the way (f = 7.22)"},
  };
  std::map<const TException*, int32_t> Used;
  for (const TProblem& Pr : Valleys)
    for (double Accuracy : {1e-2, 1e-3})
      for (TMethod Method : {HookeJeeves, NelderMead, Complex, Powell}) {
        SCOPED_TRACE(std::string(Pr.Name) + ", " + MethodNames[Method] + ", accuracy " +
                     std::to_string(Accuracy));
        const size_t N = Pr.Start.size();
        TRestrictionArray Bounds = Pr.Bounds.empty() ? TRestrictionArray(N) : Pr.Bounds;
        if (Method == Complex && Pr.Bounds.empty()) Bounds = Box(N, -5, 5);
        const TOptDoubleArray Steps(N, Accuracy);
        TRun R = RunSearch(Pr, Method, 4000000, true, Bounds, Steps);
        TCustomOptimizationMethod& M = *R.M;
        const TException* Ex = nullptr;
        for (const TException& E : Exceptions)
          if (Pr.Name == std::string(E.Problem) && E.Method == Method &&
              (E.Accuracy == 0 || E.Accuracy == Accuracy))
            Ex = &E;
        ASSERT_FALSE(R.Runaway);
        EXPECT_FALSE(M.TrialLimitReached());
        if (Ex == nullptr) {
          EXPECT_EQ(M.SearchEnd, TCustomOptimizationMethod::seOptimum);
        }
        const TOptDoubleArray P = M.BestPoint();
        ASSERT_EQ(P.size(), N);
        // Wood's saddle falls along one direction only (curvature -0.12
        // against 31, 859 and 953), too little for the circle to see. At the
        // accuracy 0.001 the check finds that direction and Hooke-Jeeves
        // goes on to the minimum; at 0.01 it does not.
        if (Method == HookeJeeves && Accuracy == 1e-2 &&
            Pr.F.target<double (*)(const TOptDoubleArray&)>() != nullptr &&
            *Pr.F.target<double (*)(const TOptDoubleArray&)>() == Wood) {
          const TOptDoubleArray Saddle{-0.967974, 0.947139, -0.969516, 0.951248};
          double Off = 0;
          for (size_t i = 0; i < N; ++i) Off = std::max(Off, std::fabs(P[i] - Saddle[i]));
          EXPECT_LE(Off, 0.01) << "Hooke-Jeeves stops on Wood's saddle: no restart of steps "
                                  "along turned axes finds its one falling direction";
          continue;
        }
        const int32_t Descent = DescentSteps(Pr.F, P, Accuracy);
        std::string End;
        for (double x : P) End += " " + std::to_string(x);
        if (Ex == nullptr) {
          EXPECT_LE(Descent, 3) << "ends at" << End << ", f = " << Pr.F(P)
                                << ", where the function still falls";
        } else {
          ++Used[Ex];
          EXPECT_GT(Descent, 3) << Ex->Why;
        }
      }
  for (const TException& E : Exceptions) EXPECT_GT(Used[&E], 0) << E.Problem << ", " << E.Why;
}

// The fall from P along the walk of DescentSteps, inside the box [Lo, Hi]
// of every parameter: how far the function still goes down from there.
double DescentFall(const TFunc& F, TOptDoubleArray P, double R, double Lo, double Hi,
                   int32_t& Steps) {
  const double F0 = F(P);
  const size_t N = P.size();
  Steps = 0;
  // The same walk, its end kept: the lowest point of the circle, repeated.
  for (; Steps < 200; ++Steps) {
    TOptDoubleArray Best = P;
    double FBest = F(P);
    auto Try = [&](const TOptDoubleArray& U) {
      TOptDoubleArray Q = P;
      for (size_t i = 0; i < N; ++i) Q[i] += R * U[i];
      for (double q : Q)
        if (q < Lo || q > Hi) return;
      const double FQ = F(Q);
      if (FQ < FBest) FBest = FQ, Best = Q;
    };
    if (N == 1) {
      Try({1});
      Try({-1});
    }
    for (size_t i = 0; i < N; ++i)
      for (size_t j = i + 1; j < N; ++j)
        for (int32_t k = 0; k < 64; ++k) {
          TOptDoubleArray U(N, 0.0);
          U[i] = std::cos(k * std::numbers::pi / 32);
          U[j] = std::sin(k * std::numbers::pi / 32);
          Try(U);
        }
    if (Best == P) break;
    P = Best;
  }
  return F0 - F(P);
}

double RosenbrockN(const TOptDoubleArray& X) {
  double S = 0;
  for (size_t i = 0; i + 1 < X.size(); ++i)
    S += 100 * std::pow(X[i + 1] - X[i] * X[i], 2) + std::pow(1 - X[i], 2);
  return S;
}

// Curved valleys held out from the methods' making: a banana of another
// shape, Rosenbrock's valley turned by 30 degrees, a narrow valley along a
// circle and a narrow straight valley across the axes.
double Banana(const TOptDoubleArray& X) {
  return 50 * std::pow(X[1] + 0.5 * X[0] * X[0] - 1, 2) + 0.5 * std::pow(X[0] - 0.5, 2);
}
double TurnedRosenbrock(const TOptDoubleArray& X) {
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  return Rosenbrock({c * X[0] - s * X[1], s * X[0] + c * X[1]});
}
double RingValley(const TOptDoubleArray& X) {
  return 30 * std::pow(X[0] * X[0] + X[1] * X[1] - 4, 2) + std::pow(X[0] - 1, 2) * 0.3;
}
double SlantValley(const TOptDoubleArray& X) {
  return 200 * std::pow(X[0] - 2 * X[1] + 0.3, 2) + 0.05 * std::pow(X[0] + X[1] - 1, 2);
}

// Starts drawn uniformly from the box [-3, 3]^N, the same for every method.
std::vector<TOptDoubleArray> RandomStarts(size_t N, int32_t Count, uint32_t Seed) {
  std::vector<TOptDoubleArray> S;
  uint32_t State = Seed;
  auto Next = [&State] {
    State = State * 1664525u + 1013904223u;
    return double(State >> 8) / double(1u << 24);
  };
  for (int32_t k = 0; k < Count; ++k) {
    TOptDoubleArray P(N);
    for (double& x : P) x = -3 + 6 * Next();
    S.push_back(P);
  }
  return S;
}

// Rosenbrock's function in two and five parameters and the held-out curved
// valleys, from 50 random starts each in [-3, 3]^N, minimised as the
// project does (maximising -f, end criterion 0.01, accuracy 0.01, the
// parameter test on): a search that says it ended at an optimum ends at a
// local minimum to within the accuracy, judged by the lowest point on the
// circle of one accuracy around its end and the walk from there: the walk
// takes at most three steps or falls by no more than the end criterion.
// Every run says how it ended; one that did not end at a checked optimum
// (at a limit of its method) says so. The project's check costs a few
// objective calls per parameter at each end checked.
TEST(MethodFamily, AnEndSaidToBeAnOptimumIsALocalMinimum) {
  struct TValley {
    const char* Name;
    size_t N;
    TFunc F;
    int32_t Starts;
  };
  const std::vector<TValley> Valleys = {
      {"Rosenbrock", 2, Rosenbrock, 50},
      {"Rosenbrock in five parameters", 5, RosenbrockN, 20},
      {"banana 50 (y + x^2 / 2 - 1)^2", 2, Banana, 10},
      {"Rosenbrock turned by 30 degrees", 2, TurnedRosenbrock, 10},
      {"valley along the circle of radius 2", 2, RingValley, 10},
      {"narrow straight valley across the axes", 2, SlantValley, 10},
  };
  const double Accuracy = 0.01;
  struct TCount {
    int32_t Runs = 0, SaidOptimum = 0, OnASlope = 0, AtALimit = 0, Unconfirmed = 0;
    int64_t CheckCalls = 0, Checks = 0;
  };
  std::map<std::string, TCount> Counts;
  for (const TValley& V : Valleys)
    for (TMethod Method : {HookeJeeves, NelderMead, Complex, Powell}) {
      TCount& C = Counts[std::string(V.Name) + ", " + MethodNames[Method]];
      const TRestrictionArray Bounds = Box(V.N, -3, 3);
      const TOptDoubleArray Steps(V.N, Accuracy);
      int32_t Run = 0;
      for (const TOptDoubleArray& Start : RandomStarts(V.N, V.Starts, 12345u + uint32_t(V.N))) {
        SCOPED_TRACE(std::string(V.Name) + ", " + MethodNames[Method] + ", start " +
                     std::to_string(Run));
        const TProblem Pr{V.Name, Start, Bounds, V.F};
        TRun R = RunSearch(Pr, Method, 1000 + Run++, true, Bounds, Steps);
        TCustomOptimizationMethod& M = *R.M;
        ASSERT_FALSE(R.Runaway);
        ++C.Runs;
        const TOptDoubleArray P = M.BestPoint();
        ASSERT_EQ(P.size(), V.N);
        EXPECT_DOUBLE_EQ(M.BestValue(), -V.F(P));
        EXPECT_NE(M.SearchEnd, TCustomOptimizationMethod::seNone);
        EXPECT_NE(M.SearchEnd, TCustomOptimizationMethod::seStopped);
        C.CheckCalls += M.CheckEvaluations;
        C.Checks += M.CheckCount;
        if (M.SearchEnd == TCustomOptimizationMethod::seUnconfirmed) ++C.Unconfirmed;
        if (M.SearchEnd != TCustomOptimizationMethod::seOptimum) {
          ++C.AtALimit;
          continue;
        }
        ++C.SaidOptimum;
        int32_t Walk = 0;
        const double Fall = DescentFall(V.F, P, Accuracy, -3, 3, Walk);
        if (Walk > 3 && Fall > ProjectEndCriterion) {
          ++C.OnASlope;
          std::string End;
          for (double x : P) End += " " + std::to_string(x);
          ADD_FAILURE() << "said to be an optimum at" << End << ", f = " << V.F(P)
                        << ", where the walk falls " << Fall << " in " << Walk << " steps";
        }
      }
    }
  for (const auto& [Name, C] : Counts) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(C.OnASlope, 0) << "of " << C.SaidOptimum << " ends said to be optima";
    EXPECT_EQ(C.Unconfirmed, 0);
    // Most runs end at a checked optimum, but for the complex in five
    // parameters, which runs out of its 500 iterations on most starts and
    // says so; the check costs a few calls per parameter at each end.
    if (Name != "Rosenbrock in five parameters, complex") {
      EXPECT_GE(C.SaidOptimum, C.Runs * 9 / 10) << C.AtALimit << " at a limit";
    }
    if (C.Checks > 0) {
      const size_t N = Name.find("five") != std::string::npos ? 5 : 2;
      EXPECT_LE(double(C.CheckCalls) / double(C.Checks), 30.0 * double(N))
          << C.CheckCalls << " calls in " << C.Checks << " checks";
    }
    std::printf("%-60s runs %3d optimum %3d limit %3d, check calls %.1f per check\n", Name.c_str(),
                C.Runs, C.SaidOptimum, C.AtALimit,
                C.Checks > 0 ? double(C.CheckCalls) / double(C.Checks) : 0.0);
  }
}

// With the parameter test off the simplex methods end by the values'
// agreement alone, on Rosenbrock's valley in every run: that stop rule
// stands, and every such end is reported as not confirmed.
TEST(MethodFamily, WithoutTheParameterTestTheSimplexEndsAreNotConfirmed) {
  const TRestrictionArray Bounds = Box(2, -3, 3);
  const TOptDoubleArray Steps(2, 0.01);
  for (TMethod Method : {NelderMead, Complex}) {
    int32_t Run = 0;
    for (const TOptDoubleArray& Start : RandomStarts(2, 50, 12347u)) {
      SCOPED_TRACE(std::string(MethodNames[Method]) + ", start " + std::to_string(Run));
      auto M = MakeMethod(Method, Start, Steps, Bounds, 1000 + Run++);
      dynamic_cast<TNelderMeadMethod&>(*M).UseParameterCoincidence = false;
      M->Mode = 1;
      M->OnEvaluate = [](const TOptDoubleArray& X, double& V) { V = -Rosenbrock(X); };
      M->Execute();
      EXPECT_TRUE(M->SearchEnd == TCustomOptimizationMethod::seUnconfirmed ||
                  M->SearchEnd == TCustomOptimizationMethod::seIterationLimit)
          << int(M->SearchEnd);
      EXPECT_EQ(M->CheckCount, 0);
    }
  }
}

// Functions without an optimum in reach: unbounded below, undefined
// everywhere, noise, stairs. Every search ends, with no more trial points
// (and recorded points) than the trial limit and a few of a last iteration.
TEST(MethodFamily, EveryRunEndsWhateverTheFunction) {
  uint32_t Noise = 1;
  const std::vector<TProblem> Hostile = {
      {"-x^2 - y^2 without bounds",
       {0.1, 0.2},
       {},
       [](const TOptDoubleArray& X) { return -X[0] * X[0] - X[1] * X[1]; }},
      {"-x - y without bounds",
       {0.1, 0.2},
       {},
       [](const TOptDoubleArray& X) { return -X[0] - X[1]; }},
      {"undefined everywhere", {0.1, 0.2}, {}, [](const TOptDoubleArray&) { return std::nan(""); }},
      {"noise",
       {0.1, 0.2},
       {},
       [&Noise](const TOptDoubleArray&) {
         Noise = Noise * 1103515245u + 12345u;
         return double(Noise % 1000) / 1000;
       }},
      {"stairs",
       {0.1, 0.2},
       {},
       [](const TOptDoubleArray& X) { return std::floor(3 * X[0]) + std::floor(7 * X[1]); }},
      {"one parameter, -x^2 without bounds",
       {0.1},
       {},
       [](const TOptDoubleArray& X) { return -X[0] * X[0]; }},
      {"one parameter, undefined", {0.1}, {}, [](const TOptDoubleArray&) { return std::nan(""); }},
  };
  for (const TProblem& Pr : Hostile)
    for (double Accuracy : {1e-2, 1e-3})
      for (TMethod Method : {HookeJeeves, NelderMead, Complex, Powell}) {
        SCOPED_TRACE(std::string(Pr.Name) + ", " + MethodNames[Method] + ", accuracy " +
                     std::to_string(Accuracy));
        const size_t N = Pr.Start.size();
        const TRestrictionArray Bounds = Method == Complex ? Box(N, -5, 5) : TRestrictionArray(N);
        const TOptDoubleArray Steps(N, Accuracy);
        for (bool Maximise : {false, true}) {
          TRun R = RunSearch(Pr, Method, 1, Maximise, Bounds, Steps);
          TCustomOptimizationMethod& M = *R.M;
          ASSERT_FALSE(R.Runaway);
          EXPECT_FALSE(M.Stopped);
          EXPECT_LE(M.TrialCount, M.TrialLimit + 2 * int32_t(N) + 4);
          EXPECT_LE(M.Points.size(), size_t(M.TrialLimit) + 2 * N + 4);
          EXPECT_EQ(M.BestPoint().size(), N);
        }
      }
}

// A search whose objective gives no valid value at any point it asks for
// (the penalty, as a project answers a point it cannot evaluate, or a value
// that is not a number) has failed, whatever its own stop rule says: every
// method, with one parameter (Powell's line search alone) and two,
// minimising and maximising. One valid value, even at the start only, is a
// result.
TEST(MethodFamily, ASearchWithoutOneValidValueFails) {
  struct TObjective {
    const char* Name;
    std::function<double(const TOptDoubleArray&, int32_t Call, bool Maximise)> F;
    bool Fails;
  };
  const TObjective Objectives[] = {
      {"the penalty everywhere",
       [](const TOptDoubleArray&, int32_t, bool Max) { return Max ? -1e20 : 1e20; }, true},
      {"not a number everywhere",
       [](const TOptDoubleArray&, int32_t, bool) { return std::nan(""); }, true},
      {"valid at the start only",
       [](const TOptDoubleArray& X, int32_t Call, bool Max) {
         const double F = X[0] * X[0];
         return Call == 0 ? (Max ? -F : F) : (Max ? -1e20 : 1e20);
       },
       false},
  };
  for (const TObjective& O : Objectives)
    for (size_t N : {size_t(1), size_t(2)})
      for (TMethod Method : {HookeJeeves, NelderMead, Complex, Powell})
        for (bool Maximise : {false, true}) {
          SCOPED_TRACE(std::string(O.Name) + ", " + MethodNames[Method] + ", " + std::to_string(N) +
                       " parameters" + (Maximise ? ", maximising" : ""));
          const TOptDoubleArray Start(N, 0.5);
          const TOptDoubleArray Steps(N, 0.01);
          const TRestrictionArray Bounds = Box(N, -5, 5);  // the method keeps a reference
          auto M = MakeMethod(Method, Start, Steps, Bounds, 7);
          M->Mode = Maximise ? 1 : 0;
          int32_t Calls = 0;
          M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
            V = O.F(X, Calls++, Maximise);
            if (Calls >= Runaway) M->Stop();
          };
          M->Execute();
          ASSERT_LT(Calls, Runaway);
          EXPECT_GT(M->EvaluationCount, 0);
          if (O.Fails) {
            EXPECT_EQ(M->SearchEnd, TCustomOptimizationMethod::seNoValidValue) << int(M->SearchEnd);
            EXPECT_EQ(M->ValidEvaluationCount, 0);
          } else {
            EXPECT_NE(M->SearchEnd, TCustomOptimizationMethod::seNoValidValue);
            EXPECT_GE(M->ValidEvaluationCount, 1);
          }
        }
}

// Wood's function has a saddle at (-0.968, 0.947, -0.970, 0.951), f =
// 7.877, that falls along one direction only (curvatures -0.12, 30.8, 881
// and 928): a step of 0.001 along it gains 6e-8 only, less than the fall
// a check used to ask of a step whatever the accuracy. At the accuracy
// 0.001 no search of the project calls it a checked optimum, started far
// from it or right beside it, but where the table of exceptions says why.
TEST(MethodFamily, WoodsSaddleIsNoCheckedOptimum) {
  struct TException {
    TMethod Method;
    double Start0;
    const char* Why;
  };
  const TException Exceptions[] = {
      {Powell, -1.2,
       "Powell's cycles end 0.0016 from the saddle, where the quadratic of the neighbours one "
       "accuracy away (its mixed curvatures taken from one corner) shows no falling direction"},
  };
  std::map<const TException*, int32_t> Used;
  const TOptDoubleArray Saddle{-0.967974, 0.947139, -0.969516, 0.951248};
  const TOptDoubleArray Starts[] = {
      {-3, -1, -3, -1}, {-1.2, 1, -1.2, 1}, {-1, 1, -1, 1}, {-0.97, 0.95, -0.97, 0.95}};
  const double Accuracy = 1e-3;
  for (const TOptDoubleArray& Start : Starts)
    for (TMethod Method : {HookeJeeves, NelderMead, Complex, Powell}) {
      std::string From;
      for (double x : Start) From += " " + std::to_string(x);
      SCOPED_TRACE(std::string(MethodNames[Method]) + " from" + From);
      const TProblem Pr{"Wood", Start, {}, Wood};
      const TRestrictionArray Bounds = Method == Complex ? Box(4, -5, 5) : TRestrictionArray(4);
      TRun R = RunSearch(Pr, Method, 4000000, true, Bounds, TOptDoubleArray(4, Accuracy));
      ASSERT_FALSE(R.Runaway);
      const TOptDoubleArray P = R.M->BestPoint();
      double Off = 0;
      for (size_t i = 0; i < 4; ++i) Off = std::max(Off, std::fabs(P[i] - Saddle[i]));
      const TException* Ex = nullptr;
      for (const TException& E : Exceptions)
        if (E.Method == Method && E.Start0 == Start[0]) Ex = &E;
      const bool AtTheSaddle =
          R.M->SearchEnd == TCustomOptimizationMethod::seOptimum && !(Off > 0.05);
      if (Ex == nullptr) {
        EXPECT_FALSE(AtTheSaddle) << "the saddle called an optimum, f = " << Wood(P);
      } else if (AtTheSaddle) {
        ++Used[Ex];
      }
    }
  for (const TException& E : Exceptions) EXPECT_GT(Used[&E], 0) << E.Why;
}

}  // namespace
}  // namespace method_family
