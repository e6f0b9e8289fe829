// The detail forms of the joint, force and contact pages walked as a user
// walks them: the element opened from the model window's tree with the
// mouse, its pages chosen by a click on their tabs, values typed and
// confirmed with Enter or by leaving the field, boxes clicked and lists
// stepped with the keys. Each form has one table: the control or key, and
// what it does to the element. A control that is missing, hidden or not
// wired fails its row.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/OpenFrm.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/ui/PlotWin.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "input/forms/ui/Ascfrm.h"
#include "input/forms/ui/BFLFrm.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/BodyFrm.h"
#include "input/forms/ui/BoxFrm.h"
#include "input/forms/ui/CFrcFrm.h"
#include "input/forms/ui/ConnFrm.h"
#include "input/forms/ui/CoordInfoFrm.h"
#include "input/forms/ui/Cylfrm.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/Eldfrm.h"
#include "input/forms/ui/Ellfrm.h"
#include "input/forms/ui/FictFrm.h"
#include "input/forms/ui/GE_GO.h"
#include "input/forms/ui/GJntFrm.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/J1dofFrm.h"
#include "input/forms/ui/J6dofFrm.h"
#include "input/forms/ui/JointFrm.h"
#include "input/forms/ui/LFrcForm.h"
#include "input/forms/ui/OPntFrm.h"
#include "input/forms/ui/ObjPFrm.h"
#include "input/forms/ui/ParGOFrm.h"
#include "input/forms/ui/Polyfrm.h"
#include "input/forms/ui/RBodyFrm.h"
#include "input/forms/ui/RodFrm.h"
#include "input/forms/ui/SFrcForm.h"
#include "input/forms/ui/Sprfrm.h"
#include "input/forms/ui/SubsFrm.h"
#include "input/forms/ui/SuspFrm.h"
#include "input/forms/ui/TcFrm.h"
#include "input/forms/ui/TimeFrm.h"
#include "input/forms/ui/TvRvFrm.h"
#include "input/forms/ui/ZGoForm.h"
#include "input/forms/ui/aFrcFrm.h"
#include "input/forms/ui/cFrcBsc.h"
#include "input/forms/ui/cFrcPlan.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/VehicleSuspension.h"
#include "input/shell/ui/SvAsDlg.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/editview/IAnWin.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/tests/ModelWindowWalk.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/CamSpring.h"
#include "model/Contacts.h"
#include "model/ElementaryTransforms.h"
#include "model/ForceLawLists.h"
#include "model/ForceLaws.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/TimeFunctions.h"
#include "model/VXObject.h"
#include "model/Wheelsets.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/MessageBoxUi.h"
#include "platform/ui/tests/ModalAnswer.h"

namespace {

// A class named by a value: Of<T> passed where a lambda casts to T.
template <class T>
T* const Of = nullptr;
// Ptr as the class of Sample, or null.
template <class T, class P>
T* As(T* /*Sample*/, P* Ptr) {
  return dynamic_cast<T*>(Ptr);
}

// all_families with what no example holds: a body "free" placed by a joint
// of its own, its picture a triangle mesh of four vertices and two faces
// (which has no section profile), and two cams with a square profile of
// their own, "lobe" on the block (whose box has a profile) and "bare" on
// the free body.
std::string OwnJointFixture() {
  const std::string Cam =
      "    contact=roller; e1z= 1.; rroller=0.02; cstiff=1E6; gofrombody=false; \n"
      "  profile={\n    continuum closed\n    0 0 L\n    0.1 0 L\n    0.1 0.1 L\n"
      "    0 0.1 L\n    0 0 L\n  };\n";
  return EditedExample(
      "all_families",
      {{"    box=0.1,0.1,0.1;\nend;",
        "    box=0.1,0.1,0.1;\n  OBJECT;\n    name=\"mesh\";\n   ASC;\n  smoothing = 30;\n"
        "  Vertices = {\n  0,0,0;\n  0.5,0,0;\n  0,0.5,0;\n  0,0,0.5;\n  };\n"
        "  Faces = {\n1,2,3;\n1,2,4;\n  };\nend;"},
       {"\n$ Joints\n",
        "with body3; name=\"free\"; jointbody=true; x = 0.1; y = 0.2; z = 0.5; igrobj=4; \n"
        "  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n\n$ Joints\n"},
       {"ro2z1=+(1); \nwith end;",
        "ro2z1=+(1); \nwith sfrc2; name=\"lobe\"; type=cam; bd1=\"block\"; bd2=\"free\"; \n" + Cam +
            "with sfrc3; name=\"bare\"; type=cam; bd1=\"free\"; bd2=\"block\"; \n" + Cam +
            "with end;"}});
}

class TElementFormsTest : public TModelWindowWalk {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    // Sub-models of kind 3 are vehicle suspensions, as the program's start
    // installs them.
    InstallVehicleSuspension();
    OpenShownMainWindow();
  }
  static void MouseClick(QWidget* W, QPoint At = {-1, -1}) {
    // A check or radio box takes a click on its box, at its left.
    if (At.x() < 0)
      At = qobject_cast<QCheckBox*>(W) != nullptr || qobject_cast<QRadioButton*>(W) != nullptr
               ? QPoint(6, W->height() / 2)
               : W->rect().center();
    QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
    QApplication::processEvents();
  }
  // A right click on W at its centre.
  static void RightClick(QWidget* W) {
    QTest::mouseClick(W, Qt::RightButton, Qt::NoModifier, W->rect().center());
    QApplication::processEvents();
  }
  // A click into W, which must then have the focus.
  static void FocusByClick(QWidget* W) {
    ASSERT_TRUE(W->isVisible()) << W->objectName().toStdString();
    ASSERT_TRUE(W->isEnabled()) << W->objectName().toStdString();
    MouseClick(W, {4, W->height() / 2});
    QWidget* F = QApplication::focusWidget();
    ASSERT_TRUE(F == W || (F != nullptr && W->isAncestorOf(F)) || F == W->focusProxy())
        << W->objectName().toStdString() << " focus: "
        << (F ? F->metaObject()->className() + (" " + F->objectName().toStdString()) : "none")
        << " active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                         : "none");
  }
  // Item Item of list box Box chosen: a click opens its list, whose item is
  // reached with Home and Down and taken with Enter (the list ignores a
  // click that comes as soon after its opening as a test sends it).
  static void ClickItem(QComboBox* Box, int Item) {
    ASSERT_TRUE(Box->isVisible() && Box->isEnabled()) << Box->objectName().toStdString();
    MouseClick(Box);
    QAbstractItemView* V = Box->view();
    ASSERT_TRUE(V->isVisible());
    Key(Qt::Key_Home);
    for (int i = 0; i < Item; ++i) Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_FALSE(V->isVisible());
  }
  // The list of the list box with the focus opened with Down, Steps items
  // further down taken with Enter.
  static void PickDown(int Steps) {
    auto* C = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(C, nullptr);
    Key(Qt::Key_Down);
    ASSERT_TRUE(C->view()->isVisible());
    for (int i = 0; i < Steps; ++i) Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_FALSE(C->view()->isVisible());
  }
  // Character C typed into the widget with the focus, with the key code a
  // keyboard gives it (a printable ASCII character is its own key code).
  static void TypeChar(QChar C) {
    const int K = C.unicode() < 128 ? C.toUpper().unicode() : 0;
    QKeyEvent Down(QEvent::KeyPress, K, Qt::NoModifier, QString(C));
    QApplication::sendEvent(QApplication::focusWidget(), &Down);
    QKeyEvent Up(QEvent::KeyRelease, K, Qt::NoModifier, QString(C));
    QApplication::sendEvent(QApplication::focusWidget(), &Up);
  }
  // Text typed into field W over all it shows, not confirmed.
  static void TypeOver(QWidget* W, const QString& Text) {
    FocusByClick(W);
    Key(Qt::Key_A, Qt::ControlModifier);
    for (const QChar C : Text) TypeChar(C);
    QApplication::processEvents();
  }
  // Text typed into field W and confirmed with Enter.
  static void Enter(QWidget* W, const QString& Text) {
    TypeOver(W, Text);
    Key(Qt::Key_Return);
  }
  // The tab of Page clicked in its tab widget.
  static void ShowTab(QTabWidget* Tabs, QWidget* Page) {
    const int I = Tabs->indexOf(Page);
    ASSERT_GE(I, 0);
    ASSERT_TRUE(Tabs->isTabVisible(I));
    // A tab scrolled out of a narrow bar is brought in with its arrows.
    QTabBar* Bar = Tabs->tabBar();
    for (int Tries = 0; Tries < Bar->count() && !Bar->rect().contains(Bar->tabRect(I).center());
         ++Tries) {
      const Qt::ArrowType Way = Bar->tabRect(I).center().x() < 0 ? Qt::LeftArrow : Qt::RightArrow;
      for (QToolButton* Arrow : Bar->findChildren<QToolButton*>()) {
        if (Arrow->arrowType() == Way && Arrow->isVisible() && Arrow->isEnabled())
          MouseClick(Arrow);
      }
    }
    MouseClick(Bar, Bar->tabRect(I).center());
    ASSERT_EQ(Tabs->currentWidget(), Page);
  }
  // Text typed into cell (Row, Col) of Grid after a click on it, confirmed
  // with Enter.
  static void EnterCell(QTableWidget* Grid, int Row, int Col, const QString& Text) {
    ASSERT_NE(Grid->item(Row, Col), nullptr);
    Grid->scrollToItem(Grid->item(Row, Col));
    MouseClick(Grid->viewport(), Grid->visualItemRect(Grid->item(Row, Col)).center());
    ASSERT_EQ(Grid->currentRow(), Row);
    for (const QChar C : Text) TypeChar(C);
    Key(Qt::Key_Return);
  }
  // The time function's table right-clicked on its row Row, and Item of
  // its menu clicked.
  static void TimeMenu(TTimeForm* T, int Row, QAction* Item) {
    QTableWidget* G = T->StringGrid;
    const QPoint At = G->visualItemRect(G->item(Row, 0)).center();
    MouseClick(G->viewport(), At);
    // A right click asks the grid for its menu.
    QTest::mouseClick(G->viewport(), Qt::RightButton, Qt::NoModifier, At);
    if (!T->PopupMenu->isVisible()) {
      QContextMenuEvent Menu(QContextMenuEvent::Mouse, At, G->viewport()->mapToGlobal(At));
      QApplication::sendEvent(G->viewport(), &Menu);
    }
    ASSERT_TRUE(T->PopupMenu->isVisible());
    ASSERT_TRUE(Item->isEnabled());
    MouseClick(T->PopupMenu, T->PopupMenu->actionGeometry(Item).center());
  }
  // A click on item Item of the menu Menu, which must be shown.
  static void MenuClick(QMenu* Menu, int Item) {
    ASSERT_TRUE(Menu->isVisible());
    MouseClick(Menu, Menu->actionGeometry(Menu->actions()[Item]).center());
  }
  // The page of Category opened with a click on its node (the root's node:
  // the model's own page), as a form of class T.
  template <class T>
  T* OpenPage(int32_t Category) {
    QTreeWidgetItem* N = Category == 0 ? Window->RootNode() : Window->CategoryNode(Category);
    if (N == nullptr) return nullptr;
    Window->Tree->scrollToItem(N);
    QApplication::processEvents();
    MouseClick(Window->Tree->viewport(), Window->Tree->visualItemRect(N).center());
    return dynamic_cast<T*>(Window->PageForm());
  }
  // The modal dialog of class T that Click opens, handled by Answer once it
  // is shown; the model window active again afterwards (the test's X server
  // has no window manager to hand the activation back).
  template <class T>
  void WithDialog(const std::function<void()>& Click, std::function<void(T*)> Answer) {
    QTimer::singleShot(0, [Answer] {
      auto* D = dynamic_cast<T*>(QApplication::activeModalWidget());
      if (D == nullptr) {
        ADD_FAILURE() << "no dialog";
        if (auto* W = qobject_cast<QDialog*>(QApplication::activeModalWidget())) W->reject();
        return;
      }
      D->activateWindow();
      QApplication::setActiveWindow(D);
      QApplication::processEvents();
      Answer(D);
    });
    Click();
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
  }
  TJointForm* OpenJoint(const std::string& Name) { return OpenElement<TJointForm>(4, Name); }
  // The copy of Example opened and its element Name of page Page shown, as
  // a form of class T.
  template <class T>
  T* OpenForm(const std::string& Example, int32_t Page, const std::string& Name) {
    Open(Example);
    if (IsSkipped() || HasFatalFailure()) return nullptr;
    return OpenElement<T>(Page, Name);
  }
  // The copy of Example opened and its element Name of page Page shown in
  // a form of class TF whose element is of class TD; false when not (the
  // test skipped or failed).
  template <class TF, class TD>
  bool OpenData(const std::string& Example, int32_t Page, const std::string& Name, TF*& F, TD*& D) {
    F = OpenForm<TF>(Example, Page, Name);
    if (IsSkipped() || HasFatalFailure()) return false;
    D = F != nullptr ? dynamic_cast<TD*>(F->CurrentData) : nullptr;
    EXPECT_NE(D, nullptr) << Name;
    return D != nullptr;
  }
  // The number of curves of the plot window that Open shows, which is then
  // closed.
  int32_t PlotCurves(const std::function<void()>& Open) {
    int32_t Curves = -1;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&Curves] {
      for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* G = dynamic_cast<TVXVarGraphs*>(W); G != nullptr && G->isVisible()) {
          Curves = G->VariableCount();
          G->close();
        }
    });
    Watch.start(20);
    Open();
    // The test's X server has no window manager to hand the activation back
    // to the model window once the plot closes.
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
    return Curves;
  }
  // The type list Box given the focus and stepped with key K; the question
  // before a change of type answered Yes. The number of messages shown.
  static size_t ChooseType(QComboBox* Box, int K) {
    FocusOn(Box);
    SetSilentAnswer(mrYes);
    Key(K);
    SetSilentAnswer(mrNo);
    return TakeSilentMessages().size();
  }
};

// The rotational and the translational joint: the attachment points, the
// axis vectors and their axis lists, the constant turn and shift, the
// initial coordinate, the joint force law and the time-driven box, and the
// joint weight of the list form above them.
TEST_F(TElementFormsTest, TheOneDegreeJointFormsControlsChangeTheirJoint) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  for (const char* Name : {"pivot", "slide"}) {
    SCOPED_TRACE(Name);
    TJointForm* F = OpenJoint(Name);
    ASSERT_NE(F, nullptr);
    TJoint* J = F->Joint();
    auto* D = dynamic_cast<TJoint1DOFForm*>(F->DetailForm);
    ASSERT_NE(D, nullptr);
    auto* J1 = dynamic_cast<T1dofJoint*>(J->Data.get());
    ASSERT_NE(J1, nullptr);
    ASSERT_FALSE(J1->Driven);
    ASSERT_LT(J1->GetForceLawType(), 0);
    const bool Rotational = J1->JointKind == JointType::Rotat;
    QTabWidget* Tabs = D->PageControl;
    const auto Point = [J, J1](int P, int A, const char* T) {
      return [=] { return J1->GetPointText(P, A) == T && J->GetPointText(P, A) == T; };
    };
    const std::vector<TRow> Rows = {
        {"weight", [&] { Enter(F->seJointWeight, "7"); }, [&] { return J->GivenWeight == 7; }},
        {"geometry tab", [&] { ShowTab(Tabs, D->tsGeometry); }, [] { return true; }, false},
        {"edX1", [&] { Enter(D->edX1, "0.25"); }, Point(1, 1, "0.25")},
        {"edY2", [&] { Enter(D->edY2, "-0.5"); }, Point(2, 2, "-0.5")},
        {"edZ1 left with Tab", [&] { TypeOver(D->edZ1, "0.125"), Key(Qt::Key_Tab); },
         Point(1, 3, "0.125")},
        {"edX1 refuses a broken text",
         [&] {
           TakeSilentMessages();
           Enter(D->edX1, "2*(");
           EXPECT_EQ(TakeSilentMessages().size(), 1u);
           EXPECT_EQ(QApplication::focusWidget(), D->edX1);
           Enter(D->edX1, "0.25");
         },
         Point(1, 1, "0.25"), false},
        {"edEX1, edEY1, edEZ1: e1 along y",
         [&] { Enter(D->edEX1, "0"), Enter(D->edEY1, "2.5"), Enter(D->edEZ1, "0"); },
         [&] {
           return J1->E1.x == 0 && J1->E1.y == 2.5 && J1->E1.z == 0 &&
                  D->cbVector1->currentIndex() == 2;
         }},
        {"edEZ2 leaves the axis list at the user's item",
         [&] { Enter(D->edEX2, "1"), Enter(D->edEZ2, "1"); },
         [&] { return J1->E2.z == 1 && J1->E2.x == 1 && D->cbVector2->currentIndex() == 0; }},
        {"cbVector2 Down",
         [&] {
           FocusOn(D->cbVector2);
           PickDown(1);
         },
         [&] {
           return J1->E2.x == 1 && J1->E2.y == 0 && J1->E2.z == 0 && D->edEZ2->text() == "0";
         }},
        {"cbVector1 End",
         [&] {
           FocusOn(D->cbVector1);
           Key(Qt::Key_Home);
           Key(Qt::Key_End);
         },
         [&] { return J1->E1.x == 0 && J1->E1.y == 0 && J1->E1.z == 1; }},
        {"seConstA", [&] { Enter(D->seConstA, "30"); }, [&] { return J1->ConstAngle == 30; }},
        {"seConstX left with Tab", [&] { TypeOver(D->seConstX, "0.5"), Key(Qt::Key_Tab); },
         [&] { return J1->ConstX == 0.5; }},
        {"description tab", [&] { ShowTab(Tabs, D->tsDescription); }, [] { return true; }, false},
        {"seX0 typed, not confirmed",
         [&] {
           const double Was = J1->GetInitialCoord();
           TypeOver(D->seX0, "15");
           EXPECT_EQ(J1->GetInitialCoord(), Was);
           Key(Qt::Key_Return);
         },
         [&] { return J1->GetInitialCoord() == 15; }},
        {"force tab", [&] { ShowTab(Tabs, D->tsJForce); },
         [&] { return D->lbJForce->text().toStdString() == LoadString(Rotational ? 658 : 657); },
         false},
        {"cbJFrcType Down",
         [&] {
           FocusOn(D->cbJFrcType);
           Key(Qt::Key_Home);
           PickDown(1);
         },
         [&] {
           return J1->GetForceLawType() == 0 && D->LawForm != nullptr &&
                  D->LawForm->PanelData->isVisible();
         }},
        {"cbJFrcType Down refused at the question",
         [&] {
           SetSilentAnswer(mrCancel);
           PickDown(1);
           SetSilentAnswer(mrNo);
           EXPECT_EQ(TakeSilentMessages().size(), 1u);
         },
         [&] { return J1->GetForceLawType() == 0 && D->cbJFrcType->currentIndex() == 1; }, false},
        {"chkTimeFunction refused at the question",
         [&] {
           ShowTab(Tabs, D->tsDescription);
           SetSilentAnswer(mrNo);
           MouseClick(D->chkTimeFunction);
           EXPECT_EQ(TakeSilentMessages().size(), 1u);
         },
         [&] { return !J1->Driven && !D->chkTimeFunction->isChecked() && D->seX0->isVisible(); },
         false},
        {"chkTimeFunction",
         [&] {
           SetSilentAnswer(mrYes);
           MouseClick(D->chkTimeFunction);
           SetSilentAnswer(mrNo);
         },
         [&] {
           return J1->Driven && D->PanelForTime->isVisible() && !D->seX0->isVisible() &&
                  !Tabs->isTabVisible(Tabs->indexOf(D->tsJForce));
         }},
        {"the time function's edTimeFunction",
         [&] { Enter(D->TimeForm->edTimeFunction, "sin(t)"); },
         [&] { return J1->GetTimeFunction()->Expression == "sin(t)"; }},
        {"the time function's Функция",
         [&] { MouseClick(D->TimeForm->TFunctionTypeButtons->button(1)); },
         [&] {
           return J1->GetTimeFunction()->Kind == TTimeFunction::tfExternal &&
                  D->TimeForm->edFunctionName->isVisible() &&
                  !D->TimeForm->edTimeFunction->isVisible();
         }},
        {"the time function's edFunctionName", [&] { Enter(D->TimeForm->edFunctionName, "drive"); },
         [&] { return J1->GetTimeFunction()->FunctionName == "drive"; }},
        {"the time function's Файл",
         [&] { MouseClick(D->TimeForm->TFunctionTypeButtons->button(3)); },
         [&] {
           return J1->GetTimeFunction()->Kind == TTimeFunction::tfFile &&
                  D->TimeForm->FilenameEdit->isVisible() && !D->TimeForm->StringGrid->isVisible();
         }},
        {"the time function's FilenameEdit",
         [&] { Enter(D->TimeForm->FilenameEdit, " drive.dat "); },
         [&] { return J1->GetTimeFunction()->FileName == "drive.dat"; }},
        {"the time function's Расписание",
         [&] { MouseClick(D->TimeForm->TFunctionTypeButtons->button(2)); },
         [&] {
           return J1->GetTimeFunction()->Kind == TTimeFunction::tfSchedule &&
                  D->TimeForm->StringGrid->isVisible() && D->TimeForm->StringGrid->rowCount() == 2;
         }},
        {"the table's menu: Добавить строку",
         [&] { TimeMenu(D->TimeForm, 1, D->TimeForm->miAddLine); },
         [&] {
           const auto& T = J1->GetTimeFunction()->ScheduleTimes;
           return T.size() == 3 && T.back() == T[1] + "+1" &&
                  D->TimeForm->StringGrid->rowCount() == 3;
         }},
        {"the table's menu: Вставить строку",
         [&] { TimeMenu(D->TimeForm, 0, D->TimeForm->miInsertLine); },
         [&] {
           const auto& T = J1->GetTimeFunction()->ScheduleTimes;
           return T.size() == 4 && T[0].empty() && J1->GetTimeFunction()->ScheduleValues[0].empty();
         }},
        {"the table's menu: Удалить строку",
         [&] { TimeMenu(D->TimeForm, 0, D->TimeForm->miDeleteLine); },
         [&] { return J1->GetTimeFunction()->ScheduleTimes.size() == 3; }},
        {"the table's menu: Нарисовать...",
         [&] {
           EXPECT_EQ(PlotCurves([&] { TimeMenu(D->TimeForm, 0, D->TimeForm->miShowPlot); }), 3);
         },
         [] { return true; }, false},
    };
    Walk(Rows);
    TakeSilentMessages();
  }
}

