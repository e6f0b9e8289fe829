// Variable lists: the list file read and written, the pages and positions,
// and the recording of rows turned into columns.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "elementbase/MessageLog.h"
#include "model/tests/ModelFileTestUtil.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/tests/OprListTestSupport.h"

namespace fs = std::filesystem;

namespace {

class VariableLists : public OprListFixture {
 protected:
  TTempFolder Temp;
  int32_t Checks = 0;
  int32_t CheckAnswer = vcKeep;

  void SetUp() override {
    OprListFixture::SetUp();
    SetVariableCheckHooks({[this](TVariableInfo&, bool) {
                             ++Checks;
                             return CheckAnswer;
                           },
                           {}});
    Hooks(false);
  }
  // The list hooks with a model open or not; the variables take their names
  // from their descriptors, as the simulation's handlers give them.
  static void Hooks(bool ModelOpen) {
    TVariableListHooks H;
    if (ModelOpen) H.ModelOpen = [] { return true; };
    H.AttachHandlers = [](TCustomVariable& V) {
      V.OnGetName = [](TVariableInfo* I, std::string& S) {
        if (I != nullptr) S = I->Name;
      };
    };
    SetVariableListHooks(std::move(H));
  }
  void TearDown() override {
    SetVariableCheckHooks({});
    SetVariableListHooks({});
    OprListFixture::TearDown();
  }
  fs::path Write(const std::string& Name, const std::string& Text) {
    const fs::path P = Temp.Path / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P;
  }
  static std::string Var(const std::string& Name) {
    return "with grvar;\r\n  name=" + Name + ";\r\n  comment=\"\";\r\n  subs=1; ielem=1;\r\n";
  }
  static std::string Page(const std::string& Name, const std::string& Extra = "") {
    return "with page;\r\n  name=\"" + Name + "\";\r\n  functional=RMS;\r\n  unit=0;\r\n" + Extra;
  }
  // A list of Names on one page, each variable's value taken from Values.
  static void Fill(TVariableList& L, const std::vector<std::string>& Names) {
    for (const auto& N : Names) {
      auto* I = new TVariableInfo;
      I->Name = N;
      AddVariableToPage(*L.Pages.back(), I);
    }
  }
};

// The header gives every descriptor its speed: the text from the fourth
// character on, 20 when there is none or it is no number.
TEST_F(VariableLists, HeaderSpeedTable) {
  const std::vector<std::pair<std::string, double>> Cases = {
      {"var", 20}, {"var12.5", 12.5}, {"12.5", 5}, {"varx", 20}};
  for (const auto& [Header, Speed] : Cases) {
    TVariableList L;
    ASSERT_TRUE(
        L.LoadFromFile(Write("h.var", Header + "\r\n" + Page("p") + Var("a") + "with end;\r\n")));
    ASSERT_NE(L.GetVariable(0), nullptr) << Header;
    EXPECT_DOUBLE_EQ(L.GetVariable(0)->PathScale, Speed) << Header;
  }
}

// A .tgr of a graph window (no page block) reads into one page named with
// the new page's text and is not checked; a .var is checked and a variable
// the check deletes is dropped; variables before the first page block are
// lost when page blocks follow.
TEST_F(VariableLists, PagesChecksAndFileKinds) {
  Hooks(true);
  TVariableList L;
  ASSERT_TRUE(L.LoadFromFile(Write("g.tgr", "var\r\n" + Var("a") + Var("b") + "with end;\r\n")));
  ASSERT_EQ(L.Pages.size(), 1u);
  EXPECT_EQ(L.Pages[0]->Name, LoadString(TextNewPage));
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(Checks, 0);

  CheckAnswer = vcDelete;
  ASSERT_TRUE(L.LoadFromFile(
      Write("g.var", "var\r\n" + Var("a") + Page("p") + Var("b") + "with end;\r\n")));
  EXPECT_EQ(Checks, 2);  // both are checked and dropped
  EXPECT_EQ(L.Count(), 0);
  ASSERT_EQ(L.Pages.size(), 1u);
  EXPECT_EQ(L.Pages[0]->Name, "p");

  CheckAnswer = vcCancelled;
  L.CheckOnLoad = false;
  ASSERT_TRUE(L.LoadFromFile(
      Write("g.var", "var\r\n" + Var("a") + Page("p") + Var("b") + "with end;\r\n")));
  EXPECT_EQ(Checks, 2);
  EXPECT_EQ(L.Count(), 1);  // a was lost with the first page
  L.CheckOnLoad = true;
  ASSERT_TRUE(L.LoadFromFile(Write("g.var", "var\r\n" + Page("p") + Var("b") + "with end;\r\n")));
  EXPECT_EQ(Checks, 3);
  ASSERT_EQ(L.Count(), 1);
  EXPECT_TRUE(L.GetVariable(0)->Ignored);

  // CheckAll marks what the check cannot rebind, logging it in a batch
  // calculation; other answers change nothing.
  L.GetVariable(0)->Ignored = false;
  CheckAnswer = vcDelete;
  L.CheckAll();
  EXPECT_FALSE(L.GetVariable(0)->Ignored);
  CheckAnswer = vcNotRebound;
  BatchMode = 5;
  MessageLog->clear();
  L.CheckAll();
  BatchMode = 0;
  EXPECT_TRUE(L.GetVariable(0)->Ignored);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_EQ(MessageLog->back(), FormatText(LoadString(777), {"b"}));
  MessageLog->clear();
}

// Only the exact value "true" switches a page's filter on.
TEST_F(VariableLists, UseFilterTable) {
  const std::vector<std::pair<std::string, bool>> Cases = {
      {"true", true}, {"TRUE", false}, {"True", false}, {"1", false}};
  for (const auto& [Value, On] : Cases) {
    TVariableList L;
    ASSERT_TRUE(L.LoadFromFile(
        Write("f.var", "var\r\n" + Page("p", "  usefilter=" + Value + ";\r\n") + "with end;\r\n")));
    EXPECT_EQ(L.Pages[0]->UseFilter, On) << Value;
  }
}

// A file that cannot be read leaves one empty page and reports its name; a
// faulty line stops the reading with the line error, what was read stays.
TEST_F(VariableLists, BadInput) {
  TVariableList L;
  Fill(L, {"x"});
  EXPECT_FALSE(L.LoadFromFile((Temp.Path / "none.var").string()));
  EXPECT_EQ(L.Pages.size(), 1u);
  EXPECT_TRUE(L.IsEmpty());
  auto B = Boxes();
  ASSERT_EQ(B.size(), 1u);
  EXPECT_NE(B[0].find("none.var"), std::string::npos);

  struct Case {
    std::string Text, Line;
    int32_t Pages, Vars;
  };
  const std::vector<Case> Cases = {
      {Page("p") + Var("a") + Page("q", "  unit=1.5;\r\n") + Var("b"), "unit=1.5", 2, 1},
      {Page("p") + Var("a") + Page("q", "  colour=3;\r\n"), "colour=3", 2, 1},
      {Page("p") + Var("a") + "with body;\r\n", "with body", 1, 1},
      {Page("p") + "  functional\r\n;", "functional", 1, 0}};
  for (const auto& C : Cases) {
    EXPECT_FALSE(L.LoadFromFile(Write("e.var", "var\r\n" + C.Text + "with end;\r\n"))) << C.Line;
    B = Boxes();
    ASSERT_EQ(B.size(), 1u) << C.Line;
    EXPECT_NE(B[0].find(LoadString(347)), std::string::npos) << B[0];
    EXPECT_NE(B[0].find(C.Line), std::string::npos) << B[0];
    EXPECT_EQ(int32_t(L.Pages.size()), C.Pages) << C.Line;
    EXPECT_EQ(L.Count(), C.Vars) << C.Line;
  }
}

// The counts and indices of a list fed with 0, -1, NaN, 1e9, 2^31 and -2^31:
// each reading ends at once; a filter order its editor cannot give, a bad
// number or an index without an absolute value is the line error, the other
// indices are kept as read (absolute where the file stores them so).
TEST_F(VariableLists, HostileNumbersEndAtOnce) {
  const char* Values[] = {"0", "-1", "NaN", "1000000000", "2147483648", "-2147483648"};
  struct Case {
    const char* Key;
    bool Reads[6];
    std::function<int32_t(const TVariableList&)> Read;  // the value read
  };
  auto Info = [](const TVariableList& L) { return L.GetVariable(0); };
  const Case Cases[] = {
      {"filterorder", {false, false, false, false, false, false}, nullptr},
      {"unit",
       {true, true, false, true, false, true},
       [](const TVariableList& L) { return L.Pages[0]->Unit; }},
      {"subs",
       {true, true, false, true, false, false},
       [&](const TVariableList& L) { return Info(L)->Subs; }},
      {"ielem",
       {true, true, false, true, false, false},
       [&](const TVariableList& L) { return Info(L)->IElem; }},
      {"index",
       {true, true, false, true, false, true},
       [&](const TVariableList& L) { return Info(L)->Index; }},
      {"actson",
       {true, true, false, true, false, true},
       [&](const TVariableList& L) { return Info(L)->ActsOn; }},
  };
  const bool Absolute[] = {false, false, true, true, false, false};
  for (size_t K = 0; K < std::size(Cases); ++K) {
    const Case& C = Cases[K];
    for (size_t I = 0; I < std::size(Values); ++I) {
      const std::string V = Values[I];
      SCOPED_TRACE(std::string(C.Key) + "=" + V);
      const std::string Line = std::string("  ") + C.Key + "=" + V + ";\r\n";
      const bool OnPage = K < 2;
      const std::string Text = "var\r\n" + Page("p", OnPage ? Line : "") + Var("a") +
                               (OnPage ? "" : Line) + "with end;\r\n";
      TVariableList L;
      const auto Start = std::chrono::steady_clock::now();
      const bool Ok = L.LoadFromFile(Write("hostile.var", Text));
      EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
      EXPECT_EQ(Ok, C.Reads[I]);
      const auto B = Boxes();
      if (!C.Reads[I]) {
        ASSERT_EQ(B.size(), 1u);
        EXPECT_NE(B[0].find(std::string(C.Key) + "=" + V), std::string::npos) << B[0];
        continue;
      }
      EXPECT_TRUE(B.empty());
      ASSERT_EQ(L.Count(), 1);
      const int32_t N = std::stoi(V);
      EXPECT_EQ(C.Read(L), Absolute[K] ? std::abs(N) : N);
    }
  }
  // A filter order the editor gives reads.
  TVariableList L;
  ASSERT_TRUE(L.LoadFromFile(
      Write("order.var", "var\r\n" + Page("p", "  filterorder=20;\r\n") + "with end;\r\n")));
  EXPECT_EQ(L.Pages[0]->Filter.Order, 20);
}

// Positions over all pages, names compared with ASCII case folding only.
TEST_F(VariableLists, PositionsAndNames) {
  TVariableList L;
  L.Pages.push_back(std::make_unique<TVarPageInfo>());
  Fill(L, {"Phi", "Фи"});
  EXPECT_EQ(L.GetVariable(0)->Name, "Phi");  // the first page is empty
  EXPECT_EQ(L.GetVariable(2), nullptr);
  EXPECT_EQ(L.GetVariable(-1), nullptr);
  EXPECT_EQ(L.IndexOfName("phi"), 1);
  EXPECT_EQ(L.IndexOfName("Фи"), 2);
  EXPECT_EQ(L.IndexOfName("фи"), -1);
  EXPECT_EQ(L.IndexOfVariable(*L.GetVariable(1)), 2);
  TVariableInfo Other;
  Other.Name = "psi";
  EXPECT_EQ(L.IndexOfVariable(Other), -1);
  EXPECT_FALSE(L.NeedsReactions());
  L.GetVariable(1)->Kind = 19;
  EXPECT_TRUE(L.NeedsReactions());

  L.SetFileName("r.var");
  L.NumberVariables(true);
  EXPECT_EQ(L.GetVariable(1)->Column, 2);
  EXPECT_EQ(L.GetVariable(1)->ColumnCount, 2);
  EXPECT_TRUE(L.GetVariable(0)->FromFile);
  EXPECT_EQ(L.GetVariable(0)->GetFileName(), "r.var");

  // The list's settings reach every descriptor.
  L.AbscissaName = "path";
  L.SetAbscissa(2);
  EXPECT_EQ(L.GetVariable(1)->AbscissaName, "path");
  EXPECT_EQ(L.GetVariable(1)->AbscissaColumn, 2);
  L.SetAbscissa(0);
  EXPECT_EQ(L.GetVariable(0)->AbscissaName, "t");
  L.SetIntervalUsed(true);
  L.SetIntervalMin(-1.5f);
  L.SetIntervalMax(2.5f);
  L.UpdateSpeed();  // no speed answer: nothing changes
  EXPECT_EQ(L.GetVariable(1)->PathScale, 1.0);
  L.OnGetSpeed = [] { return 33.0; };
  L.UpdateSpeed();
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(L.GetVariable(k)->IntervalUsed);
    EXPECT_EQ(L.GetVariable(k)->IntervalMin, -1.5f);
    EXPECT_EQ(L.GetVariable(k)->IntervalMax, 2.5f);
    EXPECT_EQ(L.GetVariable(k)->PathScale, 33.0);
  }

