// The fixture of the shell's tests: the binding's run fixture, with the
// shell's hooks, flags and log file put back after each test.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "elementbase/MessageLog.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/BatchRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"

class ShellTest : public RunBindingTest {
 protected:
  void TearDown() override {
    SessionConfigHooks = TSessionConfigHooks{};
    BatchHooks = TBatchHooks{};
    SessionHooks = TSessionHooks{};
    BatchFlag = false;
    LastParFile.clear();
    RailContactJacobian = false;
    OutputFileName.clear();
    RunBindingTest::TearDown();
  }
  // A copy of the example pendulum (built-in bodies) named Name.
  std::filesystem::path Pendulum(const std::string& Name = "pend") {
    const std::filesystem::path F = Temp.Path / Name;
    std::filesystem::create_directories(F);
    std::filesystem::copy_file(
        std::filesystem::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
        F / "input.dat", std::filesystem::copy_options::overwrite_existing);
    return F;
  }
  static std::string Slurp(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::string JoinedLog() {
    std::string s;
    for (const auto& l : *MessageLog) s += l + "\n";
    return s;
  }
};
