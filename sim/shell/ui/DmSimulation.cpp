/*
 * Keeps the list of open child windows in step with a combo box, carries new identifier values
 * into the simulation subsystems, and relays check-list choices, panel events and animation
 * export. Registering a window makes the module its event filter and listens for its destruction,
 * so activation moves the combo and a dead window leaves the list. The identifier methods first
 * write into the TIdentifier objects and then refill the parameter arrays, directly or through
 * IdentifiersChanged. Dialogs are reached through DmSimulationHooks, and a missing hook acts like
 * a cancelled dialog. Subsystem numbers start at 1, with 0 for no subsystem.
 */
#include "sim/shell/ui/DmSimulation.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "elementbase/BasicElement.h"
#include "elementbase/IdentMacr.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "model/PathCoordinate.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/ModelSearch.h"
#include "sim/shell/CustomControlPanel.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/ProcessInfoTable.h"
#include "sim/varmodel/VariableLists.h"

TDmSimulationHooks DmSimulationHooks;
TdmSimulation* dmSimulation = nullptr;

// Climbs the owner chain starting with Object itself and compares each level with the model
// objects, so the nearest enclosing one decides. A null Object gives 0.
int32_t SubsystemNumberOf(const TVXObject* Object) {
  for (const TVXObject* O = Object; O != nullptr; O = O->OwnerObject())
    for (int32_t i = 1; i <= SubsystemCount; ++i)
      if (SimSubsystems[size_t(i)]->ModelObject == O) return i;
  return 0;
}

namespace {

constexpr int32_t TextWriting = 25;
constexpr int32_t TextGifWriter = 26;
constexpr int32_t TextSubsystems = 27;
constexpr int32_t TextElements = 844;

// The search starts two owners above the identifier. Something that is not an identifier, or has
// no owner, gives 0.
int32_t SubsystemNumberOfIdentifier(const TObject* Id) {
  const auto* I = dynamic_cast<const TIdentifier*>(Id);
  return I != nullptr && I->Owner != nullptr ? SubsystemNumberOf(I->Owner->Owner) : 0;
}

// Sets Name in Object and, recursively, in its included (not external)
// subsystems where it holds a plain number.
void SetInObject(TVXObject* Object, const std::string& Name, double Value) {
  // An object without an identifier list is still searched further down, since its subsystems may
  // hold the name.
  if (Object->Identifiers) {
    TIdentifier* Id = Object->Identifiers->FindByName(Name);
    if (Id != nullptr && Id->IsNumber) Id->SetValue(Value);
  }
  for (const auto& [Sub, Kind] : Object->SubsystemObjects())
    if (Kind != SubsystemKind::External) SetInObject(Sub, Name, Value);
}

// The running index starts again at 0 for each subsystem, and its value after the fill is not
// used.
void FillParameters(int32_t Subsystem) {
  int32_t Counter = 0;
  MainObject.FillParameterArray(SimSubsystems[size_t(Subsystem)]->ModelObject, Counter, Subsystem);
}

}  // namespace

void BroadcastUserMessage(int32_t Code) {
  if (!MainObject.IsOpen()) return;
  MainObject.SendUserMessage(Code);
}

TdmSimulation::TdmSimulation(QObject* Owner) : QObject(Owner) {
  dmSimulation = this;
  // The application activated or deactivated: the first graph window in
  // front hears it as its own activation.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState State) {
            // The connection has this module as its context object, so Qt drops it when the module
            // is destroyed and the lambda cannot run on a dead this.
            ApplicationActivation(State == Qt::ApplicationActive);
          });
}

void TdmSimulation::ApplicationActivation(bool Active) {
  for (TVXVarGraphs* W : RegisteredGraphWindows()) {
    if (!W->IsActiveForm()) continue;
    if (Active)
      W->FormActivate();
    else
      W->FormDeactivate();
    return;
  }
}

