/*
 * Builds the simulation inspector and turns what the user does on its pages into settings and
 * requests for the program around it. The model, the forces, the playback and the docked panels
 * are reached through the callbacks of IntegrationFormServices, and a callback that is not set
 * leaves its feature out. The constructor creates and connects the widgets, then FormCreate fills
 * them from the open model; FormClose stores page, position and grid place in file-level variables
 * for the next opening. A run is not carried out here: it is posted as an event to
 * SimulationMainWindow, and force values come back by the same event type.
 */
#include "sim/solvers/ui/IntegrationForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/ListForm.h"
#include "elementbase/IdentMacr.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ui/FileDialogs.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/ChildWindows.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/PauseHook.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvaRecording.h"
#include "sim/solvers/ui/AutoVarList.h"
#include "sim/solvers/ui/IdentNotFoundForm.h"
#include "sim/solvers/ui/ListCopy.h"
#include "sim/solvers/ui/MarkImages.h"
#include "sim/solvers/ui/NonLinSolverForm.h"

// While this is null, run and close requests are dropped without a message.
QObject* SimulationMainWindow = nullptr;
TIntegrationFormServices IntegrationFormServices;
TRailwayPageHooks RailwayPageHooks;
// Points to the open inspector: FormCreate sets it, and FormClose or the destructor clears it.
TIntegrationForm* IntegrationForm = nullptr;
std::string LastParameterFile;

namespace {
// Remembered between two openings.
int LastPage = 0;
// FormCreate moves the window only when x is at least 0, so (-1, -1) stands for "no place
// remembered yet".
QPoint LastPosition(-1, -1);
// The model open at the last opening (compared only) and the place in its
// identifier grid.
const void* LastModel = nullptr;
// Its path: a model opened later at the same address is another model.
std::string LastModelPath;
// The model object shown on the identifier page at the last closing
// (compared only, before it is looked up in the open model).
const void* LastShownObject = nullptr;
// The four values are written together by FormClose. Row -1 means that no cell was current, and
// RestoreIdentifierPlace then leaves the grid alone.
struct {
  int32_t Tab = 0, Row = -1, Col = 0, Top = 0;
} LastIdentifiers;

constexpr int32_t TextRecordingExists = 432;
constexpr int32_t TextDeleteOld = 401, TextDeleteAll = 402, TextDeleteSelected = 403;
constexpr int32_t TextRecordingOlder = 429, TextNotTouched = 430, TextNotDeleted = 431;
constexpr int32_t TextEnabledHint = 842, TextStiffHint = 843;
// These numbers are kept in the user role of a list row, where miXVAClick reads them back; the
// icon itself is never asked.
constexpr int ImageNewer = 0, ImageOlder = 1;

// Gives back the pointer with its own type, so a widget can be created, named and stored in a
// member in one expression.
template <class T>
T* Named(T* w, const char* Name) {
  w->setObjectName(QString::fromLatin1(Name));
  return w;
}

// The page is created without a parent because addTab hands it over to the tab widget, which then
// owns it.
QWidget* Page(QTabWidget* Tabs, const char* Name, const QString& Caption) {
  auto* p = Named(new QWidget, Name);
  Tabs->addTab(p, Caption);
  return p;
}

std::string OnOff(bool On) { return LoadString(On ? 109 : 110); }
std::string G8(double x) { return FormatGeneral(x, 8); }
}  // namespace

// registerEventType gives a new number at each call, so the static keeps the first one. Sender and
// receiver both ask here and therefore compare the same number.
QEvent::Type TRunRequestEvent::EventType() {
  static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
  return t;
}

// Linear models have their own list of methods, and MethodPark stands in both. A number that the
// chosen list does not hold gives an empty string, and the information page then shows the label
// alone.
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