// The force laws of a joint's coordinate, each kind chosen in turn from the
// law list with the keys (every change after the first after question 720),
// and the fields of each law's form typed into and confirmed.
TEST_F(TElementFormsTest, TheJointForceLawFormsControlsChangeTheirLaw) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = OpenJoint("pivot");
  ASSERT_NE(F, nullptr);
  auto* D = dynamic_cast<TJoint1DOFForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  auto* J1 = dynamic_cast<T1dofJoint*>(F->Joint()->Data.get());
  ASSERT_NE(J1, nullptr);
  ASSERT_LT(J1->GetForceLawType(), 0);
  const auto Law = [J1](auto* Sample) { return As(Sample, J1->GetForceLaw()); };
  const auto Form = [D](auto* Sample) { return As(Sample, D->LawForm); };
  const auto Point = [&](int32_t I) {
    return static_cast<TVX3DPoint*>(
        static_cast<TBasicElement*>(Law(Of<TBFrcPointsSymb>)->Points.Get(I)));
  };
  // The next kind of the list taken with the keys.
  const auto NextKind = [&](int32_t Kind) {
    return TRow{"cbJFrcType",
                [&] {
                  FocusOn(D->cbJFrcType);
                  SetSilentAnswer(mrYes);
                  PickDown(1);
                  SetSilentAnswer(mrNo);
                  TakeSilentMessages();
                },
                [=] {
                  return J1->GetForceLawType() == Kind && D->LawForm != nullptr &&
                         D->LawForm->PanelData->isVisible();
                }};
  };
  const std::vector<TRow> Rows = {
      {"force tab", [&] { ShowTab(D->PageControl, D->tsJForce); }, [] { return true; }, false},
      NextKind(0),
      {"linear: edC", [&] { Enter(Form(Of<TBFrcLinForm>)->edC, "5"); },
       [&] { return Law(Of<TBFrcLinear>)->k == "5"; }},
      {"linear: edX0", [&] { Enter(Form(Of<TBFrcLinForm>)->edX0, "0.3"); },
       [&] { return Law(Of<TBFrcLinear>)->x0 == "0.3"; }},
      {"linear: Скорость", [&] { MouseClick(Form(Of<TBFrcLinForm>)->ForceTypeButtons->button(1)); },
       [&] {
         return !Law(Of<TBFrcLinear>)->Argument && !Form(Of<TBFrcLinForm>)->edX0->isVisible() &&
                Form(Of<TBFrcLinForm>)->lbFrc->text() == "F = - c*v";
       }},
      {"linear: Длина", [&] { MouseClick(Form(Of<TBFrcLinForm>)->ForceTypeButtons->button(0)); },
       [&] { return Law(Of<TBFrcLinear>)->Argument && Form(Of<TBFrcLinForm>)->edX0->isVisible(); }},
      NextKind(1),
      {"friction: edCStiff", [&] { Enter(Form(Of<TBFrcFrictionForm>)->edCStiff, "7"); },
       [&] { return Law(Of<TBFrcFriction>)->c == "7" && Law(Of<TBFrcFriction>)->ffr == "1"; }},
      {"friction: edF0", [&] { Enter(Form(Of<TBFrcFrictionForm>)->edF0, "3"); },
       [&] { return Law(Of<TBFrcFriction>)->n == "3"; }},
      {"friction: edFriction0", [&] { Enter(Form(Of<TBFrcFrictionForm>)->edFriction0, "1.5"); },
       [&] { return Law(Of<TBFrcFriction>)->ffr0 == "1.5" && Law(Of<TBFrcFriction>)->n == "3"; }},
      NextKind(2),
      {"elastic friction: edCDiss", [&] { Enter(Form(Of<TBFrcFrictionForm>)->edCDiss, "4"); },
       [&] { return Law(Of<TBFrcFriction>)->d == "4"; }},
      NextKind(3),
      {"elastic friction 2: edL0", [&] { Enter(Form(Of<TBFrcElastFriction2Form>)->edL0, "0.2"); },
       [&] { return Law(Of<TBFrcElastFriction2>)->l0 == "0.2"; }},
      {"elastic friction 2: edFriction",
       [&] { Enter(Form(Of<TBFrcElastFriction2Form>)->edFriction, "0.4"); },
       [&] { return Law(Of<TBFrcElastFriction2>)->ffr == "0.4"; }},
      NextKind(4),
      {"elastic-plastic: edCStiff", [&] { Enter(Form(Of<TBFrcElastPlastForm>)->edCStiff, "9"); },
       [&] { return Law(Of<TBElastPlast>)->c == "9"; }},
      {"elastic-plastic: edCDissLinear",
       [&] { Enter(Form(Of<TBFrcElastPlastForm>)->edCDissLinear, "8"); },
       [&] { return Law(Of<TBElastPlast>)->d == "8"; }},
      NextKind(5),
      NextKind(6),
      {"points: add", [&] { MouseClick(Form(Of<TBFrcPointsSymbForm>)->btnAddPoint); },
       [&] {
         return Law(Of<TBFrcPointsSymb>)->Points.Count() == 1 &&
                Form(Of<TBFrcPointsSymbForm>)->btnVisualize->isEnabled() &&
                Form(Of<TBFrcPointsSymbForm>)->StringGrid->rowCount() == 1;
       }},
      {"points: t", [&] { MouseClick(Form(Of<TBFrcPointsSymbForm>)->ArgumentButtons->button(2)); },
       [&] { return Law(Of<TBFrcPointsSymb>)->Argument == 2; }},
      {"points: a cell typed",
       [&] { EnterCell(Form(Of<TBFrcPointsSymbForm>)->StringGrid, 0, 0, "0.5"); },
       [&] { return Point(0)->GetCoordText(1) == "0.5"; }},
      {"points: Ctrl+C", [&] { Key(Qt::Key_C, Qt::ControlModifier); },
       [&] {
         return Law(Of<TBFrcPointsSymb>)->Points.Count() == 2 && Point(1)->GetCoordText(1) == "0.5";
       }},
      {"points: Ctrl+keypad plus",
       [&] { Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); },
       [&] { return Law(Of<TBFrcPointsSymb>)->Points.Count() == 3; }},
      {"points: Ctrl+keypad minus",
       [&] { Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); },
       [&] { return Law(Of<TBFrcPointsSymb>)->Points.Count() == 2; }},
      {"points: btnVisualize",
       [&] {
         EXPECT_EQ(PlotCurves([&] { MouseClick(Form(Of<TBFrcPointsSymbForm>)->btnVisualize); }), 1);
       },
       [] { return true; }, false},
      NextKind(7),
      {"expression: edF", [&] { Enter(Form(Of<TBFrcExprForm>)->edF, "-2*x-v"); },
       [&] { return Law(Of<TBFrcExpression>)->Expression == "-2*x-v"; }},
      NextKind(8),
      {"external: edIdentifier", [&] { Enter(Form(Of<TbFrcExtForm>)->edIdentifier, "bforce1"); },
       [&] { return Law(Of<TBFrcExternal>)->ForceName == "bforce1"; }},
      NextKind(9),
      {"list: +", [&] { MouseClick(Form(Of<TBFrcListForm>)->btnAdd); },
       [&] {
         return Law(Of<TBFrcList>)->Count() == 1 && Form(Of<TBFrcListForm>)->cbFrcType->isVisible();
       }},
      {"list: cbFrcType Down",
       [&] {
         FocusOn(Form(Of<TBFrcListForm>)->cbFrcType);
         SetSilentAnswer(mrYes);
         PickDown(1);
         SetSilentAnswer(mrNo);
         TakeSilentMessages();
       },
       [&] {
         auto* L = Form(Of<TBFrcListForm>);
         return Law(Of<TBFrcList>)->Entry(0)->LawType >= 0 && L->LawForm != nullptr &&
                L->LawForm->PanelData->isVisible();
       }},
  };
  Walk(Rows);
}

// The six-degree joint: the free boxes of the three shifts and angles, their
// initial values (kept only once confirmed) and the rotation order.
TEST_F(TElementFormsTest, TheSixDegreeJointFormsControlsChangeTheirJoint) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = OpenJoint("track");
  ASSERT_NE(F, nullptr);
  auto* D = dynamic_cast<TSixDofJointForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  auto* J6 = dynamic_cast<T6DofJoint*>(F->Joint()->Data.get());
  ASSERT_NE(J6, nullptr);
  ASSERT_GE(J6->Count(), 7);
  ASSERT_EQ(J6->RotationOrder, 1);
  const auto Boxes = [](TSixDofJointForm* Form) {
    return std::array<QCheckBox*, 6>{Form->CB_x,      Form->CB_y,      Form->CB_z,
                                     Form->cb_Angle1, Form->cb_Angle2, Form->cb_Angle3};
  };
  const auto Values = [](TSixDofJointForm* Form) {
    return std::array<QDoubleSpinBox*, 6>{Form->seX0,      Form->seY0,      Form->seZ0,
                                          Form->seAngle10, Form->seAngle20, Form->seAngle30};
  };
  const auto Free = [J6](int T) { return J6->Item(T)->Active; };
  const auto Initial = [J6](int T) { return J6->Item(T)->General()->Coord0; };
  std::vector<TRow> Rows = {{"description tab", [&] { ShowTab(D->PageControl, D->tsDescription); },
                             [] { return true; }, false}};
  for (int T = 1; T <= 6; ++T) {
    QCheckBox* B = Boxes(D)[size_t(T - 1)];
    QDoubleSpinBox* S = Values(D)[size_t(T - 1)];
    const bool Was = Free(T);
    Rows.push_back({"free box", [B] { MouseClick(B); }, [=] { return Free(T) == !Was; }});
    const QString V = QString::number(T * 1.5);
    Rows.push_back({"initial value", [=] { Enter(S, V); }, [=] { return Initial(T) == T * 1.5; }});
  }
  Rows.push_back({"seY0 typed, not confirmed", [&] { TypeOver(D->seY0, "99"); },
                  [&] { return Initial(2) == 3; }, false});
  Rows.push_back({"seY0 left", [&] { Key(Qt::Key_Tab); }, [&] { return Initial(2) == 99; }});
  Rows.push_back({"cbAngleTypes Down",
                  [&] {
                    FocusOn(D->cbAngleTypes);
                    PickDown(1);
                  },
                  [&] { return J6->RotationOrder == 2; }});
  Rows.push_back(
      {"cbAngleTypes Home", [&] { Key(Qt::Key_Home); }, [&] { return J6->RotationOrder == 0; }});
  Walk(Rows);
  // The boxes, values and order shown again when the joint is loaded anew.
  ASSERT_NE(OpenJoint("pivot"), nullptr);
  F = OpenJoint("track");
  ASSERT_NE(F, nullptr);
  D = dynamic_cast<TSixDofJointForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  for (int T = 1; T <= 6; ++T) {
    EXPECT_EQ(Boxes(D)[size_t(T - 1)]->isChecked(), Free(T));
    EXPECT_EQ(Values(D)[size_t(T - 1)]->value(), Initial(T));
  }
  EXPECT_EQ(D->cbAngleTypes->currentIndex(), 0);
}

// The quaternion joint, made with "+" and its type chosen with the keys:
// the rotation vector and its axis list, the angle, the three shifts and
// the one box that frees or locks all three shifts together.
TEST_F(TElementFormsTest, TheQuaternionJointFormsControlsChangeTheirJoint) {
  Open("rod_pendulum");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = OpenJoint("hinge");
  ASSERT_NE(F, nullptr);
  MouseClick(F->btnAdd);
  FocusOn(F->cbElementType);
  SetSilentAnswer(mrYes);
  Key(Qt::Key_Home);
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Down);
  SetSilentAnswer(mrNo);
  TakeSilentMessages();
  ASSERT_EQ(F->cbElementType->currentText().toStdString(), "Кватернионный");
  auto* D = dynamic_cast<TFictJointForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  auto* J = dynamic_cast<TFictJoint*>(F->Joint()->Data.get());
  ASSERT_NE(J, nullptr);
  const bool Freed = !J->FreeX;
  std::vector<TRow> Rows;
  QDoubleSpinBox* const Spins[7] = {D->seEx, D->seEy, D->seEz, D->seAngle, D->seX, D->seY, D->seZ};
  double* const Fields[7] = {&J->Axis.x,  &J->Axis.y,  &J->Axis.z, &J->Angle,
                             &J->Shift.x, &J->Shift.y, &J->Shift.z};
  for (int T = 0; T < 7; ++T) {
    QDoubleSpinBox* S = Spins[T];
    double* V = Fields[T];
    const double To = 0.5 + T;
    Rows.push_back(
        {"value field", [=] { Enter(S, QString::number(To)); }, [=] { return *V == To; }});
  }
  Rows.push_back({"seAngle typed, not confirmed", [&] { TypeOver(D->seAngle, "45"); },
                  [&] { return J->Angle == 3.5; }, false});
  Rows.push_back({"seAngle Enter", [&] { Key(Qt::Key_Return); }, [&] { return J->Angle == 45; }});
  Rows.push_back({"cbVector1 Down Down Enter",
                  [&] {
                    FocusOn(D->cbVector1);
                    Key(Qt::Key_Home);
                    PickDown(2);
                  },
                  [&] {
                    return J->Axis.x == 0 && J->Axis.y == 1 && J->Axis.z == 0 &&
                           D->seEy->value() == 1 && D->seEz->value() == 0;
                  }});
  Rows.push_back({"chkX", [&] { MouseClick(D->chkX); },
                  [&] { return J->FreeX == Freed && J->FreeY == Freed && J->FreeZ == Freed; }});
  Rows.push_back({"chkX again", [&] { MouseClick(D->chkX); },
                  [&] { return J->FreeX != Freed && J->FreeY != Freed && J->FreeZ != Freed; }});
  Walk(Rows);
}

// The rod: its Описание page first, with the length function and the
// present length between the two attachment points, which follows a point
// changed on the Геометрия page.
TEST_F(TElementFormsTest, TheRodFormShowsTheLengthItsPointsGive) {
  Open("rod_pendulum");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = OpenJoint("tie");
  ASSERT_NE(F, nullptr);
  auto* D = dynamic_cast<TRodForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  TJoint* J = F->Joint();
  const auto Length = [J] {
    return QString::fromStdString(FormatGeneral(J->GetAttachDistance(), 6));
  };
  ASSERT_EQ(D->PageControl->currentWidget(), D->tsDescription);
  EXPECT_TRUE(D->PanelForTime->isVisible());
  EXPECT_TRUE(D->lbLength->isVisible());
  EXPECT_EQ(D->lbLength->text(), Length());
  const QString Before = D->lbLength->text();
  const std::vector<TRow> Rows = {
      {"geometry tab", [&] { ShowTab(D->PageControl, D->tsGeometry); }, [] { return true; }, false},
      {"edX2", [&] { Enter(D->edX2, "1.8"); },
       [&] { return J->GetPointText(2, 1) == "1.8" && D->lbLength->text() != Before; }},
      {"description tab", [&] { ShowTab(D->PageControl, D->tsDescription); },
       [&] { return D->lbLength->isVisible() && D->lbLength->text() == Length(); }, false}};
  Walk(Rows);
}

// The bipolar force: its attachment points and the length they give, the
// law's own form, the reference to a named law list (no form of its own),
// and the coupler's form with its sixteen values and its device count.
TEST_F(TElementFormsTest, TheBipolarForceFormsControlsChangeTheirForce) {
  auto* F = OpenForm<TBFrcForm>("all_families", 5, "support");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  TBFrc* B = F->Force();
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->Kind, 0);
  ASSERT_EQ(F->cbElementType->count(), F->LawKindCount + 1) << "the list springs";
  const auto Length = [B] {
    return QString::fromStdString(FormatGeneral(B->GetAttachDistance(), 6));
  };
  const auto Coupler = [F] { return dynamic_cast<TAutoCoplungForm*>(F->DetailForm); };
  const auto Law = [B] { return dynamic_cast<TBFrcAutoCoplung*>(B->Law.get()); };
  const auto Param = [&](const std::string& Key) {
    for (int32_t i = 0; i < TBFrcAutoCoplung::ParamCount; ++i)
      if (TBFrcAutoCoplung::ParamKeys[size_t(i)] == Key) return Law()->Params[size_t(i)];
    return std::string("(no such key)");
  };
  const auto Choose = [&](int Which) { EXPECT_EQ(ChooseType(F->cbElementType, Which), 1u); };
  const std::vector<TRow> Rows = {
      {"edX1", [&] { Enter(F->edX1, "0.05"); },
       [&] { return B->GetPointText(1, 1) == "0.05" && F->lbLength->text() == Length(); }},
      {"edZ2", [&] { Enter(F->edZ2, "-0.3"); },
       [&] { return B->GetPointText(2, 3) == "-0.3" && F->lbLength->text() == Length(); }},
      {"the linear law's edC", [&] { Enter(dynamic_cast<TBFrcLinForm*>(F->DetailForm)->edC, "3"); },
       [&] { return static_cast<TBFrcLinear*>(B->Law.get())->k == "3"; }},
      {"cbElementType End: the list springs", [&] { Choose(Qt::Key_End); },
       [&] { return B->Kind == 12 && F->DetailForm == nullptr; }},
      {"cbElementType Up: the coupler", [&] { Choose(Qt::Key_Up); },
       [&] { return B->Kind == 10 && Coupler() != nullptr && Law() != nullptr; }},
      {"the coupler's edCStiff", [&] { Enter(Coupler()->edCStiff, "2e6"); },
       [&] { return Param("cstiff") == "2e6"; }},
      {"the coupler's edTheta", [&] { Enter(Coupler()->edTheta, "55"); },
       [&] { return Param("theta") == "55"; }},
      {"seNApparates Up",
       [&] {
         FocusByClick(Coupler()->seNApparates);
         Key(Qt::Key_Up);
       },
       [&] { return Law()->n == 2; }},
      {"seNApparates Up again", [&] { Key(Qt::Key_Up); }, [&] { return Law()->n == 2; }, false},
  };
  Walk(Rows);
}

