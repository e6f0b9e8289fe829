// The results window of a multi-variant project: one page per family with
// the family's experiments (the computed ones with their result files),
// then the objective function (the project's hierarchy of criteria with its
// editor), the table wizard, whose grid holds per experiment the summary value
// of each chosen variable (a functional of its recorded values, over an
// interval of time, in the unit chosen), the graph wizard (summary values
// against a parameter) and the surface wizard (over two parameters). The project window docks it
// into its results page.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multivariant/results/SummaryTemplates.h"
#include "multivariant/results/SummaryValues.h"
#include "multivariant/results/SummaryVariants.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMultiVariantCalculation;
class TAbscissaBox;
class TFormSummaryGraphWizard;
class TFormVarListFilter;
class TGroupParamForm;
class QMenu;
class TFormSummarySurfaceWizard;
class TStringGrid;
class QAction;
class TVariableList;

class TFormMvcResults : public QWidget {
 public:
  explicit TFormMvcResults(QWidget* Owner = nullptr);
  ~TFormMvcResults() override;

  TMultiVariantCalculation* Project = nullptr;
  // A standalone window (opened from the main window, not docked in the
  // project window) owns its project; closing it puts the project folder
  // first in the recent result projects.
  bool Standalone = false;
  std::unique_ptr<TMultiVariantCalculation> OwnedProject;
  TSummaryVariants Variants;

  QTabWidget* PageControl = nullptr;
  QPushButton* btnClose = nullptr;
  // One experiment list per family page, and its button over the
  // recordings (shown when every experiment of the family is recorded):
  // text 20110 clears the variables computed, text 20111 computes them.
  // Columns: the running number (with the picture of a computed or a not
  // computed experiment, the result list's path as its tip when the list
  // exists), then the experiment's value of every hierarchy entry.
  std::vector<QTreeWidget*> FamilyPages;
  std::vector<QPushButton*> FamilyButtons;
  // Per family page the list of the family's variables over the selected
  // experiments (a result list: their result files and captions), its
  // window docked beside the experiments, where graphs of the variables
  // are drawn over every selected experiment; and "Выделить все".
  std::vector<std::unique_ptr<TVariableList>> FamilyResultLists;
  std::vector<QWidget*> FamilyVariablePanels;
  std::vector<QAction*> FamilySelectAll;
  // Per family page the hierarchy of its result tree: the list of its
  // dimensions (levels, then external conditions) in the order the tree
  // splits the experiments, and the tree itself, whose leaves are the
  // experiments. The order is the window's, kept while the window lives.
  std::vector<QListWidget*> FamilyHierarchies;
  std::vector<QTreeWidget*> FamilyTrees;
  std::vector<std::vector<int32_t>> HierarchyOrders;
  // The objective function: the project's hierarchy of criteria with its
  // editor docked; none when the project has no hierarchy.
  QWidget* tsObjectiveFunction = nullptr;
  // Table wizard: a set of named tables, one shown; the controls mirror it.
  QWidget* tsTableWizard = nullptr;
  TSummaryTables Tables;
  int32_t CurrentTable = -1;
  QComboBox* cbTableName = nullptr;  // editable: typing renames the table
  QPushButton* btnAddTable = nullptr;
  QPushButton* btnDeleteTable = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnRead = nullptr;
  QComboBox* cbFamilies = nullptr;
  QListWidget* lbVariants = nullptr;   // checkable, one item per variant
  QListWidget* lbVariables = nullptr;  // the table family's variables
  // The variants' pop-up: with more than one family, text 20117 ticks every
  // variant of the family of the item under the mouse.
  QMenu* pmVariants = nullptr;
  QAction* miSelectFamilyVariants = nullptr;
  // The settings panel of the page of the selected variable (the table's
  // first page without one): functional, unit, filter, and its menu that
  // assigns one of them to every page of the table. The controls under
  // their own names.
  TGroupParamForm* GroupForm = nullptr;
  // The interval panel of the table wizard (its group box in the wizard).
  TFormVarListFilter* Interval = nullptr;
  QComboBox* cbFunctional = nullptr;
  QComboBox* cbUnit = nullptr;
  QCheckBox* chkFilter = nullptr;
  // The table's abscissa: time or a variable of its family.
  TAbscissaBox* Abscissa = nullptr;
  QCheckBox* cbInterval = nullptr;
  QLineEdit* edIntervalMin = nullptr;
  QLineEdit* edIntervalMax = nullptr;
  QPushButton* btnAddVariable = nullptr;
  QPushButton* btnRefresh = nullptr;
  TStringGrid* Grid = nullptr;
  // The grid's pop-up menu: columns, clipboard (tags 0..3) and the
  // word-processor table (.html, as is or transposed).
  QAction* miDeleteVariable = nullptr;
  QAction* miClearAllVars = nullptr;
  // The columns of the shown table as last computed: variable names with
  // the settings of their pages.
  std::vector<TSummaryColumn> Columns;
  // The graph and surface wizards, pages after the table wizard.
  TFormSummaryGraphWizard* GraphWizard = nullptr;
  TFormSummarySurfaceWizard* SurfaceWizard = nullptr;

