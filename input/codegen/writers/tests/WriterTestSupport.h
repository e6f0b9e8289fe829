// Support of the source-writer tests: a synthesis run with the real driver
// and the source writer on a copy of a model folder, and the checks by the
// real outside compilers: every generated unit on its own (g++
// -fsyntax-only, fpc unit compile) and the whole library with stand-in
// units for the writers that are not part of these tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/SynthesisDriver.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"
#include "modellib/tests/harness/LibHarness.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

// A synthesis state filled by hand in a temporary model folder with the
// Pascal and C source folders: three global symbols, method 0, nonlinear,
// unit name m. Unit(Name) reads a written unit in the current language.
class HandSynthesisTest : public LoggedBatchTest {
 protected:
  fs::path Folder;
  void SetUp() override {
    LoggedBatchTest::SetUp();
    static int Count = 0;
    Folder = fs::temp_directory_path() /
             ("vx_handsynth_" + std::to_string(getpid()) + "_" + std::to_string(++Count));
    fs::remove_all(Folder);
    fs::create_directories(Folder / "Pascal");
    fs::create_directories(Folder / "C");
    FreeSynthesis();
    TSynthesisState& S = SynthesisState;
    S.ModelDir = Folder.string() + "/";
    S.Engine.SetGlobalSymbolCount(3);
    S.SynthesisMethod = 0;
    S.LinearModel = false;
    SourceUnitName = "m";
  }
  void TearDown() override {
    FreeSynthesis();
    SynthesisState.OutputLanguage = 0;
    std::error_code Ec;
    fs::remove_all(Folder, Ec);
    LoggedBatchTest::TearDown();
  }
  std::string Unit(const std::string& Name) const {
    const bool Pascal = SynthesisState.OutputLanguage == 0;
    return ReadAll(Folder / (Pascal ? "Pascal" : "C") / (Name + (Pascal ? ".pas" : ".hpp")));
  }
};

class SourceWriterTest : public LoggedBatchTest {
 protected:
  fs::path Parent;
  std::unique_ptr<TVXSimpleObject> Model;
  std::vector<CoefficientConstant> Constants;  // of the last run
  int32_t WorkLength = 0;

  void SetUp() override {
    LoggedBatchTest::SetUp();
    static int Count = 0;
    Parent = fs::temp_directory_path() /
             ("vx_writers_" + std::to_string(getpid()) + "_" + std::to_string(++Count));
    fs::remove_all(Parent);
    fs::create_directories(Parent);
    InstallModelSourceWriter();
    SetSynthesisInspector([this] {
      Constants = SynthesisState.Engine.FactorTree.ConstantList;
      WorkLength = WorkArrayLength;
    });
  }
  void TearDown() override {
    SetModelSourceWriter(nullptr);
    SetSynthesisInspector(nullptr);
    Model.reset();
    std::error_code Ec;
    fs::remove_all(Parent, Ec);
    LoggedBatchTest::TearDown();
  }
  // Copies examples/<Example> (or writes Text) as the model folder Name.
  void Prepare(const std::string& Name, const std::string& Example, const std::string& Text = {}) {
    const fs::path Folder = Parent / Name;
    fs::create_directories(Folder);
    if (Text.empty())
      fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / Example / "input.dat",
                    Folder / "input.dat", fs::copy_options::overwrite_existing);
    else
      WriteAll(Folder / "input.dat", Text);
    Model = std::make_unique<TVXSimpleObject>(nullptr);
    ASSERT_TRUE(LoadModel(Model.get(), Folder)) << (MessageLog->empty() ? "" : MessageLog->back());
  }
  bool Run(const std::string& Name, int32_t Language, std::vector<std::string>* Protocol = nullptr,
           bool Rewrite = false, int32_t Method = 0) {
    TSyntParam P;
    P.Method = Method;
    P.OutputLanguage = uint8_t(Language);
    P.ModelName = Name;
    P.ModelParentDir = Parent.string();
    P.RewriteControlFile = Rewrite;
    std::vector<std::string> Lines;
    return SynthesizeEquations(P, Model.get(), Protocol != nullptr ? *Protocol : Lines);
  }
  static std::string AllLogged() {
    std::string S;
    for (const std::string& L : *MessageLog) S += L + "\n";
    return S;
  }
  fs::path LanguageFolder(const std::string& Name, int32_t Language) const {
    return Parent / Name / (Language == 0 ? "Pascal" : "C");
  }
};

// g++ -fsyntax-only of one C++ unit header, or fpc of one Pascal unit, with
// the frame and the model's language folder on the search path. Empty when
// the unit compiles, else the compiler's output.
inline std::string CompileUnit(const fs::path& File) {
  const fs::path Folder = File.parent_path();
  TProcessResult R;
  if (File.extension() == ".hpp") {
    R = RunAndCapture("g++",
                      {"-std=c++17", "-fsyntax-only", "-x", "c++", "-I" + FrameFolder().string(),
                       "-I" + Folder.string(), File.string()},
                      Folder, 600000);
  } else {
    const fs::path Units = Folder / ("units_" + File.stem().string());
    fs::create_directories(Units);
    R = RunAndCapture("fpc",
                      {"-Mdelphi", "-O1", "-Cg", "-Fu" + FrameFolder().string(),
                       "-Fu" + Folder.string(), "-FU" + Units.string(), File.string()},
                      Folder, 600000);
  }
  if (R.Ok()) return {};
  return File.filename().string() + ": " + R.Error + "\n" + R.Output;
}

// Stand-in units for the all-in-one, kinematics and equations units: in
// Pascal they declare the exports that those units will define, as empty
// routines; in C++ the project needs nothing of them.
inline void WriteStandInUnits(const fs::path& Folder, const std::string& N, int32_t Language) {
  struct TUnit {
    std::string Name;
    std::vector<std::string> Routines;
  };
  const std::vector<TUnit> Units = {
      {"Al" + N, {"AllCalc"}},
      {"Eq" + N, {"EqCalc"}},
      {"_K" + N,
       {"Ai0Calc", "CoorCalc", "VelCalc", "VelaCalc", "AccaCalc", "AccCalc", "JointPtCalc",
        "DBCalc", "SMatrCalc", "MassMCalc", "RijCalc", "SingleAFrcCalc", "JForceCalc",
        "SingleJointFrc", "ExtFrcCalc", "CalcBiFrc", "CalcContFunc"}}};
  for (const TUnit& U : Units) {
    std::string T;
    if (Language == 0) {
      T = "unit " + U.Name + ";\r\ninterface\r\n";
      for (const auto& R : U.Routines) T += "procedure " + R + "; cdecl;\r\n";
      T += "implementation\r\n";
      for (const auto& R : U.Routines) T += "procedure " + R + "; begin end;\r\n";
      T += "end.\r\n";
      WriteAll(Folder / (U.Name + ".pas"), T);
    } else {
      WriteAll(Folder / (U.Name + ".hpp"), "/* stand-in */\r\n");
    }
  }
}
