#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "railway/RWIrregularity.h"
#include "railway/tests/RailTestSupport.h"

using railtest::TTempFolder;

namespace {
std::vector<float> Constant(size_t N, float V) { return std::vector<float>(N, V); }
}  // namespace

// A sine of wavelength 20 m and amplitude 2 mm: past the fade-in the spline
// follows it within the smoothing of the cubic B-spline, (w h)^2 / 6 of the
// amplitude, and the derivative is that of the value.
TEST(TrackIrregularity, SineReadsBackThroughTheSpline) {
  TTempFolder T("sine");
  const double A = 0.002, W = 2 * std::numbers::pi / 20.0, H = 0.1;
  std::vector<float> V(1200);
  for (size_t K = 0; K < V.size(); ++K) V[K] = static_cast<float>(A * std::sin(W * H * K));
  TRWIrregularity I;
  ASSERT_TRUE(I.LoadFromFile(T.WriteFloats("sine.way", V)));
  ASSERT_EQ(I.Samples.size(), 1200u);
  const double Tol = A * (W * H) * (W * H) / 4 + 1e-9;
  for (double X = 35.0; X < 110.0; X += 0.0371) {
    double Val, D;
    I.ValueAt(X, Val, D);
    ASSERT_NEAR(Val, A * std::sin(W * X), Tol) << X;
    ASSERT_NEAR(D, A * W * std::cos(W * X), A * W * W * H) << X;
    double Vp, Vm, Dd;
    I.ValueAt(X + 1e-5, Vp, Dd);
    I.ValueAt(X - 1e-5, Vm, Dd);
    ASSERT_NEAR(D, (Vp - Vm) / 2e-5, 1e-9) << X;
  }
}

TEST(TrackIrregularity, FadeInAndTheLastSample) {
  TTempFolder T("fade");
  struct Case {
    size_t N;
  } Cases[] = {{1}, {99}, {299}, {400}};
  for (const auto& C : Cases) {
    TRWIrregularity I;
    ASSERT_TRUE(
        I.LoadFromFile(T.WriteFloats('c' + std::to_string(C.N) + ".way", Constant(C.N, 0.5f))));
    ASSERT_EQ(I.Samples.size(), C.N);
    for (size_t K = 0; K < C.N; ++K) {
      const size_t Num = K + 1;  // samples counted from 1
      double Expect = 0;
      if (Num == C.N || Num < 100)
        Expect = 0;
      else if (Num < 300)
        Expect = 0.5 * (Num - 99.0) / 200.0;
      else
        Expect = 0.5;
      ASSERT_NEAR(I.Samples[K], Expect, 1e-7) << C.N << " " << K;
    }
  }
  // At 0 and beyond the data the irregularity is zero.
  TRWIrregularity I;
  ASSERT_TRUE(I.LoadFromFile(T.WriteFloats("end.way", Constant(400, 0.5f))));
  double V, D;
  I.ValueAt(0, V, D);
  EXPECT_EQ(V, 0);
  I.ValueAt(39.8, V, D);
  EXPECT_EQ(V, 0);
  EXPECT_EQ(D, 0);
  I.ValueAt(35.0, V, D);
  EXPECT_NEAR(V, 0.5, 1e-7);
}

TEST(TrackIrregularity, ContinuousAcrossSampleBoundaries) {
  TTempFolder T("cont");
  std::vector<float> V(500);
  for (size_t K = 0; K < V.size(); ++K)
    V[K] = static_cast<float>(0.001 * std::sin(1.7 * K) + 0.0004 * std::cos(0.3 * K * K));
  TRWIrregularity I;
  ASSERT_TRUE(I.LoadFromFile(T.WriteFloats("rough.way", V)));
  for (int K = 3; K < 495; ++K) {
    // Both segments that meet at a sample (and at a half sample, where the
    // rounding of the segment number changes) give the same value.
    for (double U : {K * 1.0, K + 0.5}) {
      double V1, D1, V2, D2;
      I.ValueAt((U - 1e-9) * 0.1, V1, D1);
      I.ValueAt((U + 1e-9) * 0.1, V2, D2);
      ASSERT_NEAR(V1, V2, 1e-10) << U;
      ASSERT_NEAR(D1, D2, 1e-9) << U;
    }
  }
}

