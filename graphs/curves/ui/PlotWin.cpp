/*
 * Lets the user draw and edit curves made of nodes and typed segments in a plot window, and lends
 * that editor to others as a modal dialog. Mouse and menu handlers change nodes, then call
 * Repaint; FormPaint redraws the picture, picks up changed curves as Modified and reports them
 * through OnCurveChanged. HotNode, CurSegment and DragNode are bare pointers into the curves, so
 * ForgetNode has to run before a node is removed or replaced. Node k carries the kind of the
 * segment from node k-1 to k, which is why loops over segments start at 1.
 */
#include "graphs/curves/ui/PlotWin.h"
#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/curves/ui/CurvePar.h"
#include "graphs/curves/ui/PltPoint.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "sim/variables/CustomVariable.h"

namespace fs = std::filesystem;

namespace {

// Editors made so far in the program (names the new curves of each).
int32_t EditorCount = 0;

int32_t Ask(const std::string& Text, TMsgDlgButtons Buttons) {
  return ShowMessageBox(Text, mtConfirmation, Buttons);
}

// A value lies between A and B when exactly one of V > A and V > B holds.
bool Between(double V, double A, double B) { return (V > A) != (V > B); }

// The list view of the curves: a drop on an item exchanges the two.
class TCurveListWidget : public QListWidget {
 public:
  // The parent given here is provisional: the window's constructor moves the list into the
  // inspector panel, while Window keeps pointing at the editor.
  explicit TCurveListWidget(TPlotWindow* W) : QListWidget(W), Window(W) {}

 protected:
  void dropEvent(QDropEvent* E) override {
    QListWidgetItem* Target = itemAt(E->position().toPoint());
    QListWidgetItem* Source = currentItem();
    // The base class is not called and the action is set to ignore, so Qt neither moves nor copies
    // rows itself. The exchange is left to ListView1DragDrop, which keeps the rows and the curve
    // list in step.
    E->setDropAction(Qt::IgnoreAction);
    E->accept();
    if (Source && Target && Source != Target) Window->ListView1DragDrop(Source, Target);
  }

 private:
  TPlotWindow* Window;
};

// The unchecked downcast holds because the editor's curves are made as TContinuum, either by the
// item class set in TContinuumListView or by new TContinuum in the commands. A node of another
// continuum class must not get here.
TContinuum* ContinuumOf(TCurve* Node) { return static_cast<TContinuum*>(Node->Continuum); }

}  // namespace

// ---------------------------------------------------------------------------
// File dialogs

bool TCurveFileDialog::Execute(bool Open) {
  TFileDialogRequest R;
  R.Open = Open;
  R.Dir = InitialDir;
  R.FileName = FileName;
  R.Filter = Filter;
  R.DefaultExt = DefaultExt;
  R.Title = Title;
  std::string Chosen;
  // Cancelling returns before FileName and FilterIndex are touched, so the previous choice stays.
  if (!RunFileDialog(R, Chosen)) return false;
  FileName = Chosen;
  // The filter index of the chosen file's extension.
  const std::string Ext = fs::path(Chosen).extension().string();
  std::vector<std::string> Parts;
  // The filter alternates captions and patterns, separated by bars, so patterns stand at odd
  // positions. With "A (*.crv)|*.crv|B (*.ppt)|*.ppt" and a file x.ppt, the match is at i = 3 and
  // gives index 3 / 2 + 1 = 2, counted from one. Without a match FilterIndex keeps its old value.
  std::stringstream S(Filter);
  for (std::string P; std::getline(S, P, '|');) Parts.push_back(P);
  for (size_t i = 1; i < Parts.size(); i += 2)
    if (!Ext.empty() && Parts[i].find("*" + Ext) != std::string::npos) {
      FilterIndex = static_cast<int32_t>(i / 2 + 1);
      break;
    }
  return true;
}

// ---------------------------------------------------------------------------
// The list of curves with its list view

TContinuumListView::TContinuumListView() { SetItemClass(&NewContinuum); }

// Both pointers are cleared before Clear, because Notify still runs for the curves being removed
// and would otherwise reach into widgets and a window that may be half destroyed.
TContinuumListView::~TContinuumListView() {
  ListView = nullptr;
  Window = nullptr;
  Clear();
}

// Binds the list to its view and editor, neither of which it owns. Passing nulls cuts the link:
// Notify then does the base class's work alone, and IsShown answers false for any index.
void TContinuumListView::SetListView(QListWidget* L, TPlotWindow* W) {
  ListView = L;
  Window = W;
}

// A curve is shown when its row is ticked. The index is checked against both the curves and the
// rows, since the two counts can differ while a curve is being added or removed.
bool TContinuumListView::IsShown(int32_t Index) const {
  if (!ListView || Index < 0 || Index >= Count() || Index >= ListView->count()) return false;
  return ListView->item(Index)->checkState() == Qt::Checked;
}

TContinuum* TContinuumListView::LastContinuum() const {
  return Count() > 0 ? Continuum(Count() - 1) : nullptr;
}

// Captions follow the position, not the curve: row 0 reads "Curve 1". After an insertion or
// removal at From, the rows before it keep their numbers and need no new text.
void TContinuumListView::Recaption(int32_t From) {
  if (!ListView) return;
  for (int32_t i = std::max(0, From); i < ListView->count(); ++i)
    ListView->item(i)->setText(QStringLiteral("Curve %1").arg(i + 1));
}

// Keeps the list view, the inspector and the editor's node pointers in step with the curve list.
// It acts only while a view and a window are bound; the base class is told in either case.
void TContinuumListView::Notify(void* Item, TListNotification Action) {
  auto* C = static_cast<TContinuum*>(static_cast<TCustomContinuum*>(Item));
  if (C && Window && ListView) {
    if (Action == lnAdded) {
      Window->Inspector->SetContinuum(C);
      const int32_t I = IndexOf(C);
      auto* LI = new QListWidgetItem;
      // The row carries the curve's address as a number. It is used to find the row again on
      // removal and to get from a clicked row to its curve.
      LI->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(C)));
      LI->setFlags(LI->flags() | Qt::ItemIsUserCheckable);
      LI->setCheckState(Qt::Checked);
      // Inserting and renaming rows would emit itemChanged, which is connected to a repaint. The
      // signals stay blocked until the row and the captions agree again.
      ListView->blockSignals(true);
      ListView->insertItem(I, LI);
      Recaption(I);
      ListView->blockSignals(false);
    } else if (Action == lnDeleted || Action == lnExtracted) {
      // The inspector lets go of the curve before it disappears; an inspector showing a different
      // curve is left alone.
      if (Window->Inspector->Continuum() == C) Window->Inspector->SetContinuum(nullptr);
      for (int32_t i = 0; i < ListView->count(); ++i)
        if (ListView->item(i)->data(Qt::UserRole).value<quintptr>() ==
            reinterpret_cast<quintptr>(C)) {
          ListView->blockSignals(true);
          delete ListView->takeItem(i);
          Recaption(i);
          ListView->blockSignals(false);
          break;
        }
      // Its nodes go with it.
      for (int32_t k = 0; k < C->Count(); ++k) Window->ForgetNode(C->GetCurve(k));
    }
  }
  TContinuumList::Notify(Item, Action);
}

// ---------------------------------------------------------------------------
// Creation

