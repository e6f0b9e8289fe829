// The Qt message box behind ShowMessageBox (platform/Messages.h).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Messages.h"

class QMessageBox;
class QWidget;

// A window that closes itself when it loses the focus (a picker, a pop-up)
// carries this property set to true.
inline constexpr const char* kClosesOnDeactivate = "vxClosesOnDeactivate";
// The owner of a modal window asked for now: the active window, or, when
// that closes on losing the focus (it would go, and the modal window with
// it, as soon as the modal window takes the focus), the first window up its
// parents that does not; null when there is none.
QWidget* LastingActiveWindow();

// Builds the box for a request without showing it; the caller owns it.
// Window title and icon follow the box type, the buttons carry the system's
// captions in kind order (object names "Yes", "No", "OK", ...), the check
// box (object name "CheckBox") starts unchecked; Enter and Esc answer as
// DefaultButtonOf / CancelButtonOf say.
QMessageBox* CreateQtMessageBox(const TMessageBoxRequest& request, QWidget* parent = nullptr);

// Shows the box modally and returns the button's modal result (mrCancel when
// the window is closed) with the state of the check box. The Help button
// calls the help handler and leaves the box open.
TMessageBoxAnswer ShowQtMessageBox(const TMessageBoxRequest& request);

// Installs ShowQtMessageBox as the message-box hook (programs call it once
// their QApplication exists).
void InstallQtMessageBoxHook();

// What the Help button of a box does (nothing when empty).
void SetMessageBoxHelpHandler(std::function<void(int32_t helpCtx)> handler);
