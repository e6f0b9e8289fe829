/*
 * Runs the statistics window: variables dropped on it become signals, drawn as bars in two charts,
 * as curves in four graph windows and as a row of a table. A drop goes through AddVariable to
 * AddSignal, which hands the current Settings to the signal before DrawAll computes and draws the
 * chosen pages. Signals and the rows of Variables and StatisticsList run in parallel, so one index
 * serves all three and they must grow and shrink together. ApplyOptions compares new settings with
 * the old, resets only the results that depend on a change, and redraws.
 */
#include "analysis/statistics/ui/StatisticsForm.h"
#include "platform/QtText.h"
#include "platform/ui/HeaderFit.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>

#include "analysis/statistics/ui/OptionsDialog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/OfficeExportUi.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "platform/Text.h"
#include "sim/variables/CustomVariable.h"

namespace {
QString LStatisticsForm(int32_t Id) { return QString::fromStdString(LoadString(Id)); }
// The lowest byte is red and the third is blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor ToQColor(uint32_t C) {
  return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// Sheets of the pages 0..8 (the spectrum pages get their texts later).
const char* const SheetNames[9] = {"Гистограмма",
                                   "Интегральный закон",
                                   "Корреляционная функция",
                                   "Спектральная плотность мощности",
                                   "",
                                   "",
                                   "Статистика",
                                   "Отношение плотностей",
                                   "Разность плотностей"};
// Text numbers of the caption endings for pages 0 to 3; the two spectrum pages take theirs from
// SetSpectrumTexts.
const int32_t CaptionTexts[4] = {58, 59, 60, 61};
}  // namespace

// The entries carry only a swatch, so the position in the list is the sole link to StandardColors
// and both must keep the same order.
TClrDlgFrm::TClrDlgFrm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(Q("Выбор цвета"));
  auto* Main = new QVBoxLayout(this);
  auto* Row = new QHBoxLayout;
  Row->addWidget(new QLabel(Q("Цвет")));
  ColorBox = new QComboBox;
  for (TColor C : StandardColors) {
    QPixmap Swatch(40, 12);
    Swatch.fill(ToQColor(uint32_t(C)));
    ColorBox->addItem(QIcon(Swatch), QString());
  }
  ColorBox->setIconSize(QSize(40, 12));
  Row->addWidget(ColorBox, 1);
  Main->addLayout(Row);
  auto* Buttons = new QDialogButtonBox;
  Buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  Buttons->addButton(Q("Отмена"), QDialogButtonBox::RejectRole);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Main->addWidget(Buttons);
}

void TClrDlgFrm::SetColor(uint32_t Color) {
  ColorBox->setCurrentIndex(ColorToImageIndex(TColor(Color)));
}

// With nothing chosen the index is -1, which the clamp turns into the first colour instead of an
// access outside the 16 entries.
uint32_t TClrDlgFrm::Color() const {
  return uint32_t(StandardColors[size_t(std::clamp(ColorBox->currentIndex(), 0, 15))]);
}

TStatBars::TStatBars() {
  setUpperSeries(new QLineSeries(this));
  setPen(QPen(Qt::black));
}

// Draws all bars as one outline, so a signal is a single series. With AMin 0, AWidth 2 and heights
// 3 and 5 the points are (0,0), (0,3), (2,3), (2,5), (4,5) and then back to zero at Right(). Each
// height needs a mark at the same position, since PlaceMarks pairs them by index.
void TStatBars::SetBars(double AMin, double AWidth, std::vector<double> AHeights,
                        std::vector<QString> AMarks) {
  Min = AMin;
  Width = AWidth;
  Heights = std::move(AHeights);
  Marks = std::move(AMarks);
  // The outline: up and down at every edge, flat over every bar.
  QList<QPointF> Outline;
  Outline << QPointF(Min, 0);
  for (size_t j = 0; j < Heights.size(); ++j) {
    Outline << QPointF(Min + double(j) * Width, Heights[j]);
    Outline << QPointF(Min + double(j + 1) * Width, Heights[j]);
  }
  Outline << QPointF(Right(), 0);
  upperSeries()->replace(Outline);
}

void TStatBars::SetBarColor(const QColor& C) {
  QColor Fill = C;
  // Bars of several signals overlap where their ranges do.
  Fill.setAlpha(200);
  setBrush(Fill);
  setColor(Fill);
  setBorderColor(Qt::black);
}

// Puts each mark centred over its bar, 2 pixels above the top. The text items are created on the
// first call and only moved afterwards; changed bars come as a new series from DrawBars. The items
// are children of the chart, so their positions are chart pixels and have to be worked out again
// whenever the axes or the plot area change.
void TStatBars::PlaceMarks(QChart* Chart, bool Show) {
  if (MarkItems.size() != Marks.size()) {
    for (QGraphicsSimpleTextItem* I : MarkItems) delete I;
    MarkItems.clear();
    for (const QString& M : Marks) {
      auto* I = new QGraphicsSimpleTextItem(M, Chart);
      I->setBrush(Qt::black);
      MarkItems.push_back(I);
    }
  }
  for (size_t j = 0; j < MarkItems.size(); ++j) {
    QGraphicsSimpleTextItem* I = MarkItems[j];
    I->setVisible(Show && isVisible());
    if (!I->isVisible()) continue;
    // The series is passed along so that the point is mapped through the axes attached to it; it
    // must already be in the chart.
    const QPointF Top =
        Chart->mapToPosition(QPointF(Min + (double(j) + 0.5) * Width, Heights[j]), this);
    const QRectF R = I->boundingRect();
    I->setPos(Top.x() - R.width() / 2, Top.y() - R.height() - 2);
  }
}

// Thins out the marks of all signals of a chart so that none overlap. PlaceMarks first shows every
// mark again, then the marks are taken from the highest bar down and one is kept only if it
// touches none kept before. Of two overlapping marks over heights 0.4 and 0.3 the second is
// hidden. Since every call starts afresh, a hidden mark returns once there is room.
void PlaceBarMarks(QChart* Chart, const std::vector<TStatBars*>& Bars, bool Show) {
  struct TMark {
    QGraphicsSimpleTextItem* Item;
    double Height;
  };
  std::vector<TMark> Shown;
  for (TStatBars* B : Bars) {
    B->PlaceMarks(Chart, Show);
    for (size_t j = 0; j < B->MarkItems.size(); ++j)
      if (B->MarkItems[j]->isVisible()) Shown.push_back({B->MarkItems[j], B->Heights[j]});
  }
  // The sort is stable, so marks of equal height keep the order of Bars and the result does not
  // flicker between calls.
  std::stable_sort(Shown.begin(), Shown.end(),
                   [](const TMark& A, const TMark& B) { return A.Height > B.Height; });
  // A little space between two values, so that they read as two.
  const QRectF Area = Chart->plotArea().adjusted(-2, -24, 2, 0);
  std::vector<QRectF> Kept;
  for (const TMark& M : Shown) {
    // A mark over a bar at the plot's side is moved inside it.
    QRectF R = M.Item->mapRectToParent(M.Item->boundingRect());
    // A mark that begins 6 pixels left of the area gives 6, one that ends 6 pixels right of it
    // gives -6, and one inside gives 0.
    const qreal Dx =
        std::max(Area.left() - R.left(), 0.0) + std::min(Area.right() - R.right(), 0.0);
    if (Dx != 0) {
      M.Item->moveBy(Dx, 0);
      R.translate(Dx, 0);
    }
    // Tested before the rectangle is widened, so the extra 2 pixels on each side count only
    // between marks: neighbours at the same height end up at least 4 pixels apart.
    bool Clear = Area.contains(R);
    R.adjust(-2, 0, 2, 0);
    for (const QRectF& K : Kept) Clear = Clear && !K.intersects(R);
    M.Item->setVisible(Clear);
    if (Clear) Kept.push_back(R);
  }
}