TPlotWindow::TPlotWindow(QWidget* Parent) : TGraphWindow(Parent) {
  resize(800, 580);
  ++EditorCount;
  PanelTools->show();
  auto* TL = static_cast<QHBoxLayout*>(PanelTools->layout());
  // The tool layout ends in a stretch. Inserting at count() - 1 puts each new widget just before
  // it, so the buttons stay packed to the left in the order they are added.
  const int At = TL->count() - 1;  // before the stretch
  auto AddButton = [&](const char* Text, const char* Hint) {
    auto* B = new QToolButton(PanelTools);
    B->setText(U(Text));
    B->setToolTip(U(Hint));
    B->setAutoRaise(true);
    TL->insertWidget(TL->count() - 1, B);
    return B;
  };
  VScaleSpeedButton->setToolTip(U("Масштаб по Y"));
  HScaleSpeedButton->setToolTip(U("Масштаб по X"));
  LeftMoveSpeedButton->setToolTip(U("Сдвиг левой границы"));
  OptionsSpeedButton->setToolTip(U("Параметры окна"));
  HMoveSpeedButton->setToolTip(U("Прокрутка влево / вправо"));
  VMoveSpeedButton->setToolTip(U("Прокрутка вверх / вниз"));
  HVScaleSpeedButton->setToolTip(U("Масштаб по X и Y"));
  CopySpeedButton->setToolTip(U("Копировать"));
  Mode2SpeedButton->setToolTip(U("Точное масштабирование при помощи мыши"));
  ShowAllSpeedButton->setToolTip(U("Оптимизировать видимую область по введенным данных"));
  (void)At;
  btnDelete = AddButton("Удал.", "Удалить выделенные объекты");
  btnParRead = AddButton("Откр.", "Прочитать из файла");
  btnParSave = AddButton("Зап.", "Записать в файл");
  sbEqualScales = AddButton("=", "Выровнять масштабы по осям X и Y");
  sbEqualScales->setCheckable(true);
  sbFunctionOnly = AddButton("F", "Редактирование графика функции");
  sbFunctionOnly->setCheckable(true);
  CurveTypeComboBox = new QComboBox(PanelTools);
  CurveTypeComboBox->setToolTip(U("Тип сегментов кривой"));
  TL->insertWidget(TL->count() - 1, CurveTypeComboBox);
  DerivPanel = new QWidget(PanelTools);
  auto* DL = new QHBoxLayout(DerivPanel);
  DL->setContentsMargins(0, 0, 0, 0);
  auto AddDeriv = [&](const char* Text, const char* Hint, int Tag) {
    auto* B = new QToolButton(DerivPanel);
    B->setText(U(Text));
    B->setToolTip(U(Hint));
    B->setAutoRaise(true);
    DL->addWidget(B);
    // The tag is captured by value and selects the quantity plotted by btnDeriv1Click: 1 first
    // derivative, 2 second derivative, 3 curvature, 4 fitted curvature.
    connect(B, &QToolButton::clicked, this, [this, Tag] { btnDeriv1Click(Tag); });
    return B;
  };
  btnDeriv1 = AddDeriv("y'", "Первая производная", 1);
  btnDeriv2 = AddDeriv("y''", "Вторая производная", 2);
  tbnCurvature = AddDeriv("k", "Кривизна", 3);
  btnAvgCurvature = AddDeriv("k~", "Кривизна", 4);
  btnAvgCurvature->hide();
  TL->insertWidget(TL->count() - 1, DerivPanel);
  // This button lies outside the visible area and serves as a place for the keyboard focus. A
  // click in the plot focuses it, and keyPressEvent handles the editing keys when it or the curve
  // list has the focus.
  btnForControl = new QPushButton(this);
  btnForControl->setGeometry(-100, -100, 10, 10);
  btnForControl->setFocusPolicy(Qt::StrongFocus);

  // The plot and the side panel.
  auto* CL = CentralArea->layout();
  // The plot panel leaves the base window's layout and goes into the splitter, so that the user
  // can trade width between the plot and the side panel. The stretch factor on pane 0 gives extra
  // width to the plot.
  CL->removeWidget(VXPanel1);
  Splitter2 = new QSplitter(Qt::Horizontal, CentralArea);
  CL->addWidget(Splitter2);
  Splitter2->addWidget(VXPanel1);
  PanelForTools = new QWidget(Splitter2);
  Splitter2->addWidget(PanelForTools);
  Splitter2->setStretchFactor(0, 1);
  auto* TV = new QVBoxLayout(PanelForTools);
  TV->setContentsMargins(0, 0, 0, 0);
  PanelForInspector = new QWidget(PanelForTools);
  PanelForInspector->setMinimumWidth(120);
  auto* IV = new QVBoxLayout(PanelForInspector);
  IV->setContentsMargins(0, 0, 0, 0);
  TV->addWidget(PanelForInspector, 1);
  PanelForAWind = new QWidget(PanelForTools);
  PanelForAWind->hide();
  TV->addWidget(PanelForAWind);
  PanelForControls = new QWidget(PanelForTools);
  auto* BV = new QVBoxLayout(PanelForControls);
  BV->setContentsMargins(2, 2, 2, 2);
  btnExit = new QPushButton(U("Выйти "), PanelForControls);
  BV->addWidget(btnExit);
  TV->addWidget(PanelForControls);
  auto* LW = new TCurveListWidget(this);
  ListView1 = LW;
  ListView1->setParent(PanelForInspector);
  ListView1->setDragDropMode(QAbstractItemView::DragDrop);
  ListView1->setMaximumHeight(110);

  Inspector = new TPltPntInspector(this, this);
  Inspector->setWindowFlags(Qt::Window);
  Inspector->hide();
  // Only the inspector's panel is shown, docked above the curve list; the inspector window itself
  // stays hidden.
  IV->addWidget(Inspector->PanelInspector, 1);
  Inspector->PanelInspector->setParent(PanelForInspector);
  IV->addWidget(ListView1);
  Inspector->FitColumns();

  // Menus.
  puCurve = new QMenu(this);
  Convertinto1 = puCurve->addMenu(U("&Преобразовать в"));
  Insertpoint1 = puCurve->addAction(U("&Вставить точку"));
  Delete1 = puCurve->addAction(U("&Удалить"));
  Delete1->setShortcut(QKeySequence(Qt::Key_Delete));
  Properties1 = puCurve->addAction(U("&Свойства..."));
  puCurve->addSeparator();
  SelectContinuum = puCurve->addAction(U("В&ыделить всю кривую"));
  miClosed = puCurve->addAction(U("&Замкнутый"));
  miClosed->setCheckable(true);
  N6 = puCurve->addAction(U("&Обратить порядок точек"));
  N901 = puCurve->addAction(U("Повернуть на &90 гр."));
  puPoint = new QMenu(this);
  puPoint->addAction(U("ТОЧКА"))->setEnabled(false);
  Pointroperties = puPoint->addAction(U("&Свойства..."));
  puPoint->addSeparator();
  Delete2 = puPoint->addAction(U("&Удалить"));
  miSmooth = puPoint->addAction(U("Гладкость"));
  miSmooth->setCheckable(true);
  puBackground = new QMenu(this);
  N7 = puBackground->addAction(U("Начать новую кривую"));
  N8 = puBackground->addAction(U("Выделить всё"));
  PlotWinMainMenu = new QMenuBar(this);
  File1 = PlotWinMainMenu->addMenu(U("&Файл"));
  Open1 = File1->addAction(U("&Открыть"));
  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Save1 = File1->addAction(U("&Сохранить"));
  Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Saveas1 = File1->addAction(U("Сохранить &как..."));
  MainLayout->setMenuBar(PlotWinMainMenu);
  SaveDialog1.Filter = "Файлы кривых VX (*.crv)|*.crv|Ж/д профили (*.ppt)|*.ppt";
  SaveDialog1.DefaultExt = "plt";
  OpenDialog1.Filter = "Кривые (*.crv)|*.crv";
  OpenDialog1.DefaultExt = "plt";

  connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnParRead, &QToolButton::clicked, this, [this] { Open1Click(); });
  connect(btnParSave, &QToolButton::clicked, this, [this] { Save1Click(true); });
  connect(sbEqualScales, &QToolButton::clicked, this, [this] { sbEqualScalesClick(); });
  connect(sbFunctionOnly, &QToolButton::clicked, this, [this] { sbFunctionOnlyClick(); });
  // The activated signal comes from the user's choice and not from setCurrentIndex, so the updates
  // made by FormPaint do not convert segments. The text is turned back into a kind because the
  // position in the box skips kinds that are not allowed.
  connect(CurveTypeComboBox, &QComboBox::activated, this, [this] {
    const std::vector<std::string> Names = CurveKindNames();
    const std::string T = CurveTypeComboBox->currentText().toStdString();
    int32_t K = 0;
    for (size_t i = 0; i < Names.size(); ++i)
      if (Names[i] == T) K = static_cast<int32_t>(i);
    btnCurveTypeClick(K);
  });
  connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
  connect(Insertpoint1, &QAction::triggered, this, [this] { Insertpoint1Click(); });
  connect(Delete1, &QAction::triggered, this, [this] { btnDeleteClick(); });
  connect(Properties1, &QAction::triggered, this, [this] { Properties1Click(); });
  connect(SelectContinuum, &QAction::triggered, this, [this] { SelectAllContinuumClick(); });
  // Triggering a checkable action has already flipped its mark. The flip is undone here because
  // miClosedClick does its own toggle; without this the two would cancel out and the curve would
  // never change.
  connect(miClosed, &QAction::triggered, this, [this] {
    miClosed->setChecked(!miClosed->isChecked());
    miClosedClick();
  });
  connect(N6, &QAction::triggered, this, [this] { N6Click(); });
  connect(N901, &QAction::triggered, this, [this] { N901Click(); });
  connect(Pointroperties, &QAction::triggered, this, [this] { PointPropertiesClick(); });
  connect(Delete2, &QAction::triggered, this, [this] { Delete2Click(); });
  // The mark is set back for the same reason as with miClosed: miSmoothClick toggles it itself.
  connect(miSmooth, &QAction::triggered, this, [this] {
    miSmooth->setChecked(!miSmooth->isChecked());
    miSmoothClick();
  });
  connect(N7, &QAction::triggered, this, [this] { N7Click(); });
  connect(N8, &QAction::triggered, this, [this] { N8Click(); });
  connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
  connect(Save1, &QAction::triggered, this, [this] { Save1Click(true); });
  connect(Saveas1, &QAction::triggered, this, [this] { Saveas1Click(); });
  // Ticking or clearing a row's check box shows or hides its curve, so a changed item leads to a
  // repaint.
  connect(ListView1, &QListWidget::itemChanged, this, [this] { ListView1Click(); });
  connect(ListView1, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* I) { ListView1SelectItem(I, I->isSelected()); });
  // This must come last, since it uses the buttons, the list view and the menus built above. The
  // qualified name states that the version of this class runs; an override in a descendant is out
  // of reach during construction anyway.
  TPlotWindow::FormCreate();
}

