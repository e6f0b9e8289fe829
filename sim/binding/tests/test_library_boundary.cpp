// The boundary to hostile model libraries: libraries that unmask a
// floating-point trap (in their start-up code, in DllInitData, in AllCalc;
// in the SSE register or the x87 control word), that throw a foreign
// exception or a std::runtime_error, or that end the process. The simulator
// keeps its settings, reports the library and never dies of it; the batch
// log keeps every line logged before a library kills the program.
#include <xmmintrin.h>

#include <cmath>
#include <fstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/LibraryGuard.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The table's text 90064 (the library changed the floating-point settings
// and they are set back) up to its arguments.
std::string FloatSettingsChanged() { return LongestTextPiece(LoadString(90064)); }

// The two control words as the processor holds them, read here on their own.
uint32_t SseControl() { return _mm_getcsr() & ~uint32_t(0x3F); }
uint16_t X87Control() {
  uint16_t Cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(Cw));
  return Cw;
}

class LibraryBoundaryTest : public BindingTest {
 protected:
  int32_t LinesWith(const std::vector<std::string>& Parts) const {
    int32_t N = 0;
    for (const std::string& L : *MessageLog) {
      bool All = true;
      for (const std::string& P : Parts) All = All && L.find(P) != std::string::npos;
      N += All;
    }
    return N;
  }
  std::string Log() const {
    std::string R;
    for (const std::string& L : *MessageLog) R += L + "\n";
    return R;
  }
};

TEST_F(LibraryBoundaryTest, ChangedFloatingPointSettingsArePutBackAndWarnedOnce) {
  struct TCase {
    const char* Variant;
    std::string Place;
    const char* Register;
  };
  const TCase Cases[] = {
      {"tl_fpu_load_sse", LoadString(90067), "MXCSR 1F80 to 1D80"},
      {"tl_fpu_init_sse", "DllInitData", "MXCSR 1F80 to 1D80"},
      {"tl_fpu_allcalc_sse", "AllCalc", "MXCSR 1F80 to 1D80"},
      {"tl_fpu_load_x87", LoadString(90067), "x87 control word 037F to 037B"},
      {"tl_fpu_init_x87", "DllInitData", "x87 control word 037F to 037B"},
      {"tl_fpu_allcalc_x87", "AllCalc", "x87 control word 037F to 037B"},
  };
  const uint32_t Sse = SseControl();
  const uint16_t X87 = X87Control();
  ASSERT_EQ(Sse, 0x1F80u);  // the x86-64 start-up state: every exception masked
  ASSERT_EQ(X87, 0x037F);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Variant);
    MessageLog->clear();
    const fs::path Folder = Temp.Path / C.Variant;
    WriteModel(Folder, "generation=composite;");
    PutLibrary(Folder, C.Variant);
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder)) << Log();
    // Many evaluations (beyond the calls checked in full): the library
    // changes the settings each time, the simulator never keeps them.
    for (int k = 0; k < 3 * int(FullyCheckedCalls); ++k) {
      int32_t Isubs = 1;
      double x = 0, v = 0;
      CallAllCalc(&x, &v, Isubs, 0, 0);
      EXPECT_EQ(SseControl(), Sse);
      EXPECT_EQ(X87Control(), X87);
    }
    // No trap is armed: division by zero gives infinity in both units.
    volatile double Zero = 0.0;
    volatile long double ZeroX87 = 0.0L;
    EXPECT_TRUE(std::isinf(1.0 / Zero));
    EXPECT_TRUE(std::isinf(static_cast<double>(1.0L / ZeroX87)));
    EXPECT_EQ(LinesWith({FloatSettingsChanged(), C.Register, C.Place}), 1) << Log();
    EXPECT_EQ(LinesWith({FloatSettingsChanged()}), 1) << Log();
    EXPECT_EQ(RunCode, 0);
    MainObject.CloseModel();
    EXPECT_EQ(SseControl(), Sse);
    EXPECT_EQ(X87Control(), X87);
  }
}