  // Builds the pages anew for the project (not owned); null: no pages.
  void SetProject(TMultiVariantCalculation* AProject);
  // Deletes the results (files with the recordings, flags, progress
  // element) of the experiments selected on family page Family once text
  // 20392 is answered Yes, stores the progress and builds the pages anew;
  // false when no computed experiment is selected or the answer is No.
  bool DeleteSelectedResults(int32_t Family);
  // The family's button: with every recorded experiment's variables there,
  // their files (.igr, .sgr, .tgr), flags and progress elements go, the
  // recordings stay; otherwise every recorded experiment is replayed
  // through the family's model, its variables recorded by the family's
  // list and it counts as computed again. The pages are built anew; false
  // when the family is not wholly recorded, its model does not open or a
  // replay fails.
  bool btnClearCalcXVAVarsClick(int32_t Family);
  // Plays the recordings of the experiments selected on the family's page
  // through the family's model (its windows follow the frames); when some
  // selected experiment has no recording, asks text 20063 first (No: none
  // is played). The number of recordings played.
  int32_t miPlayXVAClick(int32_t Family);
  // The result list of the family follows the selection of its experiment
  // list: the result files (without extension) and captions of the
  // selected computed experiments with results, in list order.
  void SyncSelectedResults(int32_t Family);
  // Selects every row of the family's experiment list.
  void miSelectAllClick(int32_t Family);
  // The family's experiment list: the running number and one column per
  // entry of its hierarchy with the experiment's value, in the tree's order.
  void FillExperiments(int32_t Family);
  // The caption of an experiment list row in the result list: " [", text
  // 20062, ": ", the columns' texts joined by " | " (each with its column's
  // caption and "=" when it holds no "="), "] ".
  std::string ExperimentDescription(int32_t Family, const QTreeWidgetItem* Row) const;
  // Moves entry From of the family's hierarchy to position To, rebuilds
  // its tree and selects the entry; nothing for an index out of range.
  void MoveHierarchyEntry(int32_t Family, int32_t From, int32_t To);
  // The experiments below a node of the family's tree are selected in its
  // experiment list; with Add the earlier selection stays (Ctrl held). The
  // root selects nothing.
  void SelectExperimentsBelow(int32_t Family, QTreeWidgetItem* Node, bool Add);
  // Table wizard handlers.
  void cbFamiliesChange();
  // Every ticked variant is a row of the table, computed at once.
  void ApplyVariantChecks();
  // Ticks every variant of the family of variant Item.
  void SelectFamilyVariants(int32_t Item);
  // The abscissa of the table becomes its family's variable Name (empty:
  // time); a new variable presets the interval with its least and greatest
  // value in the first variant's result file, and the table is computed
  // anew.
  void SetAbscissa(const std::string& Name);
  std::string FirstResultFile() const;
  // Setting Kind (0 filter, 1 unit, 2 functional) of the selected
  // variable's page into every page of the table; computed at the next
  // refresh.
  void AssignSettingToAllPages(int32_t Kind);
  void btnAddVariableClick();
  // Recomputes every column for the ticked variants; false, with the
  // interval group's error box (text 18), when the minimum exceeds the
  // maximum.
  bool btnRefreshClick();
  // The settings that the controls give a new column.
  TSummarySettings CurrentSettings() const;

  // A new table of the first family, named "Table " and the count, shown.
  void btnAddTableClick();
  // Asks "Delete table <name>" (Yes, Cancel); the last table is never
  // deleted. The table at the same place (or the one before) is shown.
  bool btnDeleteTableClick();
  // Keeps the controls in the shown table, then shows table Index.
  void ShowTable(int32_t Index);
  // The controls (family, ticked variants, interval) into the shown table.
  void StoreTable();
  // The template of all tables (.tbl).
  bool SaveTemplate(const std::filesystem::path& File);
  // Replaces the tables by those of the template and shows the last one; a
  // file that cannot be loaded (text 389) or a damaged template (the
  // line's error) leaves the tables as they were.
  bool ReadTemplate(const std::filesystem::path& File);
  // Removes the variable of grid column Column (from 1); false for column 0.
  bool DeleteColumn(int32_t Column);
  void ClearAllVariables();
  // Tag 0/1: the whole grid with its headers, as is or transposed; 2/3:
  // the data cells only. Returns the text put on the clipboard.
  std::string CopyTable(int32_t Tag);
  // The grid as an .html table titled with the table's name, opened by
  // the export's open hook; returns the file (empty for an empty table).
  std::string ExportTableToWord(bool Transposed);

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildFamilyPage(int32_t Family);
  // The result lists go with their windows.
  void ReleaseResultLists();
  void FillResultTree(int32_t Family);
  // The hierarchy's groups are the families as they are now; its editor is
  // docked into the objective-function page.
  void ShowObjectiveFunction();
  // The hierarchy's editor goes back to the hierarchy.
  void ReleaseObjectiveFunction();
  void BuildTableWizard();
  // The shown table; null before the table wizard exists.
  TSummaryTableData* Table() const;
  // The index of the page of the table's family that holds the variable
  // Name; -1 when none does.
  int32_t PageOfVariable(const std::string& Name) const;
  void FillVariables();
  // The settings panel shows the page of the selected variable.
  void ShowVariablePage();
};

// The project of a folder (Folder empty: the folder chooser) in a
// standalone results window that owns it; null when nothing was chosen or
// the project cannot be opened.
TFormMvcResults* OpenMvcResultsWindow(QWidget* Parent, const std::string& Folder = {});
// Puts Folder first in the recent result projects (the main window's list,
// rebuilt in its menu, when it exists) and writes the list to the registry.
void RememberResultsProject(const std::string& Folder);
