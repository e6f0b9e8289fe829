/*
 * Exercises elementary transforms end to end: parsing "with et" blocks into a list, saving them as
 * text, changing type, copying, and computing the rotation that aligns two directions. The parsing
 * tests go through a fixture that feeds lines to ReadETBlock, which fills the shared List and
 * returns the code of the keyword that ended the block, or 0 on failure with the details in the
 * TReadUtilRec. A test then looks at the newest list item, so the order of reads within a test
 * matters. The type and alignment tests build their own data and leave the list alone.
 */
#include "model/ElementaryTransforms.h"

#include <cmath>

#include "model/JointTransforms.h"
#include "model/tests/ModelTestSupport.h"

namespace {

// gtest builds a new fixture for each test, so Model and List start afresh, while several reads
// within one test accumulate in List. List is declared after Model and is therefore destroyed
// first, while the model its transforms were read with still exists.
class ElemTransformTest : public ModelElementTest {
 protected:
  TElemTestModel Model;
  TETList List;

  // Reads one "with et" block given by its lines (without the opening).
  int32_t Read(TStrings Lines, TReadUtilRec& Rec) {
    // Lines is a by-value copy, so adding the opening does not alter the caller's lines, such as
    // the case table in BlockErrors.
    Lines.insert(Lines.begin(), "with et;");
    StartReading(Rec, Lines);
    std::string Next;
    return ReadETBlock(Rec, List, &Model, Next);
  }
  // Needs a non-empty list: with no items the index would be -1. Call it after a read that
  // succeeded.
  TET* Last() { return List.GetItem(List.Count() - 1); }
};

TEST_F(ElemTransformTest, BlockKeysByType) {
  Model.Set("a", "2");
  TReadUtilRec Rec;
  // With a = 2 the text "a*3" is kept as written while its value becomes 6; the empty ez is
  // accepted.
  ASSERT_EQ(Read({"type=TC; ex=a*3; ey=1.5; ez=;"}, Rec), bkEnd);
  TETtc* C = Last()->Tc();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetCoordText(1), "a*3");
  EXPECT_DOUBLE_EQ(C->CoordValue.x, 6);
  EXPECT_DOUBLE_EQ(C->CoordValue.y, 1.5);

  // Only the type: an rv with a zero axis, which the check reports.
  ASSERT_EQ(Read({"type=rv;"}, Rec), bkEnd);
  TET* E = Last();
  ASSERT_NE(E->Tvrv(), nullptr);
  EXPECT_EQ(VecLength(E->General()->Axis), 0);
  TErrorLines Errors;
  E->SetName("e");
  E->Verify(Errors, "j", nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": j - " + LoadString(247));

  // x0 sets the coordinate's initial value, and k, coming after jfrctype, goes to the linear law
  // that key has just created.
  ASSERT_EQ(Read({"type=tv; ex=0; ey=2; x0=0.25; canlinear=FALSE; jfrctype=linear; k=500;"}, Rec),
            bkEnd);
  E = Last();
  EXPECT_EQ(E->Type, ETType::tv);
  EXPECT_DOUBLE_EQ(E->General()->Axis.y, 2);
  EXPECT_DOUBLE_EQ(E->General()->Coord0, 0.25);
  EXPECT_FALSE(E->CanLinear);
  auto* L = dynamic_cast<TBFrcLinear*>(E->Tvrv()->ForceLaw.get());
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(TrimText(L->k), "500");

  ASSERT_EQ(Read({"type=rt; ez=1; x(t)=sin(t); coord0=5;"}, Rec), bkEnd);
  EXPECT_EQ(Last()->Ttrt()->TimeFunction->Expression, "sin(t)");
  EXPECT_EQ(Rec.ErrorFlag, 0);
}

