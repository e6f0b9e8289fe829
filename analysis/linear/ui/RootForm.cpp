/*
 * Runs a parameter study in a fixed sequence: btnRootRunClick checks the input, takes range and
 * point count from the parameter frame, and hands over to RunFrequencyLocus or RunRootLocus.
 * Either run sets the identifier point by point, fills one table row per point, counts finished
 * rows in RowsDone, draws them through PrepareGraphWindow and puts the identifier's old value
 * back. The marker methods later replay the root tables row by row. Runs and animation pump
 * messages from inside their loops, so button clicks and window closing can arrive midway; the
 * shared members GraphWindow, Marker and Animating are therefore tested again after such calls.
 */
#include "analysis/linear/ui/RootForm.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "analysis/linear/ui/ParLimitsFrm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Eigenproblem.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ui/RadioGroup.h"

// White is left out: a white curve would not show on the plot.
const std::array<int32_t, 16> LinearGraphColors = {
    RGBColor(128, 128, 128), RGBColor(0, 0, 0),       RGBColor(0, 0, 255),   RGBColor(255, 0, 255),
    RGBColor(255, 0, 0),     RGBColor(0, 128, 0),     RGBColor(0, 0, 128),   RGBColor(128, 0, 128),
    RGBColor(0, 128, 128),   RGBColor(128, 0, 0),     RGBColor(128, 128, 0), RGBColor(0, 255, 0),
    RGBColor(0, 255, 255),   RGBColor(192, 192, 192), RGBColor(255, 255, 0), RGBColor(0, 0, 0)};

namespace {

void TrimLeadingBlanks(std::string& S) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  S.erase(0, i);
}

// One number of a list: optional "-", optional "+", decimal digits up to
// 32767; the number and the blanks after it are removed from S.
bool ParseListInteger(std::string& S, int32_t& Value) {
  TrimLeadingBlanks(S);
  size_t i = 0;
  bool Negative = false;
  if (i < S.size() && S[i] == '-') {
    Negative = true;
    ++i;
  }
  // A plus sign is accepted, but not after a minus, so "-+3" is refused.
  if (i < S.size() && S[i] == '+') {
    if (Negative) return false;
    ++i;
  }
  int32_t V = 0;
  size_t Digits = 0;
  while (i < S.size() && S[i] >= '0' && S[i] <= '9') {
    // The test comes before V is replaced, so V stays within 32767 and Next cannot overflow. For
    // "40000" the digits 4000 are taken and "0" stays in S, which the caller then rejects as a bad
    // separator.
    const int32_t Next = V * 10 + (S[i] - '0');
    if (Next > 32767) break;
    V = Next;
    ++i;
    ++Digits;
  }
  // Without a digit the call fails with Value untouched and S shortened by its leading blanks at
  // most; the caller relies on that to tell an empty rest from a wrong character.
  if (Digits == 0) return false;
  S.erase(0, i);
  TrimLeadingBlanks(S);
  Value = Negative ? -V : V;
  return true;
}

// Peeks without removing the key, so it keeps reporting true until the buffer is flushed or read
// elsewhere.
bool KeyWaitingRootForm() {
  const auto K = TKeyBuffer::Instance().PeekKey();
  return K && K->Kind == TInputKind::KeyDown;
}

// Inside the main window the widget becomes a sub-window that is deleted on closing, and the graph
// window with it; without a main window it is shown on its own.
void ShowInMainWindow(QWidget* W) {
  if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(W);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
    Sub->resize(560, 380);
  }
  W->show();
}

}  // namespace

