// The check of variable descriptors against the open model: elements looked
// up by their stored full names and rebound, or numbers checked against the
// model's counts and their names filled in. A variable that no longer fits
// is offered for deletion, correction or to be ignored; a batch run of
// VxSimul, which has no one to ask, deletes it and logs text 21.
#pragma once

#include <cstdint>
#include <string>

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

// The check of a variable that a run depends on (a finish condition), which
// must observe something of the model: the silent check above, and for a
// kind that observes an element or a coordinate of a subsystem a subsystem
// number outside the model too. Empty when the variable fits; else the
// message (language text 23) naming the variable and what the model lacks
// (the stored name, or the numbers as the variable's text writes them).
std::string VariableMismatch(TVariableInfo& Variable);