// Widgets and connections come first and FormCreate runs last, so the page changes it makes
// already reach pcIntegratorChange.
TIntegrationForm::TIntegrationForm(QWidget* Owner) : QWidget(Owner, Qt::Window) {
  setObjectName("IntegrationForm");
  setWindowTitle("Инспектор моделирования объекта");
  auto* lay = new QVBoxLayout(this);
  pcIntegrator = Named(new QTabWidget(this), "pcIntegrator");
  lay->addWidget(pcIntegrator, 1);
  tsSolver = Page(pcIntegrator, "tsSolver", "Интегратор");
  // A layout created with a widget as parent installs itself there, so no pointer is kept;
  // FormCreate fetches it again through tsSolver->layout().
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
  // The box is read-only and works as a button: eventFilter turns a mouse press or Enter on it
  // into a call of the subsystem chooser.
  ceSubsystem->installEventFilter(this);
  int c = 0;
  for (QWidget* w : {btnParRead, btnParSave, btnSaveAsText, btnParMacros}) tl->addWidget(w, 0, c++);
  tl->addWidget(lbLastParInfo, 0, c++);
  tl->addWidget(lbLastPar, 0, c++);
  // By now c is 6, for four buttons and two labels, so the box spans the whole row above it.
  tl->addWidget(ceSubsystem, 1, 0, 1, c);
  il->addWidget(PanelIdenTools);
  PanelForIdentifiers = Named(new QWidget(tsIdentifiers), "PanelForIdentifiers");
  (new QVBoxLayout(PanelForIdentifiers))->setContentsMargins(0, 0, 0, 0);
  il->addWidget(PanelForIdentifiers, 1);
  btnParMacros->setEnabled(false);
  puParMacros = new QMenu(this);
  puReadIdent = Named(new QMenu(this), "puReadIdent");
  miFromSubs = puReadIdent->addAction("Прочитать из подсистемы");
  N6 = puReadIdent->addAction("Для всего объекта");
  connect(miFromSubs, &QAction::triggered, this, [this] { miFromSubsClick(); });
  connect(N6, &QAction::triggered, this, [this] { N6Click(); });
  connect(btnParMacros, &QPushButton::clicked, this, [this] { btnParMacrosClick(); });

  tsOutputFiles = Page(pcIntegrator, "tsOutputFiles", "Файлы результатов");
  tsInitials = Page(pcIntegrator, "tsInitials", "Начальные условия");
  (new QVBoxLayout(tsInitials))->setContentsMargins(0, 0, 0, 0);
  tsAutoVars = Page(pcIntegrator, "tsAutoVars", "Переменные объекта");
  auto* al = new QVBoxLayout(tsAutoVars);
  PanelForAutoVarList = Named(new QWidget(tsAutoVars), "PanelForAutoVarList");
  new QVBoxLayout(PanelForAutoVarList);
  PanelForAutoVarList->layout()->setContentsMargins(0, 0, 0, 0);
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
  ListView1 = Named(new QTreeWidget(tsFiles), "ListView1");
  ListView1->setHeaderHidden(true);
  ListView1->setRootIsDecorated(false);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  fl->addWidget(ListView1, 2, 0, 1, 2);
  seXVAStep = Named(new QSpinBox(tsFiles), "seXVAStep");
  seXVAStep->setRange(1, 1000000);
  btnStartXVA = Named(new QPushButton("Воспроизвести", tsFiles), "btnStartXVA");
  btnStartXVA->setEnabled(false);
  fl->addWidget(seXVAStep, 3, 0);
  fl->addWidget(btnStartXVA, 3, 1);
  fl->setRowStretch(2, 1);
  puXVA = Named(new QMenu(this), "puXVA");
  N1 = puXVA->addAction("Удалить старые файлы");
  N2 = puXVA->addAction("Удалить все файлы");
  N3 = puXVA->addAction("Удалить выделенный файл");
  N4 = puXVA->addAction("Обновить дату для старых файлов");
  tsInformation = Page(pcIntegrator, "tsInformation", "Информация");
  auto* nl = new QVBoxLayout(tsInformation);
  InfoMemo = Named(new QPlainTextEdit(tsInformation), "InfoMemo");
  InfoMemo->setReadOnly(true);
  // The report lines up its values with blanks, which gives straight columns only in a font of
  // fixed pitch.
  QFont courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  courier.setFamily("Courier");
  InfoMemo->setFont(courier);
  nl->addWidget(InfoMemo);
  tsCar = Page(pcIntegrator, "tsCar", "Шины");
  tsLinearFEM = Page(pcIntegrator, "tsLinearFEM", "Подсистемы МКЭ");
  // Pages that show nothing here (result files, tyres, finite-element
  // subsystems) stay hidden.
  for (QWidget* p : {tsOutputFiles, tsCar, tsLinearFEM})
    pcIntegrator->setTabVisible(pcIntegrator->indexOf(p), false);
  // Every tab in sight: no scrolling of the bar; in a narrow window the
  // captions are shortened instead.
  pcIntegrator->setUsesScrollButtons(false);
  pcIntegrator->setElideMode(Qt::ElideRight);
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
  lvForceTest->setContextMenuPolicy(Qt::CustomContextMenu);
  puTest = Named(new QMenu(this), "puTest");
  miCopyTestToWord = Named(puTest->addAction("Скопировать в документ Word"), "miCopyTestToWord");
  miCopyTestToClipboard =
      Named(puTest->addAction("Скипировать в буфер обмена"), "miCopyTestToClipboard");
  tsForces = Page(pcTools, "tsForces", "Силы");
  auto* tfl = new QVBoxLayout(tsForces);
  sgForceOptions = Named(new QTableWidget(1, 3, tsForces), "sgForceOptions");
  sgForceOptions->horizontalHeader()->hide();
  sgForceOptions->verticalHeader()->hide();
  sgForceOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgForceOptions->setContextMenuPolicy(Qt::CustomContextMenu);
  // Without mouse tracking cellEntered is sent only while a button is held down, and the tool tips
  // set in its handler would not follow the pointer.
  sgForceOptions->setMouseTracking(true);
  sgForceOptions->installEventFilter(this);
  // Pictures one pixel below the top of their cells.
  for (int c : {1, 2})
    sgForceOptions->setItemDelegateForColumn(c, new TMarkDelegate(sgForceOptions, 1));
  tfl->addWidget(sgForceOptions);
  puFrcOptions = Named(new QMenu(this), "puFrcOptions");
  miAllOn = puFrcOptions->addAction("ВКЛЮЧИТЬ все силы");
  miAllOff = puFrcOptions->addAction("ОТКЛЮЧИТЬ все силы");
  miAllStiff = puFrcOptions->addAction("Все силы ЖЕСТКИЕ");
  miAllUnStiff = puFrcOptions->addAction("Все силы НЕЖЕСТКИЕ");
  miOffList = puFrcOptions->addAction("Список выключенных сил...");
  miUnStiffList = puFrcOptions->addAction("Список нежестких сил...");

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
  // A shortcut works only for an action that belongs to a widget; without this call F9 would do
  // nothing.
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
  // The signal clicked, unlike toggled, is not sent by setChecked, just as textEdited is not sent
  // by setText. The code can therefore set these boxes and the name field without running the
  // handlers that write the settings back.
  connect(chkXVA, &QCheckBox::clicked, this, [this] { chkXVAClick(); });
  connect(edXVA, &QLineEdit::textEdited, this, [this] { edXVAChange(); });
  connect(cbUseAutoVars, &QCheckBox::clicked, this, [this] { cbUseAutoVarsClick(); });
  connect(btnParRead, &QPushButton::clicked, this, [this] { btnParReadClick(); });
  connect(btnParSave, &QPushButton::clicked, this, [this] { btnParSaveClick(); });
  connect(btnSaveAsText, &QPushButton::clicked, this, [this] { btnSaveAsTextClick(); });
  connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1Click(); });
  // Playback takes the file name from edXVAForRun, so the row is copied there before it starts.
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
    ListView1Click();
    btnStartXVAClick();
  });
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { puXVA->popup(ListView1->viewport()->mapToGlobal(p)); });
  connect(seXVAStep, &QSpinBox::valueChanged, this, [this] { seXVAStepChange(); });
  connect(btnStartXVA, &QPushButton::clicked, this, [this] { btnStartXVAClick(); });
  // Each lambda keeps the value of the counter at its connection, so N1 to N4 carry 0 to 3. The
  // cases in miXVAClick depend on this order.
  int tag = 0;
  for (QAction* a : {N1, N2, N3, N4})
    connect(a, &QAction::triggered, this, [this, t = tag++] { miXVAClick(t); });
  // Again the order gives the tags, here 0 to 5: the first pair switches all forces on or off, the
  // second sets stiffness, the third opens the two lists.
  tag = 0;
  for (QAction* a : {miAllOn, miAllOff, miAllStiff, miAllUnStiff, miOffList, miUnStiffList})
    connect(a, &QAction::triggered, this, [this, t = tag++] { miFrcOptionsClick(t); });
  connect(sgForceOptions, &QTableWidget::cellClicked, this,
          [this](int r, int c) { sgForceOptionsMouseDown(r, c); });
  connect(sgForceOptions, &QTableWidget::cellEntered, this, [this](int r, int c) {
    const QTableWidgetItem* it = sgForceOptions->item(r, 0);
    sgForceOptions->setToolTip(c == 0   ? (it ? it->text() : QString())
                               : c == 1 ? QString::fromStdString(LoadString(TextEnabledHint))
                                        : QString::fromStdString(LoadString(TextStiffHint)));
  });
  connect(lvForceTest, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { puTest->popup(lvForceTest->viewport()->mapToGlobal(p)); });
  connect(miCopyTestToWord, &QAction::triggered, this, [this] { miCopyTestToWordClick(); });
  connect(miCopyTestToClipboard, &QAction::triggered, this,
          [this] { miCopyTestToClipboardClick(); });
  connect(sgForceOptions, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // The entries are enabled from the current switches, so this has to run before the menu
    // appears.
    puFrcOptionsPopup();
    puFrcOptions->popup(sgForceOptions->viewport()->mapToGlobal(p));
  });
  FormCreate();
}

// The global is cleared only while it still points here, so a newer inspector that has registered
// itself stays known.
TIntegrationForm::~TIntegrationForm() {
  if (IntegrationForm == this) IntegrationForm = nullptr;
}

