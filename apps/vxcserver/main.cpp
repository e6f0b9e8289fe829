// vxcserver: the calculation server of multi-variant projects. It reads a
// job file (netjob.txt), runs every pending experiment of it as a silent
// batch run of vxsimul in a pool of local processes (or through GNU
// parallel on the hosts of a host list), moves the outputs into
// the family folders under the experiments' numbers and reports each
// finished experiment and the end of the job to the project's socket.
//
//   vxcserver <netjob.txt> [-j N] [--sshloginfile <hosts>] [--simul <program>]
//
// Exit code 0 when every experiment of the job has its result (a rerun
// takes again the experiments whose <n>.txt says they failed). The server
// ends, with the runs it started, when the project that started it closes
// its connection.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/LangTable.h"
#include "multivariant/NetJob.h"

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  LoadStringTable();
  if (const std::string Damage = StringTableDamage(); !Damage.empty())
    std::fprintf(stderr, "%s\n", Damage.c_str());
  TServerOptions O;
  O.SimulProgram = (QCoreApplication::applicationDirPath() + "/vxsimul").toStdString();
  bool Usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string A = argv[i];
    if ((A == "-j" || A == "--jobs") && i + 1 < argc) {
      O.Jobs = std::atoi(argv[++i]);
      if (O.Jobs < 1) Usage = true;
    } else if (A == "--sshloginfile" && i + 1 < argc) {
      O.HostFile = argv[++i];
    } else if (A == "--simul" && i + 1 < argc) {
      O.SimulProgram = argv[++i];
    } else if (O.JobFile.empty()) {
      O.JobFile = A;
    } else {
      Usage = true;
    }
  }
  if (Usage || O.JobFile.empty()) {
    std::fprintf(
        stderr,
        "usage: vxcserver <netjob.txt> [-j N] [--sshloginfile <hosts>] [--simul <program>]\n");
    return 2;
  }
  // Nobody records what is computed once the project is gone: the server
  // ends at once. Its runs end with it (each dies with the server, and the
  // keeper of GNU parallel's tree ends the tree); the next server removes
  // the scratch folders.
  O.ProjectGone = [] {
    std::fprintf(stderr, "vxcserver: the project closed its connection: the job ends\n");
    std::fflush(stderr);
    std::_Exit(4);
  };
  return RunCalculationServer(O, [](const std::string& Line) {
    std::fprintf(stderr, "vxcserver: %s\n", Line.c_str());
    std::fflush(stderr);
  });
}
