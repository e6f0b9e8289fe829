// The element unit nE: DoElement evaluates the common-factor tree, one
// assignment per node, in passes selected by its mode argument; each pass is
// split into called sub-procedures of at most ElementChunkSize statements.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "input/codegen/BuildDriver.h"
#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/Poly.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

const TVXStrings DoElementParams = {"~VectRPtr", "_x", "_v", "~integer", "_mode", "_isubs"};

// The sub-procedures of the passes, written before DoElement; DoElement's
// case label M calls Chunks[M - 1] in order. Without an emitter it only
// numbers the statements' routines (the plan of the locals and units).
// Routines that PartOf gives a separate source unit (C++) are written into
// that unit's text; the element unit then declares them before DoElement.
class TPassWriter {
 public:
  TPassWriter(TVXPolyglot* E, const std::string& N,
              const std::vector<std::vector<std::string>>* Locals = nullptr,
              const std::vector<int32_t>* PartOf = nullptr)
      : E(E), N(N), Locals(Locals), PartOf(PartOf) {}

  std::vector<std::vector<std::string>> Chunks;  // per label, the routines it calls
  bool LabelOpen = false;
  int32_t Routine = -1;  // number of the open routine, from 0
  int32_t Labels = 0;
  std::vector<int32_t> RoutineStatements;  // per routine (plan)
  std::vector<std::string> PartTexts;      // per separate unit, its text
  std::vector<std::string> Declared;       // routines defined in separate units

  TVXStrings RoutineParams() const {
    return {"~VectRPtr", "_x", "_v", "~integer", "_isubs", "~_" + N + "VarPtr", "_"};
  }
  void OpenLabelIfNeeded() {
    if (LabelOpen) return;
    ++Labels;
    if (E != nullptr) ++ElementPasses.M;
    Chunks.emplace_back();
    LabelOpen = true;
    Count = 0;
  }
  // Before each statement: a new sub-procedure when none is open or the open
  // one is full.
  void BeforeStatement() {
    OpenLabelIfNeeded();
    if (RoutineOpen && Count < ElementChunkSize) {
      ++Count;
      if (E == nullptr) ++RoutineStatements.back();
      return;
    }
    if (RoutineOpen) EndRoutine();
    ++Routine;
    const std::string Name =
        "DoElement" + std::to_string(Labels) + "_" + std::to_string(Chunks.back().size() + 1);
    Chunks.back().push_back(Name);
    if (E == nullptr) {
      RoutineStatements.push_back(1);
    } else {
      const int32_t Part =
          PartOf != nullptr && size_t(Routine) < PartOf->size() ? (*PartOf)[size_t(Routine)] : -1;
      if (Part != OpenPart) SwitchPart(Part);
      if (Part >= 0) Declared.push_back(Name);
      E->RoutineDefinition(Name, "", 0, RoutineParams());
      E->RoutineBodyBegin(Locals != nullptr && size_t(Routine) < Locals->size()
                              ? (*Locals)[size_t(Routine)]
                              : std::vector<std::string>{});
    }
    RoutineOpen = true;
    Count = 1;
  }
  void CloseLabel() {
    if (RoutineOpen) EndRoutine();
    LabelOpen = false;
  }
  // After the last statement: back to the element unit's own text.
  void Finish() {
    CloseLabel();
    if (E != nullptr && OpenPart >= 0) SwitchPart(-1);
  }

 private:
  void EndRoutine() {
    if (E != nullptr) E->RoutineEnd();
    RoutineOpen = false;
  }
  void SwitchPart(int32_t Part) {
    if (OpenPart >= 0) {
      PartTexts[size_t(OpenPart)] += E->Text();
      E->Lines = std::move(MainLines);
    }
    OpenPart = Part;
    if (Part < 0) return;
    MainLines = std::move(E->Lines);
    E->Lines.clear();
    if (PartTexts.size() <= size_t(Part)) {
      PartTexts.resize(size_t(Part) + 1);
      E->Comment("Source unit " + std::to_string(Part + 1) + " of the element routine of " + N);
      E->UsesClause({"NoxSt", "NoxDll", "_T" + N});
      E->AddLine("extern MatrRPtr _lMassMatrix;");
      E->AddBlankLine();
    }
  }
  TVXPolyglot* E;
  std::string N;
  const std::vector<std::vector<std::string>>* Locals;
  const std::vector<int32_t>* PartOf;
  bool RoutineOpen = false;
  int32_t Count = 0;
  int32_t OpenPart = -1;
  TVXStrings MainLines;
};