// Reads a number, then a separator, in turn. A range is stored as its first number plus an open
// flag, and the next number fills in the rest: "1, 3-5" appends 1, then 3, then 4 and 5. On an
// error Values keeps what was appended so far, so callers must look at Err first.
void ParseIntegerList(std::string& S, std::vector<int32_t>& Values, int32_t Max, int32_t& Err,
                      int32_t& Count) {
  Values.clear();
  Count = 0;
  if (Max <= 0) {
    Err = 3;
    return;
  }
  Err = 0;
  TrimLeadingBlanks(S);
  if (S.empty()) {
    Err = 1;
    return;
  }
  auto Append = [&](int32_t V) {
    if (Count >= Max) {
      Err = 2;
      return false;
    }
    Values.push_back(V);
    ++Count;
    return true;
  };
  bool RangeOpen = false;
  int32_t Previous = 0;
  for (;;) {
    int32_t V = 0;
    if (!ParseListInteger(S, V)) {
      if (S.empty() && !RangeOpen) return;  // a trailing comma
      Err = 1;
      return;
    }
    const bool WasRange = RangeOpen;
    if (RangeOpen) {
      // Counting starts one step past Previous, which is already in the list. "4-2" has appended 4
      // and now adds 3 and 2; "3-3" adds nothing more.
      const int32_t d = V > Previous ? 1 : -1;
      for (int32_t x = Previous; x != V;) {
        x += d;
        if (!Append(x)) return;
      }
      RangeOpen = false;
    } else if (!Append(V)) {
      return;
    }
    Previous = V;
    if (S.empty()) return;
    // WasRange stops a range from being continued, so "1-3-5" is a syntax error. A negative start
    // cannot use the dash either: "-3-1" fails, while "-3..-1" gives -3, -2, -1.
    if (S[0] == ',') {
      S.erase(0, 1);
    } else if (S[0] == '-' && !WasRange && V >= 0) {
      S.erase(0, 1);
      RangeOpen = true;
    } else if (S.size() >= 2 && S[0] == '.' && S[1] == '.' && !WasRange) {
      S.erase(0, 2);
      RangeOpen = true;
    } else {
      Err = 1;
      return;
    }
  }
}

// Builds the controls on ControlPanel, which can be moved to another page as one piece. The
// animation buttons start disabled because they need the tables of a finished root run.
TRootForm::TRootForm(QWidget* Parent) : QWidget(Parent) {
  ControlPanel = new QWidget(this);
  auto* V = new QVBoxLayout(ControlPanel);
  auto* Top = new QHBoxLayout;
  rgRootType = new TRadioGroup(U("Тип расчета"), {U("Частоты"), U("Корни")}, ControlPanel);
  rgRootType->SetItemIndex(0);
  rgDrawType = new TRadioGroup(
      U("Отображение..."),
      {U("В предыдущем окне с удалением"), U("В предыдущем окне без удаления"), U("В новом окне")},
      ControlPanel);
  rgDrawType->SetItemIndex(0);
  Top->addWidget(rgRootType);
  Top->addWidget(rgDrawType);
  V->addLayout(Top);

  rgRootAnimation = new QGroupBox(U("Анимация корневого годографа"), ControlPanel);
  auto* A = new QHBoxLayout(rgRootAnimation);
  A->addWidget(new QLabel(U("через"), rgRootAnimation));
  seManualStep = new QSpinBox(rgRootAnimation);
  seManualStep->setRange(1, 100000);
  seManualStep->setValue(1);
  seManualStep->setToolTip(
      U("Число точек, через которое перемещается маркер при \r\nпошаговом перемещении курсора"));
  A->addWidget(seManualStep);
  A->addWidget(new QLabel(U("значений."), rgRootAnimation));
  TrackBar = new QSlider(Qt::Horizontal, rgRootAnimation);
  TrackBar->setRange(1, 10);
  TrackBar->setValue(1);
  TrackBar->setToolTip(U("Темп перемещения маркера по корневому годографу"));
  A->addWidget(TrackBar);
  btnAuto = new QPushButton(U("Авто"), rgRootAnimation);
  btnAuto->setToolTip(U("Старт процесса анимации корневого годографа"));
  btnStepWise = new QPushButton(U("Пошагово"), rgRootAnimation);
  btnStepWise->setToolTip(U("Пошаговое перемещения маркера \r\nпо корневому годографу"));
  A->addWidget(btnAuto);
  A->addWidget(btnStepWise);
  btnAuto->setEnabled(false);
  btnStepWise->setEnabled(false);
  rgRootAnimation->setVisible(false);
  V->addWidget(rgRootAnimation);

  PanelForParam = new QWidget(ControlPanel);
  V->addWidget(PanelForParam, 1);

  PanelFreq = new QWidget(ControlPanel);
  auto* F = new QGridLayout(PanelFreq);
  lbListOfFreq = new QLabel(U("Список частот"), PanelFreq);
  edListOfFreq = new QLineEdit("1", PanelFreq);
  edListOfFreq->setToolTip(
      U("Укажите списк частот (не более 15),\r\nдля которых произвести расчет в "
        "зависимости\r\nот выбранного параметра"));
  RootProgressBar = new QProgressBar(PanelFreq);
  RootProgressBar->setRange(0, 100);
  RootProgressBar->setValue(0);
  btnRootRun = new QPushButton(U("Выполнить расчет"), PanelFreq);
  F->addWidget(lbListOfFreq, 0, 0);
  F->addWidget(edListOfFreq, 0, 1);
  F->addWidget(RootProgressBar, 1, 0, 1, 2);
  F->addWidget(btnRootRun, 2, 0, 1, 2);
  V->addWidget(PanelFreq);
  auto* Own = new QVBoxLayout(this);
  Own->addWidget(ControlPanel);

  // The handlers are attached after the initial values are set, so building the page triggers none
  // of them. The slider's start value 1 agrees with the initial DelayFactor of 10.
  rgRootType->OnClick = [this] { rgRootTypeClick(); };
  rgDrawType->OnClick = [this] { rgDrawTypeClick(); };
  connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  connect(btnRootRun, &QPushButton::clicked, this, [this] { btnRootRunClick(); });
  connect(btnAuto, &QPushButton::clicked, this, [this] { btnAutoClick(); });
  connect(btnStepWise, &QPushButton::clicked, this, [this] { btnStepWiseClick(); });
}

