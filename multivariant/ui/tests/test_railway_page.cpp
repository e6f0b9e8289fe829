// The wheel-rail page of the project window over a family of the coned
// railway wheelset: selecting the family reads its .rwc into the editor, a
// value edited on the page reaches the family's .rwc when the page is left,
// the run of the family's experiment uses it (its recording's
// configuration carries the value), and a copy of the family keeps it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/LangTable.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/ui/ProjectWindow.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "railway/tests/RailModelSupport.h"
#include "railway/ui/RWParForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ModelSession.h"

namespace fs = std::filesystem;

namespace {

// The rail inclination of the configuration File, as the writer writes it.
std::string InclinationOf(const fs::path& File) {
  EXPECT_EQ(ReadRailwayConfig(File.string()), 0) << File;
  const std::string T = RailwayConfigText();
  const size_t At = T.find("dar=");
  return At == std::string::npos ? std::string() : T.substr(At + 4, 9);
}

class RailwayPageTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    TFolderBatchTest::SetUp();
    BatchMode = 0;
    TakeSilentMessages();
    if (railtest::BuiltModel().empty()) GTEST_SKIP() << "the model library was not built";
    // The evaluation and railway hooks for this test only: the other tests
    // of the program run without them.
    FSimHooks = SimHooks;
    FSessionHooks = SessionHooks;
    InstallModelEvaluation();
    InstallRailwayVehicle();
  }
  void TearDown() override {
    delete W;
    MainObject.CloseModel();
    if (FSimHooks) {
      SimHooks = *FSimHooks;
      SessionHooks = *FSessionHooks;
    }
    SetSilentAnswer(mrNo);
    TFolderBatchTest::TearDown();
  }
  // The project of one family "rail" of the coned wheelset over v0 = 5,
  // its configuration with an inclination of 0.012 of its own.
  void MakeRailProject() {
    const fs::path Model = railtest::BuiltModel();
    {
      TMultiVariantCalculation P;
      TFamily* F = nullptr;
      ASSERT_NO_FATAL_FAILURE(StartRailProject(P, Root / "proj", Model, F));
      P.SetSaveXva(true);
      // The family starts from the model's configuration with an inclination
      // of its own; the profiles it names came with the model.
      std::string Rwc = ReadAll(F->FamilyFile(".rwc"));
      ASSERT_NE(Rwc.find("dar=  0.00000"), std::string::npos);
      Rwc.replace(Rwc.find("dar=  0.00000"), 13, "dar=0.012");
      WriteAll(F->FamilyFile(".rwc"), Rwc);
      for (const char* X : {"cone.wpf", "head.rpf"})
        ASSERT_EQ(ReadAll(F->FolderPath() / X), ReadAll(Model / X)) << X;
      std::ofstream(F->FamilyFile(".icf"))
          << "icf\nwith integr;\ntout = 0.5; step = 0.1; method = bdf;\nwith end;\n";
      ASSERT_TRUE(P.SaveProject());
    }
  }
  TFormMVC* W = nullptr;
  std::optional<TSimHooks> FSimHooks;
  std::optional<TSessionHooks> FSessionHooks;
};

