// Value actions writing into a model's identifiers, against hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/Identifiers.h"
#include "input/model_ext/ValueActions.h"
#include "model/Body.h"
#include "model/tests/ModelFileTestUtil.h"

namespace {

class ValueActionsTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    CreateGlobalBodies();
    ASSERT_TRUE(ReadText(&M, TextLines(R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear; size=1;
$ Bodies
with body1; name="b1";
  m=1; ixx=1; iyy=1; izz=1;
with end;
)")));
    // Every identifier starts at 7, a result that no action in these tests is expected to write,
    // so reading 7 later means it was left alone.
    for (const char* N : {"ux", "uy", "uz", "gamma_up", "beta_up", "k"})
      M.Identifiers->AddIdentifier(N, true, 7, true, "");
  }
  double Value(const std::string& Name) { return M.Identifiers->FindByName(Name)->GetValue(); }

  TVXSimpleObject M{nullptr};
};

TEST_F(ValueActionsTest, AxisAnglesTable) {
  const double H = M_PI / 2, Q = M_PI / 4;
  // Gamma is the arctangent of y/x and beta is minus the arcsine of z over the length: (1, 0, 1)
  // gives -asin(1/sqrt(2)) = -pi/4. With x = 0 and y nonzero, gamma is a right angle with the sign
  // of y; the zero vector gives two zeros.
  const struct {
    TVector3 D;
    double Gamma, Beta;
  } Cases[] = {
      {{-0.265, 0, 0}, 0, 0},  // along -x: arctan keeps gamma 0 (atan2 would give pi)
      {{1, 1, 0}, Q, 0},      {{1, -1, 0}, -Q, 0},
      {{0, 2, 0}, H, 0},      {{0, -2, 0}, -H, 0},  // d.x = 0
      {{0, 0, 3}, 0, -H},     {{0, 0, -1}, 0, H},   // vertical axes
      {{0, 0, 0}, 0, 0},      {{1, 0, 1}, 0, -Q},
  };
  for (auto& C : Cases) {
    // No case expects -1, so an output left unset shows up.
    double G = -1, B = -1;
    AxisAngles(C.D, G, B);
    EXPECT_NEAR(G, C.Gamma, 1e-12) << C.D.x << " " << C.D.y << " " << C.D.z;
    EXPECT_NEAR(B, C.Beta, 1e-12) << C.D.x << " " << C.D.y << " " << C.D.z;
  }
}

TEST_F(ValueActionsTest, JointAxisActionWritesBothAngles) {
  TJointAxisAction A(&M);
  A.Names = {"gamma_up", "beta_up"};
  A.Apply();  // no point source: nothing written
  EXPECT_EQ(Value("gamma_up"), 7);
  const TVector3 Pts[] = {{0.1325, 0.3, 0.1298}, {-0.1325, 0.3, 0.1298}, {0, 0, 0}, {1, 1, 1}};
  A.GetPoint = [&](int32_t i, TVector3& P) { P = Pts[i]; };
  A.FirstPoint = 0;
  A.SecondPoint = 1;
  A.Apply();
  EXPECT_NEAR(Value("gamma_up"), 0, 1e-12);
  EXPECT_NEAR(Value("beta_up"), 0, 1e-12);
  // The direction runs from the first point to the second, here (1, 1, 1). Swapping them would
  // flip the sign of beta but not of gamma.
  A.FirstPoint = 2;
  A.SecondPoint = 3;
  A.Apply();
  EXPECT_NEAR(Value("gamma_up"), M_PI / 4, 1e-12);
  EXPECT_NEAR(Value("beta_up"), -std::asin(1 / std::sqrt(3.0)), 1e-12);
}

TEST_F(ValueActionsTest, VectorActionCarriesThePointIntoTheBodyFrame) {
  TBody* B = M.FindBody("b1");
  // Model shifted by (1, 0, 0); body at (0, 1, 0) turned 90 degrees about z.
  M.Position = {1, 0, 0};
  B->Position = {0, 1, 0};
  B->Rotation = TMatrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
  TVectorAction A(&M);
  A.Names = {"ux", "uy", "uz"};
  A.Apply();  // no point source
  EXPECT_EQ(Value("ux"), 7);
  A.GetPoint = [](int32_t, TVector3& P) { P = {1, 1, 0}; };
  // For body 1 the point (1, 1, 0) becomes (2, 1, 0) with the model's shift, (2, 0, 0) from the
  // body's origin, and (0, -2, 0) in its turned axes. Numbers that match no body leave the point
  // as given; 5 comes after 1, so values left over from the body case would be noticed.
  const struct {
    int32_t BodyNumber;
    TVector3 Expected;
  } Cases[] = {{-1, {1, 1, 0}}, {0, {1, 1, 0}}, {1, {0, -2, 0}}, {5, {1, 1, 0}}};
  for (auto& C : Cases) {
    A.BodyNumber = C.BodyNumber;
    A.Apply();
    EXPECT_NEAR(Value("ux"), C.Expected.x, 1e-12) << C.BodyNumber;
    EXPECT_NEAR(Value("uy"), C.Expected.y, 1e-12) << C.BodyNumber;
    EXPECT_NEAR(Value("uz"), C.Expected.z, 1e-12) << C.BodyNumber;
  }

  // Only an x name: one identifier written, none created.
  const int32_t Count = M.Identifiers->Count();
  TVectorAction X(&M);
  X.Names = {"k", "", ""};
  X.GetPoint = [](int32_t, TVector3& P) { P = {5, 6, 7}; };
  X.Apply();
  EXPECT_EQ(Value("k"), 5);
  EXPECT_EQ(M.Identifiers->Count(), Count);
}

TEST_F(ValueActionsTest, ValueActionWritesOnlyWhatItHolds) {
  TValueAction A(&M);
  A.Names = {"ux", "uy", "missing"};
  A.Values = {1, 2, 3};
  A.Indices = {10, 20, 30};
  A.Apply();  // no value source: not even the held values
  EXPECT_EQ(Value("ux"), 7);
  // The source is asked with the entries of Indices, and its results take precedence over Values:
  // 10 * 0.5 = 5 and 20 * 0.5 = 10. The name without an identifier is skipped, not created.
  A.GetValue = [](int32_t i) { return i * 0.5; };
  A.Apply();
  EXPECT_EQ(Value("ux"), 5);
  EXPECT_EQ(Value("uy"), 10);
  EXPECT_EQ(M.Identifiers->FindByName("missing"), nullptr);

  TIdentAction Short(&M);  // fewer values than names
  Short.Names = {"uz", "k"};
  // Values pair with names by position: uz gets 4, while k has no partner and keeps its 7. Unlike
  // TValueAction, this action writes its held values without a source.
  Short.Values = {4};
  Short.Apply();
  EXPECT_EQ(Value("uz"), 4);
  EXPECT_EQ(Value("k"), 7);
}

}  // namespace