TRootForm::~TRootForm() { FormClose(); }

// Clearing Animating makes a running AnimateMarker loop end at its next test; then the result
// tables are freed.
bool TRootForm::FormClose() {
  Animating = false;
  if (ReTable) DeleteMatrix(ReTable);
  if (ImTable) DeleteMatrix(ImTable);
  return true;
}

// Takes the number of independent coordinates as n, the highest frequency number a run accepts. If
// the equilibrium fails, n keeps its earlier value; at the initial 0 every frequency number is
// refused later. The result is true in both cases.
bool TRootForm::Prepare() {
  AnalysisMode = 3;
  if (CalcEquilibrium(1, true, false, false, nullptr, true, true)) {
    n = int32_t(IndependentCoordinateList.size());
    lbListOfFreq->setText(Q(FormatText(LoadString(88), {std::to_string(n)})));
  }
  AnalysisMode = 0;
  StepPosition = 1;
  MainObject.ResetSubsystems(false);
  return true;
}

void TRootForm::rgRootTypeClick() {
  const bool Roots = rgRootType->ItemIndex() == 1;
  rgRootAnimation->setVisible(Roots);
  edListOfFreq->setVisible(!Roots);
  lbListOfFreq->setVisible(!Roots);
  btnAuto->setEnabled(false);
  btnStepWise->setEnabled(false);
  // The window is let go, not closed: it stays open with its curves, and the next run opens
  // another one even in the modes that reuse a window. This keeps frequencies and roots from
  // sharing axes.
  GraphWindow = nullptr;
  Marker = nullptr;
}

void TRootForm::rgDrawTypeClick() { DrawType = rgDrawType->ItemIndex(); }

// Turns the slider round so that right means faster: on the scale of 1 to 10, position 10 gives
// factor 1, a 10 ms pause, and position 1 gives factor 10, a 100 ms pause.
void TRootForm::TrackBarChange() { DelayFactor = TrackBar->maximum() - TrackBar->value() + 1; }

// Row 1 is the left limit and row Points the right one: from 0 to 10 with 11 points Step is 1 and
// row 11 gives 10.
double TRootForm::ParamOfRow(int32_t i) const { return Left + Step * (i - 1); }

