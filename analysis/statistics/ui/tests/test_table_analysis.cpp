// The variable processor: cells are the functionals' values, sorting,
// the grid's text copies and word-processor export, the expression tab.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QString>
#include <QTabWidget>
#include <QTableWidgetSelectionRange>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <fstream>
#include <functional>
#include <regex>
#include "foundation/ui/tests/ScreenShots.h"

#include "analysis/statistics/Functionals.h"
#include "analysis/statistics/ui/GridExport.h"
#include "analysis/statistics/ui/TableAnalysisForm.h"
#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphs/export/OfficeExport.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/OprList.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/OperFrm.h"
#include "sim/variables/ui/VXListView.h"

namespace {

// The test's functionals: the sum of the squares of Y and the span of X;
// one that always fails.
void SumSq(const double*, const double* Y, int32_t N, double* R, uint8_t* S) {
  // Adds onto *R without clearing it, so the caller has to pass a zeroed result; the values 1, 2,
  // 3 then give 1 + 4 + 9 = 14.
  for (int32_t i = 0; i < N; ++i) *R += Y[i] * Y[i];
  *S = 1;
}
// Reads both ends of X, so N must be at least 1. The result is the span only for ascending
// abscissas: 1, 2, 3, 5 gives 4.
void SpanX(const double* X, const double*, int32_t N, double* R, uint8_t* S) {
  *R = X[N - 1] - X[0];
  *S = 1;
}
// Leaves *R alone and reports failure through *S alone, which is what the grid has to turn into a
// message.
void Fails(const double*, const double*, int32_t, double*, uint8_t* S) { *S = 0; }

// Builds a variable that the caller owns and must keep alive while a form or a drag refers to it.
// The comment matters for the row title: "a" with "first" is shown as "a - first", while an empty
// comment leaves the bare name.
std::unique_ptr<TCustomVariable> Var(const std::string& Name, const std::string& Comment,
                                     std::vector<float> X, std::vector<float> Y) {
  auto V = std::make_unique<TCustomVariable>();
  V->Name = Name;
  V->Comment = Comment;
  V->DefaultUsage = 2;
  // The info object has to be set before the abscissa name can be written through it. The name "t"
  // is what later brings up the message of text 69.
  V->SetInfo(new TVariableInfo);
  V->Info()->AbscissaName = "t";
  V->SetValues(std::move(X), std::move(Y));
  return V;
}

// Gives each test a widget application, silent message boxes and one fixed number format, so that
// cell texts can be compared as strings.
class TableAnalysis : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    // Num formats with the same 6 and 2; if either side changes alone, the expected texts no
    // longer match the cells.
    SimulatorOptions().ExportFloatFormat = effGeneral;
    SimulatorOptions().Precision = 6;
    SimulatorOptions().Digits = 2;
  }
  void TearDown() override {
    SetSilentMessageBoxes(false);
    TRegistryTestFixture::TearDown();
  }
  static std::string Num(double V) { return FormatFloat(V, 0, 6, 2); }
};

}  // namespace

