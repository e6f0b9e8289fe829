// The menus, tool bars and commands of VxSimul's main window, the enabling
// that follows the open model and the project windows, the run-configuration
// and control-panel sub-menus, and the window messages of the inspector and
// the calculation server.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "analysis/statistics/ui/BodyInfo.h"
#include "elementbase/BasicElement.h"
#include "elementbase/IdentMacr.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "elementbase/ui/IdentMacrForm.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "model/Body.h"
#include "model/ModelTime.h"
#include "model/PathCoordinate.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "platform/QtText.h"
#include "platform/ui/ChildWindows.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Quaternions.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/XvaRecording.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/solvers/ui/PauseForm.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/ResultLists.h"

namespace fs = std::filesystem;

// Builds the main window's menus and tool bars and routes their commands to dialogs, child
// windows, model runs and hooks that other parts install. BuildMenus must run first: it fills
// Items, the name-to-action map that later enabling goes through, and FAvailable, which says
// whether a command's hook exists. SetObjectOpened then adjusts the enabling when a model opens or
// closes, while ProjectWindowOpen overrides it for project windows. Starting an inspector or
// linear analysis switches the conflicting commands off; HandleRunRequest, or WindowLeft through
// GiveCommandsBack, switches them on again when the window or run has ended. Worker and server
// messages arrive as custom Qt events and are sorted in event.
TSimulationCommandHooks SimulationCommandHooks;

namespace {

// The Text constants are numbers in the language table, read through LoadString, so a message is
// worded there and not here. ErrorNoLibrary belongs to a different numbering: it is passed to
// ReportError.
constexpr int32_t TextNoModel = 426;
constexpr int32_t TextSameModel = 427;
constexpr int32_t TextOpenFailed = 845;
constexpr int32_t TextNoPanel = 359;
constexpr int32_t TextLinearType = 365;
constexpr int32_t TextNotAvailable = 90493;
constexpr int32_t TextOfferBuild = 91480;
constexpr int32_t TextBuildFailed = 91481;
constexpr int32_t TextConfigRemedy = 91482;
constexpr int32_t ErrorNoLibrary = 166;
// The file that makes a folder openable as a model. MRUManagerClick looks for it before opening a
// recent entry, and miOpenObjectClick appends it to the folder chosen in the form.
constexpr const char* LibraryName = "VxTask.so";

// KinemCalculation = 1 and every tree evaluated once at the current state.
void EvaluateTrees() {
  // Before a model has set up its variables there is nothing to evaluate, so the call does
  // nothing. The hook is tested separately because an empty std::function would throw when called.
  if (UserVars == nullptr) return;
  UserVars->KinemCalculation = 1;
  if (SimHooks.CalcTreeRightHandSides) SimHooks.CalcTreeRightHandSides();
}

// Put together from the two globals at each call, so it follows the model that is open now:
// ModelsFolder "/m" and CurrentModelName "cart" give "/m/cart". Callers that close or replace the
// model must take their copy beforehand.
fs::path OpenModelFolder() { return fs::path(ModelsFolder) / CurrentModelName; }

}  // namespace

// Three conditions must hold: a model is open, it has fewer than two subsystems, and none of its
// trees uses quaternions. Trees are numbered from 1, which is why the loop runs up to and
// including the list's size. The answer can change with the model, so the enabling asks again
// whenever it is set.
bool LinearAnalysisAllowed() {
  if (!MainObject.IsOpen() || SubsystemCount >= 2) return false;
  for (size_t t = 1; t <= TreeList.size(); ++t)
    if (TreeHasQuaternions(int32_t(t))) return false;
  return true;
}

namespace {
// The inspector's solver page shows the settings again.
void ReloadSolverSettings() {
  // Both pointers are tested because the inspector may be closed, or open without its solver page.
  // The settings are then simply read when the page is next made.
  if (IntegrationForm && IntegrationForm->SolverFrame) IntegrationForm->SolverFrame->LoadSettings();
}
}  // namespace

// Qt hands out the number once, at the first call, and the static keeps it for the life of the
// process. It may differ from one start of the program to the next, so compare against this
// function and do not store the value.
QEvent::Type TServerEvent::MessageType() {
  static const auto T = QEvent::Type(QEvent::registerEventType());
  return T;
}

// A second number of its own lets event tell a stop from a message by type alone; the stop handler
// reads no data from the event.
QEvent::Type TServerEvent::StopType() {
  static const auto T = QEvent::Type(QEvent::registerEventType());
  return T;
}

// An unknown name gives null. Many callers use the result without a test, so a name written in one
// of the lists below must match one registered by AddItem, AddButton or the menu helpers exactly,
// case included. Where a name may be missing, go through EnableItem, which tests for null.
QAction* TSimulationForm::Item(const std::string& Name) const {
  auto It = Items.find(Name);
  return It == Items.end() ? nullptr : It->second;
}

// The action belongs to the form, not to the menu, and is entered in Items under its name. Names
// must therefore be unique: a second action with the same name would take over the map entry and
// leave the first out of reach of the enabling.
QAction* TSimulationForm::AddItem(QWidget* Menu, const std::string& Name, const char* Caption,
                                  const QKeySequence& Key) {
  auto* A = new QAction(U(Caption), this);
  A->setObjectName(QString::fromStdString(Name));
  if (!Key.isEmpty()) A->setShortcut(Key);
  Menu->addAction(A);
  Items[Name] = A;
  return A;
}

// Makes a tool-bar action that either forwards to a menu twin or stands alone. At least one of
// Hint and Twin has to be given, as the text comes from the twin if there is one and from the hint
// otherwise. The accelerator mark and a trailing "..." are dropped, so "&Открыть..." becomes the
// tool tip "Открыть".
QAction* TSimulationForm::AddButton(QToolBar* Bar, const std::string& Name, const char* Hint,
                                    QAction* Twin) {
  auto* A = new QAction(this);
  A->setObjectName(QString::fromStdString(Name));
  QString Text = Twin ? Twin->text() : U(Hint);
  Text.remove('&');
  if (Text.endsWith("...")) Text.chop(3);
  A->setToolTip(Hint ? U(Hint) : Text);
  // The buttons show a short word; the hint has the whole caption.
  static const std::map<std::string, const char*> Short = {{"tbtnOpenObject", "Открыть"},
                                                           {"tbtnReadConfiguration", "Конфиг."},
                                                           {"tbtnSaveCFG", "Записать"},
                                                           {"tbtnSimulationRun", "Моделир."},
                                                           {"tbtnLinearAnalysis", "Лин."},
                                                           {"tbtnAnimWindow", "Аним."},
                                                           {"tbtnGraphWindow", "Граф."},
                                                           {"tbtnShowEditor", "Ред."},
                                                           {"tbtnMaster", "Мастер"},
                                                           {"tbtnVarList", "Перем."},
                                                           {"tbtnTgrList", "Рассч."},
                                                           {"tbtnTableProcessor", "Табл."},
                                                           {"tbtnCalculator", "Кальк."},
                                                           {"tbtnOrientation", "Ориент."},
                                                           {"tbtnStatistics", "Стат."},
                                                           {"tbtnIdentifierMacros", "Макросы"},
                                                           {"tbtnControlDeskEditor", "Пульт"},
                                                           {"tbtnOpenControlDesk", "Откр. пульт"},
                                                           {"tbtnContactAnimation", "Контакт"},
                                                           {"tbtnContactArea", "Пятно"},
                                                           {"tbtnShowRWProfiles", "Профили"},
                                                           {"tbtnCreateTrackProfile", "Неровн."},
                                                           {"tbtnMvcCreate", "Скан.+"},
                                                           {"tbtnMvcOpen", "Скан."},
                                                           {"tbtnOpenResults", "Рез."},
                                                           {"tbtnOptNew", "Опт.+"},
                                                           {"tbtnOptOpen", "Опт."},
                                                           {"tbtnPreAnalysisNew", "Аппр.+"},
                                                           {"tbtnPreAnalysisOpen", "Аппр."},
                                                           {"tbtnBallast", "Балласт"},
                                                           {"tbtnBallastInfo", "Балласт?"}};
  // A button missing from the table shows its whole caption, which works but makes the bar wide; a
  // new button should get its short word above.
  auto It = Short.find(Name);
  A->setText(It != Short.end() ? U(It->second) : Text);
  Bar->addAction(A);
  // The button fires its twin, so the command is connected in one place, on the menu item. Only
  // the click is passed on: the enabled state is not shared, which is why the enabling lists name
  // both the "mi" and the "tbtn" action.
  if (Twin) connect(A, &QAction::triggered, Twin, &QAction::trigger);
  Items[Name] = A;
  return A;
}