// Runs once, at the end of the constructor. The shown object is set before the macro button is
// updated, and the remembered place comes last because it needs the tabs and the docked identifier
// window.
void TIntegrationForm::FormCreate() {
  IntegrationForm = this;
  pcIntegrator->setTabVisible(pcIntegrator->indexOf(tsRailWheel), IntegrationFormServices.Railway);
  if (IntegrationFormServices.Railway && RailwayPageHooks.Create)
    RailwayForm = RailwayPageHooks.Create(this, tsRailWheel);
  // Only the frame's PanelData moves to the page. The frame itself stays hidden as a child of this
  // window, so it lives as long as the panel is in use; for a linear model neither is created.
  if (!IntegrationSettings.Model.Linear) {
    SolverFrame = new TNonLinSolverForm(this);
    SolverFrame->hide();
    SolverFrame->SetPauseMode(false);
    SolverFrame->PanelData->setParent(tsSolver);
    tsSolver->layout()->addWidget(SolverFrame->PanelData);
  }
  btnUserIntegration->setEnabled(bool(IntegrationFormServices.SendUserMessage));
  cbUseAutoVars->setChecked(AutoSaveVariables);
  // The recording list docked on its page, silver, with its target name.
  if (AutoVarListHooks.Show) AutoVarListHooks.Show(PanelForAutoVarList, 1);
  chkXVA->setChecked(RunRecording.On);
  edXVA->setText(QString::fromStdString(RunRecording.Name));
  edXVA->setEnabled(RunRecording.On);
  edXVAForRun->setText("(NONE)");
  TVXSimpleObject* shown =
      IntegrationFormServices.Model ? IntegrationFormServices.Model() : nullptr;
  const bool model = shown != nullptr;
  for (QWidget* w : {btnParRead, btnParSave, btnSaveAsText}) w->setEnabled(model);
  // A model without identifiers (its subsystems' included) has no
  // identifier page; with identifiers the page docks the identifier window.
  const bool identifiers = shown && shown->ElementCount(ElementKind::Identifiers, true) > 0;
  // Without an open model the page stays in sight with its file buttons disabled; it is hidden
  // only for an open model that has no identifiers.
  pcIntegrator->setTabVisible(pcIntegrator->indexOf(tsIdentifiers), !shown || identifiers);
  if (identifiers && IntegrationFormServices.IdentifierPanel)
    IdentifierWindow = IntegrationFormServices.IdentifierPanel(this, PanelForIdentifiers);
  // The cast gives null both when no window was docked and when the docked widget is of another
  // class, so one test covers the two cases.
  if (auto* I = qobject_cast<TIdentifierForm*>(IdentifierWindow))
    I->OnReadFromSubsystem = [this](TIdentifierForm*) { miFromSubsClick(); };
  // Number 1 stands for the whole model: btnParReadClick then reads without offering a menu, and
  // SelectSubsystem looks up no subsystem folder.
  ShownSubsystem = 1;
  ShownObject = shown;
  // The subsystem box names the shown model object; a model without
  // subsystems has no choice and no box.
  const bool subsystems = shown && !shown->SubsystemObjects().empty();
  ceSubsystem->setVisible(subsystems);
  if (subsystems) {
    std::string name = shown->GetObjectPrefix(shown, true);
    // Only the final dot goes, for display: "car.axle." becomes "car.axle".
    if (!name.empty() && name.back() == '.') name.pop_back();
    ceSubsystem->setText(QString::fromStdString(name));
    ceSubsystem->setToolTip(QString::fromStdString(LoadString(428) + ": " + name));
  }
  UpdateMacroButton(IntegrationFormServices.ParameterMacros
                        ? IntegrationFormServices.ParameterMacros(ShownSubsystem)
                        : nullptr);
  lbLastPar->setText(
      QString::fromStdString(std::filesystem::path(LastParameterFile).filename().string()));
  lbLastPar->setVisible(!LastParameterFile.empty());
  lbLastParInfo->setVisible(!LastParameterFile.empty());
  sgForceOptions->setItem(0, 0, new QTableWidgetItem(QString::fromStdString(LoadString(475))));
  FillForceLists();
  FillXvaList();
  if (model && IntegrationFormServices.InitialConditionsPanel)
    IntegrationFormServices.InitialConditionsPanel(tsInitials);
  // Wide enough for the captions of every page.
  resize(std::max(640, sizeHint().width()), 480);
  if (LastPosition.x() >= 0) move(LastPosition);
  // The same model as at the last opening: its page and its place in the
  // identifier grid come back; another model starts on the first page.
  if (shown != nullptr && shown == LastModel && shown->GetPath() == LastModelPath) {
    // Tab indexes count hidden pages too, so the stored number means the same page whichever pages
    // are visible now.
    pcIntegrator->setCurrentIndex(LastPage);
    // The object shown last, when the open model still holds it.
    TVXSimpleObject* last = shown;
    // Walks the tree of subsystems with its own stack. LastShownObject is only compared by address
    // and never followed, so it may belong to an object that is gone. If the whole model was shown
    // last, nothing different is found and last stays equal to shown.
    std::vector<TVXSimpleObject*> objects{shown};
    while (!objects.empty() && last == shown) {
      TVXSimpleObject* o = objects.back();
      objects.pop_back();
      if (o == LastShownObject) last = o;
      for (const auto& sub : o->SubsystemObjects()) objects.push_back(sub.first);
    }
    // The object's identifiers have to be in the grid before a row and a scroll position are
    // looked up there.
    if (last != shown) SelectSubsystem(last);
    RestoreIdentifierPlace();
  } else {
    // Without a model this stores null and an empty path, which cannot match later because the
    // test above asks for an open model first.
    LastModel = shown;
    LastModelPath = shown ? shown->GetPath() : std::string();
    pcIntegrator->setCurrentIndex(0);
  }
}

void TIntegrationForm::RestoreIdentifierPlace() {
  auto* I = qobject_cast<TIdentifierForm*>(IdentifierWindow);
  if (I == nullptr || LastIdentifiers.Row < 0 || LastIdentifiers.Row >= I->StringGrid->rowCount())
    return;
  if (LastIdentifiers.Tab > 0 && LastIdentifiers.Tab < I->tcIdentifiers->count()) {
    // The change handler is called as well, so that the grid holds the rows of this tab before
    // they are counted and selected.
    I->tcIdentifiers->setCurrentIndex(LastIdentifiers.Tab);
    I->tcIdentifiersChange();
  }
  // Another tab can have fewer rows than the one tested above, so the row is checked again.
  if (LastIdentifiers.Row >= I->StringGrid->rowCount()) return;
  I->SelectCell(LastIdentifiers.Col, LastIdentifiers.Row);
  // The scroll position is set after the selection, so that it decides which rows are in view.
  I->StringGrid->verticalScrollBar()->setValue(LastIdentifiers.Top);
}

void TIntegrationForm::closeEvent(QCloseEvent* Event) {
  // Has to be worked out before FormClose, which sets FClosed; afterwards the value would be false
  // each time and the close box would no longer send the request to the main window.
  const bool ByCloseBox = !ClosedByProgram && !FClosed;
  FormClose();
  QWidget::closeEvent(Event);
  // The close box leaves the inspector as "Выйти" does: the main window
  // takes its commands back.
  if (ByCloseBox) btnExitIntegrationClick();
}

void TIntegrationForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (AutoVarListHooks.Refresh) AutoVarListHooks.Refresh();
}

// Acts once per window. Without the FClosed guard another close event would release the recording
// list again and overwrite the remembered place.
void TIntegrationForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  LastPage = pcIntegrator->currentIndex();
  // The joints are drawn as usual again without the page.
  if (IntegrationFormServices.JointDrawMode && pcIntegrator->currentWidget() == tsInitials)
    IntegrationFormServices.JointDrawMode(0);
  // The place of its frame when it is a child of the main window.
  LastPosition = WindowFrame(this)->pos();
  // SelectSubsystem keeps ShownObject current, so this is the last choice in the subsystem box, or
  // the whole model if none was made.
  LastShownObject = ShownObject;
  if (auto* I = qobject_cast<TIdentifierForm*>(IdentifierWindow)) {
    LastIdentifiers.Tab = I->CurrentTab();
    LastIdentifiers.Row = I->StringGrid->currentRow();
    // Without a current cell Qt reports -1 for row and column. The column is raised to 0, while
    // the row keeps -1 as the sign that there is nothing to restore.
    LastIdentifiers.Col = std::max(0, I->StringGrid->currentColumn());
    LastIdentifiers.Top = I->StringGrid->verticalScrollBar()->value();
  }
  // The recording list takes its panel back.
  if (AutoVarListHooks.Release) AutoVarListHooks.Release();
  if (IntegrationForm == this) IntegrationForm = nullptr;
}

void TIntegrationForm::pcIntegratorChange() {
  // The poses the cut joints give are shown while the initial conditions
  // are edited.
  if (IntegrationFormServices.JointDrawMode)
    IntegrationFormServices.JointDrawMode(pcIntegrator->currentWidget() == tsInitials ? 1 : 0);
  // The text is made anew when this page is opened, so it shows the settings as they are at that
  // moment.
  if (pcIntegrator->currentWidget() == tsInformation) FillInformation();
  if (AutoVarListHooks.Refresh) AutoVarListHooks.Refresh();
}

// The sender decides what is asked for: btnRunTest wants the force test, any other sender a full
// run. Only the full run prepares the recordings and may be dropped by the user's answer. The
// request is posted, so this method returns before the run begins.
void TIntegrationForm::ActionStartIntegrationExecute(QObject* Sender) {
  const bool full = Sender != btnRunTest;
  // F9 leaves the focus in the field being edited. Moving it to the button makes an editor that
  // commits on losing the focus do so before the request is posted.
  if (full && !btnIntegration->hasFocus()) btnIntegration->setFocus();
  if (full) PrepareRecording();
  // The recording list is written under the target name.
  if (full && AutoSaveVariables && AutoVarListHooks.BeforeRun) AutoVarListHooks.BeforeRun();
  // This check follows PrepareRecording because that call settles folder and name. Cancel drops
  // the run, Yes goes on with the same name, and No runs without a recording and leaves the switch
  // off for later runs too.
  if (full && RunRecording.On) {
    const auto xva = std::filesystem::path(RunRecording.Folder) / (RunRecording.Name + ".xva");
    std::error_code ec;
    // This form does not throw; a path that cannot be examined counts as not existing, and no
    // question is asked.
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
  if (full && RailwayForm && RailwayPageHooks.BeforeRun) RailwayPageHooks.BeforeRun(RailwayForm);
  // The event queue takes over the event object and deletes it after delivery, so it has to be
  // created with new.
  if (SimulationMainWindow)
    QCoreApplication::postEvent(
        SimulationMainWindow,
        new TRunRequestEvent(full ? RunRequest::FullRun : RunRequest::ForceTest));
}

// The window does not close itself here but asks the main window to do it. closeEvent calls this
// too when the user took the close box, so both ways out send the same request.
void TIntegrationForm::btnExitIntegrationClick() {
  if (SimulationMainWindow)
    QCoreApplication::postEvent(SimulationMainWindow, new TRunRequestEvent(RunRequest::CloseForm));
  // Leaving the inspector unlocks the recording list.
  if (AutoVarListHooks.Unlock) AutoVarListHooks.Unlock();
}

void TIntegrationForm::btnUserIntegrationClick() {
  if (IntegrationFormServices.SendUserMessage) IntegrationFormServices.SendUserMessage();
}

void TIntegrationForm::chkXVAClick() {
  RunRecording.On = chkXVA->isChecked();
  edXVA->setEnabled(RunRecording.On);
}

void TIntegrationForm::edXVAChange() {
  // An empty name is the model's: never a hidden ".xva".
  const std::string name = edXVA->text().trimmed().toStdString();
  // Blanks alone count as empty after trimming, so the recording keeps a usable name while the
  // field is being cleared and retyped.
  RunRecording.Name = name.empty() ? ModelName() : name;
}

// The last part of the model folder serves as the name: "models/crane" gives "crane". The folder
// has to come without a closing separator, because filename() of "models/crane/" is empty.
std::string TIntegrationForm::ModelName() {
  return std::filesystem::path(IntegrationFormServices.ModelFolder).filename().string();
}

void TIntegrationForm::PrepareRecording() {
  // Without a model folder the recording settings stay as they were.
  if (IntegrationFormServices.ModelFolder.empty()) return;
  RunRecording.Folder = IntegrationFormServices.ModelFolder;
  if (RunRecording.Name.empty()) RunRecording.Name = ModelName();
  // Installed once and then kept. The lambda captures nothing and asks for the model when it is
  // called, so it can outlive this window and serves whichever model is open at that time.
  if (!RunRecording.WriteParameters)
    RunRecording.WriteParameters = [](const std::string& Path) {
      TVXSimpleObject* m =
          IntegrationFormServices.Model ? IntegrationFormServices.Model() : nullptr;
      return m != nullptr && SaveParameterFile(Path, *m, false) == 0;
    };
}

void TIntegrationForm::cbUseAutoVarsClick() { AutoSaveVariables = cbUseAutoVars->isChecked(); }

void TIntegrationForm::AddInfoLine(const std::string& Label, const std::string& Value) {
  // At least the column of the values, and a blank after a longer label.
  QString l = QString::fromStdString(Label);
  // With a width of 25 a label of 10 characters is filled up to 25, and one of 30 to 31, so at
  // least one blank precedes the value. Without a value nothing is added.
  if (!Value.empty()) l = l.leftJustified(std::max<qsizetype>(InfoLabelWidth, l.size() + 1), ' ');
  InfoMemo->appendPlainText(l + QString::fromStdString(Value));
}

void TIntegrationForm::FillInformation() {
  const TIntegrationSettings& S = IntegrationSettings;
  const bool linear = S.Model.Linear;
  InfoMemo->clear();
  // The values stand in one column after the longest label.
  InfoLabelWidth = 25;
  // The list names the labels printed below; a longest label of 30 characters moves the column to
  // 31. A label added to the report belongs here too, or its value may stand out of line.
  for (int32_t t : {101, 102, 103, 104, 105, 106, 107, 108})
    InfoLabelWidth =
        std::max<int>(InfoLabelWidth, int(QString::fromStdString(LoadString(t)).size()) + 1);
  AddInfoLine(LoadString(101), G8(S.EndTime));
  AddInfoLine(LoadString(102), MethodName(S.Method, linear));
  // The two linear methods named here run with a constant step, so the step is shown; for the
  // others the tolerance is shown in its place.
  if (linear && (S.Method == MethodRungeKutta4 || S.Method == MethodGear2))
    AddInfoLine(LoadString(104), G8(S.ConstantStep));
  else
    AddInfoLine(LoadString(103), G8(S.Tolerance));
  AddInfoLine(LoadString(107), G8(S.OutputStep));
  AddInfoLine(LoadString(105), OnOff(S.Jacobian));
  AddInfoLine(LoadString(106), OnOff(RunRecording.On));
  // With the recording on, the list's file is named after the switch.
  const std::string ListFile = AutoVarListHooks.FileName ? AutoVarListHooks.FileName() : "";
  AddInfoLine(LoadString(108), AutoSaveVariables && AutoVarListHooks.FileName
                                   ? OnOff(true) + " (" + ListFile + ")"
                                   : OnOff(AutoSaveVariables));
  AddInfoLine("", "");
}

// --- Force tools ----------------------------------------------------------

void TIntegrationForm::FillForceLists() {
  const std::vector<TInspectorForce> all = IntegrationFormServices.ForceList
                                               ? IntegrationFormServices.ForceList()
                                               : std::vector<TInspectorForce>{};
  // FForces holds the forces without the header lines, while lvForceTest shows both. A position in
  // one is therefore not a position in the other once a header has come before it.
  FForces.clear();
  lvForceTest->clear();
  lvForceTest->setColumnCount(4);
  lvForceTest->setHeaderLabels({QString::fromStdString(LoadString(475)), "X", "Y", "Z"});
  for (const TInspectorForce& F : all) {
    auto* it = new QTreeWidgetItem(lvForceTest, {QString::fromStdString(F.Name)});
    if (F.Header) {
      QFont f = it->font(0);
      f.setBold(true);
      it->setFont(0, f);
    } else {
      FForces.push_back(F);
    }
  }
  RefreshForceGrid();
  // Headers do not count: a list of headers alone hides both tool pages and the page that holds
  // them.
  const bool any = !FForces.empty();
  pcTools->setTabVisible(pcTools->indexOf(tsTest), any);
  pcTools->setTabVisible(pcTools->indexOf(tsForces), any);
  pcIntegrator->setTabVisible(pcIntegrator->indexOf(tsPrepare), any);
}

// Row 0 is a header made of ordinary cells, so force i stands in row i + 1. The caption in column
// 0 of that row is set by FormCreate and stays; the other cells are replaced, and the table
// deletes the old items.
void TIntegrationForm::RefreshForceGrid() {
  sgForceOptions->setRowCount(int(FForces.size()) + 1);
  // The switches are pictures of the data module's list: the header's
  // columns 3 and 4, a set switch 0.
  auto mark = [](int Image) {
    auto* I = new QTableWidgetItem(Image >= 0 ? " " : "");
    SetCellMark(I, Image);
    return I;
  };
  sgForceOptions->setItem(0, 1, mark(3));
  sgForceOptions->setItem(0, 2, mark(4));
  for (size_t i = 0; i < FForces.size(); ++i) {
    const int r = int(i) + 1;
    sgForceOptions->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(FForces[i].Name)));
    sgForceOptions->setItem(r, 1, mark(FForces[i].Enabled ? 0 : -1));
    sgForceOptions->setItem(r, 2, mark(FForces[i].Stiff ? 0 : -1));
  }
  sgForceOptions->setColumnWidth(1, 18);
  sgForceOptions->setColumnWidth(2, 18);
  // The name column gets what the two switch columns leave, with 4 pixels to spare: a view 300
  // wide gives 260. Below a width of 80 it stays at 40.
  sgForceOptions->setColumnWidth(0, std::max(40, sgForceOptions->viewport()->width() - 40));
}