// The linear force element: its preload, the point of body 2 in body 1's
// axes, the orientation's axes and angles, the bilinear choice, the matrix
// editor opened from its button, and the dissipative type that empties the
// preload and hides the orientation.
TEST_F(TElementFormsTest, TheLinearForceFormsControlsChangeTheirElement) {
  TLFrcForm* F = nullptr;
  TLFrc* L = nullptr;
  if (!OpenData("all_families", 6, "bushing", F, L)) return;
  ASSERT_EQ(L->Kind, 0);
  ASSERT_FALSE(L->Bilinear);
  const bool Auto = L->Autodetection2;
  // The matrix editor, once shown, gets c11 typed and OK clicked.
  const auto EditMatrix = [&](const QString& C11, bool Ok) {
    QTimer::singleShot(0, [C11, Ok] {
      auto* M = dynamic_cast<TMatrixForm*>(QApplication::activeModalWidget());
      if (M == nullptr) {
        ADD_FAILURE() << "no matrix editor";
        for (QWidget* W : QApplication::topLevelWidgets())
          if (auto* Any = dynamic_cast<TMatrixForm*>(W)) Any->close();
        return;
      }
      // Nor does it activate the editor when it comes up.
      M->activateWindow();
      QApplication::setActiveWindow(M);
      QApplication::processEvents();
      Enter(M->EditByTag[0], C11);
      MouseClick(Ok ? M->btnOK : M->btnCancel);
    });
    MouseClick(F->ceMatrixButton);
    // The test's X server has no window manager to hand the activation back
    // to the model window once the editor closes.
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
  };
  const std::vector<TRow> Rows = {
      {"edFX", [&] { Enter(F->edFX, "12"); }, [&] { return L->ForceText[0] == "12"; }},
      {"edZ21", [&] { Enter(F->edZ21, "0.2"); }, [&] { return L->GetPoint2Text(3) == "0.2"; }},
      {"cbRot2",
       [&] {
         FocusOn(F->cbRot[1]);
         Key(Qt::Key_Home);
         Key(Qt::Key_Down);
         Key(Qt::Key_Down);
       },
       [&] { return L->GetAxis(2) == 3; }},
      {"seAngle1", [&] { Enter(F->seAngle[0], "30"); }, [&] { return L->GetAngle(1) == 30; }},
      {"chkAutoDetection2", [&] { MouseClick(F->chkAutoDetection2); },
       [&] { return L->Autodetection2 == !Auto; }},
      {"gbBilinear", [&] { MouseClick(F->gbBilinearButtons->button(1)); },
       [&] { return L->Bilinear && F->PanelForBilinear->isVisible(); }},
      {"edHeightDifference", [&] { Enter(F->edHeightDifference, "0.25"); },
       [&] { return L->DHeight == "0.25"; }},
      {"ceMatrix: OK", [&] { EditMatrix("77", true); },
       [&] { return L->C[0][0] == "77" && F->ceMatrix->text().toStdString() == LoadString(725); }},
      {"ceMatrix: Cancel", [&] { EditMatrix("88", false); }, [&] { return L->C[0][0] == "77"; }},
      {"btnCompute2Body", [&] { MouseClick(F->btnCompute2Body); },
       [&] {
         // The point given in body 2's axes lies where ro2 of body 1 lies.
         TBody *B1 = L->Body1, *B2 = L->GetBody2();
         double Worst = 0;
         for (int i = 1; i <= 3; ++i) {
           double From1 = B1->Position.Comp(i), From2 = B2->Position.Comp(i);
           for (int k = 1; k <= 3; ++k) {
             From1 += B1->Rotation(i, k) * L->Point2.Comp(k);
             From2 += B2->Rotation(i, k) * std::stod(L->GetPointText(2, k));
           }
           Worst = std::max(Worst, std::fabs(From1 - From2));
         }
         return Worst < 1e-9 && F->edX2->text().toStdString() == L->GetPointText(2, 1);
       }},
      {"cbElementType Down: dissipative", [&] { ChooseType(F->cbElementType, Qt::Key_Down); },
       [&] {
         return L->Kind == 1 && L->ForceText[0].empty() && F->edFX->text().isEmpty() &&
                F->PanelForOrientation->isHidden() &&
                F->lbMatrix->text().toStdString() == LoadString(666);
       }},
  };
  Walk(Rows);
}

// A new contact walked through its types with the keys: the friction and
// stiffness of every contact, and the geometry of each type's own form.
TEST_F(TElementFormsTest, TheContactFormsControlsChangeTheirContact) {
  auto* F = OpenForm<TCFrcForm>("all_families", 7, "floor");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  MouseClick(F->btnAdd);
  auto* C = dynamic_cast<TContFrc*>(F->CurrentData);
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->Kind, -1);
  EXPECT_EQ(F->DetailForm, nullptr);
  const auto Geometry = [C](auto* Sample) { return As(Sample, C->Geometry.get()); };
  const auto Form = [F](auto* Sample) { return As(Sample, F->DetailForm); };
  // The type box stepped with Key; the form's geometry page then shown.
  const auto Type = [&](int Which, int32_t Kind) {
    return TRow{"cbElementType",
                [&, Which] {
                  ChooseType(F->cbElementType, Which);
                  ASSERT_NE(Form(Of<TContBasicForm>), nullptr);
                  ShowTab(Form(Of<TContBasicForm>)->PageControl1,
                          Form(Of<TContBasicForm>)->tsGeometry);
                },
                [=] { return C->Kind == Kind && Form(Of<TContBasicForm>) != nullptr; }};
  };
  const std::vector<TRow> Rows = {
      Type(Qt::Key_Home, 0),
      {"edF",
       [&] {
         ShowTab(Form(Of<TContBasicForm>)->PageControl1, Form(Of<TContBasicForm>)->tsParams);
         Enter(Form(Of<TContBasicForm>)->edF, "0.4");
       },
       [&] { return Geometry(Of<TBasicContact>)->f == "0.4"; }},
      {"edD", [&] { Enter(Form(Of<TContBasicForm>)->edD, "250"); },
       [&] { return Geometry(Of<TBasicContact>)->cdiss == "250"; }},
      Type(Qt::Key_Down, 1),
      {"sphere-plane: EdSZ", [&] { Enter(Form(Of<TcPlaneSphereForm>)->EdSZ, "0.1"); },
       [&] { return Geometry(Of<TContPlaneSphere>)->sz == "0.1"; }},
      {"sphere-plane: edSR", [&] { Enter(Form(Of<TcPlaneSphereForm>)->edSR, "0.2"); },
       [&] { return Geometry(Of<TContPlaneSphere>)->sr == "0.2"; }},
      Type(Qt::Key_Down, 2),
      {"circle-plane: edSR", [&] { Enter(Form(Of<TcPlaneCircleForm>)->edSR, "0.3"); },
       [&] { return Geometry(Of<TContPlaneCircle>)->sr == "0.3"; }},
      {"circle-plane: edCEX", [&] { Enter(Form(Of<TcPlaneCircleForm>)->edCEX, "2"); },
       [&] { return Geometry(Of<TContPlaneCircle>)->CircleNormal.x == 2; }},
      {"circle-plane: edCEX, the same number",
       [&] { Enter(Form(Of<TcPlaneCircleForm>)->edCEX, "2.0"); },
       [&] { return Geometry(Of<TContPlaneCircle>)->CircleNormal.x == 2; }, false},
      Type(Qt::Key_Down, 3),
      {"sphere-sphere: edS1X", [&] { Enter(Form(Of<TContSphereSphereForm>)->edS1X, "0.05"); },
       [&] { return Geometry(Of<TContSphereSphere>)->s1x == "0.05"; }},
      {"sphere-sphere: edS2R", [&] { Enter(Form(Of<TContSphereSphereForm>)->edS2R, "0.6"); },
       [&] { return Geometry(Of<TContSphereSphere>)->s2r == "0.6"; }},
      Type(Qt::Key_Down, 4),
      {"points-surface: edFunction",
       [&] { Enter(Form(Of<TcZPointForm>)->Surface.edFunction, "p1*p2"); },
       [&] { return Geometry(Of<TContZPoints>)->FunctionText == "p1*p2"; }},
      {"points-surface: function", [&] { MouseClick(Form(Of<TcZPointForm>)->Surface.rbFunction); },
       [&] {
         return Geometry(Of<TContZPoints>)->FunctionType != SurfaceFunction::Expression &&
                Geometry(Of<TContZPoints>)->FunctionText.empty() &&
                Form(Of<TcZPointForm>)->Surface.edFunctionName->isVisible() &&
                !Form(Of<TcZPointForm>)->Surface.edFunction->isVisible();
       }},
      {"points-surface: edFunctionName",
       [&] { Enter(Form(Of<TcZPointForm>)->Surface.edFunctionName, "zfun"); },
       [&] { return Geometry(Of<TContZPoints>)->FunctionText == "zfun"; }},
      Type(Qt::Key_Down, 5),
      {"sphere-surface: EdSX", [&] { Enter(Form(Of<TZContactSphereForm>)->EdSX, "0.15"); },
       [&] { return Geometry(Of<TContZSphere>)->zsx == "0.15"; }},
      {"sphere-surface: edSR", [&] { Enter(Form(Of<TZContactSphereForm>)->edSR, "0.7"); },
       [&] { return Geometry(Of<TContZSphere>)->zsr == "0.7"; }},
  };
  Walk(Rows);
}

// The special forces: the coil spring's height, direction, wire stiffness
// and coil count; then a new force walked through its types with the keys,
// the gear's ratio, second axis and gearing box and the combined friction's
// coefficient and flat box.
TEST_F(TElementFormsTest, TheSpecialForceFormsControlsChangeTheirForce) {
  auto* F = OpenForm<TsFrcForm>("all_families", 9, "coil");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  const auto Data = [F](auto* Sample) {
    auto* S = dynamic_cast<TSpecialFrc*>(F->CurrentData);
    return As(Sample, S != nullptr ? S->Data.get() : nullptr);
  };
  const auto Form = [F](auto* Sample) { return As(Sample, F->DetailForm); };
  ASSERT_NE(Data(Of<TSpringFrc>), nullptr);
  ASSERT_NE(Form(Of<TSpringForm>), nullptr);
  const bool Bar = Data(Of<TSpringFrc>)->BarStiff;
  const auto Type = [&](int Which, int32_t Kind) {
    return TRow{"cbElementType", [&, Which] { ChooseType(F->cbElementType, Which); },
                [=] {
                  auto* S = dynamic_cast<TSpecialFrc*>(F->CurrentData);
                  return S != nullptr && S->Kind == Kind && F->DetailForm != nullptr;
                }};
  };
  // The law box of the axial force or torque on its own page, stepped from
  // "none" to the first law.
  const auto LawBox = [&](bool Torque) {
    auto* C = Form(Of<TComboFrictionForm>);
    QComboBox* Box = Torque ? C->cbTrqType : C->cbElementType;
    for (int i = 0; i < C->Pages->count(); ++i)
      if (C->Pages->widget(i)->isAncestorOf(Box)) ShowTab(C->Pages, C->Pages->widget(i));
    ChooseType(Box, Qt::Key_Down);
  };
  const std::vector<TRow> Rows = {
      {"spring: edHeight", [&] { Enter(Form(Of<TSpringForm>)->edHeight, "1.2"); },
       [&] { return Data(Of<TSpringFrc>)->Height == "1.2"; }},
      {"spring: X", [&] { MouseClick(Form(Of<TSpringForm>)->RadioGroup1Buttons->button(0)); },
       [&] { return Data(Of<TSpringFrc>)->IAxis == 0; }},
      {"spring: CheckBox1", [&] { MouseClick(Form(Of<TSpringForm>)->CheckBox1); },
       [&] { return Data(Of<TSpringFrc>)->BarStiff == !Bar; }},
      {"spring: edN",
       [&] {
         if (!Form(Of<TSpringForm>)->edN->isVisible()) MouseClick(Form(Of<TSpringForm>)->CheckBox1);
         Enter(Form(Of<TSpringForm>)->edN, "12");
       },
       [&] { return Data(Of<TSpringFrc>)->NumOfCoil == "12"; }},
      {"+", [&] { MouseClick(F->btnAdd); },
       [&] { return F->DetailForm == nullptr && Data(Of<TSpringFrc>) == nullptr; }},
      Type(Qt::Key_Home, 0),
      {"gear: edI", [&] { Enter(Form(Of<TGearForm>)->edI, "2"); },
       [&] { return Data(Of<TGearingFRC>)->gearratio == "2"; }},
      {"gear: cbVector2 End",
       [&] {
         FocusOn(Form(Of<TGearForm>)->cbVector2);
         Key(Qt::Key_End);
       },
       [&] {
         const TVector3& E = Data(Of<TGearingFRC>)->E2;
         return E.x == 0 && E.y == 0 && E.z == 1 && Form(Of<TGearForm>)->edEZ2->text() == "1";
       }},
      {"gear: chkExtGearing", [&] { MouseClick(Form(Of<TGearForm>)->chkExtGearing); },
       [&] { return !Data(Of<TGearingFRC>)->External; }, false},
      Type(Qt::Key_Down, 1),
      {"combined friction: edF", [&] { Enter(Form(Of<TComboFrictionForm>)->Texts[0], "0.5"); },
       [&] { return Data(Of<TComboFriction>)->ffr == "0.5"; }},
      {"combined friction: chk3D", [&] { MouseClick(Form(Of<TComboFrictionForm>)->chk3D); },
       [&] {
         return Data(Of<TComboFriction>)->Flat == !Form(Of<TComboFrictionForm>)->chk3D->isChecked();
       }},
      {"combined friction: chkClearance",
       [&] { MouseClick(Form(Of<TComboFrictionForm>)->chkClearance); },
       [&] {
         auto* C = Form(Of<TComboFrictionForm>);
         return Data(Of<TComboFriction>)->Clearance &&
                C->Pages->isTabVisible(C->Pages->indexOf(C->tsClearance));
       }},
      {"combined friction: the axial force's law", [&] { LawBox(false); },
       [&] {
         auto* C = Form(Of<TComboFrictionForm>);
         return Data(Of<TComboFriction>)->GetFrictionLawType() == 0 &&
                dynamic_cast<TBFrcLinForm*>(C->FrictionForm) != nullptr &&
                C->FrictionForm->PanelData->isVisible();
       }},
      {"the axial force's linear law: edC",
       [&] {
         Enter(dynamic_cast<TBFrcLinForm*>(Form(Of<TComboFrictionForm>)->FrictionForm)->edC, "7");
       },
       [&] {
         auto* L = dynamic_cast<TBFrcLinear*>(Data(Of<TComboFriction>)->FrictionLaw.get());
         return L != nullptr && L->k == "7";
       }},
      {"combined friction: the axial torque's law", [&] { LawBox(true); },
       [&] {
         auto* C = Form(Of<TComboFrictionForm>);
         return Data(Of<TComboFriction>)->GetTorqueLawType() == 0 && C->TorqueForm != nullptr &&
                C->TorqueForm->PanelData->isVisible();
       }},
      Type(Qt::Key_Down, 2),
      {"cam: cbElementType End: a flat follower",
       [&] {
         FocusOn(Form(Of<TCamForm>)->cbElementType);
         Key(Qt::Key_End);
       },
       [&] {
         return Data(Of<TCamForce>)->Contact == CamContact::Plane &&
                Form(Of<TCamForm>)->edEX2->isVisible() &&
                !Form(Of<TCamForm>)->edRRoller->isVisible();
       }},
      {"cam: edEX2", [&] { Enter(Form(Of<TCamForm>)->edEX2, "1"); },
       [&] { return Data(Of<TCamForce>)->E2.x == 1; }},
      {"cam: edC", [&] { Enter(Form(Of<TCamForm>)->edC, "2e6"); },
       [&] { return Data(Of<TCamForce>)->cstiff == "2e6"; }},
      {"cam: a profile given separately",
       [&] { MouseClick(Form(Of<TCamForm>)->rgCamProfileTypeButtons->button(1)); },
       [&] {
         return !Data(Of<TCamForce>)->GoFromBody &&
                Form(Of<TCamForm>)->PanelForUserProfile->isVisible() &&
                !Form(Of<TCamForm>)->PanelForBodyGo->isVisible();
       }},
      {"cam: edEY1", [&] { Enter(Form(Of<TCamForm>)->edEY1, "1"); },
       [&] { return Data(Of<TCamForce>)->E1.y == 1; }},
      {"cam: seAngle", [&] { Enter(Form(Of<TCamForm>)->seAngle, "15"); },
       [&] { return Data(Of<TCamForce>)->Angle == 15; }},
      {"cam: chkUnilateral", [&] { MouseClick(Form(Of<TCamForm>)->chkUnilateral); },
       [&] { return !Data(Of<TCamForce>)->Unilateral; }},
      {"cam: cbElementType Home: a roller",
       [&] {
         FocusOn(Form(Of<TCamForm>)->cbElementType);
         Key(Qt::Key_Home);
       },
       [&] {
         return Data(Of<TCamForce>)->Contact == CamContact::Roller &&
                Form(Of<TCamForm>)->edRRoller->isVisible();
       }},
      {"cam: edRRoller", [&] { Enter(Form(Of<TCamForm>)->edRRoller, "0.07"); },
       [&] { return Data(Of<TCamForce>)->RollerRadius == "0.07"; }},
      Type(Qt::Key_Down, 3),
  };
  Walk(Rows);
}

// The generalized force: its six force and torque fields and the point of
// reduction on body 2; the fields of point 1 are not shown.
TEST_F(TElementFormsTest, TheGeneralizedForceFormsControlsChangeTheirForce) {
  TAFrcForm* F = nullptr;
  TAFrc* A = nullptr;
  if (!OpenData("all_families", 8, "push", F, A)) return;
  EXPECT_FALSE(F->edX1->isVisible());
  EXPECT_FALSE(F->cbElementGO->isEnabled());
  std::vector<TRow> Rows;
  TVxEdit* const Fields[6] = {F->edFX, F->edFY, F->edFZ, F->edMX, F->edMY, F->edMZ};
  for (size_t i = 0; i < 6; ++i) {
    const std::string T = std::to_string(i + 2);
    Rows.push_back({"force or torque", [=] { Enter(Fields[i], QString::fromStdString(T)); },
                    [=] { return A->ForceText[i] == T; }});
  }
  Rows.push_back(
      {"edY2", [&] { Enter(F->edY2, "0.15"); }, [&] { return A->GetPointText(2, 2) == "0.15"; }});
  Walk(Rows);
}

