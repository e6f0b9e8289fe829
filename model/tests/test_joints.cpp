/*
 * Exercises joints from a bare element up to a whole model folder: making, reading, checking,
 * writing, copying and placing them. SetKind gives a joint the data its type needs, the block
 * readers fill that data from text, and composing turns it into the transform between the two
 * bodies. A reader returns the code of the block that follows, or 0 with the reason in the
 * record's ErrorCode. Round trips save a joint, read the lines into a fresh one, save again and
 * compare the texts, so the exact spelling of saved keys matters here.
 */
#include "model/Joints.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "foundation/Rotations.h"
#include "model/ModelFile.h"
#include "model/SpecialJoints.h"
#include "model/Topology.h"
#include "model/VXObject.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestSupport.h"
#include "model/tests/ModelTestUtil.h"

namespace {

// Works on joints that stand in no model list and have no bodies, so a sub-block reader or one
// setter can be tried alone. The joints point at Model, which as a fixture member outlives the
// joints a test body holds.
class JointTest : public ModelElementTest {
 protected:
  TElemTestModel Model;

  // The name is set before the type because the chain items made for the type carry the joint's
  // name; the first test looks for "j" on an item.
  std::unique_ptr<TJoint> NewJoint(int32_t Kind) {
    auto J = std::make_unique<TJoint>(&Model);
    J->SetName("j");
    J->SetKind(Kind);
    return J;
  }
  // Reads a sub-block (its opening included) into the joint's data.
  int32_t ReadSub(TJoint& J, TStrings Lines, TReadUtilRec& Rec,
                  int32_t (*Reader)(TReadUtilRec&, TJoint&, std::string&)) {
    // The texts passed in mostly have no "with end;". Running out of lines counts as the end too,
    // so a good block still gives bkEnd.
    StartReading(Rec, Lines);
    std::string Next;
    return Reader(Rec, J, Next);
  }
};

// Fixes what each type owns. A chain type has data with a list of items, which for comm starts
// empty; fict and rod have data but no chain, so Chain() gives null; spher, cont and notype have
// no data at all, and code that reaches for Data must allow for that.
TEST_F(JointTest, TypeMakesTheData) {
  struct Case {
    int32_t Kind;
    int32_t Items;  // -1: no chain
    bool HasData;
  } Cases[] = {
      {JointType::Rotat, 6, true},   {JointType::Transl, 6, true}, {JointType::SixDof, 8, true},
      {JointType::Comm, 0, true},    {JointType::Fict, -1, true},  {JointType::Rod, -1, true},
      {JointType::Spher, -1, false}, {JointType::Cont, -1, false}, {JointType::NoType, -1, false}};
  for (const Case& C : Cases) {
    auto J = NewJoint(C.Kind);
    SCOPED_TRACE(C.Kind);
    EXPECT_EQ(J->Data != nullptr, C.HasData);
    if (C.Items >= 0) {
      ASSERT_NE(J->Chain(), nullptr);
      EXPECT_EQ(J->Chain()->Count(), C.Items);
    } else {
      EXPECT_EQ(J->Chain(), nullptr);
    }
  }
  auto R = NewJoint(JointType::Rod);
  EXPECT_EQ(dynamic_cast<TRodJoint*>(R->Data.get())->Joint, R.get());
  // The names and the one-degree chain's types.
  auto J = NewJoint(JointType::Rotat);
  // The order is the order of multiplication from body 1 to body 2: attachment point 1, the joint
  // coordinate, the constant angle, the constant shift, the alignment of the axes, attachment
  // point 2. Other tests address the items by these positions, so item 1 is the coordinate and
  // item 4 the alignment.
  const int32_t Types[6] = {ETType::tc, ETType::rv, ETType::rc, ETType::tc, ETType::rc, ETType::tc};
  for (int32_t I = 0; I < 6; ++I) EXPECT_EQ(J->Chain()->Item(I)->Type, Types[I]);
  EXPECT_EQ(J->Chain()->Item(1)->Name, "j");
  // A new type drops the old data with its law.
  auto* D = static_cast<T1dofJoint*>(J->Data.get());
  // A law is set first so that its loss can be seen: after the change to transl the pointer D is
  // stale and has to be fetched again from J->Data.
  D->SetForceLawType(ForceLaw::Linear);
  J->SetKind(JointType::Transl);
  D = static_cast<T1dofJoint*>(J->Data.get());
  EXPECT_EQ(D->GetForceLawType(), ForceLaw::None);
  EXPECT_EQ(D->Item(1)->Type, ETType::tv);
  EXPECT_DOUBLE_EQ(D->E1.y, 1);
  TReadUtilRec Rec;
  // Type names are compared with their case: "rotat" is a type, "Rotat" gives -1 and error 5.
  EXPECT_EQ(JointTypeByName("Rotat", Rec), -1);
  EXPECT_EQ(Rec.ErrorCode, 5);
}

// E2 of the second body is turned onto E1 of the first.
TEST_F(JointTest, OneDegreeJointMapsE2OntoE1) {
  auto J = NewJoint(JointType::Rotat);
  auto* D = static_cast<T1dofJoint*>(J->Data.get());
  D->E1 = {0, 0, 1};
  D->E2 = {1, 0, 0};
  D->SetPointText(1, 1, "0.5");
  D->SetPointText(2, 2, "0.25");
  D->ConstX = 0.1;
  D->ConstAngle = 30;
  D->SetInitialCoord(60);
  // The axes are plain fields, so writing them changes no item. This call carries E1 and E2 into
  // the chain; without it the alignment item would not follow the new axes.
  D->SyncEndTransforms();
  TETGeneral* Align = D->Item(4)->General();
  // The alignment turns x onto z: a turn by -90 degrees about y takes (1,0,0) to (0,0,1).
  EXPECT_NEAR(Align->Coord0, -90, 1e-12);
  EXPECT_NEAR(Align->Axis.y, 1, 1e-15);
  J->ComposeInitialTransform();
  // Body 2's E2 lies along body 1's E1.
  TVector3 e = MatVecMul(J->Rotation, D->E2);
  EXPECT_NEAR(e.z, 1, 1e-12);
  // The transform is the chain written out: point 1, a turn by 90 degrees
  // about E1, the shift along E1, the alignment, minus point 2.
  TMatrix3 A = MatProduct(AxisRotation({0, 0, 1}, M_PI / 2), AxisRotation({0, 1, 0}, -M_PI / 2));
  // With numbers: the coordinate 60 and the constant angle 30 add up to the 90 degrees in A. A
  // takes point 2, (0, 0.25, 0), to (-0.25, 0, 0), and subtracting that from (0.5, 0, 0.1) gives
  // (0.75, 0, 0.1).
  TVector3 r = VecSum(TVector3{0.5, 0, 0.1}, VecScaled(MatVecMul(A, TVector3{0, 0.25, 0}), -1));
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(J->Translation[I], r[I], 1e-12);
  for (int I = 0; I < 9; ++I) EXPECT_NEAR(J->Rotation[I], A[I], 1e-12);
  EXPECT_NEAR(J->JointPoint.x, 0.5, 1e-15);

  // Parallel and opposite axes.
  D->E2 = {0, 0, 1};
  D->SyncEndTransforms();
  EXPECT_EQ(Align->Coord0, 0);
  EXPECT_EQ(Align->Axis.x, 1);
  // Opposite axes have a zero cross product, so it cannot supply the axis of the turn. The half
  // turn goes about a perpendicular axis instead, here -x.
  D->E2 = {0, 0, -1};
  D->SyncEndTransforms();
  EXPECT_NEAR(Align->Coord0, -180, 1e-12);
  EXPECT_EQ(Align->Axis.x, -1);
}

TEST_F(JointTest, OneDegreeBlockReadsBackWhatItWrites) {
  auto J = NewJoint(JointType::Rotat);
  TReadUtilRec Rec;
  // Once "jfrctype" has made a law, the keys after it such as "k" and "x0" belong to the law,
  // while "coord0" is the joint's own initial value. The order of keys in the text therefore
  // matters.
  ASSERT_EQ(ReadSub(*J,
                    {"with jnt1dof; canlinear=false;",
                     "ro1x=1; ro2z=0.5; e1z=1; e2x=1; constx=0.2; consta=15;",
                     "jfrctype=linear; k=300; x0=0.05; coord0=45;"},
                    Rec, ReadJnt1dofBlock),
            bkEnd);
  auto* D = static_cast<T1dofJoint*>(J->Data.get());
  EXPECT_FALSE(D->GetCanLinear());
  EXPECT_DOUBLE_EQ(D->GetInitialCoord(), 45);
  auto* L = dynamic_cast<TBFrcLinear*>(D->GetForceLaw());
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->x0, "0.05");  // the law's own offset
  EXPECT_NEAR(D->Item(4)->General()->Coord0, -90, 1e-12);
  EXPECT_DOUBLE_EQ(D->Item(0)->Tc()->CoordValue.x, 1);
  TStrings Lines;
  D->Save(Lines);
  auto K = NewJoint(JointType::Rotat);
  // Save writes no closing line, so one is added for the reader and taken off again before the two
  // texts are compared.
  Lines.push_back("with end;");
  TReadUtilRec R2;
  ASSERT_EQ(ReadSub(*K, Lines, R2, ReadJnt1dofBlock), bkEnd);
  TStrings Again;
  K->Data->Save(Again);
  Lines.pop_back();
  EXPECT_EQ(Again, Lines);
  auto* E = static_cast<T1dofJoint*>(K->Data.get());
  EXPECT_DOUBLE_EQ(E->GetInitialCoord(), 45);
  EXPECT_EQ(static_cast<TBFrcLinear*>(E->GetForceLaw())->x0, "0.05");
  // An older text gives the initial value as "x0" after the law's own.
  auto O = NewJoint(JointType::Rotat);
  TReadUtilRec R3;
  // The first "x0" fills the law, the second one goes to the joint: the law keeps "0.3" and the
  // initial coordinate becomes 20.
  ASSERT_EQ(
      ReadSub(*O, {"with jnt1dof;", "e1z=1; jfrctype=linear; k=1; x0=0.3;", "consta=5; x0=20;"}, R3,
              ReadJnt1dofBlock),
      bkEnd);
  auto* OD = static_cast<T1dofJoint*>(O->Data.get());
  EXPECT_DOUBLE_EQ(OD->GetInitialCoord(), 20);
  EXPECT_EQ(static_cast<TBFrcLinear*>(OD->GetForceLaw())->x0, "0.3");
}

