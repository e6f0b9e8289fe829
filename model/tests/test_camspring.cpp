#include <cmath>

#include "model/CamSpring.h"
#include "model/tests/ModelTestSupport.h"

namespace {

class CamSpringTest : public ModelElementTest {};

void ExpectMatrix(const TMatrix3& M, std::initializer_list<double> Rows, double Tol = 1e-12) {
  int K = 0;
  for (double X : Rows) {
    EXPECT_NEAR(M[K], X, Tol) << "element " << K;
    ++K;
  }
}

// The axial rate of a coil spring of round wire, G d^4 / (8 n D^3) with the
// shear modulus G = E / (2 (1 + mu)) and the coil diameter D = 2 R.
double CoilRate(double E, double Mu, double d, double n, double R) {
  const double G = E / (2 * (1 + Mu));
  const double D = 2 * R;
  return G * std::pow(d, 4) / (8 * n * D * D * D);
}

TEST_F(CamSpringTest, BarRatesMatchTheCoilSpringFormula) {
  struct Case {
    double E, Mu, d, n, R;
  } Cases[] = {
      {2e11, 0.3, 0.01, 10, 0.05}, {2.1e11, 0.28, 0.02, 6.5, 0.08}, {7e10, 0.33, 0.004, 12, 0.01}};
  for (const Case& C : Cases) {
    const TSpringRates S = SpringBarRates(C.E, C.Mu, C.d, C.n, C.R, 0.3, 0, 0);
    const double cl = CoilRate(C.E, C.Mu, C.d, C.n, C.R);
    EXPECT_NEAR(S.cl, cl, cl * 1e-12);
    EXPECT_DOUBLE_EQ(S.H, 0.3);  // no static force: the height stays
    // Lateral and bending rates of the loaded height.
    const double q = S.H * S.H / (C.R * C.R);
    const double cs = 24 * cl * (1 + C.Mu) / ((2 + C.Mu) * q + 12);
    EXPECT_NEAR(S.cs, cs, cs * 1e-12);
    EXPECT_NEAR(S.cphi, (S.H * S.H / 3 + C.R * C.R / (2 + C.Mu)) * cs, cs * 1e-12);
  }
  // The worked value: about 9615.38 N/m.
  EXPECT_NEAR(SpringBarRates(2e11, 0.3, 0.01, 10, 0.05, 1, 0, 0).cl, 9615.3846, 1e-3);
}

TEST_F(CamSpringTest, BarRatesDefaultsLoadAndDegenerateValues) {
  // Zero radius, diameter and coil number stand for 0.15, 0.01 and 5.
  EXPECT_NEAR(SpringBarRates(2e11, 0.3, 0, 0, 0, 1, 0, 0).cl, CoilRate(2e11, 0.3, 0.01, 5, 0.15),
              1e-9);
  // A static force along the axis lengthens the height by e / cl.
  const TSpringRates S = SpringBarRates(2e11, 0.3, 0.01, 10, 0.05, 0.2, 961.53846153846, 0);
  EXPECT_NEAR(S.H, 0.3, 1e-9);
  // A modulus of 0 gives no rate: cs 0 and cphi keeps what it had.
  const TSpringRates Z = SpringBarRates(0, 0.3, 0.01, 10, 0.05, 0.2, 0, 7.5);
  EXPECT_EQ(Z.cl, 0);
  EXPECT_EQ(Z.cs, 0);
  EXPECT_EQ(Z.cphi, 7.5);
  // A Poisson ratio of -1 would divide by zero: no infinite rate comes out.
  const TSpringRates M = SpringBarRates(2e11, -1, 0.01, 10, 0.05, 0.2, 0, 3);
  EXPECT_TRUE(std::isfinite(M.cl) && std::isfinite(M.cs) && std::isfinite(M.cphi));
  EXPECT_EQ(M.cl, 0);
  EXPECT_EQ(M.cphi, 3);
}

TEST_F(CamSpringTest, CamAngleBuildsTheProfileFrame) {
  TCamForce Cam(nullptr);
  Cam.E1 = {1, 0, 0};
  Cam.SetAngle(0);
  ExpectMatrix(Cam.Rotation, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  Cam.SetAngle(90);  // about X by 90 degrees
  ExpectMatrix(Cam.Rotation, {1, 0, 0, 0, 0, -1, 0, 1, 0});
  Cam.E1 = {-1, 0, 0};  // pointing back: half a turn about Y
  Cam.SetAngle(0);
  ExpectMatrix(Cam.Rotation, {-1, 0, 0, 0, 1, 0, 0, 0, -1});
  // A general axis: the first column is E1 normalised, and the frame turns
  // about it by the angle.
  Cam.E1 = {1, 2, 2};
  Cam.SetAngle(0);
  TMatrix3 R0 = Cam.Rotation;
  Cam.SetAngle(30);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(Cam.Rotation(i, 1), Cam.E1.Comp(i) / 3, 1e-12);
    EXPECT_NEAR(R0(i, 1), Cam.E1.Comp(i) / 3, 1e-12);
  }
  // Second axis turned by 30 degrees about E1 within the plane of axes 2, 3.
  double c = 0;
  for (int i = 1; i <= 3; ++i) c += R0(i, 2) * Cam.Rotation(i, 2);
  EXPECT_NEAR(c, std::cos(M_PI / 6), 1e-12);
  double det = 0;
  const TMatrix3& M = Cam.Rotation;
  det = M(1, 1) * (M(2, 2) * M(3, 3) - M(2, 3) * M(3, 2)) -
        M(1, 2) * (M(2, 1) * M(3, 3) - M(2, 3) * M(3, 1)) +
        M(1, 3) * (M(2, 1) * M(3, 2) - M(2, 2) * M(3, 1));
  EXPECT_NEAR(det, 1, 1e-12);
}

TEST_F(CamSpringTest, CamKeysRoundTrip) {
  TElemTestModel Model;
  Model.Set("r0", "0.02");
  TCamForce Cam(&Model);
  Cam.SetContact(CamContact::Plane);
  Cam.E1 = {0, 1, 0};
  Cam.E2 = {0, 0, 2};
  Cam.SetRollerRadius("r0*2");
  EXPECT_DOUBLE_EQ(Cam.RollerRadiusValue, 0.04);
  Cam.ffr = "0.1";
  Cam.cstiff = "2e6";
  Cam.SetAngle(45);
  Cam.Unilateral = false;
  Cam.GoFromBody = false;
  TStrings Lines;
  Cam.Save(Lines);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], "    contact=plane; e1y= 1.; e2z= 2.; ");

  // The block reader zeroes the vectors when it meets the type, so the
  // components left out read as 0.
  TCamForce Back(&Model);
  Back.E1 = Back.E2 = TVector3{0, 0, 0};
  TReadUtilRec Rec;
  TStrings In = Lines;
  In.push_back("with end;");
  LoadReadUtilRec(Rec, In);
  for (;;) {
    std::string S;
    if (ReadBlockKeyword(Rec, S) != 0) break;
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    ASSERT_TRUE(ReadCamKey(Back, Key, Value, Rec)) << Key;
    ASSERT_EQ(Rec.ErrorCode, 0) << Key;
  }
  TStrings Again;
  Back.Save(Again);
  EXPECT_EQ(Again, Lines);
  EXPECT_EQ(Back.Contact, CamContact::Plane);
  EXPECT_FALSE(Back.GoFromBody);
  EXPECT_FALSE(Back.Unilateral);
  EXPECT_DOUBLE_EQ(Back.RollerRadiusValue, 0.04);
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(Back.Rotation[K], Cam.Rotation[K], 1e-12);

  // Unknown contact values change nothing; unknown keys are not the cam's.
  Rec.ErrorCode = 0;
  EXPECT_TRUE(ReadCamKey(Back, "contact", "wheel", Rec));
  EXPECT_EQ(Back.Contact, CamContact::Plane);
  EXPECT_FALSE(ReadCamKey(Back, "iaxis", "1", Rec));
}

