/*
 * Keeps the pointer to the polynomial engine's current settings and resets, sizes and labels them;
 * a scope object swaps the pointer, and with none active a default state serves.
 */
#include "input/synthesis/PolyEngineState.h"

namespace {
TPolyEngineState& DefaultState() {
  static TPolyEngineState State;
  return State;
}
TPolyEngineState* Current = nullptr;
}  // namespace

void TPolyEngineState::Reset() {
  ZeroThreshold = 1e-15;
  LinearMode = false;
  TruncationOrder = 2;
  N_Global_Symbols = 0;
  TransSymbolCount = 0;
  RotSymbolCount = 0;
  TimeSymbol = 0;
  TimeFunctions.clear();
  LinearisedSymbols.clear();
  TrigSymbolUsed.clear();
  SymbolNames.clear();
  FactorTree.Reset();
}

void TPolyEngineState::SetGlobalSymbolCount(int32_t N) {
  N_Global_Symbols = N < 0 ? 0 : N;
  const size_t Size = static_cast<size_t>(N_Global_Symbols) + 1;
  // Growing keeps the existing marks and names; a smaller N cuts off the tail.
  LinearisedSymbols.resize(Size, 0);
  TrigSymbolUsed.resize(Size, 0);
  SymbolNames.resize(Size);
}

std::string TPolyEngineState::SymbolLabel(int32_t S) const {
  std::string Label("s");
  Label.append(std::to_string(S));
  if (S >= 1 && static_cast<size_t>(S) < SymbolNames.size() && !SymbolNames[S].empty()) {
    Label.append(" (");
    Label.append(SymbolNames[S]);
    Label.append(")");
  }
  return Label;
}

TPolyEngineState& PolyState() { return Current ? *Current : DefaultState(); }

// Scopes must end in reverse order of creation, as each restores the pointer it found, and State
// must outlive its scope.
TPolyStateScope::TPolyStateScope(TPolyEngineState& State) : FPrevious(Current) { Current = &State; }

TPolyStateScope::~TPolyStateScope() { Current = FPrevious; }