TPlotWindow::~TPlotWindow() {
  // The inspector's panel goes back to it before the curves go.
  Inspector->SetContinuum(nullptr);
  // Unbinding the view first keeps Notify from removing rows and asking the inspector while the
  // curves are cleared in a window that is being destroyed.
  Curves.SetListView(nullptr, nullptr);
  Curves.Clear();
}

// Puts the editor into its starting state: a view from -2 to 2 on both axes, a numbered caption,
// no curve pointers and no owner callbacks. Owners therefore have to set OnWindowClose,
// OnCurveChanged and the allowed kinds after construction.
void TPlotWindow::FormCreate() {
  TGraphWindow::FormCreate();
  SetView(-2, 2, -2, 2);
  CurrentFileName = LoadString(750) + std::to_string(EditorCount);
  SaveDialog1.FileName = CurrentFileName;
  SetCaptionName(CurrentFileName);
  // SetAllowedKinds returns early when nothing changes, so the mask is zeroed first to force the
  // menu and the box to be filled. 0x0F offers kinds 0 to 3 and leaves out kind 4.
  AllowedKinds = 0;
  SetAllowedKinds(0x0F);
  Curves.SetListView(ListView1, this);
  CurSegment = HotNode = DragNode = nullptr;
  DefaultKind = 0;
  NeverSaved = true;
  Saved = false;
  LastDown = QPoint(width() / 2, height() / 2);
  FunctionOnly = false;
  sbFunctionOnly->setChecked(false);
  Modified = ChangePending = false;
  EditorMouseMode = 0;
  // Setting the opposite value first makes SetEqualScales(false) take the changed path. It asks
  // for no repaint when switching off, and leaves both scale buttons enabled.
  EqualScales = true;
  SetEqualScales(false);
  OnWindowClose = nullptr;
  OnCurveChanged = nullptr;
  File1->menuAction()->setVisible(false);
}

void TPlotWindow::SetCaptionName(const std::string& Name) {
  setWindowTitle(Q(Name.empty() ? LoadString(751) : LoadString(751) + " - " + Name));
}

// ---------------------------------------------------------------------------
// Owners' setup

void TPlotWindow::AfterRead() {
  // Read curves are not changes of the user's.
  for (int32_t i = 0; i < Curves.Count(); ++i) Curves.GetContinuum(i)->Update();
  // The pointers may still refer to nodes from before the reading, so none of them is kept.
  CurSegment = HotNode = DragNode = nullptr;
}

// Loads the curves to be edited and returns whether the reading succeeded. NeverSaved becomes
// false and the save dialog gets this name, so a save on closing goes back to the same file
// without a dialog. Saved starts as false and tells the caller afterwards whether anything was
// written.
bool TPlotWindow::LoadToEdit(const std::string& FileName) {
  Curves.SetListView(ListView1, this);
  const bool R = Curves.LoadFromFile(FileName);
  NeverSaved = false;
  CurrentFileName.clear();
  SaveDialog1.FileName = FileName;
  setWindowTitle(Q(LoadString(751)));
  AfterRead();
  ResetScaleSpeedButtonClick();
  // Loading can mark the curves as modified, for instance through a paint that finds them changed.
  // Clearing both flags at the end makes them speak of the user's edits from here on.
  Modified = false;
  Saved = false;
  if (Curves.Count() == 1 && Curves.Continuum(0)->Count() > 0) {
    // The inspector already received the curve from Notify when it was added to the list. Passing
    // null in between makes the second call a real change of curve.
    Inspector->SetContinuum(nullptr);
    Inspector->SetContinuum(Curves.Continuum(0));
  }
  return R;
}

// In function mode the editor works on curve 0 as a graph Y(X): a double click adds nodes by their
// X, dragging cannot move a node past its neighbours, and a selection cannot be shifted as a
// whole.
void TPlotWindow::SetFunctionOnly(bool Value) {
  FunctionOnly = Value;
  sbFunctionOnly->setChecked(Value);
  if (Value) {
    ListView1->setFixedHeight(0);
    N7->setVisible(false);
  }
}

// Bit k of Kinds allows kind k. The conversion menu and the box are rebuilt together, and KindPos
// maps a kind to its place in the box. With Kinds = 0x05, kind 0 gets position 0, kind 2 gets
// position 1, and the others get -1.
void TPlotWindow::SetAllowedKinds(uint8_t Kinds) {
  if (Kinds == AllowedKinds) return;
  AllowedKinds = Kinds;
  Convertinto1->clear();
  CurveTypeComboBox->blockSignals(true);
  CurveTypeComboBox->clear();
  const std::vector<std::string> Names = CurveKindNames();
  int32_t Pos = 0;
  for (int32_t k = 0; k < 5; ++k) {
    if (Kinds & (1u << k)) {
      QAction* A = Convertinto1->addAction(Q(Names[static_cast<size_t>(k)]));
      // The kind is stored in the action so that the popup code can disable the entry that matches
      // the current segment.
      A->setData(k);
      connect(A, &QAction::triggered, this, [this, k] { btnCurveTypeClick(k); });
      CurveTypeComboBox->addItem(Q(Names[static_cast<size_t>(k)]));
      KindPos[static_cast<size_t>(k)] = Pos++;
    } else {
      KindPos[static_cast<size_t>(k)] = -1;
    }
  }
  CurveTypeComboBox->setCurrentIndex(KindPos[static_cast<size_t>(DefaultKind)]);
  CurveTypeComboBox->blockSignals(false);
}

std::vector<std::string> TPlotWindow::OfferedKindNames() const {
  std::vector<std::string> R;
  for (int i = 0; i < CurveTypeComboBox->count(); ++i)
    R.push_back(CurveTypeComboBox->itemText(i).toStdString());
  return R;
}

// With equal scales on, the separate X and Y scale buttons are disabled, since ApplyEqualScales
// would undo a one-sided change at the next paint. The tool button is set in any case, so it
// matches after a call from code too.
void TPlotWindow::SetEqualScales(bool Value) {
  if (Value != EqualScales) {
    EqualScales = Value;
    if (Value) Repaint();
  }
  sbEqualScales->setChecked(EqualScales);
  HScaleSpeedButton->setEnabled(!EqualScales);
  VScaleSpeedButton->setEnabled(!EqualScales);
}

// The two flags go different ways afterwards: Modified lasts until the curves are saved or the
// changes are dropped, ChangePending until the owner has been told.
void TPlotWindow::SetModified(bool Value) {
  Modified = Value;
  ChangePending = Value;
}

// Drops the editor's pointers to a node that is about to be deleted, replaced or converted. Call
// it while the node still exists; it compares addresses and does not touch the curve.
void TPlotWindow::ForgetNode(TCurve* Node) {
  if (HotNode == Node) HotNode = nullptr;
  if (CurSegment == Node) CurSegment = nullptr;
  if (DragNode == Node) DragNode = nullptr;
}

// ---------------------------------------------------------------------------
// Painting

void TPlotWindow::ApplyEqualScales() {
  const int32_t W = PaintWidth() - LeftMargin - RightMargin;
  const int32_t H = PaintHeight() - TopMargin - BottomMargin;
  if (W <= 0 || H <= 0) return;
  // The coarser of the two scales wins, so the view can grow but not lose anything. For a 400 by
  // 200 pixel plot showing 4 by 4 units, u = max(0.01, 0.02) = 0.02; X widens to 8 units around
  // its centre and Y stays at 4. The negated test also catches a NaN.
  double u = std::max((XMax - XMin) / W, (YMax - YMin) / H);
  if (!(u > 0)) u = 1;
  const double MX = (XMin + XMax) / 2, MY = (YMin + YMax) / 2;
  SetView(MX - W / 2.0 * u, MX + W / 2.0 * u, MY - H / 2.0 * u, MY + H / 2.0 * u);
}

