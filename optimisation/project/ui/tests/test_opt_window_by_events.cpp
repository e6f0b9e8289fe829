// The optimisation window's run controls reached as a user reaches them,
// by the mouse on the saved spring-mass project: "Параметры" with its
// dialog, the method's radio button, "Запустить" and "Остановить", and
// "Очистить протокол" of the protocol's pop-up menu; the response-surface
// window's run, results and parameter buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "multivariant/ConditionItems.h"
#include "optimisation/hierarchy/ui/mvcExCRestrictionForm.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/project/ui/OptMainForm.h"
#include "optimisation/project/ui/PrelimForm.h"
#include "optimisation/project/ui/SurfaceExport.h"
#include "optimisation/project/ui/tests/TaskWindowFixture.h"
#include "platform/Messages.h"
#include "platform/ui/tests/ModalAnswer.h"
#include "platform/ui/tests/RealEvents.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace fs = std::filesystem;

namespace {

class OptWindowByEvents : public TaskWindowTest {
 protected:
  OptWindowByEvents() : TaskWindowTest(vPlain) {}
};

class PrelimWindowByEvents : public TaskWindowTest {
 protected:
  PrelimWindowByEvents() : TaskWindowTest(vMass) {}
};

// The method's dialog by "Параметры"; Powell's search chosen by its radio
// button and started by "Запустить":
// "Остановить" clicked at its first point stops it there (the stop text, no
// result box); the protocol's menu empties the protocol.
TEST_F(OptWindowByEvents, TheRunButtonsAndTheProtocolMenuByTheMouse) {
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  TOptimumCalculation& P = *W->Project;
  W->resize(900, 620);
  W->show();
  QApplication::processEvents();
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsRun));
  ASSERT_EQ(W->PageControlMain->currentWidget(), W->tsRun);
  ClickControl(W->MethodItems[3]);
  EXPECT_EQ(P.MethodChoice, 3);
  Boxes();

  // "Параметры": the method's dialog, its standard deviation a step up by
  // the arrow key, "OK" clicked; the project takes it.
  double Before = 0, Want = 0;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TFormOptMethodParameters*>(QApplication::activeModalWidget());
    if (D == nullptr) {
      if (QWidget* M = QApplication::activeModalWidget()) M->close();
      return;
    }
    Before = D->seStandardDeviation->value();
    D->seStandardDeviation->setFocus();
    QTest::keyClick(D->seStandardDeviation, Qt::Key_Up);
    Want = D->seStandardDeviation->value();
    ClickControl(D->btnOK);
  });
  ClickControl(W->btnMethodParam);
  EXPECT_GT(Want, Before);
  EXPECT_FLOAT_EQ(P.EndStdDev, float(Want));

  int32_t Points = 0;
  P.OnEvaluated = [&](const TOptDoubleArray&, double) {
    EXPECT_FALSE(W->btnStart->isEnabled());
    EXPECT_TRUE(W->btnStop->isEnabled());
    if (++Points == 1) ClickControl(W->btnStop);
  };
  ClickControl(W->btnStart);
  EXPECT_LE(Points, 2);
  EXPECT_TRUE(W->Stopped);
  EXPECT_NE(Memo(*W).find(LoadString(20327)), std::string::npos) << Memo(*W);
  EXPECT_FALSE(Boxed(Boxes(), 20321));
  EXPECT_TRUE(W->btnStart->isEnabled());
  EXPECT_FALSE(W->btnStop->isEnabled());

  // The protocol's pop-up menu by a right click, its item by a click.
  QWidget* V = W->MemoProtocol->viewport();
  const QPoint At = V->rect().center();
  QContextMenuEvent E(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
  QApplication::sendEvent(V, &E);
  QApplication::processEvents();
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(Menu, nullptr);
  QAction* Clear = Menu->findChild<QAction*>("miProtocolClear");
  ASSERT_NE(Clear, nullptr);
  QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Clear).center());
  QApplication::processEvents();
  EXPECT_TRUE(Memo(*W).empty());
}

