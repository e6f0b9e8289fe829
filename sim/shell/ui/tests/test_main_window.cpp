// The menus and commands of VxSimul's main window: the table of items with
// their captions and keys, the enabling that follows the open model and the
// project windows, the open command through the object-open form's seam and
// the recent list, the run-configuration sub-menu, and the window messages
// of the inspector and the calculation server on the generated pendulum.
#include <gtest/gtest.h>

#include "analysis/statistics/ui/BodyInfo.h"

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QObject>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QRgb>
#include <QSplitter>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/ListForm.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/common/ui/WindowListForm.h"
#include "elementbase/IdentMacr.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "elementbase/ui/IdentMacrForm.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/view/ViewGeometry.h"
#include "graphs/curves/ui/plotprfl.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "platform/ui/tests/FindTyped.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/shell/CustomControlPanel.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CommonWindows.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/IdentifierPage.h"
#include "sim/shell/ui/IntOptions.h"
#include "sim/shell/ui/ProcessInfoTable.h"
#include "sim/shell/ui/ProfileCommand.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/shell/ui/tests/SimShellTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/IdentNotFoundForm.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/PauseForm.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& F) {
  std::ifstream In(F, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Every command hook installed (each counts its calls), so that the
// enabling follows the model and the projects alone.
void InstallAllCommandHooks(int& Calls) {
  auto& H = SimulationCommandHooks;
  auto Count = [&Calls] { ++Calls; };
  auto CountFolder = [&Calls](const std::string&) { ++Calls; };
  H.LinearAnalysis = H.ForceAnalysis = H.MvcCreate = H.MvcOpen = H.OpenResults = H.OptNew =
      H.OptOpen = H.PreAnalysisNew = H.PreAnalysisOpen = Count;
  H.MvcReopen = H.MvcReopenResults = H.OptReopen = H.PreAnalysisReopen = CountFolder;
  H.TextEditor = H.VariableWizard = H.TableProcessor = H.Statistics = H.AngleCalculator = Count;
  H.VariableList = [&Calls](bool) { ++Calls; };
  H.ContactAnimation = H.ContactArea = H.CreateProfile = H.TrackIrregularities = H.ShowProfiles =
      H.ShowTrackIrregularities = H.ControlDeskEditor = Count;
  H.OpenControlDesk = CountFolder;
  H.WindowList = Count;
  H.Help = [&Calls](int32_t) { ++Calls; };
  H.NewGraphWindow = [&Calls]() -> QWidget* {
    ++Calls;
    return nullptr;
  };
}

class MainWindowTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    StartSimulatorWindows();
    InstallProcessTableFeed();
    RememberedProcessChecks.fill(false);
    // Boxes answer silently without a box hook; windows such as the pause
    // window open (an earlier test may have left silence on).
    SetSilentMessageBoxes(false);
    BatchMode = 0;
    SetSilentAnswer(mrYes);
    TakeSilentMessages();
    Saved = IntegrationSettings;
    TKeyBuffer::Instance().Clear();
  }
  void TearDown() override {
    if (IntegrationForm) delete IntegrationForm;
    delete ProcessInfoTable;
    RemoveProcessTableFeed();
    MainObject.CloseModel();
    ModelsFolder.clear();
    CurrentModelName.clear();
    SimulationCommandHooks = TSimulationCommandHooks();
    DmSimulationHooks = TDmSimulationHooks();
    SetFileDialogHook({});
    SetPauseWindowHook({});
    IntegrationSettings = Saved;
    ProjectWindowOpen = false;
    BatchMode = 0;
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
    TRegistryTestFixture::TearDown();
  }
  fs::path Copy(const fs::path& From, const std::string& Name) {
    return CopyModelFolder(Dir, From, Name);
  }
  fs::path ExamplePendulum(const std::string& Name) {
    return Copy(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum", Name);
  }
  // Opens Folder in F and F's inspector.
  static void OpenWithInspector(TSimulationForm& F, const fs::path& Folder) {
    ASSERT_TRUE(F.OpenObject(Folder.string(), false, false));
    F.miSymulationClick();
    ASSERT_NE(IntegrationForm, nullptr);
  }
  // The macros dialog answered with one macro "lengths" on l: value sets
  // "short" (0.5) and "long" (2).
  static bool AddLengthsMacro(TIdentMacrosForm& Form) {
    auto* M = new TIdentMacros;
    M->Name = "lengths";
    M->Identifiers = {"l"};
    M->ValueNames = {"short", "long"};
    M->Values = {{0.5}, {2}};
    Form.Macros.Add(M);
    return true;
  }
  static bool Shows(const std::vector<TMessageBoxRequest>& Boxes, const std::string& Text) {
    for (const TMessageBoxRequest& B : Boxes)
      if (B.Text.find(Text) != std::string::npos) return true;
    return false;
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // The model copy A opened in F and the inspector up, set for a BDF run of
  // EndTime with an output every 0.01 s.
  static void OpenForRun(TSimulationForm& F, const fs::path& A, double EndTime) {
    ASSERT_TRUE(F.OpenObject(A.string(), false, false));
    IntegrationSettings.EndTime = EndTime;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Method = MethodBDF;
    F.Item("miSymulation")->trigger();
  }
  TIntegrationSettings Saved;
};

TEST_F(MainWindowTest, EveryItemHasItsCaptionAndKey) {
  TSimulationForm F({});
  struct TRow {
    const char* Name;
    const char* Caption;
    QKeySequence Key;
  };
  const QKeySequence None;
  const TRow Rows[] = {
      {"miOpenObject", "&Открыть...", QKeySequence(Qt::Key_F3)},
      {"miReopen", "Открыть заново", None},
      {"miClose", "Закрыть", QKeySequence(Qt::SHIFT | Qt::Key_F4)},
      {"miReadConfiguration", "Прочитать конфигурацию", None},
      {"miReadDesktop", "&Рабочий стол...", QKeySequence(Qt::CTRL | Qt::Key_R)},
      {"miSaveCFG", "Записать конфигурацию", None},
      {"N4", "Рабочий стол...", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"N5", "Все параметры...", QKeySequence(Qt::CTRL | Qt::Key_A)},
      {"miExit", "Выйти", QKeySequence(Qt::ALT | Qt::Key_X)},
      {"miSymulation", "Моделирование...", QKeySequence(Qt::Key_F9)},
      {"miLinearAnalysis", "Линейный анализ...", QKeySequence(Qt::Key_F8)},
      {"miMvcCreate", "Сканирование: новый проект...", None},
      {"miMvcOpen", "Сканирование: открыть...", None},
      {"miMVCReopen", "Сканирование: открыть заново", None},
      {"miOpenResults", "Сканирование: открыть результаты...", None},
      {"miMvcReopenResults", "Сканирование: открыть результаты заново", None},
      {"miOptNew", "Оптимизация: новый проект...", None},
      {"miOptOpen", "Оптимизация: открыть...", None},
      {"miOptReopen", "Оптимизация: открыть заново", None},
      {"miPreAnalysisNew", "Аппроксимация: новый проект...", None},
      {"miPreAnalysisOpen", "Аппроксимация: открыть проект...", None},
      {"miPreAnalysisReopen", "Аппроксимация: открыть заново", None},
      // Ctrl+A and Ctrl+T belong to the first item of each pair in menu
      // order: N5 and miEdit.
      {"miObject", "Анимационное окно...", None},
      {"miGraphic", "Графическое окно...", QKeySequence(Qt::CTRL | Qt::Key_G)},
      {"miEdit", "Текстовый редактор...", QKeySequence(Qt::CTRL | Qt::Key_T)},
      {"miMasterVar", "Мастер переменных...", QKeySequence(Qt::CTRL | Qt::Key_M)},
      {"miVarsList", "Список переменных...", QKeySequence(Qt::CTRL | Qt::Key_L)},
      {"miListOfComutedVars", "Список рассчитанных переменных...", None},
      {"miTableProcessor", "Табличный процессор...", None},
      {"miCalculator", "Калькулятор выражений...", None},
      {"miAngleCalculator", "Калькулятор ориентации...", None},
      {"miStatistics", "Статистика...", QKeySequence(Qt::CTRL | Qt::Key_I)},
      {"miIdentMacros", "Макросы идентификаторов...", None},
      {"miIgrConv", "Конвертор IGR", None},
      {"mifAnalysis", "Анализ сил", QKeySequence(Qt::CTRL | Qt::Key_F)},
      {"miTrandel", "Мастер импорта графиков...", None},
      {"miContactAnimation", "Анимация контакта...", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"miContactArea", "Пятно контакта...", None},
      {"miCreateProfile", "Создание профилей...", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"miItemTrack", "Создание неровностей...", None},
      {"miShowProfile", "Показать профили колес и рельсов", None},
      {"miCreatePrf", "Создать профили колес и рельсов", None},
      {"miShowTrackIrregularities", "Показать неровности пути", None},
      {"miCreateTrackIrregularities", "Создать неровности пути", None},
      {"miControlDeskEditor", "Редактор пульта управления...", None},
      {"miOpenControlDesk", "Открыть пульт управления...", None},
      {"miActiveControlDesk", "Активный пульт управления", None},
      {"miOptions", "Настройки...", QKeySequence(Qt::Key_F10)},
      {"N3", "Панели инструментов", None},
      {"miWindowList", "Список окон...", QKeySequence(Qt::ALT | Qt::Key_0)},
      {"miNextWindow", "Следующее", QKeySequence(Qt::Key_F6)},
      {"miPrevWindow", "Предыдущее", QKeySequence(Qt::Key_F5)},
      {"miCurrentInspector", "Текущий инспектор", QKeySequence(Qt::Key_F11)},
      {"miDemos", "Демонстрационные примеры", None},
      {"miAbout", "&О программе...", None},
      {"miFWorkWheel", "Распределение  работы трения по колесу", None},
      {"miFWorkRail", "Распределение работы трения по рельсу", None},
      {"miWear", "Износ...", None},
      {"miPatch", "Пятно контакта...", None},
      {"miPatch2", "Пятно контакта на гребне...", None},
      {"miSprocket", "Контакты звездочек гусеницы...", None},
      {"miStatistics2", "Взаимная статистика...", None},
      {"miHelpTopics", "&Содержание", None},
      {"miHelpContents", "Модуль: Интегратор", None},
  };
  for (const TRow& R : Rows) {
    QAction* A = F.Item(R.Name);
    ASSERT_NE(A, nullptr) << R.Name;
    EXPECT_EQ(A->text().toStdString(), R.Caption) << R.Name;
    EXPECT_EQ(A->shortcut(), R.Key) << R.Name;
  }
  // No key is given twice.
  std::map<QString, std::string> Keys;
  for (const auto& [Name, A] : F.Items) {
    if (A->shortcut().isEmpty()) continue;
    EXPECT_TRUE(Keys.emplace(A->shortcut().toString(), Name).second)
        << Name << " and " << Keys[A->shortcut().toString()];
  }
  // Tool buttons, the window combo, the hints of the railway buttons.
  for (const char* N : {"tbtnOpenObject",      "tbtnReadConfiguration", "tbtnSaveCFG",
                        "tbtnSimulationRun",   "tbtnLinearAnalysis",    "tbtnMvcCreate",
                        "tbtnMvcOpen",         "tbtnOpenResults",       "tbtnOptNew",
                        "tbtnOptOpen",         "tbtnPreAnalysisNew",    "tbtnPreAnalysisOpen",
                        "tbtnAnimWindow",      "tbtnGraphWindow",       "tbtnShowEditor",
                        "tbtnMaster",          "tbtnVarList",           "tbtnTgrList",
                        "tbtnTableProcessor",  "tbtnCalculator",        "tbtnOrientation",
                        "tbtnStatistics",      "tbtnIdentifierMacros",  "tbtnControlDeskEditor",
                        "tbtnOpenControlDesk", "tbtnBallast",           "tbtnBallastInfo"})
    EXPECT_NE(F.Item(N), nullptr) << N;
  EXPECT_EQ(F.Item("tbtnShowRWProfiles")->toolTip().toStdString(),
            "Создать/показать профили колес и рельсов");
  EXPECT_EQ(F.Item("tbtnCreateTrackProfile")->toolTip().toStdString(),
            "Создать/показать файлы неровностей пути");
  EXPECT_EQ(F.cbWindowList->toolTip().toStdString(), "Список окон");
  // Hidden at creation.
  for (const char* N : {"miStatistics2", "miIgrConv", "miTrandel", "miContactAnimation",
                        "miSprocket", "miHelpTopics", "miActiveControlDesk"})
    EXPECT_FALSE(F.Item(N)->isVisible()) << N;
  EXPECT_TRUE(F.Item("miStatistics")->isVisible());
  EXPECT_TRUE(F.ToolBarBallast->isHidden());

  // The tool-bar items of both menus toggle their bar and follow it.
  F.SyncToolBarMenus();
  EXPECT_TRUE(F.Item("miToolBarTools")->isChecked());
  F.Item("mmiToolBarTools")->trigger();
  EXPECT_TRUE(F.ToolBarTools->isHidden());
  EXPECT_FALSE(F.Item("miToolBarTools")->isChecked());
  EXPECT_FALSE(F.Item("mmiToolBarTools")->isChecked());
  F.Item("miToolBarTools")->trigger();
  EXPECT_FALSE(F.ToolBarTools->isHidden());
  EXPECT_TRUE(F.Item("mmiToolBarTools")->isChecked());
  EXPECT_FALSE(F.Item("miToolBarBallast")->isVisible());
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowsAreDisabledWithAHint) {
  TSimulationForm F({});
  for (const char* N :
       {"miMasterVar", "miTableProcessor", "miMvcCreate", "tbtnMvcCreate", "miEdit"}) {
    EXPECT_FALSE(F.Item(N)->isEnabled()) << N;
    EXPECT_EQ(F.Item(N)->toolTip().toStdString(), LoadString(90493)) << N;
  }
  // The model's own commands are there: they need a model (text 426).
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  F.miSymulationClick();
  EXPECT_TRUE(Shows(TakeSilentMessages(), LoadString(426)));
  EXPECT_EQ(IntegrationForm, nullptr);
}

TEST_F(MainWindowTest, EnablingFollowsTheModelAndTheProjectWindows) {
  int Calls = 0;
  InstallAllCommandHooks(Calls);
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  struct TRow {
    const char* Name;
    bool NoModel, Model, ModelWithProject;
  };
  const TRow Rows[] = {
      {"miReadConfiguration", false, true, true},
      {"tbtnReadConfiguration", false, true, true},
      {"miSaveCFG", false, true, true},
      {"tbtnSaveCFG", false, true, true},
      {"miClose", false, true, false},
      {"miAnalysis", false, true, false},
      {"tbtnSimulationRun", false, true, false},
      {"tbtnLinearAnalysis", false, true, false},
      {"mifAnalysis", false, true, true},
      {"miLinearAnalysis", false, true, true},
      {"miOpenObject", true, true, false},
      {"tbtnOpenObject", true, true, false},
      {"miMvcCreate", true, true, false},
      {"tbtnMvcCreate", true, true, false},
      {"miOptOpen", true, true, false},
      {"tbtnPreAnalysisOpen", true, true, false},
      {"tbtnOpenResults", true, true, false},
      {"miOpenResults", true, true, true},
      {"tbtnContactAnimation", false, false, false},
  };
  auto Check = [&](int Column) {
    for (const TRow& R : Rows) {
      const bool Want = Column == 0 ? R.NoModel : Column == 1 ? R.Model : R.ModelWithProject;
      EXPECT_EQ(F.Item(R.Name)->isEnabled(), Want) << R.Name << " in column " << Column;
    }
  };
  F.SetObjectOpened(false);
  Check(0);
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  Check(1);
  EXPECT_EQ(F.windowTitle().toStdString(), FormatText(LoadString(425), {A.string()}));
  ProjectWindowOpen = true;
  F.SetObjectOpened(true);
  Check(2);
  ProjectWindowOpen = false;
  F.SetObjectOpened(true);
  Check(1);
  // A project window going gives the project commands back.
  F.EnableProjectCommands(false);
  EXPECT_FALSE(F.Item("tbtnOpenResults")->isEnabled());
  EXPECT_TRUE(F.Item("miOpenResults")->isEnabled());
  QWidget Project;
  Project.setProperty("ProjectWindow", true);
  F.Module->RegisterWindow(&Project);
  F.Module->UnregisterWindow(&Project);
  EXPECT_TRUE(F.Item("miMvcCreate")->isEnabled());
  // Closing the model closes its windows, not the project windows.
  auto* Other = new QWidget;
  Other->setAttribute(Qt::WA_DeleteOnClose);
  F.Module->RegisterWindow(Other);
  F.Module->RegisterWindow(&Project);
  F.miCloseClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(F.Module->WindowList, std::vector<QWidget*>{&Project});
  Check(0);
  EXPECT_EQ(F.windowTitle().toStdString(), LoadString(424));
  F.Module->UnregisterWindow(&Project);
}

TEST_F(MainWindowTest, OpenCommandAndRecentList) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "A");
  const fs::path B = Copy(GeneratedExample("pendulum"), "B");
  const fs::path NoLibrary = ExamplePendulum("C");
  std::vector<TOpenObjectRequest> Asked;
  fs::path Answer = A;
  DmSimulationHooks.OpenObject = [&](TOpenObjectRequest& R) {
    Asked.push_back(R);
    R.Folder = Answer.string();
    return true;
  };
  TSimulationForm F({});
  SimulatorOptions().LastObjectPathes.clear();
  F.Item("miOpenObject")->trigger();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Marker, "VxTask.so");
  EXPECT_EQ(Asked[0].Folder, InstallRoot);
  EXPECT_EQ(F.ModelFolder(), A.string());
  EXPECT_EQ(SimulatorOptions().LastObjectPathes, (Dir / "Models").string());
  // The next dialog starts there.
  Answer = B;
  F.Item("miOpenObject")->trigger();
  EXPECT_EQ(Asked[1].Folder, (Dir / "Models").string());
  EXPECT_EQ(F.ModelFolder(), B.string());
  EXPECT_EQ(F.MRUManager.Items(), std::vector<std::string>{A.string()});

  // The open model chosen from the list: text 427, the entry goes, the
  // model stays.
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  F.MRUManager.Add(B.string());
  F.RebuildReopenMenu();
  F.MRUManagerClick(B.string());
  EXPECT_TRUE(Shows(TakeSilentMessages(), LoadString(427)));
  EXPECT_FALSE(F.MRUManager.Contains(B.string()));
  EXPECT_EQ(F.ModelFolder(), B.string());
  // A folder spelt in other letters is another folder (and has no library).
  const std::string Upper = (Dir / "Models" / "b").string();
  F.MRUManager.Add(Upper);
  F.MRUManagerClick(Upper);
  EXPECT_FALSE(Shows(TakeSilentMessages(), LoadString(427)));
  EXPECT_EQ(F.ModelFolder(), B.string());
  // Without the library: 166, Yes drops the entry.
  F.MRUManager.Add(NoLibrary.string());
  SetSilentAnswer(mrNo);
  F.MRUManagerClick(NoLibrary.string());
  EXPECT_TRUE(Shows(TakeSilentMessages(), NoLibrary.string()));
  EXPECT_TRUE(F.MRUManager.Contains(NoLibrary.string()));
  SetSilentAnswer(mrYes);
  F.MRUManagerClick(NoLibrary.string());
  EXPECT_FALSE(F.MRUManager.Contains(NoLibrary.string()));
  EXPECT_EQ(F.ModelFolder(), B.string());
  // Another model of the list opens; the one before joins the list.
  F.MRUManagerClick(A.string());
  EXPECT_EQ(F.ModelFolder(), A.string());
  EXPECT_TRUE(F.MRUManager.Contains(B.string()));
  EXPECT_TRUE(F.miFile->isEnabled());

  // A folder saved with the form's button goes to the option of its use;
  // a cancelled form answers false.
  DmSimulationHooks.OpenObject = [&](TOpenObjectRequest& R) {
    Asked.push_back(R);
    R.SavedFolder = (Dir / "Projects").string();
    return false;
  };
  std::string Folder;
  EXPECT_FALSE(F.Module->ChooseObject(1, "multi.mvc", "", "Comments.mvc", Folder));
  EXPECT_EQ(Asked.back().Marker, "multi.mvc");
  EXPECT_EQ(Asked.back().Preview, "Comments.mvc");
  EXPECT_EQ(SimulatorOptions().LastMVCPathes, (Dir / "Projects").string());
  EXPECT_EQ(Folder, InstallRoot);
}

