// The element unit nE: DoElement evaluates the common-factor tree, one
// assignment per node, in passes selected by its mode argument; each pass is
// split into called sub-procedures of at most ElementChunkSize statements.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/Poly.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"

namespace {

const TVXStrings DoElementParams = {"~VectRPtr", "_x", "_v", "~integer", "_mode", "_isubs"};

// The sub-procedures of the passes, written before DoElement; DoElement's
// case label M calls Chunks[M - 1] in order. Without an emitter it only
// numbers the statements' routines (the plan of the locals).
class TPassWriter {
 public:
  TPassWriter(TVXPolyglot* E, const std::string& N,
              const std::vector<std::vector<std::string>>* Locals = nullptr)
      : E(E), N(N), Locals(Locals) {}

  std::vector<std::vector<std::string>> Chunks;  // per label, the routines it calls
  bool LabelOpen = false;
  int32_t Routine = -1;  // number of the open routine, from 0
  int32_t Labels = 0;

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
      return;
    }
    if (RoutineOpen) EndRoutine();
    ++Routine;
    const std::string Name =
        "DoElement" + std::to_string(Labels) + "_" + std::to_string(Chunks.back().size() + 1);
    Chunks.back().push_back(Name);
    if (E != nullptr) {
      E->RoutineDefinition(
          Name, "", 0, {"~VectRPtr", "_x", "_v", "~integer", "_isubs", "~_" + N + "VarPtr", "_"});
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

 private:
  void EndRoutine() {
    if (E != nullptr) E->RoutineEnd();
    RoutineOpen = false;
  }
  TVXPolyglot* E;
  std::string N;
  const std::vector<std::vector<std::string>>* Locals;
  bool RoutineOpen = false;
  int32_t Count = 0;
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
    } else if (F->Id == S.LastIntermediate && !S.LinearModel) {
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
}

// The intermediate variables that can be locals of their routine: nodes
// read only by statements of the routine that assigns them and by no text
// outside DoElement (External, by cell). Marks them in Local (by cell) and
// gives each routine its declarations.
std::vector<std::vector<std::string>> PlanLocals(const std::vector<char>& External,
                                                 std::vector<char>& Local) {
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
  std::vector<std::vector<std::string>> Decls(size_t(P.Routine + 1));
  Local.assign(Cells, 0);
  for (size_t k = 1; k < Cells; ++k) {
    if (Owner[k] < 0 || Shared[k] || (k < External.size() && External[k])) continue;
    Local[k] = 1;
    std::vector<std::string>& D = Decls[size_t(Owner[k])];
    if (D.size() % 9 == 0) D.push_back("~real_");  // eight names to a declaration
    D.push_back("_w" + std::to_string(k));
  }
  return Decls;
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
  std::vector<std::vector<std::string>> Decls;
  if (External != nullptr) Decls = PlanLocals(*External, Local);
  struct TRestore {
    bool Recording;
    ~TRestore() {
      RecordIntermediateRefs = Recording;
      LocalIntermediates = nullptr;
    }
  } Restore{Recording};
  LocalIntermediates = External != nullptr ? &Local : nullptr;

  E.Clear();
  E.ModuleHeader("@" + N + "E");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader("DoElement", "", rfExport | rfCdecl, DoElementParams);
  E.ImplementationSection();
  E.UsesClause({N + "C", "_T" + N});

  TPassWriter P(&E, N, &Decls);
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