// Asks for the list again to get fresh forces and matches them with the rows by position, header
// lines included. The service therefore has to keep its order between the two calls; if the
// lengths differ, the shorter one ends the loop.
void TIntegrationForm::ShowForceTestValues() {
  if (!IntegrationFormServices.ForceList) return;
  const std::vector<TInspectorForce> all = IntegrationFormServices.ForceList();
  // The same elements in the same order as the list was filled.
  for (int i = 0; i < lvForceTest->topLevelItemCount() && i < int(all.size()); ++i) {
    if (all[size_t(i)].Header) continue;
    QTreeWidgetItem* it = lvForceTest->topLevelItem(i);
    for (int c = 0; c < 3; ++c)
      it->setText(c + 1, QString::fromStdString(FormatGeneral(all[size_t(i)].Force[size_t(c)], 4)));
  }
  lvForceTest->resizeColumnToContents(0);
}

bool TIntegrationForm::event(QEvent* Event) {
  // The type is compared before the cast, which is valid for this event class only. Other requests
  // of the same type go on to QWidget.
  if (Event->type() == TRunRequestEvent::EventType() &&
      static_cast<TRunRequestEvent*>(Event)->WParam == RunRequest::TestValues) {
    ShowForceTestValues();
    return true;
  }
  return QWidget::event(Event);
}

void TIntegrationForm::sgForceOptionsMouseDown(int Row, int Col) {
  // Turns away the header row, the name column and the -1 that the grid reports without a current
  // cell, which can arrive here through the Enter key.
  if (Row < 1 || Row > int(FForces.size()) || (Col != 1 && Col != 2)) return;
  TInspectorForce& F = FForces[size_t(Row - 1)];
  // A reference into FForces, so the next line changes the stored switch itself. Column 1 is
  // option 0 (enabled) and column 2 is option 1 (stiff) for the service.
  bool& sw = Col == 1 ? F.Enabled : F.Stiff;
  sw = !sw;
  if (IntegrationFormServices.SetForceOption)
    IntegrationFormServices.SetForceOption(F.Name, Col - 1, sw);
  // Elements of the same name share the switch.
  for (TInspectorForce& G : FForces)
    if (G.Name == F.Name) (Col == 1 ? G.Enabled : G.Stiff) = sw;
  RefreshForceGrid();
}

void TIntegrationForm::puFrcOptionsPopup() {
  const size_t n = FForces.size();
  size_t e = 0, s = 0;
  for (const TInspectorForce& F : FForces) {
    // A switch adds 0 or 1. With 3 of 5 forces on, "all on", "all off" and the list of disabled
    // forces are offered; with 5 of 5 only "all off" is. Without forces no entry is enabled.
    e += F.Enabled;
    s += F.Stiff;
  }
  miAllOff->setEnabled(e > 0);
  miAllOn->setEnabled(e < n);
  miAllStiff->setEnabled(s < n);
  miAllUnStiff->setEnabled(s > 0);
  miOffList->setEnabled(e < n);
  miUnStiffList->setEnabled(s < n);
}

