// The model window of VxInput as the program opens a model folder, driven
// by real mouse and key events: bodies dragged in the editing view (through
// the chain's root, with and without Shift, never snapped), the whole-model
// page placing the bodies from their joints, an included model's scene
// picture, the two-body forms' keys, the renaming of a standard shape's
// identifiers and a body form told that its image went.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/IdenEditForm.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/BodyFrm.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/ParGOFrm.h"
#include "input/forms/ui/RBodyFrm.h"
#include "input/model_ext/ui/NewSymbolsFrm.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "model/Body.h"
#include "model/ElementaryTransforms.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/MessageBoxUi.h"

namespace fs = std::filesystem;

namespace {

// A left click (Double: a double click) of the mouse at At in To.
void ClickAt(QWidget* To, QPoint At, bool Double = false) {
  const QPointF P(At), G = To->mapToGlobal(P);
  for (QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, P, G, Qt::LeftButton,
                  T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(To, &E);
  }
  if (Double) {
    QMouseEvent D(QEvent::MouseButtonDblClick, P, G, Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(To, &D);
    QMouseEvent U(QEvent::MouseButtonRelease, P, G, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(To, &U);
  }
  QApplication::processEvents();
}

// A key without text pressed and released in To.
void KeyIn(QWidget* To, int Key) {
  QKeyEvent Down(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(To, &Down);
  QKeyEvent Up(QEvent::KeyRelease, Key, Qt::NoModifier);
  QApplication::sendEvent(To, &Up);
  QApplication::processEvents();
}

class TModelWindowEditingTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete Answer;
    SetSilentMessageBoxes(true);
    TMainWindowFixture::TearDown();
  }
  // Opens the folder's model as the program does; false without a GL
  // context for its view.
  bool Open(const fs::path& Folder) {
    Model = OpenFolder(Folder);
    Window = Model ? Main->WindowOf(Model) : nullptr;
    View = Window ? dynamic_cast<TInpAnimationWindow*>(Window->View) : nullptr;
    if (View == nullptr || View->PaintBox == nullptr) return false;
    View->PaintBox->setFixedSize(400, 400);
    QApplication::processEvents();
    return View->PaintBox->context() || (View->Grab(), View->PaintBox->context());
  }
  // A model folder of the test holding Text as its description.
  fs::path Write(const std::string& Name, const std::string& Text) {
    const fs::path To = Dir / "models" / Name;
    fs::create_directories(To);
    std::ofstream(To / "input.dat") << Text;
    return To;
  }
  void Mouse(QEvent::Type Type, int X, int Y, Qt::MouseButtons Held, Qt::KeyboardModifiers Mods) {
    const QPointF P(X, Y), G = View->PaintBox->mapToGlobal(P);
    QMouseEvent E(Type, P, G, Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held,
                  Mods);
    QApplication::sendEvent(View->PaintBox, &E);
  }
  void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, From.x(), From.y(), Qt::NoButton, Mods);
    Mouse(QEvent::MouseButtonPress, From.x(), From.y(), Qt::LeftButton, Mods);
    for (int i = 1; i <= 6; ++i) {
      Mouse(QEvent::MouseMove, From.x() + (To.x() - From.x()) * i / 6,
            From.y() + (To.y() - From.y()) * i / 6, Qt::LeftButton, Mods);
      // The event loop runs between the moves of a hand.
      QApplication::processEvents();
    }
    Mouse(QEvent::MouseButtonRelease, To.x(), To.y(), Qt::NoButton, Mods);
    QApplication::processEvents();
  }
  QPoint Pixel(const TVector3& At) const {
    int32_t X = -1, Y = -1;
    View->ModelToScreen(At, X, Y);
    return {X, Y};
  }
  // Where the ray through a pixel meets the current grid plane.
  TVector3 GridHit(QPoint P) {
    View->PickAt(P.x(), P.y());
    EXPECT_TRUE(View->GridFrame && View->GridFrame->Hit);
    return View->GridFrame->HitPoint;
  }
  TBody* BodyNamed(const std::string& Name) const {
    for (int32_t i = 0; i < Model->Bodies.Count(); ++i)
      if (Model->Bodies.Element(i)->GetName() == Name)
        return static_cast<TBody*>(Model->Bodies.Element(i));
    return nullptr;
  }
  // The element's node of the tree (category, index) clicked with the mouse.
  void ClickNode(int32_t Category, int32_t Index) {
    QTreeWidgetItem* N = Window->CategoryNode(Category);
    ASSERT_NE(N, nullptr);
    if (Index >= 0) {
      ASSERT_LT(Index, N->childCount());
      N->setExpanded(true);
      N = N->child(Index);
    }
    Window->Tree->scrollToItem(N);
    QApplication::processEvents();
    ClickAt(Window->Tree->viewport(), Window->Tree->visualItemRect(N).center());
  }
  // The page of the letter, through the window's Ctrl+Alt key.
  void PageKey(int Key) {
    KeyPress::Press(Window, Key, Qt::ControlModifier | Qt::AltModifier);
    QApplication::processEvents();
  }
  // Runs Act on each modal window that comes up while Answer runs.
  void AnswerModals(std::function<void(QWidget*)> Act) {
    delete Answer;
    Answer = new QTimer;
    QObject::connect(Answer, &QTimer::timeout, [Act] {
      QWidget* D = QApplication::activeModalWidget();
      if (D != nullptr && D->isVisible()) Act(D);
    });
    Answer->start(10);
  }
  // The coordinate values of every joint, by the joint's name.
  std::map<std::string, std::vector<double>> JointValues() const {
    std::map<std::string, std::vector<double>> R;
    for (int32_t i = 0; i < Model->Joints.Count(); ++i)
      if (auto* J = dynamic_cast<TJoint*>(Model->Joints.Element(i)))
        if (TGeneralizedJoint* G = J->Chain())
          for (int32_t k = 0; k < G->Count(); ++k)
            if (TETGeneral* E = G->Item(k)->General()) R[J->GetName()].push_back(E->Coord0);
    return R;
  }
  // The object view with the body's node chosen, so that a click on the
  // body keeps the page.
  void ObjectViewOn(TBody* B) {
    ClickNode(3, Model->Bodies.IndexOf(B));
    if (!View->FullView) View->btnFull_Single->click();
    QApplication::processEvents();
    View->Grab();
  }

  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
  TInpAnimationWindow* View = nullptr;
  QPointer<QTimer> Answer;
};

