/*
 * Checks how a model made of nested subsystems behaves as one tree: counting, indexing, naming and
 * finding elements, and passing placement, size, changes and renames along it. The tree tests
 * share a fixture that builds included and external subsystems and refreshes their flattened lists
 * from the inside out; the remaining tests start from a blank model. Tests that alter bodies or
 * joints call UpdateLists before reading the flattened lists, except where they check that a
 * lookup keeps up by itself. The language table is loaded once beforehand, since expected messages
 * are put together from it.
 */
#include "model/VXObject.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/LangTable.h"
#include "model/Body.h"
#include "model/Points.h"
#include "model/tests/ModelTestUtil.h"

namespace fs = std::filesystem;

namespace {

// The model tests compare messages with the language table's texts.
class TLangEnvironment : public ::testing::Environment {
 public:
  // googletest owns the registered environment and runs this once before the first test, so the
  // fixtures can call LoadString without loading the table themselves.
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
  }
};
::testing::Environment* const LangEnvironment =
    ::testing::AddGlobalTestEnvironment(new TLangEnvironment);

// m: bodies b1, b2; identifier a; link l1 (linking outside)
//   s1 (included): bodies w1, w2; identifier c
//     s11 (included): body x1; identifier d
//     s12 (external): body e1; identifier f
//   s2 (external): body z1; identifier g
class ModelTree : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so renames and extra elements in one
  // test do not reach the next.
  TVXSimpleObject Root{nullptr};
  TVXSimpleObject *S1 = nullptr, *S11 = nullptr, *S12 = nullptr, *S2 = nullptr;
  TBody *b1, *b2, *w1, *w2, *x1, *e1, *z1;

  void SetUp() override {
    Root.Name = "m";
    b1 = AddBody(&Root, "b1");
    b2 = AddBody(&Root, "b2");
    AddIdent(&Root, "a", 1);
    S1 = AddSubsystem(&Root, "s1", 0);
    w1 = AddBody(S1, "w1");
    w2 = AddBody(S1, "w2");
    AddIdent(S1, "c", 3);
    S11 = AddSubsystem(S1, "s11", 0);
    x1 = AddBody(S11, "x1");
    AddIdent(S11, "d", 4);
    S12 = AddSubsystem(S1, "s12", 1);
    e1 = AddBody(S12, "e1");
    AddIdent(S12, "f", 5);
    S2 = AddSubsystem(&Root, "s2", 1);
    z1 = AddBody(S2, "z1");
    AddIdent(S2, "g", 6);
    // The order goes from the innermost subsystems out to the root, so a parent is refreshed after
    // the subsystems it contains. Anything added later needs another refresh before the flattened
    // lists show it.
    for (TVXSimpleObject* O : {S11, S12, S1, S2, &Root}) O->UpdateLists(false);
  }

  // Walks the indexes below the count and turns each element into its name relative to M. A
  // missing element becomes "<nil>", so a gap between count and indexing shows up in the
  // comparison as a wrong entry at its place.
  std::vector<std::string> Names(TVXSimpleObject& M, int32_t Kind, bool All) {
    std::vector<std::string> R;
    const int32_t N = M.ElementCount(Kind, All);
    for (int32_t i = 0; i < N; ++i) {
      TObject* E = M.ElementByIndex(i, Kind, All);
      R.push_back(E == nullptr ? "<nil>" : M.FullName(E, false));
    }
    return R;
  }
};

