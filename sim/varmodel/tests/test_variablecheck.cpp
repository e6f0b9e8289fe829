// The check of variable descriptors against an open model: rebinding by the
// stored full names, the numbers against the model's counts, the names
// filled in from the numbers, and what is asked (or logged in batch runs)
// when a variable no longer fits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "model/Joints.h"
#include "model/tests/ModelFileTestUtil.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/variables/OprList.h"
#include "sim/variables/VariableInfo.h"
#include "sim/varmodel/VariableCheck.h"

namespace fs = std::filesystem;

namespace {

struct TDialogCall {
  int32_t ElementKind;
  std::string Message;
};

class VariableCheckTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    InstallJointServices();
    InstallSimulationServices();
    InstallModelEvaluation();
    InstallVariableCheck();
    ClearRunCode();
    TakeSilentMessages();
    SavedDialog = SetVarCorrectDialogHook([this](TVXSimpleObject* Model, int32_t Kind,
                                                 const std::string& Message, std::string& Name) {
      EXPECT_EQ(Model, MainObject.Model());
      Calls.push_back({Kind, Message});
      Name = Chosen;
      return Answer;
    });
  }
  void TearDown() override {
    SetVarCorrectDialogHook(SavedDialog);
    MainObject.CloseModel();
    SimHooks = TSimHooks{};
    TreeList.clear();
    AutoDeleteVars = false;
    ClearRunCode();
    LoggedBatchTest::TearDown();
  }

  // Opens a copy of an example (or Text, when given) from a folder of its own.
  void Open(const std::string& Example, const std::string& Text = "") {
    MainObject.CloseModel();
    const fs::path F = Temp.Path / (Example + std::to_string(++Opened));
    WriteWholeFile(F / "input.dat", Text.empty() ? ReadWholeFile(fs::path(VX_SOURCE_ROOT) /
                                                                 "examples" / Example / "input.dat")
                                                 : Text);
    ASSERT_TRUE(MainObject.OpenModelFolder(F)) << (MessageLog->empty() ? "" : MessageLog->back());
    MessageLog->clear();
  }

  static std::string ExampleText(const std::string& Example) {
    return ReadWholeFile(fs::path(VX_SOURCE_ROOT) / "examples" / Example / "input.dat");
  }

  TTempFolder Temp;
  int32_t Opened = 0;
  TVarCorrectDialogHook SavedDialog;
  std::vector<TDialogCall> Calls;
  int32_t Answer = vcCancelled;
  std::string Chosen;
};

// The double pendulum with its two joints given in the other order.
std::string SwappedJoints(const std::string& Text) {
  const size_t J1 = Text.find("with joint1;"), J2 = Text.find("with joint2;"),
               End = Text.find("with end;", J2);
  std::string First = Text.substr(J1, J2 - J1), Second = Text.substr(J2, End - J2);
  First.replace(0, 12, "with joint2;");
  Second.replace(0, 12, "with joint1;");
  return Text.substr(0, J1) + Second + First + Text.substr(End);
}

TEST_F(VariableCheckTest, ARenumberedJointIsReboundByItsNameWithoutAQuestion) {
  Open("double_pendulum");
  TVariableInfo V;
  V.Name = "R2";
  V.Kind = 2;  // joint reaction of "hinge2", in the axes of "link1"
  V.IElem = 2;
  V.BdRef = 1;
  ASSERT_EQ(V.CheckElements(true), vcKeep);
  EXPECT_EQ(V.ElementName, "hinge2");
  EXPECT_EQ(V.BodyRefName, "link1");

  const std::string Swapped = SwappedJoints(ExampleText("double_pendulum"));
  ASSERT_LT(Swapped.find("name=\"hinge2\""), Swapped.find("name=\"hinge1\""));
  Open("double_pendulum", Swapped);
  EXPECT_EQ(V.CheckElements(false), vcKeep);
  EXPECT_EQ(V.IElem, 1);
  EXPECT_EQ(V.Subs, 1);
  EXPECT_EQ(V.BdRef, 1);
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_TRUE(MessageLog->empty());
  EXPECT_FALSE(V.Ignored);
}