// A double pendulum whose upper link carries a joint of its own instead of
// its hinge: the lower link hangs on it.
std::string RootedPendulum() {
  std::string T = EditedExample(
      "double_pendulum",
      {{"with body1; name=\"link1\"; igrobj=1; ",
        "with body1; name=\"link1\"; jointbody=true; x = 0.1; y = 0.2; z = 0.5; igrobj=1; "}});
  const size_t From = T.find("with joint1;"), To = T.find("with joint2;");
  EXPECT_LT(From, To);
  if (From < To && To != std::string::npos) T.erase(From, To - From);
  return T;
}

// A body dragged with the mouse in the object view. Hanging on a body with a
// joint of its own, the whole chain moves: that body follows the mouse by
// exactly the way the mouse went over the grid plane (no snapping), the
// hinge between them stays. Hanging on the base through hinges, the lower
// link alone turns its hinge without Shift; with Shift the upper hinge
// turns too. Every drag is undone by Ctrl+Z.
TEST_F(TModelWindowEditingTest, ABodyDragMovesTheChainsRootOrItsJointsAsShiftSays) {
  struct TCase {
    const char* Name;
    bool Rooted;
    Qt::KeyboardModifiers Mods;
    std::vector<std::string> Turned, Kept;  // joints whose values change / stay
  };
  const TCase Cases[] = {
      {"rooted", true, Qt::NoModifier, {}, {"hinge2"}},
      {"hinges", false, Qt::NoModifier, {"hinge2"}, {"hinge1"}},
      {"hinges_shift", false, Qt::ShiftModifier, {"hinge1", "hinge2"}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder =
        C.Rooted ? Write(C.Name, RootedPendulum()) : CopyExample("double_pendulum", C.Name);
    if (!Open(Folder)) GTEST_SKIP() << "no GL context";
    TBody* Upper = BodyNamed("link1");
    TBody* Lower = BodyNamed("link2");
    ASSERT_NE(Lower, nullptr);
    ObjectViewOn(Lower);
    const auto Before = JointValues();
    const TVector3 UpperAt = Upper->Position, LowerAt = Lower->Position;
    const QPoint From = Pixel(Lower->Position), To = From + QPoint(37, 23);
    const TVector3 Way = VecDiff(GridHit(To), GridHit(From));
    Drag(From, To, C.Mods);
    const auto After = JointValues();
    for (const std::string& J : C.Kept) EXPECT_EQ(After.at(J), Before.at(J)) << J;
    for (const std::string& J : C.Turned)
      EXPECT_GT(std::fabs(After.at(J)[0] - Before.at(J)[0]), 1e-3) << J;
    if (C.Rooted) {
      // The root went the mouse's way exactly, and the lower link with it.
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Upper->Position[k] - UpperAt[k], Way[k], 1e-9) << k;
        EXPECT_NEAR(Lower->Position[k] - LowerAt[k], Way[k], 1e-9) << k;
      }
      EXPECT_GT(std::fabs(Way[0]) + std::fabs(Way[1]) + std::fabs(Way[2]), 0.05);
    }
    ASSERT_EQ(View->UndoList.size(), 1u);
    // The bodies page shows the moved root's place.
    if (C.Rooted) {
      ClickNode(3, Model->Bodies.IndexOf(Upper));
      auto* Page = dynamic_cast<TBodyForm*>(Window->PageForm());
      ASSERT_NE(Page, nullptr);
      const QString Shown = Page->edTranslX->text();
      ObjectViewOn(Upper);
      Drag(Pixel(Upper->Position), Pixel(Upper->Position) + QPoint(-29, 17), C.Mods);
      EXPECT_NE(Page->edTranslX->text(), Shown);
      EXPECT_NEAR(Page->edTranslX->text().toDouble(), Upper->Position.x, 1e-3);
      View->Undo();
    }
    View->PaintBox->setFocus();
    KeyPress::Press(Window, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(JointValues(), Before);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Upper->Position[k], UpperAt[k], 1e-9) << k;
    Model->IsChanged = false;
    Window->close();
    QApplication::processEvents();
  }
}

