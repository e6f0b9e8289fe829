// VxSimul as a user starts it, for what runs through the main window's own
// open path: a railway model's recordings and graphs at the vehicle's speed,
// a multi-variant project opened from the main window and run with its
// button, and the equilibrium study's variable dragged into a graph window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/linear/ui/LinForm.h"
#include "analysis/linear/ui/ParLimitsFrm.h"
#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/vxsimul/program/tests/SimulProgramFixture.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/view/ViewGeometry.h"
#include "graphs/plot/GraphCurve.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "model/PathCoordinate.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/Family.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/tests/PendulumProject.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/ProjectWindow.h"
#include "multivariant/ui/ResultsWindow.h"
#include "platform/tests/support/FileText.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayRun.h"
#include "sim/analysis/tests/LinearTestModels.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/ui/windows/VarListForm.h"
#include "sim/varmodel/VariableLists.h"

namespace {

class SimulProgramStudiesTest : public SimulProgramBase {
 protected:
  void TearDown() override {
    SetFileDialogHook({});
    SimulProgramBase::TearDown();
  }

  // Runs the inspector I of F with its button "Интегрирование"; the box
  // that tells of the end time and the end-of-run pause window are left,
  // any other modal window refused.
  void IntegrateFromInspector(TSimulationForm& F, QPointer<TIntegrationForm>& I) {
    QTimer Leave;
    QObject::connect(&Leave, &QTimer::timeout, [] {
      if (PauseForm != nullptr && PauseForm->isVisible()) PauseForm->btnInterrupt->click();
    });
    Leave.start(20);
    RunToTheEndTime([&] { SimProgClick(I->btnIntegration, I->btnIntegration->rect().center()); },
                    [&] { return I.isNull() && IntegrationForm != nullptr && !F.RunFromRequest; },
                    120000);
    Leave.stop();
  }

  // The pendulum project made beside the program in Folder: one family
  // "pend" of Model whose one level varies the rod length l over Ls, every
  // run starting from the angle Theta0 and recorded.
  static void MakeLengthsProject(const fs::path& Model, const fs::path& Folder,
                                 const std::vector<double>& Ls, bool Variables = false,
                                 const std::vector<double>& Masses = {}) {
    TMultiVariantCalculation P;
    fs::create_directories(Folder);
    P.SetProjectFolder(Folder);
    ASSERT_TRUE(P.CopyModelToFamily(Model, "pend", false));
    TFamily* Fam = P.AddFamily();
    ASSERT_TRUE(Fam->SetFolder("pend"));
    std::ofstream Xv(Fam->FamilyFile(".xv"), std::ios::binary);
    const double State[2] = {Theta0, 0.0};
    Xv.write("xv1", 3);
    Xv.write(reinterpret_cast<const char*>(State), sizeof State);
    Xv.close();
    TVariableParameter* L = Fam->AddLevel()->AddParameter();
    L->Name = "l";
    for (double l : Ls) L->ValueList.AddValue(false, l);
    // With Masses, the level varies the bob's mass m beside l.
    if (!Masses.empty()) {
      TVariableParameter* M = Fam->Levels(0).AddParameter();
      M->Name = "m";
      for (double m : Masses) M->ValueList.AddValue(false, m);
    }
    // With Variables, the family records the example's variables too.
    if (Variables) {
      AddPendulumVariables(*Fam);
      ASSERT_TRUE(Fam->LoadVariables());
    }
    P.SetSaveXva(true);
    ASSERT_TRUE(P.SaveProject());
  }

  // The open form M, shown for a folder, answered as a user does: the
  // folder Name clicked in its tree, then "OK". False when Name is not
  // listed (the form is then cancelled).
  static bool PickInOpenForm(QWidget* M, const QString& Name) {
    auto* O = dynamic_cast<TOpenForm*>(M);
    if (O == nullptr) return false;
    SimProgPumpUntil([&] { return !O->Scanning() && !O->ScanPending(); }, 10000);
    QTreeWidgetItem* Node = nullptr;
    for (QTreeWidgetItemIterator It(O->tvObjects); *It != nullptr; ++It)
      if ((*It)->text(0) == Name) Node = *It;
    if (Node != nullptr) {
      O->tvObjects->scrollToItem(Node);
      QTest::mouseClick(O->tvObjects->viewport(), Qt::LeftButton, {},
                        O->tvObjects->visualItemRect(Node).center());
      QTest::mouseClick(O->btnOK, Qt::LeftButton, {}, O->btnOK->rect().center());
    }
    if (O->isVisible()) O->reject();
    return Node != nullptr;
  }

  // The project in Folder opened from F with "Сканирование: открыть
  // проект..." chosen in the menus, its folder clicked in the open form,
  // then "OK"; W is its window.
  void OpenProjectFromTheMenus(TSimulationForm& F, const fs::path& Folder, QPointer<TFormMVC>& W) {
    SimulatorOptions().LastMVCPathes = Folder.parent_path().string();
    bool Picked = false;
    SimProgAnswerModals(
        [&] { EXPECT_EQ(SimProgChooseAction(F, F.Item("miMvcOpen")), "menu"); },
        [&](QWidget* M) {
          if (!PickInOpenForm(M, QString::fromStdString(Folder.filename().string())))
            return Refuse(M);
          Picked = true;
        });
    SimProgPump();
    ASSERT_TRUE(Picked);
    ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
    W = SimProgChild<TFormMVC>(F);
    ASSERT_NE(W, nullptr) << "no project window opened";
    ASSERT_NE(W->Project, nullptr);
    EXPECT_TRUE(SamePath(W->Project->ProjectFolder.string(), Folder.string()));
  }

  // A lengths project of the pendulum opened as a user opens it: the model
  // copied (its last.icf asking for Tout seconds when Tout is given), the
  // project made in Dir/Projects/Name over Ls (Variables and Masses as for
  // MakeLengthsProject), the main window started and the project opened
  // from its menus.
  struct TLengthsProject {
    fs::path Model, Folder;
    std::unique_ptr<TSimulationForm> Form;
    QPointer<TFormMVC> W;
  };
  void OpenLengthsProject(TLengthsProject& P, const char* Name, const std::vector<double>& Ls,
                          const char* Tout = nullptr, bool Variables = false,
                          const std::vector<double>& Masses = {}) {
    P.Model = CopyModel(TSimProgModel::Pendulum);
    ASSERT_TRUE(fs::exists(P.Model / "VxTask.so")) << "the model library was not built";
    if (Tout != nullptr)
      std::ofstream(P.Model / "last.icf") << "icf\nwith integr;\n"
                                          << "tout = " << Tout
                                          << "; step = 0.01; error = 1e-6; method = bdf;\n"
                                             "with end;\n";
    P.Folder = Dir / "Projects" / Name;
    ASSERT_NO_FATAL_FAILURE(MakeLengthsProject(P.Model, P.Folder, Ls, Variables, Masses));
    P.Form = StartWindow(P.Model, nullptr, QSize(1260, 980));
    ASSERT_TRUE(MainObject.IsOpen());
    OpenProjectFromTheMenus(*P.Form, P.Folder, P.W);
    ASSERT_NE(P.W, nullptr);
  }

  // The project run by "Запустить" clicked on its run page, every box
  // dismissed, until it is no longer running.
  void RunFromTheRunPage(TLengthsProject& P) {
    SimProgClickTab(P.W->PageControl, P.W->tsRun);
    ClickRunUntilOver(P);
  }

  // "Запустить" clicked, then the run waited for until it is over (and Done
  // holds, when given); every box dismissed, its text added to Told when
  // given.
  void ClickRunUntilOver(TLengthsProject& P, std::vector<std::string>* Told = nullptr,
                         const std::function<bool()>& Done = {}) {
    SimProgAnswerModals(
        [&] {
          SimProgClick(P.W->btnRun, P.W->btnRun->rect().center());
          EXPECT_TRUE(SimProgPumpUntil([&] { return (!Done || Done()) && !P.W->Project->Running; },
                                       120000));
        },
        [&](QWidget* M) {
          if (auto* B = qobject_cast<QMessageBox*>(M); B != nullptr && Told != nullptr)
            Told->push_back(B->text().toStdString());
          SimProgDismiss(M);
        });
  }

  // The project window W closed, any question dismissed, then the program.
  void CloseProjectAndProgram(TLengthsProject& P) {
    SimProgAnswerModals([&] { P.W->parentWidget()->close(); },
                        [&](QWidget* M) { SimProgDismiss(M); });
    SimProgPump();
    CloseProgram(P.Form);
  }
};

// The number that follows Key in Text ("cnst=(v0, 10" gives 10).
double SimRailNumberAfter(const std::string& Text, const std::string& Key) {
  const size_t At = Text.find(Key);
  if (At == std::string::npos) return NAN;
  return std::stod(Text.substr(At + Key.size()));
}

// The first line of a file.
std::string SimRailFirstLine(const fs::path& File) {
  const std::string Text = ReadAll(File);
  return Text.substr(0, Text.find_first_of("\r\n"));
}

}  // namespace

