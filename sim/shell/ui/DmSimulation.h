// The shared services of VxSimul's windows that are not windows themselves:
// the list of open child windows behind the main window's window combo and
// the window-list form, the passing of changed identifier values to the
// model libraries, the choice of subsystems or elements in check lists, the
// object-open form, the simulation-side handlers of graph variables, the
// control-panel events to the model libraries and the export of recorded
// animation frames.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OwningLists.h"

class QComboBox;
class QWidget;
class TCustomVariable;
class TObject;
class TVXObject;
class TIdentMacros;
class TProcessForm;

// The check list with which the user picks lines (the list form of both
// programs): Checked comes in with the initial ticks and goes out with the
// user's; false when the form was cancelled.
using TCheckListHook = std::function<bool(
    const std::string& Caption, const std::vector<std::string>& Lines, std::vector<bool>& Checked)>;

// What the object-open form is asked and answers: the marker file that makes
// a folder an object folder, the preview file, the caption, the folder to
// start in (out: the folder the form ended in) and the folder saved with its
// save-to-settings button (empty: none).
struct TOpenObjectRequest {
  int32_t Use = 0;  // 0 models, 1 scanning projects, 2 optimisation and approximation
  std::string Marker;
  std::string Caption;
  std::string Preview;
  std::string Folder;
  std::string SavedFolder;
};
// Shows the object-open form modally; true when it was closed with OK.
using TOpenObjectHook = std::function<bool(TOpenObjectRequest& Request)>;

// The hooks of the forms the common window target builds; the program
// installs them. Without CheckList every check list counts as cancelled,
// without OpenObject every open dialog does; WindowListChanged and
// WindowCaptionsChanged refill the window-list form when it exists.
struct TDmSimulationHooks {
  TCheckListHook CheckList;
  TOpenObjectHook OpenObject;
  std::function<void()> WindowListChanged;
  std::function<void()> WindowCaptionsChanged;
  // The program-wide control panel shows the current values again; empty
  // while none exists.
  std::function<void()> ControlPanelRefresh;
  // A railway model: the two friction coefficients of the track.
  std::function<void(double Value)> SetTrackFriction;
};
extern TDmSimulationHooks DmSimulationHooks;

class TdmSimulation : public QObject {
 public:
  explicit TdmSimulation(QObject* Owner = nullptr);
  ~TdmSimulation() override;

  // The open child windows in the order of registration; a window
  // registered twice is listed twice.
  std::vector<QWidget*> WindowList;
  // The main window's window combo (null: none) and its project commands,
  // enabled again when a project window (property ProjectWindow) goes.
  QComboBox* WindowCombo = nullptr;
  std::function<void(bool)> EnableProjectCommands;
  // The main window's: told after any window has left the list (closed,
  // unregistered or destroyed), so that it gives back the commands the
  // window held.
  std::function<void()> WindowLeft;

  // The application was activated (Active) or deactivated: the first
  // registered graph window in front takes it as its own activation.
  void ApplicationActivation(bool Active);
  void RegisterWindow(QWidget* Form);
  void UnregisterWindow(QWidget* Form);
  void RefreshWindowCaptions();
  void UpdateWindowCombo();

  void IdentifiersChanged();
  void IdentifiersReset();
  // Sets the identifier of that name in every subsystem where it holds a
  // plain number; "coeffriction" on a railway model also sets the track's
  // friction.
  void SetIdentifierEverywhere(const std::string& Name, double Value);
  void SetIdentifierInSubsystems(const std::string& Name, TVXObject* Subsystem, double Value);
  bool IdentifierInSeveralSubsystems(const std::string& Name) const;
  // Row of entry Macro of the identifier macros (those of the model's
  // first subsystem, read from its folder's macros file when it opens).
  void ApplyMacroRow(int32_t Subsystem, int32_t Macro, bool Ask, int32_t Row);
  void ApplyMacroRow(int32_t Subsystem, const TIdentMacros& Macro, bool Ask, int32_t Row);
  TOOList IdentifierMacros;
  // The ticked elements of a kind of the subsystem, in list order (empty
  // when none was chosen or the list was cancelled).
  std::vector<TObject*> ChooseSubsystemElements(int32_t Kind, TVXObject* Subsystem);
  // The object-open form of a use; Folder in: where it starts (empty: the
  // installation folder), out: where it ended. True on OK.
  bool ChooseObject(int32_t Use, const std::string& Marker, const std::string& Caption,
                    const std::string& Preview, std::string& Folder);
  void AttachVariableHandlers(TCustomVariable* Variable);
  void ControlPanelMessage(int32_t Item, double Value);
  // Writes Frames as Name.avi (Kind 1) or Name.gif (Kind 2) with Step
  // seconds per frame, the progress form showing how far it got. The frames
  // are deleted after a written file and kept after a failure, which is
  // reported. True when written (an empty list writes nothing and is false).
  bool ExportAnimation(const std::string& Name, std::vector<std::string>& Frames, int32_t Kind,
                       double Step);
  static void DeleteFrameFiles(std::vector<std::string>& List);

  // The progress form of the export under way (null otherwise); its bar's
  // last value stays for the tests.
  TProcessForm* ExportProgress = nullptr;
  int32_t LastExportProgress = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void WindowDestroyed(QObject* Form);
  bool FDestroying = false;
};

// The program-wide data module; null while none exists.
extern TdmSimulation* dmSimulation;

// User message Code to every model library on the current state.
void BroadcastUserMessage(int32_t Code);
// The simulation subsystem whose model object holds Object (directly or
// through included subsystems); 0 when none does.
int32_t SubsystemNumberOf(const TVXObject* Object);
