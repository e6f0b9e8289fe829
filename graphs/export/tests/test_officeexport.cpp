/*
 * Runs the exports for real and checks the files they leave: workbooks are unpacked and their
 * sheet, style and chart parts read back, table documents are searched as text. The fixture builds
 * series in its own arrays, answers the limit question with a preset value and records what was
 * asked, while the base fixture collects the opened paths and the silenced boxes. A test sets
 * options and Answer first, then exports, then compares cells and chart ranges, which must agree
 * with each other. The failure cases also check that no stray file stays in the folder and that
 * nothing was opened.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <QXmlStreamReader>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "graphs/export/OfficeExport.h"
#include "graphs/export/tests/ExportTestFixture.h"
#include "platform/Messages.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// Advances by one character after a hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int CountOf(const std::string& Text, const std::string& What) {
  int N = 0;
  for (size_t p = Text.find(What); p != std::string::npos; p = Text.find(What, p + 1)) ++N;
  return N;
}

// The ranges of the series of a chart part: (categories, values).
std::vector<std::pair<std::string, std::string>> SeriesRanges(const std::string& ChartXml) {
  // Where remembers the last enclosing element of interest, so that an f element, which holds only
  // a range, can be assigned to categories or values of the newest series.
  std::vector<std::pair<std::string, std::string>> R;
  QXmlStreamReader X(QString::fromStdString(ChartXml));
  std::string Where;
  while (!X.atEnd()) {
    X.readNext();
    if (!X.isStartElement()) continue;
    if (X.name() == u"ser") R.emplace_back();
    if (X.name() == u"xVal" || X.name() == u"cat") Where = "x";
    if (X.name() == u"yVal" || X.name() == u"val") Where = "y";
    // A reference inside a name or title must not overwrite a range, so tx switches Where to a
    // value that neither assignment below accepts.
    if (X.name() == u"tx") Where = "name";
    // An f element before the first ser has no entry to go to; back() on the empty vector would be
    // undefined.
    if (X.name() == u"f" && !R.empty()) {
      std::string F = X.readElementText().toStdString();
      if (Where == "x") R.back().first = F;
      if (Where == "y") R.back().second = F;
    }
  }
  return R;
}

// Adds a scripted limit question to the base fixture. Answer is read when the question is asked,
// so a test may change it between exports, while Questions keeps growing until the test clears it.
class OfficeExport : public TExportTest {
 protected:
  void SetUp() override {
    TExportTest::SetUp();
    SetExcelLimitQuery([this](const std::string& Msg, bool ThinOut) {
      Questions.push_back({Msg, ThinOut});
      return Answer;
    });
  }
  // Counts whatever lies directly in Dir, including temporary files, so a leftover from a failed
  // or cancelled export shows up.
  size_t FilesInDir() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
  }
  // Series i: X = k / 1000, Y = i + k / 7 (singles).
  void MakeSeries(int Count, size_t Values) {
    // The outer vector gets its full size before any address is taken, because Chart stores
    // pointers to its elements and growing it later would invalidate them. Two series need four
    // arrays; series 1 uses Arrays[2] and Arrays[3]. A new call makes the records of the previous
    // one useless, hence the clear() of Chart.
    Arrays.assign(static_cast<size_t>(2 * Count), {});
    Chart.clear();
    for (int i = 0; i < Count; ++i) {
      auto& X = Arrays[size_t(2 * i)];
      auto& Y = Arrays[size_t(2 * i + 1)];
      for (size_t k = 0; k < Values; ++k) {
        X.push_back(float(k) / 1000.0f);
        Y.push_back(float(i) + float(k) / 7.0f);
      }
      std::string Series = "series ";
      Series += std::to_string(i);
      Chart.push_back({&X, &Y, "t, s", 'y' + std::to_string(i), Series});
    }
  }
  // Converts the cell text back to float so that tests can compare exactly; this holds only if the
  // sheet carries enough digits to restore a single. A missing cell is reported and gives -1e30, a
  // value the test data doesn't contain.
  static float Single(const TCells& C, const std::string& Ref) {
    auto It = C.find(Ref);
    EXPECT_NE(It, C.end()) << Ref;
    return It == C.end() ? -1e30f : float(std::stod(It->second.Text));
  }

  std::vector<std::pair<std::string, bool>> Questions;
  // Thinning is the default answer; tests that want cutting or cancelling set it before the
  // export.
  int32_t Answer = mrOk;
  std::vector<TSingleArray> Arrays;
  TVXChartArray Chart;
};

TEST_F(OfficeExport, ChartSheetAndScatterChart) {
  MakeSeries(2, 5);
  TSingleArray X1{0.5f}, Y1{2.25f};  // one value: on the sheet, not in the chart
  Chart.push_back({&X1, &Y1, "x", "single", "one"});
  OfficeExportOptions().xlsTitle = true;
  const fs::path F = ChartToExcel(Chart, "Run 1");
  ASSERT_FALSE(F.empty());
  EXPECT_EQ(F.parent_path(), Dir);
  EXPECT_EQ(F.extension(), ".xlsx");
  // The hook must have received exactly one file, the same path that was returned.
  ASSERT_EQ(Opened, std::vector<fs::path>{F});
  EXPECT_TRUE(Questions.empty());

  const TCells C = ReadCells(F);
  EXPECT_EQ(C.at("A1").Text, "t, s");
  EXPECT_EQ(C.at("B1").Text, "y0");
  EXPECT_EQ(C.at("D1").Text, "y1");
  EXPECT_EQ(C.at("F1").Text, "single");
  for (int k = 0; k < 5; ++k) {
    // Row 1 holds the titles, so value k is in row k + 2: the five values fill rows 2 to 6, and A7
    // must be absent.
    const std::string Row = std::to_string(k + 2);
    EXPECT_EQ(Single(C, "A" + Row), float(k) / 1000.0f);
    EXPECT_EQ(Single(C, "D" + Row), 1.0f + float(k) / 7.0f);
  }
  EXPECT_EQ(C.count("A7"), 0u);
  EXPECT_EQ(Single(C, "E2"), 0.5f);
  EXPECT_EQ(Single(C, "F2"), 2.25f);
  // The titles are bold, right-aligned, at the bottom: their cell format.
  const std::string Styles = Unzip(F, "xl/styles.xml");
  // The style of a cell is an index into the cellXfs list of the styles part; 0 is the default
  // format, which the value cells keep.
  const int S = C.at("A1").Style;
  EXPECT_GT(S, 0);
  EXPECT_EQ(C.at("D1").Style, S);
  EXPECT_EQ(C.at("A2").Style, 0);
  const size_t Xfs = Styles.find("<cellXfs");
  size_t P = Xfs;
  // Steps to entry S of the list. The search starts at cellXfs because the styles part has xf
  // entries in other lists as well, and P + 1 moves past the previous hit. For S = 1 it runs twice
  // and stops at the second entry.
  for (int i = 0; i <= S; ++i) P = Styles.find("<xf ", P + 1);
  const std::string Xf = Styles.substr(P, Styles.find("</xf>", P) - P);
  EXPECT_NE(Xf.find("horizontal=\"right\""), std::string::npos) << Xf;
  EXPECT_NE(Xf.find("fontId=\"1\""), std::string::npos) << Xf;
  EXPECT_NE(Styles.find("<b/>"), std::string::npos);

  const std::string ChartXml = Unzip(F, "xl/charts/chart1.xml");
  EXPECT_NE(ChartXml.find("<c:scatterChart>"), std::string::npos);
  EXPECT_NE(ChartXml.find("<c:scatterStyle val=\"lineMarker\"/>"), std::string::npos);
  const auto Ser = SeriesRanges(ChartXml);
  // Three records went in, but the one with a single value gives no line and is left out of the
  // chart.
  ASSERT_EQ(Ser.size(), 2u);
  EXPECT_EQ(Ser[0],
            std::make_pair(std::string("Sheet1!$A$2:$A$6"), std::string("Sheet1!$B$2:$B$6")));
  EXPECT_EQ(Ser[1],
            std::make_pair(std::string("Sheet1!$C$2:$C$6"), std::string("Sheet1!$D$2:$D$6")));
  EXPECT_NE(ChartXml.find("series 0"), std::string::npos);
  EXPECT_NE(ChartXml.find("series 1"), std::string::npos);
  EXPECT_NE(ChartXml.find("Run 1"), std::string::npos);
  EXPECT_NE(ChartXml.find("<c:legend>"), std::string::npos);

  // A reviewer's copy of a small chart workbook.
  fs::create_directories(fs::path(VX_BUILD_ROOT) / "export");
  // Without overwrite_existing a second run in the same build folder would fail, since the copy is
  // already there.
  fs::copy_file(F, fs::path(VX_BUILD_ROOT) / "export" / "chart.xlsx",
                fs::copy_options::overwrite_existing);
}

TEST_F(OfficeExport, ValuesThatAreNotNumbersStayEmpty) {
  // A diverged run: NaN and infinite values must not damage the workbook.
  TSingleArray X{0, 1, 2, 3}, Y{1, std::nanf(""), HUGE_VALF, -HUGE_VALF};
  std::string Long;
  for (int i = 0; i < 100; ++i) Long += "\u0439\u0439\u0439";  // 600 bytes
  Chart = {{&X, &Y, "x", Long, "s"}};
  const fs::path F = ChartToExcel(Chart, "");
  ASSERT_FALSE(F.empty());
  const std::string Xml = Unzip(F, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(Xml.find("NAN"), std::string::npos);
  EXPECT_EQ(Xml.find("INF"), std::string::npos);
  const TCells C = ReadCells(F);
  EXPECT_EQ(Single(C, "B2"), 1.0f);
  // X stays on the sheet in these rows, only the Y cell is left out, so the rows below don't move
  // up: A5 still holds the fourth X value.
  EXPECT_EQ(C.count("B3") + C.count("B4") + C.count("B5"), 0u);
  EXPECT_EQ(Single(C, "A5"), 3.0f);
  // The title is cut to 255 bytes at a character boundary.
  EXPECT_EQ(C.at("B1").Text, Long.substr(0, 254));
}

TEST_F(OfficeExport, TitleAndLegendFollowTheOptions) {
  MakeSeries(1, 3);
  OfficeExportOptions().xlsTitle = false;
  OfficeExportOptions().xlsLegend = false;
  const std::string ChartXml = Unzip(ChartToExcel(Chart, "Hidden title"), "xl/charts/chart1.xml");
  EXPECT_EQ(ChartXml.find("Hidden title"), std::string::npos);
  // Leaving out the title is not enough: a spreadsheet may put the series name above a chart with
  // a single series unless this flag is set.
  EXPECT_NE(ChartXml.find("<c:autoTitleDeleted val=\"1\"/>"), std::string::npos);
  EXPECT_EQ(ChartXml.find("<c:legend>"), std::string::npos);
}

TEST_F(OfficeExport, RowsOfLongSeries) {
  // Rows is the expected number of value rows and LastIndex the source index of the value in the
  // last of them. When thinned by 4, 25000 rows end at index 4 * 24999 = 99996. When cut, index
  // 31990 is still included, which gives 31991 rows.
  struct TCase {
    size_t Values;
    int32_t Answer;
    int Questions;
    size_t Rows;
    size_t LastIndex;
  } Cases[] = {
      {100000, mrOk, 1, 25000, 99996},   // thinned: every fourth value
      {100000, mrYes, 1, 31991, 31990},  // cut: the first 31991 values
      {31990, mrOk, 0, 31990, 31989},    // within the limit: whole, no question
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Values);
    // The fixture lives through the whole loop, so the questions of the previous case would
    // otherwise be counted again.
    Questions.clear();
    Answer = T.Answer;
    MakeSeries(1, T.Values);
    const fs::path F = ChartToExcel(Chart, "");
    ASSERT_FALSE(F.empty());
    EXPECT_EQ(int(Questions.size()), T.Questions);
    if (T.Questions) {
      EXPECT_TRUE(Questions[0].second);
      // The text quotes 32000, not ExcelMaxValues (31990), so changing the constant does not
      // change this expectation.
      EXPECT_EQ(Questions[0].first, FormatText(LoadString(875), {LoadString(877), "32000"}));
    }
    const TCells C = ReadCells(F);
    const std::string Last = std::to_string(T.Rows + 1);
    // Two columns of values plus their two titles: 25000 rows give 50002 cells. A stray or missing
    // row changes the sum.
    EXPECT_EQ(C.size(), 2 * T.Rows + 2);
    EXPECT_EQ(Single(C, "A" + Last), float(T.LastIndex) / 1000.0f);
    EXPECT_EQ(Single(C, "B" + Last), float(T.LastIndex) / 7.0f);
    // B3 is the second value row, which shows the step: thinned by 4 it holds the value of index
    // 4, otherwise that of index 1.
    EXPECT_EQ(Single(C, "B3"), T.Rows == 25000 ? 4.0f / 7.0f : 1.0f / 7.0f);
    const auto Ser = SeriesRanges(Unzip(F, "xl/charts/chart1.xml"));
    ASSERT_EQ(Ser.size(), 1u);
    EXPECT_EQ(Ser[0].second, "Sheet1!$B$2:$B$" + Last);
  }
  EXPECT_EQ(ChartRowsOf(31991, true).Step, 2);
  // Last counts rows from 0, so 15994 means 15995 rows, and the last value taken has index 2 *
  // 15994 = 31988.
  EXPECT_EQ(ChartRowsOf(31991, true).Last, 15994);
  // A series without values gives Last = -1, which stands for no rows at all.
  EXPECT_EQ(ChartRowsOf(0, false).Last, -1);
}

TEST_F(OfficeExport, TooManySeriesAskOnceAndCutTo128) {
  MakeSeries(200, 3);
  Answer = mrYes;
  const fs::path F = ChartToExcel(Chart, "");
  ASSERT_FALSE(F.empty());
  ASSERT_EQ(Questions.size(), 1u);
  // Thinning drops values within a series and leaves the number of series as it is, so only
  // cutting is offered.
  EXPECT_FALSE(Questions[0].second);  // thinning cannot help here
  EXPECT_EQ(Questions[0].first, FormatText(LoadString(875), {LoadString(876), "128"}));
  const std::string ChartXml = Unzip(F, "xl/charts/chart1.xml");
  EXPECT_EQ(CountOf(ChartXml, "<c:ser>"), 128);
  const TCells C = ReadCells(F);
  EXPECT_EQ(C.at("IV1").Text, "y127");  // columns 255 and 256 (IU, IV) hold series 127
  EXPECT_EQ(C.count("IW1"), 0u);
}

TEST_F(OfficeExport, CancelledQuestionWritesNothing) {
  Answer = mrCancel;
  MakeSeries(200, 3);
  EXPECT_TRUE(ChartToExcel(Chart, "").empty());
  MakeSeries(2, 40000);
  EXPECT_TRUE(ChartToExcel(Chart, "").empty());
  // One question per export: the first is cancelled at the series limit, the second at its first
  // long series, so its other long series is never asked about.
  EXPECT_EQ(Questions.size(), 2u);
  EXPECT_EQ(FilesInDir(), 0u);
  EXPECT_TRUE(Opened.empty());
}

TEST_F(OfficeExport, EveryLongSeriesIsAskedUntilThinningIsChosen) {
  MakeSeries(3, 40000);
  Answer = mrYes;
  ASSERT_FALSE(ChartToExcel(Chart, "").empty());
  // Cutting settles only the series in question, so three long series ask three times.
  EXPECT_EQ(Questions.size(), 3u);
  // Without a question window (batch) the default button answers.
  SetExcelLimitQuery({});
  // With no query installed the default applies, and as thinning may be chosen here, the series
  // are thinned without any window.
  const fs::path F = ChartToExcel(Chart, "");
  ASSERT_FALSE(F.empty());
  const TCells C = ReadCells(F);
  // 40000 values at step 2 leave 20000 rows, and the title row moves the last one to row 20001.
  EXPECT_EQ(C.count("A20001"), 1u);  // thinned by 2: 20000 rows
  EXPECT_EQ(C.count("A20002"), 0u);
}

TEST_F(OfficeExport, TableDocument) {
  // The last row is one cell short and two cells contain markup characters, so padding and
  // escaping are both covered.
  const TStringTable T{{"Name", "Value"}, {"a<b", "1.5"}, {"c & d"}};
  const fs::path F = TableToWord(T, "Results");
  ASSERT_FALSE(F.empty());
  EXPECT_EQ(F.extension(), ".html");
  std::ifstream In(F);
  std::stringstream S;
  S << In.rdbuf();
  const std::string H = S.str();
  EXPECT_NE(H.find("<p align=\"right\">Results</p>"), std::string::npos);
  EXPECT_NE(H.find("<tr><th>Name</th><th>Value</th></tr>"), std::string::npos);
  EXPECT_NE(H.find("<tr><td>a&lt;b</td><td>1.5</td></tr>"), std::string::npos);
  EXPECT_NE(H.find("<tr><td>c &amp; d</td><td></td></tr>"), std::string::npos);
  EXPECT_NE(H.find("<table border=\"1\""), std::string::npos);

  // A list view: column captions, then each item with its sub-items.
  const fs::path L = ListViewToWord({"A", "B", "C"}, {{"i1", "s1"}, {"i2", "s2", "t2", "extra"}});
  std::ifstream In2(L);
  std::stringstream S2;
  S2 << In2.rdbuf();
  EXPECT_NE(S2.str().find("<p align=\"right\">Title</p>"), std::string::npos);
  EXPECT_NE(S2.str().find("<tr><td>i1</td><td>s1</td><td></td></tr>"), std::string::npos);
  // The captions set the width: with three columns the fourth text of this item is dropped, while
  // the first item gets an empty cell for its missing one.
  EXPECT_NE(S2.str().find("<tr><td>i2</td><td>s2</td><td>t2</td></tr>"), std::string::npos);
  EXPECT_EQ(Opened.size(), 2u);
  EXPECT_NE(L, F);
}

TEST_F(OfficeExport, EmptyTableWritesNothing) {
  // The first row sets the number of columns, so a table whose first row is empty counts as empty
  // even though a later row has text.
  for (const TStringTable& T : {TStringTable{}, TStringTable{{}, {"a"}}}) {
    EXPECT_TRUE(TableToWord(T, "x").empty());
    // Taking the messages also empties the log, which is why each pass finds exactly one box.
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, LoadString(206));
  }
  EXPECT_EQ(FilesInDir(), 0u);
  EXPECT_TRUE(Opened.empty());
}

TEST_F(OfficeExport, UnwritableFolderGivesAnErrorNamingTheFile) {
  // Neither folder level exists, and the export doesn't create them, so opening the temporary file
  // fails for both formats.
  OfficeExportOptions().TemporaryFolder = (Dir / "missing" / "folder").string();
  MakeSeries(1, 3);
  EXPECT_TRUE(ChartToExcel(Chart, "").empty());
  EXPECT_TRUE(TableToWord({{"a"}}, "").empty());
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].DlgType, mtError);
  // The box names the file the user would have got, stem plus first free number plus extension, in
  // the configured folder.
  EXPECT_NE(Boxes[0].Text.find((Dir / "missing" / "folder" / "chart1.xlsx").string()),
            std::string::npos);
  EXPECT_NE(Boxes[1].Text.find("table1.html"), std::string::npos);
  EXPECT_TRUE(Opened.empty());
}

TEST_F(OfficeExport, NamesOfTheirOwnAndNoHalfFiles) {
  // A file of the first unique name already there is left alone.
  { std::ofstream(Dir / "table1.html") << "keep"; }
  const fs::path A = TableToWord({{"a"}}, "");
  const fs::path B = TableToWord({{"b"}}, "");
  // Number 1 is taken by the file made above, so the search goes on to 2, and the next export
  // finds 2 taken as well.
  EXPECT_EQ(A, Dir / "table2.html");
  EXPECT_EQ(B, Dir / "table3.html");
  std::ifstream In(Dir / "table1.html");
  std::string Kept;
  In >> Kept;
  EXPECT_EQ(Kept, "keep");
  // A writer that fails leaves neither its temporary nor a target.
  const fs::path Target = Dir / "out.bin";
  { std::ofstream(Target) << "old"; }
  // Target is replaced only after the writer has returned true. Here it returns false after
  // writing something, so the temporary file has to go and the old content has to stay.
  const fs::path R = WriteExportFile(
      "x", ".bin",
      [](const fs::path& Tmp, std::string& Error) {
        // The unnamed stream is closed at the end of this statement, so the half-written file
        // really exists on disk when the failure is reported.
        std::ofstream(Tmp) << "half";
        Error = "disk full";
        return false;
      },
      Target);
  EXPECT_TRUE(R.empty());
  EXPECT_EQ(FilesInDir(), 4u);  // table1..3 and the untouched out.bin
  std::ifstream In2(Target);
  std::string Old;
  In2 >> Old;
  EXPECT_EQ(Old, "old");
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("disk full"), std::string::npos);
}

TEST_F(OfficeExport, SurfaceSheet) {
  // 3 x 4 matrix: row 0 the second scale, column 0 the first scale.
  const TSingleMatrix M{{0, 10, 20, 30}, {1, 1.5f, 2.5f, 3.5f}, {2, 4.25f, 5.25f, 6.25f}};
  const std::vector<std::string> Header{"Study", "Family 1"};
  struct TCase {
    const std::vector<std::string>* Header;
    // The matrix starts two rows after the last header line: row 2 without a header, row 4 after
    // two lines.
    int Top;  // row of the matrix's first row
  } Cases[] = {{nullptr, 2}, {&Header, 4}};
  for (const TCase& T : Cases) {
    const fs::path F = SurfaceToExcel(T.Header, M, "Speed", "Force", "Mass");
    ASSERT_FALSE(F.empty());
    const TCells C = ReadCells(F);
    // Sheet row of a matrix row: with Top = 4, R(2) is "6". R(3) is the row just below the three
    // matrix rows.
    auto R = [&](int Offset) { return std::to_string(T.Top + Offset); };
    if (T.Header) {
      EXPECT_EQ(C.at("A1").Text, "Study");
      EXPECT_EQ(C.at("A2").Text, "Family 1");
    }
    EXPECT_EQ(C.count("A" + R(0)), 0u);  // the empty corner
    EXPECT_EQ(Single(C, "B" + R(0)), 10.0f);
    EXPECT_EQ(Single(C, "D" + R(0)), 30.0f);
    EXPECT_EQ(Single(C, "A" + R(2)), 2.0f);
    EXPECT_EQ(Single(C, "C" + R(1)), 2.5f);
    EXPECT_EQ(Single(C, "D" + R(2)), 6.25f);
    EXPECT_EQ(C.at("E" + R(0)).Text, "Speed");  // right of the first row
    EXPECT_EQ(C.at("A" + R(3)).Text, "Mass");   // under the first column
    // Twelve matrix cells less the empty corner make 11, plus the category and series titles, plus
    // two header lines if given: 13 or 15.
    EXPECT_EQ(C.size(), size_t(11 + 2 + (T.Header ? 2 : 0)));
    const std::string ChartXml = Unzip(F, "xl/charts/chart1.xml");
    EXPECT_NE(ChartXml.find("<c:lineChart>"), std::string::npos);
    const auto Ser = SeriesRanges(ChartXml);
    ASSERT_EQ(Ser.size(), 2u);
    // The category range is the first matrix row without its corner, and row 0 itself is not a
    // series, so three matrix rows give two series.
    EXPECT_EQ(Ser[0].first, "Sheet1!$B$" + R(0) + ":$D$" + R(0));
    EXPECT_EQ(Ser[1].second, "Sheet1!$B$" + R(2) + ":$D$" + R(2));
    EXPECT_NE(ChartXml.find("Speed"), std::string::npos);
    EXPECT_NE(ChartXml.find("Force"), std::string::npos);
  }
  // The masked form: cells without a value hold the filler text.
  const TBoolMatrix Mask{{true, false, true}, {false, true, true}};
  // The titles come in another order than in SurfaceToExcel: value, series, category, then the
  // filler. All are strings, so a mix-up would compile.
  const TCells C = ReadCells(MaskedSurfaceToExcel(nullptr, M, Mask, "Force", "Mass", "Speed", "-"));
  // The mask leaves out the scale row and column, so Mask[0][1] belongs to Matrix[1][2]. With the
  // matrix starting in row 2 that is cell C3; in the same way Mask[1][0] is B4.
  EXPECT_EQ(C.at("C3").Text, "-");
  EXPECT_EQ(C.at("B4").Text, "-");
  EXPECT_EQ(Single(C, "B3"), 1.5f);
  EXPECT_EQ(Single(C, "D4"), 6.25f);
  EXPECT_EQ(C.at("E2").Text, "Speed");
  EXPECT_EQ(C.at("A5").Text, "Mass");
}

TEST_F(OfficeExport, RegisteredClasses) {
  EXPECT_TRUE(IsOleClassRegistered("{00024500-0000-0000-C000-000000000046}"));
  EXPECT_TRUE(IsOleClassRegistered("{000209FF-0000-0000-C000-000000000046}"));
  // The same identifier as the line above without braces and in lower case, so the comparison must
  // ignore both differences.
  EXPECT_TRUE(IsOleClassRegistered("000209ff-0000-0000-c000-000000000046"));
  EXPECT_FALSE(IsOleClassRegistered("{00000000-0000-0000-0000-000000000000}"));
  EXPECT_FALSE(IsOleClassRegistered(""));
}

}  // namespace
