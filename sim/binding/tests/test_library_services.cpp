// The services a model library calls back, on the double pendulum that
// vxinput generates and g++ builds: body kinematics against finite
// differences of the positions, loads that balance, and the refusal of bad
// numbers without any change of state.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/Globals.h"
#include "model/ForceLaws.h"
#include "modellib/CommonData.h"
#include "platform/Process.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;
using namespace simmath;
using namespace VxService;

namespace {

// The example generated once for the whole suite.
fs::path GeneratedFolder;

class LibraryServicesTest : public BindingTest {
 protected:
  static void SetUpTestSuite() {
    char Tmpl[] = "/tmp/vx_services_XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    GeneratedFolder = fs::path(Tmpl) / "synth_double_pendulum";
    fs::create_directories(GeneratedFolder);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "synth_double_pendulum" / "input.dat",
                  GeneratedFolder / "input.dat");
    const fs::path Bin = fs::path(VX_BUILD_ROOT) / "bin";
    const TProcessResult R =
        RunAndWait((Bin / "vxinput").string(),
                   {GeneratedFolder.string(), "/G", "/C", "/L1",
                    "/F" + (GeneratedFolder.parent_path() / "vxinput.log").string()},
                   {}, GeneratedFolder.parent_path() / "vxinput.out", 300000);
    ASSERT_TRUE(R.Ok());
    ASSERT_TRUE(fs::exists(GeneratedFolder / "VxTask.so"));
  }
  static void TearDownTestSuite() {
    std::error_code Ec;
    fs::remove_all(GeneratedFolder.parent_path(), Ec);
  }

  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
    ASSERT_TRUE(fs::exists(GeneratedFolder / "VxTask.so"));
    const fs::path F = Temp.Path / "dp";
    fs::copy(GeneratedFolder, F, fs::copy_options::recursive);
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    S = SimSubsystems[1].get();
    ASSERT_FALSE(S->NoLibrary);
    ASSERT_EQ(S->NState, 2);
    SetState({0.7, -0.4}, {1.3, 0.8}, {-2.1, 3.4});
  }

  // A new state: the bodies forget their cached kinematics.
  void SetState(const V3& q, const V3& v, const V3& a) {
    S->Coords = {q[0], q[1]};
    S->Velocities = {v[0], v[1]};
    S->PredictorCoords = S->Coords;
    S->PredictorVelocities = S->Velocities;
    S->Accelerations = {a[0], a[1]};
    S->PredAccelerations = S->Accelerations;
    // The library computes its body kinematics in the kinematics and force
    // passes, with the accelerations it is handed.
    *UserVars = UserVarsRec{};
    UserVars->APredVector = S->PredAccelerations.data();
    int32_t Isubs = 1;
    UserVars->KinemCalculation = 1;
    CallAllCalc(S->Coords.data(), S->Velocities.data(), Isubs, 0, 0);
    UserVars->KinemCalculation = 0;
    UserVars->ForcesCalculation = 1;
    CallAllCalc(S->Coords.data(), S->Velocities.data(), Isubs, 0, 0);
    *UserVars = UserVarsRec{};
    for (auto& B : S->Bodies) B->ResetBody();
  }
  void ClearLoads() {
    for (int k = 1; k <= 2; ++k)
      for (int i = 0; i < 3; ++i) S->BodyForce(k)[i] = S->BodyMoment(k)[i] = 0;
  }
  V3 Force(int k) { return {S->BodyForce(k)[0], S->BodyForce(k)[1], S->BodyForce(k)[2]}; }
  V3 Moment(int k) { return {S->BodyMoment(k)[0], S->BodyMoment(k)[1], S->BodyMoment(k)[2]}; }

  // d/dt of a quantity of the state along the motion, by central
  // differences over q (rate v) and over v (rate a).
  template <class F>
  V3 TimeDerivative(F Quantity, const V3& q, const V3& v, const V3& a) {
    const double h = 1e-5;
    V3 d{};
    for (int i = 0; i < 2; ++i)
      for (int Which = 0; Which < 2; ++Which) {
        V3 qp = q, qm = q, vp = v, vm = v;
        (Which == 0 ? qp : vp)[size_t(i)] += h;
        (Which == 0 ? qm : vm)[size_t(i)] -= h;
        SetState(qp, vp, a);
        const V3 P = Quantity();
        SetState(qm, vm, a);
        const V3 M = Quantity();
        const double Rate = Which == 0 ? v[size_t(i)] : a[size_t(i)];
        d = Add(d, Scale(Sub(P, M), Rate / (2 * h)));
      }
    SetState(q, v, a);
    return d;
  }

  static void ExpectNear(const V3& Got, const V3& Want, double Tol, const char* What) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(Got[i], Want[i], Tol) << What << " [" << i << "]";
  }

  TSimSubsystem* S = nullptr;
};

