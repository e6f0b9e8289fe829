// Closing a window the way its own close button means: a window hosted in a
// sub-window of a main window's area goes with that sub-window (closing
// only the window inside leaves the sub-window's frame empty on the area).
#pragma once

class QWidget;

// Closes the sub-window that hosts W (which closes W with it; both are freed
// when they delete on close), or W itself when it stands alone.
void CloseHostedWindow(QWidget* W);