void TPlotWindow::FormPaint() {
  if (EqualScales) ApplyEqualScales();
  // PaintGraph fills Buffer with axes and grid; the curves go on top of it. When the view cannot
  // be drawn, the selection box, the kind box and the change report are left as they were.
  if (!PaintGraph()) return;
  QPainter P(&Buffer);
  // The larger world size of a pixel sets the sampling: 0.01 in X and 0.02 in Y give 0.02, so
  // AppendSamples gets 50 pixels per unit. The check below prevents a division by zero.
  UnitsPerPixel =
      std::max((XMax - XMin) / std::max(1, PlotWidth), (YMax - YMin) / std::max(1, PlotHeight));
  if (!(UnitsPerPixel > 0)) UnitsPerPixel = 1;
  double BX0 = 0, BX1 = 0, BY0 = 0, BY1 = 0;
  int32_t BoxCount = 0;
  // Collects the kind of the selected and current segments for the box: the first one sets it, an
  // equal one keeps it, a different one turns it into -1. Once mixed it stays mixed, as -1 does
  // not match a real kind.
  int32_t Kind = -2;  // -2 none, -1 mixed
  auto Extend = [&](TCurve* N) {
    if (BoxCount++ == 0) {
      BX0 = BX1 = N->X();
      BY0 = BY1 = N->Y();
    }
    BX0 = std::min(BX0, N->X());
    BX1 = std::max(BX1, N->X());
    BY0 = std::min(BY0, N->Y());
    BY1 = std::max(BY1, N->Y());
  };
  bool OtherSelected = false;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    if (!Curves.IsShown(i)) continue;
    TContinuum* C = Curves.Continuum(i);
    // Edits mark their curve as changed, and this is where the window learns of it. Commands that
    // move nodes can therefore end with Repaint and need not set Modified themselves.
    if (C->IsChanged()) SetModified(true);
    for (int32_t k = 1; k < C->Count(); ++k) {
      TCurve* S = C->GetCurve(k);
      int32_t N = 0;
      // N starts at 0 for each segment and receives the number of samples. The drawing loop goes
      // by N and not by the size of Points, because Points is a buffer shared by the segments.
      S->AppendSamples(Points, N, 1 / UnitsPerPixel);
      const bool Wide = S == CurSegment || S->Selected;
      if (S->Selected) {
        // Both end nodes of a selected segment widen the box. Samples in between do not count, so
        // a bulging segment can reach outside it.
        Extend(C->GetCurve(k - 1));
        Extend(S);
        if (S != CurSegment) OtherSelected = true;
      }
      if (S->Selected || S == CurSegment) {
        const int32_t K = CurveKindIndex(S->Class());
        Kind = Kind == -2 ? K : (Kind == K ? K : -1);
      }
      P.setPen(QPen(Qt::black, Wide ? 2 : 1));
      for (int32_t j = 1; j < N; ++j) {
        int32_t X1, Y1, X2, Y2;
        WorldToPixel(X1, Y1, Points[static_cast<size_t>(j - 1)]->X(),
                     Points[static_cast<size_t>(j - 1)]->Y());
        WorldToPixel(X2, Y2, Points[static_cast<size_t>(j)]->X(),
                     Points[static_cast<size_t>(j)]->Y());
        // ClipSegment takes its arguments in the order X1, X2, Y2, Y1, unlike drawLine. It
        // shortens the segment in place, and a segment outside the plot area is skipped.
        if (ClipSegment(X1, X2, Y2, Y1)) P.drawLine(X1, Y1, X2, Y2);
      }
    }
  }
  P.setRenderHint(QPainter::Antialiasing, true);
  // The nodes get a pass of their own so that their markers lie over the lines of all shown
  // curves. Smooth nodes are filled green, others white, and the hot node is one pixel larger in
  // radius.
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    if (!Curves.IsShown(i)) continue;
    TContinuum* C = Curves.Continuum(i);
    for (int32_t k = 0; k < C->Count(); ++k) {
      TCurve* N = C->GetCurve(k);
      int32_t PX, PY;
      WorldToPixel(PX, PY, N->X(), N->Y());
      if (PX < PlotLeft || PX > PlotLeft + PlotWidth || PY < PlotTop || PY > PlotTop + PlotHeight)
        continue;
      P.setPen(QPen(Qt::black, 1));
      P.setBrush(N->Smooth() ? QColor(0, 128, 0) : QColor(Qt::white));
      const int R = N == HotNode ? 3 : 2;
      P.drawEllipse(QPoint(PX, PY), R, R);
    }
  }
  P.setRenderHint(QPainter::Antialiasing, false);
  // The box appears when a segment other than the current one is selected. A single click, which
  // makes one segment both current and selected, shows no box and so does not lead into shifting
  // mode.
  SelBoxShown = OtherSelected && BoxCount > 0;
  if (SelBoxShown) {
    int32_t L, T, R, B;
    // Pixel rows grow downwards, so the smallest world Y gives the bottom edge and the largest
    // gives the top. SelBox is kept in pixels, for the hit tests of the mouse handlers.
    WorldToPixel(L, B, BX0, BY0);
    WorldToPixel(R, T, BX1, BY1);
    SelBox = QRect(QPoint(L, T), QPoint(R, B));
    P.setPen(QPen(Qt::gray, 1));
    P.setBrush(Qt::NoBrush);
    P.drawRect(SelBox);
    const int32_t MX = (L + R) / 2, MY = (T + B) / 2;
    for (QPoint H : {QPoint(L, T), QPoint(MX, T), QPoint(R, T), QPoint(R, MY), QPoint(R, B),
                     QPoint(MX, B), QPoint(L, B), QPoint(L, MY)})
      P.drawRect(H.x() - 3, H.y() - 3, 6, 6);
  }
  P.end();
  const int32_t Shown = Kind == -2 ? DefaultKind : Kind;
  // With nothing selected the box shows the default kind, with mixed kinds it goes blank. A kind
  // that is not allowed has position -1 and blanks it as well.
  CurveTypeComboBox->setCurrentIndex(Shown >= 0 ? KindPos[static_cast<size_t>(Shown)] : -1);
  // While a node or the selection is being dragged the report waits, so the owner is called on
  // release and not at each mouse step. Without a callback the change stays pending here.
  if (ChangePending && !DragNode && EditorMouseMode != 2 && OnCurveChanged) CallCurveChanged();
}

void TPlotWindow::CallCurveChanged() {
  if (OnCurveChanged) OnCurveChanged();
  // Cleared after the callback, so changes the owner makes to the flag during its own reaction do
  // not cause another report.
  ChangePending = false;
}

// ---------------------------------------------------------------------------
// Hit tests

TCurve* TPlotWindow::NodeAt(int32_t PX, int32_t PY) const {
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    if (!Curves.IsShown(i)) continue;
    TContinuum* C = Curves.Continuum(i);
    for (int32_t k = 0; k < C->Count(); ++k) {
      int32_t X, Y;
      WorldToPixel(X, Y, C->GetCurve(k)->X(), C->GetCurve(k)->Y());
      if (std::abs(X - PX) <= 2 && std::abs(Y - PY) <= 2) return C->GetCurve(k);
    }
  }
  return nullptr;
}

// Finds the shown segment closest to the pixel. Distances are compared in world units, but the
// final decision is made on screen: more than 3 pixels away counts as no hit.
TCurve* TPlotWindow::SegmentAt(int32_t PX, int32_t PY) {
  double WX, WY;
  PixelToWorld(PX, PY, WX, WY);
  TCurve* Best = nullptr;
  double BestD = 0, BX = 0, BY = 0;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    if (!Curves.IsShown(i)) continue;
    TContinuum* C = Curves.Continuum(i);
    for (int32_t k = 1; k < C->Count(); ++k) {
      double NX = 0, NY = 0, T = 0;
      // A segment that cannot give a nearest point is left out of the comparison.
      if (!C->GetCurve(k)->NearestPoint(WX, WY, NX, NY, T)) continue;
      const double D = std::hypot(NX - WX, NY - WY);
      if (!Best || D < BestD) {
        Best = C->GetCurve(k);
        BestD = D;
        BX = NX;
        BY = NY;
      }
    }
  }
  if (!Best) return nullptr;
  // The point on the curve is remembered for Insertpoint1Click, which puts the new node there and
  // not at the mouse position.
  NearX = BX;
  NearY = BY;
  int32_t X, Y;
  WorldToPixel(X, Y, BX, BY);
  if (std::hypot(double(X - PX), double(Y - PY)) > 3) return nullptr;
  return Best;
}

// ---------------------------------------------------------------------------
// Mouse

void TPlotWindow::SetEditorMouseMode(int32_t M) {
  if (M < 0 || M > 2) {
    ShowMessageBox("Internal error: illegal mouse mode", mtError, TMsgDlgButtons{mbOK});
    return;
  }
  // Mode 0 is normal editing, 1 means the pointer is over the selection box, 2 means the selection
  // is being shifted. NormalMove enters 1, a left press leads to 2, the release returns to 1, and
  // leaving the box leads back to 0.
  EditorMouseMode = M;
  if (M == 0)
    PaintBox->setCursor(Qt::ArrowCursor);
  else if (M == 1)
    PaintBox->setCursor(FunctionOnly ? Qt::ForbiddenCursor : Qt::SizeAllCursor);
  else
    PaintBox->setCursor(Qt::ClosedHandCursor);
}

void TPlotWindow::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                                    int32_t Y) {
  if (EditorMouseMode == 0) {
    NormalDown(Button, Shift, X, Y);
  } else if (EditorMouseMode == 1 && Button == Qt::LeftButton && !FunctionOnly) {
    // The press point is the first reference for the shift. In function mode this branch is not
    // taken, because shifting part of a curve could break the order of its X values.
    Anchor = QPoint(X, Y);
    SetEditorMouseMode(2);
  }
}

