/*
 * Checks the single force laws: their kind names, their text form, the errors of their keys, their
 * verification, the renaming of identifiers in them and the values of the expression law. LawLines
 * and ReadLaw are the two halves of the round trip: one writes a law below a holder's header line,
 * the other feeds such lines key by key into a law. Laws are mostly compared through the lines
 * they write, not field by field. Expressions take their identifiers from the model that owns the
 * law and their t from ModelTime, which the tests share.
 */
#include "model/ForceLaws.h"

#include <cmath>
#include <functional>

#include "model/ModelTime.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/tests/ModelTestSupport.h"

namespace {

class ForceLawTest : public ModelElementTest {
 protected:
  // The evaluation test sets ModelTime, so it goes back to 0 here; a later test would otherwise
  // start with the t of an earlier one.
  void TearDown() override {
    ModelTime = 0;
    ModelElementTest::TearDown();
  }

  // The lines of a law after a holder's header line.
  static TStrings LawLines(TBasicElement& Law) {
    // Save may add to this last line before starting new ones: the linear law puts "argument=v; "
    // behind the name, while the friction laws begin on a line of their own.
    TStrings Lines{"with bfrc; name=\"f\"; "};
    Law.Save(Lines);
    return Lines;
  }

  // Reads the keys of Lines (a header line first) into Law as a block reader
  // routes them; the reader's error code after the first failing key.
  static int32_t ReadLaw(const TStrings& Lines, int32_t Kind, TBasicElement* Model,
                         TBasicElement*& Law) {
    // StartReading gets past the block opening, so the loop sees keys only. Law is a reference to
    // a pointer, which is why callers pass a named TBasicElement* even for a law on the stack.
    TReadUtilRec Rec;
    StartReading(Rec, Lines);
    for (;;) {
      std::string S;
      // Nonzero both at the end of the text and on a failure; ErrorCode tells them apart, being 0
      // at a normal end.
      if (ReadBlockKeyword(Rec, S) != 0) return Rec.ErrorCode;
      std::string Key, Value;
      SplitStatement(S, Key, Value, Rec);
      // The name belongs to the holder and is not offered to the law.
      if (Key == "name") continue;
      // A false result means that the law does not take the key, and 3 is the code the list reader
      // gives for the same case. A key that is taken but has a bad value shows up in ErrorCode
      // instead.
      if (!ReadForceLawKey(Key, Value, Kind, Model, Law, Rec)) return 3;
      if (Rec.ErrorCode != 0) return Rec.ErrorCode;
    }
  }
};

// Names are matched exactly: "Linear" and "expression " with its trailing space both fail with
// error 10. Kind -1 alone is no sign of an error, as "notype" gives it with code 0.
TEST_F(ForceLawTest, KindNames) {
  struct {
    const char* Name;
    int32_t Kind;
    int32_t Error;
  } Cases[] = {{"linear", 0, 0},   {"frict", 1, 0},        {"efrict", 2, 0},   {"efrict2", 3, 0},
               {"eplast", 4, 0},   {"points", 5, 0},       {"points_s", 6, 0}, {"expression", 7, 0},
               {"common", 7, 0},   {"ext", 7, 0},          {"external", 8, 0}, {"frclist", 9, 0},
               {"autocpl", 10, 0}, {"wfrc", 12, 0},        {"notype", -1, 0},  {"Linear", -1, 10},
               {"", 11, 0},        {"expression ", -1, 10}};
  for (const auto& C : Cases) {
    // A fresh record for each name, so that an error from one case cannot show up in the next.
    TReadUtilRec Rec;
    EXPECT_EQ(ForceLawKind(C.Name, Rec), C.Kind) << C.Name;
    EXPECT_EQ(Rec.ErrorCode, C.Error) << C.Name;
    EXPECT_EQ(Rec.ErrorFlag, C.Error != 0 ? 1 : 0) << C.Name;
  }
  // Three names read as kind 7, but only "expression" is written, so a law read as "common" or
  // "ext" is saved under that name.
  EXPECT_EQ(ForceLawName(7), "expression");
  EXPECT_EQ(ForceLawName(11), "");
  EXPECT_EQ(ForceLawName(13), "notype");
  EXPECT_EQ(ForceLawName(-1), "notype");
}

// Every law kind of this unit, given parameters other than its defaults,
// writes lines that read back into the same law.
TEST_F(ForceLawTest, EveryKindReadsBackWhatItWrites) {
  TElemTestModel Model;
  Model.Set("m", "2");
  // Kind tells ReadForceLawKey which keys to accept and must fit the class that Make builds.
  // Expected is compared with the whole result of LawLines, so it begins with the header line and
  // whatever the law adds to it.
  struct TCase {
    int32_t Kind;
    std::function<TBasicElement*()> Make;
    TStrings Expected;  // the lines after the header line
  };
  std::vector<TCase> Cases = {
      {0,
       [&] {
         auto* L = new TBFrcLinear(&Model);
         L->Argument = false;
         L->k = "-2*m";
         L->x0 = "0.5";
         return L;
       },
       {"with bfrc; name=\"f\"; argument=v; ", "  k=-2*m; x0=0.5; "}},
      {1,
       [&] {
         auto* L = new TBFrcFriction(&Model);
         L->n = "9.81*m";
         L->ffr0 = "1.5";
         return L;
       },
       {"with bfrc; name=\"f\"; ", "  n=9.81*m; ffr=1; ffr0=1.5; c=1.0e6; d=1.0e4; "}},
      {2,
       [&] {
         auto* L = new TBFrcElastFriction(&Model);
         // The autoinitials line appears only when the flag is set. In kind 3 the same line also
         // carries l0.
         L->AutoInitials = true;
         L->c = "m*1e5";
         return L;
       },
       {"with bfrc; name=\"f\"; ", "  n=1000; ffr=1; ffr0=1.2; c=m*1e5; d=1.0e4; ",
        "  autoinitials = true;"}},
      {3,
       [&] {
         auto* L = new TBFrcElastFriction2(&Model);
         L->AutoInitials = true;
         L->l0 = "0.01";
         return L;
       },
       {"with bfrc; name=\"f\"; ", "  n=1000; ffr=0.25; ffr0=0.3; c=1.0e6; d=1.0e5; ",
        "  autoinitials = true;l0=0.01; "}},
      {4,
       [&] {
         auto* L = new TBElastPlast(&Model);
         L->d2 = "m";
         L->v1 = "0.2";
         return L;
       },
       {"with bfrc; name=\"f\"; ", "  c=1.0e6; d=1.0e4; d2=m; v1=0.2; "}},
      {7,
       [&] {
         auto* L = new TBFrcExpression(&Model);
         L->Expression = "-m*(x-0.1)-3*v+sin(t)";
         return L;
       },
       {"with bfrc; name=\"f\"; ", "  expression=-m*(x-0.1)-3*v+sin(t); "}},
      {8,
       [&] {
         auto* L = new TBFrcExternal(&Model);
         L->ForceName = "Tyre";
         return L;
       },
       {"with bfrc; name=\"f\"; ", "  forcename=Tyre;"}},
      {10,
       [&] {
         auto* L = new TBFrcAutoCoplung(&Model);
         // n is a field of its own beside the 16 texts in Params. Index 0 is written as clearance
         // and index 15 as length, so setting both ends would reveal a shift between the texts and
         // their keys.
         L->n = 2;
         L->Params[0] = "0.05";
         L->Params[15] = "m/4";
         return L;
       },
       {"with bfrc; name=\"f\"; ",
        "  n=2; clearance=0.05; maxstroke=0.625; preinterference=0.0367; cbody=1.0e9; "
        "crelaxfr=0.1; "
        "cstiff=1.34e6; cdisswork=5.0e5; cdissclearance=1.0e5; l1stage=1; ",
        "  ffrbasic=0.4; ffraux=0.2; alpha=48; beta=7; gamma=1.833; theta=60; length=m/4; "}},
  };
  for (const TCase& C : Cases) {
    // Make returns a bare new object; the unique_ptr takes ownership of it.
    std::unique_ptr<TBasicElement> Law(C.Make());
    TStrings Lines = LawLines(*Law);
    EXPECT_EQ(Lines, C.Expected) << "kind " << C.Kind;
    // Create gives a law of the same class with default parameters, so each changed value in the
    // second output must have come from the lines read.
    std::unique_ptr<TBasicElement> Fresh(Law->Create(&Model));
    TBasicElement* P = Fresh.get();
    EXPECT_EQ(ReadLaw(Lines, C.Kind, &Model, P), 0) << "kind " << C.Kind;
    EXPECT_EQ(LawLines(*Fresh), Lines) << "kind " << C.Kind;
    // A copy writes the same lines too.
    std::unique_ptr<TBasicElement> Copy(Law->Create(&Model));
    Copy->ElAssign(Law.get(), false);
    EXPECT_EQ(LawLines(*Copy), Lines) << "kind " << C.Kind;
  }
}

TEST_F(ForceLawTest, ArgumentValuesAndAnUndeletableLaw) {
  TElemTestModel Model;
  TBFrcLinear L(&Model);
  TBasicElement* P = &L;
  TReadUtilRec Rec;
  // For a linear law the argument is a flag: x in either case gives true and, as "t" shows,
  // another letter gives false. The key "var" works like "argument".
  for (auto [Value, Expected] : {std::pair{"X", true}, {"v", false}, {"t", false}, {"x", true}}) {
    ASSERT_TRUE(ReadForceLawKey("var", Value, 0, &Model, P, Rec));
    EXPECT_EQ(L.Argument, Expected) << Value;
  }
  L.Deletable = false;
  EXPECT_EQ(LawLines(L),
            (TStrings{"with bfrc; name=\"f\"; candelete=false; argument=x; ", "  k=1; x0=0; "}));
  // Keys of another kind, and any key without a law, are refused.
  EXPECT_FALSE(ReadForceLawKey("ffr", "1", 0, &Model, P, Rec));
  TBasicElement* NoLaw = nullptr;
  EXPECT_FALSE(ReadForceLawKey("k", "1", 0, &Model, NoLaw, Rec));
  // A list law and kinds outside the table take every key and ignore it.
  EXPECT_TRUE(ReadForceLawKey("anything", "1", 9, &Model, P, Rec));
  // P still points at the linear law here, so the check of k below shows that the ignored keys
  // left it alone.
  EXPECT_TRUE(ReadForceLawKey("anything", "1", 42, &Model, P, Rec));
  EXPECT_EQ(L.k, "1");
}

TEST_F(ForceLawTest, ReaderErrorsOfLawKeys) {
  TElemTestModel Model;
  Model.Set("m", "2");
  // Kinds 7 and 0 differ in strictness. A force expression must parse and use known identifiers,
  // else error 12, while a parameter such as k keeps an incomplete text and adds unknown names to
  // the model. A force name with a space gives 14, and a fraction for the integer n gives 1.
  struct {
    int32_t Kind;
    std::string Statement;
    int32_t Error;
  } Cases[] = {
      {7, "expression=m*x-3*v", 0},
      {7, "f=-m*(x-k0)", 12},  // k0 is no identifier
      {7, "f1=2*(x", 12},
      {8, "forcename=my force", 14},
      {8, "forcename=drive_1", 0},
      {10, "n=-3", 0},
      {10, "n=2.5", 1},
      {0, "k=2*", 0},        // a full check without messages: kept as written
      {0, "k=newpar*2", 0},  // unknown names become identifiers
  };
  for (const auto& C : Cases) {
    std::unique_ptr<TBasicElement> Law;
    // The class has to match C.Kind, because the kind decides which keys the law is offered. The
    // default branch serves kind 10.
    switch (C.Kind) {
      case 0:
        Law = std::make_unique<TBFrcLinear>(&Model);
        break;
      case 7:
        Law = std::make_unique<TBFrcExpression>(&Model);
        break;
      case 8:
        Law = std::make_unique<TBFrcExternal>(&Model);
        break;
      default:
        Law = std::make_unique<TBFrcAutoCoplung>(&Model);
        break;
    }
    TBasicElement* P = Law.get();
    EXPECT_EQ(ReadLaw({"with bfrc; " + C.Statement + ";"}, C.Kind, &Model, P), C.Error)
        << C.Statement;
  }
  // The cases share one model: newpar was added to it by the linear law, while the refused
  // expression left no k0 behind.
  EXPECT_NE(Model.Ids->FindByName("newpar"), nullptr);
  EXPECT_EQ(Model.Ids->FindByName("k0"), nullptr);
  TBFrcAutoCoplung A(&Model);
  TBasicElement* P = &A;
  ReadLaw({"with bfrc; n=-3;"}, 10, &Model, P);
  // The sign is dropped: -3 is accepted without an error and stored as 3.
  EXPECT_EQ(A.n, 3);
}

TEST_F(ForceLawTest, ChecksOfEachKind) {
  TElemTestModel Model;
  // The two prefixes separate the kinds of finding: a missing name or force name comes under
  // string 272, missing parameters and an empty expression under 271. The F is the text given to
  // Verify.
  const std::string W = LoadString(271) + ": F - ";
  const std::string E = LoadString(272) + ": F - ";
  TBFrcLinear Lin(&Model);
  // A text of blanks counts as empty.
  Lin.k = " ";
  TBFrcElastFriction2 Fr(&Model);
  Fr.n = "";
  Fr.ffr = "";
  Fr.c = "";
  TBElastPlast Ep(&Model);
  // An empty d alone is accepted, as EpOk shows; with d2 empty as well there is one finding for
  // the pair.
  Ep.d = "";
  Ep.d2 = "";
  Ep.SetName("");
  TBElastPlast EpOk(&Model);
  EpOk.d = "";
  TBFrcExpression Ex(&Model);
  TBFrcExternal Et(&Model);
  TBFrcAutoCoplung Ac(&Model);
  Ac.SetName("");
  // Empty parameter texts give no finding for this law, so only its empty name is reported.
  Ac.Params.fill("");
  struct {
    TBasicElement* Law;
    std::vector<std::string> Lines;
  } Cases[] = {
      {&Lin, {W + LoadString(254)}},
      {&Fr, {W + LoadString(255), W + LoadString(256), W + LoadString(254)}},
      {&Ep, {E + LoadString(2), W + LoadString(254)}},
      {&EpOk, {}},
      {&Ex, {W + LoadString(226)}},
      {&Et, {E + LoadString(227)}},
      {&Ac, {E + LoadString(2)}},
  };
  // Findings must carry the object passed to Verify, not the law, so that they lead to the element
  // which holds the law.
  TBasicElement Holder(&Model);
  for (const auto& C : Cases) {
    TErrorLines Errors;
    C.Law->Verify(Errors, "F", &Holder);
    std::vector<std::string> Texts;
    for (const TErrorLine& L : Errors) {
      Texts.push_back(L.Text);
      EXPECT_EQ(L.Object, &Holder);
    }
    // Whole vectors are compared, so the order of the findings counts as well as their texts.
    EXPECT_EQ(Texts, C.Lines) << C.Law->GetName();
  }
}

TEST_F(ForceLawTest, RenamingReachesEveryExpressionButNotTheForceName) {
  TElemTestModel Model;
  TBFrcAutoCoplung A(&Model);
  A.Params.fill("2*a");
  // ReplaceIdent returns the number of places changed, not of fields: here 16 texts with one "a"
  // each.
  EXPECT_EQ(A.ReplaceIdent("a", "b"), 16);
  for (const std::string& P : A.Params) EXPECT_EQ(P, "2*b");
  TBFrcAutoCoplung Copy(&Model);
  Copy.ElAssign(&A, false);
  EXPECT_EQ(Copy.Params, A.Params);

  TBFrcElastFriction2 F(&Model);
  // Identifiers match regardless of case, so "a+A" counts twice in each of the 6 texts, 12 in all.
  F.n = F.ffr = F.ffr0 = F.c = F.d = F.l0 = "a+A";
  EXPECT_EQ(F.ReplaceIdent("a", "z"), 12);
  EXPECT_EQ(F.l0, "z+z");
  TBFrcExternal X(&Model);
  X.ForceName = "a";
  // The force name is a plain name and not an expression, so an identifier spelled the same leaves
  // it unchanged.
  EXPECT_EQ(X.ReplaceIdent("a", "z"), 0);
  TBFrcLinear L(&Model);
  L.k = "a";
  L.x0 = "a*a";
  // One place in k and two in x0.
  EXPECT_EQ(L.ReplaceIdent("a", "c"), 3);
  TBElastPlast P(&Model);
  P.c = P.d = P.d2 = P.v1 = "a";
  EXPECT_EQ(P.ReplaceIdent("a", "c"), 4);
  TBFrcExpression Ex(&Model);
  Ex.Expression = "a*x+a";
  EXPECT_EQ(Ex.ReplaceIdent("a", "c"), 2);
  EXPECT_EQ(Ex.Expression, "c*x+c");
}

// The expression law at hand-computed points of x, v and t, with the
// identifiers of its model.
TEST_F(ForceLawTest, ExpressionLawEvaluatesAtTheStoredArguments) {
  TElemTestModel Model;
  Model.Set("k", "200");
  // Gives d = 2, so an identifier defined through another one is resolved too.
  Model.Set("d", "k/100");
  TBFrcExpression L(&Model);
  L.Expression = "-k*(x-0.1)-d*v+10*t";
  EXPECT_EQ(L.GetEvaluator(), nullptr);
  // F is worked out by hand. For x=0, v=-0.5, t=2 the terms are -200*(0-0.1)=20, -2*(-0.5)=1 and
  // 10*2=20, together 41.
  struct {
    double X, V, T, F;
  } Points[] = {
      {0.1, 0, 0, 0},
      {0.2, 0, 0, -20},
      {0.1, 1, 0, -2},
      {0, -0.5, 2, 20 + 1 + 20},
      {-1, 3, 0.25, 220 - 6 + 2.5},
  };
  CompileForceExpression(L);
  for (const auto& P : Points) {
    // t is not an argument of Evaluate, so ModelTime has to be set before either call. The
    // evaluator takes x and v from the law's fields, whereas L.Evaluate is given them.
    ModelTime = P.T;
    L.x = P.X;
    L.v = P.V;
    EXPECT_NEAR(L.GetEvaluator()->Evaluate(0), P.F, 1e-12);
    EXPECT_NEAR(L.Evaluate(P.X, P.V), P.F, 1e-12);
  }
  // Compiling again gives the same values.
  CompileForceExpression(L);
  ModelTime = 2;
  EXPECT_NEAR(L.Evaluate(0, -0.5), 41, 1e-12);
  // An empty expression is the force 0; a malformed number no force at all.
  TBFrcExpression Empty(&Model);
  // No CompileForceExpression call comes first: Evaluate compiles by itself when needed, and does
  // so again after the text changes below.
  EXPECT_EQ(Empty.Evaluate(5, 5), 0);
  Empty.Expression = "2..5*x";
  EXPECT_TRUE(std::isnan(Empty.Evaluate(1, 0)));
}

TEST_F(ForceLawTest, ExpressionLawFollowsChangedIdentifiers) {
  TElemTestModel Model;
  TIdentifier* K = Model.Set("k", "200");
  TBFrcExpression L(&Model);
  L.Expression = "-k*x";
  CompileForceExpression(L);
  TModelEvaluator* E = L.GetEvaluator();
  ASSERT_NE(E, nullptr);
  EXPECT_DOUBLE_EQ(L.Evaluate(0.5, 0), -100);
  // Evaluating keeps a valid evaluator; the same pointer means that nothing was compiled anew.
  EXPECT_EQ(L.GetEvaluator(), E);
  K->SetValue(300);  // e.g. from the identifier window between two runs
  // Changing an identifier makes the compiled form invalid, and GetEvaluator then returns null
  // instead of compiling. The pointer in E is not used after this. The next Evaluate compiles with
  // k=300 and gives -300*0.5=-150.
  EXPECT_EQ(L.GetEvaluator(), nullptr);
  EXPECT_DOUBLE_EQ(L.Evaluate(0.5, 0), -150);
  L.Expression = "-k*x*x";
  // Assigning the text is enough to have it compiled again: -300*0.5*0.5=-75.
  EXPECT_DOUBLE_EQ(L.Evaluate(0.5, 0), -75);
  // Moved to another model: compiled over that model's identifiers.
  TElemTestModel Other;
  Other.Set("k", "40");
  L.SetOwner(&Other);
  // The same expression with the other model's k: -40*0.5*0.5=-10.
  EXPECT_DOUBLE_EQ(L.Evaluate(0.5, 0), -10);
}

}  // namespace