// Builds the widgets first, then connects them, and reads the settings last, because ShowTabs and
// SetSpectrumTexts work on tabs that must already exist. Every page gets its tab here, in the
// order of the WhatDraw bits; pages that are not wanted are hidden later, so page numbers never
// shift.
TStatisticsForm::TStatisticsForm(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  resize(800, 560);
  auto* Main = new QVBoxLayout(this);
  FMainLayout = Main;
  Main->setContentsMargins(0, 0, 0, 0);
  Main->setSpacing(0);

  // Tools: pin the panel, copy the page's picture, the settings. Unpinned,
  // the panel lies over the window's top and slides in from the strip.
  ToolStrip = new QWidget(this);
  ToolStrip->setFixedHeight(4);
  // Without tracking, moves arrive only while a button is held; eventFilter needs the plain ones
  // to bring the panel in.
  ToolStrip->setMouseTracking(true);
  ToolStrip->installEventFilter(this);
  Main->addWidget(ToolStrip);
  ToolPanel = new QFrame(this);
  ToolPanel->setFrameShape(QFrame::StyledPanel);
  ToolPanel->setAutoFillBackground(true);
  auto* TL = new QHBoxLayout(ToolPanel);
  TL->setContentsMargins(2, 2, 2, 2);
  btnPin = new QToolButton(ToolPanel);
  btnPin->setToolTip(Q("Всплывающая/закрепленная панель"));
  btnPin->setCheckable(true);
  auto* CopyButton = new QToolButton(ToolPanel);
  auto* SettingsButton = new QToolButton(ToolPanel);
  btnCopyImage = new QAction(Q("Копировать изображение в буфер"), this);
  QAction* btnSettings = new QAction(Q("Настройка статистики"), this);
  CopyButton->setDefaultAction(btnCopyImage);
  SettingsButton->setDefaultAction(btnSettings);
  TL->addWidget(btnPin);
  TL->addWidget(CopyButton);
  TL->addWidget(SettingsButton);
  TL->addStretch();
  ToolPanel->adjustSize();
  ToolTimer = new QTimer(this);
  ToolTimer->setInterval(200);
  // The panel is hidden by polling the pointer's global position, which also notices a pointer
  // that has left the window altogether.
  connect(ToolTimer, &QTimer::timeout, this, [this] { CheckToolPanelPointer(QCursor::pos()); });
  // Uses clicked rather than toggled: SetToolsPinned sets the button's state itself, and that
  // emits toggled but not clicked, so it cannot call itself again.
  connect(btnPin, &QToolButton::clicked, this, [this](bool On) { SetToolsPinned(On); });
  connect(btnCopyImage, &QAction::triggered, this, [this] {
    const int P = StatisticsPages->currentIndex();
    if (P == spHistogram || P == spIntegral)
      QGuiApplication::clipboard()->setPixmap((P == 0 ? GistogramView : IntegralView)->grab());
    else if (P >= spCorrelation && P <= spSpectrum2)
      GraphWindows[size_t(P - spCorrelation)]->CopyToClipboard();
  });
  connect(btnSettings, &QAction::triggered, this, &TStatisticsForm::miSettingsClick);

  auto* Split = new QSplitter(Qt::Horizontal, this);
  Main->addWidget(Split, 1);
  Variables = new QTreeWidget;
  Variables->setColumnCount(1);
  Variables->setHeaderLabels({LStatisticsForm(56)});
  Variables->setRootIsDecorated(false);
  Variables->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Variables->setContextMenuPolicy(Qt::CustomContextMenu);
  Split->addWidget(Variables);
  StatisticsPages = new QTabWidget;
  // Every shown tab stays in sight, its text shortened in a window narrower
  // than the tabs (a screen 1024 pixels wide): no tab behind scroll arrows.
  StatisticsPages->tabBar()->setUsesScrollButtons(false);
  StatisticsPages->tabBar()->setElideMode(Qt::ElideRight);
  Split->addWidget(StatisticsPages);
  Split->setSizes({200, 600});

  // Makes one bar chart; the three numbers are text numbers for the left axis, the bottom axis and
  // the title. Category axes are used so that SetAxisTicks can place labels at values of its own
  // choosing.
  auto MakeChart = [&](QChart*& Chart, QChartView*& View, int32_t Left, int32_t Bottom,
                       int32_t Title) {
    Chart = new QChart;
    Chart->setTitle(LStatisticsForm(Title));
    Chart->legend()->hide();
    auto* AX = new QCategoryAxis;
    AX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    AX->setTitleText(LStatisticsForm(Bottom));
    auto* AY = new QCategoryAxis;
    AY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    AY->setTitleText(LStatisticsForm(Left));
    Chart->addAxis(AX, Qt::AlignBottom);
    Chart->addAxis(AY, Qt::AlignLeft);
    View = new QChartView(Chart);
    View->setRenderHint(QPainter::Antialiasing);
    // The view does not take drops itself, so they reach the form, which handles them for the
    // whole window.
    View->setAcceptDrops(false);
    // The pointer is copied because Chart is a reference parameter that is gone when the signal
    // comes. The marks are plain items at pixel positions, so they must be placed again whenever
    // the plot area moves or changes size.
    QChart* C = Chart;
    connect(Chart, &QChart::plotAreaChanged, this, [this, C] { PlaceChartMarks(C); });
  };
  MakeChart(GistogramChart, GistogramView, 38, 40, 58);
  MakeChart(IntegralChart, IntegralView, 39, 41, 59);
  StatisticsPages->addTab(GistogramView, Q(SheetNames[0]));
  StatisticsPages->addTab(IntegralView, Q(SheetNames[1]));
  // Graph window i sits on page spCorrelation + i, which is why other methods index GraphWindows
  // with the page minus spCorrelation. Pointer moves are converted to graph units and shown by the
  // same GrWinMouseMove that serves the bar charts.
  for (size_t i = 0; i < 4; ++i) {
    auto* G = new TVXDragDropGraphs;
    G->RejectDrops = true;
    if (G->PanelList) G->PanelList->hide();
    if (G->StatusBar) G->StatusBar->hide();
    G->OnPlotMouseMove = [this](TVXCustomGraphs* W, Qt::KeyboardModifiers, int X, int Y) {
      double GX = 0, GY = 0;
      W->PixelToGraph(X, Y, GX, GY);
      GrWinMouseMove(GX, GY);
    };
    GraphWindows[i] = G;
    StatisticsPages->addTab(G, Q(SheetNames[2 + i]));
  }
  StatisticsList = new QTreeWidget;
  StatisticsList->setRootIsDecorated(false);
  StatisticsList->setColumnCount(7);
  StatisticsList->setHeaderLabels({LStatisticsForm(56), LStatisticsForm(76), LStatisticsForm(79),
                                   LStatisticsForm(80), LStatisticsForm(49), LStatisticsForm(50),
                                   "F(0)"});
  FitSectionsToTitles(StatisticsList->header());
  StatisticsPages->addTab(StatisticsList, Q(SheetNames[6]));
  // The ratio and difference of densities are never shown: they get no tab,
  // since hidden tabs after the last one shown stop the tab bar's scroll
  // arrow short of it.

  auto* Status = new QStatusBar(this);
  // Panel 0 shows the pointer's coordinates and keeps its width; panel 1 takes the remaining space
  // and shows the text during long work.
  for (size_t i = 0; i < 2; ++i) {
    StatusPanels[i] = new QLabel;
    Status->addWidget(StatusPanels[i], i == 0 ? 0 : 1);
  }
  StatusPanels[0]->setMinimumWidth(200);
  Main->addWidget(Status);

  PopupMenu = new QMenu(this);
  miDelete = PopupMenu->addAction(Q("Удалить"));
  miDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  miColor = PopupMenu->addAction(Q("Изменить цвет..."));
  miCopy = PopupMenu->addAction(Q("Копировать в буфер"));
  miCopy->setShortcut(QKeySequence("Ctrl+C"));
  miExcel = PopupMenu->addAction(Q("Сохранить в книгу .xlsx с диаграммой"));
  miExcel->setShortcut(QKeySequence("Ctrl+E"));
  miSaveText = PopupMenu->addAction(Q("Сохранить в текстовый файл"));
  miSaveText->setShortcut(QKeySequence("Ctrl+T"));
  miCopyExtrema = PopupMenu->addAction(Q("Копировать в буфер экстремумы"));
  miSaveExtrema = PopupMenu->addAction(Q("Сохранить экстремумы в текстовый файл"));
  miDeleteAll = PopupMenu->addAction(Q("Удалить все"));
  miDeleteAll->setShortcut(QKeySequence("Ctrl+Del"));
  miSelectAll = PopupMenu->addAction(Q("Выделить все"));
  miSelectAll->setShortcut(QKeySequence("Ctrl+A"));
  QMenu* HideShow = PopupMenu->addMenu(Q("Скрыть/Показать"));
  // Only the check boxes are changed here; the itemChanged handler then shows or hides each
  // signal. All and Show are captured by value because the action outlives this call.
  auto AddShow = [&](const char* Text, bool All, bool Show) {
    connect(HideShow->addAction(Q(Text)), &QAction::triggered, this, [this, All, Show] {
      for (int i = 0; i < Variables->topLevelItemCount(); ++i) {
        QTreeWidgetItem* It = Variables->topLevelItem(i);
        if (All || It->isSelected()) It->setCheckState(0, Show ? Qt::Checked : Qt::Unchecked);
      }
    });
  };
  AddShow("Скрыть выделенные", false, false);
  AddShow("Скрыть все", true, false);
  AddShow("Показать выделенные", false, true);
  AddShow("Показать все", true, true);
  PopupMenu->addSeparator();
  miSettings = PopupMenu->addAction(Q("Настройки статистики..."));
  connect(miDelete, &QAction::triggered, this, [this] {
    // Runs from the last row up because DeleteSignal shifts the rows behind the deleted one: going
    // down, after row 1 is removed the old row 2 would become row 1 and be skipped.
    for (int i = Variables->topLevelItemCount() - 1; i >= 0; --i)
      if (Variables->topLevelItem(i)->isSelected()) DeleteSignal(i);
  });
  connect(miDeleteAll, &QAction::triggered, this, [this] {
    for (int i = Variables->topLevelItemCount() - 1; i >= 0; --i) DeleteSignal(i);
  });
  connect(miSelectAll, &QAction::triggered, Variables, &QTreeWidget::selectAll);
  connect(miCopy, &QAction::triggered, this, &TStatisticsForm::miCopyClick);
  connect(miCopyExtrema, &QAction::triggered, this, [this] {
    const std::string T = CurvesText(true);
    if (!T.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(T));
  });
  connect(miExcel, &QAction::triggered, this, &TStatisticsForm::miExcelClick);
  connect(miSaveText, &QAction::triggered, this, [this] { SaveCurvesText(false); });
  connect(miSaveExtrema, &QAction::triggered, this, [this] { SaveCurvesText(true); });
  connect(miSettings, &QAction::triggered, this, &TStatisticsForm::miSettingsClick);
  connect(Variables, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    PopupMenuPopup();
    PopupMenu->popup(Variables->viewport()->mapToGlobal(P));
  });
  // Adding the actions to the form makes their shortcuts work while the menu is closed; the
  // context set next limits them to focus inside this window.
  for (QAction* A : PopupMenu->actions()) addAction(A);
  for (QAction* A : PopupMenu->actions()) A->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  // itemChanged also comes for a new icon or text, so code that edits a row itself sets
  // FUpdatingRows to keep this handler out.
  connect(Variables, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* It, int) {
    if (FUpdatingRows) return;
    const int32_t R = RowOf(It);
    if (R >= 0) SetSignalVisible(R, It->checkState(0) == Qt::Checked);
  });
  connect(Variables, &QTreeWidget::itemSelectionChanged, this, &TStatisticsForm::SelectionChanged);
  // A row of the table of statistics selects its signal's row.
  connect(StatisticsList, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (FSyncingSelection) return;
    // Row i of both lists is the same signal, so the selection is copied by position.
    FSyncingSelection = true;
    for (int i = 0; i < StatisticsList->topLevelItemCount() && i < Variables->topLevelItemCount();
         ++i)
      Variables->topLevelItem(i)->setSelected(StatisticsList->topLevelItem(i)->isSelected());
    FSyncingSelection = false;
  });
  connect(Variables, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* It, int) { ChangeColor(RowOf(It)); });
  connect(miColor, &QAction::triggered, this, [this] {
    const QList<QTreeWidgetItem*> Sel = Variables->selectedItems();
    if (Sel.size() == 1) ChangeColor(RowOf(Sel[0]));
  });
  Variables->installEventFilter(this);
  GistogramView->viewport()->installEventFilter(this);
  IntegralView->viewport()->installEventFilter(this);
  GistogramView->setMouseTracking(true);
  IntegralView->setMouseTracking(true);
  connect(StatisticsPages, &QTabWidget::currentChanged, this, [this](int P) {
    // The table page is the one shown page for which the copy action has no picture to take.
    btnCopyImage->setEnabled(P != spTable);
    UpdateCaption();
  });

  // The order matters: the settings decide which tabs show and how the spectrum tabs are named,
  // and the window width further down is measured from those tabs.
  Settings.Read();
  ShowTabs();
  SetSpectrumTexts();
  UpdateCaption();
  // The window opens wide enough for every shown tab to read whole beside
  // the list of variables (no tab behind the bar's scroll buttons).
  const int PagesWidth = std::max(600, StatisticsPages->tabBar()->sizeHint().width() + 8);
  Split->setSizes({200, PagesWidth});
  resize(200 + Split->handleWidth() + PagesWidth, 560);
  // Starts false whatever Read returned; afterwards ApplyOptions sets it from the dialog.
  Settings.Logarithmic = false;
  SetToolsPinned(false);
}