// One long scenario in which each stage works on the state the previous one left: drop three
// variables, tick functionals, sort, copy, export, empty the grid, then pick by key. Moving a
// stage changes the rows or columns that the later ones expect.
TEST_F(TableAnalysis, CellsSortingAndCopies) {
  // Without plug-ins the first tab shows only the label of text 70.
  if (FunctionalList().Count() == 0) {
    // The list of functionals outlives a single test, so this part runs only while nothing has
    // been registered yet, and it must stay ahead of the registration below.
    TFormTableAnalysis Empty;
    // The form lives on the stack; closing it must not delete it.
    Empty.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(Empty.MainPanel->isHidden());
    EXPECT_EQ(Empty.NoPluginsLabel->text().toStdString(),
              FormatText(LoadString(70), {InstallRoot + "/plugins"}));
  }
  // The name check keeps a second test in the same process from adding duplicates, which would
  // break the search for exactly one item in the check list. KI_MAX_1m is given SumSq on purpose:
  // its cell must show a message although the procedure itself would succeed, so the name decides.
  for (auto [N, P] : std::vector<std::pair<const char*, TFunctionalProc>>{
           {"SumSq", SumSq}, {"SpanX", SpanX}, {"Fails", Fails}, {"KI_MAX_1m", SumSq}})
    if (FunctionalList().IndexOf(N) < 0) FunctionalList().Add(N, P, "test");

  TFormTableAnalysis F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_FALSE(F.MainPanel->isHidden());
  // The values are exact in binary, with sums of squares 14, 16.25 and 5.3125 and spans 2, 0.5 and
  // 4. The two columns rank the variables differently, so sorting by the wrong one would show.
  auto A = Var("a", "first", {0, 1, 2}, {1, 2, 3});
  auto B = Var("b", "", {0, 0.5f}, {-4, 0.5f});
  auto C = Var("c", "third", {1, 2, 3, 5}, {0.25f, 0.5f, 1, 2});
  // Dragged from a list of variables onto the table, as drag events.
  TVXListView List;
  for (TCustomVariable* V : {A.get(), B.get(), C.get()})
    TVXListView::SetVariable(new QTreeWidgetItem(&List, {QString::fromStdString(V->Name)}), V);
  List.selectAll();
  // Both events keep only a bare pointer to this data, so it has to outlive them.
  std::unique_ptr<QMimeData> M(TExprForm::MimeOf(*List.DoStartDrag()));
  QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  // Item views take drag events on their viewport, so the events go there and not to the grid
  // itself.
  QApplication::sendEvent(F.Grid->viewport(), &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(F.Grid->viewport(), &Drop);
  EXPECT_TRUE(Drop.isAccepted());
  ASSERT_EQ(F.TableVariables.size(), 3u);
  // Columns through the check list.
  auto Check = [&](const char* Name, bool On) {
    // Changing the check state must update the table within this call, since the checks that
    // follow run no event loop in between.
    auto L = F.FunctionalList->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(L.size(), 1);
    L[0]->setCheckState(On ? Qt::Checked : Qt::Unchecked);
  };
  Check("SumSq", true);
  Check("SpanX", true);
  ASSERT_EQ(F.TableFunctionals, (std::vector<std::string>{"SumSq", "SpanX"}));
  EXPECT_EQ(F.Grid->Cell(0, 1), "a - first");
  EXPECT_EQ(F.Grid->Cell(0, 2), "b");
  const double Sums[3] = {14, 16.25, 0.0625 + 0.25 + 1 + 4}, Spans[3] = {2, 0.5, 4};
  for (int r = 0; r < 3; ++r) {
    // Cell takes the column first, then the row. Row 0 and column 0 hold titles, hence r + 1 for
    // variable r.
    EXPECT_EQ(F.Grid->Cell(1, r + 1), Num(Sums[r])) << r;
    EXPECT_EQ(F.Grid->Cell(2, r + 1), Num(Spans[r])) << r;
  }
  // A failing functional shows text 68; the railway one on the abscissa
  // "t" shows text 69.
  Check("Fails", true);
  Check("KI_MAX_1m", true);
  // Columns follow the order of ticking: SumSq is 1, SpanX 2, Fails 3 and KI_MAX_1m 4.
  EXPECT_EQ(F.Grid->Cell(3, 1), LoadString(68));
  EXPECT_EQ(F.Grid->Cell(4, 1), FormatText(LoadString(69), {"t", LoadString(1)}));
  // Unticking takes the columns out again; the copies below count on the title column plus two.
  Check("Fails", false);
  Check("KI_MAX_1m", false);
  ASSERT_EQ(F.Grid->columnCount(), 3);

  // Double clicks: descending first, then ascending, rows moving with their
  // variables.
  F.GridDblClick(2);
  EXPECT_EQ(F.Grid->Cell(0, 1), "c - third");
  EXPECT_EQ(F.Grid->Cell(0, 3), "b");
  // The list of variables has to be reordered along with the cells, or a later removal by index
  // would hit the wrong variable.
  EXPECT_EQ(F.TableVariables[0]->GetName(), "c");
  F.GridDblClick(2);
  EXPECT_EQ(F.Grid->Cell(0, 1), "b");
  EXPECT_EQ(F.Grid->Cell(2, 1), Num(0.5));
  F.GridDblClick(0);  // column 0 does nothing
  EXPECT_EQ(F.Grid->Cell(0, 1), "b");

  // Copies: rows b, a, c now.
  const std::string Body = Num(16.25) + "\t" + Num(0.5) + "\r\n" + Num(14) + "\t" + Num(2) +
                           "\r\n" + Num(5.3125) + "\t" + Num(4);
  EXPECT_EQ(CopyGridAsText(*F.Grid, false), Body);
  // With true the copy is transposed: one line for each functional, one column for each variable.
  EXPECT_EQ(CopyGridAsText(*F.Grid, true), Num(16.25) + "\t" + Num(14) + "\t" + Num(5.3125) +
                                               "\r\n" + Num(0.5) + "\t" + Num(2) + "\t" + Num(4));
  // The header line starts with a tab because the corner cell is empty.
  EXPECT_EQ(CopyGridAsTextWithHeaders(*F.Grid, false),
            "\tSumSq\tSpanX\r\nb\t" + Num(16.25) + "\t" + Num(0.5) + "\r\na - first\t" + Num(14) +
                "\t" + Num(2) + "\r\nc - third\t" + Num(5.3125) + "\t" + Num(4));
  // The range is top, left, bottom, right: rows 2 to 3 and columns 0 to 1. Unlike the whole-table
  // copy, a selection may include the titles in column 0.
  F.Grid->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 1), true);
  EXPECT_EQ(CopyGridSelectionAsText(*F.Grid),
            "a - first\t" + Num(14) + "\r\nc - third\t" + Num(5.3125));
  // Without fixed columns column 0 still stays out.
  F.Grid->FixedCols = 0;
  EXPECT_EQ(CopyGridAsText(*F.Grid, false), Body);
  F.Grid->FixedCols = 1;

  // The word-processor table holds every cell unchanged.
  const std::filesystem::path Html = ExportGridToWord(*F.Grid, "", false);
  ASSERT_FALSE(Html.empty());
  std::string Text;
  ASSERT_TRUE(ReadFileBytes(Html, Text));
  std::filesystem::remove(Html);
  std::vector<std::string> Cells;
  // The pattern accepts empty cells, such as the corner, but not cells with nested tags; those
  // would drop out and make the lists differ.
  const std::regex Td("<t[dh][^>]*>([^<]*)</t[dh]>");
  for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Td); It != std::sregex_iterator();
       ++It)
    Cells.push_back((*It)[1]);
  std::vector<std::string> Expected;
  for (int r = 0; r < F.Grid->rowCount(); ++r)
    for (int c = 0; c < F.Grid->columnCount(); ++c) Expected.push_back(F.Grid->Cell(c, r));
  EXPECT_EQ(Cells, Expected);

  // Removing rows and columns down to none leaves a 2 x 2 grid.
  F.RemoveVariableRow(0);
  EXPECT_EQ(F.Grid->Cell(0, 1), "a - first");
  F.ClearVariables();
  F.ClearFunctionals();
  EXPECT_EQ(F.Grid->rowCount(), 2);
  EXPECT_EQ(F.Grid->columnCount(), 2);
  EXPECT_EQ(F.AvailableFunctionals.size(), size_t(FunctionalList().Count()));

  // Ins on the grid opens the picker of the available functionals; a pick
  // adds the column, the check list stays as it was.
  QKeyEvent Ins(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
  // Sent straight to the grid, the key needs neither focus nor a visible window.
  QApplication::sendEvent(F.Grid, &Ins);
  ASSERT_NE(F.Picker, nullptr);
  QTreeWidgetItem* Pick = nullptr;
  // The iterator also visits nested nodes, so the functional is found at whatever depth the picker
  // puts it.
  for (QTreeWidgetItemIterator It(F.Picker->TreeView1); *It; ++It)
    if ((*It)->text(0) == "SpanX") Pick = *It;
  ASSERT_NE(Pick, nullptr);
  F.Picker->TreeView1->setCurrentItem(Pick);  // choosing the node picks it
  QApplication::processEvents();
  ASSERT_EQ(F.TableFunctionals, (std::vector<std::string>{"SpanX"}));
  EXPECT_EQ(std::count(F.AvailableFunctionals.begin(), F.AvailableFunctionals.end(), "SpanX"), 0);
  EXPECT_EQ(F.FunctionalList->findItems("SpanX", Qt::MatchExactly)[0]->checkState(), Qt::Unchecked);
  F.PickFunctional(LoadString(67));  // the title adds nothing
  EXPECT_EQ(F.TableFunctionals.size(), 1u);
  EXPECT_EQ(F.Picker, nullptr);
}

