// The curve editor where it edits curves of any shape: the profile curves of
// a profiled graphic element, opened from the model window as a user opens
// them (the graphic object's page, a new element of the profiled kind, its
// profile kind "Кривая 2D", the description field's button). Every control
// is driven by mouse and key events on the live editor; what the editor
// saved comes back into the element.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/Curve.h"
#include "graphs/curves/ui/CurvePar.h"
#include "graphs/curves/ui/PltPoint.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/PlotAWin.h"
#include "input/forms/ui/Profile.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "model/GraphicObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/ModalAnswer.h"

namespace {

void Pump(int Ms = 30) {
  QElapsedTimer T;
  T.start();
  do QApplication::processEvents(QEventLoop::AllEvents, 10);
  while (T.elapsed() < Ms);
}

// One mouse event of button Button at At of W; Buttons are held after it.
void Mouse(QWidget* W, QEvent::Type T, QPoint At, Qt::MouseButton Button = Qt::LeftButton,
           Qt::MouseButtons Buttons = Qt::NoButton, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QMouseEvent E(T, QPointF(At), W->mapToGlobal(QPointF(At)),
                T == QEvent::MouseMove ? Qt::NoButton : Button, Buttons, Mods);
  QApplication::sendEvent(W, &E);
  QApplication::processEvents();
}

void Click(QWidget* W, QPoint At, Qt::MouseButton Button = Qt::LeftButton,
           Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  Mouse(W, QEvent::MouseMove, At);
  Mouse(W, QEvent::MouseButtonPress, At, Button, Button, Mods);
  Mouse(W, QEvent::MouseButtonRelease, At, Button, Qt::NoButton, Mods);
}

void Click(QWidget* W) { Click(W, W->rect().center()); }

void DoubleClick(QWidget* W, QPoint At) {
  Click(W, At);
  Mouse(W, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
  Mouse(W, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
}

void Key(QWidget* W, int K, Qt::KeyboardModifiers Mods = Qt::NoModifier,
         const QString& Text = QString()) {
  for (const QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent E(T, K, Mods, Text);
    QApplication::sendEvent(W, &E);
  }
  QApplication::processEvents();
}

// Text typed over the whole text of spin box S.
void TypeOver(QAbstractSpinBox* S, const QString& Text) {
  S->setFocus();
  QLineEdit* E = S->findChild<QLineEdit*>();
  Key(E, Qt::Key_A, Qt::ControlModifier);
  for (const QChar C : Text) Key(E, C.unicode() < 128 ? C.toUpper().unicode() : 0, {}, QString(C));
}

// The item Text of the shown popup M chosen with a click (of its submenu
// Sub first, when given).
void Choose(QMenu* M, const QString& Text, const QString& Sub = QString()) {
  ASSERT_NE(M, nullptr);
  ASSERT_TRUE(M->isVisible()) << Text.toStdString();
  if (!Sub.isEmpty()) {
    QMenu* S = nullptr;
    for (QAction* A : M->actions())
      if (A->menu() != nullptr && A->text() == Sub) S = A->menu();
    ASSERT_NE(S, nullptr) << Sub.toStdString();
    Click(M, M->actionGeometry(S->menuAction()).center());
    QElapsedTimer T;
    T.start();
    while (!S->isVisible() && T.elapsed() < 3000) Pump(10);
    ASSERT_TRUE(S->isVisible());
    M = S;
  }
  for (QAction* A : M->actions())
    if (A->text() == Text) {
      ASSERT_TRUE(A->isEnabled()) << Text.toStdString();
      Click(M, M->actionGeometry(A).center());
      Pump();
      return;
    }
  FAIL() << "no item " << Text.toStdString();
}

QString U(const char* T) { return QString::fromUtf8(T); }

class TCurveEditorEventsTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
  }
  void TearDown() override {
    SetFileDialogHook({});
    TMainWindowFixture::TearDown();
  }
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
};

// The nodes of continuum I of the editor.
std::vector<std::pair<double, double>> Nodes(const TPlotWindow& W, int32_t I) {
  std::vector<std::pair<double, double>> R;
  const TContinuum* C = W.Curves.Continuum(I);
  for (int32_t k = 0; k < C->Count(); ++k) R.emplace_back(C->GetCurve(k)->X(), C->GetCurve(k)->Y());
  return R;
}

std::string Print(const std::vector<std::pair<double, double>>& P) {
  std::ostringstream S;
  for (const auto& [X, Y] : P) S << "(" << X << ", " << Y << ") ";
  return S.str();
}

std::string Kind(const TCurve* N) {
  const int32_t K = CurveKindIndex(N->Class());
  return K >= 0 ? CurveKindNames()[static_cast<size_t>(K)] : std::string();
}

}  // namespace

