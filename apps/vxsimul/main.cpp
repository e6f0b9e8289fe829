// vxsimul: program entry.
#include "apps/common/AppStart.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimServices.h"

int main(int argc, char** argv) {
  TProgramStart Start = StartProgram(argc, argv, "vxsimul", 2);
  if (!Start.App) return Start.ExitCode;
  InstallSimulationServices();
  // Argument 1 is the model folder: opened (libraries bound and
  // initialised) and closed again; a failed open ends with code 1.
  if (argc > 1 && argv[1][0] != '\0') {
    const bool Ok = MainObject.OpenModelFolder(argv[1]);
    MainObject.CloseModel();
    return Ok ? 0 : 1;
  }
  return 0;
}