// The order is a level's own elements first, then each subsystem in turn with everything below it.
// Indexes depend on this order, so changing it would renumber bodies and identifiers.
TEST_F(ModelTree, ElementOrderAcrossSubsystemLevels) {
  using V = std::vector<std::string>;
  // Without All the external subsystems are left out at every level.
  EXPECT_EQ(Names(Root, 1, false), (V{"b1", "b2", "s1.w1", "s1.w2", "s1.s11.x1"}));
  EXPECT_EQ(Names(Root, 1, true),
            (V{"b1", "b2", "s1.w1", "s1.w2", "s1.s11.x1", "s1.s12.e1", "s2.z1"}));
  EXPECT_EQ(Names(Root, 12, false), (V{"a", "s1.c", "s1.s11.d"}));
  EXPECT_EQ(Names(Root, 12, true), (V{"a", "s1.c", "s1.s11.d", "s1.s12.f", "s2.g"}));
  // Names are relative to the object that is asked, so x1 is "s11.x1" here and "s1.s11.x1" from
  // the root.
  EXPECT_EQ(Names(*S1, 1, false), (V{"w1", "w2", "s11.x1"}));
  // For subsystems the same rule puts s2 before s1.s11: both children of the root come first, and
  // only then the contents of s1.
  EXPECT_EQ(Names(Root, 3, true), (V{"s1", "s2", "s1.s11", "s1.s12"}));
  // The two calls differ in scope: the count leaves external subsystems out (a, c and d give 3),
  // while the name list takes them in and has five entries.
  EXPECT_EQ(Root.IdentifierCount(), 3);
  EXPECT_EQ(Root.IdentifierFullNames(), (V{"a", "s1.c", "s1.s11.d", "s1.s12.f", "s2.g"}));
}

// The count and the indexing agree also when an included subsystem holds an
// external one: every index below the count names a distinct element and the
// count itself names none. (Counting the nested subsystem at all levels, as
// an older rule did, gave six bodies of which the sixth index found nothing,
// and the body index list got an empty entry.)
TEST_F(ModelTree, CountAndIndexAgreeWithNestedExternalSubsystem) {
  // A kind without elements passes too: the inner loop does not run, and index 0, being equal to
  // the count, must give null.
  for (int32_t Kind : {1, 3, 11, 12}) {
    for (bool All : {false, true}) {
      SCOPED_TRACE("kind " + std::to_string(Kind) + (All ? " all" : ""));
      const int32_t N = Root.ElementCount(Kind, All);
      std::set<TObject*> Seen;
      for (int32_t i = 0; i < N; ++i) {
        TObject* E = Root.ElementByIndex(i, Kind, All);
        ASSERT_NE(E, nullptr) << i;
        EXPECT_TRUE(Seen.insert(E).second);
        // IndexOf has to be the inverse of ElementByIndex under the same All flag; the flag
        // changes which elements are numbered.
        EXPECT_EQ(Root.IndexOf(Kind, E, All), i);
      }
      EXPECT_EQ(Root.ElementByIndex(N, Kind, All), nullptr);
    }
  }
  // Two bodies of the root, two of s1 and one of s11 give 5; e1 and z1 sit in external subsystems.
  EXPECT_EQ(Root.ElementCount(1, false), 5);
  EXPECT_EQ(Root.BodyIndexList.Count(), 5);
  for (void* P : Root.BodyIndexList) EXPECT_NE(P, nullptr);
  // Index -1 stands for the base body, but for bodies alone; identifiers give null there.
  EXPECT_EQ(Root.ElementByIndex(-1, 1, false), Base0);
  EXPECT_EQ(Root.ElementByIndex(-1, 12, false), nullptr);
}

// Kind 9 is chosen by the External flag of a link and not by the list that holds it: a link in
// BFrcs and one in SFrcs both count, while the unflagged joint does not. The root's own link comes
// before the one from s11, and no UpdateLists call is needed after adding them.
TEST_F(ModelTree, ExternalLinksAreKindNine) {
  TTestLink* In = AddLink(Root.Joints, &Root, "j1");
  TTestLink* Out = AddLink(Root.BFrcs, &Root, "f1");
  Out->External = true;
  TTestLink* Deep = AddLink(S11->SFrcs, S11, "sf");
  Deep->External = true;
  (void)In;
  EXPECT_EQ(Root.ElementCount(9, false), 2);
  EXPECT_EQ(Root.ElementByIndex(0, 9, false), Out);
  EXPECT_EQ(Root.ElementByIndex(1, 9, false), Deep);
  EXPECT_EQ(Root.ElementByIndex(2, 9, false), nullptr);
}