TdmSimulation::~TdmSimulation() {
  // From here on UnregisterWindow and WindowDestroyed still shorten the list but return before
  // they touch the hooks or the combo.
  FDestroying = true;
  // The constructor lets the newest module take the global pointer, so an older one must clear it
  // only while it is still its own.
  if (dmSimulation == this) dmSimulation = nullptr;
}

// Each call adds one list entry and one combo item, even for a window already listed. The filter
// and the destroyed connection exist once per window however often it is registered.
void TdmSimulation::RegisterWindow(QWidget* Form) {
  if (Form == nullptr) return;
  WindowList.push_back(Form);
  // The module's activation handler takes the place of the window's own.
  Form->removeEventFilter(this);
  Form->installEventFilter(this);
  // A window destroyed without unregistering leaves the list all the same.
  connect(Form, &QObject::destroyed, this, &TdmSimulation::WindowDestroyed, Qt::UniqueConnection);
  if (DmSimulationHooks.WindowListChanged) DmSimulationHooks.WindowListChanged();
  if (QComboBox* C = WindowCombo)
    C->addItem(Form->windowTitle(), QVariant::fromValue(static_cast<QObject*>(Form)));
}

// Takes out one entry, the first found. A window registered twice therefore keeps its filter and
// destroyed connection after the first call and loses them with the second. A window not in the
// list changes nothing and triggers no hook. Form must still be alive, because its property is
// read below.
void TdmSimulation::UnregisterWindow(QWidget* Form) {
  auto It = std::find(WindowList.begin(), WindowList.end(), Form);
  if (It == WindowList.end()) return;
  WindowList.erase(It);
  if (std::find(WindowList.begin(), WindowList.end(), Form) == WindowList.end()) {
    Form->removeEventFilter(this);
    disconnect(Form, &QObject::destroyed, this, &TdmSimulation::WindowDestroyed);
  }
  if (FDestroying) return;
  if (DmSimulationHooks.WindowListChanged) DmSimulationHooks.WindowListChanged();
  UpdateWindowCombo();
  if (EnableProjectCommands && Form->property("ProjectWindow").toBool())
    EnableProjectCommands(true);
  if (WindowLeft) WindowLeft();
}

// Removes every entry of the window at once. The derived parts of the object are already gone when
// this signal arrives, so the pointer is only compared with the list and nothing is read through
// it.
void TdmSimulation::WindowDestroyed(QObject* Form) {
  const auto Gone = std::remove(WindowList.begin(), WindowList.end(), Form);
  if (Gone == WindowList.end()) return;
  WindowList.erase(Gone, WindowList.end());
  if (FDestroying) return;
  if (DmSimulationHooks.WindowListChanged) DmSimulationHooks.WindowListChanged();
  UpdateWindowCombo();
  if (WindowLeft) WindowLeft();
}

void TdmSimulation::UpdateWindowCombo() {
  QComboBox* C = WindowCombo;
  if (C == nullptr) return;
  // Clearing and refilling change the current index; with signals blocked, listeners do not take
  // that for a choice by the user.
  const QSignalBlocker Block(C);
  C->clear();
  for (QWidget* W : WindowList)
    C->addItem(W->windowTitle(), QVariant::fromValue(static_cast<QObject*>(W)));
}

void TdmSimulation::RefreshWindowCaptions() {
  if (DmSimulationHooks.WindowCaptionsChanged) DmSimulationHooks.WindowCaptionsChanged();
  QComboBox* C = WindowCombo;
  if (C == nullptr) return;
  // Texts are replaced in place, so the current selection stays, which a refill through
  // UpdateWindowCombo would not ensure.
  for (int i = 0; i < C->count(); ++i)
    if (auto* W = qobject_cast<QWidget*>(C->itemData(i).value<QObject*>()))
      C->setItemText(i, W->windowTitle());
}

