/*
 * Holds the shell's two flags and asks MainObject for the model.
 */
#include "sim/shell/ShellState.h"

#include "sim/binding/MainObject.h"

bool ProjectWindowOpen = false;
bool ServerRunActive = false;

TVXSimpleObject* CurrentModel() { return MainObject.Model(); }
