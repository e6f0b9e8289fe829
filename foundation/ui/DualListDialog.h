// The dual-list dialog: items are moved between a left list (not chosen)
// and a right list (chosen).
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TDualListDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TDualListDialog(QWidget* parent = nullptr);

  QLabel* Label1;  // above the left list
  QLabel* Label2;  // above the right list
  QListWidget* List1;
  QListWidget* List2;
  QPushButton* IncBtn;      // move the selected items right
  QPushButton* IncAllBtn;   // move all right
  QPushButton* ExclBtn;     // move the selected items left
  QPushButton* ExclAllBtn;  // move all left
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

  // Settings of the next Execute.
  QString Title;
  QString Label1Caption;
  QString Label2Caption;
  QString CancelCaption;
  QString HelpCaption;
  bool ShowHelp = true;
  bool Sorted = false;
  QStringList Items1;
  QStringList Items2;

  // Shows the dialog modally; OK leaves the lists' final contents in Items1
  // and Items2 and answers true.
  bool Execute();
  // Moves the items of the given texts from one side to the other.
  void MoveRight(const QStringList& Items);
  void MoveLeft(const QStringList& Items);
  QStringList LeftItems() const;
  QStringList RightItems() const;

 private:
  void Fill();
  void MoveSelected(QListWidget* From, QListWidget* To, bool All);
};
