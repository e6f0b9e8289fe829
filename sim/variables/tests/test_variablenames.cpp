// Standard names and comments of variables, and the railway quantities
// they are named by.
#include <gtest/gtest.h>

#include "foundation/tests/ShippedText.h"
#include "model/PathCoordinate.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/RailwayQuantities.h"
#include "sim/variables/VariableNames.h"
#include "sim/variables/tests/OprListTestSupport.h"

namespace {

// A small model as the naming services answer it: subsystem 1 with bodies
// "frame" (1) and "arm" (2), joint "hinge", bipolar force "spring", linear
// forces "bush" (type 0) and "damper" (type 1), contact "foot", applied
// force "push", special forces "gear" (type 0) and "tyre" (type 4) between
// frame and arm; all below the root model "car".
class VariableNames : public OprListFixture {
 protected:
  // The base fixture is set up first and torn down last, so these services are in place only while
  // it is. Element lookups answer for subsystem 1 alone. No case below sets the subsystem, so the
  // expected names also rest on TVariableInfo starting with subsystem 1.
  void SetUp() override {
    OprListFixture::SetUp();
    TVariableNameServices S;
    // An element that is not in the model gets an empty name and no error; the case jRFx() for
    // joint 9 depends on this.
    S.ElementFullName = [](int32_t Kind, int32_t n, int32_t s) -> std::string {
      if (s != 1) return "";
      switch (Kind) {
        case 2:
          return n == 1 ? "car.hinge" : "";
        case 4:
          return n == 1 ? "car.spring" : "";
        case 5:
          return n == 1 ? "car.bush" : n == 2 ? "car.damper" : "";
        case 6:
          return n == 1 ? "car.foot" : "";
        case 7:
          return n == 1 ? "car.push" : "";
        case 8:
          return n == 1 ? "car.gear" : n == 2 ? "car.tyre" : "";
        default:
          return "";
      }
    };
    // Body 0 answers Base0 before the subsystem is looked at; the case contM(Base0):m needs this.
    S.BodyName = [](int32_t n, int32_t s) -> std::string {
      if (n == 0) return "Base0";
      return s == 1 && n == 1 ? "frame" : s == 1 && n == 2 ? "arm" : "";
    };
    S.BodyFullName = [](int32_t n, int32_t s) -> std::string {
      if (n == 0) return "Base0";
      return s == 1 && n == 1 ? "car.frame" : s == 1 && n == 2 ? "car.arm" : "";
    };
    S.JointName = [](int32_t n, int32_t s) -> std::string {
      return n == 1 && s == 1 ? "hinge" : "";
    };
    // The type changes the wording of the same local type: with LocType 2, force 1 (type 0) is
    // named dR:car.bush:x and described as a deformation, force 2 (type 1) V:car.damper:x and a
    // velocity.
    S.ElementType = [](int32_t Kind, int32_t n, int32_t) {
      if (Kind == 5) return n == 1 ? 0 : n == 2 ? 1 : -1;
      if (Kind == 8) return n == 1 ? 0 : n == 2 ? 4 : -1;
      return -1;
    };
    S.ElementBodyName = [](int32_t, int32_t, int32_t, int32_t Side) -> std::string {
      return Side == 1 ? "car.frame" : "car.arm";
    };
    S.UserVectorName = [](int32_t n) -> std::string { return n == 1 ? "wind" : ""; };
    // The services outlive a single test, so the set in force before is kept for TearDown to put
    // back.
    Saved = SetVariableNameServices(S);
  }
  // The hooks, the railway flag and the naming lists outlive a test too. RailwayQuantities begins
  // by expecting empty words, which lists left filled by an earlier test would break.
  void TearDown() override {
    SetVariableNameServices(Saved);
    SetRailwayHooks({});
    IsRailwayModel = false;
    RailwayCodeWords.clear();
    RailwayDescriptions.clear();
    OprListFixture::TearDown();
  }
  TVariableNameServices Saved;
};

// Rows are filled by position, so the field order matters. The row for om:z(arm/frame) ends with
// Bd2 = 1, while a contact row has to write Bd2 as 0 to reach Index.
struct TNameCase {
  int32_t Kind, IElem, LocType, LocTypeAdv, Component;
  const char* Name;
  int32_t Bd2 = 0;
  int32_t Index = 1;
};

TEST_F(VariableNames, StandardNames) {
  // Components 0 to 4 are x, y, z, m and v; 5 and 6 depend on the kind, such as L and VL for a
  // bipolar force. In the kind 17 rows LocType 1 means a single contact point and 0 the whole
  // contact, so Index 3 shows up in cFrc-A[3](car.foot):x but not in cFrc-N(car.foot):m.
  const TNameCase Cases[] = {
      {0, 2, 0, 0, 0, "X1.2"},
      {0, 3, 2, 0, 0, "A1.3"},
      {2, 1, 0, 0, 2, "jRFz(car.hinge)"},
      {2, 1, 1, 0, 3, "jRMm(car.hinge)"},
      {21, 1, 1, 0, 0, "jAMx(car.hinge)"},
      {4, 5, 0, 0, 0, "Uvar5"},
      {5, 1, 0, 0, 0, "Expression"},
      {7, 1, 1, 0, 4, "Mv(car.push)"},
      {8, 1, 0, 0, 1, "car.spring:y"},
      {8, 1, 0, 0, 5, "car.spring:L"},
      {8, 1, 0, 0, 6, "car.spring:VL"},
      {9, 1, 2, 0, 0, "dR:car.bush:x"},
      {9, 2, 2, 0, 0, "V:car.damper:x"},
      {9, 1, 3, 0, 3, "dPi:car.bush:m"},
      {9, 2, 3, 0, 3, "Omega:car.damper:m"},
      {9, 1, 0, 0, 5, "F:car.bush:Kd"},
      {10, 2, 1, 0, 2, "om:z(arm/frame)", 1},
      {10, 2, 0, 0, 0, "ang:x(arm)"},
      {11, 1, 5, 0, 3, "a12:m(frame/arm)", 2},
      {22, 2, 3, 0, 0, "ang:x(arm/track)"},
      {14, 1, 0, 0, 0, "myname"},
      {15, 1, 0, 0, 2, "car.gear:z"},
      {15, 2, 4, 0, 1, "car.tyre:My,y"},
      {15, 2, 7, 0, 1, "car.tyre:Alpha"},
      {15, 2, 9, 0, 1, "car.tyre:"},
      {16, 2, 0, 0, 0, "contF_Set(arm)"},
      {16, 2, 1, 0, 0, "contF(arm):x"},
      {16, 0, 2, 0, 3, "contM(Base0):m"},
      {17, 1, 1, 3, 3, "cFrc-W[3](car.foot)", 0, 3},
      {17, 1, 1, 4, 0, "cFrc-A[3](car.foot):x", 0, 3},
      {17, 1, 0, 1, 3, "cFrc-N(car.foot):m", 0, 3},
      {17, 1, 1, 2, 4, "cFrc-Ffr[2](car.foot):v", 0, 2},
      {18, 1, 0, 0, 0, "wind"},
      {19, 1, 0, 0, 0, "VSet"},
      {1, 1, 0, 0, 0, ""},
      {1000, 1, 0, 0, 0, ""},
      // Numbers that do not fit the model give empty element names.
      {2, 9, 0, 0, 0, "jRFx()"},
      {11, 7, 0, 0, 9, "r:(/arm)", 2},
  };
  for (const auto& C : Cases) {
    TVariableInfo V;
    V.Kind = C.Kind;
    V.IElem = C.IElem;
    V.LocType = C.LocType;
    V.LocTypeAdv = C.LocTypeAdv;
    V.Component = C.Component;
    V.Bd2 = C.Bd2;
    V.Index = C.Index;
    V.Name = "myname";
    // A leftover value shows whether the result is really overwritten: kinds 1 and 1000 must turn
    // it into an empty string.
    std::string Name = "old";
    MakeVariableName(V.Kind, V, Name);
    EXPECT_EQ(Name, C.Name) << "kind " << C.Kind << " loctype " << C.LocType;
  }
  EXPECT_EQ(ComponentLetter(-1), "");
  EXPECT_EQ(ComponentLetter(6), "");
}

TEST_F(VariableNames, StandardComments) {
  // The comments as the English table composes them.
  const TEnglishTextsScope English;
  // Without the English table no composed text could match, so the test stops here and does not
  // fail once per case.
  ASSERT_TRUE(English.Loaded());
  struct {
    int32_t Kind, IElem, LocType, LocTypeAdv, Component;
    const char* Comment;
    int32_t Bd2 = 0;
  } Cases[] = {
      {0, 2, 1, 0, 0, "Velocity of coordinate 2 of subsystem 1"},
      {2, 1, 0, 0, 1, "Reaction force of joint hinge, y"},
      {4, 3, 0, 0, 0, "User variable 3"},
      {8, 1, 0, 0, 5, "Bipolar force car.spring, length"},
      {8, 1, 0, 0, 6, "Bipolar force car.spring, velocity"},
      // The coefficient Kd has no local-type word.
      {9, 1, 0, 0, 5, "Linear force car.bush,  coefficient Kd"},
      {9, 1, 2, 0, 0, "Linear force car.bush, deformation x"},
      {9, 2, 2, 0, 0, "Linear force car.damper, velocity x"},
      {9, 2, 3, 0, 6, ""},
      {10, 2, 0, 0, 2, "Angle of car.arm relative to frame in the axes of Base0, z", 1},
      {11, 2, 3, 0, 3,
       "Vector from the point (0, 0, 1) of car.frame to the point (0.5, 0, -2) of car.arm in the "
       "axes of Base0, module",
       1},
      {15, 2, 0, 0, 0, "Special force car.tyre, x (bodies car.frame and car.arm)"},
      {16, 2, 1, 0, 1, "Total contact force on arm, y, in the axes of Base0"},
      {17, 1, 0, 1, 0, "Contact car.foot: normal force N"},
      {17, 1, 1, 2, 2,
       "friction force Ffr at contact point 1 of contact car.foot, z, in the axes of Base0"},
      {17, 1, 1, 3, 2, ""},
      {22, 2, 4, 0, 0, "Angular velocity of car.arm relative to the track, x"},
      {14, 1, 0, 0, 0, "kept"},
      {19, 1, 0, 0, 0, ""},
  };
  for (const auto& C : Cases) {
    TVariableInfo V;
    V.Kind = C.Kind;
    V.IElem = C.IElem;
    V.LocType = C.LocType;
    V.LocTypeAdv = C.LocTypeAdv;
    V.Component = C.Component;
    V.Bd2 = C.Bd2;
    // Point1 lies on body IElem and Point2 on body Bd2, and the vector runs from the second to the
    // first: from (0, 0, 1) of car.frame to (0.5, 0, -2) of car.arm. Unequal coordinates reveal a
    // swap.
    V.Point1 = {0.5, 0, -2};
    V.Point2 = {0, 0, 1};
    // Kind 14 returns this text as it stands. Combinations without wording, such as kind 9 with
    // component 6, must give an empty comment and neither this text nor "old".
    V.Comment = "kept";
    std::string Comment = "old";
    MakeVariableComment(V.Kind, V, Comment);
    EXPECT_EQ(Comment, C.Comment) << "kind " << C.Kind << " loctype " << C.LocType;
  }
}

// The table's rows and codes, and the railway names before and after the
// naming lists are filled, with and without a vehicle of contact kind 3.
TEST_F(VariableNames, RailwayQuantities) {
  // The comments as the English table composes them.
  const TEnglishTextsScope English;
  ASSERT_TRUE(English.Loaded());
  struct {
    int32_t Code, Row;
  } Rows[] = {{68, 47}, {105, 53}, {11, 0},  {-1, 0},  {0, 1},    {19, 14},
              {20, 32}, {14, 33},  {65, 44}, {73, 38}, {108, 17}, {101, 49}};
  // Codes are not row numbers: code 68 is row 47 and code 101 is row 49, while 11 and -1 both
  // answer row 0.
  for (const auto& R : Rows) EXPECT_EQ(VariableKindIndex(R.Code), R.Row) << R.Code;
  int32_t Headers = 0;
  for (int32_t Row = 0; Row < RailwayRowCount; ++Row) Headers += RailwayRowCode(Row) == -1;
  EXPECT_EQ(Headers, 4);
  EXPECT_EQ(RailwayQuantityRow(14).CodeWord, "ZLifting");
  EXPECT_EQ(RailwayQuantityRow(32).CodeWord, "N2y");
  EXPECT_EQ(RailwayQuantityRow(44).CodeWord, "dPsi(W/R)");
  EXPECT_EQ(RailwayQuantityRow(47).CodeWord, "Path");
  EXPECT_EQ(RailwayQuantityRow(12).Description, "Y coordinate of the contact point on the rail");
  EXPECT_EQ(RailwayQuantityRow(34).Description, "Wear work 2");
  EXPECT_EQ(RailwayQuantityRow(38).Description, "Derailment safety coefficient (West)");

  TVariableInfo V;
  V.Kind = 12;
  V.LocType = 0;
  V.IElem = 1;
  V.Component = 0;
  std::string Name, Comment;
  // Before the lists are filled: empty words, no crash.
  MakeVariableName(12, V, Name);
  // LocType 0 leads to row 1, IElem is the wheelset and Component 0 the left wheel; with no code
  // word loaded only the wheel suffix is left.
  EXPECT_EQ(Name, "_1l");
  MakeVariableComment(12, V, Comment);
  EXPECT_EQ(Comment, " (wheelset 1, left wheel)");

  // Without a railway vehicle (the hook absent) the lists have 48 rows.
  FillRailwayNamingLists();
  EXPECT_EQ(RailwayCodeWords.size(), 48u);
  EXPECT_EQ(RailwayDescriptions.size(), 48u);
  MakeVariableName(12, V, Name);
  EXPECT_EQ(Name, "creep1x_1l");
  // Code 101 is row 49, past the end of a list with rows 0 to 47, so the word is empty and the
  // suffix stands alone.
  V.LocType = 101;
  V.IElem = 2;
  V.Component = 1;
  MakeVariableName(12, V, Name);
  EXPECT_EQ(Name, "_2r");
  MakeVariableComment(12, V, Comment);
  EXPECT_EQ(Comment, " (wheelset 2, right wheel)");
  // Code 68 is row 47, the last row of the short list. It belongs to the vehicle and not to a
  // wheel, so name and comment carry no wheelset.
  V.LocType = 68;
  MakeVariableName(12, V, Name);
  EXPECT_EQ(Name, "Path");
  MakeVariableComment(12, V, Comment);
  EXPECT_EQ(Comment, "Path travelled by the vehicle");
  EXPECT_EQ(RailTrackRelativeValue(V), 0);
  EXPECT_EQ(RailWheelState(0, 0), nullptr);

  // A vehicle whose first wheelset has contact kind 3 offers all 54 rows;
  // one of another kind, or a model that is no railway vehicle, 48.
  for (auto [Railway, Kind, Rows] : {std::tuple{true, 3, 54u}, {true, 2, 48u}, {false, 3, 48u}}) {
    // The order of the cases matters after the loop as well: the last one leaves 48 rows, which
    // the check of code 102 needs.
    IsRailwayModel = Railway;
    TRailwayHooks H;
    H.VehiclePresent = [] { return true; };
    H.WheelCount = [] { return 2; };
    // The init-capture copies Kind, since a structured binding cannot be captured by its plain
    // name before C++20.
    H.WheelContactKind = [Kind = Kind](int32_t) { return Kind; };
    SetRailwayHooks(H);
    FillRailwayNamingLists();
    EXPECT_EQ(RailwayCodeWords.size(), Rows) << Railway << Kind;
  }
  V.LocType = 102;
  MakeVariableName(12, V, Name);
  EXPECT_EQ(Name, "_2r");  // the last filling had 48 rows
  IsRailwayModel = true;
  // One wheelset of contact kind 3 is enough for the long list. The name still says wheelset 2,
  // because naming does not compare IElem with the wheel count.
  TRailwayHooks One;
  One.VehiclePresent = [] { return true; };
  One.WheelCount = [] { return 1; };
  One.WheelContactKind = [](int32_t) { return 3; };
  SetRailwayHooks(One);
  FillRailwayNamingLists();
  MakeVariableName(12, V, Name);
  EXPECT_EQ(Name, "Creep_oc_2r");
  MakeVariableComment(12, V, Comment);
  EXPECT_EQ(Comment, "Creepage (wheelset 2, right wheel)");
  // Wheelsets outside the vehicle answer nothing.
  EXPECT_EQ(RailWheelContactKind(1), 0);
}

}  // namespace
