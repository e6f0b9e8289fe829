// A model library must fit the model it is opened for: the library tells
// its model (VXModelInfo) and is refused, before anything else of it is
// called, when its answers differ from the description; a library file
// that is cut short, empty or no library at all is refused as a failed
// load. Every folder state a user can leave behind ends a batch run with
// code 1 and the reason on standard error, never with a crash.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "model/EquationFingerprint.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"
#include "platform/DynLib.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Two slides, two bodies, one identifier: the model of the test libraries.
const std::string SlidesModel =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear; generation=composite; autogravity=true;\n"
    "with const;\n  cnst=(a, 7);\n"
    "with body1; name=\"carrier\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n"
    "with body2; name=\"block\"; \n  m=2; ixx=0.01; iyy=0.01; izz=0.01; \n"
    "with joint1; name=\"run\"; type=transl; bd1=\"Base0\"; bd2=\"carrier\"; \n"
    "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n"
    "with joint2; name=\"lift\"; type=transl; bd1=\"carrier\"; bd2=\"block\"; \n"
    "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n"
    "with end;\n";

using LibraryFitTest = BindingTest;

// The simulator asks a library about its model before it calls anything
// else: a library that does not fit is released having answered only
// that, with the library and the first difference in the message. A library
// built before it could answer is refused only when the mass-matrix profile
// written with it does not fit the coordinates of the description.
TEST_F(LibraryFitTest, ALibraryIsAskedAboutItsModelBeforeAnythingElse) {
  auto Refusal = [](const std::string& Item, const std::string& InLibrary,
                    const std::string& InModel) {
    return [=](const fs::path& Lib) {
      return FormatText(LoadString(90090), {Lib.string(), Item, InLibrary, InModel});
    };
  };
  const std::string Full = "2\n2\n1\n1\n", Diagonal = "1\n2\n1\n2\n", OneCoordinate = "1\n1\n";
  // The fingerprint of the description: the one tl_info_fits answers
  // (through the environment).
  std::string Fingerprint;
  {
    TTempFolder T;
    WriteWholeFile(T.Path / "input.dat", SlidesModel);
    TVXSimpleObject Model(nullptr);
    ASSERT_TRUE(LoadModel(&Model, T.Path));
    char Hex[32];
    std::snprintf(Hex, sizeof Hex, "%016llx",
                  static_cast<unsigned long long>(EquationFingerprint(&Model)));
    Fingerprint = Hex;
  }
  auto Changed = [](const std::string& Reason) {
    return [=](const fs::path& Lib) {
      return FormatText(LoadString(91461), {"m", Lib.string(), Reason});
    };
  };
  struct TCase {
    const char* Variant;
    std::string MassIndx;  // "" none
    bool Opens;
    std::function<std::string(const fs::path&)> Shown;
    std::string Fingerprint = "";  // the fingerprint the library answers
    // Opens without its library, for viewing; every run is refused.
    bool Viewed = false;
  };
  const TCase Cases[] = {
      {"tl_info_fits", "", true, {}, Fingerprint},
      {"tl_info_fits", Full, true, {}, Fingerprint},
      // Built from another description, or before libraries held its
      // fingerprint.
      {"tl_info_fits", Full, true,
       Changed(FormatText(LoadString(91463), {"00000000000004d2", Fingerprint})), "4d2", true},
      {"tl_info_fits", Full, true, Changed(LoadString(91464)), "", true},
      {"tl_info_coords3", Full, false, Refusal(LoadString(90091), "3", "2"), ""},
      {"tl_info_ids2", Full, false, Refusal(LoadString(90094), "2", "1"), ""},
      // The library writes column 1 down to row 2, the folder keeps row 2
      // from column 2 only.
      {"tl_info_fits", Diagonal, false,
       Refusal(FormatText(LoadString(90098), {"1"}), "1..2", "1..1"), ""},
      // Built before the question: its profile file is all there is to check.
      {"tl_v30", "", true, {}, ""},
      {"tl_v30", Full, true, {}, ""},
      {"tl_v30", OneCoordinate, false,
       [](const fs::path& Lib) {
         return FormatText(LoadString(90099),
                           {Lib.string(), (Lib.parent_path() / "MassIndx.txt").string(), "2"});
       },
       ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Variant) + " with " + C.MassIndx);
    TTempFolder T;
    const fs::path Folder = T.Path / "m";
    fs::create_directories(Folder);
    WriteWholeFile(Folder / "input.dat", SlidesModel);
    if (!C.MassIndx.empty()) WriteWholeFile(Folder / "MassIndx.txt", C.MassIndx);
    PutLibrary(Folder, C.Variant);
    LibEvents.clear();
    MessageLog->clear();
    if (C.Fingerprint.empty())
      unsetenv("TL_FINGERPRINT");
    else
      setenv("TL_FINGERPRINT", C.Fingerprint.c_str(), 1);
    EXPECT_EQ(MainObject.OpenModelFolder(Folder), C.Opens);
    unsetenv("TL_FINGERPRINT");
    const bool Asks = std::string(C.Variant) != "tl_v30";
    EXPECT_EQ(CountEvents("VXModelInfo") > 0, Asks);
    if (C.Viewed) {
      // Loaded, asked about its model and released; the run is refused.
      EXPECT_TRUE(SimSubsystems[1]->NoLibrary);
      EXPECT_EQ(CountEvents("load"), 1);
      EXPECT_EQ(CountEvents("unload"), 1);
      EXPECT_EQ(CountEvents("InPzMem"), 0);
      EXPECT_EQ(RunOpenModel(0), RunCodeNeedsLibrary);
      EXPECT_TRUE(LogHas(C.Shown(Folder / "VxTask.so"))) << C.Shown(Folder / "VxTask.so");
      MainObject.CloseModel();
      continue;
    }
    if (C.Opens) {
      EXPECT_EQ(CountEvents("InPzMem"), 1);
      EXPECT_EQ(CountEvents("DllInitData"), 1);
      MainObject.CloseModel();
      continue;
    }
    EXPECT_TRUE(LogHas(C.Shown(Folder / "VxTask.so"))) << C.Shown(Folder / "VxTask.so");
    EXPECT_FALSE(MainObject.IsOpen());
    EXPECT_TRUE(SimSubsystems.empty());
    // Loaded and released, asked about its model and nothing else.
    EXPECT_EQ(CountEvents("load"), 1);
    EXPECT_EQ(CountEvents("unload"), 1);
    for (const TLibEvent& E : LibEvents)
      EXPECT_TRUE(E.Name == "load" || E.Name == "unload" || E.Name == "VXModelInfo") << E.Name;
  }
}

