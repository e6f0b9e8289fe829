// The graph and surface wizards of the results window of a multi-variant
// project. The graph wizard draws, per formed column, the summary value of
// a variable against one parameter of a family (a level or an external
// condition), the other parameters held at chosen values, as a grid and as
// curves of a graph window. The surface wizard exports the summary value
// over two parameters to a text file, the clipboard or a spreadsheet.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "multivariant/results/SummaryGraphs.h"
#include "multivariant/results/SummaryTemplates.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QToolButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class TFamily;
class TMultiVariantCalculation;
class TFormVarListFilter;
class TGroupParamForm;

// The value combinations of a set of parameters of a family, each with its
// text ("name=value | name=value"); the first parameter varies slowest.
struct TAxisCombinations {
  std::vector<TSummaryAxis> Axes;
  std::vector<std::vector<int32_t>> Rows;  // a value index per axis
  std::vector<std::string> Texts;
};
TAxisCombinations AxisCombinations(const TFamily& F, const std::vector<TSummaryAxis>& Axes);

// The graph window of the graph wizard: tells the wizard which curve the
// user deleted.
class TSummaryGraphWindow;

// The interval panel of a wizard, hidden, over 0 to 10 with its filter
// applied quietly; from then on a changed interval applied by its own
// button tells its owner.
TFormVarListFilter* NewIntervalPanel(QWidget* Owner);

// The abscissa of a summary wizard: time (text 7) or a variable of the
// wizard's variable list, shown in the read-only field ceAbscissa, whose
// button goes back to time (hint 851). A variable becomes the abscissa by
// the list's pop-up item 539 (a right click on the variable) or by a drag
// of it from the list dropped onto the field. OnPick gets the variable's
// name, empty for time.
class TAbscissaBox : public QObject {
 public:
  TAbscissaBox(QListWidget* Variables, QWidget* Parent);
  QGroupBox* gbAbscissa = nullptr;
  QLineEdit* ceAbscissa = nullptr;
  QToolButton* ceAbscissaButton = nullptr;
  QMenu* pmVariables = nullptr;
  QAction* miAbscissa = nullptr;
  std::function<void(const std::string& Name)> OnPick;
  // Shows the variable Name with its comment; "t" or empty: time.
  void Show(const std::string& Name, const std::string& Comment = {});

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QListWidget* FList;
  QWidget* FViewport;
  int FFrom = -1;
  QPoint FStart;
  bool FDragging = false;
};

// The comment of the variable Name in the list of family Family; empty
// when there is none.
std::string FamilyVariableComment(const TMultiVariantCalculation* P, int32_t Family,
                                  const std::string& Name);

class TFormSummaryGraphWizard : public QWidget {
 public:
  explicit TFormSummaryGraphWizard(QWidget* Owner = nullptr);

  TMultiVariantCalculation* Project = nullptr;
  QLabel* lbNotAvailable = nullptr;  // text 20065 without functionals
  QWidget* PanelBack = nullptr;
  QComboBox* cbFamilies = nullptr;
  QComboBox* cbParameterNames = nullptr;
  QComboBox* cbRestParams = nullptr;          // values of the other levels
  QComboBox* ceExternalConditions = nullptr;  // values of the other conditions
  QListWidget* lbVariables = nullptr;
  // The page-settings panel over Page, and the interval panel; the
  // controls under their own names.
  TGroupParamForm* GroupForm = nullptr;
  TVarPageInfo Page;
  TFormVarListFilter* Interval = nullptr;
  QComboBox* cbFunctional = nullptr;
  QComboBox* cbUnit = nullptr;
  QCheckBox* chkFilter = nullptr;
  QCheckBox* cbInterval = nullptr;
  QLineEdit* edIntervalMin = nullptr;
  QLineEdit* edIntervalMax = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QPushButton* btnVariableForm = nullptr;
  QPushButton* btnTypeSwitch = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnRefresh = nullptr;
  TAbscissaBox* Abscissa = nullptr;
  std::string AbscissaName;        // "t" or empty: time
  QPushButton* btnSave = nullptr;  // the graph as a template (.grt)
  QPushButton* btnRead = nullptr;
  QStackedWidget* Views = nullptr;
  QTableWidget* sgTable = nullptr;
  TSummaryGraphWindow* Graph = nullptr;

  // The parameters of the current family, as cbParameterNames lists them.
  std::vector<TSummaryAxis> Axes;
  TAxisCombinations RestCombinations, ConditionCombinations;
  std::vector<double> ParameterValues;
  std::vector<int32_t> Order;  // grid row r + 1 shows ParameterValues[Order[r]]
  std::vector<TGraphColumn> Columns;
  int32_t ViewKind = 0;  // 0 graph in front, 1 grid in front