// examples/wheelset_curve run from the inspector of the main window, with
// the inspector's recording list (the path run by the left wheel and the
// wheelset's coordinate along the track) and a graph window ("Граф." chosen
// in the menu) holding the path, dragged there with the mouse. The run
// gives every recorded variable and the graph window's live variable the
// vehicle's speed as their path scale: the model's v0, and the distance the
// wheelset ran over the time it took. The recording's list file names that
// speed after "var", so the recorded variables read it back.
TEST_F(SimulProgramStudiesTest, ARailwayRunGivesItsRecordingAndGraphTheVehiclesSpeed) {
  const fs::path M = SimProgExample(Dir, "wheelset_curve");
  ASSERT_TRUE(fs::exists(M / "VxTask.so")) << "the model library was not built";
  const double V0 = SimRailNumberAfter(
      ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "wheelset_curve" / "input.dat"), "cnst=(v0,");
  ASSERT_GT(V0, 1.0);
  std::ofstream(M / "rail.var", std::ios::binary)
      << "var\r\nwith page;\r\n  name=\"rail\";\r\n"
         "with grvar;\r\n  name=path;\r\n  subs=1; ielem=1;\r\n  type=loco;\r\n"
         "    wset=1; ltype=68;\r\n    wheel=left;\r\n"
         "with grvar;\r\n  name=x;\r\n  subs=1; ielem=1;\r\n  type=coor; loctype=coor;\r\n"
         "with end;\r\n";
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(M, &Opened, QSize(1260, 980));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Opened);
  ASSERT_TRUE(IsRailwayModel);
  const bool SavedAuto = AutoSaveVariables;
  const TIntegrationSettings SavedSettings = IntegrationSettings;

  EXPECT_EQ(SimProgChooseAction(F, F.Item("miGraphic")), "menu");
  QPointer<TVXFilterGraphs> Graph = SimProgChild<TVXFilterGraphs>(F);
  ASSERT_NE(Graph, nullptr);
  QWidget* Run = SimProgToolButton(F, "tbtnSimulationRun");
  ASSERT_NE(Run, nullptr);
  SimProgClick(Run, Run->rect().center());
  SimProgPump();
  QPointer<TIntegrationForm> I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  SimProgClickTab(I->pcIntegrator, I->tsAutoVars);
  ASSERT_NE(ProgramVariableList, nullptr);
  TVarListForm* L = ProgramVariableList->Form;
  ASSERT_NE(L, nullptr);
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = (M / "rail.var").string();
    return true;
  });
  SimProgClick(L->btnOpen, L->btnOpen->rect().center());
  SimProgPump();
  ASSERT_EQ(L->ListView->topLevelItemCount(), 2);
  L->edTrgName->setFocus();
  L->edTrgName->selectAll();
  QTest::keyClicks(L->edTrgName, "rail1");
  QTest::keyClick(L->edTrgName, Qt::Key_Return);
  ASSERT_EQ(L->TargetName, "rail1");
  if (I->cbUseAutoVars->isChecked()) SimProgClick(I->cbUseAutoVars, QPoint(6, 6));
  SimProgClick(I->cbUseAutoVars, QPoint(6, I->cbUseAutoVars->height() / 2));
  ASSERT_TRUE(I->cbUseAutoVars->isChecked());
  F.MdiArea->tileSubWindows();
  SimProgPump();
  SimProgDragUntil(L->ListView, {0}, Graph->PaintBox, Graph->PaintBox->rect().center(),
                   [&] { return Graph->VariableCount() > 0; });
  ASSERT_EQ(Graph->VariableCount(), 1);

  // The recording list's path scale while the run records.
  double Recording = 0;
  TRunObserver O;
  O.Output = [&](double) {
    if (Recording == 0 && ProgramVariableList->GetVariable(0) != nullptr)
      Recording = ProgramVariableList->GetVariable(0)->PathScale;
  };
  const int32_t Id = AddRunObserver(O);
  IntegrationSettings.EndTime = 0.4;
  IntegrationSettings.OutputStep = 0.02;
  IntegrationSettings.Method = MethodBDF;
  IntegrateFromInspector(F, I);
  RemoveRunObserver(Id);
  EXPECT_EQ(F.LastRunCode, 0);

  // Distance over time, as the recording has it.
  const std::vector<std::vector<float>> C = ResultColumns(M / "rail1.sgr", 3);
  ASSERT_EQ(C.size(), 3u);
  ASSERT_GE(C[0].size(), 15u);
  const double Ran = (double(C[1].back()) - C[1].front()) / (double(C[0].back()) - C[0].front());
  EXPECT_NEAR(Ran, V0, 0.01 * V0);
  EXPECT_DOUBLE_EQ(Recording, V0);
  EXPECT_EQ(SimRailFirstLine(M / "rail1.tgr"), "var" + std::to_string(int(V0)));
  for (int32_t k = 0; k < 2; ++k) {
    const TVariableInfo* Info = ProgramVariableList->GetVariable(k);
    ASSERT_NE(Info, nullptr);
    EXPECT_DOUBLE_EQ(Info->PathScale, V0) << Info->Name;
  }
  const TVariableInfo* Live = Graph->GetVariable(0)->Info();
  ASSERT_NE(Live, nullptr);
  EXPECT_FALSE(Live->FromFile);
  EXPECT_DOUBLE_EQ(Live->PathScale, V0);

  AutoSaveVariables = SavedAuto;
  IntegrationSettings = SavedSettings;
  I = IntegrationForm;
  if (!I.isNull()) SimProgClick(I->btnExitIntegration, I->btnExitIntegration->rect().center());
  SimProgPump();
  CloseProgram(Form);
}

namespace {

// A copy of examples/Name with its library under Dir/Models: an example
// with sub-model folders (the two-axle vehicle's wheelset) is built with
// them beside its description; another as the program's tests share it.
fs::path SimExampleWithFolders(const fs::path& Dir, const std::string& Name) {
  const fs::path Src = fs::path(VX_SOURCE_ROOT) / "examples" / Name;
  bool Folders = false;
  for (const auto& E : fs::directory_iterator(Src)) Folders = Folders || E.is_directory();
  if (!Folders) return SimProgExample(Dir, Name);
  const fs::path& Built =
      SharedModelFolder("example with its folders\n" + Name, Name, [&](const fs::path& D) {
        fs::copy(Src, D, fs::copy_options::recursive);
        return GenerateModelLibrary(D, ReadAll(Src / "input.dat"));
      });
  const fs::path Model = Dir / "Models" / Name;
  fs::remove_all(Model);
  fs::create_directories(Model.parent_path());
  fs::copy(Built, Model, fs::copy_options::recursive);
  return Model;
}

// The lines of the section "with <Name>;" of a run configuration text, up
// to the next "with" line; the lines of the identifier file and of the
// wheel-rail contact Jacobians are not the settings' own and are left out.
std::vector<std::string> SimRunSection(const std::string& Text, const std::string& Name) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  std::string L;
  bool Inside = false;
  while (std::getline(In, L)) {
    if (!L.empty() && L.back() == '\r') L.pop_back();
    const size_t First = L.find_first_not_of(' ');
    const std::string T = First == std::string::npos ? "" : L.substr(First);
    if (T.rfind("with ", 0) == 0) {
      Inside = T == "with " + Name + ";";
      continue;
    }
    if (Inside && T.rfind("lastparfile", 0) != 0 && T.rfind("contactjacobian", 0) != 0)
      Lines.push_back(L);
  }
  return Lines;
}

}  // namespace

// Every example opened in the main window from its folder and closed again
// keeps every value of its run configuration's sections "with integr;" and
// "with solvers;" as the file gave them: the method and tolerance of a
// railway vehicle (BDF at 1e-7, where Park at 1e-6 was put in their place)
// as those of any other model, each with a method word of its kind that is
// not its default, and every solver value off its default.
TEST_F(SimulProgramStudiesTest, EveryExampleKeepsItsRunSettingsThroughTheWindow) {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples"))
    if (fs::exists(E.path() / "input.dat")) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  ASSERT_GE(Names.size(), 20u);
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    const std::string In = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat");
    // The root model's kind: the first two lines of its description.
    const std::string Head = In.substr(0, In.find('\n', In.find('\n') + 1));
    TIntegrationSettings S;
    S.Model.Railway = std::regex_search(Head, std::regex("type *= *railvehcl"));
    S.Model.Linear = std::regex_search(Head, std::regex("eqtype *= *linear"));
    S.EndTime = 2.5;
    S.OutputStep = 0.05;
    S.ConstantStep = 2.5e-4;
    S.Tolerance = S.Model.Railway ? 1e-7 : 2e-7;
    S.Method = S.Model.Linear ? MethodRungeKutta4 : S.Model.Railway ? MethodBDF : MethodABM;
    S.NullSpace = false;
    S.Jacobian = true;
    S.BlockJacobian = true;
    S.BdfMinStep = 1e-10;
    S.BdfMaxOrder = 4;
    S.AbmMinStep = 2.5e-9;
    S.AbmMaxOrder = 9;
    S.ParkVarStep = false;
    S.ParkPredict = 2;
    S.ParkMinStep = 1e-13;
    S.ParkMaxIter = 5;
    S.ParkMaxIterConst = 6;
    S.ParkStartDiscr = 3;
    std::string Icf = "icf\r\n$ Run configuration of " + Name + "\r\nwith integr;\r\n";
    for (const std::string& L : IntegrSectionLines(S)) Icf += L + "\r\n";
    Icf += "with solvers;\r\n";
    for (const std::string& L : SolversSectionLines(S)) Icf += L + "\r\n";
    Icf += "with end;\r\n";
    const fs::path M = SimExampleWithFolders(Dir, Name);
    ASSERT_TRUE(fs::exists(M / "VxTask.so")) << "the model library was not built";
    std::ofstream(M / "last.icf", std::ios::binary) << Icf;
    bool Opened = false;
    std::unique_ptr<TSimulationForm> Form = StartWindow(M, &Opened);
    ASSERT_TRUE(Opened);
    EXPECT_EQ(IsRailwayModel, S.Model.Railway);
    EXPECT_EQ(IntegrationSettings.Model.Linear, S.Model.Linear);
    EXPECT_EQ(IntegrationSettings.Method, S.Method);
    EXPECT_EQ(IntegrationSettings.Tolerance, S.Tolerance);
    CloseProgram(Form);
    const std::string Kept = ReadAll(M / "last.icf");
    ASSERT_NE(Kept, "");
    for (const char* Section : {"integr", "solvers"})
      EXPECT_EQ(SimRunSection(Kept, Section), SimRunSection(Icf, Section)) << Section << "\n"
                                                                           << Kept;
  }
}

