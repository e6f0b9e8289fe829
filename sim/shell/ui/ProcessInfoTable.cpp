/*
 * Shows the course of an integration run in a small window with eight optional values, a gauge and
 * a pause button. InstallProcessTableFeed registers a run observer: its start opens or reuses the
 * window and resets it, each output point sends new values, and pause and end bring the gauge up
 * to date. The window enters and clears itself in the global ProcessInfoTable, while Feed holds
 * the run's timing and energy reference. Ticks outlive the window in RememberedProcessChecks. A
 * separate message window serves the progress text hooks.
 */
#include "sim/shell/ui/ProcessInfoTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "platform/Messages.h"
#include "platform/ui/ChildWindows.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/ModelEnergy.h"
#include "sim/binding/RunObservers.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/PauseForm.h"

// Same order as Quantities. Reset reads the ticks from here and the table's destructor writes them
// back; at program start none is set.
std::array<bool, 8> RememberedProcessChecks{};
TProcessInfoTable* ProcessInfoTable = nullptr;
TProcessMessageForm* ProcessMessageForm = nullptr;

namespace {

constexpr int32_t TextIterations = 413;
constexpr int32_t TextIterationsHint = 414;

struct TQuantity {
  const char* Caption;
  const char* Hint;
};
// The order is fixed by use elsewhere: entry i belongs to Checks[i], to the box with tag i + 1 and
// to Show number i + 1. Code also addresses index 4 (order or iterations) and index 5 (energy
// error) directly.
const std::array<TQuantity, 8> Quantities = {{
    {"Модельн. время", "Время модели с момента старта процесса"},
    {"Реальн. время", "Реальное время с момента старта процесса"},
    {"Длительн. шага (с)", "Реальное время, затраченное\r\nна шаг интегрирования"},
    {"Шаг интегр. (с)", "Шаг метода интегрирования"},
    {"Порядок/итерации",
     "Порядок численного метода интегрирования (BDF, ABM)\r\nили число итераций на шаге "
     "интегрирования (Park)"},
    {"Ошибка в энерг.",
     "Относительная погрешность в энергии\r\n(только для консервативных систем)"},
    {"Алгебр. связи", "Абсолютная погрешность в выполнении\r\nалгебраических уравнений связей"},
    {"Дифф. связи", "Абсолютная погрешность в выполнении\r\nдифференциальных уравнений связей"},
}};

}  // namespace

// Registers itself in ProcessInfoTable and with dmSimulation, then moves into the main window's
// MDI area if there is one. Otherwise it stays a window of its own.
TProcessInfoTable::TProcessInfoTable(QWidget* Owner) : QWidget(Owner) {
  setObjectName("ProcessInfoTable");
  setWindowTitle(QString::fromUtf8("Параметры процесса"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* Grid = new QGridLayout;
  Grid->setContentsMargins(6, 6, 6, 3);
  Grid->setHorizontalSpacing(8);
  Grid->setVerticalSpacing(2);
  for (int32_t i = 0; i < 8; ++i) {
    auto* C = new QCheckBox(QString::fromUtf8(Quantities[size_t(i)].Caption), this);
    C->setObjectName(QString("CheckBox%1").arg(i + 1));
    // CheckBoxClick turns this 1-based tag back into an index of Checks.
    C->setProperty("Tag", i + 1);
    C->setToolTip(QString::fromUtf8(Quantities[size_t(i)].Hint));
    // clicked fires for user actions but not for setChecked, so Reset can set the boxes without
    // passing through CheckBoxClick.
    connect(C, &QCheckBox::clicked, this, [this, C] { CheckBoxClick(C); });
    auto* L = new QLabel("-", this);
    L->setObjectName(QString("Label%1").arg(i + 1));
    L->setMinimumWidth(80);
    L->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    L->setFrameShape(QFrame::StyledPanel);
    Grid->addWidget(C, i, 0);
    Grid->addWidget(L, i, 1);
    CheckBoxes[size_t(i)] = C;
    Labels[size_t(i)] = L;
  }
  btnPause = new QToolButton(this);
  btnPause->setObjectName("btnPause");
  btnPause->setText("||");
  btnPause->setToolTip(QString::fromUtf8("Перейти в режим паузы"));
  connect(btnPause, &QToolButton::clicked, this, [this] { btnPauseClick(); });
  Label9 = new QLabel(QString::fromUtf8("Остановить счет"), this);
  Grid->addWidget(Label9, 8, 0);
  Grid->addWidget(btnPause, 8, 1, Qt::AlignRight);
  // FormCreate: the gauge below the pause button, across the table.
  Gauge = new QProgressBar(this);
  Gauge->setObjectName("Gauge");
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setFixedHeight(20);
  QPalette P = Gauge->palette();
  P.setColor(QPalette::Highlight, Qt::blue);
  Gauge->setPalette(P);
  auto* Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 3);
  Box->addLayout(Grid);
  Box->addWidget(Gauge);
  Gauge->show();
  Checks.fill(false);
  ProcessInfoTable = this;
  if (dmSimulation) dmSimulation->RegisterWindow(this);
  adjustSize();
  if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(this);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
    Sub->adjustSize();
    const QSize Area = SimulationForm->MdiArea->size();
    // Places the window at the lower right with a margin of 10 pixels: a 200 by 250 window in an
    // 800 by 600 area goes to 590, 340. In an area that is too small the position stops at 0, so
    // the top left corner stays visible.
    Sub->move(std::max(0, Area.width() - Sub->width() - 10),
              std::max(0, Area.height() - Sub->height() - 10));
  }
}

