// Connects the identifier window to the model objects that own identifier
// lists: the window marks the owner changed and counts or replaces the uses
// of an identifier in the owner's elements.
#pragma once

// Sets IdentifierOwnerChangedHook and IdentifierUsesHook of the identifier
// window; the programs call it at start-up.
void InstallModelIdentifierHooks();