// A model opened after another runs with its own run configuration and, for
// what that configuration does not name, with the program's values: nothing
// of the model before (wheelset_curve, opened after a model whose solvers
// section asked for Park at a constant step, stopped before its first
// output). One model of each kind, each opened after a model that set every
// value of both sections off its default and the wheels' contact Jacobian.
TEST_F(SimulProgramStudiesTest, AModelRunsWithNothingOfTheModelOpenedBefore) {
  const fs::path Before = SimExampleWithFolders(Dir, "two_axle_vehicle");
  std::ofstream(Before / "last.icf", std::ios::binary)
      << "icf\r\nwith integr;\r\n  tout = 2; step = 0.5; h = 0.01; error = 1e-4; method = abm;\r\n"
         "  inverse = true; jacobian = true; block_jacobian = true; contactjacobian = true;\r\n"
         "with solvers;\r\n  bdfminstep=1e-6; bdfmaxorder=2; abmminstep=1e-6; abmmaxorder=4;\r\n"
         "  parkvarstep=false; parkpredict=low; parkminstep=1e-9; parkmaxiter=9;\r\n"
         "  parkmaxiterconst=9; parkstartdiscr=7;\r\nwith end;\r\n";
  struct TKind {
    const char* Name;
    TModelKindFlags Kind;
    double EndTime, OutputStep;  // of its own integr section; 0: it has none
  };
  for (const TKind& K : {TKind{"chain8", {false, false, false}, 0, 0},
                         TKind{"chain_linear", {true, false, false}, 0, 0},
                         TKind{"all_families", {true, false, true}, 0.6, 0.0012},
                         TKind{"wheelset_curve", {false, true, false}, 30, 0.06}}) {
    SCOPED_TRACE(K.Name);
    const fs::path M = SimExampleWithFolders(Dir, K.Name);
    const std::string Own = ReadAll(M / "last.icf");
    ASSERT_EQ(Own.find("with solvers"), std::string::npos);
    ASSERT_EQ(Own.find("with integr") != std::string::npos, K.EndTime > 0);
    TIntegrationSettings Expected;
    SetOpenDefaults(K.Kind, Expected);
    if (K.EndTime > 0) {
      BeginIntegrSection(Expected);
      // The railway vehicle's section names its method and tolerance.
      if (K.Kind.Railway) {
        Expected.Method = MethodPark;
        Expected.Tolerance = 1e-6;
      }
      Expected.EndTime = K.EndTime;
      Expected.OutputStep = K.OutputStep;
    }
    for (const fs::path& P : {Before, M}) {
      bool Opened = false;
      std::unique_ptr<TSimulationForm> Form = StartWindow(P, &Opened);
      ASSERT_TRUE(Opened) << P;
      if (P == M) {
        EXPECT_EQ(IntegrSectionLines(IntegrationSettings), IntegrSectionLines(Expected));
        EXPECT_EQ(SolversSectionLines(IntegrationSettings), SolversSectionLines(Expected));
        EXPECT_FALSE(RailContactJacobian);
      } else {
        EXPECT_TRUE(RailContactJacobian);
        EXPECT_FALSE(IntegrationSettings.ParkVarStep);
      }
      CloseProgram(Form);
    }
  }
}

// Every railway example opened in the main window runs without a failure
// code, and its animation window, which the run configuration opens,
// follows the vehicle and keeps every body and the rails under every wheel
// inside its picture at every output point (wheelset_curve opened zoomed
// into one wheel, and both examples' views stayed where the vehicle
// started). The outputs come every 0.5 s over the run's first 3 s.
TEST_F(SimulProgramStudiesTest, EveryRailwayExampleRunsItsTimeWithTheVehicleInView) {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples"))
    if (std::regex_search(ReadAll(E.path() / "input.dat").substr(0, 200),
                          std::regex("type *= *railvehcl")))
      Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  ASSERT_GE(Names.size(), 2u);
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    const fs::path M = SimExampleWithFolders(Dir, Name);
    ASSERT_TRUE(fs::exists(M / "VxTask.so")) << "the model library was not built";
    bool Opened = false;
    std::unique_ptr<TSimulationForm> Form = StartWindow(M, &Opened, QSize(1024, 760));
    TSimulationForm& F = *Form;
    ASSERT_TRUE(Opened);
    ASSERT_TRUE(IsRailwayModel);
    ASSERT_EQ(IntAnimationWindows().size(), 1u);
    TIntAnimationWindow* W = IntAnimationWindows()[0];
    ASSERT_GT(W->ObservedBody, 0) << "the view does not follow the vehicle";
    // The whole configured run is the batch test's (every example runs its
    // time there); in the window the first seconds show the view following
    // the vehicle at the run's speed.
    EXPECT_GE(IntegrationSettings.EndTime, 20);
    const double End = 3;
    IntegrationSettings.EndTime = End;
    IntegrationSettings.OutputStep = 0.5;
    // Where a point of the model lies in the window's picture: -1..1 across
    // its width and height.
    auto InView = [&](const TVector3& P, const TVector3& Origin, double& X, double& Y) {
      const TObjectView& V = *W->View;
      const TVector3 D = VecDiff(P, Origin);
      const TVector3 S = MatVecMul(SceneFrameMatrix(), VecScaled(D, 1 / V.CharacteristicSize));
      const TVector3 R = MatTVecMul(V.CameraRotation, S);
      const TVector3 C = VecDiff(R, V.Target);
      X = C.x / V.OrthoHalfWidth;
      Y = C.y / V.OrthoHalfHeight;
    };
    double Last = -1, Worst = 0;
    std::string WorstAt;
    TRunObserver O;
    O.Output = [&](double t) {
      Last = t;
      TSimSubsystem* S = SimSubsystems[size_t(W->ObservedSubsystem)].get();
      const TVec3& Q = S->Bodies[size_t(W->ObservedBody)]->Position();
      const TVector3 Origin{Q[0], Q[1], Q[2]};
      std::vector<std::pair<std::string, TVector3>> Points;
      for (int32_t s = 1; s <= SubsystemCount; ++s)
        for (size_t b = 1; b < SimSubsystems[size_t(s)]->Bodies.size(); ++b) {
          const TVec3& P = SimSubsystems[size_t(s)]->Bodies[b]->Position();
          Points.push_back(
              {"body " + std::to_string(s) + "." + std::to_string(b), TVector3{P[0], P[1], P[2]}});
        }
      // The rail under each wheel: a wheel radius below the axle, half
      // the base to either side.
      for (auto& Wh : RailVehicle->Wheels.Items()) {
        const TVec3& P =
            SimSubsystems[size_t(Wh->Subsystem)]->Bodies[size_t(Wh->FrameBody)]->Position();
        for (double Side : {-1.0, 1.0})
          Points.push_back({"rail under wheel " + std::to_string(Wh->Number),
                            TVector3{P[0], P[1] + Side * Wh->HalfBase, P[2] - Wh->WheelRadius}});
      }
      for (const auto& [What, P] : Points) {
        double X = 0, Y = 0;
        InView(P, Origin, X, Y);
        const double Out = std::max(std::fabs(X), std::fabs(Y));
        if (Out > Worst) {
          Worst = Out;
          WorstAt = What + " at t = " + std::to_string(t);
        }
      }
    };
    const int32_t Id = AddRunObserver(O);
    F.Item("miSymulation")->trigger();
    ASSERT_NE(IntegrationForm, nullptr);
    QTimer Leave;
    QObject::connect(&Leave, &QTimer::timeout, [] {
      if (PauseForm != nullptr && PauseForm->isVisible()) PauseForm->btnInterrupt->click();
    });
    Leave.start(10);
    SimProgAnswerModals(
        [&] {
          QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
          EXPECT_TRUE(SimProgPumpUntil([&] { return Last > 0 && !RunState.Running; }, 300000));
        },
        [&](QWidget* B) {
          const QString EndOfTime = QString::fromStdString(GetErrorText(22));
          if (auto* Box = qobject_cast<QMessageBox*>(B); Box != nullptr && Box->text() == EndOfTime)
            SimProgDismiss(B);
          else
            Refuse(B);
        });
    Leave.stop();
    RemoveRunObserver(Id);
    EXPECT_TRUE(F.LastRunCode == 0 || F.LastRunCode == 22) << F.LastRunCode;
    // The last output point is the end time's (its time as the step that
    // passed it left it).
    EXPECT_NEAR(Last, End, 0.01);
    // Inside the picture with a margin of a tenth of its half size.
    EXPECT_LT(Worst, 0.9) << WorstAt;
    RecordProperty(Name + "_farthest", std::to_string(Worst));
    CloseProgram(Form);
  }
}

// A project of the pendulum whose level varies the rod length over 0.5 and
// 1 m, made beside the program, opened from the main window with
// "Сканирование: открыть проект..." chosen in the menus (its folder clicked
// in the open form, then "OK"); the run page's tab clicked and
// "Запустить" clicked with the mouse: both experiments run, the gauge and
// the protocol say so, and each recording swings with the exact period of
// its length, whose value the experiment's parameter copy holds.
TEST_F(SimulProgramStudiesTest, AProjectOpenedFromTheMainWindowRunsWithItsButton) {
  const std::vector<double> Ls{0.5, 1.0};
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "lengths", Ls, "3"));
  auto& [Model, Folder, Form, W] = P;
  SimProgClickTab(W->PageControl, W->PageControl->widget(3));
  ASSERT_EQ(W->PageControl->currentIndex(), 3);
  ASSERT_TRUE(W->btnRun->isVisible() && W->btnRun->isEnabled());
  EXPECT_EQ(W->btnRun->text().toStdString(), LoadString(20019));
  EXPECT_EQ(W->Gauge->maximum(), 2);
  // The end of the run is told in a box.
  std::vector<std::string> Told;
  SimProgAnswerModals(
      [&] {
        SimProgClick(W->btnRun, W->btnRun->rect().center());
        EXPECT_TRUE(SimProgPumpUntil([&] { return !W->Project->Running; }, 120000));
      },
      [&](QWidget* M) {
        auto* B = qobject_cast<QMessageBox*>(M);
        if (B == nullptr) return Refuse(M);
        Told.push_back(B->text().toStdString());
        SimProgDismiss(M);
      });
  EXPECT_EQ(Told, std::vector<std::string>{LoadString(20018)});
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  EXPECT_EQ(W->Project->DoneExperimentCount(), 2);
  EXPECT_EQ(W->Gauge->value(), 2);
  EXPECT_EQ(W->lbProgress->text().toStdString(), LoadString(20024) + " 2/2");
  EXPECT_FALSE(W->btnRun->isEnabled());
  const std::string Memo = W->MemoProtocol->toPlainText().toStdString();
  auto Count = [&](const std::string& S) {
    size_t N = 0;
    for (size_t P = Memo.find(S); P != std::string::npos; P = Memo.find(S, P + 1)) ++N;
    return N;
  };
  EXPECT_EQ(Count(LoadString(20011)), 2u) << Memo;
  EXPECT_EQ(Count(LoadString(20014)), 2u) << Memo;
  const std::vector<TStored> Stored = ReadProgressFile(Folder / "progress.xml");
  ASSERT_EQ(Stored.size(), 2u);
  std::vector<double> Seen;
  for (const TStored& E : Stored) {
    SCOPED_TRACE(E.FileName);
    const fs::path D = Folder / "pend";
    const double l = E.Values.at("l");
    Seen.push_back(l);
    EXPECT_DOUBLE_EQ(ParValue(D / (E.FileName + ".xvp"), "l"), l);
    const std::vector<double> Per = Periods(D / (E.FileName + ".xva"));
    ASSERT_GE(Per.size(), 1u);
    for (double p : Per) EXPECT_NEAR(p / ExactPeriod(l, 2), 1.0, 1e-4) << "l " << l;
  }
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(Seen, Ls);
  // The project goes with its window; the model's commands come back.
  CloseProjectAndProgram(P);
}