// Switches between two states. Pinned, the panel is the first entry of the main layout, the strip
// is hidden and the timer rests. Unpinned, the panel leaves the layout and waits hidden just above
// the window's top edge, while the strip is shown and the timer runs. Strip, timer and layout have
// to change together, or the panel could not be brought in or would vanish while pinned.
void TStatisticsForm::SetToolsPinned(bool Pinned) {
  ToolsPinned = Pinned;
  btnPin->setChecked(Pinned);
  const std::array<QImage, 2>& Glyphs = GraphDataModule().ImageList;
  const QImage& Glyph = Glyphs[Pinned ? 1 : 0];
  if (!Glyph.isNull()) btnPin->setIcon(QIcon(QPixmap::fromImage(Glyph)));
  if (Pinned) {
    ToolTimer->stop();
    ToolStrip->hide();
    FMainLayout->insertWidget(0, ToolPanel);
    ToolPanel->show();
  } else {
    FMainLayout->removeWidget(ToolPanel);
    ToolPanel->hide();
    ToolPanel->setGeometry(0, -ToolPanel->sizeHint().height(), width() - 2,
                           ToolPanel->sizeHint().height());
    ToolStrip->show();
    ToolTimer->start();
  }
}

// Slides the panel in with a blocking loop: a panel 30 pixels high takes six steps from -30 to -5
// and is then set to 0. No events are handled meanwhile, so each step calls repaint, which draws
// at once, instead of update. The panel lies over other widgets and is therefore raised first.
void TStatisticsForm::ShowToolPanel() {
  if (ToolsPinned || ToolPanel->isVisible()) return;
  const int H = ToolPanel->sizeHint().height();
  ToolPanel->setGeometry(0, -H, width() - 2, H);
  ToolPanel->show();
  ToolPanel->raise();
  for (int Top = -H; Top < 0; Top += 5) {
    ToolPanel->move(0, Top);
    ToolPanel->repaint();
    QThread::msleep(1);
  }
  ToolPanel->move(0, 0);
  ToolTimer->start();
}

// Hides the unpinned panel once the pointer is more than 3 pixels outside it. The panel's geometry
// is in the form's coordinates, so the global position is mapped before the test.
void TStatisticsForm::CheckToolPanelPointer(const QPoint& Pos) {
  if (ToolsPinned || !ToolPanel->isVisible()) return;
  const QRect Around = ToolPanel->geometry().adjusted(-3, -3, 3, 3);
  if (!Around.contains(mapFromGlobal(Pos))) ToolPanel->hide();
}

