// The first minutes of a new user in VxInput, through the main window, the
// model window and its editing view as the program shows them (offscreen
// windows on a virtual display): where a new model window goes, the
// examples opening with their bodies and grid in view, the undo of a body
// drag, the status line after an insertion, the check page after Save As,
// the window list and the About box on the screen, and the compilers that
// the options show.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/ui/About.h"
#include "apps/common/ui/WindowListForm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/FinFrm.h"
#include "input/forms/ui/ObjPFrm.h"
#include "input/forms/ui/SubsFrm.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/ui/InpOptionsForm.h"
#include "input/model_ext/ui/PathEdit.h"
#include "input/shell/ui/SvAsDlg.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/Body.h"
#include "model/ElementaryTransforms.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class TNewUserTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete Answer;
    TMainWindowFixture::TearDown();
  }
  // The model window and view of Model; false without a GL context.
  bool Take(TVXSimpleObject* M) {
    Model = M;
    Window = M ? Main->WindowOf(M) : nullptr;
    View = Window ? dynamic_cast<TInpAnimationWindow*>(Window->View) : nullptr;
    if (View == nullptr || View->PaintBox == nullptr) return false;
    View->PaintBox->setFixedSize(400, 400);
    QApplication::processEvents();
    return View->PaintBox->context() || (View->Grab(), View->PaintBox->context());
  }
  void Send(QEvent::Type Type, int X, int Y, Qt::MouseButtons Held) {
    SendMouse(View->PaintBox, Type, X, Y, Held);
  }
  void Move(int X, int Y) { Send(QEvent::MouseMove, X, Y, Qt::NoButton); }
  void Click(int X, int Y) {
    Move(X, Y);
    Send(QEvent::MouseButtonPress, X, Y, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, X, Y, Qt::NoButton);
  }
  void Drag(int X0, int Y0, int X1, int Y1) {
    Move(X0, Y0);
    Send(QEvent::MouseButtonPress, X0, Y0, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) {
      Send(QEvent::MouseMove, X0 + (X1 - X0) * i / 8, Y0 + (Y1 - Y0) * i / 8, Qt::LeftButton);
      // The event loop runs between the moves of a hand.
      QApplication::processEvents();
    }
    Send(QEvent::MouseButtonRelease, X1, Y1, Qt::NoButton);
  }
  // Turns the camera of a new model's view (the grid plane X-Y, edge-on at
  // first, is then seen from above) by dragging empty space downwards.
  void TurnCamera() { Drag(20, 20, 20, 80); }
  QPoint Pixel(const TVector3& At) const {
    int32_t X = -1, Y = -1;
    View->ModelToScreen(At, X, Y);
    return {X, Y};
  }
  // A body of the palette's page of bodies put at a point of the grid.
  void InsertBody(int Tag, const TVector3& At) {
    Main->PalettePages[TMainForm::palBodies].Buttons[size_t(Tag)]->click();
    QApplication::processEvents();
    const QPoint P = Pixel(At);
    Click(P.x(), P.y());
    QApplication::processEvents();
  }
  // Answers the next modal window when it is up.
  void AnswerModal(std::function<void(QDialog*)> Act) {
    delete Answer;  // the last one's dialog may never have come
    Answer = new QTimer;
    QObject::connect(Answer, &QTimer::timeout, [this, Act] {
      auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (D == nullptr) return;
      Answer->stop();
      Act(D);
      if (D->isVisible()) D->reject();
    });
    Answer->start(5);
  }
  // Save As into Folder through the dialog.
  void SaveAsInto(const fs::path& Folder) {
    AnswerModal([Folder](QDialog* D) {
      if (auto* S = qobject_cast<TSaveAsForm*>(D)) {
        S->DirectoryEdit1->setText(QString::fromStdString(Folder.string()));
        S->Button1Click();
      }
    });
    QueueSilentAnswer(mrYes);  // the new folder is made
    Main->miSaveAs->trigger();
    TakeSilentMessages();
  }
  TBody* BodyNamed(const std::string& Name) const {
    for (int32_t i = 0; i < Model->Bodies.Count(); ++i)
      if (Model->Bodies.Element(i)->GetName() == Name)
        return static_cast<TBody*>(Model->Bodies.Element(i));
    return nullptr;
  }

  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
  TInpAnimationWindow* View = nullptr;
  QPointer<QTimer> Answer;
};

// A new model's window fills the screen below the band, wherever the band
// stands, and never covers its menus and palettes.
TEST_F(TNewUserTest, ANewModelWindowFillsTheScreenBelowTheBand) {
  const QRect Screen = Main->screen()->availableGeometry();
  for (int BandTop : {Screen.y() + 300, Screen.bottom() - 200}) {
    SCOPED_TRACE(BandTop);
    Main->move(Screen.x() + 40, BandTop);
    QApplication::processEvents();
    Main->miNew->trigger();
    QApplication::processEvents();
    auto* W = Main->WindowOf(Main->GetCurrentModel());
    ASSERT_NE(W, nullptr);
    const QRect Band = Main->frameGeometry(), Frame = W->frameGeometry();
    EXPECT_FALSE(Frame.intersects(Band)) << Frame.y() << " " << Band.bottom();
    EXPECT_GT(Frame.top(), Band.bottom());
    EXPECT_LE(Frame.bottom(), Screen.bottom());
    EXPECT_EQ(Frame.left(), Screen.left());
    EXPECT_EQ(Frame.width(), Screen.width());
    EXPECT_GE(Frame.height(), W->minimumHeight());
  }
}

// Every example opens with its bodies in the view and the grid plane seen
// at an angle: a body template clicked at the middle of the view lands on
// the grid there.
TEST_F(TNewUserTest, EveryExampleOpensWithItsBodiesInViewAndTheGridUnderAClick) {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples"))
    if (fs::is_regular_file(E.path() / "input.dat")) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  ASSERT_GE(Names.size(), 20u);
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    if (!Take(OpenFolder(CopyExample(Name)))) GTEST_SKIP() << "no GL context";
    std::vector<TBody*> All;
    for (int32_t i = 0; i < Model->AllBodies.Count(); ++i)
      if (auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(Model->AllBodies.Get(i))))
        All.push_back(B);
    ASSERT_FALSE(All.empty());
    const QRect Box = View->PaintBox->rect();
    for (TBody* B : All) {
      const QPoint P = Pixel(B->Position);
      EXPECT_TRUE(Box.contains(P)) << B->GetName() << " at " << P.x() << ", " << P.y();
    }
    const int32_t Before = Model->Bodies.Count();
    Main->PalettePages[TMainForm::palBodies].Buttons[1]->click();
    QApplication::processEvents();
    Click(200, 200);
    QApplication::processEvents();
    EXPECT_EQ(Model->Bodies.Count(), Before + 1) << "the click did not reach the grid";
    Main->PaletteCancelClick();
    Model->IsChanged = false;
    Window->close();
    QApplication::processEvents();
  }
}

