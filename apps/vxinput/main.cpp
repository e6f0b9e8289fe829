// vxinput: program entry.
#include "apps/common/AppStart.h"

int main(int argc, char** argv) {
  TProgramStart Start = StartProgram(argc, argv, "vxinput", 1);
  if (!Start.App) return Start.ExitCode;
  return 0;
}