  L.Pages[1]->Unit = 3;
  L.Pages[1]->UseFilter = true;
  L.Pages[1]->Filter.Kind = fkLowButterworth;
  L.CopyPageSetting(1, 1);
  EXPECT_EQ(L.Pages[0]->Unit, 3);
  EXPECT_FALSE(L.Pages[0]->UseFilter);
  L.CopyPageSetting(0, 1);
  EXPECT_TRUE(L.Pages[0]->UseFilter);
  EXPECT_EQ(L.Pages[0]->Filter.Kind, fkLowButterworth);
  EXPECT_EQ(L.Pages[0]->Functional, "RMS");

  const auto T = L.GetTreeList(true);
  ASSERT_EQ(T.size(), 3u);
  ASSERT_EQ(T[2].Children.size(), 2u);
  EXPECT_EQ(T[2].Children[1].Text, "Фи#");
  EXPECT_EQ(T[2].Children[1].Info, L.GetVariable(1));

  for (const auto& [Name, Cut] : std::vector<std::pair<std::string, std::string>>{
           {"run.1.var", "run"}, {"run", "run"}, {".var", ""}})
    EXPECT_EQ(FileNameToFirstDot(Name), Cut);
}

// Text read and written again is the same byte for byte; a file that cannot
// be written leaves the old one and says so.
TEST_F(VariableLists, TextRoundTrip) {
  TVariableInfo A;
  A.Name = "phi";
  A.Comment = "angle";
  A.Kind = 11;
  A.Component = 2;
  A.Point1 = {0.5, 0, -1};
  TStrings Lines{"var"};
  Lines.push_back("with page;");
  Lines.push_back("  name=\"first\";");
  Lines.push_back("  functional=Max;");
  Lines.push_back("  unit=3;");
  Lines.push_back("  usefilter=true;");
  Lines.push_back("  filtertype=low_butterworth;");
  Lines.push_back("  lowfreq=0;");
  Lines.push_back("  highfreq=0.25;");
  Lines.push_back("  passtype=absolutevalue;");
  Lines.push_back("  filterorder=4;");
  SaveVariableText(A, Lines, 0);
  A.Name = "psi";
  SaveVariableText(A, Lines, 0);
  Lines.push_back("with page;");
  Lines.push_back("  name=\"second\";");
  Lines.push_back("  functional=RMS;");
  Lines.push_back("  unit=0;");
  Lines.push_back("  filtertype=low_pass;");
  Lines.push_back("  lowfreq=0;");
  Lines.push_back("  highfreq=0.1;");
  Lines.push_back("  passtype=fractionvalue;");
  Lines.push_back("  filterorder=12;");
  Lines.push_back("with end;");
  std::string Text;
  for (const auto& S : Lines) Text += S + "\r\n";
  const fs::path P = Write("t.var", Text);
  TVariableList L;
  ASSERT_TRUE(L.LoadFromFile(P.string()));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Pages[0]->Filter.Kind, fkLowButterworth);
  EXPECT_EQ(L.Pages[0]->Filter.Order, 4);
  EXPECT_EQ(L.Pages[0]->Functional, "Max");
  EXPECT_EQ(L.Pages[0]->Unit, 3);
  ASSERT_TRUE(L.SaveToFile((Temp.Path / "u.var").string()));
  EXPECT_EQ(ReadWholeFile(Temp.Path / "u.var"), Text);

  fs::create_directory(Temp.Path / "d");
  EXPECT_FALSE(L.SaveToFile((Temp.Path / "d").string()));
  EXPECT_FALSE(L.SaveToFile((Temp.Path / "no" / "x.var").string()));
  EXPECT_TRUE(fs::is_directory(Temp.Path / "d"));
}

