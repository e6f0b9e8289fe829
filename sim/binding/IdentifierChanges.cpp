#include "sim/binding/IdentifierChanges.h"

#include <exception>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SubsystemTrees.h"

void IdentifiersChanged() {
  if (!MainObject.IsOpen() || UserVars == nullptr) return;
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    int32_t Counter = 0;
    MainObject.FillParameterArray(SimSubsystems[size_t(i)]->ModelObject, Counter, i);
  }
  CallParCalcAll();
  MainObject.SendUserMessage(220);
  MainObject.SendUserMessage(221);
  CallParCalcAll();
  // The built-in objects read the model's evaluated expressions: attachment
  // points, placements and body data follow the identifiers.
  try {
    MainObject.Model()->Refresh();
  } catch (const std::exception& E) {
    LoggedMessageDlg(LoadString(460) + ": " + E.what(), mtError, TMsgDlgButtons{mbOK});
  }
  MainObject.PrepareSubsystems();
  // The state evaluated once with the new values, as after the open.
  const UserVarsRec Saved = *UserVars;
  const bool SavedStored = StoredStateFlag;
  *UserVars = UserVarsRec{};
  UserVars->KinemCalculation = 1;
  if (SimHooks.CalcTreeRightHandSides) SimHooks.CalcTreeRightHandSides();
  *UserVars = Saved;
  StoredStateFlag = SavedStored;
}
