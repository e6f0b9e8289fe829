/*
 * Tests two kinds of force element between bodies of a small model: their text form, frame
 * rotation, attachment points, error checks, renaming and copying. A typical test fills an
 * element, saves it to text lines, compares these with literal text and hands them to the block
 * reader. The reader appends a new element to the same model list that holds the original, so
 * results are found by list position and the order of creating and reading matters. Angles are set
 * in degrees; points, forces and matrix cells are expression texts that may name k.
 */
#include <cmath>

#include "foundation/Identifiers.h"
#include "foundation/Rotations.h"
#include "model/LinearForces.h"
#include "model/tests/ModelTestSupport.h"
#include "model/tests/ModelTestUtil.h"

namespace {

class LinearForcesTest : public TwoBodyModelTest {
 protected:
  void SetUp() override {
    ModelElementTest::SetUp();
    SetUpBodies("k", 1000);
  }
  // Reads the saved lines of one block with its reader; the reader's result
  // code is checked to be the end of the text.
  template <class TReader>
  bool ReadBack(const TStrings& Lines, TReader Reader) {
    TReadUtilRec Rec;
    StartReading(Rec, Lines);
    std::string Next;
    // A refused key ends the reading early with another result, 0 in the BlockKeys cases. The
    // element read stays in M after the call.
    return Reader(&M, Rec, Next) == bkEnd;
  }
};

// The element joins the model's list before its bodies are set. The tests hold only the raw
// pointer and do not delete it.
TLFrc* NewLFrc(TVXSimpleObject& M, TBody* B1, TBody* B2) {
  auto* F = new TLFrc(&M);
  M.LFrcs.Add(F);
  F->SetBody1(B1);
  F->SetBody2(B2);
  return F;
}

TEST_F(LinearForcesTest, ElasticBilinearElementRoundTrips) {
  TLFrc* F = NewLFrc(M, A, B);
  // The saved name stands between double quotes, so the inner ones come out as single quotes. The
  // copy therefore has a different name from F, yet saves to the same text.
  F->SetName("spring \"x\"");
  F->Bilinear = true;
  F->SetPointText(1, 3, "0.1");
  F->ForceText[2] = "-k";
  F->SetPoint2Text(3, "0.5");
  F->SetAutocomputing(true);
  F->SetAxis(1, 3);
  F->SetAngle(1, 90);
  F->SetAxis(2, 1);  // an axis without angle is not written
  for (int I = 0; I < 6; ++I) F->C[size_t(I)][size_t(I)] = I < 3 ? "k*1e3" : "2.5e4";
  F->C[0][2] = "k/7";
  F->B[2][2] = "k*10";
  F->DHeight = "0.08";
  F->Autodetection2 = true;
  // The text counts from 1: index 2 is saved as igrobj=3 and must come back as 2.
  F->SetGraphicIndex(2);
  F->Deletable = false;
  TStrings Lines;
  F->Save(Lines);
  EXPECT_EQ(
      Lines[0],
      "with lfrc1; name=\"spring 'x'\"; type=elast; bilinear=true; bd1=\"a\"; bd2=\"b\"; igrobj=3; "
      "candelete=false; ");
  EXPECT_EQ(Lines[1], "  ro1z=0.1; ");
  EXPECT_EQ(Lines[2], "  fz=-k; ro2z1=0.5; ");
  EXPECT_EQ(Lines[3], "  autocomputing=true; ");
  EXPECT_EQ(Lines[4], "  axis1=3; angle1= 9.E1; ");
  EXPECT_EQ(Lines.back(), "");
  // Matrix lines: written out once longer than 50 characters, so a line
  // holds at most one cell beyond that length.
  for (const std::string& L : Lines)
    if (L.rfind("  c", 0) == 0 || L.rfind("  b", 0) == 0) {
      // Starting at size - 3 skips the separator that ends the line, so the one before the last
      // cell is found. In "  c11=k*1e3; c13=k/7; " (22 characters) it is at 11, and 13 characters
      // precede the last cell. A line with a single cell gives npos and counts as 0.
      const size_t LastCell = L.rfind("; ", L.size() - 3);
      EXPECT_LE(LastCell == std::string::npos ? 0 : LastCell + 2, 51u) << L;
    }

  ASSERT_TRUE(ReadBack(Lines, ReadLfrcBlock));
  ASSERT_EQ(M.LFrcs.Count(), 2);
  auto* G = static_cast<TLFrc*>(M.LFrcs.Element(1));
  EXPECT_EQ(G->C, F->C);
  EXPECT_EQ(G->B[2][2], "k*10");
  EXPECT_EQ(G->Body1, A);
  EXPECT_EQ(G->Body2, B);
  EXPECT_EQ(G->GraphicIndex, 2);
  EXPECT_FALSE(G->Deletable);
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(G->Rotation[K], F->Rotation[K], 1e-15);
  // Saving the copy again also catches losses in fields that are not compared one by one above.
  TStrings Again;
  G->Save(Again);
  Again[0].replace(0, 10, "with lfrc1");  // the copy is the second of the list
  EXPECT_EQ(Again, Lines);
}

TEST_F(LinearForcesTest, DissipativeElementKeepsNoForcesButItsFrame) {
  TLFrc* F = NewLFrc(M, A, Base0);
  F->ForceText = {"1", "2", "3", "4", "5", "6"};
  // Changing to Diss empties all six force texts, and changing back does not restore them.
  F->SetKind(LinearForceType::Diss);
  for (auto& T : F->ForceText) EXPECT_EQ(T, "");
  F->SetKind(LinearForceType::Elast);
  for (auto& T : F->ForceText) EXPECT_EQ(T, "");
  F->SetKind(LinearForceType::Diss);
  F->SetAxis(1, 2);
  F->SetAngle(1, 30);
  F->C[3][3] = "100";
  F->B[0][0] = "7";  // not bilinear: B is neither written nor copied
  TStrings Lines;
  F->Save(Lines);
  EXPECT_EQ(Lines[0], "with lfrc1; name=\"NoName\"; type=diss; bd1=\"a\"; bd2=\"Base0\"; ");
  EXPECT_EQ(Lines[1], "  axis1=2; angle1= 3.E1; ");
  for (const std::string& L : Lines) {
    EXPECT_EQ(L.find("dheight"), std::string::npos) << L;
    EXPECT_EQ(L.find("b11"), std::string::npos) << L;
  }
  ASSERT_TRUE(ReadBack(Lines, ReadLfrcBlock));
  auto* G = static_cast<TLFrc*>(M.LFrcs.Element(1));
  EXPECT_EQ(G->Kind, LinearForceType::Diss);
  EXPECT_EQ(G->GetAxis(1), 2);
  EXPECT_EQ(G->GetAngle(1), 30);
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(G->Rotation[K], F->Rotation[K], 1e-15);
  EXPECT_EQ(G->C[3][3], "100");
  TLFrc Copy(&M);
  Copy.ElAssign(F, false);
  EXPECT_EQ(Copy.B[0][0], "");
  EXPECT_EQ(Copy.GetAngle(1), 30);
}

// The type is matched without regard to case, and "stiff" gives Elast. Matrix keys need both
// digits in 1 to 6, so c17, c07 and b70 stop the reader, as do ext=false and mass. The key bdpass
// does not stop it.
TEST_F(LinearForcesTest, BlockKeys) {
  struct Case {
    std::string Text;
    int32_t Result;  // bkEnd or 0 (stopped)
  } Cases[] = {
      {"type=DISS; c11=5; cxx22=6;", bkEnd},
      {"type=stiff; c66=1;", bkEnd},
      {"c17=1;", 0},
      {"c07=1;", 0},
      {"b70=1;", 0},
      {"ext=false;", 0},
      {"mass=3;", 0},
      {"bdpass=x; ext=TRUE; axis1=3; angle1=90;", bkEnd},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TReadUtilRec Rec;
    StartReading(Rec, {"with lfrc;", C.Text});
    std::string Next;
    EXPECT_EQ(ReadLfrcBlock(&M, Rec, Next), C.Result);
  }
  // A block that stops still leaves its element in the list, so the position equals the index of
  // the case, up to 7 for the last.
  auto F = [&](int32_t I) { return static_cast<TLFrc*>(M.LFrcs.Element(I)); };
  EXPECT_EQ(F(0)->Kind, LinearForceType::Diss);
  EXPECT_EQ(F(0)->C[0][0], "5");
  EXPECT_EQ(F(0)->C[1][1], "6");
  EXPECT_EQ(F(0)->GetName(), "1");  // a nameless element is named by its position
  EXPECT_EQ(F(1)->Kind, LinearForceType::Elast);
  EXPECT_EQ(F(7)->Body2, External);
  // 90 degrees about Z.
  const TMatrix3& R = F(7)->Rotation;
  // R counts from 1, and R(1, 2) is -sin 90 = -1.
  EXPECT_NEAR(R(1, 2), -1, 1e-15);
  EXPECT_NEAR(R(2, 1), 1, 1e-15);
  EXPECT_NEAR(R(3, 3), 1, 1e-15);
  EXPECT_FALSE(MessageLog->empty());
}

// The rotation of slot 1 stands rightmost in the product and that of slot 3 leftmost. Swapping the
// factors would give another frame, since rotations about different axes do not commute.
TEST_F(LinearForcesTest, FrameIsTheProductOfItsRotations) {
  TLFrc F(&M);
  F.SetAxis(1, 1);
  F.SetAngle(1, 30);
  F.SetAxis(2, 2);
  F.SetAngle(2, 45);
  F.SetAxis(3, 3);
  F.SetAngle(3, -60);
  TMatrix3 E = ElementaryRotation(3, -M_PI / 3);
  E = MatProduct(E, ElementaryRotation(2, M_PI / 4));
  E = MatProduct(E, ElementaryRotation(1, M_PI / 6));
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(F.Rotation[K], E[K], 1e-15);
  // Slot 2 still has its 45 degrees, but only the factors of slots 3 and 1 remain.
  F.SetAxis(2, 7);  // no such axis: no rotation
  E = MatProduct(ElementaryRotation(3, -M_PI / 3), ElementaryRotation(1, M_PI / 6));
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(F.Rotation[K], E[K], 1e-15);
}

TEST_F(LinearForcesTest, SecondAttachmentFromThePointOfTheFirstBody) {
  // Placements with rotations that are not symmetric.
  A->Position = {1, 2, 3};
  // A symmetric rotation equals its own transpose, so with one a mix-up of the two directions
  // would go unnoticed.
  A->Rotation = ElementaryRotation(3, 0.7);
  B->Position = {-1, 0.5, 2};
  B->Rotation = MatProduct(ElementaryRotation(1, 0.4), ElementaryRotation(2, -1.1));
  TLFrc* F = NewLFrc(M, A, B);
  F->Autodetection2 = true;
  F->SetPoint2Text(1, "0.3");
  F->SetPoint2Text(2, "-0.2");
  F->SetPoint2Text(3, "0.9");
  // The point in global axes, once from the first body and once from the
  // second body's attachment vector.
  TVector3 G1 = VecSum(A->Position, MatVecMul(A->Rotation, F->Point2));
  TVector3 G2 = VecSum(B->Position, MatVecMul(B->Rotation, F->PointVector[1]));
  for (int K = 0; K < 3; ++K) EXPECT_NEAR(G1[K], G2[K], 1e-14);
  // Without the flag the attachment texts stay in charge.
  F->Autodetection2 = false;
  // Point numbers in the setter count from 1 but PointVector counts from 0, so point 2 is
  // PointVector[1].
  F->SetPointText(2, 1, "0.25");
  EXPECT_DOUBLE_EQ(F->PointVector[1].x, 0.25);
  // On Base0 the point is taken into the model's frame.
  M.Position = {0, 0, 5};
  TLFrc* H = NewLFrc(M, Base0, B);
  H->SetPoint2Text(3, "1");
  // The typed 1 plus the model's offset of 5 along z.
  EXPECT_DOUBLE_EQ(H->Point2.z, 6);
}

TEST_F(LinearForcesTest, ChecksRenamingAndCopies) {
  TLFrc* F = NewLFrc(M, A, B);
  F->SetName("L");
  TErrorLines Errors;
  // An element with no texts filled in yields exactly one error, made of two message strings
  // around its name.
  F->Verify(Errors, "L", F);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(271) + ": L - " + LoadString(251));
  F->C[5][5] = "k";
  F->B[1][1] = "k";
  F->DHeight = "k/100";
  F->ForceText[0] = "k";
  F->SetPoint2Text(1, "k");
  F->SetPointText(1, 1, "k");
  Errors.clear();
  F->Verify(Errors, "L", F);
  EXPECT_TRUE(Errors.empty());
  // Counts the six texts set above, B[1][1] among them although Bilinear is still false. Inside an
  // expression only the identifier changes: k/100 becomes c/100.
  EXPECT_EQ(F->ReplaceIdent("k", "c"), 6);
  EXPECT_EQ(F->C[5][5], "c");
  EXPECT_EQ(F->DHeight, "c/100");
  // Must be set before the copy, because ElAssign leaves B out for an element that is not
  // bilinear.
  F->Bilinear = true;
  TLFrc Copy(&M);
  Copy.ElAssign(F, false);
  EXPECT_EQ(Copy.B[1][1], "c");
  EXPECT_EQ(Copy.DHeight, "c/100");
  EXPECT_EQ(Copy.GetPoint2Text(1), "c");
  EXPECT_EQ(Copy.Body2, B);
}