// Libraries that vxinput generated and g++ or fpc built, in a pendulum's
// folder and elsewhere. Built once per test program.
const fs::path& BuiltModel(const std::string& Example, const std::string& Language) {
  static TTempFolder Root;
  static std::map<std::string, fs::path> Built;
  if (Language == "/L1") return GeneratedExample(Example);
  fs::path& Folder = Built[Example + Language];
  if (Folder.empty()) {
    Folder = Root.Path / (Example + "_pas");
    GenerateModelLibrary(
        Folder, ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / Example / "input.dat"), Language);
  }
  return Folder;
}

// What a generated library answers about its model, in both languages,
// against the description of the double pendulum: two hinges, two bodies,
// four identifiers, a mass matrix whose two coordinates are coupled, and
// the fingerprint of the description it was built from.
TEST(GeneratedLibraryInfo, ALibraryTellsTheModelItWasGeneratedFor) {
  TTempFolder T;
  const std::string Text =
      ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "double_pendulum" / "input.dat");
  for (const auto& [Language, Method] : {std::pair{"/L1", 2}, {"/L0", 0}}) {
    SCOPED_TRACE(Language);
    const fs::path Folder = T.Path / (std::string("dp") + (Language + 1));
    fs::create_directories(Folder);
    std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
    const TProcessResult R =
        RunModelInput(Folder, {"/G", "/C", Language, "/M" + std::to_string(Method)});
    ASSERT_TRUE(R.Ok()) << ReadAll(Folder.string() + ".in.log");
    TDynLib Lib(Folder / "VxTask.so");
    ASSERT_TRUE(Lib.Loaded()) << Lib.LastError();
    auto Info = Lib.ProcAs<TVXModelInfoProc>("VXModelInfo");
    ASSERT_NE(Info, nullptr);
    const std::map<int32_t, int32_t> Want = {{miCoordinates, 2}, {miBodies, 2},      {miJoints, 2},
                                             {miIdentifiers, 4}, {miMethod, Method}, {miLinear, 0},
                                             {miModelType, 0}};
    for (const auto& [What, Value] : Want) EXPECT_EQ(Info(What, 0), Value) << What;
    for (int32_t i = 1; i <= 2; ++i) {
      EXPECT_EQ(Info(miMassUpper, i), 2) << i;
      EXPECT_EQ(Info(miMassLower, i), 1) << i;
    }
    // The fingerprint of the description as the build left it (the
    // equations marked valid, the language written), in four pieces.
    TVXSimpleObject Model(nullptr);
    ASSERT_TRUE(LoadModel(&Model, Folder));
    const uint64_t Fingerprint = EquationFingerprint(&Model);
    for (int32_t k = 1; k <= 4; ++k)
      EXPECT_EQ(Info(miFingerprint, k), FingerprintPiece(Fingerprint, k)) << k;
    EXPECT_EQ(Info(miFingerprint, 0), -1);
    EXPECT_EQ(Info(miFingerprint, 5), -1);
    EXPECT_EQ(Info(miMassUpper, 3), -1);
    EXPECT_EQ(Info(miMassLower, 0), -1);
    EXPECT_EQ(Info(0, 0), -1);
    EXPECT_EQ(Info(99, 0), -1);
  }
}

// Runs vxsimul on Folder in batch with a recording; its standard error
// alone comes back in Err.
TProcessResult RunBatch(const fs::path& Folder, std::string& Err) {
  const fs::path ErrFile = Folder.string() + ".err";
  const TProcessResult R = RunAndWait(
      "/bin/sh",
      {"-c", "f=$1; shift; exec \"$@\" 2>\"$f\" >/dev/null", "sh", ErrFile.string(),
       (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(), Folder.string(), "/B", "/Xr"},
      {}, {}, 300000);
  Err = ReadAll(ErrFile);
  return R;
}

std::vector<std::string> HiddenEntries(const fs::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(Folder))
    if (E.path().filename().string().front() == '.') Names.push_back(E.path().filename().string());
  return Names;
}

