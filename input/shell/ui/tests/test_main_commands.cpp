// The commands of VxInput's main window on copies of the pendulum: the
// synthesis dialog answered through its handlers, the build with g++ and the
// start of the simulation program through a process seam.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <tuple>

#include "apps/common/ui/About.h"
#include "apps/common/ui/Edit.h"
#include "apps/common/ui/WindowListForm.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/ui/CompilForm.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/forms/ui/FinFrm.h"
#include "input/model_ext/InputOptions.h"
#include "input/shell/ui/GrCnvFrm_v2.h"
#include "input/shell/ui/HTMLFrm.h"
#include "input/shell/ui/SvAsDlg.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/MainCommandsFixture.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/RealEvents.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// With the shipped language table VxInput's main window and the model window
// of the pendulum show no English caption: only names, units and file names
// stay Latin.
TEST_F(TMainCommandsTest, TheMainWindowAndTheModelWindowSpeakRussian) {
  ASSERT_NE(OpenPendulum("pendulum"), nullptr);
  Main->show();
  QApplication::processEvents();
  ASSERT_EQ(ModelWindows.size(), 1u);
  auto* Window = dynamic_cast<QWidget*>(ModelWindows.front());
  ASSERT_NE(Window, nullptr);
  const std::set<std::string> Names = {"pendulum", "phi",   "bob", "Base0", "Ctrl",
                                       "Alt",      "Shift", "ex",  "ey",    "ez"};
  for (const QWidget* W : {static_cast<QWidget*>(Main.get()), Window}) {
    const auto English = CaptionLanguage::EnglishCaptions(W, Names);
    EXPECT_TRUE(English.empty()) << W->metaObject()->className() << ":\n"
                                 << ::testing::PrintToString(English);
  }
}

TEST_F(TMainCommandsTest, EquationsThenBuildFromTheMainWindowMakeTheLibrary) {
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  const fs::path Folder = Dir / "models" / "pendulum";

  // Without equations the build asks 211; No leaves everything as it is.
  M->EqnOk = false;
  Main->btnCompileClick();
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{FormatText(LoadString(ReadErrorTextId(211)), {M->GetName()})});
  EXPECT_FALSE(fs::exists(Folder / "VxTask.so"));

  bool Answered = false;
  WhenDialogShown([&](TCompilForm* F) {
    Answered = true;
    EXPECT_EQ(F->Model, M);
    F->rgLangForm->SetItemIndex(1);
    F->chkCompiling->setChecked(false);
    F->btnGenerateClick(false);
    EXPECT_TRUE(F->LastResult);
  });
  Main->btnEquationsClick();
  ASSERT_TRUE(Answered);
  EXPECT_TRUE(M->EqnOk);
  EXPECT_EQ(M->Language, 1);
  EXPECT_FALSE(fs::exists(Folder / "VxTask.so"));
  TakeSilentMessages();

  // Ctrl+F9 ("Компилировать уравнения"): the dialog in its protocol mode
  // shows its protocol page, the one tab it offers.
  Main->miCompile->trigger();
  ASSERT_NE(Main->CompilForm, nullptr);
  EXPECT_EQ(Main->CompilForm->PageControl->currentWidget(), Main->CompilForm->tsProtocol);
  EXPECT_FALSE(Main->CompilForm->PageControl->isTabVisible(
      Main->CompilForm->PageControl->indexOf(Main->CompilForm->tsParameters)));
  EXPECT_TRUE(Main->CompilForm->LastResult) << [&] {
    std::string P;
    for (const std::string& L : Main->CompilForm->Protocol) P += L + "\n";
    for (const std::string& T : MessageTexts()) P += T + "\n";
    return P;
  }();
  EXPECT_TRUE(fs::is_regular_file(Folder / "VxTask.so"));
  EXPECT_TRUE(fs::file_size(Folder / "VxTask.so") > 0);

  // The library built from the window swings with the period of the
  // elliptic integral: bob of mass 2 at 1 m, inertia 0.008 about its centre,
  // gravity 9.81, released at half a radian.
  const auto F = RecordingFrames(
      RunBatchRecording(Folder, "tout = 5; step = 0.01; error = 1e-6; method = bdf;\n"), 501);
  ASSERT_EQ(F.size(), 501u);
  double a = 1, b = std::cos(0.25);  // the arithmetic-geometric mean of 1 and k' for K(sin 0.25)
  for (int i = 0; i < 30; ++i) std::tie(a, b) = std::pair{(a + b) / 2, std::sqrt(a * b)};
  const double w = std::sqrt(2 * 9.81 * 1 / (2 * 1 * 1 + 0.008));
  const double Period = 4 * (M_PI / (2 * a)) / w;
  std::vector<double> Down;  // downward zero crossings of the angle
  for (size_t i = 1; i < F.size(); ++i)
    if (F[i - 1][1] > 0 && F[i][1] <= 0)
      Down.push_back(F[i - 1][0] + (F[i][0] - F[i - 1][0]) * F[i - 1][1] / (F[i - 1][1] - F[i][1]));
  ASSERT_GE(Down.size(), 2u);
  for (size_t i = 1; i < Down.size(); ++i) EXPECT_NEAR((Down[i] - Down[i - 1]) / Period, 1.0, 1e-4);

  // With the library the simulation program gets the folder alone.
  Main->btnSimulationClick();
  ASSERT_EQ(Starts.size(), 1u);
  EXPECT_EQ(Starts[0].Program, (Main->ProgramDir / "vxsimul").string());
  EXPECT_EQ(Starts[0].Args, std::vector<std::string>{Folder.string()});

  // A syntax error on line 7 of the user unit: the build fails and the
  // editor shows the unit with that line selected.
  std::string Unit = ReadUserUnit(Folder, false);
  std::vector<std::string> Lines;
  for (size_t P = 0, E; P < Unit.size(); P = E + 1) {
    E = Unit.find('\n', P);
    if (E == std::string::npos) E = Unit.size();
    Lines.push_back(Unit.substr(P, E - P));
  }
  ASSERT_GT(Lines.size(), 7u);
  Lines[6] = "#error broken on purpose";
  Unit.clear();
  for (const std::string& L : Lines) Unit += L + "\n";
  ASSERT_TRUE(WriteUserUnit(Folder, false, Unit));
  TakeSilentMessages();
  Main->btnCompileClick();
  EXPECT_FALSE(Main->CompilForm->LastResult);
  EXPECT_FALSE(fs::exists(Folder / "VxTask.so"));
  ASSERT_NE(Main->Editor, nullptr);
  TEdit_Main::TPage* Page = Main->Editor->CurrentPage();
  ASSERT_NE(Page, nullptr);
  EXPECT_TRUE(fs::equivalent(Page->FileName, UserUnitPath(Folder, false)));
  EXPECT_EQ(Page->Text->textCursor().selectedText().toStdString(), "#error broken on purpose");
  EXPECT_EQ(Page->Text->textCursor().block().blockNumber(), 6);
}