// A project file that says one thing twice, in a computed lengths project
// (two experiments with their result lists): multi.mvc given a second
// section of its family (its name and folder, or its folder under another
// name), of its varied identifier, or of one node of its experiment tree,
// and multi.mvt given a second condition of one name. Each is opened from
// the main window with "Сканирование: открыть проект..." (its folder
// clicked in the open form, then "OK"): an error box names the file and
// the line of the second section; should a window open all the same,
// "Выполнение" and "Закрыть" are clicked as a user would. Every file of
// the project stays byte for byte: results, progress.xml and protocol.
TEST_F(SimulProgramStudiesTest, ASectionWrittenTwiceRefusesTheProjectAndKeepsItsResults) {
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "twice", {0.5, 1.0}, "1", true));
  ASSERT_NO_FATAL_FAILURE(RunFromTheRunPage(P));
  ASSERT_EQ(P.W->Project->DoneExperimentCount(), 2);
  SimProgAnswerModals([&] { P.W->parentWidget()->close(); },
                      [&](QWidget* M) { SimProgDismiss(M); });
  SimProgPump();
  ASSERT_TRUE(P.W.isNull());
  auto Files = [&] {
    std::map<std::string, std::string> F;
    for (const auto& E : fs::recursive_directory_iterator(P.Folder))
      if (E.is_regular_file()) F[fs::relative(E.path(), P.Folder).string()] = ReadAll(E.path());
    return F;
  };
  const auto Computed = Files();
  for (const char* X : {"pend/1.sgr", "pend/1.tgr", "pend/2.sgr", "pend/2.tgr", "progress.xml"})
    ASSERT_TRUE(Computed.count(X)) << X;
  struct TTwice {
    std::string What, File;
    std::vector<std::string> Lines;  // put before the file's "with end;"
  };
  const std::vector<TTwice> Cases = {
      {"the family", "multi.mvc", {"with family; name=\"pend\"; vxtask=\"pend\"; names=[];"}},
      {"the family's folder",
       "multi.mvc",
       {"with family; name=\"other\"; vxtask=\"pend\"; names=[];"}},
      {"the identifier", "multi.mvc", {"with identifier; idenname=\"L\"; listitems=[0.5, 1];"}},
      {"a node",
       "multi.mvc",
       {"with expnode; variant=[0]; enabled=true;", "with expnode; variant=[ 0 ]; enabled=false;"}},
      {"a condition",
       "multi.mvt",
       {"with number; name=\"mass\"; idenname=\"m\"; listitems=[2];",
        "with number; name=\"Mass\"; idenname=\"m\"; listitems=[6];"}},
  };
  for (const TTwice& C : Cases) {
    SCOPED_TRACE(C.What + " twice in " + C.File);
    const fs::path File = P.Folder / C.File;
    const std::string Good = ReadAll(File);
    const size_t End = Good.rfind("with end;");
    ASSERT_NE(End, std::string::npos);
    std::string Bad = Good.substr(0, End);
    for (const std::string& L : C.Lines) Bad += L + "\r\n";
    Bad += Good.substr(End);
    WriteAll(File, Bad);
    // The second section's line.
    const std::string Line =
        std::to_string(std::count(Good.begin(), Good.begin() + std::ptrdiff_t(End), '\n') +
                       int64_t(C.Lines.size()));
    const auto Before = Files();
    std::vector<std::string> Errors;
    SimulatorOptions().LastMVCPathes = P.Folder.parent_path().string();
    SimProgAnswerModals(
        [&] { EXPECT_EQ(SimProgChooseAction(*P.Form, P.Form->Item("miMvcOpen")), "menu"); },
        [&](QWidget* M) {
          if (auto* B = qobject_cast<QMessageBox*>(M)) {
            Errors.push_back(B->text().toStdString());
            SimProgDismiss(M);
          } else if (!PickInOpenForm(M, "twice")) {
            Refuse(M);
          }
        });
    SimProgPump();
    const std::string Said = File.string() + ", строка " + Line + ": ";
    EXPECT_TRUE(std::any_of(Errors.begin(), Errors.end(),
                            [&](const std::string& E) { return E.starts_with(Said); }))
        << Said << "\n"
        << ::testing::PrintToString(Errors);
    if (QPointer<TFormMVC> W = SimProgChild<TFormMVC>(*P.Form)) {
      ADD_FAILURE() << "the project was opened";
      SimProgAnswerModals(
          [&] {
            SimProgClickTab(W->PageControl, W->tsRun);
            SimProgClick(W->btnClose, W->btnClose->rect().center());
          },
          [&](QWidget* M) { SimProgDismiss(M); });
      SimProgPump();
    }
    const auto After = Files();
    for (const auto& [Name, Bytes] : Before) {
      const auto It = After.find(Name);
      EXPECT_TRUE(It != After.end() && It->second == Bytes) << Name << " changed or went";
    }
    EXPECT_EQ(After.size(), Before.size());
    WriteAll(File, Good);
    EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
    Unexpected.clear();
  }
  EXPECT_EQ(Files(), Computed);
  CloseProgram(P.Form);
}

// The families list of a project window opened from the main window's
// menus, worked as a user works it: Insert, "+" and the list's menu item
// "Добавить семейство" add a family (the model's folder clicked in the open
// form, then "OK"; a model already added asks 20021 and takes a free name,
// "Нет" adds nothing); "Копия" and "Копировать семейство" copy the current
// family; "Переименовать" renames it with the name typed and Enter; Delete,
// "-" and "Удалить семейство" delete it after 20025 ("Нет" keeps it). Each
// row: the families listed after it and the questions asked.
TEST_F(SimulProgramStudiesTest, TheFamiliesListByItsKeysButtonsAndMenu) {
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "families", {0.5, 1.0}));
  auto& [Model, Folder, Form, W] = P;
  SimProgClickTab(W->PageControl, W->tsAlternatives);
  ASSERT_TRUE(W->lvFamilies->isVisible());
  SimulatorOptions().LastObjectPathes = Model.parent_path().string();
  const QString ModelName = QString::fromStdString(Model.filename().string());
  const std::string M = Model.filename().string();
  QListWidget* List = W->lvFamilies;
  auto Key = [&](int K) { return [List, K] { QTest::keyClick(List, Qt::Key(K)); }; };
  auto Button = [](QToolButton* B) { return [B] { SimProgClick(B, B->rect().center()); }; };
  // The list's menu over its current item, and the item clicked in it.
  auto Menu = [&](const char* Caption) {
    return [&, Caption] {
      QListWidgetItem* I = List->currentItem();
      const QPoint At = I ? List->visualItemRect(I).center() : QPoint(5, 5);
      QContextMenuEvent E(QContextMenuEvent::Mouse, At, List->viewport()->mapToGlobal(At));
      QApplication::sendEvent(List->viewport(), &E);
      ASSERT_TRUE(SimProgPumpUntil([&] { return W->pmFamilies->isVisible(); }, 2000));
      QAction* A = nullptr;
      for (QAction* X : W->pmFamilies->actions())
        if (X->text() == QString::fromUtf8(Caption)) A = X;
      ASSERT_NE(A, nullptr) << Caption;
      QTest::mouseClick(W->pmFamilies, Qt::LeftButton, {},
                        W->pmFamilies->actionGeometry(A).center());
    };
  };
  const std::string Copy = "pend(1)";
  const struct {
    const char* Name;
    std::function<void()> Act;
    const char* Answer;  // the button that answers a question: "Yes" or "No"
    std::vector<std::string> Asked;
    std::vector<std::string> Families;
  } Rows[] = {
      {"Insert", Key(Qt::Key_Insert), "Yes", {}, {"pend", M}},
      {"+ with the same model, Yes",
       Button(W->btnFamilyAdd),
       "Yes",
       {FormatText(LoadString(20021), {M})},
       {"pend", M, M + "(1)"}},
      {"menu: add the same model, No",
       Menu("Добавить семейство"),
       "No",
       {FormatText(LoadString(20021), {M})},
       {"pend", M, M + "(1)"}},
      {"Копия", Button(W->btnFamilyCopy), "Yes", {}, {"pend", M, M + "(1)", M + "(2)"}},
      {"menu: rename", Menu("Переименовать"), "Yes", {}, {"pend", M, M + "(1)", "short"}},
      {"menu: copy",
       Menu("Копировать семейство"),
       "Yes",
       {},
       {"pend", M, M + "(1)", "short", "short(1)"}},
      {"Delete, Yes",
       Key(Qt::Key_Delete),
       "Yes",
       {FormatText(LoadString(20025), {"short(1)"})},
       {"pend", M, M + "(1)", "short"}},
      {"-, No",
       Button(W->btnFamilyDelete),
       "No",
       {FormatText(LoadString(20025), {"short"})},
       {"pend", M, M + "(1)", "short"}},
      {"menu: delete, Yes",
       Menu("Удалить семейство"),
       "Yes",
       {FormatText(LoadString(20025), {"short"})},
       {"pend", M, M + "(1)"}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::vector<std::string> Asked;
    bool Picked = true;
    SimProgAnswerModals(
        [&] {
          R.Act();
          SimProgPump();
        },
        [&](QWidget* Modal) {
          if (dynamic_cast<TOpenForm*>(Modal) != nullptr) {
            Picked = PickInOpenForm(Modal, ModelName);
          } else if (auto* B = qobject_cast<QMessageBox*>(Modal)) {
            Asked.push_back(B->text().toStdString());
            auto* Answer = B->findChild<QPushButton*>(R.Answer);
            if (Answer == nullptr) return Refuse(Modal);
            QTest::mouseClick(Answer, Qt::LeftButton, {}, Answer->rect().center());
          } else if (auto* D = qobject_cast<QInputDialog*>(Modal)) {
            auto* Edit = D->findChild<QLineEdit*>();
            if (Edit == nullptr) return Refuse(Modal);
            Edit->selectAll();
            QTest::keyClicks(Edit, "short");
            QTest::keyClick(Edit, Qt::Key_Return);
          } else {
            Refuse(Modal);
          }
        });
    SimProgPump();
    EXPECT_TRUE(Picked) << "the model's folder was not listed";
    ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
    EXPECT_EQ(Asked, R.Asked);
    std::vector<std::string> Shown, Held;
    for (int i = 0; i < List->count(); ++i) Shown.push_back(List->item(i)->text().toStdString());
    for (int i = 0; i < W->Project->FamilyCount(); ++i)
      Held.push_back(W->Project->Families(i).Name);
    EXPECT_EQ(Shown, R.Families);
    EXPECT_EQ(Held, R.Families);
    ASSERT_NE(W->CurrentFamily, nullptr);
    EXPECT_EQ(List->currentItem()->text().toStdString(), W->CurrentFamily->Name);
  }
  CloseProjectAndProgram(P);
}

