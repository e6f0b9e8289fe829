// Start-up shared by VxInput and VxSimul: the version switch, the
// application object, the platform hooks, the language table and the
// number-separator check.
#pragma once

#include <QApplication>

#include <cstdint>
#include <memory>
#include "apps/common/ProgramStart.h"
#include "foundation/ui/IconsDataModule.h"

// The application object and the shared pictures of the tool bars, menus
// and windows, which go before it.
struct TProgramStart : TStartOf<QApplication> {
  std::unique_ptr<TIconsDataModule> Icons;
};

// Name is the program's name for --version; Kind is 1 for VxInput, 2 for VxSimul.
TProgramStart StartProgram(int& argc, char** argv, const char* Name, int32_t Kind);
