#include "model/ui/ModelIdentHooks.h"

#include "elementbase/ui/IdentFrm.h"
#include "model/VXObject.h"

void InstallModelIdentifierHooks() {
  IdentifierOwnerChangedHook = IdentifierOwnerChanged;
  IdentifierUsesHook = IdentifierUses;
}