void TStatisticsForm::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  if (!ToolsPinned) ToolPanel->resize(width() - 2, ToolPanel->height());
  // A window too narrow for every tab beside the list of variables gives
  // the tabs the list's room first (the list keeps 120 pixels), so that
  // they read whole on a screen 1024 pixels wide.
  QTimer::singleShot(0, this, [this] {
    auto* Split = qobject_cast<QSplitter*>(StatisticsPages->parentWidget());
    if (Split == nullptr || Split->count() != 2) return;
    // With tabs wishing 600 pixels and pages 500 wide, 108 are short; a list of 200 can give 80
    // and ends at 120. The zero timer defers this until the layout has spread the new size, since
    // the widths read here would otherwise be the old ones.
    const int Short = StatisticsPages->tabBar()->sizeHint().width() + 8 - StatisticsPages->width();
    QList<int> Sizes = Split->sizes();
    const int Give = std::min(Short, Sizes[0] - 120);
    if (Give <= 0) return;
    Sizes[0] -= Give;
    Sizes[1] += Give;
    Split->setSizes(Sizes);
  });
}

TStatisticsForm::~TStatisticsForm() {
  // The curves belong to the graph windows, which Qt frees with the form.
  for (auto& S : Signals) S->Curves = {};
}

// Only shows or hides tabs; drawing a page that has just been turned on is left to DrawAll. A
// WhatDraw of 65, binary 1000001, shows the histogram and the table.
void TStatisticsForm::ShowTabs() {
  for (int i = 0; i < 7; ++i) StatisticsPages->setTabVisible(i, (Settings.WhatDraw >> i) & 1);
}

// Sets the tab texts and the two titles that UpdateCaption puts in the window title, so callers
// run UpdateCaption afterwards.
void TStatisticsForm::SetSpectrumTexts() {
  const bool Parts = Settings.SpectrumView == 0;
  SpectrumTitle1 = LoadString(Parts ? 62 : 64);
  SpectrumTitle2 = LoadString(Parts ? 63 : 33);
  StatisticsPages->setTabText(spSpectrum1, LStatisticsForm(Parts ? 34 : 36));
  StatisticsPages->setTabText(spSpectrum2, LStatisticsForm(Parts ? 35 : 37));
  // A tab shortened in a narrow window says its whole text in its tip.
  for (int i = 0; i < StatisticsPages->count(); ++i)
    StatisticsPages->setTabToolTip(i, StatisticsPages->tabText(i));
}

// On the table page nothing is added and the title stays the bare window name.
void TStatisticsForm::UpdateCaption() {
  std::string C = LoadString(57);
  const int P = StatisticsPages->currentIndex();
  if (P >= 0 && P <= 3)
    C += " - " + LoadString(CaptionTexts[P]);
  else if (P == spSpectrum1)
    C += " - " + SpectrumTitle1;
  else if (P == spSpectrum2)
    C += " - " + SpectrumTitle2;
  setWindowTitle(QString::fromStdString(C));
}

// The row number is also the index into Signals. It is -1 for an item that is not in the list,
// which callers have to check.
int32_t TStatisticsForm::RowOf(const QTreeWidgetItem* Item) const {
  return Variables->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(Item));
}

// ---- drops ----

namespace {
// A variable needs usage bit 2 or 4 and must hold values; a group passes even when it counts as
// empty.
bool Usable(const TCustomVariable* V) {
  return V && (V->GetUsage() & 6) != 0 && (!V->IsEmpty() || V->IsGroup());
}
}  // namespace

// The drag's own control is the source of every drag event it makes, so it
// tells nothing; what is refused is a drag that started inside this window.
bool TStatisticsForm::VariablesDragOver(const TVXCustomDragObject* Source) const {
  if (!Source || Source->Sender == this) return false;
  for (const QObject* Own : findChildren<QObject*>())
    if (Source->Sender == Own) return false;
  // One usable variable is enough to accept the whole drag; VariablesDragDrop then skips the
  // others one by one.
  for (const TCustomVariable* V : Source->Items)
    if (Usable(V)) return true;
  return false;
}

void TStatisticsForm::VariablesDragDrop(TVXCustomDragObject* Source) {
  if (!Source) return;
  for (TCustomVariable* V : Source->Items)
    if (Usable(V)) AddVariable(*V);
}

void TStatisticsForm::dragEnterEvent(QDragEnterEvent* E) {
  const TVXCustomDragObject* D = TVXDragDropGraphs::DragObjectOf(E->mimeData());
  if (VariablesDragOver(D))
    E->acceptProposedAction();
  else
    E->ignore();
}

void TStatisticsForm::dragMoveEvent(QDragMoveEvent* E) {
  const TVXCustomDragObject* D = TVXDragDropGraphs::DragObjectOf(E->mimeData());
  if (VariablesDragOver(D))
    E->acceptProposedAction();
  else
    E->ignore();
}

void TStatisticsForm::dropEvent(QDropEvent* E) {
  TVXCustomDragObject* D = TVXDragDropGraphs::DragObjectOf(E->mimeData());
  if (!VariablesDragOver(D)) return;
  VariablesDragDrop(D);
  E->acceptProposedAction();
}

// The samples are treated as evenly spaced with the mean distance: 11 values from 0 to 10 give a
// Step of 10 / 10 = 1. Fewer than two values are dropped silently, which also keeps the divisor
// from being zero.
void TStatisticsForm::AddVariable(const TCustomVariable& V) {
  TSingleArray X, Y;
  V.GetValues(X, Y);
  if (Y.size() <= 1 || X.size() <= 1) return;
  auto S = std::make_unique<TStatSignal>();
  for (float v : Y) S->AddValue(double(v));
  S->Step = (double(X.back()) - double(X.front())) / double(X.size() - 1);
  S->Name = V.GetName();
  S->Comment = V.GetComment();
  AddSignal(std::move(S));
}

// Takes ownership of the signal and adds its entry to all three parallel lists. The signal goes
// into Signals first, because DrawBars ends in FitBarChart, which finds series only through
// Signals. Window ratio, spectral window, estimator and sample format are set before DrawAll
// computes from them.
void TStatisticsForm::AddSignal(std::unique_ptr<TStatSignal> Signal) {
  TStatSignal& S = *Signal;
  Signals.push_back(std::move(Signal));
  FUpdatingRows = true;
  auto* Row = new QTreeWidgetItem(Variables);
  // Colours follow the row position and repeat after 16: the 17th row gives 16 % 16 = 0, the first
  // colour again.
  const int c = (Variables->topLevelItemCount() - 1) % 16;
  S.SetColor(uint32_t(StandardColors[size_t(c)]));
  QPixmap Swatch(12, 12);
  Swatch.fill(ToQColor(S.Color));
  Row->setIcon(0, QIcon(Swatch));
  S.WindowRatio = Settings.CoefWindowWidth;
  S.SetSpectralWindow(Settings.SpectralWindow);
  S.SetEstimator(Settings.AutoCorrelationEstimator);
  S.SetSampleFormat(Settings.SampleFormat);
  S.Centre(true);
  DrawAll(S);
  const QString Caption = QString::fromStdString(S.Name + " - " + S.Comment);
  Row->setText(0, Caption);
  Row->setToolTip(0, Caption);
  Row->setFlags(Row->flags() | Qt::ItemIsUserCheckable);
  Row->setCheckState(0, Qt::Checked);
  FUpdatingRows = false;
  // Done with FUpdatingRows cleared and the curves in place: the selection handler now brings the
  // new bars forward and marks the curves selected.
  Variables->clearSelection();
  Row->setSelected(true);
  new QTreeWidgetItem(StatisticsList);
  FillStatisticsRow(int32_t(Signals.size()) - 1);
}

