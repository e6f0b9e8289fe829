// The constraints unit Ct<name> as a synthesis run writes it: joint numbers
// that skip free cut joints, a branch per closing cut joint, and the same
// unit for a model whose only cut joint is fictitious as for one without.
#include "input/synthesis/tests/DirectTestSupport.h"

namespace {

std::string Logged() {
  std::string S;
  for (const std::string& L : *MessageLog) S += L + "\n";
  return S;
}

class ConstraintUnitTest : public DirectSynthesisTest {
 protected:
  // synth_pendulum with more joints after its hinge.
  static std::string PendulumWith(const std::string& Joints) {
    std::string Text = ExampleText("synth_pendulum");
    const size_t End = Text.rfind("with end;");
    return Text.substr(0, End) + Joints + Text.substr(End);
  }
  std::string CtText(int32_t Language) const {
    const fs::path Folder = Parent / "numbering";
    return FileText(Language == 0 ? Folder / "Pascal" / "Ctnumbering.pas"
                                  : Folder / "C" / "Ctnumbering.hpp");
  }
};

TEST_F(ConstraintUnitTest, CutJointBranchesAreLabelledByJointNumbers) {
  // A (tree), B (free cut), C (cut revolute): C's branch is label 2. B
  // joins the bob to itself, so the tree never takes it.
  const std::string Text = PendulumWith(
      "with joint2; name=\"loose\"; type=6dof; bd1=\"bob\"; bd2=\"bob\"; cut=true; \n"
      "  with jnt6dof; \n  angles=Cardan(123); \n"
      "  x0=0; \n  y0=0; \n  z0=0; \n  angle1=0; \n  angle2=0; \n  angle3=0; \n"
      "with joint3; name=\"close\"; type=rotat; bd1=\"bob\"; bd2=\"Base0\"; cut=true; \n"
      "  with jnt1dof; \n  ro1z=l; \n  e1y= 1.; e2y= 1.; \n");
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L);
    Prepare("numbering", Text);
    ASSERT_TRUE(Run("numbering", 0, L)) << Logged();
    const std::string Ct = CtText(L);
    const std::string Label = L == 0 ? "    2 : begin" : "    case 2 :";
    EXPECT_NE(Ct.find(Label), std::string::npos) << Ct;
    EXPECT_EQ(Ct.find(L == 0 ? "    3 : begin" : "    case 3 :"), std::string::npos) << Ct;
    EXPECT_EQ(Ct.find(L == 0 ? "    1 : begin" : "    case 1 :"), std::string::npos) << Ct;
    // Its 24 statements in field order, after the label.
    size_t At = Ct.find(Label);
    for (const char* Field : {"aij", "rij", "vij", "omij", "acc", "acca"}) {
      const std::string F = L == 0 ? std::string("NormPtr(_Joint).") + Field + "["
                                   : std::string("((NormPtr)_Joint)->") + Field + "[";
      const size_t Next = Ct.find(F, At);
      ASSERT_NE(Next, std::string::npos) << Field;
      At = Next;
    }
    size_t Count = 0;
    for (size_t p = Ct.find("NormPtr"); p != std::string::npos; p = Ct.find("NormPtr", p + 1))
      ++Count;
    EXPECT_EQ(Count, 24u);
  }
}

TEST_F(ConstraintUnitTest, FictitiousCutJointAddsNoBranch) {
  std::string Plain, WithFict;
  for (int32_t Pass : {0, 1}) {
    Prepare("numbering", Pass == 0 ? PendulumWith("")
                                   : PendulumWith("with joint2; name=\"ghost\"; type=fict; "
                                                  "bd1=\"bob\"; bd2=\"Base0\"; cut=true; \n"));
    ASSERT_TRUE(Run("numbering", 0, 0)) << Logged();
    (Pass == 0 ? Plain : WithFict) = CtText(0);
  }
  EXPECT_EQ(WithFict, Plain);
  EXPECT_EQ(Plain.find("NormPtr"), std::string::npos);
}

}  // namespace
