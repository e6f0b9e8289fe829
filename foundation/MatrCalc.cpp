/*
 * Creates, resizes, shifts and frees the storage behind vector and matrix handles, and offers
 * unchecked loops over plain arrays of reals. The checked routines validate a handle's header
 * first and raise EMatrCalc through MatrCalcError. Shifting a view moves a vector's header among
 * its own elements, or a matrix's header pointer within its row table, so the handle changes and
 * older copies of it go stale. Deletion therefore has to find the start of the storage again
 * before it frees anything.
 */
#include "foundation/MatrCalc.h"

#include <cstdlib>
#include <cstring>

namespace {

// One real slot of a block: the view's header or an element.
double* Slots(MatrCalcVector V) { return reinterpret_cast<double*>(V); }

void CheckVector(MatrCalcVector V, const char* Routine) {
  if (!IsValidVector(V)) MatrCalcError(Routine, "nil or bad vector");
}
void CheckMatrix(MatrCalcMatrix M, const char* Routine) {
  if (!IsValidMatrix(M)) MatrCalcError(Routine, "nil or bad matrix");
}

// Rows per storage block for n allocated columns: whole rows in 65,520 bytes.
int32_t RowsPerBlock(int32_t n) { return 65520 / (8 * n); }

// The header slot of a row block: size in bytes and reference count.
struct TBlockHeader {
  // 16 bits are enough: the rows take at most 65,520 bytes and this slot 8 more, 65,528 in all.
  uint16_t Size;
  uint16_t RefCount;
  uint32_t Spare;
};
static_assert(sizeof(TBlockHeader) == sizeof(double));

}  // namespace

// Does not return, so the routines above and below go on after a failed test without an else
// branch.
void MatrCalcError(const std::string& Routine, const std::string& Reason) {
  throw EMatrCalc(Routine, Reason);
}

// Src and Dst may overlap, because memmove copies as if through a buffer.
void VectCopy(const double* Src, double* Dst, uint16_t N) {
  if (N) std::memmove(Dst, Src, size_t(N) * sizeof(double));
}

void VectZero(double* V, uint16_t N) {
  for (uint16_t i = 0; i < N; ++i) V[i] = 0;
}

void VectScale(uint16_t N, double* V, double X) {
  for (uint16_t i = 0; i < N; ++i) V[i] *= X;
}

void VectAddScaled(uint16_t N, double* V, const double* W, double X) {
  for (uint16_t i = 0; i < N; ++i) V[i] += X * W[i];
}

double VectDot(uint16_t N, const double* A, const double* B) {
  long double S = 0;
  for (uint16_t i = 0; i < N; ++i) S += (long double)A[i] * B[i];
  return double(S);
}

double VectDotColumn(uint16_t N, const double* V, double* const* Rows, uint16_t Col) {
  long double S = 0;
  // The elements of a column lie in different rows, so each is reached through its row pointer;
  // Col counts from 1.
  for (uint16_t i = 0; i < N; ++i) S += (long double)V[i] * Rows[i][Col - 1];
  return double(S);
}

void VectAddComplexProduct(uint16_t N, double* P, double* Q, const double* S, const double* R,
                           double B, double A) {
  // The product is BS - AR + i(BR + AS). S and R are still read after P has changed, so P and Q
  // must not share storage with them.
  VectAddScaled(N, P, S, B);
  VectAddScaled(N, P, R, -A);
  VectAddScaled(N, Q, R, B);
  VectAddScaled(N, Q, S, A);
}

// Vectors.

bool IsValidVector(MatrCalcVector V) {
  // The view must end inside the block: Offset 3 with Used 5 needs Allocated of at least 8.
  return V && V->Allocated >= 1 && V->Allocated <= MatrCalcMaxColumns && V->Used >= 1 &&
         int32_t(V->Used) + V->Offset <= V->Allocated;
}

// V must be nil on entry, so that a live block is not lost by overwriting its handle. The elements
// are left unset.
void CreateVector(MatrCalcVector& V, int32_t n) {
  const char* R = "CreateVector V, dim(V)=n";
  if (V) MatrCalcError(R, "V is not nil");
  if (n < 1) MatrCalcError(R, "n is illegal");
  if (n > MatrCalcMaxColumns) MatrCalcError(R, "n is too large");
  // One slot more than n, for the header in front of element 1.
  void* Block = std::malloc(size_t(n + 1) * sizeof(double));
  if (!Block) throw std::bad_alloc();
  V = static_cast<MatrCalcVector>(Block);
  *V = TMatrCalcVectorHeader{uint16_t(n), uint16_t(n), 0, 0};
}