TEST_F(ModelTree, FullNamesAndLookup) {
  EXPECT_EQ(Root.FullName(x1, false), "s1.s11.x1");
  EXPECT_EQ(Root.FullName(x1, true), "m.s1.s11.x1");
  EXPECT_EQ(S1->FullName(x1, false), "s11.x1");
  // With the second argument true the name starts at the root of the tree, even when a subsystem
  // is asked.
  EXPECT_EQ(S1->FullName(x1, true), "m.s1.s11.x1");
  TObject* d = S11->Identifiers->Identifier(0);
  EXPECT_EQ(Root.FullName(d, false), "s1.s11.d");
  EXPECT_EQ(Root.FullName(d, true), "m.s1.s11.d");
  EXPECT_EQ(Root.FullName(nullptr, true), "");
  EXPECT_EQ(Root.FullNameOrNone(nullptr), FormatText(LoadString(334), {""}));

  // Lookup ignores letter case and surrounding blanks.
  EXPECT_EQ(Root.FindByFullName(1, "  S1.S11.X1 ", false), x1);
  // With the last argument true the text must begin with the root's name, so the same path without
  // "m." finds nothing. External subsystems are searched as well.
  EXPECT_EQ(Root.FindByFullName(1, "m.s1.s12.e1", true), e1);
  EXPECT_EQ(Root.FindByFullName(1, "s1.s12.e1", true), nullptr);
  EXPECT_EQ(Root.FindByFullName(12, "s2.g", false), S2->Identifiers->Identifier(0));
  EXPECT_TRUE(Root.SetIdentifierValue("S1.s11.D", false, 7.5));
  EXPECT_DOUBLE_EQ(S11->Identifiers->Identifier(0)->GetValue(), 7.5);
  // The path has to be exact: d belongs to s11, and asking for it in s1 fails instead of searching
  // deeper.
  EXPECT_FALSE(Root.SetIdentifierValue("s1.d", false, 1));

  // The prefix ends with a dot so that an element name can be appended directly. For the root
  // without its own name it is empty, with no stray dot.
  EXPECT_EQ(Root.GetObjectPrefix(S11, false), "s1.s11.");
  EXPECT_EQ(Root.GetObjectPrefix(S11, true), "m.s1.s11.");
  EXPECT_EQ(Root.GetObjectPrefix(&Root, false), "");
}

