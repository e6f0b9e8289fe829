// Speed of an operation list's run: an expression variable's list is run at
// every request of its value during a simulation, so a 50-line list with 5
// inputs and nested blocks must run in at most 5 µs.
#include <benchmark/benchmark.h>

#include "sim/variables/OprList.h"

namespace {

TOperation* Append(TOprList& L, int32_t Code, const std::string& Name) {
  int32_t Counter = 0;
  TOperation* Op = NewOperation(Code, nullptr, Counter);
  if (!Name.empty()) Op->Name = Name;
  L.Add(Op);
  return Op;
}

void Ref(TOprList& L, TOperation* Op, int32_t Col, int32_t Line) {
  Op->SetResultOperand(L.Line(Line), Col);
}

// 5 input lines, then blocks of 9 lines: IF-ELSE around a nested IF, each
// part computing with earlier results, up to 50 lines.
void BuildList(TOprList& L) {
  for (int I = 0; I < 5; ++I) {
    auto* V = new TVariableInfo;
    V->Name = std::string(1, 'x').append(std::to_string(I));
    V->Kind = 14;
    L.Inputs.Add(V);
    TOperation* Op = Append(L, ocSum, std::string(1, 'a').append(std::to_string(I)));
    Op->SetVariableOperand(V, 1);
    Op->SetCellText(3, "1.5");
  }
  int K = 0;
  while (L.Count() + 9 <= 50) {
    const int32_t Base = L.Count();
    TOperation* If = Append(L, ocIfElse, "");
    Ref(L, If, 1, K % 5);
    If->SetCellText(2, K % 2 ? "<" : ">=");
    Ref(L, If, 3, (K + 1) % 5);
    TOperation* P = Append(L, ocProduct, "p");
    Ref(L, P, 1, K % 5);
    Ref(L, P, 3, (K + 2) % 5);
    TOperation* In = Append(L, ocIf, "");
    Ref(L, In, 1, Base + 1);
    In->SetCellText(3, "2");
    TOperation* S = Append(L, ocSin, "s");
    Ref(L, S, 2, Base + 1);
    Append(L, ocEndIf, "");
    Append(L, ocElse, "");
    TOperation* Q = Append(L, ocQuotient, "p");
    Ref(L, Q, 1, (K + 3) % 5);
    Ref(L, Q, 3, (K + 4) % 5);
    Append(L, ocEndIf, "");
    TOperation* Acc = Append(L, ocSum, "acc");
    Ref(L, Acc, 1, Base + 1);
    Acc->SetCellText(3, "0.25");
    ++K;
  }
  while (L.Count() < 50) {
    TOperation* Op = Append(L, ocPower, "r");
    Ref(L, Op, 1, L.Count() - 2);
    Op->SetCellText(3, "0.5");
  }
  L.Relink();
}

void BM_CalculateFiftyLines(benchmark::State& State) {
  double Inputs[5] = {0.3, 1.7, -0.4, 2.2, 0.9};
  SetVariableValueHook([&](TVariableInfo& V) { return Inputs[V.Name[1] - '0']; });
  TOprList L;
  BuildList(L);
  double S = 0;
  TVector3 V;
  for (auto _ : State) {
    L.Calculate(0, 0, S, V);
    benchmark::DoNotOptimize(S);
    Inputs[0] += 1e-9;
  }
  State.counters["lines"] = L.Count();
  SetVariableValueHook({});
}
BENCHMARK(BM_CalculateFiftyLines);

}  // namespace
