/*
 * Shows a set of variables as curves beside a list of their names, with a ruler for choosing an X
 * interval, a parameter dialog, a popup menu and printing. The window owns its variables:
 * AddVariable takes them over, and a variable being destroyed reports back so that its list row
 * and entry go too. Changes are grouped in update brackets, and the list is rebuilt from the
 * variables when the window refreshes. Interval limits live in the window and are passed on to the
 * variables. A global list of windows lets a simulation run start them and append points to all of
 * them together.
 */
#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/QtText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "sim/variables/ui/VXListView.h"

std::function<int(TGeneralGrParamFrm&)> ExecParamsDialog = [](TGeneralGrParamFrm& D) {
  return D.exec();
};

std::function<bool(QPrinter&)> ExecPrintDialog = [](QPrinter& P) {
  QPrintDialog D(&P);
  return D.exec() == QDialog::Accepted;
};

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundIntVXVarGraphs(double V) { return static_cast<int32_t>(std::lround(V)); }

// The swatch of a standard colour for the list items.
QIcon ColorSwatch(TColor C) {
  QPixmap P(12, 12);
  P.fill(ColorToQColor(C));
  return QIcon(P);
}

// The ruler's marker images: a triangle pointing down on the left or right
// edge, hollow when the interval is off, filled when on.
QImage SliderImage(bool Right, bool On) {
  QImage I(9, 10, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before the triangle is painted.
  I.fill(Qt::transparent);
  QPainter P(&I);
  P.setPen(Qt::black);
  P.setBrush(On ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
  const QPoint L[] = {{0, 0}, {8, 0}, {Right ? 8 : 0, 9}};
  P.drawPolygon(L, 3);
  return I;
}

}  // namespace

TVXVarGraphs::TVXVarGraphs(QWidget* Parent) : TVXCurvesGraphs(Parent) {
  // The list beside the plot, with a splitter between them.
  SplitterBasic = new QSplitter(this);
  // The plot pane moves from the window's layout into the splitter, which takes its place there.
  layout()->removeWidget(PanelParent);
  layout()->addWidget(SplitterBasic);
  // The status fields run under the list and the plot alike: beside the
  // list the plot pane gives way (below), and the ruler's text there would
  // be cut ("Фильтр интервала" of "Фильтр интервала по X выключен").
  PanelParent->layout()->removeWidget(StatusBar);
  StatusBar->setParent(this);
  layout()->addWidget(StatusBar);
  PanelList = new QWidget(SplitterBasic);
  auto* LL = new QVBoxLayout(PanelList);
  LL->setContentsMargins(0, 0, 0, 0);
  ListView = new TVXListView(PanelList);
  // A caption longer than the list's room goes on in a further line.
  ListView->SetWrappedCaptions(true);
  LL->addWidget(ListView);
  SplitterBasic->addWidget(PanelList);
  SplitterBasic->addWidget(PanelParent);
  SplitterBasic->setChildrenCollapsible(false);
  // The plot pane gives way to the list: the least room its tool and status
  // rows would ask for would otherwise squeeze the list to what is left of a
  // narrow window, and a width the list was given would be lost.
  PanelParent->setMinimumWidth(100);
  // A width the user drags the list to is the list's own from then on.
  connect(SplitterBasic, &QSplitter::splitterMoved, this, [this] { ListSizeGiven = true; });
  PanelList->setMinimumSize(20, 20);
  PanelList->resize(150, 150);
  connect(ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int) {
    // Qt sends itemChanged for changes made by code too. FillItem raises this flag so that filling
    // a row is not taken for a click on its check box.
    if (Rebuilding) return;
    auto* V = dynamic_cast<TCustomGraphVar*>(TVXListView::VariableOf(Item));
    const bool Checked = Item->checkState(0) == Qt::Checked;
    if (V && V->GetVisible() != Checked) V->SetVisible(Checked);
  });

  // The ruler strip above the paint box with its two markers.
  for (int k = 0; k < 4; ++k) ImageListSliders[static_cast<size_t>(k)] = SliderImage(k >= 2, k % 2);
  PanelRanges = new QWidget(PanelDraw);
  PanelRanges->setFixedHeight(19);
  // Index 0 puts the strip above the paint box in the same column, so an X pixel means the same
  // place in both. The marker arithmetic relies on this.
  static_cast<QVBoxLayout*>(PanelDraw->layout())->insertWidget(0, PanelRanges);
  PanelRanges->hide();
  PanelRanges->installEventFilter(this);
  for (QLabel** M : {&PLeftRange, &PRightRange}) {
    *M = new QLabel(PanelRanges);
    (*M)->setFixedSize(14, 15);
    (*M)->setAlignment(Qt::AlignCenter);
    (*M)->setCursor(Qt::SizeHorCursor);
    (*M)->installEventFilter(this);
  }

  btnParameters = new QToolButton(PanelTools);
  btnParameters->setText(QStringLiteral("..."));
  btnParameters->setToolTip(U("Параметры окна"));
  btnParameters->setFixedSize(24, 24);
  btnParameters->setAutoRaise(true);
  PanelTools->layout()->addWidget(btnParameters);
  connect(btnParameters, &QToolButton::clicked, this, [this] { ModifyGraphFieldActionExecute(); });

  PopupMenu = new QMenu(this);
  auto Item = [this](const char* Caption, auto Handler) {
    QAction* A = PopupMenu->addAction(U(Caption));
    connect(A, &QAction::triggered, this, Handler);
    return A;
  };
  miParameters = Item("Параметры окна...", [this] { ModifyGraphFieldActionExecute(); });
  miShow100Percent = Item("Показать все", [this] { miShow100PercentClick(); });
  miShowInterval = Item("Показать по ширине линейки", [this] { miShowIntervalClick(); });
  miCopyToClipBoard = Item("Копировать изображение в буфер", [this] { miCopyToClipBoardClick(); });
  miPrintGraphs = Item("Печатать...", [this] { miPrintGraphsClick(); });
  miLockPanelTools = Item("Закрепить панель инструментов", [this] { miLockPanelToolsClick(); });
  // The item's own check follows the click; the handler turns it again.
  miShowLiner = Item("Показать линейку", [this] {
    // Qt has already flipped the check when this runs. With the ruler hidden, a click goes from
    // off to on, back to off here, and to on again in miShowLinerClick, which then shows the
    // strip.
    miShowLiner->setChecked(!miShowLiner->isChecked());
    miShowLinerClick();
  });
  miLockPanelTools->setCheckable(true);
  miShowLiner->setCheckable(true);
  miShowLiner->setChecked(false);  // the ruler strip is hidden at start
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });

  // The dialog is made through this factory, so a subclass can put in a larger form while the load
  // and apply methods here still fill its general part.
  ParamsFormClass = [](QWidget* Owner) { return new TGeneralGrParamFrm(Owner); };
  ListForm = new TVarsListForm(this);
  SetListAlign(3);
  // This comes after the markers and their images exist, because it sets the pixmaps.
  SetShowInterval(false);
}

