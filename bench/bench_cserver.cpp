// The calculation server. BM_ServerPool: 32 pendulum experiments of 5 s
// each (the library generated and built by vxinput at set-up) computed by
// separate vxsimul processes at 1 and at 4 parallel runs; on an idle machine
// of 4 cores the second takes well under half the time of the first.
//
// BM_ServerAlone and BM_WindowServerRun: 200 fast experiments (the pendulum
// for 0.2 s) of one family at 6 parallel runs, by the server alone and by
// the project window's distributed run (the run button with "Распределенные
// вычисления" checked, until every experiment is recorded in progress.xml).
// Goal: the window's run within 1.3 times the server alone; the server's
// runs go on while the project records their reports.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchModels.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/NetJob.h"
#include "multivariant/ui/ProjectWindow.h"
#include "platform/Messages.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t Experiments = 32;

// The CPU time of this process (every thread, not its children) in seconds.
double OwnCpuSeconds() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  auto Sec = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
  return Sec(U.ru_utime) + Sec(U.ru_stime);
}
constexpr int32_t FastExperiments = 200;

// The built pendulum in <temp>/vx_bench_cserver/model; empty when vxinput
// failed (Error says why).
const fs::path& PendulumModel(std::string& Error) {
  static fs::path Folder;
  static std::string Failure;
  if (!Folder.empty() || !Failure.empty()) {
    Error = Failure;
    return Folder;
  }
  const fs::path Model = fs::temp_directory_path() / "vx_bench_cserver" / "model";
  fs::remove_all(Model.parent_path());
  fs::create_directories(Model);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                Model / "input.dat");
  Failure = Error = GenerateBenchLibrary(Model, "the pendulum");
  if (Failure.empty()) Folder = Model;
  return Folder;
}

// A job folder Name with the family "pend": the pendulum run for Tout
// seconds and one parameter file per experiment (written by Prepare).
fs::path JobFolder(const std::string& Name, const std::string& Tout, std::string& Error) {
  const fs::path& Model = PendulumModel(Error);
  if (Model.empty()) return {};
  const fs::path Root = Model.parent_path() / Name;
  const fs::path Pend = Root / "pend";
  if (fs::exists(Root / "netjob.txt")) return Root;
  fs::create_directories(Pend);
  for (const char* F : {"input.dat", "VxTask.so"}) fs::copy_file(Model / F, Pend / F);
  std::ofstream(Pend / "pend.icf") << "icf\nwith integr;\ntout = " << Tout
                                   << "; step = 0.01; error = 1e-6; method = bdf;\nwith end;\n";
  TNetJob Job;
  TNetJobModel M;
  M.CmdLine = "vxsimul pend /s /cpend.icf  /fvxoutput.txt /b";
  M.ModelDir = Pend.string() + "/";
  M.InFiles = {"VxTask.so", "input.dat", "pend.icf"};
  M.OutFiles = {"vxoutput.txt"};
  Job.Models = {M};
  std::ofstream(Root / "netjob.txt", std::ios::binary) << NetJobText(Job);
  return Root;
}

// Fresh parameter files 1..Count of the job, no output.
void Prepare(const fs::path& Root, int32_t Count) {
  for (int32_t n = 1; n <= Count; ++n) {
    fs::remove(Root / "pend" / (std::to_string(n) + ".txt"));
    std::ofstream(Root / "pend" / (std::to_string(n) + ".par"), std::ios::binary)
        << "par\r\nl = " << 0.25 + 0.01 * n << "\r\n";
  }
}

void RunServer(benchmark::State& State, const fs::path& Root, int32_t Count, int32_t Jobs) {
  TServerOptions O;
  O.JobFile = Root / "netjob.txt";
  O.SimulProgram = VX_VXSIMUL_BIN;
  O.Jobs = Jobs;
  for (auto _ : State) {
    State.PauseTiming();
    Prepare(Root, Count);
    State.ResumeTiming();
    if (RunCalculationServer(O, [](const std::string&) {}) != 0) {
      State.SkipWithError("an experiment failed");
      break;
    }
  }
  State.counters["experiments"] = Count;
}

