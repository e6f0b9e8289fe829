// The steps of a run take no memory from the heap: a planar chain of two
// rods, its library built by vxinput, runs once to size its work arrays;
// then two runs that differ by more than 100 steps (and have the same
// output points) must ask the heap equally often, for BDF and ABM and for
// the library of each synthesis method.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <unistd.h>

#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "platform/Process.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace {
std::atomic<int64_t> Allocations{0};

void* Allocate(std::size_t Size) {
  ++Allocations;
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t Size, std::align_val_t Align) {
  ++Allocations;
  const std::size_t A = static_cast<std::size_t>(Align);
  if (void* P = std::aligned_alloc(A, (Size + A - 1) / A * A)) return P;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t Size, std::align_val_t A) { return AllocateAligned(Size, A); }
void* operator new[](std::size_t Size, std::align_val_t A) { return AllocateAligned(Size, A); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }

namespace fs = std::filesystem;

namespace {

const char* const TwoRods =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
    "  with egravity; gravityy=-1; \n$ Bodies\n"
    "with body1; name=\"rod1\"; \n  m=1; ixx=0.0833; iyy=0.001; izz=0.0833; \n"
    "with body2; name=\"rod2\"; \n  m=1; ixx=0.0833; iyy=0.001; izz=0.0833; \n"
    "\n$ Joints\n"
    "with joint1; name=\"hinge1\"; type=rotat; bd1=\"Base0\"; bd2=\"rod1\"; \n"
    "  with jnt1dof; \n  ro2y=0.5; \n  e1z= 1.; e2z= 1.; \n  coord0= 1.7E1; \n"
    "with joint2; name=\"hinge2\"; type=rotat; bd1=\"rod1\"; bd2=\"rod2\"; \n"
    "  with jnt1dof; \n  ro1y=-0.5; ro2y=0.5; \n  e1z= 1.; e2z= 1.; \n"
    "with end;\n";

struct TCount {
  int64_t Allocations = 0, Steps = 0;
};

// One run of EndTime with output points OutputStep apart (one at the end
// when 0), counted.
TCount CountedRun(double EndTime, double OutputStep = 0) {
  IntegrationSettings.EndTime = EndTime;
  IntegrationSettings.OutputStep = OutputStep > 0 ? OutputStep : EndTime;
  TSimRun R;
  BuildSimRun(R);
  const int64_t Before = Allocations;
  EXPECT_EQ(RunIntegration(R.Model, RunModeFull), 0);
  return {Allocations - Before, RunState.AcceptedSteps};
}

// The chain's library of one synthesis method, built by vxinput into a
// folder under Parent and opened.
void OpenTwoRods(const fs::path& Parent, int Method) {
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
  BatchMode = 1;
  RunRecording.On = false;
  const fs::path Folder = Parent / ("rods" + std::to_string(Method));
  fs::create_directories(Folder);
  std::ofstream(Folder / "input.dat", std::ios::binary) << TwoRods;
  const TProcessResult P = RunAndCapture(
      (fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
      {Folder.string(), "/G", "/C", "/L1", "/M" + std::to_string(Method)}, {}, 600000);
  ASSERT_TRUE(P.Ok()) << P.Output;
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  ASSERT_EQ(SimSubsystems[1]->NCoords, 2);
}

fs::path TestFolder() {
  return fs::temp_directory_path() / ("vx_alloc_test_" + std::to_string(::getpid()));
}

TEST(StepAllocations, StepsOfTheTwoRodChainTakeNoHeap) {
  const fs::path Parent = TestFolder();
  for (int Method : {0, 1, 2}) {
    OpenTwoRods(Parent, Method);
    if (HasFatalFailure()) return;
    for (int32_t Integrator : {MethodBDF, MethodABM}) {
      SCOPED_TRACE(testing::Message() << "method " << Method << ", integrator " << Integrator);
      IntegrationSettings.Method = Integrator;
      IntegrationSettings.Tolerance = 1e-6;
      CountedRun(1.0);  // sizes the work arrays
      const TCount Short = CountedRun(1.0), Long = CountedRun(4.0);
      EXPECT_GE(Long.Steps - Short.Steps, 100);
      EXPECT_EQ(Long.Allocations, Short.Allocations)
          << Short.Steps << " and " << Long.Steps << " steps";
    }
    MainObject.CloseModel();
  }
  fs::remove_all(Parent);
}

// The output points of a run watched as a window watches it: an observer
// whose call carries more than a pointer or two. Twice the output points,
// the same count of heap requests.
TEST(StepAllocations, OutputPointsToObserversTakeNoHeap) {
  const fs::path Parent = TestFolder();
  OpenTwoRods(Parent, 0);
  if (HasFatalFailure()) return;
  const std::string Payload(64, 'x');
  int64_t Points = 0;
  TRunObserver Watch;
  Watch.Start = [Payload](int32_t, bool) { return !Payload.empty(); };
  Watch.Output = [&Points, Payload](double) { Points += Payload.size() == 64 ? 1 : 0; };
  const int32_t Id = AddRunObserver(Watch);
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.Tolerance = 1e-6;
  CountedRun(1.0, 0.01);  // sizes the work arrays
  Points = 0;
  const TCount Short = CountedRun(1.0, 0.01);
  const int64_t ShortPoints = Points;
  const TCount Long = CountedRun(2.0, 0.01);
  const int64_t LongPoints = Points - ShortPoints;
  EXPECT_GE(LongPoints - ShortPoints, 90);
  EXPECT_EQ(Long.Allocations, Short.Allocations)
      << ShortPoints << " and " << LongPoints << " output points";
  RemoveRunObserver(Id);
  MainObject.CloseModel();
  fs::remove_all(Parent);
}

}  // namespace