// The method dialog's pages of Hooke-Jeeves and the complex method by the
// mouse and keys, each box clicked once in one showing of the dialog: the
// Hooke-Jeeves function test and the complex parameter test switch, their
// fixed boxes stay as they are, the complex point count goes up by the
// arrow key from its n + 2 floor and down again only to it; "OK" gives the
// project every value, a second showing shows them back and "Отмена"
// changes none.
TEST_F(OptWindowByEvents, TheMethodDialogsHookeJeevesAndComplexBoxesByTheMouse) {
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  TOptimumCalculation& P = *W->Project;
  ASSERT_EQ(P.Parameters.Count(), 1);
  W->resize(900, 620);
  W->show();
  QApplication::processEvents();
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsRun));
  P.HJUseStdDev = false;
  P.CUseParCoin = false;
  struct TRow {
    const char* Control;
    std::function<void(TFormOptMethodParameters&)> Do;
    std::function<bool(TFormOptMethodParameters&)> Took;
  };
  const std::vector<TRow> Rows = {
      {"Хука-Дживса tab",
       [](TFormOptMethodParameters& D) {
         ClickTab(D.PageControl, D.PageControl->indexOf(D.tsHookJeeves));
       },
       [](TFormOptMethodParameters& D) {
         return D.PageControl->currentWidget() == D.tsHookJeeves && D.cbHJUseFuncStop->isVisible();
       }},
      {"Hooke-Jeeves: the function test on",
       [](TFormOptMethodParameters& D) { ClickControl(D.cbHJUseFuncStop); },
       [](TFormOptMethodParameters& D) { return D.cbHJUseFuncStop->isChecked(); }},
      {"Hooke-Jeeves: the parameter test stays on",
       [](TFormOptMethodParameters& D) { ClickControl(D.cbHJUseParamStop); },
       [](TFormOptMethodParameters& D) { return D.cbHJUseParamStop->isChecked(); }},
      {"Комплексов tab",
       [](TFormOptMethodParameters& D) {
         ClickTab(D.PageControl, D.PageControl->indexOf(D.tsComlex));
       },
       [](TFormOptMethodParameters& D) {
         return D.PageControl->currentWidget() == D.tsComlex && D.cbCUseParamStop->isVisible();
       }},
      {"complex: the parameter test on",
       [](TFormOptMethodParameters& D) { ClickControl(D.cbCUseParamStop); },
       [](TFormOptMethodParameters& D) { return D.cbCUseParamStop->isChecked(); }},
      {"complex: the function test stays on",
       [](TFormOptMethodParameters& D) { ClickControl(D.cbCUseFuncStop); },
       [](TFormOptMethodParameters& D) { return D.cbCUseFuncStop->isChecked(); }},
      {"complex: the point count two up by the arrow",
       [](TFormOptMethodParameters& D) {
         ClickControl(D.seTestPointsNumber);
         QTest::keyClick(D.seTestPointsNumber, Qt::Key_Up);
         QTest::keyClick(D.seTestPointsNumber, Qt::Key_Up);
       },
       [](TFormOptMethodParameters& D) { return D.seTestPointsNumber->value() == 5; }},
      {"complex: three down stops at n + 2",
       [](TFormOptMethodParameters& D) {
         for (int i = 0; i < 3; ++i) QTest::keyClick(D.seTestPointsNumber, Qt::Key_Down);
         QTest::keyClick(D.seTestPointsNumber, Qt::Key_Up);
       },
       [](TFormOptMethodParameters& D) { return D.seTestPointsNumber->value() == 4; }},
  };
  // One showing of the dialog: Act on it, then Close (OK or Отмена).
  const auto Dialog = [&](const std::function<void(TFormOptMethodParameters&)>& Act,
                          QPushButton* TFormOptMethodParameters::*Close) {
    bool Seen = false;
    QTimer::singleShot(0, [&] {
      auto* D = dynamic_cast<TFormOptMethodParameters*>(QApplication::activeModalWidget());
      if (D == nullptr) {
        if (QWidget* M = QApplication::activeModalWidget()) M->close();
        return;
      }
      Seen = true;
      Act(*D);
      ClickControl(D->*Close);
    });
    ClickControl(W->btnMethodParam);
    EXPECT_TRUE(Seen);
  };
  Dialog(
      [&](TFormOptMethodParameters& D) {
        for (const TRow& R : Rows) {
          SCOPED_TRACE(R.Control);
          R.Do(D);
          QApplication::processEvents();
          EXPECT_TRUE(R.Took(D));
        }
      },
      &TFormOptMethodParameters::btnOK);
  EXPECT_TRUE(P.HJUseStdDev);
  EXPECT_TRUE(P.CUseParCoin);
  EXPECT_EQ(P.ComplexPointCount, 4);
  // Shown again: the values as given; cleared and cancelled: kept.
  bool Shown = false;
  Dialog(
      [&](TFormOptMethodParameters& D) {
        Shown = D.cbHJUseFuncStop->isChecked() && D.cbCUseParamStop->isChecked() &&
                D.seTestPointsNumber->value() == 3;
        ClickTab(D.PageControl, D.PageControl->indexOf(D.tsHookJeeves));
        ClickControl(D.cbHJUseFuncStop);
        ClickTab(D.PageControl, D.PageControl->indexOf(D.tsComlex));
        ClickControl(D.cbCUseParamStop);
      },
      &TFormOptMethodParameters::btnCancel);
  EXPECT_TRUE(Shown) << "the boxes as given, the point count at n + 2 again";
  EXPECT_TRUE(P.HJUseStdDev);
  EXPECT_TRUE(P.CUseParCoin);
}

