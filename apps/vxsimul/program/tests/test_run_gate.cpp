// A model that may not run is refused on every path that starts a run, with
// the reason an unattended run gives: its library missing while the
// built-in objects leave elements out, its library built from an earlier
// description, its run configuration not read whole, a method its kind
// does not take. The paths: the batch run of vxsimul, the main window's
// menu, key and tool button, the inspector's start, linear analysis, the
// multi-variant run (local and through the calculation server) and the
// optimisation's run of its task. The window's rows go through the main
// window opened as the program opens it, with mouse and key events.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/linear/ui/LinForm.h"
#include "apps/vxsimul/program/tests/SimulProgramFixture.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "model/ModelTime.h"
#include "multivariant/MultiVariantProject.h"
#include "optimisation/project/TaskRun.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/PauseForm.h"

namespace fs = std::filesystem;

namespace {

// Text as the whole content of File.
void WriteText(const fs::path& File, const std::string& Text) {
  std::ofstream(File, std::ios::binary) << Text;
}

enum class TReason { LeftOut, LibraryOlder, ConfigNotWhole, Method };
enum class TPath {
  Batch,
  Menu,
  Key,
  ToolButton,
  Inspector,
  LinearAnalysis,
  MultiVariant,
  Server,
  Optimisation
};

const char* ReasonName(TReason R) {
  switch (R) {
    case TReason::LeftOut:
      return "no library, elements left out";
    case TReason::LibraryOlder:
      return "library older than its description";
    case TReason::ConfigNotWhole:
      return "run configuration not read whole";
    default:
      return "method the model cannot take";
  }
}

const char* PathName(TPath P) {
  static const char* const Names[] = {"batch",         "menu",      "key F9",
                                      "tool button",   "inspector", "linear analysis",
                                      "multi-variant", "server",    "optimisation"};
  return Names[int(P)];
}

// A short run, so that a run that should not start ends soon all the same.
const char* const GoodConfig =
    "icf\nwith integr;\n  tout = 0.05; step = 0.01; method = bdf;\n"
    "with end;\n";

class RunGateTest : public SimulProgramBase {
 protected:
  void TearDown() override {
    BatchMode = 0;
    SimulProgramBase::TearDown();
  }

  // The model folder of a reason, under Dir/Models/<Name>, and the run
  // configuration its runs read (the family's, the batch run's last.icf).
  fs::path Reasoned(TReason R, const std::string& Name, std::string* Config) {
    const bool Chain = R == TReason::LeftOut;
    const fs::path From = GeneratedExample(Chain ? "forces_chain" : "pendulum");
    const fs::path To = Dir / "Models" / Name;
    fs::remove_all(To);
    fs::create_directories(To.parent_path());
    fs::copy(From, To, fs::copy_options::recursive);
    *Config = GoodConfig;
    if (R == TReason::LeftOut) fs::remove(To / "VxTask.so");
    if (R == TReason::LibraryOlder) {
      std::string Text = ReadAll(To / "input.dat");
      const size_t At = Text.find("  m=m; ixx");
      EXPECT_NE(At, std::string::npos);
      if (At != std::string::npos) Text.replace(At, 10, "  m=3; ixx");
      WriteText(To / "input.dat", Text);
    }
    if (R == TReason::ConfigNotWhole)
      *Config = "icf\nwith integr;\n  tout = 0.05; step = 0.01; bogus = 1;\nwith end;\n";
    if (R == TReason::Method)
      *Config = "icf\nwith integr;\n  tout = 0.05; step = 0.01; method = r-k;\nwith end;\n";
    WriteText(To / "last.icf", *Config);
    return To;
  }

  // Whether Text gives the reason as an unattended run's refusal words it.
  static bool GivesReason(TReason R, const std::string& Text) {
    auto Has = [&](const std::string& S) { return Text.find(S) != std::string::npos; };
    switch (R) {
      case TReason::LeftOut:
        return Has(LongestTextPiece(LoadString(91465))) && Has("push");
      case TReason::LibraryOlder:
        return Has(LongestTextPiece(LoadString(91461)));
      case TReason::ConfigNotWhole:
        return Has(LongestTextPiece(LoadString(90494))) && Has("bogus");
      default:
        return Has(LongestTextPiece(LoadString(90488))) && Has("r-k");
    }
  }

