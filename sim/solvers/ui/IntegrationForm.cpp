#include "sim/solvers/ui/IntegrationForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <filesystem>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "platform/Messages.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/ui/NonLinSolverForm.h"

QObject* SimulationMainWindow = nullptr;
TIntegrationFormServices IntegrationFormServices;
bool AutoVarsRecording = false;
TIntegrationForm* IntegrationForm = nullptr;

namespace {
// Remembered between two openings.
int LastPage = 0;
QPoint LastPosition(-1, -1);

constexpr int32_t TextRecordingExists = 432;

template <class T>
T* Named(T* w, const char* Name) {
  w->setObjectName(QString::fromLatin1(Name));
  return w;
}

QWidget* Page(QTabWidget* Tabs, const char* Name, const QString& Caption) {
  auto* p = Named(new QWidget, Name);
  Tabs->addTab(p, Caption);
  return p;
}

std::string OnOff(bool On) { return LoadString(On ? 109 : 110); }
std::string G8(double x) { return FormatGeneral(x, 8); }
}  // namespace

QEvent::Type TRunRequestEvent::EventType() {
  static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
  return t;
}

std::string MethodName(int32_t Method, bool Linear) {
  if (Linear) {
    switch (Method) {
      case MethodRungeKutta4:
        return "Runge-Cutta 4";
      case MethodGear2:
        return "Gear 2";
      case MethodPark:
        return "PARK";
    }
    return {};
  }
  switch (Method) {
    case MethodBDF:
      return "BDF";
    case MethodABM:
      return "ABM";
    case MethodPark:
      return "PARK";
    case MethodGearNonLinear:
      return "Gear 2";
  }
  return {};
}

