// The Nelder-Mead simplex and the random complex: the textbook geometry of
// one iteration computed here, and searches on functions with known minima.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

#include "optimisation/methods/OptimizationMethod.h"
#include "platform/Beep.h"
#include "platform/Messages.h"

namespace {

using TFunc = std::function<double(const TOptDoubleArray&)>;

double Rosenbrock(const TOptDoubleArray& X) {
  return 100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2);
}

TOptDoubleArray Lin(double A, const TOptDoubleArray& P, double B, const TOptDoubleArray& Q) {
  return {A * P[0] + B * Q[0], A * P[1] + B * Q[1]};
}

void ExpectPoint(const TOptDoubleArray& P, const TOptDoubleArray& Q, double Tol = 1e-12) {
  ASSERT_EQ(P.size(), Q.size());
  for (size_t i = 0; i < P.size(); ++i) EXPECT_NEAR(P[i], Q[i], Tol) << "coordinate " << i;
}

// Start (0, 0), accuracy 0.1: the simplex (0, 0), (1, 0), (0, 1). Each case
// names the vertex that is worst, the step that must follow the reflection
// and the bounds; one iteration runs (a huge end criterion ends the search).
TEST(NelderMead, FirstIterationFollowsTheSimplexGeometry) {
  enum TStep { Expand, ExpandClamped, Reflect, Outside, Inside, OutsideShrink, InsideShrink };
  struct TCase {
    const char* Name;
    TFunc F;
    int Worst;
    TStep Step;
    double LowerY;  // bound of y, -1e9 for none
  };
  const TCase Cases[] = {
      {"expansion adopted", [](const TOptDoubleArray& X) { return X[0] + 2 * X[1]; }, 2, Expand,
       -1e9},
      {"expansion outside the bounds clamped onto the bound",
       [](const TOptDoubleArray& X) { return X[0] + 2 * X[1]; }, 2, ExpandClamped, -1.5},
      {"reflection",
       [](const TOptDoubleArray& X) { return std::pow(X[0] - 1, 2) + std::pow(X[1] + 0.5, 2); }, 2,
       Reflect, -1e9},
      {"outside contraction",
       [](const TOptDoubleArray& X) { return std::pow(X[0] - 0.5, 2) + std::pow(X[1] + 0.05, 2); },
       2, Outside, -1e9},
      {"outside contraction worse than the reflection: shrink toward the best",
       [](const TOptDoubleArray& X) {
         // A narrow bump of height 5 on the contraction point (0.75, -0.5).
         const double Bump = std::pow(X[0] - 0.75, 2) + std::pow(X[1] + 0.5, 2);
         return std::pow(X[0] - 0.5, 2) + std::pow(X[1] + 0.05, 2) + 5 * std::exp(-Bump / 0.01);
       },
       2, OutsideShrink, -1e9},
      {"inside contraction",
       [](const TOptDoubleArray& X) { return std::pow(X[0] - 0.3, 2) + std::pow(X[1] - 0.5, 2); },
       1, Inside, -1e9},
      {"inside contraction worse than the worst vertex: shrink toward the best",
       [](const TOptDoubleArray& X) {
         return std::pow(X[0] - 0.5, 2) - 2 * std::pow(X[1] - 0.45, 2);
       },
       1, InsideShrink, -1e9},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TOptDoubleArray Start{0, 0}, Steps{0.1, 0.1};
    TRestrictionArray R(2);
    if (Case.LowerY > -1e8) R[1] = {false, Case.LowerY, true, 0};
    auto M = TCustomOptimizationMethod::Create<TNelderMeadMethod>(&Start, Steps, R);
    const TOptDoubleMatrix V0 = {{0, 0}, {1, 0}, {0, 1}};
    ASSERT_EQ(M->Vertices.size(), 3u);
    for (size_t k = 0; k < 3; ++k) ExpectPoint(M->Vertices[k], V0[k]);
    M->EndCriterion = 1e300;
    M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) { V = Case.F(X); };
    M->Execute();

    const TOptDoubleArray& W = V0[size_t(Case.Worst)];
    TOptDoubleArray C{0, 0};
    for (int k = 0; k < 3; ++k)
      if (k != Case.Worst) C = Lin(1, C, 0.5, V0[size_t(k)]);
    const TOptDoubleArray Rf = Lin(2, C, -1, W);
    TOptDoubleMatrix Recorded = {C, Rf};
    TOptDoubleMatrix Final = V0;
    switch (Case.Step) {
      case Expand:
        Recorded.push_back(Lin(2, Rf, -1, C));
        Final[size_t(Case.Worst)] = Recorded.back();
        break;
      case ExpandClamped:
        // 2R - C = (1.5, -2): y clamped to its bound -1.5 and adopted.
        Recorded.push_back({1.5, -1.5});
        Final[size_t(Case.Worst)] = Recorded.back();
        break;
      case Reflect:
        Final[size_t(Case.Worst)] = Rf;
        break;
      case Outside:
        Recorded.push_back(Lin(1.5, C, -0.5, W));  // C + (C - W) / 2
        Final[size_t(Case.Worst)] = Recorded.back();
        break;
      case Inside:
        Recorded.push_back(Lin(0.5, C, 0.5, W));  // (C + W) / 2
        Final[size_t(Case.Worst)] = Recorded.back();
        break;
      case OutsideShrink: {
        const TOptDoubleArray K = Lin(1.5, C, -0.5, W);
        EXPECT_GT(Case.F(K), Case.F(Rf));
        Recorded.push_back(K);
        // The best vertex (0, 0), the first of two equal ones, stays; the
        // other two move halfway to it.
        Final = {{0, 0}, {0.5, 0}, {0, 0.5}};
        Recorded.push_back(Final[1]);
        Recorded.push_back(Final[2]);
        break;
      }
      case InsideShrink: {
        const TOptDoubleArray K = Lin(0.5, C, 0.5, W);
        EXPECT_GT(Case.F(K), Case.F(W));
        Recorded.push_back(K);
        // The best vertex (0, 1) stays; the other two move halfway to it.
        Final = {{0, 0.5}, {0.5, 0.5}, {0, 1}};
        Recorded.push_back(Final[0]);
        Recorded.push_back(Final[1]);
        break;
      }
    }
    ASSERT_EQ(M->Points.size(), 1 + Recorded.size());
    for (size_t k = 0; k < Recorded.size(); ++k) ExpectPoint(M->Points[1 + k], Recorded[k]);
    for (size_t k = 0; k < 3; ++k) {
      ExpectPoint(M->Vertices[k], Final[k]);
      EXPECT_DOUBLE_EQ(M->VertexValues[k], Case.F(Final[k]));
    }
    // Every trial point is inside the bounds and reaches the objective.
    EXPECT_EQ(size_t(M->EvaluationCount), 3 + Recorded.size());
    EXPECT_EQ(M->Values.size(), M->Points.size());
  }
}

