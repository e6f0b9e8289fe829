// The force steps of the synthesis inside a run: what each element puts on
// its two bodies (action and reaction, evaluated at random states), the files
// of the joint forces, and the edge cases of body forces, force pairs and
// linear elements. The bodies' accumulators, the records and the files are
// taken by the source writer, when the run has built everything and VxTmp
// still exists.
#include <array>
#include <functional>
#include <random>

#include "input/synthesis/DirectMethod.h"
#include "input/synthesis/ForceSynthesis.h"
#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/RelativeKinematics.h"
#include "input/synthesis/tests/DirectTestSupport.h"

namespace {

using V3 = std::array<double, 3>;

V3 CrossForcesynthesis(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  const size_t p = Text.find(From);
  EXPECT_NE(p, std::string::npos) << From;
  if (p != std::string::npos) Text.replace(p, From.size(), To);
  return Text;
}

PolyVector CopyVector(const PolyVector& V) {
  PolyVector R;
  for (size_t i = 0; i < 3; ++i) R[i] = PolyCopy(V[i]);
  return R;
}

// The accumulators of the bodies and the linear records at the end of a run.
struct TForceState {
  std::vector<PolyVector> Force, Moment;  // 0..Bodies
  std::vector<PolyVector> LinForce;       // per linear record
  std::vector<std::pair<PolyVector, PolyVector>> Pairs;
  void Take() {
    const TSynthesisState& S = SynthesisState;
    Force.clear();
    Moment.clear();
    for (const auto& B : S.SyntBodies) {
      Force.push_back(CopyVector(B->Force));
      Moment.push_back(CopyVector(B->Moment));
    }
    LinForce.clear();
    for (const LinFrcSRec& R : S.LinForces) LinForce.push_back(CopyVector(R.Force));
    Pairs.clear();
    for (const auto& P : S.ForcePairs)
      Pairs.emplace_back(CopyVector(P->Force), CopyVector(P->Moment));
  }
};

class ForceSynthesisTest : public DirectSynthesisTest {
 protected:
  TForceState Forces;
  std::function<void()> Extra;  // more to do inside the writer

  void SetUp() override {
    DirectSynthesisTest::SetUp();
    SetModelSourceWriter([this](TVXSimpleObject*) {
      Snap.Take();
      Forces.Take();
      if (Extra) Extra();
    });
  }
  // forces_chain without its force elements, gravity left to the simulator.
  static std::string ChainText() {
    std::string Text = ExampleText("forces_chain");
    Text = Text.substr(0, Text.find("$ Bipolar forces")) + "with end;\n";
    return Replaced(Text, "autogravity=false", "autogravity=true");
  }
  static std::string WithBlock(const std::string& Text, const std::string& Block) {
    const size_t End = Text.rfind("with end;");
    return Text.substr(0, End) + Block + Text.substr(End);
  }
  std::mt19937 Rng{2024};
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(Rng); }

  // A state of the chain: coordinates and rates, the time function at t = 0
  // (0.4, at rest), the force laws' values, the simulator's loads zero.
  TEvalState State(double jf1, double jf2, double Bipolar, bool Moving) {
    TEvalState E;
    E.q = {Uniform(-1.5, 1.5), Uniform(-0.3, 0.3), Uniform(-1.5, 1.5)};
    E.qd = Moving ? std::vector<double>{Uniform(-2, 2), Uniform(-1, 1), Uniform(-2, 2)}
                  : std::vector<double>{0, 0, 0};
    E.ap = {0, 0, 0};
    E.Driven = {0.4};
    E.DrivenRate = {0};
    E.Identifiers = {{"k", 40}, {"c", 3}};
    E.Named["_._timefunc1"] = 0.4;
    E.Named["_._timefunc1_1"] = 0;
    E.Named["_._timefunc1_2"] = 0;
    E.Named["_._jf1"] = jf1;
    E.Named["_._jf2"] = jf2;
    E.Named["_._bifrc_1"] = Bipolar;
    for (int b = 1; b <= 2; ++b)
      for (int i = 1; i <= 3; ++i) {
        E.Named["_bForce[_isubs, " + std::to_string(b) + ", " + std::to_string(i) + "]"] = 0;
        E.Named["_bMoment[_isubs, " + std::to_string(b) + ", " + std::to_string(i) + "]"] = 0;
      }
    return E;
  }
  V3 Eval(const PolyVector& P, const std::vector<double>& V) {
    V3 R;
    for (size_t i = 0; i < 3; ++i) {
      R[i] = Value(P[i], V);
      EXPECT_FALSE(std::isnan(R[i])) << "a symbol without value";
    }
    return R;
  }
  // Body b's force (global) and moment about the global origin (global).
  void Totals(int b, const std::vector<double>& V, V3& F, V3& M) {
    F = Eval(Forces.Force[size_t(b)], V);
    const V3 Mb = Eval(Forces.Moment[size_t(b)], V), r = Eval(Snap.Body[size_t(b)].r, V);
    V3 Mg{};
    for (size_t i = 0; i < 3; ++i)
      for (size_t k = 0; k < 3; ++k) Mg[i] += Value(Snap.Body[size_t(b)].A[3 * k + i], V) * Mb[k];
    const V3 rF = CrossForcesynthesis(r, F);
    for (size_t i = 0; i < 3; ++i) M[i] = Mg[i] + rF[i];
  }
};