// How a search ended is what the window and the protocol say, each driven
// by the mouse: Nelder-Mead chosen by its radio button and its parameter
// test switched off in the method dialog (its tab and box clicked) ends by
// the values' agreement: the box and the protocol say the point is not
// confirmed as an optimum, with the best point. Hooke-Jeeves at a limit of
// its method (the trial points, lowered for the test so that the run is
// short) says that it stopped at its limit, with the best point, and no
// "Оптимизация закончена".
TEST_F(OptWindowByEvents, ASearchNotEndedAtACheckedOptimumSaysSo) {
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  TOptimumCalculation& P = *W->Project;
  W->resize(900, 620);
  W->show();
  QApplication::processEvents();
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsRun));
  ASSERT_EQ(W->PageControlMain->currentWidget(), W->tsRun);
  auto BoxStarting = [](const std::vector<std::string>& B, int32_t Text) {
    for (const std::string& T : B)
      if (T.rfind(LoadString(Text), 0) == 0) return T;
    return std::string();
  };

  ClickControl(W->MethodItems[1]);
  EXPECT_EQ(P.MethodChoice, 1);
  ASSERT_TRUE(P.NMUseParCoin);
  bool Unchecked = false;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TFormOptMethodParameters*>(QApplication::activeModalWidget());
    if (D == nullptr) {
      if (QWidget* M = QApplication::activeModalWidget()) M->close();
      return;
    }
    ClickTab(D->PageControl, D->PageControl->indexOf(D->tsNelderMead));
    QApplication::processEvents();
    ClickControl(D->cbNMUseParamStop);
    Unchecked = !D->cbNMUseParamStop->isChecked();
    ClickControl(D->btnOK);
  });
  ClickControl(W->btnMethodParam);
  ASSERT_TRUE(Unchecked);
  EXPECT_FALSE(P.NMUseParCoin);
  Boxes();
  W->miProtocolClearClick();
  ClickControl(W->btnStart);
  EXPECT_FALSE(W->Stopped);
  std::vector<std::string> B = Boxes();
  EXPECT_FALSE(Boxed(B, 20321));
  std::string Box = BoxStarting(B, 20481);
  EXPECT_FALSE(Box.empty()) << ::testing::PrintToString(B);
  EXPECT_NE(Box.find("task.k = "), std::string::npos) << Box;
  std::string Text = Memo(*W);
  EXPECT_NE(Text.find(LoadString(20479)), std::string::npos) << Text;
  EXPECT_NE(Text.find(LoadString(20324)), std::string::npos) << Text;
  EXPECT_EQ(Text.find(LoadString(20475).substr(0, 40)), std::string::npos) << Text;

  ClickControl(W->MethodItems[0]);
  EXPECT_EQ(P.MethodChoice, 0);
  P.OnEvaluated = [&](const TOptDoubleArray&, double) {
    if (P.Method) P.Method->TrialLimit = 6;
  };
  W->miProtocolClearClick();
  ClickControl(W->btnStart);
  B = Boxes();
  EXPECT_FALSE(Boxed(B, 20321));
  Box = BoxStarting(B, 20480);
  EXPECT_FALSE(Box.empty()) << ::testing::PrintToString(B);
  EXPECT_NE(Box.find("task.k = "), std::string::npos) << Box;
  Text = Memo(*W);
  const std::string Limit = LoadString(20474);
  const size_t Count = Limit.find("%s");
  const size_t At = Text.find(Limit.substr(0, Count));
  ASSERT_NE(At, std::string::npos) << Text;
  EXPECT_GE(std::atoi(Text.c_str() + At + Count), 6) << Text.substr(At);
  EXPECT_NE(Text.find(Limit.substr(Count + 2)), std::string::npos) << Text;
  EXPECT_NE(Text.find(LoadString(20324)), std::string::npos) << Text;
}

