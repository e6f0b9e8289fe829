// What the open of a model leaves behind and tells: the model's own start
// as input.xv in its folder, laid out by subsystems; and, for a subsystem
// without a library, one log line for every element that the built-in
// simulation objects leave out.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class OpenWithoutLibraryTest : public RunBindingTest {
 protected:
  fs::path Example(const std::string& Name, const std::string& As) {
    const fs::path F = Temp.Path / As;
    fs::create_directories(F);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat", F / "input.dat");
    return F;
  }
  // The log lines that name elements left out: those that end as one of
  // the four texts ends after its last name.
  static std::vector<std::string> LeftOutLines() {
    std::vector<std::string> R;
    for (const std::string& L : *MessageLog)
      for (int32_t Text : {90069, 90070, 90071, 90072}) {
        const std::string T = LoadString(Text), Tail = T.substr(T.rfind("%s") + 2);
        if (L.size() > Tail.size() && L.compare(L.size() - Tail.size(), Tail.size(), Tail) == 0)
          R.push_back(L);
      }
    return R;
  }
};

TEST_F(OpenWithoutLibraryTest, InputXvHoldsTheStartOfEverySubsystemInItsLayout) {
  // The root: a pendulum at 30 degrees; the external subsystem "e": a
  // pendulum at -10 degrees carrying a slider at 0.25.
  const fs::path R = Temp.Path / "root";
  const std::string Pendulum =
      "with body1; name=\"bob\";\n  m=2; ixx=0.008; iyy=0.008; izz=0.008;\n"
      "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\";\n"
      "  with jnt1dof;\n  ro2z=1;\n  e1y= 1.; e2y= 1.;\n";
  WriteWholeFile(R / "input.dat",
                 "with main; version=30;\n"
                 "with subs1; name=\"e\"; type=mbsexternal;\n  parent=ext;\n"
                 "with main;\n" +
                     Pendulum + "  coord0= 30;\nwith end;\n");
  WriteModel(R / "ext", "",
             Pendulum +
                 "  coord0= -10;\n"
                 "with body2; name=\"second\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
                 "with joint2; name=\"slide\"; type=transl; bd1=\"bob\"; bd2=\"second\";\n"
                 "  with jnt1dof;\n  e1x= 1.; e2x= 1.;\n  coord0= 0.25;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  ASSERT_EQ(SubsystemCount, 2);
  // "xv" and the total state length, then q and v of each subsystem.
  const std::string X = ReadAll(R / "input.xv");
  ASSERT_EQ(X.size(), 3u + 8u * 6u);
  EXPECT_EQ(X.substr(0, 3), "xv3");
  double V[6];
  std::memcpy(V, X.data() + 3, sizeof V);
  const double Expected[6] = {30 * M_PI / 180, 0, -10 * M_PI / 180, 0.25, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(V[i], Expected[i], 1e-15) << i;
  EXPECT_FALSE(fs::exists(R / "ext" / "input.xv"));
}

TEST_F(OpenWithoutLibraryTest, EveryElementTheBuiltInObjectsLeaveOutIsNamedOnce) {
  struct TCase {
    const char* Example;
    bool Library;
    std::vector<std::string> Lines;
  };
  const std::string Gen = LoadString(267);
  auto Out = [](int32_t Text, std::vector<std::string> Args) {
    return FormatText(LoadString(Text), Args);
  };
  const TCase Cases[] = {
      // Three generalized forces (one between two bodies, two from outside)
      // and a joint with linear force laws; the bipolar, linear and
      // expression forces act through the built-in objects. A force is
      // named in the sentence that agrees with its noun.
      {"forces_chain",
       false,
       {Out(90069, {Gen, "push", "m"}), Out(90069, {Gen, "thrust", "m"}),
        Out(90069, {Gen, "wind", "m"}), Out(90071, {"carriage", "m"})}},
      {"forces_chain", true, {}},
      {"spring_mass", false, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Example) + (C.Library ? " with a library" : ""));
    MessageLog->clear();
    const fs::path F = Example(C.Example, "m");
    if (C.Library) PutLibrary(F, "tl_v30");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    EXPECT_EQ(SimSubsystems[1]->NoLibrary, !C.Library);
    EXPECT_EQ(LeftOutLines(), C.Lines);
    // An unattended run of a model that its built-in objects compute only
    // in part is refused, naming what they leave out.
    const bool Computable = C.Library || C.Lines.empty();
    EXPECT_EQ(MainObject.ModelComputableWithoutLibraries(false), Computable);
    if (!Computable) {
      EXPECT_EQ(RunOpenModel(0), RunCodeNeedsLibrary);
      EXPECT_TRUE(LogHas(LongestTextPiece(LoadString(91465))));
    }
    MainObject.CloseModel();
    fs::remove_all(F);
  }
}

TEST_F(OpenWithoutLibraryTest, AZSurfaceContactWithoutItsLibraryIsNamed) {
  const fs::path F = Temp.Path / "slope";
  fs::create_directories(F);
  WriteWholeFile(F / "input.dat",
                 SlidingBlockText() +
                     "with cfrc; name=\"floor\"; type=z_points; bd1=\"block\"; bd2=\"Base0\"; "
                     "reverse=true; \n"
                     "    f=0.25; f0=0.3; cstiff=1E5; cdiss=800; ez= 1.; \n"
                     "    points={\n      '0' '0' '0' \n    };\n"
                     "    functiontype=expression; z(x,y)=0.1*p1; \n"
                     "with end;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  EXPECT_EQ(LeftOutLines(),
            std::vector<std::string>{FormatText(LoadString(90072), {"floor", "slope"})});
  EXPECT_EQ(RunOpenModel(0), RunCodeNeedsLibrary);
  EXPECT_TRUE(LogHas(FormatText(
      LoadString(91465),
      {"slope", F.string(), FormatText(LoadString(91467), {LoadString(265), "floor"})})));
}

// A sub-model stands where its placement puts it: an external pendulum
// shifted to (1, 2, 0) and turned 90 degrees about z hangs from the point
// (0.5, 0, 0) of its own frame, which is (1, 2.5, 0); at rest its bob lies 1
// below, with its x axis along the inertial y. The same with the library
// vxinput builds and with the built-in objects alone; and after the
// placement's identifier changes, at the new place.
TEST_F(OpenWithoutLibraryTest, AnExternalSubModelsBodiesStandAtItsPlacement) {
  const std::string Root =
      "with main; version=30;\n"
      "with const;\n  cnst=(dx, 1, \"shift\");\n"
      "with subs1; name=\"e\"; type=mbsexternal;\n"
      "  axis1=3; angle1= 9.E1; ro1x=dx; ro1y=2;\n  parent=placed;\n"
      "with main;\nwith end;\n";
  const std::string Pendulum =
      "with body1; name=\"bob\";\n  m=2; ixx=0.008; iyy=0.008; izz=0.008;\n"
      "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\";\n"
      "  with jnt1dof;\n  ro1x=0.5; ro2z=1;\n  e1y= 1.; e2y= 1.;\n";
  // The root has no bodies of its own: opened after another model, it
  // counts no coordinates, not those the other left behind.
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("double_pendulum", "before")));
  MainObject.CloseModel();
  for (const bool Library : {false, true}) {
    SCOPED_TRACE(Library ? "library" : "built-in objects");
    const fs::path R = Temp.Path / (Library ? "lib" : "own");
    WriteModel(R / "placed", "", Pendulum);
    if (Library) {
      ASSERT_TRUE(GenerateModelLibrary(R, Root));
      ASSERT_TRUE(fs::exists(R / "placed" / "VxTask.so"));
    } else {
      WriteWholeFile(R / "input.dat", Root);
    }
    ASSERT_TRUE(MainObject.OpenModelFolder(R)) << ::testing::PrintToString(*MessageLog);
    ASSERT_EQ(SubsystemCount, 2);
    EXPECT_EQ(SimSubsystems[1]->NCoords, 0);
    EXPECT_EQ(MainObject.TotalCoordinates(), 1);
    TSimSubsystem& S = *SimSubsystems[2];
    ASSERT_EQ(S.NoLibrary, !Library);
    auto Check = [&](double X) {
      TSimRigidBody& Bob = *S.Bodies[1];
      const TVec3 P = Bob.Position();
      const double Expected[3] = {X, 2.5, -1};
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(P[size_t(k)], Expected[k], 1e-12) << k;
      // The bob's x axis (first row of A) along the inertial y.
      const TMat3& A = Bob.Orientation();
      EXPECT_NEAR(A[0], 0, 1e-12);
      EXPECT_NEAR(A[1], 1, 1e-12);
      EXPECT_NEAR(A[2], 0, 1e-12);
    };
    Check(1);
    // The placement follows an identifier changed in the simulator.
    auto* Dx = MainObject.Model()->Identifiers->FindByName("dx");
    ASSERT_NE(Dx, nullptr);
    Dx->SetValue(3);
    IdentifiersChanged();
    Check(3);
    MainObject.CloseModel();
  }
}

}  // namespace
