/*
 * Exercises the base class of links between two bodies through a subclass that adds nothing of its
 * own. Attachment texts, set directly or through a description key, are evaluated with the owning
 * model's identifiers into the point vectors, which the distance, copy and frame tests then read
 * back. The two bodies may also be the special bodies Base0 and External, which the fixture
 * creates before a test builds its models. Some cases switch process-wide state, the program kind
 * or the connection hook, and it has to be put back for the tests that follow.
 */
#include "model/BiLink.h"

#include <cmath>
#include <utility>

#include "foundation/Globals.h"
#include "foundation/Rotations.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "model/tests/ModelTestSupport.h"
#include "model/tests/ModelTestUtil.h"

namespace {

// The smallest link family: no data of its own.
class TPlainLink : public TBiLinkElement {
 public:
  using TBiLinkElement::TBiLinkElement;
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TPlainLink(AOwner); }
  void InitFromBodies() override {}
};

// ProgramKind is global and decides whether a link's connection point is followed, so it is saved
// before and restored after each test; otherwise results would depend on the order in which tests
// run.
class BiLinkTest : public ModelElementTest {
 protected:
  void SetUp() override {
    ModelElementTest::SetUp();
    CreateGlobalBodies();
    SavedKind = ProgramKind;
  }
  void TearDown() override {
    ProgramKind = SavedKind;
    ModelElementTest::TearDown();
  }
  uint8_t SavedKind = 0;
};

// The body codes follow the pointers: -2 for no body, 0 for Base0, -1 for External, and otherwise
// the body's own Number.
TEST_F(BiLinkTest, NewElementAndBodyCodes) {
  TPlainLink L(nullptr);
  EXPECT_EQ(L.Kind, -1);
  EXPECT_EQ(L.Body1Code, -2);
  EXPECT_EQ(L.Body2Code, -2);
  for (int32_t P = 1; P <= 2; ++P)
    for (int32_t A = 1; A <= 3; ++A) EXPECT_EQ(L.GetPointText(P, A), "");
  EXPECT_EQ(VecLength(L.PointVector[0]) + VecLength(L.PointVector[1]), 0);
  EXPECT_FALSE(L.IsExternalLink());
  EXPECT_FALSE(L.ExternalLink);
  // A distance cannot be negative, so -1 marks that there is none to give.
  EXPECT_EQ(L.GetAttachDistance(), -1);

  TVXSimpleObject M(nullptr);
  TBody* B = AddBody(&M, "b");
  TPlainLink K(&M);
  K.SetBody1(Base0);
  EXPECT_EQ(K.Body1Code, 0);
  K.SetBody2(External);
  EXPECT_EQ(K.Body2Code, -1);
  EXPECT_TRUE(K.ExternalLink);
  // ExternalLink follows the second body in both directions: replacing External by an ordinary
  // body clears it again.
  K.SetBody2(B);
  EXPECT_EQ(K.Body2Code, B->Number);
  EXPECT_FALSE(K.ExternalLink);
  K.SetBody1(nullptr);
  EXPECT_EQ(K.Body1Code, -2);
}

TEST_F(BiLinkTest, BodyChecks) {
  TVXSimpleObject M(nullptr);
  TBody* A = AddBody(&M, "a");
  TBody* B = AddBody(&M, "b");
  M.UpdateLists(false);
  const std::string E = LoadString(272) + ": L - ";
  // Each row gives the two bodies, the expected messages in order, and whether the link counts as
  // external. A missing second body is both an error and an external link, while a missing first
  // body is only an error. Base0 is accepted as a partner, but the same body at both ends is
  // refused.
  struct {
    TBody* B1;
    TBody* B2;
    std::vector<std::string> Lines;
    bool External;
  } Cases[] = {
      {A, B, {}, false},
      {A, Base0, {}, false},
      {nullptr, B, {E + LoadString(242)}, false},
      {A, A, {E + LoadString(244)}, false},
      {A, nullptr, {E + LoadString(243)}, true},
      {nullptr, nullptr, {E + LoadString(242), E + LoadString(243)}, true},
  };
  for (const auto& C : Cases) {
    TPlainLink L(&M);
    L.SetName("l");
    L.SetBody1(C.B1);
    L.SetBody2(C.B2);
    EXPECT_EQ(L.IsExternalLink(), C.External);
    TErrorLines Errors;
    L.Verify(Errors, "L", &L);
    std::vector<std::string> Texts;
    for (auto& X : Errors) Texts.push_back(X.Text);
    EXPECT_EQ(Texts, C.Lines);
  }
}