TEST_F(JointTest, DrivenOneDegreeJoint) {
  auto J = NewJoint(JointType::Transl);
  TReadUtilRec Rec;
  ASSERT_EQ(
      ReadSub(*J, {"with jnt1dof; tfunc=TRUE;", "e1x=1; e2x=1; x(t)=2*t;"}, Rec, ReadJnt1dofBlock),
      bkEnd);
  auto* D = static_cast<T1dofJoint*>(J->Data.get());
  EXPECT_TRUE(D->Driven);
  // A driven joint has the time-function item tt in place of the variable tv, and no force law.
  EXPECT_EQ(D->Item(1)->Type, ETType::tt);
  EXPECT_EQ(D->GetTimeFunction()->Expression, "2*t");
  EXPECT_EQ(D->GetForceLaw(), nullptr);
  // Without "tfunc" the time-function keys have no function to go to.
  auto K = NewJoint(JointType::Rotat);
  TReadUtilRec R2;
  EXPECT_EQ(ReadSub(*K, {"with jnt1dof; x(t)=t;"}, R2, ReadJnt1dofBlock), 0);
  EXPECT_EQ(R2.ErrorCode, 8);
  TReadUtilRec R3;
  // The unclosed bracket makes the expression unreadable, which is error 12; it is a different
  // failure from error 8 above, where there was no function to take the text.
  EXPECT_EQ(ReadSub(*K, {"with jnt1dof; tfunc=true; x(t)=sin(t;"}, R3, ReadJnt1dofBlock), 0);
  EXPECT_EQ(R3.ErrorCode, 12);
}