// A folder chosen in a file dialog of one model (the variable list keeps it)
// is forgotten when another model opens or the model closes, whichever way:
// the next model's dialogs start in its own folder.
TEST_F(MainWindowTest, OpeningOrClosingAModelForgetsTheDialogFolder) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "A");
  const fs::path B = Copy(GeneratedExample("pendulum"), "B");
  const fs::path Chosen = Dir / "Chosen";
  fs::create_directories(Chosen);
  DmSimulationHooks.OpenObject = [&](TOpenObjectRequest& R) {
    R.Folder = B.string();
    return true;
  };
  TSimulationForm F({A.string()});
  F.FormActivate();
  ASSERT_EQ(F.ModelFolder(), A.string());
  F.MRUManager.Add(A.string());
  F.RebuildReopenMenu();
  struct Case {
    const char* Way;
    std::function<void()> Act;
    fs::path Opened;  // empty: no model open after it
  } Cases[] = {
      {"open command", [&] { F.Item("miOpenObject")->trigger(); }, B},
      {"recent list", [&] { F.MRUManagerClick(A.string()); }, A},
      {"close", [&] { F.Item("miClose")->trigger(); }, {}},
  };
  for (const Case& C : Cases) {
    DialogFolder = Chosen.string();
    C.Act();
    EXPECT_TRUE(DialogFolder.empty()) << C.Way;
    if (!C.Opened.empty()) {
      EXPECT_EQ(F.ModelFolder(), C.Opened.string()) << C.Way;
      EXPECT_EQ(GetModelDir(), C.Opened.string()) << C.Way;
    } else {
      EXPECT_EQ(MainObject.Model(), nullptr) << C.Way;
    }
  }
}