  // Runs Command; every message box meanwhile is kept and answered as Esc
  // answers it (No to the offer of a build), any other modal window
  // refused. Whether a run started meanwhile.
  bool Watch(const std::function<void()>& Command, std::vector<std::string>& Boxes) {
    bool Started = false;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      Started = Started || RunState.Running;
      if (PauseForm != nullptr && PauseForm->isVisible()) PauseForm->btnInterrupt->click();
    });
    Poll.start(5);
    SimProgAnswerModals(
        [&] {
          Command();
          SimProgPump();
        },
        [&](QWidget* M) {
          Started = Started || RunState.Running;
          if (auto* B = qobject_cast<QMessageBox*>(M)) {
            Boxes.push_back(B->text().toStdString());
            SimProgDismiss(M);
            return;
          }
          Refuse(M);
        });
    Poll.stop();
    return Started || ModelTime != 0;
  }

  // The window's row: the main window started on Model, the path taken.
  void WindowRow(TReason R, TPath P, const fs::path& Model) {
    std::vector<std::string> Opening;
    std::unique_ptr<TSimulationForm> F;
    Watch(
        [&] {
          F = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
          F->show();
          SimProgPumpUntil([] { return MainObject.IsOpen(); });
        },
        Opening);
    ASSERT_TRUE(MainObject.IsOpen());
    ASSERT_EQ(ModelTime, 0);
    std::vector<std::string> Boxes;
    bool Started = false;
    switch (P) {
      case TPath::Menu:
        Started = Watch([&] { SimProgChooseAction(*F, F->Item("miSymulation")); }, Boxes);
        break;
      case TPath::Key:
        ASSERT_TRUE(SimProgFocus(F->MdiArea));
        Started = Watch([&] { QTest::keyClick(F.get(), Qt::Key_F9); }, Boxes);
        break;
      case TPath::ToolButton: {
        QWidget* B = SimProgToolButton(*F, "tbtnSimulationRun");
        ASSERT_NE(B, nullptr);
        ASSERT_TRUE(B->isVisible() && B->isEnabled());
        Started =
            Watch([&] { QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center()); }, Boxes);
        break;
      }
      case TPath::Inspector: {
        // The inspector, opened for viewing once its refusal is answered;
        // its start button is refused in the same words.
        std::vector<std::string> First;
        Started = Watch([&] { SimProgChooseAction(*F, F->Item("miSymulation")); }, First);
        ASSERT_NE(IntegrationForm, nullptr);
        QPushButton* Start = IntegrationForm->btnIntegration;
        ASSERT_TRUE(Start->isVisible() && Start->isEnabled());
        Started =
            Watch([&] { QTest::mouseClick(Start, Qt::LeftButton, {}, Start->rect().center()); },
                  Boxes) ||
            Started;
        break;
      }
      case TPath::LinearAnalysis:
        ASSERT_TRUE(F->Item("miLinearAnalysis")->isEnabled());
        Started = Watch([&] { SimProgChooseAction(*F, F->Item("miLinearAnalysis")); }, Boxes);
        EXPECT_EQ(SimProgChild<TLinForm>(*F), nullptr) << "the linear-analysis window opened";
        break;
      default:
        break;
    }
    EXPECT_FALSE(Started) << "a run started";
    bool Said = false;
    std::string Shown;
    for (const std::string& B : Boxes) {
      Said = Said || GivesReason(R, B);
      Shown += B + "\n";
    }
    EXPECT_TRUE(Said) << (Shown.empty() ? std::string("no box") : Shown);
    // Where a build is the remedy, the window offers it.
    const bool Offered = Shown.find(LongestTextPiece(LoadString(91480))) != std::string::npos;
    EXPECT_EQ(Offered, R == TReason::LeftOut || R == TReason::LibraryOlder) << Shown;
    F.reset();
    MainObject.CloseModel();
  }

  // The multi-variant rows: one family copied from Model, two experiments
  // over an identifier of the model, its run configuration Config.
  void ProjectRow(TReason R, TPath P, const fs::path& Model, const std::string& Config) {
    const fs::path Project = Dir / "proj";
    fs::remove_all(Project);
    fs::create_directories(Project);
    TMultiVariantCalculation M;
    M.SetProjectFolder(Project);
    M.SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
    // A project takes no model without its library into a family: the
    // family's library goes after the copy, as a user's hand removes it.
    const bool NoLibrary = !fs::exists(Model / "VxTask.so");
    if (NoLibrary)
      fs::copy_file(GeneratedExample("forces_chain") / "VxTask.so", Model / "VxTask.so");
    ASSERT_TRUE(M.CopyModelToFamily(Model, "fam", false));
    if (NoLibrary) {
      fs::remove(Model / "VxTask.so");
      fs::remove(Project / "fam" / "VxTask.so");
    }
    TFamily* Fam = M.AddFamily();
    ASSERT_TRUE(Fam->SetFolder("fam"));
    WriteText(Fam->FamilyFile(".icf"), Config);
    TVariableParameter* L = Fam->AddLevel()->AddParameter();
    L->Name = R == TReason::LeftOut ? "k" : "l";
    for (double V : {1.0, 2.0}) L->ValueList.AddValue(false, V);
    M.SetSaveXva(true);
    ASSERT_TRUE(M.SaveProject());
    if (P == TPath::MultiVariant) {
      M.Run();
    } else {
      M.ServerProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxcserver").string();
      M.ServerJobs = 2;
      M.ClusterCalculation = true;
      ASSERT_TRUE(M.RunOnServer());
      ASSERT_TRUE(SimProgPumpUntil([&] { return !M.Running; }, 120000));
    }
    EXPECT_EQ(M.DoneExperimentCount(), 0);
    for (const auto& E : fs::directory_iterator(Project / "fam"))
      EXPECT_NE(E.path().extension(), ".xva") << E.path();
    // Each experiment's run said why, in its log or the protocol.
    std::string Said;
    for (const std::string& Line : M.Protocol.Lines) Said += Line + "\n";
    for (const auto& E : fs::recursive_directory_iterator(Project))
      if (E.path().filename() == "vxoutput.txt") Said += ReadAll(E.path());
    // A family folder without its library is no model folder to a project:
    // it starts no run for it and says so before any.
    if (R == TReason::LeftOut)
      EXPECT_NE(Said.find(FormatText(LoadString(20010), {(Project / "fam").string()})),
                std::string::npos)
          << Said;
    else
      EXPECT_TRUE(GivesReason(R, Said)) << Said;
  }
};

