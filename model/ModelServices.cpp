#include "model/ModelServices.h"

#include <cstdlib>

#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"

void InstallModelServices() {
  InstallJointServices();
  InstallIdentifierRenameHook();
  InstallConnectionElementHook();
  if (VectorArrowObject == nullptr) {
    MakeArrowObjects();
    // Freed after main returns, before the program's other objects go.
    std::atexit(FreeArrowObjects);
  }
}
