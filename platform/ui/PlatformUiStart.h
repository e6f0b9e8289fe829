// The start-up of the platform's window side: the message-box hook that
// shows boxes as Qt windows, the input filter that fills the key buffer, the
// page keys of tab widgets, the system beep and the hand-off of files,
// folders and addresses to the desktop.
#pragma once

class QCoreApplication;

// Programs call it once their application object exists.
void InstallPlatformUiServices(QCoreApplication* app);
