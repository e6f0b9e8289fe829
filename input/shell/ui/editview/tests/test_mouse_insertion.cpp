// Building a model with the mouse as VxInput shows it: a palette button of
// the main window, mouse events on the model window's editing view, the
// status-line prompts, and the element in the saved input.dat; the view
// following the page shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointF>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ViewGeometry.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "input/forms/ui/Ascfrm.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/Polyfrm.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/BiLink.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ForceLaws.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// The title the display shows for the window W: on an X server its
// _NET_WM_NAME as the window manager reads it; elsewhere the widget's own.
std::string ShownTitle(QWidget* W) {
  const std::string Own = W->windowTitle().toStdString();
  if (QGuiApplication::platformName() != "xcb") return Own;
  void* X11 = dlopen("libX11.so.6", RTLD_NOW);
  if (X11 == nullptr) return Own;
  using TOpen = void* (*)(const char*);
  using TAtom = unsigned long (*)(void*, const char*, int);
  using TGet = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                       unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**);
  using TFree = int (*)(void*);
  using TClose = int (*)(void*);
  auto Open = reinterpret_cast<TOpen>(dlsym(X11, "XOpenDisplay"));
  auto Atom = reinterpret_cast<TAtom>(dlsym(X11, "XInternAtom"));
  auto Get = reinterpret_cast<TGet>(dlsym(X11, "XGetWindowProperty"));
  auto Free = reinterpret_cast<TFree>(dlsym(X11, "XFree"));
  auto Close = reinterpret_cast<TClose>(dlsym(X11, "XCloseDisplay"));
  void* D = Open != nullptr ? Open(nullptr) : nullptr;
  if (D == nullptr) return Own;
  unsigned long Type = 0, Items = 0, After = 0;
  int Format = 0;
  unsigned char* Data = nullptr;
  std::string R = "(no title)";
  if (Get(D, W->winId(), Atom(D, "_NET_WM_NAME", 0), 0, 4096, 0, Atom(D, "UTF8_STRING", 0), &Type,
          &Format, &Items, &After, &Data) == 0 &&
      Data != nullptr) {
    R.assign(reinterpret_cast<const char*>(Data), Items);
    Free(Data);
  }
  Close(D);
  return R;
}

class MouseInsertionTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    TestApplication();
    OpenShownMainWindow();
  }
  // Opens a copy of the pendulum under the name As in the main window; false
  // without a GL context for its view. The copy holds no saved view: the
  // window starts with its start camera, which sees the grid from above.
  bool OpenPendulum(const std::string& As) {
    Folder = CopyExample("pendulum", As);
    {
      std::istringstream In(ReadText(Folder / "input.dat"));
      std::string Text;
      for (std::string L; std::getline(In, L);)
        if (L.rfind("  a={", 0) != 0 && L.rfind("  target={", 0) != 0 &&
            L.rfind("  distance=", 0) != 0)
          Text += L + "\n";
      std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
    }
    Model = OpenFolder(Folder);
    EXPECT_NE(Model, nullptr);
    if (Model == nullptr) return false;
    Window = Main->WindowOf(Model);
    View = Window ? dynamic_cast<TInpAnimationWindow*>(Window->View) : nullptr;
    EXPECT_NE(View, nullptr) << "the main window's model windows show the editing view";
    if (View == nullptr) return false;
    View->PaintBox->setFixedSize(400, 400);
    QApplication::processEvents();
    Bob = static_cast<TBody*>(Model->Bodies.Element(0));
    return View->PaintBox->context() || (View->Grab(), View->PaintBox->context());
  }
  // A new model made with Ctrl+N in the main window; false without a GL
  // context for its view.
  bool NewModel() {
    KeyPress::Press(Main.get(), Qt::Key_N, Qt::ControlModifier);
    QApplication::processEvents();
    Model = Main->GetCurrentModel();
    EXPECT_NE(Model, nullptr);
    if (Model == nullptr) return false;
    Window = Main->WindowOf(Model);
    View = Window ? dynamic_cast<TInpAnimationWindow*>(Window->View) : nullptr;
    EXPECT_NE(View, nullptr);
    if (View == nullptr) return false;
    View->PaintBox->setFixedSize(400, 400);
    QApplication::processEvents();
    return View->PaintBox->context() || (View->Grab(), View->PaintBox->context());
  }
  // A palette button pressed with the mouse.
  void Press(int Page, int Tag) {
    Main->pcComponents->setCurrentIndex(Page);
    QToolButton* Button = Main->PalettePages[size_t(Page)].Buttons[size_t(Tag)];
    const QPoint Middle = Button->rect().center();
    SendMouse(Button, QEvent::MouseButtonPress, Middle.x(), Middle.y(), Qt::LeftButton);
    SendMouse(Button, QEvent::MouseButtonRelease, Middle.x(), Middle.y(), Qt::NoButton);
    QApplication::processEvents();
  }
  // Mouse events as the paint box receives them.
  void Send(QEvent::Type Type, int X, int Y, Qt::MouseButtons Held) {
    SendMouse(View->PaintBox, Type, X, Y, Held);
  }
  void Move(int X, int Y) { Send(QEvent::MouseMove, X, Y, Qt::NoButton); }
  void Click(int X, int Y) {
    Send(QEvent::MouseButtonPress, X, Y, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, X, Y, Qt::NoButton);
  }
  // Turns the camera by dragging empty space downwards: the grid plane X-Y
  // is then seen more from above.
  void TurnCamera() {
    Move(20, 20);
    Send(QEvent::MouseButtonPress, 20, 20, Qt::LeftButton);
    for (int Y = 25; Y <= 80; Y += 5) Send(QEvent::MouseMove, 20, Y, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, 20, 80, Qt::NoButton);
  }
  void ClickAt(const TVector3& At) {
    int32_t X = -1, Y = -1;
    View->ModelToScreen(At, X, Y);
    Move(X, Y);
    Click(X, Y);
  }
  std::string Status0() const { return View->StatusPanel0->text().toStdString(); }
  std::string Status1() const { return View->StatusPanel1->text().toStdString(); }
  // The saved model read back.
  std::unique_ptr<TVXSimpleObject> Saved() {
    auto M = std::make_unique<TVXSimpleObject>(nullptr);
    EXPECT_TRUE(M->Load(Folder));
    M->UpdateLists(true);
    M->UpdateJointTransforms(nullptr);
    M->Refresh();
    return M;
  }

  fs::path Folder;
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
  TInpAnimationWindow* View = nullptr;
  TBody* Bob = nullptr;
};

