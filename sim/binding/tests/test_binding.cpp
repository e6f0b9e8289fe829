// Loading and binding of model libraries: the table of good and bad
// libraries, sharing of one library by several subsystems, and the teardown
// of a failed open.
#include <dlfcn.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "model/ModelFile.h"
#include "model/ModelTime.h"
#include "modellib/CommonData.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Adds to BindingTest the check that the tests of refused opens share. It reads the simulator's
// globals and the recorded library events, so it must run after the open has returned.
class ModelLibraryBindingTest : public BindingTest {
 protected:
  // Nothing of the model is left after a failed open, and every library that
  // was loaded was released again.
  void ExpectNoModelLeft() {
    EXPECT_FALSE(MainObject.IsOpen());
    EXPECT_TRUE(SimSubsystems.empty());
    EXPECT_EQ(SubsystemCount, 0);
    EXPECT_EQ(UserVars, nullptr);
    // Compared with each other, not with fixed numbers, so one check fits a library that never
    // loaded (0 and 0) and a failed pair of libraries (2 and 2).
    EXPECT_EQ(CountEvents("load"), CountEvents("unload"));
    EXPECT_EQ(CountEvents("InPzMem"), CountEvents("FreePzMem"));
    // Holds for opens that fail before message -10. An open that fails later has sent UserCalc
    // messages, so its test must check the teardown by hand.
    EXPECT_EQ(CountEvents("UserCalc"), 0);
  }
};

