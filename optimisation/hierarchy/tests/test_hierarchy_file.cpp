// The hierarchy file: written, read into a fresh hierarchy and written
// again byte for byte; a hand-written file; the failures of the reader.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "foundation/LangTable.h"
#include "optimisation/hierarchy/tests/HierarchyTestSupport.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

class HierarchyFile : public HierarchyTest {
 protected:
  // Three levels; C has the parents P1 and P2 and a restriction; A and C
  // have variables for two groups; A scales in mode 1 and mode 0 (two
  // scales, so the list's own weights are written); M is a manual leaf
  // with standards. The functionals are not loaded.
  static void Build(TnewAHPHierarchy& H) {
    H.GroupNames = {"Front", "Rear"};
    H.SetGroupCount(2);
    H.SetGroupSize(0, 2);
    H.SetGroupSize(1, 1);
    ASSERT_TRUE(H.Root()->SetName("Goal"));
    auto* P1 = Add(H, 1, "P1", {H.Root()});
    auto* P2 = Add(H, 1, "P2", {H.Root()});
    auto* A = Add(H, 2, "A", {P1});
    auto* C = Add(H, 2, "C", {P1, P2});
    auto* M = Add(H, 2, "M", {P2});
    M->SetEvaluativeMode(emManual);
    C->SetExcIndex(0);
    C->SetExcSubIndex(1);
    for (const char* G : {"Front", "Rear"}) {
      Variable(A, G, "u");
      Variable(C, G, G[0] == 'F' ? "v" : "w");
    }
    Weights(H, "Goal", {0.6, 0.4});
    Weights(H, "P1", {1.0 / 3, 2.0 / 3});
    Weights(H, "P2", {0.125, 0.875});
    Scale(H, "A", "Peak", 3, -2.5, 1e-7);
    Scale(H, "A", "Avg", 0, 0, 1, true);
    H.Experts(0)->FindScaleList("A")->Weights.Entries[0].Weight = 0.3;
    H.Experts(0)->FindScaleList("A")->Weights.Entries[1].Weight = 0.7;
    Scale(H, "C", "Peak", 8, 1, 2);
    TnewExpertOpinion& E = *H.Experts(0);
    E.Position = "Chief engineer";
    E.Date = std::chrono::year_month_day(std::chrono::year(2003), std::chrono::month(2),
                                         std::chrono::day(1));
    auto* O = E.AddCriterionOpinion("M");
    O->StandardNames = {"good", "o'kay"};
    O->StandardWeights = {0.1f, 0.9f};
    O->StandardIndices = {1, 0, 1};
    O->ApplyStandards();
  }
  std::string Save(const TnewAHPHierarchy& H, const std::string& Name) {
    const fs::path P = Temp.Path / Name;
    H.SaveToFile(P.string());
    return ReadWholeFile(P);
  }
  fs::path Write(const std::string& Name, const std::string& Text) {
    const fs::path P = Temp.Path / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P;
  }
};