// The two-axle vehicle carries one external sub-model under two holders
// ("front", "rear") whose names are not its folder's, in folders named with
// a dash or a blank as well. After vxinput's command-line build the model
// window finds every library: the check page says the library is built and
// F9 starts the simulation program with the model. The sub-model's user
// unit is the one its library is built from: a broken line put into it
// makes the next command-line build fail. The synthesis dialog offers to
// rewrite the root's user unit, whose name is made the same way.
// The synthesis dialog as F8 opens it, by the mouse: the method and the
// language clicked, "Компилировать уравнения" ticked, "Синтезировать"
// clicked; the synthesis and the build run for real and the model keeps
// what was chosen, the library built in the chosen language. One row per
// language, each with another method.
TEST_F(TMainCommandsTest, TheSynthesisDialogByTheMouseBuildsTheChosenLibrary) {
  const struct {
    const char* Name;
    const char* Method;  // the radio item clicked
    int32_t Generation;  // the method the model keeps
    const char* Language;
    int32_t LanguageIndex;
    const char* Source;  // a source the build leaves in the model folder
    const char* Keys;    // what the description on disk says
  } Rows[] = {{"composite, C++", "Метод составных тел", 2, "C++", 1, "C/VxTask.cpp",
               "generation = composite; language=cplusplus;"},
              {"direct, Pascal", "Прямой", 0, "Pascal", 0, "Pascal/VxTask.dpr",
               "generation = direct; language=pascal;"}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string As = R.LanguageIndex == 1 ? "pendulum_cpp" : "pendulum_pas";
    TVXSimpleObject* M = OpenPendulum(As);
    ASSERT_NE(M, nullptr);
    const fs::path Folder = Dir / "models" / As;
    fs::remove(Folder / "VxTask.so");
    auto ClickRadio = [](QWidget* Group, const QString& Text) {
      for (QRadioButton* B : Group->findChildren<QRadioButton*>())
        if (B->text().trimmed() == Text) {
          QTest::mouseClick(B, Qt::LeftButton, Qt::NoModifier, QPoint(8, B->height() / 2));
          return true;
        }
      return false;
    };
    bool Shown = false, Built = false, ProtocolShown = false;
    WhenDialogShown([&](TCompilForm* F) {
      Shown = true;
      EXPECT_TRUE(ClickRadio(F->rgSyntForm, R.Method));
      EXPECT_TRUE(ClickRadio(F->rgLangForm, R.Language));
      if (!F->chkCompiling->isChecked()) QTest::mouseClick(F->chkCompiling, Qt::LeftButton);
      if (F->chkSimulation->isChecked()) QTest::mouseClick(F->chkSimulation, Qt::LeftButton);
      EXPECT_TRUE(F->chkCompiling->isChecked());
      QTest::mouseClick(F->btnGenerate, Qt::LeftButton);
      Built = F->LastResult;
      ProtocolShown = F->PageControl->currentWidget() == F->tsProtocol;
    });
    TVXWizardForm* W = Main->WindowOf(M);
    ASSERT_NE(W, nullptr);
    KeyPress::Press(W, Qt::Key_F8);
    ASSERT_TRUE(Shown);
    EXPECT_TRUE(Built) << ::testing::PrintToString(MessageTexts());
    EXPECT_TRUE(ProtocolShown);
    EXPECT_EQ(M->Generation, R.Generation);
    EXPECT_EQ(M->Language, R.LanguageIndex);
    EXPECT_TRUE(M->EqnOk);
    EXPECT_TRUE(fs::is_regular_file(Folder / "VxTask.so"));
    EXPECT_TRUE(fs::is_regular_file(Folder / R.Source)) << R.Source;
    // The description on disk says the same.
    EXPECT_NE(ReadText(Folder / "input.dat").find(R.Keys), std::string::npos) << R.Keys;
    EXPECT_TRUE(Starts.empty()) << "no simulation program without its box";
    TakeSilentMessages();
  }
}

// "Синтезировать все" and then "Синтезировать" clicked in the dialog F8
// opens on the two-axle vehicle, whose wheelset sub-model is included
// twice: the first synthesises the sub-model once (one protocol line names
// it) and builds both libraries, the second leaves the synthesised
// sub-model alone.
TEST_F(TMainCommandsTest, TheSynthesisDialogsAllButtonSynthesisesEachSubModelOnce) {
  const fs::path F = Dir / "models" / "vehicle";
  fs::create_directories(F.parent_path());
  fs::copy(fs::path(VX_SOURCE_ROOT) / "examples" / "two_axle_vehicle", F,
           fs::copy_options::recursive);
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr) << ::testing::PrintToString(MessageTexts());
  TVXWizardForm* W = Main->WindowOf(M);
  ASSERT_NE(W, nullptr);
  const struct {
    const char* Button;
    size_t SubModelLines;
  } Rows[] = {{"Синтезировать все", 1}, {"Синтезировать", 0}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Button);
    TakeSilentMessages();
    for (const char* L : {"VxTask.so", "wheelset/VxTask.so"}) fs::remove(F / L);
    bool Built = false;
    std::vector<std::string> Lines;
    WhenDialogShown([&](TCompilForm* D) {
      if (!D->chkCompiling->isChecked()) QTest::mouseClick(D->chkCompiling, Qt::LeftButton);
      if (D->chkSimulation->isChecked()) QTest::mouseClick(D->chkSimulation, Qt::LeftButton);
      const size_t Before = D->Protocol.size();
      QTest::mouseClick(R.SubModelLines ? D->btnGenerateAll : D->btnGenerate, Qt::LeftButton);
      Built = D->LastResult;
      Lines.assign(D->Protocol.begin() + std::ptrdiff_t(Before), D->Protocol.end());
    });
    KeyPress::Press(W, Qt::Key_F8);
    EXPECT_TRUE(Built) << ::testing::PrintToString(Lines);
    const std::string Tail = "-->wheelset";
    const size_t Named =
        size_t(std::count_if(Lines.begin(), Lines.end(), [&](const std::string& L) {
          return L.rfind(LoadString(655), 0) == 0 && L.size() > Tail.size() &&
                 L.compare(L.size() - Tail.size(), Tail.size(), Tail) == 0;
        }));
    EXPECT_EQ(Named, R.SubModelLines) << ::testing::PrintToString(Lines);
    EXPECT_TRUE(fs::is_regular_file(F / "VxTask.so"));
    // The sub-model's library is built when it was synthesised (and kept
    // up to date otherwise: the build of the model finds it missing and
    // builds it as well).
    EXPECT_TRUE(fs::is_regular_file(F / "wheelset" / "VxTask.so"));
  }
}

