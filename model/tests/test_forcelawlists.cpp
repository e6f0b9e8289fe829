/*
 * Checks lists of force laws: what an entry holds for a given kind, how lists are written and read
 * back as blocks of text, where reading stops on bad text, and how copying, scanning and verifying
 * pass through list, entry and law. Text goes in through ReadNamedLists, which fills WFrcs with
 * named lists and leaves the reader's error code in LastError. The tests then reach the entries
 * through Named and each list's WFrcData. The fixture's Model owns the lists and resolves
 * identifiers in their expressions.
 */
#include "model/ForceLawLists.h"

#include "model/tests/ModelTestSupport.h"

namespace {

class ForceLawListTest : public ModelElementTest {
 protected:
  TElemTestModel Model;
  TOOList WFrcs;

  // Reads the text of named lists (each block opening included) into WFrcs;
  // the code that ended the last block.
  int32_t ReadNamedLists(TStrings Lines) {
    TReadUtilRec Rec;
    std::string S;
    StartReading(Rec, std::move(Lines), &S);
    // Starts as if a wfrc opening had just been met, so Lines must begin with one. ReadWfrcBlock
    // returns the code of whatever ended its block, and bkWfrc there means that another named list
    // follows.
    int32_t Code = bkWfrc;
    while (Code == bkWfrc) Code = ReadWfrcBlock(&Model, WFrcs, Rec, S);
    LastError = Rec.ErrorCode;
    return Code;
  }
  // Overwritten by each ReadNamedLists call; 0 means that the text was read to its end without an
  // error.
  int32_t LastError = 0;
  TWFrc* Named(int32_t I) { return static_cast<TWFrc*>(WFrcs.Get(I)); }
};

TEST_F(ForceLawListTest, EntriesHoldLawsOfTheSingleKindsOnly) {
  TBFrcList List(&Model);
  TBFrcSingle* A = List.AddEntry();
  A->SetName("a");
  // Kinds 5 and 6, the point laws, are not in this loop. Each change of kind replaces the law by
  // one that takes over the entry's name and has the model as its owner.
  for (int32_t Kind : {0, 1, 2, 3, 4, 7, 8}) {
    A->SetLawType(Kind);
    ASSERT_NE(A->Law, nullptr) << Kind;
    EXPECT_EQ(GetForceLawType(A->Law.get()), Kind);
    EXPECT_EQ(A->Law->GetName(), "a");
    EXPECT_EQ(A->Law->GetOwner(), &Model);
  }
  // The same kind again keeps the law and its parameters.
  A->SetLawType(0);
  static_cast<TBFrcLinear*>(A->Law.get())->k = "5";
  TBasicElement* Kept = A->Law.get();
  A->SetLawType(0);
  EXPECT_EQ(A->Law.get(), Kept);
  // The entry still has its linear law here, so the first pass also shows that a kind without a
  // single law drops the old one.
  for (int32_t Kind : {9, 10, 11, -1, 13}) {
    A->SetLawType(Kind);
    EXPECT_EQ(A->Law, nullptr) << Kind;
  }
  // LawType is kept although there is no law. The name of kind 11 is empty, hence the bare "type="
  // in the saved line.
  A->SetLawType(11);
  A->LevelType = 2;
  TStrings Lines;
  List.Save(Lines);
  EXPECT_EQ(Lines,
            (TStrings{"  with frclist;", "  with sbfrc; name=\"a\"; type=; leveltype =2; "}));
  // Kind 11 reads back from its empty name.
  TReadUtilRec Rec;
  StartReading(Rec, Lines);
  std::string S;
  TBFrcList Back(&Model);
  EXPECT_EQ(ReadForceListBlock(Back, &Model, Rec, S), bkEnd);
  ASSERT_EQ(Back.Count(), 1);
  EXPECT_EQ(Back.Entry(0)->LawType, 11);
  EXPECT_EQ(Back.Entry(0)->LevelType, 2);
  // Kind 42 has no name and is written as notype. Double quotes inside the entry name become
  // single ones, since the name itself is written between double quotes.
  A->SetLawType(42);
  A->SetName("say \"hi\"");
  Lines.clear();
  A->Save(Lines);
  EXPECT_EQ(Lines, (TStrings{"  with sbfrc; name=\"say 'hi'\"; type=notype; leveltype =2; "}));
}

TEST_F(ForceLawListTest, NamedListReadsBackItsEntriesInOrder) {
  // The four entries cover a law on one line, a law on several lines, an entry without a law and
  // an expression. The second named list has no frclist block and must come out empty, not
  // missing.
  ASSERT_EQ(ReadNamedLists({
                "with wfrc; name=springs;",
                "  with frclist;",
                "  with sbfrc; name=\"a\"; type=linear; leveltype =1; argument=v; ",
                "  k=-300; x0=0.1; ",
                "  with sbfrc; name=\"b\"; type=efrict2; leveltype =2; ",
                "  n=50; ffr=0.25; ffr0=0.3; c=1.0e6; d=1.0e5; ",
                "  autoinitials = true;l0=0.02; ",
                "  with sbfrc; name=\"c\"; type=autocpl; leveltype =0; ",
                "  with sbfrc; name=\"d\"; type=expression; leveltype =0; ",
                "  expression=-2*x; ",
                "with wfrc; name=other;",
            }),
            bkEnd);
  ASSERT_EQ(WFrcs.Count(), 2);
  TWFrc* W = Named(0);
  EXPECT_EQ(W->GetName(), "springs");
  ASSERT_EQ(W->WFrcData->Count(), 4);
  EXPECT_EQ(W->WFrcData->Entry(0)->LevelType, 1);
  auto* Lin = dynamic_cast<TBFrcLinear*>(W->WFrcData->Entry(0)->Law.get());
  ASSERT_NE(Lin, nullptr);
  EXPECT_FALSE(Lin->Argument);
  EXPECT_EQ(Lin->k, "-300");
  auto* Ef = dynamic_cast<TBFrcElastFriction2*>(W->WFrcData->Entry(1)->Law.get());
  ASSERT_NE(Ef, nullptr);
  EXPECT_TRUE(Ef->AutoInitials);
  EXPECT_EQ(Ef->l0, "0.02");
  EXPECT_EQ(Ef->n, "50");
  // A coupler entry has no law (and no keys: see ReaderErrorsStopTheReading).
  EXPECT_EQ(W->WFrcData->Entry(2)->LawType, 10);
  EXPECT_EQ(W->WFrcData->Entry(2)->Law, nullptr);
  EXPECT_EQ(Named(1)->GetName(), "other");
  EXPECT_EQ(Named(1)->WFrcData->Count(), 0);

  // Writing gives the text that reads back into the same lines.
  TStrings Lines;
  W->Save(Lines);
  // One wfrc line and one frclist line, then 2 lines for a, 3 for b, 1 for c and 2 for d, which
  // makes 10 and puts c at index 7.
  ASSERT_EQ(Lines.size(), 10u);
  EXPECT_EQ(Lines[0], "  with wfrc; name=springs;");
  EXPECT_EQ(Lines[7], "  with sbfrc; name=\"c\"; type=autocpl; leveltype =0; ");
  EXPECT_EQ(Lines[9], "  expression=-2*x; ");
  // W is not used past this point; Named(0) below fetches the list that was just read.
  WFrcs.Clear();
  ASSERT_EQ(ReadNamedLists(Lines), bkEnd);
  TStrings Again;
  Named(0)->Save(Again);
  EXPECT_EQ(Again, Lines);
}

TEST_F(ForceLawListTest, ReaderErrorsStopTheReading) {
  // Error is the reader's code: 3 for a key that nothing accepts, 10 for an unknown law name, 1
  // for a malformed number, 12 for a bad expression. Entries counts what the list holds
  // afterwards, as an entry opened before the failing key stays in it.
  struct {
    TStrings Lines;
    int32_t Error;
    int32_t Entries;
  } Cases[] = {
      // A key before the first entry has no entry to go to.
      {{"with wfrc; name=w;", "with frclist;", "k=1;", "with sbfrc; name=a;"}, 3, 0},
      {{"with wfrc; name=w;", "with frclist;", "with sbfrc; name=a; type=Linear; k=2;"}, 10, 1},
      {{"with wfrc; name=w;", "with frclist;", "with sbfrc; name=a; leveltype=x;"}, 1, 1},
      {{"with wfrc; name=w;", "with frclist;", "with sbfrc; name=a; type=expression; f=x*nosuch;"},
       12,
       1},
      {{"with wfrc; name=w; type=linear;"}, 3, 0},
      // Keys a law does not know stop the reading, also inside a list, as
      // do keys of an entry without a law.
      {{"with wfrc; name=w;", "with frclist;", "with sbfrc; name=a; type=linear; zz=2; k=3;"},
       3,
       1},
      {{"with wfrc; name=w;", "with frclist;", "with sbfrc; name=a; type=autocpl; n=2;"}, 3, 1},
      {{"with wfrc; name=w;", "with frclist;", "with sbfrc; name=a; type=linear; k=3;"}, 0, 1},
  };
  for (auto& C : Cases) {
    // Lists and messages pile up across readings, so both are emptied; otherwise Named(0) would
    // still be the list of the first case.
    WFrcs.Clear();
    MessageLog->clear();
    int32_t Code = ReadNamedLists(C.Lines);
    EXPECT_EQ(LastError, C.Error) << C.Lines.back();
    // A failed reading returns 0 as its block code, a good one a nonzero code.
    EXPECT_EQ(Code == 0, C.Error != 0) << C.Lines.back();
    EXPECT_EQ(MessageLog->size(), C.Error != 0 ? 1u : 0u) << C.Lines.back();
    ASSERT_EQ(WFrcs.Count(), 1);
    EXPECT_EQ(Named(0)->WFrcData->Count(), C.Entries) << C.Lines.back();
  }
  // Looks at what the last case left behind, so that case has to stay the one that reads k=3 into
  // a linear law.
  EXPECT_EQ(static_cast<TBFrcLinear*>(Named(0)->WFrcData->Entry(0)->Law.get())->k, "3");
}

TEST_F(ForceLawListTest, CopiesAppendEntriesAndLawsListUnderTheHolderName) {
  TBFrcList A(&Model), B(&Model);
  TBFrcSingle* E = A.AddEntry();
  E->SetName("a");
  E->SetLawType(0);
  static_cast<TBFrcLinear*>(E->Law.get())->k = "7";
  E = A.AddEntry();
  E->SetName("b");
  E->SetLawType(7);
  E = A.AddEntry();
  E->SetName("c");  // no law
  B.AddEntry()->SetName("old");
  // The entry already in B stays in front: 1 old entry and 3 copied ones give 4. The copied law is
  // a separate object with the same k.
  B.ElAssign(&A, false);
  ASSERT_EQ(B.Count(), 4);
  EXPECT_EQ(B.Entry(0)->GetName(), "old");
  EXPECT_EQ(B.Entry(1)->GetName(), "a");
  EXPECT_EQ(static_cast<TBFrcLinear*>(B.Entry(1)->Law.get())->k, "7");
  EXPECT_NE(B.Entry(1)->Law.get(), A.Entry(0)->Law.get());

  TLawNameList Laws;
  // Entry c has no law and is left out. The pairs point at the laws held by A, not at copies.
  A.AddEntryLaws("f", Laws);
  ASSERT_EQ(Laws.size(), 2u);
  EXPECT_EQ(Laws[0].first, "f.a");
  EXPECT_EQ(Laws[0].second, A.Entry(0)->Law.get());
  EXPECT_EQ(Laws[1].first, "f.b");

  // Scanning reaches the list, its entries and their laws.
  int32_t Visited = 0;
  A.Scan([](TBasicElement*, void* D) { ++*static_cast<int32_t*>(D); }, &Visited);
  // One list, three entries and two laws, as c has none, so 6 visits.
  EXPECT_EQ(Visited, 1 + 3 + 2);

  // A named list checks its name and reports its laws' findings as its own.
  TWFrc W(&Model);
  W.SetName(" ");
  // Of the copied laws only b has a finding, since its expression was never filled in. The blank
  // name of W is reported before it.
  W.WFrcData->ElAssign(&A, false);
  TErrorLines Errors;
  W.Verify(Errors, "w", nullptr);
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": w - " + LoadString(2));
  EXPECT_EQ(Errors[1].Text, LoadString(271) + ": w - " + LoadString(226));
  EXPECT_EQ(Errors[1].Object, &W);
  TWFrc Copy(&Model);
  Copy.ElAssign(&W, false);
  EXPECT_EQ(Copy.WFrcData->Count(), 3);
  EXPECT_NE(Copy.WFrcData.get(), W.WFrcData.get());
}

}  // namespace