TVXVarGraphs::~TVXVarGraphs() {
  // Unregistering comes first, so that the run functions no longer reach a window that is being
  // taken apart.
  UnregisterGraphWindow(this);
  // The bracket is left open on purpose: GraphVarDestroyed calls Refresh for the deleted
  // variables, and an open bracket makes that return at once. The loop below ends because a
  // destroyed variable takes itself out of Variables.
  BeginUpdate();
  while (!Variables.empty()) delete Variables.back();
}

int32_t TVXVarGraphs::IndexOfVariable(const TCustomGraphVar* Var) const {
  auto It = std::find(Variables.begin(), Variables.end(), Var);
  return It == Variables.end() ? -1 : static_cast<int32_t>(It - Variables.begin());
}

TCustomGraphVar* TVXVarGraphs::VariableOfCurve(const TGraphCurve* Curve) const {
  // With no match the result is null, which callers take to mean that time is the abscissa.
  for (TCustomGraphVar* V : Variables)
    if (V->Curve.get() == Curve) return V;
  return nullptr;
}

QTreeWidgetItem* TVXVarGraphs::ListItem(const TCustomGraphVar* Var) const {
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (TVXListView::VariableOf(ListView->topLevelItem(i)) == Var) return ListView->topLevelItem(i);
  return nullptr;
}

void TVXVarGraphs::FillItem(QTreeWidgetItem* Item, TCustomGraphVar* Var) {
  // The former state is restored instead of plain false, so that a call nested in a longer rebuild
  // does not lift the guard too early.
  const bool Was = Rebuilding;
  Rebuilding = true;
  Item->setText(0, QString::fromStdString(Var->GetCaption()));
  Item->setIcon(0, ColorSwatch(Var->GetColor()));
  Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
  Item->setCheckState(0, Var->GetVisible() ? Qt::Checked : Qt::Unchecked);
  TVXListView::SetVariable(Item, Var);
  Rebuilding = Was;
}

int32_t TVXVarGraphs::AddVariable(TCustomGraphVar* Var, bool AutoColor) {
  // From here the window owns Var and deletes it in Clear or in its destructor. The variable must
  // be in Variables before Rescale, and values loaded from result files must be there too, so that
  // the new range can take them in.
  AddCurve(Var->Curve.get());
  Variables.push_back(Var);
  const int32_t Index = VariableCount() - 1;
  Var->SetOwnerWindow(this);
  FillItem(new QTreeWidgetItem(ListView), Var);
  // The new curve's colour follows from that of the variable just before it. The first variable
  // keeps the colour it came with.
  if (AutoColor && Variables.size() >= 2)
    Var->SetColor(NextGraphColor(Variables[Variables.size() - 2]->GetColor()));
  // A variable whose values come from result files loads them now.
  if (Var->IsGroup()) Var->GetValues(Var->X, Var->Y);
  Rescale();
  FitListUnlessGiven();
  return Index;
}

TCustomGraphVar* TVXVarGraphs::AddArrays(const TSingleArray& X, const TSingleArray& Y,
                                         const std::string& Caption, TColor Color, bool AutoColor,
                                         bool MarkedLine, int32_t Marker) {
  auto* V = new TCustomGraphVar;
  V->SetColor(Color);
  V->SetCaption(Caption);
  // The shorter array sets the number of points: 5 X values with 3 Y values give 3 points.
  for (size_t i = 0; i < X.size() && i < Y.size(); ++i) V->AddPoint(X[i], Y[i]);
  V->SetMarkedLine(MarkedLine);
  V->SetMarker(Marker);
  AddVariable(V, AutoColor);
  return V;
}

void TVXVarGraphs::Clear() {
  BeginUpdate();
  // The rows go first, so that GraphVarDestroyed finds no item to remove for the variables deleted
  // next.
  ListView->clear();
  while (!Variables.empty()) delete Variables.back();
  // This also tells the listener that the abscissa is back to t.
  SetAbscissaCurve(nullptr);
  EndUpdate();
}

void TVXVarGraphs::AppendCurrentPoints() {
  for (TCustomGraphVar* V : Variables) V->AppendCurrentPoint();
  // Just the new points are drawn, which spares a full redraw at each step of a run.
  if (!Variables.empty()) DrawNewPoints();
}

// With All false the static curves keep their points; this is how a new run clears the live ones.
void TVXVarGraphs::ClearValues(bool All) {
  for (TCustomGraphVar* V : Variables)
    if (All || !V->Curve->IsStatic()) V->ClearValues();
  Refresh();
}

