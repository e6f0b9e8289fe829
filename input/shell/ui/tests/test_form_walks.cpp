// The element editor's list forms and tool windows walked as a user walks
// them: opened from the model window's tree or the main window's menu,
// buttons clicked, values typed and confirmed with Enter, lists stepped with
// the keys. Each form has one table: the control or key, and what it does.
// A control that is missing, hidden or not wired fails its row.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/VXComps.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/ui/PlotWin.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/BFrcPt.h"
#include "input/forms/ui/CoordTransf.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/ETTTFRM.h"
#include "input/forms/ui/ExplorerFrm.h"
#include "input/forms/ui/ExprEdit.h"
#include "input/forms/ui/FinFrm.h"
#include "input/forms/ui/GJntFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/InspectorFrm.h"
#include "input/forms/ui/J1dofFrm.h"
#include "input/forms/ui/JointFrm.h"
#include "input/forms/ui/LawForms.h"
#include "input/forms/ui/RCForm.h"
#include "input/forms/ui/TcFrm.h"
#include "input/forms/ui/TimeFrm.h"
#include "input/forms/ui/TvRvFrm.h"
#include "input/model_ext/NetRegistry.h"
#include "input/shell/tests/Chunk3DS.h"
#include "input/shell/ui/GrCnvFrm_v2.h"
#include "input/shell/ui/HTMLFrm.h"
#include "input/shell/ui/SizeTest.h"
#include "input/shell/ui/SvAsDlg.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/tests/ModelWindowWalk.h"
#include "model/Body.h"
#include "model/ElementaryTransforms.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/TimeFunctions.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

// Drives the shown windows with synthesized clicks and keys, then compares what the controls
// display with what the model objects hold. The helpers here make one gesture apiece; the tests
// string them into tables of rows, an action followed by a check, and hand the table to Walk. Rows
// run on the state the earlier rows left, so moving or dropping one changes what the later ones
// see. A modal window blocks the click that opens it, so its script is registered with OnModal
// beforehand. Silent answers, dialog hooks and captured messages are shared state that the tests
// set and put back themselves.
class TFormWalkTest : public TModelWindowWalk {
 protected:
  // The base call names TMainWindowFixture, so it runs that class's version directly. The main
  // window is then opened and shown, because MouseClick asserts that its target is visible.
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
  }
  // A point with a negative x, as in the default, asks for a place to be chosen here; other points
  // are taken as given in W's own coordinates. The asserts leave this helper alone and do not end
  // the calling test, so a caller that must not go on has to ask HasFatalFailure.
  static void MouseClick(QWidget* W, QPoint At = {-1, -1}) {
    ASSERT_TRUE(W->isVisible()) << W->objectName().toStdString();
    ASSERT_TRUE(W->isEnabled()) << W->objectName().toStdString();
    // Qt takes a click on a check box or radio button over its mark and label, not over the full
    // width of a stretched widget. In a box 300 pixels wide with a short label the centre, x =
    // 150, could miss, while x = 6 lands on the mark. Other widgets are clicked in the middle.
    if (At.x() < 0)
      At = qobject_cast<QCheckBox*>(W) != nullptr || qobject_cast<QRadioButton*>(W) != nullptr
               ? QPoint(6, W->height() / 2)
               : W->rect().center();
    // The pointer is where the click is (windows that follow the pointer
    // see it there).
    QCursor::setPos(W->mapToGlobal(At));
    QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
    // Work that the click has queued runs here, so a check made straight after the call sees the
    // finished state.
    QApplication::processEvents();
  }
  // A click into W, which must then have the focus.
  static void FocusByClick(QWidget* W) {
    // A click into a window that is not the active one makes it active, as
    // the window manager does.
    if (QApplication::activeWindow() != W->window()) {
      // activateWindow asks the window system, which may answer later or not at all;
      // setActiveWindow makes Qt itself treat the window as active. The events between are handled
      // before the click, so that the focus can settle in the right window.
      W->window()->activateWindow();
      QApplication::setActiveWindow(W->window());
      QApplication::processEvents();
    }
    // Four pixels from the left edge keeps the click away from what usually stands at the right
    // end of a field, such as the arrows of a number box, where a click would change the value.
    MouseClick(W, {4, W->height() / 2});
    QWidget* F = QApplication::focusWidget();
    // A compound control need not hold the focus itself. Accepted are W, a widget inside W, and
    // the widget to which W hands its focus.
    ASSERT_TRUE(F == W || (F != nullptr && W->isAncestorOf(F)) || F == W->focusProxy())
        << W->objectName().toStdString();
  }
  // Item Index of the list box C taken with the keys: Down opens its list,
  // Home goes to the first item, Down steps, Enter takes it.
  static void PickItem(QComboBox* C, int Index) {
    FocusOn(C);
    Key(Qt::Key_Down);
    ASSERT_TRUE(C->view()->isVisible()) << C->objectName().toStdString();
    // Starting from Home makes Index count from the top whatever was selected before: for Index 2
    // the keys are Home, Down, Down, Return.
    Key(Qt::Key_Home);
    for (int i = 0; i < Index; ++i) Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    // A list left open would swallow the keys meant for the form, so its closing is part of the
    // step.
    ASSERT_FALSE(C->view()->isVisible());
  }
  // Text typed into field W over all it shows, not confirmed.
  static void TypeOver(QWidget* W, const QString& Text) {
    FocusByClick(W);
    // A fatal failure in FocusByClick returns from that function alone. Without this test the
    // characters would go to whichever widget happens to have the focus.
    if (::testing::Test::HasFatalFailure()) return;
    // With the whole text selected, the first character typed replaces it. A field showing "12"
    // that gets "30" ends as "30" and not as "1230".
    Key(Qt::Key_A, Qt::ControlModifier);
    // The characters travel as the events' text with key code 0; the space alone also carries its
    // key code. The receiver is looked up again for every event, so typing follows the focus if a
    // key moves it.
    for (const QChar C : Text) {
      const int K = C == ' ' ? int(Qt::Key_Space) : 0;
      QKeyEvent Down(QEvent::KeyPress, K, Qt::NoModifier, QString(C));
      QApplication::sendEvent(QApplication::focusWidget(), &Down);
      QKeyEvent Up(QEvent::KeyRelease, K, Qt::NoModifier, QString(C));
      QApplication::sendEvent(QApplication::focusWidget(), &Up);
    }
    QApplication::processEvents();
  }
  // Text typed into field W and confirmed with Enter.
  static void Enter(QWidget* W, const QString& Text) {
    TypeOver(W, Text);
    // Return is what separates this from TypeOver: the text typed before it stands in the field
    // without being confirmed. The row for seX0 relies on that difference.
    Key(Qt::Key_Return);
  }
  static void ShowTab(QTabWidget* Tabs, QWidget* Page) {
    // indexOf gives -1 for a page that does not belong to Tabs. The assert stops there, before
    // tabRect is asked for a tab that does not exist.
    const int I = Tabs->indexOf(Page);
    ASSERT_GE(I, 0);
    // The tab itself is clicked instead of the page being set by a call, so a hidden or disabled
    // tab bar fails here. The assert below then confirms that the click reached the intended page.
    MouseClick(Tabs->tabBar(), Tabs->tabBar()->tabRect(I).center());
    ASSERT_EQ(Tabs->currentWidget(), Page);
  }
  // For tab bars that stand for list elements and have no pages of their own. What the click
  // selected is left to the caller's check.
  static void ClickTab(QTabBar* Bar, int I) {
    ASSERT_LT(I, Bar->count());
    MouseClick(Bar, Bar->tabRect(I).center());
  }
  // The tab texts come back from left to right as UTF-8, so one comparison with a vector covers
  // count, order and names together, as with {"TTx", "RCx"}.
  static std::vector<std::string> Tabs(QTabBar* Bar) {
    std::vector<std::string> R;
    for (int i = 0; i < Bar->count(); ++i) R.push_back(Bar->tabText(i).toStdString());
    return R;
  }
  // The rotational joint "pivot" opened from the tree with its form, its
  // detail form and its data, the geometry page shown.
  void OpenPivotGeometry(TJointForm*& F, TJoint1DOFForm*& D, T1dofJoint*& J) {
    // Category 4 is the joints' page. The three results are handed back by reference, and a failed
    // assert leaves the later ones as the caller initialised them; callers therefore start with
    // nullptr and test HasFatalFailure before using them.
    F = dynamic_cast<TJointForm*>(OpenElement(4, "pivot"));
    ASSERT_NE(F, nullptr);
    D = dynamic_cast<TJoint1DOFForm*>(F->DetailForm);
    ASSERT_NE(D, nullptr);
    // The pointer is borrowed from the joint's Data, which stays the owner. It holds good as long
    // as the joint keeps this same data object.
    J = dynamic_cast<T1dofJoint*>(F->Joint()->Data.get());
    ASSERT_NE(J, nullptr);
    ShowTab(D->PageControl, D->tsGeometry);
  }
  // Runs Act once on the modal window of class T that the next command
  // brings up.
  template <class T>
  void OnModal(std::function<void(T*)> Act) {
    // Call this before the command that opens the window. A modal window runs its own event loop
    // inside that command, and the timer fires within that loop, so Act works while the command is
    // still waiting. Act is kept by value, but what it captured by reference must still exist when
    // it runs. With the main window as parent, a timer whose window does not come is deleted along
    // with it.
    auto* Timer = new QTimer(Main.get());
    QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
      auto* D = dynamic_cast<T*>(QApplication::activeModalWidget());
      // Until a visible window of class T is the active modal one, the tick does nothing and the
      // next one, 10 ms later, looks again. A different modal window in front is passed over in
      // the same way.
      if (D == nullptr || !D->isVisible()) return;
      // Stopping comes before Act because Act handles events itself. A timer still running would
      // fire inside those calls and start Act a second time on the same window.
      Timer->stop();
      Timer->deleteLater();
      Act(D);
    });
    Timer->start(10);
  }
};