// The statements of DoElement in their order, through P: one per node, the
// pass boundaries after the last kinematics and forces nodes, then the
// mass-matrix elements. Node and Entry are called after P.BeforeStatement.
template <typename NodeFn, typename EntryFn, typename BoundaryFn>
void WalkElementStatements(TPassWriter& P, NodeFn&& Node, EntryFn&& Entry, BoundaryFn&& Boundary) {
  const TSynthesisState& S = SynthesisState;
  for (const FactorNode* F = S.Engine.FactorTree.FactorNodeList; F != nullptr; F = F->Next) {
    P.BeforeStatement();
    Node(*F);
    if (F->Id == S.LastKinIntermediate) {
      P.CloseLabel();
      Boundary(true);
    }
    // When the forces added no node, the mode of the last kinematics node
    // also ends the forces: the mass block starts after it, not before it.
    if (F->Id == S.LastIntermediate && !S.LinearModel) {
      P.CloseLabel();
      Boundary(false);
    }
  }
  P.CloseLabel();
  if (S.SynthesisMethod != 1 && !S.LinearModel) {
    const auto& MM = SynthesisWork.SyntMassMatrix;
    for (int32_t i = 1; i <= S.DofCount; ++i)
      for (int32_t j = 1; j <= i; ++j) {
        if (size_t(j) >= MM.size() || size_t(i) >= MM[size_t(j)].size()) continue;
        const Poly& E = MM[size_t(j)][size_t(i)];
        if (E.IsNil()) continue;
        P.BeforeStatement();
        Entry(i, j, E);
      }
    P.CloseLabel();
  }
  P.Finish();
}

// The intermediate variables that can be locals of their routine: nodes
// read only by statements of the routine that assigns them and by no text
// outside DoElement (External, by cell). Marks them in Local (by cell) and
// gives each routine its declarations.
std::vector<std::vector<std::string>> PlanLocals(const std::vector<char>* External,
                                                 std::vector<char>& Local,
                                                 std::vector<int32_t>& RoutineStatements) {
  const TSynthesisState& S = SynthesisState;
  const int32_t N = S.N_Global_Symbols();
  const size_t Cells = size_t(std::max(S.Engine.FactorTree.NextIntermediateId - N, 0)) + 1;
  std::vector<int32_t> Owner(Cells, -1);
  std::vector<char> Shared(Cells, 0);
  TPassWriter P(nullptr, SourceUnitName);
  auto Read = [&](int32_t Id) {
    const int32_t k = std::abs(Id) - N;
    if (k <= 0 || size_t(k) >= Cells) return;
    if (Owner[size_t(k)] != P.Routine) Shared[size_t(k)] = 1;
  };
  WalkElementStatements(
      P,
      [&](const FactorNode& F) {
        for (const int32_t Id : F.Kind == FactorNodeSum ? F.SumIds : F.Factors) Read(Id);
        const int32_t k = F.Id - N;
        if (k > 0 && size_t(k) < Cells) Owner[size_t(k)] = P.Routine;
      },
      [&](int32_t, int32_t, const Poly& Entry) {
        TermChunkList Chunks;
        PolyToChunks(Entry, Chunks);
        for (const TermChunk& C : Chunks)
          for (const int32_t Id : C.Symbols) Read(Id);
        FreeChunks(Chunks);
      },
      [](bool) {});
  RoutineStatements = P.RoutineStatements;
  std::vector<std::vector<std::string>> Decls(size_t(P.Routine + 1));
  Local.assign(Cells, 0);
  if (External == nullptr) return Decls;
  for (size_t k = 1; k < Cells; ++k) {
    if (Owner[k] < 0 || Shared[k] || (k < External->size() && (*External)[k])) continue;
    Local[k] = 1;
    std::vector<std::string>& D = Decls[size_t(Owner[k])];
    if (D.size() % 9 == 0) D.push_back("~real_");  // eight names to a declaration
    D.push_back("_w" + std::to_string(k));
  }
  return Decls;
}

// The separate source units of the element routine, <N>E1.cpp ..., and
// their list (SourceUnitListName: one file name a line; empty when there are none)
// that the build driver compiles. The units of the previous list go first,
// so none of an earlier run is left to be linked.
void WriteElementSourceUnits(const std::string& Folder, const std::string& N,
                             const std::vector<std::string>& Texts) {
  const fs::path List = fs::path(Folder) / SourceUnitListName;
  for (const std::string& Old : ReadSourceUnitList(List)) {
    std::error_code Ec;
    fs::remove(fs::path(Folder) / Old, Ec);
  }
  std::string Names;
  for (size_t p = 0; p < Texts.size(); ++p) {
    const std::string Name = N + "E" + std::to_string(p + 1) + ".cpp";
    std::string Error;
    if (!AtomicWriteFile(fs::path(Folder) / Name, Texts[p], &Error))
      throw ESynthesisError("Cannot write " + (fs::path(Folder) / Name).string() + ": " + Error);
    Names += Name + "\n";
  }
  std::string Error;
  if (!AtomicWriteFile(List, Names, &Error))
    throw ESynthesisError("Cannot write " + List.string() + ": " + Error);
}

}  // namespace

void WriteElementUnit() { WriteElementUnitText(nullptr); }

