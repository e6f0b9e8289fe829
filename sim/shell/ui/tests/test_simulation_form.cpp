/*
 * Drives the simulator's main window and its options dialog directly from code, without a person
 * at the screen. The fixture installs the services the window needs, switches message boxes to
 * silent collection, and hands out throwaway copies of the pendulum model. A typical test builds a
 * form with command-line style arguments, calls its activation by hand to trigger the opening,
 * then checks the form, the global model state, the test registry and the files left in the model
 * folder. Model, options, integration settings and batch flags are global and outlive a form, so
 * tests put back what they change, and several destroy one form and build a second to play the
 * next program start.
 */
#include <gtest/gtest.h>

#include "foundation/ui/tests/FileDialogRecorder.h"
#include "foundation/ui/tests/ScreenShots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/ui/About.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/FileDialogs.h"
#include "model/Joints.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/IntOptions.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/shell/ui/tests/SimShellTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

// Root of the registry section the form writes to; the tests append subkeys such as the recent
// list and the toolbars to it, so they check stored values and not just the form's memory.
const std::string P = SimulatorProductKey;

// Binary mode keeps the bytes as written, without newline translation. A file that can't be opened
// gives an empty string, so a search in the result then fails in the test that asked for it.
std::string ReadAllSimulationForm(const fs::path& F) {
  std::ifstream in(F, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Shared setting for all tests of this file. Model copies live below the fixture's Dir, because
// opening and closing a model writes into its folder and the example in the source tree must stay
// as it is.
class TFormTest : public TRegistryTestFixture {
 protected:
  // The base fixture comes first so that everything after it works on the test registry, and the
  // widget application must exist before a test constructs a form. Messages left from earlier code
  // are dropped here, so the counts taken in a test start from zero.
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    InstallJointServices();
    InstallSimulationServices();
    InstallModelEvaluation();
    CreateProgramOptions();
    TakeSilentMessages();
    SetSilentMessageBoxes(true);
  }
  // The model is closed while the services and the test registry are still in place. The names and
  // flags cleared afterwards are globals: a run mode left over from one test would change how the
  // next test's form behaves.
  void TearDown() override {
    MainObject.CloseModel();
    ModelsFolder.clear();
    CurrentModelName.clear();
    SetSilentMessageBoxes(false);
    BatchMode = 0;
    ServerRunActive = false;
    TRegistryTestFixture::TearDown();
  }
  // A copy of the pendulum example under Dir/Models/<Name>.
  fs::path Pendulum(const std::string& Name) {
    // The given name becomes the folder's name and with it the model name the form shows, so a
    // test can hold several separate models by using different names.
    return CopyModelFolder(Dir, fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum", Name);
  }
  // Expected window title with a model open: text 425 with the folder put in. Without a model the
  // title is text 424, which the tests compare directly.
  static std::string Caption(const fs::path& Folder) {
    return FormatText(LoadString(425), {Folder.string()});
  }
};

// Construction and opening are two steps: after the constructor the title is still the one without
// a model, though the folder was already passed in. The first activation opens it and sets the
// model root, model name, title and menu items together.
TEST_F(TFormTest, FirstActivationOpensTheModelFolderWithCapitals) {
  const fs::path A = Pendulum("PendulumA");
  TSimulationForm F({A.string()});
  EXPECT_EQ(F.windowTitle().toStdString(), LoadString(424));
  F.FormActivate();
  ASSERT_NE(CurrentModel(), nullptr);
  EXPECT_EQ(F.ModelFolder(), A.string());
  EXPECT_EQ(ModelRootFolder(), (Dir / "Models").string());
  EXPECT_EQ(ShellModelName(), "PendulumA");
  EXPECT_EQ(F.windowTitle().toStdString(), Caption(A));
  EXPECT_NE(F.windowTitle().toStdString().find("PendulumA"), std::string::npos);
  EXPECT_TRUE(F.miClose->isEnabled());
  EXPECT_TRUE(F.miFile->isEnabled());
  // A second activation opens nothing again.
  F.FormActivate();
  EXPECT_EQ(F.ModelFolder(), A.string());
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(TFormTest, OpenObjectPathsLibraryNamesMissingFoldersAndTheSameModel) {
  const fs::path A = Pendulum("PendulumA");
  const fs::path B = Pendulum("Second");
  TSimulationForm F({});
  F.FormActivate();
  EXPECT_EQ(CurrentModel(), nullptr);  // no argument, no automatic opening

  // A folder that does not exist: false without a box; nothing changes.
  EXPECT_FALSE(F.OpenObject((Dir / "Models" / "Missing").string(), true, true));
  EXPECT_EQ(CurrentModel(), nullptr);
  ASSERT_TRUE(F.OpenObject(A.string(), true, true));
  // This path differs from the existing PendulumA in the case of one letter and still counts as
  // missing. Case is ignored for the library file's name, as the table below shows, but not for
  // the folder's.
  EXPECT_FALSE(F.OpenObject((Dir / "Models" / "pendulumA").string(), true, true));
  EXPECT_EQ(F.ModelFolder(), A.string());
  EXPECT_TRUE(TakeSilentMessages().empty());

  // The library file, in any case, stands for its folder.
  struct TCase {
    fs::path Path;
    fs::path Opened;
  };
  // The rows alternate between the two folders, and PendulumA is open at the start, so each row
  // has to switch models. A call that did nothing would leave the wrong folder in ModelFolder and
  // fail. The last row checks that a trailing slash is dropped from the stored folder.
  const TCase cases[] = {
      {B / "VxTask.so", B},
      {A / "VXTASK.SO", A},
      {B / "vxtask.so", B},
      {fs::path(A.string() + "/"), A},
  };
  for (const TCase& c : cases) {
    EXPECT_TRUE(F.OpenObject(c.Path.string(), false, true)) << c.Path;
    EXPECT_EQ(F.ModelFolder(), c.Opened.string()) << c.Path;
  }
  EXPECT_TRUE(TakeSilentMessages().empty());

  // The open model given again, spelt otherwise: the same model, one error
  // box with ShowIfSame, none without; the model stays open.
  const std::string other = (Dir / "Models" / "." / "Second" / ".." / "Second").string();
  EXPECT_TRUE(F.OpenObject(other, false, true));
  EXPECT_TRUE(TakeSilentMessages().empty());
  // The pointer is kept to show that the second request does not reload: an unchanged address
  // together with the single box means the open model was left in place.
  TVXSimpleObject* before = CurrentModel();
  EXPECT_TRUE(F.OpenObject(other, true, true));
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  EXPECT_EQ(CurrentModel(), before);
}

// Follows the list through a whole session. Opening A, B, C gives first an empty list, then A,
// then B A. Opening A again moves C to the front and removes A, giving C B. Closing A gives A C B,
// and opening B takes it out, leaving A C.
TEST_F(TFormTest, RecentListNeverHoldsTheOpenModel) {
  const fs::path A = Pendulum("A"), B = Pendulum("B"), C = Pendulum("C");
  {
    TSimulationForm F({A.string()});
    F.FormActivate();
    EXPECT_TRUE(F.MRUManager.Items().empty());
    ASSERT_TRUE(F.OpenObject(B.string(), false, true));
    EXPECT_EQ(F.MRUManager.Items(), std::vector<std::string>{A.string()});
    ASSERT_TRUE(F.OpenObject(C.string(), false, true));
    EXPECT_EQ(F.MRUManager.Items(), (std::vector<std::string>{B.string(), A.string()}));
    // Reopening a model of the list takes it out of the list.
    ASSERT_TRUE(F.OpenObject(A.string(), false, true));
    EXPECT_EQ(F.MRUManager.Items(), (std::vector<std::string>{C.string(), B.string()}));
    EXPECT_FALSE(F.MRUManager.Contains(F.ModelFolder()));
    // The Reopen menu has to follow the list, one entry for each of the two remaining models.
    EXPECT_EQ(F.miReopen->actions().size(), 2);
    // Closing puts the model first.
    F.miCloseClick();
    EXPECT_EQ(CurrentModel(), nullptr);
    EXPECT_EQ(ShellModelName(), "");
    EXPECT_EQ(F.windowTitle().toStdString(), LoadString(424));
    EXPECT_EQ(F.MRUManager.Items().front(), A.string());
    ASSERT_TRUE(F.OpenObject(B.string(), false, true));
    EXPECT_EQ(F.MRUManager.Items(), (std::vector<std::string>{A.string(), C.string()}));
  }
  // The end of the program stores the list with the open model first, and
  // SimRun false; the next start opens that model when so set.
  EXPECT_EQ(Reg().ReadString(P, "SimRun"), "0");
  EXPECT_EQ(Reg().ReadString(P + "\\MRIntegratorProjects", "1"), B.string());
  // The model is held globally and not by the form, so it is closed and its name cleared by hand.
  // Otherwise the second form would not begin like a fresh program start.
  MainObject.CloseModel();
  CurrentModelName.clear();
  SimulatorOptions().AutoOpenLastObject = true;
  TSimulationForm G({});
  // SimRun is 1 as long as a form exists and 0 after it is gone, so it turns to 1 at construction,
  // before the model is opened.
  EXPECT_EQ(Reg().ReadString(P, "SimRun"), "1");
  G.FormActivate();
  EXPECT_EQ(G.ModelFolder(), B.string());
  EXPECT_FALSE(G.MRUManager.Contains(B.string()));
  SimulatorOptions().AutoOpenLastObject = false;
}

TEST_F(TFormTest, LeavingAModelSavesItsWorkingStateUnderTheOptions) {
  struct TCase {
    bool Identifiers, Initial;
  };
  // All four combinations are tried, so each switch is shown to govern its own file: with
  // identifiers off and initial on, last.xv must appear and last.par must not.
  const TCase cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  int n = 0;
  for (const TCase& c : cases) {
    // Each combination gets a fresh folder, W0 to W3, since a file saved by an earlier round would
    // hide a missing or unwanted save. W0 has both switches on, which is why its last.par is the
    // one read after the loop.
    const fs::path A = Pendulum('W' + std::to_string(n++));
    SimulatorOptions().AutoSaveIdentifiers = c.Identifiers;
    SimulatorOptions().AutoSaveInitial = c.Initial;
    TSimulationForm F({A.string()});
    F.FormActivate();
    ASSERT_NE(CurrentModel(), nullptr);
    F.miCloseClick();
    EXPECT_EQ(fs::exists(A / "last.par"), c.Identifiers);
    EXPECT_EQ(fs::exists(A / "last.xv"), c.Initial);
  }
  // The saved identifiers hold the model's values.
  const std::string par = ReadAllSimulationForm(Dir / "Models" / "W0" / "last.par");
  EXPECT_NE(par.find("\nl = 1"), std::string::npos) << par;
  EXPECT_NE(par.find("\nm = 2"), std::string::npos) << par;
  // The options object is shared program state that outlives the forms, and the last case left
  // both switches off.
  SimulatorOptions().AutoSaveIdentifiers = SimulatorOptions().AutoSaveInitial = true;
}

TEST_F(TFormTest, TheRunConfigurationLeftBehindComesBackAtTheNextOpen) {
  for (const bool Desktop : {false, true}) {
    const fs::path A = Pendulum(Desktop ? "D1" : "D0");
    fs::remove(A / "last.icf");  // the example's own configuration: none left behind yet
    // The switch is set before the form closes the model, because closing is when last.icf is
    // written or skipped.
    SimulatorOptions().AutoSaveDesktop = Desktop;
    {
      TSimulationForm F({A.string()});
      F.FormActivate();
      ASSERT_NE(CurrentModel(), nullptr);
      // Both values differ from the defaults, so the second form can only show them if they were
      // stored and read back.
      IntegrationSettings.EndTime = 2.5;
      IntegrationSettings.Tolerance = 2e-7;
      F.miCloseClick();
    }
    EXPECT_EQ(fs::exists(A / "last.icf"), Desktop);
    // Wipes the values still in memory. Without this the settings of the first form would survive
    // globally and the check would pass even if nothing had been read from last.icf.
    IntegrationSettings = TIntegrationSettings{};
    TSimulationForm F({A.string()});
    F.FormActivate();
    ASSERT_NE(CurrentModel(), nullptr);
    // With the desktop switch off no file exists and the freshly reset defaults have to stay; with
    // it on, 2.5 and 2e-7 return from the file.
    EXPECT_EQ(IntegrationSettings.EndTime, Desktop ? 2.5 : TIntegrationSettings{}.EndTime);
    EXPECT_EQ(IntegrationSettings.Tolerance, Desktop ? 2e-7 : TIntegrationSettings{}.Tolerance);
    F.miCloseClick();
  }
  SimulatorOptions().AutoSaveDesktop = true;
  IntegrationSettings = TIntegrationSettings{};
}

TEST_F(TFormTest, ToolBarPlacesComeBackAtTheNextStart) {
  {
    TSimulationForm F({});
    // The form is not shown in this test, so isVisible would be false for every bar. isHidden
    // tells whether a bar was hidden explicitly, which is the state being stored.
    for (QToolBar* T : F.ToolBars) EXPECT_FALSE(T->isHidden());
    F.ToolBarSimulation->hide();
    F.ToolBarOpenSave->hide();
    // The places are written on closing the form, and a new form reads them in its constructor, so
    // the registry can be edited between the two.
    EXPECT_TRUE(F.FormClose());
  }
  EXPECT_EQ(Reg().ReadString(P + "\\ToolBars\\ToolBar2", "Visible"), "0");
  // Editing the registry proves that the second form really reads it. The first form left both
  // ToolBarOpenSave and ToolBarSimulation hidden; now ToolBar1 brings the former back, the
  // untouched ToolBar2 keeps the latter hidden, and ToolBar5 hides ToolBarRailWay, which was
  // visible before.
  Reg().WriteString(P + "\\ToolBars\\ToolBar1", "Visible", "1");
  Reg().WriteString(P + "\\ToolBars\\ToolBar5", "Visible", "0");
  TSimulationForm G({});
  EXPECT_FALSE(G.ToolBarOpenSave->isHidden());
  EXPECT_TRUE(G.ToolBarSimulation->isHidden());
  EXPECT_TRUE(G.ToolBarRailWay->isHidden());
  EXPECT_FALSE(G.ToolBarExperiments->isHidden());
}

TEST_F(TFormTest, OptionsDialogCancelKeepsProgramOptionsOkTakesThem) {
  TSimulatorOptions& prog = SimulatorOptions();
  // A full copy, so that the comparison after the cancel covers all options and not just the three
  // the dialog touched.
  const TSimulatorOptions before = prog;
  std::string dialogPrefix;
  // The callback stands in for the user: it works on the dialog's controls and ends it with reject
  // or accept, which decides the returned value. The dialog edits its own Options, and the
  // program's options take them over on acceptance alone.
  EXPECT_FALSE(RunIntOptions(prog, nullptr, [&](TIntOptions& D) {
    EXPECT_EQ(D.ceCommentPrefix->text().toStdString(), before.CommentPrefix);
    D.ceCommentPrefix->setText("%%");
    D.chkZDown->setChecked(!before.ZDown);
    D.cbFormat->setCurrentIndex(2);
    D.reject();
    dialogPrefix = D.Options.CommentPrefix;  // filled from the controls all the same
  }));
  EXPECT_EQ(dialogPrefix, "%%");
  EXPECT_EQ(prog, before);

  EXPECT_TRUE(RunIntOptions(prog, nullptr, [&](TIntOptions& D) {
    D.ceCommentPrefix->setText("%%");
    D.chkAutoDeleteVariables->setChecked(true);
    D.cbFormat->setCurrentIndex(1);
    D.sePrecision->setValue(5);
    D.accept();
  }));
  EXPECT_EQ(prog.CommentPrefix, "%%");
  EXPECT_TRUE(prog.AutoDeleteVars);
  EXPECT_EQ(prog.ExportFloatFormat, effExponent);
  EXPECT_EQ(prog.Precision, 5);
  // An option the callback did not touch has to come through the accepted dialog unchanged, so the
  // transfer from options to controls and back loses nothing here.
  EXPECT_EQ(prog.esSeparator, before.esSeparator);
}

// The options dialog's browse buttons open the common dialog (the folder
// dialog for the temporary files, the open dialog of the workbook template
// with its filter), which the program's test hook answers; the choice lands
// in the button's edit.
TEST_F(TFormTest, OptionsBrowseButtonsOpenTheCommonDialog) {
  TIntOptions D;
  D.ShowOptions();
  D.show();
  // The edit contains more than one tool button, and none is reachable by name. The browse button
  // is recognised by a visible default action with an empty tooltip; the assertion after the loop
  // stops the test if no button matches.
  QToolButton* TempBrowse = nullptr;
  for (QToolButton* B : D.deTemporaryFilesPath->findChildren<QToolButton*>())
    if (B->defaultAction() != nullptr && B->defaultAction()->isVisible() &&
        B->defaultAction()->toolTip().isEmpty())
      TempBrowse = B;
  ASSERT_NE(TempBrowse, nullptr);
  // The folder is not created. The path just has to travel from the answered dialog into the edit,
  // so any recognisable text serves for both rows.
  const std::string Chosen = (std::filesystem::temp_directory_path() / "vx_chosen").string();
  const struct {
    const char* Name;
    QAbstractButton* Button;
    QLineEdit* Edit;
    bool Folder;
    std::string Filter;
  } Rows[] = {
      {"temporary files folder", TempBrowse, D.deTemporaryFilesPath, true, ""},
      {"workbook template", D.bShowFileDialog, D.eTemplateFile, false,
       "Файлы Microsoft Excel (*.xls)|*.xls"},
  };
  // Answers each dialog with the chosen path and records the request. It has to live through the
  // whole loop, since the clicks below would otherwise open real dialogs and wait for a person.
  TFileDialogRecorder Dialogs(Chosen);
  std::vector<TFileDialogRequest>& Asked = Dialogs.Asked;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    // Turns to the page that holds the button before clicking, so the click goes to a button on
    // the current page, as it would for a user.
    for (int i = 0; i < D.Pages->count(); ++i)
      if (D.Pages->widget(i)->isAncestorOf(Row.Button)) D.Pages->setCurrentIndex(i);
    // Read before the click, because the answer overwrites the edit. It is needed to check that
    // the folder dialog starts from the folder entered so far.
    const std::string Start = Row.Edit->text().toStdString();
    Asked.clear();
    QTest::mouseClick(Row.Button, Qt::LeftButton, {}, Row.Button->rect().center());
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Folder, Row.Folder);
    EXPECT_EQ(Asked[0].Filter, Row.Filter);
    if (Row.Folder) {
      EXPECT_EQ(Asked[0].Dir, Start);
    }
    EXPECT_EQ(Row.Edit->text().toStdString(), Chosen);
  }
}

TEST_F(TFormTest, FormatExampleFollowsEachControlAtOnce) {
  TIntOptions D;
  D.ShowOptions();
  EXPECT_EQ(D.lbSourceNumberExample->text(), "12345.6789");
  EXPECT_EQ(D.lbFormattedNumberExample->text(), "12345.6789");
  struct TStep {
    int Control;  // 0 format, 1 precision, 2 digits
    int Value;
    const char* Shown;
  };
  // The steps build on each other, each changing one control and keeping the rest. In the exponent
  // format precision 4 turns 12345.6789 into 1.235E+4, and two digits widen the exponent to E+04.
  // The fixed format still shows 1.235E+04, because four significant digits can't hold the five
  // before the point; precision 6 gives 12345.70 with two decimals. The general format at
  // precision 3 ends with 1.23E4.
  const TStep steps[] = {
      {0, 1, "1.23456789000000E+4"},
      {1, 4, "1.235E+4"},
      {2, 2, "1.235E+04"},
      {0, 2, "1.235E+04"},
      {1, 6, "12345.70"},
      {2, 1, "12345.7"},
      {0, 0, "12345.7"},
      {1, 3, "1.23E4"},
  };
  for (const TStep& s : steps) {
    if (s.Control == 0) D.cbFormat->setCurrentIndex(s.Value);
    if (s.Control == 1) D.sePrecision->setValue(s.Value);
    if (s.Control == 2) D.seDigits->setValue(s.Value);
    // The label is read right after the control changes, without processing events, so the example
    // must be updated inside the control's own change signal.
    EXPECT_EQ(D.lbFormattedNumberExample->text().toStdString(), s.Shown)
        << s.Control << " " << s.Value;
  }
  // The legend decides whether the series-name switches can be changed.
  D.chkLegend->setChecked(true);
  EXPECT_TRUE(D.chkIncludeName->isEnabled() && D.chkIncludeComment->isEnabled());
  D.chkLegend->setChecked(false);
  EXPECT_FALSE(D.chkIncludeName->isEnabled() || D.chkIncludeComment->isEnabled());
}

// With VX_SCREENS_DIR set (scripts/screens.sh), the main window with a model,
// the options dialog and the about box are saved as pictures.
TEST_F(TFormTest, WindowsRenderForTheScreenshots) {
  const fs::path A = Pendulum("pendulum");
  TSimulationForm F({A.string()});
  F.resize(1024, 700);
  F.show();
  F.FormActivate();
  QApplication::processEvents();
  ASSERT_EQ(F.windowTitle().toStdString(), Caption(A));
  TIntOptions D(&F);
  // The dialog is used here without RunIntOptions, so its options have to be filled by hand before
  // ShowOptions copies them into the controls.
  D.Options.Assign(SimulatorOptions());
  D.ShowOptions();
  D.show();
  D.adjustSize();
  TFormAbout About(&F);
  About.Program = 1;
  About.show();
  About.adjustSize();
  QApplication::processEvents();
  EXPECT_FALSE(About.LabelCaption->text().isEmpty());
  FollowTableLanguage();
  // The windows are rendered and their sizes checked in every run; the environment variable
  // decides only whether the pictures are also saved.
  const QImage main = F.grab().toImage();
  ExpectScreenTexts(F, "vxsimul_main.png");
  const QImage options = D.grab().toImage();
  const QImage about = About.grab().toImage();
  EXPECT_GT(main.width(), 500);
  EXPECT_GT(options.width(), 200);
  EXPECT_GT(about.width(), 200);
  if (const char* out = std::getenv("VX_SCREENS_DIR")) {
    fs::create_directories(out);
    // The window frame is the desktop's: the caption goes above the picture.
    QImage framed(main.width(), main.height() + 24, QImage::Format_RGB32);
    // The image is 24 pixels higher than the grab. That strip is filled and carries the title, and
    // the window is drawn below it from y = 24.
    framed.fill(QColor(60, 80, 120));
    QPainter p(&framed);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, main.width() - 16, 24), Qt::AlignVCenter, F.windowTitle());
    p.drawImage(0, 24, main);
    // Painting must be finished before the image is saved, while the painter object itself lives
    // on to the end of the block.
    p.end();
    SaveScreen(framed, "vxsimul_main.png");
    SaveScreen(options, "vxsimul_options.png", &D);
    SaveScreen(about, "vxsimul_about.png", &About);
  }
}

}  // namespace