void BM_ServerPool(benchmark::State& State) {
  LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  std::string Error;
  const fs::path Root = JobFolder("pool", "5", Error);
  if (Root.empty()) {
    State.SkipWithError(Error.c_str());
    return;
  }
  RunServer(State, Root, Experiments, int32_t(State.range(0)));
}
BENCHMARK(BM_ServerPool)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ServerAlone(benchmark::State& State) {
  LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  std::string Error;
  const fs::path Root = JobFolder("fast", "0.2", Error);
  if (Root.empty()) {
    State.SkipWithError(Error.c_str());
    return;
  }
  RunServer(State, Root, FastExperiments, 6);
}
BENCHMARK(BM_ServerAlone)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The project of the window's run in Folder: the family "pend" whose rod
// length takes FastExperiments values, the pendulum run for 0.2 s.
bool MakeProject(const fs::path& Folder, std::string& Error) {
  const fs::path& Model = PendulumModel(Error);
  if (Model.empty()) return false;
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  TMultiVariantCalculation P;
  P.SetProjectFolder(Folder);
  if (!P.CopyModelToFamily(Model, "pend", false)) {
    Error = "the family cannot be made";
    return false;
  }
  TFamily* F = P.AddFamily();
  F->SetFolder("pend");
  std::ofstream(F->FamilyFile(".icf"))
      << "icf\nwith integr;\ntout = 0.2; step = 0.01; error = 1e-6; method = bdf;\nwith end;\n";
  TVariableParameter* L = F->AddLevel()->AddParameter();
  L->Name = "l";
  L->Kind = 1;
  L->Loop.PointCount = FastExperiments;
  L->Loop.First = 0.25;
  L->Loop.Last = 2.25;
  L->Loop.Generate(false);
  if (!P.SaveProject()) {
    Error = "the project cannot be saved";
    return false;
  }
  return true;
}

void BM_WindowServerRun(benchmark::State& State) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int Argc = 1;
  static char Name[] = "bench_cserver";
  static char* Argv[] = {Name, nullptr};
  if (!QApplication::instance()) new QApplication(Argc, Argv);
  LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  SetSilentMessageBoxes(true);
  std::string Error;
  const fs::path Folder = fs::temp_directory_path() / "vx_bench_cserver" / "project";
  double Prepare = 0, Tail = 0, Cpu = 0;
  for (auto _ : State) {
    State.PauseTiming();
    if (!MakeProject(Folder, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    auto P = std::make_unique<TMultiVariantCalculation>();
    if (!P->OpenProject(Folder)) {
      State.SkipWithError("the project does not open");
      return;
    }
    P->SimulProgram = VX_VXSIMUL_BIN;
    P->ServerProgram = VX_VXCSERVER_BIN;
    P->ServerJobs = 6;
    auto* W = new TFormMVC(nullptr);
    W->SetProject(P.release(), true);
    W->show();
    W->PageControl->setCurrentIndex(3);
    W->cbClusterCalculation->setEnabled(true);
    W->cbClusterCalculation->setChecked(true);
    QApplication::processEvents();
    State.ResumeTiming();
    QElapsedTimer T;
    T.start();
    const double CpuStart = OwnCpuSeconds();
    W->btnRunClick();
    // The preparation (the parameter files, the job, the server's start),
    // and what is left after the server has ended.
    Prepare += double(T.elapsed()) / 1000;
    // The event loop waits for events as the program's does (a loop of
    // processEvents would spin and take a core from the server's runs).
    qint64 ServerEnd = -1;
    QEventLoop Loop;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      if (ServerEnd < 0 && W->Project->ServerProcessId() == 0) ServerEnd = T.elapsed();
      if (!W->Project->Running || T.elapsed() > 600000) Loop.quit();
    });
    Poll.start(20);
    if (W->Project->Running) Loop.exec();
    Poll.stop();
    if (ServerEnd >= 0) Tail += double(T.elapsed() - ServerEnd) / 1000;
    Cpu += OwnCpuSeconds() - CpuStart;
    State.PauseTiming();
    const int32_t Done = W->Project->DoneExperimentCount();
    delete W;
    State.ResumeTiming();
    if (Done != FastExperiments) {
      State.SkipWithError(("computed " + std::to_string(Done) + " experiments").c_str());
      break;
    }
  }
  State.counters["experiments"] = FastExperiments;
  State.counters["prepare_s"] = benchmark::Counter(Prepare, benchmark::Counter::kAvgIterations);
  State.counters["after_server_s"] = benchmark::Counter(Tail, benchmark::Counter::kAvgIterations);
  // The window's own CPU time per experiment (the server's and the runs'
  // processes are not counted).
  State.counters["window_cpu_ms_per_exp"] =
      benchmark::Counter(Cpu * 1000 / FastExperiments, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowServerRun)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