// The general and run pages of a project window opened from the main
// window's menus, after a run started with "Запустить", worked with the
// mouse and keys: the protocol's menu item "Очистить протокол" empties it;
// "Удалить результаты" asks 20034 and "Нет" keeps the results, "Да" deletes
// them; "Сохранить как..." takes a folder typed into the new-project dialog
// and Enter; "Открыть" opens the project clicked in the open form; a typed
// comment makes "Закрыть" ask 20393, where "Отмена" keeps the window and
// "Нет" closes it. Each row: the questions asked and what it left.
TEST_F(SimulProgramStudiesTest, TheGeneralAndRunPagesByTheMouseAndKeys) {
  const fs::path Copy = Dir / "Projects" / "copy";
  fs::create_directories(Copy);  // an empty folder is taken without a question
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "lengths", {0.5, 1.0}, "0.5"));
  auto& [Model, Folder, Form, W] = P;
  RunFromTheRunPage(P);
  ASSERT_EQ(W->Project->DoneExperimentCount(), 2);
  ASSERT_FALSE(W->MemoProtocol->toPlainText().isEmpty());
  auto Click = [](QAbstractButton* B) { return [B] { SimProgClick(B, B->rect().center()); }; };
  const QString Comment = "lengths of the rod";
  const struct {
    const char* Name;
    QWidget* Page;
    std::function<void()> Act;
    const char* Answer;  // the button that answers a question
    std::vector<int32_t> Asked;
    std::function<void()> Check;
  } Rows[] = {
      {"protocol menu: clear",
       W->tsRun,
       [&] {
         const QPoint At(20, 20);
         QContextMenuEvent E(QContextMenuEvent::Mouse, At,
                             W->MemoProtocol->viewport()->mapToGlobal(At));
         QApplication::sendEvent(W->MemoProtocol->viewport(), &E);
         ASSERT_TRUE(SimProgPumpUntil([&] { return W->pmProtocol->isVisible(); }, 2000));
         QAction* A = W->pmProtocol->actions().value(0);
         ASSERT_NE(A, nullptr);
         EXPECT_EQ(A->text().toStdString(), "Очистить протокол");
         QTest::mouseClick(W->pmProtocol, Qt::LeftButton, {},
                           W->pmProtocol->actionGeometry(A).center());
       },
       "",
       {},
       [&] {
         EXPECT_TRUE(W->MemoProtocol->toPlainText().isEmpty());
         EXPECT_EQ(ReadAll(Folder / "protocol.mvc"), "");
       }},
      {"Удалить результаты, Нет",
       W->tsGeneral,
       Click(W->btnClearResults),
       "No",
       {20034},
       [&] {
         EXPECT_EQ(W->Project->DoneExperimentCount(), 2);
         EXPECT_EQ(W->LabelStatus->text().toStdString(), LoadString(20033));
       }},
      {"Удалить результаты, Да",
       W->tsGeneral,
       Click(W->btnClearResults),
       "Yes",
       {20034},
       [&] {
         EXPECT_EQ(W->Project->DoneExperimentCount(), 0);
         EXPECT_EQ(W->LabelStatus->text().toStdString(), LoadString(20031));
         EXPECT_FALSE(W->btnClearResults->isEnabled());
       }},
      {"Сохранить как...",
       W->tsGeneral,
       Click(W->btnSaveAs),
       "",
       {},
       [&] {
         EXPECT_TRUE(SamePath(W->Project->ProjectFolder.string(), Copy.string()));
         EXPECT_TRUE(fs::exists(Copy / "multi.mvc"));
         EXPECT_TRUE(fs::exists(Copy / "pend" / "VxTask.so"));
         EXPECT_TRUE(SamePath(W->LabelDir->text().toStdString(), Copy.string()));
       }},
      {"Открыть",
       W->tsGeneral,
       Click(W->btnGeneralOpen),
       "",
       {},
       [&] {
         EXPECT_TRUE(SamePath(W->Project->ProjectFolder.string(), Folder.string()));
         EXPECT_TRUE(SamePath(W->LabelDir->text().toStdString(), Folder.string()));
         EXPECT_EQ(W->lvFamilies->count(), 1);
       }},
      {"a comment typed, Закрыть, Отмена",
       W->tsGeneral,
       [&] {
         W->MemoComment->setFocus();
         QTest::keyClicks(W->MemoComment, Comment);
         SimProgClick(W->btnClose, W->btnClose->rect().center());
       },
       "Cancel",
       {20393},
       [&] {
         ASSERT_FALSE(W.isNull());
         EXPECT_TRUE(W->isVisible());
         EXPECT_TRUE(W->Project->Modified);
       }},
      {"Закрыть, Нет",
       W->tsGeneral,
       Click(W->btnClose),
       "No",
       {20393},
       [&] {
         EXPECT_TRUE(W.isNull());
         // Not saved: the project's comments file keeps no typed line.
         EXPECT_EQ(ReadAll(Folder / "comments.mvc").find(Comment.toStdString()), std::string::npos);
       }},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    ASSERT_FALSE(W.isNull());
    SimProgClickTab(W->PageControl, R.Page);
    std::vector<std::string> Asked;
    SimProgAnswerModals(
        [&] {
          R.Act();
          SimProgPump();
        },
        [&](QWidget* Modal) {
          if (auto* B = qobject_cast<QMessageBox*>(Modal)) {
            Asked.push_back(B->text().toStdString());
            auto* Answer = B->findChild<QPushButton*>(R.Answer);
            if (Answer == nullptr) return Refuse(Modal);
            QTest::mouseClick(Answer, Qt::LeftButton, {}, Answer->rect().center());
          } else if (auto* N = dynamic_cast<TFormNewMVCProject*>(Modal)) {
            N->DirectoryEdit->selectAll();
            QTest::keyClicks(N->DirectoryEdit, QString::fromStdString(Copy.string()));
            QTest::keyClick(N->DirectoryEdit, Qt::Key_Return);
            if (N->isVisible()) Refuse(Modal);
          } else if (!PickInOpenForm(Modal, "lengths")) {
            Refuse(Modal);
          }
        });
    SimProgPump();
    ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
    std::vector<std::string> Expected;
    for (int32_t T : R.Asked) Expected.push_back(LoadString(T));
    EXPECT_EQ(Asked, Expected);
    R.Check();
  }
  CloseProgram(Form);
}

// The identifiers page of a family by the mouse: "Записать" and
// "Прочитать" propose <model name>.par in the family's folder; a bare name
// typed into the save dialog and Enter writes <name>.par; a file typed into
// the open dialog and Enter reads its values into the family's model, as a
// save after it shows; a file with a line that sets nothing is read with
// that line said.
TEST_F(SimulProgramStudiesTest, TheIdentifiersPagesFileButtonsByTheMouse) {
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "identifiers", {0.5, 1.0}));
  auto& [Model, Folder, Form, W] = P;
  SimProgClickTab(W->PageControl, W->tsAlternatives);
  SimProgClickTab(W->pcAlternative, W->tsIdentifiers);
  ASSERT_NE(CurrentModel(), nullptr);
  const std::string Proposed = CurrentModel()->GetName() + ".par";
  auto ButtonHinted = [&](const char* Hint) {
    for (QToolButton* B : W->tsIdentifiers->findChildren<QToolButton*>())
      if (B->toolTip() == QString::fromUtf8(Hint)) return B;
    return static_cast<QToolButton*>(nullptr);
  };
  QToolButton* Save = ButtonHinted("Записать значение идентификаторов в файл");
  QToolButton* Read = ButtonHinted("Прочитать значение идентификаторов из файла");
  ASSERT_TRUE(Save != nullptr && Read != nullptr);
  const fs::path Family = Folder / "pend";
  std::vector<std::string> Said;  // the boxes of a row
  const struct {
    const char* Name;
    QToolButton* Button;
    const char* Typed;
    std::function<void()> Before;
    std::function<void()> Check;
  } Rows[] = {
      {"Записать", Save, "saved", [] {},
       [&] {
         EXPECT_TRUE(std::isfinite(ParValue(Family / "saved.par", "l")));
         EXPECT_TRUE(Said.empty());
       }},
      {"Прочитать", Read, "other.par",
       [&] {
         // The saved file with l = 0.7.
         std::ifstream In(Family / "saved.par", std::ios::binary);
         std::ofstream Out(Family / "other.par", std::ios::binary);
         std::string S;
         while (std::getline(In, S)) Out << (S.starts_with("l = ") ? "l = 0.7\r" : S) << "\n";
       },
       [&] { EXPECT_TRUE(Said.empty()); }},
      {"Записать after reading", Save, "after", [] {},
       [&] { EXPECT_DOUBLE_EQ(ParValue(Family / "after.par", "l"), 0.7); }},
      {"Прочитать a file with a line that sets nothing", Read, "damaged.par",
       [&] {
         std::ofstream(Family / "damaged.par", std::ios::binary) << "par\nl = 0.9\nnosuch = 3\n";
       },
       [&] {
         EXPECT_EQ(Said,
                   std::vector<std::string>{FormatText(
                       LoadString(93502), {(Family / "damaged.par").string(), "3", "nosuch = 3"})});
         EXPECT_DOUBLE_EQ(CurrentModel()->Identifiers->FindByName("l")->GetValue(), 0.9);
       }},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    R.Before();
    QString Shown;
    bool Dialog = false;
    Said.clear();
    SimProgAnswerModals(
        [&] {
          SimProgClick(R.Button, R.Button->rect().center());
          SimProgPump();
        },
        [&](QWidget* M) {
          if (auto* B = qobject_cast<QMessageBox*>(M)) {
            Said.push_back(B->text().toStdString());
            return SimProgDismiss(M);
          }
          auto* Edit = M->findChild<QLineEdit*>("fileNameEdit");
          if (qobject_cast<QFileDialog*>(M) == nullptr || Edit == nullptr) return Refuse(M);
          Dialog = true;
          Shown = Edit->text();
          Edit->selectAll();
          QTest::keyClicks(Edit, R.Typed);
          QTest::keyClick(Edit, Qt::Key_Return);
          if (M->isVisible()) Refuse(M);
        });
    SimProgPump();
    ASSERT_TRUE(Dialog);
    ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
    EXPECT_EQ(Shown.toStdString(), Proposed);
    R.Check();
  }
  CloseProjectAndProgram(P);
}

