// A model built in memory, written as the text blocks of its pictures,
// bodies and collision lists, read back through the scanner and written
// again: the same text.
#include <gtest/gtest.h>

#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "model/tests/ModelTestUtil.h"

namespace {

// Collision lists name bodies, so they are written after the bodies, and the pictures come before
// both. The closing end keyword belongs to no element: it is added here because ReadModelBlocks
// returns normally only when it meets it.
TStrings WriteModel(TVXSimpleObject& M) {
  TStrings L;
  WriteImagesSection(&M, L);
  for (int32_t i = 0; i < M.Bodies.Count(); ++i) M.Bodies.Element(i)->Save(L);
  for (int32_t i = 0; i < M.CollisionHandlers.Count(); ++i) M.CollisionHandlers.Element(i)->Save(L);
  L.push_back("with end;");
  return L;
}

// The dispatch of the description reader over the blocks written above.
void ReadModelBlocks(TVXSimpleObject& M, TStrings Lines) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  std::string S;
  // Code holds the keyword that the next turn of the loop handles. The body and collision readers
  // run on to the following keyword and return it, while the picture reader only reports success,
  // so its case has to fetch the next keyword itself.
  int32_t Code = ReadBlockKeyword(Rec, S);
  while (Rec.ErrorFlag == 0) {
    switch (Code) {
      case 31:
        ASSERT_TRUE(ReadImagesSection(&M, Rec));
        Code = ReadBlockKeyword(Rec, S);
        break;
      case 1:
        Code = ReadBodyBlock(&M, Rec, S);
        break;
      case 84:
        Code = ReadCollistBlock(&M, Rec, S);
        break;
      case bkEnd:
        return;
      default:
        FAIL() << "block " << Code << ": " << S;
    }
  }
  FAIL() << "reading stopped at " << Rec.LastStatement;
}

TEST(ModelText, BodiesPointsAndPicturesReadBackEqual) {
  TVXSimpleObject M(nullptr);
  AddIdent(&M, "len", 2);
  auto* G = new TInpGraphicObject(&M);
  G->Name = "frame";
  M.GraphicObjects.Add(G);
  TGraphicElement* C = G->AddElement(gekCylinder);
  C->ParamsAs<ICylRec>()->h = "len";
  C->ParamsAs<ICylRec>()->r1 = "0.1";
  C->ParamsAs<ICylRec>()->r2 = "0.1";
  C->Density = 2700;
  G->goshift1 = {"0", "0", "-len*0.5"};
  auto* G2 = new TInpGraphicObject(&M);
  G2->Name = "marker";
  M.GraphicObjects.Add(G2);
  G2->AddElement(gekEllipsoid)->ParamsAs<IEldRec>()->abc = {"0.05", "0.05", "0.05"};
  M.Refresh();

  TBody* B = AddBody(&M, "arm");
  B->SetGraphicIndex(0);
  B->BodyData->SetAutoCalcInertia(true);
  auto* P = new TVX3DPoint(B);
  P->z = "len";
  P->PointName = "tip";
  B->ContactPoints.Add(P);
  auto* O = new TVX3DOrientedPoint(B);
  O->x = "0.1";
  O->SetAxis(1, 2);
  O->SetAngle(1, 15);
  B->OrientedPoints.Add(O);
  TBody* D = AddBody(&M, "disc");
  D->BodyData->m = "len*3";
  D->BodyData->ixx = D->BodyData->iyy = "0.5";
  D->BodyData->izz = "1";
  D->SetGraphicIndex(1);
  M.UpdateLists(false);
  auto* H = new TCollisionHandlerData(&M);
  H->Name = "contact set";
  H->Bodies.Add(B);
  H->Bodies.Add(D);
  M.CollisionHandlers.Add(H);

  const TStrings Text = WriteModel(M);
  TVXSimpleObject N(nullptr);
  // Identifiers are not among the written blocks, so N needs its own len before texts such as
  // len*3 can have a value.
  AddIdent(&N, "len", 2);
  // The helper takes its lines by value and moves from that copy, so Text stays whole for the
  // comparison at the end.
  ReadModelBlocks(N, Text);
  ASSERT_EQ(N.GraphicObjects.Count(), 2);
  ASSERT_EQ(N.Bodies.Count(), 2);
  ASSERT_EQ(N.CollisionHandlers.Count(), 1);
  auto* B2 = static_cast<TBody*>(N.Bodies.Element(0));
  EXPECT_TRUE(B2->BodyData->AutoCalcInertia);
  EXPECT_EQ(B2->BodyData->m, B->BodyData->m);
  // The entry has to be N's own disc, found again through the text, and not a pointer into M.
  EXPECT_EQ(static_cast<TCollisionHandlerData*>(N.CollisionHandlers.Element(0))->Bodies[1],
            N.Bodies.Element(1));
  EXPECT_EQ(WriteModel(N), Text);
}

