// The small progress windows of VxSimul: the process table that follows an
// integration run or the replay of a recording (eight running quantities,
// a gauge and a pause button), the progress form of an animation export and
// the one-line message window a model library shows.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;

class TProcessInfoTable : public QWidget {
  Q_OBJECT
 public:
  // Runs FormCreate: registers the table, places it at the bottom right of
  // the main window's client area.
  explicit TProcessInfoTable(QWidget* Owner = nullptr);
  // Runs FormDestroy.
  ~TProcessInfoTable() override;

  std::array<QLabel*, 8> Labels{};         // Label1 … Label8
  std::array<QCheckBox*, 8> CheckBoxes{};  // CheckBox1 … CheckBox8, tags 1 … 8
  QToolButton* btnPause = nullptr;
  QLabel* Label9 = nullptr;
  QProgressBar* Gauge = nullptr;  // 0 … 100, set by the run
  int32_t Mode = 0;               // 0 integration run, 1 replay of a recording
  std::array<bool, 8> Checks{};

  void ShowModelTime(double Value);
  void ShowRealTime(double Value);
  void ShowStepDuration(double Value);
  void ShowStepSize(double Value);
  void ShowOrderIterations(int32_t Value);
  void ShowEnergyError(double Value);
  void ShowAlgebraicError(double Value);
  void ShowDifferentialError(double Value);
  void Reset(int32_t AMode);
  void btnPauseClick();
  void CheckBoxClick(QCheckBox* Box);

 private:
  void Show(int32_t Number, double Value);
};

// The check states the last table left, for the next one (all clear at
// program start; not kept on disk).
extern std::array<bool, 8> RememberedProcessChecks;
// The current process table; null while none exists.
extern TProcessInfoTable* ProcessInfoTable;

// Feeds the process table from runs and replays: a full interactive run
// creates it when none exists and resets it in mode 0, a replay in mode 1;
// every output point shows the quantities and sets the gauge. No table in
// batch runs, in the force test or in multi-variant calculations.
// Installed once; Remove takes it away again.
void InstallProcessTableFeed();
void RemoveProcessTableFeed();

// The progress form of an animation export: a line of text and a bar.
class TProcessForm : public QWidget {
 public:
  explicit TProcessForm(QWidget* Owner = nullptr);
  QLabel* ProcessText = nullptr;
  QProgressBar* ProgressBar = nullptr;
};

// The one-line message window of the model libraries (services 68 and 69).
class TProcessMessageForm : public QWidget {
 public:
  TProcessMessageForm();
  QLabel* TextLabel = nullptr;
};
extern TProcessMessageForm* ProcessMessageForm;
// Creates the window on first use, shows it with Text and lets messages run
// once; Hide frees it.
void ShowProgressText(const std::string& Text);
void HideProgressText();
