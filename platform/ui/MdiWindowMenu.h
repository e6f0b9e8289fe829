// The window menu of the sub-windows of a QMdiArea (restore, move, size,
// minimise, maximise, stay on top, close) in the language of the programs'
// windows: Qt words it in English when no translation of its own is
// installed.
#pragma once

class QMdiArea;
class QMdiSubWindow;

// Words the window menu of every sub-window that Area shows from now on.
void UseRussianWindowMenus(QMdiArea* Area);
// Words the window menu of one sub-window.
void WordWindowMenu(QMdiSubWindow* Window);