// ---- list placement ----

void TVXVarGraphs::SetListAlign(int32_t Value) {
  // 1 is top, 2 bottom, 3 left and 4 right; other values leave the placement as it is.
  if (Value < 1 || Value > 4) return;
  ListAlign = static_cast<uint8_t>(Value);
  const bool Vertical = Value <= 2;
  // ListAlign is already the new side, so this reads the height for top or bottom and the width
  // for left or right.
  const int32_t Size = GetListSize(150);
  SplitterBasic->setOrientation(Vertical ? Qt::Vertical : Qt::Horizontal);
  // The list first for top and left, after the plot for bottom and right.
  SplitterBasic->insertWidget(Value == 1 || Value == 3 ? 0 : 1, PanelList);
  // A wider window widens the plot; the list keeps its width.
  SplitterBasic->setStretchFactor(SplitterBasic->indexOf(PanelList), 0);
  SplitterBasic->setStretchFactor(SplitterBasic->indexOf(PanelParent), 1);
  // ApplyListSize is used instead of SetListSize, so that placing the list does not count as a
  // size given by the user.
  ApplyListSize(Size);
}

int32_t TVXVarGraphs::GetListSize(int32_t Default) const {
  switch (ListAlign) {
    case 1:
    case 2:
      return PanelList->height();
    case 3:
    case 4:
      return PanelList->width();
    default:
      return Default;
  }
}

void TVXVarGraphs::FitListToCaptions() {
  // Captions ask for width, so there is nothing to fit when the list lies above or below the plot.
  if (ListAlign != 3 && ListAlign != 4) return;
  if (ListView->topLevelItemCount() == 0) return;
  const QScrollBar* Bar = ListView->verticalScrollBar();
  const int Need = ListView->CaptionsWidth() + 2 * ListView->frameWidth() +
                   (Bar && Bar->isVisible() ? Bar->width() : 0) + 2;
  // Before the first layout the splitter may have no width yet; the window's own width stands in.
  const int Whole = SplitterBasic->width() > 0 ? SplitterBasic->width() : width();
  // The list may take two fifths of the room, but at least 150 pixels. In a width of 1000 the
  // limit is 400, so a need of 520 gives 400; in a width of 300 the limit is 150. The next line
  // widens the list and does not narrow it.
  const int Want = std::min(Need, std::max(150, Whole * 2 / 5));
  if (GetListSize(0) < Want) ApplyListSize(Want);
}

void TVXVarGraphs::FitListUnlessGiven() {
  // Until a width is given (read from a desktop, set by a caller or dragged
  // by the user) the list grows to its names; a hidden window fits when it
  // is first shown, at its own size.
  if (!ListSizeGiven && isVisible()) FitListToCaptions();
}

void TVXVarGraphs::showEvent(QShowEvent* Event) {
  TVXCurvesGraphs::showEvent(Event);
  // While the window was hidden FitListUnlessGiven did nothing, so the fitting is made up for
  // here.
  FitListUnlessGiven();
}

void TVXVarGraphs::SetListSize(int32_t Value) {
  // From now on FitListUnlessGiven leaves the width alone, however long the captions get.
  ListSizeGiven = true;
  ApplyListSize(Value);
}

void TVXVarGraphs::ApplyListSize(int32_t Value) {
  // A list of 150 in a splitter 805 wide with a 5-pixel handle gives a total of 800, split as 150
  // and 650. If the splitter is still too small, the total is Value + 1, so that the plot's share
  // stays positive.
  if (ListAlign < 1 || ListAlign > 4) return;
  const bool Vertical = ListAlign <= 2;
  // The handle takes its width off the room of the two panes; sizes that
  // fill the whole extent would be scaled down and the list come out short.
  const int32_t Total =
      std::max(Value + 1, (Vertical ? SplitterBasic->height() : SplitterBasic->width()) -
                              SplitterBasic->handleWidth());
  // The sizes must stand in the order of the panes that SetListAlign made, or the plot would get
  // the list's size.
  const bool ListFirst = ListAlign == 1 || ListAlign == 3;
  SplitterBasic->setSizes(ListFirst ? QList<int>{Value, Total - Value}
                                    : QList<int>{Total - Value, Value});
  // A window not laid out yet takes the size at once.
  if (Vertical)
    PanelList->resize(PanelList->width(), Value);
  else
    PanelList->resize(Value, PanelList->height());
}

// ---- widths ----

void TVXVarGraphs::SetGraphWidth(int32_t W) {
  // Selected curves are passed over here and take their pen from SetSelectedWidth, so the two
  // setters together cover all the curves.
  GraphWidth = W;
  for (TCustomGraphVar* V : Variables)
    if (!V->Selected) V->Curve->PenWidth = W;
  NeedsRedraw = true;
  Rescale();
}

void TVXVarGraphs::SetSelectedWidth(int32_t W) {
  SelectedWidth = W;
  for (TCustomGraphVar* V : Variables)
    if (V->Selected) V->Curve->PenWidth = W;
  NeedsRedraw = true;
  Rescale();
}

// ---- update bracket and list ----

void TVXVarGraphs::BeginUpdate() {
  // The outermost bracket remembers the selected row's text, because the rebuild that follows
  // deletes the items. Nested calls keep what was stored. The null check covers calls made before
  // the list exists.
  if (UpdateCount == 0 && ListView) {
    const QList<QTreeWidgetItem*> Sel = ListView->selectedItems();
    SelectedCaption = Sel.isEmpty() ? std::string() : Sel.first()->text(0).toStdString();
  }
  TVXCurvesGraphs::BeginUpdate();
}

void TVXVarGraphs::Refresh() {
  // Inside a bracket nothing is done, so a series of changes costs one rebuild when the bracket
  // closes.
  if (IsUpdating()) return;
  RebuildList();
  TVXCurvesGraphs::Refresh();
}

