// The run configuration file: its layout as written, each reading rule,
// the window sections through their hooks and a write-read-write round
// trip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "ShellTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "sim/binding/ForceOptions.h"
#include "sim/binding/SimElements.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/tests/MethodWords.h"

namespace fs = std::filesystem;

namespace {

class SessionConfigTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Folder = Temp.Path / "pend";
    fs::create_directories(Folder);
    ModelsFolder = Temp.Path.string();
    CurrentModelName = "pend";
  }
  // A fixed set of settings of a non-linear model.
  static void FixedSettings() {
    TIntegrationSettings& S = IntegrationSettings;
    S.Model = TModelKindFlags{};
    S.EndTime = 2.5;
    S.OutputStep = 0.01;
    S.ConstantStep = 5e-4;
    S.Tolerance = 1.5e-6;
    S.Method = MethodPark;
    S.NullSpace = false;
    S.Jacobian = true;
    S.BlockJacobian = true;
    S.BdfMinStep = 1e-10;
    S.BdfMaxOrder = 4;
    S.AbmMinStep = 2.5e-9;
    S.AbmMaxOrder = 9;
    S.ParkVarStep = false;
    S.ParkPredict = 2;
    S.ParkMinStep = 1e-12;
    S.ParkMaxIter = 3;
    S.ParkMaxIterConst = 5;
    S.ParkStartDiscr = 2;
    LastParFile = "set1.par";
  }
  // Writes Text (after the tag line) as Folder/a.icf and reads it.
  // Text as a run configuration the writer ends with "with end;" (a text
  // that has none gets it: a file cut before it does not read whole).
  bool Read(const std::string& Text) {
    const bool Ended = LowerText(Text).find("with end") != std::string::npos;
    std::ofstream(Folder / "a.icf", std::ios::binary) << "icf\r\n$ Конфигурация расчета pend\r\n"
                                                      << Text << (Ended ? "" : "with end;\r\n");
    return ReadSessionConfig(Folder / "a.icf");
  }
  fs::path Folder;
};

TEST_F(SessionConfigTest, WrittenLayoutUnderBothNames) {
  FixedSettings();
  // The heading comment is the table's text 111 ("Run configuration of").
  ASSERT_FALSE(LoadString(111).empty());
  const std::string Head =
      "icf\r\n"
      "$ " +
      LoadString(111) +
      " pend\r\n"
      "with integr;\r\n"
      "  tout    =  2.500E+0000;\r\n";
  const std::string Tail =
      "  step    =  1.000E-0002;\r\n"
      "  h       =  5.000E-0004;\r\n"
      "  error   =  1.500E-0006;\r\n"
      "  method  = park;\r\n"
      "  inverse = true;\r\n"
      "  jacobian = true;\r\n"
      "  block_jacobian = true;\r\n"
      "with solvers;\r\n"
      "  bdfminstep=1E-10;\r\n"
      "  bdfmaxorder=4;\r\n"
      "  abmminstep=2.5E-9;\r\n"
      "  abmmaxorder=9;\r\n"
      "  parkvarstep=false;\r\n"
      "  parkpredict=low;\r\n"
      "  parkminstep=1E-12;\r\n"
      "  parkmaxiter=3;\r\n"
      "  parkmaxiterconst=5;\r\n"
      "  parkstartdiscr=2;\r\n"
      "with end;\r\n";
  ASSERT_TRUE(WriteSessionConfig(Folder / "last.icf"));
  EXPECT_EQ(Slurp(Folder / "last.icf"), Head + "  lastparfile    = \"set1.par\";\r\n" + Tail);
  ASSERT_TRUE(WriteSessionConfig(Folder / "a.icf"));
  EXPECT_EQ(Slurp(Folder / "a.icf"), Head + Tail);
  // SaveSessionConfig writes last.icf of the current model.
  fs::remove(Folder / "last.icf");
  EXPECT_EQ(SaveSessionConfig(), Folder / "last.icf");
  EXPECT_EQ(Slurp(Folder / "last.icf"), Head + "  lastparfile    = \"set1.par\";\r\n" + Tail);
}