void DeleteVector(MatrCalcVector& V) {
  if (!V) return;
  CheckVector(V, "DeleteVector V, V=nil");
  // malloc returned the address Offset slots before the header, and free needs exactly that
  // address.
  std::free(Slots(V) - V->Offset);
  V = nullptr;
}

bool TestVector(MatrCalcVector V, int32_t n) {
  if (V) CheckVector(V, "TestVector, dim(V)=n?");
  return V && V->Used == n;
}

// Takes the cheapest way to length n. With Allocated 10 and Offset 4, n = 6 only changes Used, n =
// 8 moves the view back to the start of the block, and n = 12 needs a new block, whose elements
// are unset.
void LetVectorBeThis(MatrCalcVector& V, int32_t n) {
  const char* R = "LetVectorBeThis, dim(V)=n";
  if (V) CheckVector(V, R);
  if (n < 1) MatrCalcError(R, "n is illegal");
  if (n > MatrCalcMaxColumns) MatrCalcError(R, "m is too large");
  if (!V) return CreateVector(V, n);
  if (V->Used == n) return;
  if (V->Allocated >= n + V->Offset) {
    V->Used = uint16_t(n);
  } else if (V->Allocated >= n) {
    SetRelVectorBlock(V, -int32_t(V->Offset), n);
  } else {
    DeleteVector(V);
    CreateVector(V, n);
  }
}

// Shift counts from the present offset, not from the start of the block. Going from Offset 2 to 5,
// slot 2 gets its real back from slot 0, the real of slot 5 is parked in slot 0, and the header
// goes to slot 5, so that element 1 is now slot 6.
void SetRelVectorBlock(MatrCalcVector& V, int32_t Shift, int32_t n) {
  const char* R = "SetRelVectorBlock";
  CheckVector(V, R);
  const int32_t Old = V->Offset, New = Old + Shift;
  if (n <= 0 || New < 0 || New + n > V->Allocated) MatrCalcError(R, "block is illegal");
  // A copy is needed because restoring the displaced real overwrites the header in place.
  TMatrCalcVectorHeader H = *V;
  double* Block = Slots(V) - Old;
  // The real the header displaced is parked in the block's first slot.
  if (Old > 0) std::memcpy(Block + Old, Block, sizeof(double));
  // Must follow the restore above, which still needs the real parked earlier in slot 0.
  if (New > 0) std::memcpy(Block, Block + New, sizeof(double));
  H.Offset = uint16_t(New);
  H.Used = uint16_t(n);
  V = reinterpret_cast<MatrCalcVector>(Block + New);
  *V = H;
}

// Matrices.

bool IsValidMatrix(MatrCalcMatrix M) {
  if (!M || !M[0]) return false;
  const TMatrCalcMatrixHeader& H = *MatrixHeader(M);
  return H.AllocRows >= 1 && H.AllocRows <= MatrCalcMaxRows && H.AllocCols >= 1 &&
         H.AllocCols <= MatrCalcMaxColumns && H.Rows >= 1 && H.Rows <= H.AllocRows && H.Cols >= 1 &&
         H.Cols <= H.AllocCols && H.RowOffset >= 0 && H.RowOffset + H.Rows <= H.AllocRows &&
         H.ColOffset >= 0 && H.ColOffset + H.Cols <= H.AllocCols;
}