void TVXVarGraphs::RebuildList() {
  if (IsUpdating()) return;
  const QSignalBlocker Block(ListView);
  // This deletes all the items, so item pointers kept from before the call are no longer valid.
  ListView->clear();
  for (TCustomGraphVar* V : Variables) FillItem(new QTreeWidgetItem(ListView), V);
  FitListUnlessGiven();
  // An empty text is a prefix of every caption and would select the first row.
  if (SelectedCaption.empty()) return;
  const QString Want = QString::fromStdString(SelectedCaption);
  // Matching by prefix still finds a caption that has since grown at its end. The first match
  // wins.
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->text(0).startsWith(Want)) {
      ListView->topLevelItem(i)->setSelected(true);
      break;
    }
}

// Closes a bracket like EndUpdate but redraws the plot without rebuilding the list, so its items
// survive.
void TVXVarGraphs::EndUpdateRedraw() {
  if (--UpdateCount <= 0) {
    // An unmatched call would leave the counter at -1, which IsUpdating takes for an open bracket.
    UpdateCount = 0;
    RefreshCaptions(false);
  }
}

void TVXVarGraphs::RefreshCaptions(bool UpdateList) {
  if (IsUpdating()) return;
  if (UpdateList)
    for (int i = 0; i < ListView->topLevelItemCount() && i < VariableCount(); ++i) {
      // Row and variable are paired by index, so the list must be in the order of Variables.
      const QString C = QString::fromStdString(Variables[static_cast<size_t>(i)]->GetCaption());
      if (ListView->topLevelItem(i)->text(0) != C) ListView->topLevelItem(i)->setText(0, C);
    }
  TVXCurvesGraphs::Refresh();
}

void TVXVarGraphs::GraphVarDestroyed(TCustomGraphVar* Var) {
  if (QTreeWidgetItem* Item = ListItem(Var)) {
    // The link is cut before the item is deleted, and the variable leaves Variables before
    // Refresh, since a rebuild reads the caption and colour of all the variables there.
    TVXListView::SetVariable(Item, nullptr);
    delete Item;
  }
  Variables.erase(std::remove(Variables.begin(), Variables.end(), Var), Variables.end());
  Refresh();
}

void TVXVarGraphs::GraphVarVisibilityChanged(TCustomGraphVar* Var) {
  // The one row is refilled and the plot redrawn without a rebuild. That matters when the change
  // began in the itemChanged handler, where the clicked item is still in use.
  BeginUpdate();
  if (QTreeWidgetItem* Item = ListItem(Var)) FillItem(Item, Var);
  EndUpdateRedraw();
}

void TVXVarGraphs::GraphVarChanged(TCustomGraphVar* Var) {
  if (QTreeWidgetItem* Item = ListItem(Var)) FillItem(Item, Var);
}

// ---- abscissa, drawing, mouse ----

void TVXVarGraphs::SetAbscissaCurve(TGraphCurve* Curve) {
  const TCustomGraphVar* V = VariableOfCurve(Curve);
  const std::string Name = V ? V->GetName() : "t";
  // The listener is told before the base class switches, so AbscissaCurve still holds the former
  // curve during the call. A null curve, or one that belongs to no variable of this window, is
  // reported as t.
  if (OnAbscissaChange) OnAbscissaChange(this, Name);
  TVXCurvesGraphs::SetAbscissaCurve(Curve);
}

void TVXVarGraphs::DrawContents(QPainter& Canvas) {
  TVXCurvesGraphs::DrawContents(Canvas);
  // Panning, zooming and margin changes move the pixel of an X value, so the markers are placed
  // again with each drawing of the contents.
  PlaceRangeMarkers();
}

void TVXVarGraphs::FrameZoomMUp() {
  // Both values are taken before the base method runs, as it ends the gesture and may reset them.
  const bool Zoomed = Moved;
  const QPoint At = LastMouse;
  TVXCurvesGraphs::FrameZoomMUp();
  // A right click that did not zoom opens the menu.
  if (!Zoomed) PopupMenu->popup(PaintBox->mapToGlobal(At));
}

void TVXVarGraphs::PopupMenuPopup() {
  miLockPanelTools->setChecked(ToolsPinned);
  miPrintGraphs->setEnabled(!QPrinterInfo::availablePrinterNames().isEmpty());
  // Without an interval the item's handler would do nothing, so it is greyed out.
  miShowInterval->setEnabled(IntervalShown);
}

// ---- ruler ----

void TVXVarGraphs::miShowLinerClick() {
  miShowLiner->setChecked(!miShowLiner->isChecked());
  PlaceRangeMarkers();
  PanelRanges->setVisible(miShowLiner->isChecked());
  // The strip takes its 19 pixels from the paint box, so the plot's height changes with it.
  Rescale();
}

void TVXVarGraphs::SetShowInterval(bool V) {
  IntervalShown = V;
  for (TCustomGraphVar* Var : Variables) Var->SetUseInterval(V);
  // The images are stored as left off, left on, right off, right on.
  PLeftRange->setPixmap(QPixmap::fromImage(ImageListSliders[V ? 1 : 0]));
  PRightRange->setPixmap(QPixmap::fromImage(ImageListSliders[V ? 3 : 2]));
  // With the interval on, the next double click on the ruler zooms to it; with it off, the whole
  // data is shown.
  RulerToggle = !V;
}

void TVXVarGraphs::SetIntervalLeft(float X) {
  IntervalLeft = X;
  for (TCustomGraphVar* Var : Variables) Var->SetIntervalMin(X);
}

void TVXVarGraphs::SetIntervalRight(float X) {
  IntervalRight = X;
  for (TCustomGraphVar* Var : Variables) Var->SetIntervalMax(X);
}

