/*
 * Shows the pause window of a run and reports whether the user continued or interrupted.
 * RunPauseWindow creates a TPauseForm and blocks in a nested event loop; the form fills its pages
 * once in FormCreate, and its buttons, F9, Esc and the close box lead to closeEvent. There the
 * outcome in Interrupted goes to OnClosed, which ends the loop. FEnding tells closeEvent that a
 * button has already decided the outcome, and FClosed keeps the closing work from running twice.
 */
#include "sim/solvers/ui/PauseForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "platform/ui/ChildWindows.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/AutoVarList.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/ListCopy.h"
#include "sim/solvers/ui/NonLinSolverForm.h"

TPauseFormServices PauseFormServices;
bool CalculationProjectOpen = false;
TPauseForm* PauseForm = nullptr;

namespace {
// The window's last position, for the next pause.
QPoint LastPositionPauseForm(0, 0);

constexpr int32_t CodeEndOfTime = 22;

std::string G(double x, int32_t Digits) { return FormatGeneral(x, Digits); }
}  // namespace

TPauseStatistics CurrentPauseStatistics(const TPauseRequest& Request) {
  TPauseStatistics s;
  s.NextOutputTime = RunState.NextOutputTime;
  s.OutputTime = std::max(0.0, RunState.NextOutputTime - IntegrationSettings.OutputStep);
  s.ElapsedSeconds = Request.ElapsedSeconds;
  s.WorkSeconds = Request.WorkSeconds;
  s.Evaluations = RunState.Evaluations;
  s.Steps = RunState.AcceptedSteps;
  s.RejectedSteps = RunState.RejectedSteps;
  return s;
}

// Lines that would divide by zero are left out, so a pause before the first step gives fewer of
// them. The order of the add calls is the order on the page, not that of the text numbers.
std::vector<std::pair<std::string, std::string>> PauseProtocolLines(const TPauseStatistics& S) {
  std::vector<std::pair<std::string, std::string>> l;
  auto add = [&](int32_t Text, std::string Value) { l.emplace_back(LoadString(Text), Value); };
  add(101, G(S.NextOutputTime, 6));
  add(838, G(S.ElapsedSeconds, 4));
  if (S.OutputTime > 0) {
    // Wall time per unit of model time, with the inverse in brackets: 20 s for a model time of 10
    // gives 2 and (1/0.5).
    std::string v = G(S.ElapsedSeconds / S.OutputTime, 2);
    if (S.ElapsedSeconds > 0) v += " (1/" + G(S.OutputTime / S.ElapsedSeconds, 2) + ")";
    add(839, v);
  }
  add(831, G(S.WorkSeconds, 6));
  add(832, std::to_string(S.Evaluations));
  add(835, std::to_string(S.Steps));
  std::string rejected = std::to_string(S.RejectedSteps);
  // The share is taken of the accepted steps, not of all attempts: 5 rejected against 200 accepted
  // is 2.5%, and the figure can pass 100%.
  if (S.Steps > 0) rejected += " (" + G(double(S.RejectedSteps) / double(S.Steps) * 100, 2) + "%)";
  add(833, rejected);
  if (S.Steps > 0) {
    add(834, G(double(S.Evaluations) / double(S.Steps), 4));
    add(836, G(S.OutputTime / double(S.Steps), 4));
  }
  // Milliseconds per evaluation: 4 s of work over 2000 evaluations gives 2.
  if (S.Evaluations > 0) add(837, G(S.WorkSeconds * 1000 / double(S.Evaluations), 4));
  return l;
}

