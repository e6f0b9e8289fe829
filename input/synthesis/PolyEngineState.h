// Run-wide settings of the polynomial engine and the common-factor tree.
// The synthesis model owns one TPolyEngineState per run and resets it; the
// engine routines reach the current one through PolyState(), so that they
// keep the plain signatures of the engine (PolyMul(A, B, R) and so on).
// Tests set the fields directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "input/synthesis/FactorTree.h"

struct TPolyEngineState {
  // Exponent packing: nine exponents of 0..8 per 32-bit word. The driver
  // derives radix 9 and nine digits from the largest exponent 8; nothing
  // else is ever used, so the packing is fixed.
  static constexpr int32_t ExponentRadix = 9;
  static constexpr int32_t ExponentsPerWord = 9;
  static constexpr int32_t MaxExponent = ExponentRadix - 1;
  static constexpr std::array<int32_t, ExponentsPerWord + 1> ExponentPowers = {
      1, 9, 81, 729, 6561, 59049, 531441, 4782969, 43046721, 387420489};

  // Coefficients whose magnitude is not above this are left out by the text
  // writers and by the factor collection (model size * 1e-15 during a run).
  double ZeroThreshold = 1e-15;
  // Linear synthesis: products drop terms whose order in the small symbols
  // exceeds TruncationOrder.
  bool LinearMode = false;
  int32_t TruncationOrder = 2;

  // Symbol layout of the synthesis model: symbols 1..N_Global_Symbols, with
  // T translational-kind and R angle symbols (position T + a, sine
  // 2T + 2R + a, cosine 2T + 3R + a of angle a).
  int32_t N_Global_Symbols = 0;
  int32_t TransSymbolCount = 0;  // T
  int32_t RotSymbolCount = 0;    // R
  int32_t TimeSymbol = 0;        // the symbol "t"; 0 when there is none
  // Per time function in list order the symbol of its value k (first
  // derivative k + 1, second k + 2); entries of 0 or less are passed over.
  std::vector<int32_t> TimeFunctions;
  // Indexed 0..N_Global_Symbols: 1 marks a small symbol of the truncation.
  std::vector<int32_t> LinearisedSymbols;
  // Indexed 0..N_Global_Symbols: 1 marks a sine or cosine symbol in use.
  std::vector<int32_t> TrigSymbolUsed;
  // Indexed 0..N_Global_Symbols: the source text of each symbol (empty until
  // given); error messages name a symbol by it.
  std::vector<std::string> SymbolNames;

  // The common-factor tree of the run, with its CollectFactors flag.
  TFactorTree FactorTree;

  // Back to the state at program start: no symbols, threshold 1e-15, linear
  // mode off, truncation order 2, empty factor tree with collection on.
  void Reset();
  // Sets N_Global_Symbols and sizes the per-symbol tables (new entries 0).
  void SetGlobalSymbolCount(int32_t N);
  // The text naming symbol S in messages: "s<S>", with its name when known.
  std::string SymbolLabel(int32_t S) const;
};

// The state the engine routines work on.
TPolyEngineState& PolyState();

// Makes State the current engine state for its lifetime and restores the
// previous one afterwards (the synthesis model installs its own this way).
class TPolyStateScope {
 public:
  explicit TPolyStateScope(TPolyEngineState& State);
  ~TPolyStateScope();
  TPolyStateScope(const TPolyStateScope&) = delete;
  TPolyStateScope& operator=(const TPolyStateScope&) = delete;

 private:
  TPolyEngineState* FPrevious;
};
