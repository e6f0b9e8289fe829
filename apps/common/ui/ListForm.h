// The form that lets the user check any number of items of a list (the
// elements or subsystems an operation applies to, and the like).
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class QWidget;

class TListForm : public QDialog {
  Q_OBJECT
 public:
  explicit TListForm(QWidget* Parent = nullptr);

  QWidget* Panel1 = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  QWidget* Panel2 = nullptr;
  QPushButton* btnAccept = nullptr;
  QPushButton* btnCancel = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* N1 = nullptr;  // check every entry (tag 0)
  QAction* N2 = nullptr;  // uncheck every entry (tag 1)

  // The list shown; the form frees it when a new list replaces it, the
  // last one stays the caller's to free.
  TStringList* Items = nullptr;
  // Called after the user changes a check mark or uses a menu command.
  std::function<void(QListWidget* Sender)> OnCheck;
  // Called before OnCheck after a menu command (the check list's own exit
  // handler of a frame that embeds it).
  std::function<void(QListWidget* Sender)> OnCheckListExit;
  // When false each entry shows its object as a number after its text.
  bool PlainNames = true;

  // Frees the list held before, keeps List and appends one entry per item
  // (the entries already there stay); null leaves everything as it is.
  void SetItems(TStringList* List);
  // The positions of the checked entries, from 1, in order.
  std::vector<int32_t> GetCheckedIndices() const;
  // The menu commands: Tag 0 checks every entry, 1 unchecks every entry.
  void N1Click(int32_t Tag);
  // Sets a check mark as the program (OnCheck is not called).
  void SetChecked(int32_t Index, bool Checked);
};