// A model opened from the command line: the open command's form starts
// beside it, not in the folder of an earlier session.
TEST_F(MainWindowTest, OpenFormStartsBesideTheOpenModel) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "A");
  InstallCommonWindows();
  SimulatorOptions().LastObjectPathes = InstallRoot;
  TSimulationForm F({A.string()});
  F.FormActivate();
  ASSERT_EQ(F.ModelFolder(), A.string());
  QString StartedIn;
  QTimer::singleShot(0, [&] {
    if (auto* Form = qobject_cast<TOpenForm*>(QApplication::activeModalWidget())) {
      StartedIn = Form->Folder;
      Form->reject();
    }
  });
  F.Item("miOpenObject")->trigger();
  EXPECT_EQ(StartedIn.toStdString(), (Dir / "Models").string());
  EXPECT_EQ(F.ModelFolder(), A.string());
}

TEST_F(MainWindowTest, ConfigurationMenuListsSavedConfigurations) {
  const fs::path A = ExamplePendulum("A");
  for (const char* N : {"a.b.icf", "a.par", "c.icf", "d.par"}) std::ofstream(A / N) << "x";
  TSimulationForm F({});
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  auto Captions = [&] {
    std::vector<std::string> C;
    for (QAction* X : F.miReadConfiguration->actions()) C.push_back(X->text().toStdString());
    return C;
  };
  // a.b.icf under the caption a (a.par exists); c.icf has no c.par.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&Рабочий стол...", "a"}));
  fs::remove(A / "a.b.icf");
  fs::remove(A / "a.par");

  // N5 writes base.icf, base.par and base.xv and lists the configuration.
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    EXPECT_FALSE(R.Open);
    Chosen = (A / "base.icf").string();
    return true;
  });
  IntegrationSettings.EndTime = 3.5;
  F.Item("N5")->trigger();
  for (const char* N : {"base.icf", "base.par", "base.xv"}) EXPECT_TRUE(fs::exists(A / N)) << N;
  EXPECT_EQ(ReadAll(A / "base.icf").substr(0, 3), "icf");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&Рабочий стол...", "base"}));

  // The control-panel sub-menu: "none" first, ticked, then every panel.
  std::ofstream(A / "b.cp") << "x";
  std::ofstream(A / "a.cp") << "x";
  F.FillControlPanelMenu();
  const QList<QAction*> Panels = F.miActiveControlDesk->actions();
  ASSERT_EQ(Panels.size(), 3);
  EXPECT_EQ(Panels[0]->text().toStdString(), LoadString(359));
  EXPECT_TRUE(Panels[0]->isChecked());
  EXPECT_EQ(Panels[1]->text().toStdString(), "a.cp");
  Panels[2]->trigger();
  EXPECT_TRUE(Panels[2]->isChecked());
  EXPECT_FALSE(Panels[0]->isChecked());
  EXPECT_EQ(F.ActiveControlPanel, (A / "b.cp").string());
  EXPECT_FALSE(F.miActiveControlDesk->menuAction()->isVisible());

  // Changed values come back when the configuration is chosen.
  TIdentifier* L = MainObject.Model()->Identifiers->FindByName("l");
  L->SetValue(3);
  IntegrationSettings.EndTime = 7;
  F.miReadConfiguration->actions().at(1)->trigger();
  EXPECT_EQ(L->GetValue(), 1);
  EXPECT_EQ(IntegrationSettings.EndTime, 3.5);
  EXPECT_EQ(MainObject.Parameters[0][0], 1);
}

// Ctrl+S of the run configuration into a folder that cannot take it: the
// error box names the file and nothing is written.
TEST_F(MainWindowTest, SavingTheConfigurationWhereItCannotBeWrittenSaysSo) {
  const fs::path A = ExamplePendulum("W");
  TSimulationForm F({});
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  const fs::path Target = A / "missing" / "run.icf";
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = Target.string();
    return true;
  });
  TakeSilentMessages();
  ASSERT_TRUE(F.Item("N4")->isEnabled());
  F.Item("N4")->trigger();
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find(Target.string()), std::string::npos) << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].DlgType, mtError);
  EXPECT_FALSE(fs::exists(Target.parent_path()));
}

TEST_F(MainWindowTest, RunFromTheInspectorWithTheProcessTable) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "P");
  TSimulationForm F({});
  RememberedProcessChecks[0] = true;
  ASSERT_NO_FATAL_FAILURE(OpenForRun(F, A, 1));
  ASSERT_NE(IntegrationForm, nullptr);
  EXPECT_FALSE(F.Item("miOpenObject")->isEnabled());

  // The pause button of the table clicked at 0.3 s opens the pause window:
  // Continue; the end-of-run pause: Interrupt. The box of the real time
  // clicked at 0.5 s shows it from then on. (Clicks of the mouse.)
  const auto Press = [](QWidget* B) {
    QTest::mouseClick(
        B, Qt::LeftButton, {},
        qobject_cast<QCheckBox*>(B) ? QPoint(6, B->height() / 2) : B->rect().center());
  };
  std::vector<double> PausedAt;
  TRunObserver O;
  O.Output = [&](double t) {
    if (t >= 0.3 && t < 0.31 && ProcessInfoTable) Press(ProcessInfoTable->btnPause);
    if (t >= 0.5 && t < 0.51 && ProcessInfoTable) Press(ProcessInfoTable->CheckBoxes[1]);
  };
  const int32_t Id = AddRunObserver(O);
  QTimer Timer;
  QObject::connect(&Timer, &QTimer::timeout, [&] {
    if (PauseForm && PauseForm->isVisible()) {
      PausedAt.push_back(RunState.t);
      Press(PausedAt.size() == 1 ? PauseForm->btnContinue : PauseForm->btnInterrupt);
    }
  });
  Timer.start(0);
  QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
  Pump();
  Timer.stop();
  RemoveRunObserver(Id);
  EXPECT_EQ(F.LastRunCode, 0);
  ASSERT_EQ(PausedAt.size(), 2u);
  EXPECT_NEAR(PausedAt[0], 0.3, 0.02);
  ASSERT_NE(ProcessInfoTable, nullptr);
  EXPECT_EQ(ProcessInfoTable->Gauge->value(), 100);
  EXPECT_NEAR(ProcessInfoTable->Labels[0]->text().toDouble(), 1.0, 0.011);
  EXPECT_TRUE(ProcessInfoTable->CheckBoxes[1]->isChecked());
  EXPECT_NE(ProcessInfoTable->Labels[1]->text().toStdString(), "-");
  EXPECT_GT(ProcessInfoTable->Labels[1]->text().toDouble(), 0);
  EXPECT_EQ(ProcessInfoTable->Labels[2]->text().toStdString(), "-");
  // The inspector is back; the file menu too.
  ASSERT_NE(IntegrationForm, nullptr);
  EXPECT_TRUE(F.miFile->isEnabled());

  // The force test posts 6 back to the inspector.
  int Sixes = 0;
  struct TFilter : QObject {
    int* Count;
    explicit TFilter(int* C) : Count(C) {}
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == TRunRequestEvent::EventType() &&
          static_cast<TRunRequestEvent*>(E)->WParam == RunRequest::TestValues)
        ++*Count;
      return false;
    }
  } Filter(&Sixes);
  IntegrationForm->installEventFilter(&Filter);
  QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::ForceTest));
  Pump();
  EXPECT_EQ(Sixes, 1);
  IntegrationForm->removeEventFilter(&Filter);

  // Another WParam changes nothing.
  std::map<std::string, bool> Before;
  for (const auto& [Name, X] : F.Items) Before[Name] = X->isEnabled();
  QCoreApplication::postEvent(&F, new TRunRequestEvent(7));
  Pump();
  for (const auto& [Name, X] : F.Items) EXPECT_EQ(X->isEnabled(), Before[Name]) << Name;
  ASSERT_NE(IntegrationForm, nullptr);

  // Leaving the inspector gives the commands back.
  QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::CloseForm));
  Pump();
  EXPECT_EQ(IntegrationForm, nullptr);
  EXPECT_TRUE(F.Item("miOpenObject")->isEnabled());
  EXPECT_TRUE(F.Item("miClose")->isEnabled());
}

// Closing the main window while a run steps is refused with text 879 and
// leaves the window up: the run is asked to pause (its pause window comes at
// once). Once the run is over the window closes and takes the model. (A
// close while the run waits in its pause window ends the run as
// "Прервать" does and closes: the program's window tests.)
TEST_F(MainWindowTest, ClosingDuringARunIsRefusedAndPausesTheRun) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "C");
  struct TCase {
    const char* Name;
    bool AtEnd;
  };
  for (const TCase C : {TCase{"stepping", false}}) {
    SCOPED_TRACE(C.Name);
    TSimulationForm F({});
    F.show();
    ASSERT_NO_FATAL_FAILURE(OpenForRun(F, A, 1));
    TakeSilentMessages();
    std::vector<double> PausedAt;
    std::vector<bool> Closed;
    TRunObserver O;
    O.Output = [&](double t) {
      if (!C.AtEnd && t > 0.295 && Closed.empty()) Closed.push_back(F.close());
    };
    const int32_t Id = AddRunObserver(O);
    QTimer Timer;
    QObject::connect(&Timer, &QTimer::timeout, [&] {
      if (PauseForm == nullptr || !PauseForm->isVisible()) return;
      PausedAt.push_back(RunState.t);
      if (C.AtEnd) Closed.push_back(F.close());
      PauseForm->btnInterrupt->click();
    });
    Timer.start(0);
    QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
    Pump();
    Timer.stop();
    RemoveRunObserver(Id);
    EXPECT_EQ(Closed, std::vector<bool>{false});
    EXPECT_TRUE(Shows(TakeSilentMessages(), LoadString(879)));
    EXPECT_TRUE(F.isVisible());
    ASSERT_EQ(PausedAt.size(), 1u);
    if (!C.AtEnd) {
      EXPECT_NEAR(PausedAt[0], 0.3, 0.02);
    }
    EXPECT_FALSE(RunState.Pause);
    ASSERT_TRUE(MainObject.IsOpen());
    // The run is over: the window closes, the model with it.
    EXPECT_TRUE(F.close());
    EXPECT_FALSE(MainObject.IsOpen());
    Pump();
  }
}

// A run from the inspector keeps the windows alive without a full pass of
// the event loop after every step: a pass (here counted by a zero-interval
// timer) comes at most every 10 ms of the run's time on the clock. Posted
// events still run after every step (a server's stop, tested below). The
// process table's gauge, which draws itself at once on every new
// percentage, takes a new one at most every 50 ms and ends at 100.
TEST_F(MainWindowTest, ARunPassesTheEventLoopEveryFewMilliseconds) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "E");
  TSimulationForm F({});
  F.show();
  ASSERT_NO_FATAL_FAILURE(OpenForRun(F, A, 20));
  ASSERT_NE(IntegrationForm, nullptr);
  using TClock = std::chrono::steady_clock;
  TClock::time_point First, Last;
  int Points = 0;
  TRunObserver O;
  O.Output = [&](double) { (Points++ == 0 ? First : Last) = TClock::now(); };
  const int32_t Id = AddRunObserver(O);
  // The passes on the clock; the end-of-run pause window is left at once.
  std::vector<TClock::time_point> Passes;
  QTimer Timer;
  QObject::connect(&Timer, &QTimer::timeout, [&] {
    Passes.push_back(TClock::now());
    if (PauseForm != nullptr && PauseForm->isVisible()) PauseForm->btnInterrupt->click();
  });
  Timer.start(0);
  struct TGaugePaints : QObject {
    std::vector<TClock::time_point> At;
    bool eventFilter(QObject* W, QEvent* E) override {
      if (E->type() == QEvent::Paint && qobject_cast<QProgressBar*>(W) != nullptr)
        At.push_back(TClock::now());
      return false;
    }
  } Paints;
  qApp->installEventFilter(&Paints);
  QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
  Pump();
  qApp->removeEventFilter(&Paints);
  Timer.stop();
  RemoveRunObserver(Id);
  EXPECT_EQ(F.LastRunCode, 0);
  ASSERT_GE(Points, 2000);
  // The passes and the gauge's paints between the first and the last
  // output point.
  const auto Within = [&](const std::vector<TClock::time_point>& At) {
    return std::count_if(At.begin(), At.end(),
                         [&](TClock::time_point p) { return p >= First && p <= Last; });
  };
  const double Ms = std::chrono::duration<double, std::milli>(Last - First).count();
  const auto Stepping = Within(Passes);
  EXPECT_LE(Stepping, 1 + Ms / 10) << Points << " output points in " << Ms << " ms";
  EXPECT_GE(Stepping, Ms >= 30 ? 1 : 0) << Ms << " ms";
  // Besides its own draws, the gauge is painted with its window in a pass.
  EXPECT_LE(Within(Paints.At), 2 + Ms / 50 + double(Stepping))
      << Points << " output points in " << Ms << " ms";
  ASSERT_NE(ProcessInfoTable, nullptr);
  EXPECT_EQ(ProcessInfoTable->Gauge->value(), 100);
  QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::CloseForm));
  Pump();
}