TEST_F(CamSpringTest, CamChecksAndRenaming) {
  TElemTestModel Model;
  TCamForce Cam(&Model);
  Cam.SetName("cam1");
  Cam.SetContact(CamContact::Plane);
  Cam.E2 = {0, 0, 0};
  Cam.GoFromBody = false;
  Cam.E1 = {0, 0, 0};
  TErrorLines Errors;
  Cam.Verify(Errors, "cam1", &Cam);
  // Plane without normal, own frame without axis, own profile empty.
  ASSERT_EQ(Errors.size(), 3u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": cam1 - " + LoadString(240));
  EXPECT_EQ(Errors[1].Text, Errors[0].Text);
  EXPECT_EQ(Errors[2].Text, LoadString(272) + ": cam1 - " + LoadString(211));
  Cam.ffr = "mu*2";
  Cam.SetRollerRadius("mu+r");
  EXPECT_EQ(Cam.ReplaceIdent("mu", "m2"), 2);
  EXPECT_EQ(Cam.ffr, "m2*2");
  EXPECT_EQ(Cam.RollerRadius, "m2+r");

  TCamForce Copy(&Model);
  Cam.SetAngle(30);
  Copy.ElAssign(&Cam, false);
  EXPECT_EQ(Copy.RollerRadius, "m2+r");
  EXPECT_EQ(Copy.Angle, 30);
  for (int K = 0; K < 9; ++K) EXPECT_EQ(Copy.Rotation[K], Cam.Rotation[K]);
}

}  // namespace