TEST_F(BiLinkTest, AttachmentKeysAndLine) {
  TVXSimpleObject M(nullptr);
  AddIdent(&M, "a", 2);
  // Point and axis count from 1. A key without a digit, such as "x" or "y", means the first point.
  struct {
    const char* Key;
    int32_t Point, Axis;
  } Keys[] = {{"ro1x", 1, 1}, {"x", 1, 1},  {"x1", 1, 1},   {"r1x", 1, 1},  {"y", 1, 2},
              {"r1y", 1, 2},  {"z1", 1, 3}, {"ro1z", 1, 3}, {"ro2x", 2, 1}, {"r2x", 2, 1},
              {"x2", 2, 1},   {"y2", 2, 2}, {"ro2y", 2, 2}, {"r2z", 2, 3},  {"z2", 2, 3}};
  for (const auto& K : Keys) {
    TPlainLink L(&M);
    TReadUtilRec Rec;
    ASSERT_TRUE(ReadAttachKey(K.Key, "a*3", &L, true, Rec)) << K.Key;
    EXPECT_EQ(L.GetPointText(K.Point, K.Axis), "a*3") << K.Key;
    // With a = 2 the text "a*3" evaluates to 6, while the text itself is kept as written. The
    // vectors count from 0, hence the two subtractions.
    EXPECT_EQ(L.PointVector[size_t(K.Point - 1)][K.Axis - 1], 6) << K.Key;
    EXPECT_EQ(Rec.ErrorCode, 0);
  }
  TPlainLink L(&M);
  TReadUtilRec Rec;
  // There is no third point, and the "ro" form needs a point number, so neither key is recognised.
  EXPECT_FALSE(ReadAttachKey("x3", "1", &L, true, Rec));
  EXPECT_FALSE(ReadAttachKey("rox", "1", &L, true, Rec));
  // The sum-of-products check refuses a division.
  EXPECT_TRUE(ReadAttachKey("x", "1/a", &L, false, Rec));
  // The return value only tells that the key was recognised; a refused expression is reported
  // through ErrorCode, so a caller has to look at both.
  EXPECT_NE(Rec.ErrorCode, 0);

  TStrings Lines{"head; "};
  TPlainLink Empty(&M);
  Empty.Save(Lines);
  EXPECT_EQ(Lines, TStrings{"head; "});
  // This overwrites the x text of point 1, so the saved line does not depend on what the refused
  // division left there.
  L.SetPointText(1, 1, "a");
  L.SetPointText(2, 3, "-0.5");
  L.Save(Lines);
  EXPECT_EQ(Lines, (TStrings{"head; ", "  ro1x=a; ro2z=-0.5; "}));
}

TEST_F(BiLinkTest, PointsOnTheBaseOfASubModelAreInTheRootFrame) {
  TVXSimpleObject Root(nullptr);
  TVXSimpleObject* Sub = AddSubsystem(&Root, "s", 0);
  VecSet(Sub->Position, 1, 2, 3);
  MatIdentity(Sub->Rotation);
  // A quarter turn about z: x goes to y.
  Sub->Rotation(1, 1) = 0;
  Sub->Rotation(1, 2) = -1;
  Sub->Rotation(2, 1) = 1;
  Sub->Rotation(2, 2) = 0;
  TBody* B = AddBody(Sub, "b");
  TPlainLink L(Sub);
  L.SetBody1(Base0);
  L.SetBody2(B);
  L.SetPointText(1, 1, "1");
  L.SetPointText(2, 1, "1");
  // The turn takes (1, 0, 0) to (0, 1, 0), and adding the sub-model's position (1, 2, 3) gives (1,
  // 3, 3).
  EXPECT_DOUBLE_EQ(L.PointVector[0].x, 1);
  EXPECT_DOUBLE_EQ(L.PointVector[0].y, 3);
  EXPECT_DOUBLE_EQ(L.PointVector[0].z, 3);
  EXPECT_DOUBLE_EQ(L.PointVector[1].x, 1);  // on a body: its own axes
  EXPECT_EQ(L.GetPointText(1, 1), "1");
}