// From the palette button through two clicks in the view (empty space:
// the base body at the grid point; then the bob) to the saved file: a
// joint, a force and a contact; a graphic element is placed by one click.
// The status line prompts for each click.
TEST_F(MouseInsertionTest, PaletteElementsInsertedWithTheMouseAreSaved) {
  struct TCase {
    int Page, Tag;
    std::vector<std::string> Prompts;
    std::string Name;  // checked when given
  };
  const std::vector<std::string> LinkPrompts = {LoadString(30002), LoadString(30003)};
  const std::vector<std::string> ContactPrompts = {FormatText(LoadString(30004), {""}),
                                                   LoadString(30005)};
  std::vector<TCase> Cases = {{TMainForm::palJoints, 1, LinkPrompts, "jBase0_bob1"},
                              {TMainForm::palForces, 2, LinkPrompts, "пружина1"},
                              {TMainForm::palContacts, 1, ContactPrompts, "cBase0_bob1"},
                              {TMainForm::palGraphics, 1, {LoadString(30008)}, ""}};
  // Every other button of the joint, force and contact pages, and the
  // graphic elements placed with the mouse.
  for (int Tag = 2; Tag <= 6; ++Tag) Cases.push_back({TMainForm::palJoints, Tag, LinkPrompts, ""});
  for (int Tag = 3; Tag <= 7; ++Tag) Cases.push_back({TMainForm::palForces, Tag, LinkPrompts, ""});
  Cases.push_back({TMainForm::palContacts,
                   2,
                   {FormatText(LoadString(30004), {LoadString(30006)}),
                    FormatText(LoadString(30004), {LoadString(30007)})},
                   ""});
  for (int Tag = 2; Tag <= 8; ++Tag)
    Cases.push_back({TMainForm::palGraphics, Tag, {LoadString(30008)}, ""});
  // The bodies of the templates, put where the grid is hit by one click.
  for (int Tag = 1; Tag <= 7; ++Tag)
    Cases.push_back({TMainForm::palBodies, Tag, {LoadString(30008)}, ""});
  const TVector3 Ground{-0.5, -1, 0};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Page) + "/" + std::to_string(C.Tag));
    // A fresh copy of the pendulum for each element; the one before is
    // closed, so that the windows of thirty models do not all draw at each
    // event.
    if (Model != nullptr) Main->CloseModel(Model, true);
    Model = nullptr;
    if (!OpenPendulum("pendulum" + std::to_string(C.Page) + "_" + std::to_string(C.Tag)))
      GTEST_SKIP() << "no GL context";
    TurnCamera();
    const size_t Bodies = size_t(Model->Bodies.Count()), Joints = size_t(Model->Joints.Count()),
                 Forces = size_t(Model->BFrcs.Count()), Contacts = size_t(Model->CFrcs.Count()),
                 Elements = Model->GraphicObjects.Object(0)->Elements.size();
    Main->PalettePages[size_t(C.Page)].Buttons[size_t(C.Tag)]->click();
    QApplication::processEvents();
    ASSERT_TRUE(View->InsertMode);
    int32_t X = -1, Y = -1;
    View->ModelToScreen(Ground, X, Y);
    Move(X, Y);
    EXPECT_EQ(Status0(), C.Prompts[0]);
    EXPECT_EQ(Status1(), LoadString(30009) + TInpAnimationWindow::PositionText(Ground));
    Click(X, Y);
    if (C.Prompts.size() > 1) {
      EXPECT_EQ(Status0(), C.Prompts[1]);
      ClickAt(Bob->Position);
    }
    QApplication::processEvents();
    EXPECT_FALSE(View->InsertMode);
    EXPECT_EQ(Main->DragObject, nullptr);
    EXPECT_TRUE(Main->PalettePages[size_t(C.Page)].Cancel->isChecked());
    ASSERT_TRUE(Model->IsChanged);
    Main->miSave->trigger();
    ASSERT_FALSE(Model->IsChanged);

    const auto S = Saved();
    TBiLinkElement* Link = nullptr;
    switch (C.Page) {
      case TMainForm::palJoints:
        ASSERT_EQ(size_t(S->Joints.Count()), Joints + 1);
        Link = dynamic_cast<TBiLinkElement*>(S->Joints.Element(int32_t(Joints)));
        break;
      case TMainForm::palForces:
        ASSERT_EQ(size_t(S->BFrcs.Count()), Forces + 1);
        Link = dynamic_cast<TBiLinkElement*>(S->BFrcs.Element(int32_t(Forces)));
        break;
      case TMainForm::palContacts:
        ASSERT_EQ(size_t(S->CFrcs.Count()), Contacts + 1);
        Link = dynamic_cast<TBiLinkElement*>(S->CFrcs.Element(int32_t(Contacts)));
        break;
      case TMainForm::palBodies: {
        ASSERT_EQ(size_t(S->Bodies.Count()), Bodies + 1);
        const TVector3 At = static_cast<TBody*>(S->Bodies.Element(int32_t(Bodies)))->Position;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(At[i], Ground[i], 1e-9) << i;
        continue;
      }
      default: {
        // The sphere joins the bob's graphic object where the grid was hit.
        TInpGraphicObject* G = S->GraphicObjects.Object(0);
        ASSERT_EQ(G->Elements.size(), Elements + 1);
        G->UpdateGeometry();
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(G->Elements.back()->Origin[i], Ground[i], 1e-9) << i;
        continue;
      }
    }
    ASSERT_NE(Link, nullptr);
    if (!C.Name.empty()) {
      EXPECT_EQ(Link->GetName(), C.Name);
    }
    // End 1 on the base, end 2 on the bob. A force keeps the points picked
    // (joints and contacts take theirs from the bodies): the grid point, and
    // a point of the bob near the click at its centre (on its sphere of
    // radius 0.1, or its centre-of-mass icon's own point), never the eye.
    EXPECT_EQ(Link->Body1, Base0);
    EXPECT_EQ(Link->GetBody2(), S->Bodies.Element(0));
    if (C.Page != TMainForm::palForces) continue;
    TVector3 P1{9, 9, 9}, P2{9, 9, 9};
    Link->GetAttachVector(1, P1);
    Link->GetAttachVector(2, P2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(P1[i], Ground[i], 1e-9) << i;
    EXPECT_LE(VecLength(P2), 0.12) << P2.x << " " << P2.y << " " << P2.z;
  }
}

