// Installs the windows of the hierarchy of criteria into the hierarchy's
// hooks: the dialogs its weights, scale lists and opinions open.
#pragma once

// The children weights, criterion and manual estimation dialogs.
void InstallHierarchyDialogs();
// The structure editor as the hierarchy's ShowStructure, with the dialogs
// (declared with the editor).
void InstallHierarchyEditor();
