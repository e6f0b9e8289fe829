// Templates of summary tables: written and read back unchanged, a variable
// the family lacks kept as a marked column, and a damaged template that
// leaves the tables as they were.
#include <gtest/gtest.h>

#include <chrono>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/results/SummaryTemplates.h"
#include "multivariant/tests/MultivariantTestSupport.h"

namespace {

class SummaryTemplates : public TFolderBatchTest {
 protected:
  void SetUp() override {
    TFolderBatchTest::SetUp();
    for (int i = 0; i < 2; ++i) {
      TFamily* F = P.AddFamily();
      F->Name = "f" + std::to_string(i);
      ASSERT_TRUE(F->Variables.LoadFromFile(
          (std::filesystem::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var").string()));
    }
  }
  TMultiVariantCalculation P;
};

TEST_F(SummaryTemplates, RoundTripAndMissingVariable) {
  ASSERT_GE(P.Families(0).Variables.Pages.size(), 1u);
  ASSERT_GE(P.Families(0).Variables.Count(), 2) << Log();
  TSummaryTables Tables;
  auto T = std::make_unique<TSummaryTableData>();
  T->Name = "Angles";
  SetSummaryTableFamily(*T, P, 1);
  T->AbscissaName = "omega";
  T->Variants = {1, 0, 1, 1};
  T->Variables = {"phi", "x"};
  T->UseInterval = true;
  T->IntervalMin = 0.25;
  T->IntervalMax = 1.0 / 3;
  T->Pages[0]->Functional = "max";
  T->Pages[0]->Unit = 3;
  Tables.push_back(std::move(T));
  auto U = std::make_unique<TSummaryTableData>();
  U->Name = "Plain";
  SetSummaryTableFamily(*U, P, 0);
  U->Variants = {0, 0, 0, 0};
  Tables.push_back(std::move(U));
  TStrings Lines;
  WriteSummaryTemplate(Tables, Lines);
  EXPECT_EQ(Lines[0], "with table;");
  EXPECT_EQ(Lines[3], "  abscissa=\"omega\";");
  EXPECT_EQ(Lines[4], "  variants={0,2,3};");
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "  interval_max=0.333333;"), Lines.end());
  EXPECT_EQ(Lines.back(), "with end");

  TSummaryTables Back;
  ASSERT_TRUE(ReadSummaryTemplate(Lines, P, 4, Back));
  ASSERT_EQ(Back.size(), 2u);
  EXPECT_EQ(Back[0]->Family, 1);
  EXPECT_EQ(Back[0]->Pages[0]->Functional, "max");
  EXPECT_EQ(Back[0]->Pages[0]->Unit, 3);
  EXPECT_EQ(Back[1]->AbscissaName, "t");
  TStrings Again;
  WriteSummaryTemplate(Back, Again);
  EXPECT_EQ(Again, Lines);
  EXPECT_TRUE(MessageLog->empty()) << Log();

  // A family beyond the project's: the last; an abscissa or a variable the
  // family lacks: time, and a marked column; TRUE is not true.
  const TStrings Odd{"with table;",    "  family=7;",      "  abscissa=\"nothing\";",
                     "  var=\"psi\";", "  interval=TRUE;", "with end"};
  ASSERT_TRUE(ReadSummaryTemplate(Odd, P, 0, Back));
  ASSERT_EQ(Back.size(), 1u);
  EXPECT_EQ(Back[0]->Family, 1);
  EXPECT_EQ(Back[0]->AbscissaName, "t");
  EXPECT_FALSE(Back[0]->UseInterval);
  EXPECT_EQ(Back[0]->Variables, std::vector<std::string>{"\"psi\": " + LoadString(110)});
}

// A damaged template: an unknown key, a bad number, a statement outside a
// block, another block: the error box, the tables stay.
TEST_F(SummaryTemplates, DamagedTemplateKeepsTheTables) {
  TSummaryTables Tables;
  Tables.push_back(std::make_unique<TSummaryTableData>());
  Tables[0]->Name = "Mine";
  TSummaryTableData* Old = Tables[0].get();
  const std::vector<TStrings> Damaged{
      {"with table;", "  name=\"A\";", "  colour=red;", "with end"},
      {"with table;", "  name=\"A\";", "with table;", "  interval_min=x;", "with end"},
      {"  name=\"A\";", "with end"},
      {"with table;", "  name=\"A\";", "with grvar;", "  name=b;", "with end"},
  };
  for (const TStrings& D : Damaged) {
    EXPECT_FALSE(ReadSummaryTemplate(D, P, 2, Tables)) << D[2];
    ASSERT_EQ(Tables.size(), 1u);
    EXPECT_EQ(Tables[0].get(), Old);
    // The line's error: one message naming it.
    ASSERT_EQ(MessageLog->size(), 1u) << D[2] << Log();
    EXPECT_NE(MessageLog->front().find(LoadString(347)), std::string::npos) << Log();
    MessageLog->clear();
  }
}

// Graph templates: the parameter and every column's rows, hint and
// description written and read back line for line; a column of a variable
// the family lacks marked; damaged templates keep the tables.
TEST_F(SummaryTemplates, GraphTemplateRoundTripAndDamage) {
  TGraphTables Tables(2);
  Tables[0].Name = "Periods";
  Tables[0].Family = 1;
  Tables[0].Parameter = 1;
  Tables[0].UseInterval = true;
  Tables[0].IntervalMin = 0.5;
  Tables[0].IntervalMax = 8;
  Tables[0].Page.Functional = "period";
  Tables[0].Page.Unit = 3;
  Tables[0].Columns = {{"phi", {2}, {0}, "mass=2", "[period against l: mass=2]"},
                       {"omega", {0, 1}, {1, 3}, "l=2 ; mass=6", "[x]"}};
  Tables[1].Name = "Empty";
  Tables[1].Family = 0;
  TStrings Lines;
  WriteGraphTemplate(Tables, Lines);
  const TStrings Head{"with table;",     "  name=\"Periods\";", "  family=1;",
                      "  abscissa=t;",   "  parameter=1;",      "  var=\"phi\";",
                      "  parindex={2};", "  ecindex={0};",      "  hint=\"mass=2\";"};
  EXPECT_EQ(TStrings(Lines.begin(), Lines.begin() + long(Head.size())), Head);
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "  parindex={0,1};"), Lines.end());
  EXPECT_EQ(Lines.back(), "with end");

