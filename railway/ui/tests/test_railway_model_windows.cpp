// The contact-patch window during a run of the coned wheelset: it redraws
// at every output point from the element data FASTSIM keeps while it is
// open.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMdiArea>
#include <QMenu>
#include <QString>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "model/PathCoordinate.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/FileForce.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "railway/tests/RailModelSupport.h"
#include "railway/ui/ContactAreaForm.h"
#include "railway/ui/RWAnWindow.h"
#include "railway/ui/RWParForm.h"
#include "railway/ui/RailwayWindows.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/RadioGroup.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/VariableInfo.h"
#include "sim/varmodel/ui/GraphWindowFeed.h"

namespace fs = std::filesystem;

namespace {

class ContactWindowRun : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    if (railtest::BuiltModel().empty()) GTEST_SKIP() << "the model library was not built";
    EnsureWidgetApp();
    InstallModelEvaluation();
    InstallRailwayVehicle();
    FSaved = IntegrationSettings;
    Folder = Temp.Path / "wheelset_cone";
    // FASTSIM with its element-wise strips.
    railtest::OpenBuiltWheelset(Folder, [](const fs::path& F) {
      std::string Cfg = railtest::ReadModelText(F / "last.rwc");
      Cfg = std::regex_replace(Cfg, std::regex("creep=[a-z_]*;"), "creep=fastsim;");
      std::ofstream(F / "last.rwc", std::ios::binary) << Cfg;
    });
  }
  void TearDown() override {
    IntegrationSettings = FSaved;
    MainObject.CloseModel();
    BindingTest::TearDown();
    TreeList.clear();
  }
  // Runs the open model by BDF to End (outputs every 0.1, tolerance 1e-7),
  // Output called at every output point; the run's code.
  static int32_t RunObserved(double End, std::function<void(double)> Output) {
    TRunObserver O;
    O.Output = std::move(Output);
    const int32_t Id = AddRunObserver(O);
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = End;
    IntegrationSettings.OutputStep = 0.1;
    IntegrationSettings.Tolerance = 1e-7;
    const int32_t Code = RunOpenModel(RunModeFull);
    RemoveRunObserver(Id);
    return Code;
  }
  TIntegrationSettings FSaved;
  fs::path Folder;
};

int SilverPixels(const QImage& Img) {
  int N = 0;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X) N += Img.pixel(X, Y) == qRgb(192, 192, 192);
  return N;
}

}  // namespace

TEST_F(ContactWindowRun, PatchesAreDrawnAtEveryOutputPoint) {
  bool Created = false;
  TContactAreaForm* W = OpenContactAreaWindow(Created);
  ASSERT_TRUE(Created);
  ASSERT_EQ(W->Rows.size(), 1u);
  W->MainPanel->resize(400, 200);
  W->MainPanelResize();
  W->seGeoScale->setValue(2);
  std::vector<int> Silver;
  ASSERT_EQ(RunObserved(0.5,
                        [&](double) {
                          Silver.push_back(std::min(SilverPixels(W->Rows[0].Side1->Bitmap),
                                                    SilverPixels(W->Rows[0].Side2->Bitmap)));
                        }),
            0);
  ASSERT_EQ(Silver.size(), 6u);
  // Every output point after the start shows both patches' elements.
  for (size_t I = 1; I < Silver.size(); ++I) EXPECT_GT(Silver[I], 50) << I;
  // After the run the pictures are white again.
  EXPECT_EQ(SilverPixels(W->Rows[0].Side1->Bitmap), 0);
  delete W;
}

