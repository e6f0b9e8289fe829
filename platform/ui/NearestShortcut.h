// A key that several actions of one window hold at once (a main window's
// command and the same key of a child window in its area, or of a list in
// that child) goes to the action nearest the focus: the first found from
// the focused widget up through its parents to its window, each widget's
// own actions and the menus of its own menu bar. Without this rule Qt
// calls such a key ambiguous and runs none of them.
#pragma once

class QAction;
class QCoreApplication;
class QKeySequence;
class QWidget;

// The enabled, visible action for Key nearest Focus that the key can reach
// from there; null when there is none.
QAction* NearestShortcutAction(QWidget* Focus, const QKeySequence& Key);
// Installs the application filter that settles ambiguous keys so.
void InstallNearestShortcut(QCoreApplication* App);
