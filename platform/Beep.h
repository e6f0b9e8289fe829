// The system beep. The programs with windows install the sound; in silent
// (batch) mode, and while no hook is installed, a beep does nothing.
#pragma once

#include <functional>

// Installs the beep (an empty one removes it); returns the one before.
std::function<void()> SetBeepHook(std::function<void()> hook);
void SystemBeep();