// Every force of the palette, inserted with the mouse between the grid and
// the bob (m = 2), gets the defaults of its law from the bob's mass: a
// stiffness 4*pi^2*m = 79 and a damping 0.6*pi*m = 3.77, restoring as the
// law form reads them (F = -c*(x - x0), F = -c*v); the spring's form shows
// its positive stiffness.
TEST_F(MouseInsertionTest, EveryPaletteForceGetsRestoringDefaults) {
  const auto G = [](double X) { return FormatGeneral(X, 3); };
  struct TCase {
    int Tag;
    int32_t Law;
    // The law's texts for the attachment distance L.
    std::function<std::vector<std::string>(double)> Texts;
  };
  const auto Points = [&](double A, double B, double C, double D, double FA, double FB) {
    return std::vector<std::string>{G(A), G(FA), G(B), G(FB), G(C), G(-FB), G(D), G(-FA)};
  };
  const std::vector<TCase> Cases = {
      {2, ForceLaw::Linear,
       [&](double L) {
         return std::vector<std::string>{"x", "79", G(L)};
       }},
      {3, ForceLaw::PointsSymb,
       [&](double L) {
         auto P = Points(0, L - L / 5, L + L / 5, 2 * L, 1.5 * 78.957 * L, 78.957 * L / 5);
         P[0] = "0";
         return P;
       }},
      {4, ForceLaw::Linear,
       [&](double) {
         return std::vector<std::string>{"v", "3.77", "0"};
       }},
      {5, ForceLaw::Friction,
       [&](double) {
         return std::vector<std::string>{G(71061.3), G(226.19), G(1.962), "1"};
       }},
      {6, ForceLaw::PointsSymb,
       [&](double) {
         return std::vector<std::string>{"-2", G(5.6549),  "-1", G(3.7699),
                                         "1",  G(-3.7699), "2",  G(-5.6549)};
       }},
      {7, ForceLaw::Expression,
       [&](double L) { return std::vector<std::string>{"-79*(x-" + G(L) + ")-3.77*v"}; }}};
  const TVector3 Ground{-0.5, -1, 0};
  for (const TCase& C : Cases) {
    SCOPED_TRACE("force button " + std::to_string(C.Tag));
    if (!OpenPendulum("forces" + std::to_string(C.Tag))) GTEST_SKIP() << "no GL context";
    TurnCamera();
    Main->pcComponents->setCurrentIndex(TMainForm::palForces);
    QToolButton* Button = Main->PalettePages[TMainForm::palForces].Buttons[size_t(C.Tag)];
    const QPoint Middle = Button->rect().center();
    SendMouse(Button, QEvent::MouseButtonPress, Middle.x(), Middle.y(), Qt::LeftButton);
    SendMouse(Button, QEvent::MouseButtonRelease, Middle.x(), Middle.y(), Qt::NoButton);
    QApplication::processEvents();
    ASSERT_TRUE(View->InsertMode);
    ClickAt(Ground);
    ClickAt(Bob->Position);
    QApplication::processEvents();
    ASSERT_EQ(Model->BFrcs.Count(), 1);
    auto* F = static_cast<TBFrc*>(Model->BFrcs.Element(0));
    ASSERT_EQ(F->Kind, C.Law);
    const double L = F->GetAttachDistance();
    ASSERT_GT(L, 0.5);
    std::vector<std::string> Got;
    if (auto* Lin = dynamic_cast<TBFrcLinear*>(F->Law.get())) {
      Got = {Lin->Argument ? "x" : "v", Lin->k, Lin->x0};
      // The form of the force page shows the coefficient.
      auto* Form = Window->PageForm()->findChild<TBFrcLinForm*>();
      ASSERT_NE(Form, nullptr);
      EXPECT_EQ(Form->edC->text().toStdString(), Lin->k);
    } else if (auto* P = dynamic_cast<TBFrcPointsSymb*>(F->Law.get())) {
      for (int32_t i = 0; i < P->Points.Count(); ++i) {
        auto* Pt = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(P->Points.Get(i)));
        Got.push_back(Pt->GetCoordText(1));
        Got.push_back(Pt->GetCoordText(2));
      }
    } else if (auto* Fr = dynamic_cast<TBFrcFriction*>(F->Law.get())) {
      Got = {Fr->c, Fr->d, Fr->n, Fr->ffr};
    } else if (auto* E = dynamic_cast<TBFrcExpression*>(F->Law.get())) {
      Got = {E->Expression};
    }
    EXPECT_EQ(Got, C.Texts(L));
  }
}