TEST_F(ModelLibraryBindingTest, TableOfLibraries) {
  struct TCase {
    const char* Variant;  // "" no file, "garbage" a file that is no library
    const char* MainKeys;
    bool Opens;
    std::vector<std::string> Shown;  // texts that the log must hold
  };
  const std::string Missing = LoadString(391);
  auto MissingName = [&](const std::string& Name) { return FormatText(Missing, {Name}); };
  // The table's text 90061: no model library, the built-in objects compute.
  const std::string NoLibrary = LongestTextPiece(LoadString(90061));
  // A very short piece could turn up in unrelated log lines, and the rows that look for it would
  // then pass without proving anything.
  ASSERT_GT(NoLibrary.size(), 10u);
  // The table's text 786: the library's version and the one the program
  // needs, for the library of the model folder m.
  auto WrongVersion = [](const std::string& V) {
    // The text is filled in with an empty folder and cut from one character before V to the end of
    // "3.0", which leaves out the part that names the folder. With V at position 20 and "3.0" at
    // 40, the cut starts at 19 and is 43 - 19 = 24 characters long. It relies on V standing before
    // "3.0" and not at the very start.
    const std::string T = FormatText(LoadString(786), {"", V, "3.0"});
    return T.substr(T.find(V) - 1, T.find("3.0") + 3 - (T.find(V) - 1));
  };
  // Several libraries appear more than once because the model's keys decide which routines are
  // required. tl_nodb is refused for DBCalc under direct and for MassMCalc under articulated, yet
  // opens under composite. tl_linear opens with eqtype=linear, and without that key two routines
  // are reported missing.
  const TCase Cases[] = {
      {"tl_noversion", "generation=composite;", true, {}},
      {"tl_v30", "generation=direct;", true, {}},
      {"tl_v30", "generation=articulated;", true, {}},
      {"tl_v29", "generation=composite;", false, {WrongVersion("2.9")}},
      {"tl_v31", "generation=composite;", false, {WrongVersion("3.1")}},
      {"tl_nodb", "generation=direct;", false, {MissingName("DBCalc")}},
      {"tl_nodb", "generation=articulated;", false, {MissingName("MassMCalc")}},
      {"tl_nodb", "generation=composite;", true, {}},
      {"tl_linear", "generation=composite; eqtype=linear;", true, {}},
      {"tl_linear",
       "generation=composite;",
       false,
       {MissingName("UserConCalc"), MissingName("ConstrCalc")}},
      {"tl_underscore", "generation=composite; language=cplusplus;", true, {}},
      {"tl_underscore", "generation=composite; language=pascal;", false, {MissingName("AllCalc")}},
      {"tl_unresolved", "generation=composite;", false, {"VxRoutineThatNobodyHas"}},
      {"garbage", "generation=composite;", false, {"VxTask.so"}},
      {"", "generation=composite;", true, {NoLibrary}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Variant) + " " + C.MainKeys);
    // A folder per row keeps a library copied for one row from being found by the next. It is
    // removed at the end of the pass, so both paths below close the model before that.
    TTempFolder T;
    const fs::path Folder = T.Path / "m";
    WriteModel(Folder, C.MainKeys, "with const;\n  cnst=(a, 7);\n");
    // Converted to std::string so that the contents are compared, not the pointers. An empty
    // Variant passes both branches and leaves the folder without a library.
    if (std::string(C.Variant) == "garbage")
      WriteWholeFile(Folder / "VxTask.so", "this is no shared library");
    else if (*C.Variant != '\0')
      PutLibrary(Folder, C.Variant);
    // Events and log are emptied for each row. Otherwise a text logged by an earlier row could
    // satisfy LogHas, and the counts below would add up over the rows.
    LibEvents.clear();
    MessageLog->clear();
    // Opens to run: a model whose library cannot serve it may open for
    // viewing, with the run gate holding the reason.
    EXPECT_EQ(MainObject.OpenModelFolder(Folder) && RunBars().empty(), C.Opens);
    for (const std::string& S : C.Shown) EXPECT_TRUE(LogHas(S)) << S;
    if (!C.Opens) {
      // A model open for viewing only goes as the user closes it.
      if (MainObject.IsOpen()) MainObject.CloseModel();
      ExpectNoModelLeft();
      // Stricter than the balance checked above: a refused library must not have been asked for
      // its memory at all, so a matched pair of InPzMem and FreePzMem is also an error here.
      EXPECT_EQ(CountEvents("InPzMem"), 0);
      continue;
    }
    // An ASSERT, because the next line indexes the table. Subsystems are numbered from 1, so the
    // root is SimSubsystems[1].
    ASSERT_EQ(SubsystemCount, 1);
    const TSimSubsystem& S = *SimSubsystems[1];
    const bool HasLibrary = *C.Variant != '\0';
    EXPECT_EQ(S.NoLibrary, !HasLibrary);
    EXPECT_EQ(S.Entries[meReserved20], nullptr);
    EXPECT_EQ(S.Entries[meAllCalc] != nullptr, HasLibrary);
    EXPECT_EQ(MainObject.CopyNumbers, std::vector<int32_t>{1});
    if (HasLibrary) {
      EXPECT_EQ(CountEvents("load"), 1);
      // The parentheses around the braced list are needed: the preprocessor does not group by
      // braces and would split the macro's arguments at the commas inside them.
      EXPECT_EQ((EventsNamed("InPzMem")), (std::vector<TLibEvent>{{"InPzMem", 1, 0}}));
    } else {
      EXPECT_EQ(MessageLog->size(), 1u);  // the one line naming the folder
      EXPECT_TRUE(LogHas(Folder.string()));
    }
    MainObject.CloseModel();
    EXPECT_EQ(CountEvents("load"), CountEvents("unload"));
    EXPECT_EQ(CountEvents("FreePzMem"), HasLibrary ? 1 : 0);
  }
}

