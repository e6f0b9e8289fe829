// The summaries of the project window's results page over an abscissa other
// than time, driven by keys and the mouse in the project window that the
// main window's command opens: the table wizard with its page-settings
// panel and its variants, the graph wizard, and a table template that names
// its abscissa; every value against one computed here from the result files.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>

#include "analysis/statistics/Functionals.h"
#include "analysis/statistics/ui/GridExport.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/plot/ui/FilterParForm.h"
#include "multivariant/tests/PendulumProject.h"
#include "multivariant/ui/ProjectWindow.h"
#include "multivariant/ui/ResultsWindow.h"
#include "multivariant/ui/SummaryWizards.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace fs = std::filesystem;

namespace summary_abscissa {

// Keys and the mouse as the user gives them, sent to the live widget.
void Key(QWidget* To, int K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& T = {}) {
  QKeyEvent Down(QEvent::KeyPress, K, Mods, T);
  QApplication::sendEvent(To, &Down);
  QKeyEvent Up(QEvent::KeyRelease, K, Mods, T);
  QApplication::sendEvent(To, &Up);
  QCoreApplication::processEvents();
}
void Type(QWidget* To, const QString& Text) {
  for (QChar C : Text) Key(To, C.toUpper().unicode(), Qt::NoModifier, QString(C));
}
// The edit's text replaced by typing: Ctrl+A, then the keys.
void Retype(QLineEdit* Edit, const QString& Text) {
  Key(Edit, Qt::Key_A, Qt::ControlModifier);
  Type(Edit, Text);
}
void Mouse(QWidget* To, QEvent::Type T, QPoint At, Qt::MouseButton B, Qt::MouseButtons Held) {
  QMouseEvent E(T, QPointF(At), To->mapToGlobal(QPointF(At)), B, Held, Qt::NoModifier);
  QApplication::sendEvent(To, &E);
}
void ClickAt(QWidget* To, QPoint At, Qt::MouseButton B = Qt::LeftButton) {
  Mouse(To, QEvent::MouseButtonPress, At, B, B);
  Mouse(To, QEvent::MouseButtonRelease, At, B, Qt::NoButton);
  QCoreApplication::processEvents();
}
void Click(QWidget* To) { ClickAt(To, QPoint(std::min(10, To->width() / 2), To->height() / 2)); }
void ClickTab(QTabWidget* Pages, QWidget* Page) {
  ClickAt(Pages->tabBar(), Pages->tabBar()->tabRect(Pages->indexOf(Page)).center());
}
QPoint ItemPoint(QListWidget* L, const QString& Text) {
  const auto Found = L->findItems(Text, Qt::MatchExactly);
  EXPECT_EQ(Found.size(), 1) << Text.toStdString();
  return Found.isEmpty() ? QPoint() : L->visualItemRect(Found[0]).center();
}
void ClickItem(QListWidget* L, const QString& Text) { ClickAt(L->viewport(), ItemPoint(L, Text)); }
// A right click: the press selects, the pop-up follows.
void RightClick(QWidget* Viewport, QPoint At) {
  ClickAt(Viewport, At, Qt::RightButton);
  QContextMenuEvent E(QContextMenuEvent::Mouse, At, Viewport->mapToGlobal(At));
  QApplication::sendEvent(Viewport, &E);
  QCoreApplication::processEvents();
}
void ClickMenuItem(QMenu* M, QAction* A) {
  ASSERT_TRUE(M->isVisible());
  ClickAt(M, M->actionGeometry(A).center());
}
// A tick of a variant: the item made current by a click, then Space.
void Tick(QListWidget* L, int Row) {
  ClickAt(L->viewport(), L->visualItemRect(L->item(Row)).center());
  Key(L, Qt::Key_Space, Qt::NoModifier, " ");
}

void MaxProc(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N <= 0) return;
  *Result = *std::max_element(Y, Y + N);
  *Status = 1;
}

