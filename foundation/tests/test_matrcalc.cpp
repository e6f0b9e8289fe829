// The checked vectors and matrices: every broken contract raises the
// exception with the routine's exact text, sizes at the library's limits,
// the row blocks of a wide matrix, views that move without copying and put
// the storage back, and the copies between full and symmetric matrices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/MatrCalc.h"

namespace {

// The message an operation raised; empty when it raised nothing.
std::string Raised(const std::function<void()>& F) {
  // Only EMatrCalc becomes text. An exception of any other type leaves this function and fails the
  // calling test.
  try {
    F();
  } catch (const EMatrCalc& E) {
    return E.what();
  }
  return {};
}

// Frees the vector when the scope ends, also when a failed ASSERT leaves the test early. V is
// handed to the routines by name, so the guard follows it when LetVectorBeThis replaces the
// vector.
struct TVectorGuard {
  MatrCalcVector V = nullptr;
  ~TVectorGuard() { DeleteVector(V); }
};
// The same for a matrix. Setting a view or a larger size changes M itself, and the destructor
// passes on whatever handle is there last, a moved one included.
struct TMatrixGuard {
  MatrCalcMatrix M = nullptr;
  ~TMatrixGuard() { DeleteMatrix(M); }
};

// Each case holds a call and the whole text it must raise. The lambdas capture the locals by
// reference, so the cases work on the same objects one after another, and a call that wrongly
// succeeded could disturb the later ones.
TEST(MatrCalcTest, BrokenContractsRaiseTheRoutinesText) {
  TVectorGuard Good;
  CreateVector(Good.V, 3);
  TMatrixGuard Sq, Wide, Sym;
  CreateMatrix(Sq.M, 3, 3);
  CreateMatrix(Wide.M, 2, 3);
  CreateMatrix(Sym.M, 3, 3);
  // Same size as Sq but of type 1, so that copying Sq into it can be refused for the type alone
  // and not for the dimensions.
  SetTypeOfMatrix(Sym.M, 1);
  // A vector header whose used length exceeds its storage.
  TMatrCalcVectorHeader BadSlots[3] = {{2, 3, 0, 0}, {}, {}};
  // This header lies on the stack, so DeleteVector has to refuse it before it tries to free
  // anything.
  MatrCalcVector Bad = BadSlots;
  MatrCalcVector Nil = nullptr;
  MatrCalcMatrix NilM = nullptr;
  struct TCase {
    const char* Name;
    std::function<void()> Call;
    std::string Message;
  };
  // The texts differ between routines in small ways that count here: for 8191 elements
  // CreateVector names n as too large, LetVectorBeThis names m.
  const std::vector<TCase> Cases = {
      {"vector exists", [&] { CreateVector(Good.V, 2); },
       "MatrCalc: CreateVector V, dim(V)=n: V is not nil"},
      {"vector 0", [&] { CreateVector(Nil, 0); },
       "MatrCalc: CreateVector V, dim(V)=n: n is illegal"},
      {"vector 8191", [&] { CreateVector(Nil, 8191); },
       "MatrCalc: CreateVector V, dim(V)=n: n is too large"},
      {"delete bad", [&] { DeleteVector(Bad); },
       "MatrCalc: DeleteVector V, V=nil: nil or bad vector"},
      {"test bad", [&] { TestVector(Bad, 2); },
       "MatrCalc: TestVector, dim(V)=n?: nil or bad vector"},
      {"let bad", [&] { LetVectorBeThis(Bad, 2); },
       "MatrCalc: LetVectorBeThis, dim(V)=n: nil or bad vector"},
      {"let 0", [&] { LetVectorBeThis(Good.V, 0); },
       "MatrCalc: LetVectorBeThis, dim(V)=n: n is illegal"},
      {"let 8191", [&] { LetVectorBeThis(Good.V, 8191); },
       "MatrCalc: LetVectorBeThis, dim(V)=n: m is too large"},
      {"view nil", [&] { SetRelVectorBlock(Nil, 0, 1); },
       "MatrCalc: SetRelVectorBlock: nil or bad vector"},
      {"view past end", [&] { SetRelVectorBlock(Good.V, 1, 3); },
       "MatrCalc: SetRelVectorBlock: block is illegal"},
      {"view before start", [&] { SetRelVectorBlock(Good.V, -1, 1); },
       "MatrCalc: SetRelVectorBlock: block is illegal"},
      {"matrix exists", [&] { CreateMatrix(Sq.M, 1, 1); },
       "MatrCalc: CreateMatrix M, dim(M)={m,n}: M is not nil"},
      {"matrix 0 x 5", [&] { CreateMatrix(NilM, 0, 5); },
       "MatrCalc: CreateMatrix M, dim(M)={m,n}: m or n is illegal"},
      {"matrix 16382 x 1", [&] { CreateMatrix(NilM, 16382, 1); },
       "MatrCalc: CreateMatrix M, dim(M)={m,n}: m or n is too large"},
      {"matrix 1 x 8191", [&] { CreateMatrix(NilM, 1, 8191); },
       "MatrCalc: CreateMatrix M, dim(M)={m,n}: m or n is too large"},
      // One row per block at 8190 columns: 256 rows need 256 blocks.
      {"matrix of 256 blocks", [&] { CreateMatrix(NilM, 256, 8190); },
       "MatrCalc: CreateMatrix M, dim(M)={m,n}: m or n is too large"},
      {"delete nil table",
       [&] {
         // The handle itself is not nil, but its slot 0 is. Rows are numbered from 1, so slot 0
         // never holds a row, and a null there marks the matrix as bad.
         double* Slot0[1] = {nullptr};
         MatrCalcMatrix M = Slot0;
         DeleteMatrix(M);
       },
       "MatrCalc: DeleteMatrix M, M=nil: nil or bad matrix"},
      {"dims nil",
       [&] {
         // Left without values: the call must raise, and neither is read afterwards.
         int32_t m, n;
         GetDimensions(NilM, m, n);
       },
       "MatrCalc: GetDimensions: nil or bad matrix"},
      {"size nil", [&] { SizeOfMatrix(NilM); }, "MatrCalc: SizeOfMatrix: nil or bad matrix"},
      {"size wide", [&] { SizeOfMatrix(Wide.M); }, "MatrCalc: SizeOfMatrix: matrix is not square"},
      {"type nil", [&] { TypeOfMatrix(NilM); }, "MatrCalc: TypeOfMatrix: nil or bad matrix"},
      {"let 0 rows", [&] { LetMatrixBeThis(Sq.M, 0, 3); },
       "MatrCalc: LetMatrixBeThis, dim(M)={m,n}: m or n is illegal or too huge"},
      {"let 16382 rows", [&] { LetMatrixBeThis(NilM, 16382, 3); },
       "MatrCalc: LetMatrixBeThis, dim(M)={m,n}: m or n is illegal or too huge"},
      {"zero nil", [&] { DoZeroMatrix(NilM); }, "MatrCalc: DoZeroMatrix, M=0: nil or bad matrix"},
      {"E nil", [&] { DoEmatrix(NilM); }, "MatrCalc: DoEmatrix, M=E: nil or bad matrix"},
      {"E wide", [&] { DoEmatrix(Wide.M); }, "MatrCalc: DoEmatrix, M=E: M is not square"},
      {"copy nil", [&] { CopyMatrix(Sq.M, NilM); },
       "MatrCalc: CopyMatrix, M1=M2: nil or bad matrix"},
      {"copy dims", [&] { CopyMatrix(Sq.M, Wide.M); },
       "MatrCalc: CopyMatrix, M1=M2: dim(M1)<>dim(M2)"},
      {"copy full to symmetric", [&] { CopyMatrix(Sq.M, Sym.M); },
       "MatrCalc: CopyMatrix, M1=M2: нестыковка типов"},
      {"block nil", [&] { SetRelMatrixBlock(NilM, 0, 0, 1, 1); },
       "MatrCalc: SetRelMatrixBlock: nil or bad matrix"},
      {"block past rows", [&] { SetRelMatrixBlock(Wide.M, 1, 0, 2, 1); },
       "MatrCalc: SetRelMatrixBlock: block is illegal"},
      {"block before columns", [&] { SetRelMatrixBlock(Wide.M, 0, -1, 1, 1); },
       "MatrCalc: SetRelMatrixBlock: block is illegal"},
  };
  // Raised gives an empty text when nothing was thrown, so a call that wrongly goes through fails
  // here too, and the name tells which case it was.
  for (const TCase& C : Cases) EXPECT_EQ(Raised(C.Call), C.Message) << C.Name;
  // Nothing was changed by a refused call.
  EXPECT_EQ(VectorLength(Good.V), 3);
  EXPECT_TRUE(MatrixHasDims(Wide.M, 2, 3));
  // CreateMatrix was refused several times with this handle; it must not leave a half-built matrix
  // behind, which nobody here would free.
  EXPECT_EQ(NilM, nullptr);
}

// The largest accepted sizes; the table of broken contracts holds their refused neighbours: 8191
// elements, 16382 rows, 8191 columns and 256 blocks.
TEST(MatrCalcTest, SizesAtTheLimitsAreAccepted) {
  TVectorGuard V;
  CreateVector(V.V, 8190);
  EXPECT_TRUE(TestVector(V.V, 8190));
  TMatrixGuard Tall, Widest;
  CreateMatrix(Tall.M, 16381, 1);
  // A row of 8190 doubles takes 8190 * 8 = 65520 bytes, which fills a block by itself, so 255 rows
  // need 255 blocks.
  CreateMatrix(Widest.M, 255, 8190);
  // Writes the very last element, counted from 0 through MatrixRows, to show that the storage
  // really reaches that far.
  MatrixRows(Widest.M)[254][8189] = 7;
  EXPECT_EQ(MatrixHeader(Widest.M)->BlockCount, 255);
  // A nil vector is simply answered with false, whereas a header with impossible lengths makes
  // TestVector raise.
  EXPECT_FALSE(TestVector(nullptr, 1));
}

// 10 x 1000: 65520 div 8000 = 8 rows per block, so blocks of 8 and 2 rows;
// row 9 starts right after the second block's header.
TEST(MatrCalcTest, RowsLieInBlocksOfWholeRows) {
  TMatrixGuard G;
  CreateMatrix(G.M, 10, 1000);
  const TMatrCalcMatrixHeader& H = *MatrixHeader(G.M);
  ASSERT_EQ(H.BlockCount, 2);
  // The first double of a block is its header and the handle counts rows from 1, so row r of the
  // first block starts at 1 + (r - 1) * 1000: row 1 at 1, row 8 at 7001.
  EXPECT_EQ(G.M[1], H.Blocks[0] + 1);
  EXPECT_EQ(G.M[8], H.Blocks[0] + 1 + 7 * 1000);
  EXPECT_EQ(G.M[9], H.Blocks[1] + 1);
  EXPECT_EQ(G.M[10], H.Blocks[1] + 1 + 1000);
  EXPECT_EQ(TypeOfMatrix(G.M), 0);
  // The profiles of a new matrix cover it fully. They hold two numbers per row or column: those of
  // row 10, in slots 18 and 19, are 1 and 1000, and the second one of column 1000, in slot 1999,
  // is 10.
  EXPECT_EQ(H.RowProfile[2 * 9], 1);
  EXPECT_EQ(H.RowProfile[2 * 9 + 1], 1000);
  EXPECT_EQ(H.ColProfile[2 * 999 + 1], 10);
}

TEST(MatrCalcTest, VectorViewsMoveInsideTheStorageAndPutItBack) {
  TVectorGuard G;
  CreateVector(G.V, 6);
  for (int i = 0; i < 6; ++i) VectorData(G.V)[i] = 10 + i;
  // One double before the first element, so that element k, counted from 1, lies at Block + k
  // whatever the view does later.
  double* Block = VectorData(G.V) - 1;
  SetRelVectorBlock(G.V, 2, 3);  // elements 3..5
  EXPECT_EQ(VectorLength(G.V), 3);
  EXPECT_EQ(VectorData(G.V), Block + 3);
  EXPECT_EQ(VectorData(G.V)[0], 12);
  EXPECT_EQ(VectorData(G.V)[2], 14);
  // The offset counts from the current view, not from the storage: 2 + 1 = 3 elements are now
  // skipped, and the first visible one is 13.
  SetRelVectorBlock(G.V, 1, 2);  // elements 4..5
  EXPECT_EQ(VectorData(G.V)[0], 13);
  // Length 6 no longer fits behind the offset: the view goes back to the
  // start with every element as it was.
  LetVectorBeThis(G.V, 6);
  EXPECT_EQ(VectorData(G.V), Block + 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(VectorData(G.V)[i], 10 + i) << i;
  LetVectorBeThis(G.V, 4);  // fits: only the length changes
  EXPECT_EQ(VectorData(G.V), Block + 1);
  LetVectorBeThis(G.V, 9);  // larger than the storage: a new vector
  EXPECT_EQ(VectorLength(G.V), 9);
  // The new storage is exactly as long as asked. Nothing is checked about its elements, so don't
  // rely on the old ones being carried over.
  EXPECT_EQ(G.V->Allocated, 9);
}

TEST(MatrCalcTest, MatrixViewsAreSubBlocksAndDeletingRestoresTheStorage) {
  TMatrixGuard G;
  CreateMatrix(G.M, 4, 5);
  // The address of the row table's slot 0. A view moves the handle along this table, so the
  // original is kept for comparison.
  double** Storage = G.M;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 5; ++j) G.M[i][j - 1] = 10 * i + j;
  double* Row3 = G.M[3];
  // The arguments are the row offset, the column offset, the row count and the column count.
  SetRelMatrixBlock(G.M, 2, 1, 2, 3);  // rows 3..4, columns 2..4
  EXPECT_EQ(G.M, Storage + 2);
  // The view's slot 0 is the table slot that held row 2 before, yet the moved handle must still
  // pass as a complete matrix.
  EXPECT_TRUE(IsValidMatrix(G.M));
  EXPECT_EQ(MatrixRowCount(G.M), 2);
  EXPECT_EQ(MatrixColCount(G.M), 3);
  EXPECT_EQ(G.M[1][0], 32);
  EXPECT_EQ(G.M[2][2], 44);
  // The column offset is applied to the row pointers themselves; no element is copied.
  EXPECT_EQ(MatrixRows(G.M)[0], Row3 + 1);
  DoZeroMatrix(G.M);
  // Back to the whole storage: only the view's elements were cleared.
  LetMatrixBeThis(G.M, 4, 5);
  // The 4 x 5 size fits the storage again, so the handle returns to the start, and the row
  // pointers lose their column shift, as the check of row 3 below shows.
  EXPECT_EQ(G.M, Storage);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 5; ++j) {
      const bool InView = i >= 3 && j >= 2 && j <= 4;
      // In row 4, for example, 41 and 45 stay while 42 to 44 are 0.
      EXPECT_EQ(G.M[i][j - 1], InView ? 0 : 10 * i + j) << i << "," << j;
    }
  EXPECT_EQ(G.M[3], Row3);
  // A smaller size keeps the storage; a larger one builds a new matrix.
  LetMatrixBeThis(G.M, 2, 2);
  EXPECT_EQ(G.M, Storage);
  EXPECT_EQ(G.M[1][1], 12);
  // Six rows exceed the four allocated, so a new matrix is needed although its 12 elements are
  // fewer than the old 20.
  LetMatrixBeThis(G.M, 6, 2);
  EXPECT_TRUE(MatrixHasDims(G.M, 6, 2));
  EXPECT_EQ(MatrixHeader(G.M)->AllocRows, 6);
}