// A joint made generalized with its type list, and its chain of elementary
// transformations built with the list's buttons: each transformation's type
// taken from its list, its axis, start value, law, angle, shift and time
// function typed on the form of its type, the tabs named after type and axis.
TEST_F(TFormWalkTest, TheGeneralizedJointFormsControlsBuildItsChain) {
  Open("all_families");
  // Open may skip or fail, but either one returns from Open alone. The test has to look at both
  // states itself before it touches the model.
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = dynamic_cast<TJointForm*>(OpenElement(4, "pivot"));
  ASSERT_NE(F, nullptr);
  TJoint* J = F->Joint();
  // The type list steps with the keys, each change after question 720.
  SetSilentAnswer(mrYes);
  FocusOn(F->cbElementType);
  Key(Qt::Key_Home);
  // The closed list box is stepped here, so the joint passes through the types in between: Home
  // gives index 0, three Downs give index 3, the generalized kind. The old detail form does not
  // survive this, which is why G is fetched afterwards.
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
  ASSERT_EQ(J->Kind, 3);
  auto* G = dynamic_cast<TGeneralJointForm*>(F->DetailForm);
  ASSERT_NE(G, nullptr);
  TGeneralizedJoint* Chain = J->Chain();
  ASSERT_NE(Chain, nullptr);
  ASSERT_EQ(Chain->Count(), 0);
  // Drops the questions collected while stepping. The rows count messages, so they must start from
  // an empty store.
  TakeSilentMessages();
  // Looked up by index on each call, since insertion and deletion in the rows move the
  // transformations: what is item 1 after btnAdd is item 2 after the later btnInsert.
  const auto Item = [Chain](int i) { return Chain->Item(i); };
  // The form below the type list is replaced when the type changes, so these four ask G for it
  // anew each time. A null result means that a form of another type is showing, and the rows use
  // that as their check.
  const auto TvRv = [G] { return dynamic_cast<TTvRvForm*>(G->DetailForm); };
  const auto Rc = [G] { return dynamic_cast<TETRcForm*>(G->DetailForm); };
  const auto Tc = [G] { return dynamic_cast<TETTcForm*>(G->DetailForm); };
  const auto Tt = [G] { return dynamic_cast<TETTtRtForm*>(G->DetailForm); };
  const std::string None = LoadString(722);
  // The law's form hangs below the TvRv form and changes with the law. Both levels are tested,
  // giving null when either is missing or of another class.
  const auto Curve = [TvRv] {
    return TvRv() ? dynamic_cast<TBFrcCurveForm*>(TvRv()->LawForm) : nullptr;
  };
  const auto SymbForm = [TvRv] {
    return TvRv() ? dynamic_cast<TBFrcPointsSymbForm*>(TvRv()->LawForm) : nullptr;
  };
  // Reads the law out of item 0, which therefore has to be a transformation with Tvrv data. Null
  // says that another law is set at present.
  const auto Symb = [Item] {
    return dynamic_cast<TBFrcPointsSymb*>(Item(0)->Tvrv()->ForceLaw.get());
  };
  const auto Points = [Item] {
    return dynamic_cast<TBFrcPoints*>(Item(0)->Tvrv()->ForceLaw.get());
  };
  const std::vector<TRow> Rows = {
      {"btnInsert into the empty list adds", [&] { MouseClick(G->btnInsert); },
       [&] { return Chain->Count() == 1 && G->tcDataList->count() == 1; }},
      {"cbETType: rv, no question without data",
       [&] {
         // The enumerator serves directly as the index in the list, so the list's items must stand
         // in the order of ETType's values.
         PickItem(G->cbETType, ETType::rv);
         EXPECT_TRUE(TakeSilentMessages().empty());
       },
       [&] { return Item(0)->Type == ETType::rv && TvRv() != nullptr; }},
      {"edEX, edEY, edEZ: the axis along z",
       [&] {
         // The fields can be used only if the previous row brought up the right form. A failed
         // assert leaves this action, and the row's check is then made on an unchanged axis.
         ASSERT_NE(TvRv(), nullptr);
         Enter(TvRv()->edEX, "0"), Enter(TvRv()->edEY, "0"), Enter(TvRv()->edEZ, "1");
       },
       [&] {
         // The axis is compared in the model and in the tab's name: (0, 0, 1) on a transformation
         // of type rv has to read "RVz".
         const TVector3 A = Item(0)->General()->Axis;
         return A.x == 0 && A.y == 0 && A.z == 1 && Tabs(G->tcDataList)[0] == "RVz";
       }},
      {"seX0 typed, not confirmed, then Enter",
       [&] {
         TypeOver(TvRv()->seX0, "30");
         // Between typing and Return the model must still hold the old value 0, which shows that
         // the number is taken on confirmation and not while it is being typed.
         EXPECT_EQ(Item(0)->General()->Coord0, 0);
         Key(Qt::Key_Return);
       },
       [&] { return Item(0)->General()->Coord0 == 30; }},
      {"force tab, cbJFrcType: the linear law",
       [&] {
         ShowTab(TvRv()->PageControl, TvRv()->tsForce);
         PickItem(TvRv()->cbJFrcType, 1);
       },
       [&] {
         // List index and law type are different numbers. Index 0 is (none) and index 1 the linear
         // law, whose type is 0; a type of 0 therefore means a law is present.
         return Item(0)->Tvrv()->GetForceLawType() == 0 && TvRv()->LawForm != nullptr &&
                TvRv()->LawForm->PanelData->isVisible();
       }},
      {"cbJFrcType: (none) refused at the question",
       [&] {
         // Cancel is in force for this one choice. Yes is put back at once because the later law
         // and type changes need their questions accepted.
         SetSilentAnswer(mrCancel);
         PickItem(TvRv()->cbJFrcType, 0);
         SetSilentAnswer(mrYes);
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] {
         // Refusing must undo both sides: the law stays in the model, and the list box goes back
         // from index 0 to index 1 instead of showing a choice that was not made.
         return Item(0)->Tvrv()->GetForceLawType() == 0 && TvRv()->cbJFrcType->currentIndex() == 1;
       },
       false},
      {"cbJFrcType: the points law after the question",
       [&] {
         // The position of a law in the list depends on the kind of owner, so law type 5 is
         // translated into an index instead of being used as one.
         PickItem(TvRv()->cbJFrcType, LawKindItemIndex(TLawOwner::DegreeOfFreedom, 5));
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] {
         // A fresh points law has no points yet, and its field shows the text for (none). The
         // three rows that compare with None later rely on no points being added in between.
         return Item(0)->Tvrv()->GetForceLawType() == 5 && Curve() != nullptr &&
                Curve()->ComboEdit1->text().toStdString() == None;
       }},
      {"the points law's argument v", [&] { MouseClick(Curve()->ForceTypeButtons->button(1)); },
       [&] { return Points() != nullptr && Points()->Argument == 1; }},
      {"the points field takes no typing",
       [&] {
         FocusByClick(Curve()->ComboEdit1);
         QKeyEvent Down(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
         QApplication::sendEvent(Curve()->ComboEdit1, &Down);
         QApplication::processEvents();
       },
       [&] { return Curve()->ComboEdit1->text().toStdString() == None; }, false},
      {"edMultiplier", [&] { Enter(Curve()->edMultiplier, "2*3"); },
       [&] { return Points()->Multiplier == "2*3"; }},
      {"edMultiplier refuses a broken text",
       [&] {
         // The store is emptied first so that the count of one belongs to this refusal. The open
         // parenthesis in "2*(" makes the text unreadable as an expression.
         TakeSilentMessages();
         Enter(Curve()->edMultiplier, "2*(");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
         // After a refusal the focus has to remain in the field. The valid text is then typed
         // again, so the next row starts from a field it can leave.
         EXPECT_EQ(QApplication::focusWidget(), Curve()->edMultiplier);
         Enter(Curve()->edMultiplier, "2*3");
       },
       [&] { return Points()->Multiplier == "2*3"; }, false},
      {"the points field's button: the curve editor, closed unsaved",
       [&] {
         // The hook gives the points field's button its curve editor. It is taken out again after
         // the click, so that it does not reach into later tests.
         InstallCurveEditor();
         bool Shown = false;
         OnModal<TPlotWindow>([&](TPlotWindow* W) {
           // The expectations in this script count for nothing if the window does not open. The
           // flag makes that case fail after the click.
           Shown = true;
           EXPECT_EQ(W->AllowedKinds, 17);
           EXPECT_TRUE(W->FunctionOnly);
           EXPECT_FALSE(W->sbFunctionOnly->isEnabled());
           EXPECT_FALSE(W->EqualScales);
           // Closing ends the window's event loop, and only then does the MouseClick that opened
           // it return. The points are left unsaved, so the field still shows (none).
           W->close();
         });
         MouseClick(Curve()->ComboEdit1Button);
         SetEditInWindowHook({});
         EXPECT_TRUE(Shown);
       },
       [&] { return Curve()->ComboEdit1->text().toStdString() == None; }, false},
      {"cbJFrcType: the points law by expressions after the question",
       [&] {
         PickItem(TvRv()->cbJFrcType, LawKindItemIndex(TLawOwner::DegreeOfFreedom, 6));
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] { return Item(0)->Tvrv()->GetForceLawType() == 6 && SymbForm() != nullptr; }},
      {"its btnAddPoint", [&] { MouseClick(SymbForm()->btnAddPoint); },
       [&] { return Symb()->Points.Count() == 1 && SymbForm()->StringGrid->rowCount() == 1; }},
      {"a double click on its cell: the expression editor, Принять",
       [&] {
         QTableWidget* T = SymbForm()->StringGrid;
         bool Shown = false;
         OnModal<TSimpleEditForm>([&](TSimpleEditForm* E) {
           Shown = true;
           FocusByClick(E->Memo);
           Key(Qt::Key_A, Qt::ControlModifier);
           // The characters go straight to the memo and replace the selected text, so the result
           // is "0.5*2" whatever the cell held before.
           for (const QChar C : QString("0.5*2")) {
             QKeyEvent Down(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
             QApplication::sendEvent(E->Memo, &Down);
           }
           MouseClick(E->Button1);
           // If the text was refused, the editor is still open here and its loop would keep the
           // test waiting. Rejecting it lets the double click return, and the row's check reports
           // the failure.
           if (E->isVisible()) E->reject();
         });
         // visualItemRect is measured in the viewport, not in the table with its headers, so the
         // double click is sent to the viewport too.
         const QPoint At = T->visualItemRect(T->item(0, 0)).center();
         QTest::mouseDClick(T->viewport(), Qt::LeftButton, Qt::NoModifier, At);
         QApplication::processEvents();
         EXPECT_TRUE(Shown);
       },
       [&] {
         // The point keeps the expression as text and not its value: x is "0.5*2", while 1 appears
         // in the hint alone.
         auto* P = static_cast<TVX3DPoint*>(Symb()->Points.Get(0));
         return SymbForm()->StringGrid->item(0, 0)->text() == "0.5*2" && P->x == "0.5*2";
       }},
      {"the mouse over the cell: its value in the hint",
       [&] {
         QTableWidget* T = SymbForm()->StringGrid;
         // Moving over the cell makes the table work out the expression: 0.5*2 gives 1, hence the
         // line expected for the value 1.
         QTest::mouseMove(T->viewport(), T->visualItemRect(T->item(0, 0)).center());
         QApplication::processEvents();
       },
       [&] { return SymbForm()->StringGrid->toolTip().toStdString() == ValueHintLine(1); }, false},
      {"btnAdd", [&] { MouseClick(G->btnAdd); },
       [&] { return Chain->Count() == 2 && G->tcDataList->currentIndex() == 1; }},
      {"cbETType: rc", [&] { PickItem(G->cbETType, ETType::rc); },
       [&] { return Item(1)->Type == ETType::rc && Rc() != nullptr; }},
      {"seAngle", [&] { Enter(Rc()->seAngle, "45"); },
       [&] { return Item(1)->General()->Coord0 == 45; }},
      {"btnInsert before the current one: untyped, the model changed as by an addition",
       [&] { MouseClick(G->btnInsert); },
       [&] {
         // Inserting at index 1 pushes the rc transformation to index 2 and makes the new one
         // current. It has no type yet, so its tab shows the text for (none).
         return Chain->Count() == 3 && Item(1)->Type == ETType::None &&
                Tabs(G->tcDataList)[1] == None && G->tcDataList->currentIndex() == 1;
       }},
      {"cbETType: tc", [&] { PickItem(G->cbETType, ETType::tc); },
       [&] { return Item(1)->Type == ETType::tc && Tc() != nullptr; }},
      {"the shift's edEX", [&] { Enter(Tc()->edEX, "0.1"); },
       [&] { return Item(1)->Tc()->GetCoordText(1) == "0.1" && Tabs(G->tcDataList)[1] == "TCx"; }},
      {"cbETType: tt after the question",
       [&] {
         // The first choice of a type for this item went through without a question; now that it
         // holds shift data, changing the type has to ask exactly once.
         PickItem(G->cbETType, ETType::tt);
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] { return Item(1)->Type == ETType::tt && Tt() != nullptr; }},
      {"the time function's edTimeFunction",
       [&] {
         ASSERT_NE(Tt(), nullptr);
         // The button with id 0 selects the kind of function that is written as an expression, and
         // edTimeFunction is typed into after that.
         MouseClick(Tt()->TimeForm->TFunctionTypeButtons->button(0));
         Enter(Tt()->TimeForm->edTimeFunction, "3*t");
       },
       [&] { return Item(1)->Ttrt()->TimeFunction->Expression == "3*t"; }},
      {"the first tab", [&] { ClickTab(G->tcDataList, 0); },
       [&] { return G->Current() == Item(0) && TvRv() != nullptr; }, false},
      {"btnDelete answered Yes",
       [&] {
         MouseClick(G->btnDelete);
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] {
         // The chain before the deletion was rv, tt, rc. With the first one gone, tt moves to
         // index 0 and rc to index 1, and the tabs must have moved with them.
         return Chain->Count() == 2 && Item(0)->Type == ETType::tt &&
                Tabs(G->tcDataList) == std::vector<std::string>{"TTx", "RCx"};
       }},
  };
  Walk(Rows);
  // Leaves No as the silent answer and an empty message store behind, since both outlive this
  // test's rows.
  SetSilentAnswer(mrNo);
  TakeSilentMessages();
}

// The coordinate transformation tool from the main window's menu: the
// bodies chosen from their trees with the mouse (the first body's by its
// button, the second's by a click on its field or Down), the values typed,
// the two arrows converting each way, point or vector. The tool changes no
// model.
TEST_F(TFormWalkTest, TheCoordinateToolsControlsConvertBetweenBodies) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  Main->miCoordTransf->trigger();
  TCoordTransfForm* F = Main->CoordTransfForm;
  ASSERT_NE(F, nullptr);
  Activate(F);
  if (IsSkipped() || HasFatalFailure()) return;
  TBody* Arm = nullptr;
  // The body is found by name, so the test does not depend on its position in the list.
  for (int i = 0; i < Model->Bodies.Count(); ++i)
    if (Model->Bodies.Element(i)->GetName() == "arm")
      Arm = dynamic_cast<TBody*>(Model->Bodies.Element(i));
  ASSERT_NE(Arm, nullptr);
  // Nodes carry an untyped pointer. B is first converted to TObject and then to void, because a
  // pointer to a derived object may differ in value from the pointer to its base; comparing
  // without that step could miss the right node.
  const auto NodeOf = [](TElemListFrm* C, TBody* B) -> QTreeWidgetItem* {
    for (QTreeWidgetItemIterator It(C->TreeView1); *It; ++It)
      if (TElemListFrm::NodeData(*It) == static_cast<void*>(static_cast<TObject*>(B))) return *It;
    return nullptr;
  };
  // Needs the chooser open already. The item is scrolled into view and the events handled first,
  // because its rectangle is right only after the scroll. The click closes the chooser, so
  // F->Chooser must be read anew for the next use.
  const auto Pick = [&](TBody* B) {
    ASSERT_NE(F->Chooser, nullptr);
    ASSERT_TRUE(F->Chooser->isVisible());
    QTreeWidgetItem* N = NodeOf(F->Chooser, B);
    ASSERT_NE(N, nullptr);
    F->Chooser->TreeView1->scrollToItem(N);
    QApplication::processEvents();
    MouseClick(F->Chooser->TreeView1->viewport(),
               F->Chooser->TreeView1->visualItemRect(N).center());
  };
  // Compares the numbers that the fields display and not the form's own vector, so the check
  // includes the formatting. The tolerance of 1e-9 absorbs rounding in the conversion.
  const auto Shows = [](const TVxEdit* X, const TVxEdit* Y, const TVxEdit* Z, TVector3 V) {
    return std::fabs(X->text().toDouble() - V.x) < 1e-9 &&
           std::fabs(Y->text().toDouble() - V.y) < 1e-9 &&
           std::fabs(Z->text().toDouble() - V.z) < 1e-9;
  };
  // The arm's frame by hand: r + A v for a point, A v for a vector.
  const TVector3 In{1, 2, 3};
  TVector3 Turned{0, 0, 0};
  // Indices run from 1 to 3. For a body turned by 90 degrees about z and standing at (1, 0, 0),
  // the input (1, 2, 3) would give Turned = (-2, 1, 3) and Global = (-1, 1, 3).
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) Turned.Comp(i) += Arm->Rotation(i, k) * In.Comp(k);
  const TVector3 Global = VecSum(Arm->Position, Turned);
  const std::vector<TRow> Rows = {
      {"btnBody1 opens the tree, a click takes the arm",
       [&] {
         // The button opens the tree and Pick clicks in it, so the two must follow in this order.
         // The row's check also wants the chooser gone again.
         MouseClick(F->btnBody1);
         Pick(Arm);
       },
       [&] { return F->Body1 == Arm && F->ceBody1->text() == "arm" && F->Chooser == nullptr; },
       false},
      {"edX1, edY1, edZ1", [&] { Enter(F->edX1, "1"), Enter(F->edY1, "2"), Enter(F->edZ1, "3"); },
       [&] { return F->Vector1.x == 1 && F->Vector1.y == 2 && F->Vector1.z == 3; }, false},
      {"edY1 refuses a broken number",
       [&] {
         // After the single refusal the valid number is typed again, because the conversions below
         // expect exactly (1, 2, 3) in these fields.
         TakeSilentMessages();
         Enter(F->edY1, "2..");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
         Enter(F->edY1, "2");
       },
       [&] { return F->Vector1.y == 2; }, false},
      {"SpeedButton2: the point in Base0", [&] { MouseClick(F->SpeedButton2); },
       [&] { return Shows(F->edX2, F->edY2, F->edZ2, Global); }, false},
      {"rbVector, SpeedButton2: the vector in Base0",
       [&] {
         // Same input as the row before, but as a vector: it is turned and the body's position is
         // not added. No second body has been picked so far, and the result is expected in Base0.
         MouseClick(F->rbVector);
         MouseClick(F->SpeedButton2);
       },
       [&] { return F->TransformKind == 1 && Shows(F->edX2, F->edY2, F->edZ2, Turned); }, false},
      {"a click on ceBody2 opens the tree: the arm again",
       [&] {
         MouseClick(F->ceBody2);
         Pick(Arm);
       },
       [&] { return F->Body2 == Arm; }, false},
      {"rbPoint, SpeedButton1: the arm's point back in the arm",
       [&] {
         // Both bodies are the arm now, so turning out of one frame and into the other cancels:
         // (1, 2, 3) on the right has to give (1, 2, 3) on the left.
         MouseClick(F->rbPoint);
         Enter(F->edX2, "1"), Enter(F->edY2, "2"), Enter(F->edZ2, "3");
         MouseClick(F->SpeedButton1);
       },
       [&] { return F->TransformKind == 0 && Shows(F->edX1, F->edY1, F->edZ1, In); }, false},
      {"Down in ceBody2 opens the tree, Base0 taken",
       [&] {
         // The third way to open the chooser. The field needs the focus first, since Down goes to
         // the widget that has it.
         FocusOn(F->ceBody2);
         Key(Qt::Key_Down);
         Pick(Base0);
       },
       [&] { return F->Body2 == Base0; }, false},
  };
  Walk(Rows);
  F->close();
  QApplication::processEvents();
}

