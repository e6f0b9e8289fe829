// The method words a model kind takes in "with integr;" and a run can
// integrate with, as the run configuration writes them and reads them
// back: the rows a table over every method of a frame must hold.
#pragma once

#include <cstdint>
#include <regex>
#include <set>
#include <string>

#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"

inline std::set<std::string> RunnableMethodWords(const TModelKindFlags& Kind) {
  std::set<std::string> Words;
  const std::regex Line(R"(^\s*method\s*=\s*([^;\s]+)\s*;)");
  for (int32_t Method = 0; Method < 32; ++Method) {
    TIntegrationSettings S;
    S.Model = Kind;
    S.Method = Method;
    for (const std::string& L : IntegrSectionLines(S)) {
      std::smatch M;
      if (!std::regex_search(L, M, Line)) continue;
      TIntegrationSettings Back;
      Back.Model = Kind;
      BeginIntegrSection(Back);
      Back.Method = -1;
      if (ReadIntegrKey("method", M[1].str(), Back) && Back.Method == Method &&
          MethodAvailable(Method))
        Words.insert(M[1].str());
    }
  }
  return Words;
}