bool TdmSimulation::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate)
    if (QComboBox* C = WindowCombo) {
      // The items hold their windows as QObject pointers, the same type as Watched, so the
      // variants can compare equal. Storing a QWidget pointer instead would break this lookup.
      const int i = C->findData(QVariant::fromValue(Watched));
      if (i >= 0) {
        // The window is already active, so the combo only follows it and must not announce the new
        // index as a request to switch. The event itself then passes on through the base class.
        const QSignalBlocker Block(C);
        C->setCurrentIndex(i);
      }
    }
  return QObject::eventFilter(Watched, Event);
}

// The leading :: selects the free function of the same name; without it this method would call
// itself without end.
void TdmSimulation::IdentifiersChanged() {
  // Parameter arrays, ParCalc, user messages 220 and 221, ParCalc again and
  // the subsystems prepared: the binding's routine.
  ::IdentifiersChanged();
  RefreshAnimation();
  // A change made elsewhere starts a propagation of its own: the panel's
  // items may send the values they snap to.
  ChangeDepth = 0;
  if (DmSimulationHooks.ControlPanelRefresh) DmSimulationHooks.ControlPanelRefresh();
}

void TdmSimulation::IdentifiersReset() {
  // Message 90 goes out before the parameter arrays are filled again.
  BroadcastUserMessage(90);
  IdentifiersChanged();
}

// Does not go through IdentifiersChanged: each subsystem's parameters are refilled right after its
// identifiers are set, and the preparation runs once after the loop. ChangeDepth is not reset
// here, so a propagation under way keeps its count.
void TdmSimulation::SetIdentifierEverywhere(const std::string& Name, double Value) {
  if (!MainObject.IsOpen()) return;
  // The name is compared in lower case, and the identifier itself is still set in the loop below.
  if (LowerText(Name) == "coeffriction" && IsRailwayModel && DmSimulationHooks.SetTrackFriction)
    DmSimulationHooks.SetTrackFriction(Value);
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    SetInObject(SimSubsystems[size_t(i)]->ModelObject, Name, Value);
    FillParameters(i);
  }
  MainObject.PrepareSubsystems();
  RefreshAnimation();
}

bool TdmSimulation::IdentifierInSeveralSubsystems(const std::string& Name) const {
  return FindIdentifierInSubsystems(Name).size() > 1;
}

void TdmSimulation::SetIdentifierInSubsystems(const std::string& Name, TVXObject* Subsystem,
                                              double Value) {
  if (Subsystem == nullptr || !MainObject.IsOpen()) return;
  const int32_t Number = SubsystemNumberOf(Subsystem);
  std::vector<TObject*> Ids;
  const TStrings Lines = FindIdentifierInSubsystems(Name, &Ids);
  // The list is offered only for a choice between several places; a name found once or not at all
  // is left unchanged here.
  if (Lines.size() <= 1) return;
  std::vector<bool> Checked(Lines.size());
  // Lines, Ids and Checked share one index. With hits in subsystems 1, 2 and 3, Number 2 ticks
  // only the second line, while Number 1 ticks all three.
  for (size_t i = 0; i < Ids.size(); ++i)
    Checked[i] = Number == 1 || SubsystemNumberOfIdentifier(Ids[i]) == Number;
  if (!DmSimulationHooks.CheckList ||
      !DmSimulationHooks.CheckList(LoadString(TextSubsystems), Lines, Checked))
    return;
  // Only a value that really differs starts the costly propagation, and it runs once after all the
  // ticked identifiers are set.
  bool Changed = false;
  for (size_t i = 0; i < Ids.size(); ++i) {
    auto* Id = static_cast<TIdentifier*>(Ids[i]);
    if (Checked[i] && Id->IsNumber && Id->GetValue() != Value) {
      Id->SetValue(Value);
      Changed = true;
    }
  }
  if (Changed) IdentifiersChanged();
}