// An empty list records nothing; a list named with two dots records beside
// it under its last extension replaced; 3 variables × 100 points give 1600
// bytes of rows during the run and of columns after it.
TEST_F(VariableLists, Recording) {
  TVariableList Empty;
  Empty.SetFileName((Temp.Path / "e.var").string());
  EXPECT_TRUE(Empty.BeginRecording(false));
  Empty.WriteRecord(0);
  Empty.EndRecording();
  EXPECT_EQ(Empty.ListKind, lkOther);
  EXPECT_TRUE(fs::is_empty(Temp.Path));

  TVariableList L;
  Fill(L, {"a", "b", "c"});
  L.SetFileName((Temp.Path / "run.1.var").string());
  ASSERT_TRUE(L.BeginRecording(false));
  EXPECT_EQ(L.ListKind, lkRecording);
  EXPECT_TRUE(L.ReadOnly);
  std::vector<float> Expected(400);
  for (int K = 0; K < 100; ++K) {
    Values["a"] = K * 0.5;
    Values["b"] = -K;
    Values["c"] = 1.0 / 3.0 + K;
    L.WriteRecord(K * 0.01);
    Expected[size_t(K)] = float(K * 0.01);
    Expected[size_t(100 + K)] = float(K * 0.5);
    Expected[size_t(200 + K)] = float(-K);
    Expected[size_t(300 + K)] = float(1.0 / 3.0 + K);
  }
  std::fflush(nullptr);
  EXPECT_EQ(fs::file_size(Temp.Path / "run.1.igr"), 1600u);
  L.EndRecording();
  EXPECT_FALSE(fs::exists(Temp.Path / "run.1.igr"));
  const std::string Sgr = ReadWholeFile(Temp.Path / "run.1.sgr");
  ASSERT_EQ(Sgr.size(), 1600u);
  EXPECT_EQ(std::memcmp(Sgr.data(), Expected.data(), 1600), 0);
  // The .tgr names the columns.
  TVariableList R;
  ASSERT_TRUE(R.LoadFromFile((Temp.Path / "run.1.tgr").string()));
  EXPECT_EQ(R.IndexOfName("c"), 3);

  // Rows that cannot be created refuse the start with the file's name.
  TVariableList Bad;
  Fill(Bad, {"a"});
  Bad.SetFileName((Temp.Path / "no" / "x.var").string());
  Boxes();
  EXPECT_FALSE(Bad.BeginRecording(false));
  EXPECT_FALSE(Bad.RecordOk);
  const auto B = Boxes();
  ASSERT_EQ(B.size(), 1u);
  EXPECT_NE(B[0].find("x.tgr"), std::string::npos) << B[0];
}