// The greatest value of Column over the points whose abscissa Abscissa
// ("t": time) lies in [Min, Max], read from the list's result files.
double MaxOver(const std::string& File, const std::string& Column, const std::string& Abscissa,
               double Min, double Max) {
  std::vector<float> T, X, Y;
  EXPECT_TRUE(ReadListVariableValues(File, Column, T, Y)) << Column;
  if (Abscissa == "t")
    X = T;
  else
    EXPECT_TRUE(ReadListVariableValues(File, Abscissa, T, X)) << Abscissa;
  double M = -std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < X.size() && i < Y.size(); ++i)
    if (X[i] >= float(Min) && X[i] <= float(Max)) M = std::max(M, double(Y[i]));
  return M;
}
std::pair<double, double> Range(const std::string& File, const std::string& Name) {
  std::vector<float> T, X;
  EXPECT_TRUE(ReadListVariableValues(File, Name, T, X)) << Name;
  const auto [Lo, Hi] = std::minmax_element(X.begin(), X.end());
  return {*Lo, *Hi};
}
std::string Number(double V) { return SimulatorOptions().FormatNumber(V); }

class SummaryAbscissaTest : public ProjectRunTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    ProjectRunTest::SetUp();
    BatchMode = 0;
    if (FunctionalList().IndexOf("summax") < 0) FunctionalList().Add("summax", MaxProc, "test");
    // The pendulum's variables on two pages: the angles, and the position
    // whose functional differs.
    // A second family of one experiment, for the variants of a family.
    auto P = NewProject({1, 2});
    AddPendulumFamily(*P, "second", {3});
    for (int32_t f = 0; f < 2; ++f) {
      TFamily& F = P->Families(f);
      std::ofstream(F.FamilyFile(".var"))
          << "var\nwith page;\n  name=\"angles\";\n  functional=RMS;\n  unit=0;\n"
             "with grvar;\n  name=phi;\n  comment=\"angle\";\n  subs=1; ielem=1;\n"
             "  type=coor; loctype=coor;\n"
             "with grvar;\n  name=omega;\n  comment=\"rate\";\n  subs=1; ielem=1;\n"
             "  type=coor; loctype=vel;\n"
             "with page;\n  name=\"position\";\n  functional=RMS;\n  unit=0;\n"
             "with grvar;\n  name=x;\n  comment=\"load x\";\n  subs=1; ielem=1;\n  type=rellin;\n"
             "  loctype=r_r; loctypeadv=0;\n"
             "  bd2=0; isubs2=1; bdref=0; subref=1; component=x;\n"
             "with end;\n";
      ASSERT_TRUE(F.LoadVariables());
      ASSERT_EQ(F.Variables.Pages.size(), 2u);
    }
    P->SetSaveXva(false);
    ASSERT_TRUE(P->SaveProject());
    ASSERT_TRUE(P->Run()) << ProtocolText(*P);
    P.reset();
    // The project window as the main window's command opens it.
    Saved = SimulationCommandHooks;
    InstallMultiVariantWindows();
    SimulationCommandHooks.MvcReopen((Root / "proj").string());
    W = OpenProjectWindow();
    ASSERT_FALSE(W.isNull());
    ClickTab(W->PageControl, W->PageControl->widget(4));
    R = W->ResultsWindow;
    ASSERT_NE(R, nullptr);
    ASSERT_EQ(R->Variants.Items.size(), 3u);
    for (int k = 0; k < 3; ++k) Files[k] = R->Variants.Items[size_t(k)].ResultFile;
  }
  void TearDown() override {
    if (!W.isNull()) {
      W->Project->SetModified(false);
      W->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SimulationCommandHooks = Saved;
    ProjectRunTest::TearDown();
  }
  TSimulationCommandHooks Saved;
  QPointer<TFormMVC> W;
  TFormMvcResults* R = nullptr;
  std::string Files[3];
};