void TVXVarGraphs::PlaceRangeMarkers() {
  if (IntervalShown) {
    int32_t PX, PY;
    // The row is of no interest here; YAxis.Min merely supplies a Y value on the drawn axis.
    GraphToPixel(PX, PY, IntervalLeft, YAxis.Min);
    // The offsets 3 and 7 are the points of the two markers that stand for the limit. A limit at
    // pixel 100 puts the left marker at 97, and UpdateIntervalFromMarker adds the 3 back. Both
    // places must use the same offsets.
    PLeftRange->move(PX - 3, PLeftRange->y());
    PLeftRange->setVisible(PX >= 0 && PX <= PaintBox->width());
    GraphToPixel(PX, PY, IntervalRight, YAxis.Min);
    PRightRange->move(PX - 7, PRightRange->y());
    PRightRange->setVisible(PX >= 0 && PX <= PaintBox->width());
  } else {
    // With no interval the markers rest at the plot's two edges, ready to be dragged.
    PLeftRange->move(DrawnLeftMargin() - 3, PLeftRange->y());
    PRightRange->move(PaintBox->width() - DrawnRightMargin() - 7, PRightRange->y());
    PLeftRange->setVisible(true);
    PRightRange->setVisible(true);
  }
  ShowIntervalText();
}

void TVXVarGraphs::ShowIntervalText() {
  QLabel* Panel = StatusPanels[4];
  Panel->setText(QString::fromStdString(IntervalText()));
  // The panel keeps room for its whole text; the window's other parts give
  // way to it.
  Panel->setMinimumWidth(
      std::max(50, Panel->fontMetrics().horizontalAdvance(Panel->text()) + 2 * Panel->margin()));
}

std::string TVXVarGraphs::IntervalText() const {
  if (!IntervalShown) return GraphResString(30010);
  auto Num = [](float V) { return QString::number(double(V), 'g', 10).toStdString(); };
  return GraphResString(30009) + "=[" + Num(IntervalLeft) + "; " + Num(IntervalRight) + "]";
}

void TVXVarGraphs::UpdateIntervalFromMarker(int32_t Which) {
  // With the interval off the markers' places are not limits, so they must not overwrite the
  // stored ones.
  if (!IntervalShown) return;
  // The ruler strip and the paint box share their left edge.
  const int32_t PX = Which == 0 ? PLeftRange->x() + 3 : PRightRange->x() + 7;
  double X, Y;
  PixelToGraph(PX, 0, X, Y);
  if (Which == 0)
    SetIntervalLeft(static_cast<float>(X));
  else
    SetIntervalRight(static_cast<float>(X));
  ShowIntervalText();
}

void TVXVarGraphs::MoveMarker(QLabel* Marker, int32_t X) {
  // X is measured from the marker's own left edge, and the marker is centred on the pointer. At
  // 100 with a width of 14, an X of 20 moves it to 100 + 20 - 7 = 113.
  Marker->move(Marker->x() + X - Marker->width() / 2, Marker->y());
  const bool Left = Marker == PLeftRange;
  // Dragging a marker switches the interval on. This has to come first, because
  // UpdateIntervalFromMarker returns at once while it is off.
  SetShowInterval(true);
  UpdateIntervalFromMarker(Left ? 0 : 1);
  // The markers never overlap: the dragged one pushes the other.
  if (PRightRange->x() < PLeftRange->x() + PLeftRange->width()) {
    // With the left marker at 113 and the right one at 120, the right one is pushed to 127, and
    // its limit is then read anew from that place.
    if (Left)
      PRightRange->move(PLeftRange->x() + PLeftRange->width(), PRightRange->y());
    else
      PLeftRange->move(PRightRange->x() - PLeftRange->width(), PLeftRange->y());
    UpdateIntervalFromMarker(Left ? 1 : 0);
  }
}

void TVXVarGraphs::ILeftRangeMouseMove(int32_t X) { MoveMarker(PLeftRange, X); }
void TVXVarGraphs::IRightRangeMouseMove(int32_t X) { MoveMarker(PRightRange, X); }

void TVXVarGraphs::PanelRangesDblClick() {
  // With the interval off there is nothing to alternate with, so a double click shows the whole
  // data.
  if (!IntervalShown) RulerToggle = true;
  BeginUpdate();
  if (RulerToggle) {
    double X0, X1, Y0, Y1;
    bool HasX, HasY;
    GetDataBounds(X0, X1, Y0, Y1, HasX, HasY);
    // Without X data the range stays as it is.
    if (HasX) {
      XAxis.SetMin(X0);
      XAxis.SetMax(X1);
    }
    if (IntervalShown) RulerToggle = false;
  } else {
    XAxis.SetMin(IntervalLeft);
    XAxis.SetMax(IntervalRight);
    // The next double click goes back to the whole data, so the two views alternate.
    RulerToggle = true;
  }
  EndUpdate();
}

void TVXVarGraphs::miShowIntervalClick() {
  if (!IntervalShown) return;
  BeginUpdate();
  XAxis.SetMin(IntervalLeft);
  XAxis.SetMax(IntervalRight);
  EndUpdate();
  // The interval is what is shown now, so a double click on the ruler should lead to the whole
  // data next.
  RulerToggle = true;
}

void TVXVarGraphs::miSetLeftClick() {
  double X, Y;
  PixelToGraph(LastMouse.x(), LastMouse.y(), X, Y);
  // Setting one limit switches the interval on; the other limit keeps its stored value.
  SetShowInterval(true);
  SetIntervalLeft(static_cast<float>(X));
}

void TVXVarGraphs::miSetRightClick() {
  double X, Y;
  PixelToGraph(LastMouse.x(), LastMouse.y(), X, Y);
  SetShowInterval(true);
  SetIntervalRight(static_cast<float>(X));
}