bool TRootForm::StopRequested() {
  const bool Close = OwnerCloseRequested != nullptr && *OwnerCloseRequested;
  if (!KeyWaitingRootForm() && !Close) return false;
  // The key is taken out before the question is asked; otherwise the same key would raise the
  // question again at the next point.
  TKeyBuffer::Instance().FlushKeys();
  if (ShowMessageBox(LoadString(816), mtConfirmation, {mbYes, mbNo}) == mrYes) return true;
  // Answering no also withdraws the owner's close request. After a yes it stays set, and
  // btnRootRunClick closes the owner at the end of the run.
  if (OwnerCloseRequested != nullptr) *OwnerCloseRequested = false;
  return false;
}

void TRootForm::btnRootRunClick() {
  TIdentifier* Id = Frame != nullptr ? Frame->Identifier : nullptr;
  if (Id == nullptr) {
    ShowMessageBox(LoadString(87), mtError, {mbOK});
    return;
  }
  // The marker of the last run is removed while GraphWindow still points to the window that holds
  // it; the next lines may let that window go.
  SetMarker(nullptr);
  StepPosition = 1;
  if (DrawType == 2) GraphWindow = nullptr;
  const bool Roots = rgRootType->ItemIndex() == 1;
  if (Roots) {
    AnalysisMode = 2;
  } else {
    AnalysisMode = 1;
    ListText = edListOfFreq->text().toStdString();
    std::string S = ListText;
    std::vector<int32_t> Values;
    int32_t Err = 0, Count = 0;
    // The limit of 15 applies to the list as typed, before duplicates are removed, so sixteen
    // entries are refused even if some are equal.
    ParseIntegerList(S, Values, 15, Err, Count);
    bool Bad = Err != 0;
    if (Err == 2)
      ShowMessageBox(FormatText(LoadString(82), {"15"}), mtError, {mbOK});
    else if (Err != 0)
      ShowMessageBox(LoadString(81), mtError, {mbOK});
    // Duplicates are dropped and the first order is kept: "3,1-3" becomes 3, 1, 2. Numbers must
    // lie in 1 to n, as they later pick a place in the sorted frequencies.
    std::vector<int32_t> Unique;
    for (int32_t v : Values) {
      if (Bad) break;
      if (v < 1 || v > n) {
        ShowMessageBox(LoadString(81), mtError, {mbOK});
        Bad = true;
        break;
      }
      if (std::find(Unique.begin(), Unique.end(), v) == Unique.end()) Unique.push_back(v);
    }
    // Every early return from here on has to set AnalysisMode back to 0, since it was set before
    // the input was checked.
    if (Bad) {
      AnalysisMode = 0;
      return;
    }
    Numbers = Unique;
  }
  Frame->GetProcessDataExit();
  // Two points are the least that work, because Step divides by Points - 1.
  if (Frame->N < 2) Frame->SetPointCount(2);
  if (std::fabs(Frame->Left - Frame->Right) < 1e-15) {
    ShowMessageBox(LoadString(83), mtError, {mbOK});
    AnalysisMode = 0;
    return;
  }
  Points = Frame->N;
  Left = Frame->Left;
  Step = (Frame->Right - Frame->Left) / (Points - 1);
  if (OwnerBusy) *OwnerBusy = true;
  if (Roots) {
    const bool Ok = RunRootLocus();
    btnAuto->setEnabled(Ok);
    btnStepWise->setEnabled(Ok);
  } else {
    RunFrequencyLocus();
  }
  RootProgressBar->setValue(0);
  if (OwnerBusy) *OwnerBusy = false;
  AnalysisMode = 0;
  // Closing is put off until the run has cleaned up and the busy flag is down. It is the last
  // statement, so nothing here uses the page after the owner has closed.
  if (OwnerCloseRequested && *OwnerCloseRequested && OnCloseOwner) OnCloseOwner();
}