TEST_F(BiLinkTest, AttachDistanceInTheModelAxes) {
  TVXSimpleObject M(nullptr);
  TBody* A = AddBody(&M, "a");
  TBody* B = AddBody(&M, "b");
  VecSet(A->Position, 1, 0, 0);
  MatIdentity(A->Rotation);
  VecSet(B->Position, 0, 4, 0);
  MatIdentity(B->Rotation);
  B->Rotation(1, 1) = 0;
  B->Rotation(1, 2) = -1;
  B->Rotation(2, 1) = 1;
  B->Rotation(2, 2) = 0;
  TPlainLink L(&M);
  L.SetBody1(A);
  L.SetBody2(B);
  L.SetPointText(1, 2, "1");  // (1, 1, 0)
  L.SetPointText(2, 1, "3");  // (0, 4, 0) + (0, 3, 0)
  // The ends lie at (1, 1, 0) and (0, 7, 0), so they differ by 1 in x and 6 in y.
  EXPECT_DOUBLE_EQ(L.GetAttachDistance(), std::sqrt(1.0 + 36.0));
  L.SetBody2(External);
  EXPECT_EQ(L.GetAttachDistance(), -1);
}

TEST_F(BiLinkTest, ConnectionsAreFollowedInTheSimulatorOnly) {
  TVXSimpleObject Root(nullptr);
  TBody* Outer = AddBody(&Root, "outer");
  TVXSimpleObject* Ext = AddSubsystem(&Root, "e", 1);
  TBody* Inner = AddBody(Ext, "inner");
  Ext->UpdateLists(false);
  Root.UpdateLists(false);
  auto* P = new TVX3DOrientedPoint(Outer);
  Outer->OrientedPoints.Add(P);
  P->SetCoordText(1, "k");
  TPlainLink L(Ext);
  L.SetBody1(Inner);
  L.SetBody2(External);
  L.SetConnectionPoint(P);
  EXPECT_TRUE(L.IsExternalLink());
  // The second body is still External, yet the link counts as complete with its connection point
  // set.
  EXPECT_TRUE(L.IsLinkComplete());
  ProgramKind = 1;
  EXPECT_EQ(L.GetBody2(), External);
  ProgramKind = 2;
  EXPECT_EQ(L.GetBody2(), Outer);
  // Outer belongs to Root, not to Ext, so this connection leaves the element's own model object.
  EXPECT_FALSE(IsOwnLinkConnection(Ext, &L));

  // A connection point on a body of the element's own file is followed in
  // both programs.
  auto* Q = new TVX3DOrientedPoint(Inner);
  Inner->OrientedPoints.Add(Q);
  TPlainLink Own(Ext);
  Own.SetBody1(Inner);
  Own.SetBody2(External);
  Own.SetConnectionPoint(Q);
  ProgramKind = 1;
  EXPECT_TRUE(IsOwnLinkConnection(Ext, &Own));
  EXPECT_EQ(Own.GetBody2(), Inner);

  // Renaming reaches the connection point only when its body is the
  // element's model object's.
  L.SetPointText(1, 1, "k*2");
  // Only the link's own "k*2" is counted; P sits on a body of Root and keeps its "k".
  EXPECT_EQ(L.ReplaceIdent("k", "m"), 1);
  EXPECT_EQ(P->GetCoordText(1), "k");
  Q->SetCoordText(2, "k+k");
  Own.SetPointText(2, 3, "k");
  // Occurrences are counted, not texts: two in "k+k" and one in the link's own text.
  EXPECT_EQ(Own.ReplaceIdent("k", "m"), 3);
  EXPECT_EQ(Q->GetCoordText(2), "m+m");
  EXPECT_EQ(Own.GetPointText(2, 3), "m");
}

// A connection entry as the connections unit presents it: the element it ties.
class TFakeConnection : public TBasicElement {
 public:
  // Not owned, so the test can delete the element while entries still point to it.
  TBasicElement* Element;
  explicit TFakeConnection(TBasicElement* E) : TBasicElement(nullptr), Element(E) {}
};