// The graphic converter from the main window's menu: the source chosen by
// the browse button or typed with Enter, the multiplier determined or typed,
// the conversion, the stop button pressed while it runs, the report emptied
// by its button and by its pop-up menu, the error boxes of empty fields.
TEST_F(TFormWalkTest, TheGraphicConvertersControlsConvertAShape) {
  const fs::path Files = Dir / "shapes";
  fs::create_directories(Files / "out");
  // The stream is a temporary and is closed at the end of its statement, so the bytes are on disk
  // before the path is returned.
  const auto Write = [&](const std::string& Name, const std::string& Bytes) {
    std::ofstream(Files / Name, std::ios::binary) << Bytes;
    return (Files / Name).string();
  };
  // The numbers expected below rest on a largest coordinate of 250 in this cube: the determined
  // multiplier is 1/250, and with 0.002 typed instead, the same coordinate becomes 0.5.
  const std::string Cube = Write("cube.3ds", chunk3ds::CubeFile(500));
  std::string Asc = "Named object: \"box\"\nTri-mesh, Vertices: 3     Faces: 1\nVertex list:\n";
  // The vertices lie at x = 0, 100 and 200 with y = 2 and z = -4. Scaling the largest, 200, to 1
  // turns the last vertex into 1, 0.01, -0.02, which is the line searched for in the result.
  for (int i = 0; i < 3; ++i)
    Asc += "Vertex " + std::to_string(i) + ":  X:" + std::to_string(100 * i) + "  Y:2  Z:-4\n";
  Asc += "Face list:\nFace 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n";
  const std::string Tri = Write("tri.asc", Asc);
  // Written before the form is opened. It is the folder from which the form builds the target
  // name, so choosing cube.3ds proposes out/cube.vxi.
  RegWriteString(GrConvLastVXIDirPath(), (Files / "out").string() + "/");
  ASSERT_NE(Main->N7, nullptr);
  Main->N7->trigger();
  TVXGraphConverterForm_v2* F = GraphConverterForm;
  ASSERT_NE(F, nullptr);
  Activate(F);
  if (IsSkipped() || HasFatalFailure()) return;
  // Stands in for the file dialog, which would otherwise wait for a user. Returning true means
  // that a file was chosen; the path is captured by value and so lives as long as the hook.
  SetFileDialogHook([Cube](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = Cube;
    return true;
  });
  const auto Report = [F] { return F->Memo1->toPlainText().toStdString(); };
  const auto Has = [](const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
  };
  const std::vector<TRow> Rows = {
      {"bbtnConvert with empty fields: the error boxes",
       [&] {
         TakeSilentMessages();
         MouseClick(F->bbtnConvert);
         const auto Boxes = TakeSilentMessages();
         // Both names are empty, yet one box is expected, about the target. The conversion stops
         // at the first fault and leaves the report empty.
         ASSERT_EQ(Boxes.size(), 1u);
         EXPECT_EQ(Boxes[0].Text, "File 'To' name is empty");
       },
       [&] { return Report().empty(); }, false},
      {"cbAutoConvert off: the multiplier's controls", [&] { MouseClick(F->cbAutoConvert); },
       [&] {
         return !F->cbAutoConvert->isChecked() && F->gbMultiplier->isEnabled() &&
                F->btDetermine->isEnabled() && F->RxCalcEdit1->isEnabled();
       }},
      {"btDetermine with an empty source: the error box",
       [&] {
         // Determining the multiplier reads the source alone, so the complaint here is about
         // 'From', unlike the one from bbtnConvert.
         TakeSilentMessages();
         MouseClick(F->btDetermine);
         const auto Boxes = TakeSilentMessages();
         ASSERT_EQ(Boxes.size(), 1u);
         EXPECT_EQ(Boxes[0].Text, "File 'From' name is empty");
       },
       [&] { return true; }},
      {"the browse button chooses the cube", [&] { MouseClick(F->edFromfileButton); },
       [&] {
         // The ending .3ds switches the reader as well as filling the field. The target takes the
         // source's name with the ending .vxi in the folder set up above.
         return F->Use3DS && F->edFromfile->text().toStdString() == Cube &&
                F->edTofile->text().toStdString() == (Files / "out" / "cube.vxi").string();
       }},
      {"btDetermine", [&] { MouseClick(F->btDetermine); },
       [&] { return std::fabs(F->RxCalcEdit1->value() - 1.0 / 250) < 1e-9; }},
      {"RxCalcEdit1 typed", [&] { Enter(F->RxCalcEdit1, "0.002"); },
       [&] { return Multiplier == 0.002; }},
      {"bbtnConvert with the typed multiplier", [&] { MouseClick(F->bbtnConvert); },
       [&] {
         // The written file is loaded back through the model's own reader rather than compared as
         // text. Vertex 7 has x = 250 in the source, and 250 * 0.002 = 0.5. M is declared first
         // and so outlives G, which points to it. The last two terms see that the controls are
         // usable again after the run.
         TVXSimpleObject M(nullptr);
         TInpGraphicObject G(&M);
         return Has(Report(), "MULTIPLIER: 0.002") && G.LoadFromFile(Files / "out" / "cube.vxi") &&
                G.Elements.size() == 1u &&
                std::fabs(G.Elements[0]->ParamsAs<IAscRec>()->Vertices[7][0] - 0.5) < 1e-12 &&
                F->bbtnConvert->isEnabled() && F->cbImportTex->isEnabled();
       }},
      {"btClear", [&] { MouseClick(F->btClear); }, [&] { return Report().empty(); }},
      {"edFromfile typed with Enter: the text export",
       [&] { Enter(F->edFromfile, QString::fromStdString(Tri)); },
       [&] {
         // The ending .asc switches the reader back, and the proposed target follows the new
         // source.
         return !F->Use3DS &&
                F->edTofile->text().toStdString() == (Files / "out" / "tri.vxi").string();
       }},
      {"cbAutoConvert on, bbtnConvert: the largest coordinate becomes 1",
       [&] {
         // An earlier row switched this box off, so this click switches it on again and the typed
         // 0.002 no longer applies.
         MouseClick(F->cbAutoConvert);
         MouseClick(F->bbtnConvert);
       },
       [&] {
         const std::string Out = ReadText(Files / "out" / "tri.vxi");
         return F->cbAutoConvert->isChecked() && !F->RxCalcEdit1->isEnabled() &&
                Has(Out, "    1,0.01,-0.02;") && Has(Out, "end;");
       }},
      {"the report's pop-up menu empties it",
       [&] {
         // The conversions above must have filled the report, otherwise finding it empty
         // afterwards would prove nothing.
         ASSERT_FALSE(Report().empty());
         const QPoint At = F->Memo1->viewport()->rect().center();
         QContextMenuEvent E(QContextMenuEvent::Mouse, At, F->Memo1->viewport()->mapToGlobal(At));
         QApplication::sendEvent(F->Memo1->viewport(), &E);
         QApplication::processEvents();
         ASSERT_TRUE(F->pmClear->isVisible());
         // value(0) gives a null pointer for a menu without actions, where indexing would read
         // past the end. The click then goes to the rectangle that the menu reports for that
         // action.
         QAction* Clear = F->pmClear->actions().value(0);
         ASSERT_NE(Clear, nullptr);
         MouseClick(F->pmClear, F->pmClear->actionGeometry(Clear).center());
       },
       [&] { return Report().empty() && !F->pmClear->isVisible(); }},
      {"SpeedButton1 while the conversion runs stops it",
       [&] {
         // Removes the complete file of the earlier conversion, so that its "end;" cannot be taken
         // for output of this run.
         fs::remove(Files / "out" / "tri.vxi");
         // Set up before the conversion is started, because the click on bbtnConvert returns only
         // after the conversion. The zero timer fires as soon as the running conversion handles
         // events. If it does not handle them, the file is finished and the check fails.
         QTimer::singleShot(0, F, [F] { QTest::mouseClick(F->SpeedButton1, Qt::LeftButton); });
         MouseClick(F->bbtnConvert);
       },
       [&] {
         // A stopped run leaves a file without the closing "end;", and the convert button has to
         // be enabled again for the next one.
         const std::string Out = ReadText(Files / "out" / "tri.vxi");
         return F->StopRequested && !Has(Out, "end;") && F->bbtnConvert->isEnabled();
       }},
  };
  Walk(Rows);
  SetFileDialogHook({});
  F->close();
  QApplication::processEvents();
}