TPauseForm::TPauseForm(const TPauseRequest& Request, QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("PauseForm");
  setWindowTitle("Режим паузы процесса моделирования");
  auto* lay = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  tsSolver = new QWidget;
  tsSolver->setObjectName("tsSolver");
  // The widget owns this layout; FormCreate later fetches it through tsSolver->layout() to insert
  // the solver panel, so it must exist by then.
  new QVBoxLayout(tsSolver);
  tsAutoVars = new QWidget;
  tsAutoVars->setObjectName("tsAutoVars");
  PanelForAutoVarList = new QWidget(tsAutoVars);
  PanelForAutoVarList->setObjectName("PanelForAutoVarList");
  (new QVBoxLayout(tsAutoVars))->addWidget(PanelForAutoVarList);
  new QVBoxLayout(PanelForAutoVarList);
  PanelForAutoVarList->layout()->setContentsMargins(0, 0, 0, 0);
  tsProtocol = new QWidget;
  tsProtocol->setObjectName("tsProtocol");
  auto* pl = new QVBoxLayout(tsProtocol);
  lvProtocol = new QTreeWidget(tsProtocol);
  lvProtocol->setObjectName("lvProtocol");
  lvProtocol->setColumnCount(2);
  lvProtocol->setHeaderLabels({"Параметр", "Значение"});
  lvProtocol->setRootIsDecorated(false);
  lvProtocol->setColumnWidth(0, 270);
  lvProtocol->header()->setStretchLastSection(true);
  lvProtocol->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");
  lvProtocol->setContextMenuPolicy(Qt::CustomContextMenu);
  pl->addWidget(lvProtocol);
  puTest = new QMenu(this);
  puTest->setObjectName("puTest");
  miCopyTestToWord = puTest->addAction("Скопировать в документ MS Word");
  miCopyTestToWord->setObjectName("miCopyTestToWord");
  miCopyTestToClipboard = puTest->addAction("Скопировать в буфер обмена");
  miCopyTestToClipboard->setObjectName("miCopyTestToClipboard");
  // For a scroll area such as this tree Qt gives the point in viewport coordinates, hence the
  // mapping through viewport() and not through the tree itself.
  connect(lvProtocol, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { puTest->popup(lvProtocol->viewport()->mapToGlobal(p)); });
  connect(miCopyTestToWord, &QAction::triggered, this, [this] { miCopyTestToWordClick(); });
  connect(miCopyTestToClipboard, &QAction::triggered, this,
          [this] { miCopyTestToClipboardClick(); });
  PageControl->addTab(tsSolver, "Параметры процесса");
  PageControl->addTab(tsAutoVars, "Переменные объекта");
  PageControl->addTab(tsProtocol, "Протокол");
  lay->addWidget(PageControl, 1);

  PanelButtons = new QWidget(this);
  PanelButtons->setObjectName("PanelButtons");
  PanelButtons->setFixedHeight(32);
  lay->addWidget(PanelButtons);
  ActionGoOnIntegration = new QAction("Продолжить", this);
  ActionGoOnIntegration->setObjectName("ActionGoOnIntegration");
  ActionGoOnIntegration->setShortcut(Qt::Key_F9);
  ActionGoOnIntegration->setShortcutContext(Qt::WindowShortcut);
  ActionGoOnIntegration->setToolTip("Продолжить интегрирование");
  // A window shortcut works only for an action that belongs to a widget, so F9 depends on this
  // call; the button is connected separately.
  addAction(ActionGoOnIntegration);
  // The buttons get no layout; FormResize sets their geometry whenever the window is resized.
  auto button = [this](const char* Name, const QString& Caption, const QString& Hint) {
    auto* b = new QPushButton(Caption, PanelButtons);
    b->setObjectName(Name);
    b->setToolTip(Hint);
    return b;
  };
  btnContinue = button("btnContinue", "Продолжить", "Продолжить интегрирование");
  btnUser = button("btnUser", "Сообщение", "Сообщение PAUSE_MESSAGE");
  btnSave = button("btnSave", "Записать",
                   "Записать текущие значения координат\r\nи производных в файл начальных условий");
  btnInterrupt = button("btnInterrupt", "Прервать", "Прервать интегрирование (Esc)");
  connect(ActionGoOnIntegration, &QAction::triggered, this,
          [this] { ActionGoOnIntegrationExecute(); });
  connect(btnContinue, &QPushButton::clicked, this, [this] { ActionGoOnIntegrationExecute(); });
  connect(btnUser, &QPushButton::clicked, this, [this] { btnUserClick(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnInterrupt, &QPushButton::clicked, this, [this] { btnInterruptClick(); });
  // Has to come last, as it uses the pages, layouts and buttons created above.
  FormCreate(Request);
}

TPauseForm::~TPauseForm() {
  // Covers a form destroyed without a close event; the comparison leaves the pointer alone if it
  // already names another window.
  if (PauseForm == this) PauseForm = nullptr;
}

void TPauseForm::FormCreate(const TPauseRequest& Request) {
  Interrupted = false;
  QWidget* panel;
  // Only the frame's PanelData moves into the page. The frame itself stays as a hidden child
  // because its handlers and pause state still serve the moved controls. It keeps the pointer to
  // the trees, so they must outlive the window.
  if (Request.Linear) {
    LinFrame = new TLinSolverForm(this);
    LinFrame->SetPauseMode(true);
    LinFrame->SetRunTrees(Request.Trees);
    panel = LinFrame->PanelData;
    LinFrame->hide();
  } else {
    NonLinFrame = new TNonLinSolverForm(this);
    NonLinFrame->SetPauseMode(true);
    NonLinFrame->SetRunTrees(Request.Trees);
    panel = NonLinFrame->PanelData;
    NonLinFrame->hide();
  }
  panel->setParent(tsSolver);
  tsSolver->layout()->addWidget(panel);
  // The variables page only while the recording list is recorded and holds
  // variables.
  const bool Vars =
      AutoSaveVariables && AutoVarListHooks.Show && AutoVarListHooks.Show(PanelForAutoVarList, 2);
  // The page is hidden, not removed, so the widget stays in the tab control and keeps its index.
  PageControl->setTabVisible(PageControl->indexOf(tsAutoVars), Vars);
  connect(PageControl, &QTabWidget::currentChanged, this, [] {
    if (AutoVarListHooks.Refresh) AutoVarListHooks.Refresh();
  });
  PageControl->setCurrentIndex(0);
  PauseForm = this;
  move(LastPositionPauseForm);
  resize(560, 430);
  // The figures are a snapshot taken on opening; edits made on the solver page during the pause do
  // not change them.
  for (const auto& [label, value] : PauseProtocolLines(CurrentPauseStatistics(Request))) {
    auto* item = new QTreeWidgetItem(lvProtocol);
    item->setText(0, QString::fromStdString(label));
    item->setText(1, QString::fromStdString(value));
  }
  // The names of the figures read whole, the values take the rest.
  lvProtocol->resizeColumnToContents(0);
  SetBatchMode(Request.Mode != 0);
}

// In batch mode Continue stays available while Interrupt, the save and message buttons and the
// solver fields are locked. The services are tested here, so one installed later does not enable
// its button until the next call. Disabling Interrupt also changes what Esc and the close box do.
void TPauseForm::SetBatchMode(bool Value) {
  btnInterrupt->setEnabled(!Value);
  btnSave->setEnabled(!Value && bool(PauseFormServices.SaveState));
  btnUser->setEnabled(!Value && bool(PauseFormServices.SendPauseMessage));
  if (NonLinFrame) NonLinFrame->SetEditLocked(Value);
  if (LinFrame) LinFrame->SetEditLocked(Value);
}

void TPauseForm::FormResize() {
  // Integer division drops a remainder, which the last button takes up: a width of 542 gives three
  // buttons of 135 and one of 137.
  const int w = PanelButtons->width() / 4, h = PanelButtons->height();
  btnContinue->setGeometry(0, 0, w, h);
  btnUser->setGeometry(w, 0, w, h);
  btnSave->setGeometry(2 * w, 0, w, h);
  btnInterrupt->setGeometry(3 * w, 0, PanelButtons->width() - 3 * w, h);
}

void TPauseForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FormResize();
}

void TPauseForm::ActionGoOnIntegrationExecute() {
  // Moving the focus makes a field still being edited emit editingFinished, so its value reaches
  // the settings before MayGoOn reads them. F9 alone would not move the focus.
  btnContinue->setFocus();
  if (!MayGoOn()) return;
  Interrupted = false;
  // Raised only around close(), which runs closeEvent before it returns. Resetting it afterwards
  // is possible because delete-on-close defers the deletion to the event loop.
  FEnding = true;
  close();
  FEnding = false;
}

bool TPauseForm::MayGoOn() {
  const TIntegrationSettings& S = IntegrationSettings;
  // Refuses once the last output point has reached the end time. With end 10, step 0.1 and next
  // output 10.1, the left side is 10.000000001 and exceeds 10; a factor of exactly 1 would give
  // about 10 and let the run go on. A larger end time entered on the solver page lifts the
  // refusal.
  if (!CalculationProjectOpen && RunState.NextOutputTime - 0.99999999 * S.OutputStep > S.EndTime) {
    ReportError(CodeEndOfTime, std::string(), ErrorKind::Information);
    return false;
  }
  return true;
}

void TPauseForm::keyPressEvent(QKeyEvent* Event) {
  // Esc presses the Cancel button.
  if (Event->key() == Qt::Key_Escape && btnInterrupt->isEnabled()) {
    btnInterrupt->click();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TPauseForm::btnInterruptClick() {
  // Unlike Continue, interrupting does not ask MayGoOn, so it also works at the end time.
  Interrupted = true;
  FEnding = true;
  close();
  FEnding = false;
}

void TPauseForm::btnUserClick() {
  if (PauseFormServices.SendPauseMessage) PauseFormServices.SendPauseMessage();
}

void TPauseForm::btnSaveClick() {
  // The window stays open after saving; a nonzero code is reported as an error, and zero passes
  // silently.
  if (!PauseFormServices.SaveState) return;
  const int32_t code = PauseFormServices.SaveState();
  if (code != 0) ReportError(code, std::string(), ErrorKind::Error);
}

void TPauseForm::miCopyTestToClipboardClick() { CopyListView(*lvProtocol, false); }

void TPauseForm::miCopyTestToWordClick() { CopyListView(*lvProtocol, true); }

void TPauseForm::closeEvent(QCloseEvent* Event) {
  // The close box of its frame (or any close not asked by a button) ends
  // the pause as Esc does: "Прервать"; where that button is off, as
  // "Продолжить", which may refuse at the end time.
  if (!FClosed && !FEnding) {
    if (btnInterrupt->isEnabled()) {
      Interrupted = true;
    } else if (!MayGoOn()) {
      // Ignoring the event keeps the window open and the run waiting, so that the user can still
      // raise the end time if the fields are unlocked.
      Event->ignore();
      return;
    } else {
      Interrupted = false;
    }
  }
  QWidget::closeEvent(Event);
  // A repeated close event ends here, so OnClosed is called at most once per window.
  if (FClosed) return;
  FClosed = true;
  // The place of its frame when it is a child of the main window.
  LastPositionPauseForm = WindowFrame(this)->pos();
  // The recording list takes its panel back.
  if (AutoVarListHooks.Release) AutoVarListHooks.Release();
  if (PauseForm == this) PauseForm = nullptr;
  // Called last, when the position is stored and PauseForm is cleared, so the receiver finds the
  // closing work done.
  if (OnClosed) OnClosed(Interrupted);
}

bool RunPauseWindow(const TPauseRequest& Request) {
  // Returning true counts as an interruption, so an unattended run does not wait for an answer.
  if (UnattendedRun()) return true;  // never a window in silent or batch runs
  QEventLoop loop;
  bool interrupted = false;
  auto* form = new TPauseForm(Request);
  form->setAttribute(Qt::WA_DeleteOnClose);
  // The lambda holds references to loop and interrupted, which stay valid because this function
  // waits in exec until the callback quits the loop. The form deletes itself after closing and
  // must not be used after that.
  form->OnClosed = [&](bool i) {
    interrupted = i;
    loop.quit();
  };
  // A child of the main window above its other children (a click on an
  // animation window does not bury it), with a caption and a close box.
  ShowChildWindow(form, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  loop.exec();
  return interrupted;
}

void InstallPauseWindow() { SetPauseWindowHook(RunPauseWindow); }