// The family page of the results window of a project run from the main
// window, by the mouse: a click on a node of the result tree selects the
// experiments below it, Ctrl+click adds those below another, a click without
// Ctrl replaces them. The button 20110 deletes the variable results and keeps
// the recordings; clicked again as 20111 it computes them anew from the
// recordings, the values the run wrote. "Удалить результаты" chosen in the
// experiment list's menu deletes an experiment's results after 20392, "Да";
// "Выполнить XVA" over it and a recorded one asks 20063: "Нет" plays
// nothing, "Да" plays the recorded one in the family's model, whose rod
// length becomes the experiment's.
TEST_F(SimulProgramStudiesTest, TheFamilyResultsPageByTheMouse) {
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "results", {0.5, 1.0}, "0.5", true));
  auto& [Model, Folder, Form, W] = P;
  RunFromTheRunPage(P);
  ASSERT_EQ(W->Project->DoneExperimentCount(), 2);
  SimProgClickTab(W->PageControl, W->PageControl->widget(4));
  ASSERT_NE(W->ResultsWindow, nullptr);
  TFormMvcResults& R = *W->ResultsWindow;
  ASSERT_EQ(R.FamilyPages.size(), 1u);
  SimProgClickTab(R.PageControl, R.FamilyPages[0]->parentWidget());
  ASSERT_TRUE(R.FamilyPages[0]->isVisible());
  TFamily& Fam = W->Project->Families(0);
  const fs::path FamilyFolder = Folder / "pend";
  // The rows selected in the experiment list, by their lengths.
  auto Selected = [&R] {
    QTreeWidget* T = R.FamilyPages[0];
    std::vector<std::string> S;
    for (int r = 0; r < T->topLevelItemCount(); ++r)
      if (T->topLevelItem(r)->isSelected()) S.push_back(T->topLevelItem(r)->text(1).toStdString());
    return S;
  };
  const struct {
    const char* Node;
    Qt::KeyboardModifiers Mods;
    std::vector<std::string> Selected;
  } Clicks[] = {
      {"l=0.5", {}, {"l=0.5"}},
      {"l=1", Qt::ControlModifier, {"l=0.5", "l=1"}},
      {"l=1", {}, {"l=1"}},
  };
  for (const auto& C : Clicks) {
    SCOPED_TRACE(std::string(C.Node) + (C.Mods != Qt::NoModifier ? " with Ctrl" : ""));
    QTreeWidget* Tree = R.FamilyTrees[0];
    QTreeWidgetItem* Node = nullptr;
    for (QTreeWidgetItemIterator It(Tree); *It != nullptr; ++It)
      if ((*It)->text(0) == C.Node) Node = *It;
    ASSERT_NE(Node, nullptr);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, C.Mods,
                      Tree->visualItemRect(Node).center());
    SimProgPump();
    EXPECT_EQ(Selected(), C.Selected);
    EXPECT_EQ(R.FamilyResultLists[0]->FileNames.size(), C.Selected.size());
  }

  // The run's phi per experiment (the rows in the order of the lengths).
  std::vector<TStored> Stored = ReadProgressFile(Folder / "progress.xml");
  std::sort(Stored.begin(), Stored.end(),
            [](const TStored& A, const TStored& B) { return A.Values.at("l") < B.Values.at("l"); });
  std::vector<fs::path> Bases;
  for (const TStored& E : Stored) Bases.push_back(FamilyFolder / E.FileName);
  ASSERT_EQ(Bases.size(), 2u);
  auto Phi = [](const fs::path& Base) {
    std::vector<float> X, Y;
    EXPECT_TRUE(ReadListVariableValues(Base.string() + ".tgr", "phi", X, Y)) << Base;
    return Y;
  };
  std::vector<std::vector<float>> Run;
  for (const fs::path& B : Bases) {
    Run.push_back(Phi(B));
    ASSERT_GT(Run.back().size(), 10u);
  }
  const struct {
    int32_t Shown, After;
    bool Variables;
  } Presses[] = {{20110, 20111, false}, {20111, 20110, true}};
  for (const auto& P : Presses) {
    SCOPED_TRACE(P.Shown);
    QPushButton* B = R.FamilyButtons[0];
    ASSERT_TRUE(B->isVisible());
    EXPECT_EQ(B->text().toStdString(), LoadString(P.Shown));
    SimProgAnswerModals(
        [&] {
          SimProgClick(B, B->rect().center());
          SimProgPump();
        },
        [&](QWidget* M) { Refuse(M); });
    ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
    ASSERT_EQ(R.FamilyButtons.size(), 1u);
    EXPECT_EQ(R.FamilyButtons[0]->text().toStdString(), LoadString(P.After));
    for (size_t i = 0; i < Bases.size(); ++i) {
      EXPECT_TRUE(fs::exists(Bases[i].string() + ".xva")) << i;
      EXPECT_EQ(fs::exists(Bases[i].string() + ".tgr"), P.Variables) << i;
      if (P.Variables) {
        EXPECT_EQ(Phi(Bases[i]), Run[i]) << i;
      }
    }
  }

  // The experiment list's menu over row Row, Caption clicked in it; the
  // questions asked are answered with the button Answer.
  auto ChooseInMenu = [&R, this](int Row, const char* Caption, const char* Answer) {
    QTreeWidget* T = R.FamilyPages[0];
    bool Chosen = false;
    std::vector<std::string> Asked;
    QTimer::singleShot(100, [&] {
      auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (Menu == nullptr) return;
      for (QAction* X : Menu->actions())
        if (X->text() == QString::fromUtf8(Caption) && X->isEnabled()) {
          Chosen = true;
          SimProgAnswerModals(
              // No deferred deletion here: the list's own menu is still on
              // the stack.
              [&] {
                QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(X).center());
              },
              [&](QWidget* M) {
                auto* Box = qobject_cast<QMessageBox*>(M);
                if (Box == nullptr) return Refuse(M);
                Asked.push_back(Box->text().toStdString());
                QPushButton* B = Box->findChild<QPushButton*>(Answer);
                if (B == nullptr) return Refuse(M);
                QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
              });
        }
      if (Menu->isVisible()) Menu->close();
    });
    const QPoint At = T->visualItemRect(T->topLevelItem(Row)).center();
    QContextMenuEvent E(QContextMenuEvent::Mouse, At, T->viewport()->mapToGlobal(At));
    QApplication::sendEvent(T->viewport(), &E);
    SimProgPump();
    EXPECT_TRUE(Chosen) << Caption;
    return Asked;
  };
  auto ClickRow = [&R](int Row, Qt::KeyboardModifiers Mods) {
    QTreeWidget* T = R.FamilyPages[0];
    QTest::mouseClick(T->viewport(), Qt::LeftButton, Mods,
                      T->visualItemRect(T->topLevelItem(Row)).center());
  };
  auto Length = [] { return MainObject.Model()->Identifiers->FindByName("l")->GetValue(); };
  ClickRow(1, {});
  EXPECT_EQ(ChooseInMenu(1, "Удалить результаты", "Yes"),
            std::vector<std::string>{LoadString(20392)});
  EXPECT_FALSE(fs::exists(Bases[1].string() + ".xva"));
  EXPECT_TRUE(fs::exists(Bases[0].string() + ".xva"));
  ASSERT_TRUE(MainObject.IsOpen());
  EXPECT_EQ(Length(), 1.0);  // the last experiment computed
  const struct {
    const char* Answer;
    double Length;
  } Plays[] = {{"No", 1.0}, {"Yes", 0.5}};
  for (const auto& P : Plays) {
    SCOPED_TRACE(P.Answer);
    ClickRow(0, {});
    ClickRow(1, Qt::ControlModifier);
    ASSERT_EQ(Selected(), (std::vector<std::string>{"l=0.5", "l=1"}));
    EXPECT_EQ(ChooseInMenu(0, "Выполнить XVA", P.Answer),
              std::vector<std::string>{LoadString(20063)});
    ASSERT_TRUE(MainObject.IsOpen());
    EXPECT_DOUBLE_EQ(Length(), P.Length);
  }
  (void)Fam;
  CloseProjectAndProgram(P);
}

