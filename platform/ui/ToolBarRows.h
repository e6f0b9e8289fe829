// Tool bars that stay whole: a main window whose top tool bars are wider
// than the window breaks their row, so that no button hides behind the
// bar's extension arrow.
#pragma once

class QMainWindow;

// Watches Window: whenever it is shown or resized and a top tool bar has
// less room than it needs, the bars are laid out again in their order,
// each row taking as many as fit the window's width.
void KeepToolBarsWhole(QMainWindow& Window);

// Lays the top tool bars of Window out as above, at once; true when the
// rows changed.
bool FitToolBarRows(QMainWindow& Window);