// Needs the row to exist already in StatisticsList. ApplyOptions calls it again for every signal
// because the numbers are stored as formatted text.
void TStatisticsForm::FillStatisticsRow(int32_t Index) {
  TStatSignal& S = *Signals[size_t(Index)];
  QTreeWidgetItem* It = StatisticsList->topLevelItem(Index);
  It->setText(0, QString::fromStdString(S.Name + " - " + S.Comment));
  const double Values[6] = {double(S.GetCount()), S.GetMean(), S.GetStdDev(),
                            S.GetMin(),           S.GetMax(),  double(S.DistributionAt(0))};
  for (int i = 0; i < 6; ++i)
    It->setText(i + 1, QString::fromStdString(FormatStatNumber(Settings, Values[i])));
  // The columns follow their widest values, never narrower than their titles.
  for (int c = 0; c < StatisticsList->columnCount(); ++c) StatisticsList->resizeColumnToContents(c);
}

// Frees the drawing first, then the rows, then the signal. An index outside the list is ignored.
// The charts are fitted again at the end because the removed signal may have set their range.
void TStatisticsForm::DeleteSignal(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Signals.size())) return;
  TStatSignal& S = *Signals[size_t(Index)];
  // A graph variable leaves its window when it is freed.
  for (TCustomGraphVar*& V : S.Curves) {
    // The pointer is cleared at once since other methods take a non-null entry as a live curve,
    // and removing the row below can trigger the selection handler.
    delete V;
    V = nullptr;
  }
  RemoveBars(S);
  FUpdatingRows = true;
  delete Variables->takeTopLevelItem(Index);
  delete StatisticsList->takeTopLevelItem(Index);
  FUpdatingRows = false;
  Signals.erase(Signals.begin() + Index);
  FitBarChart(GistogramChart);
  FitBarChart(IntegralChart);
}

// Leaves both pointers null, which is what lets DrawGistogram and DrawIntegral build the bars
// anew.
void TStatisticsForm::RemoveBars(TStatSignal& S) {
  for (TStatBars** B : {&S.GistogramSeries, &S.IntegralSeries}) {
    if (!*B) continue;
    // The marks are children of the chart, not of the series, so deleting the series would leave
    // them on screen. removeSeries hands the series back to the caller, which is why it is deleted
    // here.
    for (QGraphicsSimpleTextItem* I : (*B)->MarkItems) delete I;
    if (QChart* C = (*B)->chart()) C->removeSeries(*B);
    delete *B;
    *B = nullptr;
  }
}

// ---- drawing ----

void TStatisticsForm::DrawAll(TStatSignal& S) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  StatusPanels[1]->setText(" " + LStatisticsForm(857));
  // Only the pages turned on are computed, so a page turned on later needs another DrawAll.
  const uint8_t W = Settings.WhatDraw;
  if (W & wdDensity) DrawPeriodogram(S);
  if (W & wdHistogram) DrawGistogram(S);
  if (W & wdIntegral) DrawIntegral(S);
  if (W & wdCorrelation) DrawAutoCorrelation(S);
  if (W & wdSpectrum1) DrawSpectrumReal(S);
  if (W & wdSpectrum2) DrawSpectrumImaginary(S);
  // The callers draw only signals whose box is checked or is about to be, so the flag stays in
  // step with the list.
  S.SetVisible(true);
  QApplication::restoreOverrideCursor();
  StatusPanels[1]->setText("");
}

// Existing bars are kept as they are; to change them, RemoveBars must run first.
void TStatisticsForm::DrawGistogram(TStatSignal& S) {
  if (!S.GistogramSeries) DrawBars(S, false);
}

void TStatisticsForm::DrawIntegral(TStatSignal& S) {
  if (!S.IntegralSeries) DrawBars(S, true);
}

// Computes the bins and makes a new series from them, for the histogram or the cumulative
// distribution.
void TStatisticsForm::DrawBars(TStatSignal& S, bool Integral) {
  QChart* Chart = Integral ? IntegralChart : GistogramChart;
  TGistogram G;
  if (Integral)
    S.ComputeIntegral(Settings.RowsCount, G);
  else
    S.ComputeHistogram(Settings.RowsCount, G);
  // Each signal over its own bins: bar j from Min + j W to Min + (j + 1) W.
  // Heights and marks in single precision; the mark is the share of the
  // samples, Counts / N (cumulative for the integral distribution).
  const double N = G.Count > 0 ? double(G.Count) : 1.0;
  std::vector<double> Heights;
  std::vector<QString> Marks;
  for (size_t j = 0; j < G.Counts.size(); ++j) {
    const float Share = float(G.Counts[j] / N);
    // A histogram height is a density, so that the area of a bar is its share: 20 of 100 samples
    // in a bin 0.5 wide give a share of 0.2 and a height of 0.4. The integral distribution uses
    // the share itself as the height.
    const float H = Integral ? Share : float(G.Counts[j] / (N * G.Width));
    Heights.push_back(double(H));
    Marks.push_back(QString::fromStdString(FormatFloat(double(Share), effFixed, 3, 3)));
  }
  auto* Series = new TStatBars;
  Series->setName(QString::fromStdString(S.Name));
  Series->SetBarColor(ToQColor(S.Color));
  Series->SetBars(G.Min, G.Width, std::move(Heights), std::move(Marks));
  Series->setVisible(S.Visible);
  // The series has to be in the chart before axes can be attached to it.
  Chart->addSeries(Series);
  Series->attachAxis(Chart->axes(Qt::Horizontal).value(0));
  Series->attachAxis(Chart->axes(Qt::Vertical).value(0));
  (Integral ? S.IntegralSeries : S.GistogramSeries) = Series;
  // Comes after the pointer is stored in the signal, because FitBarChart looks for the series
  // there.
  FitBarChart(Chart);
}

namespace {

// The ticks of an axis from Lo to Hi with their labels.
std::vector<std::pair<double, QString>> AxisTicks(double Lo, double Hi) {
  std::vector<std::pair<double, QString>> R;
  // Written as a negated comparison so that NaN is refused too; the axis then simply gets no
  // labels.
  if (!(Hi > Lo) || !std::isfinite(Lo) || !std::isfinite(Hi)) return R;
  // Some five steps of 1, 2 or 5 times a power of ten.
  const double Raw = (Hi - Lo) / 5;
  const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
  // From 0 to 20 the raw step is 4 and the power 1. The step grows to 2 as 4 > 1.5, then to 5 as 4
  // > 3, and stops there as 4 is not above 7.5, giving ticks at 0, 5, 10, 15 and 20.
  double Step = Power;
  for (double M : {2.0, 5.0, 10.0})
    if (Raw > Step * 1.5) Step = Power * M;
  // As many decimals as the step has; a whole figure is written whole.
  const int Decimals = std::clamp(int(-std::floor(std::log10(Step) + 1e-9)), 0, 12);
  // The small tolerances keep a tick that falls on Lo or Hi from being lost to rounding, and the
  // limit of 100 bounds the loop. Ticks are computed from k rather than by adding steps, so errors
  // do not build up. A step of 0.05 is labelled with 2 decimals.
  for (double k = std::ceil(Lo / Step - 1e-9); k * Step <= Hi + Step * 1e-9 && R.size() < 100;
       ++k) {
    // k times the step, a zero exact: never "-0.00".
    const double V = k == 0 ? 0.0 : k * Step;
    R.emplace_back(V, QString::number(V, 'f', Decimals));
  }
  return R;
}

// Replaces all labels of an axis. The old ones go first because a category axis refuses a label it
// already has. The range is set again at the end so that it is exactly Lo to Hi after the
// categories have changed.
void SetAxisTicks(QValueAxis* Axis, double Lo, double Hi) {
  Axis->setRange(Lo, Hi);
  auto* C = qobject_cast<QCategoryAxis*>(Axis);
  if (C == nullptr) return;
  for (const QString& L : C->categoriesLabels()) C->remove(L);
  C->setStartValue(Lo);
  for (const auto& [V, Text] : AxisTicks(Lo, Hi)) C->append(Text, V);
  Axis->setRange(Lo, Hi);
}

}  // namespace