void TPlotWindow::PaintBoxMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  if (EditorMouseMode == 0) {
    NormalMove(X, Y);
  } else if (EditorMouseMode == 1) {
    // Each pair of comparisons differs when the coordinate lies between the two edges. With left
    // 10 and right 50, X = 30 gives false and true, so it is inside; X = 10 gives true twice and
    // is outside, while X = 50 is inside.
    const bool Inside = (SelBox.left() >= X) != (SelBox.right() >= X) &&
                        (SelBox.top() < Y) != (SelBox.bottom() < Y);
    if (!Inside) SetEditorMouseMode(0);
  } else if (EditorMouseMode == 2) {
    double AX, AY, MX, MY;
    PixelToWorld(Anchor.x(), Anchor.y(), AX, AY);
    PixelToWorld(X, Y, MX, MY);
    // The anchor moves along with the mouse, so each event adds just the step since the last one.
    // Keeping the first anchor would add the whole distance again and again.
    Anchor = QPoint(X, Y);
    const double DX = MX - AX, DY = MY - AY;
    for (int32_t i = 0; i < Curves.Count(); ++i) {
      TContinuum* C = Curves.Continuum(i);
      for (int32_t k = 1; k < C->Count(); ++k) {
        if (!C->GetCurve(k)->Selected) continue;
        auto Shift = [&](TCurve* N) {
          N->SetX(N->X() + DX);
          N->SetY(N->Y() + DY);
        };
        Shift(C->GetCurve(k));
        // Moves each node once. With segments 2 and 3 selected, k = 2 moves nodes 2 and 1, and k =
        // 3 moves node 3 alone, as node 2 has already gone. Node 0 needs its own test: it ends no
        // segment, yet its Selected flag may be set by the select-all commands.
        if (k == 1 || !C->GetCurve(k - 1)->Selected) Shift(C->GetCurve(k - 1));
      }
    }
    Repaint();
  }
}

void TPlotWindow::PaintBoxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X,
                                  int32_t Y) {
  if (EditorMouseMode == 0) {
    NormalUp(Button, X, Y);
  } else if (EditorMouseMode == 2) {
    // FormPaint holds the report back during mode 2, so the owner is told here, once the shift is
    // finished.
    CallCurveChanged();
    SetEditorMouseMode(1);
  }
}

void TPlotWindow::DeselectAll() {
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TContinuum* C = Curves.Continuum(i);
    for (int32_t k = 0; k < C->Count(); ++k) C->GetCurve(k)->Selected = false;
  }
}

void TPlotWindow::NormalDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                             int32_t Y) {
  // Takes the focus away from the inspector's grid, so that the next key press reaches
  // FormKeyDown.
  btnForControl->setFocus();
  LastDown = QPoint(X, Y);
  DragNode = NodeAt(X, Y);
  // A right press on a node starts no drag. HotNode, set earlier by hovering, stays in place, and
  // NormalUp opens the point menu for it.
  if (DragNode && Button == Qt::RightButton) {
    DragNode = nullptr;
    return;
  }
  if (DragNode && !DragNode->Selected) {
    HotNode = DragNode;
    PaintBox->setCursor(Qt::ClosedHandCursor);
    // Grid editing is off while the node follows the mouse; NormalUp turns it on again.
    Inspector->SetGridEditing(false);
    Inspector->SetContinuum(ContinuumOf(DragNode));
    Inspector->SelectNode(DragNode);
    Repaint();
    return;
  }
  HotNode = nullptr;
  CurSegment = SegmentAt(X, Y);
  const bool Ctrl = Shift & Qt::ControlModifier;
  if (!Ctrl) DeselectAll();
  if (CurSegment) {
    // With Ctrl the press toggles this segment and leaves the rest of the selection alone. Without
    // it the other selections were cleared just above, so this becomes the one selected segment.
    CurSegment->Selected = Ctrl ? !CurSegment->Selected : true;
    Inspector->SetContinuum(ContinuumOf(CurSegment));
  } else if (MouseMode == 1) {
    GraphMouseDown(Button, X, Y);
  } else {
    // A press on empty ground starts the selection band, unless the window is in frame zoom, where
    // the base class handles the rectangle.
    Band = true;
    BandStart = BandCorner = QPoint(X, Y);
    RubberRect = QRect(BandStart, BandCorner).normalized();
    RubberShown = true;
    PaintBox->setCursor(Qt::ClosedHandCursor);
  }
  Repaint();
}

void TPlotWindow::NormalMove(int32_t X, int32_t Y) {
  GraphMouseMove(X, Y);
  if (Band) {
    double AX, AY, BX, BY;
    PixelToWorld(BandStart.x(), BandStart.y(), AX, AY);
    PixelToWorld(X, Y, BX, BY);
    bool Changed = false;
    for (int32_t i = 0; i < Curves.Count(); ++i) {
      if (!Curves.IsShown(i)) continue;
      TContinuum* C = Curves.Continuum(i);
      for (int32_t k = 1; k < C->Count(); ++k) {
        TCurve *A = C->GetCurve(k - 1), *B = C->GetCurve(k);
        // A segment is selected when both its end nodes lie in the band; its course between them
        // is not examined. Between accepts the corners in either order, so the band may be drawn
        // in any direction.
        const bool In = Between(A->X(), AX, BX) && Between(A->Y(), AY, BY) &&
                        Between(B->X(), AX, BX) && Between(B->Y(), AY, BY);
        if (B->Selected != In) {
          B->Selected = In;
          Changed = true;
        }
      }
    }
    BandCorner = QPoint(X, Y);
    RubberRect = QRect(BandStart, BandCorner).normalized();
    // The picture is drawn afresh only when a selection flag changed. Otherwise update() is
    // enough, because the band is painted over the stored picture.
    if (Changed) Repaint();
    PaintBox->update();
    return;
  }
  // This is the same test as in PaintBoxMouseMove, which checks whether the pointer has left the
  // box. The two must agree, or the mode would flip back and forth at the edges.
  const bool Inside = SelBoxShown && (SelBox.left() >= X) != (SelBox.right() >= X) &&
                      (SelBox.top() < Y) != (SelBox.bottom() < Y);
  if (Inside) {
    SetEditorMouseMode(1);
    return;
  }
  if (DragNode) {
    double WX, WY;
    PixelToWorld(X, Y, WX, WY);
    TContinuum* C = ContinuumOf(DragNode);
    // In function mode X must stay strictly between the neighbours, and an end node has just one
    // neighbour to respect. With neighbours at 1 and 3, WX = 2 gives false and true and passes; WX
    // = 4 gives false twice and is refused. A refused step leaves Y unchanged too.
    if (FunctionOnly && C->Count() > 1) {
      const int32_t I = DragNode->Index;
      bool Ok;
      if (I == 0)
        Ok = WX < C->GetCurve(1)->X();
      else if (I == C->Count() - 1)
        Ok = WX > C->GetCurve(I - 1)->X();
      else
        Ok = (C->GetCurve(I - 1)->X() > WX) != (C->GetCurve(I + 1)->X() > WX);
      if (!Ok) return;
    }
    DragNode->SetXY(WX, WY);
    Repaint();
    return;
  }
  TCurve* N = NodeAt(X, Y);
  if (N) {
    // Nodes take precedence over segments under the pointer, and HotNode and CurSegment are not
    // set together here. Comparing with the old value avoids a repaint at each mouse step.
    if (N != HotNode) {
      HotNode = N;
      CurSegment = nullptr;
      PaintBox->setCursor(Qt::ClosedHandCursor);
      Repaint();
    }
    return;
  }
  if (HotNode) {
    HotNode = nullptr;
    PaintBox->setCursor(Qt::ArrowCursor);
    Repaint();
  }
  TCurve* S = SegmentAt(X, Y);
  if (S != CurSegment) {
    CurSegment = S;
    PaintBox->setCursor(S ? Qt::PointingHandCursor : Qt::ArrowCursor);
    Repaint();
  }
}

