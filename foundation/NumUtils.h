// Small numeric and array routines shared by the whole system: the power
// function of the expression language, signs, running value ranges, typed raw
// data, a generic quicksort, name tables, number text and temporary files.
// Includes the cubic spline and the complex routines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Complex.h"
#include "foundation/Splines.h"

// X^Exponent. X = 0: 0 for Exponent > 0, +infinity for Exponent < 0, 1 for
// Exponent = 0. X < 0 and an integer Exponent: |X|^Exponent, negated when the
// Exponent is odd. X < 0 and a non-integer Exponent has no real value: NaN.
long double RealPower(long double X, long double Exponent);

// -1, 0 or 1.
int32_t Sign(long double x);
// 1 when x > 0, else 0 (the heavi function of the expression language).
int32_t IsPositive(long double x);
int32_t IntSign(int32_t n);

// A running minimum and maximum of a series.
struct TValueRange {
  long double Min = 0, Max = 0;
  bool Defined = false;
};
// Defined := false, Min := 1e4000, Max := -1e4000.
void RangeInit(TValueRange& R);
// First value: Min := Max := x, result 3. Later: 1 when x became the new
// minimum, 2 the new maximum, else 0.
int32_t RangeAdd(TValueRange& R, long double x);

// |b - a| divided by the magnitude of the one of a and b with the larger
// magnitude; 0 when both are 0. Never negative.
long double RelativeDifference(long double a, long double b);
// r = sqrt(a^2 + b^2); when r <> 0, a := a / r and b := b / r. Returns r.
double NormalizePair(double& a, double& b);
long double NormalizePairExt(long double& a, long double& b);
// False only when a and b lie strictly on the same side of Level.
bool SpansLevel(double a, double b, double Level);
// The two other axes in cyclic order: 1 gives (2, 3), 2 gives (3, 1), any
// other value (1, 2).
void CyclicAxes(int32_t Axis, int32_t& A2, int32_t& A3);

// Exchange two 8-byte items; reverse N 8-byte items in place.
void Swap8(void* a, void* b);
void ReverseArray8(void* A, int32_t N);

// Element Index (from 0) of a raw array at Data whose elements are Size bytes
// apart (Size 0: |Kind|), read by Kind: 1 signed byte, 2 signed 16-bit,
// 4 single, 6 six-byte real, 8 double, 10 extended, -1 unsigned byte,
// -2 unsigned 16-bit, -4 signed 32-bit, -8 signed 64-bit. Any other Kind (or
// no Data) gives +infinity.
long double TypedValue(int32_t Kind, const void* Data, int32_t Index, int32_t Size);
// An integer from the first min(Len, 4) bytes at P (little-endian, the other
// bytes 0).
int32_t BytesToInt(const void* P, int32_t Len);
// Stores min(Len, 4) bytes of Value at P; true when Len > 4.
bool IntToBytes(int32_t Value, int32_t Len, void* P);

// The first index of Name among Names[0..High], compared without regard to
// case (empty entries skipped); when absent, Name read as an integer, or -1.
// An empty Name gives -1.
int32_t NameToIndex(const std::string& Name, const std::string* Names, int32_t High);
int32_t NameToIndex(const std::string& Name, const char* const* Names, int32_t High);
// Names[Index], or "" when Index lies outside 0..High.
std::string StringArrayItem(int32_t Index, const std::string* Names, int32_t High);
std::string StringArrayItem(int32_t Index, const char* const* Names, int32_t High);

// x in the general number format with Digits significant digits (taken as 2
// when smaller, 18 when larger): fixed notation when the rounded magnitude is
// at least 0.0001 and its integer part has at most Digits digits, otherwise
// "d.dddE-n"; no trailing zeros; the point as decimal separator; 0 is "0".
std::string FormatGeneral(long double x, int32_t Digits);
// x in the general format with 14 significant digits.
std::string FloatToText(long double x);

// A new, empty, uniquely named file in the temporary folder whose name begins
// with the first three characters of Prefix (characters that are not letters,
// digits, "_" or "-" become "_"); its full path, or "" when none was made.
std::string TempFileName(const std::string& Prefix);

class TDynLib;

// A routine that a library exports, with its address in the loaded library.
struct TDllProc {
  std::string Name;
  void* Address = nullptr;
};
// The routines that the library FileName itself defines and exports (its
// dynamic symbol table), each resolved in the loaded library; names the
// loader does not resolve are dropped. An empty list when there are none or
// the file is no loadable library (Error, when given, then says why). With
// Module given and a non-empty list the library stays loaded in *Module;
// otherwise it is freed again.
std::vector<TDllProc> ListDllProcs(const std::string& FileName,
                                   std::unique_ptr<TDynLib>* Module = nullptr,
                                   std::string* Error = nullptr);

// Comparison of QuickSortArray: negative, zero or positive.
using TSortCompare = int (*)(const void* a, const void* b);
// Kinds of QuickSortArray.
constexpr int32_t qsInt32 = 0, qsDouble = 1, qsPointer = 2, qsRecord = 3;
// Sorts N elements at A in place (Hoare's quicksort). Kind 0: 32-bit
// integers; 1: doubles; 2: pointers, Compare receives the two stored
// pointers; 3: elements of Size bytes, Compare receives pointers to them.
// Nothing for a null A, N < 1, a missing Compare (kinds 2, 3), Size < 1 (kind
// 3) or another Kind. A comparison may itself sort.
void QuickSortArray(void* A, int32_t N, int32_t Kind, int32_t Size, TSortCompare Compare);
