// Start-up shared by VxInput and VxSimul: the version switch, the
// application object, the platform hooks, the language table and the
// number-separator check.
#pragma once

#include <QApplication>
#include <cstdint>
#include <memory>

struct TProgramStart {
  std::unique_ptr<QApplication> App;
  int32_t ExitCode = 0;  // meaningful when App is empty: end the program with it
};

// Name is the program's name for --version; Kind is 1 for VxInput, 2 for VxSimul.
TProgramStart StartProgram(int& argc, char** argv, const char* Name, int32_t Kind);