namespace {

// The pendulum's bob hangs on a hinge at the origin, its centre a rod length
// l = 1 from the hinge point, which lies at (0, 0, l) in the bob's axes; the
// start angle is 0.5 rad about the y axis.
TEST_F(TFormTest, BodyPointPositionOfTheOpenModel) {
  const fs::path A = Pendulum("pendulum");
  TSimulationForm F({A.string()});
  F.FormActivate();
  ASSERT_NE(CurrentModel(), nullptr);
  ASSERT_GE(SubsystemCount, 1);
  // Subsystems are counted from 1, so the first one is at index 1 and the check for at least one
  // subsystem has to come before this access.
  TSimSubsystem& S = *SimSubsystems[1];
  const TBasicElement* bob = nullptr;
  // Entries of the body list may be empty or have no model element, so both are tested before the
  // name is read.
  for (auto& B : S.Bodies)
    if (B && B->ModelElement && B->ModelElement->GetName() == "bob") bob = B->ModelElement;
  ASSERT_NE(bob, nullptr);
  // Starts from values that fit neither expected point, so a call that returned true without
  // writing its result would fail the checks.
  TVec3 hinge{9, 9, 9}, centre{9, 9, 9};
  ASSERT_TRUE(SimulatedBodyPointPosition(bob, TVec3{0, 0, 1}, nullptr, hinge));
  ASSERT_TRUE(SimulatedBodyPointPosition(bob, TVec3{0, 0, 0}, nullptr, centre));
  for (double h : hinge) EXPECT_NEAR(h, 0, 1e-12);
  EXPECT_NEAR(std::hypot(centre[0], centre[1], centre[2]), 1, 1e-12);
  // The centre lies in the x-z plane at distance 1, so its coordinates have the sizes sin 0.5,
  // about 0.479, and cos 0.5, about 0.878. Absolute values leave the direction of the axes open.
  EXPECT_NEAR(std::fabs(centre[0]), std::sin(0.5), 1e-9);
  EXPECT_NEAR(centre[1], 0, 1e-12);
  EXPECT_NEAR(std::fabs(centre[2]), std::cos(0.5), 1e-9);
  // A body that is not simulated leaves the result alone.
  TVec3 none{7, 7, 7};
  EXPECT_FALSE(SimulatedBodyPointPosition(nullptr, TVec3{}, nullptr, none));
  EXPECT_EQ(none, (TVec3{7, 7, 7}));
}

}  // namespace