TEST_F(TMainCommandsTest, ExternalSubModelsAreFoundAndRebuiltUnderAnyFolderName) {
  const fs::path Example = fs::path(VX_SOURCE_ROOT) / "examples" / "two_axle_vehicle";
  struct TCase {
    std::string Folder, Sub, Unit;
  };
  for (const TCase& C : {TCase{"two_axle_vehicle", "wheelset", "Clwheelset.pas"},
                         TCase{"my_car", "my-chain", "Clmy_chain.pas"},
                         TCase{"a_car", "two wheels", "Cltwowheels.pas"}}) {
    SCOPED_TRACE(C.Sub);
    const fs::path F = Dir / C.Sub / C.Folder;
    fs::create_directories(F.parent_path());
    fs::copy(Example, F, fs::copy_options::recursive);
    fs::rename(F / "wheelset", F / C.Sub);
    std::ifstream In(F / "input.dat", std::ios::binary);
    std::string Text((std::istreambuf_iterator<char>(In)), {});
    In.close();
    for (size_t At = 0; (At = Text.find("parent=wheelset;", At)) != std::string::npos;
         At += C.Sub.size())
      Text.replace(At, 16, "parent=" + C.Sub + ";");
    std::ofstream(F / "input.dat", std::ios::binary) << Text;
    auto Log = [&] {
      std::ifstream L(F.string() + ".in.log", std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(L)), {});
    };
    ASSERT_TRUE(RunModelInput(F, {"/G", "/C"}).Ok()) << Log();
    ASSERT_TRUE(fs::exists(F / C.Sub / "VxTask.so")) << Log();

    TVXSimpleObject* M = OpenFolder(F);
    ASSERT_NE(M, nullptr) << ::testing::PrintToString(MessageTexts());
    TVXWizardForm* W = Main->WindowOf(M);
    ASSERT_NE(W, nullptr);
    TakeSilentMessages();
    KeyPress::Press(W, Qt::Key_F7);
    ASSERT_EQ(W->CurrentPage, 12);
    auto* P = dynamic_cast<TProtocolForm*>(W->PageForm());
    ASSERT_NE(P, nullptr);
    const std::string Shown = P->RichEdit->toPlainText().toStdString();
    EXPECT_NE(Shown.find(LoadString(572)), std::string::npos) << Shown;
    EXPECT_EQ(Shown.find(LoadString(573)), std::string::npos) << Shown;
    Starts.clear();
    KeyPress::Press(W, Qt::Key_F9);
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].Args, std::vector<std::string>{F.string()});
    EXPECT_TRUE(TakeSilentMessages().empty());

    bool Offered = false;
    WhenDialogShown([&](TCompilForm* D) { Offered = D->chkRewriteControlFile->isVisibleTo(D); });
    KeyPress::Press(W, Qt::Key_F8);
    EXPECT_TRUE(Offered);
    Main->CloseModel(M, true);
    TakeSilentMessages();

    // A line that does not compile, put at the head of the sub-model's user
    // unit after the build.
    const fs::path Unit = F / C.Sub / "Pascal" / C.Unit;
    ASSERT_TRUE(fs::is_regular_file(Unit)) << Unit;
    std::ifstream U(Unit, std::ios::binary);
    const std::string Old((std::istreambuf_iterator<char>(U)), {});
    U.close();
    std::ofstream(Unit, std::ios::binary) << "this line does not compile\r\n" << Old;
    fs::last_write_time(Unit,
                        fs::last_write_time(F / C.Sub / "VxTask.so") + std::chrono::seconds(2));
    EXPECT_FALSE(RunModelInput(F, {"/G", "/C"}).Ok()) << Log();
    EXPECT_FALSE(fs::exists(F / C.Sub / "VxTask.so"));
  }
}

TEST_F(TMainCommandsTest, SimulationStartTakesTheFolderAsOneArgument) {
  // Without a model: one empty argument.
  Main->btnSimulationClick();
  ASSERT_EQ(Starts.size(), 1u);
  EXPECT_EQ(Starts[0].Args, std::vector<std::string>{""});

  // A folder name that a shell would split or expand.
  TVXSimpleObject* M = OpenPendulum("a \"b\" $(x)/pendulum");
  ASSERT_NE(M, nullptr);
  const fs::path Folder = Dir / "models" / "a \"b\" $(x)" / "pendulum";
  M->EqnOk = true;
  std::ofstream(Folder / "VxTask.so") << "stand-in";
  ASSERT_TRUE(M->ModelLibraryExists());
  Starts.clear();
  Main->btnSimulationClick();
  ASSERT_EQ(Starts.size(), 1u);
  EXPECT_EQ(Starts[0].Args, std::vector<std::string>{Folder.string()});

  // Equations not ready: question 211, nothing started.
  Starts.clear();
  TakeSilentMessages();
  M->EqnOk = false;
  Main->btnSimulationClick();
  EXPECT_TRUE(Starts.empty());
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{FormatText(LoadString(ReadErrorTextId(211)), {M->GetName()})});

  // No library: question 212; Yes starts the program without a model.
  fs::remove(Folder / "VxTask.so");
  SetSilentAnswer(mrYes);
  Main->btnSimulationClick();
  ASSERT_EQ(Starts.size(), 1u);
  EXPECT_EQ(Starts[0].Args, std::vector<std::string>{""});
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{FormatText(LoadString(ReadErrorTextId(212)), {M->GetName()})});
  SetSilentAnswer(mrNo);
  Starts.clear();
  Main->btnSimulationClick();
  EXPECT_TRUE(Starts.empty());
  TakeSilentMessages();

  // A missing simulation program is reported and nothing starts.
  fs::remove(Main->ProgramDir / "vxsimul");
  Main->SetCurrentModel(nullptr);
  Main->btnSimulationClick();
  EXPECT_TRUE(Starts.empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Simulation VX Module not found!"});
}