// "Сохранить как..." of the main window: the folder typed into the dialog,
// refused with the dialog kept open, chosen by the browse button, saved by
// Enter (the default button); "Отменить" and Esc close it without a save.
TEST_F(TFormWalkTest, TheSaveAsDialogsControlsSaveTheModelElsewhere) {
  Open("pendulum");
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path Other = Dir / "other";
  // The folder "picked" exists beforehand, while "2nd", "copy" and "deep" do not. That is what
  // separates saving into an existing folder from the question about a new one.
  fs::create_directories(Other / "picked");
  // Answers requests for a folder alone. A request for a file is treated as cancelled, so a browse
  // button asking for the wrong thing leaves the field unchanged and fails its row.
  SetFileDialogHook([Other](const TFileDialogRequest& R, std::string& Chosen) {
    if (!R.Folder) return false;
    Chosen = (Other / "picked").string();
    return true;
  });
  // Filled inside the dialog's script and compared after the dialog has closed, so it has to live
  // outside both lambdas.
  std::vector<std::string> Seen;
  const std::vector<TRow> Rows = {
      {"a name that is no model name: 721, the dialog stays; Отменить",
       [&] {
         OnModal<TSaveAsForm>([&](TSaveAsForm* D) {
           TakeSilentMessages();
           // The last part of the path becomes the model's name, and "2nd" is refused as one.
           // Enter confirms the field and also presses the default button, so the refusal comes
           // without a click on it.
           Enter(D->DirectoryEdit1, QString::fromStdString((Other / "2nd").string()));
           for (const auto& B : TakeSilentMessages()) Seen.push_back(B.Text);
           EXPECT_TRUE(D->isVisible());
           EXPECT_EQ(D->DirectoryEdit1->toolTip(), D->DirectoryEdit1->text());
           MouseClick(D->Button2);
         });
         Main->miSaveAs->trigger();
       },
       [&] {
         // The message must name the refused part, "2nd", and not the whole path. Nothing may have
         // happened on disk or to the model's name.
         return Seen == std::vector<std::string>{FormatText(LoadString(721), {"2nd"})} &&
                Model->GetName() == "pendulum" && !fs::exists(Other / "2nd");
       },
       false},
      {"Esc closes it",
       [&] {
         OnModal<TSaveAsForm>([&](TSaveAsForm* D) {
           // The text is typed but not confirmed, because Enter would already save. Esc then has
           // to leave the valid new name unused.
           TypeOver(D->DirectoryEdit1, QString::fromStdString((Other / "copy").string()));
           Key(Qt::Key_Escape);
         });
         Main->miSaveAs->trigger();
       },
       [&] { return Model->GetName() == "pendulum" && !fs::exists(Other / "copy"); }, false},
      {"the browse button picks the folder, Сохранить saves there",
       [&] {
         OnModal<TSaveAsForm>([&](TSaveAsForm* D) {
           MouseClick(D->btnBrowse);
           EXPECT_EQ(D->DirectoryEdit1->text().toStdString(), (Other / "picked").string());
           MouseClick(D->Button1);
         });
         Main->miSaveAs->trigger();
       },
       [&] {
         // After the save the open model goes by the name of its new folder, so "pendulum" has
         // become "picked".
         return Model->GetName() == "picked" && fs::is_regular_file(Other / "picked" / "input.dat");
       },
       false},
      {"a new folder typed: 718 answered Yes, saved by Enter",
       [&] {
         OnModal<TSaveAsForm>([&](TSaveAsForm* D) {
           // Queued before Enter, because the question about creating the folder comes up while
           // Enter is being handled. Two levels, "deep" and "copy", are missing and both have to
           // be created.
           QueueSilentAnswer(mrYes);
           Enter(D->DirectoryEdit1, QString::fromStdString((Other / "deep" / "copy").string()));
         });
         Main->miSaveAs->trigger();
       },
       [&] {
         // The name, the file and the window's title are compared, so a save that leaves the open
         // window on the old model fails.
         return Model->GetName() == "copy" &&
                fs::is_regular_file(Other / "deep" / "copy" / "input.dat") &&
                Window->windowTitle().contains("copy");
       },
       false},
  };
  Walk(Rows);
  SetFileDialogHook({});
  TakeSilentMessages();
}

