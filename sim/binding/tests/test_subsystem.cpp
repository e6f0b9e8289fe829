// The simulation subsystem: counts from the model, the dependent-coordinate
// count of integer.txt, the state arrays with additional variables.
#include "model/ModelFile.h"
#include "model/VXObject.h"
#include "sim/binding/ModelSearch.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// One body on one hinge, hence one coordinate, which is the number the counts below rest on. The
// text has no opening or closing lines of its own, so it can be set into a larger description.
const char* PendulumLines =
    "with body1; name=\"bob\";\n  m=2; ixx=0.008; iyy=0.008; izz=0.008;\n"
    "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\";\n"
    "  with jnt1dof;\n  ro2z=1;\n  e1y= 1.; e2y= 1.;\n";

class SimSubsystemTest : public BindingTest {
 protected:
  // The folder is the same at every call, so an integer.txt left by an earlier call is removed
  // first; an empty IntegerTxt then gives a model without that file. The caller owns the model and
  // must keep it alive as long as a TSimSubsystem built on its raw pointer.
  std::unique_ptr<TVXSimpleObject> LoadPendulum(const std::string& IntegerTxt) {
    const fs::path Folder = Temp.Path / "p";
    WriteModel(Folder, "generation=composite;", PendulumLines);
    fs::remove(Folder / "integer.txt");
    if (!IntegerTxt.empty()) WriteWholeFile(Folder / "integer.txt", IntegerTxt);
    auto M = std::make_unique<TVXSimpleObject>(nullptr);
    // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value; after
    // a failed load the model is still returned.
    EXPECT_TRUE(::LoadModel(M.get(), Folder));
    return M;
  }
  // A root with the pendulum and an external sub-model of two bodies (the
  // pendulum and a slider on it); answers the root's folder.
  fs::path WritePendulumWithExternalPair() {
    const fs::path R = Temp.Path / "root";
    WriteWholeFile(R / "input.dat",
                   std::string("with main; version=30; generation=composite;\n") +
                       "with subs1; name=\"e\"; type=mbsexternal;\n  parent=ext;\n" +
                       "with main;\n" + PendulumLines + "with end;\n");
    // The slider hangs on bob, so this folder has two joints of one degree of freedom each: two
    // coordinates against the root's one.
    WriteModel(R / "ext", "generation=composite;",
               std::string(PendulumLines) +
                   "with body2; name=\"second\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
                   "with joint2; name=\"slide\"; type=transl; bd1=\"bob\"; bd2=\"second\";\n"
                   "  with jnt1dof;\n  e1x= 1.; e2x= 1.;\n");
    return R;
  }
};

