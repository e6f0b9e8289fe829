#include "model/ui/ModelIdentHooks.h"

#include "elementbase/ui/IdentFrm.h"
#include "foundation/ui/FileDialogs.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"

void InstallModelIdentifierHooks() {
  IdentifierOwnerChangedHook = IdentifierOwnerChanged;
  IdentifierUsesHook = IdentifierUses;
  // The folder that holds an external sub-model's folder, chosen in the
  // platform's folder dialog under the reader's caption.
  SubsystemFolderQuery = [](const std::string& Caption, std::string& Folder) {
    return ChooseFolderDialog(Caption, Folder);
  };
}