// The expression editor behind the button of every expression field,
// opened from the joint's fields in the model window: the operation
// buttons around or after the selection, the keys refused by the field's
// kind, the name tree, the check by its button and by Alt+V, Принять,
// Отменить and Esc.
TEST_F(TFormWalkTest, TheExpressionEditorsControlsEditTheField) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = nullptr;
  TJoint1DOFForm* D = nullptr;
  T1dofJoint* J = nullptr;
  OpenPivotGeometry(F, D, J);
  if (HasFatalFailure()) return;
  // Act on the editor that the field's button opens.
  const auto Edit = [&](TVxEdit* Field, std::function<void(TSimpleEditForm*)> Act) {
    // Tells after the click whether the editor came up at all. If it did not, the expectations
    // inside Act were not run and would not be missed otherwise.
    bool Ran = false;
    OnModal<TSimpleEditForm>([&](TSimpleEditForm* E) {
      Ran = true;
      FocusByClick(E->Memo);
      Act(E);
      // A test that failed inside leaves no editor open.
      if (E->isVisible()) E->reject();
    });
    MouseClick(Field->Button());
    EXPECT_TRUE(Ran);
  };
  const auto Select = [] { Key(Qt::Key_A, Qt::ControlModifier); };
  // Unlike TypeOver, this neither clicks nor selects. The text goes in at the caret or over the
  // present selection, which lets a script mix typing with the operation buttons.
  const auto Type = [](const QString& Text) {
    for (const QChar C : Text) {
      QKeyEvent Down(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
      QApplication::sendEvent(QApplication::focusWidget(), &Down);
    }
    QApplication::processEvents();
  };
  const auto Memo = [](TSimpleEditForm* E) { return E->Memo->toPlainText().toStdString(); };
  const std::vector<TRow> Rows = {
      {"a constant: no division or functions, '/' and ',' refused, +, Принять",
       [&] {
         Edit(D->edX1, [&](TSimpleEditForm* E) {
           EXPECT_FALSE(E->btnDiv->isEnabled());
           EXPECT_FALSE(E->btnSin->isEnabled());
           EXPECT_TRUE(E->btnMult->isEnabled());
           Select();
           // A constant's field lets neither '/' nor ',' through, so "0.5/2," arrives as "0.52".
           // The plus button and the typed 1 then make "0.52+1".
           Type("0.5/2,");
           MouseClick(E->btnPlus);
           Type("1");
           EXPECT_EQ(Memo(E), "0.52+1");
           MouseClick(E->Button1);
         });
       },
       [&] { return J->GetPointText(1, 1) == "0.52+1" && D->edX1->text() == "0.52+1"; }},
      {"the selection times: a refused check keeps it open, Отменить",
       [&] {
         Edit(D->edX1, [&](TSimpleEditForm* E) {
           Select();
           MouseClick(E->btnMult);
           // The operator goes in front and the selection into parentheses. As "*(0.52+1)" has
           // nothing to the left of the sign, the check must refuse it, which the row uses to see
           // that the editor stays open.
           EXPECT_EQ(Memo(E), "*(0.52+1)");
           TakeSilentMessages();
           MouseClick(E->Button1);
           EXPECT_EQ(TakeSilentMessages().size(), 1u);
           EXPECT_TRUE(E->isVisible());
           MouseClick(E->Button2);
         });
       },
       [&] { return J->GetPointText(1, 1) == "0.52+1"; }, false},
      {"Alt+V checks without a word; Esc then keeps the checked text",
       [&] {
         Edit(D->edY1, [&](TSimpleEditForm* E) {
           Select();
           Type("3*2");
           TakeSilentMessages();
           Key(Qt::Key_V, Qt::AltModifier);
           EXPECT_TRUE(TakeSilentMessages().empty());
           EXPECT_TRUE(E->Verified);
           // A text that passed the check has already gone to the field, so leaving by Esc does
           // not take it back and "3*2" remains.
           Key(Qt::Key_Escape);
         });
       },
       [&] { return J->GetPointText(1, 2) == "3*2"; }},
      {"Проверить says the text is right",
       [&] {
         Edit(D->edZ1, [&](TSimpleEditForm* E) {
           Select();
           Type("2");
           TakeSilentMessages();
           // The button reports success in one box, where Alt+V stays silent. The next row finds
           // "2" in the joint although this one ends with Button2, again because the check had
           // succeeded.
           MouseClick(E->btnVerify);
           const auto Boxes = TakeSilentMessages();
           EXPECT_EQ(Boxes.size(), 1u);
           // EXPECT_EQ does not stop the script, so the list may still be empty here; reading its
           // first entry needs this guard.
           if (!Boxes.empty()) {
             EXPECT_EQ(Boxes[0].Text, LoadString(553));
           }
           MouseClick(E->Button2);
         });
       },
       [&] { return J->GetPointText(1, 3) == "2"; }},
      {"the calculator's value goes into the text; the pop-up's Очистить empties it",
       [&] {
         Edit(D->edZ1, [&](TSimpleEditForm* E) {
           FocusByClick(E->RxCalcEdit);
           // The calculator is 100 pixels wide while it has the focus and narrower after. Tab
           // leaves it, and its value 5 for "2+3" goes into the memo at that moment.
           EXPECT_EQ(E->RxCalcEdit->width(), 100);
           Type("2+3");
           Key(Qt::Key_Tab);
           EXPECT_NE(Memo(E).find('5'), std::string::npos) << Memo(E);
           EXPECT_LT(E->RxCalcEdit->width(), 100);
           // Has to be started before the context menu is asked for. The menu holds up the
           // sendEvent below until it closes, and this timer clicks its item from within the
           // menu's own loop.
           QTimer::singleShot(100, E, [E] {
             QTest::mouseClick(E->PopupMenu1, Qt::LeftButton, Qt::NoModifier,
                               E->PopupMenu1->actionGeometry(E->miClear).center());
           });
           const QPoint At = E->Memo->viewport()->rect().center();
           QContextMenuEvent Menu(QContextMenuEvent::Mouse, At,
                                  E->Memo->viewport()->mapToGlobal(At));
           QApplication::sendEvent(E->Memo->viewport(), &Menu);
           QApplication::processEvents();
           EXPECT_EQ(Memo(E), "");
           // The emptied text was not checked, so cancelling drops it and the joint keeps "2".
           MouseClick(E->Button2);
         });
       },
       [&] { return J->GetPointText(1, 3) == "2"; }, false},
      {"a time function: sin around the selection, pi after it, t from the tree",
       [&] {
         ShowTab(D->PageControl, D->tsDescription);
         // Clicking a box that is already ticked would switch the time function off. The question
         // that follows the tick needs Yes for this one click.
         if (!D->chkTimeFunction->isChecked()) {
           SetSilentAnswer(mrYes);
           MouseClick(D->chkTimeFunction);
           SetSilentAnswer(mrNo);
           TakeSilentMessages();
         }
         ASSERT_NE(D->TimeForm, nullptr);
         Edit(D->TimeForm->edTimeFunction, [&](TSimpleEditForm* E) {
           EXPECT_TRUE(E->btnSin->isEnabled());
           Select();
           Key(Qt::Key_Delete);
           QTreeWidgetItem* T = E->TreeView->topLevelItem(0);
           ASSERT_NE(T, nullptr);
           ASSERT_TRUE(E->TreeView->isVisible());
           // The position is taken once and used for a click that selects the node and a double
           // click that inserts its name. Both go to the viewport, in whose coordinates the
           // rectangle is given.
           const QPoint At = E->TreeView->visualItemRect(T).center();
           QTest::mouseClick(E->TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, At);
           QTest::mouseDClick(E->TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, At);
           QApplication::processEvents();
           EXPECT_EQ(Memo(E), "t");
           // Clicking the tree moved the focus away, so the memo takes it back before the keys.
           // From there "t" selected becomes "sin(t)", End goes behind the parenthesis, and plus
           // and pi make "sin(t)+pi".
           FocusByClick(E->Memo);
           Select();
           MouseClick(E->btnSin);
           Key(Qt::Key_End);
           MouseClick(E->btnPlus);
           MouseClick(E->btnPi);
           EXPECT_EQ(Memo(E), "sin(t)+pi");
           MouseClick(E->Button1);
         });
       },
       [&] { return J->GetTimeFunction()->Expression == "sin(t)+pi"; }},
      {"every insert button on an empty text: its text, the caret inside its parentheses",
       [&] {
         Edit(D->TimeForm->edTimeFunction, [&](TSimpleEditForm* E) {
           // Caret is counted back from the end of the text, so it does not depend on the length
           // of the function's name. For "sin()" with Caret 1 the position is 5 - 1 = 4, between
           // the parentheses; for "pi" with Caret 0 it is 2.
           struct TButtonRow {
             QAbstractButton* Button;
             const char* Text;
             int Caret;  // from the text's end
           };
           const TButtonRow Buttons[] = {
               {E->btnPlus, "+", 0},      {E->btnMinus, "-", 0},     {E->btnMult, "*", 0},
               {E->btnDiv, "/", 0},       {E->btnBreckets, "()", 1}, {E->btnSin, "sin()", 1},
               {E->btnCos, "cos()", 1},   {E->btnAbs, "abs()", 1},   {E->btnPow, "^()", 1},
               {E->btnSign, "sign()", 1}, {E->btnLn, "ln()", 1},     {E->BtnHeavi, "heavi()", 1},
               {E->btnSqrt, "sqrt()", 1}, {E->btnPi, "pi", 0},       {E->SpeedButton1, "sqr()", 1},
           };
           for (const TButtonRow& B : Buttons) {
             SCOPED_TRACE(B.Text);
             // Clears the memo before the next button, since text left from the previous one would
             // be built into the result.
             FocusByClick(E->Memo);
             Select();
             Key(Qt::Key_Delete);
             ASSERT_TRUE(B.Button->isVisible() && B.Button->isEnabled());
             MouseClick(B.Button);
             EXPECT_EQ(Memo(E), B.Text);
             // The texts are plain ASCII, so their length in bytes equals the number of caret
             // positions. The focus must also be back in the memo, or the user could not type on
             // after a button.
             EXPECT_EQ(E->Memo->textCursor().position(), int(std::string(B.Text).size()) - B.Caret);
             EXPECT_TRUE(E->Memo->hasFocus());
           }
           // The editor is cancelled without a check, so the texts tried here do not reach the
           // joint and "sin(t)+pi" stays.
           MouseClick(E->Button2);
         });
       },
       [&] { return J->GetTimeFunction()->Expression == "sin(t)+pi"; }, false},
  };
  Walk(Rows);
  TakeSilentMessages();
}

// A double click on an expression field opens the expression editor on the
// field's text, as the field's button does: every editable expression field
// of every page of the model window, on each tab of the page's forms.
TEST_F(TFormWalkTest, ADoubleClickOnEveryExpressionFieldOpensTheEditor) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  std::vector<std::string> Missed;
  int Fields = 0;
  // Holds the fields already tried. The search below covers the whole window and is repeated for
  // each tab, so the same field turns up many times.
  std::set<const QWidget*> Done;
  for (int32_t Page = 0; Page < 32; ++Page) {
    // Numbers without a page give no node and are passed over, so the upper bound needs only to be
    // large enough.
    QTreeWidgetItem* N = Window->CategoryNode(Page);
    if (N == nullptr) continue;
    // The page, by a click on its first element (or on its node).
    N->setExpanded(true);
    // A category with elements is opened by its first one, because an empty list has no fields to
    // try. One without children is clicked itself.
    QTreeWidgetItem* Item = N->childCount() > 0 ? N->child(0) : N;
    Window->Tree->scrollToItem(Item);
    QApplication::processEvents();
    const QPoint At = Window->Tree->visualItemRect(Item).center();
    QTest::mouseClick(Window->Tree->viewport(), Qt::LeftButton, Qt::NoModifier, At);
    QApplication::processEvents();
    QWidget* Form = Window->PageForm();
    if (Form == nullptr) continue;
    const std::string Where = N->text(0).toStdString();
    const auto Fields_ = [&] {
      // The page's forms stand in the model window's page area.
      for (QLineEdit* Line : Window->findChildren<QLineEdit*>()) {
        // Not each QLineEdit is an expression field. Fields that are hidden, disabled or read-only
        // are left unmarked in Done, so that they are tried once a later tab shows them.
        auto* E = dynamic_cast<TVxEdit*>(Line);
        if (E == nullptr || Done.count(E) || !E->isVisible() || !E->isEnabled() || E->isReadOnly())
          continue;
        Done.insert(E);
        ++Fields;
        // Cleared for each field, so that the flag read at the end tells about this one editor and
        // not about an earlier field.
        Model->IsChanged = false;
        const QString Text = E->text();
        // Stands for "no editor came". It also ends up in the list of missed fields, where it
        // tells a missing editor from one that opened on the wrong text.
        QString Shown = "(none)";
        OnModal<TSimpleEditForm>([&](TSimpleEditForm* D) {
          Shown = D->Memo->toPlainText();
          D->reject();
        });
        QTest::mouseDClick(E, Qt::LeftButton, Qt::NoModifier, QPoint(6, E->height() / 2));
        QElapsedTimer T;
        T.start();
        // The editor may open through a later event, so events are handled for up to two seconds.
        // The loop ends as soon as the script has stored the editor's text.
        while (Shown == "(none)" && T.elapsed() < 2000)
          QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Misses are collected instead of stopping the walk, so that one run lists them with page
        // and field name.
        if (Shown != Text)
          Missed.push_back(Where + ": " + E->objectName().toStdString() + " [" +
                           Shown.toStdString() + "]");
        // The editor cancelled leaves the model as it was.
        EXPECT_FALSE(Model->IsChanged) << Where << ": " << E->objectName().toStdString();
      }
    };
    // Covers the page as it first appears, including pages without tabs. The loop below then
    // repeats the search on each tab.
    Fields_();
    for (QTabWidget* Tabs : Window->findChildren<QTabWidget*>())
      for (int i = 0; i < Tabs->count(); ++i)
        if (Tabs->isVisible() && Tabs->isTabEnabled(i) && Tabs->isTabVisible(i)) {
          ClickTab(Tabs->tabBar(), i);
          Fields_();
        }
  }
  // Without a lower bound the test would pass if the walk found no fields at all, since nothing
  // would then be missed.
  EXPECT_GE(Fields, 20);
  std::string List;
  for (const std::string& M : Missed) List += M + "\n";
  EXPECT_TRUE(Missed.empty()) << Missed.size() << " of " << Fields << ":\n" << List;
  TakeSilentMessages();
}

