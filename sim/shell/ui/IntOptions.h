// The options dialog of VxSimul: edits its own copy of the program options;
// the caller takes the copy when the dialog is accepted.
#pragma once

#include <QDialog>
#include <functional>

#include "sim/shell/SimulatorOptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TIntOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TIntOptions(QWidget* Parent = nullptr);

  TSimulatorOptions Options;

  QTabWidget* Pages = nullptr;
  QCheckBox* chkAutoOpenLastObject = nullptr;
  QCheckBox* chkZDown = nullptr;
  QCheckBox* chkDesktop = nullptr;
  QCheckBox* chkInitial = nullptr;
  QCheckBox* chkIdentifiers = nullptr;
  QCheckBox* chkRWCfg = nullptr;
  QCheckBox* chkDropDownGraph = nullptr;
  QCheckBox* chkAutoDeleteVariables = nullptr;
  QLineEdit* ceCommentPrefix = nullptr;
  QLineEdit* deTemporaryFilesPath = nullptr;
  QComboBox* cbFormat = nullptr;
  QSpinBox* sePrecision = nullptr;
  QSpinBox* seDigits = nullptr;
  QLabel* lbSourceNumberExample = nullptr;
  QLabel* lbFormattedNumberExample = nullptr;
  QCheckBox* chkTitle = nullptr;
  QCheckBox* chkLegend = nullptr;
  QCheckBox* chkIncludeName = nullptr;
  QCheckBox* chkIncludeComment = nullptr;
  QCheckBox* chkDeleteSeries = nullptr;
  QLineEdit* eTemplateFile = nullptr;
  QPushButton* bShowFileDialog = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  // Fills the controls from Options.
  void ShowOptions();
  // The example number in the controls' format, precision and digits.
  void ShowExample();
  // Copies the controls into Options (on closing, with either button).
  void ReadControls();
  void chkLegendClick();
  void bShowFileDialogClick();

  void done(int Result) override;
};

// Runs the dialog on a copy of Program; with OK the copy is taken into
// Program. Interact (tests) replaces the modal loop: it works the controls
// and closes the dialog. True when the options were taken.
bool RunIntOptions(TSimulatorOptions& Program, QWidget* Parent,
                   const std::function<void(TIntOptions&)>& Interact = {});