TEST_F(ModelTree, FindBodyAndBodyCodes) {
  struct Case {
    std::string Name;
    TBody* Expected;
  };
  // The base body answers to several reserved names in any letter case. "none" and unknown names
  // both give null, and a nested body needs its path: "w1" fails from the root but is found from
  // s1.
  const Case Cases[] = {
      {"Base0", Base0},       {"0", Base0},      {"BASE0", Base0},    {"База(СК0)", Base0},
      {"External", External}, {"none", nullptr}, {"nobody", nullptr}, {"b2", b2},
      {"S1.W1", w1},          {"s1.s12.e1", e1}, {"w1", nullptr}};
  for (const auto& C : Cases) EXPECT_EQ(Root.FindBody(C.Name), C.Expected) << C.Name;
  EXPECT_EQ(S1->FindBody("w1"), w1);

  // The name index follows renames of bodies and subsystems, equal names
  // and bodies that leave the lists.
  b2->Name = "q2";
  // No UpdateLists call stands between the rename and the lookup, so FindBody has to notice a
  // stale name by itself.
  EXPECT_EQ(Root.FindBody("b2"), nullptr);
  EXPECT_EQ(Root.FindBody("Q2"), b2);
  // The part of the path that names a subsystem comes from its Holder, so renaming the holder
  // moves the bodies below it to a new path.
  S1->Holder->Name = "t1";
  EXPECT_EQ(Root.FindBody("s1.w1"), nullptr);
  EXPECT_EQ(Root.FindBody("t1.w1"), w1);
  b1->Name = "q2";
  Root.UpdateLists(false);
  EXPECT_EQ(Root.FindBody("q2"), b1);  // the first of equal names
  b1->Name = "b1";
  S1->Holder->Name = "s1";
  // Extract takes the body off the list without destroying it, which is why b2 can be added again
  // below. It was the last body of the root, so adding it restores the old order and the indexes
  // checked further on.
  Root.Bodies.Extract(b2);
  Root.UpdateLists(false);
  EXPECT_EQ(Root.FindBody("q2"), nullptr);
  Root.Bodies.Add(b2);
  Root.UpdateLists(false);
  EXPECT_EQ(Root.FindBody("q2"), b2);
  b2->Name = "b2";

  // Results below 1 are codes: -2 for no body, -1 for External, 0 for Base0. Listed bodies count
  // from 1: b1, b2, w1, w2, x1 give 5 for x1.
  EXPECT_EQ(Root.BodyIndex(nullptr), -2);
  EXPECT_EQ(Root.BodyIndex(External), -1);
  EXPECT_EQ(Root.BodyIndex(Base0), 0);
  EXPECT_EQ(Root.BodyIndex(x1), 5);
  EXPECT_EQ(Root.BodyIndex(z1), 0);  // not in the body index list
  EXPECT_EQ(Root.BodyIndexByName("s1.w2"), 4);
  EXPECT_EQ(Root.BodyNumber(Base0), 0);
  // BodyIndex gives 0 both for Base0 and for a body outside the list. BodyNumber tells them apart,
  // with 0 for Base0 and -1 for z1.
  EXPECT_EQ(Root.BodyNumber(z1), -1);
  EXPECT_EQ(Root.IndexOfElement(1, Base0), 0);
  EXPECT_EQ(Root.IndexOfElement(1, w1), 3);
  EXPECT_EQ(Root.IndexOfElement(1, e1), -1);
  EXPECT_EQ(Root.GetBodyName(5), "s1.s11.x1");
  // The simulator's address: the place in the body list of the description
  // file that holds the body (s1 and s11 are part of the root's file).
  Root.SetSimIndex(3);
  S2->SimIndex = 7;
  // The start value -5 is none of the expected results, so an output that is not written fails the
  // check.
  int32_t Number = -5, Subsystem = -5;
  GetBodySimAddress(x1, Number, Subsystem);
  EXPECT_EQ(Number, 5);
  EXPECT_EQ(Subsystem, 3);
  // s2 is external and has its own numbering: z1 is body 1 there, under the index 7 set on s2.
  GetBodySimAddress(z1, Number, Subsystem);
  EXPECT_EQ(Number, 1);
  EXPECT_EQ(Subsystem, 7);
  GetBodySimAddress(Base0, Number, Subsystem);
  EXPECT_EQ(Number, 0);
  EXPECT_EQ(Subsystem, 1);
  EXPECT_EQ(Root.GetBodyName(6), "");
}

TEST_F(ModelTree, JointNamesAndNumbers) {
  AddLink(Root.Joints, &Root, "j1");
  TTestLink* k = AddLink(S11->Joints, S11, "k");
  // The fixture refreshed the lists before these joints existed, so the chain from s11 up to the
  // root is refreshed again, innermost first.
  for (TVXSimpleObject* O : {S11, S1, &Root}) O->UpdateLists(false);
  EXPECT_EQ(Root.JointNumber(" S1.S11.K "), 2);
  EXPECT_EQ(Root.JointNumber("k"), -1);
  // Joint numbers count from 1 here, so k is number 2 after j1. GetJointFullName below counts from
  // 0 and reaches the same joint with 1.
  EXPECT_EQ(Root.GetJointName(2), "s1.s11.k");
  EXPECT_EQ(Root.GetJointName(3), "");
  // From an element of an included subsystem: joints of the root's file,
  // named up to the root.
  EXPECT_EQ(Root.GetJointFullName(x1, 1), "m.s1.s11.k");
  EXPECT_EQ(Root.ElementCount(2, true), 2);
  EXPECT_EQ(Root.FindElementByNumber(x1, 2, k->Number), k);
}

