// The editor of the template of external conditions: the hierarchy of the
// conditions with their values, and the experiment tree with the list of
// experiments whose check boxes switch them on and off. Its panel
// PanelMain is docked into a project window's conditions page.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>

#include "multivariant/ExternalTemplate.h"

class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormExternalConditionsTemplate : public QWidget {
 public:
  explicit TFormExternalConditionsTemplate(QWidget* Owner = nullptr);

  QWidget* PanelMain = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* tsHierarchy = nullptr;
  QWidget* tsExperimentTree = nullptr;
  QTreeWidget* tvHierarchy = nullptr;
  QTreeWidget* tvExperiments = nullptr;
  QTreeWidget* lvExperiments = nullptr;
  QToolButton* btnOpen = nullptr;
  QToolButton* btnSave = nullptr;
  QToolButton* btnAddSmth = nullptr;
  QToolButton* btnEdit = nullptr;
  QToolButton* btnDelete = nullptr;
  QToolButton* btnLevelUp = nullptr;
  QToolButton* btnLevelDown = nullptr;
  QToolButton* btnOpenList = nullptr;
  QToolButton* btnSaveAsList = nullptr;
  QMenu* pmAdd = nullptr;
  QAction* miProfiles = nullptr;
  QAction* miPath = nullptr;
  QAction* miTrackType = nullptr;
  // The experiment tree's pop-up: the selected node (with its subtree) on
  // or off. The hierarchy's pop-up: edit (Enter) and delete (Del) the
  // condition of the selected node. Neither while read-only.
  QMenu* PopupMenuExpTree = nullptr;
  QAction* miEnabled = nullptr;
  QAction* miDisabled = nullptr;
  QMenu* PopupMenuHierarchy = nullptr;
  QAction* EditHierarchicalElement = nullptr;
  QAction* DeleteHierarchicalElement = nullptr;
  // Below the main panel, for the form shown as a window of its own.
  QWidget* PanelBottom = nullptr;
  QPushButton* btnClose = nullptr;
  // The modal editor of a condition item; true on OK. Empty: accepted as it
  // stands.
  std::function<bool(TCustomConditionItem& Item)> EditItem;

  void SetTemplate(TExternalConditionsTemplate* Template);
  void RefreshAll();
  void FillHierarchy();
  void AddConditionNode(TCustomConditionItem& Item);
  void FillExperimentTree();
  void FillExperimentList();
  void PageControlChange(int Index);
  void lvExperimentsChange(QTreeWidgetItem* Item);
  void SetNodeEnabled(TmvcCustomNode& Node, bool Flag);
  void btnAddNumberClick();
  void btnAddRadioGroupClick();
  // New railway conditions: profile sets, irregularity sets, track types.
  void miProfilesClick();
  void miPathClick();
  void miTrackTypeClick();
  void EditHierarchicalElementExecute();
  void DeleteHierarchicalElementExecute();
  void btnLevelUpClick();
  void btnLevelDownClick();
  void btnOpenClick();
  void btnSaveClick();
  void btnOpenListClick();
  void btnSaveAsListClick();
  // Shows which of miEnabled and miDisabled matches the selected node;
  // both hidden without a selection.
  void PopupMenuExpTreePopup();
  void miEnabledClick();
  void miDisabledClick();
  void SetReadOnly(bool Flag);
  void ShowIn(QWidget* Panel);

 private:
  template <class T>
  void AddCondition();
  int32_t SelectedCondition() const;
  TExternalConditionsTemplate* FTemplate = nullptr;
  bool FFilling = false;
};
