// The fixture of the binding tests: temporary model folders with copies of
// the test libraries as VxTask.so, and the record of what the libraries
// report (load, unload, their entries called).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "model/Joints.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/Process.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimServices.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"

struct TLibEvent {
  std::string Name;
  int32_t A = 0;
  int32_t B = 0;
  bool operator==(const TLibEvent&) const = default;
};
inline void PrintTo(const TLibEvent& E, std::ostream* Os) {
  *Os << E.Name << "(" << E.A << ", " << E.B << ")";
}
// The routine through which the test libraries report (exported by the
// test program); the tests use it to put their own marks among the reports.
extern "C" void VxTestEvent(const char* Name, int32_t A, int32_t B);
// What the test libraries reported, in order.
extern std::vector<TLibEvent> LibEvents;
int32_t CountEvents(const std::string& Name);
std::vector<TLibEvent> EventsNamed(const std::string& Name);

class BindingTest : public LoggedBatchTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes Folder/input.dat: a main block with MainKeys, then Lines.
  static void WriteModel(const std::filesystem::path& Folder, const std::string& MainKeys,
                         const std::string& Lines = "");
  // Copies the test library Variant (tl_...) into Folder as VxTask.so.
  static void PutLibrary(const std::filesystem::path& Folder, const std::string& Variant);
  bool LogHas(const std::string& Text) const;

  TTempFolder Temp;
};

// A binding test that evaluates and runs models: the model evaluation is
// installed, and the integration settings are put back and the trees
// cleared afterwards.
class RunBindingTest : public BindingTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  TIntegrationSettings FSaved;
};

// Runs vxinput on the model in Folder with Switches ("/G", "/C", "/L1",
// "/M2", ...), its log in Folder.in.log.
TProcessResult RunModelInput(const std::filesystem::path& Folder,
                             const std::vector<std::string>& Switches);
// Runs the model in Folder by vxsimul in batch, recording to run.xva, its
// log in Folder.sim.log.
TProcessResult RunModelBatch(const std::filesystem::path& Folder);

// Writes Text as Folder/input.dat and has vxinput derive the equations and
// build the library, with g++ for Language "/L1", with fpc for "/L0" (the
// log under Folder.in.log); false, with a test failure naming the log, when
// no VxTask.so came of it.
bool GenerateModelLibrary(const std::filesystem::path& Folder, const std::string& Text,
                          const std::string& Language = "/L1");

// The user unit of the library generated in Folder (Cl<folder name>, C++ or
// Pascal) as a model author edits it: read with plain line ends (the unit is
// written with CR LF), and written back.
std::filesystem::path UserUnitPath(const std::filesystem::path& Folder, bool Pascal);
std::string ReadUserUnit(const std::filesystem::path& Folder, bool Pascal);
bool WriteUserUnit(const std::filesystem::path& Folder, bool Pascal, const std::string& Text);
// Inserts Code after the first Mark behind the last occurrence of Routine;
// false when either is not there.
bool InsertAfter(std::string& Text, const std::string& Routine, const std::string& Mark,
                 const std::string& Code);

// Runs the model in Folder by vxsimul in batch with Settings as the lines of
// its integration block (last.icf) and returns its recording run.xva as it
// stands, empty when none was written; a failed run is a test failure
// naming the log Folder.sim.log.
std::string RunBatchRecording(const std::filesystem::path& Folder, const std::string& Settings);

// The frames of a recording (its marker dropped) cut into Frames equal
// frames of singles; empty when the recording does not divide so.
std::vector<std::vector<float>> RecordingFrames(const std::string& Xva, size_t Frames);

// The columns of a column result file (.sgr) of Count blocks of singles;
// empty when the file does not divide so.
std::vector<std::vector<float>> ResultColumns(const std::filesystem::path& Sgr, size_t Count);

// Coordinate i (Velocity: its rate) at time t of a motion given by samples
// t, q, v, a (n coordinates each) in time order: quintic Hermite between
// the two samples around t.
double HermiteAt(const std::vector<std::vector<double>>& M, size_t n, double t, size_t i,
                 bool Velocity);

// A 2 kg block on two slides (along x, then z, starting 1.962e-4 below the
// floor): the description up to the block of its contact with the floor.
inline std::string SlidingBlockText() {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "  with egravity; gravityz=-1.0; \n"
         "with body1; name=\"carrier\"; \n  m=0; ixx=0; iyy=0; izz=0; \n"
         "with body2; name=\"block\"; \n  m=2; ixx=0.01; iyy=0.01; izz=0.01; \n"
         "with joint1; name=\"run\"; type=transl; bd1=\"Base0\"; bd2=\"carrier\"; \n"
         "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n"
         "with joint2; name=\"lift\"; type=transl; bd1=\"carrier\"; bd2=\"block\"; \n"
         "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n  coord0= -1.962E-4; \n";
}
