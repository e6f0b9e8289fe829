// The order in which a subsystem takes its joints, which fixes the joints'
// coordinates in the state and the numbering of their file functions; it
// must be the order the equation synthesis gives a model library.
#include "sim/binding/SimBuild.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class JointOrderTest : public BindingTest {};

TEST_F(JointOrderTest, JointsFollowTheModelsSequenceAsTheSynthesisDoes) {
  struct TCase {
    const char* Sequence;
    std::vector<std::string> Names;
  };
  const std::vector<TCase> Cases = {
      {"", {"a", "b", "c"}},
      {"jointseq=3,1,2;", {"c", "a", "b"}},
      {"jointseq=0,2,1;", {"a", "c", "b"}},  // a complete list may count from 0
      {"jointseq=2;", {"b", "a", "c"}},      // a short list, then the rest
      {"jointseq=3,1;", {"c", "a", "b"}},
      {"jointseq=2,2;", {"a", "b", "c"}},  // a joint named twice: list order
      {"jointseq=4;", {"a", "b", "c"}},    // outside the model: list order
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Sequence);
    const fs::path F = Temp.Path / "chain";
    fs::create_directories(F);
    WriteModel(F, std::string("type=mbs; autogravity=false; ") + C.Sequence,
               "with body1; name=\"b1\"; m=1; ixx=1; iyy=1; izz=1;\n"
               "with body2; name=\"b2\"; m=1; ixx=1; iyy=1; izz=1;\n"
               "with body3; name=\"b3\"; m=1; ixx=1; iyy=1; izz=1;\n"
               "with joint1; name=\"a\"; type=transl; bd1=\"Base0\"; bd2=\"b1\";\n"
               "with jnt1dof; e1x=1; e2x=1;\n"
               "with joint2; name=\"b\"; type=transl; bd1=\"b1\"; bd2=\"b2\";\n"
               "with jnt1dof; e1y=1; e2y=1;\n"
               "with joint3; name=\"c\"; type=transl; bd1=\"b2\"; bd2=\"b3\";\n"
               "with jnt1dof; e1z=1; e2z=1;\n");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    TSimSubsystem& S = *SimSubsystems[1];
    ASSERT_EQ(S.Joints.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_NE(S.Joints[i]->ModelJoint, nullptr);
      EXPECT_EQ(S.Joints[i]->ModelJoint->GetName(), C.Names[i]) << i;
      EXPECT_EQ(S.Joints[i]->FirstCoord, int32_t(i)) << i;
    }
    MainObject.CloseModel();
  }
}

}  // namespace