// Fits the axes to the bars of all signals in the chart, hidden ones included, so toggling a
// signal does not rescale it. Ranges of -1 to 1 and 0 to 4 combine to -1 to 4. Without bars both
// axes run from 0 to 1.
void TStatisticsForm::FitBarChart(QChart* Chart) {
  double Left = 0, Right = 1, Top = 0;
  bool Any = false;
  std::vector<TStatBars*> Bars;
  for (auto& S : Signals)
    for (TStatBars* B : {S->GistogramSeries, S->IntegralSeries})
      if (B && B->chart() == Chart && B->count() > 0) {
        Left = Any ? std::min(Left, B->Left()) : B->Left();
        Right = Any ? std::max(Right, B->Right()) : B->Right();
        for (int j = 0; j < B->count(); ++j) Top = std::max(Top, B->at(j));
        Any = true;
        Bars.push_back(B);
      }
  auto* AX = static_cast<QValueAxis*>(Chart->axes(Qt::Horizontal).value(0));
  auto* AY = static_cast<QValueAxis*>(Chart->axes(Qt::Vertical).value(0));
  if (AX) SetAxisTicks(AX, Left, Right > Left ? Right : Left + 1);
  // The 15 percent above the highest bar leaves room for its mark: a top of 0.4 gives an axis up
  // to 0.46.
  if (AY) SetAxisTicks(AY, 0, Top > 0 ? Top * 1.15 : 1.0);
  PlaceBarMarks(Chart, Bars, Settings.isLabel);
}

// Places the marks again without touching the axes, for changes of plot size, visibility or
// drawing order.
void TStatisticsForm::PlaceChartMarks(QChart* Chart) {
  std::vector<TStatBars*> Bars;
  for (auto& S : Signals)
    for (TStatBars* B : {S->GistogramSeries, S->IntegralSeries})
      if (B && B->chart() == Chart) Bars.push_back(B);
  PlaceBarMarks(Chart, Bars, Settings.isLabel);
}

// Puts one curve of a signal into graph window Page, 0 to 3. The first call creates the variable
// and adds it to the window; later calls refill the same one. Everything happens between
// BeginUpdate and EndUpdateRedraw, which must stay paired.
void TStatisticsForm::DrawCurve(TStatSignal& S, int32_t Page, const std::vector<double>& X,
                                const std::vector<double>& Y) {
  TVXDragDropGraphs* G = GraphWindows[size_t(Page)];
  G->BeginUpdate();
  // A reference to the slot in the signal, so assigning V below also stores the new variable there
  // for the next call.
  TCustomGraphVar*& V = S.Curves[size_t(Page)];
  if (V) {
    V->ClearValues();
  } else {
    V = new TCustomGraphVar;
    V->IsStatic = true;
    V->DefaultUsage = 2;
    G->AddVariable(V, false);
  }
  V->SetColor(TColor(S.Color));
  TSingleArray FX(X.begin(), X.end()), FY(Y.begin(), Y.end());
  V->SetValues(std::move(FX), std::move(FY));
  V->SetVisible(S.Visible);
  V->Name = S.Name;
  V->Comment = S.Comment;
  G->RefreshCaptions(true);
  G->FullView();
  G->EndUpdateRedraw();
}

void TStatisticsForm::DrawAutoCorrelation(TStatSignal& S) {
  S.ComputeAutoCorrelation();
  std::vector<double> X, Y;
  const int32_t LStatisticsForm =
      std::min<int32_t>(S.CorrelationLength, int32_t(S.AutoCorrelation.size()));
  // Lag i lies at i times the sample step: with a step of 0.01, lag 5 is at 0.05. The count is cut
  // to the shorter of the two lengths so the index stays inside the array.
  for (int32_t i = 0; i < LStatisticsForm; ++i) {
    X.push_back(i * S.Step);
    Y.push_back(S.AutoCorrelation[size_t(i)]);
  }
  DrawCurve(S, 0, X, Y);
}

// Draws the frequencies from 0 to half the sampling rate. With K = 8 and a step of 0.5 the five
// points run from 0 to 4 / 4 = 1, which is 1 / (2 * 0.5). An empty periodogram gives an empty
// curve.
void TStatisticsForm::DrawPeriodogram(TStatSignal& S) {
  S.ComputePeriodogram();
  std::vector<double> X, Y;
  const size_t K = S.Periodogram.size();
  for (size_t k = 0; K > 0 && k <= K / 2; ++k) {
    X.push_back(double(k) / (double(K) * S.Step));
    Y.push_back(S.Periodogram[k]);
  }
  DrawCurve(S, 1, X, Y);
}

namespace {
// The spectrum from -f_N to f_N: the upper half of the transform first.
void SpectrumPoints(const TStatSignal& S, bool Second, int32_t View, std::vector<double>& X,
                    std::vector<double>& Y) {
  const size_t K = S.SpectrumRe.size();
  if (K == 0) return;
  auto Ordinate = [&](size_t i) {
    const double Re = S.SpectrumRe[i], Im = S.SpectrumIm[i];
    if (View == 0) return Second ? Im : Re;
    if (!Second) return std::sqrt(Re * Re + Im * Im);
    // A zero real part is handled apart to avoid dividing by it. The phase lies between -pi/2 and
    // pi/2, and is 0 when both parts are zero.
    if (Re == 0) return Im > 0 ? M_PI / 2 : (Im < 0 ? -M_PI / 2 : 0.0);
    return std::atan(Im / Re);
  };
  const double KS = double(K) * S.Step;
  // With K = 8 this loop takes elements 4 to 7 as frequencies -4 to -1 over KS, and the next takes
  // 0 to 4 as they are. Element 4 thus appears at both ends, and the abscissas rise throughout.
  for (size_t i = K / 2; i < K; ++i) {
    X.push_back((double(i) - double(K)) / KS);
    Y.push_back(Ordinate(i));
  }
  for (size_t i = 0; i <= K / 2 && i < K; ++i) {
    X.push_back(double(i) / KS);
    Y.push_back(Ordinate(i));
  }
}
}  // namespace

void TStatisticsForm::DrawSpectrumReal(TStatSignal& S) {
  S.ComputeSpectrum();
  std::vector<double> X, Y;
  SpectrumPoints(S, false, Settings.SpectrumView, X, Y);
  DrawCurve(S, 2, X, Y);
}

void TStatisticsForm::DrawSpectrumImaginary(TStatSignal& S) {
  S.ComputeSpectrum();
  std::vector<double> X, Y;
  SpectrumPoints(S, true, Settings.SpectrumView, X, Y);
  DrawCurve(S, 3, X, Y);
}

// Index must be valid. The series are switched before the marks are placed, since marks follow the
// visibility of their series and a hidden signal frees room for the marks of others.
void TStatisticsForm::SetSignalVisible(int32_t Index, bool Visible) {
  TStatSignal& S = *Signals[size_t(Index)];
  if (S.Visible == Visible) return;
  S.SetVisible(Visible);
  for (TStatBars* B : {S.GistogramSeries, S.IntegralSeries})
    if (B) B->setVisible(Visible);
  PlaceChartMarks(GistogramChart);
  PlaceChartMarks(IntegralChart);
  for (size_t p = 0; p < 4; ++p)
    if (S.Curves[p]) S.Curves[p]->SetVisible(Visible);
}

// Moves a series one place later, so it is drawn over its next neighbour. In the order A, B, C,
// moving B takes out B and C and adds them as C, B. A series that is already last, or in no chart,
// is left alone.
void MoveSeriesLater(QAbstractSeries* Series) {
  QChart* C = Series ? Series->chart() : nullptr;
  if (!C) return;
  QList<QAbstractSeries*> L = C->series();
  const qsizetype i = L.indexOf(Series);
  if (i < 0 || i + 1 >= L.size()) return;
  L.swapItemsAt(i, i + 1);
  // The chart draws its series in their order: those from i on are added
  // again in the new order, on the axes they had.
  std::vector<std::pair<QAbstractSeries*, QList<QAbstractAxis*>>> Tail;
  // The axes are noted before the removal, which detaches them.
  for (qsizetype k = i; k < L.size(); ++k) Tail.emplace_back(L[k], L[k]->attachedAxes());
  for (auto& [S, Axes] : Tail) C->removeSeries(S);
  for (auto& [S, Axes] : Tail) {
    C->addSeries(S);
    for (QAbstractAxis* A : Axes) S->attachAxis(A);
  }
}