// A new model made with Ctrl+N: the main window reads "VX - описание
// моделей - NewModel0" and each window shows its own caption on the display,
// with nothing appended; the File menu holds the finite-element items and
// "Выйти" (Alt+X) as its own items.
TEST_F(MouseInsertionTest, ANewModelsWindowsShowTheirOwnTitles) {
  KeyPress::Press(Main.get(), Qt::Key_N, Qt::ControlModifier);
  QApplication::processEvents();
  TVXSimpleObject* M = Main->GetCurrentModel();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->GetName(), LoadString(730) + "0");
  TVXWizardForm* W = Main->WindowOf(M);
  ASSERT_NE(W, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(ShownTitle(Main.get()), "VX - описание моделей - " + M->GetName());
  for (QWidget* T : QApplication::topLevelWidgets()) {
    if (T->isVisible() && !T->windowTitle().isEmpty()) {
      EXPECT_EQ(ShownTitle(T), T->windowTitle().toStdString()) << T->metaObject()->className();
    }
  }
  std::vector<std::string> Items;
  for (QAction* A : Main->miFile->actions()) Items.push_back(A->text().toStdString());
  for (const char* Caption :
       {"Новый объект МКЭ", "Открыть объект МКЭ...", "Импортировать МКЭ...", "Выйти"})
    EXPECT_NE(std::find(Items.begin(), Items.end(), Caption), Items.end()) << Caption;
  EXPECT_EQ(Main->miExit->text().toStdString(), "Выйти");
  EXPECT_EQ(Main->miExit->shortcut(), QKeySequence("Alt+X"));
}

