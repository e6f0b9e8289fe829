// The graphic converter window of VxInput: source and destination files, the
// scale multiplier (typed or determined), the report with its line limit,
// the progress bar and the stop button. The conversions themselves are
// those of input/shell/GrConverter.h.
#pragma once

#include <QWidget>

#include <string>

#include "input/shell/GrConverter.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

class TVXGraphConverterForm_v2 : public QWidget, public TGraphConverter {
 public:
  explicit TVXGraphConverterForm_v2(QWidget* Parent = nullptr);
  ~TVXGraphConverterForm_v2() override;

  QLineEdit* edFromfile = nullptr;
  QToolButton* edFromfileButton = nullptr;  // the browse button of edFromfile
  QLabel *Label6 = nullptr, *Label7 = nullptr, *Label1 = nullptr, *Label3 = nullptr;
  QLineEdit* edTofile = nullptr;
  QCheckBox* cbAutoConvert = nullptr;
  QGroupBox* gbMultiplier = nullptr;
  QPushButton* btDetermine = nullptr;
  QDoubleSpinBox* RxCalcEdit1 = nullptr;
  QCheckBox* cbImportTex = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QPushButton* bbtnConvert = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QMenu* pmClear = nullptr;
  QPushButton* btClear = nullptr;
  QSpinBox* RxSpinEdit1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // The chosen source format: 3DS or ASC (ASC until a .3ds file is chosen).
  bool Use3DS = false;
  bool Busy = false;

  double EstimateProc(const std::string& Source);
  bool ConvertProc(const std::string& Source, const std::string& Destination);

  void SetSourceFile(const std::string& FileName);
  void edFromfileButtonClick();
  void edFromfileAfterDialog(const std::string& Name);
  void edFromfileKeyDown();
  void cbAutoConvertClick();
  void RxCalcEdit1Change();
  void btDetermineClick();
  void bbtnConvertClick();
  void btClearClick();
  void SpeedButton1Click();

  // The report's lines (an empty report has none).
  int ReportLineCount() const;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void AppendReport(const std::string& Line);
  void SetControlsEnabled(bool Enabled);
  // Runs a conversion step; an error goes to the report. False on an error.
  template <typename F>
  bool Guarded(F&& Step);
};

// The open converter window; nullptr when none.
extern TVXGraphConverterForm_v2* GraphConverterForm;
// Creates the converter window, or brings the open one forward.
TVXGraphConverterForm_v2* ShowGraphConverter();

// The registry values of the converter's folders.
std::string GrConvLastASCDirPath();
std::string GrConvLastVXIDirPath();