TProcessInfoTable::~TProcessInfoTable() {
  // Another table may have taken over the global since, and its entry must then stay.
  if (ProcessInfoTable == this) ProcessInfoTable = nullptr;
  if (dmSimulation) dmSimulation->UnregisterWindow(this);
  // A replay leaves the states of boxes 3 to 8 as the last run had them.
  const size_t n = Mode == 1 ? 2 : Mode == 0 ? 8 : 0;
  // Mode 0 saves all eight ticks, mode 1 the first two, and another mode none.
  for (size_t i = 0; i < n; ++i) RememberedProcessChecks[i] = Checks[i];
  // Deleting the frame directly would destroy the parent from inside its child's destructor;
  // deleteLater leaves it to the event loop.
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget())) Sub->deleteLater();
}

// Number runs from 1 to 8 and is not checked. A value whose box is not ticked is replaced by a
// dash, so a box unticked during the run blanks its label at the next output point.
void TProcessInfoTable::Show(int32_t Number, double Value) {
  QLabel* L = Labels[size_t(Number - 1)];
  if (CheckBoxes[size_t(Number - 1)]->isChecked())
    L->setText(QString::fromStdString(FormatGeneral(Value, 5)));
  else
    L->setText("-");
}

void TProcessInfoTable::ShowModelTime(double Value) { Show(1, Value); }
void TProcessInfoTable::ShowRealTime(double Value) { Show(2, Value); }
void TProcessInfoTable::ShowStepDuration(double Value) { Show(3, Value); }
void TProcessInfoTable::ShowStepSize(double Value) { Show(4, Value); }
void TProcessInfoTable::ShowOrderIterations(int32_t Value) { Show(5, Value); }
void TProcessInfoTable::ShowEnergyError(double Value) { Show(6, Value); }
void TProcessInfoTable::ShowAlgebraicError(double Value) { Show(7, Value); }
void TProcessInfoTable::ShowDifferentialError(double Value) { Show(8, Value); }

// FeedStart passes 0 for a run and 1 for a replay. Ticks come from RememberedProcessChecks, and a
// pause request left from before is dropped.
void TProcessInfoTable::Reset(int32_t AMode) {
  Mode = AMode;
  Gauge->setValue(0);
  RunState.Pause = false;
  for (QLabel* L : Labels) L->setText("-");
  if (Mode == 0) {
    Checks = RememberedProcessChecks;
    const int32_t M = IntegrationSettings.Method;
    if (M == MethodPark || M == MethodGearNonLinear) {
      CheckBoxes[4]->setText(QString::fromStdString(LoadString(TextIterations)));
      CheckBoxes[4]->setToolTip(QString::fromStdString(LoadString(TextIterationsHint)));
    }
    for (size_t i = 0; i < 8; ++i) {
      CheckBoxes[i]->setEnabled(true);
      CheckBoxes[i]->setChecked(Checks[i]);
    }
  } else if (Mode == 1) {
    Checks[0] = RememberedProcessChecks[0];
    Checks[1] = RememberedProcessChecks[1];
    for (size_t i = 0; i < 8; ++i) {
      // A replay supplies only the model time and the real time, so the other six boxes cannot be
      // clicked.
      CheckBoxes[i]->setEnabled(i < 2);
      CheckBoxes[i]->setChecked(Checks[i]);
    }
  }
}