TIntegrationForm::TIntegrationForm(QWidget* Owner) : QWidget(Owner, Qt::Window) {
  setObjectName("IntegrationForm");
  setWindowTitle("Инспектор моделирования объекта");
  auto* lay = new QVBoxLayout(this);
  pcIntegrator = Named(new QTabWidget(this), "pcIntegrator");
  lay->addWidget(pcIntegrator, 1);
  tsSolver = Page(pcIntegrator, "tsSolver", "Интегратор");
  new QVBoxLayout(tsSolver);

  tsIdentifiers = Page(pcIntegrator, "tsIdentifiers", "Идентификаторы");
  auto* il = new QVBoxLayout(tsIdentifiers);
  PanelIdenTools = Named(new QWidget(tsIdentifiers), "PanelIdenTools");
  auto* tl = new QGridLayout(PanelIdenTools);
  btnParRead = Named(new QPushButton("Прочитать", PanelIdenTools), "btnParRead");
  btnParRead->setToolTip("Прочитать значение идентификаторов из файла");
  btnParSave = Named(new QPushButton("Записать", PanelIdenTools), "btnParSave");
  btnParSave->setToolTip("Записать значение идентификаторов в файл");
  btnSaveAsText = Named(new QPushButton("Текст", PanelIdenTools), "btnSaveAsText");
  btnSaveAsText->setToolTip("Записать идентификаторы в текстовый файл");
  btnParMacros = Named(new QPushButton("Макрос", PanelIdenTools), "btnParMacros");
  btnParMacros->setToolTip("Выполнить макрос");
  lbLastParInfo = Named(new QLabel("Последний файл параметров:", PanelIdenTools), "lbLastParInfo");
  lbLastPar = Named(new QLabel(PanelIdenTools), "lbLastPar");
  lbLastPar->setToolTip("Последний прочитанный файл параметров");
  ceSubsystem = Named(new QLineEdit(PanelIdenTools), "ceSubsystem");
  ceSubsystem->setReadOnly(true);
  int c = 0;
  for (QWidget* w : {btnParRead, btnParSave, btnSaveAsText, btnParMacros}) tl->addWidget(w, 0, c++);
  tl->addWidget(lbLastParInfo, 0, c++);
  tl->addWidget(lbLastPar, 0, c++);
  tl->addWidget(ceSubsystem, 1, 0, 1, c);
  il->addWidget(PanelIdenTools);
  PanelForIdentifiers = Named(new QWidget(tsIdentifiers), "PanelForIdentifiers");
  il->addWidget(PanelForIdentifiers, 1);
  // The identifier tools need the identifier window, which this build lacks.
  for (QWidget* w : {btnParRead, btnParSave, btnSaveAsText, btnParMacros}) w->setEnabled(false);

  tsOutputFiles = Page(pcIntegrator, "tsOutputFiles", "Файлы результатов");
  tsInitials = Page(pcIntegrator, "tsInitials", "Начальные условия");
  tsAutoVars = Page(pcIntegrator, "tsAutoVars", "Переменные объекта");
  auto* al = new QVBoxLayout(tsAutoVars);
  PanelForAutoVarList = Named(new QWidget(tsAutoVars), "PanelForAutoVarList");
  cbUseAutoVars =
      Named(new QCheckBox("Автоматическое сохранение переменных", tsAutoVars), "cbUseAutoVars");
  al->addWidget(PanelForAutoVarList, 1);
  al->addWidget(cbUseAutoVars);
  tsRailWheel = Page(pcIntegrator, "tsRailWheel", "Колесо/Рельс");
  tsFiles = Page(pcIntegrator, "tsFiles", "XVA");
  auto* fl = new QGridLayout(tsFiles);
  chkXVA = Named(new QCheckBox("XVA", tsFiles), "chkXVA");
  edXVA = Named(new QLineEdit(tsFiles), "edXVA");
  edXVAForRun = Named(new QLineEdit(tsFiles), "edXVAForRun");
  edXVAForRun->setReadOnly(true);
  edXVAForRun->setFrame(false);
  fl->addWidget(chkXVA, 0, 0);
  fl->addWidget(edXVA, 0, 1);
  fl->addWidget(edXVAForRun, 1, 0, 1, 2);
  fl->setRowStretch(2, 1);
  tsInformation = Page(pcIntegrator, "tsInformation", "Информация");
  auto* nl = new QVBoxLayout(tsInformation);
  InfoMemo = Named(new QPlainTextEdit(tsInformation), "InfoMemo");
  InfoMemo->setReadOnly(true);
  QFont courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  courier.setFamily("Courier");
  InfoMemo->setFont(courier);
  nl->addWidget(InfoMemo);
  tsCar = Page(pcIntegrator, "tsCar", "Шины");
  tsLinearFEM = Page(pcIntegrator, "tsLinearFEM", "Подсистемы МКЭ");
  tsPrepare = Page(pcIntegrator, "tsPrepare", "Инструменты");
  auto* pl = new QVBoxLayout(tsPrepare);
  pcTools = Named(new QTabWidget(tsPrepare), "pcTools");
  pl->addWidget(pcTools);
  tsTest = Page(pcTools, "tsTest", "Тест");
  auto* ttl = new QVBoxLayout(tsTest);
  lvForceTest = Named(new QTreeWidget(tsTest), "lvForceTest");
  btnRunTest = Named(new QPushButton("Выполнить", tsTest), "btnRunTest");
  ttl->addWidget(lvForceTest, 1);
  ttl->addWidget(btnRunTest);
  tsForces = Page(pcTools, "tsForces", "Силы");
  auto* tfl = new QVBoxLayout(tsForces);
  sgForceOptions = Named(new QTableWidget(1, 3, tsForces), "sgForceOptions");
  tfl->addWidget(sgForceOptions);

  Panel1 = Named(new QWidget(this), "Panel1");
  auto* bl = new QHBoxLayout(Panel1);
  btnIntegration = Named(new QPushButton("Интегрирование", Panel1), "btnIntegration");
  btnUserIntegration = Named(new QPushButton("Сообщение", Panel1), "btnUserIntegration");
  btnUserIntegration->setToolTip("Сообщение INTEGRFORM_MESSAGE");
  btnExitIntegration = Named(new QPushButton("Выйти", Panel1), "btnExitIntegration");
  for (QPushButton* b : {btnIntegration, btnUserIntegration, btnExitIntegration}) bl->addWidget(b);
  lay->addWidget(Panel1);
  ActionStartIntegration = Named(new QAction("Интегрирование", this), "ActionStartIntegration");
  ActionStartIntegration->setToolTip("Интегрирование (F9)");
  ActionStartIntegration->setShortcut(Qt::Key_F9);
  addAction(ActionStartIntegration);

  connect(pcIntegrator, &QTabWidget::currentChanged, this, [this](int) { pcIntegratorChange(); });
  connect(btnIntegration, &QPushButton::clicked, this,
          [this] { ActionStartIntegrationExecute(btnIntegration); });
  connect(ActionStartIntegration, &QAction::triggered, this,
          [this] { ActionStartIntegrationExecute(ActionStartIntegration); });
  connect(btnRunTest, &QPushButton::clicked, this,
          [this] { ActionStartIntegrationExecute(btnRunTest); });
  connect(btnExitIntegration, &QPushButton::clicked, this, [this] { btnExitIntegrationClick(); });
  connect(btnUserIntegration, &QPushButton::clicked, this, [this] { btnUserIntegrationClick(); });
  connect(chkXVA, &QCheckBox::clicked, this, [this] { chkXVAClick(); });
  connect(edXVA, &QLineEdit::textEdited, this, [this] { edXVAChange(); });
  connect(cbUseAutoVars, &QCheckBox::clicked, this, [this] { cbUseAutoVarsClick(); });
  FormCreate();
}

TIntegrationForm::~TIntegrationForm() {
  if (IntegrationForm == this) IntegrationForm = nullptr;
}

