// The round trip of an element form through input.dat: the file's text, the
// lines an edit changed in it, and the texts of the message boxes shown
// silently meanwhile.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Messages.h"

inline std::string ReadText(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

inline std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> R;
  std::stringstream S(Text);
  for (std::string L; std::getline(S, L);) R.push_back(L);
  return R;
}

// The lines of B that A does not have at the same place, after aligning the
// common head and tail.
inline std::vector<std::string> ChangedLines(const std::string& A, const std::string& B) {
  const auto LA = Lines(A), LB = Lines(B);
  size_t Head = 0;
  while (Head < LA.size() && Head < LB.size() && LA[Head] == LB[Head]) ++Head;
  size_t Tail = 0;
  while (Tail < LA.size() - Head && Tail < LB.size() - Head &&
         LA[LA.size() - 1 - Tail] == LB[LB.size() - 1 - Tail])
    ++Tail;
  return {LB.begin() + long(Head), LB.end() - long(Tail)};
}

inline std::vector<std::string> MessageTexts() {
  std::vector<std::string> R;
  for (const auto& M : TakeSilentMessages()) R.push_back(M.Text);
  return R;
}

// Whether any of the lines holds Part.
inline bool AnyLineHas(const std::vector<std::string>& Lines, const std::string& Part) {
  for (const std::string& L : Lines)
    if (L.find(Part) != std::string::npos) return true;
  return false;
}
