/*
 * Connects the simulation windows to the open model. Installation fills two global service tables
 * with callbacks, most of which ask MainObject or the force entries afresh at each call. Run
 * requests travel the other way: a TSimRunRequests object registers itself as the main window,
 * receives them as posted events and runs the model synchronously inside its event handler.
 */
#include "sim/binding/ui/SimWindowServices.h"

#include <QCoreApplication>
#include <filesystem>

#include "foundation/Globals.h"
#include "foundation/ui/FileDialogs.h"
#include "sim/binding/ForceOptions.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimRun.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/PauseForm.h"
#include "sim/solvers/ui/XvaPauseForm.h"

namespace {

std::filesystem::path ModelFolder() {
  return std::filesystem::path(ModelsFolder) / CurrentModelName;
}

// Returns copies, so editing a row changes no element; changes go through SetForceOption. An entry
// without an element becomes a header row, whose switches and force stay at their defaults.
std::vector<TInspectorForce> InspectorForces() {
  std::vector<TInspectorForce> list;
  for (const TForceEntry& E : CollectForceEntries()) {
    TInspectorForce F;
    F.Name = E.Name;
    F.Header = E.Element == nullptr;
    if (E.Element != nullptr) {
      F.Enabled = E.Element->Enabled;
      F.Stiff = E.Element->Stiff;
      F.Force = E.Element->Force;
    }
    list.push_back(F);
  }
  return list;
}

}  // namespace

void InstallSimWindowServices() {
  IntegrationFormServices.SendUserMessage = [] { MainObject.SendUserMessage(80); };
  // Evaluated once, here, unlike the callbacks around it: after another model is opened, this must
  // be installed again or the old folder stays.
  IntegrationFormServices.ModelFolder = MainObject.IsOpen() ? ModelFolder().string() : "";
  IntegrationFormServices.ForceList = [] { return InspectorForces(); };
  IntegrationFormServices.SetForceOption = [](const std::string& Name, int32_t Option, bool Value) {
    SetForceOption(Name, Option, Value);
  };
  IntegrationFormServices.PlayRecording = [](const std::string& Path) {
    return PlayXvaFile(Path, false);
  };
  IntegrationFormServices.Model = [] { return MainObject.Model(); };
  IntegrationFormServices.IdentifiersChanged = [] { IdentifiersChanged(); };
  PauseFormServices.SendPauseMessage = [] { MainObject.SendUserMessage(110); };
  // The current state as initial conditions, in the file the save dialog
  // names (current.xv beside the model proposed); a cancelled dialog writes
  // nothing.
  PauseFormServices.SaveState = [] {
    TFileDialogRequest R;
    R.Open = false;
    R.Dir = ModelFolder().string();
    R.FileName = "current.xv";
    R.Filter = "*.xv|*.xv";
    R.DefaultExt = "xv";
    std::string Chosen;
    // The cast matters: both returns of the lambda must deduce the same type.
    if (!RunFileDialog(R, Chosen)) return int32_t(0);
    TSimRun run;
    BuildSimRun(run);
    // Splits the choice for the writer: /m/current.xv gives folder /m and name current.xv.
    const std::filesystem::path P(Chosen);
    return SaveInitialConditions(P.parent_path(), P.filename().string(), run.Model.States);
  };
  InstallPauseWindow();
  InstallXvaPauseWindow();
}

TSimRunRequests::TSimRunRequests(QObject* Parent) : QObject(Parent) { SimulationMainWindow = this; }

TSimRunRequests::~TSimRunRequests() {
  // A receiver created later may have taken over the registration; destroying the older one must
  // not clear it.
  if (SimulationMainWindow == this) SimulationMainWindow = nullptr;
}

bool TSimRunRequests::event(QEvent* Event) {
  // The type check must come first, as the cast below is unchecked.
  if (Event->type() != TRunRequestEvent::EventType()) return QObject::event(Event);
  const int32_t w = static_cast<TRunRequestEvent*>(Event)->WParam;
  switch (w) {
    case RunRequest::FullRun:
      if (IntegrationForm) {
        IntegrationForm->ClosedByProgram = true;
        IntegrationForm->close();
      }
      // Handles what is already queued before the run occupies this thread.
      QCoreApplication::processEvents();
      ++RunsStarted;
      LastRunCode = RunOpenModel(RunModeFull);
      // Reopens whatever the run code was; calling an empty function would throw.
      if (OpenInspector) OpenInspector();
      break;
    case RunRequest::ForceTest:
      ++RunsStarted;
      LastRunCode = RunOpenModel(RunModeForceTest);
      // Posted, so the inspector handles it after this handler returns; Qt then owns and deletes
      // the event.
      if (IntegrationForm)
        QCoreApplication::postEvent(IntegrationForm, new TRunRequestEvent(RunRequest::TestValues));
      break;
    case RunRequest::CloseForm:
      if (IntegrationForm) {
        IntegrationForm->ClosedByProgram = true;
        IntegrationForm->close();
      }
      break;
    default:
      break;
  }
  // Unknown request numbers also count as handled.
  return true;
}
