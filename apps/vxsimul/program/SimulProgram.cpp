// VxSimul's installation: the services, hooks and command hooks that the
// program sets up before its batch run or its main window.
#include "apps/vxsimul/program/SimulProgram.h"

#include <filesystem>
#include <string>
#include <utility>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "analysis/linear/ui/LinearWindows.h"
#include "analysis/statistics/ui/StatisticsForm.h"
#include "analysis/statistics/ui/TableAnalysisForm.h"
#include "apps/common/ui/Edit.h"
#include "apps/vxsimul/batch/SimulBatch.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphs/curves/ui/PlotWin.h"
#include "graphs/export/OfficeExport.h"
#include "graphs/plot/ui/OfficeExportUi.h"
#include "multivariant/ui/ProjectWindow.h"
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"
#include "optimisation/project/ui/OptMainForm.h"
#include "optimisation/project/ui/PrelimForm.h"
#include "railway/ui/ContactAreaForm.h"
#include "railway/ui/RWAnWindow.h"
#include "railway/ui/RailwayGraphs.h"
#include "railway/ui/RailwayWindows.h"
#include "railway/ui/TrackForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CommonWindows.h"
#include "sim/shell/ui/ControlPanelForms.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/ProcessInfoTable.h"
#include "sim/shell/ui/ProfileCommand.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/variables/ui/VarCorrectForm.h"
#include "sim/variables/ui/windows/VChoiceFrm.h"
#include "sim/variables/ui/windows/VarListForm.h"
#include "sim/varmodel/ui/GraphWindowFeed.h"

namespace {

// The variable wizard and the variable-list windows as children of the main
// window, listed among its windows, opened by its commands.
void ShowInMainWindow(QWidget* W) {
  if (SimulationForm == nullptr || SimulationForm->MdiArea == nullptr) {
    W->show();
    return;
  }
  QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(W);
  Sub->setAttribute(Qt::WA_DeleteOnClose);
  W->show();
}

void InstallVariableWindows() {
  TVariableWindowHooks H = VariableWindowHooks();
  H.ShowChild = ShowInMainWindow;
  H.RegisterWindow = [](QWidget* W) {
    if (dmSimulation != nullptr) dmSimulation->RegisterWindow(W);
  };
  H.UnregisterWindow = [](QWidget* W) {
    if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
  };
  SetVariableWindowHooks(std::move(H));
  SimulationCommandHooks.VariableWizard = [] { OpenVariableWizard(); };
  SimulationCommandHooks.VariableList = [](bool Results) { OpenVariableListWindow(Results); };
}

// The statistics window and the variable processor: MDI children of the
// main window, listed among its windows while they are open.
void InstallStatisticsWindows() {
  const auto Unregister = [](QWidget* W) {
    if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
  };
  SimulationCommandHooks.Statistics = [Unregister] {
    TVXStatisticsForm* F = OpenStatisticsWindow(nullptr);
    F->CloseCallback = Unregister;
    ShowInMainWindow(F);
    F->SetRegisterCallback(
        [](void*, QWidget* W) {
          if (dmSimulation != nullptr) dmSimulation->RegisterWindow(W);
        },
        nullptr);
  };
  SimulationCommandHooks.TableProcessor = [Unregister] {
    TFormTableAnalysis* F = OpenVariableProcessor(nullptr);
    F->CloseCallback = Unregister;
    ShowInMainWindow(F);
    if (dmSimulation != nullptr) dmSimulation->RegisterWindow(F);
  };
  // The profile and irregularity graphs of the vehicle.
  ShowRailwayChildWindow = ShowInMainWindow;
  SimulationCommandHooks.ShowProfiles = [] { ShowProfiles(); };
  SimulationCommandHooks.ShowTrackIrregularities = [] { ShowIrregularities(); };
  // The wheel-rail animation window: one at a time, railway models only.
  SimulationCommandHooks.ContactAnimation = [] {
    if (WheelRailWindow != nullptr) {
      WheelRailWindow->raise();
      return;
    }
    if (!IsRailwayModel) return;
    auto* F = new TRWAnWindow();
    F->CloseCallback = [](QWidget* W) {
      if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
    };
    ShowInMainWindow(F);
    if (dmSimulation != nullptr) dmSimulation->RegisterWindow(F);
  };
  // The contact-patch window: one at a time, an open one comes to the front.
  SimulationCommandHooks.ContactArea = [] {
    bool Created = false;
    TContactAreaForm* F = OpenContactAreaWindow(Created);
    if (!Created) return;
    F->CloseCallback = [](QWidget* W) {
      if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
    };
    ShowInMainWindow(F);
    if (dmSimulation != nullptr) dmSimulation->RegisterWindow(F);
  };
}

// The text editor (one at a time) as a child of the main window, listed
// among its windows; it starts with an empty page.
void InstallTextEditor() {
  SimulationCommandHooks.TextEditor = [] {
    static QPointer<TEdit_Main> Editor;
    if (Editor != nullptr) {
      if (auto* Sub = qobject_cast<QMdiSubWindow*>(Editor->parentWidget())) Sub->raise();
      Editor->show();
      Editor->activateWindow();
      return;
    }
    Editor = new TEdit_Main;
    if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
      Editor->setAttribute(Qt::WA_DeleteOnClose, false);
      QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(Editor);
      Sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (dmSimulation != nullptr) dmSimulation->RegisterWindow(Editor);
    QObject::connect(Editor, &QObject::destroyed, [W = static_cast<QWidget*>(Editor.data())] {
      if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
    });
    Editor->show();
  };
}

}  // namespace

