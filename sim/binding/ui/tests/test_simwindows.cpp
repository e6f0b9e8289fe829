// The inspector and the pause windows on an opened model (the spring-mass
// example: one block on a slide, a spring of k = 200 stretched by 0.05 at
// the start): the force test fills the force list from the output at t = 0
// (|F| = k x 0.05 = 10), the force switches reach the simulation elements,
// a full run request runs the model, and the "XVA" page lists, replays
// (with Esc opening the replay's pause window) and deletes recordings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "apps/common/ui/ListForm.h"
#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "platform/Beep.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/ForceOptions.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvaRecording.h"
#include "sim/solvers/ui/IdentNotFoundForm.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/PauseForm.h"
#include "sim/solvers/ui/XvaPauseForm.h"

namespace fs = std::filesystem;

namespace {

class SimWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    BatchMode = 0;
    SetSilentAnswer(mrYes);
    TakeSilentMessages();
    InstallJointServices();
    InstallSimulationServices();
    InstallModelEvaluation();
    Folder = fs::temp_directory_path() /
             ("vx_simwindows_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
             "spring_mass";
    fs::remove_all(Folder.parent_path());
    fs::create_directories(Folder);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass" / "input.dat",
                  Folder / "input.dat");
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
    IntegrationSettings.EndTime = 1;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Method = MethodBDF;
    InstallSimWindowServices();
    TKeyBuffer::Instance().Clear();
  }
  void TearDown() override {
    if (IntegrationForm) delete IntegrationForm;
    MainObject.CloseModel();
    SetPauseWindowHook({});
    SetXvaPauseWindowHook({});
    IntegrationFormServices = TIntegrationFormServices();
    PauseFormServices = TPauseFormServices();
    RunRecording = TRunRecording();
    XvaReplayOutput = nullptr;
    XvaReplayInterval = 1;
    TKeyBuffer::Instance().Clear();
    fs::remove_all(Folder.parent_path());
  }
  static double Magnitude(const QTreeWidgetItem* It) {
    double s = 0;
    for (int c = 1; c <= 3; ++c) s += std::pow(It->text(c).toDouble(), 2);
    return std::sqrt(s);
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  fs::path Folder;
};

TEST_F(SimWindowsTest, ForceTestFillsTheListAndTheSwitchesReachTheElements) {
  TSimRunRequests main;
  auto* f = new TIntegrationForm;
  f->setAttribute(Qt::WA_DeleteOnClose);
  f->show();
  ASSERT_EQ(f->lvForceTest->topLevelItemCount(), 2);
  EXPECT_EQ(f->lvForceTest->topLevelItem(0)->text(0), "SPRING_MASS");
  EXPECT_EQ(f->lvForceTest->topLevelItem(1)->text(0), "spring");
  EXPECT_TRUE(f->lvForceTest->topLevelItem(1)->text(1).isEmpty());
  EXPECT_EQ(f->sgForceOptions->rowCount(), 2);

  f->btnRunTest->click();
  Pump();
  EXPECT_EQ(main.RunsStarted, 1);
  EXPECT_EQ(main.LastRunCode, 0);
  EXPECT_NEAR(Magnitude(f->lvForceTest->topLevelItem(1)), 10.0, 1e-3);
  const auto dir = fs::path(VX_BUILD_ROOT) / "screenshots";
  fs::create_directories(dir);
  f->pcIntegrator->setCurrentWidget(f->tsPrepare);
  f->pcTools->setCurrentWidget(f->tsTest);
  Pump();
  EXPECT_TRUE(f->grab().save(QString::fromStdString((dir / "inspector_forcetest.png").string())));

  // The "enabled" switch: off in the element by a click on its cell, on
  // again by Enter on the current cell, off by Enter once more; the force
  // test then shows no force; on again.
  const std::vector<TForceEntry> entries = CollectForceEntries();
  ASSERT_EQ(entries.size(), 2u);
  TSimForce* spring = entries[1].Element;
  ASSERT_NE(spring, nullptr);
  f->pcTools->setCurrentWidget(f->tsForces);
  Pump();
  QWidget* grid = f->sgForceOptions->viewport();
  QTest::mouseClick(
      grid, Qt::LeftButton, {},
      f->sgForceOptions->visualRect(f->sgForceOptions->model()->index(1, 1)).center());
  EXPECT_FALSE(spring->Enabled);
  QTest::keyClick(f->sgForceOptions, Qt::Key_Return);
  EXPECT_TRUE(spring->Enabled);
  QTest::keyClick(f->sgForceOptions, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(spring->Enabled);
  f->puFrcOptionsPopup();
  EXPECT_TRUE(f->miAllOn->isEnabled());
  EXPECT_FALSE(f->miAllOff->isEnabled());
  f->btnRunTest->click();
  Pump();
  EXPECT_EQ(Magnitude(f->lvForceTest->topLevelItem(1)), 0.0);
  f->miFrcOptionsClick(0);  // all on
  EXPECT_TRUE(spring->Enabled);
  // Twice on "stiff" leaves it as it was; "all non-stiff" and the list of
  // non-stiff forces restores the ticked ones.
  f->sgForceOptionsMouseDown(1, 2);
  f->sgForceOptionsMouseDown(1, 2);
  EXPECT_TRUE(spring->Stiff);
  f->miFrcOptionsClick(3);
  EXPECT_FALSE(spring->Stiff);
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TListForm*>(w); d && d->isVisible()) {
        ASSERT_EQ(d->CheckListBox1->count(), 1);
        d->CheckListBox1->item(0)->setCheckState(Qt::Checked);
        d->accept();
      }
  });
  f->miFrcOptionsClick(5);
  EXPECT_TRUE(spring->Stiff);
  EXPECT_EQ(SetForceOption("  SPRING ", 0), 1);  // the configuration reader's form
  EXPECT_FALSE(spring->Enabled);
  EXPECT_EQ(SetForceOption("nothing", 0), 0);

  f->close();
}

