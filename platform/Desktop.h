// Hand-offs to the desktop: a written file, a folder or an address given to
// the program the desktop opens it with (the user's spreadsheet, file
// manager, browser or mail program).
#pragma once

#include <functional>
#include <string>

// Gives Target (an absolute path, or an address such as "https://..." or
// "mailto:...") to the desktop. When nothing takes it (no program is set
// for it, no launcher is installed), FailureText, which names Target, is
// shown in a warning box and false is returned: nobody is left to wonder
// where the file went.
bool OpenOnDesktop(const std::string& Target, const std::string& FailureText);

// What gives a target to the desktop; true when something took it. The
// window side installs it at the program's start; without it nothing is
// ever opened.
using TDesktopOpener = std::function<bool(const std::string& Target)>;
TDesktopOpener SetDesktopOpener(TDesktopOpener Opener);