TEST_F(JointTest, ChecksOfJointsAndChains) {
  auto S = NewJoint(JointType::Spher);
  TErrorLines Errors;
  S->Data.reset();
  S->Verify(Errors, "j", nullptr);
  bool Has246 = false;
  for (const TErrorLine& L : Errors) Has246 |= L.Text.find(LoadString(246)) != std::string::npos;
  EXPECT_TRUE(Has246);

  // Two neighbouring items of one kind are reported when their axes are equal component by
  // component. (0,0,1) with (0,0,-1) passes, and so does (0,2,0) with (0,1,0), since lengths are
  // not normalised. Two zero axes are reported for translations but not for rotations, and a
  // translation beside a rotation passes even on the same axis.
  struct Case {
    int32_t T1, T2;
    TVector3 A1, A2;
    bool Reported;
  } Cases[] = {{ETType::rv, ETType::rv, {0, 0, 1}, {0, 0, 1}, true},
               {ETType::rv, ETType::rv, {0, 0, 1}, {0, 0, -1}, false},
               {ETType::rv, ETType::rv, {0, 0, 0}, {0, 0, 0}, false},
               {ETType::tv, ETType::tv, {0, 0, 0}, {0, 0, 0}, true},
               {ETType::tv, ETType::tv, {0, 2, 0}, {0, 1, 0}, false},
               {ETType::tv, ETType::rv, {0, 1, 0}, {0, 1, 0}, false}};
  for (const Case& C : Cases) {
    TGeneralizedJoint G(&Model);
    G.SetName("g");
    TET* A = G.NewItem(C.T1);
    A->General()->Axis = C.A1;
    G.Transformations.Add(A);
    TET* B = G.NewItem(C.T2);
    B->General()->Axis = C.A2;
    G.Transformations.Add(B);
    TErrorLines E;
    G.Verify(E, "g", nullptr);
    bool Has228 = false;
    // The whole line is compared, prefix and item name included, so that other messages about the
    // same chain do not count as a hit.
    for (const TErrorLine& L : E) Has228 |= L.Text == LoadString(272) + ": g - " + LoadString(228);
    EXPECT_EQ(Has228, C.Reported) << C.T1 << " " << C.A1.z << " " << C.A2.z;
  }
}

TEST_F(JointTest, CoordinateCountsAndEndTranslations) {
  auto J = NewJoint(JointType::Rotat);
  J->SetCut(true);
  // A cut joint adds no coordinates to the tree, so the plain count is 0; passing true counts its
  // own coordinates regardless of the cut, and AllocCoordinates makes room by that second count.
  EXPECT_EQ(J->CoordinateCount(false), 0);
  EXPECT_EQ(J->CoordinateCount(true), 1);
  J->AllocCoordinates();
  EXPECT_EQ(J->CoordinateAxes.size(), 1u);
  auto C = NewJoint(JointType::Comm);
  TGeneralizedJoint* G = C->Chain();
  TET* E = G->NewItem(ETType::tc);
  E->Tc()->SetCoordText(1, "1");
  E->Tc()->SetCoordText(2, "2");
  E->Tc()->SetCoordText(3, "3");
  G->Transformations.Add(E);
  TVector3 V;
  // One constant translation (1, 2, 3) is both the first and the last item of this chain. Asked
  // for with false it comes back negated, with true as it stands.
  C->GetEndTranslation(false, V);
  EXPECT_EQ(V.x, -1);
  EXPECT_EQ(V.z, -3);
  C->GetEndTranslation(true, V);
  EXPECT_EQ(V.y, 2);
  // Six active coordinates make a free six-degree joint, five do not.
  auto S = NewJoint(JointType::SixDof);
  EXPECT_TRUE(S->Data->IsFree());
  S->Chain()->Item(3)->Active = false;
  EXPECT_FALSE(S->Data->IsFree());
  S->SetCut(true);
  EXPECT_FALSE(S->IsFreeCut());
}

