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
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "input/forms/ui/BFLFrm.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/CFrcFrm.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/FictFrm.h"
#include "input/forms/ui/J1dofFrm.h"
#include "input/forms/ui/J6dofFrm.h"
#include "input/forms/ui/JointFrm.h"
#include "input/forms/ui/LFrcForm.h"
#include "input/forms/ui/RodFrm.h"
#include "input/forms/ui/SFrcForm.h"
#include "input/forms/ui/TimeFrm.h"
#include "input/forms/ui/aFrcFrm.h"
#include "input/forms/ui/cFrcPlan.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "model/BipolarForces.h"
#include "model/CamSpring.h"
#include "model/Contacts.h"
#include "model/ElementaryTransforms.h"
#include "model/ForceLaws.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/PointForceLaws.h"
#include "model/SFrcData.h"
#include "model/SpecialJoints.h"
#include "model/TimeFunctions.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

class TElementFormsTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
  }
  // The model window of a copy of an example, in front.
  void Open(const std::string& Example) {
    Model = OpenFolder(CopyExample(Example));
    ASSERT_NE(Model, nullptr);
    Window = Main->WindowOf(Model);
    ASSERT_NE(Window, nullptr);
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    QElapsedTimer T;
    T.start();
    while (QApplication::activeWindow() != Window && T.elapsed() < 5000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QApplication::activeWindow() != Window) GTEST_SKIP() << "no active window";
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
  // A key pressed and released in the widget with the focus.
  static void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QWidget* W = QApplication::focusWidget();
    ASSERT_NE(W, nullptr);
    QKeyEvent Down(QEvent::KeyPress, K, Mods);
    QApplication::sendEvent(W, &Down);
    QKeyEvent Up(QEvent::KeyRelease, K, Mods);
    QApplication::sendEvent(W, &Up);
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
  // The focus given to a list box (a click would open its list).
  static void FocusOn(QWidget* W) {
    ASSERT_TRUE(W->isVisible() && W->isEnabled()) << W->objectName().toStdString();
    W->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), W);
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
  // Text typed into field W over all it shows, not confirmed.
  static void TypeOver(QWidget* W, const QString& Text) {
    FocusByClick(W);
    Key(Qt::Key_A, Qt::ControlModifier);
    for (const QChar C : Text) {
      QKeyEvent Down(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
      QApplication::sendEvent(QApplication::focusWidget(), &Down);
      QKeyEvent Up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(C));
      QApplication::sendEvent(QApplication::focusWidget(), &Up);
    }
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
    MouseClick(Tabs->tabBar(), Tabs->tabBar()->tabRect(I).center());
    ASSERT_EQ(Tabs->currentWidget(), Page);
  }
  // The joint named Name opened from the tree with a click.
  TJointForm* OpenJoint(const std::string& Name) {
    QTreeWidgetItem* N = Window->CategoryNode(4);
    if (N == nullptr) return nullptr;
    N->setExpanded(true);
    for (int i = 0; i < N->childCount(); ++i)
      if (N->child(i)->text(0).toStdString() == Name) {
        Window->Tree->scrollToItem(N->child(i));
        QApplication::processEvents();
        MouseClick(Window->Tree->viewport(), Window->Tree->visualItemRect(N->child(i)).center());
        auto* F = dynamic_cast<TJointForm*>(Window->ListPage());
        if (F == nullptr || F->Joint() == nullptr || F->Joint()->GetName() != Name) return nullptr;
        return F;
      }
    return nullptr;
  }
  // The element named Name of page Page opened from the tree with a click.
  TTwoBodyForm* OpenElement(int32_t Page, const std::string& Name) {
    QTreeWidgetItem* N = Window->CategoryNode(Page);
    if (N == nullptr) return nullptr;
    N->setExpanded(true);
    for (int i = 0; i < N->childCount(); ++i)
      if (N->child(i)->text(0).toStdString() == Name) {
        Window->Tree->scrollToItem(N->child(i));
        QApplication::processEvents();
        MouseClick(Window->Tree->viewport(), Window->Tree->visualItemRect(N->child(i)).center());
        auto* F = dynamic_cast<TTwoBodyForm*>(Window->ListPage());
        if (F == nullptr || F->CurrentData == nullptr || F->CurrentData->GetName() != Name)
          return nullptr;
        return F;
      }
    return nullptr;
  }
  // A row of a form's table: what the user does, and whether the joint took
  // it. Changed: whether the model must then count as changed.
  struct TRow {
    const char* Control;
    std::function<void()> Do;
    std::function<bool()> Took;
    bool Changed = true;
  };
  void Walk(const std::vector<TRow>& Rows) {
    for (const TRow& R : Rows) {
      SCOPED_TRACE(R.Control);
      Model->IsChanged = false;
      R.Do();
      if (HasFatalFailure()) return;
      EXPECT_TRUE(R.Took());
      EXPECT_EQ(Model->IsChanged, R.Changed);
    }
  }
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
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
  const auto Law = [J1](auto* Sample) {
    return dynamic_cast<std::remove_pointer_t<decltype(Sample)>*>(J1->GetForceLaw());
  };
  const auto Form = [D](auto* Sample) {
    return dynamic_cast<std::remove_pointer_t<decltype(Sample)>*>(D->LawForm);
  };
  TBFrcLinear* const Lin = nullptr;
  TBFrcFriction* const Fric = nullptr;
  TBFrcElastFriction2* const Fric2 = nullptr;
  TBElastPlast* const Plast = nullptr;
  TBFrcPointsSymb* const PtS = nullptr;
  TBFrcExpression* const Expr = nullptr;
  TBFrcExternal* const Ext = nullptr;
  TBFrcLinForm* const LinF = nullptr;
  TBFrcFrictionForm* const FricF = nullptr;
  TBFrcElastFriction2Form* const Fric2F = nullptr;
  TBFrcElastPlastForm* const PlastF = nullptr;
  TBFrcPointsSymbForm* const PtSF = nullptr;
  TBFrcExprForm* const ExprF = nullptr;
  TbFrcExtForm* const ExtF = nullptr;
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
      {"linear: edC", [&] { Enter(Form(LinF)->edC, "5"); }, [&] { return Law(Lin)->k == "5"; }},
      {"linear: edX0", [&] { Enter(Form(LinF)->edX0, "0.3"); },
       [&] { return Law(Lin)->x0 == "0.3"; }},
      {"linear: Скорость", [&] { MouseClick(Form(LinF)->ForceTypeButtons->button(1)); },
       [&] {
         return !Law(Lin)->Argument && !Form(LinF)->edX0->isVisible() &&
                Form(LinF)->lbFrc->text() == "F = - c*v";
       }},
      {"linear: Длина", [&] { MouseClick(Form(LinF)->ForceTypeButtons->button(0)); },
       [&] { return Law(Lin)->Argument && Form(LinF)->edX0->isVisible(); }},
      NextKind(1),
      {"friction: edCStiff", [&] { Enter(Form(FricF)->edCStiff, "7"); },
       [&] { return Law(Fric)->c == "7" && Law(Fric)->ffr == "1"; }},
      {"friction: edF0", [&] { Enter(Form(FricF)->edF0, "3"); },
       [&] { return Law(Fric)->n == "3"; }},
      NextKind(2),
      {"elastic friction: edCDiss", [&] { Enter(Form(FricF)->edCDiss, "4"); },
       [&] { return Law(Fric)->d == "4"; }},
      NextKind(3),
      {"elastic friction 2: edL0", [&] { Enter(Form(Fric2F)->edL0, "0.2"); },
       [&] { return Law(Fric2)->l0 == "0.2"; }},
      {"elastic friction 2: edFriction", [&] { Enter(Form(Fric2F)->edFriction, "0.4"); },
       [&] { return Law(Fric2)->ffr == "0.4"; }},
      NextKind(4),
      {"elastic-plastic: edCStiff", [&] { Enter(Form(PlastF)->edCStiff, "9"); },
       [&] { return Law(Plast)->c == "9"; }},
      {"elastic-plastic: edCDissLinear", [&] { Enter(Form(PlastF)->edCDissLinear, "8"); },
       [&] { return Law(Plast)->d == "8"; }},
      NextKind(5),
      NextKind(6),
      {"points: add", [&] { MouseClick(Form(PtSF)->btnAddPoint); },
       [&] {
         return Law(PtS)->Points.Count() == 1 && Form(PtSF)->btnVisualize->isEnabled() &&
                Form(PtSF)->StringGrid->rowCount() == 1;
       }},
      {"points: t", [&] { MouseClick(Form(PtSF)->ArgumentButtons->button(2)); },
       [&] { return Law(PtS)->Argument == 2; }},
      NextKind(7),
      {"expression: edF", [&] { Enter(Form(ExprF)->edF, "-2*x-v"); },
       [&] { return Law(Expr)->Expression == "-2*x-v"; }},
      NextKind(8),
      {"external: edIdentifier", [&] { Enter(Form(ExtF)->edIdentifier, "bforce1"); },
       [&] { return Law(Ext)->ForceName == "bforce1"; }},
      NextKind(9),
      {"list", [] {}, [&] { return dynamic_cast<TBFrcListForm*>(D->LawForm) != nullptr; }, false},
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
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = dynamic_cast<TBFrcForm*>(OpenElement(5, "support"));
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
  const auto Choose = [&](int Which) {
    FocusOn(F->cbElementType);
    SetSilentAnswer(mrYes);
    Key(Which);
    SetSilentAnswer(mrNo);
    EXPECT_EQ(TakeSilentMessages().size(), 1u);
  };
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
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = dynamic_cast<TLFrcForm*>(OpenElement(6, "bushing"));
  ASSERT_NE(F, nullptr);
  auto* L = dynamic_cast<TLFrc*>(F->CurrentData);
  ASSERT_NE(L, nullptr);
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
      {"cbElementType Down: dissipative",
       [&] {
         FocusOn(F->cbElementType);
         SetSilentAnswer(mrYes);
         Key(Qt::Key_Down);
         SetSilentAnswer(mrNo);
         TakeSilentMessages();
       },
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
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = dynamic_cast<TCFrcForm*>(OpenElement(7, "floor"));
  ASSERT_NE(F, nullptr);
  MouseClick(F->btnAdd);
  auto* C = dynamic_cast<TContFrc*>(F->CurrentData);
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->Kind, -1);
  EXPECT_EQ(F->DetailForm, nullptr);
  const auto Geometry = [C](auto* Sample) {
    return dynamic_cast<std::remove_pointer_t<decltype(Sample)>*>(C->Geometry.get());
  };
  const auto Form = [F](auto* Sample) {
    return dynamic_cast<std::remove_pointer_t<decltype(Sample)>*>(F->DetailForm);
  };
  TBasicContact* const Basic = nullptr;
  TContPlaneSphere* const PS = nullptr;
  TContPlaneCircle* const PC = nullptr;
  TContSphereSphere* const SS = nullptr;
  TContZPoints* const ZP = nullptr;
  TContZSphere* const ZS = nullptr;
  TContBasicForm* const BasicF = nullptr;
  TcPlaneSphereForm* const PSF = nullptr;
  TcPlaneCircleForm* const PCF = nullptr;
  TContSphereSphereForm* const SSF = nullptr;
  TcZPointForm* const ZPF = nullptr;
  TZContactSphereForm* const ZSF = nullptr;
  // The type box stepped with Key; the form's geometry page then shown.
  const auto Type = [&](int Which, int32_t Kind) {
    return TRow{"cbElementType",
                [&, Which] {
                  FocusOn(F->cbElementType);
                  SetSilentAnswer(mrYes);
                  Key(Which);
                  SetSilentAnswer(mrNo);
                  TakeSilentMessages();
                  ASSERT_NE(Form(BasicF), nullptr);
                  ShowTab(Form(BasicF)->PageControl1, Form(BasicF)->tsGeometry);
                },
                [=] { return C->Kind == Kind && Form(BasicF) != nullptr; }};
  };
  const std::vector<TRow> Rows = {
      Type(Qt::Key_Home, 0),
      {"edF",
       [&] {
         ShowTab(Form(BasicF)->PageControl1, Form(BasicF)->tsParams);
         Enter(Form(BasicF)->edF, "0.4");
       },
       [&] { return Geometry(Basic)->f == "0.4"; }},
      {"edD", [&] { Enter(Form(BasicF)->edD, "250"); },
       [&] { return Geometry(Basic)->cdiss == "250"; }},
      Type(Qt::Key_Down, 1),
      {"sphere-plane: EdSZ", [&] { Enter(Form(PSF)->EdSZ, "0.1"); },
       [&] { return Geometry(PS)->sz == "0.1"; }},
      {"sphere-plane: edSR", [&] { Enter(Form(PSF)->edSR, "0.2"); },
       [&] { return Geometry(PS)->sr == "0.2"; }},
      Type(Qt::Key_Down, 2),
      {"circle-plane: edSR", [&] { Enter(Form(PCF)->edSR, "0.3"); },
       [&] { return Geometry(PC)->sr == "0.3"; }},
      {"circle-plane: edCEX", [&] { Enter(Form(PCF)->edCEX, "2"); },
       [&] { return Geometry(PC)->CircleNormal.x == 2; }},
      {"circle-plane: edCEX, the same number", [&] { Enter(Form(PCF)->edCEX, "2.0"); },
       [&] { return Geometry(PC)->CircleNormal.x == 2; }, false},
      Type(Qt::Key_Down, 3),
      {"sphere-sphere: edS1X", [&] { Enter(Form(SSF)->edS1X, "0.05"); },
       [&] { return Geometry(SS)->s1x == "0.05"; }},
      {"sphere-sphere: edS2R", [&] { Enter(Form(SSF)->edS2R, "0.6"); },
       [&] { return Geometry(SS)->s2r == "0.6"; }},
      Type(Qt::Key_Down, 4),
      {"points-surface: edFunction", [&] { Enter(Form(ZPF)->Surface.edFunction, "p1*p2"); },
       [&] { return Geometry(ZP)->FunctionText == "p1*p2"; }},
      {"points-surface: function", [&] { MouseClick(Form(ZPF)->Surface.rbFunction); },
       [&] {
         return Geometry(ZP)->FunctionType != SurfaceFunction::Expression &&
                Geometry(ZP)->FunctionText.empty() &&
                Form(ZPF)->Surface.edFunctionName->isVisible() &&
                !Form(ZPF)->Surface.edFunction->isVisible();
       }},
      {"points-surface: edFunctionName", [&] { Enter(Form(ZPF)->Surface.edFunctionName, "zfun"); },
       [&] { return Geometry(ZP)->FunctionText == "zfun"; }},
      Type(Qt::Key_Down, 5),
      {"sphere-surface: EdSX", [&] { Enter(Form(ZSF)->EdSX, "0.15"); },
       [&] { return Geometry(ZS)->zsx == "0.15"; }},
      {"sphere-surface: edSR", [&] { Enter(Form(ZSF)->edSR, "0.7"); },
       [&] { return Geometry(ZS)->zsr == "0.7"; }},
  };
  Walk(Rows);
}