// A body's own joint counts among the model's joints unless it is free; the
// flattened list holds it either way.
TEST_F(ModelTree, BodyJointsAmongTheJoints) {
  auto* Own = new TTestLink(&Root);
  Own->Name = "b1joint";
  // The body takes ownership of the joint through reset, so the test does not delete it.
  b1->BodyJoint.reset(Own);
  auto* Free = new TTestLink(&Root);
  Free->Name = "b2joint";
  Free->Free = true;
  b2->BodyJoint.reset(Free);
  AddLink(Root.Joints, &Root, "j1");
  Root.UpdateLists(false);
  using V = std::vector<std::string>;
  // Body joints come before the joints of the list. The flag All decides about the free one:
  // b2joint is left out without it and keeps its place between the others with it.
  EXPECT_EQ(Names(Root, 2, false), (V{"b1joint", "j1"}));
  EXPECT_EQ(Names(Root, 2, true), (V{"b1joint", "b2joint", "j1"}));
}

TEST_F(ModelTree, DirNamesOfSiblingsStayUnique) {
  S11->SetDirName("sub");
  EXPECT_EQ(S11->DirName, "sub");
  // Sibling names are compared without letter case, so "SUB" clashes with "sub" and is replaced by
  // a numbered name. The third clash gets Subs2 because Subs1 is taken by then.
  S12->SetDirName("SUB");
  EXPECT_EQ(S12->DirName, "Subs1");
  TVXSimpleObject* S13 = AddSubsystem(S1, "s13", 0);
  S13->SetDirName("sub");
  EXPECT_EQ(S13->DirName, "Subs2");
  // A blank directory name falls back to the subsystem's own name.
  S13->SetDirName("  ");
  EXPECT_EQ(S13->DirName, "s13");
}

TEST_F(ModelTree, PlacementOfSubsystems) {
  // Shifts are expressions over the identifiers of the enclosing level: a is 1 in the root. An
  // empty text counts as 0.
  S1->Shift1Text = {"a", "0", ""};
  S1->PlaceAxis = {3, 0, 0};
  S1->PlaceAngle = {90, 0, 0};
  S1->Shift2Text = {"1", "", ""};
  S11->Shift1Text = {"", "2*c", ""};  // c = 3 of s1
  Root.UpdatePlacement();
  // The sine and cosine of 90 degrees are not exact in floating point, so positions are compared
  // with a small tolerance.
  auto Near = [](const TVector3& v, double x, double y, double z) {
    return std::fabs(v.x - x) < 1e-12 && std::fabs(v.y - y) < 1e-12 && std::fabs(v.z - z) < 1e-12;
  };
  // s1: shift (1,0,0), turned 90 degrees about z, then (1,0,0) in the turned frame.
  EXPECT_TRUE(Near(S1->PlaceShift, 1, 1, 0));
  EXPECT_TRUE(Near(S1->Position, 1, 1, 0));
  EXPECT_NEAR(S1->Rotation(1, 2), -1, 1e-12);
  EXPECT_NEAR(S1->Rotation(2, 1), 1, 1e-12);
  // s11: (0,6,0) in the frame of s1.
  EXPECT_TRUE(Near(S11->Position, -5, 1, 0));
  EXPECT_NEAR(S11->Rotation(1, 2), -1, 1e-12);
}

TEST_F(ModelTree, SizeGoesDownToSubsystems) {
  int Fired = 0;
  Root.OnSizeChanged = [&](double) { ++Fired; };
  // Setting 1.0 on the new model raises no notice. The later change to 2.5 raises exactly one at
  // the root, although the value also reaches nested and external subsystems.
  Root.SetSize(1.0);
  EXPECT_EQ(Fired, 0);
  Root.SetSize(2.5);
  EXPECT_EQ(Fired, 1);
  EXPECT_EQ(S11->Size, 2.5);
  EXPECT_EQ(S2->Size, 2.5);
}