TEST_F(VariableCheckTest, BodiesOfIncludedSubsystemsAreNamedAndFoundByTheirFullNames) {
  // Three bodies in one simulation subsystem: "frame" and the two wheels of
  // the included subsystems.
  Open("with_subsystem");
  TVariableInfo V;
  V.Kind = 11;  // relative kinematics of a body to a second one
  V.IElem = 3;
  V.Bd2 = 2;
  V.ISubs2 = 1;
  ASSERT_EQ(V.CheckElements(true), vcKeep);
  EXPECT_EQ(V.ElementName, "right_wheel.wheel");
  EXPECT_EQ(V.Body2Name, "left_wheel.wheel");
  V.IElem = 1;
  V.Bd2 = 1;
  EXPECT_EQ(V.CheckElements(true), vcKeep);
  EXPECT_EQ(V.IElem, 3);
  EXPECT_EQ(V.Bd2, 2);
}

TEST_F(VariableCheckTest, NumbersAreCheckedAgainstTheModelAndNamedFromIt) {
  struct TCase {
    const char* Example;
    int32_t Kind, IElem, BdRef, SubRef, Bd2, ISubs2;
    int32_t Result;
    const char* ElementName;  // after the check
  };
  // double_pendulum: bodies link1, link2; joints hinge1, hinge2; two
  // coordinates; identifiers l1, l2, m1, m2. forces_chain: applied forces
  // push, thrust, wind; bipolar spring, damper; linear bushing, dashpot,
  // stop; no special forces and no contacts.
  const TCase Cases[] = {
      {"double_pendulum", 0, 2, 0, 1, 0, 1, vcKeep, ""},
      {"double_pendulum", 0, 3, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 0, 0, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 2, 2, 2, 1, 0, 1, vcKeep, "hinge2"},
      {"double_pendulum", 21, 3, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 2, 1, 3, 1, 0, 1, vcNotRebound, "hinge1"},
      {"double_pendulum", 2, 1, 1, 2, 0, 1, vcNotRebound, "hinge1"},
      {"double_pendulum", 4, 1201, 0, 1, 0, 1, vcKeep, ""},
      {"double_pendulum", 4, 1202, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 4, 0, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 10, 1, 0, 1, 2, 1, vcKeep, "link1"},
      {"double_pendulum", 10, 1, 0, 1, 3, 1, vcNotRebound, "link1"},
      {"double_pendulum", 10, 1, 0, 1, -1, 1, vcNotRebound, "link1"},
      {"double_pendulum", 22, 3, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 11, 2, 0, 1, 1, 2, vcNotRebound, "link2"},
      {"double_pendulum", 11, 2, 1, 2, 1, 1, vcNotRebound, "link2"},
      {"double_pendulum", 12, 1, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 14, 4, 0, 1, 0, 1, vcKeep, "m2"},
      {"double_pendulum", 14, 5, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 16, 1, 2, 1, 0, 1, vcKeep, "link1"},
      {"double_pendulum", 16, 1, 3, 1, 0, 1, vcNotRebound, "link1"},
      {"double_pendulum", 17, 1, 0, 1, 0, 1, vcNotRebound, ""},
      {"double_pendulum", 5, 99, 0, 1, 0, 1, vcKeep, ""},
      {"forces_chain", 7, 3, 1, 1, 0, 1, vcKeep, "wind"},
      {"forces_chain", 7, 4, 0, 1, 0, 1, vcNotRebound, ""},
      {"forces_chain", 8, 2, 0, 1, 0, 1, vcKeep, "damper"},
      {"forces_chain", 8, 3, 0, 1, 0, 1, vcNotRebound, ""},
      {"forces_chain", 9, 3, 0, 1, 0, 1, vcKeep, "stop"},
      {"forces_chain", 9, 4, 0, 1, 0, 1, vcNotRebound, ""},
      {"forces_chain", 15, 1, 0, 1, 0, 1, vcNotRebound, ""},
  };
  std::string Last;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Example) + " kind " + std::to_string(C.Kind) + " element " +
                 std::to_string(C.IElem) + " ref " + std::to_string(C.BdRef) + "/" +
                 std::to_string(C.SubRef) + " second " + std::to_string(C.Bd2) + "/" +
                 std::to_string(C.ISubs2));
    if (Last != C.Example) Open(C.Example);
    Last = C.Example;
    TVariableInfo V;
    V.Kind = C.Kind;
    V.IElem = C.IElem;
    V.BdRef = C.BdRef;
    V.SubRef = C.SubRef;
    V.Bd2 = C.Bd2;
    V.ISubs2 = C.ISubs2;
    EXPECT_EQ(V.CheckElements(true), C.Result);
    EXPECT_EQ(V.ElementName, C.ElementName);
  }
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_TRUE(MessageLog->empty());
}