// The optimisation window with a template of one external condition: the
// criterion's pop-up menu in the hierarchy page offers "Ограничения по
// внешним условиям..."; its dialog, modal, opens the picker of the
// conditions, which takes the user's clicks over it: the condition's branch
// opened by its arrow, a value clicked restricts the criterion to it.
TEST_F(OptWindowByEvents, TheHierarchyRestrictsACriterionToAnExternalCondition) {
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  TOptimumCalculation& P = *W->Project;
  auto* Speed = P.Template.Conditions.Add<TNumberConditionItem>();
  Speed->Name = "Speed";
  Speed->ValueList.ParseValues("[10, 20]");
  P.Template.ConditionsChanged();
  W->resize(900, 620);
  W->show();
  QApplication::processEvents();
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsAHP));
  ASSERT_EQ(W->PageControlMain->currentWidget(), W->tsAHP);
  TNewFormStructure* E = HierarchyEditorOf(P.Hierarchy);
  ASSERT_NE(E, nullptr);
  QTreeWidget* T = E->TreeView;
  const auto Found = T->findItems("Частота", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(Found.size(), 1);
  TnewHierarchicalNode* C = P.Hierarchy.FindCriterion("Частота");
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->ExcIndex(), -1);
  T->scrollToItem(Found[0]);
  const QPoint Row = T->visualItemRect(Found[0]).center();
  QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, Row);
  QTest::mouseClick(T->viewport(), Qt::RightButton, {}, Row);
  QContextMenuEvent Ask(QContextMenuEvent::Mouse, Row, T->viewport()->mapToGlobal(Row));
  QApplication::sendEvent(T->viewport(), &Ask);
  QApplication::processEvents();
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(Menu, nullptr);
  QAction* Restrict = nullptr;
  for (QAction* A : Menu->actions())
    if (A->text() == "Ограничения по внешним условиям...") Restrict = A;
  ASSERT_NE(Restrict, nullptr);
  ASSERT_TRUE(Restrict->isVisible());
  std::string Label;
  const bool Came = WithModal<TFormExCRestriction>(
      [&] { QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Restrict).center()); },
      [&](TFormExCRestriction* D) {
        ClickControl(D->btnSetRestriction);
        QApplication::processEvents();
        if (D->Picker.isNull() || !QTest::qWaitForWindowExposed(D->Picker.data())) {
          ADD_FAILURE() << "no picker";
          D->reject();
          return;
        }
        QTreeWidget* PT = D->Picker->TreeView1;
        QTreeWidgetItem* Cond = PT->topLevelItem(0)->child(0);
        ASSERT_NE(Cond, nullptr);
        // The branch's arrow, left of its text.
        const QRect R = PT->visualItemRect(Cond);
        ClickThroughWindow(PT->viewport(),
                           QPoint(R.left() - PT->indentation() / 2, R.center().y()));
        QApplication::processEvents();
        if (Cond->isExpanded() && Cond->childCount() == 2)
          ClickThroughWindow(PT->viewport(), PT->visualItemRect(Cond->child(1)).center());
        QApplication::processEvents();
        Label = D->LabelExCRestriction->text().toStdString();
        if (!D->Picker.isNull()) D->Picker->close();
        ClickControl(D->btnClose);
      });
  ASSERT_TRUE(Came);
  EXPECT_EQ(C->ExcIndex(), 0);
  EXPECT_EQ(C->ExcSubIndex(), 1);
  EXPECT_EQ(Label, P.Template.Conditions.ValueText(0, 1));
}