namespace {

// Reads the key statements of Lines into Cam as the block reader does after
// the type (vectors zeroed first); false at the first refused key.
bool ReadCamLines(TCamForce& Cam, TStrings Lines, TReadUtilRec& Rec) {
  Cam.E1 = Cam.E2 = TVector3{0, 0, 0};
  Lines.push_back("with end;");
  LoadReadUtilRec(Rec, Lines);
  for (;;) {
    std::string S;
    if (ReadBlockKeyword(Rec, S) != 0) return true;
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (!ReadCamKey(Cam, Key, Value, Rec) || Rec.ErrorCode != 0) return false;
  }
}

TEST_F(CamSpringTest, OwnProfileRoundTripsAndIsChecked) {
  TElemTestModel Model;
  TCamForce Cam(&Model);
  Cam.SetName("c");
  Cam.GoFromBody = false;
  ASSERT_TRUE(Cam.Profile->LoadFromString(
      "continuum closed\n0 0 L\n0.04 0 L\n0.04 0.03 edge C\n0 0.03 L\n0 0 L\n"));
  TErrorLines Errors;
  Cam.Verify(Errors, "c", &Cam);
  EXPECT_TRUE(Errors.empty());
  TStrings Lines;
  Cam.Save(Lines);
  ASSERT_GE(Lines.size(), 5u);
  EXPECT_EQ(Lines[2], "  profile={");
  EXPECT_EQ(Lines.back(), "  };");

  TCamForce Back(&Model);
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadCamLines(Back, Lines, Rec));
  EXPECT_FALSE(Back.GoFromBody);
  EXPECT_EQ(Back.Profile->Count(), Cam.Profile->Count());
  TStrings Again;
  Back.Save(Again);
  EXPECT_EQ(Again, Lines);

  // Two nodes enclose nothing: the own profile is refused by the check.
  TCamForce Thin(&Model);
  Thin.SetName("t");
  Thin.GoFromBody = false;
  ASSERT_TRUE(Thin.Profile->LoadFromString("continuum\n0 0 L\n1 0 L\n"));
  Errors.clear();
  Thin.Verify(Errors, "t", &Thin);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": t - " + LoadString(211));

  // A profile text that does not parse is error 3.
  TCamForce Bad(&Model);
  EXPECT_FALSE(ReadCamLines(Bad, {"  profile={ continuum 0 0 Q };"}, Rec));
  EXPECT_EQ(Rec.ErrorCode, 3);
}

}  // namespace