// What a joint's force laws, a bipolar element, a linear element and a
// generalized force between the two bodies put on them sums to zero, and so
// do the moments about the global origin; each element alone in the chain.
TEST_F(ForceSynthesisTest, ActionAndReactionCancel) {
  struct TCase {
    const char* Name;
    std::string Block;
    double jf1, jf2, Bipolar;
    bool Moving;
  };
  const TCase Cases[] = {
      {"joint", "", 7.125, -3.5, 0, false},
      {"bipolar",
       "with bfrc; name=\"damper\"; type=expression; bd1=\"arm\"; bd2=\"slider\"; \n"
       "  ro1x=0.1; ro1z=-0.3; ro2x=0.02; \n  expression=c*v; \n",
       0, 0, 4.5, false},
      {"elastic",
       "with lfrc1; name=\"bushing\"; type=elast; bd1=\"arm\"; bd2=\"slider\"; \n"
       "  fx=1.5; fz=-2; ty=0.3; ro2x=0.03; ro2y=0.01; ro2x1=0.2; ro2z1=-0.45; \n"
       "  axis1=3; angle1= 2.E1; \n"
       "  c11=100; c12=5; c15=2; c22=80; c33=120; c44=4; c55=6; c61=1; c66=5; \n",
       0, 0, 0, false},
      {"dissipative",
       "with lfrc1; name=\"dashpot\"; type=diss; bd1=\"arm\"; bd2=\"slider\"; \n"
       "  ro2y=0.02; fy=0.5; tz=0.1; \n"
       "  c11=7; c13=1; c22=5; c33=6; c42=0.1; c44=0.3; c55=0.2; c66=0.4; \n",
       0, 0, 0, true},
      {"generalized",
       "with afrc1; name=\"push\"; bd1=\"arm\"; bd2=\"slider\"; bdref=\"arm\"; \n"
       "  ro2x=0.04; ro2z=0.01; \n  fx=3; fy=-1; fz=2; tx=0.2; tz=-0.1; \n",
       0, 0, 0, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Prepare(C.Name, WithBlock(ChainText(), C.Block));
    ASSERT_TRUE(Run(C.Name)) << (MessageLog->empty() ? "" : MessageLog->front());
    for (int n = 0; n < 3; ++n) {
      const std::vector<double> V =
          EvaluateSnapshot(Snap, State(C.jf1, C.jf2, C.Bipolar, C.Moving));
      V3 F1, M1, F2, M2;
      Totals(1, V, F1, M1);
      Totals(2, V, F2, M2);
      double Size = 0;
      for (size_t i = 0; i < 3; ++i) Size = std::max({Size, std::fabs(F1[i]), std::fabs(M1[i])});
      EXPECT_GT(Size, 0.1) << "the element acts";
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(F1[i] + F2[i], 0, 1e-12 * Size) << i;
        EXPECT_NEAR(M1[i] + M2[i], 0, 1e-12 * Size) << i;
      }
    }
  }
}

