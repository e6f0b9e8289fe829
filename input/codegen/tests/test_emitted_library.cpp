// A small model library written through the emitter itself, built by the
// real outside compiler of each language and loaded the way the simulator
// loads one: the frame units must make it meet the interface (version, init
// record with a null GetVarsProcPtr, services, body tables, pass flags read
// from the call-state record, instances, allocator, functions of the
// expression language, guarded exports, untouched floating-point state).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Translator.h"
#include "input/codegen/VXPolyglot.h"
#include "modellib/tests/harness/LibHarness.h"

namespace {

// Named slots of the services table, from the interface header.
struct TServiceSlot {
  const char* Name;
  int32_t Slot;
};
// The macro keeps the name, turned into a string, and the number of a VX_SERVICES row and drops
// its result and argument columns, so the table follows the interface header by itself.
const TServiceSlot ServiceSlots[] = {
#define VX_SLOT_ROW(name, n, result, args) {#name, n},
    VX_SERVICES(VX_SLOT_ROW)
#undef VX_SLOT_ROW
};

// Functions of the expression language as the library computes them: the
// number that FuncValue selects them by.
const char* const FuncNames[] = {"sin",    "cos",  "sqrt",  "abs",   "exp", "ln",  "sqr",
                                 "arctan", "sign", "heavi", "power", "tan", "ctan"};
// FuncValue numbers the names above from 1, so its 13 names take 1 to 13 and these two follow.
// Another name in the list moves both numbers and the loop bound in WriteProject.
const int32_t FuncDivide = 14;  // x / y
const int32_t FuncUnit = 15;    // TwiceA of the unit TstU

// Writes the unit TstU and the project VxTask as source text through one emitter. Each routine
// opened with Export must be closed with ExportEnd before the next begins, because the two halves
// together emit one guarded body. Export also collects the names that WriteProject lists at the
// end.
class TTestLibraryWriter {
 public:
  TTestLibraryWriter(TVXPolyglot& E, int32_t Language) : E(E), Pascal(Language == olPascal) {}

  // Language-specific text that the writers of a real library would produce
  // through their own rules (type declarations, raising an exception).
  void Raw(const std::string& PascalText, const std::string& CppText) {
    E.AddLine(Pascal ? PascalText : CppText);
  }

  // The first statements of a guarded export, and its end with the handler.
  void GuardBegin() {
    E.CallStatement("VXEnter", {});
    E.TryBegin();
  }
  // Closes what GuardBegin opened. VXFault is called inside the handler, and then the fault result
  // replaces whatever the body had set. Routines without a result pass an empty string, so no
  // result statement is emitted for them.
  void GuardEnd(const std::string& FaultResult) {
    E.TryBodyEnd();
    E.ExceptBegin();
    E.CallStatement("VXFault", {});
    if (!FaultResult.empty()) E.ResultStatement(FaultResult);
    E.TryEnd();
  }

  // Opens an exported routine and leaves the emitter inside its try block, so the statements that
  // follow in the caller become the guarded body. The name is recorded here, which keeps the
  // exports list in step with the routines.
  void Export(const std::string& Name, const std::string& Result, const TVXStrings& Params,
              const TVXStrings& Locals = {}) {
    Exports.push_back(Name);
    E.RoutineDefinition(Name, Result, rfExport | rfCdecl, Params);
    E.RoutineBodyBegin(Locals);
    GuardBegin();
  }
  void ExportEnd(const std::string& FaultResult) {
    GuardEnd(FaultResult);
    E.RoutineEnd();
  }

  // TwiceA is declared in the interface part and defined in the implementation part with the same
  // parameters, so that the project can call it across units. SaveModule has to end this module
  // before WriteProject starts the next on the same emitter.
  void WriteUnit(const std::filesystem::path& Folder) {
    E.ModuleHeader("@TstU");
    E.InterfaceSection();
    E.UsesClause({"NoxSt", "NoxDll"});
    E.RoutineHeader("TwiceA", "real_", 0, {"~real_", "x"});
    E.ImplementationSection();
    E.RoutineDefinition("TwiceA", "real_", 0, {"~real_", "x"});
    E.RoutineBodyBegin({});
    E.ResultStatement("2.0 * x");
    E.RoutineEnd();
    E.ModuleEnd();
    E.SaveModule("@" + (Folder / "TstU").string());
  }