TEST_F(LibraryServicesTest, VelocitiesAndAccelerationsAreDerivativesOfThePositions) {
  const V3 q{0.7, -0.4}, v{1.3, 0.8}, a{-2.1, 3.4};
  const double Rho1[3] = {0.1, -0.2, 0.3}, Rho2[3] = {-0.05, 0.15, 0.25};
  for (int b = 1; b <= 2; ++b) {
    SCOPED_TRACE(b);
    auto Point = [&] {
      V3 r;
      GetPoint(b, 1, Rho2, r.data());
      return r;
    };
    V3 Vel;
    GetVel(b, 1, Rho2, Vel.data());
    ExpectNear(Vel, TimeDerivative(Point, q, v, a), 1e-7, "GetVel");
  }
  // The relative velocity seen by body 1: d/dt of the point in body-1 axes.
  {
    auto InBody1 = [&] {
      V3 r;
      GetRelCoord(1, 1, 2, 1, 1, 1, Rho1, Rho2, r.data());
      return r;
    };
    V3 w;
    GetRelVeloc(1, 1, 2, 1, 1, 1, Rho2, w.data());
    // GetRelCoord from body 1's point Rho1 moves with body 1: its derivative
    // in body-1 axes is the relative velocity of the point.
    ExpectNear(w, TimeDerivative(InBody1, q, v, a), 1e-7, "GetRelVeloc in body-1 axes");
    // And its derivative there is the relative acceleration.
    auto RelVel = [&] {
      V3 u;
      GetRelVeloc(1, 1, 2, 1, 1, 1, Rho2, u.data());
      return u;
    };
    V3 Acc;
    GetRelAcc(1, 1, 2, 1, 1, 1, Rho2, Acc.data());
    ExpectNear(Acc, TimeDerivative(RelVel, q, v, a), 1e-6, "GetRelAcc in body-1 axes");
  }
  // The rate of the distance of two points and its derivative.
  auto Distance = [&] {
    V3 r;
    GetRelCoord(1, 1, 2, 1, 0, 0, Rho1, Rho2, r.data());
    return V3{std::sqrt(Dot(r, r)), 0, 0};
  };
  V3 vp;
  double Rate = 0, Rate2 = 0;
  GetRelVelPoints(1, 1, 2, 1, 0, 0, Rho1, Rho2, vp.data(), &Rate);
  EXPECT_NEAR(Rate, TimeDerivative(Distance, q, v, a)[0], 1e-7);
  auto DistanceRate = [&] {
    V3 w;
    double s = 0;
    GetRelVelPoints(1, 1, 2, 1, 0, 0, Rho1, Rho2, w.data(), &s);
    return V3{s, 0, 0};
  };
  GetRelAccPoints(1, 1, 2, 1, 0, 0, Rho1, Rho2, vp.data(), &Rate2);
  EXPECT_NEAR(Rate2, TimeDerivative(DistanceRate, q, v, a)[0], 1e-6);
  // Angular velocity and acceleration of link 2 relative to link 1: the
  // hinge-2 rate about link 1's x axis.
  V3 w, e;
  GetRelVelAng(1, 1, 2, 1, 1, 1, w.data());
  GetRelAccAng(1, 1, 2, 1, 1, 1, e.data());
  ExpectNear(w, {v[1], 0, 0}, 1e-12, "GetRelVelAng");
  ExpectNear(e, {a[1], 0, 0}, 1e-12, "GetRelAccAng");
  EXPECT_EQ(RunCode, 0);
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(LibraryServicesTest, RelativeRotationAndReferenceAxes) {
  double k[3], Angle = 0;
  // A body with itself: no rotation.
  GetRelAng(2, 1, 2, 1, 0, 0, k, &Angle, 0);
  EXPECT_NEAR(Angle, 0, 1e-12);
  // Link 2 relative to link 1 is the hinge-2 angle about x.
  GetRelAng(1, 1, 2, 1, 1, 1, k, &Angle, 0);
  EXPECT_NEAR(Angle, 0.4, 1e-12);
  EXPECT_NEAR(std::fabs(k[0]), 0.4, 1e-12);
  EXPECT_NEAR(std::hypot(k[1], k[2]), 0, 1e-12);
  // With the reference = body 2 the vector comes back untransformed.
  double k2[3], Angle2 = 0;
  GetRelAng(1, 1, 2, 1, 2, 1, k2, &Angle2, 0);
  ExpectNear({k2[0], k2[1], k2[2]}, {k[0], k[1], k[2]}, 1e-15, "reference body 2");
  // The reference transformation: a vector in body-2 axes is A2 of the
  // inertial one.
  const double R1[3] = {0, 0, 0}, R2[3] = {0.2, 0.1, -0.3};
  V3 Inertial, InBody2;
  GetRelCoord(1, 1, 2, 1, 0, 0, R1, R2, Inertial.data());
  GetRelCoord(1, 1, 2, 1, 2, 1, R1, R2, InBody2.data());
  M3 A2;
  GetAi0(2, 1, A2.data());
  ExpectNear(InBody2, Mul(A2, Inertial), 1e-14, "reference axes");
  // The small-rotation angles of a body read its matrix.
  V3 Lin;
  GetLinAngle(2, 1, Lin.data());
  ExpectNear(Lin, {A2[5], -A2[2], A2[1]}, 0, "GetLinAngle");
  // Coordinates by kind.
  EXPECT_EQ(GetCoord(2, 1, 0), -0.4);
  EXPECT_EQ(GetCoord(1, 1, 1), 1.3);
  EXPECT_EQ(GetCoord(2, 1, 2), 3.4);
  EXPECT_EQ(GetCoord(1, 1, 3), 0.0);
  EXPECT_EQ(RunCode, 0);
}

TEST_F(LibraryServicesTest, LoadsBetweenTwoBodiesBalance) {
  const double Rho[3] = {0.1, 0.2, -0.15}, F[3] = {3, -1, 2}, M[3] = {0.5, 0.25, -1};
  for (int Frame : {0, 1, 2}) {
    SCOPED_TRACE(Frame);
    ClearLoads();
    ASSERT_EQ(AddForceToBodyAtPoint(1, 1, 2, 1, Rho, F, M, Frame), 0);
    // Resultant and moment about two points, in inertial axes.
    M3 A1, A2;
    GetAi0(1, 1, A1.data());
    GetAi0(2, 1, A2.data());
    const double Zero[3] = {0, 0, 0};
    V3 o1, o2;
    GetPoint(1, 1, Zero, o1.data());
    GetPoint(2, 1, Zero, o2.data());
    ExpectNear(Add(Force(1), Force(2)), {}, 1e-12, "resultant");
    for (const V3& P : {V3{}, V3{1.5, -2, 0.7}}) {
      const V3 Mo = Add(Add(MulT(A1, Moment(1)), Cross(Sub(o1, P), Force(1))),
                        Add(MulT(A2, Moment(2)), Cross(Sub(o2, P), Force(2))));
      ExpectNear(Mo, {}, 1e-12, "moment");
    }
    // The load on body 2 is F at the point (plus M).
    const V3 Fi = Frame == 0 ? MulT(A2, V3{F[0], F[1], F[2]}) : V3{F[0], F[1], F[2]};
    ExpectNear(Force(2), Fi, 1e-12, "force on body 2");
    if (Frame < 2) {
      const V3 Mi = Frame == 0 ? MulT(A2, V3{M[0], M[1], M[2]}) : V3{M[0], M[1], M[2]};
      const V3 Want = Add(Mi, Cross(MulT(A2, V3{Rho[0], Rho[1], Rho[2]}), Fi));
      ExpectNear(MulT(A2, Moment(2)), Want, 1e-12, "moment on body 2");
    }
  }
  // Without body 1 only body 2 is loaded, with rho x F about its origin.
  ClearLoads();
  const double NoM[3] = {0, 0, 0};
  ASSERT_EQ(AddForceToBodyAtPoint(0, 0, 2, 1, Rho, F, NoM, 0), 0);
  ExpectNear(Force(1), {}, 0, "body 1 untouched");
  ExpectNear(Moment(1), {}, 0, "body 1 untouched");
  ExpectNear(Moment(2), Cross({Rho[0], Rho[1], Rho[2]}, {F[0], F[1], F[2]}), 1e-14, "rho x F");
  // At zero angles the links' axes are the inertial ones: a force in body
  // axes is added unchanged.
  SetState({0, 0}, {0, 0}, {0, 0});
  ClearLoads();
  ASSERT_EQ(AddForceToBody(1, 1, F, 0), 0);
  ExpectNear(Force(1), {F[0], F[1], F[2]}, 1e-15, "identity orientation");
  ASSERT_EQ(AddMomentToBody(2, 1, M, 1), 0);
  ExpectNear(Moment(2), {M[0], M[1], M[2]}, 1e-15, "identity orientation");
  EXPECT_EQ(RunCode, 0);
}

TEST_F(LibraryServicesTest, BadNumbersAreRefusedWithoutChangingAnything) {
  const double P[3] = {1, 2, 3};
  struct TCase {
    const char* Name;
    int32_t Code;                // 0: refused without a message
    std::function<bool()> Call;  // true when the neutral answer came back
  };
  double Out[3] = {7, 7, 7};
  auto IsZero = [&] { return Out[0] == 0 && Out[1] == 0 && Out[2] == 0; };
  char Buffer[16];
  const std::vector<TCase> Cases = {
      {"GetCoord", 1002, [] { return GetCoord(1, 0, 0) == 0; }},
      {"GetCoord", 1002, [] { return GetCoord(1, 2, 0) == 0; }},
      {"GetCoord", 1003, [] { return GetCoord(3, 1, 0) == 0; }},
      {"GetCoord", 1003, [] { return GetCoord(0, 1, 1) == 0; }},
      {"GetPoint", 1001, [&] { return GetPoint(-1, 1, P, Out), IsZero(); }},
      {"GetPoint", 1001, [&] { return GetPoint(3, 1, P, Out), IsZero(); }},
      {"GetVel", 1002, [&] { return GetVel(1, 2, P, Out), IsZero(); }},
      {"GetVelAng", 1001, [&] { return GetVelAng(3, 1, Out), IsZero(); }},
      {"GetRelCoord", 1002, [&] { return GetRelCoord(1, 1, 1, 2, 0, 0, P, P, Out), IsZero(); }},
      {"GetRelVeloc", 1001, [&] { return GetRelVeloc(1, 1, 3, 1, 0, 0, P, Out), IsZero(); }},
      {"GetRelAng", 1001,
       [&] {
         double a = 5;
         GetRelAng(1, 1, 2, 1, -1, 1, Out, &a, 0);
         return IsZero() && a == 0;
       }},
      {"GetNBodies", 1002, [] { return GetNBodies(2) == 0; }},
      {"GetNCoords", 1002, [] { return GetNCoords(0) == 0; }},
      {"GetJointCoordIndex", 1004,
       [] {
         int32_t f = 9, c = 9;
         GetJointCoordIndex(3, 1, &f, &c);
         return f == 9 && c == 9;
       }},
      {"AddForceToBody", 1002, [&] { return AddForceToBody(3, 1, P, 1) == -1; }},
      {"AddMomentToBody", 1002, [&] { return AddMomentToBody(1, 2, P, 1) == -1; }},
      {"AddForceToBodyAtPoint", 1002,
       [&] { return AddForceToBodyAtPoint(1, 0, 2, 1, P, P, P, 0) == -1; }},
      {"AddForceToBodyAtPoint", 1002,
       [&] { return AddForceToBodyAtPoint(1, 1, 0, 1, P, P, P, 0) == -1; }},
      {"AddForceToBodyAtPoint", 1002,
       [&] { return AddForceToBodyAtPoint(1, 1, 2, 2, P, P, P, 0) == -1; }},
      {"GetJFrc", 1003,
       [] {
         double F = 5;
         reinterpret_cast<TGetJFrcProc>(CommonData.Slots[slotGetJFrc])(1, 0, F);
         return F == 0;
       }},
      {"GetJFrc", 1002,
       [] {
         double F = 5;
         reinterpret_cast<TGetJFrcProc>(CommonData.Slots[slotGetJFrc])(2, 1, F);
         return F == 0;
       }},
      {"GetBodyNameByIndex", 1002,
       [&] { return GetBodyNameByIndex(1, 2, Buffer, 16), Buffer[0] == 0; }},
      {"", 0, [&] { return GetSubsystemElementCount(1, 2) == -1; }},
      {"", 0, [&] { return GetIncludedElementCount(1, 1, 1) == -1; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Name << " " << C.Code);
    ClearLoads();
    ClearRunCode();
    MessageLog->clear();
    std::fill(Out, Out + 3, 7.0);
    EXPECT_TRUE(C.Call());
    EXPECT_EQ(RunCode, 1000);
    if (C.Code != 0) {
      ASSERT_EQ(MessageLog->size(), 1u);
      EXPECT_NE(MessageLog->front().find(C.Name), std::string::npos) << MessageLog->front();
    } else {
      EXPECT_TRUE(MessageLog->empty());
    }
    for (int k = 1; k <= 2; ++k) {
      ExpectNear(Force(k), {}, 0, "no load");
      ExpectNear(Moment(k), {}, 0, "no load");
    }
  }
  // Answers without an error.
  ClearRunCode();
  MessageLog->clear();
  EXPECT_EQ(SetUserVector(0, P, P), -1);
  std::strcpy(Buffer, "x");
  GetJointNameByIndex(9, 1, Buffer, 16);
  EXPECT_STREQ(Buffer, "");
  int32_t* Got = reinterpret_cast<int32_t*>(1);
  EXPECT_EQ(GetSubsystemsByName("nothing", reinterpret_cast<integer*>(&Got)), 0);
  EXPECT_EQ(Got, nullptr);
  GetVel(0, 1, P, Out);
  EXPECT_TRUE(IsZero());
  EXPECT_EQ(RunCode, 0);
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(LibraryServicesTest, CountsNamesAndTexts) {
  EXPECT_EQ(GetNBodies(1), 2);
  EXPECT_EQ(GetNJoints(1), 2);
  EXPECT_EQ(GetNCoords(1), 2);
  EXPECT_EQ(GetBodyIndexByName("link2", 1), 2);
  EXPECT_EQ(GetJointIndexByName("hinge2", 1), 2);
  int32_t First = 0, Count = 0;
  GetJointCoordIndex(2, 1, &First, &Count);
  EXPECT_EQ(First, 2);
  EXPECT_EQ(Count, 1);
  char B[8];
  EXPECT_EQ(GetBodyNameByIndex(2, 1, B, 8), 5);
  EXPECT_STREQ(B, "link2");
  GetBodyNameByIndex(0, 1, B, 8);
  EXPECT_STREQ(B, "Base0");
  // A buffer too short holds what fits, terminated.
  char Short[4];
  EXPECT_EQ(GetJointNameByIndex(1, 1, Short, 4), 6);
  EXPECT_STREQ(Short, "hin");
  char Folder[512];
  EXPECT_EQ(GetModelFolder(Folder, 512), integer((Temp.Path / "dp").string().size() + 1));
  EXPECT_EQ(std::string(Folder), (Temp.Path / "dp").string() + "/");
  char Tiny[5];
  GetModelFolder(Tiny, 5);
  EXPECT_EQ(std::strlen(Tiny), 4u);
  EXPECT_EQ(GetSubsystemPath(1, Folder, 512), 0);
  EXPECT_STREQ(Folder, "");
  // Identifiers: set by name and by number, parameter array with them.
  PutSymbol(" l2 ", 0.9, 1);
  EXPECT_EQ(MainObject.Parameters[0][1], 0.9);
  SetIdentifierValue(1, 1, 1.25);
  EXPECT_EQ(MainObject.Parameters[0][0], 1.25);
  PutSymbol("nothing", 3, 1);
  // Element lookup by full name.
  int32_t Index = 0, Isubs = 0;
  EXPECT_EQ(GetElementIndexByName(1, "link2", &Index, &Isubs), 0);
  EXPECT_EQ(Index, 2);
  EXPECT_EQ(Isubs, 1);
  EXPECT_EQ(GetElementFullName(1, 2, 1), "link2");
  EXPECT_EQ(GetElementFullName(1, 3, 1), "");
  EXPECT_EQ(GetElementIndexByName(1, "nolink", &Index, &Isubs), -1);
  EXPECT_EQ(Index, -1);
  EXPECT_EQ(GetElementCount(1, 1, 0), 2);
  EXPECT_EQ(GetElementCount(1, 1, 1), 2);
  // User vectors, message boxes in batch.
  const double V[3] = {1, 2, 3};
  const double Tag = 4;
  const integer n = AddUserVector("arrow", &Tag);
  EXPECT_EQ(n, integer(UserVectors.size()));
  EXPECT_EQ(SetUserVector(n, V, V), 0);
  EXPECT_EQ(SetUserVector(n + 1, V, V), -1);
  EXPECT_EQ(UserVectors.back().Vector[2], 3);
  MessageLog->clear();
  EXPECT_EQ(ShowMessageBox("Proceed?", 0), 0);
  EXPECT_EQ(ShowMessageBox("Done", 1), 1);
  EXPECT_EQ(MessageLog->size(), 2u);
  EXPECT_EQ(RunCode, 0);
}

TEST_F(LibraryServicesTest, AdditionalVariablesOnlyInTheDeclarationWindow) {
  const int32_t nq = S->NCoords, ns = S->NState;
  MessageLog->clear();
  SetAdditionalVariables(1, 3, 1);
  EXPECT_EQ(S->NCoords, nq);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find("SetAdditionalVariables"), std::string::npos);
  DeclarationFlag = true;
  SetAdditionalVariables(1, 3, 1);
  SetAdditionalVariables(1, -5, 1);  // the same type again: the difference
  SetAdditionalVariables(1, 2, 2);
  SetAdditionalVariables(1, 200000, 2);  // refused
  SetAdditionalVariables(1, 4, 7);       // no such type
  DeclarationFlag = false;
  EXPECT_EQ(S->FirstOrderCount, 5);
  EXPECT_EQ(S->SecondOrderCount, 2);
  EXPECT_EQ(S->NCoords, nq + 7);
  EXPECT_EQ(S->NState, ns + 7);
  EXPECT_EQ(SetUserConstraints(1, 0), -1);
  EXPECT_EQ(SetUserConstraints(2, 1), -1);
  EXPECT_EQ(SetUserConstraints(1, 2), 0);
  EXPECT_EQ(S->UserConstraintCount, 2);
}

}  // namespace

namespace {

// A model library generated from an example, in a folder of its own.
fs::path GenerateExample(const std::string& Name, const fs::path& Root) {
  const fs::path F = Root / Name;
  fs::create_directories(F);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat", F / "input.dat");
  const fs::path Bin = fs::path(VX_BUILD_ROOT) / "bin";
  const TProcessResult R =
      RunAndWait((Bin / "vxinput").string(),
                 {F.string(), "/G", "/C", "/L1", "/F" + (Root / (Name + ".log")).string()}, {},
                 Root / (Name + ".out"), 300000);
  EXPECT_TRUE(R.Ok());
  return F;
}

class GeneratedForceElementsTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
};

TEST_F(GeneratedForceElementsTest, BipolarSpringLoadsItsBodies) {
  const fs::path F = GenerateExample("spring_mass", Temp.Path);
  ASSERT_TRUE(fs::exists(F / "VxTask.so"));
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_EQ(S.ElementLists[BipolarForceList].size(), 1u);
  auto* B = static_cast<TSimBipolarFrc*>(S.ElementLists[BipolarForceList][0]);
  EXPECT_TRUE(B->Enabled);
  S.Coords = {0.05};
  S.Velocities = {0.3};
  S.PredictorCoords = S.Coords;
  S.PredictorVelocities = S.Velocities;
  EvaluateTree(1, true);
  // The points are 1.05 apart, the free length 1: k (L - l0) pulls back.
  EXPECT_NEAR(B->Argument, 1.05, 1e-12);
  EXPECT_NEAR(B->Rate, 0.3, 1e-12);
  EXPECT_NEAR(B->LawForce, -200 * 0.05, 1e-9);
  EXPECT_NEAR(S.BodyForce(1)[0], -10, 1e-9);
  // The library's generalized force: M a + f = 0 with f = +k (q - l0 + 1).
  EXPECT_NEAR(S.ForceVector()[0], 10, 1e-9);
  // With the Jacobian on, a stiff element adds k_eff e e^T to its body's own
  // block (k_eff = -heff dF/dv - heff^2 dF/dx); a non-stiff one adds nothing.
  IntegrationSettings.Jacobian = true;
  VelocityStepFactor = 0.01;
  PositionStepFactor = 1e-4;
  EvaluateTree(1, true);
  TSimRigidBody& Block = *S.Body(1);
  ASSERT_EQ(Block.CouplingCount, 1);
  EXPECT_EQ(Block.Couplings[0].Body, 1);
  EXPECT_NEAR(Block.Couplings[0].M[0][0], 1e-4 * 200, 1e-15);
  EXPECT_NEAR(Block.Couplings[0].M[0][4], 0, 1e-15);
  B->Stiff = false;
  EvaluateTree(1, true);
  EXPECT_EQ(Block.CouplingCount, 0);
  IntegrationSettings.Jacobian = false;
  VelocityStepFactor = PositionStepFactor = 0;
}

}  // namespace