// A new model shows its grid at once: three cubes are put on it by one
// click each. A joint from the grid (the base) to the first cube, then a
// joint clicked from the first cube to the second: each end is the body
// drawn under the cursor, whether it is joined yet or not, and the status
// line names the body under the mouse before the click.
TEST_F(MouseInsertionTest, AJointJoinsTheBodiesClickedInANewModel) {
  if (!NewModel()) GTEST_SKIP() << "no GL context";
  const std::vector<TVector3> At = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  for (const TVector3& P : At) {
    Press(TMainForm::palBodies, 3);
    ASSERT_TRUE(View->InsertMode);
    ClickAt(P);
    QApplication::processEvents();
    EXPECT_FALSE(View->InsertMode);
  }
  ASSERT_EQ(Model->Bodies.Count(), 3);
  std::vector<TBody*> Cubes;
  for (int32_t i = 0; i < 3; ++i) {
    Cubes.push_back(static_cast<TBody*>(Model->Bodies.Element(i)));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Cubes.back()->Position[k], At[size_t(i)][k], 1e-9);
  }
  Press(TMainForm::palJoints, 1);
  ClickAt({-1.5, -1.5, 0});
  ClickAt(Cubes[0]->Position);
  QApplication::processEvents();
  ASSERT_EQ(Model->Joints.Count(), 1);
  auto* First = static_cast<TJoint*>(Model->Joints.Element(0));
  EXPECT_EQ(First->Body1, Base0);
  EXPECT_EQ(First->GetBody2(), Cubes[0]);
  // "Вращательный" again: the first cube, then the second, not yet joined.
  Press(TMainForm::palJoints, 1);
  ClickAt(Cubes[0]->Position);
  int32_t X = -1, Y = -1;
  View->ModelToScreen(Cubes[1]->Position, X, Y);
  Move(X, Y);
  EXPECT_EQ(Status1().rfind(Cubes[1]->GetName(), 0), 0u) << Status1();
  Click(X, Y);
  QApplication::processEvents();
  ASSERT_EQ(Model->Joints.Count(), 2);
  auto* Second = static_cast<TJoint*>(Model->Joints.Element(1));
  EXPECT_EQ(Second->Body1, Cubes[0]);
  EXPECT_EQ(Second->GetBody2(), Cubes[1]);
  EXPECT_FALSE(View->InsertMode);
}

