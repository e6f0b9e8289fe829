// The check of variable descriptors against the open model: elements looked
// up by their stored full names and rebound, or numbers checked against the
// model's counts and their names filled in. A variable that no longer fits
// is offered for deletion, correction or to be ignored; a batch run of
// VxSimul, which has no one to ask, deletes it and logs text 21.
#pragma once

#include <cstdint>

class TVariableInfo;

// Variables that no longer fit the model are deleted after a message rather
// than after a question. Off unless the program options turn it on.
extern bool AutoDeleteVars;

// Installs the check as TVariableInfo::CheckElements and
// TVariableInfo::UpdateElementNames. May be called again without effect.
void InstallVariableCheck();

// The check itself (what the installed hooks run).
int32_t CheckVariableElements(TVariableInfo& Variable, bool Silent);
void UpdateVariableElementNames(TVariableInfo& Variable);