// A new response-surface project: "В проекте нет задачи" in the protocol
// until a task is chosen, then no more; the variables page docks the
// window of the task's variable list (the task model's list), where the
// Delete key takes a variable from the task; the surface page offers the
// variables left.
TEST_F(PrelimWindowByEvents, TheVariablesPageEditsTheTasksList) {
  const fs::path Folder = Temp.Path / "newpre";
  std::unique_ptr<TFormPreliminaryAnalysis> W(NewPrelimProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  W->resize(900, 620);
  W->show();
  QApplication::processEvents();
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsRun));
  const std::string NoTask = LoadString(20402);
  EXPECT_NE(Memo(*W).find(NoTask), std::string::npos);
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsGeneral));
  ChooseModel(Library(vMass).string());
  QTest::mouseClick(W->EditModelButton, Qt::LeftButton);
  TPreliminaryAnalysisProject& P = *W->Project;
  ASSERT_TRUE(P.HasTask());
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsRun));
  EXPECT_EQ(Memo(*W).find(NoTask), std::string::npos) << Memo(*W);
  EXPECT_NE(Memo(*W).find(LoadString(20401)), std::string::npos) << Memo(*W);

  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsGeneral));
  ClickTab(W->pcTaskParameters, W->pcTaskParameters->indexOf(W->tsVars));
  ASSERT_EQ(W->pcTaskParameters->currentWidget(), W->tsVars);
  TVarListForm* Form = P.Variables.Form;
  ASSERT_NE(Form, nullptr);
  ASSERT_FALSE(Form->PanelMain.isNull());
  EXPECT_TRUE(W->PanelVariables->isAncestorOf(Form->PanelMain));
  EXPECT_TRUE(Form->ListView->isVisible());
  EXPECT_EQ(P.Variables.Count(), 0);
  // The list window's "open" button, its file dialog answered with a list
  // of two variables of the block.
  const fs::path Var = Temp.Path / "two.var";
  WriteAll(Var,
           "var\r\nwith page;\r\n  name=\"block\";\r\n  functional=RMS;\r\n  unit=0;\r\n"
           "with grvar;\r\n  name=x;\r\n  subs=1; ielem=1;\r\n  type=coor; loctype=coor;\r\n"
           "with grvar;\r\n  name=x2;\r\n  subs=1; ielem=1;\r\n  type=coor; loctype=coor;\r\n"
           "with end;\r\n");
  const TFileDialogHook Saved = SetFileDialogHook([&](const TFileDialogRequest&, std::string& C) {
    C = Var.string();
    return true;
  });
  ClickControl(Form->btnOpen);
  SetFileDialogHook(Saved);
  const int32_t Before = P.Variables.Count();
  ASSERT_EQ(Before, 2);
  ASSERT_EQ(Form->ListView->topLevelItemCount(), Before);
  QTreeWidgetItem* Last = Form->ListView->topLevelItem(Before - 1);
  const std::string Gone = Last->text(0).toStdString();
  QTest::mouseClick(Form->ListView->viewport(), Qt::LeftButton, {},
                    Form->ListView->visualItemRect(Last).center());
  QueueSilentAnswer(mrYes);
  QTest::keyClick(Form->ListView, Qt::Key_Delete);
  ASSERT_EQ(P.Variables.Count(), Before - 1);
  for (int32_t i = 0; i < P.Variables.Count(); ++i)
    EXPECT_NE(P.Variables.GetVariable(i)->Name, Gone);
}