// Every state of a model folder's library that a user can leave behind,
// through the real command line: a library of another model (built by g++
// or fpc), of an earlier description of the same model, cut short at
// several points, empty, or no library at all. Each run ends with code 1,
// the library named on standard error with the reason, and nothing hidden
// left in the folder.
TEST(LibraryFitEndToEnd, EveryFolderStateOfTheLibraryEndsTheRunWithItsReason) {
  TTempFolder T;
  const fs::path Lib = fs::path("VxTask.so");
  auto Fit = [](const std::string& Item, const std::string& InLibrary, const std::string& InModel) {
    return [=](const fs::path& L) {
      return std::vector<std::string>{
          FormatText(ShippedText(90090), {L.string(), Item, InLibrary, InModel})};
    };
  };
  auto NoLoad = [](const std::string& Reason) {
    return [=](const fs::path& L) {
      const std::string T = ShippedText(90062);
      return std::vector<std::string>{T.substr(0, T.find("%s")) + L.string() + ": ", Reason};
    };
  };
  const std::string CutShort = LongestTextPiece(ShippedText(90089));
  const std::string GoodSize = std::to_string(fs::file_size(GeneratedExample("pendulum") / Lib));
  std::string AddedBody =
      "with body2; name=\"tip\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n"
      "with joint2; name=\"slide\"; type=transl; bd1=\"bob\"; bd2=\"tip\"; \n"
      "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n";
  struct TCase {
    std::string Name;
    std::string Target;                                  // example the folder is a copy of
    std::function<void(const fs::path& Folder)> Damage;  // what the user did to it
    std::function<std::vector<std::string>(const fs::path& Lib)> Shown;
  };
  auto LibraryOf = [&](const std::string& Example, const std::string& Language) {
    return [=](const fs::path& F) {
      fs::copy_file(BuiltModel(Example, Language) / Lib, F / Lib,
                    fs::copy_options::overwrite_existing);
    };
  };
  auto Cut = [&](std::function<size_t(size_t)> At) {
    return [=](const fs::path& F) {
      std::string Bytes = ReadAll(F / Lib);
      WriteWholeFile(F / Lib, Bytes.substr(0, At(Bytes.size())));
    };
  };
  auto EditDescription = [](std::function<void(std::string&)> Edit) {
    return [=](const fs::path& F) {
      std::string Text = ReadAll(F / "input.dat");
      Edit(Text);
      WriteWholeFile(F / "input.dat", Text);
    };
  };
  auto InsertBefore = [](const std::string& Mark, const std::string& Lines) {
    return [=](std::string& Text) { Text.insert(Text.rfind(Mark), Lines); };
  };
  auto Replace = [](const std::string& Old, const std::string& New) {
    return [=](std::string& Text) {
      const size_t At = Text.find(Old);
      if (At == std::string::npos) throw std::runtime_error(Old + " is not in the description");
      Text.replace(At, Old.size(), New);
    };
  };
  std::mt19937 Rng(3);
  std::string Noise(20000, '\0');
  for (char& c : Noise) c = char(Rng());
  const std::vector<TCase> Cases = {
      {"double pendulum by g++", "pendulum", LibraryOf("double_pendulum", "/L1"),
       Fit(ShippedText(90091), "2", "1")},
      {"double pendulum by fpc", "pendulum", LibraryOf("double_pendulum", "/L0"),
       Fit(ShippedText(90091), "2", "1")},
      {"chain of eight", "pendulum", LibraryOf("chain8", "/L1"), Fit(ShippedText(90091), "8", "1")},
      {"four-bar linkage", "pendulum", LibraryOf("fourbar", "/L1"),
       Fit(ShippedText(90091), "3", "1")},
      {"pendulum in the double pendulum", "double_pendulum", LibraryOf("pendulum", "/L1"),
       Fit(ShippedText(90091), "1", "2")},
      {"a body and a joint added", "pendulum",
       EditDescription(InsertBefore("with end;", AddedBody)), Fit(ShippedText(90091), "1", "2")},
      {"an identifier added", "pendulum",
       EditDescription(InsertBefore("\n  with egravity", "\n  cnst=(k, 3);")),
       Fit(ShippedText(90094), "2", "3")},
      {"the synthesis method changed", "pendulum",
       EditDescription(Replace("generation = direct;", "generation = articulated;")),
       Fit(ShippedText(90095), "0", "1")},
      {"the mass-matrix profile of another build", "double_pendulum",
       [](const fs::path& F) { WriteWholeFile(F / "MassIndx.txt", "1\n2\n1\n2\n"); },
       Fit(FormatText(ShippedText(90098), {"1"}), "1..2", "1..1")},
      {"cut after its ELF header", "pendulum", Cut([](size_t) { return 100; }), NoLoad(CutShort)},
      {"cut in half", "pendulum", Cut([](size_t n) { return n / 2; }), NoLoad(CutShort)},
      {"one byte short", "pendulum", Cut([](size_t n) { return n - 1; }),
       [&](const fs::path& L) {
         const std::string Size = std::to_string(std::stoul(GoodSize) - 1);
         return std::vector<std::string>{FormatText(
             ShippedText(90062), {L.string(), FormatText(ShippedText(90089), {GoodSize, Size})})};
       }},
      {"cut within its ELF header", "pendulum", Cut([](size_t) { return 40; }),
       NoLoad("file too short")},
      {"empty", "pendulum", Cut([](size_t) { return 0; }), NoLoad("file too short")},
      {"a text file", "pendulum",
       [&](const fs::path& F) {
         WriteWholeFile(F / Lib,
                        "This is the model library of the pendulum.\n"
                        "It computes the swing of the bob on its rod.\n");
       },
       NoLoad("invalid ELF header")},
      {"random bytes", "pendulum", [&](const fs::path& F) { WriteWholeFile(F / Lib, Noise); },
       NoLoad("invalid ELF header")},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = T.Path / ("case" + std::to_string(&C - Cases.data()));
    fs::copy(GeneratedExample(C.Target), Folder, fs::copy_options::recursive);
    const std::vector<std::string> HiddenBefore = HiddenEntries(Folder);
    C.Damage(Folder);
    std::string Err;
    const TProcessResult R = RunBatch(Folder, Err);
    ASSERT_TRUE(R.Started) << R.Error;
    EXPECT_FALSE(R.Crashed) << R.Error;
    EXPECT_FALSE(R.TimedOut);
    EXPECT_EQ(R.ExitCode, 1) << Err;
    for (const std::string& S : C.Shown(Folder / Lib))
      EXPECT_NE(Err.find(S), std::string::npos) << "wanted: " << S << "\nstandard error:\n" << Err;
    EXPECT_EQ(HiddenEntries(Folder), HiddenBefore);
    EXPECT_FALSE(fs::exists(Folder / "r.xva"));
  }
}

