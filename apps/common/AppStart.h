// Start-up shared by VxInput and VxSimul: the version switch, the
// application object, the platform hooks, the language table and the
// number-separator check.
#pragma once

#include <QApplication>

#include <cstdint>
#include <memory>
#include "apps/common/ProgramStart.h"

using TProgramStart = TStartOf<QApplication>;

// Name is the program's name for --version; Kind is 1 for VxInput, 2 for VxSimul.
TProgramStart StartProgram(int& argc, char** argv, const char* Name, int32_t Kind);