// The variables page of a saved response-surface project takes a variable
// dragged from the program's variable list window ("Перем.", a list opened
// from a file there): the drag enters, moves over and drops on the page's
// list; the project holds the variable, and once the points are computed
// and fitted the surface page offers it, and picked with the mouse it
// enables "Экспорт поверхности в ...".
TEST_F(PrelimWindowByEvents, AVariableDraggedFromTheVariableWindowReachesTheSurfaceExport) {
  const fs::path Folder = Temp.Path / "prelimdrag";
  MakeTask(Folder / "task", vMass);
  MakePreliminaryProject(Folder);
  std::unique_ptr<TFormPreliminaryAnalysis> W(OpenPrelimProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  TPreliminaryAnalysisProject& P = *W->Project;
  W->resize(900, 620);
  W->show();
  QApplication::processEvents();
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsGeneral));
  ClickTab(W->pcTaskParameters, W->pcTaskParameters->indexOf(W->tsVars));
  TVarListForm* Target = P.Variables.Form;
  ASSERT_NE(Target, nullptr);
  ASSERT_TRUE(Target->ListView->isVisible());
  const int32_t Before = P.Variables.Count();

  // "Перем.": the program's variable list window, a list opened into it.
  // (A new list in the list window, as the button opens it outside a batch
  // run.)
  auto* List = new TVariableList;
  List->HeldByForm = true;
  TVarListForm* Source = ShowForm(*List, nullptr);
  ASSERT_NE(Source, nullptr);
  const fs::path Var = Temp.Path / "dragged.var";
  WriteAll(
      Var,
      "var\r\nwith page;\r\n  name=\"block\";\r\n  functional=RMS;\r\n  unit=0;\r\n"
      "with grvar;\r\n  name=dragged_x;\r\n  subs=1; ielem=1;\r\n  type=coor; loctype=coor;\r\n"
      "with end;\r\n");
  const TFileDialogHook Saved = SetFileDialogHook([&](const TFileDialogRequest&, std::string& C) {
    C = Var.string();
    return true;
  });
  ClickControl(Source->btnOpen);
  SetFileDialogHook(Saved);
  ASSERT_EQ(Source->ListView->topLevelItemCount(), 1);
  QTreeWidgetItem* Item = Source->ListView->topLevelItem(0);
  QTest::mouseClick(Source->ListView->viewport(), Qt::LeftButton, {},
                    Source->ListView->visualItemRect(Item).center());
  ASSERT_TRUE(Item->isSelected());
  TVXCustomDragObject* D = Source->ListView->DoStartDrag();
  ASSERT_NE(D, nullptr);
  std::unique_ptr<QMimeData> M(TExprForm::MimeOf(*D));
  QWidget* To = Target->ListView->viewport();
  const QPoint At = To->rect().center();
  QDragEnterEvent Enter(At, Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(To, &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDragMoveEvent Move(At, Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(To, &Move);
  QDropEvent Drop(QPointF(At), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(To, &Drop);
  EXPECT_TRUE(Drop.isAccepted());
  QApplication::processEvents();
  ASSERT_EQ(P.Variables.Count(), Before + 1);
  EXPECT_EQ(P.Variables.GetVariable(Before)->Name, "dragged_x");
  Source->close();

  // The points computed and fitted; the surface page offers the variable.
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsRun));
  ClickControl(W->btnStart);
  ASSERT_TRUE(P.AllComputed());
  Boxes();
  ClickTab(W->PageControlMain, W->PageControlMain->indexOf(W->tsResults));
  ClickControl(W->btnRunXVA);
  ASSERT_TRUE(P.ApproximationReady);
  ClickTab(W->PageControlResults, W->PageControlResults->indexOf(W->tsResultsSurface));
  TSurfacePage* S = W->tsResultsSurface;
  EXPECT_FALSE(S->btnExportTo->isEnabled());
  const auto Found =
      S->CriterionPicker->findItems("dragged_x", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(Found.size(), 1);
  S->CriterionPicker->scrollToItem(Found[0]);
  QTest::mouseClick(S->CriterionPicker->viewport(), Qt::LeftButton, {},
                    S->CriterionPicker->visualItemRect(Found[0]).center());
  EXPECT_TRUE(S->btnExportTo->isEnabled());
}

// The response-surface window of a saved project of nine points: "Запустить"
// stopped by "Остановить" at the third point, clicked again it resumes to
// the end and locks the task; on the results page the replay button
// replays and fits, "Выполнить МАИ" fits again; the protocol's menu empties
// the protocol; "Очистить результаты" (answered Yes) unlocks the task,
// and the parameters page's delete button then takes the current
// parameter.
TEST_F(PrelimWindowByEvents, TheRunResultsAndParameterButtonsByTheMouse) {
  const std::filesystem::path Folder = Temp.Path / "prelim";
  MakeTask(Folder / "task", vMass);
  MakePreliminaryProject(Folder);
  std::unique_ptr<TFormPreliminaryAnalysis> W(OpenPrelimProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  TPreliminaryAnalysisProject& P = *W->Project;
  W->resize(900, 620);
  W->show();
  QApplication::processEvents();
  auto Page = [&](QWidget* Tab) {
    ClickTab(W->PageControlMain, W->PageControlMain->indexOf(Tab));
    QApplication::processEvents();
    ASSERT_EQ(W->PageControlMain->currentWidget(), Tab);
  };
  Page(W->tsRun);
  const auto Progress = P.OnProgress;
  P.OnProgress = [&] {
    Progress();
    if (P.Running && P.ComputedCount == 3) ClickControl(W->btnStop);
  };
  ClickControl(W->btnStart);
  EXPECT_EQ(P.ComputedCount, 3);
  EXPECT_FALSE(W->Locked);
  P.OnProgress = Progress;
  ClickControl(W->btnStart);
  ASSERT_TRUE(P.AllComputed());
  EXPECT_TRUE(W->Locked);

  Boxes();
  Page(W->tsResults);
  EXPECT_TRUE(Boxed(Boxes(), LoadString(20353)));
  ClickControl(W->btnRunXVA);
  EXPECT_TRUE(P.KeyPointResultsExist());
  EXPECT_TRUE(P.ApproximationReady);
  // "Выполнить МАИ" fits the surface again from the values kept.
  ASSERT_TRUE(W->btnRunAHP->isEnabled());
  P.ApproximationReady = false;
  ClickControl(W->btnRunAHP);
  EXPECT_TRUE(P.ApproximationReady);

  // The run protocol's pop-up menu by a right click, "Очистить протокол"
  // by a click.
  Page(W->tsRun);
  ASSERT_FALSE(Memo(*W).empty());
  QWidget* V = W->MemoProtocol->viewport();
  const QPoint At = V->rect().center();
  QContextMenuEvent E(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
  QApplication::sendEvent(V, &E);
  QApplication::processEvents();
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(Menu, nullptr);
  QAction* Clear = Menu->findChild<QAction*>("miClearProtocol");
  if (Clear == nullptr)
    for (QAction* A : Menu->actions())
      if (A->objectName() == "miClearProtocol") Clear = A;
  ASSERT_NE(Clear, nullptr);
  QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Clear).center());
  QApplication::processEvents();
  EXPECT_TRUE(Memo(*W).empty());

  Page(W->tsGeneral);
  QueueSilentAnswer(mrYes);
  ClickControl(W->btnClearResults);
  EXPECT_EQ(P.ComputedCount, 0);
  EXPECT_FALSE(W->Locked);

  ClickTab(W->pcTaskParameters, W->pcTaskParameters->indexOf(W->tsGnParameters));
  QApplication::processEvents();
  ASSERT_EQ(P.ParameterCount(), 2);
  W->ListViewParameters->setCurrentItem(W->ListViewParameters->topLevelItem(0));
  ClickControl(W->btnDeleteParameter);
  EXPECT_EQ(P.ParameterCount(), 1);
  EXPECT_EQ(W->ListViewParameters->topLevelItemCount(), 1);
}

}  // namespace