void TIntegrationForm::miFrcOptionsClick(int Tag) {
  // Changes the inspector's copy and the program's forces together. The service is addressed by
  // name, so forces sharing a name are set several times to the same value.
  auto setAll = [&](int Option, bool Value) {
    for (TInspectorForce& F : FForces) {
      (Option == 0 ? F.Enabled : F.Stiff) = Value;
      if (IntegrationFormServices.SetForceOption)
        IntegrationFormServices.SetForceOption(F.Name, Option, Value);
    }
  };
  switch (Tag) {
    case 0:
    case 1:
      setAll(0, Tag == 0);
      break;
    case 2:
    case 3:
      setAll(1, Tag == 2);
      break;
    case 4:
    case 5: {
      // 0 collects the forces that are switched off, 1 those that are not stiff; the same number
      // goes to the service as the option.
      const int which = Tag - 4;
      std::vector<std::string> names;
      // Several forces can share a name, which is listed once because one tick restores them
      // together.
      for (const TInspectorForce& F : FForces)
        if (!(which == 0 ? F.Enabled : F.Stiff) &&
            std::find(names.begin(), names.end(), F.Name) == names.end())
          names.push_back(F.Name);
      // With nothing to list, or with nobody there to answer, no window is opened.
      if (names.empty() || UnattendedRun()) break;
      // The list window: the collected names, none ticked; OK restores the
      // ticked ones.
      TListForm dlg(this);
      dlg.setWindowTitle(QString::fromStdString(LoadString(844)));
      auto* items = new TStringList;
      for (const std::string& n : names) items->Add(n);
      dlg.SetItems(items);
      for (int i = 0; i < int(names.size()); ++i) dlg.SetChecked(i, false);
      const bool ok = dlg.exec() == QDialog::Accepted;
      std::vector<std::string> ticked;
      // SetChecked counts lines from 0, but the indices returned here are used as counting from 1:
      // 3 stands for names[2]. A number outside the list is skipped.
      if (ok)
        for (int32_t n : dlg.GetCheckedIndices())
          if (n >= 1 && size_t(n) <= names.size()) ticked.push_back(names[size_t(n - 1)]);
      // The ticked names are copied by now, so the string list is freed ahead of the branch below,
      // for OK and Cancel alike.
      TStringList* last = dlg.Items;
      FreeElemList(last);
      if (!ok) break;
      PickForcesToRestore(which, ticked);
      break;
    }
    default:
      break;
  }
  RefreshForceGrid();
}

// Sets the switch for each force of a ticked name in the inspector's copy, but calls the service
// once per name. Forces that were not ticked keep their state.
void TIntegrationForm::PickForcesToRestore(int Which, const std::vector<std::string>& Ticked) {
  for (const std::string& name : Ticked) {
    for (TInspectorForce& F : FForces) {
      if (F.Name != name) continue;
      (Which == 0 ? F.Enabled : F.Stiff) = true;
    }
    if (IntegrationFormServices.SetForceOption)
      IntegrationFormServices.SetForceOption(name, Which, true);
  }
  RefreshForceGrid();
}

// --- Recordings -----------------------------------------------------------

std::string TIntegrationForm::XvaFolder() const {
  // The folder of the open model goes first, and the recording folder is used only without one.
  // Listing, playback and the file commands all ask here, so they work on the same folder.
  return IntegrationFormServices.ModelFolder.empty() ? RunRecording.Folder
                                                     : IntegrationFormServices.ModelFolder;
}

namespace {
// True when the file is older than the model description in Folder.
bool OlderThanModel(const std::filesystem::path& File, const std::filesystem::path& Folder) {
  std::error_code e1, e2;
  const auto t = std::filesystem::last_write_time(File, e1);
  const auto m = std::filesystem::last_write_time(Folder / "input.dat", e2);
  // If either date cannot be read, for example because input.dat is absent, the result is false
  // and the recording counts as newer. Equal dates count as newer too.
  return !e1 && !e2 && t < m;
}
}  // namespace

void TIntegrationForm::FillXvaList() {
  ListView1->clear();
  // With signals on, setValue could run seXVAStepChange, and merely filling the page would then
  // write to XvaReplayInterval, turning a 0 into 1.
  seXVAStep->blockSignals(true);
  seXVAStep->setValue(std::max(1, XvaReplayInterval));
  seXVAStep->blockSignals(false);
  edXVA->setEnabled(RunRecording.On);
  const std::filesystem::path folder = XvaFolder();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  std::vector<std::string> names;
  // Error-code forms throughout: an entry whose state cannot be told (a loop
  // of symbolic links) is passed over instead of ending the program.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code entryEc;
    // The comparison minds the case, so "run.XVA" is passed over. A file called just ".xva" has no
    // extension by the rules of std::filesystem and is not listed either.
    if (it->is_regular_file(entryEc) && it->path().extension() == ".xva")
      names.push_back(it->path().filename().string());
  }
  // A directory is walked in no defined order; sorting keeps the rows in the same order from one
  // opening to the next.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    auto* it = new QTreeWidgetItem(ListView1, {QString::fromStdString(n)});
    const int image = OlderThanModel(folder / n, folder) ? ImageOlder : ImageNewer;
    it->setData(0, Qt::UserRole, image);
    it->setIcon(0, style()->standardIcon(image == ImageOlder ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_FileIcon));
  }
}

// remove also returns false for a file that is not there, so an absent recording counts as a
// failure. The file of the same name ending in "xvp" goes afterwards ("run.xva" takes "run.xvp"
// with it), and whether that works does not change the result.
bool TIntegrationForm::DeleteXvaFile(const std::string& Path) {
  std::error_code ec;
  if (!std::filesystem::remove(Path, ec) || ec) return false;
  std::string xvp = Path;
  xvp.back() = 'p';
  std::filesystem::remove(xvp, ec);
  return true;
}

