// The profile window of wheels and rails opened by the main window's command
// "Создание профилей...".
#pragma once

class TPlotProfileForm;

// Installs the command's hook: each use opens a new profile window as a
// child of the main window, listed in the window list until it closes.
void InstallProfileCommand();
// The profile window the command opens (the hook's work).
TPlotProfileForm* OpenProfileWindow();