TEST_F(HierarchyFile, RoundTripByteForByte) {
  TnewAHPHierarchy H;
  Build(H);
  const std::string First = Save(H, "multi.ahp");
  // CR LF line ends throughout, and the closing line.
  ASSERT_TRUE(First.ends_with("with end;\r\n"));
  for (size_t p = First.find('\n'); p != std::string::npos; p = First.find('\n', p + 1))
    EXPECT_EQ(First[p - 1], '\r');
  // Lines of the table: the shared lines, quoted lists, bracketed lists.
  for (const char* Line :
       {"with main;\r\n",
        "  with node;\r\n    name=\"Goal\"; level=0;\r\n    children=\"P1,P2\";\r\n",
        "    name=\"C\"; level=2;\r\n    excindex=0; excsubindex=1;\r\n    "
        "evaluativemode=automatic;\r\n",
        "    evaluativemode=manual;\r\n", "      familyname=Rear;\r\n      with grvar;\r\n",
        "    name=\"Default\";\r\n    position=\"Chief engineer\";\r\n    date=\"1.2.2003\";\r\n",
        "      names=\"P1,P2\";\r\n      weights=\"0.6,0.4\";\r\n",
        "      weights=\"0.333333333333333,0.666666666666667\";\r\n",
        "    with scales;\r\n      name=A;\r\n      with singlescale;\r\n        "
        "functionalname=Peak;\r\n"
        "        estimationmode=1;\r\n        a=-2.5;\r\n        b=1E-7;\r\n        efindex=3;\r\n",
        "        functionalname=Avg;\r\n        estimationmode=0;\r\n        changesign=true;\r\n"
        "      with branch;\r\n        name=\"A\";\r\n        names=\"Peak,Avg\";\r\n        "
        "weights=\"0.3,0.7\";\r\n",
        "    with standards;\r\n      name=\"M\";\r\n      standardnames=['good', 'o''kay'];\r\n"
        "      standardweights=[0.100000001490116, 0.899999976158142];\r\n"
        "      standardindicies=[1, 0, 1];\r\n"})
    EXPECT_NE(First.find(Line), std::string::npos) << Line << "\n" << First;
  // The scale list of C has one scale: no branch block of its own.
  EXPECT_EQ(First.find("name=\"C\";\r\n        names"), std::string::npos);

  TnewAHPHierarchy R;
  R.GroupNames = H.GroupNames;
  R.SetGroupCount(2);
  R.SetGroupSize(0, 2);
  R.SetGroupSize(1, 1);
  EXPECT_TRUE(R.LoadFromFile((Temp.Path / "multi.ahp").string()));
  EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();
  EXPECT_EQ(Save(R, "again.ahp"), First);
  EXPECT_TRUE(R.NeedsEvaluation());
  EXPECT_FALSE(R.Modified());

  // What was read: the structure, the scales whose functionals are not
  // loaded, the standards' estimates.
  ASSERT_EQ(R.LevelCount(), 3);
  EXPECT_EQ(R.Root()->Name(), "Goal");
  TnewHierarchicalNode* C = R.FindCriterion("c");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->ParentCount(), 2);
  EXPECT_EQ(C->ExcSubIndex(), 1);
  EXPECT_EQ(C->CriterionVariables.Variables(C->CriterionVariables.IndexOfGroup("Rear"))->Name, "w");
  EXPECT_EQ(R.FindCriterion("M")->EvaluativeMode(), emManual);
  const TnewScaleList* L = R.Experts(0)->FindScaleList("A");
  ASSERT_EQ(L->Count(), 2);
  EXPECT_EQ(L->Items(0)->EstimationFunction()->Kind, 3);
  EXPECT_EQ(L->Items(0)->A(), -2.5);
  EXPECT_TRUE(L->Items(1)->ChangeSign());
  const auto* O = R.Experts(0)->FindCriterionOpinion("M");
  ASSERT_NE(O, nullptr);
  EXPECT_TRUE(O->Manual && O->Standards);
  ASSERT_EQ(O->Estimates.size(), 3u);
  EXPECT_NEAR(O->Estimates[0], 0.9 / 1.9, 1e-6);
  EXPECT_NEAR(O->Estimates[1], 0.1 / 1.9, 1e-6);
  EXPECT_EQ(R.Experts(0)->Date, H.Experts(0)->Date);
  EXPECT_TRUE(R.IsComplete());

  // Reading again into the same hierarchy replaces, never appends.
  EXPECT_TRUE(R.LoadFromFile((Temp.Path / "multi.ahp").string()));
  EXPECT_EQ(R.Experts(0)->BranchWeights.size(), 3u);
  EXPECT_EQ(R.Experts(0)->CriterionOpinions.size(), 1u);
  EXPECT_EQ(Save(R, "third.ahp"), First);

  // A stray byte inside an expert's position (of a UTF-8 file: a file
  // without Cyrillic text is code page 1251) is written back as the byte it
  // was.
  std::string Stray = First;
  const size_t At = Stray.find("Chief engineer");
  ASSERT_NE(At, std::string::npos);
  Stray.replace(At, 14, "Главный\xFF инженер");
  EXPECT_TRUE(R.LoadFromFile(Write("stray.ahp", Stray).string()));
  EXPECT_EQ(Save(R, "stray_again.ahp"), Stray);
  MessageLog->clear();
}