void TPlotWindow::NormalUp(Qt::MouseButton Button, int32_t X, int32_t Y) {
  GraphMouseUp(Button, X, Y);
  if (Band) {
    Band = false;
    RubberShown = false;
    PaintBox->update();
  }
  PaintBox->setCursor(Qt::ArrowCursor);
  if (DragNode) {
    Inspector->SetGridEditing(true);
    TContinuum* C = ContinuumOf(DragNode);
    // Dropping one end of an open curve on the other offers to close it. Both distances have to be
    // under 5 pixels, and more than 3 nodes are required. The drag target is still needed here, so
    // DragNode is cleared later.
    if (C->Count() > 3 && !C->Closed() && (DragNode == C->First() || DragNode == C->Last())) {
      int32_t X0, Y0, X1, Y1;
      WorldToPixel(X0, Y0, C->First()->X(), C->First()->Y());
      WorldToPixel(X1, Y1, C->Last()->X(), C->Last()->Y());
      if (std::abs(X0 - X1) < 5 && std::abs(Y0 - Y1) < 5 &&
          Ask(LoadString(739), TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
        C->SetClosed(true);
        Repaint();
      }
    }
    // Reports the moves that FormPaint held back while DragNode was set.
    CallCurveChanged();
  }
  DragNode = nullptr;
  if (Button != Qt::RightButton) return;
  // The menu depends on what the pointer is over: point menu, curve menu or background menu. Their
  // commands later work on the same HotNode, CurSegment or LastDown.
  if (HotNode) {
    miSmooth->setChecked(HotNode->Smooth());
    OpenPopup(puPoint, X, Y);
  } else if (CurSegment) {
    const int32_t K = CurveKindIndex(CurSegment->Class());
    Convertinto1->setTitle(
        Q(FormatText(LoadString(757), {K >= 0 ? CurveKindNames()[static_cast<size_t>(K)] : ""})));
    // Converting a segment to the kind it already has is pointless, so that entry is disabled. The
    // kind comes from the data stored in SetAllowedKinds.
    for (QAction* A : Convertinto1->actions()) A->setEnabled(A->data().toInt() != K);
    miClosed->setChecked(CurSegment->Continuum->Closed());
    OpenPopup(puCurve, X, Y);
  } else {
    OpenPopup(puBackground, X, Y);
  }
}

void TPlotWindow::OpenPopup(QMenu* Menu, int32_t X, int32_t Y) {
  LastPopup = Menu;
  Menu->popup(PaintBox->mapToGlobal(QPoint(X, Y)));
}

// Creates a node of the kind named in the box; the caller must add it to a curve or delete it. The
// box is blank for a mixed selection, and then the result is null and a double click adds nothing.
TCurve* TPlotWindow::NewNodeOfShownKind(double X, double Y) const {
  const std::vector<std::string> Names = CurveKindNames();
  const std::string T = CurveTypeComboBox->currentText().toStdString();
  for (size_t k = 0; k < Names.size(); ++k)
    if (!T.empty() && Names[k] == T) return CurveKinds()[k]->Create(X, Y);
  return nullptr;
}

void TPlotWindow::PaintBoxDblClick() {
  if (EditorMouseMode != 0) return;
  if (CurSegment && !FunctionOnly) {
    Insertpoint1Click();
    return;
  }
  double WX, WY;
  // The double-click handler gets no coordinates, so the position of the last press is used.
  PixelToWorld(LastDown.x(), LastDown.y(), WX, WY);
  TCurve* Node = NewNodeOfShownKind(WX, WY);
  if (!Node) return;
  // The class is fetched while Node is surely alive and still belongs to this method.
  const TCurveClass* Kind = Node->Class();
  if (FunctionOnly) {
    if (Curves.Count() == 0) Curves.Add(new TContinuum);
    TContinuum* C = Curves.Continuum(0);
    if (C->Count() == 0 || WX > C->Last()->X()) {
      C->Add(Node);
    } else if (WX < C->First()->X()) {
      TCurve* Old = C->First();
      ForgetNode(Old);
      // The old first node now ends the segment coming from the new one, so it needs the chosen
      // kind. It is replaced by a node of that kind at the same place, and the new node goes in
      // front.
      C->Put(0, Kind->Create(Old->X(), Old->Y()));
      C->Insert(0, Node);
    } else {
      for (int32_t k = 1; k < C->Count(); ++k)
        if ((C->GetCurve(k - 1)->X() >= WX) != (C->GetCurve(k)->X() >= WX)) {
          TCurve* Split = C->GetCurve(k);
          // The new node ends the left half of the split segment and so takes over that segment's
          // kind; the node made from the box is discarded. Setting Node to null makes the delete
          // after the loop harmless. If no interval spans WX, as when it equals the first X,
          // nothing is inserted.
          TCurve* N2 = Split->Class()->Create(WX, WY);
          delete Node;
          C->Insert(k, N2);
          Node = nullptr;
          break;
        }
      delete Node;
    }
    CurSegment = nullptr;
    Repaint();
    return;
  }
  // The nearest end of an open curve takes the new node.
  TCurve* End = nullptr;
  double Best = 0;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TContinuum* C = Curves.Continuum(i);
    if (C->Count() == 0 || C->Closed()) continue;
    for (TCurve* E : {C->First(), C->Last()}) {
      const double D = std::hypot(E->X() - WX, E->Y() - WY);
      if (!End || D < Best) {
        End = E;
        Best = D;
      }
    }
  }
  if (End) {
    int32_t PX, PY;
    WorldToPixel(PX, PY, End->X(), End->Y());
    // An end further away than a quarter of the plot box is doubtful, so the user is asked; Yes
    // starts a new curve. With a width of 600 pixels the question comes beyond 150.
    if (std::hypot(double(PX - LastDown.x()), double(PY - LastDown.y())) > PaintWidth() / 4.0 &&
        Ask(LoadString(850), TMsgDlgButtons{mbYes, mbNo}) == mrYes)
      End = nullptr;
  }
  if (End) {
    TContinuum* C = ContinuumOf(End);
    if (End == C->Last()) {
      C->Add(Node);
    } else {
      ForgetNode(End);
      const double OX = End->X(), OY = End->Y();
      // As in function mode, prepending turns the old first node into a segment end, so it is
      // rebuilt with the chosen kind. Its coordinates are read before the replacement.
      C->Put(0, Kind->Create(OX, OY));
      C->Insert(0, Node);
    }
    Inspector->SetContinuum(C);
  } else {
    auto* C = new TContinuum;
    // The curve joins the list before it gets its node, so that Notify has given it a row and the
    // inspector by then.
    Curves.Add(C);
    C->Add(Node);
  }
  Repaint();
}

// ---------------------------------------------------------------------------
// Commands

void TPlotWindow::btnDeleteClick() {
  // The inspector's selection handling is suspended while nodes disappear. The way out after a
  // refusal has to restore it as well.
  Inspector->SelectionEnabled = false;
  bool Asked = false;
  // Both loops run backwards, so a removal does not shift the positions still to be visited.
  for (int32_t i = Curves.Count() - 1; i >= 0; --i) {
    TContinuum* C = Curves.Continuum(i);
    C->BeginUpdate();
    if (CurSegment && CurSegment->Continuum == C) {
      // The segment under the pointer counts as selected, so Delete works without a click first.
      // The question is asked once, at the first segment found, and covers the rest.
      CurSegment->Selected = true;
      CurSegment = nullptr;
    }
    for (int32_t k = C->Count() - 1; k >= 1; --k) {
      if (!C->GetCurve(k)->Selected) continue;
      if (!Asked) {
        Asked = true;
        if (Ask(LoadString(740), TMsgDlgButtons{mbYes, mbNo}) != mrYes) {
          C->EndUpdate();
          Inspector->SelectionEnabled = true;
          return;
        }
      }
      ForgetNode(C->GetCurve(k));
      C->Delete(k);
    }
    C->EndUpdate();
    // Deleting the segments of a curve leaves its first node behind, and a lone node has no
    // segment that could be selected. The curve is removed along with it.
    if (C->Count() == 1) Curves.Delete(i);
  }
  Inspector->SelectionEnabled = true;
  Inspector->RefreshGrid();
  SetModified(true);
  Repaint();
}

void TPlotWindow::Delete2Click() {
  if (!HotNode) return;
  TContinuum* C = ContinuumOf(HotNode);
  // A copy is needed because ForgetNode clears HotNode. Unlike btnDeleteClick, this removes a node
  // of any position, the first included, and the curve goes when its last node does.
  TCurve* N = HotNode;
  ForgetNode(N);
  C->Delete(N->Index);
  if (C->Count() == 0) Curves.Remove(C);
  HotNode = nullptr;
  Inspector->RefreshGrid();
  Repaint();
}

void TPlotWindow::Insertpoint1Click() {
  if (!CurSegment) return;
  // Splits the segment at the point that SegmentAt stored, so the new node lies on the curve. The
  // selection is dropped, since the segment now covers just one part.
  CurSegment->InsertBefore(NearX, NearY);
  CurSegment->Selected = false;
  CurSegment = nullptr;
  Repaint();
}

void TPlotWindow::Properties1Click() {
  if (!CurSegment) return;
  TCustomContinuum* C = CurSegment->Continuum;
  TCurveProperties D(this);
  D.ParamSpinEdit->setValue(C->Param());
  if (D.exec() == QDialog::Accepted) {
    C->SetParam(D.ParamSpinEdit->value());
    SetModified(true);
  }
}

void TPlotWindow::PointPropertiesClick() {
  if (!HotNode) return;
  TCurve* N = HotNode;
  TPointProp D(this);
  D.seCoordX->setValue(N->X());
  D.seCoordY->setValue(N->Y());
  D.cbSmooth->setChecked(N->Smooth());
  if (D.exec() != QDialog::Accepted) return;
  N->SetXY(D.seCoordX->value(), D.seCoordY->value());
  N->SetSmooth(D.cbSmooth->isChecked());
  Repaint();
}

void TPlotWindow::SelectAllContinuumClick() {
  if (!CurSegment) return;
  TCustomContinuum* C = CurSegment->Continuum;
  for (int32_t k = 0; k < C->Count(); ++k) C->GetCurve(k)->Selected = true;
  Repaint();
}

void TPlotWindow::miClosedClick() {
  // The toggle happens here, so a direct call works like a click in the menu. The menu's handler
  // sets the mark back beforehand.
  miClosed->setChecked(!miClosed->isChecked());
  if (CurSegment) CurSegment->Continuum->SetClosed(miClosed->isChecked());
  Repaint();
}

void TPlotWindow::miSmoothClick() {
  miSmooth->setChecked(!miSmooth->isChecked());
  if (HotNode) HotNode->SetSmooth(miSmooth->isChecked());
  Repaint();
}