// Multiplies a variable by itself on the expression tab and reads the result by starting a drag of
// the row. The window is shown first because drop positions come from the laid-out cells.
TEST_F(TableAnalysis, SecondTabBuildsASquare) {
  TFormTableAnalysis F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  F.resize(900, 600);
  F.show();
  F.Pages->setCurrentIndex(1);
  QApplication::processEvents();
  TExprForm& E = *F.ExprForm;
  E.ExprGrid->setCurrentCell(1, 0);
  E.Palette->ButtonOfCode(ocProduct)->click();
  QApplication::processEvents();
  auto X = std::make_unique<TCustomGraphVar>();
  X->SetInfo(new TVariableInfo);
  X->Info()->Name = "x";
  // Y runs from -2.5 to 2.5 in steps of 1; the squares 6.25, 2.25 and 0.25 are exact in float, so
  // they can be compared without a tolerance.
  for (int i = 0; i < 6; ++i) X->AddPoint(float(i) * 0.5f, float(i) - 2.5f);
  auto Cell = [&](int R, int C) {
    return E.ExprGrid->visualRect(E.ExprGrid->model()->index(R, C)).center();
  };
  // Columns 1 and 3 take the two operands of the product.
  for (int Col : {1, 3}) {
    TVXCustomDragObject D;
    D.Items = {X.get()};
    std::unique_ptr<QMimeData> M(TExprForm::MimeOf(D));
    E.ExprGridDragDrop(M.get(), Cell(1, Col).x(), Cell(1, Col).y());
  }
  E.ExprGrid->setCurrentCell(1, 0);
  // Starting the drag comes first, as the row's drag object is fetched from it. Its OnDrop is then
  // called by hand in place of a real target, and the values are read before the drag is ended.
  std::unique_ptr<QMimeData> M(E.ExprGridStartDrag());
  TVXCustomDragObject* R = E.RowDragObject();
  ASSERT_NE(R, nullptr);
  R->OnDrop(*R, nullptr);
  TSingleArray RX, RY;
  E.GraphVar->GetValues(RX, RY);
  ASSERT_EQ(RY.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(RX[i], X->X[i]);
    EXPECT_EQ(RY[i], X->Y[i] * X->Y[i]) << i;
  }
  E.ExprGridEndDrag();
}

