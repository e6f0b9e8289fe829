// The wheel-rail page of the optimisation and the response-surface windows
// over the coned railway wheelset as the task: the task's copy gets the
// configuration as <T>.rwc, the page is shown with the configuration in
// force, a value edited on it reaches <T>.rwc when the project is saved,
// and every point's run starts from it (the task's files read back).
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "multivariant/ui/ProjectPickers.h"
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"
#include "optimisation/project/tests/SpringMassTask.h"
#include "optimisation/project/ui/OptMainForm.h"
#include "optimisation/project/ui/PrelimForm.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "railway/tests/RailModelSupport.h"
#include "railway/ui/RWParForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/shell/ModelSession.h"

namespace fs = std::filesystem;

namespace {

// The rail inclination of the configuration in force, as the writer
// writes it.
std::string InclinationInForce() {
  const std::string T = RailwayConfigText();
  const size_t At = T.find("dar=");
  return At == std::string::npos ? std::string() : T.substr(At + 4, 9);
}

class RailwayTaskPages : public SpringMassTask {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    SpringMassTask::SetUp();
    if (railtest::BuiltModel().empty()) GTEST_SKIP() << "the model library was not built";
    InstallHierarchyEditor();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    FSavedChooser = ChooseObjectFolder;
    // The railway hooks for these tests only.
    FSimHooks = SimHooks;
    FSessionHooks = SessionHooks;
    InstallModelEvaluation();
    InstallRailwayVehicle();
    // The model the user picks: the wheelset with its profiles.
    Model = Temp.Path / "wheelset_cone";
    fs::copy(railtest::BuiltModel(), Model, fs::copy_options::recursive);
    ChooseObjectFolder = [this](const std::string&, const std::string&, const std::string&,
                                const std::string&) { return Model.string(); };
  }
  void TearDown() override {
    MainObject.CloseModel();
    if (FSimHooks) {
      SimHooks = *FSimHooks;
      SessionHooks = *FSessionHooks;
      ChooseObjectFolder = FSavedChooser;
    }
    SpringMassTask::TearDown();
  }

  // The window W of a project in Folder takes the wheelset as its task; a
  // value edited on its railway page reaches <T>.rwc by the save button
  // and is what the next point reads.
  template <class TWindow>
  void EditAndSave(TWindow& W, const fs::path& Folder) {
    W.EditModelButtonClick();
    ASSERT_EQ(W.Project->TaskName, "wheelset_cone");
    const fs::path Task = Folder / "wheelset_cone";
    const fs::path Rwc = Task / "wheelset_cone.rwc";
    ASSERT_TRUE(IsRailwayModel);
    // The copy wrote the configuration in force.
    ASSERT_TRUE(fs::exists(Rwc));
    EXPECT_EQ(ReadAll(Rwc), RailwayConfigText());
    for (const char* X : {"cone.wpf", "head.rpf"}) fs::copy_file(Model / X, Task / X);

    QTabWidget* Pages = W.pcTaskParameters;
    const int Railway = Pages->indexOf(W.tsRailWayWheel);
    EXPECT_TRUE(Pages->isTabVisible(Railway));
    EXPECT_EQ(Pages->tabText(Railway).toStdString(), "Колесо-Рельс");
    EXPECT_TRUE(W.tsRailWayWheel->isAncestorOf(W.RailwayForm->PanelForData));
    Pages->setCurrentIndex(Railway);
    W.RailwayForm->edRailAngle->setText("0.031");
    emit W.RailwayForm->edRailAngle->editingFinished();
    W.btnGeneralSaveClick();
    // Read back into a configuration that differs.
    ASSERT_EQ(ReadRailwayConfig((Model / "last.rwc").string()), 0);
    ASSERT_EQ(InclinationInForce(), "  0.00000");
    ASSERT_EQ(ReadRailwayConfig(Rwc.string()), 0);
    EXPECT_EQ(InclinationInForce(), "  0.03100");
    // Each point starts from the task's files.
    ASSERT_EQ(ReadRailwayConfig((Model / "last.rwc").string()), 0);
    ASSERT_TRUE(ReadTaskFiles(Task, "wheelset_cone"));
    EXPECT_EQ(InclinationInForce(), "  0.03100");
  }

  fs::path Model;
  TObjectFolderChooser FSavedChooser;
  std::optional<TSimHooks> FSimHooks;
  std::optional<TSessionHooks> FSessionHooks;
};

TEST_F(RailwayTaskPages, OptimisationWindow) {
  const fs::path Folder = Temp.Path / "opt";
  std::unique_ptr<TFormOptMain> W(NewOptProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  EditAndSave(*W, Folder);
}

TEST_F(RailwayTaskPages, ResponseSurfaceWindow) {
  const fs::path Folder = Temp.Path / "prelim";
  std::unique_ptr<TFormPreliminaryAnalysis> W(NewPrelimProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  EditAndSave(*W, Folder);
}

// A task that is no railway model has no railway page.
TEST_F(RailwayTaskPages, NoPageForOtherModels) {
  const fs::path Folder = Temp.Path / "plain";
  std::unique_ptr<TFormOptMain> W(NewOptProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  Model = Library(vPlain);
  W->EditModelButtonClick();
  ASSERT_EQ(W->Project->TaskName, "springmass");
  EXPECT_FALSE(IsRailwayModel);
  EXPECT_FALSE(W->pcTaskParameters->isTabVisible(W->pcTaskParameters->indexOf(W->tsRailWayWheel)));
  EXPECT_FALSE(fs::exists(Folder / "springmass" / "springmass.rwc"));
}

}  // namespace