// Carries the row selection over to the signals, the bars and the curves. Only a change from
// unselected to selected moves the bars, so each selection advances them by one place and a
// repeated signal for the same selection does nothing. The loop stops at the shorter of the two
// lists, because during a deletion they differ for a moment.
void TStatisticsForm::SelectionChanged() {
  for (int32_t i = 0; i < Variables->topLevelItemCount() && i < int32_t(Signals.size()); ++i) {
    const bool Sel = Variables->topLevelItem(i)->isSelected();
    TStatSignal& S = *Signals[size_t(i)];
    // A row just selected brings its bars forward.
    if (Sel && !S.Selected) {
      for (TStatBars* B : {S.GistogramSeries, S.IntegralSeries})
        if (B && B->chart()) {
          MoveSeriesLater(B);
          PlaceChartMarks(B->chart());
        }
    }
    S.Selected = Sel;
    for (size_t p = 0; p < 4; ++p)
      if (S.Curves[p]) {
        // The selection in the graph window's own list is what ExportCharts later reads.
        if (QTreeWidgetItem* It = GraphWindows[p]->ListItem(S.Curves[p])) It->setSelected(Sel);
        S.Curves[p]->SetSelected(Sel);
      }
  }
}

bool TStatisticsForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Del on the list deletes the selected rows, the last first.
  if (Watched == Variables && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete &&
      static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier) {
    miDelete->trigger();
    return true;
  }
  // The strip at the top brings the tool panel in.
  if (Watched == ToolStrip &&
      (Event->type() == QEvent::MouseMove || Event->type() == QEvent::Enter))
    ShowToolPanel();
  // Over a bar chart: the pointer's values on its first active series.
  if (Event->type() == QEvent::MouseMove &&
      (Watched == GistogramView->viewport() || Watched == IntegralView->viewport())) {
    QChart* C = Watched == GistogramView->viewport() ? GistogramChart : IntegralChart;
    for (QAbstractSeries* A : C->series())
      if (A->isVisible()) {
        const QPointF V = C->mapToValue(static_cast<QMouseEvent*>(Event)->position(), A);
        GrWinMouseMove(V.x(), V.y());
        break;
      }
  }
  return QWidget::eventFilter(Watched, Event);
}

// Rejects the -1 that RowOf gives for an unknown item. When ExecColorDialog is set it runs in
// place of the modal dialog and decides whether the colour is taken.
void TStatisticsForm::ChangeColor(int32_t Row) {
  if (Row < 0 || Row >= int32_t(Signals.size())) return;
  TClrDlgFrm D(this);
  D.SetColor(Signals[size_t(Row)]->Color);
  const bool Ok = ExecColorDialog ? ExecColorDialog(D) : D.exec() == QDialog::Accepted;
  if (Ok) SetSignalColor(Row, D.Color());
}

// Recolours every place that shows the signal: its own value, the swatch, both bar series and the
// four curves. Row must be valid. The flag keeps the icon change from being taken for a click on
// the check box.
void TStatisticsForm::SetSignalColor(int32_t Row, uint32_t Color) {
  TStatSignal& S = *Signals[size_t(Row)];
  S.SetColor(Color);
  QPixmap Swatch(12, 12);
  Swatch.fill(ToQColor(Color));
  FUpdatingRows = true;
  Variables->topLevelItem(Row)->setIcon(0, QIcon(Swatch));
  FUpdatingRows = false;
  for (TStatBars* B : {S.GistogramSeries, S.IntegralSeries})
    if (B) B->SetBarColor(ToQColor(Color));
  for (TCustomGraphVar* V : S.Curves)
    if (V) V->SetColor(TColor(Color));
}

// Sets which entries are available just before the menu opens. Text and extrema exist only on the
// four curve pages, the workbook export also on the two bar pages, and the colour can be changed
// for exactly one row.
void TStatisticsForm::PopupMenuPopup() {
  const bool Sel = !Variables->selectedItems().isEmpty();
  const int P = StatisticsPages->currentIndex();
  const bool Curves = P >= spCorrelation && P <= spSpectrum2;
  miDelete->setEnabled(Sel);
  miExcel->setEnabled(Sel && P != spTable);
  for (QAction* A : {miCopy, miSaveText, miCopyExtrema, miSaveExtrema})
    A->setEnabled(Sel && Curves);
  miDeleteAll->setEnabled(Variables->topLevelItemCount() > 0);
  miSelectAll->setEnabled(Variables->topLevelItemCount() > 0);
  miColor->setEnabled(Variables->selectedItems().size() == 1);
}

void TStatisticsForm::GrWinMouseMove(double X, double Y) {
  StatusPanels[0]->setText(QString::fromStdString("( " + FormatStatNumber(Settings, X) + " ; " +
                                                  FormatStatNumber(Settings, Y) + " )"));
}

// ---- exports ----

std::string TStatisticsForm::CurvesText(bool Extrema) const {
  // An empty result means there is nothing to copy or save, and every caller then does nothing.
  // Otherwise each line ends in CR LF, the last one too.
  const int P = StatisticsPages->currentIndex();
  if (P < spCorrelation || P > spSpectrum2) return {};
  const TVarsListForm* F = GraphWindows[size_t(P - spCorrelation)]->ListForm;
  if (!F) return {};
  std::unique_ptr<TStrings> Lines = Extrema ? F->ExtremaAsText() : F->ValuesAsText(false);
  if (!Lines) return {};
  std::string T;
  for (const std::string& LStatisticsForm : *Lines) T += LStatisticsForm + "\r\n";
  return T;
}

bool TStatisticsForm::SaveCurvesText(bool Extrema) {
  const std::string T = CurvesText(Extrema);
  if (T.empty()) return false;
  TFileDialogRequest R;
  R.Open = false;
  R.Title = "Сохранение значений переменных";
  R.Filter = "Текстовые файлы - (*.txt)|*.txt|Все файлы (*)|*";
  R.DefaultExt = "txt";
  // The open model's folder (the models' folder without one).
  R.Dir = CurrentModelName.empty()
              ? ModelsFolder
              : (std::filesystem::path(ModelsFolder) / CurrentModelName).string();
  std::string File;
  if (!RunFileDialog(R, File) || File.empty()) return false;
  // Binary mode keeps the CR LF line ends as they are; text mode on Windows would write a second
  // CR.
  std::ofstream Out(File, std::ios::binary);
  Out << T;
  return bool(Out);
}

void TStatisticsForm::miCopyClick() {
  const std::string T = CurvesText(false);
  if (!T.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(T));
}

namespace {
// With name "a" and comment "b" the result is "a - b", "a", "b" or empty, depending on the two
// switches. ExportCharts replaces the empty one by the plain name.
std::string SeriesName(bool xlsName, bool xlsComment, const std::string& N, const std::string& C) {
  if (xlsName) return xlsComment ? N + " - " + C : N;
  return xlsComment ? C : std::string();
}
}  // namespace

