// Support of the direct-method tests: a synthesis run on a copy of a model
// folder in a temporary folder, a snapshot of the synthesis state taken
// before its release, and a numeric evaluator of that snapshot: the
// common-factor nodes in list order, then any polynomial, at a state of
// coordinates, velocities, identifiers and run-time values.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/SynthesisDriver.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"

namespace fs = std::filesystem;

// A copy of one common-factor node that owns its data, so it outlives the tree. Products use
// Factors; sums use SumIds with the sign at the same position in SumSigns.
struct TSnapNode {
  int32_t Kind = 0, Id = 0;
  std::vector<int32_t> Factors, SumIds, SumSigns;
  bool operator==(const TSnapNode&) const = default;
};

// Rotation A is global to body, stored by rows; r and v are in global axes, w in body axes.
struct TSnapBody {
  PolyMatrix A;
  PolyVector r, v, w;
};

// What a test reads of a run.
struct TSynthSnapshot {
  // N, T and R give the symbol layout that the evaluator needs; NextId bounds the value table,
  // since nodes and constants are numbered beyond the symbols.
  int32_t N = 0, T = 0, R = 0, Dof = 0, Bodies = 0, NextId = 0, IntermediateCount = 0;
  std::vector<std::string> Names;
  std::vector<int32_t> CoordSymbols;
  std::vector<TSnapNode> Nodes;
  std::vector<CoefficientConstant> Constants;
  std::vector<std::vector<Poly>> Mass;
  std::vector<Poly> Column;
  std::vector<TSnapBody> Body;  // 1..Bodies
  // Per joint (0-based) and coordinate: the partial axes of the joint.
  std::vector<std::vector<PolyVector>> TransAxes, RotAxes;
  bool Taken = false;

  // Copies out of SynthesisState and SynthesisWork, so it has to run while both are still filled,
  // which is when the inspector is called. Polynomials are copied one by one with PolyCopy and
  // leave the run's own data as it was.
  void Take() {
    const TSynthesisState& S = SynthesisState;
    N = S.N_Global_Symbols();
    T = S.T();
    R = S.R();
    Dof = S.DofCount;
    Bodies = S.BodyCount;
    IntermediateCount = S.IntermediateCount;
    const TFactorTree& Tree = S.Engine.FactorTree;
    NextId = Tree.NextIntermediateId;
    Names = S.Engine.SymbolNames;
    CoordSymbols = S.CoordSymbols;
    Nodes.clear();
    // The list order is kept because the evaluator goes through the nodes once, from front to
    // back.
    for (const FactorNode* Nd = Tree.FactorNodeList; Nd != nullptr; Nd = Nd->Next)
      Nodes.push_back({Nd->Kind, Nd->Id, Nd->Factors, Nd->SumIds, Nd->SumSigns});
    Constants = Tree.ConstantList;
    Mass.assign(size_t(Dof) + 1, std::vector<Poly>(size_t(Dof) + 1));
    Column.assign(size_t(Dof) + 1, Poly{});
    for (int32_t i = 1; i <= Dof; ++i) {
      Column[size_t(i)] = PolyCopy(SynthesisWork.SyntForceColumn[size_t(i)]);
      // Only entries with j <= i are filled in the work area; for i = 3 these are [1][3], [2][3]
      // and [3][3]. The ones below the diagonal stay empty here too.
      for (int32_t j = 1; j <= i; ++j)
        Mass[size_t(j)][size_t(i)] = PolyCopy(SynthesisWork.SyntMassMatrix[size_t(j)][size_t(i)]);
    }
    Body.assign(size_t(Bodies) + 1, TSnapBody{});
    for (int32_t k = 1; k <= Bodies; ++k) {
      const TSBody& B = *S.SyntBodies[size_t(k)];
      for (size_t i = 0; i < 9; ++i) Body[size_t(k)].A[i] = PolyCopy(B.Rotation[i]);
      for (size_t i = 0; i < 3; ++i) {
        Body[size_t(k)].r[i] = PolyCopy(B.Position[i]);
        Body[size_t(k)].v[i] = PolyCopy(B.Velocity[i]);
        Body[size_t(k)].w[i] = PolyCopy(B.AngularVelocity[i]);
      }
    }
    TransAxes.clear();
    RotAxes.clear();
    for (const auto& J : S.SyntJoints) {
      TransAxes.emplace_back();
      RotAxes.emplace_back();
      // A free cut joint has no record, but its empty lists are already added, so the positions
      // still match SyntJoints.
      if (!J) continue;
      for (const PolyVector& V : J->TranslationalAxes) {
        TransAxes.back().emplace_back();
        for (size_t i = 0; i < 3; ++i) TransAxes.back().back()[i] = PolyCopy(V[i]);
      }
      for (const PolyVector& V : J->RotationalAxes) {
        RotAxes.back().emplace_back();
        for (size_t i = 0; i < 3; ++i) RotAxes.back().back()[i] = PolyCopy(V[i]);
      }
    }
    Taken = true;
  }
};

