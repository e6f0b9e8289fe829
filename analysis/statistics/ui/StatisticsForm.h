// The statistics window: sampled variables dragged into it become signals
// whose histogram, integral distribution, correlation function, power
// spectral density, the two parts of the Fourier spectrum and a table of
// statistics it shows on its pages.
#pragma once

#include <QAreaSeries>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/statistics/StatisticsMath.h"
#include "analysis/statistics/ui/StatisticsSettings.h"
#include "graphs/export/OfficeExport.h"

class QComboBox;
class QChart;
class QFrame;
class QGraphicsSimpleTextItem;
class QTimer;
class QToolButton;
class QChartView;
class QLabel;
class QMenu;
class QAction;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TCustomGraphVar;
class TCustomVariable;
class TOptionsDialog;
class TVXCustomDragObject;
class TVXDragDropGraphs;

// The bars of one signal on a bar chart, over the signal's own bins: a
// filled outline of the bars on the chart's numeric axes, and a mark above
// each bar.
class TStatBars : public QAreaSeries {
 public:
  TStatBars();
  double Min = 0, Width = 1;
  std::vector<double> Heights;
  std::vector<QString> Marks;
  std::vector<QGraphicsSimpleTextItem*> MarkItems;  // owned by the chart

  // Bar j spans Min + j Width .. Min + (j + 1) Width.
  int count() const { return int(Heights.size()); }
  double at(int j) const { return Heights[size_t(j)]; }
  double Left() const { return Min; }
  double Right() const { return Min + Width * double(Heights.size()); }
  void SetBars(double AMin, double AWidth, std::vector<double> AHeights,
               std::vector<QString> AMarks);
  void SetBarColor(const QColor& C);
  // Creates the mark items on Chart once, shows them when Show and the
  // series is visible, and places each centred above its bar.
  void PlaceMarks(QChart* Chart, bool Show);
};

// Places the marks of every bar series on Chart (PlaceMarks) and keeps only
// those that stand clear of each other and inside the plot area: the marks
// of higher bars first, so that a crowded chart keeps the values of its
// peaks and never shows two values on top of each other.
void PlaceBarMarks(QChart* Chart, const std::vector<TStatBars*>& Bars, bool Show);

// A signal of the window with what it draws: its two bar series and its
// curve on each of the four graph pages.
class TStatSignal : public TStatisticsMath {
 public:
  TStatBars* GistogramSeries = nullptr;
  TStatBars* IntegralSeries = nullptr;
  std::array<TCustomGraphVar*, 4> Curves{};  // owned by the graph windows
  bool Selected = false;                     // its row is selected
};

// Moves Series one place later in its chart's series order (drawn after,
// so over, the series that followed it); nothing for the last.
void MoveSeriesLater(QAbstractSeries* Series);

// Page indices of StatisticsPages.
enum TStatPage : int32_t {
  spHistogram = 0,
  spIntegral,
  spCorrelation,
  spDensity,
  spSpectrum1,
  spSpectrum2,
  spTable,
  spRatio,
  spDifference
};

// The colour dialog of a signal: the 16 standard colours as swatches.
class TClrDlgFrm : public QDialog {
 public:
  explicit TClrDlgFrm(QWidget* Parent = nullptr);
  QComboBox* ColorBox = nullptr;
  void SetColor(uint32_t Color);
  uint32_t Color() const;
};

class TStatisticsForm : public QWidget {
 public:
  explicit TStatisticsForm(QWidget* Parent = nullptr);
  ~TStatisticsForm() override;

  bool xlsComment = false, xlsName = true;
  std::vector<std::unique_ptr<TStatSignal>> Signals;
  TStatisticsSettings Settings;
  std::string SpectrumTitle1, SpectrumTitle2;

  QTabWidget* StatisticsPages = nullptr;
  QTreeWidget* Variables = nullptr;
  QTreeWidget* StatisticsList = nullptr;
  QChart* GistogramChart = nullptr;
  QChart* IntegralChart = nullptr;
  QChartView* GistogramView = nullptr;
  QChartView* IntegralView = nullptr;
  // Correlation, spectral density, spectrum page 1, spectrum page 2.
  std::array<TVXDragDropGraphs*, 4> GraphWindows{};
  std::array<QLabel*, 2> StatusPanels{};
  // The tool panel: it slides down from the top edge when the pointer
  // reaches the strip there, and hides again once the pointer has left it,
  // unless it is pinned at the top.
  QFrame* ToolPanel = nullptr;
  QWidget* ToolStrip = nullptr;
  QToolButton* btnPin = nullptr;
  QTimer* ToolTimer = nullptr;
  bool ToolsPinned = false;
  void SetToolsPinned(bool Pinned);
  // Slides the panel in (nothing when it is pinned or shown already).
  void ShowToolPanel();
  // Hides the unpinned panel when the pointer (global Pos) is more than 3
  // pixels outside it.
  void CheckToolPanelPointer(const QPoint& Pos);
  QMenu* PopupMenu = nullptr;
  QAction *miDelete = nullptr, *miColor = nullptr, *miCopy = nullptr, *miExcel = nullptr,
          *miSaveText = nullptr, *miCopyExtrema = nullptr, *miSaveExtrema = nullptr,
          *miDeleteAll = nullptr, *miSelectAll = nullptr, *miSettings = nullptr;
  QAction* btnCopyImage = nullptr;