void WriteElementUnitText(const std::vector<char>* External) {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;
  ElementPasses = TElementPasses{};
  AdditionCount = MultiplicationCount = 0;
  // The routine's own statements are no outside reads of its cells.
  const bool Recording = RecordIntermediateRefs;
  RecordIntermediateRefs = false;
  std::vector<char> Local;
  std::vector<int32_t> Statements;
  const std::vector<std::vector<std::string>> Decls = PlanLocals(External, Local, Statements);
  // C++: a large routine is compiled as several source units (the build
  // driver compiles them at the same time), each of about
  // ElementUnitStatements statements; DoElement stays in the element unit.
  std::vector<int32_t> PartOf(Statements.size(), -1);
  if (S.OutputLanguage == olCpp) {
    int32_t Part = 0, InPart = 0;
    for (size_t r = 0; r < Statements.size(); ++r) {
      if (InPart >= ElementUnitStatements) ++Part, InPart = 0;
      PartOf[r] = Part;
      InPart += Statements[r];
    }
    if (Part == 0) PartOf.assign(Statements.size(), -1);  // one unit: no split
  }
  struct TRestore {
    bool Recording;
    ~TRestore() {
      RecordIntermediateRefs = Recording;
      LocalIntermediates = nullptr;
    }
  } Restore{Recording};
  LocalIntermediates = External != nullptr ? &Local : nullptr;
  IntermediateLocalsWritten.clear();

  E.Clear();
  E.ModuleHeader("@" + N + "E");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader("DoElement", "", rfExport | rfCdecl, DoElementParams);
  E.ImplementationSection();
  E.UsesClause({N + "C", "_T" + N});

  TPassWriter P(&E, N, &Decls, &PartOf);
  WalkElementStatements(
      P,
      [&](const FactorNode& Node) {
        if (Node.Kind == FactorNodeSum)
          IntermediateSumStatement(Node.SumIds, Node.SumSigns, int32_t(Node.SumIds.size()),
                                   Node.Id);
        else
          IntermediateProductStatement(Node.Factors, Node.Id);
      },
      [&](int32_t i, int32_t j, const Poly& Entry) {
        E.Statement(E.IndexExpr("_lMassMatrix", {std::to_string(i), std::to_string(j)}),
                    PolyToText(Entry));
      },
      [&](bool Kinematics) {
        if (Kinematics) {
          ElementPasses.KinAdd = AdditionCount;
          ElementPasses.KinMul = MultiplicationCount;
          ElementPasses.F = ElementPasses.M;
        } else {
          ElementPasses.ForAdd = AdditionCount - ElementPasses.KinAdd;
          ElementPasses.ForMul = MultiplicationCount - ElementPasses.KinMul;
          ElementPasses.S = ElementPasses.M;
        }
      });

  for (const std::string& R : P.Declared) E.RoutineHeader(R, "", 0, P.RoutineParams());
  if (!P.Declared.empty()) E.AddBlankLine();
  E.RoutineDefinition("DoElement", "", 0, DoElementParams);
  E.RoutineBodyBegin({"~_" + N + "VarPtr", "_"});
  E.Statement("_", E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})}));
  E.CaseBegin("_mode");
  if (P.Chunks.empty()) {
    E.CaseLabel("0");
    E.CaseLabelEnd();
  }
  for (size_t m = 0; m < P.Chunks.size(); ++m) {
    E.CaseLabel(std::to_string(m + 1));
    for (const std::string& R : P.Chunks[m]) E.CallStatement(R, {"_x", "_v", "_isubs", "_"});
    E.CaseLabelEnd();
  }
  E.CaseEnd();
  E.RoutineEnd();
  E.ModuleEnd();
  E.SaveModule("@" + S.ModelDir + E.Folder + N + "E");
  IntermediateLocalsWritten = Local;
  if (S.OutputLanguage == olCpp) WriteElementSourceUnits(S.ModelDir + E.Folder, N, P.PartTexts);

  TElementPasses& R = ElementPasses;
  R.TotalAdd = AdditionCount;
  R.TotalMul = MultiplicationCount;
  if (External != nullptr) return;  // the rewrite with locals: counted already
  auto Line = [&](const char* Label, int32_t Add, int32_t Mul) {
    S.ProtocolLines.push_back(std::string(Label) + std::to_string(Add) +
                              "; * :" + std::to_string(Mul));
  };
  S.ProtocolLines.push_back("      NUMBER OF OPERATIONS");
  Line("  Kinematics   +/- : ", R.KinAdd, R.KinMul);
  Line("  Forces       +/- : ", R.ForAdd, R.ForMul);
  Line("  Mass matrix  +/- : ", R.TotalAdd - R.ForAdd - R.KinAdd, R.TotalMul - R.ForMul - R.KinMul);
  Line("  Altogether   +/- : ", R.TotalAdd, R.TotalMul);
}