TEST_F(JointTest, SixDegreeBlock) {
  auto J = NewJoint(JointType::SixDof);
  TReadUtilRec Rec;
  ASSERT_EQ(
      ReadSub(*J, {"with jnt6dof; x=1; z0=0; angle1=30; canlinear2=false;"}, Rec, ReadJnt6dofBlock),
      bkEnd);
  auto* D = static_cast<T6DofJoint*>(J->Data.get());
  // A coordinate becomes active because its key is present, not because its value differs from
  // zero: "z0=0" and "angle1=30" make two.
  EXPECT_EQ(J->CoordinateCount(true), 2);
  EXPECT_FALSE(D->IsFree());
  EXPECT_FALSE(D->Item(5)->CanLinear);
  EXPECT_EQ(D->Item(0)->Tc()->GetCoordText(1), "1");  // "x" is the attachment point here
  TStrings Lines;
  D->Save(Lines);
  EXPECT_EQ(Lines, (TStrings{"  with jnt6dof; ", "  ro1x=1; ", "  angles=Cardan(123); ", "  z0=0; ",
                             "  angle1= 3.E1; ", "  canlinear2=false; "}));
  // A plain "canlinear" names no rotation.
  auto K = NewJoint(JointType::SixDof);
  TReadUtilRec R2;
  EXPECT_EQ(ReadSub(*K, {"with jnt6dof; canlinear=false;"}, R2, ReadJnt6dofBlock), 0);
  EXPECT_EQ(R2.ErrorCode, 3);
  // Orders turn the rotation items; with all three active the chain's
  // rotation is the matrix of the convention.
  D->SetRotationOrder(3);
  EXPECT_EQ(D->Item(4)->General()->Axis.z, 1);
  EXPECT_EQ(D->Item(6)->General()->Axis.x, 1);
  // 12 is no known order and is refused without effect, so the order stays 3.
  D->SetRotationOrder(12);
  EXPECT_EQ(D->RotationOrder, 3);
  const double a[3] = {20, -35, 50};
  for (int32_t I = 0; I < 3; ++I) {
    D->Item(4 + I)->Active = true;
    D->Item(4 + I)->General()->Coord0 = a[I];
  }
  J->ComposeInitialTransform();
  TMatrix3 M;
  // The items hold degrees and AnglesToMatrix takes radians, hence the factor. Three unequal
  // angles are used so that a wrong order of the rotations would show in the matrix.
  AnglesToMatrix(M, 3, 0, a[0] * M_PI / 180, a[1] * M_PI / 180, a[2] * M_PI / 180);
  for (int I = 0; I < 9; ++I) EXPECT_NEAR(J->Rotation[I], M[I], 1e-12);
}

TEST_F(JointTest, FictitiousJoint) {
  auto J = NewJoint(JointType::Fict);
  TReadUtilRec Rec;
  ASSERT_EQ(
      ReadSub(*J, {"with fict; ez=1; angle=90; x=2; y0=5; fixed=Yz; ro1x=a;"}, Rec, ReadFictBlock),
      bkEnd);
  auto* F = static_cast<TFictJoint*>(J->Data.get());
  EXPECT_EQ(F->Shift.x, 2);
  EXPECT_FALSE(F->FreeY);
  // "fixed=Yz" is read without regard to case and written back as "yz".
  EXPECT_FALSE(F->FreeZ);
  EXPECT_EQ(F->CoordinateCount(), 5);
  J->SetCut(true);
  EXPECT_TRUE(F->Cut);
  // The two fixed directions, y and z, are what the cut joint contributes as constraints, and its
  // coordinate count drops to 0 even when cut coordinates are asked for.
  EXPECT_EQ(F->CutConstraintCount(), 2);
  EXPECT_FALSE(F->IsFree());
  EXPECT_EQ(J->CoordinateCount(true), 0);
  J->SetCut(false);
  TStrings Lines;
  F->Save(Lines);
  // The key "x" is written back as "x0", and "y0=5" is gone because y is fixed and can hold no
  // shift.
  EXPECT_EQ(Lines,
            (TStrings{"  with fict; ", "  ro1x=a; ez= 1.; angle= 9.E1; x0= 2.;  fixed=yz;"}));
  // The data reports no replacements and its text stays "a"; the steps below rely on that when
  // they give "a" a value.
  EXPECT_EQ(F->ReplaceIdent("a", "b"), 0);
  EXPECT_EQ(F->GetPointText(1, 1), "a");
  Model.Set("a", "0.5");
  // The value of "a" arrives after the block was read, so the texts are evaluated again before the
  // transform is composed.
  J->Recalculate();
  J->ComposeInitialTransform();
  // The point of body 2 (origin) lands at point 1 plus the free shift.
  EXPECT_NEAR(J->Translation.x, 2.5, 1e-15);
  // The free shift of 2 stays along x. Had it been turned by the joint's 90 degrees about z, it
  // would appear here.
  EXPECT_NEAR(J->Translation.y, 0, 1e-15);
  EXPECT_NEAR(J->JointPoint.x, 0.5, 1e-15);
}

TEST_F(JointTest, RodBlock) {
  auto J = NewJoint(JointType::Rod);
  TReadUtilRec Rec;
  // "length" sets the length function and comes out as "function" with its type in front. "cbd" is
  // accepted but not written back.
  ASSERT_EQ(ReadSub(*J, {"with rod; length=1+0.1*t; ro1x=1; cbd=7;"}, Rec, ReadRodBlock), bkEnd);
  auto* R = static_cast<TRodJoint*>(J->Data.get());
  EXPECT_EQ(R->LengthFunction->Expression, "1+0.1*t");
  EXPECT_EQ(J->GetPointText(1, 1), "1");  // the joint keeps the same texts
  TStrings Lines;
  R->Save(Lines);
  EXPECT_EQ(Lines, (TStrings{"  with rod; ", "  functiontype=expression;", "  function=1+0.1*t;",
                             "  ro1x=1; "}));
  TReadUtilRec R2;
  auto K = NewJoint(JointType::Rod);
  EXPECT_EQ(ReadSub(*K, {"with rod; d=1+;"}, R2, ReadRodBlock), 0);
  EXPECT_EQ(R2.ErrorCode, 12);
}

}  // namespace