TEST_F(TMainCommandsTest, WindowListFollowsTheOpenWindows) {
  Main->miWindowListClick();
  TWindowListForm* L = Main->WindowListForm;
  ASSERT_NE(L, nullptr);
  const int Before = L->ListView->topLevelItemCount();
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  QWidget* W = Main->WindowOf(M);
  // The model window joined the list while the form was open.
  ASSERT_EQ(L->ListView->topLevelItemCount(), Before + 1);
  EXPECT_EQ(TWindowListForm::ItemWindow(L->ListView->topLevelItem(Before)), W);
  EXPECT_EQ(L->ListView->topLevelItem(Before)->text(0), W->windowTitle());
  // A second call keeps the same form.
  Main->miWindowListClick();
  EXPECT_EQ(Main->WindowListForm, L);
  // Closed, the form is forgotten and the hooks cleared.
  L->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Main->WindowListForm, nullptr);
  EXPECT_FALSE(bool(WindowListHooks.UpdateList));
}

TEST_F(TMainCommandsTest, CalculatorAndPanesOfTheCurrentModel) {
  // A calculator window each time, listed while it is open.
  TIdentifierForm* C = Main->miCalculatorClick();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Mode, 2);
  ASSERT_NE(C->List, nullptr);
  EXPECT_NE(std::find(Data->Windows.begin(), Data->Windows.end(), C), Data->Windows.end());
  TIdentifierForm* C2 = Main->miCalculatorClick();
  EXPECT_NE(C2, C);
  C->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(std::find(Data->Windows.begin(), Data->Windows.end(), C), Data->Windows.end());
  C2->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The panes need a model window.
  EXPECT_FALSE(Main->ShowModelPane(1));
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Main->WindowOf(M);
  ASSERT_NE(W, nullptr);
  const QDockWidget* Panes[] = {W->Inspector, W->Explorer, W->IdentifierDock};
  for (int32_t Pane = 0; Pane < 3; ++Pane) {
    ASSERT_NE(Panes[Pane], nullptr);
    const_cast<QDockWidget*>(Panes[Pane])->hide();
    EXPECT_TRUE(Main->ShowModelPane(Pane));
    EXPECT_FALSE(Panes[Pane]->isHidden()) << Pane;
  }
}

TEST_F(TMainCommandsTest, AboutShowsTheInputProgramsBoxModally) {
  bool Seen = false;
  QTimer::singleShot(20, [&] {
    auto* A = qobject_cast<TFormAbout*>(QApplication::activeModalWidget());
    ASSERT_NE(A, nullptr);
    Seen = true;
    EXPECT_EQ(A->Program, 0);
    EXPECT_TRUE(A->InputBuild);
    EXPECT_FALSE(A->CaptionText.isEmpty());
    A->close();
  });
  Main->miAboutClick();
  EXPECT_TRUE(Seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TMainCommandsTest, LessonsOpenInTheLessonPaneWhenInstalled) {
  const std::string OldRoot = InstallRoot;
  InstallRoot = (Dir / "install").string();
  // Not installed: the message, no pane.
  EXPECT_EQ(Main->ShowLesson(1), nullptr);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{FormatText(
                LoadString(30020), {(Dir / "install" / "help" / "lesson1.html").string()})});
  fs::create_directories(Dir / "install" / "help");
  std::ofstream(Dir / "install" / "help" / "lesson2.html")
      << "<html><body><h1>Wheelset</h1>Two wheels on an axle.</body></html>";
  std::ofstream(Dir / "install" / "help" / "lesson3.html") << "<html><body>Coin</body></html>";
  THTMLForm* H = Main->ShowLesson(2);
  ASSERT_NE(H, nullptr);
  EXPECT_TRUE(H->WebBrowser->toPlainText().contains("Two wheels on an axle."));
  EXPECT_EQ(H->Address, (Dir / "install" / "help" / "lesson2.html").string());
  // One pane; each address once in its list.
  EXPECT_EQ(Main->ShowLesson(3), H);
  EXPECT_EQ(Main->ShowLesson(2), H);
  EXPECT_EQ(H->edFileName->count(), 2);
  EXPECT_EQ(H->edFileName->currentText().toStdString(), H->Address);
  EXPECT_TRUE(MessageTexts().empty());

  // Unpinned: the tool panel slides in from the strip and goes when the
  // mouse leaves it; pinned it stays at the top.
  EXPECT_FALSE(H->Locked);
  EXPECT_TRUE(H->PanelTools->isHidden());
  EXPECT_TRUE(H->TimerPullUp->isActive());
  H->PanelSencetiveMouseMove();
  EXPECT_FALSE(H->PanelTools->isHidden());
  const QPoint Inside = H->PanelTools->mapToGlobal(QPoint(2, 2));
  H->TimerPullUpTimer(Inside);
  EXPECT_FALSE(H->PanelTools->isHidden());
  H->TimerPullUpTimer(Inside + QPoint(0, H->PanelTools->height() + 10));
  EXPECT_TRUE(H->PanelTools->isHidden());
  EXPECT_FALSE(H->TimerPullUp->isActive());
  H->BtnLocked->click();
  EXPECT_TRUE(H->Locked);
  EXPECT_FALSE(H->PanelTools->isHidden());
  EXPECT_TRUE(H->PanelSencetive->isHidden());
  EXPECT_FALSE(H->TimerPullUp->isActive());
  H->TimerPullUpTimer(QPoint(-1000, -1000));
  EXPECT_FALSE(H->PanelTools->isHidden());
  InstallRoot = OldRoot;
}