// Mouse moves that queued up while a drag step ran are dropped: the step
// took the body to where the mouse was, and the next move follows on. Three
// moves delivered before the event loop runs again give one step, to the
// first of them.
TEST_F(TModelWindowEditingTest, MovesQueuedDuringADragStepAreDropped) {
  if (!Open(Write("rooted", RootedPendulum()))) GTEST_SKIP() << "no GL context";
  TBody* Upper = BodyNamed("link1");
  ASSERT_NE(Upper, nullptr);
  ObjectViewOn(Upper);
  const TVector3 At = Upper->Position;
  const QPoint From = Pixel(At);
  const QPoint Steps[] = {From + QPoint(12, 5), From + QPoint(30, 14), From + QPoint(51, 22)};
  const QPoint Last = Steps[2] + QPoint(1, 0);
  const TVector3 First = VecDiff(GridHit(Steps[0]), GridHit(From));
  const TVector3 Whole = VecDiff(GridHit(Last), GridHit(From));
  Mouse(QEvent::MouseMove, From.x(), From.y(), Qt::NoButton, Qt::NoModifier);
  Mouse(QEvent::MouseButtonPress, From.x(), From.y(), Qt::LeftButton, Qt::NoModifier);
  // The three moves come before the event loop runs again.
  for (const QPoint& P : Steps) Mouse(QEvent::MouseMove, P.x(), P.y(), Qt::LeftButton, {});
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(Upper->Position[k] - At[k], First[k], 1e-9) << k;
  // The next move after them follows the mouse again.
  QApplication::processEvents();
  Mouse(QEvent::MouseMove, Last.x(), Last.y(), Qt::LeftButton, Qt::NoModifier);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(Upper->Position[k] - At[k], Whole[k], 1e-9) << k;
  Mouse(QEvent::MouseButtonRelease, Last.x(), Last.y(), Qt::NoButton, Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_EQ(View->UndoList.size(), 1u);
  View->Undo();
  Model->IsChanged = false;
}

// The whole-model page shows the bodies where their joints put them now: a
// hinge value changed while the sub-model page (another page of the whole
// model) was shown places the link once the model page is shown.
TEST_F(TModelWindowEditingTest, TheModelPagePlacesTheBodiesFromTheirJoints) {
  if (!Open(CopyExample("double_pendulum"))) GTEST_SKIP() << "no GL context";
  PageKey(Qt::Key_S);
  ASSERT_EQ(Window->CurrentPage, 1);
  View->Grab();
  ASSERT_EQ(View->EditMode, 6);
  TBody* Lower = BodyNamed("link2");
  const TVector3 Was = Lower->Position;
  double* Angle = nullptr;
  if (auto* Hinge = dynamic_cast<TJoint*>(Model->Joints.Element(0)))
    if (TGeneralizedJoint* G = Hinge->Chain())
      for (int32_t k = 0; k < G->Count() && Angle == nullptr; ++k)
        if (TETGeneral* E = G->Item(k)->General()) Angle = &E->Coord0;
  ASSERT_NE(Angle, nullptr);
  *Angle += 30;  // degrees
  PageKey(Qt::Key_O);
  ASSERT_EQ(Window->CurrentPage, 0);
  View->Grab();
  EXPECT_EQ(View->EditMode, 5);

  EXPECT_GT(std::fabs(Lower->Position.x - Was.x) + std::fabs(Lower->Position.z - Was.z), 0.1);
}

// A body template is placed with the prompt of a placement.
TEST_F(TModelWindowEditingTest, PlacingABodyTemplatePromptsForThePlace) {
  if (!Open(CopyExample("double_pendulum"))) GTEST_SKIP() << "no GL context";
  View->Grab();
  Main->PalettePages[TMainForm::palBodies].Buttons[1]->click();
  QApplication::processEvents();
  Mouse(QEvent::MouseMove, 200, 210, Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(View->StatusPanel0->text().toStdString(), LoadString(30008));
  Main->PaletteCancelClick();
}

// An included sub-model's scene picture is drawn where the sub-model stands,
// and a click on it is a click on the base.
TEST_F(TModelWindowEditingTest, AnIncludedModelsScenePictureIsDrawnAtItsPlace) {
  const std::string Plate =
      "    OBJECT;\n      name=\"plate\";\n     BAR;\n      VisibleSide=vsBoth;\n"
      "      material=255,16777215,0,0,10,1;\n      width=1;\n      discret=0;\n"
      "      box=1.6,1.6,0.02;\n";
  const std::string Text = EditedExample(
      "with_subsystem",
      {{"ident=left_wheel; \n  with main;\n    type=mbs; eqtype = nonlinear;  autogravity=true; "
        "size=1; scene=0; ",
        "ident=left_wheel; \n  with main;\n    type=mbs; eqtype = nonlinear;  autogravity=true; "
        "size=1; scene=2; "},
       {"      npc=15; npl=2;\n  end;", "      npc=15; npl=2;\n" + Plate + "  end;"}});
  if (!Open(Write("with_scene", Text))) GTEST_SKIP() << "no GL context";
  TVXSimpleObject* Sub = nullptr;
  for (auto& [Obj, Kind] : Model->SubsystemObjects())
    if (Obj->GetName() == "left_wheel") Sub = Obj;
  ASSERT_NE(Sub, nullptr);
  ASSERT_EQ(Sub->SceneIndex, 1);
  ASSERT_EQ(Window->CurrentPage, 0);
  // A point of the plate in view and away from every body.
  QPoint P(-1, -1);
  for (double U : {0.6, -0.6, 0.4, -0.4})
    for (double V : {0.6, -0.6, 0.4, -0.4}) {
      const QPoint Q = Pixel(VecSum(Sub->Position, MatVecMul(Sub->Rotation, TVector3{U, V, 0})));
      bool Clear = View->PaintBox->rect().adjusted(5, 5, -5, -5).contains(Q);
      for (int32_t i = 0; i < Model->AllBodies.Count() && Clear; ++i) {
        const QPoint B = Pixel(
            static_cast<TBody*>(static_cast<TBasicElement*>(Model->AllBodies.Get(i)))->Position);
        Clear = (B - Q).manhattanLength() > 90;
      }
      if (Clear && P.x() < 0) P = Q;
    }
  ASSERT_GE(P.x(), 0) << "no point of the plate in view";
  const QImage Shot = View->Grab();
  const QColor Seen = Shot.pixelColor(P), Back = Shot.pixelColor(2, 2);
  EXPECT_NE(Seen, Back) << "nothing drawn at " << P.x() << ", " << P.y();
  EXPECT_EQ(View->PickAt(P.x(), P.y()), Base0);
  // The sub-model page's view of that sub-model shows it too.
  ClickNode(1, 0);
  if (View->FullView) View->btnFull_Single->click();
  QApplication::processEvents();
  const QImage Alone = View->Grab();
  ASSERT_EQ(View->EditMode, 6);
  EXPECT_NE(Alone.pixelColor(P), Alone.pixelColor(2, 2));
}

// Counts the Down keys that reach a field.
class TDownCounter : public QObject {
 public:
  int Downs = 0;
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(E)->key() == Qt::Key_Down) ++Downs;
    return false;
  }
};