namespace {

TEST_F(TFormTest, LanguageQuestionAtCreationOnlyWithAPerson) {
  std::filesystem::create_directories(Dir / "install" / "locals");
  std::ofstream(Dir / "install" / "locals" / "vxinput.enu") << "x";
  const fs::path A = Pendulum("pendulum");
  struct TCase {
    std::vector<std::string> Args;
    size_t Boxes, LogLines;
  };
  // A start with a person gets one box and no log line; a silent start gets the reverse. The
  // switch is accepted in either case and need not be the first after the folder.
  const TCase cases[] = {
      {{A.string()}, 1, 0},
      {{A.string(), "/S"}, 0, 1},
      {{A.string(), "/x", "/s"}, 0, 1},
  };
  for (const TCase& c : cases) {
    // The log keeps growing over the cases, so lines are counted as a difference from this point.
    const size_t logged = MessageLog->size();
    TakeSilentMessages();
    {
      // The form is not activated here, so the box or the log line can come only from its
      // construction or destruction, not from opening the model.
      TSimulationForm F(c.Args);
      EXPECT_EQ(Reg().ReadString(P, "SimRun"), "1");
      EXPECT_FALSE(F.TerminateRequested);
    }
    // A silent case leaves the batch mode set beyond the form's life, so it is cleared before the
    // next case starts.
    BatchMode = 0;
    EXPECT_EQ(TakeSilentMessages().size(), c.Boxes) << c.Args.size();
    EXPECT_EQ(MessageLog->size() - logged, c.LogLines) << c.Args.size();
  }
}

TEST_F(TFormTest, ClosingIsRefusedWhileAServerRunIsActive) {
  const fs::path A = Pendulum("pendulum");
  TSimulationForm F({A.string()});
  F.FormActivate();
  // Drops anything reported during opening, so the single box expected below belongs to the
  // refused closing.
  TakeSilentMessages();
  ServerRunActive = true;
  EXPECT_FALSE(F.FormClose());
  ServerRunActive = false;
  const auto boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, LoadString(879));
  EXPECT_NE(CurrentModel(), nullptr);
  // Closing then saves the working state and closes the model.
  EXPECT_TRUE(F.FormClose());
  EXPECT_EQ(CurrentModel(), nullptr);
  EXPECT_TRUE(fs::exists(A / "last.par"));
  EXPECT_EQ(F.MRUManager.Items().front(), A.string());
}

}  // namespace