TEST(NelderMead, SortIsStableInBothModes) {
  TOptDoubleArray Start{0, 0, 0}, Steps{1, 1, 1};
  TRestrictionArray R(3);
  auto M = TCustomOptimizationMethod::Create<TNelderMeadMethod>(&Start, Steps, R);
  M->VertexValues = {1, 0, 1, 0};
  TOptIntegerArray Order;
  M->SortVertices(Order);
  EXPECT_EQ(Order, (TOptIntegerArray{1, 3, 0, 2}));
  EXPECT_EQ(M->BestValue(), 0);
  ExpectPoint(M->BestPoint(), M->Vertices[1]);  // the lower index of the tie
  M->Mode = 1;
  M->SortVertices(Order);
  EXPECT_EQ(Order, (TOptIntegerArray{0, 2, 1, 3}));
  ExpectPoint(M->BestPoint(), M->Vertices[0]);
}

// One parameter: the simplex {s, s + 10a}. Equal values end the search after
// its first iteration when only the values are tested, however far apart the
// vertices; with the parameter test the simplex must shrink first.
TEST(NelderMead, AgreeingValuesAndParameterCoincidence) {
  TOptDoubleArray Start{2}, Steps{0.5};
  TRestrictionArray R(1);
  for (bool Coincidence : {false, true}) {
    SCOPED_TRACE(Coincidence);
    auto M = TCustomOptimizationMethod::Create<TNelderMeadMethod>(&Start, Steps, R);
    ASSERT_EQ(M->Vertices.size(), 2u);
    EXPECT_EQ(M->Vertices[1][0], 7);
    M->UseParameterCoincidence = Coincidence;
    M->OnEvaluate = [](const TOptDoubleArray&, double& V) { V = 4; };
    M->Execute();
    if (!Coincidence) {
      // Start, centroid, reflection, the contraction no better than the
      // worst vertex, and the shrink of the vertex 7 halfway to 2.
      EXPECT_EQ(M->Points.size(), 5u);
      EXPECT_EQ(M->Vertices[1][0], 4.5);
      EXPECT_GT(std::fabs(M->Vertices[0][0] - M->Vertices[1][0]), 1);
    } else {
      EXPECT_GT(M->Points.size(), 4u);
      EXPECT_LE(std::fabs(M->Vertices[0][0] - M->Vertices[1][0]), 2 * 0.5 * 2);
    }
  }
}

