// vxsimul: program entry.
#include "apps/common/AppStart.h"

int main(int argc, char** argv) {
  TProgramStart Start = StartProgram(argc, argv, "vxsimul", 2);
  if (!Start.App) return Start.ExitCode;
  return 0;
}