// Computes all points first and draws afterwards. A failed point discards the drawing, while a
// stop by the user still draws the rows finished so far.
void TRootForm::RunFrequencyLocus() {
  TIdentifier* Id = Frame->Identifier;
  const double a = Id->GetValue();
  const int32_t Count = int32_t(Numbers.size());
  LetMatrixBeThis(ReTable, Points, Count);
  DoZeroMatrix(ReTable);
  RowsDone = 0;
  bool Failed = false;
  for (int32_t i = 1; i <= Points; ++i) {
    // The linked identifiers must follow before the matrices are computed, or the point would mix
    // new and old values.
    Id->SetValue(ParamOfRow(i));
    Frame->ApplyToLinkedIdentifiers();
    AnalysisMode = 1;
    std::vector<double> Freq;
    if (!CalcLinearizedMatrices(1, Freq, nullptr, false)) {
      AnalysisMode = 0;
      Failed = true;
      break;
    }
    // Selection sort, ascending.
    for (size_t p = 0; p + 1 < Freq.size(); ++p) {
      // Sorting gives each frequency number the same meaning at every point, its rank from the
      // lowest. Where two frequencies cross, the curves therefore exchange branches: number 1
      // stays the lower one.
      size_t m = p;
      for (size_t q = p + 1; q < Freq.size(); ++q)
        if (Freq[q] < Freq[m]) m = q;
      std::swap(Freq[p], Freq[m]);
    }
    // Numbers count from 1 and table rows too, so both are shifted by one. If a point yields fewer
    // frequencies than the number asked for, 0 is stored.
    for (int32_t k = 0; k < Count; ++k)
      MatrixRows(ReTable)[i - 1][k] =
          size_t(Numbers[size_t(k)]) <= Freq.size() ? Freq[size_t(Numbers[size_t(k)] - 1)] : 0.0;
    // The row is counted before the stop question, so a stopped run keeps this point.
    RowsDone = i;
    if (OnStep) OnStep(i);
    const bool Stop = StopRequested();
    ProcessMessages();
    RootProgressBar->setValue(int(std::lround(i * 100.0 / Points)));
    AnalysisMode = 0;
    if (Stop) break;
  }
  if (!Failed) {
    const std::string Caption = FormatText(LoadString(85), {std::string(Id->Name)});
    PrepareGraphWindow(Caption);
    if (GraphWindow != nullptr) {
      GraphWindow->setWindowTitle(Q(Caption));
      GraphWindow->BeginUpdate();
      for (int32_t k = 0; k < Count; ++k) {
        auto* Var = new TCustomGraphVar;
        // With at most 15 curves the colour index runs from 1 to 15, so the grey entry 0 is not
        // used.
        Var->SetColor(LinearGraphColors[size_t((k + 1) % 16)]);
        Var->SetCaption(LoadString(86) + " : " + std::to_string(Numbers[size_t(k)]));
        // Dividing by 2 pi turns angular frequency into cycles per unit of time: 6.283 is drawn as
        // 1.
        for (int32_t i = 1; i <= RowsDone; ++i)
          Var->AddPoint(float(ParamOfRow(i)), float(MatrixRows(ReTable)[i - 1][k] / (2 * M_PI)));
        GraphWindow->AddVariable(Var, false);
      }
      GraphWindow->EndUpdate();
      GraphWindow->Refresh();
      GraphWindow->FullView();
    }
  }
  // The identifier gets its value back, also after a failure or a cancel.
  Id->SetValue(a);
  Frame->ApplyToLinkedIdentifiers();
}