// The files of the joint forces: ExtFrc$.dat holds a block per joint to the
// outside (minus the force on the outside body and the moment, six records,
// for the tether with its coordinate; the translation, three records, for
// the anchor without); bd_rel of the carriage (two coordinates, a
// time-driven turn between them) holds 12 records; a joint without force
// laws leaves its entries empty.
TEST_F(ForceSynthesisTest, JointForceFiles) {
  std::vector<Poly> Records;
  auto ReadAll = [&](const fs::path& File) {
    Records.clear();
    std::ifstream In(File, std::ios::binary);
    EXPECT_TRUE(In) << File;
    while (In.peek() != EOF) {
      Poly P;
      PolyReadTemp(In, P);
      Records.push_back(std::move(P));
    }
  };
  Extra = [&] { ReadAll(Parent / "VxTmp" / "ExtFrc$.dat"); };
  Prepare("external_joint");
  ASSERT_TRUE(Run("external_joint")) << (MessageLog->empty() ? "" : MessageLog->front());
  ASSERT_EQ(Records.size(), 9u);
  TEvalState E;
  E.q = {0.3};
  E.qd = {0};
  E.ap = {0};
  E.Named["_._jf1"] = 2.5;
  const std::vector<double> V = EvaluateSnapshot(Snap, E);
  // Tether: -(R F) = jf along z; no moment on the outside body about its
  // origin (the force's line passes through it). Anchor: its translation.
  const double Expected[9] = {0, 0, 2.5, 0, 0, 0, 0, 0.2, 0.1};
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(Value(Records[i], V), Expected[i], 1e-14) << i;
  // The block's pairs: the tether's and the anchor's (zero).
  ASSERT_EQ(Forces.Pairs.size(), 2u);

  std::vector<Poly> Entries;
  Extra = [&] {
    TRelativeKinematics K;
    ChainRelativeKinematics(1, K, 0, 1, 0);  // the hinge, without laws
    ChainRelativeKinematics(2, K, 1, 2, 0);  // the carriage
    ReadAll(SynthesisWork.RelFile());
    Entries.clear();
    for (const Poly& P : SynthesisWork.JointCoordinateForces) Entries.push_back(PolyCopy(P));
  };
  Prepare("forces_chain");
  ASSERT_TRUE(Run("forces_chain")) << (MessageLog->empty() ? "" : MessageLog->front());
  EXPECT_EQ(Records.size(), 12u);
  ASSERT_EQ(Entries.size(), 4u);
  EXPECT_TRUE(Entries[1].IsNil());
  const std::vector<double> W = EvaluateSnapshot(Snap, State(1.25, -0.5, 0, false));
  EXPECT_EQ(Value(Entries[2], W), -1.25);
  EXPECT_EQ(Value(Entries[3], W), 0.5);
}