TEST_F(RailwayPageTest, AValueEditedOnThePageReachesTheFamilysFileAndItsRun) {
  MakeRailProject();
  W = OpenMvcProjectWindow(nullptr, (Root / "proj").string());
  ASSERT_NE(W, nullptr);
  TakeSilentMessages();
  W->Project->SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  ASSERT_NE(W->CurrentFamily, nullptr);
  TFamily& F = *W->CurrentFamily;
  ASSERT_TRUE(IsRailwayModel);
  W->PageControl->setCurrentIndex(2);
  QTabWidget* Pages = W->pcAlternative;
  const int Railway = Pages->indexOf(W->tsRailWayWheel);
  EXPECT_EQ(Railway, 4);
  EXPECT_EQ(Pages->tabText(Railway).toStdString(), "Колесо-Рельс");
  EXPECT_TRUE(Pages->isTabVisible(Railway));
  // The editor shows the family's configuration, docked on the page.
  EXPECT_TRUE(W->tsRailWayWheel->isAncestorOf(W->RailwayForm->PanelForData));
  EXPECT_EQ(W->RailwayForm->edRailAngle->text().toStdString(), "0.012");

  // Entering the page and leaving it unchanged writes the same file.
  const std::string Before = ReadAll(F.FamilyFile(".rwc"));
  Pages->setCurrentIndex(Railway);
  Pages->setCurrentWidget(W->tsHierarchy);
  EXPECT_EQ(InclinationOf(F.FamilyFile(".rwc")), "  0.01200");
  const std::string Unchanged = ReadAll(F.FamilyFile(".rwc"));
  Pages->setCurrentIndex(Railway);
  Pages->setCurrentWidget(W->tsHierarchy);
  EXPECT_EQ(ReadAll(F.FamilyFile(".rwc")), Unchanged);
  EXPECT_FALSE(Before.empty());

  // An edit on the page is written when the page is left.
  Pages->setCurrentIndex(Railway);
  W->RailwayForm->edRailAngle->setText("0.031");
  emit W->RailwayForm->edRailAngle->editingFinished();
  Pages->setCurrentWidget(W->tsHierarchy);
  for (const auto& M : TakeSilentMessages()) ADD_FAILURE() << M.Text;
  EXPECT_EQ(InclinationOf(F.FamilyFile(".rwc")), "  0.03100");

  // The run of the family's experiment uses it.
  ASSERT_TRUE(W->Project->Run());
  TakeSilentMessages();
  TResultNode* N = F.FindResultNode({0});
  ASSERT_TRUE(N && N->Computed);
  const fs::path Base = F.FolderPath() / N->ResultName;
  EXPECT_EQ(InclinationOf(Base.string() + ".xvr"), "  0.03100");

  // A later edit with the experiment computed asks whether the results
  // are invalid; No keeps the file and the result.
  Pages->setCurrentIndex(Railway);
  W->RailwayForm->edRailAngle->setText("0.02");
  emit W->RailwayForm->edRailAngle->editingFinished();
  QueueSilentAnswer(mrNo);
  Pages->setCurrentWidget(W->tsHierarchy);
  const auto Asked = TakeSilentMessages();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Text, FormatText(LoadString(20389), {F.Name}));
  EXPECT_TRUE(N->Computed);
  EXPECT_EQ(InclinationOf(F.FamilyFile(".rwc")), "  0.03100");

  // A copy of the family takes its configuration along, and its page shows
  // it once the copy is selected.
  W->btnFamilyCopyClick();
  ASSERT_EQ(W->Project->FamilyCount(), 2);
  TFamily& C = W->Project->Families(1);
  ASSERT_EQ(W->CurrentFamily, &C);
  EXPECT_EQ(ReadAll(C.FamilyFile(".rwc")), ReadAll(F.FamilyFile(".rwc")));
  EXPECT_TRUE(Pages->isTabVisible(Railway));
  EXPECT_EQ(W->RailwayForm->edRailAngle->text().toStdString(), "0.031");
}

// The wheel-rail page by the mouse and keys: its tab clicked, the rail
// inclination typed over the old one and ended with Enter or Tab; clicking
// the tab "Иерархия параметров" writes it into the family's .rwc.
TEST_F(RailwayPageTest, TheWheelRailPageByTabClicksAndKeys) {
  MakeRailProject();
  W = OpenMvcProjectWindow(nullptr, (Root / "proj").string());
  ASSERT_NE(W, nullptr);
  TakeSilentMessages();
  W->show();
  TFamily& F = *W->CurrentFamily;
  auto Tab = [](QTabWidget* T, int Page) {
    QTest::mouseClick(T->tabBar(), Qt::LeftButton, {}, T->tabBar()->tabRect(Page).center());
  };
  Tab(W->PageControl, 2);
  QTabWidget* Pages = W->pcAlternative;
  QLineEdit* Angle = W->RailwayForm->edRailAngle;
  const struct {
    const char* Typed;
    Qt::Key End;
    const char* Written;
  } Rows[] = {{"0.031", Qt::Key_Return, "  0.03100"}, {"0.045", Qt::Key_Tab, "  0.04500"}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Typed);
    Tab(Pages, Pages->indexOf(W->tsRailWayWheel));
    ASSERT_TRUE(Angle->isVisible());
    QTest::mouseClick(Angle, Qt::LeftButton, {}, Angle->rect().center());
    Angle->setFocus();
    QTest::keyClick(Angle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Angle, R.Typed);
    QTest::keyClick(Angle, R.End);
    Tab(Pages, Pages->indexOf(W->tsHierarchy));
    ASSERT_EQ(Pages->currentWidget(), W->tsHierarchy);
    for (const auto& M : TakeSilentMessages()) ADD_FAILURE() << M.Text;
    EXPECT_EQ(InclinationOf(F.FamilyFile(".rwc")), R.Written);
  }
}

}  // namespace