void InstallSimulationProgram() {
  // The parts without windows first: their services, hooks and observers
  // come before those of the windows.
  InstallSimulationCore();
  // The railway configuration form on the inspector's railway page and the
  // irregularity generator as a child of the main window.
  InstallRailwayWindows();
  SimulationCommandHooks.TrackIrregularities = [] {
    auto* F = new TTrackForm();
    F->CloseCallback = [](QWidget* W) {
      if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
    };
    ShowInMainWindow(F);
    if (dmSimulation != nullptr) dmSimulation->RegisterWindow(F);
  };
  InstallVarCorrectForm();
  // The windows of variable lists follow their lists' state; the variable
  // wizard and the list windows open from the main window's commands.
  InstallVariableListWindows();
  InstallVariableWindows();
  InstallStatisticsWindows();
  // The linear analysis and the force-element analysis windows.
  InstallLinearAnalysisWindows();
  // The multi-variant project window opens from the project commands and
  // takes the calculation server's messages.
  InstallMultiVariantWindows();
  // The optimisation and response-surface windows open from their
  // commands.
  InstallOptimisationWindows();
  InstallPreliminaryAnalysisWindows();
  InstallTextEditor();
  // The registered graph windows of variables append their points after
  // the recording and before the animation windows are repainted.
  InstallGraphWindowFeed();
  // The animation windows follow runs and replays, after the recording.
  InstallAnimationObserver();
  InstallSimulatedBodyPoints();
  // The pause windows and the services of the run's windows.
  InstallSimWindowServices();
  // The process table follows interactive runs and replays; the model
  // libraries' message window.
  InstallProcessTableFeed();
  // The check list, the open-object and window-list forms of both programs
  // as the data module and the main window use them.
  InstallCommonWindows();
  // The user control panel: its player, the commands that open it, its
  // section of the run configuration and its enabled states in runs.
  InstallControlPanelWindows();
  // Exported files open in the desktop's programs; the chart export asks
  // its limit question in a window.
  InstallOfficeExportWindows();
  // Curves are edited modally in the curve editor.
  InstallCurveEditor();
  // "Создание профилей..." opens the profile window of wheels and rails.
  InstallProfileCommand();
  // The hierarchy of criteria of the projects: its editor and dialogs.
  InstallHierarchyEditor();
  // The program options; the settings of other parts follow them.
  SetProgramOptionsHook([](const TSimulatorOptions& O) {
    ApplyCoreOptions(O);
    // The office exports: spreadsheet settings, number format, folder.
    TOfficeExportOptions& X = OfficeExportOptions();
    X.xlsTitle = O.xlsTitle;
    X.xlsLegend = O.xlsLegend;
    X.xlsDeleteSeries = O.xlsDeleteSeries;
    X.xlsName = O.xlsName;
    X.xlsComment = O.xlsComment;
    X.xlsTemplateFile = O.xlsTemplateFile;
    X.TemporaryFolder = O.TemporaryPathes;
    X.ExportFloatFormat = O.ExportFloatFormat;
    X.Precision = O.Precision;
    X.Digits = O.Digits;
  });
  CreateProgramOptions();
}