// Creates everything in a fixed order: menus, pop-ups, tool bars, command connections, hook table,
// and last the starting state. The order matters, since buttons look up their twins with Item, the
// connections need the finished actions, and the last loop needs FAvailable filled. It is meant to
// run once, before any of the enabling methods.
void TSimulationForm::BuildMenus() {
  QMenuBar* Bar = menuBar();
  // What is registered is the menu's own action, so enabling or hiding a name such as "miReopen"
  // acts on the whole sub-menu and not on its entries.
  auto SubMenu = [&](QMenu* Parent, const std::string& Name, const char* Caption) {
    QMenu* M = Parent->addMenu(U(Caption));
    M->menuAction()->setObjectName(QString::fromStdString(Name));
    // Qt menus do not show the tool tips of their actions by default. Without this the "not
    // available" hint given to commands lacking a hook could not be read in the menu.
    M->setToolTipsVisible(true);
    Items[Name] = M->menuAction();
    return M;
  };
  auto TopMenu = [&](const std::string& Name, const char* Caption) {
    QMenu* M = Bar->addMenu(U(Caption));
    M->menuAction()->setObjectName(QString::fromStdString(Name));
    M->setToolTipsVisible(true);
    Items[Name] = M->menuAction();
    return M;
  };
  // File.
  miFile = TopMenu("miFile", "&Файл");
  AddItem(miFile, "miOpenObject", "&Открыть...", Qt::Key_F3);
  miReopen = SubMenu(miFile, "miReopen", "Открыть заново");
  miClose = AddItem(miFile, "miClose", "Закрыть", QKeySequence(Qt::SHIFT | Qt::Key_F4));
  miFile->addSeparator();
  miReadConfiguration = SubMenu(miFile, "miReadConfiguration", "Прочитать конфигурацию");
  // This has to stay the first entry of its menu: FillConfigurationMenu keeps the action at index
  // 0 and removes what follows it before adding the model's configurations.
  AddItem(miReadConfiguration, "miReadDesktop", "&Рабочий стол...",
          QKeySequence(Qt::CTRL | Qt::Key_R));
  miSaveCFG = SubMenu(miFile, "miSaveCFG", "Записать конфигурацию");
  // N4 writes the session configuration alone, while N5 adds the parameter and initial-condition
  // files beside it.
  AddItem(miSaveCFG, "N4", "Рабочий стол...", QKeySequence(Qt::CTRL | Qt::Key_S));
  // Ctrl+A is N5's: the first item with the key in menu order has it.
  AddItem(miSaveCFG, "N5", "Все параметры...", QKeySequence(Qt::CTRL | Qt::Key_A));
  miFile->addSeparator();
  miExit = AddItem(miFile, "miExit", "Выйти", QKeySequence(Qt::ALT | Qt::Key_X));
  // Analysis.
  miAnalysis = TopMenu("miAnalysis", "&Анализ");
  AddItem(miAnalysis, "miSymulation", "Моделирование...", Qt::Key_F9);
  AddItem(miAnalysis, "miLinearAnalysis", "Линейный анализ...", Qt::Key_F8);
  AddItem(miAnalysis, "mifAnalysis", "Анализ сил", QKeySequence(Qt::CTRL | Qt::Key_F));
  // Experiments.
  miMVC = TopMenu("miMVC", "&Эксперименты");
  AddItem(miMVC, "miMvcCreate", "Сканирование: новый проект...");
  AddItem(miMVC, "miMvcOpen", "Сканирование: открыть...");
  miMVCReopen = SubMenu(miMVC, "miMVCReopen", "Сканирование: открыть заново");
  AddItem(miMVC, "miOpenResults", "Сканирование: открыть результаты...");
  miMvcReopenResults =
      SubMenu(miMVC, "miMvcReopenResults", "Сканирование: открыть результаты заново");
  miMVC->addSeparator();
  AddItem(miMVC, "miOptNew", "Оптимизация: новый проект...");
  AddItem(miMVC, "miOptOpen", "Оптимизация: открыть...");
  miOptReopen = SubMenu(miMVC, "miOptReopen", "Оптимизация: открыть заново");
  miMVC->addSeparator();
  AddItem(miMVC, "miPreAnalysisNew", "Аппроксимация: новый проект...");
  AddItem(miMVC, "miPreAnalysisOpen", "Аппроксимация: открыть проект...");
  miPreAnalysisReopen = SubMenu(miMVC, "miPreAnalysisReopen", "Аппроксимация: открыть заново");
  // Tools.
  miTools = TopMenu("miTools", "&Сервис");
  AddItem(miTools, "miObject", "Анимационное окно...");  // Ctrl+A is N5's
  AddItem(miTools, "miGraphic", "Графическое окно...", QKeySequence(Qt::CTRL | Qt::Key_G));
  AddItem(miTools, "miEdit", "Текстовый редактор...", QKeySequence(Qt::CTRL | Qt::Key_T));
  miTools->addSeparator();
  AddItem(miTools, "miMasterVar", "Мастер переменных...", QKeySequence(Qt::CTRL | Qt::Key_M));
  AddItem(miTools, "miVarsList", "Список переменных...", QKeySequence(Qt::CTRL | Qt::Key_L));
  AddItem(miTools, "miListOfComutedVars", "Список рассчитанных переменных...");
  AddItem(miTools, "miTableProcessor", "Табличный процессор...");
  AddItem(miTools, "miCalculator", "Калькулятор выражений...");
  AddItem(miTools, "miAngleCalculator", "Калькулятор ориентации...");
  AddItem(miTools, "miStatistics", "Статистика...", QKeySequence(Qt::CTRL | Qt::Key_I));
  AddItem(miTools, "miStatistics2", "Взаимная статистика...");
  AddItem(miTools, "miIdentMacros", "Макросы идентификаторов...");
  AddItem(miTools, "miIgrConv", "Конвертор IGR");
  AddItem(miTools, "miTrandel", "Мастер импорта графиков...");
  // The separator is registered by name as well, so that it can be shown and hidden together with
  // the railway commands that follow it.
  Items["miSeparator2"] = miTools->addSeparator();
  AddItem(miTools, "miContactAnimation", "Анимация контакта...",
          QKeySequence(Qt::CTRL | Qt::Key_N));
  AddItem(miTools, "miContactArea", "Пятно контакта...");
  AddItem(miTools, "miCreateProfile", "Создание профилей...", QKeySequence(Qt::CTRL | Qt::Key_P));
  AddItem(miTools, "miItemTrack", "Создание неровностей...");  // Ctrl+T is miEdit's
  AddItem(miTools, "miFWorkWheel", "Распределение  работы трения по колесу");
  AddItem(miTools, "miFWorkRail", "Распределение работы трения по рельсу");
  AddItem(miTools, "miWear", "Износ...");
  AddItem(miTools, "miPatch", "Пятно контакта...");
  AddItem(miTools, "miPatch2", "Пятно контакта на гребне...");
  AddItem(miTools, "miSprocket", "Контакты звездочек гусеницы...");
  miTools->addSeparator();
  AddItem(miTools, "miControlDeskEditor", "Редактор пульта управления...");
  AddItem(miTools, "miOpenControlDesk", "Открыть пульт управления...");
  miActiveControlDesk = SubMenu(miTools, "miActiveControlDesk", "Активный пульт управления");
  miTools->addSeparator();
  N3 = SubMenu(miTools, "N3", "Панели инструментов");
  miOptions = AddItem(miTools, "miOptions", "Настройки...", Qt::Key_F10);
  // Windows.
  miWindows = TopMenu("miWindows", "&Окна");
  AddItem(miWindows, "miWindowList", "Список окон...", QKeySequence(Qt::ALT | Qt::Key_0));
  AddItem(miWindows, "miNextWindow", "Следующее", Qt::Key_F6);
  AddItem(miWindows, "miPrevWindow", "Предыдущее", Qt::Key_F5);
  AddItem(miWindows, "miCurrentInspector", "Текущий инспектор", Qt::Key_F11);
  // Help.
  miHelp = TopMenu("miHelp", "&Помощь");
  AddItem(miHelp, "miHelpTopics", "&Содержание");
  AddItem(miHelp, "miHelpContents", "Модуль: Интегратор");
  AddItem(miHelp, "miDemos", "Демонстрационные примеры");
  miAbout = AddItem(miHelp, "miAbout", "&О программе...");

  // The pop-up menus of the railway buttons.
  auto* puProfile = new QMenu(this);
  // These entries live only in the pop-ups of two railway buttons. Creating profiles or
  // irregularities calls the same hooks as miCreateProfile and miItemTrack in the tools menu.
  AddItem(puProfile, "miShowProfile", "Показать профили колес и рельсов");
  AddItem(puProfile, "miCreatePrf", "Создать профили колес и рельсов");
  auto* pmTrackIrregularities = new QMenu(this);
  AddItem(pmTrackIrregularities, "miShowTrackIrregularities", "Показать неровности пути");
  AddItem(pmTrackIrregularities, "miCreateTrackIrregularities", "Создать неровности пути");

  // Tool bars.
  const char* Names[] = {"ToolBarOpenSave",   "ToolBarSimulation", "ToolBarBasicTools",
                         "ToolBarTools",      "ToolBarRailWay",    "ToolBarWindowList",
                         "ToolBarExperiments"};
  // The position in ToolBars is part of the contract: a tool-bar menu entry with tag n stands for
  // ToolBars[n - 1]. The name lists here, in the menu loop further down and in SyncToolBarMenus
  // must keep the same order, or an entry would switch the wrong bar.
  for (size_t n = 0; n < ToolBars.size(); ++n) {
    ToolBars[n] = new QToolBar(QString::fromLatin1(Names[n]), this);
    ToolBars[n]->setObjectName(QString::fromLatin1(Names[n]));
    addToolBar(Qt::TopToolBarArea, ToolBars[n]);
  }
  ToolBarOpenSave = ToolBars[0];
  ToolBarSimulation = ToolBars[1];
  ToolBarBasicTools = ToolBars[2];
  ToolBarTools = ToolBars[3];
  ToolBarRailWay = ToolBars[4];
  ToolBarWindowList = ToolBars[5];
  ToolBarExperiments = ToolBars[6];
  // The ballast bar stays outside the array and has tag 8, so loops over ToolBars pass it by and
  // the code has to treat it separately.
  ToolBarBallast = new QToolBar("ToolBarBallast", this);
  ToolBarBallast->setObjectName("ToolBarBallast");
  addToolBar(Qt::TopToolBarArea, ToolBarBallast);
  AddButton(ToolBarOpenSave, "tbtnOpenObject", nullptr, Item("miOpenObject"));
  // Without a twin there is no command to forward, so the button offers the sub-menu itself. It is
  // the same QMenu as in the file menu, and entries added to it later appear in both places.
  AddButton(ToolBarOpenSave, "tbtnReadConfiguration", "Прочитать конфигурацию")
      ->setMenu(miReadConfiguration);
  AddButton(ToolBarOpenSave, "tbtnSaveCFG", "Записать конфигурацию")->setMenu(miSaveCFG);
  AddButton(ToolBarSimulation, "tbtnSimulationRun", nullptr, Item("miSymulation"));
  AddButton(ToolBarSimulation, "tbtnLinearAnalysis", nullptr, Item("miLinearAnalysis"));
  AddButton(ToolBarBasicTools, "tbtnAnimWindow", nullptr, Item("miObject"));
  AddButton(ToolBarBasicTools, "tbtnGraphWindow", nullptr, Item("miGraphic"));
  AddButton(ToolBarBasicTools, "tbtnShowEditor", nullptr, Item("miEdit"));
  AddButton(ToolBarBasicTools, "tbtnMaster", nullptr, Item("miMasterVar"));
  AddButton(ToolBarBasicTools, "tbtnVarList", nullptr, Item("miVarsList"));
  AddButton(ToolBarBasicTools, "tbtnTgrList", nullptr, Item("miListOfComutedVars"));
  AddButton(ToolBarTools, "tbtnTableProcessor", nullptr, Item("miTableProcessor"));
  AddButton(ToolBarTools, "tbtnCalculator", nullptr, Item("miCalculator"));
  AddButton(ToolBarTools, "tbtnOrientation", nullptr, Item("miAngleCalculator"));
  AddButton(ToolBarTools, "tbtnStatistics", nullptr, Item("miStatistics"));
  AddButton(ToolBarTools, "tbtnIdentifierMacros", nullptr, Item("miIdentMacros"));
  AddButton(ToolBarTools, "tbtnControlDeskEditor", nullptr, Item("miControlDeskEditor"));
  AddButton(ToolBarTools, "tbtnOpenControlDesk", nullptr, Item("miOpenControlDesk"));
  AddButton(ToolBarRailWay, "tbtnContactAnimation", nullptr, Item("miContactAnimation"));
  AddButton(ToolBarRailWay, "tbtnContactArea", nullptr, Item("miContactArea"));
  // These two buttons only pop their menu up: a click anywhere on them
  // shows it (a split button would give the click to an empty command).
  for (auto [Name, Hint, Menu] :
       {std::tuple{"tbtnShowRWProfiles", "Создать/показать профили колес и рельсов", puProfile},
        std::tuple{"tbtnCreateTrackProfile", "Создать/показать файлы неровностей пути",
                   pmTrackIrregularities}}) {
    QAction* A = AddButton(ToolBarRailWay, Name, Hint);
    A->setMenu(Menu);
    // The QToolButton is made by the bar when the action is added, so it can be asked for only
    // after AddButton has returned.
    if (auto* B = qobject_cast<QToolButton*>(ToolBarRailWay->widgetForAction(A)))
      B->setPopupMode(QToolButton::InstantPopup);
  }
  cbWindowList = new QComboBox(ToolBarWindowList);
  cbWindowList->setObjectName("cbWindowList");
  cbWindowList->setToolTip(U("Список окон"));
  // As wide as its longest window caption ("Анимационное окно - <model>"),
  // at least 24 characters.
  cbWindowList->setMinimumContentsLength(24);
  cbWindowList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  ToolBarWindowList->addWidget(cbWindowList);
  AddButton(ToolBarExperiments, "tbtnMvcCreate", nullptr, Item("miMvcCreate"));
  AddButton(ToolBarExperiments, "tbtnMvcOpen", nullptr, Item("miMvcOpen"));
  AddButton(ToolBarExperiments, "tbtnOpenResults", nullptr, Item("miOpenResults"));
  AddButton(ToolBarExperiments, "tbtnOptNew", nullptr, Item("miOptNew"));
  AddButton(ToolBarExperiments, "tbtnOptOpen", nullptr, Item("miOptOpen"));
  AddButton(ToolBarExperiments, "tbtnPreAnalysisNew", nullptr, Item("miPreAnalysisNew"));
  AddButton(ToolBarExperiments, "tbtnPreAnalysisOpen", nullptr, Item("miPreAnalysisOpen"));
  AddButton(ToolBarBallast, "tbtnBallast", "Балласт");
  AddButton(ToolBarBallast, "tbtnBallastInfo", "Балласт: сведения");

  // The tool-bar menus: the pop-up of the dock and its twin N3.
  pmToolPanels = new QMenu(this);
  const char* BarCaptions[] = {"Открыть/сохранить", "Моделирование",   "Основные инструменты",
                               "Инструменты",       "Железная дорога", "Список окон",
                               "Эксперименты",      "Балласт"};
  const char* BarItems[] = {"ToolBarOpenSave",    "ToolBarSimulation", "ToolBarBasicTools",
                            "ToolBarTools",       "ToolBarRailWay",    "ToolBarWindowList",
                            "ToolBarExperiments", "ToolBarBallast"};
  // Two actions are made for each bar, one for the pop-up and one for the tools menu. Tag 2, for
  // example, gives "miToolBarSimulation" in pmToolPanels and "mmiToolBarSimulation" in N3. Both
  // call ToolBarItemClick with the same tag, and SyncToolBarMenus relies on the two prefixes to
  // find them again.
  for (int32_t Tag = 1; Tag <= 8; ++Tag) {
    for (QMenu* M : {pmToolPanels, N3}) {
      const std::string Name = (M == N3 ? "mmi" : "mi") + std::string(BarItems[Tag - 1]);
      QAction* A = AddItem(M, Name, BarCaptions[Tag - 1]);
      A->setCheckable(true);
      A->setData(Tag);
      connect(A, &QAction::triggered, this, [this, Tag] { ToolBarItemClick(Tag); });
    }
  }
  // A right click on a bar opens the program's own menu in place of Qt's. The point arrives in the
  // bar's coordinates and has to be mapped to the screen before the menu can be placed.
  for (QToolBar* T : ToolBars) {
    T->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(T, &QToolBar::customContextMenuRequested, this,
            [this, T](const QPoint& P) { pmToolPanels->popup(T->mapToGlobal(P)); });
  }

  // The commands.
  auto On = [&](const std::string& Name, std::function<void()> F) {
    // The item must already exist, as its pointer goes straight into connect. The wrapper takes no
    // argument, so the checked flag that triggered carries is dropped, and the form as context
    // ends the connection with the form's life.
    connect(Item(Name), &QAction::triggered, this, [F = std::move(F)] { F(); });
  };
  On("miOpenObject", [this] { miOpenObjectClick(); });
  On("miClose", [this] { miCloseClick(); });
  On("miReadDesktop", [this] { miReadDesktopClick(); });
  On("N4", [this] { N4Click(); });
  On("N5", [this] { N5Click(); });
  On("miExit", [this] { close(); });
  On("miSymulation", [this] { miSymulationClick(); });
  // The checks run from cheap to costly and each stops with its own answer: no model gives a
  // message, an unsuitable model or one of linear type switches the item off, and RunMayStart may
  // refuse or offer a build. The windows' commands are switched off only after all of them have
  // passed, so a refusal leaves them usable.
  On("miLinearAnalysis", [this] {
    if (!NeedsModel()) return;
    if (!LinearAnalysisAllowed()) {
      Item("miLinearAnalysis")->setEnabled(false);
      return;
    }
    // Equations of the linear type have nothing to linearise.
    if (SimSubsystems[1]->Linear) {
      ShowMessageBox(LoadString(TextLinearType), mtInformation, TMsgDlgButtons{mbOK});
      Item("miLinearAnalysis")->setEnabled(false);
      return;
    }
    // Linear analysis computes the model as a run does.
    if (!RunMayStart()) return;
    // Another run, opening or closing would pull the model away from under the analysis.
    // GiveCommandsBack returns these commands once LinearAnalysisOpen is no longer set.
    for (const char* N : {"miReopen", "miAnalysis", "tbtnSimulationRun", "tbtnLinearAnalysis",
                          "miOpenObject", "miClose", "tbtnOpenObject"})
      Item(N)->setEnabled(false);
    SimulationCommandHooks.LinearAnalysis();
  });
  On("mifAnalysis", [] {
    if (MainObject.IsOpen()) SimulationCommandHooks.ForceAnalysis();
  });
  // Project commands go through OpenProject so that the model open at this moment is remembered
  // and can come back when the project closes. The results command below has no such wrapper.
  On("miMvcCreate", [this] { OpenProject([] { SimulationCommandHooks.MvcCreate(); }); });
  On("miMvcOpen", [this] { OpenProject([] { SimulationCommandHooks.MvcOpen(); }); });
  On("miOpenResults", [] { SimulationCommandHooks.OpenResults(); });
  On("miOptNew", [this] { OpenProject([] { SimulationCommandHooks.OptNew(); }); });
  On("miOptOpen", [this] { OpenProject([] { SimulationCommandHooks.OptOpen(); }); });
  On("miPreAnalysisNew", [this] { OpenProject([] { SimulationCommandHooks.PreAnalysisNew(); }); });
  On("miPreAnalysisOpen",
     [this] { OpenProject([] { SimulationCommandHooks.PreAnalysisOpen(); }); });
  On("miObject", [this] {
    if (NeedsModel()) NewAnimationWindow(false);
  });
  On("miGraphic", [this] { NewGraphWindow(); });
  On("miEdit", [] { SimulationCommandHooks.TextEditor(); });
  On("miMasterVar", [this] {
    if (NeedsModel()) SimulationCommandHooks.VariableWizard();
  });
  On("miVarsList", [] { SimulationCommandHooks.VariableList(false); });
  On("miListOfComutedVars", [] { SimulationCommandHooks.VariableList(true); });
  On("miTableProcessor", [] { SimulationCommandHooks.TableProcessor(); });
  On("miCalculator", [this] { CalculatorCommand(); });
  On("miAngleCalculator", [] { SimulationCommandHooks.AngleCalculator(); });
  On("miStatistics", [] { SimulationCommandHooks.Statistics(); });
  // The dialog is run by the function passed in, and IdentifierMacrosCommand only learns whether
  // it was accepted; the list handling therefore does not depend on how the dialog is driven.
  On("miIdentMacros", [this] {
    IdentifierMacrosCommand(
        [](TIdentMacrosForm& Form) { return Form.exec() == QDialog::Accepted; });
  });
  On("miIgrConv", [this] { IgrConversionCommand(); });
  On("miContactAnimation", [] {
    if (IsRailwayModel) SimulationCommandHooks.ContactAnimation();
  });
  On("miContactArea", [] { SimulationCommandHooks.ContactArea(); });
  On("miCreateProfile", [] { SimulationCommandHooks.CreateProfile(); });
  On("miCreatePrf", [] { SimulationCommandHooks.CreateProfile(); });
  On("miItemTrack", [] { SimulationCommandHooks.TrackIrregularities(); });
  On("miCreateTrackIrregularities", [] { SimulationCommandHooks.TrackIrregularities(); });
  On("miShowProfile", [] { SimulationCommandHooks.ShowProfiles(); });
  On("miShowTrackIrregularities", [] { SimulationCommandHooks.ShowTrackIrregularities(); });
  On("miControlDeskEditor", [this] {
    if (NeedsModel()) SimulationCommandHooks.ControlDeskEditor();
  });
  On("miOpenControlDesk", [this] {
    if (!NeedsModel()) return;
    // The panel dialog with its own caption and filter, in the model folder.
    TFileDialogRequest R;
    R.Dir = OpenModelFolder().string();
    R.Filter = "Пульт управления (*.cp)|*.cp";
    R.DefaultExt = "cp";
    R.Title = "Открыть пульт управления";
    std::string Chosen;
    std::error_code Ec;
    // The dialog may return a name that was typed and not picked, so the hook is called only for
    // an existing regular file. The error-code form of the test turns an unreadable path into "no"
    // without an exception.
    if (RunFileDialog(R, Chosen) && fs::is_regular_file(Chosen, Ec))
      SimulationCommandHooks.OpenControlDesk(Chosen);
  });
  On("miOptions", [this] { miOptionsClick(); });
  On("miWindowList", [] { SimulationCommandHooks.WindowList(); });
  On("miDemos", [] { SimulationCommandHooks.Help(6); });
  On("miNextWindow", [this] { MdiArea->activateNextSubWindow(); });
  On("miPrevWindow", [this] { MdiArea->activatePreviousSubWindow(); });
  On("miCurrentInspector", [this] { miCurrentInspectorClick(); });
  On("miAbout", [this] { miAboutClick(); });
  // The activated signal is sent for a choice by the user and not when the program changes the
  // list, so refilling the box does not pull windows to the front.
  connect(cbWindowList, &QComboBox::activated, this, [this](int Index) {
    if (Closing || Index < 0) return;
    // The item carries the window as a QObject pointer. For a child of the area the parent is its
    // QMdiSubWindow, which has to be made active; for a free window that cast gives null and
    // raising it is enough.
    if (auto* W = qobject_cast<QWidget*>(cbWindowList->itemData(Index).value<QObject*>())) {
      if (auto* Sub = qobject_cast<QMdiSubWindow*>(W->parentWidget()))
        MdiArea->setActiveSubWindow(Sub);
      W->raise();
      W->activateWindow();
    }
  });

  // Commands whose windows another part of the program makes: available
  // once that part has installed its hook.
  auto& H = SimulationCommandHooks;
  // Each pair ties an action to a question put to the hook at the time of asking, not to an answer
  // stored now. A hook installed later is thus seen by the next EnableItem. A button needs its own
  // row beside its menu twin, because the two are enabled separately.
  const std::pair<const char*, std::function<bool()>> Hooked[] = {
      {"miLinearAnalysis", [&H] { return bool(H.LinearAnalysis); }},
      {"tbtnLinearAnalysis", [&H] { return bool(H.LinearAnalysis); }},
      {"mifAnalysis", [&H] { return bool(H.ForceAnalysis); }},
      {"miMvcCreate", [&H] { return bool(H.MvcCreate); }},
      {"tbtnMvcCreate", [&H] { return bool(H.MvcCreate); }},
      {"miMvcOpen", [&H] { return bool(H.MvcOpen); }},
      {"tbtnMvcOpen", [&H] { return bool(H.MvcOpen); }},
      {"miOpenResults", [&H] { return bool(H.OpenResults); }},
      {"tbtnOpenResults", [&H] { return bool(H.OpenResults); }},
      {"miOptNew", [&H] { return bool(H.OptNew); }},
      {"tbtnOptNew", [&H] { return bool(H.OptNew); }},
      {"miOptOpen", [&H] { return bool(H.OptOpen); }},
      {"tbtnOptOpen", [&H] { return bool(H.OptOpen); }},
      {"miPreAnalysisNew", [&H] { return bool(H.PreAnalysisNew); }},
      {"tbtnPreAnalysisNew", [&H] { return bool(H.PreAnalysisNew); }},
      {"miPreAnalysisOpen", [&H] { return bool(H.PreAnalysisOpen); }},
      {"tbtnPreAnalysisOpen", [&H] { return bool(H.PreAnalysisOpen); }},
      {"miEdit", [&H] { return bool(H.TextEditor); }},
      {"tbtnShowEditor", [&H] { return bool(H.TextEditor); }},
      {"miMasterVar", [&H] { return bool(H.VariableWizard); }},
      {"tbtnMaster", [&H] { return bool(H.VariableWizard); }},
      {"miVarsList", [&H] { return bool(H.VariableList); }},
      {"tbtnVarList", [&H] { return bool(H.VariableList); }},
      {"miListOfComutedVars", [&H] { return bool(H.VariableList); }},
      {"tbtnTgrList", [&H] { return bool(H.VariableList); }},
      {"miTableProcessor", [&H] { return bool(H.TableProcessor); }},
      {"tbtnTableProcessor", [&H] { return bool(H.TableProcessor); }},
      {"miAngleCalculator", [&H] { return bool(H.AngleCalculator); }},
      {"tbtnOrientation", [&H] { return bool(H.AngleCalculator); }},
      {"miStatistics", [&H] { return bool(H.Statistics); }},
      {"tbtnStatistics", [&H] { return bool(H.Statistics); }},
      {"miContactAnimation", [&H] { return bool(H.ContactAnimation); }},
      {"tbtnContactAnimation", [&H] { return bool(H.ContactAnimation); }},
      {"miContactArea", [&H] { return bool(H.ContactArea); }},
      {"tbtnContactArea", [&H] { return bool(H.ContactArea); }},
      {"miCreateProfile", [&H] { return bool(H.CreateProfile); }},
      {"miCreatePrf", [&H] { return bool(H.CreateProfile); }},
      {"miItemTrack", [&H] { return bool(H.TrackIrregularities); }},
      {"miCreateTrackIrregularities", [&H] { return bool(H.TrackIrregularities); }},
      {"miShowProfile", [&H] { return bool(H.ShowProfiles); }},
      {"miShowTrackIrregularities", [&H] { return bool(H.ShowTrackIrregularities); }},
      {"miControlDeskEditor", [&H] { return bool(H.ControlDeskEditor); }},
      {"tbtnControlDeskEditor", [&H] { return bool(H.ControlDeskEditor); }},
      {"miOpenControlDesk", [&H] { return bool(H.OpenControlDesk); }},
      {"tbtnOpenControlDesk", [&H] { return bool(H.OpenControlDesk); }},
      {"miWindowList", [&H] { return bool(H.WindowList); }},
      {"miDemos", [&H] { return bool(H.Help); }},
  };
  for (const auto& [Name, Available] : Hooked) FAvailable[Name] = Available;

  // The design's enabling and visibility.
  for (const char* N :
       {"tbtnReadConfiguration", "tbtnSaveCFG", "tbtnSimulationRun", "tbtnLinearAnalysis",
        "tbtnContactAnimation", "tbtnContactArea", "tbtnShowRWProfiles", "tbtnCreateTrackProfile",
        "miReopen", "miClose", "miReadConfiguration", "miSaveCFG", "miAnalysis", "miMVCReopen",
        "miMvcReopenResults", "miOptReopen", "miPreAnalysisReopen"})
    Item(N)->setEnabled(false);
  // Hidden here are commands that wait for a railway model and those with no use in the starting
  // state. SetObjectOpened shows part of the railway ones again; the ballast entries are kept
  // hidden by SyncToolBarMenus too.
  for (const char* N :
       {"miStatistics2", "miIgrConv", "miTrandel", "miSeparator2", "miContactAnimation",
        "miContactArea", "miCreateProfile", "miItemTrack", "miFWorkWheel", "miFWorkRail", "miWear",
        "miPatch", "miPatch2", "miSprocket", "miActiveControlDesk", "miHelpTopics",
        "miHelpContents", "miToolBarBallast", "mmiToolBarBallast"})
    Item(N)->setVisible(false);
  Item("miHelpTopics")->setEnabled(false);
  Item("miHelpContents")->setEnabled(false);
  ToolBarBallast->setVisible(false);
  // The creation shows the experiments, statistics and force analysis.
  for (const char* N : {"miMVC", "miStatistics", "tbtnStatistics", "mifAnalysis"})
    Item(N)->setVisible(true);
  ToolBarExperiments->setVisible(true);
  // This comes last so that it overrides the design's state: a command without a hook starts
  // switched off and explains why in its tips. It keeps that state until EnableItem is called for
  // its name and finds the hook installed.
  for (const auto& [Name, Available] : FAvailable)
    if (!Available()) {
      QAction* A = Item(Name);
      A->setEnabled(false);
      const QString Hint = QString::fromStdString(LoadString(TextNotAvailable));
      A->setToolTip(Hint);
      A->setStatusTip(Hint);
    }
}

