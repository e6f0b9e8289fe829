// The dialog that saves the current model under another folder and name:
// the full path of the model folder, its last component the model's name.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;
class TMainForm;

class TSaveAsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSaveAsForm(TMainForm* Main);

  QLineEdit* DirectoryEdit1 = nullptr;
  QToolButton* btnBrowse = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;

  // "Сохранить": checks the folder, asks where needed and saves; the dialog
  // closes (OK only when saved) or stays open after a refused folder.
  void Button1Click();

 private:
  TMainForm* FMain;
};