namespace {

std::string ReadAllLibraryServices(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A block on a slide held by a bipolar linear spring along the slide, run
// by vxsimul in batch: it oscillates with the period 2 pi sqrt(m / k).
TEST_F(GeneratedForceElementsTest, SpringMassRunsWithItsPeriod) {
  const fs::path F = GenerateExample("spring_mass", Temp.Path);
  ASSERT_TRUE(fs::exists(F / "VxTask.so"));
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                   "tout = 3; step = 0.01; error = 1e-8; method = bdf;\n"
                                   "with end;\n";
  const fs::path Bin = fs::path(VX_BUILD_ROOT) / "bin";
  const TProcessResult R =
      RunAndWait((Bin / "vxsimul").string(),
                 {F.string(), "/B", "/Xrun", "/F" + (Temp.Path / "vxsimul.log").string()}, {},
                 Temp.Path / "vxsimul.out", 300000);
  ASSERT_TRUE(R.Ok()) << ReadAllLibraryServices(Temp.Path / "vxsimul.log");
  const std::string X = ReadAllLibraryServices(F / "run.xva");
  ASSERT_GT(X.size(), 4u);
  ASSERT_EQ((X.size() - 4) % 16, 0u);
  struct TFrame {
    float t, q, v, a;
  };
  std::vector<TFrame> Fr((X.size() - 4) / 16);
  std::memcpy(Fr.data(), X.data() + 4, Fr.size() * sizeof(TFrame));
  EXPECT_NEAR(Fr[0].q, 0.05, 1e-7);
  // The start: the spring stretched by 0.05, the acceleration -k 0.05 / m.
  EXPECT_NEAR(Fr[0].a, -200 * 0.05 / 1.5, 1e-5);
  std::vector<double> Cross;
  for (size_t i = 1; i < Fr.size(); ++i)
    if (Fr[i - 1].q > 0 && Fr[i].q <= 0)
      Cross.push_back(Fr[i - 1].t +
                      (Fr[i].t - Fr[i - 1].t) * Fr[i - 1].q / (Fr[i - 1].q - Fr[i].q));
  ASSERT_GE(Cross.size(), 4u);
  const double Period = (Cross.back() - Cross.front()) / double(Cross.size() - 1);
  EXPECT_NEAR(Period / (2 * M_PI * std::sqrt(1.5 / 200.0)), 1.0, 1e-5);
}

// A joint force on the slide coordinate with a linear law: its force is the
// law at the coordinate, and the library reads it back by its number.
TEST_F(GeneratedForceElementsTest, JointForceAnswersTheLibrary) {
  const fs::path F = GenerateExample("spring_mass", Temp.Path);
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  TBFrcLinear Law(nullptr);
  Law.k = "40";
  Law.x0 = "0.01";
  auto J = std::make_unique<TSimJointFrc>(&S, nullptr, JointForceCode(0, 0, 1));
  J->LawData = &Law;
  ASSERT_TRUE(J->SetLawKind(0, false));
  EXPECT_EQ(J->Law->Number, 11001);
  EXPECT_EQ(J->CoordIndex, 1);
  J->Prepare();
  TSimJointFrc* Joint = J.get();
  S.ElementLists[JointForceList].push_back(Joint);
  S.Elements.push_back(std::move(J));
  S.Coords = {0.06};
  S.Velocities = {0.2};
  S.PredictorCoords = S.Coords;
  S.PredictorVelocities = S.Velocities;
  EvaluateTree(1, true);
  EXPECT_NEAR(Joint->Argument, 0.06, 1e-15);
  EXPECT_NEAR(Joint->Rate, 0.2, 1e-15);
  EXPECT_NEAR(Joint->LawForce, -40 * 0.05, 1e-12);
  double Value = 0;
  VxService::InitJFrc(1);
  VxService::GetJFrc(1, 1, Value);
  EXPECT_EQ(Value, Joint->LawForce);
  EXPECT_EQ(RunCode, 0);
  // A number outside the list: error 1003 with the name, 0, run code 1000.
  Value = 5;
  VxService::GetJFrc(1, 2, Value);
  EXPECT_EQ(Value, 0.0);
  EXPECT_EQ(RunCode, 1000);
  EXPECT_TRUE(LogHas("GetJFrc"));
}

// A bipolar force whose law kind has no law class is kept out of the run
// and said once.
TEST_F(GeneratedForceElementsTest, AForceWithoutLawIsDisabledAndReported) {
  const fs::path F = Temp.Path / "nolaw";
  fs::create_directories(F);
  std::string Text =
      ReadAllLibraryServices(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass" / "input.dat");
  const size_t p = Text.find("type=linear");
  ASSERT_NE(p, std::string::npos);
  Text.replace(p, 11, "type=wfrc");
  const std::string Keys = "  ro1x=-1; argument=x; \r\n  k=k; x0=l0; \r\n";
  const size_t k = Text.find(Keys);
  ASSERT_NE(k, std::string::npos);
  Text.replace(k, Keys.size(), "  ro1x=-1; \r\n");
  std::ofstream(F / "input.dat") << Text;
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_EQ(S.ElementLists[BipolarForceList].size(), 1u);
  auto* B = static_cast<TSimBipolarFrc*>(S.ElementLists[BipolarForceList][0]);
  EXPECT_FALSE(B->Enabled);
  EXPECT_EQ(B->Law, nullptr);
  EXPECT_TRUE(LogHas("spring"));
  S.Coords = {0.05};
  S.PredictorCoords = S.Coords;
  S.Velocities = S.PredictorVelocities = {0.0};
  EvaluateTree(1, true);
  EXPECT_EQ(S.BodyForce(1)[0], 0.0);
}

}  // namespace
