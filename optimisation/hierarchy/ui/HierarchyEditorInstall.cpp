/*
 * Fills one set of hooks with the weights, manual estimation and criterion dialogs and hands it
 * over whole, so that the hierarchy can open them without including their forms.
 */
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"

#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/ui/newahp_FormAutomaticCriterion.h"
#include "optimisation/hierarchy/ui/newahp_FormManualEstimation.h"
#include "optimisation/hierarchy/ui/newahp_FormWeights.h"

void InstallHierarchyDialogs() {
  THierarchyDialogHooks Hooks;
  Hooks.EditWeights = [](TnewBranchWeights& W) { return ExecChildrenWeightsDialog(W); };
  // EditManual passes no result on, unlike the other two.
  Hooks.EditManual = [](TnewExpertOpinionAboutCriterion& O) { ExecManualEstimationDialog(O); };
  Hooks.EditCriterion = [](TnewScaleList& L) { return ExecCriterionDialog(L); };
  SetHierarchyDialogHooks(std::move(Hooks));
}