TEST(NelderMead, FindsKnownMinima) {
  struct TCase {
    const char* Name;
    TOptDoubleArray Start, Minimum;
    double Step, Tolerance;
    TFunc F;
  };
  const TCase Cases[] = {
      {"Rosenbrock", {-1.2, 1}, {1, 1}, 1e-4, 1e-2, Rosenbrock},
      {"convex quadratic in three variables",
       {0, 0, 0},
       {1.5, -2, 0.25},
       1e-3,
       2e-3,
       [](const TOptDoubleArray& X) {
         const double A = X[0] - 1.5, B = X[1] + 2, C = X[2] - 0.25;
         return A * A + 2 * B * B + 3 * C * C + A * B;
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOptDoubleArray Steps(C.Start.size(), C.Step);
    TRestrictionArray R(C.Start.size());
    auto M = CreateOptimizationMethod(1, C.Start, Steps, R);
    auto* NM = dynamic_cast<TNelderMeadMethod*>(M.get());
    ASSERT_NE(NM, nullptr);
    NM->UseParameterCoincidence = true;
    NM->EndCriterion = 1e-10;
    M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) { V = C.F(X); };
    M->Execute();
    const TOptDoubleArray P = M->BestPoint();
    for (size_t i = 0; i < P.size(); ++i) EXPECT_NEAR(P[i], C.Minimum[i], C.Tolerance) << i;
    EXPECT_EQ(size_t(M->EvaluationCount), C.Start.size() + M->Points.size());
    std::cout << C.Name << ": " << M->EvaluationCount << " evaluations\n";
  }
}

// An optimum on the bounds: f = (x - 3)^2 + (y - 2)^2 on [0, 2] x [0, 1] from
// (1, 0.5) has it in the corner (2, 1), f = 2; f = (x + 1)^2 + (y - 0.5)^2 on
// the bound x = 0. With the project's settings the trial points clamped to
// the box slide along its sides to it (scored as outside, they left a
// simplex that contracted away from the corner and stopped at (1.99993,
// 0.6886), f = 2.72).
TEST(NelderMead, ReachesAnOptimumOnTheBounds) {
  struct TCase {
    const char* Name;
    TOptDoubleArray Start, Optimum;
    TFunc F;
  };
  const TCase Cases[] = {
      {"corner",
       {1, 0.5},
       {2, 1},
       [](const TOptDoubleArray& X) { return std::pow(X[0] - 3, 2) + std::pow(X[1] - 2, 2); }},
      {"one bound",
       {1.5, 0.2},
       {0, 0.5},
       [](const TOptDoubleArray& X) { return std::pow(X[0] + 1, 2) + std::pow(X[1] - 0.5, 2); }},
  };
  for (const TCase& C : Cases)
    for (double A : {1e-4, 1e-3}) {
      SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(A));
      TOptDoubleArray Steps{A, A};
      TRestrictionArray R{{false, 0, false, 2}, {false, 0, false, 1}};
      auto M = CreateOptimizationMethod(1, C.Start, Steps, R);
      auto* NM = dynamic_cast<TNelderMeadMethod*>(M.get());
      ASSERT_NE(NM, nullptr);
      NM->UseParameterCoincidence = true;
      M->EndCriterion = double(0.01f);
      M->Mode = 1;
      bool Outside = false;
      M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
        Outside = Outside || !M->PointInBounds(X);
        V = -C.F(X);
      };
      M->Execute();
      EXPECT_FALSE(Outside);
      EXPECT_NEAR(M->BestPoint()[0], C.Optimum[0], 5 * A);
      EXPECT_NEAR(M->BestPoint()[1], C.Optimum[1], 5 * A);
      EXPECT_NEAR(M->BestValue(), -C.F(C.Optimum), 1e-4);
    }
}