// Solves the eigenproblem of the state matrix at each point and keeps real and imaginary parts in
// two tables of equal shape. The result tells the caller whether there are rows for the marker to
// follow.
bool TRootForm::RunRootLocus() {
  TIdentifier* Id = Frame->Identifier;
  const double a = Id->GetValue();
  MatrCalcMatrix A = nullptr;
  // Each return goes through Finish, which frees the matrix and restores the identifier with its
  // linked ones. A plain return would leave the model at the last tried value.
  auto Finish = [&](bool Result) {
    if (A) DeleteMatrix(A);
    Id->SetValue(a);
    Frame->ApplyToLinkedIdentifiers();
    return Result;
  };
  // This first build, at the identifier's current value, serves to learn the size m for the
  // tables; the loop builds the matrix anew for each point.
  if (!BuildStateMatrix(1, A)) return Finish(false);
  const int32_t m = MatrixRowCount(A);
  LetMatrixBeThis(ReTable, Points, m);
  LetMatrixBeThis(ImTable, Points, m);
  DoZeroMatrix(ReTable);
  DoZeroMatrix(ImTable);
  RowsDone = 0;
  std::vector<double> Re(static_cast<size_t>(m)), Im(static_cast<size_t>(m));
  for (int32_t i = 1; i <= Points; ++i) {
    // Asked before the identifier is changed, so RowsDone covers whole points. Stopping before the
    // first point leaves it at 0, and the animation stays disabled.
    if (StopRequested()) break;
    Id->SetValue(ParamOfRow(i));
    Frame->ApplyToLinkedIdentifiers();
    // A failure midway returns before anything is drawn, even if earlier rows are complete.
    if (!BuildStateMatrix(1, A)) return Finish(false);
    SolveEigenproblem(m, A, Re.data(), Im.data());
    for (int32_t j = 0; j < m; ++j) {
      MatrixRows(ReTable)[i - 1][j] = Re[size_t(j)];
      MatrixRows(ImTable)[i - 1][j] = Im[size_t(j)];
    }
    RowsDone = i;
    if (OnStep) OnStep(i);
    ProcessMessages();
    RootProgressBar->setValue(int(std::lround(i * 100.0 / Points)));
  }
  const std::string Caption = LoadString(89) + " " + std::string(Id->Name);
  PrepareGraphWindow(Caption);
  if (GraphWindow != nullptr) {
    GraphWindow->setWindowTitle(Q(Caption));
    GraphWindow->BeginUpdate();
    auto* Var = new TCustomGraphVar;
    Var->SetMarker(1);
    Var->SetColor(RGBColor(0, 0, 0));
    Var->SetCaption(LoadString(89));
    // All roots go into one variable, column after column: 4 roots over 10 rows give 40 points,
    // the first ten from column 0. The order within a row is the solver's.
    for (int32_t j = 0; j < m; ++j)
      for (int32_t k = 1; k <= RowsDone; ++k)
        Var->AddPoint(float(MatrixRows(ReTable)[k - 1][j]), float(MatrixRows(ImTable)[k - 1][j]));
    GraphWindow->AddVariable(Var, false);
    GraphWindow->EndUpdate();
    GraphWindow->Refresh();
    GraphWindow->FullView();
  }
  return Finish(RowsDone > 0);
}

void TRootForm::PrepareGraphWindow(const std::string& Caption) {
  if (GraphWindow != nullptr) {
    // Mode 0 empties the window and mode 1 leaves the old curves beside the new. Marker is
    // forgotten before the clearing, as it would point to a variable the window no longer holds.
    if (DrawType == 0) {
      Marker = nullptr;
      GraphWindow->Clear();
    }
    return;
  }
  auto* W = new TVXDragDropGraphs;
  W->setAttribute(Qt::WA_DeleteOnClose);
  W->setWindowTitle(Q(Caption));
  W->SetListAlign(1);
  W->resize(560, 380);
  W->ServiceWindow = true;
  // A widget says it is destroyed while its own classes are already gone:
  // it is known from here on by its object pointer only.
  QObject* const Key = W;
  // The comparison with GraphWindowObject keeps an older window, closed late, from disabling the
  // buttons that belong to a newer one.
  connect(W, &QObject::destroyed, this, [this, Key] {
    if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(static_cast<QWidget*>(Key));
    if (GraphWindowObject == nullptr || GraphWindowObject == Key) GraphWindowClose();
  });
  GraphWindow = W;
  GraphWindowObject = W;
  if (dmSimulation != nullptr) dmSimulation->RegisterWindow(W);
  ShowInMainWindow(W);
  W->SetListSize(60);
}

// Brings the page back to the state without a graph. Marker is forgotten and not deleted, as its
// window is gone; Animating false ends a loop that is still on the stack.
void TRootForm::GraphWindowClose() {
  Marker = nullptr;
  GraphWindow = nullptr;
  GraphWindowObject = nullptr;
  btnAuto->setEnabled(false);
  btnStepWise->setEnabled(false);
  btnAuto->setText(Q(LoadString(92)));
  Animating = false;
}

