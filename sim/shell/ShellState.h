// The program-wide state of VxSimul's shell that other subsystems read: the
// project windows, the runs through the calculation server and the open
// model with its location.
#pragma once

#include <string>

#include "foundation/Globals.h"

class TVXSimpleObject;

// True while a scanning (multi-variant), optimisation or approximation
// project window exists: opening and closing models then neither saves
// their working state nor touches the recent-model list.
extern bool ProjectWindowOpen;
// True while a multi-variant run goes through the calculation server; the
// main window then refuses to close.
extern bool ServerRunActive;

// The model object of the open model; nullptr when none is open.
TVXSimpleObject* CurrentModel();

// The folder that holds the open model's folder, and that folder's name:
// the foundation's ModelsFolder and CurrentModelName under the shell's
// names. Both are empty when no model is open; whether a model is open is
// tested on the name.
inline std::string& ModelRootFolder() { return ModelsFolder; }
inline std::string& ShellModelName() { return CurrentModelName; }