TEST(MatrCalcTest, SymmetricCopiesIntoAFullMatrixAsAWholeSymmetricMatrix) {
  TMatrixGuard S, F, E;
  CreateMatrix(S.M, 3, 3);
  SetTypeOfMatrix(S.M, 1);
  CreateMatrix(F.M, 3, 3);
  // With zeros in F, an upper half left out by the copy would show as 0 in place of 2, 4 and 5.
  DoZeroMatrix(F.M);
  const double L[3][3] = {{1, 0, 0}, {2, 3, 0}, {4, 5, 6}};
  // Only the lower triangle is set: the elements of S above the diagonal never get a value, so the
  // copy must not read them.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= i; ++j) S.M[i][j - 1] = L[i - 1][j - 1];
  // Copies from the first argument into the second. Element (1, 3) of F has to come from (3, 1) of
  // S, which is 4.
  CopyMatrix(S.M, F.M);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_EQ(F.M[i][j - 1], i >= j ? L[i - 1][j - 1] : L[j - 1][i - 1]) << i << "," << j;
  CreateMatrix(E.M, 3, 3);
  DoEmatrix(E.M);
  // Between two full matrices each element is copied, so the zeros of E must also replace the 2, 4
  // and 5 left beside the diagonal.
  CopyMatrix(E.M, F.M);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(F.M[i][j - 1], i == j ? 1 : 0);
}