// The model's own page, opened with a click on the tree's root: the type
// with its question, the gravity direction, the size that scales the linear
// increment, the scene image chosen with the keys and taken away with
// Delete, the increments, the selection style, the colours through the
// colour dialog, the axes intensity, the defaults menu and the can-drag box.
TEST_F(TElementFormsTest, TheModelParametersFormsControlsChangeTheModel) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = OpenPage<TObjParamForm>(0);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->lbObjectPath->text().toStdString(), Model->Dir + "/" + Model->GetName());
  ASSERT_EQ(Model->ObjectType, 0);
  ASSERT_GT(Model->GraphicObjects.Count(), 1);
  ASSERT_EQ(Model->Identifiers->FindByName("v0"), nullptr);
  const double Size = Model->Size, Linear = Model->LinearIncrement;
  const uint8_t Style = Model->SelectionStyle;
  const bool Drag = Window->CanDragBodies;
  const int32_t Subs = Model->Subsystems.Count();
  const auto Menu = [F](int Item) {
    MouseClick(F->sbSetDefaults);
    ASSERT_TRUE(F->puSetDefaults->isVisible());
    MouseClick(F->puSetDefaults,
               F->puSetDefaults->actionGeometry(F->puSetDefaults->actions()[Item]).center());
  };
  const std::vector<TRow> Rows = {
      {"edGravityX", [&] { Enter(F->edGravityX, "0.5"); },
       [&] { return Model->Gravity[0] == "0.5"; }},
      {"edGravityZ refuses a broken text",
       [&] {
         Enter(F->edGravityZ, "2*(");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
         Enter(F->edGravityZ, Model->Gravity[2].c_str());
       },
       [&] { return Model->Gravity[2] == "-1.0"; }, false},
      {"RxSpinEdit1 doubled", [&] { Enter(F->RxSpinEdit1, QString::number(2 * Size)); },
       [&] {
         return Model->Size == 2 * Size && Model->LinearIncrement == 2 * Linear &&
                F->seLinearIncrement->value() ==
                    F->seLinearIncrement->valueFromText(QString::number(2 * Linear));
       }},
      {"RxSpinEdit1 0 shows 1", [&] { Enter(F->RxSpinEdit1, "0"); },
       [&] { return F->RxSpinEdit1->value() == 1 && Model->Size == 2 * Size; }, false},
      {"comboGO Down",
       [&] {
         FocusOn(F->comboGO);
         PickDown(1);
       },
       [&] { return Model->SceneIndex == F->comboGO->currentIndex() && Model->SceneIndex >= 0; }},
      {"comboGO Delete", [&] { Key(Qt::Key_Delete); },
       [&] {
         return Model->SceneIndex == -1 && F->comboGO->currentIndex() == -1 &&
                F->comboGO->placeholderText().toStdString() == LoadString(722);
       }},
      {"settings tab", [&] { ShowTab(F->PageControl1, F->PageControl1->widget(1)); },
       [&] { return F->seLinearIncrement->isVisible(); }, false},
      {"seLinearIncrement", [&] { Enter(F->seLinearIncrement, "0.125"); },
       [&] { return Model->LinearIncrement == 0.125; }},
      {"seAngleIncrement", [&] { Enter(F->seAngleIncrement, "15"); },
       [&] { return Model->AngleIncrement == 15; }},
      {"По умолчанию", [&] { MouseClick(F->Button1); },
       [&] { return F->seLinearIncrement->value() == 0.125 && F->seAngleIncrement->value() == 15; },
       false},
      {"view tab", [&] { ShowTab(F->PageControl1, F->PageControl1->widget(2)); },
       [&] { return F->chkCanDrag->isVisible(); }, false},
      {"rgSelection", [&] { MouseClick(F->SelectionButtons->button(1 - Style)); },
       [&] { return Model->SelectionStyle == 1 - Style; }},
      {"shBackgroundColor: OK",
       [&] {
         WithDialog<QColorDialog>(
             [&] { MouseClick(F->shBackgroundColor); },
             [](QColorDialog* D) {
               D->setCurrentColor(QColor(16, 32, 48));
               MouseClick(D->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
             });
       },
       [&] { return Model->BkgColor == (16 | (32 << 8) | (48 << 16)); }},
      {"shGridColor: Cancel",
       [&] {
         WithDialog<QColorDialog>(
             [&] { MouseClick(F->shGridColor); },
             [](QColorDialog* D) {
               D->setCurrentColor(QColor(1, 2, 3));
               MouseClick(D->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
             });
       },
       [&] { return Model->GridColor != (1 | (2 << 8) | (3 << 16)); }, false},
      {"tbAxeSaturation PageDown",
       [&] {
         FocusOn(F->tbAxeSaturation);
         Key(Qt::Key_PageDown);
       },
       [&] { return Model->AxesSaturation == 100 - F->tbAxeSaturation->pageStep(); }},
      {"sbSetDefaults: Оси", [&] { Menu(2); },
       [&] { return Model->AxesSaturation == 100 && F->tbAxeSaturation->value() == 100; }},
      {"sbSetDefaults: Фон", [&] { Menu(0); },
       [&] { return Model->BkgColor != (16 | (32 << 8) | (48 << 16)); }},
      {"chkCanDrag", [&] { MouseClick(F->chkCanDrag); },
       [&] { return Window->CanDragBodies == !Drag; }, false},
      {"object tab", [&] { ShowTab(F->PageControl1, F->PageControl1->widget(0)); },
       [] { return true; }, false},
      {"rgObjType: railway vehicle", [&] { MouseClick(F->ObjTypeButtons->button(1)); },
       [&] {
         const TIdentifier* V0 = Model->Identifiers->FindByName("v0");
         return Model->ObjectType == 1 && V0 != nullptr && !V0->Deletable &&
                !F->chkCanDrag->isEnabled() && !Window->CanDragBodies;
       }},
      {"rgObjType: general refused",
       [&] {
         SetSilentAnswer(mrNo);
         MouseClick(F->ObjTypeButtons->button(0));
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] {
         return Model->ObjectType == 1 && F->ObjTypeButtons->button(1)->isChecked() &&
                Model->Subsystems.Count() == Subs;
       },
       false},
  };
  Walk(Rows);
}

// The bodies page: the point grid with its buttons, a typed cell and the
// Ctrl keys, the convention of the angles (shown only), the oriented
// points, and the adjusted joint: shown on the joints page for a body that
// has one, made from the menu for a new body.
TEST_F(TElementFormsTest, TheBodyFormsControlsChangeTheirBody) {
  auto* F = OpenForm<TBodyForm>("all_families", 3, "block");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  TBody* B = F->Body();
  ASSERT_NE(B->TreeJoint, nullptr);
  const int32_t N = B->ContactPoints.Count();
  const auto Point = [B](int32_t I) {
    return static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(B->ContactPoints.Get(I)));
  };
  const auto Points = [B, F](int32_t Count) {
    return B->ContactPoints.Count() == Count && F->StringGrid->rowCount() == Count;
  };
  TOrientedPointsForm* O = F->OPointsForm;
  const int32_t NO = B->OrientedPoints.Count();
  const auto OPoint = [B] {
    return static_cast<TVX3DOrientedPoint*>(
        static_cast<TBasicElement*>(B->OrientedPoints.Get(B->OrientedPoints.Count() - 1)));
  };
  const std::vector<TRow> Rows = {
      {"points tab", [&] { ShowTab(F->PageControl1, F->tsPoints); },
       [&] { return F->btnAddPoint->isVisible(); }, false},
      {"btnAddPoint", [&] { MouseClick(F->btnAddPoint); },
       [&] { return Points(N + 1) && F->StringGrid->currentRow() == N; }},
      {"a cell typed", [&] { EnterCell(F->StringGrid, N, 0, "0.25"); },
       [&] { return Point(N)->x == "0.25"; }},
      {"Ctrl+C", [&] { Key(Qt::Key_C, Qt::ControlModifier); },
       [&] { return Points(N + 2) && Point(N + 1)->x == "0.25"; }},
      {"Ctrl+keypad plus", [&] { Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); },
       [&] { return Points(N + 3); }},
      {"Ctrl+keypad minus", [&] { Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); },
       [&] { return Points(N + 2); }},
      {"btnCopyPoint",
       [&] {
         MouseClick(F->StringGrid->viewport(),
                    F->StringGrid->visualItemRect(F->StringGrid->item(N, 1)).center());
         MouseClick(F->btnCopyPoint);
       },
       [&] { return Points(N + 3) && Point(N + 2)->x == "0.25"; }},
      {"btnDeletePoint", [&] { MouseClick(F->btnDeletePoint); }, [&] { return Points(N + 2); }},
      {"position tab", [&] { ShowTab(F->PageControl1, F->tsPosition); },
       [&] { return F->edTranslX->isReadOnly() == (B->BodyJoint == nullptr); }, false},
      {"cbAngleTypes Down shows the angles only",
       [&] {
         FocusOn(F->cbAngleTypes);
         Key(Qt::Key_Home);
         for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
       },
       [&] { return TBodyForm::AngleConvention == 3; }, false},
      {"cbAngleTypes Home", [&] { Key(Qt::Key_Home); },
       [&] { return TBodyForm::AngleConvention == 0; }, false},
      {"oriented points tab: +",
       [&] {
         ShowTab(F->PageControl1, F->TabSheet3);
         MouseClick(O->btnAdd);
       },
       [&] { return B->OrientedPoints.Count() == NO + 1 && O->edX1->isVisible(); }},
      {"oriented point: edY1", [&] { Enter(O->edY1, "0.75"); },
       [&] { return OPoint()->GetCoordText(2) == "0.75"; }},
      {"oriented point: cbRot2 End",
       [&] {
         FocusOn(O->cbRot2);
         Key(Qt::Key_End);
       },
       [&] { return OPoint()->GetAxis(2) == 3; }},
      {"oriented point: seAngle3", [&] { Enter(O->seAngle3, "45"); },
       [&] { return OPoint()->GetAngle(3) == 45; }},
      {"oriented point: comment", [&] { TypeOver(O->EdOPointComment, "eye"); },
       [&] { return OPoint()->PointName == "eye"; }},
      {"btnAdjustedJoint: the joints page",
       [&] {
         ShowTab(F->PageControl1, F->TabSheet1);
         MouseClick(F->btnAdjustedJoint);
       },
       [&] {
         return Window->CurrentPage == 4 && Window->ListPage() != nullptr &&
                Window->ListPage()->CurrentData == B->TreeJoint;
       },
       false},
  };
  Walk(Rows);
  TBodyForm::AngleConvention = 0;
  // A new body has no adjusted joint: the button's menu makes one.
  F = OpenPage<TBodyForm>(3);
  ASSERT_NE(F, nullptr);
  MouseClick(F->btnAdd);
  TBody* New = F->Body();
  ASSERT_NE(New, nullptr);
  ASSERT_EQ(New->TreeJoint, nullptr);
  EXPECT_EQ(F->lbAdjustedJoint->text().toStdString(), LoadString(688));
  const int32_t Joints = Model->Joints.Count();
  const std::vector<TRow> NewRows = {
      {"btnAdjustedJoint: Вращательный",
       [&] {
         MouseClick(F->btnAdjustedJoint);
         MenuClick(F->AdjestedJointPopUp, 0);
       },
       [&] {
         return Model->Joints.Count() == Joints + 1 && New->TreeJoint != nullptr &&
                New->TreeJoint->GetName() == "j" + New->GetName() &&
                F->lbAdjustedJoint->text().toStdString().find(LoadString(687)) == 0;
       }},
  };
  Walk(NewRows);
}

// The rigid body's mass page inside the body page: the ten fields typed
// and confirmed, the added-mass matrix made, kept on cancel and freed
// through its dialog, the automatic inertia refused for an image without
// density, the image chosen in its list or shown by its button, and a new
// body's image made from the button's menu.
TEST_F(TElementFormsTest, TheRigidBodyFormsControlsChangeTheirMass) {
  auto* F = OpenForm<TBodyForm>("all_families", 3, "block");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  TRigidBodyForm* R = F->BodyDataForm;
  ASSERT_NE(R, nullptr);
  TBody* B = F->Body();
  TRigidBodyData* D = R->Data();
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->am, nullptr);
  const int32_t Image = B->GraphicIndex;
  ASSERT_GE(Image, 0);
  // The added-mass dialog: Edit's text typed over, then OK or Cancel.
  const auto AddedMass = [&](const QString& Text, bool Ok) {
    WithDialog<TAddedMassForm>([&] { MouseClick(R->ceAddedMassButton); },
                               [&](TAddedMassForm* A) {
                                 EXPECT_EQ(A->windowTitle().toStdString(),
                                           "Симметричная матрица присоединенных масс");
                                 TypeOver(A->EditByTag[0], Text);
                                 if (Text.isEmpty()) Key(Qt::Key_Delete);
                                 MouseClick(Ok ? A->btnOK : A->btnCancel);
                               });
  };
  const std::vector<TRow> Rows = {
      {"parameters tab", [&] { ShowTab(F->PageControl1, F->TabSheet1); },
       [&] { return R->edMass->isVisible(); }, false},
      {"edMass", [&] { Enter(R->edMass, "2.5"); }, [&] { return D->m == "2.5"; }},
      {"edIx", [&] { Enter(R->edIx, "0.3"); }, [&] { return D->ixx == "0.3"; }},
      {"edIxy", [&] { Enter(R->edIxy, "0.01"); }, [&] { return D->ixy == "0.01"; }},
      {"edIyz", [&] { Enter(R->edIyz, "0.02"); }, [&] { return D->iyz == "0.02"; }},
      {"edIz", [&] { Enter(R->edIz, "0.4"); }, [&] { return D->izz == "0.4"; }},
      {"edZC", [&] { Enter(R->edZC, "0.05"); }, [&] { return D->GetCenterText(3) == "0.05"; }},
      {"ceAddedMass: 0 and OK makes the matrix", [&] { AddedMass("0", true); },
       [&] {
         return D->am != nullptr && (*D->am)[0][0] == "0" &&
                R->ceAddedMass->text().toStdString() == LoadString(725);
       }},
      {"ceAddedMass: Cancel keeps it", [&] { AddedMass("7", false); },
       [&] { return D->am != nullptr && (*D->am)[0][0] == "0"; }, false},
      {"ceAddedMass: emptied and OK frees it", [&] { AddedMass("", true); },
       [&] { return D->am == nullptr && R->ceAddedMass->text().toStdString() == LoadString(722); }},
      {"cbAutoCalcInertia: no density, asked and left off",
       [&] {
         QueueSilentAnswer(mrNo);
         MouseClick(R->cbAutoCalcInertia);
         const auto T = TakeSilentMessages();
         ASSERT_EQ(T.size(), 1u);
         EXPECT_EQ(T[0].Text, FormatText(LoadString(685), {"block"}));
       },
       [&] { return !R->cbAutoCalcInertia->isChecked() && !D->AutoCalcInertia; }, false},
      {"comboGO: another image", [&] { ClickItem(R->comboGO, Image == 0 ? 1 : 0); },
       [&] { return B->GraphicIndex == (Image == 0 ? 1 : 0); }},
      {"comboGO: its own again", [&] { ClickItem(R->comboGO, Image); },
       [&] { return B->GraphicIndex == Image; }},
      {"btnGO: the image on the graphic objects' page", [&] { MouseClick(R->btnGO); },
       [&] {
         return Window->CurrentPage == 2 && Window->ListPage() != nullptr &&
                Window->ListPage()->CurrentData == Model->GraphicObjects.Object(Image);
       },
       false},
  };
  Walk(Rows);
  // A new body has no image: the button's menu makes one of the kind.
  F = OpenPage<TBodyForm>(3);
  ASSERT_NE(F, nullptr);
  MouseClick(F->btnAdd);
  TBody* New = F->Body();
  ASSERT_NE(New, nullptr);
  ASSERT_EQ(New->GraphicIndex, -1);
  R = F->BodyDataForm;
  ASSERT_NE(R, nullptr);
  const int32_t Objects = Model->GraphicObjects.Count();
  const std::vector<TRow> NewRows = {
      {"btnGO: Эллипсоид",
       [&] {
         ShowTab(F->PageControl1, F->TabSheet1);
         EXPECT_EQ(R->btnGO->toolTip().toStdString(), LoadString(689));
         MouseClick(R->btnGO);
         ASSERT_EQ(R->puGO->actions()[4]->text().toStdString(), "Эллипсоид");
         MenuClick(R->puGO, 4);
       },
       [&] {
         return Model->GraphicObjects.Count() == Objects + 1 && New->GraphicIndex == Objects &&
                Model->GraphicObjects.Object(Objects)->GetName() == New->GetName() &&
                Model->GraphicObjects.Object(Objects)->Elements.size() == 1u &&
                Model->GraphicObjects.Object(Objects)->Elements[0]->Kind == gekEllipsoid;
       }},
  };
  Walk(NewRows);
}

// The plane-and-points contact: friction and stiffness, the bounded plane
// with its limits and turn, the one-sided box, the plane's point and normal,
// the point grid typed into, with its buttons and Ctrl keys, and the close
// contact with its clearance and automatic normal.
TEST_F(TElementFormsTest, ThePlanePointContactFormsControlsChangeTheirContact) {
  auto* F = OpenForm<TCFrcForm>("all_families", 7, "floor");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  auto* D = dynamic_cast<TcPlanePointForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  TContPlanePoint* C = D->PlanePoint();
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->Points.Count(), 4);
  ASSERT_TRUE(C->Unlimited);
  ASSERT_FALSE(C->CloseContact);
  const bool OneSided = C->Unilateral;
  QTabWidget* Tabs = D->PageControl1;
  const auto Limits = [Tabs, D] { return Tabs->isTabVisible(Tabs->indexOf(D->tsLimits)); };
  const auto Points = [C, D](int32_t N) {
    return C->Points.Count() == N && D->StringGrid->rowCount() == N;
  };
  const std::vector<TRow> Rows = {
      {"parameters tab", [&] { ShowTab(Tabs, D->tsParams); }, [&] { return !Limits(); }, false},
      {"edF0", [&] { Enter(D->edF0, "0.35"); }, [&] { return C->f0 == "0.35"; }},
      {"edC", [&] { Enter(D->edC, "2e4"); }, [&] { return C->cstiff == "2e4"; }},
      {"chkLimited off", [&] { MouseClick(D->chkLimited); },
       [&] { return !C->Unlimited && Limits(); }},
      {"limits tab: edXMin",
       [&] {
         ShowTab(Tabs, D->tsLimits);
         Enter(D->edXMin, "-0.7");
       },
       [&] { return C->xmin == "-0.7"; }},
      {"seRotAngle", [&] { Enter(D->seRotAngle, "90"); },
       [&] { return std::fabs(C->LimitAngle - M_PI / 2) < 1e-12; }},
      {"seRotAngle the same", [&] { Enter(D->seRotAngle, "90"); }, [] { return true; }, false},
      {"chkLimited on",
       [&] {
         ShowTab(Tabs, D->tsParams);
         MouseClick(D->chkLimited);
       },
       [&] { return C->Unlimited && !Limits(); }},
      {"chkUnilateral", [&] { MouseClick(D->chkUnilateral); },
       [&] { return C->Unilateral == !OneSided && C->Unlimited; }},
      {"geometry tab: edX",
       [&] {
         ShowTab(Tabs, D->tsGeometry);
         Enter(D->edX, "0.2");
       },
       [&] { return C->GetPointText(1) == "0.2"; }},
      {"edEz", [&] { Enter(D->edEz, "2"); }, [&] { return C->Normal.z == 2; }},
      {"a cell typed, the grid left",
       [&] {
         EnterCell(D->StringGrid, 0, 2, "-0.2");
         FocusByClick(D->edY);
         FocusOn(D->StringGrid);
       },
       [&] { return C->Point(0)->GetCoordText(3) == "-0.2"; }},
      {"Ctrl+keypad plus", [&] { Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); },
       [&] { return Points(5); }},
      {"Ctrl+keypad minus", [&] { Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); },
       [&] { return Points(4); }},
      {"btnAdd", [&] { MouseClick(D->btnAdd); },
       [&] { return Points(5) && D->StringGrid->currentRow() == 4; }},
      {"btnDelete", [&] { MouseClick(D->btnDelete); }, [&] { return Points(4); }},
      {"chkCloseContact",
       [&] {
         ShowTab(Tabs, D->tsParams);
         MouseClick(D->chkCloseContact);
       },
       [&] {
         return C->CloseContact && D->edClearence->isVisible() && D->chkAutoNormal->isVisible() &&
                D->edX->isReadOnly() && C->GetPointText(1) == C->Point(0)->GetCoordText(1);
       }},
      {"edClearence", [&] { Enter(D->edClearence, "0.01"); },
       [&] { return C->clearance == "0.01"; }},
      {"edNormalDeviationY", [&] { Enter(D->edNormalDeviationY, "0.1"); },
       [&] { return C->dnormaly == "0.1"; }},
      {"chkAutoNormal", [&] { MouseClick(D->chkAutoNormal); },
       [&] { return C->AutoNormal && D->edEx->isReadOnly(); }},
  };
  Walk(Rows);
}