// "Остановить" clicked with the mouse while a project started with
// "Запустить" from the main window runs its second experiment of six: the
// run stops after that experiment's integration, whose files go; what was
// computed before stays, each experiment in progress.xml with its recording
// and its length; the protocol says the stop (20016) once and the end of
// each stored experiment (20014), the label and gauge count them, no box
// says the project is done; "Запустить" again computes the rest alone.
TEST_F(SimulProgramStudiesTest, StopPressedDuringARunKeepsWhatWasComputed) {
  const std::vector<double> Ls{0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "stopped", Ls, "40"));
  auto& [Model, Folder, Form, W] = P;
  SimProgClickTab(W->PageControl, W->tsRun);
  EXPECT_FALSE(W->btnStop->isEnabled());
  // Once the first experiment is stored, "Остановить" is clicked.
  bool Stopped = false;
  QTimer Watch;
  QObject::connect(&Watch, &QTimer::timeout, [&] {
    if (Stopped || W.isNull() || !W->Project->Running || W->Project->DoneExperimentCount() < 1)
      return;
    Stopped = true;
    EXPECT_TRUE(W->btnStop->isEnabled());
    SimProgClick(W->btnStop, W->btnStop->rect().center());
  });
  Watch.start(20);
  std::vector<std::string> Told;
  ClickRunUntilOver(P, &Told);
  Watch.stop();
  ASSERT_TRUE(Stopped) << "the run ended before the stop";
  EXPECT_TRUE(Told.empty()) << Told.front();
  const int32_t Done = W->Project->DoneExperimentCount();
  EXPECT_GE(Done, 1);
  EXPECT_LT(Done, int32_t(Ls.size()));
  const std::vector<TStored> Stored = ReadProgressFile(Folder / "progress.xml");
  ASSERT_EQ(int32_t(Stored.size()), Done);
  const fs::path D = Folder / "pend";
  std::set<std::string> Kept;
  for (const TStored& E : Stored) {
    EXPECT_TRUE(fs::exists(D / (E.FileName + ".xva"))) << E.FileName;
    EXPECT_DOUBLE_EQ(ParValue(D / (E.FileName + ".xvp"), "l"), E.Values.at("l"));
    Kept.insert(E.FileName);
  }
  // No recording of the stopped experiment is left.
  for (const auto& X : fs::directory_iterator(D)) {
    if (X.path().extension() == ".xva") {
      EXPECT_TRUE(Kept.count(X.path().stem().string())) << X.path();
    }
  }
  const std::string Memo = W->MemoProtocol->toPlainText().toStdString();
  auto Count = [&](const std::string& S) {
    int32_t N = 0;
    for (size_t P = Memo.find(S); P != std::string::npos; P = Memo.find(S, P + 1)) ++N;
    return N;
  };
  EXPECT_EQ(Count(LoadString(20016)), 1) << Memo;
  EXPECT_EQ(Count(LoadString(20014)), Done) << Memo;
  EXPECT_EQ(W->Gauge->value(), Done);
  EXPECT_EQ(W->lbProgress->text().toStdString(),
            LoadString(20024) + " " + std::to_string(Done) + "/" + std::to_string(Ls.size()));
  EXPECT_TRUE(W->btnRun->isEnabled());
  EXPECT_FALSE(W->btnStop->isEnabled());
  // Started again, the run computes the rest and keeps the stored ones.
  ClickRunUntilOver(P, &Told);
  EXPECT_EQ(Told, std::vector<std::string>{LoadString(20018)});
  EXPECT_EQ(W->Project->DoneExperimentCount(), int32_t(Ls.size()));
  std::vector<double> Seen;
  for (const TStored& E : ReadProgressFile(Folder / "progress.xml")) {
    Seen.push_back(E.Values.at("l"));
    if (Kept.count(E.FileName)) Kept.erase(E.FileName);
  }
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(Seen, Ls);
  EXPECT_TRUE(Kept.empty()) << "a stored experiment was computed again";
  CloseProjectAndProgram(P);
}

// Variables dragged with the mouse from a result list window of the main
// window ("Рассч." with an experiment's list chosen in its open dialog) onto
// the rows of a family's finish conditions page: row 0 takes phi; row 1,
// switched on with its box, takes phi and omega dragged together, the last
// one winning. Each box shows the variable's full name in its text and
// hint, and the family's .fin file holds them once the page is left (its
// question whether the results still hold answered "Да").
TEST_F(SimulProgramStudiesTest, VariablesDraggedOntoTheFinishConditionsRows) {
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "finish", {0.5}, "0.5", true));
  auto& [Model, Folder, Form, W] = P;
  TSimulationForm& F = *Form;
  RunFromTheRunPage(P);
  const std::vector<TStored> Stored = ReadProgressFile(Folder / "progress.xml");
  ASSERT_EQ(Stored.size(), 1u);
  const fs::path Tgr = Folder / "pend" / (Stored[0].FileName + ".tgr");
  ASSERT_TRUE(fs::exists(Tgr));
  QPointer<TVarListForm> Results = SimProgOpenResultList(F, Tgr, [&](QWidget* M) { Refuse(M); });
  ASSERT_NE(Results, nullptr);
  ASSERT_EQ(Results->ListView->topLevelItemCount(), 4);  // phi, omega, x, z
  SimProgClickTab(W->PageControl, W->tsAlternatives);
  SimProgClickTab(W->pcAlternative, W->tsFinishConditions);
  TFormFinishCondition* E = W->FinishEditor;
  ASSERT_NE(E, nullptr);
  F.MdiArea->tileSubWindows();
  SimProgPump();
  TFamily& Fam = *W->CurrentFamily;
  SimProgClick(E->CheckBox1, QPoint(E->CheckBox1->height() / 2, E->CheckBox1->height() / 2));
  ASSERT_TRUE(Fam.FinishConditions.Items(1).Enabled);
  const struct {
    int Row;
    std::vector<int> Dragged;
    const char* Name;
  } Rows[] = {{0, {0}, "phi"}, {1, {0, 1}, "omega"}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    QLineEdit* Box = E->ComboEditVar[size_t(R.Row)];
    ASSERT_TRUE(Box->isVisible());
    const TFinishCondition& C = Fam.FinishConditions.Items(R.Row);
    SimProgDragUntil(Results->ListView, R.Dragged, Box, Box->rect().center(),
                     [&] { return C.Variable != nullptr; });
    ASSERT_NE(C.Variable, nullptr) << "no drop arrived";
    EXPECT_EQ(C.Variable->Name, R.Name);
    EXPECT_EQ(Box->text().toStdString(), C.Variable->GetFullName());
    EXPECT_EQ(Box->toolTip().toStdString(), C.Variable->GetFullName());
  }
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
  // Leaving the page asks whether the computed results still hold; "Да".
  std::vector<std::string> Asked;
  SimProgAnswerModals([&] { SimProgClickTab(W->pcAlternative, W->tsTree); },
                      [&](QWidget* M) {
                        auto* B = qobject_cast<QMessageBox*>(M);
                        if (B == nullptr) return Refuse(M);
                        Asked.push_back(B->text().toStdString());
                        SimProgAnswerBox(M, "Yes");
                      });
  SimProgPump();
  EXPECT_EQ(Asked, std::vector<std::string>{FormatText(LoadString(20390), {"pend"})});
  TFinishConditions Read;
  ASSERT_TRUE(Read.LoadFromFile(Fam.FamilyFile(".fin")));
  for (const auto& R : Rows) {
    ASSERT_NE(Read.Items(R.Row).Variable, nullptr) << R.Row;
    EXPECT_EQ(Read.Items(R.Row).Variable->Name, R.Name) << R.Row;
  }
  CloseProjectAndProgram(P);
}