// The commands of the main window that the shell provides itself, each
// triggered through its real action on an open model: each must be enabled
// and show its effect (a window listed, a file written, the inspector up,
// the model closed).
TEST_F(MainWindowTest, EveryShellCommandTakesEffectOnAnOpenModel) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "T");
  TSimulationForm F({});
  F.show();
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = (A / "saved.icf").string();
    return true;
  });
  const auto Listed = [&F] { return F.Module->WindowList.size(); };
  struct TRow {
    const char* Name;
    std::function<bool(size_t ListedBefore)> Effect;
  };
  const TRow Rows[] = {
      {"miObject", [&](size_t N) { return Listed() == N + 1; }},
      {"tbtnGraphWindow", [&](size_t N) { return Listed() == N + 1; }},
      {"miCalculator", [&](size_t N) { return Listed() == N + 1; }},
      {"tbtnOrientation", [&](size_t N) { return Listed() == N + 1; }},
      {"N4", [&](size_t) { return fs::exists(A / "saved.icf"); }},
      {"N5",
       [&](size_t) {
         return fs::exists(A / "saved.par") && fs::exists(A / "saved.xv") &&
                F.miReadConfiguration->actions().size() == 2;
       }},
      {"miSymulation", [&](size_t) { return IntegrationForm != nullptr; }},
      {"miClose",
       [&](size_t) {
         return !MainObject.IsOpen() && F.windowTitle().toStdString() == LoadString(424);
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    QAction* Act = F.Item(R.Name);
    ASSERT_NE(Act, nullptr);
    if (std::string(R.Name) == "miClose") {
      // The inspector's exit gives the file commands back first.
      QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::CloseForm));
      Pump();
    }
    EXPECT_TRUE(Act->isEnabled());
    const size_t Before = Listed();
    Act->trigger();
    Pump();
    EXPECT_TRUE(R.Effect(Before));
  }
}

TEST_F(MainWindowTest, ServerMessagesAndTheStopOfABatchRun) {
  const fs::path A = Copy(GeneratedExample("pendulum"), "S");
  TSimulationForm F({});
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  std::vector<std::pair<int32_t, std::string>> Heard;
  SimulationCommandHooks.ServerMessage = [&](int32_t W, const std::string& L) {
    Heard.push_back({W, L});
  };
  QCoreApplication::postEvent(&F, new TServerEvent(TServerEvent::MessageType(), 0x10002, "e7"));
  Pump();
  EXPECT_EQ(Heard, (std::vector<std::pair<int32_t, std::string>>{{0x10002, "e7"}}));

  // WM_USER + 2 during a batch run ends it after the current step.
  BatchMode = 1;
  IntegrationSettings.EndTime = 2;
  IntegrationSettings.OutputStep = 0.01;
  double Last = 0;
  TRunObserver O;
  O.Output = [&](double t) {
    Last = t;
    if (t >= 0.2 && t < 0.21)
      QCoreApplication::postEvent(&F, new TServerEvent(TServerEvent::StopType(), 0, ""));
  };
  const int32_t Id = AddRunObserver(O);
  const int32_t Code = RunOpenModel(RunModeFull);
  RemoveRunObserver(Id);
  EXPECT_EQ(Code, 0);
  EXPECT_GE(Last, 0.2);
  EXPECT_LT(Last, 0.25);
  // The next run starts afresh and runs to its end.
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  EXPECT_EQ(ServerStopRequested, false);
}

}  // namespace

namespace {

// The body-information command of the main window (a pick in an animation
// window) hands the installation's library bin/Sarvik.so the fixed record
// of the picked body through its entry "SetInfo"; without the library it
// says which library is missing.
TEST_F(MainWindowTest, BodyDetailsOfThePendulumBob) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  TVXSimpleObject* M = MainObject.Model();
  auto* Bob = dynamic_cast<TBasicElement*>(M->ElementByIndex(0, ElementKind::Bodies, false));
  ASSERT_NE(Bob, nullptr);
  TInfoBody Info;
  std::string Name;
  ASSERT_TRUE(BuildInfoBody(Bob, Info, Name));
  EXPECT_EQ(Name, "bob");
  EXPECT_EQ(Info.Mass, 2);
  EXPECT_FALSE(BuildInfoBody(nullptr, Info, Name));

  // The fixture's installation folder.
  const fs::path Root = InstallRoot;
  const fs::path Out = Dir / "record.bin";
  setenv("VX_SARVIK_OUT", Out.c_str(), 1);
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  // The information library is not installed.
  F.ShowBodyDetails(Bob);
  EXPECT_TRUE(Shows(TakeSilentMessages(),
                    FormatText(LoadString(71), {(Root / "bin" / "Sarvik.so").string()})));
  EXPECT_FALSE(fs::exists(Out));
  // Installed: it receives the record of 312 bytes and the name it points to.
  fs::copy_file(VX_TEST_SARVIK, Root / "bin" / "Sarvik.so");
  F.ShowBodyDetails(Bob);
  EXPECT_TRUE(TakeSilentMessages().empty());
  unsetenv("VX_SARVIK_OUT");
  std::ifstream In(Out, std::ios::binary);
  const std::string B((std::istreambuf_iterator<char>(In)), {});
  ASSERT_EQ(B.size(), sizeof(TInfoBody) + 3);
  EXPECT_EQ(B.substr(sizeof(TInfoBody)), "bob");
  TInfoBody Got;
  std::memcpy(&Got, B.data(), sizeof Got);
  EXPECT_EQ(Got.Info.ClassRef, 0u);
  EXPECT_EQ(Got.Mass, 2);
  EXPECT_EQ(Got.Inertia[0], 0.008);
  EXPECT_EQ(Got.Inertia[4], 0.008);
  // Half a radian about y on a rod of 1 below the hinge: x = -sin 0.5,
  // z = -cos 0.5 (or the mirror, by the sense of the joint's axis).
  EXPECT_NEAR(std::fabs(Got.Position[0]), std::sin(0.5), 1e-9);
  EXPECT_NEAR(std::fabs(Got.Position[2]), std::cos(0.5), 1e-9);
  for (double a : Got.Acceleration) EXPECT_EQ(a, 0);  // model time 0
}

// The main window with the example pendulum and the process table of a
// run, for the pictures of scripts/screens.sh.
TEST_F(MainWindowTest, MainWindowWithModelAndProcessTableForTheScreenshots) {
  const fs::path A = ExamplePendulum("pendulum");
  TSimulationForm F({});
  F.resize(1024, 700);
  F.show();
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  IntegrationSettings.EndTime = 2;
  IntegrationSettings.OutputStep = 0.01;
  RememberedProcessChecks.fill(true);
  SetSilentMessageBoxes(true);  // no end-of-run pause window
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  ASSERT_NE(ProcessInfoTable, nullptr);
  F.miSymulationClick();
  ASSERT_NE(IntegrationForm, nullptr);
  Pump();
  // The process table and the inspector are listed.
  EXPECT_EQ(F.cbWindowList->count(), 2);
  EXPECT_EQ(ProcessInfoTable->Gauge->value(), 100);
  for (QLabel* L : ProcessInfoTable->Labels) EXPECT_NE(L->text().toStdString(), "-");
  const QImage Main = F.grab().toImage();
  const QImage Inspector = IntegrationForm->grab().toImage();
  EXPECT_GT(Main.width(), 500);
  if (const char* Out = std::getenv("VX_SCREENS_DIR")) {
    fs::create_directories(Out);
    SaveScreen(Main, "vxsimul_run.png", &F);
    SaveScreen(Inspector, "vxsimul_inspector.png", IntegrationForm);
    // The identifier page with the pendulum's identifiers in its grid.
    IntegrationForm->pcIntegrator->setCurrentWidget(IntegrationForm->tsIdentifiers);
    Pump();
    SaveScreen(*IntegrationForm, "vxsimul_inspector_identifiers.png");
  }
}

// The expression calculator of the main window's command, for the pictures
// of scripts/screens.sh.
TEST_F(MainWindowTest, CalculatorWindowsRenderForTheScreenshots) {
  TSimulationForm F({});
  F.show();
  auto* Calc = static_cast<TIdentifierForm*>(F.CalculatorCommand());
  ASSERT_NE(Calc, nullptr);
  SaveScreen(*Calc, "vxsimul_calculator.png");
  delete Calc;
}

// With the shipped language table the main window, its menus, the inspector,
// the process table after a run and the options dialog (every page) show no
// English caption: only names, units and file names stay Latin.
TEST_F(MainWindowTest, TheMainWindowTheInspectorAndTheProcessTableSpeakRussian) {
  const fs::path A = ExamplePendulum("pendulum");
  TSimulationForm F({});
  F.resize(1024, 700);
  F.show();
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  IntegrationSettings.EndTime = 0.5;
  IntegrationSettings.OutputStep = 0.01;
  SetSilentMessageBoxes(true);
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  ASSERT_NE(ProcessInfoTable, nullptr);
  F.miSymulationClick();
  ASSERT_NE(IntegrationForm, nullptr);
  Pump();
  // Names: the model's, keys, file formats and integration methods.
  const std::set<std::string> Names = {"pendulum", "phi", "bob",  "Base0", "Esc", "Ctrl", "Alt",
                                       "Shift",    "F9",  "Gear", "XVA",   "xv",  "Excel"};
  TIntOptions Options(&F);
  Options.ShowOptions();
  for (const QWidget* W :
       {static_cast<QWidget*>(&F), static_cast<QWidget*>(IntegrationForm),
        static_cast<QWidget*>(ProcessInfoTable), static_cast<QWidget*>(&Options)}) {
    const auto English = CaptionLanguage::EnglishCaptions(W, Names);
    EXPECT_TRUE(English.empty()) << W->metaObject()->className() << ":\n"
                                 << ::testing::PrintToString(English);
  }
}

}  // namespace

