// The element unit nE: DoElement evaluates the common-factor tree, one
// assignment per node, in passes selected by its mode argument; each pass is
// split into called sub-procedures of at most ElementChunkSize statements.
#include <string>
#include <vector>

#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"

namespace {

const TVXStrings DoElementParams = {"~VectRPtr", "_x", "_v", "~integer", "_mode", "_isubs"};

// The sub-procedures of the passes, written before DoElement; DoElement's
// case label M calls Chunks[M - 1] in order.
class TPassWriter {
 public:
  TPassWriter(TVXPolyglot& E, const std::string& N) : E(E), N(N) {}

  std::vector<std::vector<std::string>> Chunks;  // per label, the routines it calls
  bool LabelOpen = false;

  void OpenLabelIfNeeded() {
    if (LabelOpen) return;
    ++ElementPasses.M;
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
    const std::string Name = "DoElement" + std::to_string(ElementPasses.M) + "_" +
                             std::to_string(Chunks.back().size() + 1);
    Chunks.back().push_back(Name);
    E.RoutineDefinition(Name, "", 0,
                        {"~VectRPtr", "_x", "_v", "~integer", "_isubs", "~_" + N + "VarPtr", "_"});
    E.RoutineBodyBegin({});
    RoutineOpen = true;
    Count = 1;
  }
  void CloseLabel() {
    if (RoutineOpen) EndRoutine();
    LabelOpen = false;
  }

 private:
  void EndRoutine() {
    E.RoutineEnd();
    RoutineOpen = false;
  }
  TVXPolyglot& E;
  std::string N;
  bool RoutineOpen = false;
  int32_t Count = 0;
};

}  // namespace

void WriteElementUnit() {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;
  ElementPasses = TElementPasses{};
  AdditionCount = MultiplicationCount = 0;

  E.Clear();
  E.ModuleHeader("@" + N + "E");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader("DoElement", "", rfExport | rfCdecl, DoElementParams);
  E.ImplementationSection();
  E.UsesClause({N + "C", "_T" + N});

  TPassWriter P(E, N);
  for (const FactorNode* Node = S.Engine.FactorTree.FactorNodeList; Node != nullptr;
       Node = Node->Next) {
    P.BeforeStatement();
    if (Node->Kind == FactorNodeSum)
      IntermediateSumStatement(Node->SumIds, Node->SumSigns, int32_t(Node->SumIds.size()),
                               Node->Id);
    else
      IntermediateProductStatement(Node->Factors, Node->Id);
    if (Node->Id == S.LastKinIntermediate) {
      P.CloseLabel();
      ElementPasses.KinAdd = AdditionCount;
      ElementPasses.KinMul = MultiplicationCount;
      ElementPasses.F = ElementPasses.M;
    }
    // When the forces added no node, the mode of the last kinematics node
    // also ends the forces: the mass block starts after it, not before it.
    if (Node->Id == S.LastIntermediate && !S.LinearModel) {
      P.CloseLabel();
      ElementPasses.ForAdd = AdditionCount - ElementPasses.KinAdd;
      ElementPasses.ForMul = MultiplicationCount - ElementPasses.KinMul;
      ElementPasses.S = ElementPasses.M;
    }
  }
  P.CloseLabel();
  if (S.SynthesisMethod != 1 && !S.LinearModel) {
    const auto& MM = SynthesisWork.SyntMassMatrix;
    for (int32_t i = 1; i <= S.DofCount; ++i)
      for (int32_t j = 1; j <= i; ++j) {
        if (size_t(j) >= MM.size() || size_t(i) >= MM[size_t(j)].size()) continue;
        const Poly& Entry = MM[size_t(j)][size_t(i)];
        if (Entry.IsNil()) continue;
        P.BeforeStatement();
        E.Statement(E.IndexExpr("_lMassMatrix", {std::to_string(i), std::to_string(j)}),
                    PolyToText(Entry));
      }
    P.CloseLabel();
  }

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