TEST_F(ElemTransformTest, BlockErrors) {
  struct Case {
    TStrings Lines;
    // 0 means the code is not compared for that case; the failed read and the error flag are still
    // required.
    int32_t Code;
  } Cases[] = {
      {{"type=tc; coord0=1;"}, 8},         // no initial value for a constant translation
      {{"type=rt; jfrctype=linear;"}, 8},  // no force law on a time function
      {{"type=tv; x(t)=t;"}, 8},
      {{"type=rc; functiontype=file;"}, 8},
      {{"ex=1; type=tc;"}, 6},  // a key before the type
      {{"type=tx;"}, 4},
      {{"type=tc; foo=1;"}, 3},
      {{"type=tv; jfrctype=nolaw;"}, 10},
      {{"type=rt; x(t)=sin(t;"}, 12},
      {{"type=tv; ex=abc;"}, 0},  // a number key with a bad number: reader's number error
  };
  for (const Case& C : Cases) {
    // A new record per case keeps the flag and code of one failure from satisfying the next case.
    TReadUtilRec Rec;
    SCOPED_TRACE(C.Lines[0]);
    EXPECT_EQ(Read(C.Lines, Rec), 0);
    EXPECT_EQ(Rec.ErrorFlag, 1);
    if (C.Code != 0) {
      EXPECT_EQ(Rec.ErrorCode, C.Code);
    }
  }
}

TEST_F(ElemTransformTest, SaveReadsBack) {
  TReadUtilRec Rec;
  ASSERT_EQ(
      Read({"type=tv; ex=1; ey=-2.5; x0=0.125; canlinear=false; jfrctype=linear; k=300;"}, Rec),
      bkEnd);
  ASSERT_EQ(Read({"type=rt; ez=1; coord0=10; x(t)=2*t;"}, Rec), bkEnd);
  ASSERT_EQ(Read({"type=tc; ex=1.5; ez=b;"}, Rec), bkEnd);
  ASSERT_EQ(Read({"type=rc; ex=1; coord0=-30;"}, Rec), bkEnd);
  ASSERT_EQ(Read({"type=rv; ey=1; canlinear=false;"}, Rec), bkEnd);
  TStrings Lines;
  for (int32_t I = 0; I < List.Count(); ++I) List.GetItem(I)->Save(Lines);
  // rfind with position 0 tests for a prefix only. The value read as x0=0.125 is written under the
  // key coord0, as 1.25E-1.
  EXPECT_EQ(Lines[0].rfind("  with et; type=tv; canlinear = false; ex= 1.; ey=-2.5; coord0= "
                           "1.25E-1; jfrctype=linear;",
                           0),
            0u)
      << Lines[0];

  const int32_t Count = List.Count();
  // Emptied so that the indexes of the second reading match those of the first; Count has to be
  // taken before this.
  List.Clear();
  Lines.push_back("with end;");
  TReadUtilRec R2;
  StartReading(R2, Lines);
  std::string Next;
  for (int32_t I = 0; I < Count; ++I) {
    int32_t Code = ReadETBlock(R2, List, &Model, Next);
    ASSERT_EQ(R2.ErrorFlag, 0) << I;
    // Of the five blocks, the first four end at the next "with et" and give bkEt; the fifth ends
    // at the added "with end;" and gives bkEnd.
    EXPECT_EQ(Code, I + 1 < Count ? bkEt : bkEnd);
  }
  ASSERT_EQ(List.Count(), Count);
  TStrings Again;
  for (int32_t I = 0; I < List.Count(); ++I) List.GetItem(I)->Save(Again);
  // The closing line was added for the reader and is not written by Save, so it must go before the
  // texts are compared.
  Lines.pop_back();
  EXPECT_EQ(Again, Lines);
  // The linear law's own "x0" does not overwrite the coordinate's initial value.
  EXPECT_DOUBLE_EQ(List.GetItem(0)->General()->Coord0, 0.125);
  // An rv's canlinear is written, an rc has none.
  EXPECT_FALSE(List.GetItem(4)->CanLinear);
  // Relies on the rv being read last, which makes its text the end of Lines.
  EXPECT_NE(Lines.back().find("canlinear = false"), std::string::npos);
}

TEST_F(ElemTransformTest, ListLawTakesTheFollowingEntries) {
  TReadUtilRec Rec;
  ASSERT_EQ(Read({"type=rv; ez=1; jfrctype=frclist;", "with frclist;",
                  "with sbfrc; name=\"a\"; type=linear; leveltype =1; k=5;", "with et; type=tc;"},
                 Rec),
            bkEt);
  auto* L = dynamic_cast<TBFrcList*>(Last()->Tvrv()->ForceLaw.get());
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(L->Count(), 1);
  EXPECT_EQ(L->Entry(0)->LevelType, 1);
  // Entries after an item without a list law have nowhere to go.
  EXPECT_EQ(Read({"type=tv; ex=1;", "with frclist;"}, Rec), 0);
  EXPECT_EQ(Rec.ErrorFlag, 1);
}