// The wish of the caller and the presence of the hook must both be true. A name with no row in
// FAvailable needs no hook and simply follows Value; an unknown name is ignored. Setting the
// action directly would bypass the hook test, so switch commands on through here.
void TSimulationForm::EnableItem(const std::string& Name, bool Value) {
  QAction* A = Item(Name);
  if (A == nullptr) return;
  auto It = FAvailable.find(Name);
  A->setEnabled(Value && (It == FAvailable.end() || It->second()));
}

// For commands that should explain themselves: it shows the message and returns false when no
// model is open. Callers must return at once in that case, since the code after it reads the
// model.
bool TSimulationForm::NeedsModel() {
  if (MainObject.IsOpen()) return true;
  ShowMessageBox(LoadString(TextNoModel), mtError, TMsgDlgButtons{mbOK});
  return false;
}

// The three steps depend on their order. RebuildProjectMenus sets the reopen menus from their
// lists and hooks, and the loop after it may then only switch them off. Turned round, the rebuild
// could undo that.
void TSimulationForm::EnableProjectCommands(bool Value) {
  for (const char* N : {"miMvcCreate", "miMvcOpen", "miOptNew", "miOptOpen", "miPreAnalysisNew",
                        "miPreAnalysisOpen", "tbtnMvcCreate", "tbtnMvcOpen", "tbtnOpenResults",
                        "tbtnOptNew", "tbtnOptOpen", "tbtnPreAnalysisNew", "tbtnPreAnalysisOpen"})
    EnableItem(N, Value);
  // The reopen menus offer what their lists hold, and only then; the
  // results of a scanning project can always be looked at.
  RebuildProjectMenus();
  if (!Value)
    for (const char* N : {"miMVCReopen", "miOptReopen", "miPreAnalysisReopen"})
      EnableItem(N, false);
  EnableItem("miOpenResults", true);
}