TEST_F(SessionConfigTest, MethodWordsByKindOfModel) {
  const struct {
    bool Linear;
    int32_t Method;
    const char* Word;
  } Cases[] = {{true, MethodRungeKutta4, "r-k"}, {true, MethodGear2, "gear"},
               {true, MethodPark, "park"},       {true, MethodBDF, "bdf"},
               {true, MethodABM, "abm"},         {true, MethodGearNonLinear, "gearnl"},
               {false, MethodBDF, "bdf"},        {false, MethodABM, "abm"},
               {false, MethodPark, "park"},      {false, MethodGearNonLinear, "gearnl"}};
  for (const auto& C : Cases) {
    IntegrationSettings.Model.Linear = C.Linear;
    IntegrationSettings.Method = C.Method;
    const std::string T = SessionConfigText(Folder / "a.icf");
    EXPECT_NE(T.find(std::string("\r\n  method  = ") + C.Word + ";\r\n"), std::string::npos)
        << C.Linear << " " << C.Method << "\n"
        << T;
    // Read back into the other method, the word gives the method again
    // (a linear model's implicit methods too, which were written as gear).
    IntegrationSettings.Method = MethodGearNonLinear + 10;
    std::ofstream(Folder / "a.icf", std::ios::binary) << T;
    ASSERT_TRUE(ReadSessionConfig(Folder / "a.icf"));
    EXPECT_EQ(IntegrationSettings.Method, C.Method) << C.Word;
  }
}