void TVXVarGraphs::changeEvent(QEvent* Event) {
  TVXCurvesGraphs::changeEvent(Event);
  // The first mouse move after the window came to the front is not taken.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) SkipMouseMove = true;
}

bool TVXVarGraphs::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PanelRanges && Event->type() == QEvent::MouseButtonDblClick) {
    PanelRangesDblClick();
    return true;
  }
  if ((Watched == PLeftRange || Watched == PRightRange) && Event->type() == QEvent::MouseMove) {
    auto* M = static_cast<QMouseEvent*>(Event);
    // Qt reports no single button for a move, so the set of buttons held down is tested.
    if (M->buttons() & Qt::LeftButton) {
      MoveMarker(static_cast<QLabel*>(Watched), M->position().toPoint().x());
      return true;
    }
  }
  return TVXCurvesGraphs::eventFilter(Watched, Event);
}

// ---- parameter dialog ----

void TVXVarGraphs::ModifyGraphFieldActionExecute() {
  std::unique_ptr<TGeneralGrParamFrm> D(ParamsFormClass(this));
  D->OnSetDefaultSettings = OnSetDefaultSettings;
  LoadParamsForm(*D);
  // ApplyParamsForm may change the abscissa without touching ScaleChanged, so the curve is
  // compared before and after. The old X range means nothing for another abscissa, and the full
  // view is then taken.
  const TGraphCurve* Before = AbscissaCurve;
  const int Result = ExecParamsDialog(*D);
  bool Changed = false, ScaleChanged = false;
  if (Result == QDialog::Accepted) ApplyParamsForm(*D, Changed, ScaleChanged);
  D.reset();
  if (AbscissaCurve != Before) ScaleChanged = true;
  if (Changed) {
    if (ScaleChanged) FullView();
    // Closes the bracket that ApplyParamsForm opened. An override must therefore leave Changed
    // true, or the window would stay locked against redraws.
    EndUpdate();
  }
  SkipMouseMove = true;
}

void TVXVarGraphs::LoadParamsForm(TGeneralGrParamFrm& F) {
  F.chkFixedRegion->setChecked(FixedRegion);
  F.EditCaption->setText(QString::fromStdString(Title));
  F.XMin->SetValue(XAxis.Min);
  F.XMax->SetValue(XAxis.Max);
  F.YMin->SetValue(YAxis.Min);
  F.YMax->SetValue(YAxis.Max);
  F.cbSquare->setChecked(EqualScale);
  F.cbLogarithmicX->setEnabled(LogScalesAllowed);
  F.cbLogarithmicY->setEnabled(LogScalesAllowed);
  F.cbLogarithmicX->setChecked(LogScalesAllowed && XAxis.Logarithmic);
  F.cbLogarithmicY->setChecked(LogScalesAllowed && YAxis.Logarithmic);
  {
    // Filling the box would send change signals for half-built contents; cbAbscissaChange is
    // called once by hand when it is complete.
    const QSignalBlocker Block(F.cbAbscissa);
    F.cbAbscissa->clear();
    // Entry 0 stands for no curve and carries no data; ApplyParamsForm turns it into a null curve.
    F.cbAbscissa->addItem(QString::fromStdString(GraphResString(30008)), QVariant());
    int Selected = 0;
    // Only live curves may serve as the abscissa; static ones are left out
    // and so do not shift the entries after them.
    for (TCustomGraphVar* V : Variables) {
      if (V->Curve->IsStatic()) continue;
      // The curve's address goes with the entry, so the box's index need not match the index in
      // Variables.
      F.cbAbscissa->addItem(QString::fromStdString(V->GetCaption()),
                            QVariant::fromValue(reinterpret_cast<quintptr>(V->Curve.get())));
      if (V->Curve.get() == AbscissaCurve) Selected = F.cbAbscissa->count() - 1;
    }
    F.cbAbscissa->setCurrentIndex(Selected);
  }
  F.cbAbscissaChange();
  F.cbFilter->setChecked(IntervalShown);
  F.ceFilter_Min->SetValue(IntervalLeft);
  F.ceFilter_Max->SetValue(IntervalRight);
  F.cbFilterClick();
  F.cbAutoStepX->setChecked(AutoStepX);
  F.ceStepX->SetValue(StepX);
  F.cbAutoStepY->setChecked(AutoStepY);
  F.ceStepY->SetValue(StepY);
  F.cbAutoScaleX->setChecked(AutoScaleX);
  F.ceScaleX->SetValue(ScaleExpX);
  F.cbAutoScaleY->setChecked(AutoScaleY);
  F.ceScaleY->SetValue(ScaleExpY);
  F.cbAutoStepXClick();
  F.seAxesWidth->setValue(AxesWidth);
  F.seFrameWidth->setValue(FrameWidth);
  F.seGraphsWidth->setValue(GraphWidth);
  F.seSelectedWidth->setValue(SelectedWidth);
  F.cbGrid->setChecked(GridVisible);
  F.cbAdditionalGrid->setChecked(TicksVisible);
  F.sgGridStyle->SetItemIndex(SolidGrid ? 0 : 1);
  F.seFontSize->setValue(FontSize);
  F.cbScaleFactors->setChecked(ShowScaleFactors);
  F.ColorDialogBack = BackColor;
  F.ColorDialogFont = ForeColor;
  // A margin may take a quarter of the paint box, so two opposite ones leave at least half for the
  // plot: a height of 400 allows 100 at the top and 100 at the bottom. The limits are set before
  // the values because a spin box clips a value to its current maximum.
  const int32_t H4 = std::max(1, PaintBox->height() / 4), W4 = std::max(1, PaintBox->width() / 4);
  F.seOfsTop->setMaximum(H4);
  F.seOfsBottom->setMaximum(H4);
  F.seOfsLeft->setMaximum(W4);
  F.seOfsRight->setMaximum(W4);
  F.seOfsTop->setValue(TopMargin);
  F.seOfsBottom->setValue(BottomMargin);
  F.seOfsLeft->setValue(LeftMargin);
  F.seOfsRight->setValue(RightMargin);
  F.sePrnOfsTop->setValue(PrintMarginTop);
  F.sePrnOfsBottom->setValue(PrintMarginBottom);
  F.sePrnOfsLeft->setValue(PrintMarginLeft);
  F.sePrnOfsRight->setValue(PrintMarginRight);
  F.rgPrintOrientation->SetItemIndex(PrintLandscape ? 1 : 0);
  F.EdNameX->setText(QString::fromStdString(XAxisTitle));
  F.edNameY->setText(QString::fromStdString(YAxisTitle));
  F.ShowFirstPages();
}