TEST_F(ModelLibraryBindingTest, OpenAndCloseTalkToTheLibraryInOrder) {
  const fs::path Folder = Temp.Path / "m";
  WriteModel(Folder, "generation=composite;", "with const;\n  cnst=(a, 7);\n  cnst=(b, 2);\n");
  PutLibrary(Folder, "tl_v30");
  ModelTime = 1.9;  // left behind by an earlier run: the open starts at time 0
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  EXPECT_EQ(ModelTime, 0.0);
  // One inner list for the one subsystem, holding the constants in file order: a = 7, then b = 2.
  EXPECT_EQ(MainObject.Parameters, (std::vector<std::vector<double>>{{7.0, 2.0}}));
  MainObject.CloseModel();
  // For ParCalc the first number is the subsystem and the second its first constant, here a = 7.
  // For UserCalc the second number is the message: -10 and 1 during the open, 150 at the close.
  // FreePzMem must come before unload, since it is a call into the library.
  const std::vector<TLibEvent> Expected{
      {"load", 0, 0},      {"InPzMem", 1, 0},  {"DllInitData", 1, 1}, {"UserCalc", 1, -10},
      {"ParCalc", 1, 7},   {"UserCalc", 1, 1}, {"ParCalc", 1, 7},     {"UserCalc", 1, 150},
      {"FreePzMem", 1, 0}, {"unload", 0, 0}};
  EXPECT_EQ(LibEvents, Expected);
}

TEST_F(ModelLibraryBindingTest, TheLibrarySeesTheWholeServicesTableAndAStableRecord) {
  const fs::path Folder = Temp.Path / "m";
  WriteModel(Folder, "generation=composite;");
  PutLibrary(Folder, "tl_v30");
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  // This reference and the routine addresses taken through it are good only while the model is
  // open, because closing unloads the library.
  TDynLib& Lib = *SimSubsystems[1]->Library;
  auto Services = Lib.ProcAs<const CommonDataRec* (*)()>("TestLibServices")();
  EXPECT_EQ(std::memcmp(Services, &CommonData, sizeof(CommonDataRec)), 0);
  // Checked for null first, since the comparison on the next line would also hold for two empty
  // slots.
  EXPECT_NE(CommonData.Slots[79], nullptr);  // slots 78 and 79 reach the library too
  EXPECT_EQ(Services->Slots[79], CommonData.Slots[79]);

  // A second DllInitData with the same record leaves the library as it was.
  auto State = Lib.ProcAs<const void* (*)()>("TestLibState")();
  const int32_t Size = Lib.ProcAs<integer (*)()>("TestLibStateSize")();
  // State points at the library's live memory, so the bytes are copied out before the second call.
  // Comparing State with itself afterwards would always succeed.
  std::vector<char> Before(static_cast<const char*>(State), static_cast<const char*>(State) + Size);
  SimSubsystems[1]->Entry<TDllInitDataProc>(meDllInitData)(&DllConn);
  EXPECT_EQ(std::memcmp(Before.data(), State, size_t(Size)), 0);

  // Every field of the record points at the simulator's data or a valid routine.
  EXPECT_EQ(DllConn.NSubsys, 1);
  // The array counts from 0 but holds subsystem numbers, which count from 1.
  EXPECT_EQ(DllConn.SIndx[0], 1);
  EXPECT_EQ(DllConn.UVarsPtr, UserVars);
  EXPECT_EQ(UserVars->KinemCalculation, 1);
  EXPECT_EQ(UserVars->ForcesCalculation, 0);
  EXPECT_EQ(UserVars->MassMatrixCalculation, 0);
  ASSERT_NE(DllConn.GetVarsProcPtr, nullptr);
  // The field is a pointer to a procedure pointer. Both levels are asserted because the call below
  // goes through both, and a null would crash the test program instead of failing one test.
  ASSERT_NE(*DllConn.GetVarsProcPtr, nullptr);
  (*DllConn.GetVarsProcPtr)();
  EXPECT_EQ(DllConn.FrcJCalc_, UserVariables.data());
  EXPECT_EQ(DllConn.RwDllPar, nullptr);
  EXPECT_EQ(DllConn.__NAV[0], 0);
}