  TGraphTables Back;
  ASSERT_TRUE(ReadGraphTemplate(Lines, P, Back));
  ASSERT_EQ(Back.size(), 2u);
  EXPECT_EQ(Back[0].Parameter, 1);
  EXPECT_EQ(Back[0].Page.Functional, "period");
  ASSERT_EQ(Back[0].Columns.size(), 2u);
  EXPECT_EQ(Back[0].Columns[1].ConditionRow, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(Back[0].Columns[1].Hint, "l=2 ; mass=6");
  TStrings Again;
  WriteGraphTemplate(Back, Again);
  EXPECT_EQ(Again, Lines);
  EXPECT_TRUE(MessageLog->empty()) << Log();

  const TStrings Missing{"with table;", "  family=0;", "  var=\"psi\";", "  parindex={};",
                         "with end"};
  ASSERT_TRUE(ReadGraphTemplate(Missing, P, Back));
  ASSERT_EQ(Back.size(), 1u);
  ASSERT_EQ(Back[0].Columns.size(), 1u);
  EXPECT_EQ(Back[0].Columns[0].Name, "\"psi\": " + LoadString(110));
  EXPECT_TRUE(Back[0].Columns[0].RestRow.empty());

  const std::vector<TStrings> Damaged{
      {"with table;", "  name=\"A\";", "  colour=red;", "with end"},
      {"with table;", "  parameter=x;", "with end"},
      {"with table;", "  var=\"phi\";", "  parindex={1,a};", "with end"},
      {"with table;", "  hint=\"before any column\";", "with end"},
      {"  name=\"A\";", "with end"},
  };
  for (const TStrings& D : Damaged) {
    EXPECT_FALSE(ReadGraphTemplate(D, P, Back)) << D[1];
    ASSERT_EQ(Back.size(), 1u);
    EXPECT_EQ(Back[0].Columns[0].Name, "\"psi\": " + LoadString(110));
    ASSERT_EQ(MessageLog->size(), 1u) << D[1] << Log();
    EXPECT_NE(MessageLog->front().find(LoadString(347)), std::string::npos) << Log();
    MessageLog->clear();
  }
}

// Every count and index of both templates fed with 0, -1, NaN, 1e9, 2^31 and -1e9:
// each reading ends at once; a bad number is the line error, a family out
// of the project's range is its last one or none, the other indices are
// kept as read (their users look them up within range).
TEST_F(SummaryTemplates, HostileNumbersEndAtOnce) {
  const char* Values[] = {"0", "-1", "NaN", "1000000000", "2147483648", "-1000000000"};
  const bool Number[] = {true, true, false, true, false, true};
  const int32_t Family[] = {0, -1, 0, 1, 0, -1};
  const char* Keys[] = {"family", "variants", "parameter", "parindex", "ecindex"};
  for (const char* Key : Keys)
    for (size_t I = 0; I < std::size(Values); ++I) {
      const std::string K = Key, V = Values[I];
      SCOPED_TRACE(K + "=" + V);
      const bool List = K == "variants" || K == "parindex" || K == "ecindex";
      const std::string Line = "  " + K + "=" + (List ? "{" + V + "}" : V) + ";";
      const auto Start = std::chrono::steady_clock::now();
      if (K != "parameter" && K != "parindex" && K != "ecindex") {
        TSummaryTables Tables;
        MessageLog->clear();
        const bool Ok = ReadSummaryTemplate({"with table;", Line, "with end"}, P, 3, Tables);
        EXPECT_EQ(Ok, Number[I]);
        if (Ok && K == "family") {
          EXPECT_EQ(Tables[0]->Family, Family[I]);
        }
        if (Ok && K == "variants") {
          EXPECT_EQ(Tables[0]->Variants, (std::vector<int32_t>{V == "0" ? 1 : 0, 0, 0}));
        }
      }
      if (K != "variants") {
        TGraphTables Tables;
        const std::string Column = List ? "  var=\"phi\";" : "  name=\"g\";";
        MessageLog->clear();
        const bool Ok = ReadGraphTemplate({"with table;", Column, Line, "with end"}, P, Tables);
        EXPECT_EQ(Ok, Number[I]);
        if (Ok && K == "family") {
          EXPECT_EQ(Tables[0].Family, Family[I]);
        }
        if (Ok && K == "parameter") {
          EXPECT_EQ(std::to_string(Tables[0].Parameter), V);
        }
        if (Ok && List) {
          const TIntRow& Row =
              K == "parindex" ? Tables[0].Columns[0].RestRow : Tables[0].Columns[0].ConditionRow;
          EXPECT_EQ(Row, TIntRow{std::stoi(V)});
        }
      }
      if (!Number[I]) {
        EXPECT_NE(Log().find(Line.substr(2, Line.size() - 3)), std::string::npos) << Log();
      }
      EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    }
}

}  // namespace