// A profiled element's plane profiles edited in the curve editor: double
// clicks draw a curve, a band selects two segments and their selection box
// drags them; the curve menu of a right click converts a segment, sets the
// curve's parameter in its dialog, closes and opens the curve, reverses it
// (every segment keeps its kind) and selects it whole; the point menu's
// dialog moves a node; a selected segment goes with the delete button after
// the question; the background menu starts a new curve whose node follows
// the mouse; Ctrl+C and Ctrl+V copy a segment as a new curve; the save button
// writes the curves and "Выйти" brings them into the element.
TEST_F(TCurveEditorEventsTest, EveryControlOfTheEditorActsOnTheCurvesAndTheSaveReachesTheElement) {
  Model = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(Model, nullptr);
  Window = Main->WindowOf(Model);
  ASSERT_NE(Window, nullptr);
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
  Pump(50);

  // The graphic object "arm" from the tree, a new element of the profiled
  // kind, its profile kind "Кривая 2D".
  QTreeWidgetItem* Node = Window->CategoryNode(2);
  ASSERT_NE(Node, nullptr);
  Node->setExpanded(true);
  QTreeWidgetItem* Arm = nullptr;
  for (int i = 0; i < Node->childCount(); ++i)
    if (Node->child(i)->text(0) == QStringLiteral("arm")) Arm = Node->child(i);
  ASSERT_NE(Arm, nullptr);
  Window->Tree->scrollToItem(Arm);
  Pump();
  Click(Window->Tree->viewport(), Window->Tree->visualItemRect(Arm).center());
  auto* GO = dynamic_cast<TGOForm*>(Window->ListPage());
  ASSERT_NE(GO, nullptr);
  TGrEForm* E = GO->ElementEditor;
  ASSERT_NE(E, nullptr);
  Click(E->btnAdd);
  SetSilentAnswer(mrYes);
  E->cbGEType->setFocus();
  Key(E->cbGEType, Qt::Key_F4);
  ASSERT_TRUE(E->cbGEType->view()->isVisible());
  QWidget* List = E->cbGEType->view();
  Key(List, Qt::Key_Home);
  for (int i = 0; i < 7; ++i) Key(List, Qt::Key_Down);
  Key(List, Qt::Key_Return);
  SetSilentAnswer(mrNo);
  TakeSilentMessages();
  auto* Element = dynamic_cast<TGraphicElement*>(E->CurrentData);
  ASSERT_NE(Element, nullptr);
  ASSERT_EQ(Element->Kind, gekProfiled);
  auto* PF = dynamic_cast<TProfileForm*>(E->DetailForm);
  ASSERT_NE(PF, nullptr);
  if (E->pcGE->currentWidget() != E->tsParameters)
    Click(E->pcGE->tabBar(),
          E->pcGE->tabBar()->tabRect(E->pcGE->indexOf(E->tsParameters)).center());
  PF->cbProfType->setFocus();
  Key(PF->cbProfType, Qt::Key_F4);
  ASSERT_TRUE(PF->cbProfType->view()->isVisible());
  Key(PF->cbProfType->view(), Qt::Key_Home);
  Key(PF->cbProfType->view(), Qt::Key_Down);
  Key(PF->cbProfType->view(), Qt::Key_Return);
  ASSERT_EQ(Element->ParamsAs<IprfRec>()->proftype, 1);
  ASSERT_TRUE(PF->ceDataEditButton->isVisible());

  std::string SavedText;
  bool Walked = false;
  const bool Shown = WithModal<TPlotAnimationWindow>(
      [&] { Click(PF->ceDataEditButton); },
      [&](TPlotAnimationWindow* W) {
        Walked = true;
        EXPECT_FALSE(W->FunctionOnly);
        QWidget* Plot = W->PaintBox;
        Pump();
        // Pixels of world points, taken once the view has settled (equal
        // scales are kept at every painting).
        auto Px = [&](double X, double Y) {
          Pump();
          int32_t PX = 0, PY = 0;
          W->WorldToPixel(PX, PY, X, Y);
          return QPoint(PX, PY);
        };
        // One pixel in world units (equal on both axes), as the view stands.
        auto Unit = [&] {
          Pump();
          return (W->XMax - W->XMin) / W->PlotWidth;
        };
        auto Near = [&](const std::vector<std::pair<double, double>>& A,
                        const std::vector<std::pair<double, double>>& B, double Tol) {
          if (A.size() != B.size()) return false;
          for (size_t i = 0; i < A.size(); ++i)
            if (std::abs(A[i].first - B[i].first) > Tol ||
                std::abs(A[i].second - B[i].second) > Tol)
              return false;
          return true;
        };
        auto Curve = [&]() -> TContinuum* { return W->Curves.Continuum(0); };
        const std::vector<std::string> Names = CurveKindNames();
        // A right click on the middle of segment k of the first curve, after
        // a click beside the curves (inside a selection box a press would
        // take the selection instead).
        auto SegmentMenu = [&](int32_t k) {
          Click(Plot, QPoint(W->PlotLeft + 5, W->PlotTop + 5));
          const TCurve* A = Curve()->GetCurve(k - 1);
          const TCurve* B = Curve()->GetCurve(k);
          Click(Plot, Px((A->X() + B->X()) / 2, (A->Y() + B->Y()) / 2), Qt::RightButton);
          EXPECT_EQ(W->LastPopup, W->puCurve);
          EXPECT_EQ(W->CurSegment, Curve()->GetCurve(k));
        };

        {
          SCOPED_TRACE("double clicks draw a curve");
          // Each new node nearer to the last end than to the first.
          for (const auto& [X, Y] : {std::pair{-1.5, -1.0}, {-0.5, 0.5}, {0.5, -1.0}, {1.5, 0.8}})
            DoubleClick(Plot, Px(X, Y));
          TakeSilentMessages();  // far ends: kept (No)
          ASSERT_EQ(W->Curves.Count(), 1);
          EXPECT_TRUE(
              Near(Nodes(*W, 0), {{-1.5, -1}, {-0.5, 0.5}, {0.5, -1}, {1.5, 0.8}}, 2 * Unit()))
              << Print(Nodes(*W, 0));
          ASSERT_EQ(W->ListView1->count(), 1);
        }
        const std::vector<std::pair<double, double>> Drawn = Nodes(*W, 0);
        {
          SCOPED_TRACE("a band and the selection box");
          const QRect Band =
              QRect(Px(Drawn[0].first, Drawn[1].second), Px(Drawn[2].first, Drawn[0].second))
                  .normalized()
                  .adjusted(-6, -6, 6, 6);
          Mouse(Plot, QEvent::MouseButtonPress, Band.topLeft(), Qt::LeftButton, Qt::LeftButton);
          Mouse(Plot, QEvent::MouseMove, Band.center(), Qt::LeftButton, Qt::LeftButton);
          Mouse(Plot, QEvent::MouseMove, Band.bottomRight(), Qt::LeftButton, Qt::LeftButton);
          Mouse(Plot, QEvent::MouseButtonRelease, Band.bottomRight());
          std::vector<bool> Sel;
          for (int32_t k = 1; k < Curve()->Count(); ++k)
            Sel.push_back(Curve()->GetCurve(k)->Selected);
          EXPECT_EQ(Sel, (std::vector<bool>{true, true, false}));
          Pump();
          ASSERT_TRUE(W->SelBoxShown);
          // Inside the box the press takes the selection; it follows the
          // mouse 20 pixels right and 10 down.
          const QPoint In = W->SelBox.center() + QPoint(3, 3);
          Mouse(Plot, QEvent::MouseMove, In);
          EXPECT_EQ(W->EditorMouseMode, 1);
          Mouse(Plot, QEvent::MouseButtonPress, In, Qt::LeftButton, Qt::LeftButton);
          EXPECT_EQ(W->EditorMouseMode, 2);
          Mouse(Plot, QEvent::MouseMove, In + QPoint(10, 5), Qt::LeftButton, Qt::LeftButton);
          Mouse(Plot, QEvent::MouseMove, In + QPoint(20, 10), Qt::LeftButton, Qt::LeftButton);
          Mouse(Plot, QEvent::MouseButtonRelease, In + QPoint(20, 10));
          EXPECT_EQ(W->EditorMouseMode, 1);
          std::vector<std::pair<double, double>> Moved = Drawn;
          for (int i = 0; i < 3; ++i) {
            Moved[static_cast<size_t>(i)].first += 20 * Unit();
            Moved[static_cast<size_t>(i)].second -= 10 * Unit();
          }
          EXPECT_TRUE(Near(Nodes(*W, 0), Moved, 2.5 * Unit())) << Print(Nodes(*W, 0));
          // Out of the box, the normal mode again.
          Mouse(Plot, QEvent::MouseMove, QPoint(W->PlotLeft + 5, W->PlotTop + 5));
          EXPECT_EQ(W->EditorMouseMode, 0);
        }
        {
          SCOPED_TRACE("the curve menu: Преобразовать в");
          SegmentMenu(3);
          Choose(W->puCurve, QString::fromStdString(Names[2]), W->Convertinto1->title());
          EXPECT_EQ(Kind(Curve()->GetCurve(3)), Names[2]);
          EXPECT_EQ(Kind(Curve()->GetCurve(1)), Names[0]);
          EXPECT_EQ(Kind(Curve()->GetCurve(2)), Names[0]);
        }
        {
          SCOPED_TRACE("the curve menu: Свойства...");
          SegmentMenu(1);
          EXPECT_TRUE(WithModal<TCurveProperties>([&] { Choose(W->puCurve, U("&Свойства...")); },
                                                  [&](TCurveProperties* D) {
                                                    TypeOver(D->ParamSpinEdit,
                                                             QStringLiteral("2.5"));
                                                    Click(D->Button1);
                                                  }));
          EXPECT_DOUBLE_EQ(Curve()->Param(), 2.5);
          EXPECT_TRUE(W->Modified);
        }
        {
          SCOPED_TRACE("the curve menu: Замкнутый, twice");
          SegmentMenu(2);
          EXPECT_FALSE(W->miClosed->isChecked());
          Choose(W->puCurve, U("&Замкнутый"));
          EXPECT_TRUE(Curve()->Closed());
          SegmentMenu(2);
          EXPECT_TRUE(W->miClosed->isChecked());
          Choose(W->puCurve, U("&Замкнутый"));
          EXPECT_FALSE(Curve()->Closed());
        }
        {
          // The point inspector's parameter group beside the table shows
          // the curve's closing and parameter set by the menus; its
          // "Замкнутый" clicked closes the curve and clicked again opens
          // it; the parameter typed over and Enter, then Up adds its step.
          SCOPED_TRACE("the inspector's Замкнутый and parameter");
          TPltPntInspector* I = W->Inspector;
          QCheckBox* Closed = I->cbClosed;
          QDoubleSpinBox* Par = I->seParameter;
          ASSERT_TRUE(Closed->isVisible());
          ASSERT_TRUE(Par->isVisible());
          EXPECT_FALSE(Closed->isChecked());
          EXPECT_DOUBLE_EQ(Par->value(), 2.5);
          QStyleOptionButton O;
          O.initFrom(Closed);
          const QPoint Box =
              Closed->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &O, Closed).center();
          for (const bool Want : {true, false}) {
            Click(Closed, Box);
            EXPECT_EQ(Curve()->Closed(), Want);
          }
          TypeOver(Par, QStringLiteral("1.5"));
          Key(Par->findChild<QLineEdit*>(), Qt::Key_Return, {}, QStringLiteral("\r"));
          EXPECT_DOUBLE_EQ(Curve()->Param(), 1.5);
          Key(Par->findChild<QLineEdit*>(), Qt::Key_Up);
          EXPECT_NEAR(Curve()->Param(), 1.6, 1e-12);
        }
        {
          SCOPED_TRACE("the curve menu: Обратить порядок точек");
          const std::vector<std::pair<double, double>> Before = Nodes(*W, 0);
          SegmentMenu(1);
          Choose(W->puCurve, U("&Обратить порядок точек"));
          const std::vector<std::pair<double, double>> Reversed(Before.rbegin(), Before.rend());
          EXPECT_TRUE(Near(Nodes(*W, 0), Reversed, 1e-12));
          // The B-spline segment, last before, is first now.
          EXPECT_EQ(Kind(Curve()->GetCurve(1)), Names[2]);
          EXPECT_EQ(Kind(Curve()->GetCurve(2)), Names[0]);
          EXPECT_EQ(Kind(Curve()->GetCurve(3)), Names[0]);
        }
        {
          SCOPED_TRACE("the curve menu: Выделить всю кривую");
          SegmentMenu(2);
          Choose(W->puCurve, U("В&ыделить всю кривую"));
          for (int32_t k = 0; k < Curve()->Count(); ++k)
            EXPECT_TRUE(Curve()->GetCurve(k)->Selected) << k;
        }
        {
          SCOPED_TRACE("the point menu: Свойства...");
          TCurve* First = Curve()->GetCurve(0);
          // A click beside the curve clears the selection first.
          Click(Plot, QPoint(W->PlotLeft + 5, W->PlotTop + 5));
          const QPoint At = Px(First->X(), First->Y());
          Mouse(Plot, QEvent::MouseMove, At);
          ASSERT_EQ(W->HotNode, First);
          Click(Plot, At, Qt::RightButton);
          EXPECT_EQ(W->LastPopup, W->puPoint);
          EXPECT_TRUE(WithModal<TPointProp>([&] { Choose(W->puPoint, U("&Свойства...")); },
                                            [&](TPointProp* D) {
                                              TypeOver(D->seCoordX, QStringLiteral("2"));
                                              TypeOver(D->seCoordY, QStringLiteral("0.5"));
                                              Click(D->Button1);
                                            }));
          EXPECT_DOUBLE_EQ(Curve()->GetCurve(0)->X(), 2);
          EXPECT_DOUBLE_EQ(Curve()->GetCurve(0)->Y(), 0.5);
        }
        {
          SCOPED_TRACE("btnDelete after the question");
          const std::vector<std::pair<double, double>> Before = Nodes(*W, 0);
          Click(Plot, Px((Before[2].first + Before[3].first) / 2,
                         (Before[2].second + Before[3].second) / 2));
          ASSERT_TRUE(Curve()->GetCurve(3)->Selected);
          SetSilentAnswer(mrNo);
          Click(W->btnDelete);
          EXPECT_EQ(TakeSilentMessages().size(), 1u);
          EXPECT_EQ(Curve()->Count(), 4);
          SetSilentAnswer(mrYes);
          Click(W->btnDelete);
          SetSilentAnswer(mrNo);
          EXPECT_EQ(TakeSilentMessages().size(), 1u);
          EXPECT_TRUE(Near(Nodes(*W, 0), {Before[0], Before[1], Before[2]}, 1e-12));
        }
        {
          SCOPED_TRACE("the background menu: Начать новую кривую");
          const QPoint Start(W->PlotLeft + 30, W->PlotTop + 30);
          Click(Plot, Start, Qt::RightButton);
          EXPECT_EQ(W->LastPopup, W->puBackground);
          Choose(W->puBackground, U("Начать новую кривую"));
          ASSERT_EQ(W->Curves.Count(), 2);
          ASSERT_EQ(W->ListView1->count(), 2);
          EXPECT_EQ(W->ListView1->item(1)->text(), QStringLiteral("Curve 2"));
          // Its node follows the mouse until a click.
          const QPoint To = Start + QPoint(40, 20);
          Mouse(Plot, QEvent::MouseMove, To);
          Click(Plot, To);
          Mouse(Plot, QEvent::MouseMove, To + QPoint(30, 30));
          double X = 0, Y = 0;
          W->PixelToWorld(To.x(), To.y(), X, Y);
          EXPECT_TRUE(Near(Nodes(*W, 1), {{X, Y}}, 2 * Unit()));
        }
        {
          SCOPED_TRACE("Ctrl+C and Ctrl+V");
          const std::vector<std::pair<double, double>> First = Nodes(*W, 0);
          // Its second segment, a line.
          Click(Plot,
                Px((First[1].first + First[2].first) / 2, (First[1].second + First[2].second) / 2));
          ASSERT_EQ(W->focusWidget(), W->btnForControl);
          Key(W->btnForControl, Qt::Key_C, Qt::ControlModifier);
          Key(W->btnForControl, Qt::Key_V, Qt::ControlModifier);
          EXPECT_TRUE(TakeSilentMessages().empty());  // no question in this mode
          ASSERT_EQ(W->Curves.Count(), 3);
          EXPECT_TRUE(Near(Nodes(*W, 2), {First[1], First[2]}, 1e-9));
        }
        {
          SCOPED_TRACE("the list of curves: a click selects a curve, its box hides it");
          QListWidget* L = W->ListView1;
          ASSERT_EQ(L->count(), 3);
          const QRect R = L->visualItemRect(L->item(2));
          Click(L->viewport(), R.center());
          for (int32_t k = 0; k < W->Curves.Continuum(2)->Count(); ++k)
            EXPECT_TRUE(W->Curves.Continuum(2)->GetCurve(k)->Selected) << k;
          EXPECT_FALSE(Curve()->GetCurve(1)->Selected);
          QStyleOptionViewItem O;
          O.initFrom(L);
          O.rect = R;
          O.features = QStyleOptionViewItem::HasCheckIndicator;
          const QPoint Box =
              L->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &O, L).center();
          Click(L->viewport(), Box);
          EXPECT_FALSE(W->Curves.IsShown(2));
          Click(L->viewport(), Box);
          EXPECT_TRUE(W->Curves.IsShown(2));
        }
        {
          SCOPED_TRACE("a double click on a segment inserts a node");
          const std::vector<std::pair<double, double>> Before = Nodes(*W, 0);
          Click(Plot, QPoint(W->PlotLeft + 5, W->PlotTop + 5));
          const double X = (Before[1].first + Before[2].first) / 2,
                       Y = (Before[1].second + Before[2].second) / 2;
          DoubleClick(Plot, Px(X, Y));
          EXPECT_TRUE(Near(Nodes(*W, 0), {Before[0], Before[1], {X, Y}, Before[2]}, 2 * Unit()))
              << Print(Nodes(*W, 0));
        }
        {
          SCOPED_TRACE("the save button and Выйти");
          SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
            EXPECT_FALSE(R.Open);
            Chosen = W->SaveDialog1.FileName;
            return true;
          });
          // The editor's file is there already: replaced after the question.
          SetSilentAnswer(mrYes);
          Click(W->btnParSave);
          SetSilentAnswer(mrNo);
          EXPECT_EQ(TakeSilentMessages().size(), 1u);
          EXPECT_FALSE(W->Modified);
          std::ostringstream S;
          W->Curves.WriteToStream(S, 0);
          SavedText = S.str();
          Click(W->btnExit);
          for (const auto& M : TakeSilentMessages()) ADD_FAILURE() << "message: " << M.Text;
        }
      });
  ASSERT_TRUE(Shown);
  ASSERT_TRUE(Walked);
  for (const auto& M : TakeSilentMessages()) ADD_FAILURE() << "message: " << M.Text;
  // The element holds what was saved: three curves.
  const IprfRec* P = Element->ParamsAs<IprfRec>();
  ASSERT_TRUE(P->Profiles);
  std::ostringstream Back;
  P->Profiles->WriteToStream(Back, 0);
  EXPECT_EQ(Back.str(), SavedText);
  EXPECT_EQ(P->Profiles->Count(), 3);
  EXPECT_EQ(PF->ceDataEdit->text().toStdString(), LoadString(747) + "3");
  EXPECT_TRUE(Model->IsChanged);
}