// On every page of two-body elements: Ctrl+Alt+1 and Ctrl+Alt+2 open the
// choice of the first and second body (the body field's own key for it
// reaches that field), not while that field has the focus; Ctrl+Alt+T
// drops the type list down with the focus in it. The graphic-object page,
// shown by its key, shows its object in the view.
TEST_F(TModelWindowEditingTest, TwoBodyFormKeysOpenTheBodyChoiceAndTheTypeList) {
  if (!Open(CopyExample("all_families"))) GTEST_SKIP() << "no GL context";
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
  QApplication::processEvents();
  // Page letter, page, its element list.
  const std::vector<std::tuple<int, int32_t, TElementList*>> Pages = {
      {Qt::Key_J, 4, &Model->Joints}, {Qt::Key_K, 5, &Model->BFrcs}, {Qt::Key_F, 6, &Model->LFrcs},
      {Qt::Key_L, 7, &Model->CFrcs},  {Qt::Key_C, 8, &Model->AFrcs}, {Qt::Key_A, 9, &Model->SFrcs}};
  for (const auto& [Letter, Page, List] : Pages) {
    SCOPED_TRACE(Page);
    if (List->Count() == 0) continue;
    ClickNode(Page, 0);
    ASSERT_EQ(Window->CurrentPage, Page);
    auto* F = dynamic_cast<TTwoBodyForm*>(Window->PageForm());
    ASSERT_NE(F, nullptr);
    ASSERT_GE(F->tcDataList->currentIndex(), 0);
    TDownCounter One, Two;
    F->ceBody1->installEventFilter(&One);
    F->ceBody2->installEventFilter(&Two);
    Window->Tree->setFocus();
    PageKey(Qt::Key_1);
    EXPECT_EQ(One.Downs, 1);
    EXPECT_EQ(Two.Downs, 0);
    PageKey(Qt::Key_2);
    EXPECT_EQ(Two.Downs, 1);
    // In the field itself the key is not the window's.
    F->ceBody1->setFocus();
    PageKey(Qt::Key_1);
    EXPECT_EQ(One.Downs, 1);
    Window->Tree->setFocus();
    PageKey(Qt::Key_T);
    if (F->cbElementType->isVisible() && F->cbElementType->isEnabled() &&
        F->cbElementType->count() > 0) {
      EXPECT_EQ(Window->focusWidget(), F->cbElementType);
      EXPECT_TRUE(F->cbElementType->view()->isVisible());
      F->cbElementType->hidePopup();
    }
    F->ceBody1->removeEventFilter(&One);
    F->ceBody2->removeEventFilter(&Two);
    PageKey(Letter);
    EXPECT_EQ(Window->CurrentPage, Page);
  }
  // Elsewhere the keys do nothing: the bodies page has no such fields.
  ClickNode(3, 0);
  PageKey(Qt::Key_T);
  EXPECT_EQ(Window->CurrentPage, 3);
  PageKey(Qt::Key_G);
  ASSERT_EQ(Window->CurrentPage, 2);
  View->Grab();
  EXPECT_EQ(View->EditMode, 1);
  EXPECT_NE(dynamic_cast<TInpGraphicObject*>(View->SelectedElement), nullptr);
}

