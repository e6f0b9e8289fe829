// A car holding the installed suspension templates: the description that
// VxInput writes for it derives into a model library that builds and runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/Globals.h"
#include "input/model_ext/VehicleSuspension.h"
#include "input/model_ext/tests/SuspensionTestSupport.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const CarText = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0;
  with egravity; gravityz=-1.0;
$ Bodies
with body1; name="frame";
  m=100; ixx=10; iyy=10; izz=10;
$ Joints
with joint1; name="lift"; type=transl; bd1="Base0"; bd2="frame";
  with jnt1dof;
  e1z= 1.; e2z= 1.;
with end;
)";

class SuspensionRunTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    Suspension.Install();
  }
  void TearDown() override {
    Suspension.Restore();
    BindingTest::TearDown();
  }
  TSuspensionInstall Suspension;
};

// The bump stops of the double wishbone end a tenth of a metre along the
// wishbone's axis from its inner pivot, wherever the geometry turns that axis.
TEST_F(SuspensionRunTest, BumpStopsFollowTheWishboneAxes) {
  TVXSimpleObject Car(nullptr);
  ASSERT_TRUE(ReadText(&Car, TextLines(CarText)));
  Car.Position = TVector3();
  Car.Rotation = TMatrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  TVehicleSuspension* S = AddSuspension(Car, "front", SuspensionType::DoubleWishbone);
  ASSERT_NE(S, nullptr);
  ASSERT_TRUE(S->Geometry);
  // Lower pivots D1 (point 3) and D2 (point 4), upper ones U1 (0) and U2 (1).
  ASSERT_TRUE(S->Geometry->SetCoordinate(3, 2, "0.31"));
  ASSERT_TRUE(S->Geometry->SetCoordinate(3, 3, "-0.05"));
  ASSERT_TRUE(S->Geometry->SetCoordinate(0, 3, "0.2"));
  S->Geometry->Recalculate();
  struct TCase {
    const char* Force;
    int32_t Inner, Outer;
  };
  for (const TCase& C : {TCase{"lower_bump", 4, 3}, TCase{"upper_bump", 1, 0}}) {
    SCOPED_TRACE(C.Force);
    TVector3 Inner, Outer;
    S->Geometry->GetPointValue(C.Inner, Inner);
    S->Geometry->GetPointValue(C.Outer, Outer);
    const TVector3 D{Outer.x - Inner.x, Outer.y - Inner.y, Outer.z - Inner.z};
    const double L = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
    TBiLinkElement* F = nullptr;
    for (int32_t i = 0; i < S->BFrcs.Count(); ++i)
      if (S->BFrcs.Element(i)->GetName() == C.Force)
        F = dynamic_cast<TBiLinkElement*>(S->BFrcs.Element(i));
    ASSERT_NE(F, nullptr);
    TVector3 P;
    F->GetAttachVector(2, P);
    EXPECT_NEAR(P.x, Inner.x + 0.1 * D.x / L, 1e-12);
    EXPECT_NEAR(P.y, Inner.y + 0.1 * D.y / L, 1e-12);
    EXPECT_NEAR(P.z, Inner.z + 0.1 * D.z / L, 1e-12);
  }
}

// vxinput /G /C /L1 derives and builds the car with both templates, and
// vxsimul /B runs it.
TEST_F(SuspensionRunTest, CarWithBothTemplatesBuildsAndRuns) {
  TVXSimpleObject Car(nullptr);
  Car.SetName("car");
  ASSERT_TRUE(ReadText(&Car, TextLines(CarText)));
  ASSERT_NE(AddSuspension(Car, "front", SuspensionType::DoubleWishbone), nullptr);
  ASSERT_NE(AddSuspension(Car, "rear", SuspensionType::LiveAxle4Link), nullptr);
  TStrings Lines;
  SaveDescription(&Car, Lines);
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\n";

  const fs::path Folder = Temp.Path / "car";
  ASSERT_TRUE(GenerateModelLibrary(Folder, Text, "/L1"));
  const std::string X = RunBatchRecording(Folder, "tout = 0.05; step = 0.01; error = 1e-6;\n");
  const auto Frames = RecordingFrames(X, 6);
  ASSERT_EQ(Frames.size(), 6u) << X.size();
  for (const auto& F : Frames)
    for (float v : F) ASSERT_TRUE(std::isfinite(v));
  // The suspensions hang under their weight: the run moved them.
  EXPECT_NE(Frames.front(), Frames.back());
}

}  // namespace