// A state at which the snapshot is evaluated (coordinates 0-based here).
struct TEvalState {
  std::vector<double> q, qd, ap;
  // Time-driven coordinates (numbered after the joint coordinates): value
  // and first derivative of their time functions.
  std::vector<double> Driven, DrivenRate;
  double t = 0;
  std::map<std::string, double> Identifiers;
  std::map<std::string, double> Named;  // any other symbol name, e.g. "_._bifrc_1"
};

// Values of every symbol, constant and node of the snapshot at State.
inline std::vector<double> EvaluateSnapshot(const TSynthSnapshot& S, const TEvalState& State) {
  // Symbols that get no value stay NaN, so a result that depends on one shows it instead of
  // passing as a plausible number. The larger of the two bounds makes room for symbols and nodes
  // alike.
  std::vector<double> V(size_t(std::max(S.NextId, S.N)) + 1, std::nan(""));
  V[0] = 1.0;
  for (int32_t s = 1; s <= S.N; ++s) {
    const std::string& Name = S.Names[size_t(s)];
    // The order of the tests matters: a value in Named wins over the rules below, and "_._ap["
    // must be tried before "_.", which it also begins with.
    if (auto It = State.Named.find(Name); It != State.Named.end()) {
      V[size_t(s)] = It->second;
    } else if (Name == "t") {
      V[size_t(s)] = State.t;
    } else if (Name.rfind("_._ap[", 0) == 0) {
      // Six characters are the prefix, and stoi stops at the bracket: "_._ap[3]" gives 3 and reads
      // ap[2]. A state with too few accelerations throws from at().
      V[size_t(s)] = State.ap.at(size_t(std::stoi(Name.substr(6)) - 1));
    } else if (Name.rfind("_.", 0) == 0) {
      if (auto I = State.Identifiers.find(Name.substr(2)); I != State.Identifiers.end())
        V[size_t(s)] = I->second;
    }
  }
  for (int32_t n = 1; n < int32_t(S.CoordSymbols.size()); ++n) {
    const int32_t c = S.CoordSymbols[size_t(n)];
    // Meaningful only for n > Dof, where it is the 0-based place in Driven: with Dof = 2,
    // coordinate 3 gives 0. For smaller n it wraps around and is not used.
    const size_t d = size_t(n - 1 - S.Dof);
    // A driven coordinate without a symbol, or without a value in the state, is passed over and
    // its symbols keep what they had.
    if (n > S.Dof && (c == 0 || d >= State.Driven.size())) continue;
    const double q = n <= S.Dof ? State.q.at(size_t(n - 1)) : State.Driven[d];
    const double qd = n <= S.Dof ? State.qd.at(size_t(n - 1)) : State.DrivenRate[d];
    // A positive entry is the position symbol itself, a negative one is minus the angle number.
    // With T = 2 and R = 1, entry 2 fills position 2 and velocity 5; entry -1 fills angle 3, its
    // velocity 6, sine 7 and cosine 8.
    if (c > 0) {
      V[size_t(c)] = q;
      V[size_t(c + S.T + S.R)] = qd;
    } else {
      const int32_t a = -c;
      V[size_t(S.T + a)] = q;
      V[size_t(2 * S.T + S.R + a)] = qd;
      V[size_t(2 * S.T + 2 * S.R + a)] = std::sin(q);
      V[size_t(2 * S.T + 3 * S.R + a)] = std::cos(q);
    }
  }
  // Constants get their values before the nodes, which may refer to them by id.
  for (const CoefficientConstant& C : S.Constants)
    if (C.Id > 0) V[size_t(C.Id)] = C.Magnitude;
  // One pass is enough only while each node follows those it refers to; an operand not yet
  // computed would enter as NaN. A sum with ids {4, 7} and signs {1, -1} gives V[4] - V[7].
  for (const TSnapNode& Nd : S.Nodes) {
    double X = Nd.Kind == FactorNodeProduct ? 1.0 : 0.0;
    if (Nd.Kind == FactorNodeProduct)
      for (int32_t F : Nd.Factors) X *= V.at(size_t(F));
    else
      for (size_t i = 0; i < Nd.SumIds.size(); ++i)
        X += Nd.SumSigns[i] * V.at(size_t(Nd.SumIds[i]));
    V.at(size_t(Nd.Id)) = X;
  }
  return V;
}

