// The forms shared by both programs as VxSimul's data module and main window
// use them: the check list (TListForm), the object-open form (TOpenForm,
// one for models, one for scanning projects, one for optimisation and
// approximation projects) and the window-list form (TWindowListForm).
#pragma once

class TWindowListForm;

// Installs the data module's check-list, open-object and window-list hooks
// and the main window's window-list command. Called once by VxSimul's start.
void InstallCommonWindows();

// The window-list form while it exists (null otherwise).
extern TWindowListForm* WindowListForm;