TEST_F(SimSubsystemTest, CountsAndFolderComeFromTheModel) {
  auto M = LoadPendulum("");
  TSimSubsystem S(M.get());
  EXPECT_EQ(S.Folder, Temp.Path / "p");
  EXPECT_EQ(S.ModelForm, 2);
  EXPECT_EQ(S.BodyCount, 1);
  EXPECT_EQ(S.JointCount, 1);
  EXPECT_EQ(S.NCoords, 1);
  EXPECT_EQ(S.NState, 1);
  EXPECT_EQ(S.Coords.size(), 1u);
  EXPECT_TRUE(S.NoLibrary);
  EXPECT_EQ(S.DependentCount, 0);  // no integer.txt
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(SimSubsystemTest, DependentCountOfIntegerFileIsChecked) {
  struct TCase {
    const char* Text;
    int32_t Count;
    bool Warned;
  };
  // The second number is the count. The pendulum has one coordinate, so 1 and 0 are taken; 2, -1
  // and a number too large for int32_t give 0 with a warning, while a missing number gives 0
  // silently.
  const TCase Cases[] = {
      {"5 1\n", 1, false}, {"5 0", 0, false},          {"5 2", 0, true},
      {"5 -1", 0, true},   {"5 99999999999", 0, true}, {"5", 0, false},
  };
  for (const TCase& C : Cases) {
    // Cleared for each case, because the check below only asks whether the log is empty.
    MessageLog->clear();
    auto M = LoadPendulum(C.Text);
    TSimSubsystem S(M.get());
    EXPECT_EQ(S.DependentCount, C.Count) << C.Text;
    EXPECT_EQ(!MessageLog->empty(), C.Warned) << C.Text;
  }
}

TEST_F(SimSubsystemTest, DeclaredEquationsExtendTheState) {
  auto M = LoadPendulum("");
  TSimSubsystem S(M.get());
  // The first allocation gives a coordinate to set. The second, after the count has grown from 1
  // to 1 + 2 = 3, must keep its 0.5 and fill the new places with zeros.
  S.AllocState();
  S.Coords[0] = 0.5;
  S.SetFirstOrderCount(2);
  EXPECT_EQ(S.NCoords, 3);
  EXPECT_EQ(S.NState, 3);
  EXPECT_EQ(S.AdditionalVarCount(), 2);
  S.AllocState();
  EXPECT_EQ(S.Coords, (std::vector<double>{0.5, 0, 0}));
  EXPECT_EQ(S.Velocities, (std::vector<double>{0, 0, 0}));
  // The additional variables are coupled only to themselves (numbers from 1).
  EXPECT_EQ(S.ProfileUpper[1], 2);
  // Index 1 is coordinate number 2: both bounds equal to 2 leave only the diagonal entry.
  EXPECT_EQ(S.ProfileLower[1], 2);
  EXPECT_EQ(S.ProfileUpper[2], 3);
  EXPECT_EQ(S.ProfileLower[2], 3);
  // One entry more than the three coordinates.
  EXPECT_EQ(S.Fixation.size(), 4u);
}

TEST_F(SimSubsystemTest, NamesAreFoundAcrossIncludedSubsystems) {
  EXPECT_TRUE(FindElementsByShortName("wheel", ElementKind::Bodies, nullptr).empty());
  ASSERT_TRUE(MainObject.OpenModelFolder(fs::path(VX_SOURCE_ROOT) / "examples" / "with_subsystem"));
  std::vector<TObject*> Found;
  // Blanks around the name and its case do not matter. Found receives the elements themselves, and
  // its first one serves as Exclude below.
  const TStrings Names = FindElementsByShortName(" Wheel ", ElementKind::Bodies, nullptr, &Found);
  ASSERT_EQ(Names.size(), 2u);
  EXPECT_EQ(Names[0], "left_wheel.wheel");
  EXPECT_EQ(Names[1], "right_wheel.wheel");
  // The element passed as Exclude is left out.
  EXPECT_EQ(FindElementsByShortName("wheel", ElementKind::Bodies, Found[0]),
            TStrings{"right_wheel.wheel"});

  const TStrings Ids = FindIdentifierInSubsystems("R");
  EXPECT_EQ(Ids, (TStrings{"left_wheel.r (0.3)", "right_wheel.r (0.3)"}));
  // An identifier of the root model is listed without a subsystem prefix.
  EXPECT_EQ(FindIdentifierInSubsystems("track"), TStrings{"track (1.5)"});
}

}  // namespace

namespace {

TEST_F(SimSubsystemTest, AnExternalSubsystemCountsOnlyItsOwnBodiesAndCoordinates) {
  ASSERT_TRUE(MainObject.OpenModelFolder(WritePendulumWithExternalPair()));
  ASSERT_EQ(SubsystemCount, 2);
  EXPECT_EQ(SimSubsystems[1]->BodyCount, 1);
  EXPECT_EQ(SimSubsystems[1]->NCoords, 1);
  EXPECT_EQ(SimSubsystems[2]->BodyCount, 2);
  EXPECT_EQ(SimSubsystems[2]->NCoords, 2);
  // Blocks count from 0 but SimSubsystems from 1, so Blocks[1] belongs to subsystem 2: six force
  // values for its two bodies.
  EXPECT_EQ(MainObject.BodyArrays[baMass].Blocks[0].size(), 1u);
  EXPECT_EQ(MainObject.BodyArrays[baForce].Blocks[1].size(), 6u);
}

}  // namespace

namespace {

TEST_F(SimSubsystemTest, WorkVectorsFollowTheLargestSubsystem) {
  ASSERT_TRUE(MainObject.OpenModelFolder(WritePendulumWithExternalPair()));
  // The larger of the lengths 1 and 2, not their sum, which is TotalCoordinates.
  for (const auto& W : MainObject.WorkVectors) EXPECT_EQ(W.size(), 2u);
  EXPECT_EQ(MainObject.StateLengths, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(MainObject.TotalCoordinates(), 3);
  MainObject.CloseModel();
  for (const auto& W : MainObject.WorkVectors) EXPECT_TRUE(W.empty());
}

}  // namespace