// The detail forms of the element kinds with fields of their own, each on
// a new element of the graphic objects' page given its kind from the kind
// list: the ellipse, the box, the coil, the ellipsoid and the cone, their
// lengths typed, their counts and angles confirmed with Enter, the
// ellipse's filling and the cone's closing with the mass modes they allow;
// the parametric surface's standard shape, counts, lids and closing; the
// z-surface's function name, range and counts.
TEST_F(TElementFormsTest, TheGraphicElementKindFormsControlsChangeTheirShapes) {
  TGOForm* F = nullptr;
  TInpGraphicObject* G = nullptr;
  if (!OpenData("all_families", 2, "arm", F, G)) return;
  TGrEForm* E = F->ElementEditor;
  ASSERT_NE(E, nullptr);
  const auto Elem = [E] { return dynamic_cast<TGraphicElement*>(E->CurrentData); };
  const auto Detail = [E](auto* Sample) { return As(Sample, E->DetailForm); };
  const auto Ell = [&] { return Detail(Of<TEllForm>); };
  const auto Box = [&] { return Detail(Of<TBoxForm>); };
  const auto Spr = [&] { return Detail(Of<TSprForm>); };
  const auto Eld = [&] { return Detail(Of<TEldForm>); };
  const auto Cyl = [&] { return Detail(Of<TCylForm>); };
  const auto Par = [&] { return Detail(Of<TParGEForm>); };
  const auto Zs = [&] { return Detail(Of<TZGoParForm>); };
  // A new element of the kind chosen in the list.
  const auto NewOfKind = [&](int Kind) {
    MouseClick(E->btnAdd);
    ClickItem(E->cbGEType, Kind);
  };
  const auto Modes = [E] { return E->AllowedMassModes; };
  const std::vector<TRow> Rows = {
      {"description tab", [&] { ShowTab(F->PageControl1, F->PageControl1->widget(0)); },
       [&] { return E->btnAdd->isVisible(); }, false},
      {"Эллипс", [&] { NewOfKind(1); },
       [&] { return Elem()->Kind == gekEllipse && Ell() != nullptr; }},
      {"ellipse: edA", [&] { Enter(Ell()->edA, "0.3"); },
       [&] { return Elem()->ParamsAs<IEllRec>()->a == "0.3"; }},
      {"ellipse: seN", [&] { Enter(Ell()->seN, "30"); },
       [&] { return Elem()->ParamsAs<IEllRec>()->n == 30; }},
      {"ellipse: seF2", [&] { Enter(Ell()->seF2, "180"); },
       [&] { return Elem()->ParamsAs<IEllRec>()->f2 == 180; }},
      {"ellipse: cbFill off, a wire only", [&] { MouseClick(Ell()->cbFill); },
       [&] { return Elem()->ParamsAs<IEllRec>()->fill == 0 && Modes() == std::set<int32_t>{2}; }},
      {"Параллелепипед", [&] { NewOfKind(2); },
       [&] { return Elem()->Kind == gekBar && Box() != nullptr; }},
      {"box: edC", [&] { Enter(Box()->edC, "0.4"); },
       [&] { return Elem()->ParamsAs<IBarRec>()->abc[2] == "0.4"; }},
      {"box: seDiscretization", [&] { Enter(Box()->seDiscretization, "3"); },
       [&] { return Elem()->ParamsAs<IBarRec>()->discret == 3; }},
      {"Винтовая линия", [&] { NewOfKind(3); },
       [&] { return Elem()->Kind == gekSpring && Spr() != nullptr; }},
      {"coil: edR", [&] { Enter(Spr()->edR, "0.05"); },
       [&] { return Elem()->ParamsAs<ISprRec>()->r == "0.05"; }},
      {"coil: seN", [&] { Enter(Spr()->seN, "12"); },
       [&] { return Elem()->ParamsAs<ISprRec>()->n == 12; }},
      {"coil: seNP", [&] { Enter(Spr()->seNP, "20"); },
       [&] { return Elem()->ParamsAs<ISprRec>()->np == 20; }},
      {"Эллипсоид", [&] { NewOfKind(4); },
       [&] { return Elem()->Kind == gekEllipsoid && Eld() != nullptr; }},
      {"ellipsoid: edB", [&] { Enter(Eld()->edB, "0.2"); },
       [&] { return Elem()->ParamsAs<IEldRec>()->abc[1] == "0.2"; }},
      {"ellipsoid: seMeridian", [&] { Enter(Eld()->seMeridian, "16"); },
       [&] { return Elem()->ParamsAs<IEldRec>()->nm == 16; }},
      {"ellipsoid: seLongitude", [&] { Enter(Eld()->seLongitude, "12"); },
       [&] { return Elem()->ParamsAs<IEldRec>()->nl == 12; }},
      {"Конус", [&] { NewOfKind(5); },
       [&] { return Elem()->Kind == gekCylinder && Cyl() != nullptr; }},
      {"cone: edH", [&] { Enter(Cyl()->edH, "0.5"); },
       [&] { return Elem()->ParamsAs<ICylRec>()->h == "0.5"; }},
      {"cone: seNC", [&] { Enter(Cyl()->seNC, "20"); },
       [&] { return Elem()->ParamsAs<ICylRec>()->npc == 20; }},
      {"cone: seAngle2, an open sector is a shell only", [&] { Enter(Cyl()->seAngle2, "90"); },
       [&] { return Elem()->ParamsAs<ICylRec>()->f2 == 90 && Modes() == std::set<int32_t>{1}; }},
      {"cone: cbClosingStyle Сектор, solid again", [&] { ClickItem(Cyl()->cbClosingStyle, 1); },
       [&] {
         return Elem()->ParamsAs<ICylRec>()->closing == 1 && Modes() == std::set<int32_t>{0, 1};
       }},
      {"Параметрический", [&] { NewOfKind(6); },
       [&] { return Elem()->Kind == gekParametrical && Par() != nullptr; }},
      {"parametric: cbStandardGO Кольцо", [&] { ClickItem(Par()->cbStandardGO, 2); },
       [&] {
         const IParRec* R = Elem()->ParamsAs<IParRec>();
         return R->x == "p1*sin(p2)" && R->np1 == 5 && R->np2 == 20 &&
                Par()->gbClosing->isVisible();
       }},
      {"parametric: seNP1", [&] { Enter(Par()->Range.seNP1, "8"); },
       [&] { return Elem()->ParamsAs<IParRec>()->np1 == 8; }},
      {"parametric: p2=const", [&] { MouseClick(Par()->rgLidsP2); },
       [&] { return Elem()->ParamsAs<IParRec>()->LidsP2 == 1; }},
      {"parametric: cbShowLid1", [&] { MouseClick(Par()->cbShowLid1); },
       [&] { return Elem()->ParamsAs<IParRec>()->Lid1 == 1 && Modes() == std::set<int32_t>{1}; }},
      {"parametric: cbClosed, every lid and solid", [&] { MouseClick(Par()->cbClosed); },
       [&] {
         const IParRec* R = Elem()->ParamsAs<IParRec>();
         return R->Lid1 == 1 && R->Lid2 == 1 && R->Bottom == 1 &&
                Modes() == std::set<int32_t>{0, 1};
       }},
      {"parametric: cbClosed off, no lid", [&] { MouseClick(Par()->cbClosed); },
       [&] {
         const IParRec* R = Elem()->ParamsAs<IParRec>();
         return R->Lid1 == 0 && R->Lid2 == 0 && R->Bottom == 0 && Modes() == std::set<int32_t>{1};
       }},
      {"Z-поверхность", [&] { NewOfKind(8); },
       [&] { return Elem()->Kind == gekZParametrical && Zs() != nullptr; }},
      {"z-surface: edIdentifier", [&] { Enter(Zs()->edIdentifier, "bforce1"); },
       [&] { return Elem()->ParamsAs<IZParRec>()->functionname == "bforce1"; }},
      {"z-surface: seP1Max", [&] { Enter(Zs()->Range.seP1Max, "2.5"); },
       [&] { return Elem()->ParamsAs<IZParRec>()->p1max == 2.5; }},
      {"z-surface: seNP1 7 stays 7", [&] { Enter(Zs()->Range.seNP1, "7"); },
       [&] { return Elem()->ParamsAs<IZParRec>()->np1 == 7 && Zs()->Range.seNP1->text() == "7"; }},
      {"z-surface: seNP2", [&] { Enter(Zs()->Range.seNP2, "25"); },
       [&] { return Elem()->ParamsAs<IZParRec>()->np2 == 25; }},
  };
  Walk(Rows);
}

// The graphic objects' page: the object's placement, a new element given
// its kind, the polyhedron's vertex table with its buttons and Ctrl keys,
// a polygon typed into the list and inverted, a standard colour, a colour
// and the shininess given to every element by a right click (no menu with
// one element), the density and mass mode, the element's own shift, the
// wire frame, and the included-object element that offers the objects
// before its own.
TEST_F(TElementFormsTest, TheGraphicObjectFormsControlsChangeTheirObject) {
  TGOForm* F = nullptr;
  TInpGraphicObject* G = nullptr;
  if (!OpenData("all_families", 2, "arm", F, G)) return;
  ASSERT_EQ(Model->GraphicObjects.IndexOf(G), 2);
  TGrEForm* E = F->ElementEditor;
  ASSERT_NE(E, nullptr);
  const size_t N = G->Elements.size();
  const auto Elem = [E] { return dynamic_cast<TGraphicElement*>(E->CurrentData); };
  const auto Poly = [E] { return dynamic_cast<TPolyForm*>(E->DetailForm); };
  const auto Vertices = [Elem] { return Elem()->ParamsAs<IPolRec>()->Vertices; };
  const auto Faces = [Elem] { return Elem()->ParamsAs<IPolRec>()->Faces; };
  // The file dialogs answered with one file of the test's folder.
  const std::string File = (Dir / "arm.vxi").string();
  struct TRestore {
    TFileDialogHook Hook;
    ~TRestore() { SetFileDialogHook(Hook); }
  } Restore{SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = File;
    return true;
  })};
  const std::vector<TRow> Rows = {
      {"placement tab: edTranslX",
       [&] {
         ShowTab(F->PageControl1, F->tsPlacement);
         Enter(F->edTranslX, "0.1");
       },
       [&] { return G->goshift1[0] == "0.1"; }},
      {"edTranslZ2", [&] { Enter(F->edTranslZ2, "0.2"); }, [&] { return G->goshift2[2] == "0.2"; }},
      {"seAngle2", [&] { Enter(F->seAngle2, "30"); }, [&] { return G->RotAngles[1] == 30; }},
      {"cbRot3 End",
       [&] {
         FocusOn(F->cbRot3);
         Key(Qt::Key_End);
       },
       [&] { return G->RotAxes[2] == 3; }},
      {"description tab, colours: a panel's right click with one element shows no menu",
       [&] {
         ShowTab(F->PageControl1, F->PageControl1->widget(0));
         ShowTab(E->pcGE, E->tsColors);
         RightClick(E->PanelAmbient);
       },
       [&] {
         const bool NoMenu = !E->puAssignToAll->isVisible();
         ShowTab(E->pcGE, E->tsParameters);
         return NoMenu;
       },
       false},
      {"description tab: +",
       [&] {
         ShowTab(F->PageControl1, F->PageControl1->widget(0));
         MouseClick(E->btnAdd);
       },
       [&] { return G->Elements.size() == N + 1 && Elem() != nullptr && Elem()->Kind < 0; }},
      {"cbGEType Home: polyhedron", [&] { ChooseType(E->cbGEType, Qt::Key_Home); },
       [&] { return Elem()->Kind == 0 && Poly() != nullptr && E->pcGE->isVisible(); }},
      {"polyhedron: btnAdd three times",
       [&] {
         for (int i = 0; i < 3; ++i) MouseClick(Poly()->btnAdd);
       },
       [&] { return Vertices().size() == 3 && Poly()->StringGrid->isVisible(); }},
      {"a vertex cell typed", [&] { EnterCell(Poly()->StringGrid, 0, 1, "0.5"); },
       [&] { return Vertices()[0].GetCoordText(1) == "0.5"; }},
      {"Ctrl+C", [&] { Key(Qt::Key_C, Qt::ControlModifier); },
       [&] { return Vertices().size() == 4 && Poly()->StringGrid->item(3, 1)->text() == "0.5"; }},
      {"Ctrl+keypad minus", [&] { Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); },
       [&] { return Vertices().size() == 3; }},
      {"btnPolyAdd, a polygon typed",
       [&] {
         MouseClick(Poly()->btnPolyAdd);
         QListWidget* L = Poly()->ListView;
         ASSERT_EQ(L->count(), 1);
         MouseClick(L->viewport(), L->visualItemRect(L->item(0)).center());
         TypeOver(QApplication::focusWidget(), "1,2,3");
         Key(Qt::Key_Return);
       },
       [&] {
         return Faces().size() == 1 && Faces()[0].Indices == std::vector<int32_t>{1, 2, 3};
       }},
      {"btnConvert", [&] { MouseClick(Poly()->btnConvert); },
       [&] {
         return Faces()[0].Indices == std::vector<int32_t>{3, 2, 1};
       }},
      {"colours tab: Медь",
       [&] {
         ShowTab(E->pcGE, E->tsColors);
         MouseClick(E->BitBtn1);
         MenuClick(E->puStdColors, 3);
       },
       [&] {
         return Elem()->Material.Diffuse == TGLColor{0.72f, 0.45f, 0.2f, 1};
       }},
      {"PanelDiffuse: the colour dialog",
       [&] {
         WithDialog<QColorDialog>(
             [&] { MouseClick(E->PanelDiffuse); },
             [](QColorDialog* D) {
               D->setCurrentColor(QColor(255, 0, 0));
               MouseClick(D->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
             });
       },
       [&] { return Elem()->Material.Diffuse[0] == 1 && Elem()->Material.Diffuse[1] == 0; }},
      {"PanelDiffuse right click: Назначить всем ГЕ",
       [&] {
         RightClick(E->PanelDiffuse);
         MenuClick(E->puAssignToAll, 0);
       },
       [&] {
         return std::all_of(G->Elements.begin(), G->Elements.end(), [](const auto& El) {
           return El->Material.Diffuse == TGLColor{1, 0, 0, 1};
         });
       }},
      {"rgVisibleSide: Задняя", [&] { MouseClick(E->rgVisibleSideItems[2]); },
       [&] { return Elem()->VisibleSide == 2; }},
      {"ScrollBarShininess: a click right of the slider",
       [&] {
         QScrollBar* B = E->ScrollBarShininess;
         MouseClick(B, {B->width() - 20, B->height() / 2});
       },
       [&] { return Elem()->Material.Shininess > 10; }},
      {"ScrollBarShininess right click: Назначить всем ГЕ",
       [&] {
         RightClick(E->ScrollBarShininess);
         MenuClick(E->puAssignToAll, 0);
       },
       [&] {
         return std::all_of(G->Elements.begin(), G->Elements.end(), [&](const auto& El) {
           return El->Material.Shininess == E->ScrollBarShininess->value();
         });
       }},
      {"chkWired", [&] { MouseClick(E->chkWired); }, [&] { return Elem()->Wired; }},
      {"seLineWidth", [&] { Enter(E->seLineWidth, "3"); }, [&] { return Elem()->Width == 3; }},
      {"material tab: ceDensity",
       [&] {
         ShowTab(E->pcGE, E->tsMaterial);
         Enter(E->ceDensity, "7800");
       },
       [&] { return Elem()->Density == 7800; }},
      {"cbMaterial Дерево",
       [&] {
         FocusOn(E->cbMaterial);
         Key(Qt::Key_End);
       },
       [&] { return Elem()->Density == 780 && E->ceDensity->value() == 780; }},
      {"rbFlat", [&] { MouseClick(E->rbFlat); },
       [&] { return Elem()->SolidType == 1 && E->ceWidth->isEnabled(); }},
      {"position tab: edTranslX2",
       [&] {
         ShowTab(E->pcGE, E->tsPosition);
         Enter(E->edTranslX2, "0.3");
       },
       [&] { return Elem()->Shift2[0] == "0.3"; }},
      {"cbGEType End: an included object", [&] { ChooseType(E->cbGEType, Qt::Key_End); },
       [&] {
         auto* Go = dynamic_cast<TGeGoForm*>(E->DetailForm);
         return Elem()->Kind == 9 && Go != nullptr && Go->cbgo->count() == 2;
       }},
      {"cbgo End",
       [&] {
         ShowTab(E->pcGE, E->tsParameters);
         FocusOn(dynamic_cast<TGeGoForm*>(E->DetailForm)->cbgo);
         Key(Qt::Key_End);
       },
       [&] { return Elem()->ParamsAs<IGoRec>()->igo == 1; }},
      {"btnSave", [&] { MouseClick(F->btnSave); },
       [&] {
         std::ifstream In(File);
         const std::string Text((std::istreambuf_iterator<char>(In)), {});
         return Text.find("OBJECT;") != std::string::npos;
       },
       false},
      {"btnOpen: the file's elements appended", [&] { MouseClick(F->btnOpen); },
       [&] { return G->Elements.size() == 2 * (N + 1); }},
  };
  Walk(Rows);
}

// An included sub-model on the sub-models page: the types offered, its
// identifier (one another sub-model has is refused with text 775), its
// placement, and the button that opens it in a window of its own.
TEST_F(TElementFormsTest, TheSubmodelFormsControlsChangeTheirSubmodel) {
  auto* F = OpenForm<TSubsystemsForm>("with_subsystem", 1, "left_wheel");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  auto* D = dynamic_cast<TSingleSSForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  TMBSSubsystem* S = D->Subsystem();
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(F->cbSSType->count(), 3) << "included, external, suspension";
  auto* Other = dynamic_cast<TSubsystem*>(Model->Subsystems.Get(1));
  ASSERT_NE(Other, nullptr);
  const std::string Taken = Other->AnyModel()->DirName;
  ASSERT_FALSE(Taken.empty());
  int32_t Count = 0;
  const std::vector<TRow> Rows = {
      {"edSSIdent", [&] { Enter(D->edSSIdent, "lw"); }, [&] { return S->DirName == "lw"; }},
      {"edSSIdent taken",
       [&] {
         Enter(D->edSSIdent, QString::fromStdString(Taken));
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] {
         return S->DirName != Taken && S->DirName != "lw" &&
                D->edSSIdent->text().toStdString() == S->DirName;
       }},
      {"placement tab: edTranslX",
       [&] {
         ShowTab(D->PageControl1, D->TabSheet2);
         Enter(D->edTranslX, "0.1");
       },
       [&] { return S->Shift1Text[0] == "0.1"; }},
      {"edTranslZ2", [&] { Enter(D->edTranslZ2, "0.2"); },
       [&] { return S->Shift2Text[2] == "0.2"; }},
      {"cbRot1 End",
       [&] {
         FocusOn(D->cbRot[0]);
         Key(Qt::Key_End);
       },
       [&] { return S->PlaceAxis[0] == 3; }},
      {"seAngle1", [&] { Enter(D->seAngle[0], "30"); }, [&] { return S->PlaceAngle[0] == 30; }},
      {"btnCopy: a copy with its bodies in the model",
       [&] {
         Count = Model->Subsystems.Count();
         MouseClick(F->btnCopy);
       },
       [&] {
         auto* C = dynamic_cast<TSubsystem*>(Model->Subsystems.Get(Count));
         TVXSimpleObject* M = C != nullptr ? C->AnyModel() : nullptr;
         return Model->Subsystems.Count() == Count + 1 && M != nullptr && M != S &&
                M->Shift1Text[0] == "0.1" && M->Bodies.Count() == S->Bodies.Count() &&
                Model->AllBodies.IndexOf(static_cast<TBasicElement*>(M->Bodies.Element(0))) >= 0;
       }},
      {"btnOpenInWizard",
       [&] {
         ShowTab(D->PageControl1, D->TabSheet1);
         MouseClick(D->btnOpenInWizard);
       },
       [&] {
         for (QWidget* W : QApplication::topLevelWidgets())
           if (auto* V = dynamic_cast<TVXWizardForm*>(W);
               V != nullptr && V != Window && V->EditedSubsystem == D->Holder())
             return V->isVisible();
         return false;
       },
       false},
  };
  Walk(Rows);
}