TEST_F(SessionConfigTest, NumberForms) {
  const struct {
    double X;
    const char *E12, *E23, *G15;
  } Cases[] = {
      {10, " 1.000E+0001", " 1.00000000000000E+0001", "10"},
      {-0.00125, "-1.250E-0003", "-1.25000000000000E-0003", "-0.00125"},
      {1e-10, " 1.000E-0010", " 1.00000000000000E-0010", "1E-10"},
      {123456.789, " 1.235E+0005", " 1.23456789000000E+0005", "123456.789"},
      {1.0 / 3, " 3.333E-0001", " 3.33333333333333E-0001", "0.333333333333333"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(FormatE12(C.X), C.E12);
    EXPECT_EQ(FormatE23(C.X), C.E23);
    EXPECT_EQ(FormatG15(C.X), C.G15);
  }
  // I: decimal integers, and the screen factors round to the nearest pixel.
  EXPECT_EQ(ToStoredPixels(500, 1.25), 400);
  EXPECT_EQ(ToStoredPixels(501, 1.25), 401);  // 400.8
  EXPECT_EQ(FromStoredPixels(401, 1.25), 501);
  EXPECT_EQ(FromStoredPixels(3, 1.5), 5);  // 4.5 rounds away from zero
}

// One row per reading rule: the settings before, the text read, the check.
TEST_F(SessionConfigTest, ReaderRules) {
  const struct {
    const char* Name;
    bool Linear;
    const char* Text;
    bool Completed;
    std::function<void(TIntegrationSettings&)> Before;
    std::function<void(const TIntegrationSettings&)> Check;
    bool Logged;
  } Rows[] = {
      {"step longer than the run", false, "with integr; tout=1; step=5;\r\nwith end;\r\n", true,
       nullptr,
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 1);
         EXPECT_EQ(S.OutputStep, 0.01);
       },
       false},
      {"negative numbers are taken absolute", false,
       "with integr; tout=-4; step=-0.5; h=-1e-3; error=-1e-5;\r\n", true, nullptr,
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 4);
         EXPECT_EQ(S.OutputStep, 0.5);
         EXPECT_EQ(S.ConstantStep, 1e-3);
         EXPECT_EQ(S.Tolerance, 1e-5);
       },
       false},
      {"no integr section leaves the settings", false, "with solvers; bdfmaxorder=3;\r\n", true,
       [](TIntegrationSettings& S) {
         S.EndTime = 7;
         S.OutputStep = 0.5;
         S.Method = MethodABM;
         S.Jacobian = true;
       },
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 7);
         EXPECT_EQ(S.OutputStep, 0.5);
         EXPECT_EQ(S.Method, MethodABM);
         EXPECT_TRUE(S.Jacobian);
         EXPECT_EQ(S.BdfMaxOrder, 3);
       },
       false},
      {"integr defaults when the section is there", false, "with integr; h=2e-3;\r\n", true,
       [](TIntegrationSettings& S) {
         S.EndTime = 7;
         S.Method = MethodABM;
         S.Jacobian = true;
         S.NullSpace = false;
       },
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 10);
         EXPECT_EQ(S.OutputStep, 0.02);
         EXPECT_EQ(S.Method, MethodBDF);
         EXPECT_FALSE(S.Jacobian);
         EXPECT_TRUE(S.NullSpace);
         EXPECT_EQ(S.ConstantStep, 2e-3);
       },
       false},
      {"no parkvarstep turns it on", false, "with solvers; parkpredict=high;\r\n", true,
       [](TIntegrationSettings& S) {
         S.ParkVarStep = false;
         S.ParkPredict = 2;
       },
       [](const TIntegrationSettings& S) {
         EXPECT_TRUE(S.ParkVarStep);
         EXPECT_EQ(S.ParkPredict, 0);
       },
       false},
      {"park for a non-linear model", false, "with integr; method=park;\r\n", true, nullptr,
       [](const TIntegrationSettings& S) { EXPECT_EQ(S.Method, MethodPark); }, false},
      {"park for a linear model", true, "with integr; method=park;\r\n", true, nullptr,
       [](const TIntegrationSettings& S) { EXPECT_EQ(S.Method, MethodPark); }, false},
      {"unknown key ends the reading, earlier values stay", false,
       "with integr; tout=3; step=0.1;\r\n  bogus=1; error=0.5;\r\nwith solvers; "
       "bdfmaxorder=3;\r\n",
       false, [](TIntegrationSettings& S) { S.BdfMaxOrder = 5; },
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 3);
         EXPECT_EQ(S.OutputStep, 0.1);
         EXPECT_EQ(S.Tolerance, 0.001);
         EXPECT_EQ(S.BdfMaxOrder, 5);
       },
       true},
      {"bad number ends the reading", false,
       "with solvers; bdfmaxorder=3; abmmaxorder=x7;\r\n  parkmaxiter=9;\r\n", false, nullptr,
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.BdfMaxOrder, 3);
         EXPECT_EQ(S.AbmMaxOrder, 11);
         EXPECT_EQ(S.ParkMaxIter, 2);
       },
       true},
      {"statement without = ends silently", false, "with integr; tout=3; junk; step=0.1;\r\n",
       false, nullptr,
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 3);
         EXPECT_EQ(S.OutputStep, 0.02);
       },
       false},
      {"section without a reader", false,
       "with integr; tout=3;\r\nwith graph; x=1;\r\nwith solvers; bdfmaxorder=3;\r\n", false,
       nullptr,
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 3);
         EXPECT_EQ(S.BdfMaxOrder, 5);
       },
       true},
      {"with end right after the comment", false, "with end;\r\nwith integr; tout=3;\r\n", true,
       [](TIntegrationSettings& S) { S.EndTime = 7; },
       [](const TIntegrationSettings& S) { EXPECT_EQ(S.EndTime, 7); }, false},
      {"comment lines, also holding \";\"", false,
       "$ model a;b\r\n  $ second; comment\r\nwith integr; tout=3;\r\n$ x;\r\n step=0.5;\r\n", true,
       nullptr,
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 3);
         EXPECT_EQ(S.OutputStep, 0.5);
       },
       false},
      {"statements on one line and over lines", false,
       "with integr; tout=\r\n 6; step=\r\n0.2; with solvers; abmmaxorder=4; with end;\r\n", true,
       nullptr,
       [](const TIntegrationSettings& S) {
         EXPECT_EQ(S.EndTime, 6);
         EXPECT_EQ(S.OutputStep, 0.2);
         EXPECT_EQ(S.AbmMaxOrder, 4);
       },
       false},
  };
  const TIntegrationSettings Start = IntegrationSettings;
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    IntegrationSettings = Start;
    IntegrationSettings.Model.Linear = R.Linear;
    if (R.Before) R.Before(IntegrationSettings);
    MessageLog->clear();
    int32_t Closed = 0;
    SessionConfigHooks.CloseWindows = [&] { ++Closed; };
    EXPECT_EQ(Read(R.Text), R.Completed);
    R.Check(IntegrationSettings);
    EXPECT_EQ(Closed, 1);
    if (R.Logged) {
      ASSERT_EQ(MessageLog->size(), 1u) << JoinedLog();
      // The line error names the file and the line it stopped at.
      EXPECT_EQ(MessageLog->front().find(LoadString(871) + " " + (Folder / "a.icf").string() + ","),
                0u)
          << JoinedLog();
      EXPECT_NE(MessageLog->front().find(": " + LoadString(347)), std::string::npos) << JoinedLog();
    } else {
      EXPECT_TRUE(MessageLog->empty()) << JoinedLog();
    }
  }
  // The counter of the rows is gone: nothing may count into it any more.
  SessionConfigHooks.CloseWindows = nullptr;
  // Zero end time, output step and tolerance take their fallbacks, each
  // said with its code's text.
  IntegrationSettings = Start;
  MessageLog->clear();
  EXPECT_TRUE(Read("with integr; tout=0; step=0; error=0;\r\nwith end;\r\n"));
  EXPECT_EQ(IntegrationSettings.EndTime, 10);
  EXPECT_EQ(IntegrationSettings.OutputStep, 0.02);
  EXPECT_EQ(IntegrationSettings.Tolerance, 0.001);
  ASSERT_EQ(MessageLog->size(), 3u) << JoinedLog();
  for (const int32_t Text : {382, 381, 383})
    EXPECT_NE(JoinedLog().find(LoadString(Text)), std::string::npos) << Text << JoinedLog();
  // The error names the statement it stopped at.
  Read("with integr; tout=3; bogus = 1;\r\n");
  EXPECT_NE(JoinedLog().find("bogus = 1"), std::string::npos) << JoinedLog();
  // A missing or empty file changes nothing and closes nothing.
  IntegrationSettings.EndTime = 7;
  int32_t Closed = 0;
  SessionConfigHooks.CloseWindows = [&] { ++Closed; };
  EXPECT_TRUE(ReadSessionConfig(Folder / "none.icf"));
  std::ofstream(Folder / "empty.icf");
  EXPECT_TRUE(ReadSessionConfig(Folder / "empty.icf"));
  EXPECT_EQ(Closed, 0);
  EXPECT_EQ(IntegrationSettings.EndTime, 7);
}

