/*
 * Counts up from 0 and rescans the list for each candidate, so gaps are filled first: with a0 and
 * A2 taken, Base "a" gives a1.
 */
#include "input/forms/ui/UniqueName.h"

#include <algorithm>

namespace {
std::string LowerUniqueName(std::string s) {
  // Folds ASCII letters alone; the UTF-8 bytes of other scripts compare exactly.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}
}  // namespace

std::string UniqueName(const std::string& Base, const std::vector<std::string>& Names) {
  for (long long n = 0;; ++n) {
    const std::string Name = Base + std::to_string(n);
    if (std::none_of(Names.begin(), Names.end(), [&](const std::string& S) {
          return LowerUniqueName(S) == LowerUniqueName(Name);
        }))
      return Name;
  }
}
