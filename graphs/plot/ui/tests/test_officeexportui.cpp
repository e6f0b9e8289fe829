/*
 * Checks the parts of the office export that need widgets: chart pictures, HTML documents for
 * tables and lists, the question asked when a chart exceeds a limit, and the opening of finished
 * files. Pictures and documents are read back with Qt and compared with their source, while the
 * chart workbook is unpacked to count its series. The question is modal, so a test queues its
 * answer on a timer before making the call that blocks. Whether the window appears and files are
 * opened depends on the silent message box mode, which the tests switch off for a while and then
 * on again.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QColor>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "graphs/export/tests/ExportTestFixture.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/ui/ExelLimitForm.h"
#include "graphs/plot/ui/OfficeExportUi.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

class OfficeExportUi : public TExportTest {
 protected:
  // Widgets can't be created without an application object, so it has to exist before the first
  // test of the suite.
  static void SetUpTestSuite() { EnsureWidgetApp(); }
  // y = x and y = 1 - x on 0..1.
  void MakeLines() {
    for (int i = 0; i <= 100; ++i) {
      X.push_back(float(i) / 100.0f);
      Up.push_back(float(i) / 100.0f);
      Down.push_back(1.0f - float(i) / 100.0f);
    }
    // The chart entries hold the addresses of the member arrays, not their values, so the arrays
    // must stay alive as long as Chart is used.
    Chart = {{&X, &Up, "t", "up", "up"}, {&X, &Down, "t", "down", "down"}};
  }
  TSingleArray X, Up, Down;
  TVXChartArray Chart;
};

// Receives the files the desktop is asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> Urls;
 public slots:
  // QDesktopServices calls this by name through the meta-object, so it must remain a slot with
  // this signature. As the class is defined in a .cpp file, the moc include at the end of the file
  // is needed as well.
  void Open(const QUrl& Url) { Urls.push_back(Url); }
};

// Looks for the exact colour in the 3 x 3 block around the point, which allows for one pixel of
// rounding in the line's position. The point must lie at least one pixel inside the image.
bool ColourNear(const QImage& Img, int PX, int PY, const QColor& C) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (Img.pixelColor(PX + dx, PY + dy) == C) return true;
  return false;
}

TEST_F(OfficeExportUi, ChartPictureShowsTheSeries) {
  MakeLines();
  const fs::path Target = Dir / "demo.png";
  ASSERT_EQ(ChartToWordGraph(Chart, "unused", Target, 640, 480), Target);
  EXPECT_TRUE(Opened.empty());  // a picture written to a given path is not opened
  QImage Img(QString::fromStdString(Target.string()));
  ASSERT_FALSE(Img.isNull());
  EXPECT_EQ(Img.size(), QSize(640, 480));
  // Full view: X exactly 0..1, Y from -0.05 to 1.05; margins 30/15/15/15,
  // so the plot is 595 x 450 pixels.
  const QColor Red(255, 0, 0);
  // The second series is expected in the colour that follows red. TColor keeps red in the lowest
  // byte, then green, then blue, so it is unpacked in that order.
  const TColor T = NextGraphColor(RGBColor(255, 0, 0));
  const QColor Second(T & 0xFF, (T >> 8) & 0xFF, (T >> 16) & 0xFF);
  for (int k = 1; k <= 9; ++k) {
    const double x = k / 10.0;
    // For x = 0.2 the column is 30 + 119 = 149. The rising line is then at row 15 + 348 = 363 and
    // the falling one, at y = 0.8, at row 15 + 102 = 117.
    const int PX = 30 + int(std::lround(595 * x));
    auto PY = [](double y) { return 15 + int(std::lround(450 * (1.05 - y) / 1.1)); };
    EXPECT_TRUE(ColourNear(Img, PX, PY(x), Red)) << x;
    // At x = 0.5 the lines cross, and one covers the other there.
    if (k != 5) {
      EXPECT_TRUE(ColourNear(Img, PX, PY(1 - x), Second)) << x;
      EXPECT_FALSE(ColourNear(Img, PX, PY(1 - x), Red)) << x;
    }
  }
  // The plot area is white away from the lines.
  EXPECT_EQ(Img.pixelColor(30 + 595 / 10, 15 + 450 / 2 + 7), QColor(Qt::white));
  // A reviewer's copy.
  fs::create_directories(fs::path(VX_BUILD_ROOT) / "export");
  fs::copy_file(Target, fs::path(VX_BUILD_ROOT) / "export" / "graph.png",
                fs::copy_options::overwrite_existing);

  // Without a target: a name of its own in the temporary folder, opened.
  const fs::path F = ChartToWordGraph(Chart, "", {}, 200, 100);
  ASSERT_EQ(Opened, std::vector<fs::path>{F});
  EXPECT_EQ(F.parent_path(), Dir);
  EXPECT_EQ(QImage(QString::fromStdString(F.string())).size(), QSize(200, 100));
}

TEST_F(OfficeExportUi, TableDocumentParsesIntoTheTable) {
  const TStringTable Table{{"Name", "Min", "Max"}, {"x", "-1", "2"}, {"y", "0.5", "7"}};
  const fs::path F = TableToWord(Table, "Extrema");
  ASSERT_FALSE(F.empty());
  std::ifstream In(F);
  std::stringstream S;
  S << In.rdbuf();
  QTextDocument Doc;
  Doc.setHtml(QString::fromStdString(S.str()));
  QTextTable* T = nullptr;
  // The cast gives null for a frame that isn't a table, so T ends as null if the document has none
  // and the assertion below stops the test.
  for (QTextFrame* Child : Doc.rootFrame()->childFrames())
    if ((T = qobject_cast<QTextTable*>(Child))) break;
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(T->rows(), 3);
  ASSERT_EQ(T->columns(), 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      QTextCursor Cur = T->cellAt(r, c).firstCursorPosition();
      // Moving the position while keeping the anchor selects the whole cell, so the comparison
      // would also catch extra text in it.
      Cur.setPosition(T->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
      EXPECT_EQ(Cur.selectedText().toStdString(), Table[size_t(r)][size_t(c)]);
    }
  EXPECT_GT(T->format().border(), 0);
  // The title stands right-aligned above the table.
  const QTextBlock First = Doc.begin();
  EXPECT_EQ(First.text().toStdString(), "Extrema");
  EXPECT_TRUE(First.blockFormat().alignment() & Qt::AlignRight);
}

TEST_F(OfficeExportUi, ListViewDocument) {
  QTreeWidget L;
  L.setHeaderLabels({"Name", "Kind", "Unit"});
  new QTreeWidgetItem(&L, QStringList{"x1", "coordinate", "m"});
  // The row must still get three cells, with the missing ones empty.
  new QTreeWidgetItem(&L, QStringList{"v1"});  // fewer sub-items than columns
  const fs::path F = ListViewToWord(L);
  ASSERT_FALSE(F.empty());
  std::ifstream In(F);
  std::stringstream S;
  S << In.rdbuf();
  QTextDocument Doc;
  Doc.setHtml(QString::fromStdString(S.str()));
  // No title is passed to ListViewToWord, and the document then starts with this text.
  EXPECT_EQ(Doc.begin().text(), "Title");
  QTextTable* T = nullptr;
  for (QTextFrame* Child : Doc.rootFrame()->childFrames())
    if ((T = qobject_cast<QTextTable*>(Child))) break;
  ASSERT_NE(T, nullptr);
  // The header row and the two items.
  ASSERT_EQ(T->rows(), 3);
  ASSERT_EQ(T->columns(), 3);
  auto Text = [&](int r, int c) {
    QTextCursor Cur = T->cellAt(r, c).firstCursorPosition();
    Cur.setPosition(T->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return Cur.selectedText();
  };
  EXPECT_EQ(Text(0, 2), "Unit");
  EXPECT_EQ(Text(1, 1), "coordinate");
  EXPECT_EQ(Text(2, 0), "v1");
  EXPECT_EQ(Text(2, 2), "");
}

TEST_F(OfficeExportUi, LimitQuestionWindow) {
  TExelLimitForm Form;
  EXPECT_EQ(Form.windowTitle(), QString::fromUtf8("Запрос"));
  EXPECT_EQ(Form.btnCut->text(), QString::fromUtf8("Отсечь"));
  EXPECT_EQ(Form.btnThinOut->text(), QString::fromUtf8("Проредить"));
  EXPECT_EQ(Form.Button3->text(), QString::fromUtf8("Отмена"));
  EXPECT_EQ(Form.Label1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  // One form serves question after question, so Prepare has to set the button state and the
  // default answer anew each time. Here thinning is refused first and offered again in the next
  // call.
  Form.Prepare("too many", false);
  EXPECT_FALSE(Form.btnThinOut->isEnabled());
  EXPECT_EQ(Form.DefaultAnswer(), mrYes);
  Form.Prepare("too long", true);
  EXPECT_EQ(Form.Label1->text(), "too long");
  EXPECT_EQ(Form.DefaultAnswer(), mrOk);
  // The question asked, answered by a click on a button or by a key: Enter
  // takes the default button ("Проредить", or "Отсечь" when thinning is
  // not offered), Esc cancels.
  struct {
    const char* What;
    bool ThinOut;
    QPushButton* Button;  // else Key
    int Key;
    int32_t Result;
  } Cases[] = {
      {"Отсечь", true, Form.btnCut, 0, mrYes},
      {"Проредить", true, Form.btnThinOut, 0, mrOk},
      {"Отмена", true, Form.Button3, 0, mrCancel},
      {"Enter", true, nullptr, Qt::Key_Return, mrOk},
      {"Enter without thinning", false, nullptr, Qt::Key_Return, mrYes},
      {"Esc", true, nullptr, Qt::Key_Escape, mrCancel},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Form.Prepare("too long", C.ThinOut);
    bool Answered = false;
    // The function queues itself again every 10 ms until this form is the active modal window; an
    // earlier click or key would be lost. It captures itself by reference, so it must outlive the
    // timers it starts.
    std::function<void()> Answer = [&] {
      if (QApplication::activeModalWidget() != &Form || !Form.isVisible()) {
        QTimer::singleShot(10, Answer);
        return;
      }
      Answered = true;
      if (C.Button != nullptr)
        QTest::mouseClick(C.Button, Qt::LeftButton);
      else
        QTest::keyClick(&Form, static_cast<Qt::Key>(C.Key));
    };
    // Queued before Ask, which doesn't return until the question is answered.
    QTimer::singleShot(0, Answer);
    EXPECT_EQ(Form.Ask(), C.Result);
    EXPECT_TRUE(Answered);
  }
}

TEST_F(OfficeExportUi, ChartExportAsksThroughTheWindow) {
  // 200 series: the window asks once and "Отсечь" keeps the first 128.
  std::vector<TSingleArray> A(200, TSingleArray{0.0f, 1.0f, 2.0f});
  TVXChartArray C;
  for (auto& V : A) C.push_back({&V, &V, "x", "y", "s"});
  InstallOfficeExportWindows();
  // Exports are recorded in Opened from here on, so the desktop isn't asked to open the workbook.
  SetExportOpenHook([this](const fs::path& F) { Opened.push_back(F); });
  // In silent mode no window would appear, and Click would find nothing to press.
  SetSilentMessageBoxes(false);
  int Asked = 0;
  std::function<void()> Click = [&] {
    if (auto* W = dynamic_cast<TExelLimitForm*>(QApplication::activeModalWidget())) {
      ++Asked;
      // Thinning drops points, which can't help against too many series, so the button is
      // disabled.
      EXPECT_FALSE(W->btnThinOut->isEnabled());
      W->btnCut->click();
    } else {
      QTimer::singleShot(10, Click);
    }
  };
  QTimer::singleShot(0, Click);
  const fs::path F = ChartToExcelWait(C, "");
  // Restored before the assertions, since a failing one leaves the test at once.
  SetSilentMessageBoxes(true);
  EXPECT_EQ(Asked, 1);
  ASSERT_FALSE(F.empty());
  // No wait cursor may be left behind after the export.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The workbook is a zip archive; -p prints the chart part to the output. The unzip program has
  // to be installed for this test.
  const TProcessResult R = RunAndCapture("unzip", {"-p", F.string(), "xl/charts/chart1.xml"});
  ASSERT_TRUE(R.Ok());
  int Series = 0;
  // The closing bracket is part of the search text, so longer tags that start with the same
  // letters aren't counted.
  for (size_t p = R.Output.find("<c:ser>"); p != std::string::npos;
       p = R.Output.find("<c:ser>", p + 1))
    ++Series;
  EXPECT_EQ(Series, 128);
  // Silenced (batch): no window, the default button answers.
  EXPECT_FALSE(ChartToExcel(C, "").empty());
  EXPECT_EQ(Asked, 1);
}

TEST_F(OfficeExportUi, TheDesktopOpensExportsExceptInBatch) {
  TUrlRecorder Recorder;
  // File addresses now go to the recorder, so no real program is started.
  QDesktopServices::setUrlHandler("file", &Recorder, "Open");
  // The program's start installs the desktop's opener (its boxes stay the
  // test's); without a hook of its own a written export goes there.
  const TMessageBoxHook Boxes = SetMessageBoxHook({});
  InstallPlatformUiServices(QApplication::instance());
  SetMessageBoxHook(Boxes);
  // With an empty hook, exports go to the opener installed by InstallPlatformUiServices.
  SetExportOpenHook({});
  InstallOfficeExportWindows();
  SetSilentMessageBoxes(false);
  const fs::path F = TableToWord({{"a"}}, "");
  SetSilentMessageBoxes(true);
  const fs::path G = TableToWord({{"b"}}, "");  // batch: written, not opened
  // Removed before the assertions can leave the test, because the recorder is a local object.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_FALSE(G.empty());
  // One address, that of F, shows that G was written without being opened.
  ASSERT_EQ(Recorder.Urls.size(), 1u);
  EXPECT_EQ(Recorder.Urls[0].toLocalFile().toStdString(), F.string());
}

// The limit question for looking at.
TEST_F(OfficeExportUi, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  TExelLimitForm Form;
  // The text is built from the string table with its arguments filled in, so the picture shows the
  // layout with a real question.
  Form.Prepare(FormatText(LoadString(875), {LoadString(877), "32000"}), true);
  Form.show();
  QApplication::processEvents();
  const QImage Img = Form.grab().toImage();
  EXPECT_GT(Img.width(), 300);
  SaveScreen(Img, "export_limit_question.png", &Form);
  MakeLines();
  // With a target path the picture is written there and not opened.
  ASSERT_FALSE(ChartToWordGraph(Chart, "", Out / "export_chart_picture.png").empty());
}

}  // namespace

#include "test_officeexportui.moc"
