// Vectors and matrices of any size allocated at run time, the linear solver
// (Gaussian elimination with partial pivoting for full and profile matrices,
// a signed square-root factorization for symmetric ones) and a Newton solver
// for nonlinear systems.
//
// Indices count from 0: element (i, j) of row i and column j is A[i][j].
// A dynamic vector is a block of doubles (nullptr for none); a dynamic matrix
// is a table of row pointers. Storage forms of a matrix:
//  - full: every row holds Cols elements;
//  - lower triangle: row i holds columns 0..i (symmetric matrices);
//  - profile: index arrays First and Last give row i the stored columns
//    First[i]..Last[i]; the row pointer is shifted so that A[i][j] addresses
//    column j for every j in that range. A row without columns has a null
//    pointer (and Last < First);
//  - symmetric profile: only First is stored (Last is null or the same
//    array): row i holds columns First[i]..i.
// A matrix is treated as symmetric (lower-stored) when First is given and
// Last is null or the same array, or, without index arrays, when the column
// count is negative (products) or flag 8 is set (solver).
//
// The caller owns every vector, matrix and index array and frees them with
// the routines below (index arrays come from AllocIndexArray or
// AllocProfileMatrix).
#pragma once

#include <cstdint>
#include <limits>

// "As many columns as rows" for the routines that take a column count.
constexpr int32_t DynSquare = std::numeric_limits<int32_t>::max();

void AllocVector(double*& V, int32_t N, bool Zero);
void FreeVector(double*& V);
// Zero-fills N doubles (nothing for nullptr or N <= 0).
void ClearVector(double* V, int32_t N);

// Rows row pointers. Cols = DynSquare: square; Cols < 0: lower triangle (row
// i holds i + 1 elements); Cols = 0: every row null. A = nullptr for Rows <= 0.
void AllocMatrix(double**& A, int32_t Rows, int32_t Cols, bool Zero);
// Frees the Rows rows of a full or lower-triangle matrix, then the table.
void FreeMatrix(double**& A, int32_t Rows);

// An index array of N entries, each set to Fill (nullptr for N <= 0).
int32_t* AllocIndexArray(int32_t N, int32_t Fill);
void FreeIndexArray(int32_t*& P);

// A zero-filled profile matrix. Band >= 0: new First and Last arrays are made
// (when First and Last are the same variable, one array serves as First of a
// symmetric profile) and row i holds max(0, i - Band/2)..min(Cols-1, i + Band/2)
// (to i when symmetric); Band 3 is tridiagonal. Band < 0: the caller's First
// and Last give the ranges.
void AllocProfileMatrix(double**& A, int32_t Rows, int32_t Cols, int32_t Band, int32_t*& First,
                        int32_t*& Last);
// Gives row Row the columns NewFirst..NewLast (NewFirst below 0 counts as 0;
// symmetric: NewFirst..Row), keeping the values of the columns that stay.
// With Union the new range also covers the old one.
void SetProfileRow(double** A, int32_t Row, int32_t NewFirst, int32_t NewLast, int32_t* First,
                   int32_t* Last, bool Union);
// Frees every row and the table; frees First and Last unless KeepIndex.
void FreeProfileMatrix(double**& A, int32_t Rows, int32_t*& First, int32_t*& Last, bool KeepIndex);
// Exchanges rows I and J (pointers and index entries); nothing for I = J or a
// negative index.
void SwapMatrixRows(double** A, int32_t I, int32_t J, int32_t* First, int32_t* Last);

// y := A x for any storage form (Cols = DynSquare means Rows); symmetric
// storage takes the upper part from the lower triangle. y must not be x.
void DynMatVecMul(double** A, const double* x, double* y, int32_t Rows, int32_t Cols,
                  const int32_t* First, const int32_t* Last);
// C := A B, A full (ColsA columns) or profile, B full with ColsB columns
// (ColsA = DynSquare means Rows, ColsB = DynSquare means |ColsA|). With
// ColsB < 0: C := A B A^T (lower triangle, Rows x Rows) for a symmetric B
// stored as lower triangle of |ColsB| rows. Nothing for a symmetric-stored A.
void DynMatMul(double** A, double** B, double** C, int32_t Rows, int32_t ColsA, int32_t ColsB,
               const int32_t* First, const int32_t* Last);

// Solver flags.
constexpr int32_t slvPivoting = 1;   // search the pivot in all rows below the diagonal
constexpr int32_t slvSolveOnly = 4;  // reuse the factorization and Pivots of an earlier call
constexpr int32_t slvSymmetric = 8;  // full symmetric matrix stored as lower triangle

// Solves A x = B in place for one right-hand side (B receives x). A is
// destroyed (it holds the factorization). Tolerance is the relative pivot
// threshold (0 accepts every non-zero pivot). Cols: the columns of a full
// matrix that the elimination updates (below 1: N). Pivots, when given,
// receives the pivot row of every step. False for N < 1, a null A, or a zero
// or relatively too small pivot (A and B then partly transformed).
bool SolveLinearSystem(int32_t N, double** A, double* B, double Tolerance = 0,
                       int32_t* First = nullptr, int32_t* Last = nullptr,
                       int32_t Flags = slvPivoting, int32_t* Pivots = nullptr, int32_t Cols = 0);
// The same for NRHS right-hand sides: B is a full matrix of N rows, NRHS columns.
bool SolveLinearSystem(int32_t N, double** A, double** B, int32_t NRHS, double Tolerance = 0,
                       int32_t* First = nullptr, int32_t* Last = nullptr,
                       int32_t Flags = slvPivoting, int32_t* Pivots = nullptr, int32_t Cols = 0);

struct TNonlinearSettings;

// Computes F(X) into F; may fill the Jacobian J (row = equation, column =
// unknown) or set Settings.Step to a non-zero relative step to ask for a
// difference Jacobian. J is null when called for a difference quotient.
using TResidualProc = void (*)(double* X, double* F, double** J, TNonlinearSettings& Settings,
                               void* UserData);
// Called once with the settings zero-filled (N and UserData set).
using TNonlinearSetupProc = void (*)(TNonlinearSettings& Settings, void* UserData);
// Receives the Newton correction D and may reduce Factor (starts at 1).
using TDampingProc = void (*)(const double* D, double& Factor, void* UserData);

struct TNonlinearSettings {
  int32_t N = 0;
  double* X = nullptr;       // work vector; null: allocated by the solver
  double* F = nullptr;       // residual vector; null: allocated by the solver
  double** J = nullptr;      // Jacobian; null: allocated by the solver (full N x N)
  double Step = 0;           // relative step of the difference Jacobian; 0: the residual fills J
  int32_t* First = nullptr;  // profile index arrays of J, or null
  int32_t* Last = nullptr;
  void* UserData = nullptr;
  double Tolerance = 0;  // relative reduction of the root-mean-square residual
  TDampingProc Damping = nullptr;
  int32_t Attempts = 0;     // number of starts (at least 1)
  int32_t MaxStall = 0;     // iterations without improvement before a restart (default 5)
  int32_t Evaluations = 0;  // counted by the solver
};

// Newton iteration for F(X) = 0 in N unknowns; X holds the start and receives
// the best point found. True when the residual became 0, or when the
// tolerance was reached (Tolerance <> 0), or when any improvement was made
// (Tolerance = 0). False at once for a null Residual.
bool SolveNonlinearSystem(TResidualProc Residual, int32_t N, double* X, TNonlinearSetupProc Setup,
                          void* UserData);