// The variable processor as the program opens it, driven by keys only:
// Ins on the grid picks a functional, Space in the check list adds one,
// and the keys of the grid's menu (Ctrl+C, Ctrl+Shift+C, Ctrl+Alt+C, Del,
// Shift+Del) act with the menu closed.
TEST_F(TableAnalysis, TheGridsKeysReachItsCommands) {
  for (auto [N, P] :
       std::vector<std::pair<const char*, TFunctionalProc>>{{"SumSq", SumSq}, {"SpanX", SpanX}})
    if (FunctionalList().IndexOf(N) < 0) FunctionalList().Add(N, P, "test");
  std::vector<std::filesystem::path> Exported;
  // The hook collects the paths of exported files. It refers to a local list, so the saved hook is
  // put back before the test ends.
  const TExportOpenHook Saved =
      SetExportOpenHook([&](const std::filesystem::path& P) { Exported.push_back(P); });
  QPointer<TFormTableAnalysis> F = OpenVariableProcessor(nullptr);
  ASSERT_FALSE(F.isNull());
  F->resize(800, 480);
  // The menu's keys act in the active window.
  F->activateWindow();
  QApplication::setActiveWindow(F);
  ASSERT_TRUE(QTest::qWaitForWindowActive(F));
  auto A = Var("a", "", {0, 1, 2}, {1, 2, 3});
  auto B = Var("b", "", {0, 0.5f}, {-4, 0.5f});
  auto C = Var("c", "", {1, 2, 3, 5}, {0.25f, 0.5f, 1, 2});
  for (auto* V : {A.get(), B.get(), C.get()}) F->AddVariableRow(*V);
  TStringGrid& G = *F->Grid;
  auto Key = [&](int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    // The focus is set each time because an earlier step leaves it in the check list.
    G.setFocus();
    QTest::keyClick(&G, Qt::Key(K), M);
    QApplication::processEvents();
  };
  struct TRow {
    const char* What;
    std::function<void()> Act, Check;
  };
  // The steps run in this order and build on each other's columns and selection.
  const std::vector<TRow> Rows = {
      {"Ins: the picker's SpanX",
       [&] {
         // Queued before the key is pressed, so the click happens once events run with the picker
         // open. If the picker or the item is absent it just returns, and the step's check fails.
         QTimer::singleShot(0, [&] {
           if (F->Picker == nullptr) return;
           QTreeWidget* T = F->Picker->TreeView1;
           const QList<QTreeWidgetItem*> I =
               T->findItems("SpanX", Qt::MatchExactly | Qt::MatchRecursive);
           if (I.isEmpty()) return;
           T->scrollToItem(I[0]);
           QTest::mouseClick(T->viewport(), Qt::LeftButton, Qt::NoModifier,
                             T->visualItemRect(I[0]).center());
         });
         Key(Qt::Key_Insert);
         QApplication::processEvents();
       },
       [&] { EXPECT_EQ(F->TableFunctionals, (std::vector<std::string>{"SpanX"})); }},
      {"Space on SumSq in the check list",
       [&] {
         QListWidgetItem* I = F->FunctionalList->findItems("SumSq", Qt::MatchExactly)[0];
         F->FunctionalList->setFocus();
         F->FunctionalList->setCurrentItem(I);
         QTest::keyClick(F->FunctionalList, Qt::Key_Space);
       },
       [&] {
         EXPECT_EQ(F->TableFunctionals, (std::vector<std::string>{"SpanX", "SumSq"}));
         EXPECT_EQ(G.Cell(2, 1), Num(14));
       }},
      {"Ctrl+C on rows a and b",
       [&] {
         G.clearSelection();
         G.setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
         // Emptied so that an older text cannot satisfy the check.
         QApplication::clipboard()->clear();
         Key(Qt::Key_C, Qt::ControlModifier);
       },
       [&] {
         EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
                   Num(2) + "\t" + Num(14) + "\r\n" + Num(0.5) + "\t" + Num(16.25));
       }},
      {"Ctrl+Shift+C: the whole table for the word processor",
       [&] { Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); },
       [&] { EXPECT_EQ(Exported.size(), 1u); }},
      {"Ctrl+Alt+C: the selection for the word processor",
       [&] { Key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier); },
       [&] { EXPECT_EQ(Exported.size(), 2u); }},
      {"Del on rows a and b", [&] { Key(Qt::Key_Delete); },
       [&] {
         // The selection of rows a and b is still the one made for Ctrl+C; only c remains and
         // moves to row 1.
         ASSERT_EQ(F->TableVariables.size(), 1u);
         EXPECT_EQ(G.Cell(0, 1), "c");
       }},
      {"Shift+Del on the column SumSq",
       [&] {
         G.clearSelection();
         // Column 2 is SumSq, as SpanX was added first.
         G.setRangeSelected(QTableWidgetSelectionRange(0, 2, 1, 2), true);
         Key(Qt::Key_Delete, Qt::ShiftModifier);
       },
       [&] {
         EXPECT_EQ(F->TableFunctionals, (std::vector<std::string>{"SpanX"}));
         EXPECT_EQ(F->FunctionalList->findItems("SumSq", Qt::MatchExactly)[0]->checkState(),
                   Qt::Unchecked);
       }}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    R.Act();
    R.Check();
  }
  for (const std::filesystem::path& P : Exported) std::filesystem::remove(P);
  SetExportOpenHook(Saved);
  F->close();
  // Deferred deletion is not carried out by ordinary event processing here, so it is forced before
  // the pointer is tested.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(F.isNull());
}