// A model without a saved view opens seen from above its grid: a body
// template goes where the grid is clicked. With the camera turned so that
// the eye lies in the grid plane X-Y (the plane edge-on), no click reaches
// the plane: a template, a graphic element or a joint end on empty space
// is not put at the eye, the insertion stays, and the status line says why,
// under the mouse and after the click.
TEST_F(MouseInsertionTest, AGridPlaneSeenEdgeOnIsNotHitAndTheStatusSaysWhy) {
  if (!OpenPendulum("pendulum")) GTEST_SKIP() << "no GL context";
  const TVector3 Ground{-0.5, -1, 0};
  Press(TMainForm::palBodies, 1);
  int32_t X = -1, Y = -1;
  View->ModelToScreen(Ground, X, Y);
  Move(X, Y);
  ASSERT_TRUE(View->GridFrame->Hit);
  Click(X, Y);
  ASSERT_EQ(Model->Bodies.Count(), 2);
  const TVector3 At = static_cast<TBody*>(Model->Bodies.Element(1))->Position;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(At[i], Ground[i], 1e-9) << i;

  TMatrix3 R;
  TVector3 T;
  double D = 0;
  Window->GetViewCamera(R, T, D);
  Window->SetViewCamera(TViewGeometry::IdentityMatrix(), T, D);
  View->FormPaint();
  struct TCase {
    int Page, Tag;
    int32_t Text;
  };
  const std::vector<TCase> Cases = {{TMainForm::palBodies, 1, TextGridNotHit},
                                    {TMainForm::palGraphics, 1, TextGridNotHit},
                                    {TMainForm::palJoints, 1, TextNoBodyNorGrid},
                                    {TMainForm::palForces, 2, TextNoBodyNorGrid}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Page) + "/" + std::to_string(C.Tag));
    const int32_t Bodies = Model->Bodies.Count(), Joints = Model->Joints.Count(),
                  Forces = Model->BFrcs.Count();
    const size_t Elements = Model->GraphicObjects.Object(0)->Elements.size();
    Press(C.Page, C.Tag);
    ASSERT_TRUE(View->InsertMode);
    for (auto [PX, PY] : {std::pair{60, 60}, std::pair{340, 200}}) {
      Move(PX, PY);
      ASSERT_NE(View->GridFrame, nullptr);
      EXPECT_FALSE(View->GridFrame->Hit) << PX << "," << PY;
      EXPECT_EQ(Status1(), LoadString(C.Text));
      View->StatusPanel1->clear();
      Click(PX, PY);
      EXPECT_EQ(Status1(), LoadString(C.Text));
    }
    EXPECT_EQ(Model->Bodies.Count(), Bodies);
    EXPECT_EQ(Model->Joints.Count(), Joints);
    EXPECT_EQ(Model->BFrcs.Count(), Forces);
    EXPECT_EQ(Model->GraphicObjects.Object(0)->Elements.size(), Elements);
    EXPECT_TRUE(View->InsertMode);
    Main->PaletteCancelClick();
  }
}

// An insertion ends, without a change, with any other command: the cancel
// button, Esc in the main window or in the model window's tree, a save with
// Ctrl+S, a click in the tree, the check command's key. Then no button
// stays pressed, the status line holds no prompt, and a click in the view
// inserts nothing.
TEST_F(MouseInsertionTest, AnyOtherCommandEndsAnInsertion) {
  if (!OpenPendulum("pendulum")) GTEST_SKIP() << "no GL context";
  const auto Tree = [this] {
    Window->Tree->setFocus();
    QTreeWidgetItem* N = Window->CategoryNode(3);
    N->setExpanded(true);
    Window->Tree->scrollToItem(N->child(0));
    QApplication::processEvents();
    return Window->Tree->visualItemRect(N->child(0)).center();
  };
  struct TCase {
    const char* Way;
    std::function<void()> Do;
  };
  const std::vector<TCase> Cases = {
      {"the cancel button",
       [&] {
         QToolButton* B = Main->PalettePages[TMainForm::palJoints].Cancel;
         const QPoint M = B->rect().center();
         SendMouse(B, QEvent::MouseButtonPress, M.x(), M.y(), Qt::LeftButton);
         SendMouse(B, QEvent::MouseButtonRelease, M.x(), M.y(), Qt::NoButton);
       }},
      {"Esc in the main window", [&] { KeyPress::Press(Main.get(), Qt::Key_Escape); }},
      {"Esc in the tree",
       [&] {
         Tree();
         KeyPress::Press(Window, Qt::Key_Escape);
       }},
      {"Ctrl+S", [&] { KeyPress::Press(Window, Qt::Key_S, Qt::ControlModifier); }},
      {"a click in the tree",
       [&] {
         const QPoint At = Tree();
         SendMouse(Window->Tree->viewport(), QEvent::MouseButtonPress, At.x(), At.y(),
                   Qt::LeftButton);
         SendMouse(Window->Tree->viewport(), QEvent::MouseButtonRelease, At.x(), At.y(),
                   Qt::NoButton);
       }},
      {"F7", [&] { KeyPress::Press(Window, Qt::Key_F7); }}};
  const TVector3 Ground{-0.5, -1, 0};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Way);
    Press(TMainForm::palJoints, 1);
    ASSERT_TRUE(View->InsertMode);
    ClickAt(Ground);
    ASSERT_EQ(Status0(), LoadString(30003));
    ASSERT_FALSE(Main->PalettePages[TMainForm::palJoints].Cancel->isChecked());
    const int32_t Joints = Model->Joints.Count();
    C.Do();
    QApplication::processEvents();
    EXPECT_FALSE(View->InsertMode);
    EXPECT_EQ(Main->DragObject, nullptr);
    EXPECT_TRUE(Main->PalettePages[TMainForm::palJoints].Cancel->isChecked());
    EXPECT_EQ(Status0(), "");
    EXPECT_FALSE(Window->InsertionPending());
    ClickAt(Bob->Position);
    QApplication::processEvents();
    EXPECT_EQ(Model->Joints.Count(), Joints);
    Window->ShowKindPage(3);
  }
}