// The generator written again: state * 134775813 + 1 modulo 2^32.
TEST(Complex, RandomComplexFromTheSeed) {
  TOptDoubleArray Start{1, 1}, Steps{0.01, 0.01};
  TRestrictionArray R{{false, -2, false, 3}, {false, 10, false, 14}};
  auto M = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, R, 0, 12345);
  ASSERT_EQ(M->Vertices.size(), 4u);  // n + 2: the complex's own simplex
  EXPECT_EQ(M->Reflection, 1.3);
  EXPECT_EQ(M->Vertices[0], Start);
  uint32_t State = 12345;
  for (size_t k = 1; k < 4; ++k)
    for (size_t i = 0; i < 2; ++i) {
      State = State * 134775813u + 1u;
      const double Rnd = State / 4294967296.0;
      EXPECT_DOUBLE_EQ(M->Vertices[k][i], M->LowerBounds[i] + Rnd * M->Ranges[i]);
    }

  // The project's factory makes the derived class with its own simplex; the
  // seed then comes from the clock.
  auto F = CreateOptimizationMethod(2, Start, Steps, R, 5);
  auto* C = dynamic_cast<TComplexMethod*>(F.get());
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->Vertices.size(), 5u);
  for (size_t k = 1; k < 5; ++k) EXPECT_TRUE(C->PointInBounds(C->Vertices[k])) << k;
  auto N = CreateOptimizationMethod(1, Start, Steps, R);
  auto* NM = dynamic_cast<TNelderMeadMethod*>(N.get());
  ASSERT_NE(NM, nullptr);
  EXPECT_EQ(NM->Vertices, (TOptDoubleMatrix{{1, 1}, {1.1, 1}, {1, 1.1}}));
}

TEST(Complex, ConstrainedQuadraticForFixedSeeds) {
  TOptDoubleArray Start{1, 1}, Steps{1e-3, 1e-3};
  TRestrictionArray R{{false, 0, false, 2}, {false, 0, false, 4}};
  for (int64_t Seed : {1, 777, 4000000}) {
    SCOPED_TRACE(Seed);
    auto M = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, R, 0, Seed);
    M->UseParameterCoincidence = true;
    bool Outside = false;
    M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
      Outside = Outside || !M->PointInBounds(X);
      V = std::pow(X[0] - 3, 2) + std::pow(X[1] - 2, 2);
    };
    M->Execute();
    EXPECT_FALSE(Outside);
    for (const TOptDoubleArray& P : M->Points) EXPECT_TRUE(M->PointInBounds(P));
    const TOptDoubleArray P = M->BestPoint();
    EXPECT_NEAR(P[0], 2, 0.02);
    EXPECT_NEAR(P[1], 2, 0.02);
    EXPECT_LT(M->IterationCount, 500);
    std::cout << "seed " << Seed << ": " << M->EvaluationCount << " evaluations\n";

    // The same seed repeats the search.
    auto Again = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, R, 0, Seed);
    Again->UseParameterCoincidence = true;
    Again->OnEvaluate = [](const TOptDoubleArray& X, double& V) {
      V = std::pow(X[0] - 3, 2) + std::pow(X[1] - 2, 2);
    };
    Again->Execute();
    EXPECT_EQ(Again->Points, M->Points);
  }
}

// The retry halfway to the centroid no better than the worst point: the
// complex shrinks halfway toward its best point instead of taking the retry.
// The trial limit ends the search after that one iteration.
TEST(Complex, RetryWorseThanTheWorstShrinksTheComplex) {
  TOptDoubleArray Start{0, 0}, Steps{1e-3, 1e-3};
  TRestrictionArray R{{false, -1, false, 2}, {false, -1, false, 2}};
  auto M = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, R, 4, 1);
  M->Vertices = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  M->TrialLimit = 4 + 2 + 3;
  // A step of 10 where both coordinates are negative.
  M->OnEvaluate = [](const TOptDoubleArray& X, double& V) {
    V = X[0] * X[0] + X[1] * X[1] + (X[0] < 0 && X[1] < 0 ? 10 : 0);
  };
  M->Execute();
  // Centroid (1/3, 1/3) of the three better points; the reflection of (1, 1)
  // by 1.3 is (-8/15, -8/15), the retry halfway back (-0.1, -0.1).
  ASSERT_EQ(M->Points.size(), 1u + 2 + 3);
  ExpectPoint(M->Points[1], {-8.0 / 15, -8.0 / 15});
  ExpectPoint(M->Points[2], {-0.1, -0.1});
  const TOptDoubleMatrix Shrunk = {{0, 0}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}};
  for (size_t k = 0; k < 4; ++k) ExpectPoint(M->Vertices[k], Shrunk[k]);
  EXPECT_EQ(M->VertexValues[3], 0.5);
}