void TPlotWindow::N6Click() {
  if (!CurSegment) return;
  TCustomContinuum* C = CurSegment->Continuum;
  const int32_t N = C->Count();
  // Swapping pairs from both ends reverses the order; with an odd count the middle node stays
  // where it is.
  for (int32_t i = 0; i < N / 2; ++i) C->Exchange(i, N - 1 - i);
  // Node k now ends the segment that node k-1 ended before.
  for (int32_t k = N - 1; k >= 1; --k) {
    TCurve* Node = C->GetCurve(k);
    ForgetNode(Node);
    Node->ChangeKind(C->GetCurve(k - 1)->Class());
  }
  C->SetChanged(true);
  Repaint();
}

void TPlotWindow::N901Click() {
  if (!CurSegment) return;
  TCustomContinuum* C = CurSegment->Continuum;
  for (int32_t k = 0; k < C->Count(); ++k) {
    TCurve* N = C->GetCurve(k);
    const double X = N->X(), Y = N->Y();
    // Turns the curve counterclockwise about the world origin, not about its own centre: (2, 1)
    // becomes (-1, 2). The curve can thus leave the visible area.
    N->SetXY(-Y, X);
  }
  Repaint();
}

void TPlotWindow::N7Click() {
  double WX, WY;
  PixelToWorld(LastDown.x(), LastDown.y(), WX, WY);
  auto* C = new TContinuum;
  Curves.Add(C);
  auto* N = new TLine(WX, WY);
  C->Add(N);
  // The new node is made the drag target although no button is down, so it follows the mouse until
  // the next press and release settle it.
  DragNode = N;
}

void TPlotWindow::N8Click() {
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TContinuum* C = Curves.Continuum(i);
    for (int32_t k = 0; k < C->Count(); ++k) C->GetCurve(k)->Selected = true;
  }
  Repaint();
}

void TPlotWindow::btnCurveTypeClick(int32_t Kind) {
  if (Kind < 0 || Kind > 4) Kind = 0;
  // The choice is also the kind that FormPaint shows when nothing is selected, so it applies to
  // nodes added later by a double click.
  DefaultKind = Kind;
  const TCurveClass* Class = CurveKinds()[static_cast<size_t>(Kind)];
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TContinuum* C = Curves.Continuum(i);
    for (int32_t k = 1; k < C->Count(); ++k) {
      TCurve* S = C->GetCurve(k);
      if (!S->Selected || S->Class() == Class) continue;
      const bool WasCurrent = S == CurSegment;
      ForgetNode(S);
      S->ChangeKind(Class);
      // Converting may put another object into the slot, so the pointer is forgotten first and the
      // current segment is fetched again by its position.
      if (WasCurrent) CurSegment = C->GetCurve(k);
    }
  }
  Repaint();
}

void TPlotWindow::ResetScaleSpeedButtonClick() {
  bool Any = false;
  // These limits remain when no curve has a node. Otherwise the first node replaces them, so the
  // default range does not widen the result. Hidden curves are counted too.
  double X0 = -2, X1 = 2, Y0 = -2, Y1 = 2;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TContinuum* C = Curves.Continuum(i);
    for (int32_t k = 0; k < C->Count(); ++k) {
      TCurve* N = C->GetCurve(k);
      if (!Any) {
        X0 = X1 = N->X();
        Y0 = Y1 = N->Y();
        Any = true;
      }
      X0 = std::min(X0, N->X());
      X1 = std::max(X1, N->X());
      Y0 = std::min(Y0, N->Y());
      Y1 = std::max(Y1, N->Y());
    }
  }
  if (Any) {
    // A flat extent is opened to 10 units, since a view of zero span cannot be drawn. Then 10
    // percent is added around the centre: 0 to 10 becomes -0.5 to 10.5, and a constant 3 becomes 3
    // to 13 and then 2.5 to 13.5.
    if (X1 == X0) X1 = X0 + 10;
    if (Y1 == Y0) Y1 = Y0 + 10;
    const double MX = (X0 + X1) / 2, HX = (X1 - X0) / 2 * 1.1;
    const double MY = (Y0 + Y1) / 2, HY = (Y1 - Y0) / 2 * 1.1;
    X0 = MX - HX;
    X1 = MX + HX;
    Y0 = MY - HY;
    Y1 = MY + HY;
  }
  SetView(X0, X1, Y0, Y1);
  Repaint();
}

void TPlotWindow::sbEqualScalesClick() { SetEqualScales(sbEqualScales->isChecked()); }
void TPlotWindow::sbFunctionOnlyClick() { SetFunctionOnly(sbFunctionOnly->isChecked()); }
void TPlotWindow::btnExitClick() { close(); }
void TPlotWindow::ListView1Click() { Repaint(); }

void TPlotWindow::FormResize() {
  if (EqualScales) ApplyEqualScales();
  TGraphWindow::FormResize();
  if (EqualScales) ApplyEqualScales();
  Repaint();
}

void TPlotWindow::ListView1SelectItem(QListWidgetItem* Item, bool Selected) {
  auto* C = reinterpret_cast<TContinuum*>(Item->data(Qt::UserRole).value<quintptr>());
  // The address from the row is compared with the curves in the list before it is followed, so a
  // row whose curve has gone does no harm.
  if (Curves.IndexOf(C) < 0) return;
  if (Selected) {
    DeselectAll();
    for (int32_t k = 0; k < C->Count(); ++k) C->GetCurve(k)->Selected = true;
    Repaint();
    Inspector->SetContinuum(C);
  } else {
    for (int32_t k = 0; k < C->Count(); ++k) C->GetCurve(k)->Selected = false;
    Repaint();
    Inspector->SetContinuum(nullptr);
  }
}

void TPlotWindow::ListView1DragDrop(QListWidgetItem* Source, QListWidgetItem* Target) {
  const int32_t I = ListView1->row(Source), J = ListView1->row(Target);
  if (I < 0 || J < 0 || I == J) return;
  const QString T = Source->text();
  const QVariant D = Source->data(Qt::UserRole);
  // Each changed text or value would emit itemChanged and repaint while the rows and the curve
  // list disagree. The address must move with the caption, because Notify finds rows by it.
  ListView1->blockSignals(true);
  Source->setText(Target->text());
  Source->setData(Qt::UserRole, Target->data(Qt::UserRole));
  Target->setText(T);
  Target->setData(Qt::UserRole, D);
  ListView1->blockSignals(false);
  Curves.Exchange(I, J);
  SetModified(true);
  Repaint();
}

void TPlotWindow::keyPressEvent(QKeyEvent* E) {
  QWidget* F = focusWidget();
  // The editing keys act when the plot or the curve list has the focus. In an inspector field
  // Delete or Ctrl+C has to stay with the text.
  if (F == btnForControl || F == ListView1) FormKeyDown(E->key(), E->modifiers());
  TGraphWindow::keyPressEvent(E);
}

void TPlotWindow::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  const bool Ctrl = Shift & Qt::ControlModifier, Sh = Shift & Qt::ShiftModifier;
  if ((Ctrl && Key == Qt::Key_Insert) || (Ctrl && Key == Qt::Key_C))
    PutToClipBoard();
  else if ((Sh && Key == Qt::Key_Insert) || (Ctrl && Key == Qt::Key_V))
    btnInsertClick();
  else if (Key == Qt::Key_Delete)
    btnDeleteClick();
}

// ---------------------------------------------------------------------------
// Clipboard

void TPlotWindow::PutToClipBoard() {
  TContinuumList List;
  List.SetItemClass(&NewContinuum);
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TContinuum* C = Curves.Continuum(i);
    int32_t k = 1;
    while (k < C->Count()) {
      if (!C->GetCurve(k)->Selected) {
        ++k;
        continue;
      }
      // Gathers a run of adjacent selected segments k to m and copies nodes k-1 to m as one curve.
      // With 5 nodes and segments 1, 2 and 4 selected, the result is two curves: nodes 0 to 2 and
      // nodes 3 to 4.
      int32_t m = k;
      while (m + 1 < C->Count() && C->GetCurve(m + 1)->Selected) ++m;
      auto* D = new TContinuum;
      for (int32_t j = k - 1; j <= m; ++j) {
        TCurve* N = C->GetCurve(j);
        D->Add(TCurve::CreateCopy(N->Class(), *N));
      }
      // Closedness carries over only when the run covers the whole curve; a part of a closed curve
      // is an open piece.
      if (k == 1 && m == C->Count() - 1) D->SetClosed(C->Closed());
      List.Add(D);
      k = m + 1;
    }
  }
  std::ostringstream S;
  List.WriteToStream(S, 0);
  if (QClipboard* Cb = QApplication::clipboard()) Cb->setText(Q(S.str()));
}

void TPlotWindow::btnInsertClick() {
  QClipboard* Cb = QApplication::clipboard();
  const std::string Text = Cb ? Cb->text().toStdString() : std::string();
  if (Text.empty()) {
    ShowMessageBox(LoadString(742), mtInformation, TMsgDlgButtons{mbOK});
    return;
  }
  // Function mode works with a single curve, so pasting replaces the present one after a question.
  if (FunctionOnly && Curves.Count() > 0) {
    if (Ask(LoadString(741), TMsgDlgButtons{mbYes, mbNo}) != mrYes) return;
    Curves.Clear();
  }
  // The old count marks the border between old and pasted curves. After a good reading the old
  // ones are deselected; after a failed one, whatever was read past the border is removed again.
  const int32_t Before = Curves.Count();
  std::istringstream S(Text);
  if (Curves.ReadFromStream(S, false)) {
    for (int32_t i = 0; i < Before && i < Curves.Count(); ++i) {
      TContinuum* C = Curves.Continuum(i);
      for (int32_t k = 0; k < C->Count(); ++k) C->GetCurve(k)->Selected = false;
    }
  } else {
    ShowMessageBox(LoadString(755), mtError, TMsgDlgButtons{mbOK});
    while (Curves.Count() > Before) Curves.Delete(Curves.Count() - 1);
  }
  Inspector->SetContinuum(Curves.LastContinuum());
  Repaint();
}