TEST_F(TMainCommandsTest, ElementListingHeadsEveryGroupAndListsSubModelElements) {
  EXPECT_EQ(Main->miElementFileClick(), "");
  const fs::path To = Dir / "models" / "all_families";
  fs::create_directories(To);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "all_families" / "input.dat",
                To / "input.dat");
  ASSERT_TRUE(Main->OpenModel(To.string(), "input.dat"));
  QApplication::processEvents();
  const std::string File = Main->miElementFileClick();
  EXPECT_EQ(File, (To / "nall_families.txt").string());
  std::ifstream In(File, std::ios::binary);
  std::vector<std::string> Lines;
  for (std::string L; std::getline(In, L);) {
    ASSERT_FALSE(L.empty() || L.back() != '\r') << "lines end with CR LF";
    L.pop_back();
    Lines.push_back(L);
  }
  // The groups in their order, each headed also when empty, each ended by an
  // empty line; the elements of the included wheelset with their full names.
  const auto Head = [](int Text, bool Bodies) {
    return "********************" + LoadString(Text) +
           (Bodies ? "***********************" : "**********************");
  };
  const std::vector<std::string> Expected = {LoadString(260) + " : all_families",
                                             Head(566, true),
                                             "  block",
                                             "  arm",
                                             "  wheelset.axle",
                                             "",
                                             Head(567, false),
                                             "  slide (Base0 - block)",
                                             "  pivot (block - arm)",
                                             "  track (Base0 - wheelset.axle)",
                                             "",
                                             Head(568, false)};
  ASSERT_GT(Lines.size(), Expected.size());
  EXPECT_EQ(std::vector<std::string>(Lines.begin(), Lines.begin() + long(Expected.size())),
            Expected);
  std::vector<std::string> Heads;
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Lines[i].rfind("********************", 0) == 0) {
      Heads.push_back(Lines[i]);
      EXPECT_TRUE(i == 1 || Lines[i - 1].empty()) << Lines[i];
    }
  EXPECT_EQ(Heads,
            (std::vector<std::string>{Head(566, true), Head(567, false), Head(568, false),
                                      Head(545, false), Head(569, false), Head(546, false),
                                      Head(547, false), Head(548, false), Head(549, false)}));
  const auto After = [&](int Text) {
    const auto I = std::find(Lines.begin(), Lines.end(), Head(Text, Text == 566));
    return I == Lines.end() || I + 1 == Lines.end() ? std::string("?") : *(I + 1);
  };
  EXPECT_EQ(After(545), "  support (Base0 - block)");
  EXPECT_EQ(After(548), "  wheelset");
  EXPECT_EQ(After(549), "  ground");
  EXPECT_TRUE(Lines.back().empty());
  // The listing opens in the text editor.
  ASSERT_NE(Main->Editor, nullptr);
  EXPECT_EQ(Main->Editor->CurrentPage()->FileName, File);
  EXPECT_EQ(Main->Editor->CurrentPage()->Text->document()->firstBlock().text().toStdString(),
            Lines[0]);
}

TEST_F(TMainCommandsTest, SaveAsChecksTheFolderBeforeSaving) {
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  const fs::path Folder = Dir / "models" / "pendulum";
  TSaveAsForm F(Main.get());
  EXPECT_EQ(F.DirectoryEdit1->text().toStdString(), Folder.string());
  F.show();

  // A name that is no model name: 721, the dialog stays open.
  F.DirectoryEdit1->setText(QString::fromStdString((Dir / "models" / "2nd").string()));
  F.Button1Click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{FormatText(LoadString(721), {"2nd"})});
  EXPECT_TRUE(F.isVisible());

  // A new folder that the user does not want: nothing made, still open.
  F.DirectoryEdit1->setText(QString::fromStdString((Dir / "other" / "copy").string()));
  F.Button1Click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                FormatText(LoadString(718), {(Dir / "other" / "copy").string()})});
  EXPECT_FALSE(fs::exists(Dir / "other"));
  EXPECT_TRUE(F.isVisible());

  // The current folder holds the model: 642; No keeps the dialog open.
  F.DirectoryEdit1->setText(QString::fromStdString(Folder.string() + "/"));
  F.Button1Click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadString(642)});
  EXPECT_TRUE(F.isVisible());

  // Yes to a new folder: made, saved there under its name, closed with OK.
  QueueSilentAnswer(mrYes);
  F.DirectoryEdit1->setText(QString::fromStdString((Dir / "other" / "copy").string()));
  M->SetChanged(true);
  F.Button1Click();
  EXPECT_FALSE(F.isVisible());
  EXPECT_EQ(F.result(), QDialog::Accepted);
  EXPECT_EQ(M->GetName(), "copy");
  EXPECT_EQ(M->Dir, (Dir / "other").string());
  EXPECT_TRUE(fs::is_regular_file(Dir / "other" / "copy" / "input.dat"));
  EXPECT_FALSE(M->IsChanged);
}

TEST_F(TMainCommandsTest, AFailedSaveEndsTheEquationsCommandAnd211YesOpensTheSynthesis) {
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  const std::string Dir0 = M->Dir;
  int Shown = 0;
  WhenDialogShown([&](TCompilForm*) { ++Shown; });
  // The model's folder cannot be made: the save fails, no dialog comes.
  std::ofstream(Dir / "plainfile") << "x";
  M->Dir = (Dir / "plainfile").string();
  M->SetChanged(true);
  Main->btnEquationsClick();
  QApplication::processEvents();
  EXPECT_EQ(Shown, 0);
  EXPECT_TRUE(M->IsChanged);
  // Saved again where it was; compile without equations, Yes: the dialog.
  M->Dir = Dir0;
  M->EqnOk = false;
  TakeSilentMessages();
  QueueSilentAnswer(mrYes);
  Main->btnCompileClick();
  EXPECT_EQ(Shown, 1);
  EXPECT_FALSE(M->IsChanged);
}