namespace {

// The animation window of the main window's command: captioned with the
// model, listed in the window list under that caption, and looking across
// the plane in which the pendulum swings, so that the bob half a radian out
// is drawn beside the hinge rather than in front of it.
TEST_F(MainWindowTest, TheAnimationCommandOpensACaptionedWindowAcrossTheSwing) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  F.resize(1024, 700);
  F.show();
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  const std::string Model = MainObject.Model()->GetName();
  ASSERT_FALSE(Model.empty());
  F.Item("miObject")->trigger();
  Pump();
  ASSERT_EQ(IntAnimationWindows().size(), 1u);
  TIntAnimationWindow* W = IntAnimationWindows()[0];
  const QString Caption = QString::fromUtf8("Анимационное окно - ") + QString::fromStdString(Model);
  EXPECT_EQ(W->windowTitle(), Caption);
  ASSERT_NE(qobject_cast<QMdiSubWindow*>(W->parentWidget()), nullptr);
  EXPECT_EQ(W->parentWidget()->windowTitle(), Caption);
  EXPECT_NE(F.cbWindowList->findText(Caption), -1);
  // The window hosts its own drawing surface and shows the scene's
  // background colour around it; its joints are placed through the model
  // library.
  EXPECT_EQ(W->OwnerForm, W);
  EXPECT_EQ(W->palette().color(QPalette::Window), QColor(0xF5, 0xEB, 0xEF));
  EXPECT_TRUE(JointPlacingHook != nullptr);
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  // The bob alone: no grid, no axes.
  W->ShowAxes = false;
  W->GridPlane = 0;
  auto BobColumn = [&] {
    const QImage I = W->Grab();
    const QRgb Back = qRgb(0xF5, 0xEB, 0xEF);
    double X = 0;
    int N = 0;
    for (int y = 0; y < I.height(); ++y)
      for (int x = 0; x < I.width(); ++x)
        if ((I.pixel(x, y) | 0xFF000000u) != Back) {
          X += x;
          ++N;
        }
    EXPECT_GT(N, 20);
    return N ? X / N - I.width() / 2.0 : 0.0;
  };
  // Seen across: the bob's offset from the hinge's column is l sin 0.5 of
  // its depth below the hinge, l cos 0.5.
  const double Across = BobColumn();
  EXPECT_GT(std::fabs(Across), 15);
  // The front view looks along the swing: the bob is in the hinge's column.
  W->CameraView(1);
  EXPECT_LT(std::fabs(BobColumn()), 3);
}

// "Создание профилей..." (and its item in the profiles menu) opens the
// profile window of wheels and rails as a child of the main window, listed
// among its windows until it closes.
TEST_F(MainWindowTest, TheProfileCommandOpensTheProfileWindow) {
  InstallProfileCommand();
  TSimulationForm F({});
  F.show();
  // The profiles menu's item is enabled now that the command is installed;
  // the tools item follows the railway model and runs the same command.
  EXPECT_TRUE(F.Item("miCreatePrf")->isEnabled());
  for (const char* Name : {"miCreateProfile", "miCreatePrf"}) {
    SCOPED_TRACE(Name);
    const int Before = F.cbWindowList->count();
    F.Item(Name)->trigger();
    Pump();
    auto* P = dynamic_cast<TPlotProfileForm*>(
        F.MdiArea->activeSubWindow() ? F.MdiArea->activeSubWindow()->widget() : nullptr);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->windowTitle().toStdString(), LoadString(10013));
    ASSERT_EQ(F.cbWindowList->count(), Before + 1);
    EXPECT_EQ(F.cbWindowList->itemText(Before), P->windowTitle());
    F.MdiArea->activeSubWindow()->close();
    Pump();
    EXPECT_EQ(F.cbWindowList->count(), Before);
  }
}

TEST_F(MainWindowTest, AnimationWindowsTakeTheBodyPickWhileTheModelRests) {
  TSimulationForm F({});
  EXPECT_EQ(F.NewAnimationWindow(true), nullptr);  // no model
  const fs::path A = ExamplePendulum("A");
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  std::unique_ptr<TIntAnimationWindow> W(F.NewAnimationWindow(true));
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->SceneSource, MainObject.Model());
  EXPECT_TRUE(bool(W->OnElementPick));  // model time 0
  // A graph window of the main window with a point of a run on its curve:
  // connecting for a run that starts anew empties it.
  auto* G = dynamic_cast<TVXVarGraphs*>(F.NewGraphWindow());
  ASSERT_NE(G, nullptr);
  auto* V = new TCustomGraphVar;
  F.Module->AttachVariableHandlers(V);
  auto* Info = new TVariableInfo;
  Info->Kind = vkCoordinate;
  V->SetInfo(Info);
  G->AddVariable(V, false);
  V->Curve->AddPoint(0.5f, 1.0f);
  F.ConnectAnimationWindows(false, false);
  EXPECT_FALSE(bool(W->OnElementPick));
  F.ConnectAnimationWindows(true, false);
  EXPECT_TRUE(bool(W->OnElementPick));
  EXPECT_EQ(V->Curve->Count(), 1);
  F.ConnectAnimationWindows(true, true);
  EXPECT_EQ(V->Curve->Count(), 0);
  // The pick handler shows the body's details (here: no library).
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  W->OnElementPick(dynamic_cast<TBasicElement*>(
      MainObject.Model()->ElementByIndex(0, ElementKind::Bodies, false)));
  EXPECT_TRUE(
      Shows(TakeSilentMessages(), FormatText(LoadString(71), {BodyInfoLibrary().string()})));
}

}  // namespace

namespace {

TEST_F(MainWindowTest, ProjectListsOpenOrDropTheirEntries) {
  std::vector<std::string> Opened;
  bool Throw = false;
  auto Open = [&](const std::string& F) {
    if (Throw) throw std::runtime_error("broken");
    Opened.push_back(F);
  };
  auto& H = SimulationCommandHooks;
  H.MvcReopen = H.MvcReopenResults = H.OptReopen = H.PreAnalysisReopen = Open;
  auto Project = [&](const std::string& Name, const char* Marker) {
    const fs::path F = Dir / "Projects" / Name;
    fs::create_directories(F);
    if (Marker) std::ofstream(F / Marker) << "x";
    return F.string();
  };
  TSimulationForm F({});
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  struct TCase {
    int32_t Kind;
    const char* Marker;  // null: the folder lacks the project file
    bool Throws;
    int32_t Answer;
    int32_t Text;  // 0: opened, no message
    bool Kept;
  };
  const TCase Cases[] = {
      {0, "multi.mvc", false, mrYes, 0, true},     {0, nullptr, false, mrNo, 20060, true},
      {0, nullptr, false, mrYes, 20060, false},    {1, "multi.mvc", true, mrNo, 20060, true},
      {1, nullptr, false, mrYes, 20059, false},    {2, "optimum.opt", true, mrYes, 20305, true},
      {2, nullptr, false, mrYes, 20306, false},    {3, "prelim.opt", false, mrYes, 0, true},
      {3, "prelim.opt", true, mrYes, 20339, false}};
  TRecentList* Lists[] = {&F.MRUManagerMvc, &F.MRUManagerMvcResults, &F.MRUManagerOpt,
                          &F.MRUManagerPreOpt};
  int n = 0;
  for (const TCase& C : Cases) {
    const std::string Folder = Project('p' + std::to_string(n++), C.Marker);
    Lists[C.Kind]->Add(Folder + "/");
    Throw = C.Throws;
    Opened.clear();
    SetSilentAnswer(C.Answer);
    F.ReopenProject(C.Kind, Folder + "/");
    const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
    const std::string Where = std::to_string(C.Kind) + " " + Folder;
    if (C.Text == 0) {
      EXPECT_TRUE(Boxes.empty()) << Where;
      EXPECT_EQ(Opened, std::vector<std::string>{Folder}) << Where;
    } else {
      ASSERT_EQ(Boxes.size(), 1u) << Where;
      EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(C.Text), {Folder})) << Where;
    }
    EXPECT_EQ(Lists[C.Kind]->Contains(Folder + "/"), C.Kept) << Where;
  }
  SetSilentAnswer(mrNo);
}

}  // namespace

namespace {

// The main window's recent lists are in the registry as soon as they
// change, not only when the window closes: a program that ended without
// closing keeps them. Each list, read back by a list of its own while the
// window is still open.
TEST_F(MainWindowTest, TheRecentListsAreWrittenWhenTheyChange) {
  TSimulationForm F({});
  TRecentList* Lists[] = {&F.MRUManager, &F.MRUManagerMvc, &F.MRUManagerMvcResults,
                          &F.MRUManagerOpt, &F.MRUManagerPreOpt};
  int n = 0;
  for (TRecentList* L : Lists) {
    SCOPED_TRACE(L->Section);
    const fs::path A = Dir / "Recent" / ("a" + std::to_string(n)),
                   B = Dir / "Recent" / ("b" + std::to_string(n++));
    fs::create_directories(A);
    fs::create_directories(B);
    L->Add(A.string());
    L->Add(B.string());
    TRecentList Stored(L->Section);
    Stored.Load(SimulatorProductKey);
    EXPECT_EQ(Stored.Items(), (std::vector<std::string>{B.string(), A.string()}));
    L->Remove(B.string());
    Stored.Load(SimulatorProductKey);
    EXPECT_EQ(Stored.Items(), std::vector<std::string>{A.string()});
  }
}

TEST_F(MainWindowTest, IdentifierMacrosCalculatorAndResultConversion) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  // The macros: the model's plain-number identifiers offered; a cancelled
  // form changes nothing, OK replaces the macros and writes them.
  std::vector<std::string> Offered;
  F.IdentifierMacrosCommand([&](TIdentMacrosForm& Form) {
    for (const TNamedIdentifier& N : Form.AllIdentifiers) Offered.push_back(N.Name);
    return false;
  });
  EXPECT_EQ(Offered, (std::vector<std::string>{"l", "m"}));
  EXPECT_FALSE(fs::exists(A / "macros"));
  F.IdentifierMacrosCommand(AddLengthsMacro);
  ASSERT_TRUE(fs::exists(A / "macros"));
  ASSERT_GE(F.Module->IdentifierMacros.Count(), 1);
  const int32_t Index = F.Module->IdentifierMacros.Count() - 1;
  // Opened again, the model brings its macros; a row applies at once with
  // Ask and one target.
  F.miCloseClick();
  F.Module->IdentifierMacros.Clear();
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  ASSERT_EQ(F.Module->IdentifierMacros.Count(), Index + 1);
  DmSimulationHooks.CheckList = [](const std::string&, const std::vector<std::string>&,
                                   std::vector<bool>&) { return true; };
  F.Module->ApplyMacroRow(1, Index, true, 1);
  EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("l")->GetValue(), 2);

  // The expression calculator: a window of its own, listed while it lives.
  QWidget* Calc = F.CalculatorCommand();
  ASSERT_NE(Calc, nullptr);
  EXPECT_EQ(F.Module->WindowList.back(), Calc);
  EXPECT_EQ(static_cast<TIdentifierForm*>(Calc)->Mode, 2);
  delete Calc;
  EXPECT_TRUE(F.Module->WindowList.empty());

  // The result conversion: a file without its list stays, a damaged list
  // is reported and the others go on.
  std::ofstream(A / "nolist.igr") << "rows";
  std::ofstream(A / "bad.tgr") << "var\nwith page;\nwith nonsense;\nwith end;\n";
  std::ofstream(A / "bad.igr") << "rows";
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  F.IgrConversionCommand();
  // The damaged list's line error, and the word that it was read in part.
  const auto Said = TakeSilentMessages();
  EXPECT_GE(Said.size(), 1u);
  EXPECT_LE(Said.size(), 2u);
  EXPECT_TRUE(fs::exists(A / "nolist.igr"));
  EXPECT_TRUE(fs::exists(A / "bad.igr"));
}

}  // namespace