TEST_F(ElemTransformTest, TypeChangesKeepOrDropData) {
  TET E(&Model);
  E.SetType(ETType::tv);
  E.General()->Coord0 = 3;
  E.Tvrv()->SetForceLawType(ForceLaw::Expression);
  // Kept only to compare addresses: tv to rv must retain the same data object and its law, whereas
  // the change to tt below resets Coord0 from 3 to 0.
  TBasicElement* Data = E.Data.get();
  E.SetType(ETType::rv);
  EXPECT_EQ(E.Data.get(), Data);
  EXPECT_EQ(E.Tvrv()->GetForceLawType(), ForceLaw::Expression);
  E.SetType(ETType::tt);
  ASSERT_NE(E.Ttrt(), nullptr);
  EXPECT_EQ(E.General()->Coord0, 0);
  // Kinds without a coordinate law leave none.
  E.SetType(ETType::tv);
  E.Tvrv()->SetForceLawType(ForceLaw::AutoCoupler);
  EXPECT_EQ(E.Tvrv()->ForceLaw, nullptr);

  // A copy keeps type, law, flags and values.
  E.Tvrv()->SetForceLawType(ForceLaw::Linear);
  E.CanLinear = false;
  E.Active = false;
  E.General()->Axis = {0, 0, 2};
  TET F(&Model);
  F.ElAssign(&E, false);
  EXPECT_EQ(F.Type, ETType::tv);
  EXPECT_FALSE(F.CanLinear);
  EXPECT_FALSE(F.Active);
  EXPECT_EQ(F.General()->Axis.z, 2);
  EXPECT_EQ(F.Tvrv()->GetForceLawType(), ForceLaw::Linear);
  // The copy must have a law object of its own, not share the source's.
  EXPECT_NE(F.Tvrv()->ForceLaw.get(), E.Tvrv()->ForceLaw.get());

  TLawNameList Laws;
  F.Tvrv()->AddForceLaw("j1", Laws, 2);
  ASSERT_EQ(Laws.size(), 1u);
  EXPECT_EQ(Laws[0].first, "j1.force2");
}

TEST_F(ElemTransformTest, AlignmentMapsE2OntoE1) {
  struct Case {
    TVector3 E1, E2;
    double Coord0;
    // Expected results, with the angle in degrees. In the last case E1 lies at 45 degrees in the
    // X-Y plane and E2 at 90, so E2 turns by -45 about Z.
    TVector3 Axis;
  } Cases[] = {
      {{0, 0, 1}, {1, 0, 0}, -90, {0, 1, 0}},
      {{0, 0, 1}, {0, 0, 1}, 0, {1, 0, 0}},
      {{0, 0, 1}, {0, 0, -1}, -180, {-1, 0, 0}},
      {{0, 0, 1}, {0, 0, 0}, 0, {1, 0, 0}},  // E2 not given
      {{1, 1, 0}, {0, 2, 0}, -45, {0, 0, 1}},
  };
  for (const Case& C : Cases) {
    // Starts at a value no case expects, so a result of 0 proves that the function wrote it.
    double Coord0 = 99;
    TVector3 Axis;
    AlignmentRotation(C.E1, C.E2, Coord0, Axis);
    EXPECT_NEAR(Coord0, C.Coord0, 1e-12);
    for (int I = 0; I < 3; ++I) EXPECT_NEAR(Axis[I], C.Axis[I], 1e-12);
    // The rotation takes the direction of E2 onto that of E1.
    if (VecLength(C.E2) > 0) {
      TMatrix3 R = AxisRotation(Axis, Coord0 * M_PI / 180);
      // Only directions are mapped, so both vectors are reduced to unit length first; (0, 2, 0),
      // for one, has length 2.
      TVector3 M = MatVecMul(R, VecUnit(C.E2));
      TVector3 U = VecUnit(C.E1);
      for (int I = 0; I < 3; ++I) EXPECT_NEAR(M[I], U[I], 1e-12);
    }
  }
}

}  // namespace
