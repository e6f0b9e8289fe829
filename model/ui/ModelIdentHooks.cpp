#include "model/ui/ModelIdentHooks.h"

#include "model/VXObject.h"
#include "elementbase/ui/IdentFrm.h"

void InstallModelIdentifierHooks() {
  IdentifierOwnerChangedHook = IdentifierOwnerChanged;
  IdentifierUsesHook = IdentifierUses;
}
