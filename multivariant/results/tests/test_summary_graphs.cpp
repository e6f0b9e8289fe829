// Summary graphs and surfaces of the pendulum project after a real run: the
// period of the recorded swing (a zero-crossing functional registered here)
// against the rod length lies on the exact period of the pendulum, and the
// surface over the length and the mass (an external condition bound to m)
// holds it in the text export and in the spreadsheet read back.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/LangTable.h"
#include "graphs/export/OfficeExport.h"
#include "multivariant/results/SummaryGraphs.h"
#include "multivariant/tests/PendulumProject.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// The rod lengths out of order; the masses of the condition.
const std::vector<double> Lengths{2, 0.5, 4, 1, 3};
const double Masses[2] = {2, 6};

class SummaryGraphs : public ProjectRunTest {
 protected:
  void SetUp() override {
    ProjectRunTest::SetUp();
    RegisterPendulumPeriod();
    OfficeExportOptions().TemporaryFolder = Root.string();
    P = RunLengthMassProject(Lengths);
    ASSERT_FALSE(HasFailure());
    TFamily& F = P->Families(0);
    // l = 3 with the mass 6 is no longer computed.
    TResultNode* N = F.FindResultNode({4, 1});
    ASSERT_TRUE(N && N->Computed);
    N->DeleteResults();
    Settings.Functional = "period";
  }
  void TearDown() override {
    OfficeExportOptions() = TOfficeExportOptions();
    ProjectRunTest::TearDown();
  }
  std::unique_ptr<TMultiVariantCalculation> P;
  TSummarySettings Settings;
};

TEST_F(SummaryGraphs, PeriodAgainstTheRodLengthLiesOnTheExactCurve) {
  TFamily& F = P->Families(0);
  const std::vector<TSummaryAxis> Axes = SummaryAxes(F);
  ASSERT_EQ(Axes.size(), 2u);
  EXPECT_EQ(AxisName(F, Axes[0]), "l");
  EXPECT_EQ(AxisName(F, Axes[1]), "mass");
  EXPECT_EQ(AxisValues(F, Axes[0]), Lengths);
  EXPECT_EQ(AxisValueText(F, Axes[1], 1), "mass=6");
  EXPECT_EQ(AscendingOrder(Lengths), (std::vector<int32_t>{1, 3, 0, 4, 2}));

  // One curve per mass: every computed point on T(l, m); the point of the
  // deleted experiment is missing, not 0.
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    TGraphColumn C;
    C.Name = "phi";
    C.ConditionRow = {k};
    ComputeGraphColumn(F, Axes[0], Settings, C);
    ASSERT_EQ(C.Values.size(), Lengths.size());
    for (size_t i = 0; i < Lengths.size(); ++i) {
      if (k == 1 && i == 4) {
        EXPECT_FALSE(C.Values[i]);
        continue;
      }
      ASSERT_TRUE(C.Values[i]) << Lengths[i];
      EXPECT_NEAR(*C.Values[i], ExactPeriod(Lengths[i], Masses[k]), 1e-4) << Lengths[i];
    }
    std::vector<float> X, Y;
    GraphColumnPoints(Lengths, C, X, Y);
    ASSERT_EQ(X.size(), k == 0 ? 5u : 4u);
    for (size_t i = 1; i < X.size(); ++i) EXPECT_LT(X[i - 1], X[i]);
    for (size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(Y[i], ExactPeriod(X[i], Masses[k]), 1e-4);
  }
  // Against the mass at l = 0.5 (level value 1), in milli: two points.
  TGraphColumn C;
  C.Name = "phi";
  C.RestRow = {1};
  Settings.Unit = 3;
  ComputeGraphColumn(F, Axes[1], Settings, C);
  ASSERT_EQ(C.Values.size(), 2u);
  for (int32_t k = 0; k < 2; ++k) {
    ASSERT_TRUE(C.Values[size_t(k)]);
    EXPECT_NEAR(*C.Values[size_t(k)], 1000 * ExactPeriod(0.5, Masses[k]), 0.1);
  }
  // A variable the list lacks and a functional that does not apply: no
  // points at all.
  C.Name = "nothing";
  ComputeGraphColumn(F, Axes[1], Settings, C);
  EXPECT_FALSE(C.Values[0] || C.Values[1]);
}