TEST_F(RunGateTest, EveryPathThatStartsARunRefusesAModelThatMayNotRunWithItsReason) {
  const TReason Reasons[] = {TReason::LeftOut, TReason::LibraryOlder, TReason::ConfigNotWhole,
                             TReason::Method};
  const TPath Paths[] = {TPath::Batch,        TPath::Menu,      TPath::Key,
                         TPath::ToolButton,   TPath::Inspector, TPath::LinearAnalysis,
                         TPath::MultiVariant, TPath::Server,    TPath::Optimisation};
  int Row = 0;
  for (TReason R : Reasons)
    for (TPath P : Paths) {
      SCOPED_TRACE(std::string(ReasonName(R)) + " / " + PathName(P));
      std::string Config;
      const fs::path Model = Reasoned(R, "m" + std::to_string(++Row), &Config);
      MessageLog->clear();
      switch (P) {
        case TPath::Batch: {
          // vxsimul /B, as a script or the calculation server starts it.
          const fs::path Log = Model.string() + ".log";
          const TProcessResult Ran =
              RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                         {Model.string(), "/B", "/Xrun", "/F" + Log.string()}, {},
                         Model.string() + ".out", 120000);
          EXPECT_TRUE(Ran.Started && !Ran.TimedOut && !Ran.Crashed);
          EXPECT_NE(Ran.ExitCode, 0);
          EXPECT_FALSE(fs::exists(Model / "run.xva"));
          EXPECT_TRUE(GivesReason(R, ReadAll(Log))) << ReadAll(Log);
          break;
        }
        case TPath::MultiVariant:
        case TPath::Server:
          ProjectRow(R, P, Model, Config);
          break;
        case TPath::Optimisation: {
          // The optimisation's run of its task: the task's model opened as
          // the shell opens it, its files read (the run configuration
          // task.icf), one run, all under the project's own log.
          WriteText(Model / "task.icf", Config);
          TStrings Log;
          int32_t Code = 0;
          bool Opened = false;
          {
            const TProjectRunScope Scope(Log);
            Opened = OpenTaskModel(Model);
            if (Opened) {
              ReadTaskFiles(Model, "task");
              Code = RunTaskModel();
            }
          }
          EXPECT_TRUE(!Opened || Code != 0);
          EXPECT_EQ(ModelTime, 0);
          std::string Said;
          for (const std::string& L : Log) Said += L + "\n";
          EXPECT_TRUE(GivesReason(R, Said)) << Said;
          MainObject.CloseModel();
          break;
        }
        default:
          WindowRow(R, P, Model);
          break;
      }
    }
  EXPECT_TRUE(Unexpected.empty()) << ::testing::PrintToString(Unexpected);
}

}  // namespace