TEST_F(ModelTree, ModelLibraryOfEverySubsystemIsNeeded) {
  // mkdtemp writes the generated name into this array, so it has to be writable and end in six X
  // characters.
  char Tmpl[] = "/tmp/vxmodelXXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  const fs::path D = Tmpl;
  // Directories are set for the root and the external subsystems; s1 and s11 are included and need
  // no library of their own.
  Root.Dir = D.string();
  S2->Dir = D.string();
  S12->Dir = D.string();
  auto Touch = [](const fs::path& P) {
    fs::create_directories(P.parent_path());
    std::ofstream(P) << "x";
  };
  EXPECT_EQ(Root.ModelLibraryPath(), D / "m" / "VxTask.so");
  EXPECT_FALSE(Root.ModelLibraryExists());
  Touch(D / "m" / "VxTask.so");
  EXPECT_FALSE(Root.ModelLibraryExists());  // s2 has none
  Touch(D / "s2" / "VxTask.so");
  EXPECT_FALSE(Root.ModelLibraryExists());  // s12 inside s1 has none
  Touch(D / "s12" / "VxTask.so");
  EXPECT_TRUE(Root.ModelLibraryExists());
  // Deleting takes away the root's library, and one missing library is enough for the whole model
  // to count as without.
  EXPECT_TRUE(Root.DeleteModelLibrary());
  EXPECT_FALSE(fs::exists(D / "m" / "VxTask.so"));
  EXPECT_FALSE(Root.ModelLibraryExists());
  fs::remove_all(D);
}

TEST(ModelObject, NewObjectDefaults) {
  TVXSimpleObject M(nullptr);
  EXPECT_EQ(M.GetName(), "VxObject");
  // The colour holds one component per byte and is checked from the lowest byte up.
  EXPECT_EQ(M.BkgColor & 0xFF, 245);
  EXPECT_EQ((M.BkgColor >> 8) & 0xFF, 235);
  EXPECT_EQ((M.BkgColor >> 16) & 0xFF, 239);
  EXPECT_EQ(M.GridColor, 0xFF0000);
  EXPECT_EQ(M.Gravity[2], "-1.0");
  EXPECT_EQ(M.FileExt, "dat");
  EXPECT_EQ(M.Grids.Count(), 3);
  auto* G1 = static_cast<TGrid*>(M.Grids[1]);
  EXPECT_EQ(G1->Rotation(1, 3), -1);
  EXPECT_EQ(G1->Normal.x, 1);
  auto* G2 = static_cast<TGrid*>(M.Grids[2]);
  EXPECT_EQ(G2->Rotation(3, 2), -1);
  EXPECT_EQ(G2->Normal.y, 1);
}

TEST(ModelObject, VerifyReportsMissingBodiesAndElementLines) {
  TVXSimpleObject M(nullptr);
  TErrorLines Errors;
  M.Verify(Errors, "m", &M);
  // An empty text would let the comparison below pass without proving anything, so the table entry
  // is checked first.
  ASSERT_FALSE(LoadString(799).empty());
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": " + LoadString(260) + " m - " + LoadString(799));
  EXPECT_EQ(Errors[0].Object, nullptr);
  EXPECT_FALSE(M.Verified);

  TBody* B = AddBody(&M, "b");
  M.UpdateLists(false);
  Errors.clear();
  M.Verify(Errors, "m", &M);
  ASSERT_FALSE(Errors.empty());
  // The lines of an element carry its list, place and name.
  EXPECT_EQ(Errors[1].Text, LoadString(271) + ": " + LoadString(262) + "1; " + LoadString(261) +
                                "=b - " + LoadString(258));
  // An element's line carries a pointer to the element, while the line about the model as a whole
  // has null.
  EXPECT_EQ(Errors[1].Object, B);
  EXPECT_FALSE(M.Verified);

  // These values together satisfy the checks for a body: settled, mass, three moments of inertia
  // and a graphic. Verified becomes true only when the run adds no line.
  B->Settled = true;
  B->BodyData->m = "1";
  B->BodyData->ixx = B->BodyData->iyy = B->BodyData->izz = "1";
  B->GraphicIndex = 0;
  M.UpdateLists(false);
  Errors.clear();
  M.Verify(Errors, "m", &M);
  EXPECT_TRUE(Errors.empty());
  EXPECT_TRUE(M.Verified);
  M.SetChanged(true);
  EXPECT_FALSE(M.Verified);
  EXPECT_TRUE(M.Modified);
  // SetChanged(false) does not take back Modified; once set by a change, it stays.
  M.SetChanged(false);
  EXPECT_TRUE(M.Modified);
}

