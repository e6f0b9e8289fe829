// The base of every form that edits the elements of one list: one tab per
// element, the name edit, adding, copying and deleting with default names,
// the element tree of the model window kept in step, and the detail form
// of the current element embedded in PanelForData.
#pragma once

#include "input/forms/ui/DataFrm.h"

class QLabel;
class QTabBar;
class QToolButton;
class TOOList;

class TDataListForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TDataListForm(QWidget* Owner);
  ~TDataListForm() override;

  QTabBar* tcDataList = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* lbName = nullptr;
  QLineEdit* edName = nullptr;
  QToolButton *btnAdd = nullptr, *btnCopy = nullptr, *btnDelete = nullptr;
  QWidget* PanelForData = nullptr;

  TOOList* Elements = nullptr;
  int32_t ElementIndex = -1;
  TDataForm* DetailForm = nullptr;
  std::string NamePrefix;
  bool TreeLinked = false;
  int32_t TreeCategory = 0;
  // Whether an element needs a non-empty name unique in its list (off for
  // the lists of elementary transformations and graphic elements).
  bool NameCheck = true;
  std::function<void(TBasicElement*, bool)> OnElementDeleting, OnElementAdded, OnElementRemoved;

  void SetCurrentData(TBasicElement* Element) override;
  void RefreshData() override;
  virtual void tcDataListChange();
  virtual void edNameExit();
  // The name edit, when it is the field being edited, is left as by Tab;
  // the other fields as the base form leaves them.
  bool CommitEdit() override;
  virtual void btnDeleteClick();
  virtual void UpdateList() {}
  virtual void AssignDefaultName(TBasicElement* Element);
  virtual void SetElementList(TOOList* List);

  void btnAddClick();
  void btnCopyClick();
  // False refuses leaving the current tab.
  bool tcDataListChanging();
  void edNameChange();
  void edNameKeyDown(int Key);
  void FormClose() override;
  void SetDeletingHandler(std::function<void(TBasicElement*, bool)> Handler) {
    OnElementDeleting = std::move(Handler);
  }
  void SelectElementAt(int32_t Index);
  int32_t NameNumber(const std::string& Name) const;
  bool IsNameFree(const std::string& Name) const;
  TBasicElement* ElementAt(int32_t Index) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowDataPanels(bool Show);
  void SetButtons();
  void RestoreName();
  void SelectTab(int32_t Index);
  int32_t FLastTab = -1;
  bool FTabSignals = true;
};