// Value says whether a model is now open, but the result also depends on the project state. The
// general enabling is set first, then the restrictions of a project are laid over it, so a model
// opened for a project's calculations does not hand the user the commands for closing it or
// starting a run.
void TSimulationForm::SetObjectOpened(bool Value) {
  // The project state is read once, so both places that apply its restrictions agree even if
  // message handling in between changes the global.
  const bool Project = ProjectWindowOpen;
  EnableItem("miReadConfiguration", Value);
  if (Value) FillConfigurationMenu();
  for (const char* N : {"tbtnReadConfiguration", "miSaveCFG", "tbtnSaveCFG", "miClose",
                        "miAnalysis", "tbtnSimulationRun", "tbtnLinearAnalysis", "mifAnalysis"})
    EnableItem(N, Value);
  if (Project)
    for (const char* N : {"miAnalysis", "tbtnSimulationRun", "miClose"}) EnableItem(N, false);
  EnableItem("miOpenObject", !Project);
  EnableItem("miReopen", !Project && !MRUManager.Items().empty());
  EnableProjectCommands(!Project);
  // The button has no rule of its own here and copies the finished state of its menu item; the
  // line must follow the one that sets that item.
  EnableItem("tbtnOpenObject", Item("miOpenObject")->isEnabled());
  ToolBarRailWay->setVisible(true);
  // The inspector shows its railway page for an open railway model only.
  IntegrationFormServices.Railway = Value && IsRailwayModel;
  for (const char* N : {"miSeparator2", "miContactArea", "miCreateProfile", "miItemTrack"})
    Item(N)->setVisible(IsRailwayModel);
  for (const char* N :
       {"tbtnContactAnimation", "tbtnContactArea", "tbtnShowRWProfiles", "tbtnCreateTrackProfile"})
    EnableItem(N, IsRailwayModel);
  // The contact animation needs the open model itself, not just the railway kind, so it disappears
  // when the model closes even if IsRailwayModel still holds.
  Item("miContactAnimation")->setVisible(IsRailwayModel && Value);
  Item("miSprocket")->setVisible(false);
  EnableItem("miLinearAnalysis", Value && LinearAnalysisAllowed());
  // Pending messages are handled before the windows are closed. Handlers running here can change
  // the enabling, which is one reason why the project restrictions are applied again below.
  ProcessMessages();
  if (Value) {
    UpdateCaption();
  } else {
    UpdateCaption();
    CloseModelWindows();
  }
  // The restrictions are repeated as the last word, after message handling and the closing of
  // windows. With a project open the user may not open, reopen or run a model from the main menu.
  if (Project) {
    for (const char* N :
         {"miOpenObject", "miReopen", "miAnalysis", "tbtnSimulationRun", "tbtnLinearAnalysis"})
      EnableItem(N, false);
    EnableProjectCommands(false);
  }
  RebuildProjectMenus();
}