namespace {

TEST_F(MainWindowTest, TheSharedFormsServeTheModuleAndTheWindowList) {
  InstallCommonWindows();
  TSimulationForm F({});
  // The check list: the given ticks shown, the user's taken.
  std::vector<bool> Shown;
  QTimer::singleShot(0, [&] {
    auto* Form = qobject_cast<TListForm*>(QApplication::activeModalWidget());
    ASSERT_NE(Form, nullptr);
    for (int i = 0; i < Form->CheckListBox1->count(); ++i)
      Shown.push_back(Form->CheckListBox1->item(i)->checkState() == Qt::Checked);
    Form->SetChecked(0, false);
    Form->SetChecked(2, true);
    Form->btnAccept->click();
  });
  std::vector<bool> Checked{true, true, false};
  ASSERT_TRUE(DmSimulationHooks.CheckList("c", {"a", "b", "c"}, Checked));
  EXPECT_EQ(Shown, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Checked, (std::vector<bool>{false, true, true}));

  // The window list shows the registered windows and follows them.
  QWidget A, B;
  A.setWindowTitle("one");
  B.setWindowTitle("two");
  F.Module->RegisterWindow(&A);
  ASSERT_TRUE(F.Item("miWindowList")->isEnabled());
  F.Item("miWindowList")->trigger();
  ASSERT_NE(WindowListForm, nullptr);
  TWindowListForm* L = WindowListForm;
  EXPECT_EQ(L->ListView->topLevelItemCount(), 1);
  F.Module->RegisterWindow(&B);
  EXPECT_EQ(L->ListView->topLevelItemCount(), 2);
  F.Item("miWindowList")->trigger();  // the same form again
  EXPECT_EQ(WindowListForm, L);
  F.Module->UnregisterWindow(&A);
  EXPECT_EQ(L->ListView->topLevelItemCount(), 1);
  delete L;
  EXPECT_EQ(WindowListForm, nullptr);
  F.Module->UnregisterWindow(&B);

  // The open command through the object-open form: a folder with the
  // model library is taken.
  const fs::path M = Copy(GeneratedExample("pendulum"), "M");
  SimulatorOptions().LastObjectPathes = (Dir / "Models").string();
  QTimer Answer;
  QObject::connect(&Answer, &QTimer::timeout, [&] {
    auto* O = qobject_cast<TOpenForm*>(QApplication::activeModalWidget());
    if (O == nullptr || O->Scanning()) return;
    EXPECT_EQ(O->FileMask.toStdString(), "VxTask.so");
    O->ceProjectPath->setText(QString::fromStdString(M.string()));
    O->btnOK->click();
  });
  Answer.start(10);
  F.Item("miOpenObject")->trigger();
  Answer.stop();
  EXPECT_EQ(F.ModelFolder(), M.string());
  EXPECT_EQ(SimulatorOptions().LastObjectPathes, (Dir / "Models").string());
}

}  // namespace

namespace {

TEST_F(MainWindowTest, GraphWindowsWithTheProgramSettings) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  SimulatorOptions().gwAxesWidth = 3;
  SimulatorOptions().gwFontSize = 9;
  SimulatorOptions().DropDownGraph = false;
  ASSERT_TRUE(F.Item("miGraphic")->isEnabled());
  F.Item("miGraphic")->trigger();
  ASSERT_EQ(RegisteredGraphWindows().size(), 1u);
  TVXVarGraphs* W = RegisteredGraphWindows().front();
  EXPECT_EQ(W->AxesWidth, 3);
  EXPECT_EQ(W->FontSize, 9);
  EXPECT_TRUE(W->ToolsPinned);
  EXPECT_EQ(F.Module->WindowList, std::vector<QWidget*>{W});
  EXPECT_EQ(F.cbWindowList->count(), 1);
  delete W;
  EXPECT_TRUE(RegisteredGraphWindows().empty());
  EXPECT_TRUE(F.Module->WindowList.empty());
  EXPECT_EQ(F.cbWindowList->count(), 0);
}

// Graph and animation windows opened one after another in a small main
// window lie wholly inside its visible area.
TEST_F(MainWindowTest, NewChildWindowsOpenInsideTheMainWindowsArea) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  F.resize(800, 520);
  F.show();
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  Pump();
  const QRect Area = F.MdiArea->viewport()->rect();
  ASSERT_GT(Area.height(), 100);
  for (int k = 0; k < 6; ++k) {
    F.Item(k % 3 == 2 ? "miObject" : "miGraphic")->trigger();
    Pump();
  }
  const QList<QMdiSubWindow*> Subs = F.MdiArea->subWindowList();
  ASSERT_EQ(Subs.size(), 6);
  for (QMdiSubWindow* S : Subs)
    EXPECT_TRUE(Area.contains(S->geometry()))
        << S->widget()->windowTitle().toStdString() << " " << S->geometry().x() << ","
        << S->geometry().y() << " " << S->geometry().width() << "x" << S->geometry().height()
        << " in " << Area.width() << "x" << Area.height();
}

}  // namespace

namespace {

// The inspector's identifier page: the pendulum's identifiers in the docked
// grid, an edited value reaching the model and its parameter array, a
// control-panel change shown in the grid, and no page for a model without
// identifiers.
// The inspector's identifier panel, dragged by its tool strip out of the
// main window, floats in a window of its own; dragged back onto its page,
// it docks there again.
TEST_F(MainWindowTest, TheIdentifierPanelFloatsAndDocksBackByItsToolStrip) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, A));
  IntegrationForm->pcIntegrator->setCurrentWidget(IntegrationForm->tsIdentifiers);
  Pump();
  TIdentifierForm* I = InspectorIdentifierForm();
  ASSERT_NE(I, nullptr);
  QWidget* Page = IntegrationForm->PanelForIdentifiers;
  ASSERT_EQ(I->ParentPanel->parentWidget(), Page);
  // In the inspector's page the tool strip is hidden; the panel's grip is
  // what a user can take.
  F.show();
  Pump();
  EXPECT_FALSE(I->Panel1->isVisible());
  QWidget* Handle = I->DockGrip;
  ASSERT_TRUE(Handle->isVisible());
  ASSERT_GT(Handle->width(), 100);
  const QPoint Grip(Handle->width() / 2, Handle->height() / 2);
  ASSERT_EQ(Handle->childAt(Grip), nullptr);
  // A short drag inside the window changes nothing.
  QTest::mousePress(Handle, Qt::LeftButton, {}, Grip);
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, Grip + QPoint(-3, 2));
  EXPECT_EQ(I->ParentPanel->parentWidget(), Page);
  // Out of the main window: a window of its own where released.
  const QPoint Out = F.frameGeometry().bottomRight() + QPoint(80, 60);
  QTest::mousePress(Handle, Qt::LeftButton, {}, Grip);
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, Handle->mapFromGlobal(Out));
  Pump();
  ASSERT_NE(I->FloatingWindow, nullptr);
  EXPECT_TRUE(I->FloatingWindow->isFloating());
  EXPECT_TRUE(I->FloatingWindow->isVisible());
  EXPECT_EQ(I->ParentPanel->parentWidget(), I->FloatingWindow);
  EXPECT_TRUE(Handle->isVisible());
  // Back onto its page: docked there again.
  const QPoint Home = Page->mapToGlobal(Page->rect().center());
  QTest::mousePress(Handle, Qt::LeftButton, {}, Grip);
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, Handle->mapFromGlobal(Home));
  Pump();
  EXPECT_EQ(I->ParentPanel->parentWidget(), Page);
  EXPECT_FALSE(I->FloatingWindow->isVisible());
}

// The inspector's identifier page by the user's clicks and keys: a value
// typed into a number's value cell reaches the identifier and the run's
// parameters when the cell is left; letters other than the exponent's e are
// not typed there; a text that is no number is refused with text 411 and
// the cell cannot be left.
TEST_F(MainWindowTest, TheInspectorIdentifierPageTakesTypedValuesByKeys) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  F.show();
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, A));
  IntegrationForm->pcIntegrator->setCurrentWidget(IntegrationForm->tsIdentifiers);
  Pump();
  TIdentifierForm* I = InspectorIdentifierForm();
  ASSERT_NE(I, nullptr);
  TIdentGrid* G = I->StringGrid;
  auto Click = [G](int Row, int Col) {
    QTest::mouseClick(G->viewport(), Qt::LeftButton, {},
                      G->visualRect(G->model()->index(Row, Col)).center());
  };
  // The keys go to the open cell editor once one is open.
  auto Editor = [G]() -> QWidget* {
    for (QLineEdit* E : G->viewport()->findChildren<QLineEdit*>())
      if (E->isVisible()) return E;
    return nullptr;
  };
  auto Type = [&](const char* Text) {
    for (const char* C = Text; *C != 0; ++C)
      QTest::keyClick(G->Editing() && Editor() != nullptr ? Editor() : G, *C);
  };
  // Enter closes the editor once the events have run.
  auto Enter = [&] {
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClick(Editor(), Qt::Key_Return);
    Pump();
  };
  TIdentifierList& L = *MainObject.Model()->Identifiers;
  Click(1, 1);
  Type("2x.5");
  ASSERT_TRUE(G->Editing());
  Enter();
  QTest::keyClick(G, Qt::Key_Down);
  EXPECT_EQ(G->currentRow(), 2);
  EXPECT_EQ(L.FindByName("l")->GetValue(), 2.5);
  EXPECT_EQ(MainObject.Parameters[0][0], 2.5);

  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  Click(2, 1);
  Type("1e");
  Enter();
  QTest::keyClick(G, Qt::Key_Up);
  EXPECT_EQ(G->currentRow(), 2);
  const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(411));
  EXPECT_EQ(L.FindByName("m")->GetValue(), 2);
  Click(2, 1);
  Type("3");
  Enter();
  QTest::keyClick(G, Qt::Key_Up);
  EXPECT_EQ(G->currentRow(), 1);
  EXPECT_EQ(L.FindByName("m")->GetValue(), 3);
  SetSilentMessageBoxes(false);
}