// ---------------------------------------------------------------------------
// The joint block in a model

namespace {

// Joints here are read into a real model with two bodies, so that names in "bd1" and "bd2" can be
// resolved and joints get a position in a list.
class JointBlockTest : public ModelElementTest {
 protected:
  TVXSimpleObject M{nullptr};
  TBody* B1 = nullptr;
  TBody* B2 = nullptr;

  void SetUp() override {
    ModelElementTest::SetUp();
    // The global bodies have to exist before a joint is read, since texts below refer to Base0 and
    // External.
    CreateGlobalBodies();
    B1 = AddBody(&M, "arm");
    B2 = AddBody(&M, "hand");
    M.UpdateLists(false);
  }
  // Reads a single joint block. Rec keeps its place in the text, so a caller can go on with
  // ReadJointBlock on the same record for the blocks that follow.
  int32_t Read(TStrings Lines, TReadUtilRec& Rec, std::string* Next = nullptr) {
    StartReading(Rec, Lines);
    std::string N;
    int32_t Code = ReadJointBlock(Rec, &M, N);
    if (Next != nullptr) *Next = N;
    return Code;
  }
  TJoint* LastJoint() { return static_cast<TJoint*>(M.Joints.Element(M.Joints.Count() - 1)); }
};

TEST_F(JointBlockTest, JointReadsBackWhatItWrites) {
  TReadUtilRec Rec;
  ASSERT_EQ(Read({"with joint1; name=\"elbow\"; type=rotat; bd1=\"arm\"; bd2=hand; weight=-2; "
                  "cut=TRUE; igrobj=-3;",
                  "  with jnt1dof; ", "  ro1x=0.5; ", "  e1z=1; e2z=1; ", "  coord0=10; ",
                  "with joint; type=comm; bd1=base0; bd2=arm;", "with et; type=tc; ex=1;",
                  "with et; type=rv; ez=1;", "with joint; type=spher; bd1=arm; ext=true;"},
                 Rec),
            BlockKeywordCode("joint"));
  std::string Next;
  ASSERT_EQ(ReadJointBlock(Rec, &M, Next), BlockKeywordCode("joint"));
  ASSERT_EQ(ReadJointBlock(Rec, &M, Next), bkEnd);
  ASSERT_EQ(M.Joints.Count(), 3);
  auto* J = static_cast<TJoint*>(M.Joints.Element(0));
  EXPECT_EQ(J->Name, "elbow");
  EXPECT_EQ(J->Body1, B1);
  EXPECT_EQ(J->Body2, B2);
  // Signs are dropped and the picture number counts from 1 in the text: "weight=-2" gives 2, and
  // "igrobj=-3" gives index 2, which is saved again as "igrobj=3".
  EXPECT_EQ(J->GivenWeight, 2);
  EXPECT_TRUE(J->Cut);
  EXPECT_EQ(J->GraphicIndex, 2);
  EXPECT_DOUBLE_EQ(static_cast<T1dofJoint*>(J->Data.get())->GetInitialCoord(), 10);
  // The attachment texts are the data's; the joint holds none of its own.
  EXPECT_EQ(J->Data->GetPointText(1, 1), "0.5");
  EXPECT_FALSE(J->PointText.Held());
  auto* C = static_cast<TJoint*>(M.Joints.Element(1));
  EXPECT_EQ(C->Name, "2");  // no name: its position
  EXPECT_EQ(C->Body1, Base0);
  EXPECT_EQ(C->Chain()->Count(), 2);
  auto* S = LastJoint();
  EXPECT_EQ(S->Body2, External);
  EXPECT_EQ(S->Data, nullptr);

  TStrings Lines;
  for (int32_t I = 0; I < M.Joints.Count(); ++I) M.Joints.Element(I)->Save(Lines);
  EXPECT_EQ(Lines[0],
            "with joint1; name=\"elbow\"; type=rotat; bd1=\"arm\"; bd2=\"hand\"; weight=2; "
            "cut=true; igrobj=3; ");
  // Read back into a second model: the same lines again.
  TVXSimpleObject M2(nullptr);
  AddBody(&M2, "arm");
  AddBody(&M2, "hand");
  M2.UpdateLists(false);
  Lines.push_back("with end;");
  TReadUtilRec R2;
  StartReading(R2, Lines);
  std::string N2;
  int32_t Code;
  // Each call returns the code of the next block, so the loop runs until something other than a
  // joint follows; an error gives 0 and ends it as well.
  do Code = ReadJointBlock(R2, &M2, N2);
  while (Code == BlockKeywordCode("joint"));
  ASSERT_EQ(Code, bkEnd);
  TStrings Again;
  for (int32_t I = 0; I < M2.Joints.Count(); ++I) M2.Joints.Element(I)->Save(Again);
  Lines.pop_back();
  EXPECT_EQ(Again, Lines);
}

TEST_F(JointBlockTest, ReaderErrors) {
  // Expected error codes: 5 is an unknown type, 3 a key or value that is not accepted ("cut" and
  // "ext" take no negative form), 6 a sub-block that does not fit the joint's type, and 9 a
  // sub-block after a type without data.
  struct Case {
    TStrings Lines;
    int32_t Code;
  } Cases[] = {
      {{"with joint; type=Rotat;"}, 5},
      {{"with joint; type=rotat; cut=false;"}, 3},
      {{"with joint; type=rotat; ext=no;"}, 3},
      {{"with joint; type=rotat; colour=1;"}, 3},
      {{"with joint; type=rotat;", "with et; type=tc;"}, 6},
      {{"with joint; type=spher;", "with jnt1dof;"}, 9},
      {{"with joint; type=rotat;", "with jnt6dof;"}, 6},
      {{"with joint; type=comm;", "with fict;"}, 6},
  };
  for (const Case& C : Cases) {
    TReadUtilRec Rec;
    SCOPED_TRACE(C.Lines.back());
    EXPECT_EQ(Read(C.Lines, Rec), 0);
    EXPECT_EQ(Rec.ErrorCode, C.Code);
    EXPECT_EQ(Rec.ErrorFlag, 1);
  }
  // "with jnt1dof" after a comm joint ends the joint without being read;
  // a "candelete" other than false is ignored; notype reads without data.
  TReadUtilRec Rec;
  std::string Next;
  EXPECT_EQ(Read({"with joint; type=comm; candelete=maybe;", "with jnt1dof; e1x=1;"}, Rec, &Next),
            bkJnt1dof);
  EXPECT_TRUE(LastJoint()->Deletable);
  EXPECT_EQ(Read({"with joint; type=notype; candelete=FALSE;"}, Rec), bkEnd);
  EXPECT_EQ(LastJoint()->Kind, -1);
  EXPECT_FALSE(LastJoint()->Deletable);
  TStrings Lines;
  LastJoint()->Save(Lines);
  EXPECT_NE(Lines[0].find("type=notype; candelete=false; "), std::string::npos);
}

TEST_F(JointBlockTest, InitFromBodiesMovesTheTextsIntoTheData) {
  // Body 1 stays at the origin, so the distance between the attachment points is the root of 9 +
  // 16, and the rod's length function becomes "5".
  B2->Position = {3, 4, 0};
  auto* R = new TJoint(&M);
  M.Joints.Add(R);
  R->SetKind(JointType::Rod);
  R->SetBody1(B1);
  R->SetBody2(B2);
  R->SetPointText(2, 3, "0");
  // The qualified name calls the base class version directly and bypasses the override in TJoint.
  R->TBiLinkElement::SetPointText(1, 1, "");
  R->InitFromBodies();
  auto* RD = static_cast<TRodJoint*>(R->Data.get());
  EXPECT_EQ(RD->LengthFunction->Expression, "5");
  auto* J = new TJoint(&M);
  M.Joints.Add(J);
  J->SetKind(JointType::Rotat);
  J->SetBody1(B1);
  J->SetBody2(B2);
  J->SetPointText(1, 2, "0.25");
  J->InitFromBodies();
  // The text is moved, not copied: the joint's own entry is empty afterwards, and the data holds
  // "0.25" both as text and as an evaluated value.
  EXPECT_EQ(J->GetPointText(1, 2), "");
  auto* D = static_cast<T1dofJoint*>(J->Data.get());
  EXPECT_EQ(D->GetPointText(1, 2), "0.25");
  EXPECT_DOUBLE_EQ(D->Item(0)->Tc()->CoordValue.y, 0.25);

  // A six-degree copy keeps its order, active coordinates and flags.
  auto* S = new TJoint(&M);
  M.Joints.Add(S);
  S->SetKind(JointType::SixDof);
  auto* SD = static_cast<T6DofJoint*>(S->Data.get());
  SD->SetRotationOrder(0);
  // Flags count the rotations from 1 and these are items 4 to 6, so flag 3 is the CanLinear of
  // item 6 checked on the copy.
  SD->SetCoordinateFlag(3, false);
  SD->Item(2)->Active = false;
  std::unique_ptr<TJoint> C(static_cast<TJoint*>(S->Clone()));
  auto* CD = static_cast<T6DofJoint*>(C->Data.get());
  ASSERT_EQ(CD->Count(), 8);
  EXPECT_EQ(CD->RotationOrder, 0);
  EXPECT_EQ(CD->Item(5)->General()->Axis.x, 1);
  EXPECT_FALSE(CD->GetCoordinateFlag(3));
  EXPECT_FALSE(CD->Item(6)->CanLinear);
  EXPECT_FALSE(CD->Item(2)->Active);
  // Six coordinates less the inactive item 2.
  EXPECT_EQ(C->CoordinateCount(true), 5);
}

TEST_F(JointBlockTest, CopiesAndCurrentTransform) {
  auto* J = new TJoint(&M);
  M.Joints.Add(J);
  J->SetKind(JointType::Transl);
  J->SetBody1(B1);
  J->SetBody2(B2);
  J->SetCut(true);
  J->GivenWeight = 3;
  auto* D = static_cast<T1dofJoint*>(J->Data.get());
  D->E1 = {1, 0, 0};
  D->E2 = {1, 0, 0};
  D->SetForceLawType(ForceLaw::Expression);
  static_cast<TBFrcExpression*>(D->GetForceLaw())->Expression = "-10*x";
  D->SyncEndTransforms();
  std::unique_ptr<TJoint> C(static_cast<TJoint*>(J->Clone()));
  ASSERT_NE(C, nullptr);
  EXPECT_FALSE(C->Cut);  // a copy is not cut
  EXPECT_EQ(C->GivenWeight, 3);
  auto* CD = static_cast<T1dofJoint*>(C->Data.get());
  EXPECT_NE(CD, D);
  EXPECT_EQ(CD->GetForceLawType(), ForceLaw::Expression);
  TLawNameList Laws;
  J->SetName("slide");
  J->AddJointForceLaws(Laws);
  ASSERT_EQ(Laws.size(), 1u);
  EXPECT_EQ(Laws[0].first, "slide.force2");

  // The simulation's state: coordinate 0.3 with rate 2 (and the stored state).
  PrepareUnitAxes(D->Transformations);
  J->AllocCoordinates();
  // The arrays stay the test's own and are read during the compose calls below, so they must
  // remain in scope until the last of them.
  const double q[1] = {0.3}, qd[1] = {2}, sq[1] = {-1}, sqd[1] = {0};
  J->StateValues = q;
  J->StateVelocities = qd;
  J->StoredValues = sq;
  J->StoredVelocities = sqd;
  J->ComposeCurrentTransform(false, true);
  EXPECT_DOUBLE_EQ(J->Translation.x, 0.3);
  EXPECT_DOUBLE_EQ(J->Velocity.x, 2);
  EXPECT_DOUBLE_EQ(J->CoordinateAxes[0].u.x, 1);
  // The law "-10*x" is evaluated at the coordinate in use: 0.3 gives -3. With the first argument
  // true the stored state is taken instead, and -1 gives 10.
  EXPECT_DOUBLE_EQ(J->CoordinateForces[0], -3);
  J->ComposeCurrentTransform(true, true);
  EXPECT_DOUBLE_EQ(J->Translation.x, -1);
  EXPECT_DOUBLE_EQ(J->Velocity.x, 0);
  EXPECT_DOUBLE_EQ(J->CoordinateForces[0], 10);
}

// A rotational or translational joint makes its six items when they are
// first asked for: what was read, edited or copied before is in them then,
// and the joint writes the same text with its items made or not.
TEST_F(JointBlockTest, OneDegreeItemsAreMadeWhenAskedFor) {
  TReadUtilRec Rec;
  ASSERT_EQ(Read({"with joint1; name=\"elbow\"; type=rotat; bd1=\"arm\"; bd2=\"hand\"; ",
                  "  with jnt1dof; canlinear=false; ", "  ro1x=0.5; ro2z=0.75; ",
                  "  e1z=1; e2x=1; constx=0.2; consta=15; coord0=30; "},
                 Rec),
            bkEnd);
  TJoint* J = LastJoint();
  auto* D = static_cast<T1dofJoint*>(J->Data.get());
  ASSERT_TRUE(D->HasDeferredItems());
  // Saved while the items are still unmade; this text is the reference for both the made joint and
  // the copy.
  TStrings Read1;
  J->Save(Read1);

  // A copy of the unmade joint, then an edit of the original before its
  // items are made: the copy keeps the value read.
  std::unique_ptr<TJoint> C(static_cast<TJoint*>(J->Clone()));
  auto* CD = static_cast<T1dofJoint*>(C->Data.get());
  EXPECT_TRUE(CD->HasDeferredItems());
  D->SetInitialCoord(45);
  EXPECT_DOUBLE_EQ(CD->GetInitialCoord(), 30);

  // The items as the text gives them.
  ASSERT_EQ(J->Chain()->Count(), 6);
  EXPECT_FALSE(D->HasDeferredItems());
  const int32_t Types[6] = {ETType::tc, ETType::rv, ETType::rc, ETType::tc, ETType::rc, ETType::tc};
  for (int32_t I = 0; I < 6; ++I) {
    EXPECT_EQ(D->Item(I)->Type, Types[I]) << I;
    EXPECT_EQ(D->Item(I)->Name, "elbow") << I;
  }
  EXPECT_DOUBLE_EQ(D->Item(0)->Tc()->CoordValue.x, 0.5);
  EXPECT_DOUBLE_EQ(D->Item(1)->General()->Coord0, 45);
  EXPECT_FALSE(D->Item(1)->CanLinear);
  EXPECT_DOUBLE_EQ(D->Item(1)->General()->Axis.z, 1);
  EXPECT_DOUBLE_EQ(D->Item(2)->General()->Coord0, 15);
  // The constant shift runs along E1, which is z here, so 0.2 stands in the z component.
  EXPECT_DOUBLE_EQ(D->Item(3)->Tc()->CoordValue.z, 0.2);
  EXPECT_NEAR(D->Item(4)->General()->Coord0, -90, 1e-12);  // x turned onto z
  // The item keeps point 2 with its own sign; the subtraction happens when the transform is
  // composed.
  EXPECT_DOUBLE_EQ(D->Item(5)->Tc()->CoordValue.z, 0.75);
  TStrings Made;
  J->Save(Made);
  TStrings Expected = Read1;
  // Only the edited initial value may differ between the texts: 30 is written as " 3.E1" and 45 as
  // " 4.5E1", and 12 is the length of the piece replaced.
  const size_t P = Expected.back().find("coord0= 3.E1");
  ASSERT_NE(P, std::string::npos);
  Expected.back().replace(P, 12, "coord0= 4.5E1");
  EXPECT_EQ(Made, Expected);
  // The copy makes its own items from what it was given.
  EXPECT_DOUBLE_EQ(CD->Item(1)->General()->Coord0, 30);
  EXPECT_FALSE(CD->Item(1)->CanLinear);
  TStrings Copied;
  C->Save(Copied);
  // (The copy is in no list: its block has no number.)
  ASSERT_EQ(Copied.size(), Read1.size());
  EXPECT_EQ(TStrings(Copied.begin() + 1, Copied.end()), TStrings(Read1.begin() + 1, Read1.end()));

  // Edits that need the coordinate's item make it: a time function, a law.
  struct Case {
    const char* Name;
    std::function<void(T1dofJoint*)> Edit;
    int32_t Type;
  } Cases[] = {
      {"driven", [](T1dofJoint* E) { E->SetDriven(true); }, ETType::rt},
      {"law", [](T1dofJoint* E) { E->SetForceLawType(ForceLaw::Linear); }, ETType::rv},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    auto* N = new TJoint(&M);
    M.Joints.Add(N);
    N->SetKind(JointType::Rotat);
    auto* ND = static_cast<T1dofJoint*>(N->Data.get());
    ASSERT_TRUE(ND->HasDeferredItems());
    // Set before the edit, so that a value given to the unmade joint is shown to survive both the
    // making of the items and the change of the coordinate's type.
    ND->SetCanLinear(false);
    K.Edit(ND);
    EXPECT_FALSE(ND->HasDeferredItems());
    EXPECT_EQ(ND->Item(1)->Type, K.Type);
    EXPECT_FALSE(ND->GetCanLinear());
  }
  // The last joint added is the one from the "law" case, so its law must be there.
  EXPECT_NE(static_cast<T1dofJoint*>(LastJoint()->Data.get())->GetForceLaw(), nullptr);
}

// Opened from its folder, a model of one-degree joints is written back byte
// for byte, with the joints' items made or not, and is analysed and placed
// as its text says.
TEST_F(ModelElementTest, OneDegreeJointsOpenWriteBackAndPlace) {
  TTempFolder T;
  WriteWholeFile(T.Path / "pair" / "input.dat",
                 "with main; version=30 ;\n  type=mbs; eqtype = nonlinear;  autogravity=false; "
                 "size=1; scene=0; \n$ Bodies\n"
                 "with body1; name=\"arm\"; \n  m=1; ixx=0.1; iyy=0.1; izz=0.1; \n"
                 "with body2; name=\"hand\"; \n  m=1; ixx=0.1; iyy=0.1; izz=0.1; \n"
                 "$ Joints\n"
                 "with joint1; name=\"shoulder\"; type=rotat; bd1=\"Base0\"; bd2=\"arm\"; \n"
                 "  with jnt1dof; canlinear=false; \n  ro1x=0.5; ro2x=-0.5; \n"
                 "  e1z=1; e2z=1; constx=0.25; consta=30; coord0=90; \n"
                 "with joint2; name=\"slide\"; type=transl; bd1=\"arm\"; bd2=\"hand\"; \n"
                 "  with jnt1dof; canlinear=false; \n  ro2y=1; e1x=1; e2y=1; coord0=0.2; \n"
                 "with end;\n");
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(LoadModel(&M, T.Path / "pair"));
  ASSERT_EQ(M.Joints.Count(), 2);
  auto* Shoulder = static_cast<TJoint*>(M.Joints.Element(0));
  auto* Slide = static_cast<TJoint*>(M.Joints.Element(1));
  // ChainAsIs reaches the chain without making its items; Chain() would spoil the check.
  EXPECT_TRUE(Shoulder->ChainAsIs()->HasDeferredItems());
  const std::string Text = DescriptionText(&M);
  M.SetChanged(true);
  ASSERT_TRUE(SaveModel(&M));
  EXPECT_EQ(ReadWholeFile(T.Path / "pair" / "input.dat"), Text);

  // The analysis and the placement make the items.
  M.UpdateLists(true);
  EXPECT_EQ(TopologyCounts.TreeCoordinates, 2);
  EXPECT_EQ(TopologyCounts.VariableRotations, 1);
  EXPECT_EQ(TopologyCounts.TranslationTransforms, 1);
  // Both joints say "canlinear=false", so neither of the two coordinates counts.
  EXPECT_EQ(TopologyCounts.LinearizableVariables, 0);
  M.UpdateJointTransforms(nullptr);
  // The shoulder: point 1, a turn by 90 + 30 degrees about z, the shift
  // 0.25 along z, minus point 2 turned.
  const double C = std::cos(2 * M_PI / 3), S = std::sin(2 * M_PI / 3);
  // Point 2 is (-0.5, 0, 0), so subtracting it turned adds 0.5 times (cos 120, sin 120). The
  // result is about (0.25, 0.433, 0.25).
  const TVector3 R1{0.5 + 0.5 * C, 0.5 * S, 0.25};
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(Shoulder->Translation[I], R1[I], 1e-12) << I;
  EXPECT_NEAR(Shoulder->Rotation[0], C, 1e-12);
  // Matrices are stored row by row, so index 3 is the first element of the second row, the sine of
  // a turn about z.
  EXPECT_NEAR(Shoulder->Rotation[3], S, 1e-12);
  // The slide: 0.2 along x, then y turned onto x, minus point 2 turned.
  const TVector3 R2{-0.8, 0, 0};
  // Point 2 lies at y = 1 and the alignment takes y onto x, so it is subtracted as (1, 0, 0): 0.2
  // - 1 = -0.8.
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(Slide->Translation[I], R2[I], 1e-12) << I;
  EXPECT_FALSE(Shoulder->ChainAsIs()->HasDeferredItems());
  EXPECT_EQ(DescriptionText(&M), Text);

  TVXSimpleObject Again(nullptr);
  ASSERT_TRUE(LoadModel(&Again, T.Path / "pair"));
  EXPECT_EQ(DescriptionText(&Again), Text);
}

}  // namespace