namespace {
// Project windows and the results windows of scanning projects stay when the
// model closes.
bool KeptWithoutModel(const QWidget* W) {
  // Both are dynamic properties set on the window by its maker. A window without them returns an
  // invalid QVariant, which reads as false, so a new kind of window closes with the model unless
  // it is marked.
  return W->property("ProjectWindow").toBool() || W->property("KeptWithoutModel").toBool();
}
}  // namespace

// Works in two passes: first the windows listed by Module, newest first, then the remaining
// visible children of the area. Windows marked as kept are skipped in both. A window that refuses
// to close stays open and is not asked again in the second pass.
void TSimulationForm::CloseModelWindows() {
  // Each window is asked once (an editor may ask to save its text).
  std::vector<const QWidget*> Asked;
  if (Module != nullptr) {
    // A copy is walked because closing a window takes it off the real list, which would upset the
    // iteration. The real list is read again before each close to find out whether the pointer
    // still stands for a living window.
    const std::vector<QWidget*> Windows = Module->WindowList;
    for (auto It = Windows.rbegin(); It != Windows.rend(); ++It) {
      // A window closed with an earlier one (its owner) is off the list.
      const std::vector<QWidget*>& Now = Module->WindowList;
      if (std::find(Now.begin(), Now.end(), *It) == Now.end() || KeptWithoutModel(*It)) continue;
      // The frame is noted before the close, as the window may be gone afterwards. Asked is used
      // for comparing addresses only; its pointers must not be followed.
      Asked.push_back(WindowFrame(*It));
      CloseWindowWithFrame(*It);
    }
  }
  // Children of the area that are not listed (the profile graphs of a
  // railway model) go as well when the user closes the model; the models
  // that a project's calculations open and close leave the project's
  // windows alone.
  if (ProjectWindowOpen) return;
  // Closing one sub-window can delete another. The QPointer becomes null when that happens, and
  // the loop below then passes the entry by.
  std::vector<QPointer<QMdiSubWindow>> Others;
  for (QMdiSubWindow* S : MdiArea->subWindowList())
    if (S->isVisible() && std::find(Asked.begin(), Asked.end(), S) == Asked.end() &&
        (S->widget() == nullptr || !KeptWithoutModel(S->widget())))
      Others.emplace_back(S);
  for (const QPointer<QMdiSubWindow>& S : Others)
    if (S) S->close();
}

// Puts the window into the area and shows it, or returns false when there is no window or the main
// window is not visible. On false nothing has been shown and callers show the window on its own.
// The frame deletes itself on close, so the caller must not keep the plain pointer beyond that.
bool TSimulationForm::ShowChild(QWidget* W, Qt::WindowFlags Flags) {
  if (W == nullptr || !isVisible()) return false;
  QMdiSubWindow* Sub = MdiArea->addSubWindow(W, Flags);
  Sub->setAttribute(Qt::WA_DeleteOnClose);
  W->show();
  return true;
}

void TSimulationForm::miCurrentInspectorClick() {
  const auto& H = SimulationCommandHooks;
  auto Open = [](const std::function<QWidget*()>& Window) { return Window ? Window() : nullptr; };
  // The order is the priority: the first window that exists is brought forward and the rest are
  // left alone. All hooks are asked while the list is being built, before the first test, so they
  // should do no more than return their window.
  for (QWidget* W : {static_cast<QWidget*>(IntegrationForm), static_cast<QWidget*>(PauseForm),
                     Open(H.LinearAnalysisWindow), Open(H.ScanningProjectWindow),
                     Open(H.OptimisationProjectWindow)})
    if (W != nullptr) {
      BringWindowToFront(W);
      return;
    }
}

// Clears the menu and fills it from the list with numbered entries: the second one reads "&2
// /m/cart", which gives it the key 2. The path is captured by value and not taken from the caption
// or from the list, both of which may have changed by the time of the click.
void TSimulationForm::RebuildRecentMenu(QMenu* Menu, TRecentList& List,
                                        const std::function<void(const std::string&)>& Open) {
  Menu->clear();
  int32_t n = 0;
  for (const std::string& Entry : List.Items()) {
    QAction* A = Menu->addAction(QString("&%1 %2").arg(++n).arg(QString::fromStdString(Entry)));
    connect(A, &QAction::triggered, this, [Open, Entry] { Open(Entry); });
  }
}

// An entry needs an installed hook and a list that is not empty. With a project window open it
// also needs Always, which is set for scanning results alone. The kind numbers 0 to 3 are indices
// into the table in ReopenProject, so the two must be changed together.
void TSimulationForm::RebuildProjectMenus() {
  auto& H = SimulationCommandHooks;
  auto Reopen = [this](QMenu* M, TRecentList& L, bool Installed, int32_t Kind, bool Always) {
    RebuildRecentMenu(M, L, [this, Kind](const std::string& E) { ReopenProject(Kind, E); });
    M->menuAction()->setEnabled(Installed && !L.Items().empty() && (Always || !ProjectWindowOpen));
  };
  Reopen(miMVCReopen, MRUManagerMvc, bool(H.MvcReopen), 0, false);
  Reopen(miMvcReopenResults, MRUManagerMvcResults, bool(H.MvcReopenResults), 1, true);
  Reopen(miOptReopen, MRUManagerOpt, bool(H.OptReopen), 2, false);
  Reopen(miPreAnalysisReopen, MRUManagerPreOpt, bool(H.PreAnalysisReopen), 3, false);
}

// Opens a recent project if its marker file is in the folder, and otherwise, or when the opening
// throws, decides by kind what to tell the user and whether the entry leaves the list. Kind picks
// the row of the table below; numbers outside 0 to 3 are ignored.
void TSimulationForm::ReopenProject(int32_t Kind, const std::string& Entry) {
  struct TKind {
    TRecentList* List;
    const char* Marker;
    std::function<void(const std::string&)>* Open;
  };
  auto& H = SimulationCommandHooks;
  const TKind Kinds[] = {{&MRUManagerMvc, "multi.mvc", &H.MvcReopen},
                         {&MRUManagerMvcResults, "multi.mvc", &H.MvcReopenResults},
                         {&MRUManagerOpt, "optimum.opt", &H.OptReopen},
                         {&MRUManagerPreOpt, "prelim.opt", &H.PreAnalysisReopen}};
  if (Kind < 0 || Kind > 3) return;
  const TKind& K = Kinds[Kind];
  // The cleaned folder is used for the paths and messages, "/work/scan//" becoming "/work/scan",
  // while a lone "/" is kept. Removal from the list still uses Entry, because that is the text the
  // list holds.
  std::string Folder = Entry;
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  std::error_code Ec;
  const bool Present = fs::exists(fs::path(Folder) / K.Marker, Ec);
  bool Failed = !Present;
  if (Present && *K.Open) {
    // The exception is caught inside the function given to OpenProject, so OpenProject still
    // finishes its own work and nothing is thrown back through the Qt signal that started this.
    OpenProject([&] {
      try {
        (*K.Open)(Folder);
      } catch (...) {
        Failed = true;
      }
    });
  }
  // Success ends here. Note that a marker without an installed hook does not count as a failure:
  // nothing opens, and no message is shown.
  if (!Failed) return;
  auto Ask = [&](int32_t Text) {
    return ShowMessageBox(FormatText(LoadString(Text), {Folder}), mtError,
                          TMsgDlgButtons{mbYes, mbNo}) == mrYes;
  };
  auto Tell = [&](int32_t Text) {
    ShowMessageBox(FormatText(LoadString(Text), {Folder}), mtError, TMsgDlgButtons{mbOK});
  };
  bool Remove = false;
  // The kinds differ in who decides. Kind 0 and kind 3 ask whether the entry should go; kind 1
  // asks if the marker is present and removes the entry by itself if not; kind 2 keeps an entry
  // that is present but failed and drops a missing one without asking.
  switch (Kind) {
    case 0:
      Remove = Ask(20060);
      break;
    case 1:
      // Results without their project file: the box has OK only, and the
      // entry goes with it.
      if (Present) {
        Remove = Ask(20060);
      } else {
        Tell(20059);
        Remove = true;
      }
      break;
    case 2:
      if (Present) {
        Tell(20305);
      } else {
        K.List->Remove(Entry);
        Tell(20306);
      }
      break;
    default:
      Remove = Ask(20339);
      break;
  }
  if (Remove) K.List->Remove(Entry);
  RebuildProjectMenus();
}

// Folder goes into ChooseObject as the starting place and is read afterwards as the place where
// the form ended. The last folder is noted even when the form was cancelled, so browsing alone
// moves the next start.
void TSimulationForm::miOpenObjectClick() {
  // The form starts beside the open model, however it was opened (command
  // line, recent list); without one in the folder last used.
  std::string Folder = MainObject.IsOpen() && !ModelsFolder.empty()
                           ? ModelsFolder
                           : SimulatorOptions().LastObjectPathes;
  if (Folder.empty()) Folder = InstallRoot;
  const bool Ok = Module->ChooseObject(0, LibraryName, "", "", Folder);
  if (Ok) OpenObject((fs::path(Folder) / LibraryName).string(), true, true);
  // The next dialog starts in the parent of the folder the form ended in.
  std::string Last = Folder;
  while (Last.size() > 1 && Last.back() == '/') Last.pop_back();
  // One level is taken off so that the next form shows the model among its neighbours: ending in
  // "/m/cart/" stores "/m". The trailing slash has to go first, since parent_path of "/m/cart/"
  // would give "/m/cart".
  if (!Last.empty()) SimulatorOptions().LastObjectPathes = fs::path(Last).parent_path().string();
}

