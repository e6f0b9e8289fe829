// The fixture of the multi-variant tests: a logged batch test with a
// temporary folder of its own (Root), removed after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "multivariant/MultiVariantProject.h"

class TFolderBatchTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    char Tmpl[] = "/tmp/vx_mv_XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = Tmpl;
  }
  void TearDown() override {
    std::error_code Ec;
    std::filesystem::remove_all(Root, Ec);
    LoggedBatchTest::TearDown();
  }
  // The message log as one text, a line each.
  static std::string Log() {
    std::string S;
    for (const std::string& L : *MessageLog) S += L + "\n";
    return S;
  }
  std::filesystem::path Root;
};

// Writes Script: a stand-in for vxsimul that hangs in "sleep 120" on the
// experiment whose parameter file holds the line Line (after writing its
// process number to Pid through a rename), runs Extra (shell lines) and then
// the real program Simul for every other experiment.
inline void WriteSlowSimul(const std::filesystem::path& Script, const std::filesystem::path& Pid,
                           const std::string& Line, const std::string& Simul,
                           const std::string& Extra = "") {
  std::ofstream(Script) << "#!/bin/sh\n"
                           "for a; do case $a in /P*) par=${a#/P} ;; esac; done\n"
                           "if grep -q '^"
                        << Line << "' \"$1/$par\"; then\n  echo $$ > \"" << Pid.string()
                        << ".tmp\"\n  mv \"" << Pid.string() << ".tmp\" \"" << Pid.string()
                        << "\"\n  exec sleep 120\nfi\n"
                        << Extra << "exec \"" << Simul << "\" \"$@\"\n";
  std::filesystem::permissions(Script, std::filesystem::perms::owner_all);
}

// Writes Script: a stand-in for vxsimul that runs Action (a shell command)
// on the experiment whose parameter file holds a line that begins with Line,
// and the program of this build for every other experiment.
inline void WriteSimulThat(const std::filesystem::path& Script, const std::string& Line,
                           const std::string& Action) {
  std::ofstream(Script) << "#!/bin/sh\n"
                           "for a; do case $a in /P*) par=${a#/P} ;; esac; done\n"
                           "if grep -q '^"
                        << Line << "' \"$1/$par\"; then " << Action
                        << "; fi\n"
                           "exec \""
                        << VX_BUILD_ROOT << "/bin/vxsimul\" \"$@\"\n";
  std::filesystem::permissions(Script, std::filesystem::perms::owner_all);
}

// P started in Folder with the family "rail" of the railway model Model:
// one level over v0 = 5, its condition links matched to P's template. F is
// the family.
inline void StartRailProject(TMultiVariantCalculation& P, const std::filesystem::path& Folder,
                             const std::filesystem::path& Model, TFamily*& F) {
  std::filesystem::create_directories(Folder);
  P.SetProjectFolder(Folder);
  ASSERT_TRUE(P.CopyModelToFamily(Model, "rail", false));
  F = P.AddFamily();
  F->SetFolder("rail");
  F->SyncConditionLinks(P.Template.Conditions);
  TVariableParameter* V = F->AddLevel()->AddParameter();
  V->Name = "v0";
  V->ValueList.ParseValues("[5]");
}