TEST(ModelObject, ChangeNoticeReachesTheRoot) {
  TVXSimpleObject M(nullptr);
  TVXSimpleObject* S = AddSubsystem(&M, "s", 0);
  TBody* B = AddBody(S, "b");
  std::vector<TBasicElement*> Seen;
  M.OnElementChanged = [&](TBasicElement* E) { Seen.push_back(E); };
  // The notice climbs from the body through its subsystem to the root, which fires its callback
  // once with the original body. The subsystem remembers it in LastChanged on the way.
  B->Changed();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0], B);
  EXPECT_EQ(S->LastChanged, B);
}

TEST(ModelObject, RenamingAnIdentifierRenamesItsUses) {
  TVXSimpleObject M(nullptr);
  TIdentifier* Len = AddIdent(&M, "len", 2);
  TBody* B = AddBody(&M, "b");
  B->BodyData->m = "len*3";
  auto* P = new TVX3DPoint(B);
  P->x = "-len";
  B->ContactPoints.Add(P);
  // Rename rewrites the expressions that use the identifier, in the body data and in points owned
  // by the body. The name is replaced inside the expression: "len*3" becomes "l0*3".
  Len->Rename("l0");
  EXPECT_EQ(B->BodyData->m, "l0*3");
  EXPECT_EQ(P->x, "-l0");
}

TEST(ModelObject, ClearKeepsTheSettings) {
  TVXSimpleObject M(nullptr);
  M.Name = "m";
  M.Size = 3;
  AddBody(&M, "b");
  AddIdent(&M, "a", 1);
  AddSubsystem(&M, "s", 0);
  M.UpdateLists(false);
  std::vector<std::string> Events;
  // OnClear runs while the model is still full and OnCleared after it is emptied, so the recorded
  // body counts are 1 and 0.
  M.OnClear = [&](TVXSimpleObject* O) {
    Events.push_back("clear " + std::to_string(O->Bodies.Count()));
  };
  M.OnCleared = [&](TVXSimpleObject* O) {
    Events.push_back("cleared " + std::to_string(O->Bodies.Count()));
  };
  M.Clear();
  EXPECT_EQ(Events, (std::vector<std::string>{"clear 1", "cleared 0"}));
  // Clear empties the flattened lists too; no UpdateLists call follows, and leftover entries would
  // refer to removed bodies.
  EXPECT_EQ(M.AllBodies.Count(), 0);
  EXPECT_EQ(M.BodyIndexList.Count(), 0);
  EXPECT_EQ(M.Identifiers->Count(), 0);
  EXPECT_EQ(M.Subsystems.Count(), 0);
  EXPECT_EQ(M.GetName(), "m");
  EXPECT_EQ(M.Size, 3);
}

TEST(ModelObject, RenameReachesPlacementAndGravity) {
  TVXSimpleObject M(nullptr);
  M.Gravity = {"", "g0", "-g0*2"};
  M.Shift1Text = {"g0", "", ""};
  std::string Report;
  // The result counts the changed texts: two gravity components and one shift make 3. No
  // identifier g0 is declared in this model, so the replacement works on the texts alone.
  EXPECT_EQ(M.ReplaceIdentifier("g0", "grav", Report), 3);
  EXPECT_EQ(M.Gravity[2], "-grav*2");
  EXPECT_EQ(M.Shift1Text[0], "grav");
}

}  // namespace
