// The child windows of a program's main window: where they are placed, how
// they are shown and how they go. A main window hosts its child windows in
// a QMdiArea; ShowChildWindow shows a window there (while the main window is
// on screen) and KeepChildWindows makes every window of the area, whoever
// added it, keep to these rules:
// - it opens wholly inside the visible part of the area (the area cut to
//   the screen), at its own size when it gave itself one before it was
//   added, made smaller only where it is larger than that part;
// - closing the window closes its frame: no empty frame stays behind;
// - a window whose frame has Qt::WindowStaysOnTopHint stays above the
//   other windows of the area when one of them is clicked or raised;
// - the window's own shortcuts come before the main window's while the
//   focus is inside it (the pause window's F9 continues the run, the main
//   window's F9 would open the inspector).
#pragma once

#include <QRect>
#include <Qt>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The part of Area in which windows are placed, in global coordinates: its
// viewport cut to the available geometry of the screen it is on.
QRect VisibleAreaRect(const QMdiArea& Area);
// Moves Window (a top-level window) so that its frame lies wholly inside
// Room (global coordinates), smaller only where it is larger than Room.
void PlaceWindowInside(QWidget& Window, const QRect& Room);
// Moves and, where needed, shrinks Sub wholly into the visible part of its
// area.
void PlaceSubWindowInside(QMdiSubWindow& Sub);

// The frame a window is shown in: its sub-window in an area, else itself.
QWidget* WindowFrame(QWidget* Window);
// Closes a window with its frame; false when the window refused to close.
bool CloseWindowWithFrame(QWidget* Window);
// Brings a window to the front: its frame activated (restored when
// minimised) in its area, or the window raised.
void BringWindowToFront(QWidget* Window);

// Installs the rules above on Area (once; the rules go with the area).
void KeepChildWindows(QMdiArea* Area);

// The main window's host of windows. Show shows Window in its area with
// Flags for the frame and answers true, or answers false (the main window
// is not on screen) and shows nothing; Owner is the main window, the owner
// of dialogs and windows of their own; Room is the visible part of its area
// (global coordinates), where windows of their own are placed.
struct TChildWindowHost {
  std::function<bool(QWidget* Window, Qt::WindowFlags Flags)> Show;
  std::function<QWidget*()> Owner;
  std::function<QRect()> Room;
};
void SetChildWindowHost(TChildWindowHost Host);
// Shows Window as a child window of the main window, or on its own when no
// host takes it.
void ShowChildWindow(QWidget* Window, Qt::WindowFlags Flags = {});
// The owner for dialogs and windows of their own (null: none).
QWidget* ChildWindowOwner();
// Shows a window of its own (a top-level window) over the main window's
// area: centred on it the first time, and moved (made smaller only where it
// is larger) wholly into it.
void ShowOverMainWindow(QWidget& Window);