TEST_F(TMainCommandsTest, ControlFileOpensInTheEditorOrTheSourceFolder) {
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  const fs::path Folder = Dir / "models" / "pendulum";
  WhenDialogShown([](TCompilForm* F) {
    F->rgLangForm->SetItemIndex(0);
    F->chkCompiling->setChecked(false);
    F->btnGenerateClick(false);
  });
  Main->btnEquationsClick();
  ASSERT_EQ(M->Language, 0);
  const fs::path Control = UserUnitFile(Folder, 0, M->GetName());
  ASSERT_TRUE(fs::is_regular_file(Control));
  TakeSilentMessages();
  StartInputOptions();
  struct TEnd {
    ~TEnd() { EndInputOptions(); }
  } End;
  ASSERT_NE(InputOptions, nullptr);
  InputOptions->OpenPASinDelphi = false;
  // The command as the user gives it: Alt+C in the model's window.
  const auto AltC = [&] {
    KeyPress::Press(Main->WindowOf(M), Qt::Key_C, Qt::AltModifier, "c");
    QApplication::processEvents();
  };

  // Without the environment option: the control file in the editor.
  AltC();
  ASSERT_NE(Main->Editor, nullptr);
  EXPECT_EQ(Main->Editor->CurrentPage()->FileName, Control.string());
  // A missing control file: 636 and no new page.
  const fs::path Away = Control.string() + ".away";
  fs::rename(Control, Away);
  AltC();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadString(636)});
  EXPECT_EQ(Main->Editor->PageCount(), 1);
  fs::rename(Away, Control);

  const fs::path Src = Folder / LanguageFolder(0);
  // With it, on a desktop where nothing shows a folder (no launcher on the
  // search path): a box names the folder, and no other box follows.
  InputOptions->OpenPASinDelphi = true;
  {
    const char* OldPath = std::getenv("PATH");
    const std::string Saved = OldPath != nullptr ? OldPath : "";
    setenv("PATH", (Dir / "nothing").c_str(), 1);
    TakeSilentMessages();
    AltC();
    setenv("PATH", Saved.c_str(), 1);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{FormatText(LoadString(91642), {Src.string()})});
  }
  InputOptions->OpenPASinDelphi = false;

  // With it: the project files are written and the Pascal folder opened.
  std::vector<std::string> Opened;
  Main->OpenFolder = [&](const std::string& F) {
    Opened.push_back(F);
    return true;
  };
  InputOptions->OpenPASinDelphi = true;
  AltC();
  InputOptions->OpenPASinDelphi = false;
  EXPECT_EQ(Opened, std::vector<std::string>{Src.string()});
  std::ifstream Dof(Src / "vxtask.dof");
  std::string Line;
  std::vector<std::string> DofLines;
  while (std::getline(Dof, Line)) DofLines.push_back(Line);
  ASSERT_GE(DofLines.size(), 6u);
  EXPECT_EQ(DofLines[0], "[Directories]");
  EXPECT_EQ(DofLines[1], "OutputDir=" + Folder.string());
  EXPECT_EQ(DofLines[5], "RunParams=\"" + Folder.string() + "\"");
  std::ifstream Dsk(Src / "vxtask.dsk");
  std::getline(Dsk, Line);
  EXPECT_EQ(Line, "[Modules]");
  std::getline(Dsk, Line);
  EXPECT_EQ(Line, "Module0=" + Control.string());
}

// The tools menu opens the graphic converter, one window at a time.
TEST_F(TMainCommandsTest, GraphicConverterFromTheToolsMenu) {
  ASSERT_NE(Main->N7, nullptr);
  EXPECT_EQ(Main->N7->text(), QString::fromUtf8("Графический конвертер..."));
  EXPECT_EQ(GraphConverterForm, nullptr);
  Main->N7->trigger();
  TVXGraphConverterForm_v2* F = GraphConverterForm;
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->isVisible());
  Main->N7->trigger();
  EXPECT_EQ(GraphConverterForm, F);
  F->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(GraphConverterForm, nullptr);
}

TEST_F(TMainCommandsTest, CommandWindowsRenderForTheScreenshots) {
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  TCompilForm C(Main.get());
  C.Model = M;
  C.PrepareForModel(M);
  C.SetProtocolMode(0);
  C.show();
  TSaveAsForm S(Main.get());
  S.show();
  // The lesson pane, pinned, floating beside.
  const std::string OldRoot = InstallRoot;
  InstallRoot = (Dir / "install").string();
  fs::create_directories(Dir / "install" / "help");
  std::ofstream(Dir / "install" / "help" / "lesson1.html")
      << "<html><body><h2>Урок 1: маятник</h2><p>Откройте модель, нажмите F8, чтобы вывести "
         "ее уравнения, Ctrl+F9, чтобы построить ее библиотеку, и F9, чтобы начать "
         "расчет.</p></body></html>";
  THTMLForm* H = Main->ShowLesson(1);
  InstallRoot = OldRoot;
  ASSERT_NE(H, nullptr);
  H->setFloating(true);
  H->SetLocked(true);
  H->resize(480, 300);
  H->show();
  FollowTableLanguage();
  const QImage Synthesis = C.grab().toImage();
  const QImage SaveAs = S.grab().toImage();
  const QImage Lesson = H->grab().toImage();
  EXPECT_GT(Synthesis.width(), 200);
  EXPECT_GT(SaveAs.width(), 300);
  EXPECT_GT(Lesson.width(), 300);
  if (const char* Out = std::getenv("VX_SCREENS_DIR")) {
    fs::create_directories(Out);
    SaveScreen(Synthesis, "vxinput_synthesis.png", &C);
    SaveScreen(SaveAs, "vxinput_saveas.png", &S);
    SaveScreen(Lesson, "vxinput_lesson_pane.png", H);
  }
}

// The model commands follow the current model: off without one, on with
// one; the palettes show only with a model; the caption follows Save As;
// every command button is in view at the window's start size; no two
// buttons of a palette page carry one caption.
TEST_F(TMainCommandsTest, CommandStateFollowsTheCurrentModel) {
  Main->show();
  QApplication::processEvents();
  const std::vector<QAction*> ModelCommands = {
      Main->miSave,        Main->miSaveAs,     Main->miCheckData, Main->miSynthesis,
      Main->miCompile,     Main->miModeling,   Main->miExplorer,  Main->miInspector,
      Main->miControlFile, Main->miElementFile};
  for (QAction* A : ModelCommands) EXPECT_FALSE(A->isEnabled()) << A->text().toStdString();
  EXPECT_FALSE(Main->pcComponents->isVisible());
  EXPECT_FALSE(Main->miCloseModel->isVisible());
  for (QAction* A : Main->CommandPanel->actions()) {
    if (A->isSeparator()) continue;
    QWidget* B = Main->CommandPanel->widgetForAction(A);
    ASSERT_NE(B, nullptr) << A->text().toStdString();
    EXPECT_TRUE(B->isVisible()) << A->text().toStdString() << " hides behind the overflow";
  }
  for (const TMainForm::TPalettePage& P : Main->PalettePages) {
    std::set<QString> Captions;
    for (QToolButton* B : P.Buttons) {
      if (B != nullptr) {
        EXPECT_TRUE(Captions.insert(B->text()).second) << B->text().toStdString();
      }
    }
  }

  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  for (QAction* A : ModelCommands) EXPECT_TRUE(A->isEnabled()) << A->text().toStdString();
  EXPECT_TRUE(Main->pcComponents->isVisible());
  EXPECT_EQ(Main->windowTitle().toStdString(), "VX - описание моделей - pendulum");
  // Save As under a new name: the caption takes it.
  QueueSilentAnswer(mrYes);
  auto* Timer = new QTimer;
  const fs::path To = Dir / "models" / "renamed";
  QObject::connect(Timer, &QTimer::timeout, [Timer, To] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TSaveAsForm*>(W); F != nullptr && F->isVisible()) {
        Timer->stop();
        Timer->deleteLater();
        F->DirectoryEdit1->setText(QString::fromStdString(To.string()));
        F->Button1Click();
        return;
      }
  });
  Timer->start(5);
  Main->miSaveAs->trigger();
  EXPECT_EQ(M->GetName(), "renamed");
  EXPECT_EQ(Main->windowTitle().toStdString(), "VX - описание моделей - renamed");
  TakeSilentMessages();
}