// Adds up the terms, each its coefficient times the powers of its symbols: 2 x^2 at x = 3 gives
// 18, and an empty polynomial gives 0. V must come from the snapshot that P belongs to, as symbols
// are looked up by number.
inline double Value(const Poly& P, const std::vector<double>& V) {
  double Sum = 0;
  for (const PolyTerm& T : P.Terms) {
    TermChunk C;
    TermFactors(T, C);
    double X = T.Coefficient;
    for (int32_t i = 0; i < C.FactorCount; ++i)
      X *= std::pow(V.at(size_t(C.Symbols[size_t(i)])), C.Exponents[size_t(i)]);
    Sum += X;
  }
  return Sum;
}

// The mass matrix (full, 0-based) and the column at a state.
struct TEquations {
  std::vector<std::vector<double>> M;
  std::vector<double> Column;
};
// The column contains the predicted accelerations as symbols, so its values depend on State.ap as
// well as on coordinates and velocities.
inline TEquations EvaluateEquations(const TSynthSnapshot& S, const TEvalState& State) {
  const std::vector<double> V = EvaluateSnapshot(S, State);
  TEquations E;
  const size_t n = size_t(S.Dof);
  E.M.assign(n, std::vector<double>(n, 0));
  E.Column.assign(n, 0);
  for (size_t i = 1; i <= n; ++i) {
    E.Column[i - 1] = Value(S.Column[i], V);
    // The stored upper entry is written to both places, and the 1-based numbers shift to 0-based:
    // Mass[1][3] fills M[0][2] and M[2][0].
    for (size_t j = 1; j <= i; ++j) E.M[j - 1][i - 1] = E.M[i - 1][j - 1] = Value(S.Mass[j][i], V);
  }
  return E;
}

// A test on copies of model folders in a temporary parent folder.
class DirectSynthesisTest : public LoggedBatchTest {
 protected:
  fs::path Parent;
  TSynthSnapshot Snap;
  std::unique_ptr<TVXSimpleObject> Model;
  int32_t WriterCalls = 0;

  void SetUp() override {
    LoggedBatchTest::SetUp();
    static int Count = 0;
    // The process id separates test programs running at the same time, the counter the tests
    // within one program.
    Parent = fs::temp_directory_path() /
             ("vx_direct_" + std::to_string(getpid()) + "_" + std::to_string(++Count));
    fs::remove_all(Parent);
    fs::create_directories(Parent);
    // A run fails when no writer is installed, so this one only counts its calls and lets the run
    // succeed.
    SetModelSourceWriter([this](TVXSimpleObject*) { ++WriterCalls; });
    SetSynthesisInspector([this] { Snap.Take(); });
  }
  void TearDown() override {
    // Both callbacks hold this, so they must be taken out before the fixture is destroyed.
    SetModelSourceWriter(nullptr);
    SetSynthesisInspector(nullptr);
    Model.reset();
    std::error_code Ec;
    // With the error code, a folder that cannot be removed does not throw out of the teardown.
    fs::remove_all(Parent, Ec);
    LoggedBatchTest::TearDown();
  }
  // Copies examples/<Name> (or writes Text as its input.dat) and loads it.
  void Prepare(const std::string& Name, const std::string& Text = {}) {
    // The folder bears the model's name because a run looks for <Parent>/<Name>; Run needs the
    // same Name.
    const fs::path Folder = Parent / Name;
    fs::create_directories(Folder);
    if (Text.empty())
      fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat",
                    Folder / "input.dat", fs::copy_options::overwrite_existing);
    else
      std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
    Model = std::make_unique<TVXSimpleObject>(nullptr);
    // A failed ASSERT leaves only this method; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(LoadModel(Model.get(), Folder)) << (MessageLog->empty() ? "" : MessageLog->front());
  }
  static std::string ExampleText(const std::string& Name) {
    std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat", std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  bool Run(const std::string& Name, int32_t Method = 0, int32_t Language = 0,
           std::vector<std::string>* Protocol = nullptr) {
    TSyntParam P;
    P.Method = Method;
    P.OutputLanguage = uint8_t(Language);
    P.ModelName = Name;
    P.ModelParentDir = Parent.string();
    std::vector<std::string> Lines;
    // Emptied first, so that Taken stays false when the run ends before the inspector is called.
    Snap = TSynthSnapshot{};
    const bool Ok = SynthesizeEquations(P, Model.get(), Protocol != nullptr ? *Protocol : Lines);
    return Ok;
  }
  // Binary mode keeps the line ends as written. A file that cannot be opened gives an empty text,
  // not an error.
  static std::string FileText(const fs::path& F) {
    std::ifstream In(F, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
};