// Handles a click in the list of recent models in three ways: the entry is the open model, its
// library is missing, or it is opened. The file menu is off meanwhile, because the message boxes
// and the opening let events through and a second choice could start inside the first.
void TSimulationForm::MRUManagerClick(const std::string& Entry) {
  miFile->setEnabled(false);
  const fs::path Chosen(Entry);
  const std::string PrevFolder = ModelsFolder, PrevName = CurrentModelName;
  const bool WasOpen = MainObject.IsOpen();
  // Locations are compared on their canonical paths: two folders that differ
  // in case are two models.
  if (WasOpen && SamePath(Entry, (fs::path(PrevFolder) / PrevName).string())) {
    ShowMessageBox(LoadString(TextSameModel), mtInformation, TMsgDlgButtons{mbOK});
    MRUManager.Remove(Entry);
    RebuildReopenMenu();
  } else if (std::error_code Ec; !fs::exists(Chosen / LibraryName, Ec)) {
    // The confirmation decides about the entry: on true it is removed, otherwise it stays, which
    // helps when the folder is only out of reach for the moment.
    if (ReportError(ErrorNoLibrary, Entry, ErrorKind::Confirmation)) {
      MRUManager.Remove(Entry);
      RebuildReopenMenu();
    }
  } else {
    // Catching here keeps the exception out of Qt's signal handling and makes sure the line that
    // switches the file menu on again is reached.
    try {
      OpenObject(Entry, true, true);
    } catch (...) {
      ShowMessageBox(LoadString(TextOpenFailed), mtError, TMsgDlgButtons{mbOK});
    }
    if (MainObject.IsOpen()) EnableItem("miLinearAnalysis", LinearAnalysisAllowed());
  }
  miFile->setEnabled(true);
}

// Joins the reasons into one message. The first reason that names a build folder decides which
// build is offered, and the remedy for the configuration is added once, however many reasons ask
// for it. Without a folder there is nothing to build and the box only informs.
void TSimulationForm::RefuseRun(const std::vector<TRunBar>& Bars) {
  std::string Text = RunBarsText(Bars);
  std::string Folder;
  bool Config = false;
  for (const TRunBar& B : Bars) {
    if (Folder.empty()) Folder = B.BuildFolder;
    Config = Config || B.Kind == TRunBarKind::ConfigNotWhole;
  }
  if (Config) Text += "\n\n" + LoadString(TextConfigRemedy);
  if (Folder.empty()) {
    LoggedMessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
    return;
  }
  // The remedy is a build: offered, made by VxInput, and the model opened
  // again with the library it built.
  Text += "\n\n" + FormatText(LoadString(TextOfferBuild), {Folder});
  if (LoggedMessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) return;
  BuildModelLibrary(Folder);
}

// Runs the outside builder on Folder and waits for it, then closes and reopens the model. It
// returns true only if both the build and the reopening succeeded; after a failed build the model
// stays open as it was.
bool TSimulationForm::BuildModelLibrary(const std::string& Folder) {
  // Taken before anything is closed, because miCloseClick below ends the model that this path is
  // derived from.
  const std::string Model = ModelFolder();
  const fs::path Input = fs::path(InstallRoot) / "bin" / "vxinput";
  std::error_code Ec;
  // The process number in the name keeps two running copies of the program from writing into the
  // same log.
  const fs::path Log =
      fs::temp_directory_path(Ec) /
      ("vxsimul-build-" + std::to_string(QCoreApplication::applicationPid()) + ".log");
  // Override cursors form a stack in Qt, so this call and the restore below must stay paired, with
  // no way out between them.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TProcessResult R =
      RunTreeAndWait(Input.string(), {Folder, "/G", "/C"}, fs::path(Folder), Log, -1, true);
  QApplication::restoreOverrideCursor();
  std::string Output;
  if (!R.Ok()) {
    TStrings Lines;
    // The message shows at most the last eight lines of the log: with 20 lines it starts at index
    // 12, with five at 0. The test against 8 also keeps the unsigned subtraction from wrapping on
    // a short log.
    if (LoadTextFile(Log, &Lines))
      for (size_t i = Lines.size() > 8 ? Lines.size() - 8 : 0; i < Lines.size(); ++i)
        Output += (Output.empty() ? "" : "\n") + Lines[i];
  }
  // The log can go only after its tail has been read, and it is removed after a successful build
  // too. Ec takes up the case that no log was written.
  fs::remove(Log, Ec);
  if (!R.Ok()) {
    // When the builder did not run to its end the process layer has its own explanation. Otherwise
    // it ended by itself with a failure and the exit code is the only summary, followed by the
    // log's tail.
    std::string Why =
        !R.Started || R.Crashed || R.TimedOut ? R.Error : "exit code " + std::to_string(R.ExitCode);
    if (!Output.empty()) Why += "\n" + Output;
    LoggedMessageDlg(FormatText(LoadString(TextBuildFailed), {Folder, Why}), mtError,
                     TMsgDlgButtons{mbOK});
    return false;
  }
  // The model is opened anew: the new library is loaded and its reasons
  // found again.
  miCloseClick();
  return OpenObject(Model, false, true);
}

void TSimulationForm::miSymulationClick() {
  if (!NeedsModel()) return;
  // A model that may not run says why (and offers the build) before its
  // inspector opens; the inspector then serves for viewing and its start is
  // refused the same way.
  if (!RunMayStart() && !MainObject.IsOpen()) return;
  // The commands that would replace the model or start a second analysis are switched off while
  // the inspector is open. They come back through the inspector's close request or
  // GiveCommandsBack.
  for (const char* N : {"miReopen", "miAnalysis", "tbtnSimulationRun", "tbtnLinearAnalysis",
                        "miOpenObject", "tbtnOpenObject", "miClose"})
    Item(N)->setEnabled(false);
  IntegrationFormServices.ModelFolder = OpenModelFolder().string();
  // There is one inspector at a time: a new one is made only while the pointer is null, and a
  // repeated command just brings the existing window to the front.
  if (IntegrationForm == nullptr) {
    auto* F = new TIntegrationForm;
    F->setAttribute(Qt::WA_DeleteOnClose);
    // Listed among the windows while it lives; a child of the area.
    Module->RegisterWindow(F);
    if (!ShowChild(F)) F->show();
  }
  BringWindowToFront(IntegrationForm);
}

void TSimulationForm::CloseInspector() {
  if (IntegrationForm == nullptr) return;
  // Set before the close, so that the form's close handling can tell this from a close by the
  // user.
  IntegrationForm->ClosedByProgram = true;
  CloseWindowWithFrame(IntegrationForm);
}

// Opening a project may close the current model, so its folder is noted first. It is stored only
// if a project window is open afterwards; a cancelled dialog leaves no trace. With a project
// already open Before stays empty, so the model noted for the first project is not overwritten.
void TSimulationForm::OpenProject(const std::function<void()>& Open) {
  const std::string Before = MainObject.IsOpen() && !ProjectWindowOpen ? ModelFolder() : "";
  Open();
  if (ProjectWindowOpen && !Before.empty()) FModelBeforeProject = Before;
}

// Several windows may report in one turn of the event loop; the pending flag folds them into a
// single GiveCommandsBack. The form is the timer's context, so the call is dropped if the form is
// destroyed first.
void TSimulationForm::WindowLeft() {
  if (FGiveBackPending || Closing || FDestroyed) return;
  FGiveBackPending = true;
  // After the close that is under way (the window may still be in its
  // close handler, its flags not yet cleared).
  QTimer::singleShot(0, this, [this] {
    FGiveBackPending = false;
    GiveCommandsBack();
  });
}

// Returns the main commands once nothing is using the model. While an inspector, a linear
// analysis, a pause window or a run of some kind is still there it does nothing, and a later call
// has to do the work. With a project open it only confirms that the project commands stay off.
void TSimulationForm::GiveCommandsBack() {
  if (Closing || FDestroyed || IntegrationForm != nullptr || LinearAnalysisOpen ||
      PauseForm != nullptr || FRunActive || RunFromRequest || RunState.Running || XvaReplaying ||
      ServerRunActive)
    return;
  if (ProjectWindowOpen) {
    EnableProjectCommands(false);
    return;
  }
  // The model that the project's opening closed comes back with the
  // project window's close; its opening gives the model's commands.
  if (!FModelBeforeProject.empty()) {
    // The remembered folder is moved out and cleared before OpenObject, so a nested call during
    // the opening does not try to open the same model again. If the opening fails, the code goes
    // on and sets the commands for the state without a model.
    const std::string Model = std::move(FModelBeforeProject);
    FModelBeforeProject.clear();
    if (!MainObject.IsOpen() && OpenObject(Model, false, true)) return;
  }
  // What the inspector's exit gives back (WM_USER 3), for the model as it
  // is now.
  const bool Open = MainObject.IsOpen();
  for (const char* N : {"miAnalysis", "tbtnSimulationRun", "mifAnalysis", "miClose"})
    EnableItem(N, Open);
  for (const char* N : {"miOpenObject", "tbtnOpenObject"}) EnableItem(N, true);
  EnableItem("tbtnLinearAnalysis", Open && LinearAnalysisAllowed());
  RebuildReopenMenu();
  EnableProjectCommands(true);
}

// Carries out what the inspector asked for through a posted event, after the inspector's own
// handler has returned. This matters for a full run, which closes the very window that sent the
// request.
void TSimulationForm::HandleRunRequest(int32_t WParam) {
  switch (WParam) {
    case RunRequest::FullRun: {
      if (!RunMayStart()) break;
      miFile->setEnabled(false);
      EnableItem("mifAnalysis", false);
      EnableProjectCommands(false);
      // The inspector goes before the run and is made anew after it if the model is still open.
      // ProcessMessages lets the results of the close be handled before the run takes over the
      // thread.
      CloseInspector();
      ProcessMessages();
      // The graphs start empty; the animation windows pick bodies.
      ConnectAnimationWindows(true, true);
      // While this flag is set GiveCommandsBack returns at once, so windows closing during the run
      // do not switch commands on halfway. It is reset before the inspector is asked for again.
      RunFromRequest = true;
      LastRunCode = RunOpenModel(RunModeFull);
      RunFromRequest = false;
      miFile->setEnabled(true);
      if (MainObject.IsOpen()) miSymulationClick();
      break;
    }
    // The explicit close sets the state directly and does not wait for WindowLeft. The
    // linear-analysis button follows the model's suitability and is not simply switched on with
    // the rest.
    case RunRequest::CloseForm:
      CloseInspector();
      for (const char* N : {"miAnalysis", "tbtnSimulationRun", "mifAnalysis", "miOpenObject",
                            "tbtnOpenObject", "miClose"})
        EnableItem(N, true);
      EnableItem("tbtnLinearAnalysis", LinearAnalysisAllowed());
      RebuildReopenMenu();
      EnableProjectCommands(true);
      break;
    // Unlike the full run, the force test leaves the inspector open.
    case RunRequest::ForceTest:
      if (!RunMayStart()) break;
      miFile->setEnabled(false);
      EnableProjectCommands(false);
      RunFromRequest = true;
      LastRunCode = RunOpenModel(RunModeForceTest);
      RunFromRequest = false;
      miFile->setEnabled(true);
      EnableProjectCommands(true);
      // The inspector may have been closed during the run, hence the test. postEvent takes
      // ownership of the event and delivers it later, so the values are shown after this handler
      // has ended.
      if (IntegrationForm)
        QCoreApplication::postEvent(IntegrationForm, new TRunRequestEvent(RunRequest::TestValues));
      break;
    default:
      break;
  }
}