// Adds a variable with one point per root, all at the origin until AnimateMarker moves them.
void TRootForm::CreateMarker() {
  if (GraphWindow == nullptr || ReTable == nullptr) return;
  auto* M = new TCustomGraphVar;
  M->SetMarker(1);
  M->SetColor(LinearGraphColors[3]);
  M->SetCaption(FormatText(LoadString(90), {""}));
  for (int32_t j = 0; j < MatrixColCount(ReTable); ++j) M->AddPoint(0, 0);
  M->SetMarker(3);
  GraphWindow->AddVariable(M, false);
  ProcessMessages();
  // The user may have closed the window while messages were handled; M must not be touched then,
  // and Marker stays null.
  if (GraphWindow == nullptr) return;
  M->SetColor(RGBColor(255, 0, 0));
  Marker = M;
}

// Null removes the current marker from the graph. It is deleted only while the window still lists
// it, so a variable already dropped is not freed a second time. A marker passed in just replaces
// the pointer.
void TRootForm::SetMarker(TCustomGraphVar* M) {
  if (M == nullptr && Marker != nullptr && GraphWindow != nullptr) {
    // The window drops a variable that is destroyed.
    if (GraphWindow->IndexOfVariable(Marker) >= 0) delete Marker;
  }
  Marker = M;
}

// Moves the marker by copying one table row into its curve. Index is the caller's and keeps the
// last shown row, which lets step mode continue from click to click. The loop ends on a key, on
// Animating turning false, or after one step if Single is set.
void TRootForm::AnimateMarker(int32_t& Index, int32_t Stride, bool Single, TCustomGraphVar* M) {
  if (GraphWindow == nullptr || ReTable == nullptr || M == nullptr) return;
  const int32_t Rows = std::max(1, RowsDone);
  while (!KeyWaitingRootForm() && Animating) {
    ProcessMessages();
    Index += Stride;
    // Wraps past the last finished row: with 10 rows, 9 plus a stride of 3 is 12 and becomes row
    // 2.
    if (Index > Rows) Index = ((Index - 1) % Rows) + 1;
    // Message handling above may have closed the window or replaced the marker, so M is checked
    // before its arrays are used.
    if (GraphWindow == nullptr || Marker != M) return;
    TSingleArray& X = *M->Curve->XValues;
    TSingleArray& Y = *M->Curve->YValues;
    for (int32_t j = 0; j < MatrixColCount(ReTable) && size_t(j) < X.size(); ++j) {
      X[size_t(j)] = float(MatrixRows(ReTable)[Index - 1][j]);
      Y[size_t(j)] = float(ImTable ? MatrixRows(ImTable)[Index - 1][j] : 0.0);
    }
    if (KeyWaitingRootForm()) break;
    M->SetCaption(
        FormatText(LoadString(90), {QString::number(ParamOfRow(Index), 'g', 6).toStdString()}));
    GraphWindow->RefreshCaptions(true);
    GraphWindow->Refresh();
    ProcessMessages();
    if (Single || GraphWindow == nullptr) break;
    QThread::msleep(unsigned(10 * DelayFactor));
  }
}

// A second click arrives while the first call is still inside AnimateMarker. It just clears
// Animating and returns; the outer call then leaves its loop and removes the marker. The local
// Index leaves StepPosition alone.
void TRootForm::btnAutoClick() {
  if (Animating) {
    Animating = false;
    btnAuto->setText(Q(LoadString(92)));
    return;
  }
  Animating = true;
  btnAuto->setText(Q(LoadString(91)));
  SetMarker(nullptr);
  CreateMarker();
  int32_t Index = 1;
  AnimateMarker(Index, 1, false, Marker);
  if (GraphWindow != nullptr) SetMarker(nullptr);
  btnAuto->setText(Q(LoadString(92)));
  Animating = false;
}

// The marker stays on the plot between clicks, and StepPosition remembers its row: with a step of
// 5 the first click after a run shows row 6. Animating has to be true for the single pass, as the
// loop tests it.
void TRootForm::btnStepWiseClick() {
  Animating = true;
  if (Marker == nullptr) CreateMarker();
  const int32_t s = seManualStep->value();
  AnimateMarker(StepPosition, s, true, Marker);
  Animating = false;
}
