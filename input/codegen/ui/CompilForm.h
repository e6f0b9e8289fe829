// The synthesis and build dialog "Синтез и компиляция уравнений движения":
// method and output language of the synthesis, the build afterwards, the
// protocol of the run; and the progress window of VxInput's batch run.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "elementbase/ReadUtil.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class QWidget;
class TVXSimpleObject;

// A titled group of radio items of which one is chosen (index -1: none).
class TItemRadioGroup : public QWidget {
  Q_OBJECT
 public:
  TItemRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent = nullptr);
  int Count() const;
  int ItemIndex() const;
  void SetItemIndex(int Index);
  void AddItem(const QString& Text);
  void RemoveItem(int Index);
  QString ItemText(int Index) const;

 private:
  QGroupBox* FBox;
  QVBoxLayout* FLayout;
  QButtonGroup* FButtons;
};

// Shows the lines of a protocol list as they are added: a timer follows the
// list while the long work lets messages run.
class TProtocolFollower : public QObject {
  Q_OBJECT
 public:
  TProtocolFollower(const TStrings* Lines, QPlainTextEdit* Memo, QObject* Parent);
  // Appends the lines added since the last call.
  void Sync();
  void Restart();

 private:
  const TStrings* FLines;
  QPlainTextEdit* FMemo;
  size_t FShown = 0;
  QTimer* FTimer;
};

class TCompilForm : public QDialog {
  Q_OBJECT
 public:
  explicit TCompilForm(QWidget* Parent = nullptr);

  // The model the dialog works on (the current model of the main window).
  TVXSimpleObject* Model = nullptr;
  // The main window's simulation command, run after a synthesis when
  // chkSimulation is checked; nothing happens until the main window sets it.
  std::function<void()> OnSimulation;

  QTabWidget* PageControl;
  QWidget* tsParameters;
  QWidget* tsProtocol;
  TItemRadioGroup* rgSyntForm;
  TItemRadioGroup* rgLangForm;
  QLabel* Label1;
  QLabel* lbEquationType;
  QLabel* Label2;
  QLabel* lbRecommendedMethod;
  QCheckBox* chkJacibian;
  QCheckBox* chkCompiling;
  QCheckBox* chkRewriteControlFile;
  QCheckBox* chkSimulation;
  QPlainTextEdit* ProtocolMemo;
  QPushButton* btnGenerate;
  QPushButton* btnGenerateAll;
  QPushButton* btnQuit;

  // The protocol lines of the runs (ProtocolMemo shows them).
  TStrings Protocol;
  // The automatic-method flag of the last run.
  bool AutomaticMethod = false;
  // The result of the last run.
  bool LastResult = false;

  // What the equations command of the main window sets before it shows the
  // dialog for Model: the method of the parameters and its item (the group
  // disabled for linear equations), the recommended method (texts 601, 571,
  // 570), the language item from the model or the options' default
  // language, and the parameters page.
  void PrepareForModel(TVXSimpleObject* AModel);

  void FormCreate();
  void FormShow();
  // Both synthesis buttons; All is set for btnGenerateAll.
  void btnGenerateClick(bool All);
  void btnCancelClick();
  // 1: protocol only (the compile command); 0: parameters and buttons.
  void SetProtocolMode(int32_t Mode);
  void ClearProtocol();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TProtocolFollower* FFollower;
};

// The progress window of a batch run: its memo follows the progress lines.
class TGenerationProcessForm : public QDialog {
  Q_OBJECT
 public:
  TGenerationProcessForm(const TStrings* Lines, QWidget* Parent = nullptr);
  QPlainTextEdit* ProcessMemo;
  TProtocolFollower* Follower;
};