// Without a hook the message is dropped; the number and the text are passed on unread, so their
// meaning is a matter between sender and hook.
void TSimulationForm::HandleServerMessage(int32_t WParam, const std::string& LParam) {
  if (SimulationCommandHooks.ServerMessage) SimulationCommandHooks.ServerMessage(WParam, LParam);
}

// It only raises a flag and returns, leaving the running calculation to come to an end by itself.
void TSimulationForm::HandleServerStop() { ServerStopRequested = true; }

// The three types are given out at run time and so cannot be case labels; they are compared one by
// one. The static casts rely on the type number alone, which means that an event of another class
// must not be posted with these numbers. Everything else goes to QMainWindow.
bool TSimulationForm::event(QEvent* E) {
  if (E->type() == TRunRequestEvent::EventType()) {
    HandleRunRequest(static_cast<TRunRequestEvent*>(E)->WParam);
    return true;
  }
  if (E->type() == TServerEvent::MessageType()) {
    auto* S = static_cast<TServerEvent*>(E);
    HandleServerMessage(S->WParam, S->LParam);
    return true;
  }
  if (E->type() == TServerEvent::StopType()) {
    HandleServerStop();
    return true;
  }
  return QMainWindow::event(E);
}

// Rebuilds the list of configurations from the model's folder. A base name is offered only if the
// files that belong to it are present: "run1.icf" needs "run1.par" and, for a railway model,
// "run1.rwc" as well. Without an open model only the fixed first entry is left.
void TSimulationForm::FillConfigurationMenu() {
  const QList<QAction*> Old = miReadConfiguration->actions();
  // Starting at 1 keeps the desktop entry. The old actions are deleted later and not at once,
  // since the rebuild may be running from a command of this menu.
  for (int i = 1; i < Old.size(); ++i) {
    miReadConfiguration->removeAction(Old[i]);
    Old[i]->deleteLater();
  }
  if (!MainObject.IsOpen()) return;
  const fs::path Folder = OpenModelFolder();
  std::vector<std::string> Bases;
  std::error_code Ec;
  // With Ec given, a folder that cannot be opened yields an empty walk and thus an empty list,
  // without an exception.
  for (const auto& E : fs::directory_iterator(Folder, Ec)) {
    if (!E.is_regular_file(Ec) || E.path().extension() != ".icf") continue;
    const std::string File = E.path().filename().string();
    // The name is cut at its first dot, not at the last: "run1.icf" gives "run1". A file such as
    // ".x.icf" leaves an empty base and is skipped on the next line.
    const std::string Base = File.substr(0, File.find('.'));
    if (Base.empty() || !fs::exists(Folder / (Base + ".par"), Ec)) continue;
    if (IsRailwayModel && !fs::exists(Folder / (Base + ".rwc"), Ec)) continue;
    Bases.push_back(Base);
  }
  // In name order (the directory's order is the file system's own).
  std::sort(Bases.begin(), Bases.end());
  for (const std::string& Base : Bases) {
    // "&" would make an accelerator: written as "&&".
    QString Caption = QString::fromStdString(Base);
    Caption.replace("&", "&&");
    QAction* A = miReadConfiguration->addAction(Caption);
    A->setObjectName(QString::fromStdString("cfg_" + Base));
    // The plain base name is captured. The caption would not do, as its "&" signs have been
    // doubled and would lead to other file names.
    connect(A, &QAction::triggered, this, [this, Base] { ReadConfiguration(Base); });
  }
}

// Loads a configuration in an order of dependence: parameters, initial conditions, the update of
// the subsystems, the notice about identifiers, one evaluation of the trees, and the session file
// last, when the model already has its new state. Each file is optional here, even though the menu
// demands some of them.
void TSimulationForm::ReadConfiguration(const std::string& Caption) {
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr) return;
  const fs::path Base = OpenModelFolder() / Caption;
  // The ending is appended to the whole name. Using replace_extension would cut a name that
  // contains a dot.
  auto With = [&](const char* Ext) { return fs::path(Base.string() + Ext); };
  std::error_code Ec;
  if (fs::exists(With(".par"), Ec)) ReadParameterFileSaying(With(".par"), *M);
  if (fs::exists(With(".xv"), Ec)) LoadInitialConditionsFile(With(".xv"), true, OpenModelStates());
  MainObject.UpdateSubsystems();
  Module->IdentifiersChanged();
  EvaluateTrees();
  if (fs::exists(With(".icf"), Ec)) ReadSessionConfig(With(".icf"));
  if (IntegrationForm) ReloadSolverSettings();
}

void TSimulationForm::miReadDesktopClick() {
  if (!NeedsModel()) return;
  // The trees are evaluated even if the dialog is then cancelled, so the model is up to date
  // before the session file is read.
  EvaluateTrees();
  std::string Dir = OpenModelFolder().string(), Name = CurrentModelName + ".icf";
  // Dir and Name go in as the suggestion and come back as the choice, which is why the path is put
  // together from them and not from the model's folder.
  if (!OpenFileDialog(Dir, Name, "*.icf", "icf", true, 0)) return;
  ReadSessionConfig(fs::path(Dir) / Name);
  if (IntegrationForm) ReloadSolverSettings();
}

void TSimulationForm::N4Click() {
  if (!NeedsModel()) return;
  std::string Dir = OpenModelFolder().string(), Name = CurrentModelName + ".icf";
  if (SaveFileDialog(Dir, Name, "*.icf", 0)) WriteSessionConfig(fs::path(Dir) / Name);
}

// Writes three files with one base name: choosing "/m/cart/run1.icf" also gives "run1.par" and
// "run1.xv" beside it. The session file comes first, and if it cannot be written the others are
// not attempted.
void TSimulationForm::N5Click() {
  if (!NeedsModel()) return;
  std::string Dir = OpenModelFolder().string(), Name = CurrentModelName + ".icf";
  if (!SaveFileDialog(Dir, Name, "*.icf", 0)) return;
  const fs::path File = fs::path(Dir) / Name;
  if (!WriteSessionConfig(File)) return;
  fs::path Base = File;
  Base.replace_extension();
  SaveParameterFile(Base.string() + ".par", *MainObject.Model(), true);
  // A result other than 0 means failure and is reported with the file's name. The files already
  // written stay, and the menu is filled again in either case.
  if (SaveInitialConditions(Base.parent_path(), Base.filename().string() + ".xv",
                            OpenModelStates()) != 0)
    ReportError(48, Base.string() + ".xv", ErrorKind::Error);
  FillConfigurationMenu();
}

void TSimulationForm::ToolBarItemClick(int32_t Tag) {
  QToolBar* Bar = Tag == 8 ? ToolBarBallast : ToolBars[size_t(Tag - 1)];
  // isHidden tells whether the bar itself was hidden, whereas isVisible is also false while the
  // main window is not shown. Using it makes the click a true toggle in both situations.
  Bar->setVisible(Bar->isHidden());
  SyncToolBarMenus();
}

// A click flips the check mark of the clicked action but not of its counterpart in the other menu.
// Both marks are therefore set from the bar's real state, which also covers bars shown or hidden
// by other means once this is called.
void TSimulationForm::SyncToolBarMenus() {
  const char* BarItems[] = {"ToolBarOpenSave",   "ToolBarSimulation", "ToolBarBasicTools",
                            "ToolBarTools",      "ToolBarRailWay",    "ToolBarWindowList",
                            "ToolBarExperiments"};
  for (size_t n = 0; n < ToolBars.size(); ++n) {
    const bool Shown = !ToolBars[n]->isHidden();
    Item(std::string("mi") + BarItems[n])->setChecked(Shown);
    Item(std::string("mmi") + BarItems[n])->setChecked(Shown);
  }
  Item("miToolBarBallast")->setVisible(false);
  Item("mmiToolBarBallast")->setVisible(false);
}

// Builds one checkable entry for each ".cp" file in the model's folder, with a "no panel" entry
// before them. An earlier choice is given up: the active panel is cleared and the first entry is
// checked. With no model or no files the menu stays empty.
void TSimulationForm::FillControlPanelMenu() {
  miActiveControlDesk->clear();
  ActiveControlPanel.clear();
  if (!MainObject.IsOpen()) return;
  std::vector<std::string> Files;
  std::error_code Ec;
  for (const auto& E : fs::directory_iterator(OpenModelFolder(), Ec))
    if (E.is_regular_file(Ec) && E.path().extension() == ".cp")
      Files.push_back(E.path().filename().string());
  if (Files.empty()) return;
  std::sort(Files.begin(), Files.end());
  // An action group is exclusive by default, so checking one entry clears the one before it.
  auto* Group = new QActionGroup(miActiveControlDesk);
  auto Add = [&](const QString& Caption, int32_t Tag) {
    QAction* A = miActiveControlDesk->addAction(Caption);
    A->setCheckable(true);
    A->setData(Tag);
    Group->addAction(A);
    // The choice is stored as a full path, built from the entry's text at the time of the click;
    // tag 0 stores an empty string. For a file "desk.cp" of the model in "/m/cart" that is
    // "/m/cart/desk.cp".
    connect(A, &QAction::triggered, this, [this, A, Tag] {
      A->setChecked(true);
      ActiveControlPanel =
          Tag == 0 ? std::string() : (OpenModelFolder() / A->text().toStdString()).string();
    });
    return A;
  };
  Add(QString::fromStdString(LoadString(TextNoPanel)), 0)->setChecked(true);
  int32_t Tag = 0;
  for (const std::string& F : Files) Add(QString::fromStdString(F), ++Tag);
  miActiveControlDesk->menuAction()->setVisible(false);
}