// An ignored variable is accepted unchecked. A subsystem the model does not
// have fits as little as a lost element, for every kind that reads one of
// its elements, coordinates or bodies; the kinds that read no subsystem
// (user variables) keep theirs unread. An expression fits when the
// variables it reads do.
TEST_F(VariableCheckTest, IgnoredVariablesForeignSubsystemsAndExpressions) {
  Open("double_pendulum");
  TVariableInfo Ignored;
  Ignored.Kind = 2;
  Ignored.ElementName = "gone";
  Ignored.Ignored = true;
  EXPECT_EQ(Ignored.CheckElements(false), vcKeep);
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(MessageLog->empty());

  struct TCase {
    int32_t Kind, Subs;
    int32_t Result;
  };
  const TCase Cases[] = {
      {0, 2, vcNotRebound},  {2, 2, vcNotRebound},  {2, 0, vcNotRebound},  {2, -1, vcNotRebound},
      {21, 7, vcNotRebound}, {10, 7, vcNotRebound}, {11, 7, vcNotRebound}, {14, 7, vcNotRebound},
      {16, 7, vcNotRebound}, {22, 7, vcNotRebound}, {4, 7, vcKeep},        {0, 1, vcKeep},
      {2, 1, vcKeep},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE("kind " + std::to_string(C.Kind) + " subs " + std::to_string(C.Subs));
    TVariableInfo V;
    V.Kind = C.Kind;
    V.Subs = C.Subs;
    EXPECT_EQ(V.CheckElements(true), C.Result);
  }

  // An expression over the first coordinate, and one over a joint of a
  // subsystem the model does not have.
  for (const int32_t Subs : {1, 7}) {
    SCOPED_TRACE(Subs);
    TVariableInfo E;
    E.Kind = 5;
    auto* L = new TOprList;
    E.OprList = L;
    auto* Angle = new TVariableInfo;
    Angle->Kind = 0;
    L->Inputs.Add(Angle);
    auto* Pull = new TVariableInfo;
    Pull->Kind = 2;
    Pull->Subs = Subs;
    L->Inputs.Add(Pull);
    EXPECT_EQ(E.CheckElements(true), Subs == 1 ? vcKeep : vcNotRebound);
  }
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(MessageLog->empty());
}

// What a variable that does not fit gives: silently 2; in a batch run of
// VxSimul (batch mode 1) the lost name (text 23) and the deletion (text 21)
// in the log, and 1; in the calculations of projects (batch mode 5), whose
// result files keep a column per variable, the log line and 2.
TEST_F(VariableCheckTest, ALostElementIsDeletedInBatchRunsAndKeptSilentlyOrInProjects) {
  Open("double_pendulum");
  const std::string Lost = FormatText(LoadString(23), {"R", "hinge9"});
  const std::string Question = FormatText(LoadString(22), {"R", "reaction"});
  const std::string Deleted = FormatText(LoadString(21), {"R", "reaction"});
  struct TCase {
    bool Silent;
    bool ByName;
    bool AutoDelete;
    uint8_t Mode;
    int32_t Result;
    std::vector<std::string> LogTexts;
  };
  const TCase Cases[] = {
      {true, true, false, 1, vcNotRebound, {}},
      {true, false, false, 1, vcNotRebound, {}},
      {false, true, false, 1, vcDelete, {Lost, Deleted}},
      {false, false, false, 1, vcDelete, {Deleted}},
      {false, false, true, 1, vcDelete, {Deleted}},
      {false, true, false, 5, vcNotRebound, {Lost}},
      {false, false, false, 5, vcNotRebound, {Question}},
      {false, false, true, 5, vcNotRebound, {Question}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Silent) + std::to_string(C.ByName) +
                 std::to_string(C.AutoDelete) + " mode " + std::to_string(C.Mode));
    MessageLog->clear();
    AutoDeleteVars = C.AutoDelete;
    BatchMode = C.Mode;
    TVariableInfo V;
    V.Name = "R";
    V.Comment = "reaction";
    V.Kind = 2;
    V.IElem = C.ByName ? 1 : 7;
    if (C.ByName) V.ElementName = "hinge9";
    EXPECT_EQ(V.CheckElements(C.Silent), C.Result);
    EXPECT_FALSE(V.Ignored);
    EXPECT_EQ(V.IElem, C.ByName ? 1 : 7);
    ASSERT_EQ(MessageLog->size(), C.LogTexts.size());
    for (size_t i = 0; i < C.LogTexts.size(); ++i)
      EXPECT_NE((*MessageLog)[i].find(C.LogTexts[i]), std::string::npos) << (*MessageLog)[i];
  }
  BatchMode = 1;
  EXPECT_TRUE(Calls.empty());
}