void ReplaceIn(std::string& Text, const std::string& Old, const std::string& New) {
  const size_t At = Text.find(Old);
  if (At == std::string::npos) throw std::runtime_error(Old + " is not in the description");
  Text.replace(At, Old.size(), New);
}

// Examples whose identifiers are given by expressions of others, each of
// the value it had: the chain's masses; the damper's constant, the law of
// a joint's coordinate, a time function and a body's mass (and a joint's
// constant turn, whose angle the equations carry).
void ChainMassesOfTheStiffness(std::string& D) { ReplaceIn(D, "cnst=(m, 1,", "cnst=(m, k/100,"); }
void ForcesOfTheStiffness(std::string& D) {
  ReplaceIn(D, "cnst=(c, 3,", "cnst=(c, k/10,");
  ReplaceIn(D, "\r\n\r\n  with egravity",
            "\r\n  cnst=(cj, k/20);\r\n  cnst=(ct, k/400);\r\n  cnst=(mm, 2);\r\n"
            "  cnst=(m2, mm/2);\r\n\r\n  with egravity");
  ReplaceIn(D, "k=2; x0=0;", "k=cj; x0=0;");
  ReplaceIn(D, "function=0.4+0.1*t*t*t;", "function=0.4+ct*t*t*t;");
  ReplaceIn(D, "  m=1; ixx=0.02;", "  m=m2; ixx=0.02;");
  // A constant turn of the carriage's chain, a whole one.
  ReplaceIn(D, "  with et; type=tc; ex=-0.05;",
            "  with et; type=rc; ez= 1.; coord0= 360; \r\n  with et; type=tc; ex=-0.05;");
}