  // The sources go into the language's own subfolder, while ExportsEnd is given the model folder
  // itself. The routines below share the variables that DllInitData and InPzMem fill, so those two
  // have to be called before the ones that read them.
  void WriteProject(const std::filesystem::path& ModelFolder) {
    const std::filesystem::path folder = ModelFolder / E.Folder;
    E.ModuleHeader("|VxTask");
    E.UsesClause({"NoxSt", "NoxDll", "DGetVars", "TstU"});

    // The instance record of one field and the instance table.
    E.TypeSection();
    E.RecordTypeBegin("_TstVars");
    E.ArrayVarDecl({"~real_", "a"});
    E.RecordTypeEnd("_TstVars");
    Raw("_TstVarPtr = ^_TstVars;", "typedef _TstVars* _TstVarPtr;");
    // Pascal needs a named array type before a pointer to it can be declared, hence the extra line
    // for _PzPtr. In C++ a pointer to pointers does the work of both, and that line stays empty.
    Raw("_PzArr = array[1..NSubsMax] of _TstVarPtr;", "typedef _TstVarPtr* _PzPtr;");
    Raw("_PzPtr = ^_PzArr;", "");
    E.TypeSectionEnd();
    E.VarSection({"~_PzPtr", "_PzAll", "~MatrRPtr", "_lMassMatrix"});

    const std::string rec = "DllRec";
    // Copies the fields of the init record into the variables of the library. They stay unset
    // until this export has run, so the body tables, SubIndx and the services are usable only
    // afterwards.
    Export("DllInitData", "", {"~&DllConnRec", rec});
    E.Statement("SubIndx", E.Member(rec, "SIndx"));
    E.Statement("NSubSystems", E.Member(rec, "NSubsys"));
    E.Statement("ParmArr", E.Member(rec, "PArr"));
    E.Statement("_FrcJCalc", E.Member(rec, "FrcJCalc_"));
    E.Statement("UserVars", E.Member(rec, "UVarsPtr"));
    E.Statement("CommonDataSource", E.Member(rec, "CommonDataSource"));
    // The address passes through VXProcAt instead of being copied, because it may be null.
    // CallEmpty calls GetVarsProc later, so a null has to become a routine that can be called and
    // does nothing.
    E.Statement("GetVarsProc", E.CallExpr("VXProcAt", {E.Member(rec, "GetVarsProcPtr")}));
    // The first pair is spelled out so that the compiler can deduce the element type of the list;
    // the bare braces after it are converted to that type.
    for (auto [var, field] : {std::pair{"_bForce", "bForce"},
                              {"_bMoment", "bMoment"},
                              {"_bQuaternion", "bQuaternion"},
                              {"_eQuaternion", "eQuaternion"},
                              {"_Mass", "mass"},
                              {"_RCenter", "rcenter"},
                              {"_TInertia", "tinertia"},
                              {"_NAV", "__NAV"}})
      E.Statement(var, E.Member(rec, field));
    E.CallStatement("InitProcedures", {});
    ExportEnd("");

    Export("VXVer", "integer", {});
    E.ResultStatement("30");
    ExportEnd("0");

    // Allocates a table of 8-byte pointers and one 8-byte record for each subsystem, enough for
    // the single real field. With _nsubs = 2 the table takes 16 bytes and the fields become 1.5
    // and 3.0. A second field in _TstVars needs a larger record size here.
    Export("InPzMem", "", {"~integer", "_nsubs"}, {"~integer", "_k"});
    E.Statement("LocalSubsystemCount", "_nsubs");
    E.Statement("_PzAll", E.CallExpr("VXGetMem", {"8 * _nsubs"}));
    E.ForBegin("_k", "1", "_nsubs");
    E.Statement(E.IndexExpr("_PzAll", {"_k"}), E.CallExpr("VXGetMem", {"8"}));
    E.Statement(E.PtrMember(E.IndexExpr("_PzAll", {"_k"}), "a"), "1.5 * _k");
    E.ForEnd();
    ExportEnd("");

    // The records go before the table, since their addresses are kept only there. The count must
    // be the one given to InPzMem, or the loop frees too few records or reads past the table.
    Export("FreePzMem", "", {"~integer", "_nsubs"}, {"~integer", "_k"});
    E.ForBegin("_k", "1", "_nsubs");
    E.CallStatement("VXFreeMem", {E.IndexExpr("_PzAll", {"_k"})});
    E.ForEnd();
    E.CallStatement("VXFreeMem", {"_PzAll"});
    ExportEnd("");

    // Goes through two indexes: SubIndx turns the simulator's subsystem number into the library's
    // own instance number, which then selects the record in _PzAll. It therefore needs both
    // DllInitData and InPzMem to have run.
    Export("InstanceValue", "real_", {"~integer", "_isubs"}, {"~_TstVarPtr", "_"});
    E.Statement("_", E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})}));
    E.ResultStatement(E.PtrMember("_", "a"));
    ExportEnd("-1.0");

    Export("LocalCount", "integer", {});
    E.ResultStatement("LocalSubsystemCount");
    ExportEnd("-1");

    // The body tables as the translation indexes them.
    Export("BodyValue", "real_", {"~integer", "kind", "_isubs", "b", "i", "k"});
    E.CaseBegin("kind");
    // The position in this list, counted from 1, is the kind that the test passes: _bForce is 1,
    // _TInertia 6 and _NAV 8. Reordering the rows changes the meaning of the numbers in the calls
    // to BodyValue.
    const std::vector<std::pair<std::string, TVXStrings>> tables = {
        {"_bForce", {"_isubs", "b", "i"}},
        {"_bMoment", {"_isubs", "b", "i"}},
        {"_Mass", {"_isubs", "b"}},
        {"_RCenter", {"_isubs", "b", "i"}},
        {"_eQuaternion", {"_isubs", "b", "i"}},
        {"_TInertia", {"_isubs", "b", "i", "k"}},
        {"_bQuaternion", {"_isubs", "b", "i", "k"}},
        {"_NAV", {"_isubs"}}};
    for (size_t t = 0; t < tables.size(); ++t) {
      E.CaseLabel(std::to_string(t + 1));
      E.ResultStatement(E.IndexExpr(tables[t].first, tables[t].second));
      E.CaseLabelEnd();
    }
    E.CaseElse();
    E.ResultStatement("-1.0");
    E.CaseLabelEnd();
    E.CaseEnd();
    ExportEnd("-1.0");

    // The two services that AllCalc calls for the joint forces.
    Export("JointForce", "real_", {"~integer", "_isubs", "k"}, {"~real_", "v"});
    // InitJFrc is called for the subsystem before GetJFrc, and GetJFrc delivers the force by
    // writing into v. The harness counts both calls, so the test can tell that each ran once.
    E.CallStatement("InitJFrc", {"_isubs"});
    E.CallStatement("GetJFrc", {"_isubs", "k", "v"});
    E.ResultStatement("v");
    ExportEnd("0.0");

    Export("FileFunction", "real_", {"~integer", "_isubs", "n", "which"},
           {"~real_", "v0", "v1", "v2"});
    // The service fills three values in one call, and which picks the one to return: 0 gives v0, 1
    // gives v1 and anything else v2. The second condition sits inside the first else branch, so
    // two IfEnd calls close the nest.
    E.CallStatement("GetTFunctionFromFile", {"_isubs", "n", "v0", "v1", "v2"});
    E.IfBegin(E.EqualExpr("which", "0"));
    E.ResultStatement("v0");
    E.ElseBegin();
    E.IfBegin(E.EqualExpr("which", "1"));
    E.ResultStatement("v1");
    E.ElseBegin();
    E.ResultStatement("v2");
    E.IfEnd();
    E.IfEnd();
    ExportEnd("0.0");

    // Pass flags and addresses read the way AllCalc reads them.
    Export("PassFlags", "integer", {}, {"~integer", "r"});
    E.Statement("r", "0");
    // The position of a flag gives its bit: 1 for kinematics, 2 for forces and 4 for the mass
    // matrix. A flag counts only when it equals 1, so values such as 2 or -1 add nothing.
    const char* flags[] = {"KinemCalculation", "ForcesCalculation", "MassMatrixCalculation"};
    for (int f = 0; f < 3; ++f) {
      E.IfBegin(E.EqualExpr(E.PtrMember("CommonData", flags[f]), "1"));
      E.Statement("r", "r + " + std::to_string(1 << f));
      E.IfEnd();
    }
    E.ResultStatement("r");
    ExportEnd("-1");

    Export("MassPass", "real_", {"~integer", "i"});
    // The matrix address is taken from the call-state record during the pass itself and only when
    // the flag is 1. The read of APredVector below lies outside the condition, so that vector must
    // be set in either case.
    E.IfBegin(E.EqualExpr(E.PtrMember("CommonData", "MassMatrixCalculation"), "1"));
    E.Statement("_lMassMatrix", E.PtrMember("CommonData", "MMatrixPtr"));
    E.Statement(E.IndexExpr("_lMassMatrix", {"2", "1"}), "5.0");
    E.IfEnd();
    E.ResultStatement(E.IndexExpr(E.PtrMember("CommonData", "APredVector"), {"i"}));
    ExportEnd("0.0");

    Export("FuncValue", "real_", {"~integer", "k", "~real_", "x", "y"});
    E.CaseBegin("k");
    // The bound is the length of FuncNames, and the labels run from 1 to 13. The parameter y is
    // passed on to power alone, the one function here with two arguments.
    for (int32_t f = 0; f < 13; ++f) {
      E.CaseLabel(std::to_string(f + 1));
      TVXStrings args = {"x"};
      if (std::string(FuncNames[f]) == "power") args.push_back("y");
      E.ResultStatement(E.CallExpr(FuncNames[f], args));
      E.CaseLabelEnd();
    }
    E.CaseLabel(std::to_string(FuncDivide));
    E.ResultStatement("x / y");
    E.CaseLabelEnd();
    E.CaseLabel(std::to_string(FuncUnit));
    E.ResultStatement(E.CallExpr("TwiceA", {"x"}));
    E.CaseLabelEnd();
    E.CaseElse();
    E.ResultStatement("0.0");
    E.CaseLabelEnd();
    E.CaseEnd();
    ExportEnd("0.0");

    Export("MemProbe", "pointer", {"~integer", "n"});
    E.ResultStatement(E.CallExpr("VXGetMem", {"n"}));
    ExportEnd(E.NilText);

    Export("MemFree", "", {"~pointer", "p"});
    E.CallStatement("VXFreeMem", {"p"});
    ExportEnd("");

    // Emits one case label for each row of ServiceSlots, so a slot number without a named service
    // falls to the else branch and yields nil. The test uses this to check which slots have no
    // procedure variable.
    Export("ServiceAddress", "pointer", {"~integer", "slot"});
    E.CaseBegin("slot");
    for (const TServiceSlot& s : ServiceSlots) {
      E.CaseLabel(std::to_string(s.Slot));
      // "@" of a Pascal procedure variable is the routine it holds.
      E.ResultStatement(E.TypeCast(Pascal ? E.AddressOf(s.Name) : s.Name, "pointer"));
      E.CaseLabelEnd();
    }
    E.CaseElse();
    E.ResultStatement(E.NilText);
    E.CaseLabelEnd();
    E.CaseEnd();
    ExportEnd(E.NilText);

    // Calls the procedures that stand for empty addresses.
    Export("CallEmpty", "integer", {});
    // The result 1 is reached only if both calls return normally; an exception caught by the guard
    // gives -1 instead.
    E.CallStatement("GetVarsProc", {});
    E.CallStatement("HideProgressText", {});
    E.ResultStatement("1");
    ExportEnd("-1");

    // Kind 1 raises in the middle of the body, before the result statement, so the caller must get
    // -1 from the handler. Other kinds come back unchanged, which shows that the guard leaves a
    // normal result alone.
    Export("Raiser", "integer", {"~integer", "kind"});
    E.IfBegin(E.EqualExpr("kind", "1"));
    Raw("raise TObject.Create;", "throw 1;");
    E.IfEnd();
    E.ResultStatement("kind");
    ExportEnd("-1");

    Export("FaultCount", "integer", {});
    E.ResultStatement("VXFaultCount");
    ExportEnd("-1");

    // The list has to come after the last Export, because the names are gathered while the
    // routines are written.
    E.ExportsBegin();
    E.ExportsList(Exports);
    E.ExportsEnd(ModelFolder, "VxTask");
    E.ModuleEnd();
    E.SaveModule("|" + (folder / "VxTask").string());
  }

 private:
  TVXPolyglot& E;
  bool Pascal;
  TVXStrings Exports;
};