TEST_F(MainWindowTest, TheInspectorIdentifierPageEditsTheModelsIdentifiers) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, A));
  QTabWidget* Pages = IntegrationForm->pcIntegrator;
  EXPECT_TRUE(Pages->isTabVisible(Pages->indexOf(IntegrationForm->tsIdentifiers)));
  TIdentifierForm* I = InspectorIdentifierForm();
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I, IntegrationForm->IdentifierWindow);
  EXPECT_EQ(I->Mode, 1);
  ASSERT_EQ(I->ParentPanel->parentWidget(), IntegrationForm->PanelForIdentifiers);
  ASSERT_EQ(I->StringGrid->rowCount(), 3);
  EXPECT_EQ(I->CellText(1, 0), "l");
  EXPECT_EQ(I->CellText(1, 1), "1");
  EXPECT_EQ(I->CellText(2, 0), "m");
  EXPECT_EQ(I->CellText(2, 1), "2");
  EXPECT_EQ(I->CellText(2, 3), "масса груза");
  EXPECT_FALSE(IntegrationForm->btnParMacros->isEnabled());  // the model has no macros
  EXPECT_TRUE(IntegrationForm->ceSubsystem->isHidden());     // nor subsystems

  // A value typed into the grid: the model's identifier and the parameter
  // array the run reads follow once the cell is left.
  TIdentifier* L = MainObject.Model()->Identifiers->FindByName("l");
  ASSERT_NE(L, nullptr);
  I->SelectCell(1, 1);
  I->StringGridSelectCell(1, 1);
  I->StringGrid->item(1, 1)->setText("2.5");
  ASSERT_TRUE(I->StringGridSelectCell(1, 2));
  EXPECT_EQ(L->GetValue(), 2.5);
  EXPECT_EQ(MainObject.Parameters[0][0], 2.5);
  // Text that is no number keeps the cell and the value.
  SetSilentMessageBoxes(true);
  I->StringGrid->item(2, 1)->setText("heavy");
  EXPECT_FALSE(I->StringGridSelectCell(1, 1));
  EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("m")->GetValue(), 2);
  I->StringGrid->item(2, 1)->setText("2");
  ASSERT_TRUE(I->StringGridSelectCell(0, 1));

  // Closed and opened again on the same model, the inspector comes back on
  // the identifier page at the cell left.
  Pages->setCurrentWidget(IntegrationForm->tsIdentifiers);
  I->SelectCell(3, 2);
  IntegrationForm->close();
  Pump();
  EXPECT_EQ(InspectorIdentifierForm(), nullptr);
  F.miSymulationClick();
  ASSERT_NE(IntegrationForm, nullptr);
  Pages = IntegrationForm->pcIntegrator;
  EXPECT_EQ(Pages->currentWidget(), IntegrationForm->tsIdentifiers);
  I = InspectorIdentifierForm();
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->StringGrid->currentRow(), 2);
  EXPECT_EQ(I->StringGrid->currentColumn(), 3);
  EXPECT_EQ(I->CellText(1, 1), "2.5");

  // An item of the control panel on l: its change shows in the grid.
  const fs::path Cp = A / "l.cp";
  std::ofstream(Cp, std::ios::binary)
      << "with main;\r\n  height=100;\r\n  width=200;\r\n  with editbox;\r\n    left=10;\r\n"
         "    top=10;\r\n    width=100;\r\n    height=23;\r\n    identifiername=\"l\";\r\n"
         "    defvalue=1;\r\nwith end;\r\n";
  TCustomControlPanel& P = RunTimeControlPanel();
  P.CloseAll();
  P.LoadFromFile(Cp.string());
  ASSERT_EQ(P.ControlCount(), 1);
  auto* Item = static_cast<TVXIdenControl*>(P.GetControl(0));
  ASSERT_EQ(Item->Identifier, L);
  P.ControlChanged(Item, L, 0.75);
  EXPECT_EQ(L->GetValue(), 0.75);
  EXPECT_EQ(I->CellText(1, 1), "0.75");

  // A closed inspector takes its window along; the panel still works.
  delete IntegrationForm;
  EXPECT_EQ(InspectorIdentifierForm(), nullptr);
  P.ControlChanged(Item, L, 0.5);
  EXPECT_EQ(L->GetValue(), 0.5);
  P.CloseAll();

  // Without identifiers the page is hidden and nothing is docked.
  F.miCloseClick();
  const fs::path B = ExamplePendulum("B");
  std::string Text = ReadAll(B / "input.dat");
  for (size_t At; (At = Text.find("cnst=(")) != std::string::npos;)
    Text.erase(At, Text.find(';', At) + 1 - At);
  Text.replace(Text.find("m=m;"), 4, "m=2;");
  Text.replace(Text.find("ro2z=l;"), 7, "ro2z=1;");
  std::ofstream(B / "input.dat", std::ios::binary) << Text;
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, B));
  ASSERT_EQ(MainObject.Model()->Identifiers->Count(), 0);
  Pages = IntegrationForm->pcIntegrator;
  EXPECT_FALSE(Pages->isTabVisible(Pages->indexOf(IntegrationForm->tsIdentifiers)));
  EXPECT_EQ(Pages->currentIndex(), 0);  // another model: the first page
  EXPECT_EQ(IntegrationForm->IdentifierWindow, nullptr);
  EXPECT_EQ(InspectorIdentifierForm(), nullptr);

  // A model with a subsystem names the model in the subsystem box.
  F.miCloseClick();
  const fs::path C = Copy(fs::path(VX_SOURCE_ROOT) / "examples" / "with_subsystem", "C");
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, C));
  EXPECT_FALSE(IntegrationForm->ceSubsystem->isHidden());
  EXPECT_EQ(IntegrationForm->ceSubsystem->text().toStdString(), MainObject.Model()->GetName());
  EXPECT_EQ(IntegrationForm->ceSubsystem->toolTip().toStdString(),
            LoadString(428) + ": " + MainObject.Model()->GetName());
}

}  // namespace

namespace {

// The macro button of the identifier page: enabled once the model has
// macros, its menu a sub-menu per macro with its value sets; a value set
// picked sets the identifier and shows in the docked grid.
TEST_F(MainWindowTest, TheInspectorRunsTheModelsIdentifierMacros) {
  const fs::path A = ExamplePendulum("A");
  TSimulationForm F({});
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, A));
  EXPECT_FALSE(IntegrationForm->btnParMacros->isEnabled());
  F.IdentifierMacrosCommand(AddLengthsMacro);
  ASSERT_EQ(F.Module->IdentifierMacros.Count(), 1);
  EXPECT_TRUE(IntegrationForm->btnParMacros->isEnabled());
  // Opened again, the inspector finds the macros of the model.
  delete IntegrationForm;
  F.miSymulationClick();
  ASSERT_NE(IntegrationForm, nullptr);
  EXPECT_TRUE(IntegrationForm->btnParMacros->isEnabled());

  IntegrationForm->FillMacroMenu();
  const QList<QAction*> Macros = IntegrationForm->puParMacros->actions();
  ASSERT_EQ(Macros.size(), 1);
  EXPECT_EQ(Macros[0]->text().toStdString(), "lengths");
  ASSERT_NE(Macros[0]->menu(), nullptr);
  const QList<QAction*> Sets = Macros[0]->menu()->actions();
  ASSERT_EQ(Sets.size(), 2);
  EXPECT_EQ(Sets[0]->text().toStdString(), "short");
  EXPECT_EQ(Sets[1]->text().toStdString(), "long");

  std::vector<std::string> Offered;
  DmSimulationHooks.CheckList = [&](const std::string&, const std::vector<std::string>& Lines,
                                    std::vector<bool>&) {
    Offered = Lines;
    return true;
  };
  Sets[1]->trigger();
  EXPECT_EQ(Offered.size(), 1u);
  EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("l")->GetValue(), 2);
  EXPECT_EQ(MainObject.Parameters[0][0], 2);
  TIdentifierForm* I = InspectorIdentifierForm();
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->CellText(1, 1), "2");
  Sets[0]->trigger();
  EXPECT_EQ(I->CellText(1, 1), "0.5");
}

// The subsystem box of the identifier page: the chooser picks an included
// subsystem, whose identifiers the grid then edits, and a parameter file is
// read into that subsystem alone.
TEST_F(MainWindowTest, TheInspectorShowsAndReadsTheChosenSubsystemsIdentifiers) {
  const fs::path W = Copy(fs::path(VX_SOURCE_ROOT) / "examples" / "with_subsystem", "W");
  TSimulationForm F({});
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, W));
  TVXSimpleObject* Root = MainObject.Model();
  ASSERT_EQ(Root->SubsystemObjects().size(), 2u);
  TVXSimpleObject* Left = Root->SubsystemObjects()[0].first;
  TVXSimpleObject* Right = Root->SubsystemObjects()[1].first;
  TIdentifier* LeftR = Left->Identifiers->FindByName("r");
  TIdentifier* RightR = Right->Identifiers->FindByName("r");
  ASSERT_TRUE(LeftR && RightR);
  QLineEdit* Box = IntegrationForm->ceSubsystem;
  EXPECT_FALSE(Box->isHidden());
  EXPECT_EQ(Box->text().toStdString(), "W");
  EXPECT_EQ(IntegrationForm->ShownObject, Root);

  // Keys other than Enter are discarded; Enter drops the chooser down.
  QKeyEvent A(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(Box, &A);
  EXPECT_EQ(IntegrationForm->SubsystemChooser, nullptr);
  EXPECT_EQ(Box->text().toStdString(), "W");
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Box, &Enter);
  auto* Chooser = qobject_cast<TElemListFrm*>(IntegrationForm->SubsystemChooser.data());
  ASSERT_NE(Chooser, nullptr);
  EXPECT_GE(Chooser->width(), Box->width());
  ASSERT_NE(Chooser->TreeView1->currentItem(), nullptr);
  EXPECT_EQ(TElemListFrm::NodeData(Chooser->TreeView1->currentItem()), static_cast<TObject*>(Root));
  Chooser->SelectData(static_cast<TObject*>(Left));
  Chooser->TreeView1Click();
  Pump();
  EXPECT_EQ(IntegrationForm->SubsystemChooser, nullptr);

  // The grid shows the wheel's own identifier; the box names the wheel.
  EXPECT_EQ(IntegrationForm->ShownObject, Left);
  EXPECT_EQ(Box->text().toStdString(), "W.left_wheel");
  EXPECT_EQ(Box->toolTip().toStdString(), LoadString(428) + ": W.left_wheel");
  // An included subsystem runs in subsystem 1: its macros, no folder of
  // its own.
  EXPECT_EQ(IntegrationForm->ShownSubsystem, 1);
  EXPECT_EQ(IntegrationForm->SubsystemDir, "");
  EXPECT_FALSE(IntegrationForm->btnParMacros->isEnabled());
  TIdentifierForm* I = InspectorIdentifierForm();
  ASSERT_NE(I, nullptr);
  ASSERT_EQ(I->StringGrid->rowCount(), 2);
  EXPECT_EQ(I->CellText(1, 0), "r");
  EXPECT_EQ(I->CellText(1, 1), "0.3");

  // An edit reaches the wheel's identifier and subsystem 1's parameters
  // (the model's identifiers, then each wheel's), the other wheel kept.
  const std::vector<double> Before = MainObject.Parameters[0];
  ASSERT_EQ(Before, (std::vector<double>{1.5, 50000, 0.3, 0.3}));
  I->SelectCell(1, 1);
  I->StringGridSelectCell(1, 1);
  I->StringGrid->item(1, 1)->setText("0.4");
  ASSERT_TRUE(I->StringGridSelectCell(1, 2));
  EXPECT_EQ(LeftR->GetValue(), 0.4);
  EXPECT_EQ(RightR->GetValue(), 0.3);
  EXPECT_EQ(MainObject.Parameters[0], (std::vector<double>{1.5, 50000, 0.4, 0.3}));

  // A parameter file read into the wheel: its r only; the model's track
  // named in the same file and the other wheel stay, and so does the last
  // parameter file.
  const fs::path Par = W / "left_wheel.par";
  // Line 1 is the file's header, read past.
  std::ofstream(Par, std::ios::binary) << "left_wheel\r\nr = 0.25\r\ntrack = 9\r\n";
  LastParameterFile = "kept.par";
  std::vector<std::string> Listed;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TIdentNotFoundForm*>(w); d && d->isVisible()) {
        for (int i = 0; i < d->chkbNewValues->count(); ++i)
          Listed.push_back(d->chkbNewValues->item(i)->text().toStdString());
        d->accept();
      }
  });
  EXPECT_EQ(IntegrationForm->ReadSubsystemParameters(Par.string()), 0);
  ASSERT_EQ(Listed.size(), 1u);
  EXPECT_EQ(Listed[0].rfind("r = 0.25", 0), 0u) << Listed[0];
  EXPECT_EQ(LeftR->GetValue(), 0.25);
  EXPECT_EQ(RightR->GetValue(), 0.3);
  EXPECT_EQ(Root->Identifiers->FindByName("track")->GetValue(), 1.5);
  EXPECT_EQ(MainObject.Parameters[0], (std::vector<double>{1.5, 50000, 0.25, 0.3}));
  EXPECT_EQ(I->CellText(1, 1), "0.25");
  EXPECT_EQ(LastParameterFile, "kept.par");
  LastParameterFile.clear();

  // The read button of subsystem 1 asks for the whole model's file in the
  // model folder.
  std::vector<TFileDialogRequest> Asked;
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string&) {
    Asked.push_back(R);
    return false;
  });
  IntegrationForm->btnParRead->click();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(Asked[0].Open);
  EXPECT_EQ(fs::path(Asked[0].Dir), fs::path(IntegrationFormServices.ModelFolder));
  EXPECT_EQ(Asked[0].FileName, "W.par");
  EXPECT_EQ(Asked[0].DefaultExt, "par");

  // Opened again on the same model, the inspector shows the wheel again.
  IntegrationForm->close();
  Pump();
  F.miSymulationClick();
  ASSERT_NE(IntegrationForm, nullptr);
  EXPECT_EQ(IntegrationForm->ShownObject, Left);
  EXPECT_EQ(IntegrationForm->ceSubsystem->text().toStdString(), "W.left_wheel");
  ASSERT_NE(InspectorIdentifierForm(), nullptr);
  EXPECT_EQ(InspectorIdentifierForm()->CellText(1, 0), "r");
}

