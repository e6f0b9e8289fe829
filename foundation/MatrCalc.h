// Dynamically sized real vectors and matrices of the linear analysis, with a
// small header that every checked routine validates, and views (sub-blocks)
// that move inside the storage without copying. Indices start at 1.
//
// A vector handle points at its header, which fills the slot of one real
// right before element 1. A matrix handle points at a table of m + 1
// pointers: slot 0 to the header, slots 1..m to the rows (so MatrixRows
// gives a table of row pointers indexed from 0). Rows are stored in blocks
// of at most 65,520 bytes; a matrix that would need more than 255 blocks is
// refused.
//
// A broken contract (a nil or damaged handle, an illegal size) raises
// EMatrCalc with the text "MatrCalc: <routine>: <reason>"; the caller
// reports it and fails its own operation. Nothing ends the program.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class EMatrCalc : public std::runtime_error {
 public:
  EMatrCalc(const std::string& Routine, const std::string& Reason)
      : std::runtime_error("MatrCalc: " + Routine + ": " + Reason) {}
};

struct TMatrCalcVectorHeader {
  uint16_t Allocated;  // element slots of the storage block (1..8190)
  uint16_t Used;       // current length
  uint16_t Offset;     // element slots the view starts after the block's first
  uint16_t Spare;
};
static_assert(sizeof(TMatrCalcVectorHeader) == sizeof(double));
using MatrCalcVector = TMatrCalcVectorHeader*;

struct TMatrCalcMatrixHeader {
  int32_t AllocRows, AllocCols;
  int32_t Rows, Cols;  // used counts of the view
  int32_t RowOffset, ColOffset;
  int32_t* RowProfile;  // pairs (first column, last column) per row of the view
  int32_t* ColProfile;  // pairs (first row, last row) per column of the view
  uint8_t BlockCount;
  double** Blocks;
  uint8_t Kind;  // bit 0: 1 = symmetric, lower triangle only
};
using MatrCalcMatrix = double**;

constexpr int32_t MatrCalcMaxColumns = 8190;
constexpr int32_t MatrCalcMaxRows = 16381;

// Plain vector routines, unchecked; N counts 16-bit (0 does nothing).
void VectCopy(const double* Src, double* Dst, uint16_t N);
void VectZero(double* V, uint16_t N);
void VectScale(uint16_t N, double* V, double X);
void VectAddScaled(uint16_t N, double* V, const double* W, double X);
// Sums in extended precision.
double VectDot(uint16_t N, const double* A, const double* B);
// sum over i = 1..N of V[i] * Rows[i-1][Col-1].
double VectDotColumn(uint16_t N, const double* V, double* const* Rows, uint16_t Col);
// (P + iQ) += (B + iA)(S + iR).
void VectAddComplexProduct(uint16_t N, double* P, double* Q, const double* S, const double* R,
                           double B, double A);

bool IsValidVector(MatrCalcVector V);
void CreateVector(MatrCalcVector& V, int32_t n);
void DeleteVector(MatrCalcVector& V);
bool TestVector(MatrCalcVector V, int32_t n);
void LetVectorBeThis(MatrCalcVector& V, int32_t n);
void SetRelVectorBlock(MatrCalcVector& V, int32_t Shift, int32_t n);
inline int32_t VectorLength(MatrCalcVector V) { return V->Used; }
inline double* VectorData(MatrCalcVector V) { return reinterpret_cast<double*>(V + 1); }

bool IsValidMatrix(MatrCalcMatrix M);
void CreateMatrix(MatrCalcMatrix& M, int32_t m, int32_t n);
void DeleteMatrix(MatrCalcMatrix& M);
void GetDimensions(MatrCalcMatrix M, int32_t& m, int32_t& n);
int32_t SizeOfMatrix(MatrCalcMatrix M);
int32_t TypeOfMatrix(MatrCalcMatrix M);
// Marks a matrix as symmetric (1) or full (0).
void SetTypeOfMatrix(MatrCalcMatrix M, int32_t Kind);
inline TMatrCalcMatrixHeader* MatrixHeader(MatrCalcMatrix M) {
  return reinterpret_cast<TMatrCalcMatrixHeader*>(M[0]);
}
inline int32_t MatrixRowCount(MatrCalcMatrix M) { return MatrixHeader(M)->Rows; }
inline int32_t MatrixColCount(MatrCalcMatrix M) { return MatrixHeader(M)->Cols; }
bool MatrixHasDims(MatrCalcMatrix M, int32_t m, int32_t n);
void LetMatrixBeThis(MatrCalcMatrix& M, int32_t m, int32_t n);
void DoZeroMatrix(MatrCalcMatrix M);
void DoEmatrix(MatrCalcMatrix M);
void CopyMatrix(MatrCalcMatrix M1, MatrCalcMatrix M2);
void SetRelMatrixBlock(MatrCalcMatrix& M, int32_t RowShift, int32_t ColShift, int32_t m, int32_t n);
inline double** MatrixRows(MatrCalcMatrix M) { return M + 1; }
[[noreturn]] void MatrCalcError(const std::string& Routine, const std::string& Reason);