TEST(TrackIrregularity, RefusalsAndTheQuestionAboutLargeValues) {
  TTempFolder T("refuse");
  // 2.0 at sample 250 is faded to 1.51 m: asked, answered No in batch.
  std::vector<float> V = Constant(500, 0.0f);
  V[249] = 2.0f;
  TRWIrregularity I;
  MessageLog->clear();
  EXPECT_FALSE(I.LoadFromFile(T.WriteFloats("metre.way", V)));
  EXPECT_TRUE(I.FileName.empty());
  EXPECT_TRUE(I.Samples.empty());
  ASSERT_FALSE(MessageLog->empty());
  EXPECT_NE(MessageLog->back().find("metre.way"), std::string::npos);
  // A value the question lets pass loads.
  V[249] = 0;
  V[399] = 0.75f;
  EXPECT_TRUE(I.LoadFromFile(T.WriteFloats("late.way", V)));
  EXPECT_FLOAT_EQ(I.Samples[399], 0.75f);

  // The loaded name again: true, nothing reread.
  I.Samples[10] = 7.0f;
  EXPECT_TRUE(I.LoadFromFile(I.FileName));
  EXPECT_EQ(I.Samples[10], 7.0f);

  // An empty file: false, nothing kept, and a mended file of that name reads.
  const std::string Empty = T.WriteFloats("empty.way", {});
  EXPECT_FALSE(I.LoadFromFile(Empty));
  EXPECT_TRUE(I.FileName.empty());
  EXPECT_TRUE(I.Samples.empty());
  T.WriteFloats("empty.way", Constant(3, 0.1f));
  EXPECT_TRUE(I.LoadFromFile(Empty));
  EXPECT_EQ(I.Samples.size(), 3u);

  // Found nowhere: false, emptied, no message.
  MessageLog->clear();
  EXPECT_FALSE(I.LoadFromFile((T.Dir / "none.way").string()));
  EXPECT_TRUE(I.FileName.empty());
  EXPECT_TRUE(I.Samples.empty());
  EXPECT_TRUE(MessageLog->empty());

  // A folder of that name cannot be read as a file: error 39 or 40.
  std::filesystem::create_directories(T.Dir / "dir.way");
  EXPECT_FALSE(I.LoadFromFile((T.Dir / "dir.way").string()));
}

// A sample that is no finite number refuses the file as it is read, the
// message naming the file and the sample (counted from 1).
TEST(TrackIrregularity, SamplesThatAreNoNumbersRefuseTheFile) {
  TTempFolder T("nan");
  for (const float Bad : {std::nanf(""), INFINITY, -INFINITY}) {
    std::vector<float> V = Constant(500, 0.001f);
    V[349] = Bad;
    TRWIrregularity I;
    MessageLog->clear();
    EXPECT_FALSE(I.LoadFromFile(T.WriteFloats("bad.way", V)));
    EXPECT_TRUE(I.FileName.empty());
    EXPECT_TRUE(I.Samples.empty());
    ASSERT_EQ(MessageLog->size(), 1u);
    EXPECT_NE(MessageLog->front().find("bad.way"), std::string::npos) << MessageLog->front();
    EXPECT_NE(MessageLog->front().find(" 350 "), std::string::npos) << MessageLog->front();
  }
}

// Outside the samples the question covers (100 to 299, faded), a deviation
// of more than a metre refuses the file as it is read, the message naming
// the file, the sample (counted from 1) and its value: before the fade-in,
// past it and as the last sample; a metre itself and a large value that the
// fade-in brings below a metre load.
TEST(TrackIrregularity, DeviationsAboveAMetreOutsideTheQuestionRefuseTheFile) {
  TTempFolder T("bound");
  ASSERT_GT(LoadString(91900).size(), 10u);
  struct TCase {
    size_t Sample;  // counted from 1
    float Value;
    const char* Said;  // empty: the file loads
  } Cases[] = {
      {400, 1e30f, "1.00000002e+30"},
      {400, 2.0f, "2"},
      {1200, -1.5f, "-1.5"},
      {50, 3.0f, "3"},
      {1, -1.01f, "-1.00999999"},
      {500, 1.5f, "1.5"},
      {400, 1.0f, ""},
      {400, -1.0f, ""},
      {100, 150.0f, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Sample);
    SCOPED_TRACE(C.Value);
    std::vector<float> V = Constant(C.Sample == 500 ? 500 : 1200, 0.001f);
    V[C.Sample - 1] = C.Value;
    const std::string File = T.WriteFloats("s" + std::to_string(&C - Cases) + ".way", V);
    TRWIrregularity I;
    MessageLog->clear();
    if (!*C.Said) {
      EXPECT_TRUE(I.LoadFromFile(File));
      EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();
      continue;
    }
    EXPECT_FALSE(I.LoadFromFile(File));
    EXPECT_TRUE(I.FileName.empty());
    EXPECT_TRUE(I.Samples.empty());
    ASSERT_EQ(MessageLog->size(), 1u);
    EXPECT_NE(MessageLog->front().find(
                  FormatText(LoadString(91900), {File, std::to_string(C.Sample), C.Said})),
              std::string::npos)
        << MessageLog->front();
  }
}