// A family of a copy of the curve example (its library built by vxinput)
// added by the add button of the families page: the track irregularities
// and the profiles its configuration names come into the family folder
// with it, and both experiments of its level compute when the run button
// is clicked, none ending for want of a file.
TEST_F(RailwayPageTest, AFamilyOfTheCurveExampleTakesItsTrackAndComputes) {
  const fs::path& Built = GeneratedModelFolder("examples/wheelset_curve");
  ASSERT_TRUE(fs::exists(Built / "VxTask.so"));
  const fs::path Copy = Root / "models" / "wheelset_curve";
  fs::create_directories(Copy.parent_path());
  fs::copy(Built, Copy, fs::copy_options::recursive);
  // A short run of the example's own configuration.
  std::string Icf = ReadAll(Copy / "last.icf");
  ASSERT_NE(Icf.find("tout = 30;"), std::string::npos);
  Icf.replace(Icf.find("tout = 30;"), 10, "tout = 0.3;");
  WriteAll(Copy / "last.icf", Icf);
  {
    TMultiVariantCalculation P;
    fs::create_directories(Root / "proj");
    P.SetProjectFolder(Root / "proj");
    P.SetSaveXva(true);
    ASSERT_TRUE(P.SaveProject());
  }
  W = OpenMvcProjectWindow(nullptr, (Root / "proj").string());
  ASSERT_NE(W, nullptr);
  W->Project->SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  W->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
  TakeSilentMessages();
  auto Tab = [](QTabWidget* Pages, QWidget* Page) {
    QTest::mouseClick(Pages->tabBar(), Qt::LeftButton, {},
                      Pages->tabBar()->tabRect(Pages->indexOf(Page)).center());
  };
  Tab(W->PageControl, W->tsAlternatives);
  W->ChooseFamilyModel = [Copy] { return Copy.string(); };
  QTest::mouseClick(W->btnFamilyAdd, Qt::LeftButton);
  ASSERT_EQ(W->Project->FamilyCount(), 1);
  TFamily& F = W->Project->Families(0);
  for (const char* X :
       {"left_y.way", "left_z.way", "right_y.way", "right_z.way", "cone.wpf", "head.rpf"})
    EXPECT_TRUE(fs::exists(F.FolderPath() / X) && ReadAll(F.FolderPath() / X) == ReadAll(Copy / X))
        << X;
  TVariableParameter* V = F.AddLevel()->AddParameter();
  V->Name = "v0";
  V->ValueList.ParseValues("[8, 10]");
  F.TreeCurrent = false;
  Tab(W->PageControl, W->tsRun);
  ASSERT_TRUE(W->btnRun->isEnabled()) << W->MemoProtocol->toPlainText().toStdString();
  QTest::mouseClick(W->btnRun, Qt::LeftButton);
  const std::string Memo = W->MemoProtocol->toPlainText().toStdString();
  EXPECT_EQ(Memo.find(LoadString(10042)), std::string::npos) << Memo;
  for (const auto& M : TakeSilentMessages())
    EXPECT_EQ(M.Text.find(LoadString(10042)), std::string::npos) << M.Text;
  for (int32_t I = 0; I < 2; ++I) {
    TResultNode* N = F.FindResultNode({I});
    ASSERT_TRUE(N && N->Computed) << I << "\n" << Memo;
    EXPECT_GT(fs::file_size(F.FolderPath() / (N->ResultName + ".xva")), 100u) << I;
  }
  EXPECT_EQ(W->lbProgress->text().toStdString(), LoadString(20024) + " 2/2");
}