// Every edit a user can make to a built model, made two ways, the library
// left in the folder:
// - by VxInput's save without generating the equations again: the
//   description is read, edited, marked changed as an edit in VxInput marks
//   it and written by the description writer (the equations marked not
//   valid); VxInput's save removes the library, a save through the text
//   editor, a copied folder or a library that could not be removed leave it;
// - by hand in the description's text, the equations still marked valid.
// The library then belongs to the earlier description whatever its counts
// say: an unattended run ends with code 1 naming the model and the library,
// and records nothing. Edits of what the equations do not read (colours,
// the view, pictures, comments, blanks, identifier values that are plain
// numbers, which the library reads at run time) run; so does the model
// saved unchanged. An identifier given by an expression of others is
// computed by the library, and its edit is refused as any other. The
// edits reach included sub-models (in the description) and external ones
// (their own folder and library).
TEST_F(LibraryFitTest, AModelEditedAfterItsBuildIsNotRunWithItsLibrary) {
  TTempFolder T;
  ASSERT_NE(ReadAll(GeneratedExample("pendulum") / "input.dat").find("eqn_ok=true"),
            std::string::npos)
      << "a build leaves the equations marked valid";
  auto Replace = [](std::string& Text, const std::string& Old, const std::string& New) {
    const size_t At = Text.find(Old);
    if (At == std::string::npos) throw std::runtime_error(Old + " is not in the description");
    Text.replace(At, Old.size(), New);
  };
  struct TCase {
    std::string Name;
    std::string Model;                       // examples/<Model>
    std::function<void(std::string&)> Edit;  // nothing: saved without a change
    bool Runs = false;                       // an edit the equations do not read
    std::string SubModel;                    // the edited description's folder in the model's
    void (*Built)(std::string&) = nullptr;   // what the example is made before its build
  };
  const std::vector<TCase> Cases = {
      {"saved unchanged", "pendulum", nullptr, true, ""},
      {"the bob's inertias", "pendulum",
       [&](std::string& D) {
         Replace(D, "ixx=0.008; iyy=0.008; izz=0.008;", "ixx=0.5; iyy=0.5; izz=0.5;");
       },
       false, ""},
      {"the bob's mass", "pendulum",
       [&](std::string& D) { Replace(D, "  m=m; ixx", "  m=3; ixx"); }, false, ""},
      {"the attachment point", "pendulum",
       [&](std::string& D) { Replace(D, "ro2z=l;", "ro2z=1.5;"); }, false, ""},
      {"the joint axis from y to x", "pendulum",
       [&](std::string& D) { Replace(D, "e1y= 1.; e2y= 1.;", "e1x= 1.; e2x= 1.;"); }, false, ""},
      {"an identifier renamed", "pendulum",
       [&](std::string& D) {
         Replace(D, "cnst=(l, 1,", "cnst=(len, 1,");
         Replace(D, "h=l;", "h=len;");
         Replace(D, "ro2z=l;", "ro2z=len;");
       },
       false, ""},
      {"a spring added", "pendulum",
       [&](std::string& D) {
         D.insert(D.rfind("with end;"),
                  "with bfrc; name=\"spr\"; type=linear; bd1=\"Base0\"; bd2=\"bob\";\n"
                  "  ro1x=1; ro1y=0; ro1z=0; ro2x=0; ro2y=0; ro2z=0; argument=x;\n"
                  "  k=10; x0=0.4;\n");
       },
       false, ""},
      {"the gravity, which the equations carry", "forces_chain",
       [&](std::string& D) { Replace(D, "gravityz=-1;", "gravityz=-3;"); }, false, ""},
      {"a body's mass given as a number", "forces_chain",
       [&](std::string& D) { Replace(D, "  m=2; ixx=0.1;", "  m=4; ixx=0.1;"); }, false, ""},
      {"the mass of a body of an included sub-model", "with_subsystem",
       [&](std::string& D) { Replace(D, "m=10; ixx=0.5;", "m=12; ixx=0.5;"); }, false, ""},
      {"the mass of the frame of an external sub-model", "two_axle_vehicle",
       [&](std::string& D) { Replace(D, "m=1000; ixx=600;", "m=1200; ixx=600;"); }, false,
       "wheelset"},
      {"the colours of the scene and of a picture", "forces_chain",
       [&](std::string& D) {
         Replace(D, "bkgcolor=15723509;", "bkgcolor=255;");
         Replace(D, "material=11169350,", "material=65280,");
       },
       true, ""},
      {"the view, blanks and a comment", "pendulum",
       [&](std::string& D) {
         Replace(D, "distance=2.8;", "distance=5;");
         Replace(D, "  m=m; ixx", "\n\n    m=m;    ixx");
         D.insert(D.rfind("with end;"), "$ the bob hangs from its hinge\n");
       },
       true, ""},
      {"an identifier's value, which the library reads", "pendulum",
       [&](std::string& D) { Replace(D, "cnst=(l, 1,", "cnst=(l, 1.25,"); }, true, ""},
      // An identifier given by an expression of others is computed by the
      // library: the chain's masses, the damper's constant, the law of a
      // joint's coordinate, a time function and a body's mass.
      {"the masses given by an expression", "spring_chain5",
       [&](std::string& D) { Replace(D, "cnst=(m, k/100,", "cnst=(m, k/25,"); }, false, "",
       ChainMassesOfTheStiffness},
      {"the damper's constant given by an expression", "forces_chain",
       [&](std::string& D) { Replace(D, "cnst=(c, k/10,", "cnst=(c, k/5,"); }, false, "",
       ForcesOfTheStiffness},
      {"the constant of a joint's force law given by an expression", "forces_chain",
       [&](std::string& D) { Replace(D, "cnst=(cj, k/20)", "cnst=(cj, k/10)"); }, false, "",
       ForcesOfTheStiffness},
      {"the constant of a time function given by an expression", "forces_chain",
       [&](std::string& D) { Replace(D, "cnst=(ct, k/400)", "cnst=(ct, k/200)"); }, false, "",
       ForcesOfTheStiffness},
      {"a body's mass given by an expression", "forces_chain",
       [&](std::string& D) { Replace(D, "cnst=(m2, mm/2)", "cnst=(m2, mm/4)"); }, false, "",
       ForcesOfTheStiffness},
      {"a joint's force law", "forces_chain",
       [&](std::string& D) { Replace(D, "k=cj; x0=0;", "k=2*cj; x0=0;"); }, false, "",
       ForcesOfTheStiffness},
      {"a time function", "forces_chain",
       [&](std::string& D) { Replace(D, "function=0.4+ct*t*t*t;", "function=0.4+ct*t*t;"); }, false,
       "", ForcesOfTheStiffness},
  };
  for (const TCase& C : Cases)
    for (const bool ByHand : {false, true}) {
      if (!C.Edit && ByHand) continue;
      SCOPED_TRACE(C.Name + (ByHand ? ", by hand" : ", by VxInput's save"));
      const fs::path Folder =
          T.Path / ("case" + std::to_string(&C - Cases.data()) + (ByHand ? "h" : "s")) / C.Model;
      fs::create_directories(Folder.parent_path());
      std::string Shipped;
      if (C.Built) {
        Shipped = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / C.Model / "input.dat");
        C.Built(Shipped);
      }
      fs::copy(C.Built ? SharedModelLibrary(C.Model, Shipped)
                       : GeneratedModelFolder(fs::path("examples") / C.Model),
               Folder, fs::copy_options::recursive);
      const fs::path Edited = C.SubModel.empty() ? Folder : Folder / C.SubModel;
      const std::string Before = ReadAll(Edited / "input.dat");
      ASSERT_NE(Before.find("eqn_ok=true"), std::string::npos);
      if (C.Edit) {
        std::string Text = Before;
        C.Edit(Text);
        WriteWholeFile(Edited / "input.dat", Text);
      }
      if (!ByHand) {
        TVXSimpleObject Model(nullptr);
        ASSERT_TRUE(LoadModel(&Model, Edited));
        EXPECT_TRUE(Model.EqnOk);
        if (C.Edit) Model.SetChanged(true);
        WriteWholeFile(Edited / "input.dat", DescriptionText(&Model));
        const std::string Saved = ReadAll(Edited / "input.dat");
        EXPECT_EQ(Saved.find("eqn_ok=true") != std::string::npos, !C.Edit) << Saved;
      }
      std::string Err;
      const TProcessResult R = RunBatch(Folder, Err);
      ASSERT_TRUE(R.Started) << R.Error;
      EXPECT_FALSE(R.Crashed) << R.Error;
      if (!C.Edit || (C.Runs && ByHand)) {
        EXPECT_EQ(R.ExitCode, 0) << Err;
        EXPECT_TRUE(fs::exists(Folder / "r.xva"));
        continue;
      }
      EXPECT_EQ(R.ExitCode, 1) << Err;
      const std::string Library = (Edited / "VxTask.so").string();
      if (ByHand) {
        // The model, its library and both fingerprints.
        const std::string Text = ShippedText(91461);
        const size_t Reason = Text.find("(%s)");
        ASSERT_NE(Reason, std::string::npos);
        for (const std::string& Piece :
             {LongestTextPiece(Text.substr(0, Reason)), LongestTextPiece(Text.substr(Reason + 4)),
              Library, LongestTextPiece(ShippedText(91463))})
          EXPECT_NE(Err.find(Piece), std::string::npos)
              << "wanted: " << Piece << "\nstandard error:\n"
              << Err;
      } else {
        // Any edit saved by VxInput marks the equations not valid: the
        // model and its library named (a sub-model by its folder's library).
        const std::string Whole = FormatText(ShippedText(91443), {C.Model, Library});
        for (const std::string& Piece :
             C.SubModel.empty()
                 ? std::vector<std::string>{Whole}
                 : std::vector<std::string>{LongestTextPiece(ShippedText(91443)), Library})
          EXPECT_NE(Err.find(Piece), std::string::npos)
              << "wanted: " << Piece << "\nstandard error:\n"
              << Err;
      }
      EXPECT_FALSE(fs::exists(Folder / "r.xva"));
    }
}

