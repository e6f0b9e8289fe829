// Installs the windows of the hierarchy of criteria into the hierarchy's
// hooks: the dialogs its weights, scale lists and opinions open.
#pragma once

// The children weights, criterion and manual estimation dialogs.
void InstallHierarchyDialogs();