void TVXVarGraphs::ApplyParamsForm(TGeneralGrParamFrm& F, bool& Changed, bool& ScaleChanged) {
  // The bracket stays open on return; ModifyGraphFieldActionExecute closes it once the full view,
  // if needed, has been taken.
  BeginUpdate();
  FixedRegion = F.chkFixedRegion->isChecked();
  Changed = true;
  SetTitle(F.EditCaption->text().toStdString());
  F.hide();
  // The range rule: the shown range goes into an empty history before it
  // changes, and the new one after it.
  const double Typed[4] = {F.XMin->Value(), F.XMax->Value(), F.YMin->Value(), F.YMax->Value()};
  const double Shown[4] = {XAxis.Min, XAxis.Max, YAxis.Min, YAxis.Max};
  bool Differs = false;
  for (int i = 0; i < 4; ++i) Differs = Differs || Typed[i] != Shown[i];
  // The range on show becomes the first entry of an empty history, so that the user can step back
  // to it.
  if (Differs && Views.empty()) PushView();
  XAxis.SetRange(true, Typed[0], Typed[1]);
  YAxis.SetRange(true, Typed[2], Typed[3]);
  // The axes are compared with the old range, not with the typed one, because SetRange decides
  // what they really hold. An unchanged range adds no entry to the history.
  if (XAxis.Min != Shown[0] || XAxis.Max != Shown[1] || YAxis.Min != Shown[2] ||
      YAxis.Max != Shown[3])
    PushView();
  SetAxesWidth(F.seAxesWidth->value());
  SetFrameWidth(F.seFrameWidth->value());
  SetGraphWidth(F.seGraphsWidth->value());
  SetSelectedWidth(F.seSelectedWidth->value());
  TicksVisible = F.cbAdditionalGrid->isChecked();
  SetSolidGrid(F.sgGridStyle->ItemIndex() == 0);
  SetFontSize(F.seFontSize->value());
  ShowScaleFactors = F.cbScaleFactors->isChecked();
  GridVisible = F.cbGrid->isChecked();
  AutoStepX = F.cbAutoStepX->isChecked();
  StepX = F.ceStepX->Value();
  AutoStepY = F.cbAutoStepY->isChecked();
  StepY = F.ceStepY->Value();
  AutoScaleX = F.cbAutoScaleX->isChecked();
  ScaleExpX = RoundIntVXVarGraphs(F.ceScaleX->Value());
  AutoScaleY = F.cbAutoScaleY->isChecked();
  ScaleExpY = RoundIntVXVarGraphs(F.ceScaleY->Value());
  SetTopMargin(F.seOfsTop->value());
  SetBottomMargin(F.seOfsBottom->value());
  SetLeftMargin(F.seOfsLeft->value());
  SetRightMargin(F.seOfsRight->value());
  PrintMarginTop = RoundIntVXVarGraphs(F.sePrnOfsTop->value());
  PrintMarginBottom = RoundIntVXVarGraphs(F.sePrnOfsBottom->value());
  PrintMarginLeft = RoundIntVXVarGraphs(F.sePrnOfsLeft->value());
  PrintMarginRight = RoundIntVXVarGraphs(F.sePrnOfsRight->value());
  SetEqualScale(F.cbSquare->isChecked());
  // Changing between linear and logarithmic scale asks for the full view, since the old range need
  // not suit the new scale.
  if (LogScalesAllowed) {
    if (F.cbLogarithmicX->isChecked() != XAxis.Logarithmic) {
      XAxis.SetLogarithmic(F.cbLogarithmicX->isChecked());
      ScaleChanged = true;
    }
    if (F.cbLogarithmicY->isChecked() != YAxis.Logarithmic) {
      YAxis.SetLogarithmic(F.cbLogarithmicY->isChecked());
      ScaleChanged = true;
    }
  }
  const int A = F.cbAbscissa->currentIndex();
  // An index of 0 or -1, meaning the first entry or no selection, gives time as the abscissa.
  SetAbscissaCurve(
      A <= 0 ? nullptr
             : reinterpret_cast<TGraphCurve*>(F.cbAbscissa->itemData(A).value<quintptr>()));
  SetShowInterval(F.cbFilter->isChecked());
  SetIntervalLeft(static_cast<float>(F.ceFilter_Min->Value()));
  SetIntervalRight(static_cast<float>(F.ceFilter_Max->Value()));
  SetBackColor(F.ColorDialogBack);
  SetForeColor(F.ColorDialogFont);
  SetYAxisTitle(F.edNameY->text().toStdString());
  SetXAxisTitle(F.EdNameX->text().toStdString());
  // The step rule: more than 200 grid lines, or a zero step, means
  // automatic stepping.
  auto StepRule = [](bool& Auto, double Step, const TGraphAxis& Axis) {
    // A range of 100 with a step of 0.4 makes 250 lines and turns automatic stepping on; a step of
    // 0.5 makes exactly 200 and is kept. Zero is tested first to avoid the division. The rule can
    // switch automatic stepping on but not off.
    if (Step == 0 || (Axis.Max - Axis.Min) / Step > 200) Auto = true;
  };
  StepRule(AutoStepX, StepX, XAxis);
  StepRule(AutoStepY, StepY, YAxis);
}

