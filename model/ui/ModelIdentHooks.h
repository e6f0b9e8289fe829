// Connects the windows to the model objects: the identifier window marks the
// owner of a list changed and counts or replaces the uses of an identifier in
// the owner's elements; the reader of an external sub-model found nowhere
// asks the user for the folder that holds it.
#pragma once

// Sets IdentifierOwnerChangedHook and IdentifierUsesHook of the identifier
// window and the model reader's SubsystemFolderQuery (the platform's folder
// dialog); the programs call it at start-up.
void InstallModelIdentifierHooks();