  // Drops: a variable drag object from a control outside this window (not
  // the window nor one of its own controls) carrying a variable for graphs
  // or lists that has values or is a group.
  bool VariablesDragOver(const TVXCustomDragObject* Source) const;
  void VariablesDragDrop(TVXCustomDragObject* Source);
  // A variable with at least two values becomes a signal.
  void AddVariable(const TCustomVariable& V);
  virtual void AddSignal(std::unique_ptr<TStatSignal> Signal);
  virtual void DeleteSignal(int32_t Index);

  virtual void DrawAll(TStatSignal& S);
  void DrawGistogram(TStatSignal& S);
  void DrawIntegral(TStatSignal& S);
  void DrawAutoCorrelation(TStatSignal& S);
  void DrawPeriodogram(TStatSignal& S);
  virtual void DrawSpectrumReal(TStatSignal& S);
  virtual void DrawSpectrumImaginary(TStatSignal& S);

  // The colour dialog on row Row's signal (double click, "Изменить цвет...");
  // OK gives the signal and its row the chosen colour.
  void ChangeColor(int32_t Row);
  void SetSignalColor(int32_t Row, uint32_t Color);
  // Exec of the colour dialog; tests answer it themselves.
  std::function<bool(TClrDlgFrm&)> ExecColorDialog;

  // Enables the list menu's items for the selection and the active page.
  void PopupMenuPopup();
  // Row check boxes show or hide a signal's bars and curves.
  void SetSignalVisible(int32_t Index, bool Visible);
  // The settings dialog, filled from the fields; OK applies it.
  void miSettingsClick();
  // A confirmed dialog: the steps of "Применить".
  void ApplyOptions(const TOptionsDialog& Dialog);
  // The chart records of the spreadsheet export of the active page (none on
  // the table page), and the export itself (nothing when there are none).
  TVXChartArray ExportCharts(std::string& Title) const;
  void miExcelClick();
  // The values of the selected curves of the active graph page as text.
  std::string CurvesText(bool Extrema) const;
  void miCopyClick();
  // "Сохранить в текстовый файл" and the extrema: the same text into a file
  // chosen in the save dialog, which starts in the model's folder; false
  // when there is nothing to save or no file was chosen.
  bool SaveCurvesText(bool Extrema);
  // Status panel 0: "( x ; y )" of a graph page's pointer.
  void GrWinMouseMove(double X, double Y);
  // The window caption for the active page.
  void UpdateCaption();
  // The tabs of the set bits of WhatDraw.
  void ShowTabs();
  void SetSpectrumTexts();
  // The statistics of row Index's signal, formatted.
  void FillStatisticsRow(int32_t Index);
  // Writes the settings to the registry; the window closes.
  void SaveSettings() const { Settings.Write(); }

 protected:
  void closeEvent(QCloseEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dropEvent(QDropEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* E) override;

 private:
  void DrawCurve(TStatSignal& S, int32_t Page, const std::vector<double>& X,
                 const std::vector<double>& Y);
  void DrawBars(TStatSignal& S, bool Integral);
  // Both axes of a bar chart over all its signals' bars; the marks placed.
  void FitBarChart(QChart* Chart);
  // The marks of all bars on Chart (PlaceBarMarks).
  void PlaceChartMarks(QChart* Chart);
  void RemoveBars(TStatSignal& S);
  QVBoxLayout* FMainLayout = nullptr;
  void SelectionChanged();
  int32_t RowOf(const QTreeWidgetItem* Item) const;
  bool FUpdatingRows = false;
  bool FSyncingSelection = false;
  mutable std::deque<TSingleArray> ExportStore;
};

// The window as VxSimul's main window holds it: it registers itself with
// the shell and tells it when it closes.
class TVXStatisticsForm : public TStatisticsForm {
 public:
  explicit TVXStatisticsForm(QWidget* Parent = nullptr);
  ~TVXStatisticsForm() override;

  using TRegisterCallback = std::function<void(void* Data, QWidget* Window)>;
  // Stores both and, when the window is visible, calls Callback at once.
  void SetRegisterCallback(TRegisterCallback Callback, void* Data);
  std::function<void(QWidget*)> CloseCallback;

 protected:
  void closeEvent(QCloseEvent* E) override;

 private:
  TRegisterCallback FRegisterCallback;
  void* FRegisterData = nullptr;
};

// The statistics window the main window opens: created in Parent (an MDI
// area's viewport or nil) and shown. Installed by VxSimul's main window.
TVXStatisticsForm* OpenStatisticsWindow(QWidget* Parent);