// Lets the user edit a list of macros on a copy and takes it over only when Exec returns true. It
// does nothing without a model or with fewer than two identifiers. Only numeric identifiers are
// offered.
void TSimulationForm::IdentifierMacrosCommand(
    const std::function<bool(TIdentMacrosForm& Form)>& Exec) {
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr || M->ElementCount(ElementKind::Identifiers, true) <= 1) return;
  TIdentMacrosForm Form(this);
  const int32_t N = M->ElementCount(ElementKind::Identifiers, true);
  for (int32_t i = 0; i < N; ++i) {
    auto* Id = dynamic_cast<TIdentifier*>(M->ElementByIndex(i, ElementKind::Identifiers, true));
    if (Id == nullptr || !Id->IsNumber) continue;
    // Identifiers of included subsystems are named by their subsystem.
    const bool Own = Id->Owner != nullptr && Id->Owner->Owner == M;
    // An identifier's owner is the list it is in, and that list's owner is the object it belongs
    // to. An identifier k of the model itself is shown as "k", one from a subsystem as the
    // subsystem's full name, a dot and "k", so that equal names can be told apart.
    std::string Name = Id->Name;
    if (!Own && Id->Owner != nullptr && Id->Owner->Owner != nullptr)
      Name = M->FullName(Id->Owner->Owner, false) + "." + Name;
    Form.AllIdentifiers.push_back({Name, Id});
  }
  Form.SetMacros(Module->IdentifierMacros);
  if (Exec(Form)) {
    Module->IdentifierMacros.Clear();
    // The form is a local object and its macros go with it, so each one is copied into a new
    // object handed to the module's list. Storing the form's own pointers would leave them
    // dangling on return.
    for (int32_t i = 0; i < Form.Macros.Count(); ++i)
      if (auto* Src = dynamic_cast<TIdentMacros*>(Form.Macros.Get(i))) {
        auto* Copy = new TIdentMacros;
        Copy->Assign(*Src);
        Module->IdentifierMacros.Add(Copy);
      }
    // A failed write is reported, but the macros in memory keep the new state, so the change holds
    // for this session.
    if (!SaveIdentMacros(OpenModelFolder() / "macros", Module->IdentifierMacros))
      ReportError(48, (OpenModelFolder() / "macros").string(), ErrorKind::Error);
    if (IntegrationForm) IntegrationForm->UpdateMacroButton(&Module->IdentifierMacros);
  }
}

// Opens an expression calculator with a list of its own, independent of the model, so it works
// without one. The window deletes itself on close; the returned pointer is good until then.
QWidget* TSimulationForm::CalculatorCommand() {
  auto* List = new TIdentifierList(nullptr);
  auto* Form = new TIdentifierForm;
  Form->setAttribute(Qt::WA_DeleteOnClose);
  Form->SetMode(2);
  Form->SetIdentifierList(List);
  // The list is the calculator's own and goes with it.
  connect(Form, &QObject::destroyed, [List] { delete List; });
  // Wide enough for every column of its grid, the comments included.
  QTableWidget* Grid = Form->StringGrid;
  // Adds up what the grid needs: with a frame of 1, a scroll bar of 15 and three columns of 100
  // that is 317. The form then needs 317 plus whatever its hint has beyond the grid's; for hints
  // of 400 and 256 this makes 461, which wins over 400.
  int Columns = 2 * Grid->frameWidth() + Grid->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < Grid->columnCount(); ++c) Columns += Grid->columnWidth(c);
  const QSize Hint = Form->sizeHint();
  Form->resize(std::max(Hint.width(), Columns + Hint.width() - Grid->sizeHint().width()),
               std::max(Hint.height(), 300));
  Module->RegisterWindow(Form);
  // The area takes the window when the main window is visible; otherwise it is shown on its own.
  if (!ShowChild(Form)) Form->show();
  return Form;
}

void TSimulationForm::IgrConversionCommand() {
  if (!MainObject.IsOpen()) return;
  std::vector<fs::path> Files;
  std::error_code Ec;
  // The files are collected before the first conversion, so files written into the folder by the
  // converter cannot disturb the walk through it.
  for (const auto& E : fs::directory_iterator(OpenModelFolder(), Ec))
    if (E.is_regular_file(Ec) && E.path().extension() == ".igr") Files.push_back(E.path());
  // A file that does not convert is reported; the others go on.
  for (const fs::path& F : Files) {
    try {
      ConvertIgrToSgr(F.string());
    } catch (const std::exception& E) {
      LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    }
  }
}

// An installed hook takes over entirely and its window is returned unchanged. Otherwise a window
// is made, given the program's settings and callbacks, and registered both as a graph window and
// in the module's list. It deletes itself on close.
QWidget* TSimulationForm::NewGraphWindow() {
  if (SimulationCommandHooks.NewGraphWindow) return SimulationCommandHooks.NewGraphWindow();
  // The graph window of variables with the program's graph settings.
  auto* W = new TVXFilterGraphs;
  const TSimulatorOptions& O = SimulatorOptions();
  W->SetAxesWidth(O.gwAxesWidth);
  W->SetFrameWidth(O.gwFrameWidth);
  W->SetSolidGrid(O.gwGridStyleSolid);
  W->SetFontSize(O.gwFontSize);
  W->SetSelectedWidth(O.gwSelectedWidth);
  // The two settings are opposites: a tool panel that drops down is one that is not pinned.
  W->SetToolsPinned(!O.DropDownGraph);
  W->CommentPrefix = O.CommentPrefix;
  if (MainObject.IsOpen()) W->SetSaveDirectory(OpenModelFolder().string());
  // A chosen abscissa names the abscissa of the window's own variables;
  // a saved variables file gets its column file; the parameter dialog's
  // settings become the program's graph defaults.
  W->OnAbscissaChange = [](TVXVarGraphs* G, const std::string& Name) {
    // Variables read from a file keep the abscissa they came with; renaming it would describe
    // their data wrongly.
    for (int32_t i = 0; i < G->VariableCount(); ++i)
      if (TVariableInfo* I = G->GetVariable(i)->Info(); I != nullptr && !I->FromFile)
        I->AbscissaName = Name;
  };
  W->OnResultFileWritten = [](const std::string& Igr) { ConvertIgrToSgr(Igr); };
  // At a run's start the window's variables take the railway vehicle's
  // speed as their path scale; without a vehicle the path stays the time.
  W->OnGetSpeed = [] {
    double Speed = 0;
    // The fallback of 1 is neutral as a scale factor, so path and time then have the same numbers.
    return RailVehicleSpeed(Speed) ? Speed : 1.0;
  };
  // The dialog's controls are read into one record and handed to the options together. Only the
  // defaults are changed here, so graph windows that are already open keep their look.
  W->OnSetDefaultSettings = [](TGeneralGrParamFrm* D) {
    TGraphSettings G;
    G.AxesWidth = D->seAxesWidth->value();
    G.FrameWidth = D->seFrameWidth->value();
    G.Grid = D->cbGrid->isChecked();
    G.AdditionalGrid = D->cbAdditionalGrid->isChecked();
    G.GridStyleSolid = D->sgGridStyle->ItemIndex() == 0;
    G.FontSize = D->seFontSize->value();
    SimulatorOptions().TakeGraphSettings(G);
  };
  W->setAttribute(Qt::WA_DeleteOnClose);
  W->OnTitleChange = [M = Module](TVXCustomGraphs*) { M->RefreshWindowCaptions(); };
  // By the time destroyed is sent only the QObject part of the window is left. W serves as a key
  // for finding the entry and must not be used as a window here.
  connect(W, &QObject::destroyed, [W] { UnregisterGraphWindow(W); });
  QMdiSubWindow* Sub = MdiArea->addSubWindow(W);
  Sub->setAttribute(Qt::WA_DeleteOnClose);
  Sub->resize(560, 380);
  RegisterGraphWindow(W);
  Module->RegisterWindow(W);
  W->show();
  PlaceSubWindowInside(*Sub);
  return W;
}

// Makes an animation window for the open model, or returns null without one. With Bare the window
// comes back with its scene loaded but not shown, framed or registered, and without deleting
// itself on close, so the caller is responsible for it.
TIntAnimationWindow* TSimulationForm::NewAnimationWindow(bool Bare) {
  if (!MainObject.IsOpen()) return nullptr;
  auto* W = new TIntTrajectoryWindow;
  // Its recorded frames go to the options' folder of temporary files.
  W->TempFolder = SimulatorOptions().TemporaryPathes;
  W->LoadModelScene(MainObject.Model());
  W->SetOwnerForm(W);
  W->ShowDefaultView();
  // Picking a body is offered at time zero or in a pause, when the model stands still.
  // ConnectAnimationWindows switches it on or off later for windows that are already open.
  if (ModelTime == 0 || RunState.Pause)
    W->SetOnElementPick([this](TBasicElement* E) { ShowBodyDetails(E); });
  if (Bare) return W;
  W->setAttribute(Qt::WA_DeleteOnClose);
  QMdiSubWindow* Sub = MdiArea->addSubWindow(W);
  Sub->setAttribute(Qt::WA_DeleteOnClose);
  Sub->resize(480, 360);
  Module->RegisterWindow(W);
  // Module is the context as well as the captured pointer, so the window is taken off the list
  // even if the form is not involved, and the connection ends if Module goes first.
  connect(W, &QObject::destroyed, Module, [M = Module, W] { M->UnregisterWindow(W); });
  W->show();
  PlaceSubWindowInside(*Sub);
  return W;
}

// Switches body picking for all open animation windows. With Connect false it removes the handler
// and returns, so Clear has no effect then. With Connect true, Clear first empties the graphs,
// through the hook if there is one and by StartGraphWindows if not.
void TSimulationForm::ConnectAnimationWindows(bool Connect, bool Clear) {
  if (!Connect) {
    for (TIntAnimationWindow* W : IntAnimationWindows()) W->SetOnElementPick(nullptr);
    return;
  }
  if (Clear) {
    if (SimulationCommandHooks.ClearGraphWindows)
      SimulationCommandHooks.ClearGraphWindows();
    else
      StartGraphWindows(true);
  }
  for (TIntAnimationWindow* W : IntAnimationWindows())
    W->SetOnElementPick([this](TBasicElement* E) { ShowBodyDetails(E); });
}

// Finds the simulated body that was built from the picked element and fills R and Name from it at
// the current time. It returns false, with both left alone, for null, for an element without an
// owner, for one that is not a body, and for a body that no subsystem holds.
bool BuildInfoBody(TBasicElement* Element, TInfoBody& R, std::string& Name) {
  if (Element == nullptr || Element->Owner == nullptr || !dynamic_cast<TBody*>(Element))
    return false;
  for (int32_t s = 1; s <= SubsystemCount; ++s)
    for (const auto& B : SimSubsystems[size_t(s)]->Bodies) {
      // Bodies are matched by the address of their model element and not by name, as names may
      // repeat between subsystems. Empty slots in the list are passed over.
      if (!B || B->ModelElement != Element) continue;
      auto* Holder = dynamic_cast<TVXSimpleObject*>(SimSubsystems[size_t(s)]->ModelObject);
      // With a model object as holder the full name is used, which tells subsystems apart; if the
      // cast gives null the element's plain name has to do.
      FillInfoBody(*B, Holder ? Holder->FullName(Element, false) : Element->GetName(), ModelTime, R,
                   Name);
      return true;
    }
  return false;
}

void TSimulationForm::ShowBodyDetails(TBasicElement* Element) {
  // The body information is shown by an outside library of the
  // installation, which reads the record by its fixed layout.
  TInfoBody R;
  std::string Name;
  // A pick on something other than a known body is ignored without a message. R and Name both stay
  // alive until the library call has returned.
  if (BuildInfoBody(Element, R, Name)) CallSetInfo(R);
}