TEST_F(ForceLawTest, PointLawsReadBackWhatTheyWrite) {
  TElemTestModel Model;
  Model.Set("k", "3");
  TBFrcPoints P(&Model);
  TBasicElement* L = &P;
  // An empty curve: no curve block, and the check asks for two points.
  EXPECT_EQ(LawLines(P), (TStrings{"with bfrc; name=\"f\"; multiplier=1; argument=x; "}));
  TErrorLines Errors;
  P.Verify(Errors, "F", nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": F - " + LoadString(225));
  ASSERT_EQ(
      ReadLaw({"with bfrc; multiplier=2*k; argument=T; curve={0 0 1 10 2 15};"}, 5, &Model, L), 0);
  // Point laws hold the argument as a number, unlike the flag of the linear law: T in either case
  // is 2, and v is 1 further down.
  EXPECT_EQ(P.Argument, 2);
  EXPECT_EQ(P.Multiplier, "2*k");
  ASSERT_GE(P.Curve->Count(), 2);
  TStrings Lines = LawLines(P);
  // The curve spans several lines up to its closing brace, so reading it back also covers a value
  // that runs over line ends.
  EXPECT_EQ(Lines[1], "  curve={");
  EXPECT_EQ(Lines.back(), "  };");
  TBFrcPoints Q(&Model);
  TBasicElement* QL = &Q;
  ASSERT_EQ(ReadLaw(Lines, 5, &Model, QL), 0);
  EXPECT_EQ(LawLines(Q), Lines);
  TBFrcPoints C(&Model);
  C.ElAssign(&P, false);
  EXPECT_EQ(LawLines(C), Lines);
  // Text without numbers is refused with error 13. P is not used again after this.
  EXPECT_EQ(ReadLaw({"with bfrc; curve={nonsense};"}, 5, &Model, L), 13);

  TBFrcPointsSymb S(&Model);
  TBasicElement* SL = &S;
  // The texts are taken in threes, one point each. The fourth text begins a second point whose
  // other two coordinates stay empty, and saving writes them out as ''.
  ASSERT_EQ(ReadLaw({"with bfrc; argument=v; points={'0' 'k' '' '1'};"}, 6, &Model, SL), 0);
  ASSERT_EQ(S.Points.Count(), 2);
  auto* P2 = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(S.Points.Get(1)));
  // Points are named by their position counted from 1, and GetCoordText counts from 1 as well.
  EXPECT_EQ(P2->GetName(), "OPoint2");
  EXPECT_EQ(P2->GetCoordText(1), "1");
  EXPECT_EQ(P2->GetCoordText(2), "");
  EXPECT_EQ(S.Argument, 1);
  TStrings SLines = LawLines(S);
  EXPECT_EQ(SLines, (TStrings{"with bfrc; name=\"f\"; argument=v; ", "    points={",
                              "      '0' 'k' '' ", "      '1' '' '' ", "    };"}));
  // Reading replaces the points the law had.
  ASSERT_EQ(ReadLaw({"with bfrc; points={'5' '6' '7'};"}, 6, &Model, SL), 0);
  ASSERT_EQ(S.Points.Count(), 1);
  Errors.clear();
  S.Verify(Errors, "F", nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  // One point is too few; the "2" filled into the message is the least number needed.
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": F - " + FormatText(LoadString(210), {"2"}));
  S.ElAssign(&S, false);
  TBFrcPointsSymb T(&Model);
  T.ElAssign(&S, false);
  EXPECT_EQ(LawLines(T), LawLines(S));
  // T holds only the numbers 5, 6 and 7, so there is nothing to rename.
  EXPECT_EQ(T.ReplaceIdent("k", "m"), 0);
  ReadLaw({"with bfrc; points={'k' 'k*k' 'x'};"}, 6, &Model, SL);
  // One place in 'k' and two in 'k*k'; 'x' is left alone.
  EXPECT_EQ(S.ReplaceIdent("k", "m"), 3);
}