// An included sub-model opened in a window of its own by "Редактировать":
// its path ("Путь" of the model page) lies in its root model's folder, and
// the dialogs started from that window (the save-as form's folder button,
// the identifier panel's calculator file) start in an existing folder of the
// user's, never in the installation folder.
TEST_F(TElementFormsTest, AnIncludedSubmodelsWindowAndItsDialogsStartInTheUsersFolder) {
  auto* F = OpenForm<TSubsystemsForm>("with_subsystem", 1, "left_wheel");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* D = dynamic_cast<TSingleSSForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  ShowTab(D->PageControl1, D->TabSheet1);
  MouseClick(D->btnOpenInWizard);
  TVXWizardForm* V = nullptr;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* X = dynamic_cast<TVXWizardForm*>(W);
        X != nullptr && X != Window && X->EditedSubsystem == D->Holder() && X->isVisible())
      V = X;
  ASSERT_NE(V, nullptr);
  ASSERT_NE(V->Model, nullptr);
  const std::string Root = Model->GetPath();
  auto Inside = [](const std::string& Path, const std::string& Folder) {
    const std::string P = std::filesystem::weakly_canonical(Path).string() + "/";
    const std::string F = std::filesystem::weakly_canonical(Folder).string() + "/";
    return P.compare(0, F.size(), F) == 0;
  };
  // The model page of the sub-model's window.
  V->activateWindow();
  QApplication::setActiveWindow(V);
  ASSERT_NE(V->RootNode(), nullptr);
  MouseClick(V->Tree->viewport(), V->Tree->visualItemRect(V->RootNode()).center());
  QApplication::processEvents();
  auto* P = dynamic_cast<TObjParamForm*>(V->PageForm());
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(Inside(P->lbObjectPath->text().toStdString(), Root))
      << P->lbObjectPath->text().toStdString() << " not in " << Root;
  std::vector<std::pair<std::string, std::string>> Asked;  // the dialog, its folder
  const TFileDialogHook Saved = SetFileDialogHook([&](const TFileDialogRequest& R, std::string&) {
    Asked.push_back({R.Title, R.Dir});
    return false;
  });
  struct TRow {
    const char* Name;
    std::function<void()> Act;
  };
  const std::vector<TRow> Rows = {
      {"save-as form's folder button",
       [&] {
         QTimer Answer;
         QObject::connect(&Answer, &QTimer::timeout, [&] {
           if (auto* S = qobject_cast<TSaveAsForm*>(QApplication::activeModalWidget())) {
             Answer.stop();
             MouseClick(S->btnBrowse);
             MouseClick(S->Button2);
           }
         });
         Answer.start(10);
         QWidget* B = Main->CommandPanel->widgetForAction(Main->miSaveAs);
         ASSERT_NE(B, nullptr);
         MouseClick(B);
       }},
      {"identifier panel's calculator save",
       [&] {
         V->IdentifierDock->show();
         QApplication::processEvents();
         MouseClick(V->IdentifierPane->btnIdensSave);
       }},
  };
  const std::string Install = InstallRoot;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    Asked.clear();
    V->activateWindow();
    QApplication::setActiveWindow(V);
    QApplication::processEvents();
    R.Act();
    QApplication::processEvents();
    ASSERT_EQ(Asked.size(), 1u);
    const std::string& Dir = Asked[0].second;
    EXPECT_TRUE(std::filesystem::is_directory(Dir)) << Dir;
    EXPECT_TRUE(Inside(Dir, Model->Dir)) << Dir << " not in " << Model->Dir;
    EXPECT_FALSE(Inside(Dir, Install)) << Dir;
  }
  SetFileDialogHook(Saved);
  V->close();
}

// After a sub-model's window is closed, the model window takes clicks and
// keys again, also once its view has been switched between the element and
// the whole model: a click on a category of the tree shows its page, a key
// of the window pressed in the tree shows its page.
TEST_F(TElementFormsTest, TheModelWindowTakesInputAfterASubmodelsWindowClosed) {
  auto* F = OpenForm<TSubsystemsForm>("with_subsystem", 1, "left_wheel");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* D = dynamic_cast<TSingleSSForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  ShowTab(D->PageControl1, D->TabSheet1);
  MouseClick(D->btnOpenInWizard);
  QPointer<TVXWizardForm> V;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* X = dynamic_cast<TVXWizardForm*>(W);
        X != nullptr && X != Window && X->EditedSubsystem == D->Holder() && X->isVisible())
      V = X;
  ASSERT_FALSE(V.isNull());
  EXPECT_FALSE(Window->isEnabled());
  V->close();
  QApplication::processEvents();
  EXPECT_TRUE(Window->isEnabled());
  auto* View = dynamic_cast<TInpAnimationWindow*>(Window->View);
  ASSERT_NE(View, nullptr);
  for (int Toggle = 0; Toggle < 2; ++Toggle) {
    SCOPED_TRACE(Toggle);
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    MouseClick(View->btnFull_Single);
    QApplication::processEvents();
    EXPECT_TRUE(Window->isEnabled());
    EXPECT_TRUE(Window->Tree->isEnabled());
    // A click on the joints' node shows the joints page.
    QTreeWidgetItem* Joints = Window->CategoryNode(4);
    ASSERT_NE(Joints, nullptr);
    Window->Tree->scrollToItem(Joints);
    MouseClick(Window->Tree->viewport(), Window->Tree->visualItemRect(Joints).center());
    QApplication::processEvents();
    EXPECT_EQ(Window->CurrentPage, 4);
    // A key of the window from the tree: Ctrl+Alt+B, the bodies page.
    QTest::keyClick(Window->Tree, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(Window->CurrentPage, 3);
  }
}

// An included sub-model made external with the type list: the model
// folder chooser opens in the last model folder; cancelled, nothing
// changes; a model folder clicked in its tree and taken loads that model as
// the external sub-model, whose source folder the form shows; the folder
// of a model open in its window (787) and a name another library folder
// holds (788) are refused; its scene is then drawn. "Convert" makes it an included sub-model with
// its bodies, written into the model's own description.
TEST_F(TElementFormsTest, TheSubmodelTypeListTakesAModelFolderAndConvertIncludesIt) {
  StartInputOptions();
  // The library folders the chooser adds to go with the test.
  struct TEnd {
    std::vector<std::string> Libraries = LibraryFolders;
    ~TEnd() {
      SetSilentMessageBoxes(true);
      LibraryFolders = Libraries;
      EndInputOptions();
    }
  } End;
  // The pendulum with its picture as its scene.
  const std::filesystem::path Source = CopyExample("pendulum");
  {
    std::ifstream In(Source / "input.dat");
    std::string Text((std::istreambuf_iterator<char>(In)), {});
    In.close();
    const size_t At = Text.find("scene=0;");
    ASSERT_NE(At, std::string::npos);
    Text.replace(At, 8, "scene=1;");
    std::ofstream(Source / "input.dat", std::ios::binary) << Text;
  }
  InputOptions->LastInpObjectPathes = Source.parent_path().string();
  auto* F = OpenForm<TSubsystemsForm>("with_subsystem", 1, "left_wheel");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  auto* H = dynamic_cast<TSubsystem*>(F->CurrentData);
  ASSERT_NE(H, nullptr);
  TBasicElement* Before = H->Object.get();
  const auto D = [F] { return dynamic_cast<TSingleSSForm*>(F->DetailForm); };
  // The chooser answered once its scan ended: Act clicks in it.
  const auto Choose = [&](const std::function<void(TOpenForm*)>& Act) {
    SetSilentMessageBoxes(false);
    bool Shown = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
      auto* O = qobject_cast<TOpenForm*>(QApplication::activeModalWidget());
      if (O == nullptr || O->Scanning() || O->ScanPending()) return;
      Watch.stop();
      Shown = true;
      EXPECT_TRUE(
          TOpenForm::SameFolder(O->Folder, QString::fromStdString(Source.parent_path().string())));
      Act(O);
      if (O->isVisible()) O->reject();
    });
    Watch.start(10);
    ClickItem(F->cbSSType, 1);
    SetSilentMessageBoxes(true);
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
    EXPECT_TRUE(Shown);
  };
  const std::vector<TRow> Rows = {
      {"cbSSType external, the chooser cancelled",
       [&] { Choose([](TOpenForm* O) { MouseClick(O->btnCancel); }); },
       [&] {
         return H->Kind == SubsystemKind::Included && H->Object.get() == Before &&
                F->cbSSType->currentIndex() == 0;
       },
       false},
      {"cbSSType external, a model folder taken in the chooser",
       [&] {
         Choose([&](TOpenForm* O) {
           QTreeWidget* T = O->tvObjects;
           QTreeWidgetItem* Node = nullptr;
           for (QTreeWidgetItemIterator It(T); *It; ++It)
             if ((*It)->data(0, TOpenForm::ImageRole).toInt() == TOpenForm::ImageObject &&
                 (*It)->text(0) == "pendulum")
               Node = *It;
           ASSERT_NE(Node, nullptr);
           T->scrollToItem(Node);
           MouseClick(T->viewport(), T->visualItemRect(Node).center());
           MouseClick(O->btnOK);
         });
       },
       [&] {
         TVXSimpleObject* M = H->AnyModel();
         return H->Kind == SubsystemKind::External && M != nullptr &&
                M->FindBody("bob") != nullptr && H->GetName() == "pendulum" &&
                Window->CategoryNode(1)->child(0)->text(0) == "pendulum" &&
                F->tcDataList->tabText(0) == "pendulum" && D() != nullptr &&
                D()->btnConvert->isVisible() && D()->edParentName->isVisible() &&
                TOpenForm::SameFolder(D()->edParentName->text(),
                                      QString::fromStdString(Source.string()));
       }},
      {"cbSSType external again, the folder of a model open in its window: 787",
       [&] {
         TBasicElement* Loaded = H->Object.get();
         Choose([&](TOpenForm* O) {
           QTreeWidgetItem* Node = nullptr;
           for (QTreeWidgetItemIterator It(O->tvObjects); *It; ++It)
             if ((*It)->text(0) == "with_subsystem") Node = *It;
           ASSERT_NE(Node, nullptr);
           O->tvObjects->scrollToItem(Node);
           MouseClick(O->tvObjects->viewport(), O->tvObjects->visualItemRect(Node).center());
           // The refusal comes after the chooser has closed.
           SetSilentMessageBoxes(true);
           MouseClick(O->btnOK);
         });
         const auto Shown = MessageTexts();
         ASSERT_EQ(Shown.size(), 1u);
         EXPECT_EQ(Shown[0], FormatText(LoadString(787), {Model->GetPath()}));
         EXPECT_EQ(H->Object.get(), Loaded);
       },
       [&] { return H->Kind == SubsystemKind::External && F->cbSSType->currentIndex() == 1; },
       false},
      {"the same folder while another library folder has a sub-model of its name: 788",
       [&] {
         const std::filesystem::path Other = Dir / "lib2";
         std::filesystem::create_directories(Other / "pendulum");
         LibraryFolders.insert(LibraryFolders.begin(), Other.string());
         TBasicElement* Loaded = H->Object.get();
         Choose([&](TOpenForm* O) {
           QTreeWidgetItem* Node = nullptr;
           for (QTreeWidgetItemIterator It(O->tvObjects); *It; ++It)
             if ((*It)->text(0) == "pendulum") Node = *It;
           ASSERT_NE(Node, nullptr);
           O->tvObjects->scrollToItem(Node);
           MouseClick(O->tvObjects->viewport(), O->tvObjects->visualItemRect(Node).center());
           SetSilentMessageBoxes(true);
           MouseClick(O->btnOK);
         });
         LibraryFolders.erase(LibraryFolders.begin());
         const auto Shown = MessageTexts();
         ASSERT_EQ(Shown.size(), 1u);
         EXPECT_EQ(Shown[0],
                   FormatText(LoadString(788), {"pendulum", Other.string(), Other.string()}));
         EXPECT_EQ(H->Object.get(), Loaded);
       },
       [&] { return H->Kind == SubsystemKind::External && F->cbSSType->currentIndex() == 1; },
       false},
      {"chkSceneImage: the scene drawn", [&] { MouseClick(D()->chkSceneImage); },
       [&] {
         auto* MS = dynamic_cast<TMBSSubsystem*>(H->Object.get());
         return MS != nullptr && MS->SceneVisible && D()->chkSceneImage->isChecked();
       }},
      {"btnConvert: an included sub-model with its bodies", [&] { MouseClick(D()->btnConvert); },
       [&] {
         TVXSimpleObject* M = H->AnyModel();
         return H->Kind == SubsystemKind::Included && M != nullptr &&
                M->FindBody("bob") != nullptr && D() != nullptr && !D()->btnConvert->isVisible() &&
                !D()->edParentName->isVisible() && D()->Panel1->isVisible();
       }},
  };
  Walk(Rows);
  ASSERT_TRUE(Model->SaveModel());
  std::ifstream In(std::filesystem::path(Model->Dir) / Model->GetName() / "input.dat");
  const std::string Text((std::istreambuf_iterator<char>(In)), {});
  EXPECT_NE(Text.find("name=\"pendulum\"; type=mbsincluded;"), std::string::npos) << Text;
  EXPECT_NE(Text.find("name=\"bob\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("scenevisible=true;"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("parent="), std::string::npos) << Text;
}

// A wheelset on the sub-models page: its radius and half base (a text that
// is no number refused with text 286); its picture written in its
// description, without the rotating body a standard picture goes on, leaves
// the picture kind, the axle length and the gear disabled and says why; its
// placement takes only the shift along x.
TEST_F(TElementFormsTest, TheWheelsetFormsControlsChangeTheirWheelset) {
  auto* F = OpenForm<TSubsystemsForm>("all_families", 1, "wheelset");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->cbSSType->count(), 4) << "a wheelset shown adds its type to a model of another type";
  auto* D = dynamic_cast<TRWForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  TRailWheelNew* W = D->Wheelset();
  ASSERT_NE(W, nullptr);
  const double Radius = W->WheelRadius;
  const TInpGraphicObject* Picture = W->Picture();
  const std::vector<TRow> Rows = {
      {"wheelset tab: edWRadius",
       [&] {
         ShowTab(D->PageControl1, D->tsWheelset);
         Enter(D->edWRadius, "0.5");
       },
       [&] { return W->WheelRadius == 0.5 && Radius != 0.5; }},
      {"edWRadius refuses a text",
       [&] {
         Enter(D->edWRadius, "r");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
         Enter(D->edWRadius, "0.5");
       },
       [&] { return W->WheelRadius == 0.5; }, false},
      {"edWBase", [&] { Enter(D->edWBase, "0.8"); }, [&] { return W->HalfBase == 0.8; }},
      {"rgGO and chkGear on a picture of its own: disabled, the note says why",
       [&] {
         MouseClick(D->rgGO[1]);
         MouseClick(D->chkGear);
       },
       [&] {
         const std::string Note = LoadString(92900) + "\n" + LoadString(92901);
         return W->GraphicKind == 0 && W->Picture() == Picture && !D->chkGear->isChecked() &&
                !D->rgGO[1]->isEnabled() && !D->edAxleLength->isEnabled() &&
                !D->chkGear->isEnabled() && !D->edGearRadius->isEnabled() &&
                D->lbPictureNote->isVisible() && D->lbPictureNote->text().toStdString() == Note &&
                D->rgGO[1]->toolTip().toStdString() == LoadString(92900);
       },
       false},
      {"placement tab", [&] { ShowTab(D->PageControl1, D->TabSheet2); },
       [&] {
         return D->edTranslX->isEnabled() && !D->gbRotation->isVisible() &&
                !D->gbTranslation2->isVisible();
       },
       false},
  };
  Walk(Rows);
}

// A wheelset made with the type list of a railway model's sub-models page:
// the full design (a body and a rotating body) with the simple standard
// picture on the rotating body; the picture kind, the gear and the axle
// length change the parts of the picture the body carries.
TEST_F(TElementFormsTest, AWheelsetOfTheTypeListHasTheStandardPictureItsControlsChange) {
  auto* F = OpenForm<TSubsystemsForm>("wheelset_curve", 1, "wheelset");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  MouseClick(F->btnAdd);
  ASSERT_EQ(Model->Subsystems.Count(), 2);
  auto* H = dynamic_cast<TSubsystem*>(Model->Subsystems.Get(1));
  ASSERT_NE(H, nullptr);
  const auto D = [F] { return dynamic_cast<TRWForm*>(F->DetailForm); };
  const auto W = [H] { return dynamic_cast<TRailWheelNew*>(H->Object.get()); };
  // The graphic object the rotating body draws, and its part N.
  const auto Drawn = [&]() -> TInpGraphicObject* {
    TBody* B = W() != nullptr ? W()->FindPartKind3() : nullptr;
    return B != nullptr && B->GraphicIndex >= 0 && B->GraphicIndex < W()->GraphicObjects.Count()
               ? W()->GraphicObjects.Object(B->GraphicIndex)
               : nullptr;
  };
  const auto Part = [&](size_t N) -> TGraphicElement* {
    TInpGraphicObject* G = Drawn();
    return G != nullptr && N >= 1 && N <= G->Elements.size() ? G->Elements[N - 1].get() : nullptr;
  };
  const auto Cyl = [&](size_t N) -> ICylRec {
    TGraphicElement* E = Part(N);
    return E != nullptr && E->Kind == gekCylinder ? *E->ParamsAs<ICylRec>() : ICylRec{};
  };
  const auto ShiftY = [&](size_t N) { return Part(N) != nullptr ? Part(N)->Shift[1] : ""; };
  const std::vector<TRow> Rows = {
      {"cbSSType: a wheelset of the full design with the simple picture",
       [&] { ClickItem(F->cbSSType, 2); },
       [&] {
         return D() != nullptr && W() != nullptr && W()->WheelsetType == 1 &&
                W()->FindPartKind2() != nullptr && Drawn() != nullptr &&
                Drawn() == W()->Picture() && W()->HasStandardPicture() && Cyl(1).npc == 12 &&
                D()->rgGO[0]->isChecked() && D()->rgGO[1]->isEnabled() &&
                D()->edAxleLength->isEnabled() && !D()->lbPictureNote->isVisible();
       }},
      {"rgGO: the fine picture",
       [&] {
         ShowTab(D()->PageControl1, D()->tsWheelset);
         MouseClick(D()->rgGO[1]);
       },
       [&] { return W()->GraphicKind == 1 && Cyl(1).npc == 32 && W()->HasStandardPicture(); }},
      {"chkGear: part 4 shown", [&] { MouseClick(D()->chkGear); },
       [&] {
         return Cyl(4).r1 == "0.45" && Cyl(5).r1 == "0.005" && D()->chkDoubleGear->isEnabled();
       }},
      {"chkDoubleGear: part 5 shown", [&] { MouseClick(D()->chkDoubleGear); },
       [&] { return Cyl(5).r1 == "0.45"; }},
      {"edGearRadius", [&] { Enter(D()->edGearRadius, "0.4"); },
       [&] { return Cyl(4).r1 == "0.4" && Cyl(5).r2 == "0.4"; }},
      {"edGearPosition", [&] { Enter(D()->edGearPosition, "0.6"); },
       [&] { return ShiftY(4) == "0.65" && ShiftY(5) == "-0.65"; }},
      {"edAxleLength", [&] { Enter(D()->edAxleLength, "2"); },
       [&] { return Cyl(1).h == "2" && ShiftY(1) == "1"; }},
      {"rgGO: the simple picture keeps the parts", [&] { MouseClick(D()->rgGO[0]); },
       [&] {
         return W()->GraphicKind == 0 && Cyl(1).npc == 12 && Cyl(1).h == "2" &&
                Cyl(4).r1 == "0.4" && Cyl(5).r1 == "0.4" && ShiftY(4) == "0.65";
       }},
  };
  Walk(Rows);
}

