#pragma once
// The editing view as the 3D view of a model window: it follows the window's
// model, edit mode, selected element and can-drag switch, and a click in it
// selects the element in the window's tree.

class TAnimationWindow;
class TInpAnimationWindow;
class TWizardForm;

// Makes the editing view of a model window (the window's view factory).
TAnimationWindow* CreateEditingView(TWizardForm* Window);
// Installs the forms' handler slots of the view (ViewPickHooks); done by
// the first editing view, again without effect.
void InstallEditingViewHooks();
// Takes the window's state into the view (done before every frame).
void SyncEditingView(TInpAnimationWindow* View, TWizardForm* Window);