// The cells of the first sheet of an .xlsx: reference -> text (shared
// strings resolved).
std::map<std::string, std::string> SheetCells(const fs::path& File) {
  auto Member = [&](const std::string& Name) {
    const TProcessResult R = RunAndCapture("unzip", {"-p", File.string(), Name});
    EXPECT_TRUE(R.Ok()) << Name;
    return R.Output;
  };
  std::vector<std::string> Shared;
  QXmlStreamReader S(QString::fromStdString(Member("xl/sharedStrings.xml")));
  while (!S.atEnd())
    if (S.readNext() == QXmlStreamReader::StartElement && S.name() == u"t")
      Shared.push_back(S.readElementText().toStdString());
  std::map<std::string, std::string> Cells;
  QXmlStreamReader X(QString::fromStdString(Member("xl/worksheets/sheet1.xml")));
  std::string Ref, Type;
  while (!X.atEnd()) {
    if (X.readNext() != QXmlStreamReader::StartElement) continue;
    if (X.name() == u"c") {
      Ref = X.attributes().value("r").toString().toStdString();
      Type = X.attributes().value("t").toString().toStdString();
    } else if (X.name() == u"v") {
      const std::string V = X.readElementText().toStdString();
      Cells[Ref] = Type == "s" ? Shared.at(std::stoul(V)) : V;
    }
  }
  return Cells;
}

TEST_F(SummaryGraphs, SurfaceOverLengthAndMassInTextAndSpreadsheet) {
  TFamily& F = P->Families(0);
  TSurfaceRequest R;
  R.Axis1 = {1, 0};
  R.Axis2 = {2, 0};
  R.Variable = "phi";
  R.PickedText = "phi";
  R.Settings = Settings;
  TExportSurfaceStyle Style;  // automatic format, table, with comments
  const TSurface S = BuildSurface(F, R, Style);
  ASSERT_EQ(S.Matrix.size(), 3u);
  ASSERT_EQ(S.Matrix[0].size(), 6u);
  EXPECT_EQ(S.ValueTitle, "period(phi)");
  EXPECT_EQ(S.Name1, "l");
  EXPECT_EQ(S.Name2, "mass");
  EXPECT_EQ(S.Header[0], LoadString(20370) + " phi");
  EXPECT_EQ(S.Header[4], LoadString(20361) + "1: l " + LoadString(20362));
  EXPECT_FALSE(S.Computed[1][4]);

  // The text table: the lengths in the first line, a line per mass.
  const std::vector<std::string> Lines = FormatSurface(S, true, Style);
  ASSERT_EQ(Lines.size(), S.Header.size() + 3);
  EXPECT_EQ(std::vector<std::string>(Lines.begin(), Lines.begin() + long(S.Header.size())),
            S.Header);
  auto Numbers = [](const std::string& L) {
    std::istringstream In(L);
    std::vector<double> V;
    double x;
    while (In >> x) V.push_back(x);
    return V;
  };
  EXPECT_EQ(Numbers(Lines[S.Header.size()]), Lengths);
  for (int32_t k = 0; k < 2; ++k) {
    const std::vector<double> Row = Numbers(Lines[S.Header.size() + 1 + size_t(k)]);
    ASSERT_EQ(Row.size(), k == 0 ? 6u : 5u);  // the missing point is an empty field
    EXPECT_EQ(Row[0], Masses[k]);
    for (size_t i = 0; i + 1 < Row.size(); ++i)
      EXPECT_NEAR(Row[i + 1], ExactPeriod(Lengths[i], Masses[k]), 1e-4) << k << " " << i;
  }
  // Written through a temporary file, read back byte for byte.
  const fs::path Txt = Root / "surface.txt";
  ASSERT_TRUE(WriteLinesFile(Txt, Lines));
  std::string Expected;
  for (const std::string& L : Lines) Expected += L + "\r\n";
  EXPECT_EQ(ReadAll(Txt), Expected);
  // A file that cannot be written: reported with its path.
  MessageLog->clear();
  EXPECT_FALSE(WriteLinesFile(Root / "no such folder" / "s.txt", Lines));
  EXPECT_NE(Log().find((Root / "no such folder").string()), std::string::npos) << Log();
  MessageLog->clear();

  // The list of points: parameter 2 runs fastest, the titles first.
  Style.ExportMode = 1;
  const std::vector<std::string> List = FormatSurface(S, false, Style);
  ASSERT_EQ(List.size(), 11u);
  EXPECT_EQ(Numbers(List[0]).size(), 0u);
  EXPECT_NE(List[0].find("period(phi)"), std::string::npos);
  EXPECT_EQ(Numbers(List[1])[1], 2);
  EXPECT_EQ(Numbers(List[2])[1], 6);
  EXPECT_EQ(Numbers(List[3])[0], 0.5);
  EXPECT_EQ(Numbers(List[10]).size(), 2u);

  // The spreadsheet: header lines in column A, the matrix below, text 20400
  // where there is no value.
  const fs::path X = ExportSurfaceToExcel(S);
  ASSERT_FALSE(X.empty());
  const auto Cells = SheetCells(X);
  const int Top = int(S.Header.size()) + 2;
  EXPECT_EQ(Cells.at("A1"), S.Header[0]);
  const std::string Cols = "BCDEF";
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::stod(Cells.at(Cols[i] + std::to_string(Top))), float(Lengths[i]));
    for (int32_t k = 0; k < 2; ++k) {
      const std::string Ref = Cols[i] + std::to_string(Top + 1 + k);
      if (k == 1 && i == 4) {
        EXPECT_EQ(Cells.at(Ref), LoadString(20400));
        continue;
      }
      EXPECT_NEAR(std::stod(Cells.at(Ref)), ExactPeriod(Lengths[i], Masses[k]), 1e-4) << Ref;
    }
  }
  EXPECT_EQ(std::stod(Cells.at("A" + std::to_string(Top + 2))), 6);
  const TProcessResult Chart = RunAndCapture("unzip", {"-l", X.string(), "xl/charts/chart1.xml"});
  EXPECT_TRUE(Chart.Ok());
}