// With the model open the form lists its bodies: a checked body becomes a
// dummy wagon when the page changes, and FillForm checks it again; a body
// picked for a file force and the force's files reach the vehicle.
TEST_F(ContactWindowRun, DummyWagonsAndFileForcesOfTheForm) {
  // The dummy wagons as the configuration file names them.
  const auto Wagons = [this] {
    const fs::path P = Folder / "w.rwc";
    EXPECT_EQ(WriteRailwayConfig(P.string()), 0);
    const std::string T = railtest::ReadModelText(P);
    const size_t At = T.find("with fictwagons;");
    return At == std::string::npos ? std::string() : T.substr(At);
  };
  TRWParForm Form(nullptr);
  ASSERT_GT(Form.CheckListBox1->count(), 0);
  QListWidgetItem* It = Form.CheckListBox1->item(0);
  // Listed by the full name from the root, named as the model finds it.
  EXPECT_EQ(It->text(), "wheelset_cone.wheelset.axle");
  const std::string Name = "wheelset.axle";
  It->setCheckState(Qt::Checked);
  EXPECT_EQ(Wagons(), "");
  Form.pcRWData->setCurrentWidget(Form.tsDummyWagon);
  EXPECT_NE(Wagons().find("wagon=\"" + Name + "\";"), std::string::npos) << Wagons();
  Form.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
  Form.FillForm();
  EXPECT_EQ(Form.CheckListBox1->item(0)->checkState(), Qt::Checked);

  // A body picked for the rear force and its Fy file.
  ASSERT_GT(Form.ceBody2->count(), 1);
  TFileForce* Rear = RailFileForce(1);
  ASSERT_NE(Rear, nullptr);
  Rear->BodyNumber = Rear->Subsystem = 0;
  EXPECT_EQ(Form.ceBody2->itemText(1), "wheelset_cone.wheelset.axle");
  emit Form.ceBody2->activated(1);
  EXPECT_GE(Rear->BodyNumber, 1);
  EXPECT_GE(Rear->Subsystem, 1);
  const fs::path Frc = Folder / "fy.frc";
  {
    std::ofstream F(Frc, std::ios::binary);
    const float V[3] = {1, 2, 3};
    F.write(reinterpret_cast<const char*>(V), sizeof V);
  }
  Form.FilenameEdit4->setText(QString::fromStdString(Frc.string()));
  EXPECT_EQ(Rear->Samples[1].size(), 3u);
  // Unchecked and applied by the host: no dummy wagons.
  Form.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
  Form.ApplyDummyWagons();
  EXPECT_EQ(Wagons(), "");
}

