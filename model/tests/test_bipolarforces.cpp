/*
 * Tests bipolar forces, that is TBFrc objects joining two bodies through a law object, against a
 * small model. Blocks of text are read into the model M, checked as objects and saved again, so
 * reader and writer are held to the same format. Other tests build forces directly and follow how
 * a change of kind, name, owner, identifier or referenced list passes from the force to its law
 * and on to list entries. Named lists live in M.WFrcs and forces refer to them, so a list has to
 * be in the model before a force can find it by name.
 */
#include "model/BipolarForces.h"

#include <cmath>

#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "model/tests/ModelTestSupport.h"
#include "model/tests/ModelTestUtil.h"

namespace {

// Supplies the bodies A and B and the identifier k = 100 to the tests below; expressions in point
// texts are evaluated with that k.
class BipolarForceTest : public TwoBodyModelTest {
 protected:
  void SetUp() override {
    // Named explicitly, so a SetUp in TwoBodyModelTest itself would not run; the bodies come from
    // the call that follows.
    ModelElementTest::SetUp();
    SetUpBodies("k", 100);
  }

  // Reads the blocks of Lines ("with bfrc" and "with wfrc" blocks) into M;
  // the reader's error code.
  int32_t Read(TStrings Lines) {
    TReadUtilRec Rec;
    std::string S;
    StartReading(Rec, std::move(Lines), &S);
    // Cuts off the five characters of "with " to leave the block keyword. A first statement
    // shorter than that would make substr throw.
    int32_t Code = BlockKeywordCode(LowerText(S.substr(5)));
    for (;;) {
      // Each block reader returns the code of the block that follows, so bfrc and wfrc blocks may
      // be mixed; a different code ends the loop.
      if (Code == 13)
        Code = ReadBfrcBlock(&M, Rec, S);
      else if (Code == bkWfrc)
        Code = ReadWfrcBlock(&M, Rec, S);
      else
        break;
    }
    return Rec.ErrorCode;
  }
  TBFrc* Force(int32_t I) { return static_cast<TBFrc*>(M.BFrcs.Element(I)); }
  static TStrings Saved(TBasicElement* E) {
    TStrings L;
    E->Save(L);
    return L;
  }
};

TEST_F(BipolarForceTest, EveryLawKindReadsBackWhatItWrites) {
  const TStrings Text = {
      "  with wfrc; name=shared;",
      "  with frclist;",
      "  with sbfrc; name=\"s1\"; type=linear; leveltype =0; argument=x; ",
      "  k=-k; x0=0; ",
      "with bfrc; name=\"f0\"; type=linear; bd1=\"a\"; bd2=\"b\"; igrobj=3; candelete=false; ",
      "  ro1x=0.1; ro2z=k/1000; argument=v; ",
      "  k=-2*k; x0=0.5; ",
      "with bfrc; name=\"f1\"; type=frict; bd1=\"a\"; bd2=\"Base0\"; ",
      "  n=500; ffr=0.3; ffr0=0.4; c=1.0e6; d=1.0e4; ",
      "with bfrc; name=\"f2\"; type=efrict; bd1=\"a\"; bd2=\"b\"; ",
      "  n=1000; ffr=1; ffr0=1.2; c=1.0e6; d=1.0e4; ",
      "  autoinitials = true;",
      "with bfrc; name=\"f3\"; type=efrict2; bd1=\"a\"; bd2=\"b\"; ",
      "  n=1000; ffr=0.25; ffr0=0.3; c=1.0e6; d=1.0e5; l0=0.2; ",
      "with bfrc; name=\"f4\"; type=eplast; bd1=\"a\"; bd2=\"b\"; ",
      "  c=1.0e6; d=1.0e4; d2=0; v1=0; ",
      "with bfrc; name=\"f5\"; type=points; bd1=\"a\"; bd2=\"b\"; multiplier=k/50; argument=v; ",
      "  curve={",
      "    0\t0\tL",
      "    1\t10\tL",
      "    2\t15\tL",
      "  };",
      "with bfrc; name=\"f6\"; type=points_s; bd1=\"a\"; bd2=\"b\"; argument=t; ",
      "    points={",
      "      '0' 'k' '' ",
      "      '1' '-k' '' ",
      "    };",
      "with bfrc; name=\"f7\"; type=expression; bd1=\"a\"; bd2=\"b\"; ",
      "  expression=-k*x-3*v; ",
      "with bfrc; name=\"f8\"; type=external; bd1=\"a\"; bd2=\"External\"; ",
      "  forcename=Tyre;",
      "with bfrc; name=\"f9\"; type=frclist; bd1=\"a\"; bd2=\"b\"; ",
      "  with frclist;",
      "  with sbfrc; name=\"e1\"; type=linear; leveltype =1; argument=x; ",
      "  k=1; x0=0; ",
      "  with sbfrc; name=\"e2\"; type=wfrc; leveltype =0; ",
      "  wfrc=\"shared\"; ",
      "with bfrc; name=\"f10\"; type=autocpl; bd1=\"a\"; bd2=\"b\"; ",
      "  n=1; clearance=0.03; maxstroke=0.625; preinterference=0.0367; cbody=1.0e9; crelaxfr=0.1; "
      "cstiff=1.34e6; cdisswork=5.0e5; cdissclearance=1.0e5; l1stage=1; ",
      "  ffrbasic=0.4; ffraux=0.2; alpha=48; beta=7; gamma=1.833; theta=60; length=0.625; ",
      "with bfrc; name=\"f12\"; type=wfrc; bd1=\"a\"; bd2=\"b\"; ",
      "  wfrc=\"shared\"; ",
      "with bfrc; name=\"fn\"; type=notype; bd1=\"a\"; bd2=\"b\"; ",
      "with bfrc; name=\"f11\"; type=; bd1=\"a\"; bd2=\"b\"; ",
  };
  // Has to be fatal, since the checks below index the forces by position. On failure the first
  // logged message is shown.
  ASSERT_EQ(Read(Text), 0) << (MessageLog->empty() ? "" : MessageLog->front());
  ASSERT_EQ(M.BFrcs.Count(), 14);
  TStrings Out;
  // The named lists are saved before the forces because the text has them in that order; the line
  // by line comparison depends on it.
  for (int32_t I = 0; I < M.WFrcs.Count(); ++I) M.WFrcs.Element(I)->Save(Out);
  for (int32_t I = 0; I < M.BFrcs.Count(); ++I) Force(I)->Save(Out);
  // The list's leading blanks and the holder lines come back as written.
  EXPECT_EQ(Out.size(), Text.size());
  // The size check above does not stop the test, so the loop is limited to the shorter of the two
  // texts.
  for (size_t I = 0; I < std::min(Out.size(), Text.size()); ++I) EXPECT_EQ(Out[I], Text[I]) << I;
  // The text counts graphic objects from 1 and the field from 0, so igrobj=3 gives 2.
  EXPECT_EQ(Force(0)->GraphicIndex, 2);
  EXPECT_FALSE(Force(0)->Deletable);
  EXPECT_EQ(Force(0)->Body1, A);
  EXPECT_EQ(Force(0)->Body2, B);
  // From ro2z=k/1000 with k = 100. PointVector[1] is the point of the second body.
  EXPECT_DOUBLE_EQ(Force(0)->PointVector[1].z, 0.1);
  EXPECT_EQ(Force(1)->Body2, Base0);
  EXPECT_EQ(Force(8)->Body2, External);
  // "notype" gives kind -1 and no law. Kind 11 below also has no law, yet it keeps its own number,
  // so a null Law does not imply kind -1.
  EXPECT_EQ(Force(12)->Kind, -1);
  EXPECT_EQ(Force(12)->Law, nullptr);
  EXPECT_EQ(Force(13)->Kind, 11);
  EXPECT_EQ(Force(13)->Law, nullptr);
  EXPECT_EQ(GetForceLawType(Force(11)->Law.get()), 12);
  // The name "shared" was resolved to the list object itself, which works because its block was
  // read before this force.
  EXPECT_TRUE(LawHolds(Force(11)->Law.get(), M.WFrcs.Element(0)));
  // Every kind of the table but 11 has its law class.
  for (int32_t I = 0; I < 12; ++I)
    EXPECT_EQ(GetForceLawType(Force(I)->Law.get()), Force(I)->Kind) << I;
  EXPECT_EQ(static_cast<TBFrcPoints*>(Force(5)->Law.get())->Curve->Count(), 3);
}

TEST_F(BipolarForceTest, ReaderCases) {
  // Each case is a block, the expected error code and a check of the resulting force. Type names
  // are case sensitive (Linear is error 10), and law keys need a type before them (k=1 first is
  // error 3). A negative igrobj counts by its size, so -3 gives index 2 just as 3 does, while 0
  // gives -1, no object.
  struct {
    TStrings Lines;
    int32_t Error;
    std::function<void(TBFrc*)> Check;
  } Cases[] = {
      {{"with bfrc; type=common; k=1;"}, 3, nullptr},
      {{"with bfrc; type=ext; expression=x;"}, 0, [](TBFrc* F) { EXPECT_EQ(F->Kind, 7); }},
      {{"with bfrc; type=Linear;"}, 10, nullptr},
      {{"with bfrc; type=notype;"}, 0, [](TBFrc* F) { EXPECT_EQ(F->Law, nullptr); }},
      {{"with bfrc; k=1; type=linear;"}, 3, nullptr},
      {{"with bfrc; type=linear; igrobj=0;"}, 0, [](TBFrc* F) { EXPECT_EQ(F->GraphicIndex, -1); }},
      {{"with bfrc; type=linear; igrobj=-3;"}, 0, [](TBFrc* F) { EXPECT_EQ(F->GraphicIndex, 2); }},
      {{"with bfrc; type=linear; igrobj=x;"}, 1, nullptr},
      {{"with bfrc; type=linear; bd1=\"a\"; ext=TRUE;"},
       0,
       [](TBFrc* F) { EXPECT_EQ(F->Body2, External); }},
      {{"with bfrc; type=linear; ext=false;"}, 3, nullptr},
      {{"with bfrc; type=linear;", "with frclist;", "with sbfrc; name=a;"}, 3, nullptr},
      {{"with bfrc; type=frclist; k=5; anything=1;"}, 0, [](TBFrc* F) { EXPECT_EQ(F->Kind, 9); }},
      // A named list that is not (yet) in the model: no target, nothing written.
      {{"with bfrc; name=h; type=wfrc; wfrc=\"nosuch\";"},
       0,
       [](TBFrc* F) {
         // Inside a lambda a failed ASSERT leaves only the lambda; it is enough to keep the cast
         // below from running on a wrong law type.
         ASSERT_EQ(GetForceLawType(F->Law.get()), 12);
         EXPECT_EQ(static_cast<THolder*>(F->Law.get())->GetTarget(), nullptr);
         EXPECT_EQ(Saved(F).size(), 1u);
       }},
  };
  for (auto& C : Cases) {
    // Forces and messages of the case before must go, as the counts and Force(0) below refer to
    // this case alone.
    M.BFrcs.Clear();
    MessageLog->clear();
    EXPECT_EQ(Read(C.Lines), C.Error) << C.Lines[0];
    // A refused block logs exactly one message, an accepted one none.
    EXPECT_EQ(MessageLog->size(), C.Error != 0 ? 1u : 0u)
        << C.Lines[0] << (MessageLog->empty() ? "" : MessageLog->front());
    // Holds for the error cases too: a force whose block is refused stays in the model.
    ASSERT_EQ(M.BFrcs.Count(), 1);
    if (C.Check) C.Check(Force(0));
  }
  // The list must start empty, because the name expected below comes from the position: the third
  // force becomes "bfrc3".
  M.BFrcs.Clear();
  // Forces without a name are named by their position, after their list.
  ASSERT_EQ(Read({"with bfrc; name=x; type=linear;", "with bfrc; name=y; type=linear;",
                  "with bfrc; type=frclist;", "with frclist;", "with sbfrc; name=a; type=linear;"}),
            0);
  EXPECT_EQ(Force(2)->GetName(), "bfrc3");
  EXPECT_EQ(static_cast<TBFrcList*>(Force(2)->Law.get())->Count(), 1);
}

TEST_F(BipolarForceTest, LawFollowsKindNameAndOwner) {
  TBFrc F(&M);
  F.SetName("f");
  EXPECT_EQ(F.Kind, -1);
  EXPECT_EQ(F.Law, nullptr);
  EXPECT_TRUE(F.Copyable);
  for (int32_t K = 0; K <= 12; ++K) {
    F.SetKind(K);
    EXPECT_EQ(F.Law == nullptr, K == 11) << K;
    if (F.Law) {
      EXPECT_EQ(GetForceLawType(F.Law.get()), K);
      EXPECT_EQ(F.Law->GetName(), "f");
    }
  }
  F.SetKind(0);
  static_cast<TBFrcLinear*>(F.Law.get())->k = "7";
  // Setting the kind a force already has keeps the law object, so the "7" survives; only a real
  // change makes a new law.
  F.SetKind(0);
  EXPECT_EQ(static_cast<TBFrcLinear*>(F.Law.get())->k, "7");
  F.SetName("g");
  EXPECT_EQ(F.Law->GetName(), "g");
  TVXSimpleObject Other(nullptr);
  F.SetOwner(&Other);
  EXPECT_EQ(F.Law->GetOwner(), &Other);
  // Other is declared after F and is destroyed first, so F must not keep it as its owner.
  F.SetOwner(&M);

  // Checks: the link's, then the law's with the force as their object.
  TErrorLines Errors;
  // With both bodies set the link has nothing to report, and the single line expected below must
  // come from the law's empty k.
  F.SetBody1(A);
  F.SetBody2(B);
  static_cast<TBFrcLinear*>(F.Law.get())->k = "";
  F.Verify(Errors, "F", nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(271) + ": F - " + LoadString(254));
  EXPECT_EQ(Errors[0].Object, &F);
  F.SetKind(-1);
  Errors.clear();
  F.Verify(Errors, "F", nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": F - " + LoadString(253));

  // A copy of a list force has the entries once.
  F.SetKind(9);
  static_cast<TBFrcList*>(F.Law.get())->AddEntry()->SetLawType(0);
  TBFrc G(&M);
  G.SetKind(9);
  // G starts with an entry of its own, so a count of 1 after the assignment shows that entries are
  // replaced, not appended.
  static_cast<TBFrcList*>(G.Law.get())->AddEntry();
  G.ElAssign(&F, false);
  EXPECT_EQ(static_cast<TBFrcList*>(G.Law.get())->Count(), 1);
  std::unique_ptr<TBasicElement> C(F.Clone());
  EXPECT_EQ(static_cast<TBFrcList*>(static_cast<TBFrc*>(C.get())->Law.get())->Count(), 1);
}

TEST_F(BipolarForceTest, RenamingReachesAttachmentsAndLaws) {
  TBFrc F(&M);
  F.SetName("f");
  F.SetKind(9);
  TBFrcSingle* E = static_cast<TBFrcList*>(F.Law.get())->AddEntry();
  E->SetName("e");
  E->SetLawType(0);
  static_cast<TBFrcLinear*>(E->Law.get())->k = "k*2";
  static_cast<TBFrcLinear*>(E->Law.get())->x0 = "k";
  F.SetPointText(2, 2, "k/10");
  std::string Report;
  // Three texts contain k: the point text of the force, then k and x0 of the entry. The report
  // counts them per named object, hence f(1) and e(2).
  EXPECT_EQ(F.ReplaceIdentifier("k", "m", Report), 3);
  EXPECT_EQ(Report, "f(1), e(2)");
  EXPECT_EQ(F.GetPointText(2, 2), "m/10");
  EXPECT_EQ(static_cast<TBFrcLinear*>(E->Law.get())->k, "m*2");
}

TEST_F(BipolarForceTest, LawsAreListedUnderTheForceName) {
  TBFrc F(&M);
  F.SetName("f");
  TLawNameList Laws;
  F.AddForceLaws(Laws);
  EXPECT_TRUE(Laws.empty());
  F.SetKind(9);
  auto* L = static_cast<TBFrcList*>(F.Law.get());
  TBFrcSingle* E = L->AddEntry();
  E->SetName("a");
  E->SetLawType(0);
  E = L->AddEntry();
  E->SetName("b");
  E->SetLawType(7);
  // An entry without a law type has no law to list, so three entries give two names.
  L->AddEntry()->SetName("c");
  F.AddForceLaws(Laws);
  ASSERT_EQ(Laws.size(), 2u);
  EXPECT_EQ(Laws[0].first, "f.a");
  EXPECT_EQ(Laws[1].first, "f.b");
  F.SetKind(0);
  // The list holds plain pointers to laws, and those collected before belong to the list law that
  // SetKind has just replaced.
  Laws.clear();
  F.AddForceLaws(Laws);
  ASSERT_EQ(Laws.size(), 1u);
  EXPECT_EQ(Laws[0].first, "f");
  EXPECT_EQ(Laws[0].second, F.Law.get());
}

TEST_F(BipolarForceTest, ReleasingANamedListDropsTheLawsThatHoldIt) {
  // W is handed to M.WFrcs and not deleted here; the releases below are called by hand while it
  // still exists.
  auto* W = new TWFrc(&M);
  W->SetName("w");
  M.WFrcs.Add(W);
  TBFrc Direct(&M), Listed(&M);
  Direct.SetKind(12);
  static_cast<THolder*>(Direct.Law.get())->SetTarget(W);
  Listed.SetKind(9);
  TBFrcSingle* E = static_cast<TBFrcList*>(Listed.Law.get())->AddEntry();
  E->SetLawType(12);
  static_cast<THolder*>(E->Law.get())->SetTarget(W);
  TBFrcSingle* Other = static_cast<TBFrcList*>(Listed.Law.get())->AddEntry();
  Other->SetLawType(0);
  Direct.ReleaseReference(W);
  Listed.ReleaseReference(W);
  EXPECT_EQ(Direct.Kind, -1);
  EXPECT_EQ(Direct.Law, nullptr);
  EXPECT_EQ(Listed.Kind, 9);
  // The entry stays in its list and loses only its law, so E can still be read; the neighbouring
  // linear entry is untouched.
  EXPECT_EQ(E->LawType, -1);
  EXPECT_EQ(E->Law, nullptr);
  EXPECT_EQ(Other->LawType, 0);
  // The law itself being deleted.
  Listed.ReleaseReference(Listed.Law.get());
  EXPECT_EQ(Listed.Law, nullptr);
}

TEST_F(BipolarForceTest, ParametersFromTheBodies) {
  // The masses differ so that the results show which one was used: 5 for the linear law, 2 for
  // friction.
  A->BodyData->m = "2";
  B->BodyData->m = "5";
  VecSet(A->Position, 0, 0, 0);
  MatIdentity(A->Rotation);
  VecSet(B->Position, 3, 0, 0);
  MatIdentity(B->Rotation);
  const double Pi = 3.14159265358979323846;
  // Expected stiffness, about 197.39, and damping, about 9.425, for mass 5, and the distance of
  // the bodies along x.
  const double K = 4 * Pi * Pi * 5, D = 0.6 * Pi * 5, L = 3;
  auto Near = [](const std::string& Text, double Value) {
    // Rounding to three significant digits is off by at most 0.5 percent (1.005 against 1.00),
    // hence the factor 0.005; the small constant keeps the tolerance above zero when Value is 0.
    EXPECT_NEAR(std::stod(Text), Value, std::fabs(Value) * 0.005 + 1e-12) << Text;
    // Three significant digits.
    std::string Digits;
    // Counts digits of the mantissa only: the exponent is cut off, and leading zeros are dropped
    // next, so 0.0123 has three.
    for (char C : Text.substr(0, Text.find_first_of("eE")))
      if (C >= '0' && C <= '9') Digits += C;
    while (!Digits.empty() && Digits[0] == '0') Digits.erase(0, 1);
    EXPECT_LE(Digits.size(), 3u) << Text;
  };
  TBFrc F(&M);
  F.SetBody1(A);
  F.SetBody2(B);
  F.SetKind(0);
  F.InitFromBodies();
  auto* Lin = static_cast<TBFrcLinear*>(F.Law.get());
  Near(Lin->k, K);
  EXPECT_EQ(Lin->x0, "3");
  Lin->Argument = false;
  // A marker unlike the computed "3": with Argument false, k receives the damping D and x0 must be
  // left alone.
  Lin->x0 = "9";
  F.InitFromBodies();
  Near(Lin->k, D);
  EXPECT_EQ(Lin->x0, "9");

  F.SetKind(1);
  F.InitFromBodies();
  auto* Fr = static_cast<TBFrcFriction*>(F.Law.get());
  Near(Fr->c, 4 * Pi * Pi * 2 * 900);
  Near(Fr->d, 1.2 * 2 * Pi * 30);
  // 9.81 * 2 / 10 is 1.962, written as 1.96.
  Near(Fr->n, 9.81 * 2 / 10);
  EXPECT_EQ(Fr->ffr, "1");

  F.SetKind(7);
  F.InitFromBodies();
  const std::string& Ex = static_cast<TBFrcExpression*>(F.Law.get())->Expression;
  // K, L and D from above, each rounded to three digits, put together as one expression.
  EXPECT_EQ(Ex, "-197*(x-3)-9.42*v");

  F.SetKind(6);
  F.InitFromBodies();
  // The second call must replace the points of the first; appending would give 16 instead of 8.
  F.InitFromBodies();
  auto* Ps = static_cast<TBFrcPointsSymb*>(F.Law.get());
  ASSERT_EQ(Ps->Points.Count(), 8);
  auto* P1 = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(Ps->Points.Get(1)));
  // 3 - 3/5 = 2.4. The force there is K times the shortening of 0.6, about 118.4, positive because
  // the bodies are closer than L.
  Near(P1->GetCoordText(1), L - L / 5);
  Near(P1->GetCoordText(2), K * L / 5);
  EXPECT_EQ(P1->GetCoordText(3), "");

  // Without masses the defaults; a missing body gives the distance -1.
  A->BodyData->m = "0";
  B->BodyData->m = "0";
  F.SetKind(0);
  F.SetBody2(External);
  F.InitFromBodies();
  EXPECT_EQ(static_cast<TBFrcLinear*>(F.Law.get())->k, "1E5");
  EXPECT_EQ(static_cast<TBFrcLinear*>(F.Law.get())->x0, "-1");
}

}  // namespace