// The list form above every element page: a new element by its button
// with the first free name, the name typed (the tab following each key,
// a blank refused, a quote or another element's name refused with the
// name given back), a copy with a name of its own, a tab clicked, and the
// delete button asked first. The model window's tree follows each step.
TEST_F(TFormWalkTest, TheListFormsControlsKeepTheListAndTheTree) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  TDataListForm* L = OpenElement(4, "pivot");
  ASSERT_NE(L, nullptr);
  // A reference, so Count and Get follow the changes made in the rows. N keeps the count from
  // before them: the new element gets index N and its copy index N + 1.
  TOOList& List = Model->Joints;
  const int N = List.Count();
  const auto Name = [&](int i) { return static_cast<TBasicElement*>(List.Get(i))->GetName(); };
  // The tab, the tree node and the element agree on every name.
  const auto InStep = [&] {
    // The counts are compared first, which makes the indices in the loop valid for the list, the
    // tabs and the tree alike.
    QTreeWidgetItem* C = Window->CategoryNode(4);
    if (C == nullptr || C->childCount() != List.Count() || L->tcDataList->count() != List.Count())
      return false;
    for (int i = 0; i < List.Count(); ++i)
      if (L->tcDataList->tabText(i).toStdString() != Name(i) ||
          C->child(i)->text(0).toStdString() != Name(i))
        return false;
    return true;
  };
  const auto Current = [&] { return L->CurrentData; };
  const std::vector<TRow> Rows = {
      {"btnAdd", [&] { MouseClick(L->btnAdd); },
       [&] {
         // The new element is appended, shown and ready to be named: the focus is already in
         // edName, so a user can type at once.
         return List.Count() == N + 1 && Current() == List.Get(N) && InStep() &&
                L->edName->text().toStdString() == Name(N) && L->tcDataList->currentIndex() == N &&
                QApplication::focusWidget() == L->edName;
       }},
      {"edName typed: the tab follows, a blank is refused; Enter",
       [&] {
         // The blank is dropped while typing, so the tab reads "newlink" before Enter. The element
         // itself takes the name with the confirmation.
         TypeOver(L->edName, "new link");
         EXPECT_EQ(L->tcDataList->tabText(N).toStdString(), "newlink");
         Key(Qt::Key_Return);
       },
       [&] { return Name(N) == "newlink" && InStep(); }},
      {"edName with a quote: 287, the name given back",
       [&] {
         TakeSilentMessages();
         Enter(L->edName, "a\"b");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] {
         // A refused name must leave no trace in the element, the field, the tab or the tree, and
         // the focus stays in the field for another try.
         return Name(N) == "newlink" && L->edName->text() == "newlink" && InStep() &&
                QApplication::focusWidget() == L->edName;
       },
       false},
      {"edName with another joint's name in capitals: 303",
       [&] {
         TakeSilentMessages();
         // The existing joint is "pivot", so the refusal shows that names differing in case alone
         // count as the same.
         Enter(L->edName, "PIVOT");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] { return Name(N) == "newlink" && L->edName->text() == "newlink" && InStep(); }, false},
      {"edName with its own name in capitals", [&] { Enter(L->edName, "NEWLINK"); },
       [&] { return Name(N) == "NEWLINK" && InStep(); }},
      {"btnCopy: a name of its own", [&] { MouseClick(L->btnCopy); },
       [&] {
         // The copy cannot share its original's name. Which name it gets is left open; it must
         // differ and appear in tab and tree.
         return List.Count() == N + 2 && Current() == List.Get(N + 1) && Name(N + 1) != "NEWLINK" &&
                InStep();
       }},
      {"the first tab", [&] { ClickTab(L->tcDataList, 0); },
       [&] {
         // Selecting by a tab has to move the tree's current node as well, not just the form.
         return Current() == List.Get(0) && L->edName->text().toStdString() == Name(0) &&
                Window->Tree->currentItem() == Window->CategoryNode(4)->child(0);
       },
       false},
      {"the last tab, btnDelete refused",
       [&] {
         ClickTab(L->tcDataList, N + 1);
         // Cancel is enough to keep the element, while the one message shows that the question was
         // put before anything was removed.
         SetSilentAnswer(mrCancel);
         TakeSilentMessages();
         MouseClick(L->btnDelete);
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
       },
       [&] { return List.Count() == N + 2 && InStep(); }, false},
      {"btnDelete twice",
       [&] {
         // Removes the copy and then the new element, from N + 2 elements back to N. The last
         // remaining one, at N - 1, has to become current.
         SetSilentAnswer(mrYes);
         MouseClick(L->btnDelete);
         MouseClick(L->btnDelete);
         SetSilentAnswer(mrNo);
         TakeSilentMessages();
       },
       [&] {
         return List.Count() == N && InStep() && Current() == List.Get(N - 1) &&
                L->tcDataList->currentIndex() == N - 1;
       }},
  };
  Walk(Rows);
}

// The keys every element form gives its fields, on the joint's page: a
// list box takes no typing, Delete empties it, a double click opens it; a
// field's Alt+Backspace takes back what was typed, Enter checks it and puts
// its value into the hint; a number box stepped with the arrows changes the
// joint only once confirmed.
TEST_F(TFormWalkTest, TheBaseFormsKeysActOnEveryField) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  TJointForm* F = nullptr;
  TJoint1DOFForm* D = nullptr;
  T1dofJoint* J = nullptr;
  OpenPivotGeometry(F, D, J);
  if (HasFatalFailure()) return;
  // A row's action and its check are separate lambdas, so values noted in the one for the other
  // have to stand outside both.
  int Index = -1;
  double Angle = 0;
  QString Was;
  const std::vector<TRow> Rows = {
      {"cbVector1 takes no typing",
       [&] {
         FocusOn(D->cbVector1);
         Index = D->cbVector1->currentIndex();
         QKeyEvent Down(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
         QApplication::sendEvent(D->cbVector1, &Down);
         QApplication::processEvents();
       },
       [&] { return D->cbVector1->currentIndex() == Index && !D->cbVector1->view()->isVisible(); },
       false},
      {"a double click opens cbVector1's list",
       [&] {
         QTest::mouseDClick(D->cbVector1, Qt::LeftButton, Qt::NoModifier,
                            D->cbVector1->rect().center());
         QApplication::processEvents();
       },
       [&] {
         // The state is read first and the list closed before returning, because an open list
         // would take the keys of the next row.
         const bool Open = D->cbVector1->view()->isVisible();
         D->cbVector1->hidePopup();
         return Open;
       },
       false},
      {"Delete empties cbVector1",
       [&] {
         FocusOn(D->cbVector1);
         Key(Qt::Key_Delete);
       },
       [&] {
         // An empty list box has index -1, and the text for (none) is shown as its placeholder,
         // not as an item.
         return D->cbVector1->currentIndex() == -1 &&
                D->cbVector1->placeholderText().toStdString() == LoadString(722);
       },
       false},
      {"Alt+Backspace takes back what was typed into edX1",
       [&] {
         Was = D->edX1->text();
         TypeOver(D->edX1, "0.7");
         EXPECT_EQ(D->edX1->text(), "0.7");
         // The text was not confirmed, so both the field and the joint have to show the value from
         // before the typing.
         Key(Qt::Key_Backspace, Qt::AltModifier);
       },
       [&] { return D->edX1->text() == Was && J->GetPointText(1, 1) == Was.toStdString(); }, false},
      {"Enter in edX1 checks it and shows its value in the hint",
       [&] { Enter(D->edX1, "0.125+0.5"); },
       [&] {
         // The joint keeps the expression as typed, while the hint has to contain its value: 0.125
         // + 0.5 = 0.625.
         return J->GetPointText(1, 1) == "0.125+0.5" &&
                D->edX1->toolTip().toStdString().find(ValueHintLine(0.625)) != std::string::npos;
       }},
      {"seConstA stepped with the arrow is not taken",
       [&] {
         // The two steps change the box's display alone. The focus stays in it, and the next row
         // sends just Return, so these two rows belong together.
         Angle = J->ConstAngle;
         FocusByClick(D->seConstA);
         Key(Qt::Key_Up);
         Key(Qt::Key_Up);
       },
       [&] { return J->ConstAngle == Angle && D->seConstA->value() != Angle; }, false},
      {"seConstA confirmed with Enter", [&] { Key(Qt::Key_Return); },
       [&] { return J->ConstAngle == D->seConstA->value() && J->ConstAngle != Angle; }},
  };
  Walk(Rows);
}

