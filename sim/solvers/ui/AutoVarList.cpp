/*
 * Holds the single hook set, whose members all start empty.
 */
#include "sim/solvers/ui/AutoVarList.h"

TAutoVarListHooks AutoVarListHooks;
