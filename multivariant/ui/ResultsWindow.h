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
#include <string>
#include <vector>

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
class TMultiVariantCalculation;
class TFormSummaryGraphWizard;
class TFormSummarySurfaceWizard;

class TFormMvcResults : public QWidget {
 public:
  explicit TFormMvcResults(QWidget* Owner = nullptr);
  ~TFormMvcResults() override;

  TMultiVariantCalculation* Project = nullptr;
  TSummaryVariants Variants;

  QTabWidget* PageControl = nullptr;
  QPushButton* btnClose = nullptr;
  // One experiment list per family page.
  std::vector<QTreeWidget*> FamilyPages;
  // The objective function: the project's hierarchy of criteria with its
  // editor docked; none when the project has no hierarchy.
  QWidget* tsObjectiveFunction = nullptr;
  // Table wizard.
  QWidget* tsTableWizard = nullptr;
  QComboBox* cbFamilies = nullptr;
  QListWidget* lbVariants = nullptr;   // checkable, one item per variant
  QListWidget* lbVariables = nullptr;  // the table family's variables
  QComboBox* cbFunctional = nullptr;
  QComboBox* cbUnit = nullptr;
  QCheckBox* cbInterval = nullptr;
  QLineEdit* edIntervalMin = nullptr;
  QLineEdit* edIntervalMax = nullptr;
  QPushButton* btnAddVariable = nullptr;
  QPushButton* btnRefresh = nullptr;
  QTableWidget* Grid = nullptr;
  // The columns of the table: variable names with their settings.
  std::vector<TSummaryColumn> Columns;
  // The graph and surface wizards, pages after the table wizard.
  TFormSummaryGraphWizard* GraphWizard = nullptr;
  TFormSummarySurfaceWizard* SurfaceWizard = nullptr;

  // Builds the pages anew for the project (not owned); null: no pages.
  void SetProject(TMultiVariantCalculation* AProject);
  // Deletes the results (files, flags, progress element) of the experiment
  // selected on family page Family, stores the progress and builds the
  // pages anew; false when no computed experiment is selected.
  bool DeleteSelectedResults(int32_t Family);
  // Table wizard handlers.
  void cbFamiliesChange();
  void btnAddVariableClick();
  // Recomputes every column for the ticked variants; false, with the
  // interval group's error box (text 18), when the minimum exceeds the
  // maximum.
  bool btnRefreshClick();
  // The settings that the controls give a new column.
  TSummarySettings CurrentSettings() const;

 private:
  void BuildFamilyPage(int32_t Family);
  // The hierarchy's groups are the families as they are now; its editor is
  // docked into the objective-function page.
  void ShowObjectiveFunction();
  // The hierarchy's editor goes back to the hierarchy.
  void ReleaseObjectiveFunction();
  void BuildTableWizard();
};