// Each page puts the view in the mode of its page (the whole model or the
// page's element) and the tool button follows; a switch by the button is
// kept for its page. At start only the centres of mass show icons.
TEST_F(MouseInsertionTest, EachPageSetsTheViewModeOfItsPage) {
  if (!OpenPendulum("pendulum")) GTEST_SKIP() << "no GL context";
  for (QAction* A : {View->N13, View->N14, View->N15, View->miConnectionPoints, View->miShowSFrc})
    EXPECT_FALSE(A->isChecked()) << A->text().toStdString();
  EXPECT_TRUE(View->miShowCenterMass->isChecked());
  EXPECT_FALSE(View->ShowJoints || View->ShowGeneralForces || View->ShowLinearForces ||
               View->ShowSpecialForces || View->ShowConnectionPoints);
  const bool Whole[13] = {true,  true, false, false, false, false, false,
                          false, true, false, false, true,  true};
  for (int32_t P : {3, 0, 2, 1, 4, 5, 8, 6, 7, 11, 9, 12, 10}) {
    Window->ShowKindPage(P);
    ASSERT_EQ(Window->CurrentPage, P);
    EXPECT_EQ(View->FullView, Whole[P]) << "page " << P;
    EXPECT_EQ(View->btnFull_Single->isChecked(), Whole[P]) << "page " << P;
  }
  Window->ShowKindPage(3);
  View->btnFull_Single->click();
  EXPECT_TRUE(View->FullView);
  Window->ShowKindPage(4);
  EXPECT_FALSE(View->FullView);
  Window->ShowKindPage(3);
  EXPECT_TRUE(View->FullView);
  EXPECT_TRUE(View->btnFull_Single->isChecked());
}

// The connection page switches the view's connection picking on exactly
// in the element view, and off when another page is shown.
TEST_F(MouseInsertionTest, TheConnectionPagePicksConnectionsInTheElementView) {
  if (!OpenPendulum("pendulum")) GTEST_SKIP() << "no GL context";
  EXPECT_FALSE(View->ConnectionPointMode);
  Window->ShowKindPage(10);
  EXPECT_FALSE(View->FullView);
  EXPECT_TRUE(View->ConnectionPointMode);
  View->btnFull_Single->click();
  EXPECT_FALSE(View->ConnectionPointMode);
  View->btnFull_Single->click();
  EXPECT_TRUE(View->ConnectionPointMode);
  Window->ShowKindPage(0);
  EXPECT_FALSE(View->ConnectionPointMode);
}