// A file written by hand from the table reads to the expected structure and
// is written back as it was; keys are read whatever their case, the mode
// value exactly, and a date that is no day.month.year is today.
TEST_F(HierarchyFile, HandWrittenFile) {
  TStrings Var;
  TVariableInfo I;
  I.Name = "z";
  SaveVariableText(I, Var, 6);
  std::string VarText;
  for (const auto& L : Var) VarText += L + "\r\n";
  const std::string Text =
      "with main;\r\n"
      "  with node;\r\n"
      "    name=\"Root\"; level=0;\r\n"
      "    children=\"Left,Right\";\r\n"
      "  with node;\r\n"
      "    name=\"Left\"; level=1;\r\n"
      "    evaluativemode=automatic;\r\n"
      "    with criterionvar;\r\n"
      "      familyname=Default;\r\n" +
      VarText +
      "  with node;\r\n"
      "    name=\"Right\"; level=1;\r\n"
      "    evaluativemode=manual;\r\n"
      "  with expert;\r\n"
      "    name=\"Default\";\r\n"
      "    date=\"29.2.2024\";\r\n"
      "    with branch;\r\n"
      "      name=\"Root\";\r\n"
      "      names=\"Left,Right\";\r\n"
      "      weights=\"0.25,0.75\";\r\n"
      "    with scales;\r\n"
      "      name=Left;\r\n"
      "      with singlescale;\r\n"
      "        functionalname=Peak;\r\n"
      "        estimationmode=1;\r\n"
      "        a=0;\r\n"
      "        b=10;\r\n"
      "        efindex=4;\r\n"
      "with end;\r\n";
  const fs::path P = Write("prelim.ahp", Text);
  TnewAHPHierarchy H;
  H.GroupNames = {"Default"};
  H.SetGroupCount(1);
  ASSERT_TRUE(H.LoadFromFile(P.string()));
  EXPECT_EQ(H.Root()->Name(), "Root");
  ASSERT_EQ(H.Root()->ChildCount(), 2);
  EXPECT_EQ(H.Root()->Children(1)->Name(), "Right");
  EXPECT_EQ(H.Experts(0)->FindBranchWeights("root")->WeightOf("RIGHT"), 0.75);
  EXPECT_EQ(H.Experts(0)->FindBranchWeights("root")->WeightOf("Nobody"), -1);
  EXPECT_EQ(H.Experts(0)->Date,
            std::chrono::year_month_day(std::chrono::year(2024), std::chrono::month(2),
                                        std::chrono::day(29)));
  EXPECT_EQ(H.FindCriterion("Left")->CriterionVariables.Variables(0)->Name, "z");
  EXPECT_TRUE(H.IsComplete());
  EXPECT_EQ(Save(H, "back.ahp"), Text);

  // The mode value exactly; a level two steps away and a name of no
  // criterion are not linked; a date that is not day.month.year (or no
  // day) is today.
  const std::string Odd =
      "with main;\r\n  with node;\r\n    NAME=\"R\"; level=0;\r\n    children=\"Far,Nobody\";\r\n"
      "  with node;\r\n    name=\"Far\"; level=2;\r\n    evaluativemode=Automatic;\r\n"
      "  with expert;\r\n    name=\"Default\";\r\n    date=\"2003-02-01\";\r\nwith end;\r\n";
  ASSERT_TRUE(H.LoadFromFile(Write("odd.ahp", Odd).string()));
  EXPECT_EQ(H.FindCriterion("Far")->EvaluativeMode(), emManual);
  EXPECT_EQ(H.Root()->ChildCount(), 0);
  const auto Today = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  EXPECT_EQ(H.Experts(0)->Date, Today);
  ASSERT_TRUE(H.LoadFromFile(
      Write("d.ahp",
            "with main;\r\n  with node;\r\n    name=\"R\"; level=0;\r\n  with expert;\r\n"
            "    date=\"31.2.2003\";\r\nwith end;\r\n")
          .string()));
  EXPECT_EQ(H.Experts(0)->Date, Today);
}

