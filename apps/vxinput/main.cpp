// vxinput: program entry.
#include "apps/common/AppStart.h"
#include "input/model_ext/InputOptions.h"

int main(int argc, char** argv) {
  TProgramStart Start = StartProgram(argc, argv, "vxinput", 1);
  if (!Start.App) return Start.ExitCode;
  // The options live from the start of the program to its end.
  StartInputOptions();
  EndInputOptions();
  return 0;
}