// The variable processor with three variables and two columns.
TEST_F(TableAnalysis, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // An unset or empty variable falls back to the build folder.
  const std::filesystem::path Out =
      Env && *Env ? Env : std::filesystem::path(VX_BUILD_ROOT) / "screens";
  std::filesystem::create_directories(Out);
  for (auto [N, P] :
       std::vector<std::pair<const char*, TFunctionalProc>>{{"SumSq", SumSq}, {"SpanX", SpanX}})
    if (FunctionalList().IndexOf(N) < 0) FunctionalList().Add(N, P, "test");
  TFormTableAnalysis F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  auto A = Var("a", "первая", {0, 1, 2}, {1, 2, 3});
  auto B = Var("b", "", {0, 0.5f}, {-4, 0.5f});
  for (auto* V : {A.get(), B.get()}) F.AddVariableRow(*V);
  F.AddFunctionalColumn("SumSq");
  F.AddFunctionalColumn("SpanX");
  F.resize(800, 480);
  F.show();
  for (int P = 0; P < 2; ++P) {
    // The page must be current before its cells are measured for the drops; its index also goes
    // into the picture's name.
    F.Pages->setCurrentIndex(P);
    QApplication::processEvents();
    if (P == 1) {
      // The conversion page with the product of the two variables.
      TExprForm& E = *F.ExprForm;
      E.ExprGrid->setCurrentCell(1, 0);
      E.Palette->ButtonOfCode(ocProduct)->click();
      QApplication::processEvents();
      for (const auto& [Col, V] : {std::pair{1, A.get()}, std::pair{3, B.get()}}) {
        TVXCustomDragObject D;
        D.Items = {V};
        std::unique_ptr<QMimeData> M(TExprForm::MimeOf(D));
        const QPoint At = E.ExprGrid->visualRect(E.ExprGrid->model()->index(1, Col)).center();
        E.ExprGridDragDrop(M.get(), At.x(), At.y());
      }
      QApplication::processEvents();
    }
    SaveScreen(F, "variable_processor" + std::to_string(P) + ".png", true);
  }
}