// On the graphic-object page the view shows the object: a click on an
// element makes it the current one and shows its vertices; a click on a
// vertex selects its row in the element's form, on the parameters page. A
// polyhedron built in its form, then a mesh as a converted file gives it;
// one triangle each, both ways round, and the vertex of number 1 picked.
TEST_F(MouseInsertionTest, AVertexPickedInTheViewSelectsItsRowInTheElementForm) {
  if (!OpenPendulum("pendulum")) GTEST_SKIP() << "no GL context";
  Window->ShowKindPage(2);
  auto* Objects = dynamic_cast<TGOForm*>(Window->PageForm());
  ASSERT_NE(Objects, nullptr);
  EXPECT_FALSE(View->FullView);
  Objects->SelectElementAt(0);
  TGrEForm* Editor = Objects->ElementEditor;
  ASSERT_NE(Editor, nullptr);
  TInpGraphicObject* G = Model->GraphicObjects.Object(0);
  const std::vector<TVector3> Corners = {{0.4, 0.3, 0.2}, {0.5, 0.6, 0.3}, {0.6, 0.35, 0.6}};
  auto Placed = [G](const TVector3& V) {
    return VecSum(G->Position, ElementMath::MulMV(G->Rotation, V));
  };
  // The middle of the first edge: a new element may be drawn wired.
  auto Edge = [&](const TVector3& Shift) {
    return VecSum(VecScaled(VecSum(Corners[0], Corners[1]), 0.5), Shift);
  };
  // A triangle of the polyhedron, typed into its form.
  Editor->btnAddClick();
  Editor->cbGEType->setCurrentIndex(gekPolygon);
  Editor->cbGETypeChange();
  auto* Poly = dynamic_cast<TPolyForm*>(Editor->Detail());
  ASSERT_NE(Poly, nullptr);
  TGraphicElement* PolyElement = Editor->Element();
  for (size_t r = 0; r < Corners.size(); ++r) {
    Poly->btnAddClick();
    for (int c = 1; c <= 3; ++c)
      Poly->StringGrid->item(int(r), c)->setText(QString::number(Corners[r][c - 1]));
  }
  for (const char* Face : {"1,2,3", "3,2,1"}) {
    Poly->btnPolyAddClick();
    Poly->ListView->currentItem()->setText(Face);
  }
  ASSERT_EQ(PolyElement->ParamsAs<IPolRec>()->Faces.size(), 2u);
  Editor->pcGE->setCurrentWidget(Editor->tsColors);
  View->Grab();
  ClickAt(Placed(Edge({})));
  EXPECT_EQ(View->CurrentGraphicElement, PolyElement);
  ASSERT_EQ(Editor->Element(), PolyElement);
  Poly = dynamic_cast<TPolyForm*>(Editor->Detail());
  ASSERT_NE(Poly, nullptr);
  Poly->StringGrid->setCurrentCell(0, 2);
  View->Grab();
  ClickAt(Placed(Corners[1]));
  EXPECT_EQ(Poly->StringGrid->currentRow(), 1);
  EXPECT_EQ(Poly->StringGrid->currentColumn(), 1);
  EXPECT_EQ(Editor->pcGE->currentWidget(), Editor->tsParameters);

  // The mesh beside it, as the converter adds it; its vertex table has a
  // heading row.
  const TVector3 Aside{0, -1, 0};
  TGraphicElement* Mesh = G->AddElement(gekAsc);
  auto* Rec = Mesh->ParamsAs<IAscRec>();
  for (const TVector3& V : Corners) Rec->Vertices.push_back(VecSum(V, Aside));
  Rec->Triangles = {{1, 2, 3}, {3, 2, 1}};
  Mesh->BuildMesh();
  Editor->SetGraphicObject(G);
  Editor->pcGE->setCurrentWidget(Editor->tsColors);
  View->Grab();
  ClickAt(Placed(Edge(Aside)));
  EXPECT_EQ(View->CurrentGraphicElement, Mesh);
  auto* Asc = dynamic_cast<TASCForm*>(Editor->Detail());
  ASSERT_NE(Asc, nullptr);
  View->Grab();
  ClickAt(Placed(VecSum(Corners[1], Aside)));
  EXPECT_EQ(Asc->PointGrid->currentRow(), 2);
  EXPECT_EQ(Editor->pcGE->currentWidget(), Editor->tsParameters);
}

// Closing a model's window brings the next model's window up, and the
// events processed then paint the closing window's view, still on screen:
// by that time its window and its view have let the deleted model go.
TEST_F(MouseInsertionTest, TheViewOfAClosingModelPaintsWithoutIt) {
  if (!OpenPendulum("first")) GTEST_SKIP() << "no GL context";
  TVXSimpleObject* First = Model;
  TVXWizardForm* FirstWindow = Window;
  TInpAnimationWindow* FirstView = View;
  if (!OpenPendulum("second")) GTEST_SKIP() << "no GL context";
  TVXWizardForm* SecondWindow = Window;
  FirstWindow->activateWindow();
  FirstWindow->raise();
  QApplication::processEvents();
  Main->SetCurrentModel(First);
  ASSERT_EQ(Main->GetCurrentModel(), First);
  // What the view holds whenever it paints from now on.
  int32_t Paints = 0;
  bool SawClosedModel = false;
  const auto Sync = FirstView->BeforeDraw;
  FirstView->BeforeDraw = [&, Sync] {
    ++Paints;
    Sync();
    if (FirstView->Model != nullptr &&
        std::find(OpenModels.begin(), OpenModels.end(), FirstView->Model) == OpenModels.end())
      SawClosedModel = true;
  };
  FirstView->FormPaint();
  SetSilentAnswer(mrNo);
  ASSERT_TRUE(FirstWindow->close());
  EXPECT_GT(Paints, 0) << "the closing window's view painted while the next came up";
  EXPECT_FALSE(SawClosedModel);
  EXPECT_EQ(Main->GetCurrentModel(), Model);
  EXPECT_EQ(Main->WindowOf(Model), SecondWindow);
  EXPECT_EQ(OpenModels.size(), 1u);
}

}  // namespace
