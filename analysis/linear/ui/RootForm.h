// The root-locus page of the linear analysis: the identifier chosen in the
// parameter-range frame is varied over its range, and either chosen
// undamped eigenfrequencies are drawn against it or the path of every root
// of the characteristic equation in the complex plane; a marker then moves
// along the root locus, automatically or step by step.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/MatrCalc.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class TCustomGraphVar;
class TParLimitsFrm;
class TRadioGroup;
class TVXDragDropGraphs;

// Parses a list of integers ("1, 3-5", "4-2", "2..-1", "1,2,") into Values
// (at most Max): Err 0 success, 1 a syntax error, 2 more than Max values, 3
// Max <= 0. S loses what was read.
void ParseIntegerList(std::string& S, std::vector<int32_t>& Values, int32_t Max, int32_t& Err,
                      int32_t& Count);

// The 16 colours of the curves of the linear analysis by position: 1 black,
// 2 blue, 3 fuchsia, ...
extern const std::array<int32_t, 16> LinearGraphColors;

class TRootForm : public QWidget {
 public:
  explicit TRootForm(QWidget* Parent = nullptr);
  ~TRootForm() override;

  TRadioGroup* rgRootType = nullptr;
  TRadioGroup* rgDrawType = nullptr;
  QWidget* rgRootAnimation = nullptr;
  QSpinBox* seManualStep = nullptr;
  QSlider* TrackBar = nullptr;
  QPushButton* btnAuto = nullptr;
  QPushButton* btnStepWise = nullptr;
  QWidget* PanelForParam = nullptr;
  QWidget* PanelFreq = nullptr;
  QLabel* lbListOfFreq = nullptr;
  QProgressBar* RootProgressBar = nullptr;
  QLineEdit* edListOfFreq = nullptr;
  QPushButton* btnRootRun = nullptr;
  // The page's controls (moved onto the owner's page).
  QWidget* ControlPanel = nullptr;

  int32_t n = 0;
  std::vector<int32_t> Numbers;
  std::string ListText;
  int32_t DrawType = 0;
  MatrCalcMatrix ReTable = nullptr, ImTable = nullptr;
  // Rows of the tables that hold results.
  int32_t RowsDone = 0;
  QPointer<TVXDragDropGraphs> GraphWindow;
  QObject* GraphWindowObject = nullptr;  // the graph window, for its destroyed signal
  TCustomGraphVar* Marker = nullptr;
  int32_t StepPosition = 1;
  int32_t DelayFactor = 10;
  bool Animating = false;
  TParLimitsFrm* Frame = nullptr;
  // The owner's busy flag and close request.
  bool* OwnerBusy = nullptr;
  bool* OwnerCloseRequested = nullptr;
  std::function<void()> OnCloseOwner;
  // Called after every computed step of a run (Step from 1).
  std::function<void(int32_t Step)> OnStep;

  bool Prepare();
  void rgRootTypeClick();
  void rgDrawTypeClick();
  void TrackBarChange();
  void btnRootRunClick();
  void RunFrequencyLocus();
  bool RunRootLocus();
  // The identifier value of table row i (from 1).
  double ParamOfRow(int32_t i) const;
  void PrepareGraphWindow(const std::string& Caption);
  void CreateMarker();
  void SetMarker(TCustomGraphVar* M);
  void AnimateMarker(int32_t& Index, int32_t Stride, bool Single, TCustomGraphVar* M);
  void btnAutoClick();
  void btnStepWiseClick();
  void GraphWindowClose();
  bool FormClose();

 private:
  // A key or the owner's close request: asks whether to stop; true to stop.
  bool StopRequested();
  int32_t Points = 0;
  double Left = 0, Step = 0;
};