// Undo of a body drag sticks: the body's own joint takes the place back, so
// switching the view twice and saving keep it; Ctrl+Z works from anywhere
// in the model window (here the element tree).
TEST_F(TNewUserTest, UndoOfABodyDragSticksAndCtrlZWorksFromTheTree) {
  Main->miNew->trigger();
  QApplication::processEvents();
  if (!Take(Main->GetCurrentModel())) GTEST_SKIP() << "no GL context";
  TurnCamera();
  InsertBody(1, {0, 1, 0});
  InsertBody(1, {0, 2, 0});
  const std::string Second = Main->DefaultBodyNames[0] + "2";
  TBody* B = BodyNamed(Second);
  ASSERT_NE(B, nullptr);
  EXPECT_NEAR(B->Position.y, 2, 1e-9);
  // Its page, through the tree; the object view; the drag.
  QTreeWidgetItem* Node = Window->CategoryNode(3)->child(1);
  Window->Tree->setCurrentItem(Node);
  QApplication::processEvents();
  if (!View->FullView) View->btnFull_Single->click();
  QApplication::processEvents();
  const QPoint P = Pixel(B->Position);
  Drag(P.x(), P.y(), P.x() + 60, P.y() + 40);
  QApplication::processEvents();
  ASSERT_EQ(View->UndoList.size(), 1u);
  const TVector3 Dragged = B->Position;
  ASSERT_GT(std::fabs(Dragged.x) + std::fabs(Dragged.y - 2), 0.1);
  Click(380, 20);  // the view, in empty space
  // Ctrl+Z with the focus in the tree.
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
  QApplication::processEvents();
  if (QApplication::activeWindow() != Window) GTEST_SKIP() << "no active window on this platform";
  Window->Tree->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(Window->Tree->hasFocus());
  KeyPress::Press(Window, Qt::Key_Z, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(View->UndoList.empty());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(B->Position[k], k == 1 ? 2 : 0, 1e-9) << k;
  // The view switched twice places the bodies from their joints again.
  View->btnFull_Single->click();
  View->btnFull_Single->click();
  Model->UpdateJointTransforms(nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(B->Position[k], k == 1 ? 2 : 0, 1e-9) << k;
  // And the saved file has the body where it was before the drag.
  const fs::path Folder = Dir / "models" / "undone";
  SaveAsInto(Folder);
  TVXSimpleObject Saved(nullptr);
  ASSERT_TRUE(Saved.Load(Folder));
  Saved.UpdateLists(true);
  Saved.UpdateJointTransforms(nullptr);
  TBody* S = nullptr;
  for (int32_t i = 0; i < Saved.Bodies.Count(); ++i)
    if (Saved.Bodies.Element(i)->GetName() == Second)
      S = static_cast<TBody*>(Saved.Bodies.Element(i));
  ASSERT_NE(S, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(S->Position[k], k == 1 ? 2 : 0, 1e-9) << k;
}

// An undo after a save makes the model differ from its file again: the
// model is marked changed, so Ctrl+S writes the body back where it was
// before the drag. Each way the user undoes: the key, and where the focus
// is when it is pressed.
struct TUndoKey {
  const char* Name;
  bool InTree;  // the focus in the element tree, else in the view
  int Key;
  Qt::KeyboardModifiers Mods;
};

TEST_F(TNewUserTest, AnUndoAfterASaveMarksTheModelChangedAndTheNextSaveWritesIt) {
  const TUndoKey Keys[] = {
      {"Ctrl+Z in the view", false, Qt::Key_Z, Qt::ControlModifier},
      {"Ctrl+Z in the tree", true, Qt::Key_Z, Qt::ControlModifier},
      {"Alt+Backspace in the tree", true, Qt::Key_Backspace, Qt::AltModifier},
  };
  int Row = 0;
  for (const TUndoKey& K : Keys) {
    SCOPED_TRACE(K.Name);
    Main->miNew->trigger();
    QApplication::processEvents();
    if (!Take(Main->GetCurrentModel())) GTEST_SKIP() << "no GL context";
    TurnCamera();
    InsertBody(1, {0, 1, 0});
    const std::string Name = Main->DefaultBodyNames[0] + "1";
    TBody* B = BodyNamed(Name);
    ASSERT_NE(B, nullptr);
    const fs::path Folder = Dir / "models" / ("undo" + std::to_string(Row++));
    SaveAsInto(Folder);
    ASSERT_FALSE(Model->IsChanged);
    if (!View->FullView) View->btnFull_Single->click();
    QApplication::processEvents();
    const QPoint P = Pixel(B->Position);
    Drag(P.x(), P.y(), P.x() + 60, P.y() + 40);
    QApplication::processEvents();
    ASSERT_EQ(View->UndoList.size(), 1u);
    ASSERT_GT(std::fabs(B->Position.x) + std::fabs(B->Position.y - 1), 0.1);
    // Saved with the body moved.
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
    if (QApplication::activeWindow() != Window) GTEST_SKIP() << "no active window on this platform";
    KeyPress::Press(Window, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_FALSE(Model->IsChanged);
    // The undo.
    if (K.InTree)
      Window->Tree->setFocus(Qt::MouseFocusReason);
    else
      View->PaintBox->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    KeyPress::Press(Window, K.Key, K.Mods);
    QApplication::processEvents();
    ASSERT_TRUE(View->UndoList.empty());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(B->Position[k], k == 1 ? 1 : 0, 1e-9) << k;
    EXPECT_TRUE(Model->IsChanged);
    KeyPress::Press(Window, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(Model->IsChanged);
    TVXSimpleObject Saved(nullptr);
    ASSERT_TRUE(Saved.Load(Folder));
    Saved.UpdateLists(true);
    Saved.UpdateJointTransforms(nullptr);
    TBody* S = nullptr;
    for (int32_t i = 0; i < Saved.Bodies.Count(); ++i)
      if (Saved.Bodies.Element(i)->GetName() == Name)
        S = static_cast<TBody*>(Saved.Bodies.Element(i));
    ASSERT_NE(S, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(S->Position[k], k == 1 ? 1 : 0, 1e-9) << k;
    Window->close();
    QApplication::processEvents();
  }
}

// Every joint's coordinate values of a model, by the joint's name.
using TJointValues = std::map<std::string, std::vector<double>>;
TJointValues JointValues(TVXSimpleObject& M) {
  TJointValues R;
  for (int32_t i = 0; i < M.Joints.Count(); ++i)
    if (auto* J = dynamic_cast<TJoint*>(M.Joints.Element(i)))
      if (TGeneralizedJoint* G = J->Chain()) {
        std::vector<double>& V = R[J->GetName()];
        for (int32_t k = 0; k < G->Count(); ++k)
          if (TETGeneral* E = G->Item(k)->General()) V.push_back(E->Coord0);
      }
  return R;
}

std::string Text(const TJointValues& V) {
  std::ostringstream S;
  for (const auto& [Name, Values] : V) {
    S << Name << ":";
    for (double X : Values) S << " " << X;
    S << "; ";
  }
  return S.str();
}

void ExpectSame(const TJointValues& Got, const TJointValues& Want) {
  bool Same = Got.size() == Want.size();
  for (const auto& [Name, Values] : Want) {
    const auto It = Got.find(Name);
    Same = Same && It != Got.end() && It->second.size() == Values.size();
    for (size_t k = 0; Same && k < Values.size(); ++k)
      Same = std::fabs(It->second[k] - Values[k]) <= 1e-9 * (1 + std::fabs(Values[k]));
  }
  EXPECT_TRUE(Same) << "got  " << Text(Got) << "\nwant " << Text(Want);
}

// A structural edit made in the model window between a drag in the view and
// Ctrl+Z: the tree's category of the element, its index there (-1: the
// page alone), what is done, and whether the bodies and joints stay as they
// were, so that the drag is still undone.
struct TStructuralEdit {
  const char* Name;
  int32_t Category;
  int32_t Index;
  enum { Delete, Add, Copy, NextType } Act;
  bool DragUndone;
};

// The undo of a drag never writes a coordinate into another joint than the
// one it was taken from: once bodies, joints, their chains or the sub-models
// have changed, Ctrl+Z writes nothing (the list was emptied); an edit that
// leaves them (a force, a graphic object) keeps the drag's undo. The saved
// file holds what the window shows. After the edit a new drag is undone
// again exactly. (There is no redo command in the model window.)
TEST_F(TNewUserTest, UndoAfterAStructuralEditNeverWritesIntoAnotherJoint) {
  const TStructuralEdit Edits[] = {
      {"delete joint hinge1", 4, 0, TStructuralEdit::Delete, false},
      {"delete body link1", 3, 0, TStructuralEdit::Delete, false},
      {"add body", 3, -1, TStructuralEdit::Add, false},
      {"add joint", 4, -1, TStructuralEdit::Add, false},
      {"copy joint hinge2", 4, 1, TStructuralEdit::Copy, false},
      {"type of joint hinge2", 4, 1, TStructuralEdit::NextType, false},
      {"add force", 5, -1, TStructuralEdit::Add, true},
      {"add graphic object", 2, -1, TStructuralEdit::Add, true},
  };
  int Row = 0;
  for (const TStructuralEdit& E : Edits) {
    SCOPED_TRACE(E.Name);
    const fs::path Folder = CopyExample("double_pendulum", "dp" + std::to_string(++Row));
    if (!Take(OpenFolder(Folder))) GTEST_SKIP() << "no GL context";
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QApplication::processEvents();
    if (QApplication::activeWindow() != Window) GTEST_SKIP() << "no active window";
    const TJointValues Original = JointValues(*Model);
    ASSERT_EQ(Text(Original), "hinge1: 30 0 -0; hinge2: -20 0 -0; ");
    // link2 dragged in the whole model's view: its chain turns.
    if (!View->FullView) View->btnFull_Single->click();
    QApplication::processEvents();
    TBody* Link2 = BodyNamed("link2");
    ASSERT_NE(Link2, nullptr);
    QPoint P = Pixel(Link2->Position);
    Drag(P.x(), P.y(), P.x() + 50, P.y() + 30);
    QApplication::processEvents();
    ASSERT_EQ(View->UndoList.size(), 1u);
    ASSERT_NE(Text(JointValues(*Model)), Text(Original));
    // The edit, with the mouse and keys in the tree and on the page.
    Window->Tree->expandAll();
    QTreeWidgetItem* Node = Window->CategoryNode(E.Category);
    ASSERT_NE(Node, nullptr);
    if (E.Index >= 0) Node = Node->child(E.Index);
    ASSERT_NE(Node, nullptr);
    Window->Tree->scrollToItem(Node);
    const QPoint At = Window->Tree->visualItemRect(Node).center();
    SendMouse(Window->Tree->viewport(), QEvent::MouseButtonPress, At.x(), At.y(), Qt::LeftButton);
    SendMouse(Window->Tree->viewport(), QEvent::MouseButtonRelease, At.x(), At.y(), Qt::NoButton);
    QApplication::processEvents();
    ASSERT_EQ(Window->CurrentPage, E.Category);
    TDataListForm* Page = Window->ListPage();
    ASSERT_NE(Page, nullptr);
    const auto Press = [this](QWidget* W) {
      const QPoint C = W->rect().center();
      SendMouse(W, QEvent::MouseButtonPress, C.x(), C.y(), Qt::LeftButton);
      SendMouse(W, QEvent::MouseButtonRelease, C.x(), C.y(), Qt::NoButton);
      QApplication::processEvents();
    };
    const int32_t Count = Page->Elements ? Page->Elements->Count() : -1;
    SetSilentAnswer(mrYes);  // the deletion or the type change is confirmed
    switch (E.Act) {
      case TStructuralEdit::Delete:
        Window->Tree->setFocus(Qt::MouseFocusReason);
        KeyPress::Press(Window, Qt::Key_Delete);
        break;
      case TStructuralEdit::Add:
        Press(Page->btnAdd);
        break;
      case TStructuralEdit::Copy:
        Press(Page->btnCopy);
        break;
      case TStructuralEdit::NextType: {
        auto* F = dynamic_cast<TTwoBodyForm*>(Page);
        ASSERT_NE(F, nullptr);
        const int Before = F->cbElementType->currentIndex();
        F->cbElementType->setFocus(Qt::TabFocusReason);
        KeyPress::Press(Window, Qt::Key_Down);
        ASSERT_NE(F->cbElementType->currentIndex(), Before);
        break;
      }
    }
    QApplication::processEvents();
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
    if (E.Act != TStructuralEdit::NextType) {
      ASSERT_NE(Page->Elements->Count(), Count) << "the edit did not happen";
    }
    const TJointValues Edited = JointValues(*Model);
    // Ctrl+Z from the tree.
    Window->Tree->setFocus(Qt::MouseFocusReason);
    KeyPress::Press(Window, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    TJointValues Want = Edited;
    if (E.DragUndone)
      for (const auto& [Name, Values] : Original) Want[Name] = Values;
    ExpectSame(JointValues(*Model), Want);
    EXPECT_TRUE(View->UndoList.empty());
    // Saved and read back.
    Main->miSave->trigger();
    QApplication::processEvents();
    TakeSilentMessages();
    {
      TVXSimpleObject Saved(nullptr);
      ASSERT_TRUE(Saved.Load(Folder));
      Saved.UpdateLists(true);
      ExpectSame(JointValues(Saved), Want);
    }
    // A drag on the new structure is undone exactly.
    if (!View->FullView) View->btnFull_Single->click();
    QApplication::processEvents();
    Model->UpdateJointTransforms(nullptr);
    if (TBody* B = BodyNamed("link2")) {
      const TJointValues Before = JointValues(*Model);
      P = Pixel(B->Position);
      Drag(P.x(), P.y(), P.x() - 40, P.y() + 40);
      QApplication::processEvents();
      if (View->UndoList.size() == 1u) {
        Window->Tree->setFocus(Qt::MouseFocusReason);
        KeyPress::Press(Window, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        ExpectSame(JointValues(*Model), Before);
      }
    }
    Model->IsChanged = false;
    Main->CloseModel(Model, true);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TakeSilentMessages();
  }
}

// After an insertion the status line no longer asks for the click; the
// check page shows the model's new name after Save As; the window list and
// the About box lie on the screen with their texts whole.
TEST_F(TNewUserTest, PromptsCheckPageWindowListAndAboutFollowWhatTheUserDid) {
  Main->miNew->trigger();
  QApplication::processEvents();
  if (!Take(Main->GetCurrentModel())) GTEST_SKIP() << "no GL context";
  TurnCamera();
  Main->PalettePages[TMainForm::palBodies].Buttons[1]->click();
  QApplication::processEvents();
  const QPoint P = Pixel({0, 1, 0});
  Move(P.x(), P.y());
  EXPECT_EQ(View->StatusPanel0->text().toStdString(), LoadString(30008));
  Click(P.x(), P.y());
  QApplication::processEvents();
  EXPECT_FALSE(View->InsertMode);
  Move(390, 390);  // empty space
  EXPECT_TRUE(View->StatusPanel0->text().isEmpty()) << View->StatusPanel0->text().toStdString();

  // The check page, shown, follows Save As.
  KeyPress::Press(Window, Qt::Key_F7);
  QApplication::processEvents();
  ASSERT_EQ(Window->CurrentPage, 12);
  auto* Check = dynamic_cast<TProtocolForm*>(Window->PageForm());
  ASSERT_NE(Check, nullptr);
  const std::string OldName = Model->GetName();
  EXPECT_NE(Check->RichEdit->toPlainText().toStdString().find(OldName), std::string::npos);
  SaveAsInto(Dir / "models" / "renamed");
  ASSERT_EQ(Model->GetName(), "renamed");
  const std::string Shown = Check->RichEdit->toPlainText().toStdString();
  EXPECT_NE(Shown.find("renamed"), std::string::npos) << Shown;
  EXPECT_EQ(Shown.find(OldName), std::string::npos) << Shown;

  // The window list: on the screen, title bar included, listing the model
  // window.
  const QRect Screen = Main->screen()->availableGeometry();
  Main->move(Screen.x(), Screen.y());
  QApplication::processEvents();
  KeyPress::Press(Window, Qt::Key_0, Qt::AltModifier);
  QApplication::processEvents();
  ASSERT_NE(Main->WindowListForm, nullptr);
  EXPECT_TRUE(Screen.contains(Main->WindowListForm->frameGeometry()))
      << Main->WindowListForm->frameGeometry().y();
  QStringList Items;
  for (int i = 0; i < Main->WindowListForm->ListView->topLevelItemCount(); ++i)
    Items << Main->WindowListForm->ListView->topLevelItem(i)->text(0);
  EXPECT_TRUE(Items.contains(Window->windowTitle())) << Items.join(" | ").toStdString();
  EXPECT_TRUE(Main->WindowListForm->ListView->isVisible());

  // The About box: every line of its text in view.
  AnswerModal([](QDialog* D) {
    auto* A = qobject_cast<TFormAbout*>(D);
    ASSERT_NE(A, nullptr);
    const QRect Label = A->LabelCaption->geometry();
    EXPECT_GE(Label.width(), A->LabelCaption->sizeHint().width());
    EXPECT_GE(Label.height(), A->LabelCaption->sizeHint().height());
    EXPECT_TRUE(A->LabelCaption->parentWidget()->rect().contains(Label));
    EXPECT_TRUE(A->LabelCaption->isVisible());
  });
  Main->miAbout->trigger();
}

// The default names of the palettes: button n takes item n - 1 of the
// language table's names ("цилиндр1", "шар1", "пружина1" for the spring's
// "Пружина"): a model of a cylinder and a ball joined by the palette's spring,
// built with the mouse and saved, is built by g++ and runs in vxsimul.
TEST_F(TNewUserTest, AModelWithThePalettesDefaultNamesBuildsAndRuns) {
  Main->miNew->trigger();
  QApplication::processEvents();
  if (!Take(Main->GetCurrentModel())) GTEST_SKIP() << "no GL context";
  TurnCamera();
  InsertBody(2, {0, 0, 0});
  InsertBody(1, {0, 1, 0});
  const std::string Cylinder = "цилиндр1", Ball = "шар1";
  TBody* A = BodyNamed(Cylinder);
  TBody* B = BodyNamed(Ball);
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  // The spring: its button, then the two bodies.
  Main->PalettePages[TMainForm::palForces].Buttons[2]->click();
  QApplication::processEvents();
  for (TBody* E : {A, B}) {
    const QPoint P = Pixel(E->Position);
    Click(P.x(), P.y());
    QApplication::processEvents();
  }
  ASSERT_EQ(Model->BFrcs.Count(), 1);
  const std::string Spring = "пружина1";
  EXPECT_EQ(Model->BFrcs.Element(0)->GetName(), Spring);
  const fs::path Folder = Dir / "models" / "first";
  SaveAsInto(Folder);
  const std::string Text = ReadText(Folder / "input.dat");
  for (const std::string& N : {Cylinder, Ball, Spring})
    EXPECT_NE(Text.find("name=\"" + N + "\""), std::string::npos) << N;
  const TProcessResult In = RunModelInput(Folder, {"/G", "/C", "/L1"});
  ASSERT_TRUE(In.Ok() && fs::exists(Folder / "VxTask.so")) << ReadText(Folder.string() + ".in.log");
  const auto Frames = RecordingFrames(
      RunBatchRecording(Folder, "tout = 1; step = 0.01; error = 1e-6; method = bdf;\n"), 101);
  ASSERT_EQ(Frames.size(), 101u);
  EXPECT_GE(Frames[100][0], 1.0f);
}

// Every button of the palettes' body and force pages, clicked and placed
// with the mouse: button n names its element after item n - 1 of the
// language table's names; a placed body is the model window's current
// element; a force's page shows, in its graphic-object box, the picture
// the force came with.
TEST_F(TNewUserTest, EveryPaletteButtonNamesItsElementAndShowsIt) {
  Main->miNew->trigger();
  QApplication::processEvents();
  if (!Take(Main->GetCurrentModel())) GTEST_SKIP() << "no GL context";
  TurnCamera();
  const char* const Bodies[] = {"шар", "цилиндр", "куб", "тор", "диск", "маятник", "кольцо"};
  for (int Tag = 1; Tag <= 7; ++Tag) {
    const std::string Name = std::string(Bodies[Tag - 1]) + "1";
    SCOPED_TRACE(Name);
    InsertBody(Tag, {0, 0.5 * Tag - 2, 0});
    TBody* B = BodyNamed(Name);
    ASSERT_NE(B, nullptr);
    QTreeWidgetItem* Current = Window->Tree->currentItem();
    ASSERT_NE(Current, nullptr);
    EXPECT_EQ(Current->text(0).toStdString(), Name);
    TDataListForm* L = Window->ListPage();
    EXPECT_TRUE(L != nullptr && L->CurrentData == B);
  }
  TBody* A = BodyNamed("шар1");
  TBody* C = BodyNamed("кольцо1");
  ASSERT_TRUE(A != nullptr && C != nullptr);
  const char* const Forces[] = {"пружина",      "нелинейная пружина", "демпфер",
                                "сухое трение", "нелинейный демпфер", "упругий демпфер"};
  for (int Tag = 2; Tag <= 7; ++Tag) {
    const std::string Name = std::string(Forces[Tag - 2]) + "1";
    SCOPED_TRACE(Name);
    const int32_t Before = Model->BFrcs.Count();
    Main->PalettePages[TMainForm::palForces].Buttons[size_t(Tag)]->click();
    QApplication::processEvents();
    for (TBody* E : {A, C}) {
      const QPoint P = Pixel(E->Position);
      Click(P.x(), P.y());
      QApplication::processEvents();
    }
    ASSERT_EQ(Model->BFrcs.Count(), Before + 1);
    auto* F = dynamic_cast<TBiLinkElement*>(Model->BFrcs.Element(Before));
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->GetName(), Name);
    ASSERT_GE(F->GraphicIndex, 0);
    ASSERT_LT(F->GraphicIndex, Model->GraphicObjects.Count());
    // Its page, by a click on its node.
    QTreeWidgetItem* N = Window->CategoryNode(5);
    ASSERT_NE(N, nullptr);
    N->setExpanded(true);
    QTreeWidgetItem* Node = nullptr;
    for (int i = 0; i < N->childCount(); ++i)
      if (N->child(i)->text(0).toStdString() == Name) Node = N->child(i);
    ASSERT_NE(Node, nullptr);
    Window->Tree->scrollToItem(Node);
    QApplication::processEvents();
    QTest::mouseClick(Window->Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Window->Tree->visualItemRect(Node).center());
    QApplication::processEvents();
    auto* Page = dynamic_cast<TTwoBodyForm*>(Window->ListPage());
    ASSERT_NE(Page, nullptr);
    ASSERT_EQ(Page->Link(), F);
    EXPECT_EQ(Page->cbElementGO->currentText().toStdString(),
              Model->GraphicObjects.Object(F->GraphicIndex)->GetName());
  }
  Model->IsChanged = false;
}

// An insertion ended by Esc on the check page gives the view back as the
// page had it: a click on a body then selects that body, as before the
// palette's button was clicked.
TEST_F(TNewUserTest, AfterEscEndsAnInsertionOnTheCheckPageAClickSelectsABody) {
  Main->miNew->trigger();
  QApplication::processEvents();
  if (!Take(Main->GetCurrentModel())) GTEST_SKIP() << "no GL context";
  TurnCamera();
  InsertBody(1, {0, 1, 0});
  InsertBody(2, {0, -1, 0});
  TBody* B = BodyNamed("шар1");
  ASSERT_NE(B, nullptr);
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
  QApplication::processEvents();
  if (QApplication::activeWindow() != Window) GTEST_SKIP() << "no active window on this platform";
  KeyPress::Press(Window, Qt::Key_F7);
  QApplication::processEvents();
  ASSERT_EQ(Window->CurrentPage, 12);
  if (!View->FullView) View->btnFull_Single->click();
  QApplication::processEvents();
  Main->PalettePages[TMainForm::palForces].Buttons[2]->click();
  QApplication::processEvents();
  Window->Tree->setFocus(Qt::MouseFocusReason);
  KeyPress::Press(Window, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(View->InsertMode);
  EXPECT_TRUE(View->FullView);
  const QPoint P = Pixel(B->Position);
  Click(P.x(), P.y());
  QApplication::processEvents();
  EXPECT_EQ(Window->CurrentPage, 3);
  TDataListForm* L = Window->ListPage();
  EXPECT_TRUE(L != nullptr && L->CurrentData == B);
  Model->IsChanged = false;
}

// The program's caption before any model is its own; a new model, the
// save dialog of its first save and the open dialog start in the user's
// home folder while the last model folder is still the installation's.
TEST_F(TNewUserTest, TheCaptionBeforeAModelAndTheUsersFolderForANewModel) {
  EXPECT_EQ(Main->windowTitle().toStdString(), "VX - описание моделей");
  const char* Home = std::getenv("HOME");
  const std::string SavedHome = Home ? Home : "";
  const fs::path Mine = Dir / "home";
  fs::create_directories(Mine);
  setenv("HOME", Mine.c_str(), 1);
  TInputOptions Options;
  struct TPut {
    TInputOptions* Saved = InputOptions;
    ~TPut() { InputOptions = Saved; }
  } Put;
  InputOptions = &Options;
  Options.LastInpObjectPathes = InstallRoot;
  Main->miNew->trigger();
  QApplication::processEvents();
  TVXSimpleObject* M = Main->GetCurrentModel();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Dir, Mine.string());
  std::string Proposed;
  AnswerModal([&](QDialog* D) {
    if (auto* S = qobject_cast<TSaveAsForm*>(D)) Proposed = S->DirectoryEdit1->text().toStdString();
  });
  Main->miSaveAs->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Proposed.rfind(Mine.string() + "/", 0), 0u) << Proposed;
  EXPECT_EQ(UserModelsFolder(), Mine.string());
  // A last model folder of the user's own is kept.
  Options.LastInpObjectPathes = Dir.string();
  EXPECT_EQ(UserModelsFolder(), Dir.string());
  if (Home)
    setenv("HOME", SavedHome.c_str(), 1);
  else
    unsetenv("HOME");
  M->IsChanged = false;
}

// The options show the compilers this system builds with, as found on
// PATH; the compiler check before a build takes them.
TEST_F(TNewUserTest, TheOptionsShowTheCompilersFoundOnPathAndTheCheckTakesThem) {
  // Where the shell would find each program.
  auto OnPath = [](const std::string& Program) {
    std::stringstream Path(std::getenv("PATH") ? std::getenv("PATH") : "");
    std::string Folder;
    while (std::getline(Path, Folder, ':'))
      if (!Folder.empty() && fs::exists(fs::path(Folder) / Program))
        return (fs::path(Folder) / Program).string();
    return std::string();
  };
  const std::string Fpc = OnPath("fpc"), Gpp = OnPath("g++");
  ASSERT_FALSE(Gpp.empty());
  StartInputOptions();
  InputOptions->DCCPath.clear();
  InputOptions->VisualCLPath.clear();
  std::string Texts;
  AnswerModal([&](QDialog* D) {
    auto* O = qobject_cast<TInpOptionsForm*>(D);
    ASSERT_NE(O, nullptr);
    EXPECT_EQ(O->PageControl1->currentIndex(), 0);
    EXPECT_EQ(O->PageControl2->currentWidget(), O->tsDelphi);
    // The texts of the pages a user can turn to.
    auto Shown = [](QWidget* W) {
      for (QWidget* P = W; P != nullptr; P = P->parentWidget())
        if (auto* T = qobject_cast<QTabWidget*>(
                P->parentWidget() ? P->parentWidget()->parentWidget() : nullptr))
          if (const int I = T->indexOf(P); I >= 0 && !T->isTabVisible(I)) return false;
      return true;
    };
    for (QWidget* W : O->findChildren<QWidget*>()) {
      if (!Shown(W)) continue;
      if (auto* L = qobject_cast<QLabel*>(W)) Texts += L->text().toStdString() + "\n";
      if (auto* G = qobject_cast<QGroupBox*>(W)) Texts += G->title().toStdString() + "\n";
      if (auto* B = qobject_cast<QAbstractButton*>(W)) Texts += B->text().toStdString() + "\n";
    }
    for (int i = 0; i < O->PageControl2->count(); ++i)
      if (O->PageControl2->isTabVisible(i))
        Texts += O->PageControl2->tabText(i).toStdString() + "\n";
    if (!Fpc.empty()) {
      EXPECT_EQ(O->feDCC32Path->placeholderText().toStdString(), Fpc);
    }
    EXPECT_EQ(O->feClPath->placeholderText().toStdString(), Gpp);
  });
  KeyPress::Press(Main.get(), Qt::Key_F10);
  for (const char* Windows : {"dcc32", "cl.exe", "bcc32", "Delphi", "Visual C", "Builder"})
    EXPECT_EQ(Texts.find(Windows), std::string::npos) << Windows << " in\n" << Texts;
  EXPECT_NE(Texts.find("fpc"), std::string::npos) << Texts;
  EXPECT_NE(Texts.find("g++"), std::string::npos) << Texts;
  // The check before a build: a stored Windows path does not matter while
  // the compiler is on PATH; without it on PATH the question names it.
  Take(OpenFolder(CopyExample("pendulum")));
  InputOptions->VisualCLPath = "C:\\Program Files\\VC\\bin\\cl.exe";
  Model->Language = 1;
  EXPECT_TRUE(Main->CheckCompiler(Model));
  const std::string OldPath = std::getenv("PATH");
  setenv("PATH", (Dir / "nothing").c_str(), 1);
  TakeSilentMessages();
  const bool Accepted = Main->CheckCompiler(Model);
  setenv("PATH", OldPath.c_str(), 1);
  EXPECT_FALSE(Accepted);
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("g++"), std::string::npos) << Boxes[0].Text;
  EndInputOptions();
}

}  // namespace

namespace {

// The last right click, made again when its menu did not stay shown.
QPointer<QWidget> RightClickedOn;
QPoint RightClickedAt;

// A press and release of the right button on the view at P.
void RightClick(QWidget* To, const QPoint& P) {
  RightClickedOn = To;
  RightClickedAt = P;
  const QPointF L(P), G = To->mapToGlobal(L);
  QMouseEvent Press(QEvent::MouseButtonPress, L, G, Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(To, &Press);
  QMouseEvent Release(QEvent::MouseButtonRelease, L, G, Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(To, &Release);
  QApplication::processEvents();
}

// Up to ten seconds of the clock, not of passes: a pass without events
// returns at once, and under load the menu shows late.
bool WaitShown(QWidget* W) {
  const QDeadlineTimer Deadline(10000);
  while (!W->isVisible() && !Deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return W->isVisible();
}

// The menu of the last right click shown. On a loaded display a window
// activated late closes a pop-up menu just shown; the click is then made
// again, up to twice. A menu that never shows still fails.
bool WaitMenuShown(QMenu* M) {
  for (int Again = 0; Again < 3; ++Again) {
    if (Again > 0 && RightClickedOn != nullptr) RightClick(RightClickedOn, RightClickedAt);
    if (WaitShown(M)) return true;
  }
  return false;
}

// The item of Menu whose sub-menu holds A; null when none does.
QAction* SubMenuOf(QMenu* Menu, QAction* A) {
  for (QAction* X : Menu->actions())
    if (X->menu() != nullptr && X->menu()->actions().contains(A)) return X;
  return nullptr;
}

// The item A of the view's menu chosen with the mouse: a click on the
// sub-menu's item (Sub) first when A is in one.
bool ChooseInViewMenu(TInpAnimationWindow* V, QAction* Sub, QAction* A) {
  QMenu* M = V->PopupMenu;
  if (!WaitMenuShown(M)) {
    ADD_FAILURE() << "the menu is not shown";
    return false;
  }
  if (Sub != nullptr) {
    // The click makes the item current; the right arrow opens its menu
    // (the test display's pointer does not stay over the menu, where a
    // click alone would open it after a delay).
    QTest::mouseClick(M, Qt::LeftButton, {}, M->actionGeometry(Sub).center());
    if (M->activeAction() != Sub) {
      ADD_FAILURE() << "the sub-menu's item is not current";
      return false;
    }
    if (Sub->menu() != nullptr && !Sub->menu()->isVisible()) QTest::keyClick(M, Qt::Key_Right);
    M = Sub->menu();
    if (M == nullptr || !WaitShown(M)) {
      ADD_FAILURE() << "the sub-menu is not shown";
      return false;
    }
  }
  if (!A->isVisible() || M->actionGeometry(A).isEmpty()) return false;
  QTest::mouseClick(M, Qt::LeftButton, {}, M->actionGeometry(A).center());
  QApplication::processEvents();
  return true;
}

}  // namespace

// Every item of the editing view's menu, opened by a right click on the
// live view and chosen with the mouse: the icon switches turn their flag
// and check mark over and back, "Режим" switches the view and its button,
// "Перенос тела мышью" switches body drags and the parameters page's box,
// "Фиксировать " fixes the graphic element under the click, and
// "Топология" is offered over a body only. Then the view's own mouse and
// keys: the status line over a body, a click on each axis choosing the
// grid plane across it, and Delete after a click on a body deleting it.
TEST_F(TNewUserTest, EveryItemOfTheViewsMenuAndItsMouseAndKeysActOnTheView) {
  Main->miNew->trigger();
  QApplication::processEvents();
  if (!Take(Main->GetCurrentModel())) GTEST_SKIP() << "no GL context";
  TurnCamera();
  InsertBody(1, {0, 1, 0});
  TBody* B = BodyNamed(Main->DefaultBodyNames[0] + "1");
  ASSERT_NE(B, nullptr);
  if (!View->FullView) View->btnFull_Single->click();
  QApplication::processEvents();
  const QPoint Empty(380, 20);

  struct TIconRow {
    const char* Text;
    QAction* TInpAnimationWindow::*Item;
    bool TInpAnimationWindow::*Flag;
  };
  const TIconRow Icons[] = {
      {"Шарниры", &TInpAnimationWindow::N13, &TInpAnimationWindow::ShowJoints},
      {"Общие силы", &TInpAnimationWindow::N14, &TInpAnimationWindow::ShowGeneralForces},
      {"Линейные силы", &TInpAnimationWindow::N15, &TInpAnimationWindow::ShowLinearForces},
      {"Точки связи", &TInpAnimationWindow::miConnectionPoints,
       &TInpAnimationWindow::ShowConnectionPoints},
      {"Специальные силы", &TInpAnimationWindow::miShowSFrc,
       &TInpAnimationWindow::ShowSpecialForces},
      {"Центры масс", &TInpAnimationWindow::miShowCenterMass,
       &TInpAnimationWindow::ShowCentresOfMass},
  };
  for (const TIconRow& R : Icons) {
    SCOPED_TRACE(R.Text);
    QAction* A = View->*R.Item;
    EXPECT_EQ(A->text().toStdString(), R.Text);
    const bool Was = View->*R.Flag;
    for (const bool Expect : {!Was, Was}) {
      RightClick(View->PaintBox, Empty);
      ASSERT_TRUE(ChooseInViewMenu(View, View->N12->menuAction(), A));
      EXPECT_EQ(View->*R.Flag, Expect);
      EXPECT_EQ(A->isChecked(), Expect);
    }
  }

  // "Режим": the element view and back, the button following.
  for (QAction* A : {View->miElementMode, View->miObjectMode}) {
    SCOPED_TRACE(A->text().toStdString());
    RightClick(View->PaintBox, Empty);
    ASSERT_TRUE(ChooseInViewMenu(View, SubMenuOf(View->PopupMenu, A), A));
    const bool Whole = A == View->miObjectMode;
    EXPECT_EQ(View->FullView, Whole);
    EXPECT_EQ(View->btnFull_Single->isChecked(), Whole);
    RightClick(View->PaintBox, Empty);
    ASSERT_TRUE(WaitMenuShown(View->PopupMenu));
    EXPECT_EQ(A->isChecked(), true);
    View->PopupMenu->hide();
  }

  // Over empty space no topology and nothing to fix.
  RightClick(View->PaintBox, Empty);
  ASSERT_TRUE(WaitMenuShown(View->PopupMenu));
  EXPECT_FALSE(View->Topology1->isVisible());
  EXPECT_FALSE(View->miFix->isVisible());
  View->PopupMenu->hide();
  // Over the body "Топология" is offered.
  RightClick(View->PaintBox, Pixel(B->Position));
  ASSERT_TRUE(WaitMenuShown(View->PopupMenu));
  EXPECT_EQ(View->PopupElement, B);
  EXPECT_TRUE(View->Topology1->isVisible());
  View->PopupMenu->hide();

  // With a page beside it the view is narrower: empty space as far right as
  // before, but inside the view.
  auto EmptyBesidePage = [&] {
    return QPoint(std::min(Empty.x(), View->PaintBox->width() - 20), Empty.y());
  };
  // "Перенос тела мышью" on the parameters page: off, a drag leaves the
  // body where it is and the page's box follows; on again.
  Window->ShowKindPage(0);
  QApplication::processEvents();
  auto* Params = dynamic_cast<TObjParamForm*>(Window->PageForm());
  ASSERT_NE(Params, nullptr);
  ASSERT_TRUE(View->CanDrag);
  ASSERT_TRUE(Params->chkCanDrag->isChecked());
  RightClick(View->PaintBox, EmptyBesidePage());
  ASSERT_TRUE(ChooseInViewMenu(View, nullptr, View->miCanDrag));
  EXPECT_FALSE(View->CanDrag);
  EXPECT_FALSE(Params->chkCanDrag->isChecked());
  const TVector3 At = B->Position;
  const QPoint P = Pixel(B->Position);
  Drag(P.x(), P.y(), P.x() + 60, P.y() + 40);
  QApplication::processEvents();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(B->Position[k], At[k]) << k;
  // The click chose the body's page; the parameters page shown again.
  Window->ShowKindPage(0);
  QApplication::processEvents();
  Params = dynamic_cast<TObjParamForm*>(Window->PageForm());
  ASSERT_NE(Params, nullptr);
  EXPECT_FALSE(Params->chkCanDrag->isChecked());
  RightClick(View->PaintBox, EmptyBesidePage());
  ASSERT_TRUE(ChooseInViewMenu(View, nullptr, View->miCanDrag));
  EXPECT_TRUE(View->CanDrag);
  EXPECT_TRUE(Params->chkCanDrag->isChecked());

  // The mouse over the body: the status line gives the point under it.
  Move(P.x() + 1, P.y());
  QApplication::processEvents();
  EXPECT_EQ(View->StatusPanel0->text().toStdString().rfind(LoadString(203) + " r=", 0), 0u)
      << View->StatusPanel0->text().toStdString();
  // A click on an axis, found by the mouse along it (the status line names
  // it), takes the grid plane across it.
  struct TAxisRow {
    const char* Name;
    size_t Plane;
  };
  const TAxisRow Axes[] = {{"X", 1}, {"Y", 2}, {"Z", 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(Axes[i].Name);
    const std::string Named = FormatText(LoadString(632), {Axes[i].Name});
    bool Found = false;
    for (int Step = 19; Step >= 6 && !Found; --Step) {
      TVector3 At{};
      At[i] = Step / 20.0 * 1.1 * View->AxisLengths[i] * View->CharacteristicSize;
      const QPoint A = Pixel(At);
      Move(A.x(), A.y());
      QApplication::processEvents();
      if (View->StatusPanel1->text().toStdString() != Named) continue;
      Found = true;
      Click(A.x(), A.y());
      QApplication::processEvents();
    }
    ASSERT_TRUE(Found) << "the mouse found no point of the axis";
    EXPECT_EQ(View->GridFrame, &View->GridPlanes[Axes[i].Plane]);
  }

  // Delete after a click on the body in the object view deletes the body
  // (after question 651).
  const std::string Name = B->GetName();
  const QPoint Q = Pixel(B->Position);
  Click(Q.x(), Q.y());
  QApplication::processEvents();
  ASSERT_EQ(Window->CurrentPage, 3);
  QueueSilentAnswer(mrYes);
  QTest::keyClick(View->EditFocus, Qt::Key_Delete);
  QApplication::processEvents();
  const auto Asked = TakeSilentMessages();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Text, FormatText(LoadString(651), {Name}));
  EXPECT_EQ(BodyNamed(Name), nullptr);

  // "Фиксировать " over a graphic element of the body's picture, in the
  // element view of the graphic objects' page.
  Window->ShowKindPage(2);
  QApplication::processEvents();
  if (View->FullView) View->btnFull_Single->click();
  QApplication::processEvents();
  View->Grab();
  TGraphicElement* Hit = nullptr;
  for (int Y = 150; Y <= 250 && Hit == nullptr; Y += 10)
    for (int X = 150; X <= 250 && Hit == nullptr; X += 10) {
      RightClick(View->PaintBox, {X, Y});
      Hit = dynamic_cast<TGraphicElement*>(View->PopupElement);
      if (Hit == nullptr) View->PopupMenu->hide();
    }
  ASSERT_NE(Hit, nullptr) << "no graphic element under the view's centre";
  ASSERT_FALSE(Hit->Fixed);
  Model->IsChanged = false;
  ASSERT_TRUE(ChooseInViewMenu(View, nullptr, View->miFix));
  EXPECT_TRUE(Hit->Fixed);
  EXPECT_TRUE(Model->IsChanged);

  Model->IsChanged = false;
}

// An included sub-model opened in a window of its own from its page's
// button and closed again gives the model window back whole: the element
// view switched there and back, a click on a body selects it, and F7 shows
// the check page.
TEST_F(TNewUserTest, AfterASubModelsWindowClosesTheModelWindowTakesClicksAndKeys) {
  if (!Take(OpenFolder(CopyExample("with_subsystem")))) GTEST_SKIP() << "no GL context";
  TVXWizardForm* Root = Window;
  QTreeWidgetItem* Node = Root->CategoryNode(1)->child(0);
  ASSERT_NE(Node, nullptr);
  Root->Tree->scrollToItem(Node);
  QApplication::processEvents();
  QTest::mouseClick(Root->Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Root->Tree->visualItemRect(Node).center());
  QApplication::processEvents();
  auto* Page = dynamic_cast<TSubsystemsForm*>(Root->PageForm());
  ASSERT_NE(Page, nullptr);
  auto* Detail = dynamic_cast<TSingleSSForm*>(Page->DetailForm);
  ASSERT_NE(Detail, nullptr);
  ASSERT_TRUE(Detail->btnOpenInWizard->isVisible());
  QTest::mouseClick(Detail->btnOpenInWizard, Qt::LeftButton);
  QApplication::processEvents();
  TVXWizardForm* Sub = Main->WindowOf(Main->GetCurrentModel());
  ASSERT_NE(Sub, nullptr);
  ASSERT_NE(Sub, Root);
  EXPECT_FALSE(Root->isEnabled());
  QueueSilentAnswer(mrNo);
  Sub->close();
  QApplication::processEvents();
  TakeSilentMessages();
  ASSERT_TRUE(Root->isEnabled());
  ASSERT_EQ(Main->GetCurrentModel(), Model);
  ASSERT_TRUE(Take(Model));
  // The element view and back, by the view's button.
  View->btnFull_Single->click();
  QApplication::processEvents();
  EXPECT_FALSE(View->FullView);
  View->btnFull_Single->click();
  QApplication::processEvents();
  ASSERT_TRUE(View->FullView);
  TBody* Frame = BodyNamed("frame");
  ASSERT_NE(Frame, nullptr);
  const QPoint P = Pixel(Frame->Position);
  Click(P.x(), P.y());
  QApplication::processEvents();
  EXPECT_EQ(Window->CurrentPage, 3);
  TDataListForm* L = Window->ListPage();
  EXPECT_TRUE(L != nullptr && L->CurrentData == Frame);
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
  QApplication::processEvents();
  if (QApplication::activeWindow() != Window) GTEST_SKIP() << "no active window on this platform";
  KeyPress::Press(Window, Qt::Key_F7);
  QApplication::processEvents();
  EXPECT_EQ(Window->CurrentPage, 12);
  Model->IsChanged = false;
}