TEST_F(BiLinkTest, DestroyingAnElementRemovesItsConnections) {
  // The hook casts without a check, so it is valid only while the connection lists hold entries of
  // this fake type.
  ConnectionElementHook = [](const TBasicElement* C) {
    return static_cast<const TFakeConnection*>(C)->Element;
  };
  TVXSimpleObject M(nullptr);
  auto* L = new TPlainLink(&M);
  TPlainLink Other(&M);
  TBasicElement* Keep1 = new TFakeConnection(&Other);
  // The entries of L stand at positions 0, 2 and 3. The adjacent pair would expose a removal loop
  // that skips the entry after a deleted one, and the entry without an element must survive too.
  M.Connections.Add(new TFakeConnection(L));
  M.Connections.Add(Keep1);
  M.Connections.Add(new TFakeConnection(L));
  M.Connections.Add(new TFakeConnection(L));
  TBasicElement* Keep2 = new TFakeConnection(nullptr);
  M.Connections.Add(Keep2);
  delete L;
  ASSERT_EQ(M.Connections.Count(), 2);
  EXPECT_EQ(M.Connections.Element(0), Keep1);
  EXPECT_EQ(M.Connections.Element(1), Keep2);
  ConnectionElementHook = nullptr;
}

// The texts are held from their first write on; until then they read
// empty, an empty write holds nothing, and copies carry the texts or their
// absence.
TEST_F(BiLinkTest, AttachmentTextsAreHeldFromTheirFirstWrite) {
  TVXSimpleObject M(nullptr);
  TPlainLink L(&M);
  L.SetPointText(1, 2, "");
  EXPECT_FALSE(L.PointText.Held());
  EXPECT_EQ(std::as_const(L.PointText)[0][1], "");
  TStrings Lines;
  L.Save(Lines);
  EXPECT_TRUE(Lines.empty());

  L.SetPointText(2, 3, "0.5");
  ASSERT_TRUE(L.PointText.Held());
  EXPECT_EQ(L.GetPointText(2, 3), "0.5");
  EXPECT_EQ(L.GetPointText(1, 2), "");
  EXPECT_EQ(L.PointVector[1].z, 0.5);
  L.Save(Lines);
  EXPECT_EQ(Lines, TStrings{"  ro2z=0.5; "});

  TPlainLink C(&M);
  C.ElAssign(&L, false);
  C.SetPointText(2, 3, "2");
  EXPECT_EQ(L.GetPointText(2, 3), "0.5");  // a copy of its own
  TPlainLink Empty(&M);
  // Assigning from a link without texts drops those C already held instead of merging the two.
  C.ElAssign(&Empty, false);
  EXPECT_FALSE(C.PointText.Held());
  EXPECT_EQ(C.GetPointText(2, 3), "");

  int32_t Calls = 0;
  L.OnSelect = [&](TBiLinkElement*) { ++Calls; };
  // Selecting must also work with no handler set.
  L.OnSelect = nullptr;
  L.SetSelected(true);
  EXPECT_EQ(Calls, 0);
}

TEST_F(BiLinkTest, SelectionAndCopies) {
  TVXSimpleObject M(nullptr);
  TBody* A = AddBody(&M, "a");
  TPlainLink L(&M);
  int32_t Calls = 0;
  L.OnSelect = [&](TBiLinkElement* S) {
    EXPECT_EQ(S, &L);
    ++Calls;
  };
  L.SetSelected(true);
  L.SetSelected(true);
  L.SetSelected(false);
  // The handler runs only on the change from unselected to selected: the repeated selection and
  // the deselection add no call.
  EXPECT_EQ(Calls, 1);
  L.SetBody1(A);
  L.SetExternal(true);
  // Switching external off does not bring back an earlier second body; External stays in place.
  L.SetExternal(false);
  EXPECT_EQ(L.Body2, External);
  L.SetPointText(2, 2, "5");
  L.SetKind(3);
  TPlainLink C(&M);
  C.ElAssign(&L, false);
  EXPECT_EQ(C.Body1, A);
  EXPECT_EQ(C.Body2, External);
  EXPECT_EQ(C.Body2Code, -1);
  EXPECT_EQ(C.Kind, 3);
  EXPECT_EQ(C.GetPointText(2, 2), "5");
  EXPECT_EQ(C.PointVector[1].y, 5);
  TVector3 V;
  // Ends are numbered from 1 here, so end 2 is PointVector[1].
  C.GetAttachVector(2, V);
  EXPECT_EQ(V.y, 5);
}

}  // namespace
