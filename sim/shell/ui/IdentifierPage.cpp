/*
 * Fills the callback tables of the inspector and the control panel with functions that reach the
 * model through SimSubsystems and dmSimulation. The inspector calls CreateIdentifierPanel to build
 * an identifier form; edits in that form go to dmSimulation, and changes made elsewhere come back
 * as RefreshGrid on the form kept in Docked. Subsystem numbers start at 1, and element 0 of
 * SimSubsystems is not read here. The callbacks that use dmSimulation test it on each call, as it
 * may be null.
 */
#include "sim/shell/ui/IdentifierPage.h"

#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/shell/CustomControlPanel.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SubsystemPicker.h"
#include "sim/solvers/ui/IntegrationForm.h"

namespace {

// Owned by the inspector: gone with it.
QPointer<TIdentifierForm> Docked;

// Index 1 is read, so the vector must hold at least two elements. Without a first subsystem or its
// model the result is null and Panel stays untouched.
QWidget* CreateIdentifierPanel(QWidget* Owner, QWidget* Panel) {
  if (SubsystemCount < 1 || SimSubsystems.size() < 2 || !SimSubsystems[1]) return nullptr;
  TVXObject* Model = SimSubsystems[1]->ModelObject;
  if (Model == nullptr) return nullptr;
  // The window stays hidden with the inspector as its owner; its panel is
  // the page's content.
  auto* F = new TIdentifierForm(Owner);
  F->hide();
  F->SetMode(1);
  F->OnListChanged = [](TIdentifierList*) {
    if (dmSimulation) dmSimulation->IdentifiersChanged();
  };
  F->OnAssignAll = [](const std::string& Name, TIdentifier*, double Value) {
    if (dmSimulation) dmSimulation->SetIdentifierEverywhere(Name, Value);
  };
  // The subsystems offered first are those of the object the page shows.
  F->OnAssignSelected = [Model](const std::string& Name, TIdentifier*, double Value) {
    // The shown object is looked up when the user assigns, not when the form is built, so it
    // follows the inspector. Model is the fallback and is held as a plain pointer.
    TVXObject* Shown =
        IntegrationForm && IntegrationForm->ShownObject ? IntegrationForm->ShownObject : Model;
    if (dmSimulation) dmSimulation->SetIdentifierInSubsystems(Name, Shown, Value);
  };
  F->CanAssign = [](const std::string& Name) {
    return dmSimulation != nullptr && dmSimulation->IdentifierInSeveralSubsystems(Name);
  };
  F->SetIdentifierList(Model->GetIdentifierList());
  // A widget takes one layout only, so an existing one is reused.
  if (!Panel->layout()) new QVBoxLayout(Panel);
  F->ParentPanel->setParent(Panel);
  Panel->layout()->addWidget(F->ParentPanel);
  // setParent hides a widget, so the moved panel must be shown again.
  F->ParentPanel->show();
  Docked = F;
  return F;
}

}  // namespace

void InstallInspectorIdentifiers() {
  IntegrationFormServices.IdentifierPanel = CreateIdentifierPanel;
  // The data module keeps the macros of the model's first subsystem.
  IntegrationFormServices.ParameterMacros = [](int32_t Subsystem) -> const TOOList* {
    return dmSimulation != nullptr && Subsystem == 1 ? &dmSimulation->IdentifierMacros : nullptr;
  };
  IntegrationFormServices.ApplyParameterMacro = [](int32_t Subsystem, int32_t Macro, int32_t Row) {
    if (dmSimulation == nullptr) return;
    dmSimulation->ApplyMacroRow(Subsystem, Macro, true, Row);
    if (TIdentifierForm* F = InspectorIdentifierForm()) F->RefreshGrid();
  };
  ControlPanelHooks.RefreshIdentifierGrid = [] {
    if (TIdentifierForm* F = InspectorIdentifierForm()) F->RefreshGrid();
  };
  IntegrationFormServices.ChooseSubsystem =
      [](QWidget* Edit, TVXSimpleObject* Shown,
         std::function<void(TVXSimpleObject*)> OnChosen) -> QWidget* {
    TVXSimpleObject* Root = MainObject.Model();
    if (Root == nullptr) return nullptr;
    // The tree is kept alive by the chooser until it closes.
    std::shared_ptr<TPickerList> Tree = Root->GetSubsystemTree(Root);
    if (!Tree) return nullptr;
    // The last callback has an empty body; its captured copy of Tree is what holds the list after
    // this function returns.
    return DropSubsystemPicker(*Tree, Edit, Shown, std::move(OnChosen), [Tree] {});
  };
  IntegrationFormServices.SubsystemNumber = [](const TVXSimpleObject* Object) {
    return SubsystemNumberOf(Object);
  };
  IntegrationFormServices.SubsystemModel = [](int32_t Subsystem) -> TVXSimpleObject* {
    // The lower bound comes first because a negative number would become a huge index as size_t.
    // Number 3 needs a SubsystemCount of at least 3 and a vector of at least 4 elements.
    if (Subsystem < 1 || Subsystem > SubsystemCount || size_t(Subsystem) >= SimSubsystems.size() ||
        !SimSubsystems[size_t(Subsystem)])
      return nullptr;
    return SimSubsystems[size_t(Subsystem)]->ModelObject;
  };
}

// Must clear the same hooks that InstallInspectorIdentifiers sets; a hook added there needs its
// line here.
void UninstallInspectorIdentifiers() {
  IntegrationFormServices.IdentifierPanel = nullptr;
  IntegrationFormServices.ParameterMacros = nullptr;
  IntegrationFormServices.ApplyParameterMacro = nullptr;
  ControlPanelHooks.RefreshIdentifierGrid = nullptr;
  IntegrationFormServices.ChooseSubsystem = nullptr;
  IntegrationFormServices.SubsystemNumber = nullptr;
  IntegrationFormServices.SubsystemModel = nullptr;
}

// Comparing the owner keeps a form that belongs to another inspector from being returned. Callers
// must expect null.
TIdentifierForm* InspectorIdentifierForm() {
  // A closed inspector that still lives keeps its window but shows nothing.
  if (Docked && IntegrationForm && Docked->parent() == IntegrationForm) return Docked;
  return nullptr;
}