// The check page brought up by F7 over a model with faults: the mouse over
// a message shows the hand and the message as the hint; a press on a
// message, or Enter on it, leads to the page of its element.
TEST_F(TFormWalkTest, TheCheckPagesMessagesLeadToTheirElements) {
  const fs::path Folder = Dir / "models" / "faulty";
  fs::create_directories(Folder);
  // The body has an empty mass and the joint an empty second body, so both elements draw a
  // message. The temporary stream is closed at the end of the statement, before the folder is
  // opened.
  std::ofstream(Folder / "input.dat")
      << "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "with body1; name=\"lump\"; \n"
         "  m=;\n"
         "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"\"; \n";
  OpenAt(Folder);
  if (IsSkipped() || HasFatalFailure()) return;
  TakeSilentMessages();
  TProtocolForm* P = nullptr;
  // Following a message replaces the page, so P would point to a form that is gone. Each visit
  // therefore presses F7 again and fetches the form anew.
  const auto CheckPage = [&] {
    KeyPress::Press(Window, Qt::Key_F7);
    QApplication::processEvents();
    TakeSilentMessages();
    P = dynamic_cast<TProtocolForm*>(Window->PageForm());
    ASSERT_NE(P, nullptr);
    ASSERT_EQ(Window->CurrentPage, 12);
    ASSERT_TRUE(P->dgErrors->isVisible());
  };
  // The row of the first message about Element.
  const auto RowOf = [&](TBasicElement* Element) {
    // Row i of the list shows entry i of Messages, so the index found serves for both. Without a
    // message about Element the result is -1, which the first row of the table rules out.
    for (int i = 0; i < int(P->Messages.size()); ++i)
      if (P->Messages[size_t(i)].Object == Element) return i;
    return -1;
  };
  const auto Centre = [&](int Row) {
    return P->dgErrors->visualItemRect(P->dgErrors->item(Row)).center();
  };
  TBasicElement* Hinge = Model->Joints.Element(0);
  TBasicElement* Lump = Model->Bodies.Element(0);
  const std::vector<TRow> Rows = {
      {"F7 shows the messages, errors first", [&] { CheckPage(); },
       [&] {
         // Errors and Warnings together must make up the rows shown, so no message is lost between
         // the check and the list.
         return P->Errors > 0 && P->dgErrors->count() == P->Errors + P->Warnings &&
                RowOf(Hinge) >= 0 && RowOf(Lump) >= 0;
       },
       false},
      {"the mouse over the joint's message",
       [&] {
         QTest::mouseMove(P->dgErrors->viewport(), Centre(RowOf(Hinge)));
         QApplication::processEvents();
       },
       [&] {
         return P->dgErrors->cursor().shape() == Qt::PointingHandCursor &&
                P->dgErrors->toolTip().toStdString() == P->Messages[size_t(RowOf(Hinge))].Text;
       },
       false},
      {"the mouse below the messages: the arrow",
       [&] {
         QWidget* V = P->dgErrors->viewport();
         const QRect Last =
             P->dgErrors->visualItemRect(P->dgErrors->item(P->dgErrors->count() - 1));
         // The point used below lies 5 pixels above the bottom edge. This makes sure that there is
         // free space there; with more messages the pointer would stand on one of them.
         ASSERT_LT(Last.bottom() + 10, V->height());
         QTest::mouseMove(V, QPoint(10, V->height() - 5));
         QApplication::processEvents();
       },
       [&] { return P->dgErrors->cursor().shape() == Qt::ArrowCursor; }, false},
      {"a press on the joint's message",
       [&] {
         // The page goes with the press: the release finds no grid.
         QPointer<QWidget> V = P->dgErrors->viewport();
         // Worked out before the press, because the list that gives the rectangle may be gone
         // after it.
         const QPointF At(Centre(RowOf(Hinge)));
         QMouseEvent Down(QEvent::MouseButtonPress, At, V->mapToGlobal(At), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(V, &Down);
         // The pointer turns null if the press deleted the viewport. A ready-made click would send
         // its release to the same widget regardless, which is why the two halves are sent
         // separately.
         if (V) {
           QMouseEvent Up(QEvent::MouseButtonRelease, At, V->mapToGlobal(At), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
           QApplication::sendEvent(V, &Up);
         }
         QApplication::processEvents();
       },
       [&] {
         return Window->CurrentPage == 4 && Window->ListPage() != nullptr &&
                Window->ListPage()->CurrentData == Hinge;
       },
       false},
      {"the body's message reached with the keys, Enter",
       [&] {
         // The previous row left the check page, so it is brought up again. From Home, as many
         // Downs as the row's index lead to the body's message.
         CheckPage();
         FocusOn(P->dgErrors);
         Key(Qt::Key_Home);
         for (int i = 0; i < RowOf(Lump); ++i) Key(Qt::Key_Down);
         ASSERT_EQ(P->dgErrors->currentRow(), RowOf(Lump));
         Key(Qt::Key_Return);
       },
       [&] {
         return Window->CurrentPage == 3 && Window->ListPage() != nullptr &&
                Window->ListPage()->CurrentData == Lump;
       },
       false},
  };
  Walk(Rows);
}

// The lesson pane from the help menu's lessons: the pointer on its top
// strip slides the tool panel in, back and forward walk the pages shown,
// an address typed with Enter is shown, refresh shows the page as it is
// now, the pointer away takes the panel away, and the pin keeps it.
TEST_F(TFormWalkTest, TheLessonPanesControlsWalkThePages) {
  // InstallRoot is shared by the whole program. It points to the test's own folder during the rows
  // and is put back at the end.
  const std::string OldRoot = InstallRoot;
  InstallRoot = (Dir / "install").string();
  const fs::path Help = Dir / "install" / "help";
  fs::create_directories(Help);
  // Called a second time with the same number it overwrites the lesson at the same path, which is
  // how the refresh row changes a page that is already shown.
  const auto Page = [&](int N, const std::string& Body) {
    std::ofstream(Help / ("lesson" + std::to_string(N) + ".html"))
        << "<html><body>" << Body << "</body></html>";
    return (Help / ("lesson" + std::to_string(N) + ".html")).string();
  };
  const std::string Two = Page(2, "Wheelset"), Three = Page(3, "Coin");
  THTMLForm* H = nullptr;
  // H is set by the first row, so it may still be null when this is called. The text is searched
  // for as a part: "Wheelset" is also found in "Wheelset on rails", but not the other way round.
  const auto Shows = [&](const char* Text) {
    return H != nullptr && H->WebBrowser->toPlainText().contains(Text);
  };
  // For changes that come through timers or the window system. It returns as soon as Done holds
  // and gives up after three seconds; the last call of Done decides the result.
  const auto Wait = [](const std::function<bool()>& Done) {
    QElapsedTimer T;
    T.start();
    while (!Done() && T.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
  };
  const std::vector<TRow> Rows = {
      {"Уроки: the second lesson",
       [&] {
         ASSERT_GE(Main->miLessons->actions().size(), 3);
         // The actions count from 0 and the lessons from 1, so index 1 opens lesson2.html.
         Main->miLessons->actions()[1]->trigger();
         H = Main->HTMLForm;
         ASSERT_NE(H, nullptr);
       },
       [&] { return Shows("Wheelset") && H->Address == Two; }},
      {"Уроки: the third lesson", [&] { Main->miLessons->actions()[2]->trigger(); },
       [&] { return Shows("Coin") && Main->HTMLForm == H; }},
      {"the pointer on the strip slides the tools in",
       [&] {
         ASSERT_TRUE(H->PanelTools->isHidden());
         // The pointer is really moved and the event is also sent, since the form can look at
         // either. It is then moved on to the panel, which would otherwise find the pointer
         // outside and go away again.
         QCursor::setPos(H->PanelSencetive->mapToGlobal(H->PanelSencetive->rect().center()));
         QTest::mouseMove(H->PanelSencetive, H->PanelSencetive->rect().center());
         QApplication::processEvents();
         // On to the panel that came.
         QCursor::setPos(H->PanelTools->mapToGlobal(H->PanelTools->rect().center()));
       },
       [&] { return !H->PanelTools->isHidden(); }},
      {"sbtnBack", [&] { MouseClick(H->sbtnBack); }, [&] { return Shows("Wheelset"); }},
      {"sbtnForward", [&] { MouseClick(H->sbtnForward); }, [&] { return Shows("Coin"); }},
      {"edFileName typed with Enter",
       [&] { Enter(H->edFileName->lineEdit(), QString::fromStdString(Two)); },
       [&] { return Shows("Wheelset") && H->Address == Two; }},
      {"sbtnRefresh shows the page as it is now",
       [&] {
         // The file changes while the old text is on display. Without a fresh read, sbtnRefresh
         // would go on showing "Wheelset" alone.
         Page(2, "Wheelset on rails");
         MouseClick(H->sbtnRefresh);
       },
       [&] { return Shows("Wheelset on rails"); }},
      {"the pointer away takes the tools away",
       [&] {
         // A point 200 pixels below the form is outside it and its panel. The panel leaves by a
         // timer, so the row waits for it instead of looking at once.
         const QPoint Far = H->mapToGlobal(QPoint(H->width() / 2, H->height() + 200));
         QCursor::setPos(Far);
         Wait([&] { return H->PanelTools->isHidden(); });
       },
       [&] { return H->PanelTools->isHidden() && !H->TimerPullUp->isActive(); }},
      {"BtnLocked pins the tools at the top",
       [&] {
         QCursor::setPos(H->PanelSencetive->mapToGlobal(H->PanelSencetive->rect().center()));
         QTest::mouseMove(H->PanelSencetive, H->PanelSencetive->rect().center());
         QApplication::processEvents();
         // The tools slide in through the window system's events: on a
         // loaded machine only after a while.
         ASSERT_TRUE(Wait([&] { return !H->PanelTools->isHidden(); }));
         QCursor::setPos(H->PanelTools->mapToGlobal(H->PanelTools->rect().center()));
         MouseClick(H->BtnLocked);
         QCursor::setPos(H->mapToGlobal(QPoint(H->width() / 2, H->height() + 200)));
         // Nothing is supposed to happen here, so there is no event to wait for. The pause gives
         // an unpinned panel time to slide away before the check.
         QTest::qWait(400);
       },
       [&] {
         // Once pinned, the strip that called the panel has no use and is hidden, and the timer
         // that would take the panel away must not be running.
         return H->Locked && !H->PanelTools->isHidden() && H->PanelSencetive->isHidden() &&
                !H->TimerPullUp->isActive();
       }},
  };
  Walk(Rows);
  InstallRoot = OldRoot;
}

// The size test of the start measures the panes' width at the screen's
// font: a larger font gives wider panes.
TEST(SizeTestForm, ThePaneWidthGrowsWithTheScreensFont) {
  // This test has no fixture, so it must see to the application object itself before it uses fonts
  // or widgets.
  EnsureWidgetApp();
  const QFont Was = QApplication::font();
  // The form leaves its measurement in the global PaneWidth. The start value is kept so that it
  // can be restored together with the application's font.
  const int32_t Kept = PaneWidth;
  std::vector<int32_t> Widths;
  for (const int Points : {9, 18}) {
    QFont F = Was;
    F.setPointSize(Points);
    QApplication::setFont(F);
    // Constructing the form is enough: it measures without being shown, and PaneWidth is read
    // while it still exists.
    TSizeTestForm Test;
    EXPECT_FALSE(Test.isVisible());
    Widths.push_back(PaneWidth);
  }
  // Font and width go back before the assert, which may leave the test early.
  QApplication::setFont(Was);
  PaneWidth = Kept;
  ASSERT_EQ(Widths.size(), 2u);
  EXPECT_GT(Widths[0], 100);
  // The font doubles, but widths need not double exactly, so half as much again is asked for: from
  // 200 at 9 points it would have to exceed 300 at 18.
  EXPECT_GT(Widths[1], Widths[0] * 3 / 2);
}

// The model window's panes by the mouse: the separator beside the element
// tree and the one beside the inspector dragged take the widths the hand
// gives them, which stay while the user moves between pages; the
// inspector's float button makes it a window of its own, and its
// stay-on-top box, shown only then, switches that window on top and back.
TEST_F(TFormWalkTest, ThePanesWidthsFollowTheirSeparatorsAndTheInspectorStaysOnTop) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  QWidget* Centre = Window->centralWidget();
  ASSERT_NE(Centre, nullptr);
  TInspectorForm* Ins = Window->Inspector;
  QDockWidget* Exp = Window->Explorer;
  ASSERT_TRUE(Ins != nullptr && Exp != nullptr);
  ASSERT_TRUE(Exp->isVisible() && Ins->isVisible() && !Ins->isFloating());
  // The separator between two neighbours of the window dragged by Dx.
  const auto DragSeparator = [&](QWidget* Left, QWidget* Right, int Dx) {
    // Aims at the middle of the gap. If the left pane ends at pixel 199 and the right one begins
    // at 204, this gives (199 + 204 + 1) / 2 = 202, which lies on the separator at 200 to 203.
    const int X = (Left->geometry().right() + Right->geometry().left() + 1) / 2;
    const QPoint From(X, Right->geometry().center().y());
    const QPoint To = From + QPoint(Dx, 0);
    QCursor::setPos(Window->mapToGlobal(From));
    QTest::mouseMove(Window, From);
    QTest::mousePress(Window, Qt::LeftButton, Qt::NoModifier, From);
    // Six moves imitate a hand. For Dx = 60 they stand at 10, 20 up to 60; for -50 whole-number
    // division gives -8, -16, -25, -33, -41 and -50. The last step is exactly Dx in both cases.
    for (int i = 1; i <= 6; ++i) {
      const QPoint At = From + QPoint(Dx * i / 6, 0);
      // The event is built by hand because a drag needs the left button reported as held during
      // the move; QTest::mouseMove has no argument for it.
      QMouseEvent Move(QEvent::MouseMove, QPointF(At), Window->mapToGlobal(QPointF(At)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(Window, &Move);
      QApplication::processEvents();
    }
    QTest::mouseRelease(Window, Qt::LeftButton, Qt::NoModifier, To);
    QApplication::processEvents();
  };
  const auto PageByTree = [&](int32_t Page) {
    QTreeWidgetItem* N = Window->CategoryNode(Page);
    ASSERT_NE(N, nullptr);
    QTreeWidget* Tree = Window->Tree;
    Tree->scrollToItem(N);
    QApplication::processEvents();
    const QPoint At = Tree->visualItemRect(N).center();
    QCursor::setPos(Tree->viewport()->mapToGlobal(At));
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, At);
    QApplication::processEvents();
  };
  int ExpWas = 0, InsWas = 0, ExpDragged = 0, InsDragged = 0;
  // Three pixels are allowed, because the layout may settle slightly beside the place where the
  // separator was let go.
  const auto Near = [](int A, int B) { return std::abs(A - B) <= 3; };
  // This is the object name that Qt itself gives to the float button in a dock window's title bar;
  // the inspector has no member for it.
  QAbstractButton* Float = Ins->findChild<QAbstractButton*>("qt_dockwidget_floatbutton");
  ASSERT_NE(Float, nullptr);
  const std::vector<TRow> Rows = {
      {"the tree's separator dragged 60 px right",
       [&] {
         ExpWas = Exp->width();
         DragSeparator(Exp, Centre, 60);
         ExpDragged = Exp->width();
       },
       [&] { return Near(ExpDragged, ExpWas + 60) && Near(Exp->width(), ExpWas + 60); }, false},
      {"the inspector's separator dragged 50 px left",
       [&] {
         InsWas = Ins->width();
         // The inspector is to the right of its separator, so dragging by -50 makes it 50 pixels
         // wider.
         DragSeparator(Centre, Ins, -50);
         InsDragged = Ins->width();
       },
       [&] { return Near(InsDragged, InsWas + 50) && Near(Ins->width(), InsWas + 50); }, false},
      {"the bodies page and the joints page: both widths kept",
       [&] {
         PageByTree(3);
         PageByTree(4);
       },
       [&] {
         // Compared exactly with the widths measured after the drags, not with the tolerance:
         // changing pages may not shift a pane by even one pixel.
         return Window->CurrentPage == 4 && Exp->width() == ExpDragged &&
                Ins->width() == InsDragged;
       },
       false},
      {"the stay-on-top box is hidden while the inspector is docked", [] {},
       [&] { return !Ins->chkStayOnTop->isVisible(); }, false},
      {"the float button: the inspector a window of its own with the box",
       [&] { MouseClick(Float); },
       [&] { return Ins->isFloating() && Ins->isVisible() && Ins->chkStayOnTop->isVisible(); },
       false},
      {"the stay-on-top box ticked: on top", [&] { MouseClick(Ins->chkStayOnTop); },
       [&] {
         // Changing a window's flags hides it in Qt until it is shown again, so the visibility is
         // checked along with the flag.
         return Ins->chkStayOnTop->isChecked() && Ins->isVisible() &&
                Ins->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
       },
       false},
      {"the stay-on-top box cleared: a normal window again", [&] { MouseClick(Ins->chkStayOnTop); },
       [&] {
         return !Ins->chkStayOnTop->isChecked() && Ins->isVisible() && Ins->isFloating() &&
                !Ins->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
       },
       false},
  };
  Walk(Rows);
  // Docks the inspector again, undoing the float button's row.
  Ins->setFloating(false);
}

// The model window's own keys, with Ctrl+Alt from the tree: a page's letter
// opens the page, End, Home, Right and Left step through the elements' tabs
// (without Ctrl+Alt too, from the tabs or a box of the page; a field or the
// tree keeps those for itself), N goes to the name, X back to the tree, the
// number pad's +, * and - add, copy and delete; W goes to the view from a
// field, and the bipolar forces' page has its own letter, K.
TEST_F(TFormWalkTest, TheModelWindowsKeysStepThroughPagesAndElements) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  TDataListForm* L = OpenElement(4, "pivot");
  ASSERT_NE(L, nullptr);
  // Sends the key by way of the window rather than by the Key helper, and handles the events it
  // causes. The text argument is for keys that also produce a character, such as the pad's plus.
  const auto Press = [&](int K, Qt::KeyboardModifiers Mods = Qt::NoModifier,
                         const QString& Text = QString()) {
    KeyPress::Press(Window, K, Mods, Text);
    QApplication::processEvents();
  };
  const auto CtrlAlt = Qt::ControlModifier | Qt::AltModifier;
  // Without a list page the result is -9, which is neither a tab's index nor the -1 of an empty
  // bar, so a comparison with an expected tab fails instead of crashing.
  const auto Tab = [&] {
    return Window->ListPage() ? Window->ListPage()->tcDataList->currentIndex() : -9;
  };
  int N = 0;
  const std::vector<TRow> Rows = {
      {"Ctrl+Alt+B: the bodies page",
       [&] {
         FocusOn(Window->Tree);
         Press(Qt::Key_B, CtrlAlt);
       },
       [&] { return Window->CurrentPage == 3 && Window->ListPage() != nullptr; }, false},
      {"Ctrl+Alt+End in the tree: the last body",
       [&] {
         // N is the number of bodies before the pad's keys change it; the later rows count from
         // it.
         N = Model->Bodies.Count();
         FocusOn(Window->Tree);
         Press(Qt::Key_End, CtrlAlt);
       },
       [&] {
         return Tab() == N - 1 && Window->ListPage()->CurrentData == Model->Bodies.Element(N - 1);
       },
       false},
      {"Ctrl+Alt+Home: the first body", [&] { Press(Qt::Key_Home, CtrlAlt); },
       [&] { return Tab() == 0 && Window->ListPage()->CurrentData == Model->Bodies.Element(0); },
       false},
      {"Ctrl+Alt+Right: the next body", [&] { Press(Qt::Key_Right, CtrlAlt); },
       [&] { return Tab() == 1; }, false},
      {"Ctrl+Alt+Left: the previous body", [&] { Press(Qt::Key_Left, CtrlAlt); },
       [&] { return Tab() == 0; }, false},
      {"End from the clicked tabs: the last body",
       [&] {
         // The click puts the tab bar in charge of the keys and goes back to the first body, so
         // that a plain End has a way to go.
         ClickTab(Window->ListPage()->tcDataList, 0);
         Press(Qt::Key_End);
       },
       [&] { return Tab() == N - 1; }, false},
      {"Left from a box of the page: the previous body",
       [&] {
         // A check box has no use for Left, so the page may take the key. The last body was
         // current, so the tab goes from N - 1 to N - 2.
         QCheckBox* Box = Window->ListPage()->PanelData->findChild<QCheckBox*>();
         ASSERT_NE(Box, nullptr);
         FocusOn(Box);
         Press(Qt::Key_Left);
       },
       [&] { return Tab() == N - 2; }, false},
      {"Ctrl+Alt+N: the name", [&] { Press(Qt::Key_N, CtrlAlt); },
       [&] { return QApplication::focusWidget() == Window->ListPage()->edName; }, false},
      {"Ctrl+Alt+X: the tree", [&] { Press(Qt::Key_X, CtrlAlt); },
       [&] { return QApplication::focusWidget() == Window->Tree; }, false},
      {"the pad's +: a new body", [&] { Press(Qt::Key_Plus, CtrlAlt | Qt::KeypadModifier, "+"); },
       [&] { return Model->Bodies.Count() == N + 1 && Tab() == N; }},
      {"the pad's *: a copy of it",
       [&] {
         // Adding a body can leave the focus in a field of its page, so the tree is given it back
         // before the next key. The copy of the body at N then stands at N + 1.
         FocusOn(Window->Tree);
         Press(Qt::Key_Asterisk, CtrlAlt | Qt::KeypadModifier, "*");
       },
       [&] { return Model->Bodies.Count() == N + 2 && Tab() == N + 1; }},
      {"the pad's -: deleted after the question",
       [&] {
         FocusOn(Window->Tree);
         SetSilentAnswer(mrYes);
         // Yes is in force for this one deletion and the store is emptied first, so the single
         // message counted is its question. From N + 2 bodies N + 1 remain.
         TakeSilentMessages();
         Press(Qt::Key_Minus, CtrlAlt | Qt::KeypadModifier, "-");
         EXPECT_EQ(TakeSilentMessages().size(), 1u);
         SetSilentAnswer(mrNo);
       },
       [&] { return Model->Bodies.Count() == N + 1; }},
      {"Ctrl+Alt+W: the view",
       [&] {
         FocusOn(Window->ListPage()->edName);
         Press(Qt::Key_W, CtrlAlt);
       },
       [&] {
         // The focus may sit on the view or on a widget inside it; both count. The page must not
         // have changed, since the key goes to the view and not to another list.
         QWidget* F = QApplication::focusWidget();
         return Window->CurrentPage == 3 && F != nullptr &&
                (F == Window->View || Window->View->isAncestorOf(F));
       },
       false},
      {"Ctrl+Alt+K: the bipolar forces page", [&] { Press(Qt::Key_K, CtrlAlt); },
       [&] { return Window->CurrentPage == 5 && Window->ListPage() != nullptr; }, false},
  };
  Walk(Rows);
}

}  // namespace