// A standard shape chosen for a parametric element creates the identifiers
// it uses; their names may be changed in the grid that asks their values,
// and a changed name is the one the element's expressions use.
TEST_F(TModelWindowEditingTest, AStandardShapesIdentifiersAreRenamedInTheValuesGrid) {
  if (!Open(CopyExample("all_families"))) GTEST_SKIP() << "no GL context";
  ClickNode(2, 0);
  ASSERT_EQ(Window->CurrentPage, 2);
  auto* G = dynamic_cast<TGOForm*>(Window->PageForm());
  ASSERT_NE(G, nullptr);
  ASSERT_TRUE(G->ElementEditor);
  TGrEForm* E = G->ElementEditor;
  ClickAt(E->btnAdd, E->btnAdd->rect().center());
  QApplication::processEvents();
  E->cbGEType->setFocus();
  E->cbGEType->showPopup();
  E->cbGEType->view()->setCurrentIndex(E->cbGEType->model()->index(gekParametrical, 0));
  KeyIn(E->cbGEType->view(), Qt::Key_Return);
  QApplication::processEvents();
  auto* P = dynamic_cast<TParGEForm*>(E->Detail());
  ASSERT_NE(P, nullptr);
  TGraphicElement* Element = dynamic_cast<TGraphicElement*>(E->CurrentData);
  ASSERT_NE(Element, nullptr);

  SetSilentMessageBoxes(false);
  bool GridSeen = false, NameEditable = false;
  AnswerModals([&](QWidget* D) {
    if (auto* B = qobject_cast<QMessageBox*>(D)) {
      B->accept();
      return;
    }
    auto* F = qobject_cast<TNewSymbolsFrm*>(D);
    if (F == nullptr || GridSeen) return;
    GridSeen = true;
    TSymbolGrid* Grid = F->StringGrid;
    int Row = -1;
    for (int r = 0; r < Grid->rowCount(); ++r)
      if (Grid->item(r, 0)->text() == "rmaxtorus") Row = r;
    if (Row < 0) return;
    NameEditable = Grid->item(Row, 0)->flags().testFlag(Qt::ItemIsEditable);
    const QRect Cell = Grid->visualItemRect(Grid->item(Row, 0));
    ClickAt(Grid->viewport(), Cell.center(), true);
    // The cell's editor has the focus once the dialog is the active window,
    // which a busy X server grants a moment after the dialog shows.
    QLineEdit* Editor = nullptr;
    for (int Wait = 0; Wait < 1000; ++Wait) {
      if ((Editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr) break;
      QTest::qWait(10);
    }
    if (Editor == nullptr) {
      ADD_FAILURE() << "the cell's editor never took the focus";
      F->reject();
      return;
    }
    Editor->selectAll();
    KeyPress::Type(Editor, "rbig");
    KeyIn(Editor, Qt::Key_Return);
    if (F->isVisible()) KeyIn(Grid, Qt::Key_Return);
  });
  P->cbStandardGO->setFocus();
  P->cbStandardGO->showPopup();
  P->cbStandardGO->view()->setCurrentIndex(
      P->cbStandardGO->model()->index(P->cbStandardGO->findText(QString::fromUtf8("Тор")), 0));
  KeyIn(P->cbStandardGO->view(), Qt::Key_Return);
  QApplication::processEvents();
  Answer->stop();
  SetSilentMessageBoxes(true);

  ASSERT_TRUE(GridSeen);
  EXPECT_TRUE(NameEditable);
  ASSERT_NE(Model->Identifiers->FindByName("rbig"), nullptr);
  EXPECT_EQ(Model->Identifiers->FindByName("rmaxtorus"), nullptr);
  EXPECT_NE(Model->Identifiers->FindByName("rmintorus"), nullptr);
  const IParRec* R = Element->ParamsAs<IParRec>();
  EXPECT_EQ(R->x, "(rbig+rmintorus*cos(p1))*cos(p2)");
  EXPECT_EQ(R->y, "(rbig+rmintorus*cos(p1))*sin(p2)");
  // The identifier pane shows the model's identifiers at their end.
  QTableWidget* Pane = Window->IdentifierPane->StringGrid;
  EXPECT_EQ(Pane->currentRow(), Pane->rowCount() - 1);
}

// The body page shown for a body with an image: when that image is removed
// from the model, the body's image box shows none; once the page is left,
// a removal reaches no form.
TEST_F(TModelWindowEditingTest, TheBodyPageHearsThatItsBodysImageWasRemoved) {
  if (!Open(CopyExample("double_pendulum"))) GTEST_SKIP() << "no GL context";
  TBody* Upper = BodyNamed("link1");
  ASSERT_EQ(Upper->GraphicIndex, 0);
  ClickNode(3, Model->Bodies.IndexOf(Upper));
  ASSERT_EQ(Window->CurrentPage, 3);
  auto* B = dynamic_cast<TBodyForm*>(Window->PageForm());
  ASSERT_NE(B, nullptr);
  TRigidBodyForm* F = B->BodyDataForm;
  ASSERT_NE(F, nullptr);
  ASSERT_TRUE(F->comboGO->isVisible());
  ASSERT_EQ(F->comboGO->currentIndex(), 0);
  Model->GraphicObjects.Delete(0);
  EXPECT_EQ(Upper->GraphicIndex, -1);
  EXPECT_EQ(F->comboGO->currentIndex(), -1);
  EXPECT_EQ(F->comboGO->placeholderText().toStdString(), LoadString(722));
  // The page left, the other body's image goes without a form to tell.
  PageKey(Qt::Key_O);
  QApplication::processEvents();
  ASSERT_EQ(Window->CurrentPage, 0);
  Model->GraphicObjects.Delete(0);
  EXPECT_EQ(BodyNamed("link2")->GraphicIndex, -1);
}

}  // namespace