TEST(ModelText, RefreshComputesTheInertiaOfAutomaticBodies) {
  TVXSimpleObject M(nullptr);
  AddIdent(&M, "a", 1);
  auto* G = new TInpGraphicObject(&M);
  M.GraphicObjects.Add(G);
  TGraphicElement* E = G->AddElement(gekBar);
  E->ParamsAs<IBarRec>()->abc = {"a", "a", "a"};
  // A cube with edge a = 1 and density 1000 has mass 1000; with a = 2 the volume is 8 and the mass
  // 8000.
  E->Density = 1000;
  TBody* B = AddBody(&M, "b");
  B->SetGraphicIndex(0);
  M.UpdateLists(false);
  M.Refresh();
  // The mass is checked straight after this call, so the setter itself has to compute it, from a
  // picture that Refresh has already evaluated.
  B->BodyData->SetAutoCalcInertia(true);
  EXPECT_EQ(B->BodyData->m, "1000");
  // A new size of the model refreshes it: the picture follows its identifier.
  M.Identifiers->FindByName("a")->SetValue(2);
  M.SetSize(2);
  EXPECT_EQ(B->BodyData->m, "8000");
}

TEST(ModelText, NameListsForPickers) {
  TVXSimpleObject M(nullptr);
  M.Name = "m";
  AddBody(&M, "b");
  TTestLink* Done = AddLink(M.BFrcs, &M, "done");
  TTestLink* Open = AddLink(M.BFrcs, &M, "open");
  Open->Complete = false;
  TVXSimpleObject* S = AddSubsystem(&M, "s", 0);
  AddLink(S->BFrcs, S, "inner");
  // With true the incomplete force is left out: title, done and the subsystem make 3 lines, and
  // false brings open back as a fourth. A text ending in # stands for an element, held in Object;
  // one ending in $ opens the list in Sub, which has no title line.
  auto L = M.GetNameList(4, true);
  ASSERT_EQ(L->Lines.size(), 3u);
  EXPECT_EQ(L->Lines[0].Text, "m");
  EXPECT_EQ(L->Lines[1].Text, "done#");
  EXPECT_EQ(L->Lines[1].Object, Done);
  EXPECT_EQ(L->Lines[2].Text, "s$");
  ASSERT_TRUE(L->Lines[2].Sub);
  EXPECT_EQ(L->Lines[2].Sub->Lines[0].Text, "inner#");
  EXPECT_EQ(M.BFrcs.Count(), 2);  // the incomplete force stays in the model
  EXPECT_EQ(M.GetNameList(4, false)->Lines.size(), 4u);
  auto Bodies = M.GetNameList(1, false);
  EXPECT_EQ(Bodies->Lines[1].Text, "Base0#");
  EXPECT_EQ(Bodies->Lines[2].Text, "b#");
  EXPECT_EQ(M.GetNameList(0, false), nullptr);
}

TEST(ModelText, SubsystemTreeAndIdentifierLists) {
  TVXSimpleObject M(nullptr);
  M.Name = "m";
  AddIdent(&M, "a", 1.0 / 3)->Comment = "third";
  TVXSimpleObject* S = AddSubsystem(&M, "s", 0);
  AddIdent(S, "b", 2);
  TVXSimpleObject* T = AddSubsystem(S, "t", 0);
  TVXSimpleObject* U = AddSubsystem(&M, "u", 1);

  // After the title comes a line for the model itself, so m appears twice. A subsystem with
  // children becomes a $ line whose sub-list starts with the subsystem, as s does above t; u has
  // no children and gets a # line.
  auto Tree = M.GetSubsystemTree(&M);
  ASSERT_EQ(Tree->Lines.size(), 4u);
  EXPECT_EQ(Tree->Lines[0].Text, "m");
  EXPECT_EQ(Tree->Lines[1].Text, "m#");
  EXPECT_EQ(Tree->Lines[2].Text, "s$");
  EXPECT_EQ(Tree->Lines[3].Text, "u#");
  EXPECT_EQ(Tree->Lines[3].Object, U);
  ASSERT_TRUE(Tree->Lines[2].Sub);
  EXPECT_EQ(Tree->Lines[2].Sub->Lines[0].Object, S);
  EXPECT_EQ(Tree->Lines[2].Sub->Lines[1].Text, "t#");
  EXPECT_EQ(Tree->Lines[2].Sub->Lines[1].Object, T);

  // Here a subsystem is a $ line even when it holds no identifiers or subsystems, as t shows. The
  // value 1/3 is shortened to 0.333333, and b, which has no comment, gets no brackets.
  auto Ids = M.GetIdentifierNameList();
  ASSERT_EQ(Ids->Lines.size(), 4u);
  EXPECT_EQ(Ids->Lines[1].Text, "a=0.333333 (third)#");
  EXPECT_EQ(Ids->Lines[2].Text, "s$");
  EXPECT_EQ(Ids->Lines[2].Sub->Lines[0].Text, "b=2#");
  EXPECT_EQ(Ids->Lines[2].Sub->Lines[1].Text, "t$");
}

}  // namespace