bool TIntegrationForm::TouchXvaFile(const std::string& Path) {
  // Read whole and written back unchanged: a new file date.
  std::string bytes;
  {
    // The block closes the input stream at its end, before the same file is opened for writing.
    std::ifstream in(Path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
  }
  // Opening with in and out keeps the contents, where out alone would empty the file first. A
  // write that stops halfway thus leaves the remaining old bytes in place.
  std::ofstream out(Path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) return false;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing writes out what is still buffered, so the test after it also catches an error that
  // shows only then.
  out.close();
  if (!out) return false;
  std::error_code ec;
  // Set after closing, so that the last flush cannot change the date again; an empty file gets its
  // new date from this call alone.
  std::filesystem::last_write_time(Path, std::filesystem::file_time_type::clock::now(), ec);
  return !ec;
}

void TIntegrationForm::miCopyTestToWordClick() { CopyListView(*lvForceTest, true); }

void TIntegrationForm::miCopyTestToClipboardClick() { CopyListView(*lvForceTest, false); }

void TIntegrationForm::ListView1Click() {
  QTreeWidgetItem* it = ListView1->currentItem();
  if (it == nullptr) return;
  edXVAForRun->setText(it->text(0));
  btnStartXVA->setEnabled(true);
}

void TIntegrationForm::seXVAStepChange() { XvaReplayInterval = std::max(1, seXVAStep->value()); }

void TIntegrationForm::miXVAClick(int Tag) {
  const std::filesystem::path folder = XvaFolder();
  auto path = [&](QTreeWidgetItem* it) { return (folder / it->text(0).toStdString()).string(); };
  auto remove = [&](QTreeWidgetItem* it) {
    // The row goes only when its file is gone; deleting a tree item also takes it out of the tree.
    // After a failure the row stays and the user is told the path.
    if (DeleteXvaFile(path(it))) {
      delete it;
    } else {
      ShowMessageBox(FormatText(LoadString(TextNotDeleted), {path(it)}), mtError,
                     TMsgDlgButtons{mbOK});
    }
  };
  // Collects the pointers first, because remove deletes rows during the loops below and the
  // indexes of the following rows would shift.
  auto items = [&] {
    std::vector<QTreeWidgetItem*> v;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
      v.push_back(ListView1->topLevelItem(i));
    return v;
  };
  auto ask = [](const std::string& Text) {
    return ShowMessageBox(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes;
  };
  QTreeWidgetItem* sel = ListView1->currentItem();
  switch (Tag) {
    case 0:
      if (!ask(LoadString(TextDeleteOld))) return;
      for (QTreeWidgetItem* it : items())
        if (it->data(0, Qt::UserRole).toInt() == ImageOlder) remove(it);
      break;
    case 1:
      if (!ask(LoadString(TextDeleteAll))) return;
      for (QTreeWidgetItem* it : items()) remove(it);
      break;
    case 2:
      // With no current row the question is not asked. After remove the item may be deleted, so
      // sel must not be used again.
      if (sel == nullptr || !ask(FormatText(LoadString(TextDeleteSelected), {path(sel)}))) return;
      remove(sel);
      break;
    case 3:
      // The mark from the last filling of the list decides, not a new comparison of dates, so a
      // row marked as newer is left alone.
      if (sel == nullptr || sel->data(0, Qt::UserRole).toInt() != ImageOlder) return;
      if (TouchXvaFile(path(sel))) {
        // Mark and icon are changed in place, which keeps the list and its selection as they are.
        sel->setData(0, Qt::UserRole, ImageNewer);
        sel->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
      } else {
        ShowMessageBox(FormatText(LoadString(TextNotTouched), {path(sel)}), mtError,
                       TMsgDlgButtons{mbOK});
      }
      break;
    default:
      break;
  }
}

void TIntegrationForm::btnStartXVAClick() {
  const QString shown = edXVAForRun->text();
  // "(NONE)" is the text FormCreate puts there until a row is clicked, so it means that nothing
  // has been chosen.
  if (shown == "(NONE)" || shown.isEmpty()) return;
  const std::filesystem::path folder = XvaFolder();
  const std::filesystem::path F = folder / shown.toStdString();
  // A recording older than the model may not fit it: the user decides (an
  // unattended run answers No).
  if (OlderThanModel(F, folder) &&
      ShowMessageBox(FormatText(LoadString(TextRecordingOlder), {shown.toStdString()}),
                     mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  if (!IntegrationFormServices.PlayRecording) return;
  QWidget* frame = WindowFrame(this);
  // The window is minimised and disabled for the time of the playback, so no second one can be
  // started from it. The lines after the call take its return as the end of the playback and bring
  // the window back.
  frame->showMinimized();
  setEnabled(false);
  IntegrationFormServices.PlayRecording(F.string());
  // The interval may have been changed during the playback; the box follows it without running
  // seXVAStepChange.
  seXVAStep->blockSignals(true);
  seXVAStep->setValue(std::max(1, XvaReplayInterval));
  seXVAStep->blockSignals(false);
  setEnabled(true);
  frame->showNormal();
  // Sets the simulation time to 0 when the playback call has returned.
  RunState.t = 0;
}

// --- Identifier tools -----------------------------------------------------

namespace {
// Asked anew at each use, so a handler works on the model open at that moment and not on the one
// FormCreate saw. Null without a model.
TVXSimpleObject* ToolModel() {
  return IntegrationFormServices.Model ? IntegrationFormServices.Model() : nullptr;
}
// Proposes a file in the model folder under the model's name: "crane" with ".par" gives
// "crane.par" there.
std::string ModelFile(const std::string& Extension) {
  TVXSimpleObject* m = ToolModel();
  const std::string name = m ? m->GetName() : std::string();
  return (std::filesystem::path(IntegrationFormServices.ModelFolder) / (name + Extension)).string();
}
}  // namespace

// The open dialog of a parameter file in Dir proposing Name + ".par" (the
// chosen path; "" when cancelled).
std::string AskParameterFile(const std::string& Dir, const std::string& Name) {
  TFileDialogRequest r;
  r.Open = true;
  r.Dir = Dir;
  r.FileName = Name + ".par";
  r.Filter = "*.par|*.par";
  r.DefaultExt = "par";
  std::string chosen;
  return RunFileDialog(r, chosen) ? chosen : std::string();
}

void TIntegrationForm::ceSubsystemButtonClick() {
  // While a chooser is known, further clicks and Enter presses do nothing, so only one is open at
  // a time.
  if (SubsystemChooser || !IntegrationFormServices.ChooseSubsystem) return;
  SubsystemChooser = IntegrationFormServices.ChooseSubsystem(
      ceSubsystem, ShownObject, [this](TVXSimpleObject* M) { SelectSubsystem(M); });
}

// The result tells eventFilter whether the key ends here. Tab and Backtab go through so that the
// keyboard focus can leave the box.
bool TIntegrationForm::ceSubsystemKeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) ceSubsystemButtonClick();
  // Every key is taken: the box is changed through the chooser only.
  return Key != Qt::Key_Tab && Key != Qt::Key_Backtab;
}

bool TIntegrationForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Enter on the force grid acts as a left click on its current cell.
  if (Watched == sgForceOptions && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      sgForceOptionsMouseDown(sgForceOptions->currentRow(), sgForceOptions->currentColumn());
      return true;
    }
  }
  if (Watched == ceSubsystem) {
    // Returning true keeps the press from the line edit, which would otherwise place its cursor.
    if (Event->type() == QEvent::MouseButtonPress) {
      ceSubsystemButtonClick();
      return true;
    }
    if (Event->type() == QEvent::KeyPress)
      return ceSubsystemKeyDown(static_cast<QKeyEvent*>(Event)->key());
  }
  return QWidget::eventFilter(Watched, Event);
}

// Moves the inspector to another model object: name, identifier list, macros and folder change
// together. Both the chooser and FormCreate come through here, and a null object leaves the
// present choice as it is.
void TIntegrationForm::SelectSubsystem(TVXSimpleObject* M) {
  if (M == nullptr) return;
  ShownObject = M;
  auto* I = qobject_cast<TIdentifierForm*>(IdentifierWindow);
  if (I != nullptr) {
    TVXSimpleObject* root = ToolModel();
    // The prefix is formed from the open model down to M; without an open model M serves as its
    // own root.
    std::string name = (root ? root : M)->GetObjectPrefix(M, true);
    if (!name.empty() && name.back() == '.') name.pop_back();
    ceSubsystem->setText(QString::fromStdString(name));
    ceSubsystem->setToolTip(QString::fromStdString(LoadString(428) + ": " + name));
    I->SetIdentifierList(M->GetIdentifierList());
  }
  const int32_t n =
      IntegrationFormServices.SubsystemNumber ? IntegrationFormServices.SubsystemNumber(M) : 1;
  // Without the service, or for a number below 1, the whole model's number 1 is taken.
  ShownSubsystem = std::max(1, n);
  UpdateMacroButton(IntegrationFormServices.ParameterMacros
                        ? IntegrationFormServices.ParameterMacros(ShownSubsystem)
                        : nullptr);
  // Only a number above 1 has a subsystem model. For the whole model sub stays null, and the
  // folder below becomes empty instead of keeping that of an earlier choice.
  TVXSimpleObject* sub = ShownSubsystem > 1 && IntegrationFormServices.SubsystemModel
                             ? IntegrationFormServices.SubsystemModel(ShownSubsystem)
                             : nullptr;
  SubsystemDir = sub ? sub->GetPath() : std::string();
  // The window offers reading into the subsystem when it has a folder.
  if (I != nullptr) I->SubsystemFolder = SubsystemDir;
}