// Macro counts from 0; an index outside the list, or an entry of another type, does nothing.
void TdmSimulation::ApplyMacroRow(int32_t Subsystem, int32_t Macro, bool Ask, int32_t Row) {
  auto* M = Macro >= 0 && Macro < IdentifierMacros.Count()
                ? dynamic_cast<TIdentMacros*>(IdentifierMacros.Get(Macro))
                : nullptr;
  if (M != nullptr) ApplyMacroRow(Subsystem, *M, Ask, Row);
}

void TdmSimulation::ApplyMacroRow(int32_t Subsystem, const TIdentMacros& Macro, bool Ask,
                                  int32_t Row) {
  if (Row < 0 || size_t(Row) >= Macro.Values.size()) return;
  TStrings Lines;
  std::vector<TIdentifier*> Targets;
  std::vector<double> Values;
  // Builds three parallel lists with one line per place where an identifier is found, so two
  // identifiers found in three subsystems each give six lines.
  for (size_t i = 0; i < Macro.Identifiers.size(); ++i) {
    std::vector<TObject*> Ids;
    const TStrings Found = FindIdentifierInSubsystems(Macro.Identifiers[i], &Ids);
    // A row shorter than the identifier list supplies 0 for the values it lacks.
    const double v = i < Macro.Values[size_t(Row)].size() ? Macro.Values[size_t(Row)][i] : 0.0;
    for (size_t k = 0; k < Found.size(); ++k) {
      Lines.push_back(Found[k] + " := " + FormatGeneral(v, 12));
      Targets.push_back(static_cast<TIdentifier*>(Ids[k]));
      Values.push_back(v);
    }
  }
  if (Lines.empty() || (Lines.size() == 1 && !Ask)) return;
  std::vector<bool> Checked(Lines.size());
  for (size_t i = 0; i < Targets.size(); ++i)
    Checked[i] = Subsystem == 1 || SubsystemNumberOfIdentifier(Targets[i]) == Subsystem;
  if (!DmSimulationHooks.CheckList ||
      !DmSimulationHooks.CheckList(LoadString(TextSubsystems), Lines, Checked))
    return;
  bool Changed = false;
  for (size_t i = 0; i < Targets.size(); ++i) {
    if (!Checked[i]) continue;
    // The value is read back from the line, as the user saw it.
    const std::string& L = Lines[i];
    // The last := is searched for, so an earlier one in the found text does no harm. For "a :=
    // 2.5" it stands at index 2, the rest from index 4 is " 2.5", and stod skips the blank. The
    // identifier thus gets the value as rounded for display.
    const double v = std::stod(L.substr(L.rfind(":=") + 2));
    if (Targets[i]->IsNumber && Targets[i]->GetValue() != v) {
      Targets[i]->SetValue(v);
      Changed = true;
    }
  }
  if (Changed) IdentifiersChanged();
}

std::vector<TObject*> TdmSimulation::ChooseSubsystemElements(int32_t Kind, TVXObject* Subsystem) {
  std::vector<TObject*> Result;
  if (Subsystem == nullptr) return Result;
  TStrings Lines;
  std::vector<TObject*> Elements;
  const int32_t N = Subsystem->ElementCount(Kind, false);
  // Names and elements are added together, so a line's index is also its element's index even when
  // an object that fails the cast is passed over.
  for (int32_t i = 0; i < N; ++i)
    if (auto* E = dynamic_cast<TBasicElement*>(Subsystem->ElementByIndex(i, Kind, false))) {
      Lines.push_back(E->GetName());
      Elements.push_back(E);
    }
  if (Lines.empty()) return Result;
  std::vector<bool> Checked(Lines.size(), true);
  if (!DmSimulationHooks.CheckList ||
      !DmSimulationHooks.CheckList(LoadString(TextElements), Lines, Checked))
    return Result;
  for (size_t i = 0; i < Elements.size(); ++i)
    if (Checked[i]) Result.push_back(Elements[i]);
  return Result;
}

