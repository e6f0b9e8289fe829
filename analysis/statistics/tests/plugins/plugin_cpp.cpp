// Test plug-in written in C++ and built with every symbol visible: besides
// its functional Spread (max - min, plain C name) it exports C++ routines
// and the standard library's template code it uses under mangled names.
#include <algorithm>
#include <cstdint>
#include <vector>

// Emitted whole, so the template code is exported at any optimisation level
// (an optimised build would otherwise inline all of it).
template class std::vector<double>;

// A C++ routine with a functional's arguments: exported, mangled.
void SortedCopy(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  std::vector<double> V;
  for (int32_t i = 0; i < N; ++i) V.push_back(Y[i]);
  std::sort(V.begin(), V.end());
  *Result = V.empty() ? 0 : V.front();
  *Status = 1;
}

extern "C" void Spread(const double* X, const double* Y, int32_t N, double* Result,
                       uint8_t* Status) {
  std::vector<double> V;
  for (int32_t i = 0; i < N; ++i) V.push_back(Y[i]);
  if (V.empty()) {
    *Status = 0;
    return;
  }
  double Least = 0;
  uint8_t Ok = 0;
  SortedCopy(X, V.data(), N, &Least, &Ok);
  *Result = *std::max_element(V.begin(), V.end()) - Least;
  *Status = Ok;
}