TEST_F(LibraryBoundaryTest, AnExceptionOfALibraryIsReportedAndTheProgramGoesOn) {
  // During the open: the open fails with text 845, naming the library, the
  // entry and the exception; nothing else is asked of the library.
  for (const auto& [Variant, What] :
       {std::pair{"tl_throw_init_int", std::string("int")},
        {"tl_throw_init_std", "the licence of this model has expired"}}) {
    SCOPED_TRACE(Variant);
    MessageLog->clear();
    LibEvents.clear();
    const fs::path Folder = Temp.Path / Variant;
    WriteModel(Folder, "generation=composite;");
    PutLibrary(Folder, Variant);
    EXPECT_FALSE(MainObject.OpenModelFolder(Folder));
    EXPECT_EQ(LinesWith({LoadString(845), (Folder / "VxTask.so").string(), "DllInitData", What}), 1)
        << Log();
    EXPECT_FALSE(MainObject.IsOpen());
    EXPECT_TRUE(SimSubsystems.empty());
    EXPECT_EQ(CountEvents("UserCalc"), 0);  // not even the close message
    EXPECT_EQ(EventsNamed("FreePzMem"), (std::vector<TLibEvent>{{"FreePzMem", 1, 0}}));
    EXPECT_EQ(CountEvents("load"), CountEvents("unload"));
  }

  // After the open: text 222 with the entry's name (for AllCalc the name of
  // the model's unit), once; run code 999; the model is asked to close; the
  // caller's result stays neutral.
  struct TCase {
    const char* Variant;
    std::string Name;
    std::string What;
  };
  for (const TCase& C : {TCase{"tl_throw_bifrc_std", "CalcBiFrc", "has expired"},
                         TCase{"tl_throw_allcalc_int", "Al", "int"}}) {
    SCOPED_TRACE(C.Variant);
    MessageLog->clear();
    ClearRunCode();
    const fs::path Folder = Temp.Path / C.Variant;
    WriteModel(Folder, "generation=composite;");
    PutLibrary(Folder, C.Variant);
    int32_t Closes = 0;
    SimHooks.RequestClose = [&] { ++Closes; };
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder)) << Log();
    const std::string Name = C.Name == "Al" ? "Al" + MainObject.ModelName : C.Name;
    for (int k = 0; k < 2; ++k) {
      int32_t Isubs = 1;
      double x = 0, v = 0;
      CallAllCalc(&x, &v, Isubs, 0, 0);
      EXPECT_EQ(CallCalcBiFrc(3, 1, 0, 0, 0), C.Name == "Al" ? 31.0 : 0.0);
    }
    EXPECT_EQ(LinesWith({FormatText(LoadString(222), {Name}), "VxTask.so", C.What}), 1) << Log();
    EXPECT_EQ(LinesWith({"VxTask.so"}), 1) << Log();
    EXPECT_EQ(RunCode, LibraryFailureRunCode);
    EXPECT_TRUE(ModelCloseRequested);
    EXPECT_EQ(Closes, 2);
    MainObject.CloseModel();
    SimHooks.RequestClose = nullptr;
  }

  // At the close: reported, and the library is still freed and released.
  MessageLog->clear();
  LibEvents.clear();
  const fs::path Folder = Temp.Path / "close";
  WriteModel(Folder, "generation=composite;");
  PutLibrary(Folder, "tl_throw_close_int");
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  MainObject.CloseModel();
  EXPECT_EQ(LinesWith({FormatText(LoadString(222), {"UserCalc"}), "int"}), 1) << Log();
  EXPECT_EQ(CountEvents("FreePzMem"), 1);
  EXPECT_EQ(CountEvents("load"), CountEvents("unload"));
}

// vxsimul in batch on a hostile library: its exit code and its log file.
TEST_F(LibraryBoundaryTest, ABatchRunEndsWithTheReasonInItsLog) {
  struct TCase {
    const char* Variant;
    bool Crashes;
    int32_t ExitCode;
    std::vector<std::vector<std::string>> Lines;  // the log, line by line: parts of each
  };
  const std::string Startup = LoadString(90067);
  const TCase Cases[] = {
      // A foreign exception while the model opens.
      {"tl_throw_init_int",
       false,
       1,
       {{LoadString(871), LoadString(845), "DllInitData", "int"}, {LoadString(871)}}},
      // A trap armed while the model opens: the run goes on without it.
      {"tl_fpu_init_sse", false, 0, {{LoadString(872), FloatSettingsChanged(), "DllInitData"}}},
      // A library that aborts the program in its first evaluation: the lines
      // logged before are in the file.
      {"tl_abort",
       true,
       0,
       {{LoadString(872), FloatSettingsChanged(), Startup},
        {LoadString(871), FormatText(GetErrorText(RunCodes::BadSubsystemNumber), {"GetCoord"})}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Variant);
    const fs::path Folder = Temp.Path / C.Variant;
    WriteModel(Folder, "generation=composite;");
    PutLibrary(Folder, C.Variant);
    std::ofstream(Folder / "last.icf") << "icf\nwith integr;\n  tout=0.1; step=0.05;\nwith end;\n";
    const fs::path LogFile = Temp.Path / (std::string(C.Variant) + ".log");
    const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                                        {Folder.string(), "/B", "/Xrun", "/F" + LogFile.string()},
                                        {}, Temp.Path / (std::string(C.Variant) + ".out"), 120000);
    const std::string Text = ReadAll(LogFile);
    ASSERT_TRUE(R.Started);
    EXPECT_FALSE(R.TimedOut);
    EXPECT_EQ(R.Crashed, C.Crashes)
        << Text << ReadAll(Temp.Path / (std::string(C.Variant) + ".out"));
    if (!C.Crashes) {
      EXPECT_EQ(R.ExitCode, C.ExitCode) << Text;
    }
    TStrings Lines;
    ASSERT_TRUE(LoadTextFile(LogFile, &Lines)) << "no log file";
    ASSERT_EQ(Lines.size(), C.Lines.size()) << Text;
    for (size_t i = 0; i < Lines.size(); ++i)
      for (const std::string& Part : C.Lines[i])
        EXPECT_NE(Lines[i].find(Part), std::string::npos) << "line " << i << ": " << Part << "\n"
                                                          << Text;
  }
}

}  // namespace
