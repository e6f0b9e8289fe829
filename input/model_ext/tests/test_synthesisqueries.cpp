// The input-side questions of the synthesis on real model objects: models read
// from description texts by the model's reader, sub-models made as the reader
// makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/Identifiers.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/tests/ModelFileTestUtil.h"

namespace fs = std::filesystem;

namespace {

class SynthesisQueriesTest : public LoggedBatchTest {};

// A chain of N rotational joints from Base0 through bodies b1..bN; the last
// joint closes onto Base0 as a cut joint when Loop is set.
std::string ChainText(int N, bool Loop, const std::string& EqType = "nonlinear") {
  std::string S = "with main; version=30 ;\n  type=mbs; eqtype = " + EqType + "; size=1;\n";
  S += "$ Bodies\n";
  for (int i = 1; i <= N; ++i)
    S += "with body" + std::to_string(i) + "; name=\"b" + std::to_string(i) +
         "\";\n  m=1; ixx=1; iyy=1; izz=1;\n";
  S += "$ Joints\n";
  for (int i = 1; i <= N; ++i) {
    std::string B1 = i == 1 ? "Base0" : "b" + std::to_string(i - 1);
    S += "with joint" + std::to_string(i) + "; name=\"j" + std::to_string(i) +
         "\"; type=rotat; bd1=\"" + B1 + "\"; bd2=\"b" + std::to_string(i) +
         "\";\n  with jnt1dof;\n  ro2z=1;\n  e1y= 1.; e2y= 1.;\n";
  }
  if (Loop)
    S += "with joint" + std::to_string(N + 1) + "; name=\"close\"; type=rotat; bd1=\"b" +
         std::to_string(N) + "\"; bd2=\"Base0\"; cut=true;\n  with jnt1dof;\n  e1y= 1.; e2y= 1.;\n";
  S += "with end;\n";
  return S;
}

bool Read(TVXSimpleObject& M, const std::string& Text) { return ReadText(&M, TextLines(Text)); }

TEST_F(SynthesisQueriesTest, SubsystemPrefixNamesEveryEnclosingLevel) {
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(LoadModel(&M, fs::path(VX_SOURCE_ROOT) / "examples" / "with_subsystem"));
  EXPECT_EQ(GetSubsystemPrefix(&M), "");
  auto Subs = M.SubsystemObjects();
  ASSERT_EQ(Subs.size(), 2u);
  EXPECT_EQ(GetSubsystemPrefix(Subs[0].first), "left_wheel.");
  EXPECT_EQ(GetSubsystemPrefix(Subs[1].first), "right_wheel.");

  // A sub-model inside the left wheel: both levels, outer first.
  auto* H = new TSubsystem(Subs[0].first);
  Subs[0].first->Subsystems.Add(H);
  H->SetKind(SubsystemKind::Included);
  H->ModelObject()->SetDirName("hub");
  EXPECT_EQ(GetSubsystemPrefix(H->ModelObject()), "left_wheel.hub.");
}

TEST_F(SynthesisQueriesTest, EquationsValidAsksExternalSubModelsAtEveryDepth) {
  TVXSimpleObject M(nullptr);
  auto* Inc = new TSubsystem(&M);
  M.Subsystems.Add(Inc);
  Inc->SetKind(SubsystemKind::Included);
  auto* Ext = new TSubsystem(Inc->ModelObject());
  Inc->ModelObject()->Subsystems.Add(Ext);
  Ext->SetKind(SubsystemKind::External);

  M.EqnOk = true;
  Inc->ModelObject()->EqnOk = false;  // included: shares the root's equations
  Ext->ModelObject()->EqnOk = true;
  EXPECT_TRUE(EquationsValid(&M));
  EXPECT_TRUE(HasExternalSubsystems(&M));
  Ext->ModelObject()->EqnOk = false;
  EXPECT_FALSE(EquationsValid(&M));
  Ext->ModelObject()->EqnOk = true;
  M.EqnOk = false;
  EXPECT_FALSE(EquationsValid(&M));
}

TEST_F(SynthesisQueriesTest, RecommendedMethodFollowsSizeDepthAndStructure) {
  {
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(Read(M, ChainText(20, false, "linear")));
    EXPECT_EQ(RecommendedMethod(&M), 0);  // linear, whatever the size
  }
  {
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(Read(M, ChainText(2, false)));
    EXPECT_EQ(RecommendedMethod(&M), 0);
    EXPECT_LE(M.TreeDepth, 10);
    EXPECT_TRUE(ArticulatedAllowed(&M));
  }
  // A deep tree takes the composite form up to 48 joints and the
  // articulated form above: below that size the composite form's run is
  // the faster one (measured on chains of hinges), above it the articulated
  // form's linear-time solve wins.
  struct TCase {
    int Joints;
    int32_t Method;
  };
  for (const TCase& C :
       {TCase{11, 2}, TCase{16, 2}, TCase{32, 2}, TCase{48, 2}, TCase{49, 1}, TCase{64, 1}}) {
    SCOPED_TRACE(C.Joints);
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(Read(M, ChainText(C.Joints, false)));
    EXPECT_EQ(RecommendedMethod(&M), C.Method);
    EXPECT_GT(M.TreeDepth, 10);
    EXPECT_TRUE(ArticulatedAllowed(&M));
  }
  {
    // A long chain closed by a cut joint: separate bodies are not allowed.
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(Read(M, ChainText(60, true)));
    EXPECT_FALSE(ArticulatedAllowed(&M));
    EXPECT_EQ(RecommendedMethod(&M), 2);
  }
  {
    // A long chain with an external sub-model.
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(Read(M, ChainText(60, false)));
    auto* Ext = new TSubsystem(&M);
    M.Subsystems.Add(Ext);
    Ext->SetKind(SubsystemKind::External);
    EXPECT_FALSE(ArticulatedAllowed(&M));
    EXPECT_EQ(RecommendedMethod(&M), 2);
  }
}

TEST_F(SynthesisQueriesTest, SaveExternalSubsystemWritesItsOwnFolder) {
  TTempFolder T;
  fs::create_directories(T.Path / "root" / "wheel");
  std::ofstream(T.Path / "root" / "wheel" / "VxTask.so") << "old";
  TVXSimpleObject M(nullptr);
  M.Dir = T.Path.string();
  M.SetName("root");
  auto* H = new TSubsystem(&M);
  M.Subsystems.Add(H);
  H->SetKind(SubsystemKind::External);
  TMBSSubsystem* Sub = H->ModelObject();
  Sub->FolderName = "wheel";
  Sub->Identifiers->AddIdentifier("r", true, 0.3, true, "");
  Sub->SetChanged(true);

  ASSERT_TRUE(SaveExternalSubsystem(Sub));
  EXPECT_FALSE(Sub->IsChanged);
  EXPECT_FALSE(fs::exists(T.Path / "root" / "wheel" / "VxTask.so"));
  TVXSimpleObject Back(nullptr);
  ASSERT_TRUE(LoadModel(&Back, T.Path / "root" / "wheel"));
  ASSERT_EQ(Back.Identifiers->Count(), 1);
  EXPECT_EQ(Back.Identifiers->FindByName("r")->Value, 0.3);

  // A folder name that would leave the model folder is refused and reported.
  Sub->FolderName = "../elsewhere";
  Sub->SetChanged(true);
  MessageLog->clear();
  EXPECT_FALSE(SaveExternalSubsystem(Sub));
  EXPECT_TRUE(Sub->IsChanged);
  EXPECT_FALSE(MessageLog->empty());
  EXPECT_FALSE(fs::exists(T.Path / "elsewhere"));
}

}  // namespace