// The connection page of a model whose sub-model has a spring tied to the
// outside and whose own body has a point: the spring selected with a click
// and Enter, the point chosen in the picker, the tick taken off again, a
// tick set by hand undone, and the picker opened from the right button's
// menu.
TEST_F(TElementFormsTest, TheConnectionFormsControlsConnectTheSubmodelsLinks) {
  Open("with_subsystem");
  if (IsSkipped() || HasFatalFailure()) return;
  {
    auto* H = dynamic_cast<TSubsystem*>(Model->Subsystems.Get(0));
    ASSERT_NE(H, nullptr);
    TVXSimpleObject* Wheel = H->AnyModel();
    auto* Spring = new TBFrc(Wheel);
    Spring->SetName("spring");
    Spring->SetBody1(Wheel->FindBody("wheel"));
    Spring->SetBody2(External);
    Wheel->BFrcs.Add(Spring);
    auto* P = new TVX3DPoint(Model->FindBody("frame"));
    P->SetCoordText(1, "0.1");
    P->PointName = "c1";
    Model->FindBody("frame")->ContactPoints.Add(P);
    Wheel->UpdateLists(true);
    Model->UpdateLists(true);
    ASSERT_TRUE(Model->SaveModel());
    const std::filesystem::path Folder = std::filesystem::path(Model->Dir) / Model->GetName();
    Main->CloseModel(Model, true);
    OpenAt(Folder);
    if (IsSkipped() || HasFatalFailure()) return;
  }
  auto* F = OpenPage<TConnectionForm>(10);
  ASSERT_NE(F, nullptr);
  QListWidget* L = F->ExtElementList;
  ASSERT_EQ(L->count(), 1);
  ASSERT_EQ(L->item(0)->text().toStdString(), "left_wheel.spring");
  TBasicElement* Spring = F->Listed[0];
  const auto Item = [L] { return L->visualItemRect(L->item(0)); };
  const auto Tick = [L, Item] {
    QStyleOptionViewItem O;
    O.initFrom(L);
    O.rect = Item();
    O.features |= QStyleOptionViewItem::HasCheckIndicator;
    MouseClick(L->viewport(),
               L->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &O, L).center());
  };
  const auto Ticked = [L] { return L->item(0)->checkState() == Qt::Checked; };
  const auto Choose = [&] {
    ASSERT_NE(F->Picker, nullptr);
    QTreeWidget* T = F->Picker->TreeView1;
    QTreeWidgetItem* Node = nullptr;
    for (QTreeWidgetItemIterator It(T); *It; ++It)
      if (auto* Pt = dynamic_cast<TVX3DPoint*>(
              static_cast<TBasicElement*>(static_cast<TObject*>(TElemListFrm::NodeData(*It))));
          Pt != nullptr && Pt->PointName == "c1")
        Node = *It;
    ASSERT_NE(Node, nullptr);
    T->scrollToItem(Node);
    MouseClick(T->viewport(), T->visualItemRect(Node).center());
  };
  const std::vector<TRow> Rows = {
      {"a click on the spring, Enter",
       [&] {
         MouseClick(L->viewport(), Item().center());
         Key(Qt::Key_Return);
       },
       [&] { return F->Picker != nullptr && F->Picker->isVisible(); }, false},
      {"the point chosen", Choose,
       [&] {
         return Ticked() && Model->Connections.Count() == 1 && F->Picker == nullptr &&
                L->item(0)->text().contains("-->");
       }},
      {"the tick taken off", Tick,
       [&] {
         return !Ticked() && Model->Connections.Count() == 0 &&
                L->item(0)->text().toStdString() == "left_wheel.spring";
       }},
      {"a tick set by hand", Tick, [&] { return !Ticked(); }, false},
      {"right button: assign a point",
       [&] {
         QTest::mouseClick(L->viewport(), Qt::RightButton, Qt::NoModifier, Item().center());
         MenuClick(F->puConnection, 0);
         Choose();
       },
       [&] { return Ticked() && Model->Connections.Count() == 1; }},
  };
  Walk(Rows);
  EXPECT_EQ(F->Listed[0], Spring);
}

// A joint of the sub-model tied to the outside and a point of the main
// model's frame whose coordinate is an expression: the joint selected with a
// click and Enter, the frame's branch opened (its points only, no leaf of
// its own name), the point clicked. The question whether to take the
// expression's value comes up over the picker, which loses the focus to it:
// answered Yes with a click, the connection takes the values; answered
// Cancel, nothing changes. The picker closes after the answer, the program
// stays.
TEST_F(TElementFormsTest, AQuestionAskedFromTheConnectionPickerIsAnswered) {
  Open("with_subsystem");
  if (IsSkipped() || HasFatalFailure()) return;
  {
    auto* H = dynamic_cast<TSubsystem*>(Model->Subsystems.Get(0));
    ASSERT_NE(H, nullptr);
    TVXSimpleObject* Wheel = H->AnyModel();
    auto* J = new TJoint(Wheel);
    J->SetName("jext");
    J->SetBody1(Wheel->FindBody("wheel"));
    J->SetBody2(External);
    J->SetKind(0);
    Wheel->Joints.Add(J);
    auto* P = new TVX3DPoint(Model->FindBody("frame"));
    P->SetCoordText(1, "0.1");
    P->SetCoordText(2, "0");
    P->SetCoordText(3, "sin(0.5)");
    P->PointName = "c2";
    Model->FindBody("frame")->ContactPoints.Add(P);
    Wheel->UpdateLists(true);
    Model->UpdateLists(true);
    ASSERT_TRUE(Model->SaveModel());
    const std::filesystem::path Folder = std::filesystem::path(Model->Dir) / Model->GetName();
    Main->CloseModel(Model, true);
    OpenAt(Folder);
    if (IsSkipped() || HasFatalFailure()) return;
  }
  auto* F = OpenPage<TConnectionForm>(10);
  ASSERT_NE(F, nullptr);
  QListWidget* L = F->ExtElementList;
  int Row = -1;
  for (int i = 0; i < L->count(); ++i)
    if (L->item(i)->text().toStdString() == "left_wheel.jext") Row = i;
  ASSERT_GE(Row, 0);
  // The program's message boxes, as its start installs them.
  struct TBoxes {
    TMessageBoxHook Saved = SetMessageBoxHook({});
    TBoxes() {
      InstallQtMessageBoxHook();
      SetSilentMessageBoxes(false);
    }
    ~TBoxes() {
      SetSilentMessageBoxes(true);
      SetMessageBoxHook(Saved);
    }
  } Boxes;
  struct TCase {
    const char* Answer;
    int Connections;
  };
  for (const TCase C : {TCase{"Cancel", 0}, TCase{"Yes", 1}}) {
    SCOPED_TRACE(C.Answer);
    Activate(Window);
    if (IsSkipped()) return;
    MouseClick(L->viewport(), L->visualItemRect(L->item(Row)).center());
    QTest::keyClick(L, Qt::Key_Return);
    ASSERT_NE(F->Picker, nullptr);
    ASSERT_TRUE(F->Picker->isVisible());
    QPointer<TElemListFrm> Picker = F->Picker;
    QTreeWidget* T = Picker->TreeView1;
    QTreeWidgetItem* Frame = nullptr;
    for (QTreeWidgetItemIterator It(T); *It; ++It)
      if ((*It)->text(0) == "frame") Frame = *It;
    ASSERT_NE(Frame, nullptr);
    // The branch holds the frame's points alone.
    ASSERT_GT(Frame->childCount(), 0);
    for (int i = 0; i < Frame->childCount(); ++i)
      EXPECT_NE(TElemListFrm::NodeData(Frame->child(i)), nullptr)
          << Frame->child(i)->text(0).toStdString();
    MouseClick(T->viewport(), T->visualItemRect(Frame).center());
    ASSERT_EQ(T->currentItem(), Frame);
    QTest::keyClick(T, Qt::Key_Right);
    ASSERT_TRUE(Frame->isExpanded());
    QTreeWidgetItem* Point = nullptr;
    for (int i = 0; i < Frame->childCount(); ++i)
      if (Frame->child(i)->text(0).contains("c2")) Point = Frame->child(i);
    ASSERT_NE(Point, nullptr);
    std::string Asked;
    const bool Came = WithModal<QMessageBox>(
        [&] { MouseClick(T->viewport(), T->visualItemRect(Point).center()); },
        [&](QMessageBox* B) {
          Asked = B->text().toStdString();
          auto* Button = B->findChild<QAbstractButton*>(C.Answer);
          ASSERT_NE(Button, nullptr);
          MouseClick(Button);
        });
    ASSERT_TRUE(Came);
    EXPECT_EQ(Asked, FormatText(LoadString(870), {"sin(0.5)"}));
    QApplication::processEvents();
    EXPECT_TRUE(Picker.isNull());
    EXPECT_EQ(F->Picker, nullptr);
    ASSERT_EQ(Model->Connections.Count(), C.Connections);
  }
  auto* Conn = dynamic_cast<TConnection*>(Model->Connections.Element(0));
  ASSERT_NE(Conn, nullptr);
  EXPECT_EQ(Conn->Point->GetCoordText(3), "0.479426");
  EXPECT_EQ(L->item(Row)->checkState(), Qt::Checked);
}

// A generalized joint's elementary transformations: the constant
// translation's texts, a tab click to the coordinate along a vector, its
// axis list and initial value, its type changed in the type list, and the
// add, insert and delete buttons of the list.
TEST_F(TElementFormsTest, TheGeneralizedJointFormsControlsChangeTheirTransformations) {
  Open("external_joint");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = OpenJoint("tether");
  ASSERT_NE(F, nullptr);
  auto* D = dynamic_cast<TGeneralJointForm*>(F->DetailForm);
  ASSERT_NE(D, nullptr);
  TOOList* List = D->Elements;
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->Count(), 3);
  const auto ET = [List](int32_t I) { return static_cast<TET*>(List->Get(I)); };
  const auto Form = [D](auto* Sample) { return As(Sample, D->DetailForm); };
  const auto Tab = [D](int I) {
    MouseClick(D->tcDataList, D->tcDataList->tabRect(I).center());
    ASSERT_EQ(D->tcDataList->currentIndex(), I);
  };
  const std::vector<TRow> Rows = {
      {"constant translation: edEX", [&] { Enter(Form(Of<TETTcForm>)->edEX, "0.15"); },
       [&] { return As(Of<TETtc>, ET(0)->Data.get())->GetCoordText(1) == "0.15"; }},
      {"the second tab", [&] { Tab(1); },
       [&] { return D->Current() == ET(1) && Form(Of<TTvRvForm>) != nullptr; }, false},
      {"coordinate: cbVector, X",
       [&] {
         FocusOn(Form(Of<TTvRvForm>)->cbVector);
         Key(Qt::Key_Home);
         PickDown(1);
       },
       [&] {
         const TVector3& A = As(Of<TETGeneral>, ET(1)->Data.get())->Axis;
         return A.x == 1 && A.y == 0 && A.z == 0 &&
                D->tcDataList->tabText(1).toStdString() == D->ETCaption(ET(1));
       }},
      {"coordinate: seX0", [&] { Enter(Form(Of<TTvRvForm>)->seX0, "0.25"); },
       [&] { return As(Of<TETGeneral>, ET(1)->Data.get())->Coord0 == 0.25; }},
      {"cbETType Down",
       [&] {
         const int32_t Was = ET(1)->Type;
         FocusOn(D->cbETType);
         SetSilentAnswer(mrYes);
         PickDown(1);
         SetSilentAnswer(mrNo);
         TakeSilentMessages();
         EXPECT_NE(ET(1)->Type, Was);
       },
       [&] { return D->DetailForm != nullptr && D->cbETType->currentIndex() == ET(1)->Type; }},
      {"+", [&] { MouseClick(D->btnAdd); }, [&] { return List->Count() == 4; }},
      {"insert",
       [&] {
         Tab(0);
         MouseClick(D->btnInsert);
       },
       [&] {
         return List->Count() == 5 && ET(0)->Type == ETType::None && ET(1)->Type == ETType::tc;
       }},
      {"-",
       [&] {
         SetSilentAnswer(mrYes);
         MouseClick(D->btnDelete);
         SetSilentAnswer(mrNo);
         TakeSilentMessages();
       },
       [&] { return List->Count() == 4; }},
  };
  Walk(Rows);
}

// A new joint named by the bodies chosen for it: "Joint" and a number
// becomes "j", body 1, "_" and body 2; a name that another joint bears
// takes "_1".
TEST_F(TElementFormsTest, ANewJointIsNamedAfterItsBodies) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = OpenJoint("pivot");
  ASSERT_NE(F, nullptr);
  const auto ChooseBody = [&](QToolButton* Button, const std::string& Name) {
    MouseClick(Button);
    ASSERT_NE(F->Chooser, nullptr);
    QTreeWidget* T = F->Chooser->TreeView1;
    QTreeWidgetItem* Node = nullptr;
    for (QTreeWidgetItemIterator It(T); *It && Node == nullptr; ++It)
      if ((*It)->text(0).toStdString() == Name) Node = *It;
    ASSERT_NE(Node, nullptr) << "no body " << Name;
    // The click closes the chooser with its tree.
    T->scrollToItem(Node);
    MouseClick(T->viewport(), T->visualItemRect(Node).center());
  };

  for (const char* Expected : {"jblock_arm", "jblock_arm_1"}) {
    SCOPED_TRACE(Expected);
    MouseClick(F->btnAdd);
    ASSERT_EQ(F->Joint()->GetName().rfind("Joint", 0), 0u) << F->Joint()->GetName();
    ChooseBody(F->btnBody1, "block");
    ChooseBody(F->btnBody2, "arm");
    EXPECT_EQ(F->Joint()->GetName(), Expected);
    EXPECT_EQ(F->edName->text().toStdString(), Expected);
  }
}

// A click in the view on the body a page shows adds a point where the body
// was hit: the bodies page to the body's points, the plane-and-points
// contact to the points of its first body. The new point lies on the
// body's picture, in the body's axes.
TEST_F(TElementFormsTest, AClickOnTheShownBodyAddsAPointWhereItWasClicked) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* View = dynamic_cast<TIAnimationWindow*>(Window->View);
  ASSERT_NE(View, nullptr);
  View->PaintBox->setFixedSize(400, 400);
  QApplication::processEvents();
  if (!View->PaintBox->context() && (View->Grab(), !View->PaintBox->context()))
    GTEST_SKIP() << "no GL context";
  TBody* Block = Model->FindBody("block");
  ASSERT_NE(Block, nullptr);
  struct TCase {
    const char* Page;
    std::function<TOOList*()> Open;
  };
  const std::vector<TCase> Cases = {
      {"bodies",
       [&]() -> TOOList* {
         auto* F = OpenElement<TBodyForm>(3, "block");
         return F != nullptr ? &F->Body()->ContactPoints : nullptr;
       }},
      {"plane-and-points contact",
       [&]() -> TOOList* {
         auto* F = OpenElement<TCFrcForm>(7, "floor");
         auto* D = F != nullptr ? dynamic_cast<TcPlanePointForm*>(F->DetailForm) : nullptr;
         return D != nullptr ? &D->PlanePoint()->Points : nullptr;
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Page);
    TOOList* Points = C.Open();
    ASSERT_NE(Points, nullptr);
    const int32_t N = Points->Count();
    QApplication::processEvents();
    View->Grab();
    int32_t X = -1, Y = -1;
    // Inside the block's picture, clear of its axes at the origin.
    TVector3 At = Block->Position;
    const TVector3 Local{0.05, 0.04, -0.1};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) At.Comp(i) += Block->Rotation(i, k) * Local.Comp(k);
    View->ModelToScreen(At, X, Y);
    Model->IsChanged = false;
    SendMouse(View->PaintBox, QEvent::MouseMove, X, Y, Qt::NoButton);
    SendMouse(View->PaintBox, QEvent::MouseButtonPress, X, Y, Qt::LeftButton);
    SendMouse(View->PaintBox, QEvent::MouseButtonRelease, X, Y, Qt::NoButton);
    QApplication::processEvents();
    ASSERT_EQ(Points->Count(), N + 1);
    EXPECT_TRUE(Model->IsChanged);
    // In the block's axes the point lies on its picture: a box 0.2 wide
    // about the block's origin.
    auto* P = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(Points->Get(N)));
    const double PX = std::stod(P->GetCoordText(1)), PY = std::stod(P->GetCoordText(2)),
                 PZ = std::stod(P->GetCoordText(3));
    const double Out = std::max({std::fabs(PX), std::fabs(PY), std::fabs(PZ)});
    EXPECT_NEAR(Out, 0.1, 1e-3) << PX << " " << PY << " " << PZ;
  }
}

// The model's information page, opened from its node in the tree: the
// branches of the element kinds in their order, the joints numbered with
// their full names, and the coordinates of the uncut joints.
TEST_F(TElementFormsTest, TheInformationPageListsTheModelsElementsAndCoordinates) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = OpenPage<TCoordForm>(11);
  ASSERT_NE(F, nullptr);
  QTreeWidget* T = F->TreeView1;
  ASSERT_EQ(T->topLevelItemCount(), 11);
  const int32_t Order[11] = {699, 700, 660, 701, 702, 703, 706, 704, 705, 707, 697};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(T->topLevelItem(i)->text(0).toStdString(), LoadString(Order[i])) << i;
  QTreeWidgetItem* Joints = T->topLevelItem(4);
  ASSERT_EQ(Joints->childCount(), Model->Joints.Count());
  EXPECT_EQ(Joints->child(0)->text(0).toStdString(), "1: slide");
  // slide and pivot one coordinate each, the six-degree track six.
  EXPECT_EQ(T->topLevelItem(2)->childCount(), 8);
  EXPECT_EQ(T->topLevelItem(2)->child(0)->text(0).toStdString(), "1: slide(1)");
}

