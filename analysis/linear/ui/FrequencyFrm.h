// The frequencies window of the linear analysis: the undamped
// eigenfrequencies of the linearised model in hertz, or the roots of its
// characteristic equation (optionally as damped frequency and damping
// ratio); the animation of a mode shape in the animation windows; the table
// to a text file or the clipboard. The linear analysis window owns it and
// moves its data panel onto its frequencies page.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/MatrCalc.h"

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QSlider;
class QTableWidget;
class TRadioGroup;

class TFrequencyFrm : public QWidget {
 public:
  explicit TFrequencyFrm(QWidget* OwnerWindow = nullptr);
  ~TFrequencyFrm() override;

  QWidget* DataPanel = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QSlider* AmplitudeTrack = nullptr;
  QSlider* SpeedTrack = nullptr;
  QPushButton* StartButton = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;
  TRadioGroup* rgOption = nullptr;
  QTableWidget* FreqGrid = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* N1 = nullptr;
  QAction* miCopyToClipboard = nullptr;
  QAction* miDampingRatio = nullptr;

  // 0 undamped frequencies, 1 roots.
  int32_t Mode = 0;
  int32_t N = 0;
  MatrCalcVector Re = nullptr, Im = nullptr;
  MatrCalcMatrix Modes = nullptr;
  MatrCalcMatrix A = nullptr;
  // Grid row r (from 1) shows eigenvalue RowOrder[r - 1] + 1.
  std::vector<int32_t> RowOrder;
  bool Animating = false;
  bool Idle = true;
  bool CloseRequested = false;
  bool OptionPending = false;
  bool DampingRatioView = false;
  bool RootKindFrequency = false;  // RadioGroup1's choice, kept only
  QWidget* OwnerWindow = nullptr;
  // Closes the owner window (after an animation that saw a close request).
  std::function<void()> OnCloseOwner;
  // The number of open animation windows; the animation ends without one.
  std::function<size_t()> AnimationWindowCount;
  // Called on every animation frame once the mode is shown (t the phase).
  std::function<void(double t)> OnFrame;

  bool Compute();
  void FillGrid();
  void SetDampingRatioView(bool On);
  // The mode of the grid's selected row, from 1.
  int32_t SelectedMode() const;
  void AnimateMode(int32_t s);
  // False when the file could not be written (reported).
  bool WriteFrequencyFile(const std::filesystem::path& Path);
  // The clipboard text of the table.
  std::string ClipboardText() const;

  void rgOptionClick();
  void StartButtonClick();
  void FreqGridKeyDown(int Key);
  void PopupMenuPopup();
  void miDampingRatioClick();
  void btnSaveClick();
  void miCopyToClipboardClick();
  // False while the animation runs (the close is refused).
  bool FormClose();

 protected:
  void resizeEvent(QResizeEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  int FixedWidth = 0, MinHeight = 0;
  void FreeMatrices();
};

// Every recording animation window saves a frame whatever the model time;
// every recording is finished.
void SaveRecordingFrames();
void FinishRecordings();

// The fixed 23-character scientific notation of the frequency files: sign
// or blank, digit, point, 14 digits, "E", the exponent's sign and 4 digits.
std::string FrequencyNumber(double X);