TEST_F(VariableCheckTest, AVariableThatNoLongerFitsIsDeletedOnAnswerOrByTheOption) {
  Open("double_pendulum");
  BatchMode = 0;
  SetSilentMessageBoxes(true);
  struct TCase {
    bool AutoDelete;
    int32_t BoxAnswer;
    int32_t Result;
    int32_t Text;
    TMsgDlgType Type;
  };
  const TCase Cases[] = {{false, mrYes, vcDelete, 22, mtConfirmation},
                         {false, mrNo, vcNotRebound, 22, mtConfirmation},
                         {true, mrNo, vcDelete, 21, mtInformation}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    AutoDeleteVars = C.AutoDelete;
    SetSilentAnswer(C.BoxAnswer);
    TVariableInfo V;
    V.Name = "F";
    V.Comment = "spring force";
    V.Kind = 8;  // the double pendulum has no bipolar force
    EXPECT_EQ(V.CheckElements(false), C.Result);
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(C.Text), {"F", "spring force"}));
    EXPECT_EQ(Boxes[0].DlgType, C.Type);
  }
  SetSilentAnswer(mrNo);
}

TEST_F(VariableCheckTest, TheDialogsAnswerRebindsDeletesIgnoresOrCancels) {
  Open("double_pendulum");
  BatchMode = 0;
  struct TCase {
    int32_t Answer;
    std::string Chosen;
    int32_t Result;
    int32_t IElem;
    std::string ElementName;
    bool Ignored;
  };
  const TCase Cases[] = {
      {vcKeep, "hinge1", vcKeep, 1, "hinge1", false},
      {vcKeep, "nowhere", vcNotRebound, 2, "gone", false},
      {vcDelete, "", vcDelete, 2, "gone", false},
      {vcNotRebound, "", vcNotRebound, 2, "gone", true},
      {vcCancelled, "", vcCancelled, 2, "gone", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Answer);
    Calls.clear();
    Answer = C.Answer;
    Chosen = C.Chosen;
    TVariableInfo V;
    V.Name = "R";
    V.Kind = 21;
    V.IElem = 2;
    V.ElementName = "gone";
    EXPECT_EQ(V.CheckElements(false), C.Result);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].ElementKind, 2);
    EXPECT_EQ(Calls[0].Message, FormatText(LoadString(23), {"R", "gone"}));
    EXPECT_EQ(V.IElem, C.IElem);
    EXPECT_EQ(V.ElementName, C.ElementName);
    EXPECT_EQ(V.Ignored, C.Ignored);
  }
  // A lost reference body is asked about as a body once the element was
  // found; ignoring it ignores the whole variable.
  Calls.clear();
  Answer = vcNotRebound;
  TVariableInfo V;
  V.Name = "R";
  V.Kind = 2;
  V.ElementName = "hinge2";
  V.BodyRefName = "link7";
  EXPECT_EQ(V.CheckElements(false), vcNotRebound);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].ElementKind, 1);
  EXPECT_EQ(Calls[0].Message, FormatText(LoadString(23), {"R", "link7"}));
  EXPECT_EQ(V.IElem, 2);
  EXPECT_TRUE(V.Ignored);
}

TEST_F(VariableCheckTest, ACoordinateIsNeverCheckedByName) {
  Open("double_pendulum");
  TVariableInfo V;
  V.Kind = 0;
  V.IElem = 2;
  V.ElementName = "not a joint";
  EXPECT_EQ(V.CheckElements(false), vcKeep);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(V.ElementName, "not a joint");
}

}  // namespace
