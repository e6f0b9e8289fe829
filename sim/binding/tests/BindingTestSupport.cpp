/*
 * Collects what loaded test libraries report and drives the model programs for the binding tests.
 * A library calls VxTestEvent, which appends to LibEvents, and tests read that record through the
 * counting and filtering helpers. The fixtures empty it before each test, so a test sees only its
 * own reports. The last two functions instead run vxinput and vxsimul as separate processes, whose
 * reports don't reach this record.
 */
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SubsystemTrees.h"

#include <algorithm>
#include <fstream>

#include "platform/Process.h"
#include "platform/tests/support/FileText.h"

std::vector<TLibEvent> LibEvents;

// C linkage and default visibility keep the plain name exported, so a library loaded at run time
// can bind to it.
extern "C" __attribute__((visibility("default"))) void VxTestEvent(const char* Name, int32_t A,
                                                                   int32_t B) {
  // The name is copied into a string, so the entry stays readable after the reporting library is
  // unloaded.
  LibEvents.push_back({Name, A, B});
}

int32_t CountEvents(const std::string& Name) {
  return int32_t(std::count_if(LibEvents.begin(), LibEvents.end(),
                               [&](const TLibEvent& E) { return E.Name == Name; }));
}

std::vector<TLibEvent> EventsNamed(const std::string& Name) {
  std::vector<TLibEvent> R;
  for (const TLibEvent& E : LibEvents)
    if (E.Name == Name) R.push_back(E);
  return R;
}

void BindingTest::SetUp() {
  LoggedBatchTest::SetUp();
  InstallJointServices();
  InstallSimulationServices();
  LibEvents.clear();
  ClearRunCode();
}

// The model closes while the hooks are still installed; what it reports on closing stays in
// LibEvents until the next SetUp.
void BindingTest::TearDown() {
  MainObject.CloseModel();
  SimHooks = TSimHooks{};
  ClearRunCode();
  LoggedBatchTest::TearDown();
}

void BindingTest::WriteModel(const std::filesystem::path& Folder, const std::string& MainKeys,
                             const std::string& Lines) {
  // Lines needs its own final newline, because the closing "with end;" follows it directly.
  WriteWholeFile(Folder / "input.dat",
                 "with main; version=30; " + MainKeys + "\n" + Lines + "with end;\n");
}

void BindingTest::PutLibrary(const std::filesystem::path& Folder, const std::string& Variant) {
  std::filesystem::create_directories(Folder);
  std::filesystem::copy_file(std::filesystem::path(VX_BINDING_TESTLIB_DIR) / (Variant + ".so"),
                             Folder / "VxTask.so",
                             std::filesystem::copy_options::overwrite_existing);
}

// Text must lie within one message; a phrase split over two is not found.
bool BindingTest::LogHas(const std::string& Text) const {
  for (const std::string& L : *MessageLog)
    if (L.find(Text) != std::string::npos) return true;
  return false;
}

void RunBindingTest::SetUp() {
  BindingTest::SetUp();
  InstallModelEvaluation();
  FSaved = IntegrationSettings;
}

void RunBindingTest::TearDown() {
  IntegrationSettings = FSaved;
  BindingTest::TearDown();
  // Cleared last, once the base has closed the model.
  TreeList.clear();
}

bool GenerateModelLibrary(const std::filesystem::path& Folder, const std::string& Text,
                          const std::string& Language) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder);
  std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
  // Appended to the folder's path, so folder /tmp/a logs to /tmp/a.in.log beside it.
  const fs::path Log = Folder.string() + ".in.log";
  const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
                                      {Folder.string(), "/G", "/C", Language, "/F" + Log.string()},
                                      {}, Folder.string() + ".in.out", 300000);
  const bool Built = R.Ok() && fs::exists(Folder / "VxTask.so");
  if (!Built) ADD_FAILURE() << "no library for " << Folder << ": " << ReadAll(Log);
  return Built;
}

std::string RunBatchRecording(const std::filesystem::path& Folder, const std::string& Settings) {
  namespace fs = std::filesystem;
  std::ofstream(Folder / "last.icf") << "icf\nwith integr;\n" << Settings << "with end;\n";
  std::error_code Ec;
  // Removes an earlier recording so that a failed run can't return it; the error code keeps a
  // missing file from throwing.
  fs::remove(Folder / "run.xva", Ec);
  const fs::path Log = Folder.string() + ".sim.log";
  const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                                      {Folder.string(), "/B", "/Xrun", "/F" + Log.string()}, {},
                                      Folder.string() + ".sim.out", 300000);
  EXPECT_TRUE(R.Ok()) << "run of " << Folder << ": " << ReadAll(Log);
  return fs::exists(Folder / "run.xva") ? ReadAll(Folder / "run.xva") : std::string();
}