void CreateMatrix(MatrCalcMatrix& M, int32_t m, int32_t n) {
  const char* R = "CreateMatrix M, dim(M)={m,n}";
  if (M) MatrCalcError(R, "M is not nil");
  if (m < 1 || n < 1) MatrCalcError(R, "m or n is illegal");
  if (m > MatrCalcMaxRows || n > MatrCalcMaxColumns) MatrCalcError(R, "m or n is too large");
  // At least 1, as n is at most 8190 and 65520 / (8 * 8190) = 1. For n = 1000 a block holds 8
  // rows, so m = 20 takes three blocks of 8, 8 and 4 rows.
  const int32_t b = RowsPerBlock(n);
  const int32_t Count = m / b + (m % b ? 1 : 0);
  // The block count is one byte.
  if (Count > 255) MatrCalcError(R, "m or n is too large");
  auto* H = new TMatrCalcMatrixHeader{m,
                                      n,
                                      m,
                                      n,
                                      0,
                                      0,
                                      new int32_t[2 * size_t(m)],
                                      new int32_t[2 * size_t(n)],
                                      uint8_t(Count),
                                      new double*[size_t(Count)],
                                      0};
  // Both profiles start out full: each row spans columns 1..n and each column rows 1..m.
  for (int32_t i = 0; i < m; ++i) {
    H->RowProfile[2 * i] = 1;
    H->RowProfile[2 * i + 1] = n;
  }
  for (int32_t j = 0; j < n; ++j) {
    H->ColProfile[2 * j] = 1;
    H->ColProfile[2 * j + 1] = m;
  }
  M = new double*[size_t(m) + 1];
  M[0] = reinterpret_cast<double*>(H);
  int32_t Row = 1;
  for (int32_t k = 0; k < Count; ++k) {
    const int32_t Rows = k < m / b ? b : m % b;
    double* Block = static_cast<double*>(std::malloc((size_t(Rows) * n + 1) * sizeof(double)));
    if (!Block) throw std::bad_alloc();
    const TBlockHeader BH{uint16_t(Rows * 8 * n + 8), 1, 0};
    std::memcpy(Block, &BH, sizeof BH);
    H->Blocks[k] = Block;
    // Row keeps counting across the blocks, and the + 1 steps over the block's header slot.
    for (int32_t r = 0; r < Rows; ++r) M[Row++] = Block + 1 + size_t(r) * n;
  }
}

void DeleteMatrix(MatrCalcMatrix& M) {
  if (!M) return;
  CheckMatrix(M, "DeleteMatrix M, M=nil");
  TMatrCalcMatrixHeader* H = MatrixHeader(M);
  // Back to offset 0,0 first: only then are M and the two profile pointers the addresses that
  // new[] returned. A 1 by 1 view fits every matrix.
  SetRelMatrixBlock(M, -H->RowOffset, -H->ColOffset, 1, 1);
  delete[] H->RowProfile;
  delete[] H->ColProfile;
  for (int32_t k = 0; k < H->BlockCount; ++k) {
    TBlockHeader BH;
    std::memcpy(&BH, H->Blocks[k], sizeof BH);
    // A block with a higher count stays allocated and only loses one reference.
    if (BH.RefCount == 1) {
      std::free(H->Blocks[k]);
    } else {
      --BH.RefCount;
      std::memcpy(H->Blocks[k], &BH, sizeof BH);
    }
  }
  delete[] H->Blocks;
  delete H;
  delete[] M;
  M = nullptr;
}

void GetDimensions(MatrCalcMatrix M, int32_t& m, int32_t& n) {
  CheckMatrix(M, "GetDimensions");
  m = MatrixRowCount(M);
  n = MatrixColCount(M);
}

int32_t SizeOfMatrix(MatrCalcMatrix M) {
  CheckMatrix(M, "SizeOfMatrix");
  if (MatrixRowCount(M) != MatrixColCount(M)) MatrCalcError("SizeOfMatrix", "matrix is not square");
  return MatrixColCount(M);
}

int32_t TypeOfMatrix(MatrCalcMatrix M) {
  CheckMatrix(M, "TypeOfMatrix");
  return MatrixHeader(M)->Kind & 1;
}

void SetTypeOfMatrix(MatrCalcMatrix M, int32_t Kind) {
  CheckMatrix(M, "TypeOfMatrix");
  TMatrCalcMatrixHeader* H = MatrixHeader(M);
  // Replaces bit 0 alone and leaves the stored elements as they are.
  H->Kind = uint8_t((H->Kind & ~1) | (Kind & 1));
}

// Nil gives false; any other M must be a valid handle, as its header is read without a check.
bool MatrixHasDims(MatrCalcMatrix M, int32_t m, int32_t n) {
  return M && MatrixRowCount(M) == m && MatrixColCount(M) == n;
}