namespace {

// The build the window offers, taken: VxInput generates the equations and
// builds the library of the model folder, and the window opens the model
// again with it, which then may run.
TEST_F(RunGateTest, TheBuildTheWindowOffersIsMadeAndTheModelOpensWithItsLibrary) {
  std::string Config;
  const fs::path Model = Reasoned(TReason::LeftOut, "built", &Config);
  std::vector<std::string> Opening;
  std::unique_ptr<TSimulationForm> F;
  Watch(
      [&] {
        F = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
        F->show();
        SimProgPumpUntil([] { return MainObject.IsOpen(); });
      },
      Opening);
  ASSERT_TRUE(MainObject.IsOpen());
  ASSERT_TRUE(SimSubsystems[1]->NoLibrary);
  std::vector<std::string> Offers;
  SimProgAnswerModals([&] { SimProgChooseAction(*F, F->Item("miSymulation")); },
                      [&](QWidget* M) {
                        auto* B = qobject_cast<QMessageBox*>(M);
                        QAbstractButton* Yes = nullptr;
                        if (B != nullptr)
                          for (QAbstractButton* K : B->buttons())
                            if (K->text().remove('&') == QString::fromUtf8("Да")) Yes = K;
                        if (Yes == nullptr) {
                          Refuse(M);
                          return;
                        }
                        Offers.push_back(B->text().toStdString());
                        QTest::mouseClick(Yes, Qt::LeftButton, {}, Yes->rect().center());
                      });
  ASSERT_EQ(Offers.size(), 1u) << ::testing::PrintToString(Unexpected);
  EXPECT_NE(Offers[0].find(LongestTextPiece(LoadString(91480))), std::string::npos) << Offers[0];
  EXPECT_TRUE(SimProgPumpUntil([] { return MainObject.IsOpen(); }, 5000));
  EXPECT_TRUE(fs::exists(Model / "VxTask.so"));
  ASSERT_TRUE(MainObject.IsOpen());
  EXPECT_FALSE(SimSubsystems[1]->NoLibrary);
  EXPECT_EQ(F->ModelFolder(), Model.string());
  EXPECT_TRUE(RunBars().empty()) << RunBarsText(RunBars());
  EXPECT_TRUE(Unexpected.empty()) << ::testing::PrintToString(Unexpected);
  F.reset();
}

}  // namespace