// The hierarchy of a family's level by the mouse and keys, in a project
// window opened from the main window's menus: "Переименовать группу
// параметров..." chosen in the tree's menu over the level, and Enter on the
// level, edit its name in place (the name typed and Enter); a value of a
// list dragged with the mouse onto another value of its parameter takes its
// place; a parameter dragged onto its own level stays (a family has one
// level). Each row: the level with its parameters and values after it.
TEST_F(SimulProgramStudiesTest, TheHierarchyLevelRenamedAndItsValuesDragged) {
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "levels", {0.5, 1.0}, nullptr, false, {2, 3}));
  auto& [Model, Folder, Form, W] = P;
  SimProgClickTab(W->PageControl, W->tsAlternatives);
  SimProgClickTab(W->pcAlternative, W->tsHierarchy);
  QTreeWidget* H = W->tvHierarchy;
  ASSERT_TRUE(H->isVisible());
  ASSERT_EQ(H->topLevelItemCount(), 1);
  TFamily& Fam = *W->CurrentFamily;
  // The node at Path (indices from the top level down).
  auto Node = [H](std::vector<int> Path) {
    QTreeWidgetItem* I = H->topLevelItem(Path[0]);
    for (size_t k = 1; k < Path.size() && I; ++k) I = I->child(Path[k]);
    return I;
  };
  auto At = [H](QTreeWidgetItem* I) {
    H->scrollToItem(I);
    return H->visualItemRect(I).center();
  };
  auto TypeName = [H](const QString& Name) {
    SimProgPump();
    auto* Edit = H->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(Edit, nullptr) << "no editor";
    Edit->selectAll();
    QTest::keyClicks(Edit, Name);
    QTest::keyClick(Edit, Qt::Key_Return);
    SimProgPump();
  };
  // A drag with the left button from node From onto node To.
  auto Drag = [&](std::vector<int> From, std::vector<int> To) {
    QWidget* V = H->viewport();
    const QPoint A = At(Node(From)), B = At(Node(To));
    auto Send = [V](QEvent::Type T, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Held) {
      QMouseEvent E(T, QPointF(P), V->mapToGlobal(QPointF(P)), Button, Held, Qt::NoModifier);
      QApplication::sendEvent(V, &E);
    };
    QTimer::singleShot(50, [=] {
      for (int k = 0; k < 3; ++k) {
        Send(QEvent::MouseMove, B + QPoint(k, 0), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
      }
      Send(QEvent::MouseButtonRelease, B + QPoint(2, 0), Qt::LeftButton, Qt::NoButton);
    });
    Send(QEvent::MouseButtonPress, A, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, A + QPoint(4, 0), Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, A + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    SimProgPump();
  };
  // "name: p[v, v] q[v] / name: ..." over the family's levels.
  auto Levels = [&Fam] {
    std::string S;
    for (int32_t i = 0; i < Fam.LevelCount(); ++i) {
      const TFamilyLevel& L = Fam.Levels(i);
      S += (i ? " / " : "") + L.Name + ":";
      for (int32_t j = 0; j < L.ParameterCount(); ++j) {
        S += " " + L.Parameters(j).Name + "[";
        const std::vector<double>& V = L.Parameters(j).ValueList.Items;
        for (size_t k = 0; k < V.size(); ++k) S += (k ? ", " : "") + TrackNumberText(V[k]);
        S += "]";
      }
    }
    return S;
  };
  const struct {
    const char* Name;
    std::function<void()> Act;
    std::string After;
  } Rows[] = {
      {"menu: rename the level",
       [&] {
         const QPoint P = At(Node({0}));
         QContextMenuEvent E(QContextMenuEvent::Mouse, P, H->viewport()->mapToGlobal(P));
         QApplication::sendEvent(H->viewport(), &E);
         ASSERT_TRUE(SimProgPumpUntil([&] { return W->pmHierarchy->isVisible(); }, 2000));
         QTest::mouseClick(W->pmHierarchy, Qt::LeftButton, {},
                           W->pmHierarchy->actionGeometry(W->miEditLevel).center());
         TypeName("lengths");
       },
       "lengths: l[0.5, 1] m[2, 3]"},
      {"Enter on the level",
       [&] {
         QTest::mouseClick(H->viewport(), Qt::LeftButton, {}, At(Node({0})));
         QTest::keyClick(H, Qt::Key_Return);
         TypeName("pairs");
       },
       "pairs: l[0.5, 1] m[2, 3]"},
      {"the value 1 dragged onto 0.5",
       [&] {
         Drag({0, 0, 1}, {0, 0, 0});
       },
       "pairs: l[1, 0.5] m[2, 3]"},
      {"m dragged onto its own level",
       [&] {
         Drag({0, 1}, {0});
       },
       "pairs: l[1, 0.5] m[2, 3]"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    SimProgAnswerModals(
        [&] {
          R.Act();
          SimProgPump();
        },
        [&](QWidget* M) { Refuse(M); });
    ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
    EXPECT_EQ(Levels(), R.After);
    ASSERT_EQ(H->topLevelItemCount(), Fam.LevelCount());
    for (int32_t i = 0; i < Fam.LevelCount(); ++i) {
      EXPECT_EQ(H->topLevelItem(i)->text(0).toStdString(), Fam.Levels(i).Name) << i;
      EXPECT_EQ(H->topLevelItem(i)->childCount(), Fam.Levels(i).ParameterCount()) << i;
    }
  }
  CloseProjectAndProgram(P);
}

// A project run through the calculation server from a project window
// opened from the main window's menus: "Распределенные вычисления" and
// "Запустить" clicked with the mouse run every experiment through the
// program's own server; "Остановить" clicked meanwhile only tells 20410 and
// the run goes on. Each experiment is stored with its length and the
// protocol ends with 20017 (a server run's end shows no box).
TEST_F(SimulProgramStudiesTest, AServerRunStartedByTheMouse) {
  const std::vector<double> Ls{0.5, 1.0, 1.5};
  TLengthsProject P;
  ASSERT_NO_FATAL_FAILURE(OpenLengthsProject(P, "served", Ls, "0.5"));
  auto& [Model, Folder, Form, W] = P;
  SimProgClickTab(W->PageControl, W->tsRun);
  QCheckBox* Cluster = W->cbClusterCalculation;
  ASSERT_TRUE(Cluster->isVisible() && Cluster->isEnabled()) << "no server program";
  SimProgClick(Cluster, QPoint(Cluster->height() / 2, Cluster->height() / 2));
  ASSERT_TRUE(Cluster->isChecked());
  bool Pressed = false;
  QTimer Watch;
  QObject::connect(&Watch, &QTimer::timeout, [&] {
    if (Pressed || W.isNull() || !W->Project->Running || !W->btnStop->isEnabled()) return;
    Pressed = true;
    SimProgClick(W->btnStop, W->btnStop->rect().center());
  });
  Watch.start(20);
  std::vector<std::string> Told;
  ClickRunUntilOver(P, &Told, [&] { return Pressed; });
  Watch.stop();
  EXPECT_TRUE(Pressed);
  EXPECT_EQ(Told, std::vector<std::string>{LoadString(20410)});
  EXPECT_EQ(W->Project->DoneExperimentCount(), int32_t(Ls.size()))
      << W->MemoProtocol->toPlainText().toStdString();
  std::vector<double> Seen;
  for (const TStored& E : ReadProgressFile(Folder / "progress.xml")) {
    Seen.push_back(E.Values.at("l"));
    EXPECT_DOUBLE_EQ(ParValue(Folder / "pend" / (E.FileName + ".xvp"), "l"), E.Values.at("l"));
  }
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(Seen, Ls);
  EXPECT_NE(W->MemoProtocol->toPlainText().toStdString().find(LoadString(20017)),
            std::string::npos);
  CloseProjectAndProgram(P);
}

// The equilibrium study of a block of 2 kg on a vertical slide held by a
// spring k, gravity down, as a user makes it in the main window: "Граф."
// and "Линейный анализ..." chosen in the menus, the equilibrium page's tab
// clicked, k picked with a click in the identifier's drop-down, the limits
// 100 and 1000 and 10 points typed, "SteadyParam" dragged from the page's
// list and the slide's coordinate q from the variable list window into the
// graph window with the mouse, "Старт" clicked. The graph draws q = -m g / k
// over k, and its list shows both captions whole.
TEST_F(SimulProgramStudiesTest, TheEquilibriumStudyDrawsIntoAGraphWindowByTheMouse) {
  const fs::path M = Dir / "Models" / "slide";
  ASSERT_TRUE(
      GenerateModelLibrary(M, SlideOscillatorModel("  cnst=(k, 8);\n  cnst=(c, 0.4);\n", "2")));
  std::ofstream(M / "q.var", std::ios::binary)
      << "var\r\nwith page;\r\n  name=\"q\";\r\nwith grvar;\r\n  name=q;\r\n"
         "  comment=\"ход ползуна\";\r\n  subs=1; ielem=1;\r\n  type=coor; loctype=coor;\r\n"
         "with end;\r\n";
  std::unique_ptr<TSimulationForm> Form = StartWindow(M, nullptr, QSize(1260, 980));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  EXPECT_EQ(SimProgChooseAction(F, F.Item("miGraphic")), "menu");
  QPointer<TVXFilterGraphs> Graph = SimProgChild<TVXFilterGraphs>(F);
  ASSERT_NE(Graph, nullptr);
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = (M / "q.var").string();
    return true;
  });
  EXPECT_EQ(SimProgChooseAction(F, F.Item("miVarsList")), "menu");
  QPointer<TVarListForm> List = SimProgChild<TVarListForm>(F);
  ASSERT_NE(List, nullptr);
  SimProgClick(List->btnOpen, List->btnOpen->rect().center());
  SimProgPump();
  ASSERT_EQ(List->ListView->topLevelItemCount(), 1);
  EXPECT_EQ(SimProgChooseAction(F, F.Item("miLinearAnalysis")), "menu");
  QPointer<TLinForm> Lin = SimProgChild<TLinForm>(F);
  ASSERT_NE(Lin, nullptr);
  F.MdiArea->tileSubWindows();
  SimProgPump();
  SimProgClickTab(Lin->PageControl, Lin->tsSteadyCalc);
  TParLimitsFrm& P = *Lin->ParLimits;
  ASSERT_TRUE(P.lvVars->isVisible());

  // k picked in the drop-down that a click on the field opens.
  QTimer Pick;
  QObject::connect(&Pick, &QTimer::timeout, [&] {
    for (QWidget* W : QApplication::topLevelWidgets()) {
      auto* E = dynamic_cast<TElemListFrm*>(W);
      if (E == nullptr || !E->isVisible()) continue;
      for (QTreeWidgetItemIterator It(E->TreeView1); *It != nullptr; ++It)
        if ((*It)->childCount() == 0 && (*It)->text(0).startsWith("k")) {
          E->TreeView1->scrollToItem(*It);
          QTest::mouseClick(E->TreeView1->viewport(), Qt::LeftButton, {},
                            E->TreeView1->visualItemRect(*It).center());
          return;
        }
    }
  });
  Pick.start(20);
  SimProgClick(P.ceIdentifier, P.ceIdentifier->rect().center());
  SimProgPumpUntil([&] { return P.Identifier != nullptr; }, 10000);
  Pick.stop();
  ASSERT_NE(P.Identifier, nullptr);
  EXPECT_EQ(P.Identifier->Name, std::string("k"));
  auto TypeInto = [](QWidget* W, const QString& Text) {
    QTest::mouseClick(W, Qt::LeftButton, {}, W->rect().center());
    if (auto* E = qobject_cast<QLineEdit*>(W)) E->selectAll();
    if (auto* S = qobject_cast<QAbstractSpinBox*>(W)) S->selectAll();
    QTest::keyClicks(W, Text);
    QTest::keyClick(W, Qt::Key_Return);
  };
  TypeInto(P.ceLeftLimit, "100");
  TypeInto(P.ceRightLimit, "1000");
  TypeInto(P.senPoints, "10");
  EXPECT_DOUBLE_EQ(P.Left, 100);
  EXPECT_DOUBLE_EQ(P.Right, 1000);
  EXPECT_EQ(P.N, 10);

  SimProgDragUntil(P.lvVars, {0}, Graph->PaintBox, Graph->PaintBox->rect().center(),
                   [&] { return Graph->VariableCount() > 0; });
  SimProgDragUntil(List->ListView, {0}, Graph->PaintBox, Graph->PaintBox->rect().center(),
                   [&] { return Graph->VariableCount() > 1; });
  ASSERT_EQ(Graph->VariableCount(), 2);
  ASSERT_TRUE(Graph->GetVariable(0)->Curve->IsAbscissa());

  const QString Done = QString::fromStdString(LoadString(95));
  SimProgAnswerModals(
      [&] { SimProgClick(Lin->btnSteadyStart, Lin->btnSteadyStart->rect().center()); },
      [&](QWidget* W) {
        if (auto* B = qobject_cast<QMessageBox*>(W); B != nullptr && B->text() == Done)
          SimProgDismiss(W);
        else
          Refuse(W);
      });
  SimProgPump();
  const TGraphCurve& K = *Graph->GetVariable(0)->Curve;
  const TGraphCurve& Q = *Graph->GetVariable(1)->Curve;
  ASSERT_EQ(K.Count(), 10);
  ASSERT_EQ(Q.Count(), 10);
  for (size_t i = 0; i < 10; ++i) {
    const double k = 100 + 100 * double(i);
    EXPECT_FLOAT_EQ((*K.YValues)[i], float(k));
    EXPECT_NEAR((*Q.YValues)[i], -2 * 9.81 / k, 1e-6) << k;
  }
  // The list shows each caption whole at the window's size.
  Graph->FullView();
  SimProgPump();
  const auto Cut = ScreenTexts::CutItems(Graph->ListView);
  EXPECT_TRUE(Cut.empty()) << Cut.front().first.toStdString() << ": "
                           << Cut.front().second.toStdString();
  ExpectScreenTexts(*Graph, "equilibrium study graph", true);
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  // The main window closes once the linear analysis has gone.
  Lin->parentWidget()->close();
  SimProgPumpUntil([&] { return Lin.isNull(); }, 5000);
  CloseProgram(Form);
}