// Rows that cannot be written raise the I/O failure at the latest when the
// rows are closed; the rows the file took become the columns all the same.
TEST_F(VariableLists, WriteFailureKeepsTheRowsWritten) {
  TVariableList L;
  Fill(L, {"a", "b", "c"});
  L.SetFileName((Temp.Path / "w.var").string());
  ASSERT_TRUE(L.BeginRecording(false));
  rlimit Old{};
  getrlimit(RLIMIT_FSIZE, &Old);
  const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit Small = Old;
  Small.rlim_cur = 1600;  // room for 100 rows
  setrlimit(RLIMIT_FSIZE, &Small);
  bool Raised = false;
  try {
    for (int32_t k = 0; k < 200; ++k) L.WriteRecord(k);
  } catch (const EInOutError&) {
    Raised = true;
  }
  try {
    L.EndRecording();
  } catch (const EInOutError&) {
    Raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldSignal);
  EXPECT_TRUE(Raised);
  EXPECT_FALSE(fs::exists(Temp.Path / "w.igr"));
  const std::string Sgr = ReadWholeFile(Temp.Path / "w.sgr");
  ASSERT_EQ(Sgr.size(), 1600u);
  float Last = 0;
  std::memcpy(&Last, Sgr.data() + 99 * 4, 4);
  EXPECT_EQ(Last, 99.0f);
}

// An interactive start over earlier results asks; No keeps them and refuses.
TEST_F(VariableLists, EarlierResultsAsked) {
  TVariableList L;
  Fill(L, {"a"});
  L.SetFileName((Temp.Path / "r.var").string());
  Write("r.sgr", "old!");
  EXPECT_FALSE(L.BeginRecording(true));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextResultsExist)});
  EXPECT_TRUE(fs::exists(Temp.Path / "r.sgr"));
  SetSilentAnswer(mrYes);
  EXPECT_TRUE(L.BeginRecording(true));
  EXPECT_FALSE(fs::exists(Temp.Path / "r.sgr"));
  L.EndRecording();  // no rows: no columns
  EXPECT_FALSE(fs::exists(Temp.Path / "r.sgr"));
  EXPECT_FALSE(fs::exists(Temp.Path / "r.igr"));
}

}  // namespace