// For the whole model there is nothing to choose and the file dialog opens at once. For a
// subsystem a menu first asks whether to read from its folder, named in the entry, or for the
// whole object.
void TIntegrationForm::btnParReadClick() {
  if (ShownSubsystem == 1) {
    N6Click();
    return;
  }
  miFromSubs->setText(QString::fromStdString(FormatText(LoadString(806), {SubsystemDir})));
  puReadIdent->popup(QCursor::pos());
}

void TIntegrationForm::N6Click() {
  TVXSimpleObject* m = ToolModel();
  if (m == nullptr) return;
  const std::string p = AskParameterFile(IntegrationFormServices.ModelFolder, m->GetName());
  if (!p.empty()) ReadModelParameters(p);
}

// Serves the menu entry and also the identifier window, whose OnReadFromSubsystem is connected to
// it in FormCreate.
void TIntegrationForm::miFromSubsClick() {
  if (ShownObject == nullptr) return;
  const std::string p = AskParameterFile(SubsystemDir, ShownObject->GetName());
  if (!p.empty()) ReadSubsystemParameters(p);
}

namespace {
// The save dialog of a file of the open model's folder (kind Ext, proposed
// as Proposed); an existing file is replaced only when the user says so.
std::string AskSaveFile(const std::string& Proposed, const std::string& Ext) {
  TFileDialogRequest r;
  r.Open = false;
  r.Dir = std::filesystem::path(Proposed).parent_path().string();
  r.FileName = std::filesystem::path(Proposed).filename().string();
  r.Filter = "*." + Ext + "|*." + Ext;
  r.DefaultExt = Ext;
  std::string chosen;
  return RunFileDialog(r, chosen) ? chosen : std::string();
}
}  // namespace

void TIntegrationForm::btnParSaveClick() {
  const std::string p = AskSaveFile(ModelFile(".par"), "par");
  if (!p.empty()) SaveParameters(p);
}

void TIntegrationForm::btnSaveAsTextClick() {
  const std::string p = AskSaveFile(ModelFile(".txt"), "txt");
  if (!p.empty()) SaveIdentifiersAsText(p);
}

int32_t TIntegrationForm::ReadModelParameters(const std::string& Path) {
  TVXSimpleObject* m = ToolModel();
  if (m == nullptr) return -1;
  const int32_t code = ReadParametersWithChoice(Path, *m);
  // -1: the choice was cancelled; a positive code: the file was not read.
  if (code > 0) ReportError(code, Path, ErrorKind::Error);
  // Grid, program and label are updated only after a successful read, so a cancelled choice leaves
  // the last file name standing.
  if (code != 0) return code;
  if (auto* I = qobject_cast<TIdentifierForm*>(IdentifierWindow)) I->UpdateTabs();
  if (IntegrationFormServices.IdentifiersChanged) IntegrationFormServices.IdentifiersChanged();
  // Kept beyond this window, so the next inspector shows the name again when it opens.
  LastParameterFile = Path;
  lbLastPar->setText(QString::fromStdString(std::filesystem::path(Path).filename().string()));
  lbLastPar->setVisible(true);
  lbLastParInfo->setVisible(true);
  return code;
}

// The last argument sends the ticked values into ShownObject alone. LastParameterFile and its
// label stay unchanged, as they name the last file read for the whole model.
int32_t TIntegrationForm::ReadSubsystemParameters(const std::string& Path) {
  if (ShownObject == nullptr) return -1;
  const int32_t code = ReadParametersWithChoice(Path, *ShownObject, {}, true);
  if (code > 0) ReportError(code, Path, ErrorKind::Error);
  if (code != 0) return code;
  if (auto* I = qobject_cast<TIdentifierForm*>(IdentifierWindow)) I->UpdateTabs();
  if (IntegrationFormServices.IdentifiersChanged) IntegrationFormServices.IdentifiersChanged();
  return code;
}

// Returns -1 without a model, otherwise the code of the write, where 0 means success.
int32_t TIntegrationForm::SaveParameters(const std::string& Path) {
  TVXSimpleObject* m = ToolModel();
  return m == nullptr ? -1 : SaveParameterFile(Path, *m, true);
}

bool TIntegrationForm::SaveIdentifiersAsText(const std::string& Path) {
  TVXSimpleObject* m = ToolModel();
  return m != nullptr && WriteIdentifierListing(Path, *m);
}

// A null list, as when the macro service is not set, disables the button just as an empty one
// does.
void TIntegrationForm::UpdateMacroButton(const TOOList* MacroList) {
  btnParMacros->setEnabled(MacroList != nullptr && MacroList->Count() > 0);
}

void TIntegrationForm::FillMacroMenu() {
  puParMacros->clear();
  const TOOList* list = IntegrationFormServices.ParameterMacros
                            ? IntegrationFormServices.ParameterMacros(ShownSubsystem)
                            : nullptr;
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const auto* macro = dynamic_cast<const TIdentMacros*>(list->Get(i));
    // An entry of another class is passed over, but i still counts it, so the number in the tag
    // stays the position in the full list.
    if (macro == nullptr) continue;
    QMenu* sub = puParMacros->addMenu(QString::fromStdString(macro->Name));
    for (int32_t row = 0; row < macro->ValueCount(); ++row) {
      QAction* item = sub->addAction(QString::fromStdString(macro->ValueNames[size_t(row)]));
      // Packs both positions into one number: row 5 of entry 2 becomes 2005, which
      // RunParameterMacro splits into 2 and 5. This holds as long as a macro has fewer than 1000
      // rows.
      item->setData(row + 1000 * i);
      connect(item, &QAction::triggered, this, [this, item] { RunParameterMacro(item); });
    }
  }
}

void TIntegrationForm::btnParMacrosClick() {
  // Filled at each click, because the macros depend on the subsystem shown at that time; an empty
  // menu is not opened.
  FillMacroMenu();
  if (!puParMacros->isEmpty()) puParMacros->popup(QCursor::pos());
}

void TIntegrationForm::RunParameterMacro(QAction* MenuItem) {
  if (MenuItem == nullptr || !IntegrationFormServices.ApplyParameterMacro) return;
  const int32_t tag = MenuItem->data().toInt();
  // The subsystem number is read at this moment and has to be the one the menu was filled for,
  // since the positions count in that subsystem's list.
  IntegrationFormServices.ApplyParameterMacro(ShownSubsystem, tag / 1000, tag % 1000);
}