// ---- printing ----

void TVXVarGraphs::PrintGraphs(QPrinter& Printer) {
  const QRectF PageMm = Printer.pageLayout().fullRect(QPageLayout::Millimeter);
  const double WCm = PageMm.width() / 10, HCm = PageMm.height() / 10;
  // Both sizes are divisors in the margin formulas below.
  if (WCm <= 0 || HCm <= 0) return;
  // The margins are measured from the edge of the sheet, so the page must not be reduced to the
  // printable area.
  Printer.setFullPage(true);
  const QRect Page = Printer.pageLayout().fullRectPixels(Printer.resolution());
  const int32_t Saved[4] = {LeftMargin, RightMargin, TopMargin, BottomMargin};
  // Centimetres become pixels by proportion: 3 cm on a sheet 21 cm and 794 pixels wide make 113
  // pixels.
  LeftMargin = RoundIntVXVarGraphs(Page.width() * PrintMarginLeft / WCm);
  RightMargin = RoundIntVXVarGraphs(Page.width() * PrintMarginRight / WCm);
  TopMargin = RoundIntVXVarGraphs(Page.height() * PrintMarginTop / HCm);
  BottomMargin = RoundIntVXVarGraphs(Page.height() * PrintMarginBottom / HCm);
  // Lines are three times as thick on paper. The setters also pass the width on to the curves'
  // pens, and dividing by 3 afterwards gives back the exact whole number.
  SetGraphWidth(GraphWidth * 3);
  SetSelectedWidth(SelectedWidth * 3);
  QPainter P;
  if (!P.begin(&Printer)) throw std::runtime_error("the printer cannot be started");
  // DrawGraph takes the height before the width.
  DrawGraph(&P, Page.height(), Page.width(), true);
  LeftMargin = Saved[0];
  RightMargin = Saved[1];
  TopMargin = Saved[2];
  BottomMargin = Saved[3];
  SetGraphWidth(GraphWidth / 3);
  SetSelectedWidth(SelectedWidth / 3);
  EndUpdateRedraw();
  SkipMouseMove = false;
  P.end();
}

void TVXVarGraphs::miPrintGraphsClick() {
  SkipMouseMove = true;
  // The bracket keeps the screen from being redrawn while the window holds the margins and pen
  // widths meant for paper.
  BeginUpdate();
  // Margins and widths come back only when the page was drawn; the update
  // bracket is closed in every case.
  try {
    // Screen resolution: the graph's fonts and pens are sized in pixels.
    QPrinter Printer(QPrinter::ScreenResolution);
    // The orientation is set before the dialog opens, so the dialog starts from the window's own
    // setting.
    Printer.setPageOrientation(PrintLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (ExecPrintDialog && ExecPrintDialog(Printer)) PrintGraphs(Printer);
  } catch (...) {
  }
  EndUpdate();
}

namespace {
std::vector<TVXVarGraphs*>& WindowList() {
  // Being local to the function, the list is built at the first call and is ready however early a
  // window registers. It holds plain pointers and owns no window.
  static std::vector<TVXVarGraphs*> List;
  return List;
}
}  // namespace

void RegisterGraphWindow(TVXVarGraphs* Window) {
  auto& L = WindowList();
  // Registering twice keeps one entry, so a window does not get its points appended twice per
  // step.
  if (std::find(L.begin(), L.end(), Window) == L.end()) L.push_back(Window);
}

void UnregisterGraphWindow(TVXVarGraphs* Window) {
  auto& L = WindowList();
  L.erase(std::remove(L.begin(), L.end(), Window), L.end());
}

const std::vector<TVXVarGraphs*>& RegisteredGraphWindows() { return WindowList(); }

void StartGraphWindows(bool Clear) {
  // The loop runs over a copy, so a window may register or unregister in the call without
  // upsetting the iteration. Speeds are stored even when the old curves are kept.
  for (TVXVarGraphs* W : std::vector<TVXVarGraphs*>(WindowList())) W->StoreRunSpeed();
  if (!Clear) return;
  // False spares the static curves, so filtered copies and other fixed ones remain for comparison
  // with the new run.
  for (TVXVarGraphs* W : std::vector<TVXVarGraphs*>(WindowList())) W->ClearValues(false);
}

void AppendGraphWindowsPoints() {
  for (TVXVarGraphs* W : std::vector<TVXVarGraphs*>(WindowList())) W->AppendCurrentPoints();
}

int32_t ReadGraphVarKeys(TReadUtilRec& Rec, TCustomGraphVar& Var) {
  // A value that cannot be read leaves the property as it was and reports the error through Err,
  // while the key still counts as known. Returning false marks an unknown key for the reader.
  return ReadKeysUntilBlock(Rec, "grvar", "with grwindowvar; (no with grvar;)",
                            [&](const std::string& Key, const std::string& Value, int32_t& Err) {
                              if (Key == "color") {
                                // The colour is written in hexadecimal, unlike the other two
                                // values.
                                const int32_t C = ReadHex(Value, Err);
                                if (Err == 0) Var.SetColor(C);
                              } else if (Key == "marker") {
                                const int32_t M = ReadInt(Value, Err);
                                if (Err == 0) Var.SetMarker(M);
                              } else if (Key == "markedline") {
                                const int32_t M = ReadInt(Value, Err);
                                if (Err == 0) Var.SetMarkedLine(M != 0);
                              } else {
                                return false;
                              }
                              return true;
                            });
}