// The table wizard: ticking a variant adds its row; a right click on phi
// and item 539 make it the abscissa, the interval preset from its least and
// greatest value in the first variant's file; the column of omega holds the
// greatest rate over the points whose angle lies in the typed interval. A
// drag of x onto the field makes x the abscissa; its button goes back to
// time. The page panel edits the page of the selected variable; "assign to
// all" copies its functional into the other page.
TEST_F(SummaryAbscissaTest, TableOverAnAngleThroughTheWizardsControls) {
  ClickTab(R->PageControl, R->tsTableWizard);
  for (int k = 0; k < 2; ++k) {
    Tick(R->lbVariants, k);
    ASSERT_EQ(R->Grid->rowCount(), k + 2) << "the ticked variant is a row at once";
    EXPECT_EQ(R->Grid->item(k + 1, 0)->text().toStdString(), R->Variants.Items[size_t(k)].Text);
  }
  ClickItem(R->lbVariables, "omega");
  TSummaryTableData& T = *R->Tables[size_t(R->CurrentTable)];
  ASSERT_EQ(R->GroupForm->Page(), T.Pages[0].get()) << "the page of omega";
  Type(R->cbFunctional, "summax");
  EXPECT_EQ(T.Pages[0]->Functional, "summax");

  RightClick(R->lbVariables->viewport(), ItemPoint(R->lbVariables, "phi"));
  ClickMenuItem(R->Abscissa->pmVariables, R->Abscissa->miAbscissa);
  EXPECT_EQ(R->Abscissa->ceAbscissa->text().toStdString(), "phi  (angle)");
  EXPECT_EQ(T.AbscissaName, "phi");
  const auto [Lo, Hi] = Range(Files[0], "phi");
  EXPECT_NEAR(R->edIntervalMin->text().toDouble(), Lo, 1e-6);
  EXPECT_NEAR(R->edIntervalMax->text().toDouble(), Hi, 1e-6);
  EXPECT_NEAR(Hi, Theta0, 1e-6);
  Click(R->cbInterval);
  Retype(R->edIntervalMin, "0.1");
  Retype(R->edIntervalMax, "0.4");
  ClickItem(R->lbVariables, "omega");
  Click(R->btnAddVariable);
  ASSERT_EQ(R->Grid->columnCount(), 2);
  for (int k = 0; k < 2; ++k) {
    const double V = MaxOver(Files[k], "omega", "phi", 0.1, 0.4);
    EXPECT_NE(V, MaxOver(Files[k], "omega", "t", 0.1, 0.4)) << "time would give another value";
    EXPECT_EQ(R->Grid->item(k + 1, 1)->text().toStdString(), Number(V)) << k;
  }

  // A drag of x released over the field.
  {
    QWidget* V = R->lbVariables->viewport();
    const QPoint A = ItemPoint(R->lbVariables, "x");
    QLineEdit* E = R->Abscissa->ceAbscissa;
    const QPoint B = V->mapFromGlobal(E->mapToGlobal(E->rect().center()));
    Mouse(V, QEvent::MouseButtonPress, A, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
      Mouse(V, QEvent::MouseMove, A + (B - A) * i / 4, Qt::NoButton, Qt::LeftButton);
    Mouse(V, QEvent::MouseButtonRelease, B, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(R->Abscissa->ceAbscissa->text().toStdString(), "x  (load x)");
  const auto [XLo, XHi] = Range(Files[0], "x");
  EXPECT_NEAR(R->edIntervalMin->text().toDouble(), XLo, 1e-6);
  EXPECT_NEAR(R->edIntervalMax->text().toDouble(), XHi, 1e-6);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(R->Grid->item(k + 1, 1)->text().toStdString(),
              Number(MaxOver(Files[k], "omega", "x", XLo, XHi)));
  Click(R->Abscissa->ceAbscissaButton);
  EXPECT_EQ(R->Abscissa->ceAbscissa->text().toStdString(), LoadString(7));
  EXPECT_EQ(R->edIntervalMin->text().toStdString(), "0");
  EXPECT_EQ(R->edIntervalMax->text().toStdString(), "10");
  EXPECT_EQ(T.AbscissaName, "t");

  // The filter of omega's page is switched on in the panel.
  ClickItem(R->lbVariables, "omega");
  Click(R->chkFilter);
  EXPECT_TRUE(T.Pages[0]->UseFilter);
  Click(R->chkFilter);
  // "Assign to all": omega's functional into the page of x, whose column
  // then holds the greatest x, not its root mean square.
  RightClick(R->GroupForm->PanelForGroupParams, QPoint(2, 2));
  QMenu* All = R->GroupForm->PopupMenu1->actions().at(0)->menu();
  ASSERT_NE(All, nullptr);
  ASSERT_TRUE(R->GroupForm->PopupMenu1->isVisible());
  // The sub-menu opened by the keys, its item clicked.
  Key(R->GroupForm->PopupMenu1, Qt::Key_Down);
  Key(R->GroupForm->PopupMenu1, Qt::Key_Right);
  ClickMenuItem(All, R->GroupForm->N3);
  EXPECT_EQ(T.Pages[1]->Functional, "summax");
  EXPECT_EQ(T.Pages[1]->Unit, 0);
  ClickItem(R->lbVariables, "x");
  EXPECT_EQ(R->GroupForm->Page(), T.Pages[1].get());
  Click(R->btnAddVariable);
  ASSERT_EQ(R->Grid->columnCount(), 3);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(R->Grid->item(k + 1, 2)->text().toStdString(),
              Number(MaxOver(Files[k], "x", "t", 0, 10)));
  // A click into a column selects its variable and shows its page.
  for (const auto& [Column, Name, Page] :
       {std::tuple{1, "omega", 0}, std::tuple{2, "x", 1}, std::tuple{1, "omega", 0}}) {
    ClickAt(R->Grid->viewport(), R->Grid->visualItemRect(R->Grid->item(1, Column)).center());
    ASSERT_NE(R->lbVariables->currentItem(), nullptr);
    EXPECT_EQ(R->lbVariables->currentItem()->text().toStdString(), Name);
    EXPECT_EQ(R->GroupForm->Page(), T.Pages[size_t(Page)].get()) << Name;
  }
  // Unticking the first variant takes its row away at once.
  Tick(R->lbVariants, 0);
  EXPECT_EQ(R->Grid->rowCount(), 2);
  EXPECT_EQ(R->Grid->item(1, 0)->text().toStdString(), R->Variants.Items[1].Text);
  // Item 20117 of a variant's pop-up ticks the variants of its family, not
  // those of the other family.
  ASSERT_NE(R->miSelectFamilyVariants, nullptr);
  EXPECT_EQ(R->miSelectFamilyVariants->text().toStdString(), LoadString(20117));
  RightClick(R->lbVariants->viewport(),
             R->lbVariants->visualItemRect(R->lbVariants->item(0)).center());
  ClickMenuItem(R->pmVariants, R->miSelectFamilyVariants);
  EXPECT_EQ(R->lbVariants->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(R->lbVariants->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(R->lbVariants->item(2)->checkState(), Qt::Unchecked);
  ASSERT_EQ(R->Grid->rowCount(), 3);
  EXPECT_EQ(R->Grid->item(1, 2)->text().toStdString(), Number(MaxOver(Files[0], "x", "t", 0, 10)));
}

// A table template whose abscissa is phi: the table read from it is
// summarised over the angle in the template's interval.
TEST_F(SummaryAbscissaTest, ATemplatesAbscissaIsTheTablesAbscissa) {
  ClickTab(R->PageControl, R->tsTableWizard);
  const fs::path Tbl = Root / "angle.tbl";
  std::ofstream(Tbl) << "with table;\n  name=\"angle\";\n  family=0;\n  abscissa=\"phi\";\n"
                        "  variants={0,1};\n  var=\"omega\";\n  interval=true;\n"
                        "  interval_min=0.1;\n  interval_max=0.4;\n"
                        "with page;\n  name=\"angles\";\n  functional=summax;\n  unit=0;\n"
                        "with page;\n  name=\"position\";\n  functional=RMS;\n  unit=0;\n"
                        "with end\n";
  auto Answer = [](const fs::path& F) {
    return [F](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = F.string();
      return true;
    };
  };
  auto Hook = std::make_unique<TFileDialogHookScope>(Answer(Tbl));
  Click(R->btnRead);
  ASSERT_EQ(R->Tables.size(), 1u);
  EXPECT_EQ(R->Abscissa->ceAbscissa->text().toStdString(), "phi  (angle)");
  ASSERT_EQ(R->Grid->rowCount(), 3);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(R->Grid->item(k + 1, 1)->text().toStdString(),
              Number(MaxOver(Files[k], "omega", "phi", 0.1, 0.4)))
        << k;
  // Written back with its abscissa.
  const fs::path Out = Root / "out.tbl";
  Hook.reset();
  Hook = std::make_unique<TFileDialogHookScope>(Answer(Out));
  Click(R->btnSave);
  EXPECT_NE(ReadAll(Out).find("abscissa=\"phi\";"), std::string::npos) << ReadAll(Out);
}

// The graph wizard: omega's greatest value over the angle's interval
// against the rod length, the angle made the abscissa by the pop-up.
TEST_F(SummaryAbscissaTest, GraphOverAnAngleThroughTheWizardsControls) {
  TFormSummaryGraphWizard& G = *R->GraphWizard;
  ClickTab(R->PageControl, &G);
  // The down arrow opens the list; the arrow and Enter in it choose.
  Key(G.cbParameterNames, Qt::Key_Down);
  ASSERT_TRUE(G.cbParameterNames->view()->isVisible());
  Key(G.cbParameterNames->view(), Qt::Key_Down);
  Key(G.cbParameterNames->view(), Qt::Key_Return);
  ASSERT_EQ(G.cbParameterNames->currentText().toStdString(), "l");
  ClickItem(G.lbVariables, "omega");
  Type(G.cbFunctional, "summax");
  EXPECT_EQ(G.Page.Functional, "summax");
  RightClick(G.lbVariables->viewport(), ItemPoint(G.lbVariables, "phi"));
  ClickMenuItem(G.Abscissa->pmVariables, G.Abscissa->miAbscissa);
  EXPECT_EQ(G.Abscissa->ceAbscissa->text().toStdString(), "phi  (angle)");
  const auto [Lo, Hi] = Range(Files[0], "phi");
  EXPECT_NEAR(G.edIntervalMin->text().toDouble(), Lo, 1e-6);
  EXPECT_NEAR(G.edIntervalMax->text().toDouble(), Hi, 1e-6);
  Click(G.cbInterval);
  Retype(G.edIntervalMin, "0.1");
  Retype(G.edIntervalMax, "0.4");
  ClickItem(G.lbVariables, "omega");
  Click(G.btnVariableForm);
  ASSERT_EQ(G.Columns.size(), 1u);
  ASSERT_EQ(G.Columns[0].Values.size(), 2u);
  // The experiments in the order of the lengths 1, 2.
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(G.Columns[0].Values[size_t(k)]) << k;
    EXPECT_NEAR(*G.Columns[0].Values[size_t(k)], MaxOver(Files[k], "omega", "phi", 0.1, 0.4), 1e-9)
        << k;
  }
  // Its template names the abscissa.
  EXPECT_EQ(G.CurrentTable().AbscissaName, "phi");
}

// A table of two columns shown again (chosen by a key in the table box)
// opens on its first cell: the list selects the first column's variable
// (x, on the second page) and the page panel shows that page, whatever was
// picked last in the other table.
TEST_F(SummaryAbscissaTest, AShownTableOpensOnItsFirstCellAndItsVariable) {
  ClickTab(R->PageControl, R->tsTableWizard);
  Tick(R->lbVariants, 0);
  for (const char* Name : {"x", "phi"}) {
    ClickItem(R->lbVariables, Name);
    Click(R->btnAddVariable);
  }
  ASSERT_EQ(R->Grid->columnCount(), 3);
  Click(R->btnAddTable);
  ASSERT_EQ(R->CurrentTable, 1);
  ClickItem(R->lbVariables, "omega");
  Key(R->cbTableName, Qt::Key_Up);
  ASSERT_EQ(R->CurrentTable, 0);
  const TSummaryTableData& T = *R->Tables[0];
  EXPECT_EQ(R->Grid->currentRow(), 1);
  EXPECT_EQ(R->Grid->currentColumn(), 1);
  ASSERT_NE(R->lbVariables->currentItem(), nullptr);
  EXPECT_EQ(R->lbVariables->currentItem()->text().toStdString(), "x");
  EXPECT_EQ(R->GroupForm->Page(), T.Pages[1].get()) << "the page of x";
}

// Every choice box of the graph and surface wizards opens its list on the
// down arrow or Enter, without stepping to another entry; Esc closes it.
TEST_F(SummaryAbscissaTest, TheWizardsChoiceBoxesOpenOnDownAndEnter) {
  W->show();
  int32_t Boxes = 0;
  for (QWidget* Wizard : std::initializer_list<QWidget*>{R->GraphWizard, R->SurfaceWizard}) {
    ClickTab(R->PageControl, Wizard);
    for (QComboBox* C : Wizard->findChildren<QComboBox*>()) {
      if (C->isEditable() || !C->isVisible() || !C->isEnabled() || C->count() == 0) continue;
      ++Boxes;
      SCOPED_TRACE(C->objectName().toStdString() + " " + C->currentText().toStdString());
      for (int K : {Qt::Key_Down, Qt::Key_Return}) {
        const int Index = C->currentIndex();
        C->setFocus();
        Key(C, K);
        EXPECT_TRUE(C->view()->isVisible()) << K;
        Key(C->view(), Qt::Key_Escape);
        C->hidePopup();
        EXPECT_EQ(C->currentIndex(), Index) << K;
      }
    }
  }
  EXPECT_GE(Boxes, 6);
}

// The surface wizard's filter settings through its button: the dialog the
// click opens takes a typed order; OK keeps it for the exports, Esc keeps
// what was there. The automatic number format greys the fields it sets.
TEST_F(SummaryAbscissaTest, TheSurfaceWizardsFilterDialogAndNumberFormat) {
  W->show();
  TFormSummarySurfaceWizard& S = *R->SurfaceWizard;
  ClickTab(R->PageControl, &S);
  ClickItem(S.lbVariables, "omega");
  ASSERT_TRUE(S.btnFilterOptions->isEnabled());
  const int32_t Order = S.FilterSettings.Order;
  const int32_t Typed = Order == 4 ? 5 : 4;
  for (const bool Ok : {false, true}) {
    SCOPED_TRACE(Ok ? "OK" : "Esc");
    bool Shown = false;
    QTimer::singleShot(0, [&] {
      auto* F = dynamic_cast<TFilterParForm*>(QApplication::activeModalWidget());
      if (!F) return;
      Shown = true;
      Key(F->seOrder, Qt::Key_A, Qt::ControlModifier);
      Type(F->seOrder, QString::number(Typed));
      if (Ok)
        Click(F->ApplyBtn);
      else
        Key(F, Qt::Key_Escape);
      if (F->isVisible()) F->reject();
    });
    Click(S.btnFilterOptions);
    EXPECT_TRUE(Shown);
    EXPECT_EQ(S.FilterSettings.Order, Ok ? Typed : Order);
  }
  const bool Auto = S.chkAutoFormat->isChecked();
  Click(S.chkAutoFormat);
  ASSERT_NE(S.chkAutoFormat->isChecked(), Auto);
  for (QWidget* C :
       std::initializer_list<QWidget*>{S.cbSeparator, S.cbNumberFormat, S.sePrecision, S.seDigits})
    EXPECT_EQ(C->isEnabled(), Auto) << "greyed while the format is automatic";
}

// The template save buttons of the results window go through the common
// dialog: the name without its extension gets it, and a file that exists is
// replaced only after the question of text 224 naming it. Answered No, the
// file stays byte for byte and the dialog comes again, where another name is
// saved; answered Yes, it is written anew.
TEST_F(SummaryAbscissaTest, TemplateSaveButtonsAskBeforeReplacingAFile) {
  struct TRow {
    const char* Name;
    const char* Ext;
    std::function<void()> Save;
  };
  const std::vector<TRow> Rows = {
      {"table wizard: Сохранить", "tbl",
       [&] {
         ClickTab(R->PageControl, R->tsTableWizard);
         Click(R->btnSave);
       }},
      {"graph wizard: Сохранить", "grt",
       [&] {
         ClickTab(R->PageControl, R->GraphWizard);
         Click(R->GraphWizard->btnSave);
       }},
  };
  fs::path Target, Second;
  int Dialogs = 0;
  std::vector<std::string> Exts;
  TFileDialogHookScope Hook([&](const TFileDialogRequest& Q, std::string& Chosen) {
    Exts.push_back(Q.DefaultExt);
    // The name as typed, without its extension.
    Chosen = fs::path(Dialogs++ == 0 ? Target : Second).replace_extension().string();
    return !Q.Open;
  });
  // The fixture's message boxes are silent: each answer is queued, the
  // questions asked are read from the log.
  const auto Asked = [&] {
    std::string Text = LoadString(224);
    Text.replace(Text.find("%s"), 2, Target.string());
    int N = 0;
    for (const TMessageBoxRequest& Q : TakeSilentMessages()) {
      EXPECT_EQ(Q.Text, Text);
      N += Q.Text == Text && Q.DlgType == mtConfirmation;
    }
    return N;
  };
  const std::string Old = "the user's file\n";
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Target = Root / (std::string("saved.") + Row.Ext);
    Second = Root / (std::string("other.") + Row.Ext);
    for (const int32_t A : {mrNo, mrYes}) {
      SCOPED_TRACE(A == mrYes ? "Yes" : "No");
      std::ofstream(Target, std::ios::binary) << Old;
      fs::remove(Second);
      TakeSilentMessages();
      QueueSilentAnswer(A);
      Dialogs = 0;
      Exts.clear();
      Row.Save();
      EXPECT_EQ(Asked(), 1);
      EXPECT_EQ(Exts.front(), Row.Ext);
      if (A == mrNo) {
        EXPECT_EQ(ReadAll(Target), Old);
        EXPECT_EQ(Dialogs, 2);
        EXPECT_TRUE(fs::exists(Second));
      } else {
        EXPECT_NE(ReadAll(Target), Old);
        EXPECT_EQ(Dialogs, 1);
        EXPECT_FALSE(fs::exists(Second));
      }
    }
  }
}

}  // namespace summary_abscissa