TEST_F(SimWindowsTest, FullRunRequestRunsTheModelAndReopensTheInspector) {
  TSimRunRequests main;
  int opened = 0;
  main.OpenInspector = [&] { ++opened; };
  auto* f = new TIntegrationForm;
  f->setAttribute(Qt::WA_DeleteOnClose);
  f->show();
  // The end-of-run pause window of the interactive run: Interrupt.
  int pauses = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (PauseForm && PauseForm->isVisible()) {
      ++pauses;
      PauseForm->btnInterrupt->click();
    }
  });
  timer.start(0);
  // The run's end is told by two beeps before its pause window.
  int beeps = 0;
  const auto oldBeep = SetBeepHook([&] { ++beeps; });
  QTest::mouseClick(f->btnIntegration, Qt::LeftButton);
  Pump();
  timer.stop();
  SetBeepHook(oldBeep);
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(main.RunsStarted, 1);
  EXPECT_EQ(main.LastRunCode, 0);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(IntegrationForm, nullptr);  // closed for the run
  EXPECT_GT(RunState.AcceptedSteps, 0);
}

TEST_F(SimWindowsTest, RecordingsAreListedReplayedAndDeleted) {
  // Two recordings: one of this run, one older than the model.
  RunRecording.On = true;
  RunRecording.Folder = Folder.string();
  RunRecording.Name = "rec";
  BatchMode = 1;
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  BatchMode = 0;
  RunRecording.On = false;
  fs::copy_file(Folder / "rec.xva", Folder / "old.xva");
  std::ofstream(Folder / "old.xvp") << "k = 200\n";  // its parameter copy
  fs::last_write_time(Folder / "old.xva",
                      fs::last_write_time(Folder / "input.dat") - std::chrono::hours(1));
  const int32_t frames = int32_t((fs::file_size(Folder / "rec.xva") - 4) / 4 / 4);
  ASSERT_EQ(frames, 101);

  TIntegrationForm f;
  f.show();
  ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(f.ListView1->topLevelItem(0)->text(0), "old.xva");
  EXPECT_EQ(f.ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);
  EXPECT_EQ(f.ListView1->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 0);
  EXPECT_FALSE(f.btnStartXVA->isEnabled());

  int shown = 0;
  XvaReplayOutput = [&](double, int32_t, int32_t) { ++shown; };
  // The older recording asks first: No replays nothing.
  f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
  f.ListView1Click();
  EXPECT_TRUE(f.btnStartXVA->isEnabled());
  SetSilentAnswer(mrNo);
  TakeSilentMessages();
  f.btnStartXVAClick();
  EXPECT_EQ(shown, 0);
  ASSERT_EQ(TakeSilentMessages().size(), 1u);

  // Yes replays; Esc pressed during the replay opens its pause window after
  // the first group, and Interrupt ends the replay there.
  SetSilentAnswer(mrYes);
  const double q0 = SimSubsystems[1]->Coords[0];
  TKeyBuffer::Instance().PushKey(VK_ESCAPE, true);
  int pauseWindows = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<TXVAPauseForm*>(w); p && p->isVisible()) {
        ++pauseWindows;
        p->btnInterrupt->click();
      }
  });
  timer.start(0);
  f.btnStartXVAClick();
  timer.stop();
  EXPECT_EQ(pauseWindows, 1);
  EXPECT_EQ(shown, 0);                         // interrupted before the first frame was handed on
  EXPECT_EQ(SimSubsystems[1]->Coords[0], q0);  // the state before the replay

  // Without a key the replay runs to its end (the end pause answers
  // Continue).
  XvaReplayInterval = 10;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<TXVAPauseForm*>(w); p && p->isVisible()) p->btnContinue->click();
  });
  timer.start(0);
  f.ListView1->setCurrentItem(f.ListView1->topLevelItem(1));
  f.ListView1Click();
  f.btnStartXVAClick();
  timer.stop();
  EXPECT_EQ(shown, (frames + 9) / 10);

  // The date refresh of the older file, then "delete all": files and their
  // parameter copies go, and so do the items.
  f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
  f.miXVAClick(3);
  EXPECT_EQ(f.ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 0);
  EXPECT_GE(fs::last_write_time(Folder / "old.xva"), fs::last_write_time(Folder / "input.dat"));
  EXPECT_EQ(fs::file_size(Folder / "old.xva"), fs::file_size(Folder / "rec.xva"));

  const auto dir = fs::path(VX_BUILD_ROOT) / "screenshots";
  fs::create_directories(dir);
  f.pcIntegrator->setCurrentWidget(f.tsFiles);
  Pump();
  EXPECT_TRUE(f.grab().save(QString::fromStdString((dir / "inspector_xva.png").string())));

  f.miXVAClick(1);
  EXPECT_EQ(f.ListView1->topLevelItemCount(), 0);
  for (const char* n : {"rec.xva", "old.xva", "old.xvp"}) EXPECT_FALSE(fs::exists(Folder / n)) << n;
}