void LetMatrixBeThis(MatrCalcMatrix& M, int32_t m, int32_t n) {
  const char* R = "LetMatrixBeThis, dim(M)={m,n}";
  if (M) CheckMatrix(M, R);
  if (m < 1 || n < 1 || m > MatrCalcMaxRows || n > MatrCalcMaxColumns)
    MatrCalcError(R, "m or n is illegal or too huge");
  if (!M) return CreateMatrix(M, m, n);
  TMatrCalcMatrixHeader* H = MatrixHeader(M);
  if (H->Rows == m && H->Cols == n) return;
  if (H->RowOffset + m <= H->AllocRows && H->ColOffset + n <= H->AllocCols) {
    H->Rows = m;
    H->Cols = n;
  } else if (m <= H->AllocRows && n <= H->AllocCols) {
    SetRelMatrixBlock(M, -H->RowOffset, -H->ColOffset, m, n);
  } else {
    // The new matrix has unset elements and Kind 0, so a symmetric mark has to be set again.
    DeleteMatrix(M);
    CreateMatrix(M, m, n);
  }
}

void DoZeroMatrix(MatrCalcMatrix M) {
  CheckMatrix(M, "DoZeroMatrix, M=0");
  for (int32_t i = 1; i <= MatrixRowCount(M); ++i) VectZero(M[i], uint16_t(MatrixColCount(M)));
}

void DoEmatrix(MatrCalcMatrix M) {
  CheckMatrix(M, "DoEmatrix, M=E");
  if (MatrixRowCount(M) != MatrixColCount(M)) MatrCalcError("DoEmatrix, M=E", "M is not square");
  DoZeroMatrix(M);
  // The row table counts from 1 but the elements within a row from 0, hence i - 1 for the
  // diagonal.
  for (int32_t i = 1; i <= MatrixRowCount(M); ++i) M[i][i - 1] = 1;
}

// Copies M1 into M2. The dimensions must agree, M2 keeps its own Kind, and a full matrix is
// refused for a symmetric target.
void CopyMatrix(MatrCalcMatrix M1, MatrCalcMatrix M2) {
  const char* R = "CopyMatrix, M1=M2";
  CheckMatrix(M1, R);
  CheckMatrix(M2, R);
  const int32_t m = MatrixRowCount(M1), n = MatrixColCount(M1);
  if (m != MatrixRowCount(M2) || n != MatrixColCount(M2)) MatrCalcError(R, "dim(M1)<>dim(M2)");
  if (M1 == M2) return;
  const int32_t K1 = TypeOfMatrix(M1), K2 = TypeOfMatrix(M2);
  if (K1 == 0 && K2 == 1) MatrCalcError(R, "нестыковка типов");
  // A symmetric source holds valid elements only up to the diagonal, so row i gives its first i.
  // For a full target the loops below mirror the rest: row 1, column 3 comes from row 3, column 1.
  for (int32_t i = 1; i <= m; ++i) VectCopy(M1[i], M2[i], uint16_t(K1 ? i : n));
  if (K1 == 1 && K2 == 0)
    for (int32_t i = 1; i <= m; ++i)
      for (int32_t j = i + 1; j <= n; ++j) M2[i][j - 1] = M1[j][i - 1];
}

// Moves pointers only; no element is copied. From row offset 0 to 2, table slot 0 takes over the
// pointer of storage row 2, slot 2 the header, and M[1] is then storage row 3.
void SetRelMatrixBlock(MatrCalcMatrix& M, int32_t RowShift, int32_t ColShift, int32_t m,
                       int32_t n) {
  const char* R = "SetRelMatrixBlock";
  CheckMatrix(M, R);
  TMatrCalcMatrixHeader* H = MatrixHeader(M);
  const int32_t r = H->RowOffset + RowShift, c = H->ColOffset + ColShift;
  if (m <= 0 || n <= 0 || r < 0 || r + m > H->AllocRows || c < 0 || c + n > H->AllocCols)
    MatrCalcError(R, "block is illegal");
  double** Table = M - H->RowOffset;
  // Takes the old column offset off while M and H still describe the old view.
  for (int32_t i = 1; i <= H->Rows; ++i) M[i] -= H->ColOffset;
  // The storage row pointer that slot 0 of a view displaces is parked in the
  // table's slot 0.
  M[0] = Table[0];
  Table[0] = Table[r];
  M = Table + r;
  M[0] = reinterpret_cast<double*>(H);
  // A profile has two integers per row or column, so the pointers move by pairs and entry 0
  // belongs to the view's first row or column.
  H->RowProfile += 2 * RowShift;
  H->ColProfile += 2 * ColShift;
  H->RowOffset = r;
  H->ColOffset = c;
  H->Rows = m;
  H->Cols = n;
  for (int32_t i = 1; i <= m; ++i) M[i] += c;
}
