#include "model/ui/ModelIdentHooks.h"

#include "model/VXObject.h"
#include "model/base/ui/IdentFrm.h"

void InstallModelIdentifierHooks() {
  IdentifierOwnerChangedHook = IdentifierOwnerChanged;
  IdentifierUsesHook = IdentifierUses;
}