// A force file whose sample is no finite number (also after its scaling by
// 1000 to N) would push the body with it at every step: the form's file
// edit leaves the row without samples and a box names the file, the sample
// and its value; a large force that is a number loads.
TEST_F(ContactWindowRun, ForceFilesThatAreNoFiniteNumbersAreRefused) {
  TRWParForm Form(nullptr);
  TFileForce* Front = RailFileForce(0);
  ASSERT_NE(Front, nullptr);
  const struct {
    const char* Name;
    float Value;
    const char* Said;  // empty: the file loads
  } Rows[] = {
      {"nan", std::numeric_limits<float>::quiet_NaN(), "nan"},
      {"-inf", -std::numeric_limits<float>::infinity(), "-inf"},
      {"the largest single, infinite in N", std::numeric_limits<float>::max(), "3.40282347e+38"},
      {"1e30 kN", 1e30f, ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path Frc = Folder / "fx.frc";
    {
      std::ofstream F(Frc, std::ios::binary);
      const float V[3] = {1, R.Value, 3};
      F.write(reinterpret_cast<const char*>(V), sizeof V);
    }
    MessageLog->clear();
    Form.feFX1->setText(QString());
    Form.feFX1->setText(QString::fromStdString(Frc.string()));
    if (*R.Said == 0) {
      EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();
      ASSERT_EQ(Front->Samples[0].size(), 3u);
      EXPECT_EQ(Front->Samples[0][1], R.Value * 1000);
      continue;
    }
    EXPECT_TRUE(Front->Samples[0].empty());
    EXPECT_TRUE(LogHas(FormatText(LoadString(90993), {Frc.string(), "2", R.Said})));
  }
}

// With the wheel-rail window open during a run, the contact moves its
// scene: after the run each side's normal-force arrow carries half the
// wheelset's weight (turned by the contact angle), its creep arrows are
// small and its second-contact arrows zero.
TEST_F(ContactWindowRun, WheelRailWindowFollowsTheRun) {
  auto* W = new TRWAnWindow();
  ASSERT_EQ(W->Scene.Arrows.size(), 10u);
  int Outputs = 0;
  ASSERT_EQ(RunObserved(0.3, [&](double) { ++Outputs; }), 0);
  EXPECT_EQ(Outputs, 4);
  const double Half = 1200 * 9.81 / 2;
  for (size_t S = 0; S < 2; ++S) {
    const auto& N = W->Scene.Arrows[5 * S + 2].Vector;
    const double L = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    EXPECT_NEAR(N[2], Half, 0.05 * Half) << S;
    EXPECT_GE(L, N[2]);
    for (size_t K : {size_t(3), size_t(4)})
      for (double C : W->Scene.Arrows[5 * S + K].Vector) EXPECT_EQ(C, 0);
  }
  // The right rail picture keeps its inclination, turned by the rail roll.
  EXPECT_NE(W->Scene.Pictures[2].Rotation, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  delete W;
  EXPECT_EQ(WheelRailScene, nullptr);
}

// A run of the vehicle ("v0" 5 m/s) gives its speed to the variables of the
// main window's graph windows as their path scale, the scale the filter
// turns frequencies per second into per metre with; a variable read from a
// file keeps its own.
TEST_F(ContactWindowRun, ARunGivesTheVehiclesSpeedToTheGraphWindows) {
  InstallGraphWindowFeed();
  TSimulationForm Main({});
  Main.Item("miGraphic")->trigger();
  ASSERT_FALSE(RegisteredGraphWindows().empty());
  TVXVarGraphs* G = RegisteredGraphWindows().back();
  TVariableInfo* Live = nullptr;
  TVariableInfo* Read = nullptr;
  for (const bool FromFile : {false, true}) {
    auto* V = new TCustomGraphVar;
    Main.Module->AttachVariableHandlers(V);
    auto* Info = new TVariableInfo;
    Info->Kind = vkCoordinate;
    Info->FromFile = FromFile;
    Info->PathScale = 2;
    V->SetInfo(Info);
    G->AddVariable(V, false);
    (FromFile ? Read : Live) = Info;
  }
  ASSERT_EQ(RunObserved(0.1, {}), 0);
  EXPECT_EQ(Live->PathScale, 5.0);
  EXPECT_EQ(Read->PathScale, 2.0);
}

// The inspector's railway page: its dummy-wagon marks reach the vehicle
// when a run is started from the inspector or by the main window's batch
// run.
TEST_F(ContactWindowRun, InspectorAppliesTheDummyWagonsAtTheStart) {
  InstallRailwayWindows();
  const TIntegrationFormServices Saved = IntegrationFormServices;
  IntegrationFormServices.Railway = true;
  const auto Wagons = [this] {
    const fs::path P = Folder / "i.rwc";
    EXPECT_EQ(WriteRailwayConfig(P.string()), 0);
    return railtest::ReadModelText(P).find("wagon=\"wheelset.axle\";") != std::string::npos;
  };
  {
    TIntegrationForm Inspector;
    auto* Form = dynamic_cast<TRWParForm*>(Inspector.RailwayForm);
    ASSERT_NE(Form, nullptr);
    ASSERT_GT(Form->CheckListBox1->count(), 0);
    Form->CheckListBox1->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(Wagons());
    Inspector.ActionStartIntegrationExecute(Inspector.btnIntegration);
    EXPECT_TRUE(Wagons());
  }
  // The main window's batch run takes the marks of the open inspector too:
  // the mark taken off, the vehicle loses its wagon.
  {
    TIntegrationForm Inspector;
    auto* Form = dynamic_cast<TRWParForm*>(Inspector.RailwayForm);
    ASSERT_NE(Form, nullptr);
    ASSERT_EQ(Form->CheckListBox1->item(0)->checkState(), Qt::Checked);
    Form->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(Wagons());
    TSimulationForm Main({});
    Main.RunBatch();
    EXPECT_EQ(Main.ExitCode, 0);
    EXPECT_FALSE(Wagons());
  }
  IntegrationFormServices = Saved;
  RailwayPageHooks = TRailwayPageHooks();
}

// The main window opens the railway model itself (its own open path, the
// session restored) and its inspector shows the railway page with the
// model's configuration; once the model is closed the page is gone.
TEST_F(ContactWindowRun, MainWindowsInspectorShowsTheRailwayPage) {
  InstallRailwayWindows();
  const TIntegrationFormServices Saved = IntegrationFormServices;
  IntegrationFormServices.Railway = false;
  MainObject.CloseModel();
  {
    TSimulationForm Main({});
    ASSERT_TRUE(Main.OpenObject(Folder.string(), false, true));
    ASSERT_TRUE(IsRailwayModel);
    Main.miSymulationClick();
    ASSERT_NE(IntegrationForm, nullptr);
    auto* Form = dynamic_cast<TRWParForm*>(IntegrationForm->RailwayForm);
    ASSERT_NE(Form, nullptr);
    EXPECT_TRUE(IntegrationForm->pcIntegrator->isTabVisible(
        IntegrationForm->pcIntegrator->indexOf(IntegrationForm->tsRailWheel)));
    EXPECT_EQ(Form->PanelForData->parentWidget(), IntegrationForm->tsRailWheel);
    EXPECT_EQ(Form->edCZ->text(), "44 000 000");
    delete IntegrationForm;
    Main.miCloseClick();
    EXPECT_FALSE(IntegrationFormServices.Railway);
  }
  IntegrationFormServices = Saved;
  RailwayPageHooks = TRailwayPageHooks();
}

// Every file edit of the railway page has its chooser: the irregularity,
// rail-profile and force-file buttons open the dialog of their kind and
// load what it answers; the irregularities and the rail profile reach the
// configuration written as last.rwc, and the run reads the irregularities
// and the front force along the path. The friction buttons show an icon.
TEST_F(ContactWindowRun, FileChoosersReachTheConfigurationAndTheRun) {
  InstallRailwayWindows();
  const TIntegrationFormServices Saved = IntegrationFormServices;
  IntegrationFormServices.Railway = true;
  // 2 mm of irregularity, a longitudinal push of 1.5 kN, no other force.
  const fs::path Way = Temp.Path / "bump.way", Frc = Temp.Path / "push.frc",
                 None = Temp.Path / "none.frc", Rail = Temp.Path / "other.rpf";
  {
    std::ofstream W(Way, std::ios::binary), F(Frc, std::ios::binary), N(None, std::ios::binary);
    const float Bump = 0.002f, Push = 1.5f, Zero = 0;
    for (int I = 0; I < 3000; ++I) {
      W.write(reinterpret_cast<const char*>(&Bump), 4);
      F.write(reinterpret_cast<const char*>(&Push), 4);
      N.write(reinterpret_cast<const char*>(&Zero), 4);
    }
  }
  fs::copy_file(Folder / "head.rpf", Rail);
  std::vector<std::string> Filters;
  const TFileDialogHook Old =
      SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
        Filters.push_back(R.Filter);
        const bool Irr = R.Filter.find("*.way") != std::string::npos;
        const bool Prf = R.Filter.find("*.rpf") != std::string::npos;
        const bool First = Filters.size() == 7;  // the front force's Fx
        Chosen = (Irr ? Way : Prf ? Rail : First ? Frc : None).string();
        return true;
      });
  {
    TIntegrationForm Inspector;
    auto* Form = dynamic_cast<TRWParForm*>(Inspector.RailwayForm);
    ASSERT_NE(Form, nullptr);
    for (QLineEdit* E :
         {Form->fnTrackLeftZ, Form->fnTrackRightZ, Form->fnTrackLeftY, Form->fnTrackRightY,
          Form->fnRailLeft, Form->fnRailRight, Form->feFX1, Form->FilenameEdit1,
          Form->FilenameEdit2, Form->FilenameEdit3, Form->FilenameEdit4, Form->FilenameEdit5}) {
      SCOPED_TRACE(E->objectName().toStdString());
      auto* B = E->findChild<QAction*>(E->objectName() + "Button");
      ASSERT_NE(B, nullptr);
      EXPECT_FALSE(B->icon().isNull());
      B->trigger();
    }
    ASSERT_EQ(Filters.size(), 12u);
    EXPECT_NE(Filters[0].find("(*.way)|*.way"), std::string::npos) << Filters[0];
    EXPECT_NE(Filters[4].find("(*.rpf)|*.rpf"), std::string::npos) << Filters[4];
    EXPECT_NE(Filters[6].find("(*.frc)|*.frc"), std::string::npos) << Filters[6];
    for (QLineEdit* E : {Form->ceFFrictionLeft, Form->ceFFrictionLeftSide, Form->ceFFrictionRight,
                         Form->ceFFrictionRightSide}) {
      auto* B = E->findChild<QAction*>(E->objectName() + "Button");
      ASSERT_NE(B, nullptr);
      EXPECT_FALSE(B->icon().isNull());
    }
    for (QLineEdit* E : {Form->fnTrackLeftZ, Form->fnTrackRightY})
      EXPECT_EQ(E->text().toStdString(), Way.string());
    EXPECT_EQ(RailFileForce(0)->FileNames[0], Frc.string());
    EXPECT_EQ(RailFileForce(1)->FileNames[2], None.string());
    Form->rgUseIrr->Item(1)->click();
    Form->chkLongFrcON->click();
  }
  SetFileDialogHook(Old);
  ASSERT_EQ(WriteRailwayConfig((Folder / "last.rwc").string()), 0);
  const std::string Cfg = railtest::ReadModelText(Folder / "last.rwc");
  EXPECT_NE(Cfg.find("lz=" + Way.string() + ";"), std::string::npos) << Cfg;
  EXPECT_NE(Cfg.find("ry=" + Way.string() + ";"), std::string::npos) << Cfg;
  EXPECT_NE(Cfg.find("rail_c=" + Rail.string() + ";"), std::string::npos) << Cfg;
  EXPECT_NE(Cfg.find("rail_c_r=" + Rail.string() + ";"), std::string::npos) << Cfg;
  EXPECT_NE(Cfg.find("track=line_rough;"), std::string::npos) << Cfg;
  // The run: from 10 m on the irregularity fades in; the force acts at once.
  double Force = 0, IrrZ = 0;
  ASSERT_EQ(RunObserved(2.5,
                        [&](double) {
                          Force = UserVariables[1101];
                          if (const double* L = RailWheelState(0, 0)) IrrZ = L[52];
                        }),
            0);
  EXPECT_EQ(Force, 1500);
  EXPECT_GT(IrrZ, 0.0);
  EXPECT_LE(IrrZ, 0.002);
  IntegrationFormServices = Saved;
  RailwayPageHooks = TRailwayPageHooks();
}
