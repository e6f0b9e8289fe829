// Controls of VxSimul's windows, opened from the main window as the program
// opens them and driven by mouse and key events on the live widgets: the
// profile window's point table (its kind and smoothness pick lists), the
// graph window's parameter dialog (the text and background colours, the
// font size and their preview, and what reaches the graph) and the
// inspector's initial-conditions page (its buttons and its grid's menu).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/vxsimul/program/tests/SimProgStart.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/curves/Curve.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "graphs/curves/ui/plotprfl.h"
#include "graphs/plot/ui/FilterGrParamFrm.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"
#include "platform/ui/tests/FindTyped.h"
#include "platform/ui/tests/ModalAnswer.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"

namespace fs = std::filesystem;

namespace {

void Pump(int Ms = 50) {
  QElapsedTimer T;
  T.start();
  do QApplication::processEvents(QEventLoop::AllEvents, 10);
  while (T.elapsed() < Ms);
}

bool PumpUntil(const std::function<bool()>& Done, int Ms = 20000) {
  QElapsedTimer T;
  T.start();
  while (!Done()) {
    if (T.elapsed() > Ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void Mouse(QWidget* W, QEvent::Type T, QPoint At, Qt::MouseButton Button = Qt::LeftButton,
           Qt::MouseButtons Buttons = Qt::NoButton) {
  QMouseEvent E(T, QPointF(At), W->mapToGlobal(QPointF(At)),
                T == QEvent::MouseMove ? Qt::NoButton : Button, Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
  QApplication::processEvents();
}

void Click(QWidget* W, QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
  Mouse(W, QEvent::MouseMove, At);
  Mouse(W, QEvent::MouseButtonPress, At, Button, Button);
  Mouse(W, QEvent::MouseButtonRelease, At, Button, Qt::NoButton);
}

void Click(QWidget* W) { Click(W, W->rect().center()); }

void DoubleClick(QWidget* W, QPoint At) {
  Click(W, At);
  Mouse(W, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
  Mouse(W, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
}

void Key(QWidget* W, int K, Qt::KeyboardModifiers Mods = Qt::NoModifier,
         const QString& Text = QString()) {
  ASSERT_NE(W, nullptr);
  for (const QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent E(T, K, Mods, Text);
    QApplication::sendEvent(W, &E);
  }
  QApplication::processEvents();
}

// The colour dialog answered with Colour and its OK button.
void AnswerColour(QColorDialog* D, const QColor& Colour) {
  D->setCurrentColor(Colour);
  Click(D->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
}

// A message box answered with a click on its button Button ("Yes", "No",
// "Cancel").
std::function<void(QMessageBox*)> AnswerBox(const char* Button) {
  return [Button](QMessageBox* M) {
    auto* B = M->findChild<QPushButton*>(QString::fromUtf8(Button));
    ASSERT_NE(B, nullptr) << Button;
    Click(B);
  };
}

void ClickWindowTab(QTabWidget* Tabs, int Index) {
  QTabBar* Bar = Tabs->tabBar();
  Click(Bar, Bar->tabRect(Index).center());
  ASSERT_EQ(Tabs->currentIndex(), Index);
}

int TabIndex(QTabWidget* Tabs, const char* Caption) {
  for (int i = 0; i < Tabs->count(); ++i)
    if (Tabs->tabText(i).remove('&') == QString::fromUtf8(Caption)) return i;
  return -1;
}

// Pixels of Image within Tol of Colour in each channel.
int PixelsOf(const QImage& Image, const QColor& Colour, int Tol = 40) {
  int N = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const QColor C = Image.pixelColor(x, y);
      N += std::abs(C.red() - Colour.red()) <= Tol && std::abs(C.green() - Colour.green()) <= Tol &&
           std::abs(C.blue() - Colour.blue()) <= Tol;
    }
  return N;
}

// The rows of Image below row 7 (the preview's text) that hold pixels
// standing out from the background Back.
int TextRows(const QImage& Image, const QColor& Back) {
  int Top = Image.height(), Bottom = -1;
  for (int y = 7; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const QColor C = Image.pixelColor(x, y);
      if (std::abs(C.red() - Back.red()) + std::abs(C.green() - Back.green()) +
              std::abs(C.blue() - Back.blue()) >
          200) {
        Top = std::min(Top, y);
        Bottom = std::max(Bottom, y);
      }
    }
  return Bottom - Top + 1;
}

// Pixels of Image below row 7 nearer to Colour than 120 (sum over the
// channels).
int TextPixelsOf(const QImage& Image, const QColor& Colour) {
  int N = 0;
  for (int y = 7; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const QColor C = Image.pixelColor(x, y);
      N += std::abs(C.red() - Colour.red()) + std::abs(C.green() - Colour.green()) +
               std::abs(C.blue() - Colour.blue()) <
           120;
    }
  return N;
}

class TSimWindowEventsTest : public SimulProgramTestBase {
 protected:
  void TearDown() override {
    if (Form) {
      // Questions at the close (unsaved curves) are declined.
      QTimer Decline;
      QObject::connect(&Decline, &QTimer::timeout, [] {
        if (auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget())) D->reject();
      });
      Decline.start(15);
      Form->close();
      Decline.stop();
      Form.reset();
    }
    SetFileDialogHook({});
    MainObject.CloseModel();
    ModelsFolder.clear();
    CurrentModelName.clear();
    ProjectWindowOpen = false;
    TRegistryTestFixture::TearDown();
  }
  // The main window on a copy of the model folder From, shown, the model
  // open.
  void Start(const fs::path& From) {
    const fs::path To = Dir / "Models" / From.filename();
    fs::remove_all(To);
    fs::create_directories(To.parent_path());
    fs::copy(From, To, fs::copy_options::recursive);
    Form = std::make_unique<TSimulationForm>(std::vector<std::string>{To.string()});
    Form->resize(1200, 900);
    Form->show();
    ASSERT_TRUE(PumpUntil([] { return MainObject.IsOpen(); }));
    Pump();
    Form->activateWindow();
    QApplication::setActiveWindow(Form.get());
    Pump();
  }
  // The window of class T that the main window's command Item opens in its
  // area, in front.
  template <class T>
  T* Open(const char* Item) {
    QAction* A = Form->Item(Item);
    EXPECT_NE(A, nullptr) << Item;
    if (A == nullptr) return nullptr;
    A->trigger();
    Pump();
    for (QMdiSubWindow* S : Form->MdiArea->subWindowList())
      if (auto* W = dynamic_cast<T*>(S->widget())) {
        Form->MdiArea->setActiveSubWindow(S);
        S->resize(900, 620);
        Pump();
        return W;
      }
    return nullptr;
  }
  std::unique_ptr<TSimulationForm> Form;
};

}  // namespace

// The point table of the profile window ("Создание профилей..."): a click
// on a node's kind or smoothness cell opens its pick list editor; the list
// opened with Alt+Down or with a click, an item chosen with the keys and
// Enter or with a click, and the node takes the chosen kind or smoothness
// at once. The derivative panel's other buttons plot their curves.
TEST_F(TSimWindowEventsTest, ThePointTablesKindAndSmoothnessListsChangeTheNode) {
  Start(railtest::BuiltModel());
  if (HasFatalFailure()) return;
  TPlotProfileForm* P = Open<TPlotProfileForm>("miCreateProfile");
  ASSERT_NE(P, nullptr);
  // Three nodes by double clicks.
  for (const auto& [X, Y] : {std::pair{-40.0, 0.0}, {0.0, 5.0}, {40.0, 0.0}}) {
    Pump();
    int32_t PX = 0, PY = 0;
    P->WorldToPixel(PX, PY, X, Y);
    DoubleClick(P->PaintBox, QPoint(PX, PY));
  }
  ASSERT_EQ(P->Curves.Count(), 1);
  TContinuum* C = P->Curves.Continuum(0);
  ASSERT_EQ(C->Count(), 3);
  QTableWidget* Grid = P->Inspector->Grid;
  ASSERT_TRUE(Grid->isVisible());
  const std::vector<std::string> Offered = P->OfferedKindNames();
  ASSERT_GE(Offered.size(), 3u);
  auto KindOf = [&](int32_t Node) {
    const int32_t K = CurveKindIndex(C->GetCurve(Node)->Class());
    return K >= 0 ? CurveKindNames()[static_cast<size_t>(K)] : std::string();
  };

  struct TRow {
    const char* What;
    int Column;
    bool ByMouse;  // the list opened and the item chosen with clicks
    int Item;      // of the pick list
    std::function<bool()> Took;
  };
  const TRow Rows[] = {
      {"kind by keys", 3, false, 2, [&] { return KindOf(1) == Offered[2]; }},
      {"kind by the mouse", 3, true, 1, [&] { return KindOf(1) == Offered[1]; }},
      {"smoothness by keys: a corner", 4, false, 1, [&] { return !C->GetCurve(1)->Smooth(); }},
      {"smoothness by the mouse: smooth", 4, true, 0, [&] { return C->GetCurve(1)->Smooth(); }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    // Another cell first, so that the click moves the current cell.
    Click(Grid->viewport(), Grid->visualItemRect(Grid->item(0, 1)).center());
    Key(QApplication::focusWidget(), Qt::Key_Escape);
    Click(Grid->viewport(), Grid->visualItemRect(Grid->item(1, R.Column)).center());
    Pump();
    QComboBox* Editor = nullptr;
    for (QComboBox* E : Grid->findChildren<QComboBox*>())
      if (E->isVisible()) Editor = E;
    ASSERT_NE(Editor, nullptr);
    ASSERT_GT(Editor->count(), R.Item);
    const QString Chosen = Editor->itemText(R.Item);
    if (R.Column == 4) {
      EXPECT_EQ(Chosen.toStdString(), LoadString(R.Item == 0 ? 735 : 734));
    }
    if (R.ByMouse) {
      Click(Editor);
    } else {
      Editor->setFocus();
      Key(Editor, Qt::Key_Down, Qt::AltModifier);
    }
    // The editor and its list may go as soon as the choice is made.
    QPointer<QAbstractItemView> List = Editor->view();
    ASSERT_TRUE(PumpUntil([&] { return !List.isNull() && List->isVisible(); }, 3000));
    if (R.ByMouse) {
      const QModelIndex I = List->model()->index(R.Item, 0);
      List->scrollTo(I);
      Click(List->viewport(), List->visualRect(I).center());
    } else {
      Key(List, Qt::Key_Home);
      for (int i = 0; i < R.Item; ++i) Key(List, Qt::Key_Down);
      Key(List, Qt::Key_Return);
    }
    Pump();
    EXPECT_TRUE(List.isNull() || !List->isVisible());
    EXPECT_TRUE(R.Took()) << KindOf(1) << " smooth " << C->GetCurve(1)->Smooth();
    // The table shows it as soon as the cell is left.
    Click(Grid->viewport(), Grid->visualItemRect(Grid->item(0, 1)).center());
    Pump();
    EXPECT_TRUE(R.Took());
    if (R.Column == 4) {
      EXPECT_EQ(Grid->item(1, 4)->text(), QString::fromUtf8(C->GetCurve(1)->Smooth() ? " " : "X"));
    }
  }
  // The derivative panel: the second derivative, the curvature and the
  // averaged curvature each add a curve of 2001 points over the profile's
  // X range to the editor's graph window, captioned by its language text.
  struct TDeriv {
    QToolButton* Button;
    int32_t Text;
  };
  const TDeriv Derivs[] = {{P->btnDeriv2, 744}, {P->tbnCurvature, 745}, {P->btnAvgCurvature, 745}};
  int Added = 0;
  for (const TDeriv& D : Derivs) {
    SCOPED_TRACE(D.Button->toolTip().toStdString());
    ASSERT_TRUE(D.Button->isVisible());
    Click(D.Button);
    ++Added;
    TVXVarGraphs* G = P->DerivGraphs;
    ASSERT_NE(G, nullptr);
    ASSERT_EQ(G->VariableCount(), Added);
    const TCustomGraphVar* V = G->GetVariable(Added - 1);
    EXPECT_EQ(V->Y.size(), 2001u);
    EXPECT_DOUBLE_EQ(V->X.front(), C->First()->X());
    EXPECT_DOUBLE_EQ(V->X.back(), C->Last()->X());
    EXPECT_EQ(V->GetCaption(), LoadString(D.Text));
  }
  P->DerivGraphs->close();
}

// The graph window's parameter dialog ("Параметры окна..." of the plot's
// menu): on "Оформление" the text colour button and a double click on the
// background swatch open the colour dialog, the swatches and the preview
// show the chosen colours, a font size typed and confirmed with Enter
// enlarges the preview's text; OK brings colours and size into the graph,
// which draws with them.
TEST_F(TSimWindowEventsTest, TheGraphDialogsColoursAndFontReachThePreviewAndTheGraph) {
  Start(GeneratedExample("pendulum"));
  if (HasFatalFailure()) return;
  TVXFilterGraphs* G = Open<TVXFilterGraphs>("miGraphic");
  ASSERT_NE(G, nullptr);
  const QColor Text(200, 0, 0), Back(255, 255, 160);
  bool Answered = false;
  auto Dialog = [&](TGeneralGrParamFrm* D) {
    Answered = true;
    ClickWindowTab(D->PageControl, TabIndex(D->PageControl, "Оформление"));
    ClickWindowTab(D->PageControlDesign, TabIndex(D->PageControlDesign, "Общие"));
    const int SmallText = TextRows(D->ExampleImage(), D->ColorDialogBack);
    EXPECT_GT(SmallText, 3);
    EXPECT_TRUE(WithModal<QColorDialog>([&] { Click(D->btnTextColor); },
                                        [&](QColorDialog* C) { AnswerColour(C, Text); }));
    EXPECT_EQ(D->imJustFontColor->pixmap().toImage().pixelColor(2, 2), Text);
    QImage E = D->ExampleImage();
    EXPECT_EQ(E.pixelColor(E.width() / 2, 5), Text);  // the line
    EXPECT_EQ(TextRows(E, D->ColorDialogBack), SmallText);
    EXPECT_GT(TextPixelsOf(E, Text), 3);
    EXPECT_TRUE(WithModal<QColorDialog>(
        [&] {
          QLabel* S = D->imJustBackColor;
          Mouse(S, QEvent::MouseButtonPress, S->rect().center(), Qt::LeftButton, Qt::LeftButton);
          Mouse(S, QEvent::MouseButtonRelease, S->rect().center());
          Mouse(S, QEvent::MouseButtonDblClick, S->rect().center(), Qt::LeftButton, Qt::LeftButton);
          Mouse(S, QEvent::MouseButtonRelease, S->rect().center());
        },
        [&](QColorDialog* C) { AnswerColour(C, Back); }));
    EXPECT_EQ(D->imJustBackColor->pixmap().toImage().pixelColor(2, 2), Back);
    E = D->ExampleImage();
    EXPECT_EQ(E.pixelColor(1, 1), Back);
    // A larger font typed and confirmed.
    D->seFontSize->setFocus();
    QLineEdit* Edit = D->seFontSize->findChild<QLineEdit*>();
    Key(Edit, Qt::Key_A, Qt::ControlModifier);
    Key(Edit, Qt::Key_1, {}, QStringLiteral("1"));
    Key(Edit, Qt::Key_8, {}, QStringLiteral("8"));
    Key(Edit, Qt::Key_Return);
    EXPECT_EQ(D->seFontSize->value(), 18);
    EXPECT_GT(TextRows(D->ExampleImage(), Back), SmallText + 4);
    EXPECT_GT(TextPixelsOf(D->ExampleImage(), Text), 3);
    Click(D->ApplyBtn);
  };
  QMenu* Menu = G->PopupMenu;
  Click(G->PaintBox, G->GetPlotRect().center(), Qt::RightButton);
  ASSERT_TRUE(PumpUntil([&] { return Menu->isVisible(); }, 3000));
  QAction* Item = nullptr;
  for (QAction* A : Menu->actions())
    if (A->text() == QString::fromUtf8("Параметры окна...")) Item = A;
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(WithModal<TGeneralGrParamFrm>(
      [&] { Click(Menu, Menu->actionGeometry(Item).center()); }, Dialog));
  ASSERT_TRUE(Answered);
  EXPECT_EQ(G->ForeColor, Text);
  EXPECT_EQ(G->BackColor, Back);
  EXPECT_EQ(G->FontSize, 18);
  // The graph draws its texts and lines in the text colour on the
  // background colour.
  Pump();
  const QImage Drawn = G->PaintBox->grab().toImage();
  EXPECT_GT(PixelsOf(Drawn, Text), 100);
  EXPECT_GT(PixelsOf(Drawn, Back, 8), Drawn.width() * Drawn.height() / 4);
}

// The initial-conditions page of the inspector ("Моделир." → "Начальные
// условия") by the mouse: the zeroing buttons after their question (Cancel
// keeps, Yes zeroes), the initial-conditions file written and read back bit
// for bit, and the grid's menu of a right click: the fixation file written
// and read back, the coordinates of the model folder's input.xv, the
// zeroing of the coordinates.
TEST_F(TSimWindowEventsTest, TheInitialConditionsButtonsAndMenuByTheMouse) {
  Start(GeneratedExample("pendulum"));
  if (HasFatalFailure()) return;
  Form->Item("miSymulation")->trigger();
  Pump();
  TIntegrationForm* I = IntegrationForm;
  ASSERT_NE(I, nullptr);
  ClickWindowTab(I->pcIntegrator, I->pcIntegrator->indexOf(I->tsInitials));
  // The page shows the panel of its (hidden) form.
  auto* Shown = I->tsInitials->findChild<QTableWidget*>();
  ASSERT_NE(Shown, nullptr);
  TAutoCoordForm* F = nullptr;
  for (TAutoCoordForm* C : FindTyped<TAutoCoordForm>(I))
    if (C->StringGrid1 == Shown) F = C;
  ASSERT_NE(F, nullptr);
  ASSERT_TRUE(Shown->isVisible());
  TSimSubsystem* S = SimSubsystems[1].get();
  ASSERT_GE(S->Coords.size(), 1u);
  const fs::path Folder = fs::path(ModelsFolder) / CurrentModelName;
  const fs::path Xv = Dir / "saved.xv", Fix = Dir / "saved.fix";
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    Chosen = (R.Filter.find("fix") != std::string::npos ? Fix : Xv).string();
    return true;
  });
  QTableWidget* Grid = F->StringGrid1;
  auto Menu = [&](QAction* Item) {
    const QPoint At = Grid->visualItemRect(Grid->item(0, 5)).center();
    Click(Grid->viewport(), At, Qt::RightButton);
    QContextMenuEvent E(QContextMenuEvent::Mouse, At, Grid->viewport()->mapToGlobal(At));
    QApplication::sendEvent(Grid->viewport(), &E);
    ASSERT_TRUE(PumpUntil([&] { return F->puCoordinates->isVisible(); }, 3000));
    ASSERT_TRUE(Item->isEnabled());
    Click(F->puCoordinates, F->puCoordinates->actionGeometry(Item).center());
    Pump();
  };
  const std::vector<double> Q0 = S->Coords, V0 = S->Velocities;
  S->Coords[0] = 0.4;
  S->Velocities[0] = 1.25;
  F->FillGrid();

  struct TRow {
    const char* What;
    std::function<void()> Do;
    std::function<bool()> Took;
  };
  std::vector<double> Q, V;
  const std::vector<TRow> Rows = {
      {"btnVloc0: Cancel",
       [&] {
         EXPECT_TRUE(WithModal<QMessageBox>([&] { Click(F->btnVloc0); }, AnswerBox("Cancel")));
       },
       [&] { return S->Velocities[0] == 1.25; }},
      {"btnVloc0: Yes",
       [&] { EXPECT_TRUE(WithModal<QMessageBox>([&] { Click(F->btnVloc0); }, AnswerBox("Yes"))); },
       [&] { return S->Velocities[0] == 0 && Grid->item(0, 4)->text() == QStringLiteral("0"); }},
      {"btnSaveXv, then btnReadXV",
       [&] {
         S->Velocities[0] = 1.0 / 3;
         Q = S->Coords;
         V = S->Velocities;
         Click(F->btnSaveXv);
         std::fill(S->Coords.begin(), S->Coords.end(), 0.5);
         std::fill(S->Velocities.begin(), S->Velocities.end(), 0.5);
         Click(F->btnReadXV);
       },
       [&] { return fs::exists(Xv) && S->Coords == Q && S->Velocities == V; }},
      {"menu: Сохранить фиксацию..., Прочитать фиксацию...",
       [&] {
         // The first coordinate fixed with a click on its mark column.
         Click(Grid->viewport(), Grid->visualItemRect(Grid->item(0, 1)).center());
         ASSERT_EQ(S->Fixation[0], 1);
         Menu(F->miSaveFixation);
         Click(Grid->viewport(), Grid->visualItemRect(Grid->item(0, 1)).center());
         ASSERT_EQ(S->Fixation[0], 0);
         Menu(F->miReadFixation);
       },
       [&] { return fs::exists(Fix) && S->Fixation[0] == 1; }},
      {"menu: Коорд. из файла данных",
       [&] {
         ASSERT_EQ(SaveInitialConditions(Folder, "input.xv", OpenModelStates()), 0);
         Q = S->Coords;
         std::fill(S->Coords.begin(), S->Coords.end(), 0.25);
         Menu(F->miInputXv);
       },
       [&] { return S->Coords == Q; }},
      {"menu: Обнулить координаты, Yes",
       [&] {
         EXPECT_TRUE(WithModal<QMessageBox>([&] { Menu(F->miZeroCoordinates); }, AnswerBox("Yes")));
       },
       [&] { return S->Coords[0] == 0 && Grid->item(0, 3)->text() == QStringLiteral("0"); }},
      {"btnCoor0: Cancel",
       [&] {
         S->Coords[0] = 0.3;
         F->FillGrid();
         EXPECT_TRUE(WithModal<QMessageBox>([&] { Click(F->btnCoor0); }, AnswerBox("Cancel")));
       },
       [&] { return S->Coords[0] == 0.3; }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    R.Do();
    if (HasFatalFailure()) break;
    EXPECT_TRUE(R.Took());
  }
  SetFileDialogHook({});
  fs::remove(Folder / "input.xv");
  S->Coords = Q0;
  S->Velocities = V0;
}

// The inspector's method page ("Моделир." → its solver page) by the mouse
// and the keys: a minimum step typed and left with Tab is clamped and shown
// as taken, the method chosen with a click (its question answered Yes), the
// Park predictor, its variable-step box and the Jacobian box clicked.
TEST_F(TSimWindowEventsTest, TheMethodPagesFieldsAndBoxesByMouseAndKeys) {
  Start(GeneratedExample("pendulum"));
  if (HasFatalFailure()) return;
  Form->Item("miSymulation")->trigger();
  Pump();
  TIntegrationForm* I = IntegrationForm;
  ASSERT_NE(I, nullptr);
  ASSERT_NE(I->SolverFrame, nullptr);
  ClickWindowTab(I->pcIntegrator, I->pcIntegrator->indexOf(I->tsSolver));
  TNonLinSolverForm* F = I->SolverFrame;
  TIntegrationSettings& S = IntegrationSettings;
  const TIntegrationSettings Saved = S;
  auto Tick = [](QAbstractButton* B) {
    ASSERT_TRUE(B->isVisible() && B->isEnabled()) << B->text().toStdString();
    Click(B, QPoint(6, B->height() / 2));
  };
  auto TypeAndLeave = [](QLineEdit* E, const QString& Text) {
    // (The test's display has no window manager to give the activation back
    // after a message box.)
    QApplication::setActiveWindow(E->window());
    Pump();
    Click(E, QPoint(4, E->height() / 2));
    // (Without a window manager the click may not bring the focus along.)
    if (QApplication::focusWidget() != E) E->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), E);
    Key(E, Qt::Key_A, Qt::ControlModifier);
    for (const QChar C : Text)
      Key(E, C.unicode() < 128 ? C.toUpper().unicode() : 0, {}, QString(C));
    Key(E, Qt::Key_Tab);
    Pump();
  };
  struct TRow {
    const char* What;
    std::function<void()> Do;
    std::function<bool()> Took;
  };
  bool Before = false;
  const std::vector<TRow> Rows = {
      {"the method: Метод Парка, Yes",
       [&] {
         ClickWindowTab(F->PageControl, 0);
         WithModal<QMessageBox>([&] { Tick(F->rgSolver->Item(2)); }, AnswerBox("Yes"));
       },
       [&] { return S.Method == MethodPark && F->chkJacobian->isEnabled(); }},
      {"chkJacobian",
       [&] {
         Before = S.Jacobian;
         Tick(F->chkJacobian);
       },
       [&] { return S.Jacobian != Before && F->chkJacobian->isChecked() == S.Jacobian; }},
      {"edBDFMinStep: 0 becomes 1E-35",
       [&] {
         ClickWindowTab(F->PageControl, 1);
         TypeAndLeave(F->edBDFMinStep, QStringLiteral("0"));
       },
       [&] { return S.BdfMinStep == 1e-35 && F->edBDFMinStep->text() == QStringLiteral("1E-35"); }},
      {"edABMMinStep: -0.5 becomes 0.01",
       [&] { TypeAndLeave(F->edABMMinStep, QStringLiteral("-0.5")); },
       [&] { return S.AbmMinStep == 0.01; }},
      {"rgPredictType: Высокий", [&] { Tick(F->rgPredictType->Item(0)); },
       [&] { return S.ParkPredict == 0; }},
      {"rgPredictType: Низкий", [&] { Tick(F->rgPredictType->Item(2)); },
       [&] { return S.ParkPredict == 2; }},
      {"chkParkVariableStep",
       [&] {
         Before = S.ParkVarStep;
         Tick(F->chkParkVariableStep);
       },
       [&] {
         return S.ParkVarStep != Before && F->chkParkVariableStep->isChecked() == S.ParkVarStep;
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    R.Do();
    if (HasFatalFailure()) break;
    EXPECT_TRUE(R.Took());
  }
  S = Saved;
}
