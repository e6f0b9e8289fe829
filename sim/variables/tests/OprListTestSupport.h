// Small builders of operation lists for the tests.
#pragma once

#include <map>
#include <string>

#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "sim/variables/OprList.h"

// The column that shows operand M of a line.
inline int32_t ColumnOf(const TOperation& L, int32_t M) {
  for (int32_t C = 1, Seen = 0; C <= 4; ++C)
    if (L.ColumnHasOperand[C] && Seen++ == M) return C;
  return 0;
}

// Puts an operand into column Col of the line at Index: "@k" the result of
// line k, "$name" the input of that name, anything else typed text.
inline bool PutOperand(TOprList& L, int32_t Index, int32_t Col, const std::string& Text) {
  TOperation* Op = L.Line(Index);
  if (Text.empty()) return true;
  if (Text[0] == '@') return Op->SetResultOperand(L.Line(std::stoi(Text.substr(1))), Col);
  if (Text[0] == '$') return Op->SetVariableOperand(L.FindInput(Text.substr(1)), Col);
  return Op->SetCellText(Col, Text);
}

// Appends a line "Name := A <Code> B" (B unused by one-operand codes).
inline TOperation* AddLine(TOprList& L, int32_t Code, const std::string& Name,
                           const std::string& A = "", const std::string& B = "") {
  int32_t Counter = 0;
  TOperation* Op = NewOperation(Code, nullptr, Counter);
  if (!IsBlockCode(Code) && Code != ocEmpty) Op->Name = Name;
  L.Add(Op);
  const int32_t I = L.Count() - 1;
  PutOperand(L, I, ColumnOf(*Op, 0), A);
  if (Op->Operands.size() > 1) PutOperand(L, I, ColumnOf(*Op, 1), B);
  L.Relink();
  return Op;
}

// Appends a conditional line "IF A Rel B" of code 13 or 14.
inline TOperation* AddIf(TOprList& L, int32_t Code, const std::string& A, const std::string& Rel,
                         const std::string& B) {
  TOperation* Op = AddLine(L, Code, "", A, B);
  Op->SetCellText(2, Rel);
  return Op;
}

// Appends a scalar input variable.
inline TVariableInfo* AddInput(TOprList& L, const std::string& Name, bool Vector = false) {
  auto* V = new TVariableInfo;
  V->Name = Name;
  V->Kind = 14;
  V->IsVector = Vector;
  L.Inputs.Add(V);
  return V;
}

inline double RunList(TOprList& L, TVector3* Vector = nullptr, int32_t* Shape = nullptr) {
  double S = 0;
  TVector3 V;
  int32_t R = L.Calculate(0, 0, S, V);
  if (Vector) *Vector = V;
  if (Shape) *Shape = R;
  return S;
}

// Silent boxes, the language table, and input values by name.
class OprListFixture : public ::testing::Test {
 protected:
  std::map<std::string, double> Values;
  std::map<std::string, TVector3> Vectors;

  void SetUp() override {
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
    SetVariableValueHook([this](TVariableInfo& V) { return Values[V.Name]; });
    SetVariableVectorHook([this](TVariableInfo& V, TVector3& Vec, TVector3& P) {
      Vec = Vectors[V.Name];
      P = {};
      return 0.0;
    });
  }
  void TearDown() override {
    SetVariableValueHook({});
    SetVariableVectorHook({});
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
  }
  // The language texts of the boxes answered since the last call.
  std::vector<std::string> Boxes() {
    std::vector<std::string> R;
    for (const auto& B : TakeSilentMessages()) R.push_back(B.Text);
    return R;
  }
};