// A new sub-model made a suspension with the type list: the double
// wishbone's standard model with its picture, points and twelve attachments
// at once. Its tire grid takes a value with Enter and refuses a text (286);
// a click on a point of the picture selects the point's row of the point
// grid, which takes a coordinate; an attachment's button opens the body
// picker, whose body is attached; then the live axle's picture with its
// eight attachments and back.
TEST_F(TElementFormsTest, ASuspensionIsChosenAndSwitchedOnTheSubmodelsPage) {
  auto* F = OpenForm<TSubsystemsForm>("with_subsystem", 1, "left_wheel");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(F, nullptr);
  const int32_t Count = Model->Subsystems.Count();
  MouseClick(F->btnAdd);
  ASSERT_EQ(Model->Subsystems.Count(), Count + 1);
  auto* H = dynamic_cast<TSubsystem*>(Model->Subsystems.Get(Count));
  ASSERT_NE(H, nullptr);
  const auto Form = [F] { return dynamic_cast<TSuspensionCustomForm*>(F->DetailForm); };
  const auto S = [H] { return dynamic_cast<TVehicleSuspension*>(H->Object.get()); };
  const auto Edits = [&] {
    return Form() != nullptr && Form()->GeometryForm != nullptr ? Form()->GeometryForm->Edits.size()
                                                                : size_t(0);
  };
  const auto Points = [&] { return Form()->GeometryForm->sgSGeometry; };
  TBody* Frame = Model->FindBody("frame");
  ASSERT_NE(Frame, nullptr);
  const std::vector<TRow> Rows = {
      {"cbSSType End: a double wishbone with its picture",
       [&] { ChooseType(F->cbSSType, Qt::Key_End); },
       [&] {
         return Form() != nullptr && S() != nullptr &&
                S()->SuspType == SuspensionType::DoubleWishbone && S()->Bodies.Count() > 0 &&
                Edits() == 12 && Points()->rowCount() == 10 &&
                Form()->cbSuspensionType->currentIndex() == 0;
       }},
      {"sgGeometry: a tire value with Enter", [&] { EnterCell(Form()->sgGeometry, 0, 1, "0.35"); },
       [&] { return S()->TireParam(0) == 0.35; }},
      {"sgGeometry refuses a text",
       [&] {
         EnterCell(Form()->sgGeometry, 1, 1, "x");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] { return S()->TireParam(1) == 0.2 && Form()->sgGeometry->item(1, 1)->text() == "0.2"; },
       false},
      {"a click on the spring's upper end selects row 7",
       [&] {
         ShowTab(Form()->PageControl1, Form()->tsGeometry);
         MouseClick(Form()->GeometryForm->Shape(7));
       },
       [&] {
         return Points()->currentRow() == 7 && Points()->currentColumn() == 1 &&
                Points()->hasFocus();
       },
       false},
      {"sgSGeometry: a coordinate", [&] { EnterCell(Points(), 7, 3, "0.55"); },
       [&] { return S()->Geometry->GetCoordinate(7, 3) == "0.55"; }},
      {"attachments tab: the button of the upper arm's start opens the picker",
       [&] {
         ShowTab(Form()->PageControl1, Form()->tsBodies);
         MouseClick(Form()->GeometryForm->Edits[0]->Button);
       },
       [&] { return Form()->Picker != nullptr && Form()->Picker->isVisible(); }, false},
      {"the frame chosen in the picker",
       [&] {
         QTreeWidget* T = Form()->Picker->TreeView1;
         QTreeWidgetItem* Node = nullptr;
         for (QTreeWidgetItemIterator It(T); *It; ++It)
           if (TElemListFrm::NodeData(*It) == static_cast<TObject*>(Frame)) Node = *It;
         ASSERT_NE(Node, nullptr);
         T->scrollToItem(Node);
         MouseClick(T->viewport(), T->visualItemRect(Node).center());
       },
       [&] {
         return S()->GetAttachedBody(1) == Frame && !Form()->Picker->isVisible() &&
                Form()->GeometryForm->Edits[0]->Text() == "frame";
       }},
      {"cbSuspensionType End: the live axle",
       [&] {
         // The test's X server has no window manager to hand the activation
         // back once the picker closes.
         Window->activateWindow();
         QApplication::setActiveWindow(Window);
         ShowTab(Form()->PageControl1, Form()->TabSheet1);
         FocusOn(Form()->cbSuspensionType);
         Key(Qt::Key_End);
       },
       [&] { return Edits() == 8 && S()->SuspType == SuspensionType::LiveAxle4Link; }},
      {"cbSuspensionType Home: the double wishbone", [&] { Key(Qt::Key_Home); },
       [&] { return Edits() == 12; }},
  };
  Walk(Rows);
}

// A body placed by a joint of its own: its position fields are writable and
// a typed shift or angle becomes the own joint's coordinate (the angles
// stored as Cardan (1,2,3) degrees whatever convention shows them); a value
// typed that the joint holds already changes nothing, and the body shown
// again shows what was stored.
TEST_F(TElementFormsTest, ABodyWithItsOwnJointIsPlacedByItsPositionFields) {
  OpenAt(WriteModel("own_joint", OwnJointFixture()));
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = OpenElement<TBodyForm>(3, "free");
  ASSERT_NE(F, nullptr);
  TBody* B = F->Body();
  ASSERT_NE(B->BodyJoint, nullptr);
  const TVisualElement* J = B->BodyJoint.get();
  const auto At = [J](int32_t K) { return BodyJointServices.GetInitial(J, K); };
  ShowTab(F->PageControl1, F->tsPosition);
  ASSERT_FALSE(F->edTranslX->isReadOnly());
  ASSERT_FALSE(F->seAngle3->isReadOnly());
  EXPECT_EQ(F->edTranslY->text(), "0.2");
  const std::vector<TRow> Rows = {
      {"edTranslX", [&] { Enter(F->edTranslX, "0.4"); }, [&] { return At(1) == 0.4; }},
      {"edTranslZ typed as the joint holds it", [&] { Enter(F->edTranslZ, "0.5"); },
       [&] { return At(3) == 0.5; }, false},
      {"cbAngleTypes: Cardan (1,2,3)",
       [&] {
         FocusOn(F->cbAngleTypes);
         Key(Qt::Key_Home);
         Key(Qt::Key_Down);
       },
       [&] { return TBodyForm::AngleConvention == 1; }, false},
      {"seAngle3", [&] { Enter(F->seAngle3, "30"); },
       [&] {
         return std::fabs(At(6) - 30) < 1e-9 && std::fabs(At(4)) < 1e-9 && std::fabs(At(5)) < 1e-9;
       }},
      {"cbAngleTypes: 3,2,1 shows the turn about z first, the joint keeps it",
       [&] {
         FocusOn(F->cbAngleTypes);
         Key(Qt::Key_Down);
         Key(Qt::Key_Down);
       },
       [&] {
         return TBodyForm::AngleConvention == 3 && std::fabs(F->seAngle1->value() - 30) < 1e-6 &&
                std::fabs(At(6) - 30) < 1e-9;
       },
       false},
      {"the body shown again",
       [&] {
         ASSERT_NE(OpenElement<TBodyForm>(3, "block"), nullptr);
         F = OpenElement<TBodyForm>(3, "free");
         ASSERT_NE(F, nullptr);
         ShowTab(F->PageControl1, F->tsPosition);
       },
       [&] {
         return F->edTranslX->text() == "0.4" && F->edTranslZ->text() == "0.5" &&
                std::fabs(F->seAngle1->value() - 30) < 1e-6;
       },
       false},
  };
  Walk(Rows);
  TBodyForm::AngleConvention = 0;
}

// A cam's profile: taken from its first body's picture, the box of the
// block gives "Profile1"; a picture without a section profile is reported
// with text 733 naming the body and leaves no profile. A profile of its own
// opens in the curve editor with the profile's button; a node dragged there
// and kept at the editor's closing question reaches the cam.
TEST_F(TElementFormsTest, ACamsProfileComesFromItsFirstBodyOrFromTheCurveEditor) {
  OpenAt(WriteModel("cams", OwnJointFixture()));
  if (IsSkipped() || HasFatalFailure()) return;
  // The program's start installs the curve editor.
  InstallCurveEditor();
  TsFrcForm* F = nullptr;
  const auto Cam = [&F] {
    auto* S = F != nullptr ? dynamic_cast<TSpecialFrc*>(F->CurrentData) : nullptr;
    return S != nullptr ? dynamic_cast<TCamForce*>(S->Data.get()) : nullptr;
  };
  const auto Form = [&F] {
    return F != nullptr ? dynamic_cast<TCamForm*>(F->DetailForm) : nullptr;
  };
  const auto Show = [&](const char* Name) {
    F = OpenElement<TsFrcForm>(9, Name);
    ASSERT_NE(F, nullptr);
    ASSERT_NE(Form(), nullptr);
    ASSERT_NE(Cam(), nullptr);
  };
  std::vector<TMessageBoxRequest> Told;
  double NodeX = 0;
  const std::vector<TRow> Rows = {
      {"bare: По графике тела 1 on a picture without a profile",
       [&] {
         Show("bare");
         TakeSilentMessages();
         MouseClick(Form()->rgCamProfileTypeButtons->button(0));
         Told = TakeSilentMessages();
       },
       [&] {
         return Cam()->GoFromBody && Cam()->ProfileElement == nullptr && Told.size() == 1 &&
                Told[0].Text == FormatText(LoadString(733), {"free"}) &&
                Form()->PanelForBodyGo->isVisible() && Form()->cbCamProfile->count() == 0 &&
                Form()->cbCamProfile->placeholderText().toStdString() == LoadString(722);
       }},
      {"lobe: По графике тела 1 on the block's box",
       [&] {
         Show("lobe");
         TakeSilentMessages();
         MouseClick(Form()->rgCamProfileTypeButtons->button(0));
         Told = TakeSilentMessages();
       },
       [&] {
         return Cam()->GoFromBody && Told.empty() && Form()->cbCamProfile->count() == 1 &&
                Form()->cbCamProfile->itemText(0) == "Profile1" &&
                Form()->cbCamProfile->currentIndex() == 0 && Cam()->GetProfileIndex() == 0;
       }},
      {"Задан отдельно", [&] { MouseClick(Form()->rgCamProfileTypeButtons->button(1)); },
       [&] {
         return !Cam()->GoFromBody && Form()->PanelForUserProfile->isVisible() &&
                Form()->ComboEdit1->text().toStdString() == FormatText(LoadString(667), {"5"});
       }},
      {"the profile's button: the editor on the profile, a node dragged, kept on closing",
       [&] {
         bool Shown = false;
         WithDialog<TPlotWindow>([&] { MouseClick(Form()->ComboEdit1Button); },
                                 [&](TPlotWindow* W) {
                                   Shown = true;
                                   EXPECT_EQ(W->AllowedKinds, 31);
                                   EXPECT_FALSE(W->FunctionOnly);
                                   EXPECT_TRUE(W->EqualScales);
                                   // Closed in every case, so that the test goes on.
                                   struct TClose {
                                     TPlotWindow* W;
                                     ~TClose() {
                                       if (W->isVisible()) W->close();
                                     }
                                   } Close{W};
                                   ASSERT_EQ(W->Curves.Count(), 1);
                                   TContinuum* C = W->Curves.Continuum(0);
                                   ASSERT_EQ(C->Count(), 5);
                                   EXPECT_EQ(C->GetCurve(1)->X(), 0.1);
                                   EXPECT_EQ(C->GetCurve(1)->Y(), 0);
                                   int32_t X = 0, Y = 0;
                                   W->WorldToPixel(X, Y, 0.1, 0);
                                   ASSERT_EQ(W->NodeAt(X, Y), C->GetCurve(1));
                                   QWidget* P = W->PaintBox;
                                   SendMouse(P, QEvent::MouseMove, X, Y, Qt::NoButton);
                                   SendMouse(P, QEvent::MouseButtonPress, X, Y, Qt::LeftButton);
                                   SendMouse(P, QEvent::MouseMove, X + 30, Y, Qt::LeftButton);
                                   SendMouse(P, QEvent::MouseButtonRelease, X + 30, Y,
                                             Qt::NoButton);
                                   QApplication::processEvents();
                                   NodeX = C->GetCurve(1)->X();
                                   EXPECT_GT(NodeX, 0.1);
                                   // Yes to the question whether to keep the change.
                                   SetSilentAnswer(mrYes);
                                   MouseClick(W->btnExit);
                                   SetSilentAnswer(mrNo);
                                 });
         EXPECT_TRUE(Shown);
       },
       [&] {
         // Read back from the editor's file.
         return Cam()->Profile->Count() == 5 && NodeX > 0.1 &&
                std::fabs(Cam()->Profile->GetCurve(1)->X() - NodeX) < 1e-9;
       }},
  };
  Walk(Rows);
  SetEditInWindowHook({});
}

// A triangle mesh (ASC element, which only a graphic-object file brings):
// its tab, its vertex table with a heading row, its triangle table; only
// the smoothing angle reaches the element, typed cells and the buttons
// leave it as it is.
TEST_F(TElementFormsTest, TheTriangleMeshFormShowsItsTablesAndKeepsOnlyItsSmoothingAngle) {
  OpenAt(WriteModel("mesh", OwnJointFixture()));
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = OpenElement<TGOForm>(2, "mesh");
  ASSERT_NE(F, nullptr);
  TGrEForm* E = F->ElementEditor;
  ASSERT_NE(E, nullptr);
  auto* A = dynamic_cast<TASCForm*>(E->DetailForm);
  ASSERT_NE(A, nullptr);
  IAscRec* P = A->Params();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(E->tcDataList->tabText(0), "ASC");
  ASSERT_EQ(A->PointGrid->rowCount(), 5);
  EXPECT_EQ(A->PointGrid->item(0, 1)->text(), "X");
  EXPECT_EQ(A->PointGrid->item(2, 0)->text(), "2");
  EXPECT_EQ(A->PointGrid->item(2, 1)->text(), "0.5");
  ASSERT_EQ(A->FaceGrid->rowCount(), 2);
  EXPECT_EQ(A->FaceGrid->item(1, 3)->text(), "4");
  EXPECT_EQ(A->seSmoothAngle->value(), 30);
  const std::vector<TRow> Rows = {
      {"parameters tab: seSmoothAngle",
       [&] {
         ShowTab(E->pcGE, E->tsParameters);
         Enter(A->seSmoothAngle, "45");
       },
       [&] { return P->smoothing == 45; }},
      {"a vertex cell typed", [&] { EnterCell(A->PointGrid, 1, 1, "7"); },
       [&] { return P->Vertices[0][0] == 0; }, false},
      {"btnAdd, btnDelete, btnPolyAdd, btnPolyDelete",
       [&] {
         for (QToolButton* B : {A->btnAdd, A->btnDelete, A->btnPolyAdd, A->btnPolyDelete})
           MouseClick(B);
       },
       [&] { return P->Vertices.size() == 4 && P->Triangles.size() == 2; }, false},
  };
  Walk(Rows);
}

// The darkest grey of an edit's text as drawn (the frame and the button
// left out): about 0 for black text, far lighter for grey.
int DarkestText(QLineEdit* E) {
  const QImage I = E->grab().toImage();
  int Dark = 255;
  for (int y = 4; y < I.height() - 4; ++y)
    for (int x = 4; x < I.width() - TVxEdit::ButtonWidth - 4; ++x)
      Dark = std::min(Dark, qGray(I.pixel(x, y)));
  return Dark;
}

// "Вычислять автоматически" clicked for a block whose image has a density:
// the ten mass edits are read-only and their text is drawn grey; clicked
// again, writable and black. The added-mass form, opened by its button,
// stands over the model window, not at the screen's corner.
TEST_F(TElementFormsTest, TheAutomaticInertiaGreysTheMassEditsAndTheAddedMassFormOpensOverIt) {
  const std::filesystem::path Folder = CopyExample("all_families");
  std::string Text = ReadAll(Folder / "input.dat");
  const std::string Box = "box=0.2,0.2,0.2;";
  const auto At = Text.find(Box);
  ASSERT_NE(At, std::string::npos);
  Text.replace(At, Box.size(), "box=0.3,0.2,0.1;\n    density=2500;");
  WriteAll(Folder / "input.dat", Text);
  OpenAt(Folder);
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = OpenElement<TBodyForm>(3, "block");
  ASSERT_NE(F, nullptr);
  TRigidBodyForm* R = F->BodyDataForm;
  ASSERT_NE(R, nullptr);
  ShowTab(F->PageControl1, F->TabSheet1);
  for (const bool On : {true, false}) {
    SCOPED_TRACE(On ? "ticked" : "unticked");
    MouseClick(R->cbAutoCalcInertia);
    ASSERT_EQ(R->Data()->AutoCalcInertia, On);
    for (TVxEdit* E : R->Edits()) {
      ASSERT_TRUE(E->isVisible()) << E->objectName().toStdString();
      EXPECT_EQ(E->isReadOnly(), On) << E->objectName().toStdString();
      if (E->text().isEmpty()) continue;
      const int Dark = DarkestText(E);
      if (On) {
        EXPECT_GT(Dark, 90) << E->objectName().toStdString() << " " << E->text().toStdString();
      } else
        EXPECT_LT(Dark, 60) << E->objectName().toStdString() << " " << E->text().toStdString();
    }
  }
  QRect Form, Owner = Window->frameGeometry();
  WithDialog<TAddedMassForm>([&] { MouseClick(R->ceAddedMassButton); },
                             [&](TAddedMassForm* A) {
                               Form = A->frameGeometry();
                               MouseClick(A->btnCancel);
                             });
  EXPECT_TRUE(Owner.contains(Form.center())) << Form.x() << "," << Form.y();
  EXPECT_LE(std::abs(Form.center().x() - R->window()->frameGeometry().center().x()), 2);
}

}  // namespace

// The delete button of every list page of the model window, clicked with the
// mouse on the first element of its page opened from the tree: answered
// "Отмена" the element stays; answered Yes (question 651 naming it) it
// leaves the model, the page's tabs and the tree. A page that lists elements
// joins the table by the tree's category.
TEST_F(TElementFormsTest, EveryListPagesDeleteButtonRemovesTheElementShown) {
  Open("all_families");
  int Pages = 0;
  for (int32_t Category = 0; Category < 16; ++Category) {
    QTreeWidgetItem* N = Window->CategoryNode(Category);
    if (N == nullptr || N->childCount() == 0) continue;
    SCOPED_TRACE(N->text(0).toStdString());
    N->setExpanded(true);
    QTreeWidgetItem* First = N->child(0);
    const std::string Name = First->text(0).toStdString();
    Window->Tree->scrollToItem(First);
    QApplication::processEvents();
    MouseClick(Window->Tree->viewport(), Window->Tree->visualItemRect(First).center());
    TDataListForm* L = Window->ListPage();
    if (L == nullptr || L->Elements == nullptr) continue;
    ++Pages;
    ASSERT_NE(L->CurrentData, nullptr);
    ASSERT_EQ(L->CurrentData->GetName(), Name);
    ASSERT_TRUE(L->btnDelete->isVisible() && L->btnDelete->isEnabled());
    const int32_t Count = L->Elements->Count(), Nodes = N->childCount();
    TakeSilentMessages();
    SetSilentAnswer(mrCancel);
    MouseClick(L->btnDelete);
    EXPECT_EQ(L->Elements->Count(), Count) << "Отмена";
    EXPECT_EQ(N->childCount(), Nodes) << "Отмена";
    SetSilentAnswer(mrYes);
    MouseClick(L->btnDelete);
    const auto Told = TakeSilentMessages();
    ASSERT_EQ(Told.size(), 2u);
    for (const auto& T : Told) EXPECT_EQ(T.Text, FormatText(LoadString(651), {Name}));
    EXPECT_EQ(L->Elements->Count(), Count - 1);
    EXPECT_EQ(N->childCount(), Nodes - 1);
    for (int i = 0; i < N->childCount(); ++i)
      EXPECT_NE(N->child(i)->text(0).toStdString(), Name) << "the tree keeps it";
    EXPECT_EQ(L->tcDataList->count(), Count - 1);
    EXPECT_TRUE(Model->IsChanged);
    // The last sub-model gone, neither its type nor a detail form is shown.
    if (auto* S = dynamic_cast<TSubsystemsForm*>(L); S != nullptr && Count == 1) {
      EXPECT_FALSE(S->cbSSType->isVisible());
      EXPECT_EQ(S->DetailForm, nullptr);
    }
  }
  EXPECT_GE(Pages, 8) << "the list pages reached from the tree";
}