// Statement errors stop the reading with the line error, keep what was read
// and answer false; a file that cannot be taken whole raises an error that
// names the file and leaves the hierarchy as it was.
TEST_F(HierarchyFile, FailureTable) {
  const std::string Head = "with main;\r\n  with node;\r\n    name=\"Root\"; level=0;\r\n";
  struct Case {
    std::string Name, Text;
    bool Raises;
    std::string Line;  // the line the error names
  };
  const Case Cases[] = {
      {"unknown key",
       Head + "  with node;\r\n    name=\"X\"; level=1;\r\n    colour=red;\r\nwith end;\r\n", false,
       "colour=red"},
      {"bad number", Head + "  with node;\r\n    name=\"X\"; level=one;\r\nwith end;\r\n", false,
       "level=one"},
      {"unknown block", Head + "  with colours;\r\nwith end;\r\n", false, "with colours"},
      {"weights longer than names",
       Head + "  with expert;\r\n    with branch;\r\n      name=\"Root\";\r\n      names=\"A\";\r\n"
              "      weights=\"0.5,0.5\";\r\nwith end;\r\n",
       true, "0.5,0.5"},
      {"weight no number",
       Head +
           "  with expert;\r\n    with branch;\r\n      name=\"Root\";\r\n      names=\"A,B\";\r\n"
           "      weights=\"0.5,x\";\r\nwith end;\r\n",
       true, "0.5,x"},
      {"efindex 0",
       Head +
           "  with expert;\r\n    with scales;\r\n      name=Root;\r\n      with singlescale;\r\n"
           "        functionalname=Peak;\r\n        efindex=0;\r\nwith end;\r\n",
       true, "efindex=0"},
      {"bracketed list",
       Head + "  with expert;\r\n    with standards;\r\n      name=\"Root\";\r\n"
              "      standardindicies=(1, 2);\r\nwith end;\r\n",
       true, "standardindicies"},
      {"no root", "with main;\r\n  with node;\r\n    name=\"X\"; level=1;\r\nwith end;\r\n", true,
       ""},
      {"no level", Head + "  with node;\r\n    name=\"X\";\r\nwith end;\r\n", true, ""},
      {"empty file", "", true, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TnewAHPHierarchy H;
    Build(H);
    const std::string Before = Save(H, "before.ahp");
    MessageLog->clear();
    const fs::path P = Write("bad.ahp", C.Text);
    if (C.Raises) {
      try {
        H.LoadFromFile(P.string());
        ADD_FAILURE() << "no error raised";
      } catch (const EHierarchyFileError& X) {
        EXPECT_NE(std::string(X.what()).find(P.string()), std::string::npos) << X.what();
        EXPECT_NE(std::string(X.what()).find(C.Line), std::string::npos) << X.what();
      }
      EXPECT_EQ(Save(H, "after.ahp"), Before);
    } else {
      EXPECT_FALSE(H.LoadFromFile(P.string()));
      ASSERT_FALSE(MessageLog->empty());
      const std::string Log = MessageLog->front();
      EXPECT_NE(Log.find(LoadString(347)), std::string::npos) << Log;
      EXPECT_NE(Log.find(C.Line), std::string::npos) << Log;
      // What was read before the error stays.
      EXPECT_EQ(H.Root()->Name(), "Root");
      EXPECT_EQ(H.FindCriterion("P1"), nullptr);
      EXPECT_TRUE(H.NeedsEvaluation());
    }
  }
  // A file that cannot be read.
  TnewAHPHierarchy H;
  Build(H);
  const std::string Before = Save(H, "before.ahp");
  EXPECT_THROW(H.LoadFromFile((Temp.Path / "missing.ahp").string()), EHierarchyFileError);
  EXPECT_EQ(Save(H, "after.ahp"), Before);
}

// Every count, level or index of the file fed with 0, -1, NaN, 1e9 and 2^31:
// each reading ends at once, either refused (a raised error or the line error
// box, both naming the key) or read as it stands.
// A child's name is the first criterion of that name (without regard to
// case) level by level, whatever the order of the file: the level-2 "dup",
// written before "DUP" of level 1, is no one's child; links that the level
// rule refuses are left out.
TEST_F(HierarchyFile, ChildrenAreTheFirstCriterionOfTheirNameLevelByLevel) {
  const std::string Text =
      "with main;\r\n"
      "  with node;\r\n    name=\"Root\"; level=0;\r\n    children=\"Dup,other\";\r\n"
      "  with node;\r\n    name=\"dup\"; level=2;\r\n"
      "  with node;\r\n    name=\"DUP\"; level=1;\r\n    children=\"dUp\";\r\n"
      "  with node;\r\n    name=\"Other\"; level=1;\r\n    children=\"DUP\";\r\n"
      "with end;\r\n";
  TnewAHPHierarchy H;
  ASSERT_TRUE(H.LoadFromFile(Write("dup.ahp", Text).string()));
  ASSERT_EQ(H.LevelCount(), 3);
  TnewHierarchicalNode* Upper = H.Levels(1)->Items(0);
  TnewHierarchicalNode* Lower = H.Levels(2)->Items(0);
  EXPECT_EQ(Upper->Name(), "DUP");
  EXPECT_EQ(H.FindCriterion("dup"), Upper);
  ASSERT_EQ(H.Root()->ChildCount(), 2);
  EXPECT_EQ(H.Root()->Children(0), Upper);
  EXPECT_EQ(H.Root()->Children(1)->Name(), "Other");
  EXPECT_TRUE(Upper->IsLeaf());
  EXPECT_TRUE(H.Levels(1)->Items(1)->IsLeaf());
  EXPECT_EQ(Lower->ParentCount(), 0);
  // The expert's weights of the goal name its two children; the leaves of
  // either name have one scale list between them, and "dup" none of its own.
  const TnewBranchWeights* W = H.Experts(0)->FindBranchWeights("root");
  ASSERT_NE(W, nullptr);
  ASSERT_EQ(W->Entries.size(), 2u);
  EXPECT_EQ(W->Entries[0].Name, "DUP");
  size_t Lists = 0;
  for (const auto& L : H.Experts(0)->ScaleLists) Lists += SameText(L->Name(), "dup");
  EXPECT_EQ(Lists, 1u);
}

TEST_F(HierarchyFile, HostileNumbersEndAtOnce) {
  enum TOutcome { Reads, LineError, Raises };
  struct Case {
    std::string Key;  // the field fed
    std::string Value;
    TOutcome Outcome;
  };
  const Case Cases[] = {
      {"level", "0", Reads},
      {"level", "-1", Raises},
      {"level", "NaN", LineError},
      {"level", "1000000000", Raises},
      {"level", "2147483648", LineError},
      {"excindex", "0", Reads},
      {"excindex", "-1", Reads},
      {"excindex", "NaN", LineError},
      {"excindex", "1000000000", Reads},
      {"excindex", "2147483648", LineError},
      {"excsubindex", "0", Reads},
      {"excsubindex", "-1", Reads},
      {"excsubindex", "NaN", LineError},
      {"excsubindex", "1000000000", Reads},
      {"excsubindex", "-1000000000", Raises},
      {"excsubindex", "2147483648", LineError},
      {"estimationmode", "0", Reads},
      {"estimationmode", "-1", Raises},
      {"estimationmode", "NaN", LineError},
      {"estimationmode", "1000000000", Raises},
      {"estimationmode", "2147483648", LineError},
      {"efindex", "0", Raises},
      {"efindex", "-1", Raises},
      {"efindex", "NaN", Raises},
      {"efindex", "1000000000", Raises},
      {"efindex", "2147483648", Raises},
      {"standardindicies", "0", Reads},
      {"standardindicies", "-1", Reads},
      {"standardindicies", "NaN", Reads},  // the list ends at an item of another kind
      {"standardindicies", "1000000000", Reads},
      {"standardindicies", "2147483648", Raises},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Key + "=" + C.Value);
    auto Field = [&](const std::string& Key, const std::string& Usual) {
      return Key == C.Key ? C.Value : Usual;
    };
    const std::string Text =
        "with main;\r\n  with node;\r\n    name=\"Root\"; level=0;\r\n    children=\"X\";\r\n"
        "  with node;\r\n    name=\"X\"; level=" +
        Field("level", "1") + ";\r\n" + "    excindex=" + Field("excindex", "0") +
        "; excsubindex=" + Field("excsubindex", "1") +
        ";\r\n    evaluativemode=manual;\r\n"
        "  with expert;\r\n    name=\"Default\";\r\n    date=\"1.2.2003\";\r\n"
        "    with scales;\r\n      name=X;\r\n      with singlescale;\r\n"
        "        functionalname=Peak;\r\n        estimationmode=" +
        Field("estimationmode", "1") +
        ";\r\n        a=0;\r\n        b=1;\r\n        efindex=" + Field("efindex", "4") + ";\r\n" +
        "    with standards;\r\n      name=\"X\";\r\n      standardnames=['a', 'b'];\r\n"
        "      standardweights=[0.25, 0.75];\r\n      standardindicies=[" +
        Field("standardindicies", "1") + "];\r\nwith end;\r\n";
    const fs::path P = Write("hostile.ahp", Text);
    TnewAHPHierarchy H;
    MessageLog->clear();
    const auto Start = std::chrono::steady_clock::now();
    TOutcome Got = Reads;
    std::string Why;
    try {
      if (!H.LoadFromFile(P.string())) Got = LineError;
    } catch (const EHierarchyFileError& X) {
      Got = Raises;
      Why = X.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    EXPECT_EQ(Got, C.Outcome);
    if (Got == Raises) {
      EXPECT_NE(Why.find(P.string()), std::string::npos) << Why;
      // The key by its name, the level by its word.
      EXPECT_NE(Why.find(C.Key == "level" ? std::string("уровень") : C.Key), std::string::npos)
          << Why;
    }
    if (Got == LineError) {
      ASSERT_FALSE(MessageLog->empty());
      EXPECT_NE(MessageLog->front().find(C.Key + "=" + C.Value), std::string::npos)
          << MessageLog->front();
    }
    if (Got != Reads) continue;
    const TnewHierarchicalNode* X = H.FindCriterion("X");
    ASSERT_NE(X, nullptr);
    EXPECT_EQ(X->LevelNumber(), C.Key == "level" ? 0 : 1);
    if (C.Key == "excindex") {
      EXPECT_EQ(std::to_string(X->ExcIndex()), C.Value);
    }
    if (C.Key == "excsubindex") {
      EXPECT_EQ(std::to_string(X->ExcSubIndex()), C.Value);
    }
    // A standard index that names no standard gives the alternative nothing.
    const auto* O = H.Experts(0)->FindCriterionOpinion("X");
    ASSERT_NE(O, nullptr);
    if (C.Key == "standardindicies") {
      EXPECT_EQ(O->StandardIndices, C.Value == "NaN" ? std::vector<int32_t>{}
                                                     : std::vector<int32_t>{std::stoi(C.Value)});
    }
  }
}

}  // namespace