// The special forces: the coil spring's height, direction, wire stiffness
// and coil count; then a new force walked through its types with the keys,
// the gear's ratio, second axis and gearing box and the combined friction's
// coefficient and flat box.
TEST_F(TElementFormsTest, TheSpecialForceFormsControlsChangeTheirForce) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = dynamic_cast<TsFrcForm*>(OpenElement(9, "coil"));
  ASSERT_NE(F, nullptr);
  const auto Data = [F](auto* Sample) {
    auto* S = dynamic_cast<TSpecialFrc*>(F->CurrentData);
    return dynamic_cast<std::remove_pointer_t<decltype(Sample)>*>(S != nullptr ? S->Data.get()
                                                                               : nullptr);
  };
  const auto Form = [F](auto* Sample) {
    return dynamic_cast<std::remove_pointer_t<decltype(Sample)>*>(F->DetailForm);
  };
  TSpringFrc* const Sp = nullptr;
  TGearingFRC* const Gear = nullptr;
  TComboFriction* const Combo = nullptr;
  TSpringForm* const SpF = nullptr;
  TGearForm* const GearF = nullptr;
  TComboFrictionForm* const ComboF = nullptr;
  ASSERT_NE(Data(Sp), nullptr);
  ASSERT_NE(Form(SpF), nullptr);
  const bool Bar = Data(Sp)->BarStiff;
  const auto Type = [&](int Which, int32_t Kind) {
    return TRow{"cbElementType",
                [&, Which] {
                  FocusOn(F->cbElementType);
                  SetSilentAnswer(mrYes);
                  Key(Which);
                  SetSilentAnswer(mrNo);
                  TakeSilentMessages();
                },
                [=] {
                  auto* S = dynamic_cast<TSpecialFrc*>(F->CurrentData);
                  return S != nullptr && S->Kind == Kind && F->DetailForm != nullptr;
                }};
  };
  const std::vector<TRow> Rows = {
      {"spring: edHeight", [&] { Enter(Form(SpF)->edHeight, "1.2"); },
       [&] { return Data(Sp)->Height == "1.2"; }},
      {"spring: X", [&] { MouseClick(Form(SpF)->RadioGroup1Buttons->button(0)); },
       [&] { return Data(Sp)->IAxis == 0; }},
      {"spring: CheckBox1", [&] { MouseClick(Form(SpF)->CheckBox1); },
       [&] { return Data(Sp)->BarStiff == !Bar; }},
      {"spring: edN",
       [&] {
         if (!Form(SpF)->edN->isVisible()) MouseClick(Form(SpF)->CheckBox1);
         Enter(Form(SpF)->edN, "12");
       },
       [&] { return Data(Sp)->NumOfCoil == "12"; }},
      {"+", [&] { MouseClick(F->btnAdd); },
       [&] { return F->DetailForm == nullptr && Data(Sp) == nullptr; }},
      Type(Qt::Key_Home, 0),
      {"gear: edI", [&] { Enter(Form(GearF)->edI, "2"); },
       [&] { return Data(Gear)->gearratio == "2"; }},
      {"gear: cbVector2 End",
       [&] {
         FocusOn(Form(GearF)->cbVector2);
         Key(Qt::Key_End);
       },
       [&] {
         const TVector3& E = Data(Gear)->E2;
         return E.x == 0 && E.y == 0 && E.z == 1 && Form(GearF)->edEZ2->text() == "1";
       }},
      {"gear: chkExtGearing", [&] { MouseClick(Form(GearF)->chkExtGearing); },
       [&] { return !Data(Gear)->External; }, false},
      Type(Qt::Key_Down, 1),
      {"combined friction: edF", [&] { Enter(Form(ComboF)->Texts[0], "0.5"); },
       [&] { return Data(Combo)->ffr == "0.5"; }},
      {"combined friction: chk3D", [&] { MouseClick(Form(ComboF)->chk3D); },
       [&] { return Data(Combo)->Flat == !Form(ComboF)->chk3D->isChecked(); }},
      Type(Qt::Key_Down, 2),
      Type(Qt::Key_Down, 3),
  };
  Walk(Rows);
}

// The generalized force: its six force and torque fields and the point of
// reduction on body 2; the fields of point 1 are not shown.
TEST_F(TElementFormsTest, TheGeneralizedForceFormsControlsChangeTheirForce) {
  Open("all_families");
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = dynamic_cast<TAFrcForm*>(OpenElement(8, "push"));
  ASSERT_NE(F, nullptr);
  auto* A = dynamic_cast<TAFrc*>(F->CurrentData);
  ASSERT_NE(A, nullptr);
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
  }
  EXPECT_GE(Pages, 8) << "the list pages reached from the tree";
}
