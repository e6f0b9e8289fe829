// Opening a model in VxInput: the model window of a generated model of 50
// bodies, 50 joints and 100 forces, shown with its element tree and its
// bodies page (offscreen). Target: at most 0.5 s (Release). BM_ReadModel is
// reading the same input.dat alone, for comparison.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

// A chain of Bodies pendulums, each hung on a hinge from the one before,
// with two bipolar springs per body.
fs::path MakeModel(int Bodies) {
  const fs::path Dir = fs::temp_directory_path() / ("vx-bench-window-" + std::to_string(getpid()));
  const fs::path Folder = Dir / "chain";
  fs::create_directories(Folder);
  std::ofstream O(Folder / "input.dat");
  O << "with main; version=30 ;\n  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; "
       "scene=0; \nwith const;\n  cnst=(k, 1000, \"stiffness\");\n";
  for (int I = 1; I <= Bodies; ++I)
    O << "with body" << I << "; name=\"b" << I << "\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n";
  for (int I = 1; I <= Bodies; ++I) {
    O << "with joint" << I << "; name=\"j" << I << "\"; type=rotat; bd1=\"";
    if (I == 1)
      O << "Base0";
    else
      O << 'b' << I - 1;
    O << "\"; bd2=\"b" << I << "\"; \n  with jnt1dof; \n  ro1z=-1; \n  e1y= 1.; e2y= 1.; \n";
  }
  for (int I = 1; I <= 2 * Bodies; ++I) {
    const int B = (I - 1) / 2 + 1;
    O << "with bfrc; name=\"f" << I << "\"; type=linear; bd1=\"Base0\"; bd2=\"b" << B
      << "\"; \n  ro1z=0.5; ro2z=0.1; argument=x; \n  k=k; x0=0; \n";
  }
  O << "with end;\n";
  return Folder;
}

QApplication* App() {
  static int Argc = 1;
  static char Name[] = "bench_model_window";
  static char* Argv[] = {Name, nullptr};
  static QApplication* A = new QApplication(Argc, Argv);
  return A;
}

void BM_OpenModelWindow(benchmark::State& State) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App();
  InstallModelServices();
  SetSilentMessageBoxes(true);
  const fs::path F = MakeModel(50);
  TdmInputForm Data;
  TMainForm Main({});
  for (auto _ : State) {
    if (!Main.OpenModel(F.string(), "input.dat")) State.SkipWithError("the model did not open");
    TVXWizardForm* W = Main.WindowOf(Main.GetCurrentModel());
    W->ShowKindPage(3);
    QApplication::processEvents();
    benchmark::DoNotOptimize(W->Tree->topLevelItemCount());
    State.PauseTiming();
    Main.CloseModel(Main.GetCurrentModel(), true);
    QApplication::processEvents();
    State.ResumeTiming();
  }
  fs::remove_all(F.parent_path());
}
BENCHMARK(BM_OpenModelWindow)->Unit(benchmark::kMillisecond);

void BM_ReadModel(benchmark::State& State) {
  InstallModelServices();
  SetSilentMessageBoxes(true);
  const fs::path F = MakeModel(50);
  for (auto _ : State) {
    TVXSimpleObject M(nullptr);
    if (!M.Load(F) || M.Bodies.Count() != 50 || M.Joints.Count() != 50 || M.BFrcs.Count() != 100)
      State.SkipWithError("the model did not read whole");
    benchmark::DoNotOptimize(M.Bodies.Count());
  }
  fs::remove_all(F.parent_path());
}
BENCHMARK(BM_ReadModel)->Unit(benchmark::kMillisecond);

}  // namespace
