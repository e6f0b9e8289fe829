// The list of variables beside the plot of a graph window of variables: its
// popup menu and the commands on the variables (look, visibility, delete,
// abscissa, values as text, static copies, saving to a variables file,
// reading a curve from text, office exports); the property dialog of the
// curves and the copy-choice dialog of the curve plot window.
#pragma once

#include <QDialog>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "elementbase/ReadUtil.h"
#include "graphs/export/OfficeExport.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidgetItem;
class TCustomGraphVar;
class TVXListView;
class TVXVarGraphs;

// The popup item's tag of the filter command (the filter window adds it).
constexpr int32_t FilterCommandTag = 160976;

class TVarsListForm : public QObject {
 public:
  // Works on the window's list view; owned by the window.
  explicit TVarsListForm(TVXVarGraphs* Graphs);

  TVXVarGraphs* Graphs;
  bool SelectionBurst = false;
  // Called with a list index before the variable there is deleted.
  std::function<void(int32_t Index)> OnDeleteVariable;

  TVXListView* ListViewVars;
  QTimer* Timer1 = nullptr;  // 150 ms, ends a burst of selection changes
  QMenu* pmVarList = nullptr;
  QAction *miParameters = nullptr, *miEdit = nullptr, *miDeleteSelected = nullptr,
          *miCopyAsText = nullptr, *miCopyAsExcelDiagram = nullptr, *miCopyAsChartDiagram = nullptr,
          *miCopyVariables = nullptr, *miCopyToTextFile = nullptr, *miCopyToTgrFile = nullptr,
          *miReadFromTxt = nullptr, *miLaidOffAbscissa = nullptr, *miLaidTimeAsAbscissa = nullptr,
          *miDeleteAll = nullptr, *miSelectAll = nullptr;
  QMenu *N5 = nullptr, *N2 = nullptr;
  QAction *miHideSelected = nullptr, *miHideAll = nullptr, *miShowSelected = nullptr,
          *miShowAll = nullptr;
  QAction *miLeft = nullptr, *miRight = nullptr, *miTop = nullptr, *miBottom = nullptr;

  // The selected curves' values as text lines (see the .cpp); nil when
  // nothing is selected.
  std::unique_ptr<TStrings> ValuesAsText(bool SeparateBlocks) const;
  // First point, strict local extrema and last point of every selected
  // curve; nil when nothing is selected.
  std::unique_ptr<TStrings> ExtremaAsText() const;

  // Handlers.
  void ListViewVarsDblClick() { miEditClick(); }
  std::string ListViewVarsInfoTip(const QTreeWidgetItem* Item) const;
  void ListViewVarsSelectItem(QTreeWidgetItem* Item, bool Selected);
  // Enter edits, Delete deletes the selected; true when the key was taken.
  bool ListViewVarsKeyDown(int Key);
  void pmVarListPopup();
  void Timer1Timer();
  void miEditClick();
  void miParametersClick();
  void miDeleteSelectedClick();
  void miDeleteAllClick();
  void miSelectAllClick();
  void miHideSelectedClick(int32_t Tag);  // 101 hide, 103 show the selected
  void miHideAllClick(int32_t Tag);       // 102 hide, 104 show all
  void miLeftClick(int32_t Tag);          // 1 left, 2 right, 3 top, 4 bottom
  void miCopyAsTextClick();
  void miCopyToTextFileClick();
  void miCopyToTgrFileClick();
  void miReadFromTxtClick();
  void miCopyVariablesClick();
  void miCopyAsExcelDiagramClick();
  void miCopyAsChartDiagramClick();
  void miLaidOffAbscissaClick();
  void miLaidTimeAsAbscissaClick();

  // Reads the curve of a text file (two numbers a line, empty lines passed
  // over) into a new static variable; on any fault the variable is removed
  // and text 462 names the file. True when the curve was added.
  bool ReadCurveFromText(const std::string& FileName);
  // Writes the .tgr list and its .igr values of the selected live
  // variables; false (and the reason in Error) when a file could not be
  // written. The .igr takes the name with its last extension replaced.
  bool SaveVariablesFile(const std::string& FileName, std::string& Error);

 private:
  std::vector<TCustomGraphVar*> SelectedVariables(bool LiveOnly) const;
  TVXChartArray ChartRecords(bool OwnArrays,
                             std::vector<std::unique_ptr<TSingleArray>>& Keep) const;
};

class TVarPropertyForm : public QDialog {
 public:
  explicit TVarPropertyForm(QWidget* Parent = nullptr);

  QCheckBox* VisibleCheck = nullptr;  // "Видна"
  QComboBox* ColorBox = nullptr;      // the standard colours, the colour as item data
  QComboBox* cbMarkers = nullptr;     // 8 marker pictures
  QCheckBox* cbMarkedLine = nullptr;
  QSpinBox* seMarkerSize = nullptr;  // 1..31, step 2
  QCheckBox* chkSolidMarker = nullptr;
  QPushButton* btnOk = nullptr;      // "Применить"
  QPushButton* btnCancel = nullptr;  // "Отменить"
  TCustomGraphVar* Variable = nullptr;

  void FormCreate() { Variable = nullptr; }
  void SetVariable(TCustomGraphVar* Var);
  // The chosen colour, -1 when none is selected.
  int32_t ChosenColor() const;
  void SelectColor(int32_t Color);
  // Shows the marker size as left untouched (its number invisible) or
  // normal.
  void SetMarkerSizeMixed(bool Mixed);
  bool MarkerSizeMixed() const;
  // Applies the controls to the variable; the dialog closes with OK.
  void btnOkClick();
  void seMarkerSizeChange() { SetMarkerSizeMixed(false); }
};

// The look dialog of one variable (visibility, colour, markers); true when
// it was closed with OK.
bool EditProperties(TCustomGraphVar& Var, QWidget* Parent);

// Shows the property dialog modally; a seam for tests.
extern std::function<int(TVarPropertyForm&)> ExecVarPropertyDialog;

class TGrWindCopyFrm : public QDialog {
 public:
  explicit TGrWindCopyFrm(QWidget* Parent = nullptr);

  QPushButton* ClipBtn = nullptr;     // result OK
  QPushButton* SaveTxtBtn = nullptr;  // result Yes
  QPushButton* ExitBtn = nullptr;     // cancel
  int32_t Choice = 0;                 // 0 cancel, 1 clipboard, 2 text file
  int32_t ModalResult = 0;            // mrOk, mrYes or mrCancel

  void FormCreate();
  void ClipBtnClick();
  void SaveTxtBtnClick();
  void ExitBtnClick();
};