// A force file that exists but cannot be appended to, and a bd_rel of an
// earlier joint that cannot be replaced, end the run as input/output errors;
// neither is replaced by a new file nor read as the current joint's.
TEST_F(ForceSynthesisTest, TemporaryFilesThatCannotBeWrittenEndTheRun) {
  const struct {
    const char *Model, *File, *Message;
  } Cases[] = {{"external_joint", "ExtFrc$.dat", "не удается дописать временный файл"},
               {"forces_chain", "bd_rel", "не удается заменить временный файл"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    MessageLog->clear();
    fs::remove_all(Parent / "VxTmp");
    Prepare(C.Model);
    fs::create_directories(Parent / "VxTmp" / C.File / "kept");
    EXPECT_FALSE(Run(C.Model));
    std::string Log;
    for (const std::string& L : *MessageLog) Log += L + "\n";
    EXPECT_NE(Log.find(C.Message), std::string::npos) << Log;
    EXPECT_TRUE(fs::is_directory(Parent / "VxTmp" / C.File / "kept"));
    EXPECT_FALSE(fs::exists(Parent / C.Model / "integer.txt"));
  }
}

// Edge cases of body forces, force pairs and linear elements.
TEST_F(ForceSynthesisTest, EdgeCases) {
  // Gravity: autogravity false adds m 9.81 g at the centre of mass (here
  // only gravity acts besides the loads), and only once however often the
  // summary is asked for; autogravity true adds nothing.
  V3 Twice[2];
  Extra = [&] {
    PolyVector F, M;
    BodyForceSummary(1, F, M);
    BodyForceSummary(1, F, M);
    Forces.Take();
  };
  const std::string Gravity = Replaced(ChainText(), "autogravity=true", "autogravity=false");
  Prepare("gravity", Gravity);
  ASSERT_TRUE(Run("gravity"));
  std::vector<double> V = EvaluateSnapshot(Snap, State(0, 0, 0, false));
  Twice[0] = Eval(Forces.Force[1], V);
  EXPECT_NEAR(Twice[0][2], -2 * 9.81, 1e-12);
  EXPECT_NEAR(Twice[0][0], 0, 1e-12);
  Extra = nullptr;
  Prepare("nogravity", ChainText());
  ASSERT_TRUE(Run("nogravity"));
  V = EvaluateSnapshot(Snap, State(0, 0, 0, false));
  for (int b = 1; b <= 2; ++b)
    for (double x : Eval(Forces.Force[size_t(b)], V)) EXPECT_EQ(x, 0.0);

  // In linear mode the step truncates to first order and leaves order 2.
  Extra = [&] {
    TPolyEngineState& St = PolyState();
    const bool Was = St.LinearMode;
    St.LinearMode = true;
    St.TruncationOrder = 5;
    CollectForcePairs();
    EXPECT_EQ(St.TruncationOrder, 2);
    St.LinearMode = Was;
  };
  Prepare("forces_chain");
  ASSERT_TRUE(Run("forces_chain"));

  // A bilinear element is skipped and the next one is built; an element
  // whose second body is the base stores the force on the base, else the
  // force on its first body. A dissipative element at rest gives only its
  // preload, with the arm of its point on the second body.
  Extra = nullptr;
  const std::string Stop =
      "with lfrc1; name=\"stop\"; type=elast; bilinear=true; bd1=\"arm\"; bd2=\"slider\"; \n"
      "  c11=1000; \n  dheight=0.1; \n";
  const std::string Ground =
      "with lfrc2; name=\"ground\"; type=elast; bd1=\"arm\"; bd2=\"Base0\"; \n"
      "  ro2x=0.2; fz=0.7; ro2x1=0.1; c11=50; c22=60; c33=70; \n";
  const std::string Dashpot =
      "with lfrc3; name=\"dashpot\"; type=diss; bd1=\"arm\"; bd2=\"slider\"; \n"
      "  ro2y=0.02; fy=0.5; tz=0.1; \n  c11=7; c22=5; c33=6; c44=0.3; c55=0.2; c66=0.4; \n";
  Prepare("linear", WithBlock(ChainText(), Stop + Ground + Dashpot));
  ASSERT_TRUE(Run("linear"));
  ASSERT_EQ(Forces.LinForce.size(), 3u);
  EXPECT_TRUE(Forces.LinForce[0][0].IsNil() && Forces.LinForce[0][1].IsNil() &&
              Forces.LinForce[0][2].IsNil());
  V = EvaluateSnapshot(Snap, State(0, 0, 0, false));
  const V3 OnBase = Eval(Forces.LinForce[1], V), OnSlider = Eval(Forces.Force[2], V);
  const V3 Arm = Eval(Forces.Force[1], V), Dash = Eval(Forces.LinForce[2], V);
  for (size_t i = 0; i < 3; ++i) {
    // The arm receives minus the base's force and minus the dashpot's force
    // on the slider; the dashpot's record holds the force on the arm.
    EXPECT_NEAR(Arm[i], -OnBase[i] + Dash[i], 1e-12) << i;
    EXPECT_NEAR(OnSlider[i], -Dash[i], 1e-12) << i;
  }
  // The dashpot at rest: the preload (0, 0.5, 0) in the arm's axes, and on
  // the slider the moment of that force about its origin plus the torque.
  V3 Preload{};
  for (size_t i = 0; i < 3; ++i) Preload[i] = Value(Snap.Body[1].A[3 * 1 + i], V) * 0.5;
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(OnSlider[i], Preload[i], 1e-12) << i;
  V3 F2, M2, F1, M1;
  Totals(2, V, F2, M2);
  Totals(1, V, F1, M1);
  (void)F1;
  (void)M1;
  const V3 r2 = Eval(Snap.Body[2].r, V);
  V3 Point{};
  for (size_t i = 0; i < 3; ++i) Point[i] = r2[i] + Value(Snap.Body[2].A[3 * 1 + i], V) * 0.02;
  const V3 Lever = CrossForcesynthesis(Point, Preload);
  V3 Torque{};
  for (size_t i = 0; i < 3; ++i) Torque[i] = Value(Snap.Body[1].A[3 * 2 + i], V) * 0.1;
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(M2[i], Lever[i] + Torque[i], 1e-12) << i;
}

}  // namespace