// The identifier tools: the parameters written to a file, the file edited,
// read back with the choice window (only the ticked value is taken) and
// passed on to the simulation.
TEST_F(SimWindowsTest, IdentifierToolsWriteAndReadTheChosenParameters) {
  TIntegrationForm f;
  ASSERT_TRUE(f.btnParRead->isEnabled());
  const fs::path par = Folder / "spring_mass.par";
  ASSERT_EQ(f.SaveParameters(par.string()), 0);
  std::ifstream in(par);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"200", "300"}, {"l0 = 1", "l0 = 2"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
  }
  std::ofstream(par) << text;
  TIdentifierList* ids = MainObject.Model()->Identifiers.get();
  ASSERT_NE(ids->FindByName("k"), nullptr);
  // Both differences are listed, ticked; l0 is unticked before OK.
  std::vector<std::string> shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TIdentNotFoundForm*>(w); d && d->isVisible()) {
        for (int i = 0; i < d->chkbNewValues->count(); ++i) {
          shown.push_back(d->chkbNewValues->item(i)->text().toStdString());
          if (shown.back().rfind("l0", 0) == 0)
            d->chkbNewValues->item(i)->setCheckState(Qt::Unchecked);
        }
        d->accept();
      }
  });
  EXPECT_EQ(f.ReadModelParameters(par.string()), 0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].rfind("k = 300", 0), 0u) << shown[0];
  EXPECT_EQ(ids->FindByName("k")->Value, 300);
  EXPECT_EQ(ids->FindByName("l0")->Value, 1);
  // The new stiffness reaches the simulation: the parameter array holds it,
  // and the force test shows the spring's force k x 0.05 = 15 (10 before).
  EXPECT_EQ(MainObject.Parameters, (std::vector<std::vector<double>>{{300.0, 1.0}}));
  {
    TSimRunRequests main;
    f.btnRunTest->click();
    Pump();
    EXPECT_EQ(main.LastRunCode, 0);
    ASSERT_EQ(f.lvForceTest->topLevelItemCount(), 2);
    EXPECT_NEAR(Magnitude(f.lvForceTest->topLevelItem(1)), 15.0, 1e-3);
  }
  EXPECT_EQ(LastParameterFile, par.string());
  EXPECT_EQ(f.lbLastPar->text(), "spring_mass.par");
  // A file that cannot be read is named in an error box and changes nothing.
  TakeSilentMessages();
  const fs::path missing = Folder / "missing.par";
  EXPECT_EQ(f.ReadModelParameters(missing.string()), 40);
  const auto boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].Text.find(missing.string()), std::string::npos) << boxes[0].Text;
  EXPECT_EQ(boxes[0].DlgType, mtError);
  EXPECT_EQ(ids->FindByName("k")->Value, 300);
  EXPECT_EQ(MainObject.Parameters, (std::vector<std::vector<double>>{{300.0, 1.0}}));
  EXPECT_EQ(LastParameterFile, par.string());
  EXPECT_TRUE(f.SaveIdentifiersAsText((Folder / "ids.txt").string()));
  EXPECT_GT(fs::file_size(Folder / "ids.txt"), 0u);
}

}  // namespace