// Root folder R with external subsystems on the folders Parents.
void WriteSharingModel(const fs::path& R, const std::vector<std::string>& Parents) {
  std::string Lines;
  // For Parents[0] = "wheel" this writes a section subs1 named w1 with parent=wheel. The root
  // takes number 1 in the simulator, so subs1 becomes subsystem 2 and subs2 becomes 3.
  for (size_t i = 0; i < Parents.size(); ++i)
    Lines += "with subs" + std::to_string(i + 1) + "; name=\"w" + std::to_string(i + 1) +
             "\"; type=mbsexternal;\n  parent=" + Parents[i] + ";\n";
  WriteWholeFile(R / "input.dat", "with main; version=30; generation=composite;\n" + Lines +
                                      "with main;\nwith end;\n");
  // A folder listed twice is written twice with the same text, so {"wheel", "wheel"} gives two
  // subsystems on one folder. The constant k = 3 is what the ParCalc events show.
  for (const std::string& P : Parents)
    WriteWholeFile(R / P / "input.dat",
                   "with main; version=30; generation=composite;\nwith const;\n  cnst=(k, 3);\n"
                   "with end;\n");
}

TEST_F(ModelLibraryBindingTest, SubsystemsOnOneFolderShareOneLibrary) {
  const fs::path R = Temp.Path / "root";
  WriteSharingModel(R, {"wheel", "wheel"});
  PutLibrary(R / "wheel", "tl_v30");
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  ASSERT_EQ(SubsystemCount, 3);
  EXPECT_TRUE(SimSubsystems[1]->NoLibrary);  // the root has no library of its own
  // Copies are counted per folder: the root is the first of its own, and the two wheels are copies
  // 1 and 2.
  EXPECT_EQ(MainObject.CopyNumbers, (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(CountEvents("load"), 1);
  // The number in InPzMem is the count of sharing subsystems, not a subsystem number: one call
  // covers both wheels.
  EXPECT_EQ(EventsNamed("InPzMem"), (std::vector<TLibEvent>{{"InPzMem", 2, 0}}));
  EXPECT_TRUE(SimSubsystems[2]->Library != nullptr);
  EXPECT_EQ(SimSubsystems[2]->InstanceCount, 2);
  // Only the first of the sharing subsystems holds the library; the other has a null Library and
  // the same entry addresses. Those addresses stay valid just as long as subsystem 2 keeps the
  // library loaded.
  EXPECT_TRUE(SimSubsystems[3]->Library == nullptr);
  EXPECT_EQ(SimSubsystems[3]->Entries, SimSubsystems[2]->Entries);
  EXPECT_EQ(CountEvents("DllInitData"), 2);  // once per sharing subsystem
  EXPECT_EQ(EventsNamed("ParCalc").front(), (TLibEvent{"ParCalc", 2, 3}));

  LibEvents.clear();
  MainObject.CloseModel();
  // Both subsystems hear message 150 before the shared memory is freed, once, and the library is
  // unloaded, once.
  const std::vector<TLibEvent> Expected{
      {"UserCalc", 2, 150}, {"UserCalc", 3, 150}, {"FreePzMem", 2, 0}, {"unload", 0, 0}};
  EXPECT_EQ(LibEvents, Expected);
}

// Needs a file system that tells upper from lower case; elsewhere both names would lead to one
// folder.
TEST_F(ModelLibraryBindingTest, FoldersThatDifferInCaseAreTwoLibraries) {
  const fs::path R = Temp.Path / "root";
  WriteSharingModel(R, {"Wheel", "wheel"});
  PutLibrary(R / "Wheel", "tl_v30");
  PutLibrary(R / "wheel", "tl_v30");
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  // Each wheel is copy 1 of its own folder, where two subsystems on one folder would give 1 and 2.
  EXPECT_EQ(MainObject.CopyNumbers, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(CountEvents("load"), 2);
  EXPECT_EQ(EventsNamed("InPzMem"), (std::vector<TLibEvent>{{"InPzMem", 1, 0}, {"InPzMem", 1, 0}}));
  MainObject.CloseModel();
  EXPECT_EQ(CountEvents("unload"), 2);
}

TEST_F(ModelLibraryBindingTest, AFailedSecondLibraryTearsDownTheFirst) {
  const fs::path R = Temp.Path / "root";
  WriteSharingModel(R, {"wheel"});
  PutLibrary(R, "tl_v30");
  PutLibrary(R / "wheel", "tl_v29");
  EXPECT_FALSE(MainObject.OpenModelFolder(R));
  // The wheel's library counts as loaded too: its version is refused after the load, so it also
  // has to be unloaded.
  EXPECT_EQ(CountEvents("load"), 2);
  // InPzMem ran only for the root's library, and FreePzMem only there; the
  // libraries never got DllInitData, so no model message reaches them.
  EXPECT_EQ(EventsNamed("InPzMem"), (std::vector<TLibEvent>{{"InPzMem", 1, 0}}));
  EXPECT_EQ(EventsNamed("FreePzMem"), (std::vector<TLibEvent>{{"FreePzMem", 1, 0}}));
  EXPECT_EQ(CountEvents("DllInitData"), 0);
  ExpectNoModelLeft();
}

TEST_F(ModelLibraryBindingTest, AGivenModelObjectBindsOnlyTheRootLibrary) {
  const fs::path R = Temp.Path / "root";
  WriteSharingModel(R, {"wheel"});
  PutLibrary(R, "tl_v30");
  PutLibrary(R / "wheel", "tl_v30");
  auto* M = new TVXSimpleObject(nullptr);
  ASSERT_TRUE(::LoadModel(M, R));
  ASSERT_TRUE(MainObject.OpenModel(M, false));
  EXPECT_EQ(MainObject.Model(), M);
  ASSERT_EQ(SubsystemCount, 2);
  EXPECT_EQ(CountEvents("load"), 1);
  // The wheel's folder does hold a library, so this flag and the single load show that it was not
  // bound.
  EXPECT_TRUE(SimSubsystems[2]->NoLibrary);
  MainObject.CloseModel();
  EXPECT_EQ(CountEvents("unload"), 1);
}

TEST_F(ModelLibraryBindingTest, LinearExternalSubsystemRefusesTheOpen) {
  const fs::path R = Temp.Path / "root";
  WriteSharingModel(R, {"wheel"});
  // Replaces the file that WriteSharingModel has just written, so it must come after that call.
  WriteWholeFile(R / "wheel" / "input.dat", "with main; version=30; eqtype=linear;\nwith end;\n");
  PutLibrary(R, "tl_v30");
  EXPECT_FALSE(MainObject.OpenModelFolder(R));
  EXPECT_TRUE(LogHas(FormatText(LoadString(285), {"root"})));
  ExpectNoModelLeft();
}

}  // namespace

namespace {

// The low six bits of MXCSR are sticky exception flags that ordinary arithmetic sets, so they are
// masked off before comparing. 0x1F80 and 0x1FA0, which differ only in the inexact flag, both give
// 0x1F80. Rounding mode, exception masks and the denormal settings remain.
uint32_t HostFloatControl() { return _mm_getcsr() & ~uint32_t(0x3F); }

TEST_F(ModelLibraryBindingTest, ALibraryCannotChangeTheFloatingPointSettings) {
  const fs::path Folder = Temp.Path / "m";
  WriteModel(Folder, "generation=composite;");
  PutLibrary(Folder, "tl_mxcsr");
  const uint32_t Before = HostFloatControl();
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  EXPECT_EQ(HostFloatControl(), Before);
  // The table's text 90064: the library changed the floating-point settings.
  EXPECT_TRUE(LogHas(LongestTextPiece(LoadString(90064))));
  // volatile keeps the compiler from working out the quotient in advance, so the division really
  // runs under the settings left by the open.
  volatile double Zero = 0.0;
  EXPECT_TRUE(std::isinf(1.0 / Zero));  // no trap
}

}  // namespace

namespace {

TEST_F(ModelLibraryBindingTest, AnExceptionDuringTheOpenLeavesNoModel) {
  const fs::path Folder = Temp.Path / "m";
  WriteModel(Folder, "generation=composite;");
  PutLibrary(Folder, "tl_v30");
  // Before the libraries are initialised: they get no model message.
  SimHooks.BuildTrees = [] { throw std::runtime_error("trees"); };
  EXPECT_FALSE(MainObject.OpenModelFolder(Folder));
  EXPECT_TRUE(LogHas(LoadString(845)));
  EXPECT_EQ(EventsNamed("FreePzMem"), (std::vector<TLibEvent>{{"FreePzMem", 1, 0}}));
  ExpectNoModelLeft();

  // After message -10 the libraries are told that the model closes.
  LibEvents.clear();
  // The first hook has to go, or the second open would stop there again and never reach InitTrees.
  SimHooks.BuildTrees = nullptr;
  SimHooks.InitTrees = [] { throw std::runtime_error("tree arrays"); };
  EXPECT_FALSE(MainObject.OpenModelFolder(Folder));
  // ExpectNoModelLeft does not fit here, since it demands that no UserCalc was sent.
  EXPECT_FALSE(MainObject.IsOpen());
  EXPECT_TRUE(SimSubsystems.empty());
  EXPECT_EQ(EventsNamed("UserCalc"),
            (std::vector<TLibEvent>{{"UserCalc", 1, -10}, {"UserCalc", 1, 150}}));
  EXPECT_EQ(CountEvents("FreePzMem"), 1);
  EXPECT_EQ(CountEvents("load"), CountEvents("unload"));
}

}  // namespace

namespace {

TEST_F(ModelLibraryBindingTest, AFreePascalLibraryBindsAndHearsTheModelMessages) {
  const fs::path Built = fs::path(VX_BINDING_TESTLIB_DIR) / "tl_pascal.so";
  if (!fs::exists(Built)) GTEST_SKIP() << "Free Pascal is not installed";
  const fs::path Folder = Temp.Path / "m";
  WriteModel(Folder, "generation=composite; language=pascal;");
  PutLibrary(Folder, "tl_pascal");
  // Taken before the load and compared after the open and again after the close, so a change made
  // while unloading would show as well.
  const uint32_t Before = HostFloatControl();
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  EXPECT_EQ(HostFloatControl(), Before);
  TDynLib& Lib = *SimSubsystems[1]->Library;
  auto Count = Lib.ProcAs<integer (*)(integer)>("TestCount");
  EXPECT_EQ(Count(0), 1);  // DllInitData
  EXPECT_EQ(Count(1), 1);  // InPzMem(1)
  EXPECT_EQ(Count(3), 2);  // ParCalc at open and before the first evaluation
  EXPECT_EQ(Count(4), 2);  // messages -10 and 1
  EXPECT_EQ(Lib.ProcAs<integer (*)()>("TestLastMessage")(), 1);
  EXPECT_EQ(CallCalcBiFrc(3, 1, 0, 0, 0), 31.0);
  MainObject.CloseModel();
  EXPECT_EQ(HostFloatControl(), Before);
}

}  // namespace

namespace {

TEST_F(ModelLibraryBindingTest, TheStepsOfOpenAndCloseRunInTheirOrder) {
  const fs::path Folder = Temp.Path / "m";
  WriteModel(Folder, "generation=composite;", "with const;\n  cnst=(a, 0);\n");
  PutLibrary(Folder, "tl_v30");
  // The returned lambda takes any arguments, so one marker fits hooks of different signatures. It
  // returns nothing, so a hook that must give a result needs its own lambda. VxTestEvent puts the
  // hooks' steps into the same list as the library's calls, which makes their relative order
  // testable.
  auto Mark = [](const char* Name) { return [Name](auto&&...) { VxTestEvent(Name, 0, 0); }; };
  SimHooks.CreateBodies = Mark("CreateBodies");
  SimHooks.UpdateKinematics = Mark("UpdateKinematics");
  SimHooks.BuildBodyCoordinateLists = Mark("BuildBodyCoordinateLists");
  SimHooks.ModelStateChanged = [](bool Open) { VxTestEvent("ModelStateChanged", Open, 0); };
  SimHooks.BuildElements = Mark("BuildElements");
  SimHooks.BuildTrees = Mark("BuildTrees");
  SimHooks.InitTrees = Mark("InitTrees");
  SimHooks.SetIntegrationDefaults = [](bool Linear, bool Contacts, const std::string& Name) {
    VxTestEvent("SetIntegrationDefaults", Linear, Contacts);
    EXPECT_EQ(Name, "m");
  };
  // Captured by reference in the hook below, so that hook must not run after this test has ended.
  fs::path Written;
  SimHooks.WriteInitialState = [&](const fs::path& File) {
    Written = File;
    VxTestEvent("WriteInitialState", 0, 0);
    return true;
  };
  SimHooks.CalcTreeRightHandSides = Mark("CalcTreeRightHandSides");
  SimHooks.FinishOpen = [](bool Restore) { VxTestEvent("FinishOpen", Restore, 0); };
  SimHooks.ClearTrees = Mark("ClearTrees");
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  EXPECT_EQ(Written, Folder / "input.xv");
  MainObject.CloseModel();
  // DllInitData and message -10 fall between BuildTrees and InitTrees. That is why an exception in
  // BuildTrees closes without any model message, while one in InitTrees leads to message 150. The
  // constant a is 0, hence the 0 in both ParCalc events.
  const std::vector<TLibEvent> Expected{
      {"load", 0, 0},
      {"InPzMem", 1, 0},
      {"CreateBodies", 0, 0},
      {"UpdateKinematics", 0, 0},
      {"BuildBodyCoordinateLists", 0, 0},
      {"ModelStateChanged", 1, 0},
      {"BuildElements", 0, 0},
      {"BuildTrees", 0, 0},
      {"DllInitData", 1, 1},
      {"UserCalc", 1, -10},
      {"InitTrees", 0, 0},
      {"ParCalc", 1, 0},
      {"UserCalc", 1, 1},
      {"SetIntegrationDefaults", 0, 0},
      {"WriteInitialState", 0, 0},
      {"ParCalc", 1, 0},
      {"CalcTreeRightHandSides", 0, 0},
      {"FinishOpen", 0, 0},
      {"UserCalc", 1, 150},
      {"ClearTrees", 0, 0},
      {"FreePzMem", 1, 0},
      {"unload", 0, 0},
      {"ModelStateChanged", 0, 0},
  };
  EXPECT_EQ(LibEvents, Expected);
}

}  // namespace

// The railway record has room for 16 wheelsets: a railway model with more is
// refused at the load with the count named, before any library is bound.
TEST_F(ModelLibraryBindingTest, ARailwayModelWithMoreThanSixteenWheelsetsIsRefused) {
  // The two sides of the limit: the last count that fits and the first that does not.
  for (const int Wheels : {16, 17}) {
    SCOPED_TRACE(Wheels);
    const fs::path Folder = Temp.Path / ("rw" + std::to_string(Wheels));
    std::string Lines = "$ Subsystems\n";
    for (int I = 1; I <= Wheels; ++I)
      Lines += "with subs" + std::to_string(I) + "; name=\"w" + std::to_string(I) +
               "\"; type=rwheel; wtype=6dof; semibase=0.75; radius=0.45;\n"
               "  with main;\n    type=mbs;\n  $ Bodies\n  with body1; name=\"axle\"; type=wset;\n"
               "  $ Joints\n  with end;\n";
    WriteModel(Folder, "type=railvehcl;", Lines);
    MessageLog->clear();
    // Sixteen open (without a library, as any model does); seventeen do not.
    EXPECT_EQ(MainObject.OpenModelFolder(Folder), Wheels == 16);
    // Comparing with the condition tests both ways: the refusal must be logged for 17 and must be
    // absent for 16.
    EXPECT_EQ(LogHas(FormatText(LoadString(10043), {"17", "16"})), Wheels == 17);
    // With 17 wheelsets this text must be missing, which shows that the refusal came before the
    // search for a library.
    EXPECT_EQ(LogHas(LongestTextPiece(LoadString(90061))), Wheels == 16);
    EXPECT_EQ(IsRailwayModel, Wheels == 16);
    MainObject.CloseModel();
  }
}
