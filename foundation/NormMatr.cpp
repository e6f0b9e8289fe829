/*
 * Solves dense systems by Gaussian elimination: a forward pass reduces A to an upper triangle,
 * then a backward pass turns B into the solution. Bad matrix handles raise EMatrCalc, while misuse
 * of the work vectors is only reported and the routine goes on.
 */
#include "foundation/NormMatr.h"

#include <cmath>

#include "platform/Messages.h"

TNormMatrMessageHook NormMatrMessageHook = nullptr;

bool GaussSolve(MatrCalcMatrix A, MatrCalcMatrix B) {
  const int32_t n = SizeOfMatrix(A);
  int32_t Rows = 0, m = 0;
  GetDimensions(B, Rows, m);
  if (Rows != n) return false;
  double** a = MatrixRows(A);
  double** b = MatrixRows(B);
  for (int32_t k = 0; k < n; ++k) {
    int32_t p = k;
    double Largest = std::fabs(a[k][k]);
    for (int32_t r = k + 1; r < n; ++r)
      if (std::fabs(a[r][k]) > Largest) {
        Largest = std::fabs(a[r][k]);
        p = r;
      }
    if (Largest == 0.0) return false;
    // Exchanging the pointers in A and B together keeps each equation with its right-hand side
    // without moving elements.
    std::swap(a[k], a[p]);
    std::swap(b[k], b[p]);
    for (int32_t j = k + 1; j < n; ++j) {
      const double f = -a[j][k] / a[k][k];
      if (f != 0) {
        // Starts right of the pivot column; the entries below the pivot are not read again.
        VectAddScaled(uint16_t(n - k - 1), a[j] + k + 1, a[k] + k + 1, f);
        VectAddScaled(uint16_t(m), b[j], b[k], f);
      }
    }
  }
  // For A = {2,1; 4,3} and B = {3; 7} the forward pass leaves {4,3; 0.5} and {7; -0.5} with pivot
  // -0.5, so x2 = 1 and x1 = (7 - 3) / 4 = 1.
  for (int32_t k = n - 1; k >= 0; --k) {
    VectScale(uint16_t(m), b[k], 1.0 / a[k][k]);
    for (int32_t i = k - 1; i >= 0; --i) {
      const double c = -a[i][k];
      if (c != 0) VectAddScaled(uint16_t(m), b[i], b[k], c);
    }
  }
  return true;
}

void SwapReals(double& a, double& b) { std::swap(a, b); }

void NormMatrError(const std::string& Text) {
  const std::string Msg = "NormMatr: " + Text;
  if (NormMatrMessageHook)
    NormMatrMessageHook(Msg);
  else
    ShowMessageBox(Msg, mtCustom, {mbOK});
}

void CreateNormVector(double*& V, int32_t N) {
  if (V) NormMatrError("Повторное создание вектора");
  if (N <= 0) {
    NormMatrError("Неверная размерность вектора при создании");
    V = nullptr;
    return;
  }
  V = new double[size_t(N)];
}

void DeleteNormVector(double*& V, int32_t N) {
  if (!V) NormMatrError("Попытка удалить пустой вектор");
  if (N <= 0) NormMatrError("Неверная размерность вектора при удалении");
  delete[] V;
  V = nullptr;
}
