// Templates of summary tables: written and read back unchanged, a variable
// the family lacks kept as a marked column, and a damaged template that
// leaves the tables as they were.
#include <gtest/gtest.h>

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

}  // namespace
