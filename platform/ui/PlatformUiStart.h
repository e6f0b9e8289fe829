// The start-up of the platform's window side: the message-box hook that
// shows boxes as Qt windows, the input filter that fills the key buffer, the
// page keys of tab widgets and the system beep.
#pragma once

class QCoreApplication;

// Programs call it once their application object exists.
void InstallPlatformUiServices(QCoreApplication* app);
