// Fixture of the synthesis-model tests: a fresh synthesis state with a small
// symbol table whose names are given, in the output language of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/SynthesisModel.h"

class SynthesisStateTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    ResetSynthesis();
    SynthesisState.OutputLanguage = 0;
    AdditionCount = MultiplicationCount = 0;
    IdentifierMode = 2;
    LookupModel = nullptr;
  }
  void TearDown() override {
    ResetSynthesis();
    SynthesisState.OutputLanguage = 0;
    LookupModel = nullptr;
    LoggedBatchTest::TearDown();
  }
  // Symbols 1..Names.size() named in order.
  static void NameSymbols(const std::vector<std::string>& Names) {
    SynthesisState.Engine.SetGlobalSymbolCount(int32_t(Names.size()));
    for (size_t i = 0; i < Names.size(); ++i) SynthesisState.Engine.SymbolNames[i + 1] = Names[i];
  }
};