// Collects the selected signals of the current page as chart records. The bar pages compute their
// points anew from the signals with the bin count in Settings; the curve pages copy the values of
// the graph window. Title is filled only for the curve pages, and the table page gives an empty
// array.
TVXChartArray TStatisticsForm::ExportCharts(std::string& Title) const {
  // The records point into the store, which keeps them until the next export.
  std::deque<TSingleArray>& Store = ExportStore;
  Store.clear();
  TVXChartArray R;
  Title.clear();
  const int P = StatisticsPages->currentIndex();
  // The records keep addresses of arrays in the store. It is a deque because push_back there
  // leaves earlier elements in place, while a vector could move them and break the records already
  // made.
  auto Add = [&](TSingleArray X, TSingleArray Y, const std::string& N, const std::string& C) {
    TVXChartRec Rec;
    Store.push_back(std::move(X));
    Rec.X = &Store.back();
    Store.push_back(std::move(Y));
    Rec.Y = &Store.back();
    Rec.Name = SeriesName(xlsName, xlsComment, N, C);
    // An empty series name: both headers and the name become the name.
    Rec.XTitle = Rec.Name.empty() ? N : LoadString(515);
    if (Rec.Name.empty()) Rec.Name = N;
    Rec.YTitle = Rec.Name;
    R.push_back(std::move(Rec));
  };
  if (P == spHistogram || P == spIntegral) {
    for (int i = 0; i < Variables->topLevelItemCount(); ++i) {
      if (!Variables->topLevelItem(i)->isSelected()) continue;
      TStatSignal& S = *Signals[size_t(i)];
      TGistogram G;
      if (P == spHistogram)
        S.ComputeHistogram(Settings.RowsCount, G);
      else
        S.ComputeIntegral(Settings.RowsCount, G);
      TSingleArray X, Y;
      const double N = G.Count > 0 ? double(G.Count) : 1.0;
      for (size_t j = 0; j < G.Counts.size(); ++j) {
        // A bar is exported as the point at its middle: from Min 0 with Width 2, bar 1 lies at 3.
        // The ordinate follows the same rule as in DrawBars.
        X.push_back(float(G.Min + (double(j) + 0.5) * G.Width));
        Y.push_back(P == spHistogram ? float(G.Counts[j] / (N * G.Width)) : float(G.Counts[j] / N));
      }
      Add(std::move(X), std::move(Y), S.Name, S.Comment);
    }
  } else if (P >= spCorrelation && P <= spSpectrum2) {
    const TVXDragDropGraphs* G = GraphWindows[size_t(P - spCorrelation)];
    Title = G->Title;
    for (const TCustomGraphVar* V : G->Variables) {
      const QTreeWidgetItem* It = G->ListItem(V);
      // The row in the window's list decides; the variable's own flag counts only when it has no
      // row.
      if (!(It ? It->isSelected() : V->Selected)) continue;
      TSingleArray X, Y;
      if (G->IntervalShown)
        SelectXInterval(V->X, V->Y, G->IntervalLeft, G->IntervalRight, X, Y);
      else
        X = V->X, Y = V->Y;
      Add(std::move(X), std::move(Y), V->GetName(), V->GetComment());
    }
  }
  return R;
}

void TStatisticsForm::miExcelClick() {
  std::string Title;
  const TVXChartArray A = ExportCharts(Title);
  // With nothing selected no export is started.
  if (A.empty()) return;
  ChartToExcelWait(A, Title);
}

// ---- settings ----

void TStatisticsForm::miSettingsClick() {
  TOptionsDialog D(this);
  D.LoadFrom(Settings);
  if (D.exec() == QDialog::Accepted) ApplyOptions(D);
}

// Takes over the dialog's settings step by step. Each block compares one option, stores it and
// clears the flags of just the results that depend on it; Redraw collects whether anything must be
// drawn again. All drawing waits until the end, so several changes cost one pass.
void TStatisticsForm::ApplyOptions(const TOptionsDialog& Dialog) {
  const TStatisticsSettings N = Dialog.Result();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  StatusPanels[1]->setText(" " + LStatisticsForm(857));
  bool Redraw = false;
  Settings.Format = N.Format;
  Settings.Precision = N.Precision;
  Settings.Digits = N.Digits;
  // Runs after the three format fields are stored, since the rows are formatted from Settings.
  for (int32_t i = 0; i < int32_t(Signals.size()); ++i) FillStatisticsRow(i);
  if (N.RowsCount != Settings.RowsCount) {
    Settings.RowsCount = N.RowsCount;
    // The bars are removed because DrawGistogram and DrawIntegral draw only for a signal that has
    // none.
    for (auto& S : Signals) {
      RemoveBars(*S);
      S->HistogramFlag = S->IntegralFlag = false;
    }
    Redraw = true;
  }
  if (N.isLabel != Settings.isLabel) {
    Settings.isLabel = N.isLabel;
    for (QChart* C : {GistogramChart, IntegralChart}) FitBarChart(C);
  }
  Settings.Logarithmic = N.Logarithmic;
  // Kept because Settings is overwritten just below, while the later test of the spectral window
  // must still see the change. Going from 0.1 to 0.2 with the same window enters that block
  // through the ratio alone, after the signals have received their new WindowRatio.
  const double OldRatio = Settings.CoefWindowWidth;
  if (N.CoefWindowWidth != OldRatio) {
    Settings.CoefWindowWidth = N.CoefWindowWidth;
    for (auto& S : Signals) S->WindowRatio = N.CoefWindowWidth;
  }
  if (N.SampleFormat != Settings.SampleFormat) {
    Settings.SampleFormat = N.SampleFormat;
    for (auto& S : Signals) {
      S->SetSampleFormat(N.SampleFormat);
      // How the sample is formed affects these three results but not the bars, so the histogram
      // flags stay.
      S->AutoCorrelationFlag = S->PeriodogramFlag = S->SpectrumFlag = false;
    }
    Redraw = true;
  }
  if (N.SpectralWindow != Settings.SpectralWindow || OldRatio != Settings.CoefWindowWidth) {
    Settings.SpectralWindow = N.SpectralWindow;
    for (auto& S : Signals) {
      S->SetSpectralWindow(N.SpectralWindow);
      S->PeriodogramFlag = false;
    }
    Redraw = true;
  }
  if (N.AutoCorrelationEstimator != Settings.AutoCorrelationEstimator) {
    Settings.AutoCorrelationEstimator = N.AutoCorrelationEstimator;
    for (auto& S : Signals) {
      S->SetEstimator(N.AutoCorrelationEstimator);
      S->AutoCorrelationFlag = false;
      // The periodogram is reset together with the correlation, while the spectrum is left as it
      // is.
      S->SetSpectralWindow(Settings.SpectralWindow);
      S->PeriodogramFlag = false;
    }
    Redraw = true;
  }
  // No flag is cleared here: both views are made from the same transform, so only the points and
  // the texts change.
  if (N.SpectrumView != Settings.SpectrumView) {
    Settings.SpectrumView = N.SpectrumView;
    SetSpectrumTexts();
    UpdateCaption();
    Redraw = true;
  }
  if (N.WhatDraw != Settings.WhatDraw || Redraw) {
    Settings.WhatDraw = N.WhatDraw;
    ShowTabs();
    // DrawAll makes its signal visible, so only checked rows pass through it; an unchecked one
    // would appear again while its box stays clear.
    for (int32_t i = 0; i < int32_t(Signals.size()); ++i)
      if (Variables->topLevelItem(i)->checkState(0) == Qt::Checked) DrawAll(*Signals[size_t(i)]);
  }
  QApplication::restoreOverrideCursor();
  StatusPanels[1]->setText(" ");
}

// The window is deleted after closing, so the settings are saved here while they still exist.
void TStatisticsForm::closeEvent(QCloseEvent* E) {
  SaveSettings();
  QWidget::closeEvent(E);
}

// ---- the shell's window ----

TVXStatisticsForm::TVXStatisticsForm(QWidget* Parent) : TStatisticsForm(Parent) {}

TVXStatisticsForm::~TVXStatisticsForm() = default;

// A window that is already visible is registered at once. This matters after OpenStatisticsWindow,
// which shows the window before its caller has a pointer on which to set the callback.
void TVXStatisticsForm::SetRegisterCallback(TRegisterCallback Callback, void* Data) {
  FRegisterCallback = std::move(Callback);
  FRegisterData = Data;
  if (FRegisterCallback && isVisible()) FRegisterCallback(FRegisterData, this);
}

// The settings are saved by the base class before CloseCallback runs. The window still exists
// during the callback, but it is deleted afterwards, so the receiver should drop its pointer
// there.
void TVXStatisticsForm::closeEvent(QCloseEvent* E) {
  TStatisticsForm::closeEvent(E);
  if (CloseCallback) CloseCallback(this);
}

// The window deletes itself when closed, so the returned pointer is valid only until then and the
// caller must not delete it after that.
TVXStatisticsForm* OpenStatisticsWindow(QWidget* Parent) {
  auto* F = new TVXStatisticsForm(Parent);
  F->show();
  return F;
}