void TProcessInfoTable::btnPauseClick() {
  // While the run is paused the button shows its pause window.
  if (PauseForm != nullptr) {
    BringWindowToFront(PauseForm);
    return;
  }
  // This only raises the request; the pause itself is left to whoever reads the flag.
  RunState.Pause = true;
}

void TProcessInfoTable::CheckBoxClick(QCheckBox* Box) {
  const int32_t Tag = Box->property("Tag").toInt();
  // A box without the property gives tag 0, which the range test ignores.
  if (Tag >= 1 && Tag <= 8) Checks[size_t(Tag - 1)] = Box->isChecked();
}

namespace {

// What the feed keeps of the run under way.
struct TFeed {
  // Zero means that no observer is installed; InstallProcessTableFeed and RemoveProcessTableFeed
  // both test for it.
  int32_t Observer = 0;
  bool Active = false;
  bool Replay = false;
  std::chrono::steady_clock::time_point Start, LastOutput;
  int64_t LastSteps = 0;
  // Kept apart from Energy0 because zero is a possible energy and cannot mark a missing reference.
  bool HaveEnergy = false;
  double Energy0 = 0;
  // The gauge draws itself at once (not at the next paint) whenever its
  // percentage changes: its share is shown at most every 50 ms, at once
  // when it is complete or hidden, and when the run pauses or ends.
  TPacer GaugePacer{std::chrono::milliseconds(50)};
  double Progress = 0;
  bool ProgressShown = true;
};
TFeed Feed;

void ShowProgress(TProcessInfoTable& T, double P) {
  T.Gauge->setVisible(P >= 0);
  if (P >= 0) T.Gauge->setValue(std::clamp(int(std::lround(P * 100)), 0, 100));
  Feed.ProgressShown = true;
}

// The share of the last output point, if the gauge does not show it yet.
void ShowPendingProgress() {
  if (Feed.Active && ProcessInfoTable != nullptr && !Feed.ProgressShown)
    ShowProgress(*ProcessInfoTable, Feed.Progress);
}

// Batch runs and modes other than RunModeFull leave Active false, which makes FeedOutput return at
// once. The result is true on every path.
bool FeedStart(int32_t Mode, bool Replay) {
  Feed.Active = false;
  if (BatchMode != 0 || Mode != RunModeFull) return true;
  if (ProcessInfoTable == nullptr) {
    // The constructor sets ProcessInfoTable, so the Reset call below works on the new window.
    auto* T = new TProcessInfoTable;
    T->show();
  }
  ProcessInfoTable->Reset(Replay ? 1 : 0);
  Feed.Active = true;
  Feed.Replay = Replay;
  // Both times start equal, so the first step duration is measured from the start of the run.
  Feed.Start = Feed.LastOutput = std::chrono::steady_clock::now();
  Feed.LastSteps = 0;
  Feed.HaveEnergy = false;
  Feed.GaugePacer = TPacer(std::chrono::milliseconds(50));
  Feed.ProgressShown = true;
  return true;
}

void FeedOutput(double t) {
  TProcessInfoTable* T = ProcessInfoTable;
  // The user may close the table during a run; the remaining output points are then skipped.
  if (!Feed.Active || T == nullptr) return;
  const auto Now = std::chrono::steady_clock::now();
  T->ShowModelTime(t);
  T->ShowRealTime(std::chrono::duration<double>(Now - Feed.Start).count());
  if (!Feed.Replay) {
    // Rejected steps count as well, since they also took real time.
    const int64_t Steps = RunState.AcceptedSteps + RunState.RejectedSteps;
    const int64_t Done = Steps - Feed.LastSteps;
    // This is the mean over the steps since the last output: 0.2 s for 35 accepted and 5 rejected
    // steps gives 0.005 s. With no new step it shows 0 instead of dividing by zero.
    T->ShowStepDuration(Done > 0 ? std::chrono::duration<double>(Now - Feed.LastOutput).count() /
                                       double(Done)
                                 : 0.0);
    Feed.LastSteps = Steps;
    T->ShowStepSize(RunState.StepTaken);
    T->ShowOrderIterations(RunState.Order);
    // The energy is computed only while its box is ticked. The reference is taken at the first
    // such output, so ticking the box late measures the error from that point, not from the start.
    if (T->Checks[5]) {
      const double E = ComputeEnergy();
      if (!Feed.HaveEnergy) {
        Feed.Energy0 = E;
        Feed.HaveEnergy = true;
      }
      // Dividing by the absolute value keeps the sign of the change: from -50 to -49 gives 0.02. A
      // zero reference shows 0.
      T->ShowEnergyError(Feed.Energy0 != 0 ? (E - Feed.Energy0) / std::fabs(Feed.Energy0) : 0.0);
    } else {
      T->ShowEnergyError(0);
    }
    T->ShowAlgebraicError(RunState.AlgebraicError);
    T->ShowDifferentialError(RunState.DifferentialError);
  }
  // Must follow the step duration, which still needs the previous output time.
  Feed.LastOutput = Now;
  // A replay goes by the end time; a run publishes its share (finish
  // conditions without a measure hide the bar).
  const double End = IntegrationSettings.EndTime;
  // In a replay, time 2.5 of 10 gives 0.25; an end time of zero or less gives -1 and hides the
  // gauge.
  const double P = Feed.Replay ? (End > 0 ? t / End : -1) : RunState.Progress;
  Feed.Progress = P;
  Feed.ProgressShown = false;
  // A share held back here stays marked as not shown, so that a pause or the end of the run can
  // still display it.
  if (P < 0 || P >= 1 || Feed.GaugePacer.Due()) ShowProgress(*T, P);
}

}  // namespace