// The foundation evaluator's value of Text with the locals x and y.
double Evaluated(const std::string& Text, double x, double y) {
  // The locals form a linked list, x pointing to y and y to nothing, so y has to exist before x.
  // An evaluation error marks the test as failed but still returns v; the fatal ASSERT macros
  // cannot be used in a function that returns a value.
  TTranslatorLocal ly{"y", y, false, nullptr};
  TTranslatorLocal lx{"x", x, false, &ly};
  std::string text = Text;
  TExprError err;
  double v = TranslateExpression(nullptr, text, &lx, err, false);
  EXPECT_EQ(err.Code, 0) << Text << " x=" << x << " y=" << y;
  return v;
}

// The parameter is the output language, olPascal or olCpp.
class EmittedLibrary : public ::testing::TestWithParam<int32_t> {};

// Each step prepares the next: write and compile the sources, load the library, allocate the
// instances, pass the init record, and only then call the exports that depend on them. FreePzMem
// comes last because it releases the instances that InstanceValue reads.
TEST_P(EmittedLibrary, MeetsTheInterfaceThroughTheFrame) {
  const int32_t language = GetParam();
  const bool pascal = language == olPascal;
  THarnessTempFolder model("vx-tstlib");
  TVXPolyglot& E = PolyglotOf(language);
  const std::filesystem::path folder = model.Path() / E.Folder;
  std::filesystem::create_directories(folder);
  TTestLibraryWriter writer(E, language);
  writer.WriteUnit(folder);
  writer.WriteProject(model.Path());

  const std::filesystem::path lib = folder / "VxTask.so";
  std::string log;
  ASSERT_TRUE(pascal ? CompilePascalLibrary(folder / "VxTask.dpr", lib, log)
                     : CompileCppLibrary(folder / "VxTask.cpp", lib, log))
      << log;

  TLibHarness h(2, 3);
  h.SubIndx = {1, 2};  // two subsystems of this library kind
  h.NAV = {4, 7};
  // Cleared before InitData, so that the library meets the null when it sets up its procedure
  // variables.
  h.Services.Slots[slotHideProgressText] = nullptr;  // left empty by the simulator
  // Both control words are read before the load, because loading a library already runs its
  // startup code, which could change rounding or exception masks for the whole thread.
  const uint32_t mxcsr = TLibHarness::MXCSRControl();
  const uint16_t x87 = TLibHarness::X87ControlWord();
  ASSERT_TRUE(h.Load(lib)) << h.LastError();
  EXPECT_EQ(TLibHarness::MXCSRControl(), mxcsr) << "after loading";
  EXPECT_EQ(TLibHarness::X87ControlWord(), x87) << "after loading";
  auto unchanged = [&](const char* after) {
    EXPECT_EQ(TLibHarness::MXCSRControl(), mxcsr) << "after " << after;
    EXPECT_EQ(TLibHarness::X87ControlWord(), x87) << "after " << after;
  };

  // No instances exist yet, so the count is still 0; InPzMem then sets it to 2.
  EXPECT_EQ(h.ProcAs<integer (*)()>("LocalCount")(), 0);
  EXPECT_EQ(h.ProcAs<TVXVerProc>("VXVer")(), 30);
  h.ProcAs<void (*)(integer)>("InPzMem")(2);
  EXPECT_EQ(h.ProcAs<integer (*)()>("LocalCount")(), 2);
  unchanged("InPzMem");

  h.InitData();  // GetVarsProcPtr is null
  unchanged("DllInitData");
  EXPECT_EQ(h.ProcAs<integer (*)()>("CallEmpty")(), 1);

  // Every named slot reaches the simulator's routine of that slot; an empty
  // one an empty routine; 27, 72 and 73 have no procedure variable.
  auto address = h.ProcAs<void* (*)(integer)>("ServiceAddress");
  // Walks over all slots and not just the named ones, so that a service bound to the wrong number
  // shows up as a wrong address.
  for (int32_t s = 0; s < CommonDataSlotCount; ++s) {
    void* a = address(s);
    if (s == 27 || s == 72 || s == 73) {
      EXPECT_EQ(a, nullptr) << "slot " << s;
    } else if (s == slotHideProgressText) {
      EXPECT_NE(a, nullptr);
      EXPECT_NE(a, reinterpret_cast<void*>(h.Services.Slots[s]));
    } else {
      EXPECT_EQ(a, reinterpret_cast<void*>(h.Services.Slots[s])) << "slot " << s;
    }
  }
  EXPECT_EQ(h.MarkerCalls[27] + h.MarkerCalls[72] + h.MarkerCalls[73], 0);

  auto joint = h.ProcAs<real_ (*)(integer, integer)>("JointForce");
  EXPECT_EQ(joint(2, 5), TLibHarness::JointForce(2, 5));
  EXPECT_EQ(h.InitJFrcCalls, 1);
  EXPECT_EQ(h.InitJFrcLastSubsys, 2);
  EXPECT_EQ(h.GetJFrcCalls, 1);
  auto file = h.ProcAs<real_ (*)(integer, integer, integer)>("FileFunction");
  for (int32_t w = 0; w < 3; ++w) EXPECT_EQ(file(1, 3, w), TLibHarness::FileFunction(1, 3)[w]);

  auto instance = h.ProcAs<real_ (*)(integer)>("InstanceValue");
  EXPECT_EQ(instance(1), 1.5);
  EXPECT_EQ(instance(2), 3.0);

  auto body = h.ProcAs<real_ (*)(integer, integer, integer, integer, integer)>("BodyValue");
  // Arguments that a table does not use are passed as 0. Indexes start at 1 in both languages, so
  // an emitter that shifts them wrongly reads a neighbouring value and fails here.
  for (int32_t s = 1; s <= 2; ++s)
    for (int32_t b = 1; b <= 3; ++b) {
      EXPECT_EQ(body(3, s, b, 0, 0), TLibHarness::Mass(s, b));
      for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(body(1, s, b, i, 0), TLibHarness::Force(s, b, i));
        EXPECT_EQ(body(2, s, b, i, 0), TLibHarness::Moment(s, b, i));
        EXPECT_EQ(body(4, s, b, i, 0), TLibHarness::RCenter(s, b, i));
        EXPECT_EQ(body(5, s, b, i, 0), TLibHarness::EQuaternion(s, b, i));
        for (int32_t k = 1; k <= 3; ++k) {
          EXPECT_EQ(body(6, s, b, i, k), TLibHarness::Inertia(s, b, i, k));
          EXPECT_EQ(body(7, s, b, i, k), TLibHarness::BQuaternion(s, b, i, k));
        }
      }
    }
  // The second entry of the NAV values {4, 7} set above.
  EXPECT_EQ(body(8, 2, 0, 0, 0), 7.0);

  // The pass flags that the simulator writes into the call-state record.
  auto flags = h.ProcAs<integer (*)()>("PassFlags");
  EXPECT_EQ(flags(), 0);
  // The last row checks that a flag must equal 1: with 2, -1 and 0 nothing is counted, although
  // two of the values are not zero.
  for (auto [k, f, m, expected] :
       {std::tuple{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 4}, {1, 1, 1, 7}, {2, -1, 0, 0}}) {
    h.UserVars.KinemCalculation = k;
    h.UserVars.ForcesCalculation = f;
    h.UserVars.MassMatrixCalculation = m;
    EXPECT_EQ(flags(), expected) << k << f << m;
  }
  // The rows are as long as a lower triangle needs, one element and then two. Element (2, 1) is
  // row2[0], which must become 5.0, while row2[1] must stay 0. Index 3 of pred is its last value,
  // 2.5.
  double row1[1] = {0}, row2[2] = {0, 0}, pred[3] = {0.5, 1.5, 2.5};
  double* rows[2] = {row1, row2};
  h.UserVars.MMatrixPtr = rows;
  h.UserVars.APredVector = pred;
  h.UserVars.MassMatrixCalculation = 1;
  EXPECT_EQ(h.ProcAs<real_ (*)(integer)>("MassPass")(3), 2.5);
  EXPECT_EQ(row2[0], 5.0);
  EXPECT_EQ(row2[1], 0.0);

  auto getmem = h.ProcAs<void* (*)(integer)>("MemProbe");
  auto* block = static_cast<unsigned char*>(getmem(16));
  ASSERT_NE(block, nullptr);
  // The allocator must hand out zeroed memory. The block is then given back through the library's
  // own MemFree, since memory has to return to the allocator that it came from.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0) << i;
  h.ProcAs<void (*)(void*)>("MemFree")(block);

  // Every function of the expression language against the evaluator.
  auto func = h.ProcAs<real_ (*)(integer, real_, real_)>("FuncValue");
  struct TFuncCase {
    const char* Name;
    double x, y;
    const char* Text;  // the evaluator's text, or null: Expected holds the value
    double Expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Rows with a text take their expected value from the evaluator and ignore the last column.
  // Those with a null text state the value directly, among them the cases outside a function's
  // domain, which must give NaN or an infinity and not raise an exception.
  const TFuncCase cases[] = {
      {"sin", 0.7, 0, "sin(x)", 0},
      {"cos", 0.7, 0, "cos(x)", 0},
      {"sqrt", 2.25, 0, "sqrt(x)", 0},
      {"abs", -2.5, 0, "abs(x)", 0},
      {"abs", 3.25, 0, "abs(x)", 0},
      {"exp", 1.3, 0, "exp(x)", 0},
      {"ln", 3.5, 0, "ln(x)", 0},
      {"sqr", -1.5, 0, "sqr(x)", 0},
      {"arctan", 0.4, 0, "arctan(x)", 0},
      {"sign", -3, 0, "sign(x)", 0},
      {"sign", 0, 0, "sign(x)", 0},
      {"sign", 2, 0, "sign(x)", 0},
      {"heavi", 0, 0, "heavi(x)", 0},
      {"heavi", 0.1, 0, "heavi(x)", 0},
      {"heavi", -1, 0, "heavi(x)", 0},
      {"power", 2, 0.5, "x^y", 0},
      {"power", -2, 3, "x^y", 0},
      {"power", -8, 2, "x^y", 0},
      {"power", 0, 2, "x^y", 0},
      {"power", 1.7, -2.25, "x^y", 0},
      {"tan", 0.3, 0, nullptr, std::tan(0.3)},
      {"ctan", 0.3, 0, nullptr, std::cos(0.3) / std::sin(0.3)},
      {"sqrt", -1, 0, nullptr, nan},
      {"ln", -1, 0, nullptr, nan},
      {"ln", 0, 0, nullptr, -inf},
      {"power", -8, 1.0 / 3, nullptr, nan},
      {"power", 0, -1, nullptr, inf},
      {"divide", 1, 0, nullptr, inf},
      {"divide", -1, 0, nullptr, -inf},
      {"TwiceA", 1.25, 0, nullptr, 2.5},
  };
  for (const TFuncCase& c : cases) {
    // Turns the name into the number that FuncValue expects, its position plus 1: sin gives 1 and
    // power 11. The names divide and TwiceA are not in FuncNames and are handled first; other
    // names must be spelled as they are there.
    int32_t k =
        std::string(c.Name) == "divide" ? FuncDivide
        : std::string(c.Name) == "TwiceA"
            ? FuncUnit
            : int32_t(std::find_if(std::begin(FuncNames), std::end(FuncNames),
                                   [&](const char* n) { return c.Name == std::string(n); }) -
                      std::begin(FuncNames)) +
                  1;
    const double expected = c.Text ? Evaluated(c.Text, c.x, c.y) : c.Expected;
    const double got = func(k, c.x, c.y);
    // NaN is unequal even to itself and the difference of two equal infinities is NaN, so neither
    // can go through the tolerance check. For finite values the tolerance is relative above 1 and
    // absolute below: an expected 64 allows 6.4e-13.
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(got)) << c.Name << "(" << c.x << ", " << c.y << ") = " << got;
    else if (std::isinf(expected))
      EXPECT_EQ(got, expected) << c.Name << "(" << c.x << ", " << c.y << ")";
    else
      EXPECT_NEAR(got, expected, 1e-14 * std::max(1.0, std::fabs(expected)))
          << c.Name << "(" << c.x << ", " << c.y << ")";
    // Checked after each function, because a maths routine may switch rounding or exception masks
    // for its own use and must restore them.
    unchanged(c.Name);
  }

  // An exception inside an export is caught by its guard, never crossing.
  auto raiser = h.ProcAs<integer (*)(integer)>("Raiser");
  auto faults = h.ProcAs<integer (*)()>("FaultCount");
  // A call without an exception comes first, to show that the fault counter stays at 0 until
  // something is really caught.
  EXPECT_EQ(raiser(0), 0);
  EXPECT_EQ(faults(), 0);
  EXPECT_EQ(raiser(1), -1);
  EXPECT_EQ(faults(), 1);
  unchanged("a caught exception");

  // The same count as in the call to InPzMem.
  h.ProcAs<void (*)(integer)>("FreePzMem")(2);
  unchanged("FreePzMem");
}

// Runs the whole test once for each language and names the runs Pascal and Cpp instead of by
// index.
INSTANTIATE_TEST_SUITE_P(BothLanguages, EmittedLibrary, ::testing::Values(olPascal, olCpp),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return info.param == olPascal ? std::string("Pascal")
                                                         : std::string("Cpp");
                         });

}  // namespace