// One statement of a description as the writer writes it: its place in the
// text, the block it is in (the heading's word without its number, and the
// heading's type) and its key; a line inside a braced value ("points={")
// is a statement of its own under the key of the brace.
struct TWrittenStatement {
  size_t At = 0, Size = 0;
  std::string Block, Key, Value;
};

std::string Lowered(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

std::string Trimmed(const std::string& S) {
  const size_t a = S.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return S.substr(a, S.find_last_not_of(" \t\r") - a + 1);
}

std::vector<TWrittenStatement> WrittenStatements(const std::string& Text) {
  std::vector<TWrittenStatement> Out;
  std::string Block, Braced;
  for (size_t From = 0; From < Text.size();) {
    size_t To = Text.find('\n', From);
    if (To == std::string::npos) To = Text.size();
    const std::string Line = Text.substr(From, To - From);
    const std::string T = Trimmed(Line);
    const size_t LineAt = From;
    From = To + 1;
    if (T.empty() || T[0] == '$') continue;
    if (!Braced.empty()) {
      if (T.find('}') != std::string::npos) {
        Braced.clear();
        continue;
      }
      Out.push_back({LineAt + Line.find(T), T.size(), Block, Braced + "{}", T});
      continue;
    }
    // The statements of the line, split at semicolons outside quotes.
    std::vector<std::pair<size_t, std::string>> Parts;
    bool Quoted = false;
    size_t Start = 0;
    for (size_t i = 0; i <= Line.size(); ++i) {
      if (i < Line.size() && Line[i] == '"') Quoted = !Quoted;
      if (i == Line.size() || (Line[i] == ';' && !Quoted)) {
        const std::string P = Line.substr(Start, i - Start);
        if (!Trimmed(P).empty())
          Parts.emplace_back(LineAt + Start + P.find(Trimmed(P)), Trimmed(P));
        Start = i + 1;
      }
    }
    for (const auto& [At, P] : Parts) {
      if (Lowered(P).rfind("with ", 0) == 0) {
        Block.clear();
        for (size_t i = 5; i < P.size() && std::isalnum(static_cast<unsigned char>(P[i])); ++i)
          Block += P[i];
        while (!Block.empty() && std::isdigit(static_cast<unsigned char>(Block.back())))
          Block.pop_back();
        for (const auto& [A2, Q] : Parts)
          if (Lowered(Q).rfind("type", 0) == 0 && Q.find('=') != std::string::npos)
            Block += " " + Trimmed(Q);
        continue;
      }
      const size_t Eq = P.find('=');
      if (Eq == std::string::npos) continue;  // a word of the pictures' layout
      TWrittenStatement S{At, P.size(), Block, Lowered(Trimmed(P.substr(0, Eq))),
                          Trimmed(P.substr(Eq + 1))};
      if (!S.Value.empty() && S.Value.front() == '{' && S.Value.find('}') == std::string::npos) {
        Braced = S.Key;
        if (S.Value == "{") continue;  // its lines are its statements
      }
      Out.push_back(S);
    }
  }
  return Out;
}

// Values to try in place of a statement's value, in order: its first number
// changed, a flag turned, the values its key has elsewhere, a name changed,
// the expression doubled.
std::vector<std::string> OtherValues(const TWrittenStatement& S,
                                     const std::multimap<std::string, std::string>& Seen) {
  std::vector<std::string> R;
  const std::string& V = S.Value;
  static const std::regex Number(R"((^|[^A-Za-z_0-9.])([0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?))");
  if (std::smatch M; std::regex_search(V, M, Number)) {
    const std::string N = M[2].str();
    std::string New;
    if (N.find_first_of(".eE") == std::string::npos) {
      New = std::to_string(std::stoll(N) + 1);
    } else {
      char Buf[32];
      std::snprintf(Buf, sizeof Buf, "%.6g", std::stod(N) * 1.5 + 0.25);
      New = Buf;
    }
    R.push_back(V.substr(0, size_t(M.position(2))) + New +
                V.substr(size_t(M.position(2)) + N.size()));
  }
  if (Lowered(V) == "true") R.push_back("false");
  if (Lowered(V) == "false") R.push_back("true");
  auto [From, To] = Seen.equal_range(S.Key);
  for (auto It = From; It != To; ++It)
    if (It->second != V) R.push_back(It->second);
  if (V.size() >= 2 && V.front() == '"' && V.back() == '"')
    R.push_back(V.substr(0, V.size() - 1) + "2\"");
  if (V.find_first_of("{(\"") == std::string::npos) R.push_back("(" + V + ")*2");
  return R;
}

std::string WithValue(const std::string& Text, const TWrittenStatement& S, const std::string& V) {
  std::string Statement = Text.substr(S.At, S.Size);
  if (S.Key.ends_with("{}"))
    Statement = V;
  else
    Statement = Statement.substr(0, Statement.find('=') + 1) + V;
  return Text.substr(0, S.At) + Statement + Text.substr(S.At + S.Size);
}

// The description of Folder as the reader takes it and the writer writes
// it back; "" when it does not read without a message.
std::string AsRead(const fs::path& Folder) {
  MessageLog->clear();
  TVXSimpleObject Model(nullptr);
  const bool Read = LoadModel(&Model, Folder);
  const bool Clean = Read && MessageLog->empty();
  MessageLog->clear();
  return Clean ? DescriptionText(&Model) : std::string();
}

// The files vxinput writes into Folder when it derives the equations (the
// sources of the library, integer.txt, MassIndx.txt), by their path in it.
std::map<std::string, std::string> GeneratedFiles(const fs::path& Folder) {
  std::map<std::string, std::string> Files;
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(Folder)) {
    if (!E.is_regular_file()) continue;
    const std::string Rel = fs::relative(E.path(), Folder).string();
    if (Rel == "input.dat" || Rel == "VxTask.so" || Rel == "last.icf" || Rel.ends_with(".xva"))
      continue;
    Files[Rel] = ReadAll(E.path());
  }
  return Files;
}