TEST(MatrCalcTest, PlainVectorRoutines) {
  double P[3] = {1, 2, 3}, Q[3] = {0, 0, 0};
  const double S[3] = {1, 0, 2}, R[3] = {0, 1, 1};
  // (P + iQ) += (2 + 3i)(S + iR): real 2S - 3R, imaginary 2R + 3S.
  VectAddComplexProduct(3, P, Q, S, R, 2, 3);
  // The second element, for example: 2 + 2 * 0 - 3 * 1 = -1.
  EXPECT_EQ(std::vector<double>(P, P + 3), (std::vector<double>{3, -1, 4}));
  // The third element: 0 + 2 * 1 + 3 * 2 = 8.
  EXPECT_EQ(std::vector<double>(Q, Q + 3), (std::vector<double>{3, 2, 8}));
  // Extended accumulation keeps 1 in 1e16 + 1 - 1e16.
  const double A[3] = {1e16, 1, -1e16}, Ones[3] = {1, 1, 1};
  // In plain double arithmetic 1e16 + 1 rounds back to 1e16, and the sum would be 0.
  EXPECT_EQ(VectDot(3, A, Ones), 1.0);
  EXPECT_EQ(VectDot(0, A, Ones), 0.0);
  double R1[2] = {1, 2}, R2[2] = {3, 4};
  double* Rows[2] = {R1, R2};
  // The column is counted from 1: column 2 holds 2 and 4, which add up to 6.
  EXPECT_EQ(VectDotColumn(2, Ones, Rows, 2), 6.0);
  EXPECT_EQ(VectDotColumn(0, Ones, Rows, 2), 0.0);
  double V[4] = {1, 2, 3, 4};
  // A plain ascending loop would read elements it had just overwritten and give 1, 1, 1, 1.
  VectCopy(V, V + 1, 3);  // overlapping move
  EXPECT_EQ(std::vector<double>(V, V + 4), (std::vector<double>{1, 1, 2, 3}));
  VectScale(2, V, -2);
  VectAddScaled(2, V, Ones, 0.5);
  // 1 * -2 + 1 * 0.5 = -1.5.
  EXPECT_EQ(V[0], -1.5);
  // VectZero and VectCopy take the count last; the scaling routines take it first.
  VectZero(V, 4);
  EXPECT_EQ(V[3], 0.0);
}

}  // namespace