// ---------------------------------------------------------------------------
// Files

void TPlotWindow::Open1Click() {
  OpenDialog1.FileName.clear();
  OpenDialog1.Title = LoadString(753);
  // The file is chosen before the question about unsaved changes, so cancelling the choice asks
  // nothing.
  if (!OpenDialog1.Execute(true)) return;
  if (Modified) {
    const int32_t R =
        Ask(FormatText(LoadString(756), {CurrentFileName}), TMsgDlgButtons{mbYes, mbNo, mbCancel});
    if (R == mrCancel) return;
    if (R == mrYes)
      Save1Click(false);
    else
      Modified = false;
  }
  const std::string Name = OpenDialog1.FileName;
  std::ifstream F(Name, std::ios::binary);
  bool Ok = F.good() && Curves.ReadFromStream(F, true);
  if (!Ok) {
    // The rest of the line where the reading stopped, or the next line with
    // text when the reading stopped at a line's end.
    std::string Rest;
    // The failed reading leaves error flags on the stream, and getline would return nothing until
    // they are cleared.
    F.clear();
    while (Rest.find_first_not_of(" \t\r") == std::string::npos && std::getline(F, Rest)) {
    }
    if (!Rest.empty() && Rest.back() == '\r') Rest.pop_back();
    const size_t B = Rest.find_first_not_of(" \t");
    Rest = B == std::string::npos ? std::string() : Rest.substr(B);
    Curves.Clear();
    ShowMessageBox(FormatText(LoadString(754), {Name, CutQuotedText(Rest)}), mtError,
                   TMsgDlgButtons{mbOK});
  }
  NeverSaved = false;
  CurrentFileName = Name;
  SaveDialog1.FileName = Name;
  SetCaptionName(Name);
  AfterRead();
  ResetScaleSpeedButtonClick();
  Modified = false;
}

void TPlotWindow::WriteCurves(const std::string& FileName) {
  // The text is built in memory and handed over in one piece. If the writing fails, the method
  // returns before the flags and the name change, so callers can read success from Modified being
  // false.
  std::ostringstream S;
  Curves.WriteToStream(S, 0);
  std::string Err;
  if (!AtomicWriteFile(FileName, S.str(), &Err)) {
    ShowMessageBox(FormatText(LoadString(90422), {FileName, Err}), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  Modified = false;
  NeverSaved = false;
  Saved = true;
  CurrentFileName = FileName;
  SetCaptionName(FileName);
}

// FromControl is true for the user's own save command, which shows the dialog; the closing and
// opening questions pass false and get it just for curves that were never saved. Returns true when
// the curves have been written, and false when there was nothing to save.
bool TPlotWindow::Save1Click(bool FromControl) {
  if (!Modified) return false;
  SaveDialog1.Title = FormatText(LoadString(752), {CurrentFileName});
  SaveDialog1.InitialDir = fs::path(SaveDialog1.FileName).parent_path().string();
  // A cancelled dialog writes nothing: the curves stay modified.
  if ((NeverSaved || FromControl) && !SaveDialog1.Execute(false)) return false;
  WriteCurves(SaveDialog1.FileName);
  return !Modified;
}

bool TPlotWindow::Saveas1Click() {
  SaveDialog1.Title = FormatText(LoadString(752), {CurrentFileName});
  SaveDialog1.InitialDir = fs::path(SaveDialog1.FileName).parent_path().string();
  if (!SaveDialog1.Execute(false)) return false;
  const bool WasModified = Modified;
  // Modified serves as the signal here: WriteCurves clears it on success. If it is still set
  // afterwards the writing failed, and the earlier state is put back.
  Modified = true;
  WriteCurves(SaveDialog1.FileName);
  if (Modified) Modified = WasModified;
  return !Modified;
}

bool TPlotWindow::FormClose() {
  if (Modified) {
    const int32_t R =
        Ask(FormatText(LoadString(756), {CurrentFileName}), TMsgDlgButtons{mbYes, mbNo, mbCancel});
    if (R == mrYes)
      Save1Click(false);
    else if (R == mrNo)
      Modified = false;
  }
  // Closing goes on only without unsaved changes. Cancel leaves Modified set, and so does a save
  // that failed or was called off, so the window stays open and the curves are kept.
  if (Modified) return false;
  if (OnWindowClose) OnWindowClose(this);
  return true;
}

void TPlotWindow::closeEvent(QCloseEvent* E) {
  if (!FormClose()) {
    E->ignore();
    return;
  }
  // Ends a held tool button's repetitions, so its timer does not go on working in a closed window.
  EndHold();
  E->accept();
  if (FModalLoop) FModalLoop->quit();
}

void TPlotWindow::ShowModal() {
  // Modality has to be set before show, as Qt applies it when the window becomes visible. The
  // local loop then keeps the caller waiting until closeEvent quits it, and FModalLoop is valid
  // just for that time.
  setWindowModality(Qt::ApplicationModal);
  show();
  QEventLoop Loop;
  FModalLoop = &Loop;
  Loop.exec();
  FModalLoop = nullptr;
  hide();
}

// ---------------------------------------------------------------------------
// Derivatives

void TPlotWindow::btnDeriv1Click(int32_t Tag) {
  // The derivatives are taken from curve 0, which needs at least two nodes to span an X range.
  if (Curves.Count() == 0 || Curves.Continuum(0)->Count() <= 1) return;
  TContinuum* C = Curves.Continuum(0);
  // The graph window is made on first use and kept, so later curves join the earlier ones. It is a
  // child of the editor and is destroyed with it.
  if (!DerivGraphs) {
    DerivGraphs = new TVXVarGraphs(this);
    DerivGraphs->setWindowFlags(Qt::Window);
  }
  auto* V = new TCustomGraphVar;
  const double X0 = C->First()->X(), X1 = C->Last()->X();
  // Takes 2001 samples with both ends included; for X from 0 to 10 the step is 0.005. Computing X
  // from i and not by adding steps avoids a growing rounding error.
  for (int32_t i = 0; i <= 2000; ++i) {
    const double X = X0 + (X1 - X0) * i / 2000;
    double Y = 0;
    switch (Tag) {
      case 1:
        Y = C->FunctionValue(1, X);
        break;
      case 2:
        Y = C->FunctionValue(2, X);
        break;
      case 3:
        Y = C->Curvature(X);
        break;
      default:
        Y = C->FitCurvature(10, X, 5);
        break;
    }
    V->AddPoint(static_cast<float>(X), static_cast<float>(Y));
  }
  V->SetCaption(LoadString(Tag == 1 ? 743 : Tag == 2 ? 744 : 745));
  DerivGraphs->AddVariable(V, true);
  DerivGraphs->Refresh();
  DerivGraphs->SetListAlign(1);
  DerivGraphs->FullView();
  DerivGraphs->show();
}

// ---------------------------------------------------------------------------
// Modal editing of one continuum

void InstallCurveEditor() {
  // Installs the function that edits one continuum in a modal window. The curve travels through a
  // temporary file: saved, loaded into the editor, and read back if the user saved. It returns
  // true only when C holds the newly read curve.
  SetEditInWindowHook([](TContinuum& C, const TPlotWindowClass& WindowClass,
                         const TPlotWindowPrepare& OnPrepare, QObject* Form) {
    const std::string Temp = TempFileName("VX_");
    if (Temp.empty()) return false;
    // The destructor removes the temporary file on each way out of the function. The error-code
    // form of remove does not throw, so a file that is already gone is no problem.
    struct TRemove {
      std::string Name;
      ~TRemove() {
        std::error_code E;
        fs::remove(Name, E);
      }
    } Remove{Temp};
    if (!C.SaveToFile(Temp)) return false;
    std::unique_ptr<TPlotWindow> W(WindowClass ? WindowClass() : new TPlotWindow);
    if (!W) return false;
    // The unique_ptr owns the window, and its Saved flag and file name are read after it closes.
    // Deletion by Qt on closing would leave both dangling.
    W->setAttribute(Qt::WA_DeleteOnClose, false);
    W->LoadToEdit(Temp);
    if (OnPrepare) OnPrepare(Form, W.get());
    W->ShowModal();
    // The editor tells whether it saved; only then the file is read back.
    if (!W->Saved) return false;
    std::ostringstream Before;
    C.WriteToStream(Before, 0);
    // The name is taken from the save dialog and not from Temp, because the user may have saved
    // under another name. If the reading fails, C is restored from the text kept in Before.
    if (C.LoadFromFile(W->SaveDialog1.FileName)) return true;
    C.LoadFromString(Before.str());
    return false;
  });
}
