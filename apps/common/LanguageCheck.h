// Whether the language installation has been run, and the question at the
// start of both programs that offers to run it.
#pragma once

#include <string>

// The product key under which the installer leaves its state ("LI") and the
// start-up question its "do not ask again" ("LIDoNotAsk").
extern const char* const LanguageProductKey;  // "\Software\Tarnex Software\VX\3.0"

// The extension of the language files of the user's default locale, as the
// installer names them (three lower-case letters such as "enu").
std::string LanguageFileExtension();

// "LI" 1: installed; 2: installed when bin/vxinput.<ext> and bin/vxsimul.<ext>
// of the installation both exist; another value or none: not installed.
bool LanguageInstalled();
// True when "LIDoNotAsk" is absent and the language is not installed.
bool LanguageInstallNeeded();

// The start-up question: asked when locals/vxinput.enu of the installation
// exists and the installation is needed. An unattended run (Unattended)
// answers No without a box and logs it. On Yes the language installer is
// started; the result is then true and the program is to end. A ticked
// "Don't ask me again" writes "LIDoNotAsk".
bool AskLanguageInstallation(bool Unattended);