bool TdmSimulation::ChooseObject(int32_t Use, const std::string& Marker, const std::string& Caption,
                                 const std::string& Preview, std::string& Folder) {
  TOpenObjectRequest R;
  R.Use = Use;
  R.Marker = Marker;
  R.Caption = Caption;
  R.Preview = Preview;
  R.Folder = Folder.empty() ? InstallRoot : Folder;
  const bool Ok = DmSimulationHooks.OpenObject && DmSimulationHooks.OpenObject(R);
  // The saved folder is stored whether or not the form ended with OK, and Folder is likewise
  // written back after a cancel. An empty Folder comes back as InstallRoot when no hook is
  // installed.
  if (!R.SavedFolder.empty()) {
    TSimulatorOptions& O = SimulatorOptions();
    if (Use == 0)
      O.LastObjectPathes = R.SavedFolder;
    else if (Use == 1)
      O.LastMVCPathes = R.SavedFolder;
    else
      O.LastOptPathes = R.SavedFolder;
  }
  Folder = R.Folder;
  return Ok;
}

void TdmSimulation::AttachVariableHandlers(TCustomVariable* Variable) {
  if (Variable != nullptr) ::AttachVariableHandlers(*Variable);
}

void TdmSimulation::ControlPanelMessage(int32_t Item, double Value) {
  using TPanelProc = void (*)(real_*, real_*, real_*, integer, integer, real_);
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    TSimSubsystem& S = *SimSubsystems[size_t(i)];
    // Subsystems whose library lacks this entry are passed over. The others get pointers to their
    // own state arrays, so the handler works on the live state, not on a copy.
    if (!S.HasEntry(meControlPanelMessage)) continue;
    S.Entry<TPanelProc>(meControlPanelMessage)(S.Coords.data(), S.Velocities.data(),
                                               S.Accelerations.data(), i, Item, Value);
  }
}

bool TdmSimulation::ExportAnimation(const std::string& Name, std::vector<std::string>& Frames,
                                    int32_t Kind, double Step) {
  TProcessForm Form;
  // The form lives on this stack frame, so the pointer must be null again before the method
  // returns.
  ExportProgress = &Form;
  LastExportProgress = 0;
  Form.ProcessText->setText(QString::fromStdString(
      FormatText(LoadString(TextWriting), {Kind == 2 ? std::string("GIF") : std::string("AVI")})));
  Form.show();
  // The export runs inside this call; handling events here and at each progress report lets the
  // form repaint meanwhile.
  QApplication::processEvents();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool Written = false;
  // An empty list skips the writer and its error message, so the result is false without a report.
  if (!Frames.empty()) {
    std::string Error;
    const TExportProgress Progress = [&](int32_t Percent) {
      Form.ProgressBar->setValue(Percent);
      LastExportProgress = Percent;
      QApplication::processEvents();
    };
    // The writers replace Name.avi or Name.gif only once the new file is
    // complete, and delete the frames only then: a failure keeps both.
    Written = ::ExportAnimation(Name, Frames, Kind, Step, Error, Progress);
    if (!Written)
      LoggedMessageDlg(Error.empty() ? LoadString(TextGifWriter)
                                     : Name + (Kind == 2 ? ".gif" : ".avi") + ": " + Error,
                       mtError, TMsgDlgButtons{mbOK});
  }
  // Each override cursor set must be restored once, or the wait cursor would stay for the whole
  // application.
  QApplication::restoreOverrideCursor();
  Form.close();
  ExportProgress = nullptr;
  return Written;
}

void TdmSimulation::DeleteFrameFiles(std::vector<std::string>& List) {
  // With an error code, remove does not throw for a file that cannot be deleted, so the loop goes
  // on to the remaining ones. The names stay in List.
  std::error_code Ec;
  for (const std::string& F : List) std::filesystem::remove(F, Ec);
}