namespace {

// Alt+X pressed as the keyboard gives it (Alt first, then X with the text
// "x") while a field holds a text that is no expression: with the model
// window active, and with another window active while the field gets the
// key (as under an X server without a window manager, where the keys follow
// the pointer), so that no shortcut of the model window takes it. Either
// way the refusal's message shows, nothing is typed into the field, and the
// program stays open.
TEST_F(TModelWindowEditingTest, AltXWithARefusedTextRefusesAndTypesNothing) {
  if (!Open(CopyExample("double_pendulum"))) GTEST_SKIP() << "no GL context";
  ClickNode(3, 0);
  auto* B = dynamic_cast<TBodyForm*>(Window->PageForm());
  ASSERT_NE(B, nullptr);
  QLineEdit* Field = B->BodyDataForm->edMass;
  // The program's message boxes, answered as they come.
  InstallQtMessageBoxHook();
  SetSilentMessageBoxes(false);
  int Boxes = 0;
  AnswerModals([&](QWidget* D) {
    if (auto* M = qobject_cast<QMessageBox*>(D)) {
      ++Boxes;
      M->accept();
    }
  });
  QWidget Other;
  Other.resize(50, 50);
  Other.show();
  for (bool Active : {true, false}) {
    SCOPED_TRACE(Active ? "model window active" : "another window active");
    Boxes = 0;
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
    ClickAt(Field, Field->rect().center());
    Field->setFocus(Qt::MouseFocusReason);
    Field->selectAll();
    KeyPress::Type(Field, "2*(");
    if (!Active) QApplication::setActiveWindow(&Other);
    for (auto [Key, Text] : {std::pair{int(Qt::Key_Alt), QString()}, {int(Qt::Key_X), "x"}}) {
      if (Active) {
        KeyPress::Press(Window, Key, Qt::AltModifier, Text);
        continue;
      }
      QKeyEvent Down(QEvent::KeyPress, Key, Qt::AltModifier, Text);
      QApplication::sendEvent(Field, &Down);
      QKeyEvent Up(QEvent::KeyRelease, Key, Qt::AltModifier, Text);
      QApplication::sendEvent(Field, &Up);
    }
    QApplication::processEvents();
    EXPECT_EQ(Boxes, 1);
    EXPECT_EQ(Field->text().toStdString(), "2*(");
    EXPECT_FALSE(OpenModels.empty());
  }
  Answer->stop();
  SetSilentMessageBoxes(true);
  SetMessageBoxHook(nullptr);
}

// Ctrl+S after an edit of the model window, the focus still where the edit
// left it: the value reaches the model and the file on disk, as the
// toolbar's save button takes it. One row per editor that can hold the
// focus: the identifier grid (its value changed through the identifier
// dialog its double click opens), docked and in its own window over the
// model window, a body page's expression field still being typed into.
TEST_F(TModelWindowEditingTest, CtrlSSavesWhatTheFocusedEditorHolds) {
  struct TCase {
    const char* Name;
    std::function<void()> Edit;  // edits, leaving the focus in the editor
    std::string Saved;           // a text the saved description then holds
  };
  // The value of identifier "l" changed to Value in the identifier grid.
  auto IdentifierValue = [&](const QString& Value) {
    TIdentGrid* G = Window->IdentifierPane->StringGrid;
    int Row = -1;
    for (int R = 0; R < G->rowCount(); ++R)
      if (G->item(R, 0) != nullptr && G->item(R, 0)->text() == "l") Row = R;
    ASSERT_GE(Row, 0);
    G->scrollToItem(G->item(Row, 1));
    QApplication::processEvents();
    const QPoint At = G->visualItemRect(G->item(Row, 1)).center();
    ClickAt(G->viewport(), At);
    bool Answered = false;
    AnswerModals([&](QWidget* D) {
      auto* E = qobject_cast<TIdenEditForm*>(D);
      if (E == nullptr || Answered) return;
      Answered = true;
      E->EditExpr->setFocus();
      QTest::keyClick(E->EditExpr, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(E->EditExpr, Value);
      QTest::mouseClick(E->Button1, Qt::LeftButton);
    });
    ClickAt(G->viewport(), At, true);
    Answer->stop();
    QApplication::processEvents();
    ASSERT_TRUE(Answered);
    G->window()->activateWindow();
    QApplication::setActiveWindow(G->window());
    G->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), G);
  };
  const std::vector<TCase> Cases = {
      {"identifier grid",
       [&] {
         Window->IdentifierDock->show();
         QApplication::processEvents();
         IdentifierValue("1.75");
       },
       "cnst=(l, 1.75"},
      {"identifier grid in its own window",
       [&] {
         Window->IdentifierDock->show();
         QApplication::processEvents();
         ClickAt(Window->IdentifierPane->btnSeparateWindow,
                 Window->IdentifierPane->btnSeparateWindow->rect().center());
         ASSERT_FALSE(Window->IdentifierWindow.isNull());
         ASSERT_TRUE(Window->IdentifierWindow->isVisible());
         IdentifierValue("2.25");
         ASSERT_EQ(QApplication::activeWindow(), Window->IdentifierWindow.data());
       },
       "cnst=(l, 2.25"},
      {"expression field",
       [&] {
         ClickNode(3, 0);
         auto* B = dynamic_cast<TBodyForm*>(Window->PageForm());
         ASSERT_NE(B, nullptr);
         QLineEdit* Field = B->BodyDataForm->edMass;
         ClickAt(Field, Field->rect().center());
         // The click's focus, as the window system gives it to the field.
         Field->setFocus(Qt::MouseFocusReason);
         ASSERT_EQ(QApplication::focusWidget(), Field);
         QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(Field, "2.5*m");
       },
       "m=2.5*m"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Open(CopyExample("pendulum", std::string("save_") + std::to_string(&C - Cases.data()))))
      GTEST_SKIP() << "no GL context";
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
    C.Edit();
    if (HasFatalFailure()) return;
    QWidget* Focus = QApplication::focusWidget();
    ASSERT_NE(Focus, nullptr);
    QTest::keyClick(Focus, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    const std::string Text = ReadText(fs::path(Model->GetPath()) / "input.dat");
    EXPECT_NE(Text.find(C.Saved), std::string::npos) << Text.substr(0, 400);
    EXPECT_FALSE(Model->IsChanged);
    Main->CloseModel(Model, true);
  }
}

}  // namespace