// An external subsystem runs as a subsystem of its own: its file is read
// into it alone, from its folder, through the read button's pop-up or the
// identifier window's command.
TEST_F(MainWindowTest, TheInspectorReadsAnExternalSubsystemsFileIntoItAlone) {
  const fs::path R = Dir / "Models" / "X";
  fs::create_directories(R / "a");
  std::ofstream(R / "input.dat", std::ios::binary)
      << "with main; version=30;\nwith const;\n  cnst=(k, 1);\n"
         "with subs1; name=\"w1\"; type=mbsexternal;\n  parent=a;\nwith main;\nwith end;\n";
  std::ofstream(R / "a" / "input.dat", std::ios::binary)
      << "with main; version=30;\nwith const;\n  cnst=(k, 2);\n  cnst=(d, 3);\nwith end;\n";
  TSimulationForm F({});
  ASSERT_NO_FATAL_FAILURE(OpenWithInspector(F, R));
  ASSERT_EQ(SubsystemCount, 2);
  TVXSimpleObject* Root = MainObject.Model();
  TVXSimpleObject* W1 = SimSubsystems[2]->ModelObject;
  ASSERT_NE(W1, nullptr);
  ASSERT_EQ(MainObject.Parameters, (std::vector<std::vector<double>>{{1}, {2, 3}}));

  IntegrationForm->ceSubsystemButtonClick();
  auto* Chooser = qobject_cast<TElemListFrm*>(IntegrationForm->SubsystemChooser.data());
  ASSERT_NE(Chooser, nullptr);
  Chooser->SelectData(static_cast<TObject*>(W1));
  Chooser->TreeView1Click();
  Pump();
  ASSERT_EQ(IntegrationForm->ShownObject, W1);
  EXPECT_EQ(IntegrationForm->ShownSubsystem, 2);
  EXPECT_EQ(IntegrationForm->SubsystemDir, W1->GetPath());
  EXPECT_FALSE(IntegrationForm->btnParMacros->isEnabled());  // macros: subsystem 1 only
  TIdentifierForm* I = InspectorIdentifierForm();
  ASSERT_NE(I, nullptr);
  ASSERT_EQ(I->StringGrid->rowCount(), 3);
  EXPECT_EQ(I->CellText(1, 0), "k");
  EXPECT_EQ(I->CellText(1, 1), "2");
  EXPECT_EQ(I->SubsystemFolder, W1->GetPath());

  // The read button offers the subsystem (named with its folder) or the
  // whole model.
  IntegrationForm->btnParRead->click();
  EXPECT_TRUE(IntegrationForm->puReadIdent->isVisible());
  EXPECT_EQ(IntegrationForm->miFromSubs->text().toStdString(),
            FormatText(LoadString(806), {W1->GetPath()}));
  IntegrationForm->puReadIdent->hide();

  // Both ways ask for the subsystem's file in its folder and read it into
  // the subsystem: the model's k stays.
  const fs::path Par = R / "a" / "w1.par";
  std::ofstream(Par, std::ios::binary) << "w1\r\nk = 5\r\nd = 6\r\n";
  std::vector<TFileDialogRequest> Asked;
  SetFileDialogHook([&](const TFileDialogRequest& Q, std::string& Chosen) {
    Asked.push_back(Q);
    Chosen = Par.string();
    return true;
  });
  auto AcceptChoice = [] {
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TIdentNotFoundForm*>(w); d && d->isVisible()) {
          d->chkbNewValues->item(1)->setCheckState(Qt::Unchecked);  // d stays
          d->accept();
        }
    });
  };
  AcceptChoice();
  IntegrationForm->miFromSubs->trigger();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Dir, W1->GetPath());
  EXPECT_EQ(Asked[0].FileName, W1->GetName() + ".par");
  EXPECT_EQ(MainObject.Parameters, (std::vector<std::vector<double>>{{1}, {5, 3}}));
  EXPECT_EQ(I->CellText(1, 1), "5");
  EXPECT_EQ(Root->Identifiers->FindByName("k")->GetValue(), 1);

  W1->Identifiers->FindByName("k")->SetValue(2);
  AcceptChoice();
  I->miReadFromSubs->trigger();
  EXPECT_EQ(Asked.size(), 2u);
  EXPECT_EQ(W1->Identifiers->FindByName("k")->GetValue(), 5);
  EXPECT_EQ(Root->Identifiers->FindByName("k")->GetValue(), 1);
}

}  // namespace

namespace {

// The inspector's page "Начальные условия" draws the poses the cut joints
// give their bodies in the animation windows, as the linear analysis's page
// does. On the slider crank, with the loop no longer closed after an edit,
// the crank turned to 1 rad in the page's grid carries the rod along (its
// end at 0.5 (cos 1, sin 1)) while the slider stays at x = 0.5: the cut
// piston pin then draws the slider where the rod's end holds it, and only
// while the page is active (not on another page, nor after the inspector
// closed on it).
TEST_F(MainWindowTest, TheInitialConditionsPageDrawsTheCutJoints) {
  const fs::path A = Copy(GeneratedExample("slider_crank"), "SC");
  TSimulationForm F({});
  F.resize(1024, 700);
  F.show();
  ASSERT_TRUE(F.OpenObject(A.string(), false, false));
  F.Item("miObject")->trigger();
  Pump();
  ASSERT_EQ(IntAnimationWindows().size(), 1u);
  TIntAnimationWindow* W = IntAnimationWindows()[0];
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  // Looking along z (y to the right, x down), orthographic, 1/3 pixel per
  // millimetre, the ground origin in the middle.
  W->ShowAxes = false;
  W->GridPlane = 0;
  W->PaintBox->setFixedSize(400, 400);
  W->Grab();
  W->View->SetProjection(prOrthographic);
  W->View->OrthoHalfWidth = 0.6;
  W->View->ApplyProjection();
  W->CameraView(5);
  const QRgb Back = W->Grab().pixel(2, 2) | 0xFF000000u;
  auto Ink = [&](const QImage& I, double x, double y) {
    const int Px = int(std::lround(200 + y / 0.6 * 200)),
              Py = int(std::lround(200 + x / 0.6 * 200));
    int n = 0;
    for (int r = Py - 8; r <= Py + 8; ++r)
      for (int c = Px - 8; c <= Px + 8; ++c) n += (I.pixel(c, r) | 0xFF000000u) != Back;
    return n;
  };
  // The red and green pixels of a pose's axes near the point (x, y) (the
  // scene's own axes are hidden).
  auto Axes = [&](const QImage& I, double x, double y) {
    const int Px = int(std::lround(200 + y / 0.6 * 200)),
              Py = int(std::lround(200 + x / 0.6 * 200));
    int n = 0;
    for (int r = Py - 24; r <= Py + 24; ++r)
      for (int c = Px - 24; c <= Px + 24; ++c) {
        const QRgb P = I.pixel(c, r);
        n += (qRed(P) > 150 && qGreen(P) < 100 && qBlue(P) < 100) ||
             (qGreen(P) > 150 && qRed(P) < 100 && qBlue(P) < 100);
      }
    return n;
  };
  const double a = 1.0, Ex = 0.5 * std::cos(a), Ey = 0.5 * std::sin(a);

  F.Item("miSymulation")->trigger();
  ASSERT_NE(IntegrationForm, nullptr);
  IntegrationForm->pcIntegrator->setCurrentWidget(IntegrationForm->tsInitials);
  Pump();
  EXPECT_EQ(W->JointDrawMode, 1);
  const QList<TAutoCoordForm*> Forms = FindTyped<TAutoCoordForm>(IntegrationForm->tsInitials);
  ASSERT_EQ(Forms.size(), 1);
  auto* C = Forms.front();
  ASSERT_NE(C, nullptr);
  ASSERT_GE(C->StringGrid1->rowCount(), 1);
  ASSERT_NE(C->RowText[0].find("main_bearing"), std::string::npos) << C->RowText[0];
  C->btnCloseChains->click();
  ASSERT_FALSE(C->CloseChains);
  C->StringGrid1->item(0, 3)->setText("1");
  Pump();
  ASSERT_DOUBLE_EQ(SimSubsystems[1]->Coords[0], a);
  QImage I = W->Grab();
  EXPECT_GT(Ink(I, 0.5, 0), 100);  // the slider, solid
  EXPECT_EQ(Axes(I, 0.5, 0), 0);
  EXPECT_GT(Axes(I, Ex, Ey), 10);  // its pose at the rod's end

  // Another page: the slider alone.
  IntegrationForm->pcIntegrator->setCurrentWidget(IntegrationForm->tsSolver);
  Pump();
  EXPECT_EQ(W->JointDrawMode, 0);
  I = W->Grab();
  EXPECT_GT(Ink(I, 0.5, 0), 100);
  EXPECT_EQ(Axes(I, Ex, Ey), 0);

  // Back on the page, then the inspector closed: the slider alone again.
  IntegrationForm->pcIntegrator->setCurrentWidget(IntegrationForm->tsInitials);
  Pump();
  EXPECT_EQ(W->JointDrawMode, 1);
  EXPECT_GT(Axes(W->Grab(), Ex, Ey), 10);
  IntegrationForm->close();
  Pump();
  EXPECT_EQ(IntegrationForm, nullptr);
  EXPECT_EQ(W->JointDrawMode, 0);
  EXPECT_EQ(Axes(W->Grab(), Ex, Ey), 0);
}

}  // namespace