TEST_F(LinearForcesTest, GeneralizedForce) {
  auto* F = new TAFrc(&M);
  M.AFrcs.Add(F);
  EXPECT_EQ(F->RefBody, Base0);
  EXPECT_EQ(F->RefBodyCode, Base0->Number);
  F->SetName("g");
  F->SetBody1(A);
  F->SetBody2(B);
  TErrorLines Errors;
  F->Verify(Errors, "g", F);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(271) + ": g - " + LoadString(252));
  // Index 4 is saved as ty: the forces take 0 to 2 and the moments follow.
  F->ForceText[4] = "k*0.1";
  F->SetPointText(2, 2, "0.4");
  TStrings Lines;
  F->Save(Lines);
  const TStrings Expected = {"with afrc1; name=\"g\"; bd1=\"a\"; bd2=\"b\"; bdref=\"Base0\"; ",
                             "  ro2y=0.4; ", "  ty=k*0.1; ", ""};
  EXPECT_EQ(Lines, Expected);
  ASSERT_TRUE(ReadBack(Lines, ReadAfrcBlock));
  auto* G = static_cast<TAFrc*>(M.AFrcs.Element(1));
  EXPECT_EQ(G->RefBody, Base0);
  EXPECT_EQ(G->ForceText[4], "k*0.1");
  G->SetRefBody(B);
  TStrings BLines;
  G->Save(BLines);
  EXPECT_NE(BLines[0].find("bdref=\"b\"; "), std::string::npos);
  ASSERT_TRUE(ReadBack(BLines, ReadAfrcBlock));
  EXPECT_EQ(static_cast<TAFrc*>(M.AFrcs.Element(2))->RefBody, B);
  // bodydref is read like bdref; a copy keeps the reference body.
  TReadUtilRec Rec;
  StartReading(Rec, {"with afrc;", "bodydref=\"a\"; fq=1;"});
  std::string Next;
  // The unknown key fq stops the reader, but bodydref came before it and has already taken effect
  // on the fourth element.
  EXPECT_EQ(ReadAfrcBlock(&M, Rec, Next), 0);
  EXPECT_EQ(static_cast<TAFrc*>(M.AFrcs.Element(3))->RefBody, A);
  TAFrc Copy(&M);
  Copy.ElAssign(G, false);
  EXPECT_EQ(Copy.RefBody, B);
  EXPECT_EQ(Copy.ForceText[4], "k*0.1");
}

}  // namespace