// Each palette page, chosen by a click on its tab with a model open, at the
// program's width and at 1024 pixels: every button shows its whole name
// (its hint), inside the page, and every text of the palettes reads whole.
TEST_F(TMainCommandsTest, PaletteButtonsShowTheirWholeNames) {
  Main->show();
  ASSERT_NE(OpenPendulum("pendulum"), nullptr);
  FollowTableLanguage();
  for (const int Width : {Main->width(), 1024}) {
    SCOPED_TRACE(Width);
    Main->resize(Width, Main->height());
    SettleLayouts();
    QTabBar* Tabs = Main->pcComponents->tabBar();
    for (int P = 0; P < Main->pcComponents->count(); ++P) {
      if (!Main->pcComponents->isTabVisible(P)) continue;
      QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(P).center());
      SettleLayouts();
      ASSERT_EQ(Main->pcComponents->currentIndex(), P);
      QWidget* Page = Main->pcComponents->currentWidget();
      for (const QToolButton* B : Page->findChildren<QToolButton*>()) {
        if (B == Main->PalettePages[size_t(P)].Cancel) continue;
        EXPECT_EQ(B->text(), B->toolTip());
        EXPECT_TRUE(B->isVisible()) << B->text().toStdString();
        EXPECT_LE(B->geometry().right(), Page->width()) << B->text().toStdString();
      }
      ExpectScreenTexts(*Main->pcComponents, Tabs->tabText(P).toStdString(), true);
    }
  }
}

// Every command of VxInput's menus, chosen with the pendulum open and the
// main window 1024 pixels wide: every window and dialog it opens (windows of
// their own, and modal dialogs, which are then cancelled) shows each label,
// button, tab, column, field and cell text whole. Left out: the commands that
// end the program, close or write the model, derive, build or run it, and
// the recent models.
TEST_F(TMainCommandsTest, EveryCommandsWindowShowsItsTextsWhole) {
  Main->show();
  Main->resize(1024, Main->height());
  ASSERT_NE(OpenPendulum("pendulum"), nullptr);
  FollowTableLanguage();
  SettleLayouts();
  const std::set<QAction*> Skipped = {Main->miExit,      Main->miCloseModel, Main->miSave,
                                      Main->miSynthesis, Main->miCompile,    Main->miModeling,
                                      Main->miSaveAs};
  std::vector<QAction*> Commands;
  std::vector<QMenu*> Menus;
  for (QAction* M : Main->menuBar()->actions())
    if (M->menu()) Menus.push_back(M->menu());
  while (!Menus.empty()) {
    QMenu* M = Menus.back();
    Menus.pop_back();
    if (M == Main->miReopen) continue;
    for (QAction* C : M->actions()) {
      if (C->menu())
        Menus.push_back(C->menu());
      else if (!C->isSeparator() && C->isVisible() && C->isEnabled() && !Skipped.count(C))
        Commands.push_back(C);
    }
  }
  EXPECT_GT(Commands.size(), 15u);
  std::string Name;
  QTimer Answer;
  QObject::connect(&Answer, &QTimer::timeout, [&] {
    QWidget* M = QApplication::activeModalWidget();
    if (M == nullptr || !M->isVisible()) return;
    SettleLayouts();
    ExpectScreenTexts(*M, Name + ": " + M->metaObject()->className(), true);
    if (auto* D = qobject_cast<QDialog*>(M))
      D->reject();
    else
      M->close();
  });
  Answer.start(30);
  for (QAction* C : Commands) {
    Name = C->text().toStdString();
    SCOPED_TRACE(Name);
    const QWidgetList Tops = QApplication::topLevelWidgets();
    C->trigger();
    SettleLayouts();
    for (QWidget* W : QApplication::topLevelWidgets()) {
      if (Tops.contains(W) || !W->isVisible() || qobject_cast<QMenu*>(W)) continue;
      ExpectScreenTexts(*W, Name + ": " + W->windowTitle().toStdString(), true);
      if (!qobject_cast<TVXWizardForm*>(W)) W->close();
    }
    SettleLayouts();
  }
  Answer.stop();
  TakeSilentMessages();
}

// A folder chosen in a file dialog for one model is forgotten when a model
// opens or closes, whichever way: the next model's dialogs start in its own
// folder.
TEST_F(TMainCommandsTest, OpeningOrClosingAModelForgetsTheDialogFolder) {
  const fs::path A = CopyExample("pendulum", "A"), B = CopyExample("pendulum", "B");
  ASSERT_NE(OpenFolder(A), nullptr);
  const fs::path Chosen = Dir / "chosen";
  fs::create_directories(Chosen);
  struct Case {
    const char* Way;
    std::function<void()> Act;
    fs::path Current;  // the current model's folder after it
  } Cases[] = {
      {"open", [&] { ASSERT_NE(OpenFolder(B), nullptr); }, B},
      {"close command",
       [&] {
         Main->miCloseModel->trigger();
         QApplication::processEvents();
       },
       A},
      {"recent list",
       [&] {
         ASSERT_FALSE(Main->miReopen->actions().isEmpty());
         Main->miReopen->actions().front()->trigger();
         QApplication::processEvents();
       },
       B},
  };
  for (const Case& C : Cases) {
    DialogFolder = Chosen.string();
    C.Act();
    EXPECT_TRUE(DialogFolder.empty()) << C.Way;
    ASSERT_NE(Main->GetCurrentModel(), nullptr) << C.Way;
    EXPECT_EQ(fs::path(GetModelDir()), C.Current) << C.Way;
  }
  DialogFolder.clear();
}