namespace {

// The rod length of the open pendulum: the distance of the bob's centre
// from the hinge at the origin.
double RodLength() {
  // Needs an open model, since the first subsystem is used without a check. If no body is named
  // bob the result is -1, which no distance can equal, so the comparison in the test fails
  // clearly.
  for (auto& B : SimSubsystems[1]->Bodies)
    if (B && B->ModelElement && B->ModelElement->GetName() == "bob") {
      TVec3 c{};
      SimulatedBodyPointPosition(B->ModelElement, TVec3{0, 0, 0}, nullptr, c);
      return std::hypot(c[0], c[1], c[2]);
    }
  return -1;
}

TEST_F(TFormTest, OpeningRestoresTheLastWorkingStateAndSwitchFilesOnlyWhenSilent) {
  const TIntegrationSettings saved = IntegrationSettings;
  struct TCase {
    std::vector<std::string> Extra;
    double Length, EndTime;
  };
  // The example has l = 1, last.par sets 2 and set1.par sets 3, so the measured length names the
  // file that took effect; end times 1 and 0.5 do the same for the .icf files. In the silent case
  // the switch files win over the last state.
  const TCase cases[] = {
      {{}, 2, 1},
      {{"/Pset1.par", "/Cset1.icf"}, 2, 1},  // switch files count in silent mode only
      {{"/S", "/Pset1.par", "/Cset1.icf", "/Xrun"}, 3, 0.5},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(n);
    const fs::path A = Pendulum("P" + std::to_string(n++));
    // The files are written before the form exists, because the activation below reads them while
    // opening the model.
    std::ofstream(A / "last.par") << "par\nl = 2\n";
    std::ofstream(A / "set1.par") << "par\nl = 3\n";
    std::ofstream(A / "last.icf")
        << "icf\nwith integr;\n  tout=1; step=0.01; error=1e-5;\nwith end;\n";
    std::ofstream(A / "set1.icf")
        << "icf\nwith integr;\n  tout=0.5; step=0.01; error=1e-5;\nwith end;\n";
    std::vector<std::string> args{A.string()};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    TSimulationForm F(args);
    F.FormActivate();
    ASSERT_NE(CurrentModel(), nullptr);
    EXPECT_NEAR(RodLength(), c.Length, 1e-12);
    EXPECT_EQ(IntegrationSettings.EndTime, c.EndTime);
    EXPECT_EQ(IntegrationSettings.OutputStep, 0.01);
    EXPECT_EQ(IntegrationSettings.Tolerance, 1e-5);
    // The silent start has run the model once, successfully, and recorded it.
    EXPECT_EQ(F.ExitCode, 0);
    // The recording is expected in the silent case alone, which is recognised by its end time of
    // 0.5. Its name comes from the /Xrun switch.
    EXPECT_EQ(fs::exists(A / "run.xva"), c.EndTime == 0.5);
    F.miCloseClick();
    // Both globals go back before the next round, so a silent start or its settings can't leak
    // into a following case or test.
    BatchMode = 0;
    IntegrationSettings = saved;
  }
}

}  // namespace