  void SetCalculation(TMultiVariantCalculation* AProject);
  int32_t CurrentFamily() const;
  // The chosen parameter; Kind 0 when none is chosen.
  TSummaryAxis CurrentAxis() const;
  TSummarySettings CurrentSettings() const;
  void cbFamiliesChange();
  void cbParameterNamesChange();
  // The abscissa becomes the variable Name of the current family (empty:
  // time); a new variable presets the interval with its least and greatest
  // value in the first result file of the family.
  void SetAbscissa(const std::string& Name);
  // The result list of the family's first computed experiment; empty when
  // there is none.
  std::string FirstResultFile() const;
  // The missing choices as lines of the memo; true when a graph can be
  // formed (btnVariableForm enabled then).
  bool CheckReady();
  // Adds a column and its curve for the selected variable at the chosen
  // values of the other parameters; false when not ready or the interval
  // is wrong (text 18).
  bool btnVariableFormClick();
  // Recomputes every column (after a change of the settings); false with
  // text 18 when the interval minimum exceeds its maximum.
  bool RefreshColumns();
  void btnClearClick();
  // The drag out of the grid from grid column Column: the curve of column
  // Column - 1, for 0 the curves of all columns (static graph variables
  // named by the column, the description as comment); none with at most
  // one parameter value or no columns.
  std::unique_ptr<TVXCustomDragObject> StartGridDrag(int32_t Column);
  std::vector<std::unique_ptr<TCustomGraphVar>> DraggedCurves;
  // The user deleted curve Index in the graph window: its column goes.
  void CurveDeleted(int32_t Index);
  void SetViewKind(int32_t Kind);
  // The template of the graph: family, parameter, interval, settings and
  // columns.
  TGraphTableData CurrentTable() const;
  bool SaveTemplate(const std::filesystem::path& File) const;
  // Reads a template and shows its last table, recomputed; a file that
  // cannot be loaded (text 389) or a damaged template (the line's error)
  // leaves the graph as it was.
  bool ReadTemplate(const std::filesystem::path& File);

 private:
  bool ReadInterval(TSummarySettings& S) const;
  void FillGrid();
  void FillCurves();
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool FPressed = false;
  QPoint FPressAt;
};

class TSummaryGraphWindow : public TVXDragDropGraphs {
 public:
  using TVXDragDropGraphs::TVXDragDropGraphs;
  std::function<void(int32_t Index)> OnCurveDeleted;
  // Set while the wizard draws its curves anew.
  bool Rebuilding = false;
  void GraphVarDestroyed(TCustomGraphVar* Var) override;
};

class TFormSummarySurfaceWizard : public QWidget {
 public:
  explicit TFormSummarySurfaceWizard(QWidget* Owner = nullptr);

  TMultiVariantCalculation* Project = nullptr;
  QLabel* lbNotAvailable = nullptr;
  QWidget* PanelMain = nullptr;
  QComboBox* cbFamilies = nullptr;
  QComboBox* cbParameter1 = nullptr;
  QComboBox* cbParameter2 = nullptr;
  QComboBox* cbRestParams = nullptr;
  QComboBox* ceExternalConditions = nullptr;
  QListWidget* lbVariables = nullptr;
  QComboBox* cbFunctionalName = nullptr;
  QComboBox* rgUnit = nullptr;
  QCheckBox* chkFilter = nullptr;
  QPushButton* btnFilterOptions = nullptr;
  QComboBox* cbExportMode = nullptr;  // table or list of points
  QCheckBox* chkAddComments = nullptr;
  // The number format: automatic, or separator, format, precision, digits.
  QCheckBox* chkAutoFormat = nullptr;
  QComboBox* cbSeparator = nullptr;  // tab, blank or a typed text
  QComboBox* cbNumberFormat = nullptr;
  QSpinBox* sePrecision = nullptr;
  QSpinBox* seDigits = nullptr;
  QPushButton* btnExportTo = nullptr;
  QMenu* pmExportTo = nullptr;

  std::vector<TSummaryAxis> Axes;
  TAxisCombinations RestCombinations, ConditionCombinations;
  TFilterParams FilterSettings;
  TExportSurfaceStyle Style;

  void SetCalculation(TMultiVariantCalculation* AProject);
  int32_t CurrentFamily() const;
  void cbFamiliesChange();
  void cbParameterChange();
  bool CheckReady();
  // The style in the controls, and back: an export takes the controls'
  // style and keeps it in the simulator options as the default of later
  // exports.
  void ShowStyle();
  void StoreStyle();
  TSurface BuildSurface();
  // The exports; false (or an empty path) when not ready or not written.
  bool miExportToTextFileClick();
  bool miExportToClipboardClick();
  std::filesystem::path miExportToExcelClick();
};