// The keys of the menu commands work while a model window is active, as
// the platform delivers a key to its shortcuts.
TEST_F(TMainCommandsTest, CommandKeysWorkInTheModelWindow) {
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Main->WindowOf(M);
  ASSERT_NE(W, nullptr);
  W->activateWindow();
  QApplication::setActiveWindow(W);
  QApplication::processEvents();
  if (QApplication::activeWindow() != W) GTEST_SKIP() << "no active window on this platform";
  // Each key goes to the model window: a dialog that a key before opened,
  // or a hidden pane's focus change that the X server reports late, may
  // have taken the activation by the time the next key is pressed. The
  // pending events go first, so that none of them undoes the activation
  // before the key arrives.
  auto Press = [W](int Key, Qt::KeyboardModifiers Mods) {
    QApplication::processEvents();
    QApplication::setActiveWindow(W);
    QWidget* Focus = QApplication::focusWidget();
    QObject* Target = Focus != nullptr && W->isAncestorOf(Focus) ? Focus : W;
    return qt_sendShortcutOverrideEvent(Target, 0, Key, Mods);
  };
  // F12, F11 and Alt+I: the inspector, the element list, the identifiers.
  const std::vector<std::tuple<int, Qt::KeyboardModifiers, QDockWidget*>> Panes = {
      {Qt::Key_F12, Qt::NoModifier, W->Inspector},
      {Qt::Key_F11, Qt::NoModifier, W->Explorer},
      {Qt::Key_I, Qt::AltModifier, W->IdentifierDock}};
  for (const auto& [Key, Mods, Pane] : Panes) {
    ASSERT_NE(Pane, nullptr) << Key;
    Pane->hide();
    EXPECT_TRUE(Press(Key, Mods)) << Key;
    EXPECT_FALSE(Pane->isHidden()) << Key;
  }
  // F7: the check page.
  EXPECT_TRUE(Press(Qt::Key_F7, Qt::NoModifier));
  EXPECT_EQ(W->CurrentPage, 12);
  // Ctrl+S: the changed model is saved.
  M->SetChanged(true);
  EXPECT_TRUE(Press(Qt::Key_S, Qt::ControlModifier));
  EXPECT_FALSE(M->IsChanged);
  // F8: the synthesis dialog.
  WhenDialogShown([](TCompilForm*) {});
  EXPECT_TRUE(Press(Qt::Key_F8, Qt::NoModifier));
  EXPECT_NE(Main->CompilForm, nullptr);
  TakeSilentMessages();
  // Ctrl+F9 and F9 on a model without equations: question 211 each.
  for (auto [Key, Mods] : {std::pair{int(Qt::Key_F9), Qt::KeyboardModifiers(Qt::ControlModifier)},
                           std::pair{int(Qt::Key_F9), Qt::KeyboardModifiers()}}) {
    EXPECT_TRUE(Press(Key, Mods));
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u) << Mods.toInt();
    EXPECT_NE(Boxes[0].Text.find(M->GetName()), std::string::npos) << Boxes[0].Text;
  }
}

}  // namespace

// Every tool window and pane the main window opens, opened by its menu item
// with the pendulum's window up and closed by its close box (a pane by its
// dock's button): it goes, and the main window offers what it offered
// before, the model's commands among them.
TEST_F(TMainCommandsTest, EveryToolWindowsCloseBoxLeavesTheCommandsAsTheyWere) {
  Main->show();
  TVXSimpleObject* M = OpenPendulum("pendulum");
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Main->WindowOf(M);
  ASSERT_NE(W, nullptr);
  QApplication::processEvents();
  const auto Commands = [&] {
    std::vector<std::pair<std::string, bool>> C;
    for (QAction* A : Main->findChildren<QAction*>())
      if (!A->text().isEmpty() && !A->isSeparator())
        C.emplace_back(A->text().toStdString(), A->isEnabled());
    return C;
  };
  const auto Newest = [](auto* Of) -> QWidget* {
    for (QWidget* T : QApplication::topLevelWidgets())
      if (auto* F = dynamic_cast<decltype(Of)>(T); F != nullptr && F->isVisible()) return F;
    return nullptr;
  };
  struct TRow {
    const char* What;
    QAction* Item;
    std::function<QWidget*()> Window;
  };
  const std::vector<TRow> Rows = {
      {"text editor", Main->miEditor, [&] { return static_cast<QWidget*>(Main->Editor); }},
      {"calculator", Main->miCalculator,
       [&] { return Newest(static_cast<TIdentifierForm*>(nullptr)); }},
      {"coordinate transformation", Main->miCoordTransf,
       [&] { return static_cast<QWidget*>(Main->CoordTransfForm.data()); }},
      {"window list", Main->miWindowList,
       [&] { return static_cast<QWidget*>(Main->WindowListForm); }},
      {"graphic converter", Main->N7,
       [&] { return Newest(static_cast<TVXGraphConverterForm_v2*>(nullptr)); }},
      {"inspector pane", Main->miInspector, [&] { return static_cast<QWidget*>(W->Inspector); }},
      {"element list pane", Main->miExplorer, [&] { return static_cast<QWidget*>(W->Explorer); }},
      {"identifier pane", Main->miIdentifiers,
       [&] { return static_cast<QWidget*>(W->IdentifierDock); }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    ASSERT_NE(R.Item, nullptr);
    const auto Before = Commands();
    ASSERT_TRUE(R.Item->isEnabled());
    R.Item->trigger();
    QApplication::processEvents();
    QPointer<QWidget> Opened = R.Window();
    ASSERT_FALSE(Opened.isNull()) << "no window";
    ASSERT_TRUE(Opened->isVisible());
    ClickCloseBox(Opened);
    for (int i = 0; i < 10; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(Opened.isNull() || !Opened->isVisible()) << "still there";
    EXPECT_EQ(Commands(), Before);
  }
  TakeSilentMessages();
}