// Numbers padded to their field: fixed notation below six integer digits,
// general or rounded above.
TEST(SurfaceText, FormatNumberPaddedAndPadText) {
  struct TCase {
    int32_t W, G, D;
    double X;
    int32_t Field, A;
    const char* Text;
  } Cases[] = {
      {5, 1, 3, 2.00712, 8, 4, "   2.007"},       // right-aligned
      {5, 1, 3, 2.00712, 8, 3, "2.007   "},       // left-aligned
      {5, 1, 3, 2.00712, 8, 0, "2.007"},          // not padded
      {2, -2, 2, 0.002, 2, 4, "0.00"},            // two digits of precision
      {2, -2, 2, 0.01, 6, 4, "  0.01"},           //
      {2, 0, 2, 1.26, 0, 4, "1.30"},              // two significant digits
      {8, 6, 2, 1234567.891, 0, 4, "1.23457E6"},  // general, 6 digits
      {8, 6, 0, 2500000.5, 10, 4, "   2500000"},  // rounded
      {8, 6, 0, 2.5, 0, 4, "2"},                  // halves to even
      {8, 6, 0, 3.5, 0, 4, "4"},
      {3, 1, 1, NAN, 4, 4, ""},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(FormatNumberPadded(C.W, C.G, C.D, C.X, C.Field, C.A), C.Text) << C.X;
  EXPECT_EQ(PadText("ab", 4, 4), "  ab");
  EXPECT_EQ(PadText("ab", 4, 3), "ab  ");
  EXPECT_EQ(PadText("abcdef", 4, 4), "abcdef");
}

// The text layouts of a surface written by hand: the axes' widths from
// their first and last values (0.002 .. 0.01: two decimals, width 2; 10 ..
// 1000: no decimals, width 5), the values with six digits, the missing
// point an empty field; the manual format with its separator.
TEST(SurfaceText, TableAndListLayouts) {
  TSurface S;
  S.Matrix = {{0, 0.002f, 0.01f}, {10, 1.5f, 2.25f}, {1000, 3, 0}};
  S.Computed = {{true, true}, {true, false}};
  S.Header = {"header"};
  S.Name1 = "l";
  S.Name2 = "m";
  S.ValueTitle = "period(phi)";
  TExportSurfaceStyle Auto;
  Auto.AddComments = false;
  EXPECT_EQ(FormatSurface(S, true, Auto),
            (std::vector<std::string>{"          0.00     0.01", "10     1.50000  2.25000",
                                      "1000   3.00000         "}));
  Auto.AddComments = true;
  Auto.ExportMode = 1;
  EXPECT_EQ(FormatSurface(S, false, Auto),
            (std::vector<std::string>{" l     m period(phi)", "0.00    10     1.50000",
                                      "0.00  1000     3.00000", "0.01    10     2.25000",
                                      "0.01  1000            "}));
  TExportSurfaceStyle Manual;
  Manual.AutoDigitFormat = false;
  Manual.Separator = ";";
  Manual.Format = 2;
  Manual.Digits = 3;
  EXPECT_EQ(FormatSurface(S, true, Manual),
            (std::vector<std::string>{"header", ";0.002;0.010", "10.000;1.500;2.250",
                                      "1000.000;3.000;"}));
  Manual.ExportMode = 1;
  Manual.AddComments = false;
  EXPECT_EQ(FormatSurface(S, true, Manual),
            (std::vector<std::string>{"0.002;10.000;1.500", "0.002;1000.000;3.000",
                                      "0.010;10.000;2.250", "0.010;1000.000;"}));
}

}  // namespace