// Every method word over every kind of model: a word the kind takes sets
// its method, whatever method was set before; another word is refused with
// one error that names it and the words the kind takes, and the reading
// ends there (the end time after it is not read). A linear model's section
// without a method word keeps Gear 2, its own method; a railway vehicle is a
// non-linear model that takes every non-linear method word.
TEST_F(SessionConfigTest, MethodWordsOverModelKinds) {
  struct TKind {
    const char* Name;
    bool Linear, Railway;
  };
  const TKind Kinds[] = {
      {"non-linear", false, false}, {"linear", true, false}, {"railway", false, true}};
  struct TWord {
    const char* Word;
    int32_t Linear, NonLinear;  // the method set, -1 refused
  };
  const TWord Words[] = {
      {"gear", MethodGear2, -1},
      {"r-k", MethodRungeKutta4, -1},
      {"park", MethodPark, MethodPark},
      {"PARK", MethodPark, MethodPark},
      {"bdf", MethodBDF, MethodBDF},
      {"abm", MethodABM, MethodABM},
      {"gearnl", MethodGearNonLinear, MethodGearNonLinear},
      // Newmark has no step routine: no kind takes it.
      {"newmark", -1, -1},
      {"rk4", -1, -1},
      {"", -1, -1},
  };
  const TIntegrationSettings Start = IntegrationSettings;
  for (const TKind& K : Kinds)
    for (const TWord& W : Words) {
      SCOPED_TRACE(std::string(K.Name) + " model, method=" + W.Word);
      IntegrationSettings = Start;
      IntegrationSettings.Model.Linear = K.Linear;
      IntegrationSettings.Model.Railway = K.Railway;
      IntegrationSettings.Method = MethodGearNonLinear + 10;
      MessageLog->clear();
      const int32_t Expected = K.Linear ? W.Linear : W.NonLinear;
      const bool Read1 =
          Read(std::string("with integr; method=") + W.Word + ";\r\n  tout=3;\r\nwith end;\r\n");
      if (Expected >= 0) {
        EXPECT_TRUE(Read1) << JoinedLog();
        EXPECT_EQ(IntegrationSettings.Method, Expected);
        EXPECT_EQ(IntegrationSettings.EndTime, 3);
        EXPECT_TRUE(MessageLog->empty()) << JoinedLog();
        continue;
      }
      EXPECT_FALSE(Read1);
      EXPECT_EQ(IntegrationSettings.EndTime, 10);
      ASSERT_EQ(MessageLog->size(), 1u) << JoinedLog();
      const std::string Said = MessageLog->front();
      // The line error names the file and its line before the statement.
      EXPECT_EQ(Said.find(LoadString(871) + " "), 0u) << Said;
      EXPECT_NE(Said.find("a.icf"), std::string::npos) << Said;
      EXPECT_NE(Said.find(LoadString(347) + "method="), std::string::npos) << Said;
      const std::string Reason = FormatText(
          LoadString(K.Linear ? 90487 : 90488),
          {W.Word, K.Linear ? "gear, r-k, park, bdf, abm, gearnl" : "bdf, abm, park, gearnl"});
      ASSERT_FALSE(LoadString(K.Linear ? 90487 : 90488).empty());
      EXPECT_NE(Said.find(Reason), std::string::npos) << Said;
    }
  // A linear model's section without a method word: Gear 2.
  IntegrationSettings = Start;
  IntegrationSettings.Model.Linear = true;
  IntegrationSettings.Method = MethodRungeKutta4;
  EXPECT_TRUE(Read("with integr; tout=3;\r\nwith end;\r\n"));
  EXPECT_EQ(IntegrationSettings.Method, MethodGear2);
  // The words a refusal offers are exactly the words a run integrates with:
  // each is written for its method, read back to it, and has a step routine.
  for (const TKind& K : Kinds) {
    SCOPED_TRACE(K.Name);
    TModelKindFlags Kind;
    Kind.Linear = K.Linear;
    Kind.Railway = K.Railway;
    std::set<std::string> Offered;
    const std::string Words = MethodWordsOf(Kind);
    for (size_t At = 0; At <= Words.size();) {
      const size_t End = std::min(Words.find(", ", At), Words.size());
      Offered.insert(Words.substr(At, End - At));
      At = End + 2;
    }
    EXPECT_EQ(Offered, RunnableMethodWords(Kind)) << Words;
  }
}

