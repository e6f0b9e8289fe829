// The independent reference of the solver tests: a dense solve by Gaussian
// elimination with partial pivoting.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

using Dense = std::vector<std::vector<double>>;

inline std::vector<double> DenseSolve(Dense M, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(M[r][c]) > std::fabs(M[p][c])) p = r;
    std::swap(M[c], M[p]);
    std::swap(b[c], b[p]);
    for (size_t r = c + 1; r < n; ++r) {
      const double f = M[r][c] / M[c][c];
      for (size_t k = c; k < n; ++k) M[r][k] -= f * M[c][k];
      b[r] -= f * b[c];
    }
  }
  for (size_t i = n; i-- > 0;) {
    double s = b[i];
    for (size_t k = i + 1; k < n; ++k) s -= M[i][k] * b[k];
    b[i] = s / M[i][i];
  }
  return b;
}
