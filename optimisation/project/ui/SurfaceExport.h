// The response surface of a preliminary analysis as text: the grid of the
// fitted approximation over one or two axis parameters (the others fixed),
// written as a table or a list of points in an export style that the
// program options keep; the style dialog, the text window of a surface, and
// the surface page of the preliminary-analysis window that picks what to
// approximate and exports it (text file, clipboard, spreadsheet).
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"

class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomApproximation;
class TPreliminaryAnalysisProject;
class TVariableInfo;
class TnewHierarchicalNode;

// The surface types of the preliminary analysis have a namespace of their
// own: the multi-variant results define others of these names.
namespace prelim {

struct TExportSurfaceStyle {
  uint8_t Layout = 0;  // 0 table, 1 list of points
  bool AddComments = true;
  bool AutoFormat = true;  // the separator is then a single blank
  std::string Separator = "\t";
  uint8_t NumberFormat = 0;  // 0 general, 1 exponential, 2 fixed
  int32_t Precision = 8;
  int32_t Digits = 4;
};

// What a surface is made of: the axes (Axis2 < 0: one parameter only), the
// values of the other parameters and the points per axis.
struct TSurfaceRequest {
  int32_t Axis1 = 0;
  int32_t Axis2 = 1;
  std::vector<float> OtherValues;  // one per parameter; the axes' unused
  int32_t Points = 11;
};

}  // namespace prelim

// The style of the program options, and back (the options are stored).
prelim::TExportSurfaceStyle LoadExportStyle();
void StoreExportStyle(const prelim::TExportSurfaceStyle& Style);
// A number in the style's format (the point as decimal separator).
std::string StyledNumber(double Value, const prelim::TExportSurfaceStyle& Style);

using TSurfaceGrid = std::vector<std::vector<float>>;

// The grid of P + 1 rows of P + 1 values: row 0 from column 1 the axis-1
// values, column 0 from row 1 the axis-2 values, cell [j + 1][i + 1] the
// approximation at axis-1 value i and axis-2 value j, the corner 0. With
// one parameter: P + 1 rows of two values, column 0 the axis-1 values from
// row 1, column 1 the approximation there. Parameter values are coded by
// the project's mapping with the approximation's coded bound.
TSurfaceGrid BuildSurfaceGrid(const TPreliminaryAnalysisProject& Project, TCustomApproximation& A,
                              const prelim::TSurfaceRequest& R);

// What the comment header and the spreadsheet title name.
struct TSurfaceSubject {
  bool IsVariable = false;
  std::string EntryText;       // the picker's entry
  std::string FunctionalName;  // for a variable
  std::string Title() const;
};

// The comment header: the picked item, the axes with their limits, the
// other parameters' values, an empty line.
TStrings BuildExportComments(const TPreliminaryAnalysisProject& Project,
                             const prelim::TSurfaceRequest& R, const TSurfaceSubject& Subject,
                             const prelim::TExportSurfaceStyle& Style);
// The export text: the comment header when the style asks for it, then the
// grid as a table or a list of points.
TStrings FormatSurface(const TSurfaceGrid& Grid, const TStrings& Comments, bool OneAxis,
                       const std::string& Axis1Name, const std::string& Axis2Name,
                       const prelim::TExportSurfaceStyle& Style);

class TFormTableExportStyle : public QDialog {
 public:
  explicit TFormTableExportStyle(QWidget* Owner = nullptr);

  QRadioButton* RadioBtnTable = nullptr;
  QRadioButton* RadioBtnXYZ = nullptr;
  QCheckBox* chkAddComments = nullptr;
  QGroupBox* gbFormat = nullptr;
  QComboBox* cbFormat = nullptr;
  QSpinBox* sePrecision = nullptr;
  QSpinBox* seDigits = nullptr;
  QRadioButton* btnAuto = nullptr;
  QRadioButton* btnManual = nullptr;
  QComboBox* comboSeparator = nullptr;
  QLabel* lbSourceNumberExample = nullptr;
  QLabel* lbFormattedNumberExample = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  prelim::TExportSurfaceStyle Style;

  void SetStyle(const prelim::TExportSurfaceStyle& AStyle);
  void ShowStyle();
  void cbFormatChange();
  void RadioBtnTableClick();
  void btnAutoClick();
  // The comments box and the separator combo into the style.
  void TakeControls();
  void StoreStyle();

 private:
  bool FShowing = false;
};

// A surface's export text in a window of its own.
class TFormExportSurface : public QWidget {
 public:
  explicit TFormExportSurface(QWidget* Owner = nullptr);
  ~TFormExportSurface() override;
  QPlainTextEdit* MemoReport = nullptr;
  QPushButton* btnClose = nullptr;
};

// The surface page of the preliminary-analysis window.
class TSurfacePage : public QWidget {
 public:
  explicit TSurfacePage(QWidget* Owner = nullptr);

  TPreliminaryAnalysisProject* Project = nullptr;
  int32_t Axis1 = 0;
  int32_t Axis2 = 1;
  std::vector<float> OtherValues;
  // The picked entry: a criterion or a variable of the project's list.
  TnewHierarchicalNode* SelectedCriterion = nullptr;
  int32_t SelectedVariable = -1;
  prelim::TExportSurfaceStyle ExportStyle;

  QGroupBox* bgCriteriaAndVars = nullptr;
  QTreeWidget* CriterionPicker = nullptr;
  QLabel* LabelFunctional = nullptr;
  QComboBox* cbFunctionalName = nullptr;
  QComboBox* cbParameterName1 = nullptr;
  QComboBox* cbParameterName2 = nullptr;
  QTableWidget* sgRestParams = nullptr;
  QSpinBox* sePointsNumber = nullptr;
  QPushButton* btnExportTo = nullptr;
  QMenu* pmExportTo = nullptr;
  QPushButton* btnStyle = nullptr;
  QPushButton* btnShowInNewWindow = nullptr;

  // The style dialog of btnStyleClick; true for OK. The default shows it
  // modally.
  std::function<bool(TFormTableExportStyle&)> ExecStyleDialog;

  void ShowSurfacePage(TPreliminaryAnalysisProject* AProject);
  void ShowOtherParameters();
  void cbParameterName1Change();
  void cbParameterName2Change();
  // False (box 20365) when the value cell being left holds no number.
  bool sgRestParamsSelectCell(int Row, int Col);
  void CriterionPicked(QTreeWidgetItem* Item);
  bool HasSelection() const { return SelectedCriterion || SelectedVariable >= 0; }
  // The picked item's value at every design point; empty without a pick.
  std::vector<double> CollectSelectedValues();
  prelim::TSurfaceRequest Request();
  TSurfaceSubject Subject() const;
  // The export text, with the grid and the comment lines it was made of;
  // false (nothing exported) without a pick or when the values do not fit.
  bool ExportText(TStrings& Text, TSurfaceGrid* Grid = nullptr, TStrings* Comments = nullptr);
  void miExportToTextFile();
  void miExportToClipboard();
  // The written workbook; empty when nothing was exported.
  std::filesystem::path miExportToExcel();
  TFormExportSurface* btnShowInNewWindowClick();
  void btnStyleClick();

 private:
  bool FUpdating = false;
};