// A start point outside the bounds scores the penalty and is the first
// vertex replaced.
TEST(Complex, StartOutsideTheBoundsIsReplacedFirst) {
  TOptDoubleArray Start{5, 5}, Steps{1e-3, 1e-3};
  TRestrictionArray R{{false, 0, false, 2}, {false, 0, false, 4}};
  auto M = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, R, 0, 99);
  std::vector<int32_t> Replaced;
  M->OnNewPoint = [&](const TOptDoubleArray&, double) { Replaced.push_back(M->Order.back()); };
  M->OnEvaluate = [](const TOptDoubleArray& X, double& V) { V = X[0] * X[0] + X[1] * X[1]; };
  M->Execute();
  ASSERT_FALSE(Replaced.empty());
  EXPECT_EQ(Replaced[0], 0);
  EXPECT_EQ(M->Values[0], 1e20);
  EXPECT_TRUE(M->PointInBounds(M->Vertices[0]));
}

// A start point far outside the bounds stays in the centroid while another
// vertex scores the same worst value (a failed evaluation): the halving
// toward that centroid can never reach the bounds, so the point is clamped
// after 60 halvings and the search goes on inside the bounds.
TEST(Complex, CentroidOutsideTheBoundsEndsTheHalving) {
  TOptDoubleArray Start{50, 50}, Steps{1e-3, 1e-3};
  TRestrictionArray R{{false, 0, false, 2}, {false, 0, false, 4}};
  auto M = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, R, 0, 31);
  TOptDoubleMatrix Seen;
  M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
    Seen.push_back(X);
    V = Seen.size() == 1 ? 1e20 : std::pow(X[0] - 1, 2) + std::pow(X[1] - 1, 2);
  };
  M->Execute();
  ASSERT_GT(Seen.size(), 3u);
  // The first searched point: clamped onto the upper bounds of the box.
  EXPECT_TRUE(Seen[3][0] == 2 || Seen[3][1] == 4);
  for (const TOptDoubleArray& P : Seen) EXPECT_TRUE(M->PointInBounds(P));
  EXPECT_LE(M->IterationCount, 501);
}

// A search that never converges ends at the 501st count, with one beep
// through the hook; in silent mode the beep does nothing.
TEST(Complex, GivesUpAfterFiveHundredIterations) {
  TOptDoubleArray Start{1, 1}, Steps{1e-3, 1e-3};
  TRestrictionArray R{{false, 0, false, 2}, {false, 0, false, 4}};
  int Beeps = 0;
  SetBeepHook([&] { ++Beeps; });
  auto M = TCustomOptimizationMethod::Create<TComplexMethod>(&Start, Steps, R, 0, 5);
  M->EndCriterion = -1;
  M->OnEvaluate = [](const TOptDoubleArray& X, double& V) { V = X[0] + X[1]; };
  M->Execute();
  EXPECT_EQ(M->IterationCount, 501);
  EXPECT_EQ(Beeps, 1);
  SetSilentMessageBoxes(true);  // batch runs
  SystemBeep();
  SetSilentMessageBoxes(false);
  EXPECT_EQ(Beeps, 1);
  SetBeepHook(nullptr);
  SystemBeep();
  EXPECT_EQ(Beeps, 1);
}

// A zero or negative accuracy refuses the search of every method.
TEST(OptimizationMethods, RefuseAccuracyThatIsNotPositive) {
  TOptDoubleArray Start{1, 1};
  TRestrictionArray R(2);
  for (double Bad : {0.0, -1e-3, std::nan("")})
    for (int32_t Choice = 0; Choice < 4; ++Choice) {
      SCOPED_TRACE(Choice);
      TOptDoubleArray Steps{1e-3, Bad};
      auto M = CreateOptimizationMethod(Choice, Start, Steps, R, 4);
      int Calls = 0;
      M->OnEvaluate = [&](const TOptDoubleArray&, double& V) { V = 1, ++Calls; };
      M->Execute();
      EXPECT_TRUE(M->Stopped);
      EXPECT_FALSE(M->ErrorText.empty());
      EXPECT_EQ(Calls, 0);
    }
}

}  // namespace