void InstallProcessTableFeed() {
  // A second call does nothing, so the observer is not registered twice.
  if (Feed.Observer != 0) return;
  TRunObserver O;
  O.Start = FeedStart;
  O.Output = FeedOutput;
  O.End = [](int32_t) {
    // Has to come before Active is cleared, as ShowPendingProgress does nothing for an inactive
    // feed.
    ShowPendingProgress();
    Feed.Active = false;
    return 0;
  };
  O.Pause = [](bool Paused) {
    if (Paused) ShowPendingProgress();
  };
  // The table's energy is the model's state; its times and steps are not.
  O.ReadsOutput = [] {
    // Evaluated anew on each call, so the answer follows the energy box during the run.
    return Feed.Active && ProcessInfoTable != nullptr && ProcessInfoTable->Checks[5];
  };
  Feed.Observer = AddRunObserver(std::move(O));
  ServiceHooks.ShowProgressText = ShowProgressText;
  ServiceHooks.HideProgressText = HideProgressText;
}

void RemoveProcessTableFeed() {
  if (Feed.Observer == 0) return;
  RemoveRunObserver(Feed.Observer);
  // The reset also puts Observer back to 0, so it must follow the removal that needs the number.
  // After it the feed can be installed again.
  Feed = TFeed();
  ServiceHooks.ShowProgressText = nullptr;
  ServiceHooks.HideProgressText = nullptr;
}

TProcessForm::TProcessForm(QWidget* Owner) : QWidget(Owner, Qt::Dialog) {
  setWindowTitle(QString::fromUtf8("Процесс"));
  ProcessText = new QLabel(this);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  auto* Box = new QVBoxLayout(this);
  Box->addWidget(ProcessText);
  Box->addWidget(ProgressBar);
  resize(320, 70);
}

// The window has no parent that would delete it; HideProgressText does so.
TProcessMessageForm::TProcessMessageForm() : QWidget(nullptr, Qt::Dialog) {
  setWindowTitle(QString::fromUtf8("Процесс..."));
  TextLabel = new QLabel(this);
  auto* Box = new QVBoxLayout(this);
  Box->addWidget(TextLabel);
  resize(320, 50);
}

void ShowProgressText(const std::string& Text) {
  if (ProcessMessageForm == nullptr) {
    ProcessMessageForm = new TProcessMessageForm;
    ProcessMessageForm->show();
  }
  ProcessMessageForm->TextLabel->setText(QString::fromStdString(Text));
  // Lets the new text be painted while the caller is still busy. Other pending events, user input
  // among them, are handled here too, so callers must expect their handlers to run inside this
  // call.
  QApplication::processEvents();
}

void HideProgressText() {
  // Deleting null does nothing, so hiding without a shown text is allowed. Clearing the pointer
  // makes the next ShowProgressText create a new window.
  delete ProcessMessageForm;
  ProcessMessageForm = nullptr;
}