// Every key of every block the writer writes, in models that hold every
// kind of element, edited by hand after the build, one at a time: the
// simulator either refuses to run the description with the library built
// before (it tells the edit by the fingerprint, or by the counts), or the
// edit is one the library does not carry: then the library that vxinput
// generates from the edited description is the one in the folder, file
// for file, so a run with the folder's library is the run of a rebuilt one
// (checked for all such edits of a model at once, and that they run).
TEST_F(LibraryFitTest, EveryKeyEditedAfterTheBuildIsRefusedOrLeavesTheLibraryAsItWas) {
  struct TModel {
    std::string Name;                          // examples/<Name>
    std::function<void(std::string&)> Before;  // made of the example before the build
  };
  const std::vector<TModel> Models = {
      {"spring_chain5", ChainMassesOfTheStiffness},
      {"forces_chain", ForcesOfTheStiffness},
      {"all_families", nullptr},
      {"rod_pendulum", nullptr},
      {"with_subsystem", nullptr},
  };
  TTempFolder T;
  // The built folders and what their descriptions write.
  std::vector<fs::path> Built;
  std::vector<std::string> Written;
  std::multimap<std::string, std::string> Seen;
  for (const TModel& M : Models) {
    std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / M.Name / "input.dat");
    if (M.Before) M.Before(Text);
    Built.push_back(SharedModelLibrary(M.Name, Text));
    ASSERT_TRUE(fs::exists(Built.back() / "VxTask.so"));
    Written.push_back(AsRead(Built.back()));
    ASSERT_FALSE(Written.back().empty()) << M.Name;
    for (const TWrittenStatement& S : WrittenStatements(Written.back()))
      Seen.emplace(S.Key, S.Value);
  }
  const std::string Refused = LongestTextPiece(LoadString(91461));
  const std::string Unfit = LongestTextPiece(LoadString(90090));
  const std::string NotValid = LongestTextPiece(LoadString(91443));
  // What a user may edit without building again, since the run reads it
  // from the description itself: the view, colours, pictures that carry no
  // mass, start values and identifiers whose value is a plain number (one
  // given by an expression of others the library computes).
  const std::set<std::pair<std::string, std::string>> ReadByTheRun = {
      {"main", "a"},           {"main", "target"},    {"main", "distance"},
      {"main", "bkgcolor"},    {"main", "gridcolor"}, {"images", "material"},
      {"images", "box"},       {"images", "shift"},   {"jnt1dof", "coord0"},
      {"jnt6dof", "x0"},       {"jnt6dof", "angle1"}, {"et type=tv", "coord0"},
      {"et type=rv", "coord0"}};
  static const std::regex PlainNumber(R"(^\(\s*\w+\s*,\s*[-+]?[0-9.]+([eE][-+]?[0-9]+)?\s*[,)])");
  std::set<std::string> Keys;
  for (size_t m = 0; m < Models.size(); ++m) {
    SCOPED_TRACE(Models[m].Name);
    const fs::path Folder = T.Path / std::to_string(m) / Models[m].Name;
    fs::create_directories(Folder.parent_path());
    fs::copy(Built[m], Folder, fs::copy_options::recursive);
    const std::string& Text = Written[m];
    WriteWholeFile(Folder / "input.dat", Text);
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder)) << "the model as built opens";
    MainObject.CloseModel();
    MessageLog->clear();
    // The edits that the simulator runs with the folder's library.
    std::vector<std::pair<TWrittenStatement, std::string>> Runs;
    size_t RefusedCount = 0;
    for (const TWrittenStatement& S : WrittenStatements(Text)) {
      const std::string Row = S.Block + ": " + S.Key + "=" + S.Value;
      SCOPED_TRACE(Row);
      Keys.insert(S.Block + ": " + S.Key);
      // The first value that reads and makes another description; else one
      // that reads (the reader passes it over), else one that does not.
      std::string Value, Unread, Same;
      for (const std::string& V : OtherValues(S, Seen)) {
        WriteWholeFile(Folder / "input.dat", WithValue(Text, S, V));
        const std::string Read = AsRead(Folder);
        if (Read.empty()) {
          if (Unread.empty()) Unread = V;
        } else if (Read == Text) {
          if (Same.empty()) Same = V;
        } else {
          Value = V;
          break;
        }
      }
      const bool Reads = !Value.empty() || !Same.empty(), Changes = !Value.empty();
      if (Value.empty()) Value = !Same.empty() ? Same : Unread;
      ASSERT_FALSE(Value.empty()) << "no other value for " << Row;
      SCOPED_TRACE("edited to " + Value);
      WriteWholeFile(Folder / "input.dat", WithValue(Text, S, Value));
      MessageLog->clear();
      // Opens to run: a library older than its description opens the model
      // for viewing only, and the run gate holds its reason.
      const bool Opens = MainObject.OpenModelFolder(Folder) && RunBars().empty();
      if (!Opens) MainObject.CloseModel();
      if (Changes && S.Block == "et type=rc" && S.Key == "coord0") {
        EXPECT_FALSE(Opens) << "a constant turn's angle";
      } else if (Changes && S.Key == "cnst") {
        EXPECT_EQ(Opens, std::regex_search(S.Value, PlainNumber)) << "an identifier";
      } else if (Changes && ReadByTheRun.contains({S.Block, S.Key})) {
        EXPECT_TRUE(Opens) << "what the run reads from the description";
      }
      if (Opens) {
        MainObject.CloseModel();
        EXPECT_TRUE(Reads);
        Runs.emplace_back(S, Value);
      } else {
        ++RefusedCount;
        // A description that does not read is refused as such.
        if (Reads) {
          EXPECT_TRUE(LogHas(Refused) || LogHas(Unfit) || LogHas(NotValid))
              << "refused for another reason";
        }
      }
      MessageLog->clear();
    }
    EXPECT_GT(RefusedCount, 0u);
    ASSERT_FALSE(Runs.empty());
    // All the edits it runs at once, the last first so that the places hold.
    std::string Edited = Text;
    std::sort(Runs.begin(), Runs.end(),
              [](const auto& a, const auto& b) { return a.first.At > b.first.At; });
    for (const auto& [S, V] : Runs) Edited = WithValue(Edited, S, V);
    const fs::path Again = T.Path / std::to_string(m) / "again" / Models[m].Name;
    const fs::path Unedited = T.Path / std::to_string(m) / "unedited" / Models[m].Name;
    for (const fs::path& F : {Again, Unedited}) {
      fs::create_directories(F);
      WriteWholeFile(F / "input.dat", F == Again ? Edited : Text);
      const TProcessResult R = RunModelInput(F, {"/G", "/L1"});
      ASSERT_TRUE(R.Ok()) << ReadAll(F.string() + ".in.log");
    }
    const auto Want = GeneratedFiles(Unedited), Got = GeneratedFiles(Again);
    EXPECT_FALSE(Want.empty());
    for (const auto& [Name, Bytes] : Want) {
      auto It = Got.find(Name);
      EXPECT_TRUE(It != Got.end() && It->second == Bytes) << Name << " differs";
    }
    EXPECT_EQ(Got.size(), Want.size());
    // And the folder's library runs them.
    WriteWholeFile(Folder / "input.dat", Edited);
    std::string Err;
    const TProcessResult R = RunBatch(Folder, Err);
    EXPECT_EQ(R.ExitCode, 0) << Err;
    EXPECT_TRUE(fs::exists(Folder / "r.xva"));
  }
  // The element kinds the models hold, each with its keys.
  for (const char* Kind :
       {"main",    "const",      "egravity",   "body",       "joint",      "jnt1dof",
        "jnt6dof", "et type=tc", "et type=tv", "et type=rv", "et type=rt", "et type=rc",
        "rod",     "bfrc",       "lfrc",       "cfrc",       "afrc",       "sfrc",
        "wfrc",    "sbfrc",      "subs",       "images"})
    EXPECT_TRUE(std::any_of(Keys.begin(), Keys.end(), [&](const std::string& K) {
      return K.rfind(Kind, 0) == 0;
    })) << Kind;
}

}  // namespace