// Window sections: passed over with one line before their hook exists,
// read through it afterwards; in a batch run passed over without a word.
TEST_F(SessionConfigTest, WindowSectionsGoToTheirHooks) {
  const std::string Text =
      "with graphwindow; \r\n  left=3; with grvar; name=\"x\";\r\n"
      "with ctrlpanel;\r\n  cpfilename = \"panel.cp\";\r\n  cpleft = 100;\r\n  cptop = 50;\r\n"
      "with integr; tout=4;\r\n"
      "with cntarea;\r\n  left=10; top=20; \r\n  width=300; height=200; \r\n"
      "  turnedon=(1, 3);\r\n  geoscale= 2.50000000000000E+0000;\r\n"
      "  frcscale= 1.00000000000000E-0003;\r\n  contarea=true; creepforce=false; mueller=true;\r\n"
      "with end;\r\n";
  ASSERT_TRUE(Read(Text));
  EXPECT_EQ(IntegrationSettings.EndTime, 4);
  ASSERT_EQ(MessageLog->size(), 3u) << JoinedLog();
  EXPECT_EQ((*MessageLog)[0], FormatText(LoadString(90491), {"graphwindow"}));
  EXPECT_EQ((*MessageLog)[1], FormatText(LoadString(90491), {"ctrlpanel"}));
  EXPECT_EQ((*MessageLog)[2], FormatText(LoadString(90491), {"cntarea"}));

  // With the hooks, at a screen of 1280 x 1152.
  ScreenScaleX = 1.25;
  ScreenScaleY = 1.5;
  MessageLog->clear();
  std::vector<std::string> GraphStatements;
  TControlPanelSection Panel;
  std::vector<TContactAreaSection> Areas;
  SessionConfigHooks.ReadGraphWindow = [&](TReadUtilRec& Rec) {
    std::string S;
    for (;;) {
      const int32_t code = ReadBlockKeyword(Rec, S);
      if (code != BlockKeywordCode("grvar") && S.starts_with("with ")) return code;
      GraphStatements.push_back(S);
    }
  };
  SessionConfigHooks.ApplyControlPanel = [&](const TControlPanelSection& P) { Panel = P; };
  SessionConfigHooks.ApplyContactArea = [&](const TContactAreaSection& A) { Areas.push_back(A); };
  ASSERT_TRUE(Read(Text));
  EXPECT_TRUE(MessageLog->empty()) << JoinedLog();
  EXPECT_EQ(GraphStatements, (std::vector<std::string>{"left=3", "with grvar", "name=\"x\""}));
  EXPECT_EQ(Panel.FileName, "panel.cp");
  EXPECT_EQ(Panel.Left, 125);
  EXPECT_EQ(Panel.Top, 75);
  ASSERT_EQ(Areas.size(), 1u);
  const TContactAreaSection A = Areas[0];
  EXPECT_EQ(A.Left, 13);  // 12.5 away from zero
  EXPECT_EQ(A.Top, 30);
  EXPECT_EQ(A.Width, 375);
  EXPECT_EQ(A.Height, 300);
  EXPECT_EQ(A.TurnedOn, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(A.GeoScale, 2.5);
  EXPECT_EQ(A.FrcScale, 1e-3);
  EXPECT_TRUE(A.ContArea);
  EXPECT_FALSE(A.CreepForce);
  EXPECT_TRUE(A.Mueller);

  // The same sections written through the hooks, and read back equal.
  SessionConfigHooks.GetControlPanel = [&](TControlPanelSection& P) {
    P = Panel;
    return true;
  };
  SessionConfigHooks.GetContactAreas = [&] {
    TContactAreaSection None = A;
    None.TurnedOn.clear();
    return std::vector<TContactAreaSection>{A, None};
  };
  SessionConfigHooks.WriteGraphWindows = [](TStrings& L) {
    L.push_back("with graphwindow; ");
    L.push_back("  left=3;");
  };
  const std::string Written = SessionConfigText(Folder / "a.icf");
  // Control panel, graph windows, contact-patch windows: in this order after
  // the solvers.
  const size_t Panel0 = Written.find(
      "\r\nwith ctrlpanel;\r\n  cpfilename = \"panel.cp\";\r\n  cpleft = 100;\r\n"
      "  cptop = 50;\r\nwith graphwindow; \r\n  left=3;\r\nwith cntarea;\r\n");
  ASSERT_NE(Panel0, std::string::npos) << Written;
  EXPECT_GT(Panel0, Written.find("parkstartdiscr"));
  EXPECT_NE(Written.find("with cntarea;\r\n  left=10; top=20; \r\n  width=300; height=200; \r\n"
                         "  turnedon=(1, 3);\r\n  geoscale= 2.50000000000000E+0000;\r\n"
                         "  frcscale= 1.00000000000000E-0003;\r\n"
                         "  contarea=true; creepforce=false; mueller=true;\r\n"
                         "with cntarea;\r\n  left=10; top=20; \r\n  width=300; height=200; \r\n"
                         "  turnedon=();\r\n"),
            std::string::npos)
      << Written;
  Areas.clear();
  GraphStatements.clear();
  std::ofstream(Folder / "b.icf", std::ios::binary) << Written;
  ASSERT_TRUE(ReadSessionConfig(Folder / "b.icf"));
  ASSERT_EQ(Areas.size(), 2u);
  EXPECT_EQ(Areas[0].TurnedOn, A.TurnedOn);
  EXPECT_TRUE(Areas[1].TurnedOn.empty());
  EXPECT_EQ(Areas[1].Width, 375);
  EXPECT_EQ(GraphStatements, (std::vector<std::string>{"left=3"}));

  // A batch run passes over every window section silently.
  Areas.clear();
  GraphStatements.clear();
  Panel = TControlPanelSection{};
  BatchFlag = true;
  IntegrationSettings.EndTime = 1;
  ASSERT_TRUE(Read(Text));
  EXPECT_EQ(IntegrationSettings.EndTime, 4);
  EXPECT_TRUE(Areas.empty());
  EXPECT_TRUE(GraphStatements.empty());
  EXPECT_TRUE(Panel.FileName.empty());
  EXPECT_TRUE(MessageLog->empty()) << JoinedLog();
}

// Write, read into other settings, write again: the same bytes; E12 keeps
// four significant digits.
TEST_F(SessionConfigTest, RoundTripByteForByte) {
  FixedSettings();
  IntegrationSettings.EndTime = 12.3456;
  IntegrationSettings.Tolerance = 2.46813e-7;
  ASSERT_TRUE(WriteSessionConfig(Folder / "last.icf"));
  const std::string First = Slurp(Folder / "last.icf");
  IntegrationSettings = TIntegrationSettings{};
  LastParFile = "other.par";
  ASSERT_TRUE(ReadSessionConfig(Folder / "last.icf"));
  EXPECT_EQ(IntegrationSettings.EndTime, 12.35);
  EXPECT_EQ(IntegrationSettings.Tolerance, 2.468e-7);
  EXPECT_EQ(LastParFile, "set1.par");
  ASSERT_TRUE(WriteSessionConfig(Folder / "last.icf"));
  EXPECT_EQ(Slurp(Folder / "last.icf"), First);

  // A stray byte inside the parameter file's name is written back as the
  // byte it was.
  std::string Stray = First;
  const size_t At = Stray.find("set1.par");
  ASSERT_NE(At, std::string::npos);
  Stray.insert(At + 4, "\xFF");
  std::ofstream(Folder / "last.icf", std::ios::binary | std::ios::trunc) << Stray;
  ASSERT_TRUE(ReadSessionConfig(Folder / "last.icf"));
  ASSERT_TRUE(WriteSessionConfig(Folder / "last.icf"));
  EXPECT_EQ(Slurp(Folder / "last.icf"), Stray);
  MessageLog->clear();
}

// A file that cannot be created or written is reported with its path and
// the old file stays.
TEST_F(SessionConfigTest, FailedWriteKeepsTheOldFile) {
  std::ofstream(Folder / "blocked") << "a file";
  EXPECT_FALSE(WriteSessionConfig(Folder / "blocked" / "last.icf"));
  EXPECT_NE(JoinedLog().find(FormatText(LoadString(398), {(Folder / "blocked/last.icf").string()})),
            std::string::npos)
      << JoinedLog();
  fs::create_directory(Folder / "dir.icf");
  MessageLog->clear();
  EXPECT_FALSE(WriteSessionConfig(Folder / "dir.icf"));
  EXPECT_NE(JoinedLog().find((Folder / "dir.icf").string()), std::string::npos) << JoinedLog();
  EXPECT_TRUE(fs::is_directory(Folder / "dir.icf"));
  if (::geteuid() != 0) {
    std::ofstream(Folder / "last.icf", std::ios::binary) << "old";
    fs::permissions(Folder, fs::perms::owner_write, fs::perm_options::remove);
    MessageLog->clear();
    EXPECT_FALSE(WriteSessionConfig(Folder / "last.icf"));
    fs::permissions(Folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(Slurp(Folder / "last.icf"), "old");
    EXPECT_NE(JoinedLog().find((Folder / "last.icf").string()), std::string::npos);
  }
}

// The forces section on an open model: switched-off forces are named by any
// case and blanks; written back under their own names.
TEST_F(SessionConfigTest, ForcesSectionSwitchesForcesOff) {
  const fs::path F = Temp.Path / "springs";
  fs::create_directories(F);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass" / "input.dat",
                F / "input.dat");
  ASSERT_TRUE(MainObject.OpenModelFolder(F)) << JoinedLog();
  TSimForce* Spring = nullptr;
  for (const TForceEntry& E : CollectForceEntries())
    if (E.Element && E.Name == "spring") Spring = E.Element;
  ASSERT_NE(Spring, nullptr);
  ASSERT_TRUE(Spring->Enabled);
  ASSERT_TRUE(
      Read("with forces;\r\n  unenable=  SPRING ;\r\n  unstiff=Spring;\r\n"
           "  unenable=nosuchforce;\r\nwith end;\r\n"))
      << JoinedLog();
  EXPECT_FALSE(Spring->Enabled);
  EXPECT_FALSE(Spring->Stiff);
  const std::string T = SessionConfigText(Folder / "a.icf");
  EXPECT_NE(T.find("with solvers;"), std::string::npos);
  EXPECT_NE(T.find("\r\nwith forces;\r\n  unenable=spring;\r\n  unstiff=spring;\r\nwith end;\r\n"),
            std::string::npos)
      << T;
  // A key the section does not know ends the reading with one error.
  MessageLog->clear();
  EXPECT_FALSE(Read("with forces; disable=spring;\r\n"));
  EXPECT_EQ(MessageLog->size(), 1u);
  // No force switched off: no section.
  Spring->Enabled = Spring->Stiff = true;
  EXPECT_EQ(SessionConfigText(Folder / "a.icf").find("with forces;"), std::string::npos);
}

}  // namespace