void TIntegrationForm::FormCreate() {
  IntegrationForm = this;
  pcIntegrator->setTabVisible(pcIntegrator->indexOf(tsRailWheel), IntegrationFormServices.Railway);
  if (!IntegrationSettings.Model.Linear) {
    SolverFrame = new TNonLinSolverForm(this);
    SolverFrame->hide();
    SolverFrame->SetPauseMode(false);
    SolverFrame->PanelData->setParent(tsSolver);
    tsSolver->layout()->addWidget(SolverFrame->PanelData);
  }
  btnUserIntegration->setEnabled(bool(IntegrationFormServices.SendUserMessage));
  cbUseAutoVars->setChecked(AutoVarsRecording);
  chkXVA->setChecked(RunRecording.On);
  edXVA->setText(QString::fromStdString(RunRecording.Name));
  edXVA->setEnabled(RunRecording.On);
  edXVAForRun->setText("(NONE)");
  lbLastPar->hide();
  lbLastParInfo->hide();
  // The force tools show only with force elements, which this build does not
  // list yet.
  pcIntegrator->setTabVisible(pcIntegrator->indexOf(tsPrepare), false);
  sgForceOptions->setItem(0, 0, new QTableWidgetItem(QString::fromStdString(LoadString(475))));
  resize(640, 480);
  if (LastPosition.x() >= 0) move(LastPosition);
  pcIntegrator->setCurrentIndex(LastPage);
}

void TIntegrationForm::closeEvent(QCloseEvent* Event) {
  FormClose();
  QWidget::closeEvent(Event);
}

void TIntegrationForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  LastPage = pcIntegrator->currentIndex();
  LastPosition = pos();
  if (IntegrationForm == this) IntegrationForm = nullptr;
}

void TIntegrationForm::pcIntegratorChange() {
  if (pcIntegrator->currentWidget() == tsInformation) FillInformation();
}

void TIntegrationForm::ActionStartIntegrationExecute(QObject* Sender) {
  const bool full = Sender != btnRunTest;
  if (full && !btnIntegration->hasFocus()) btnIntegration->setFocus();
  if (full && RunRecording.On) {
    const auto xva =
        std::filesystem::path(RunRecording.Folder.empty() ? IntegrationFormServices.ModelFolder
                                                          : RunRecording.Folder) /
        (RunRecording.Name + ".xva");
    std::error_code ec;
    if (std::filesystem::exists(xva, ec)) {
      const std::string text = FormatText(LoadString(TextRecordingExists), {xva.string()});
      const int32_t answer =
          ShowMessageBox(text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
      if (answer == mrCancel) return;
      if (answer == mrNo) {
        RunRecording.On = false;
        chkXVA->setChecked(false);
        edXVA->setEnabled(false);
      }
    }
  }
  if (SimulationMainWindow)
    QCoreApplication::postEvent(
        SimulationMainWindow,
        new TRunRequestEvent(full ? RunRequest::FullRun : RunRequest::ForceTest));
}

void TIntegrationForm::btnExitIntegrationClick() {
  if (SimulationMainWindow)
    QCoreApplication::postEvent(SimulationMainWindow, new TRunRequestEvent(RunRequest::CloseForm));
}

void TIntegrationForm::btnUserIntegrationClick() {
  if (IntegrationFormServices.SendUserMessage) IntegrationFormServices.SendUserMessage();
}

void TIntegrationForm::chkXVAClick() {
  RunRecording.On = chkXVA->isChecked();
  edXVA->setEnabled(RunRecording.On);
}

void TIntegrationForm::edXVAChange() { RunRecording.Name = edXVA->text().trimmed().toStdString(); }

void TIntegrationForm::cbUseAutoVarsClick() { AutoVarsRecording = cbUseAutoVars->isChecked(); }

void TIntegrationForm::AddInfoLine(const std::string& Label, const std::string& Value) {
  QString l = QString::fromStdString(Label);
  if (l.size() < 25) l = l.leftJustified(25, ' ');
  InfoMemo->appendPlainText(l + QString::fromStdString(Value));
}

void TIntegrationForm::FillInformation() {
  const TIntegrationSettings& S = IntegrationSettings;
  const bool linear = S.Model.Linear;
  InfoMemo->clear();
  AddInfoLine(LoadString(101), G8(S.EndTime));
  AddInfoLine(LoadString(102), MethodName(S.Method, linear));
  if (linear && (S.Method == MethodRungeKutta4 || S.Method == MethodGear2))
    AddInfoLine(LoadString(104), G8(S.ConstantStep));
  else
    AddInfoLine(LoadString(103), G8(S.Tolerance));
  AddInfoLine(LoadString(107), G8(S.OutputStep));
  AddInfoLine(LoadString(105), OnOff(S.Jacobian));
  AddInfoLine(LoadString(106), OnOff(RunRecording.On));
  AddInfoLine(LoadString(108), OnOff(AutoVarsRecording));
  AddInfoLine("", "");
}
