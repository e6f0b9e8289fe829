#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"

#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/ui/newahp_FormWeights.h"

void InstallHierarchyDialogs() {
  THierarchyDialogHooks Hooks;
  Hooks.EditWeights = [](TnewBranchWeights& W) { return ExecChildrenWeightsDialog(W); };
  SetHierarchyDialogHooks(std::move(Hooks));
}
