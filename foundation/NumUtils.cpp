/*
 * Offers helpers that share no state: floating-point and axis arithmetic, reading of raw typed
 * memory, name lookup, number formatting, temporary files, listing of library procedures and an
 * in-place sort. Raw memory is read through Read, which serves both TypedValue and the sorter.
 * Several routines answer unusable arguments with a fallback such as infinity, -1 or an empty
 * result, so callers have to know these values.
 */
#include "foundation/NumUtils.h"

#include <unistd.h>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/DynLib.h"

long double RealPower(long double X, long double Exponent) {
  if (X == 0) {
    if (Exponent > 0) return 0;
    if (Exponent < 0) return std::numeric_limits<long double>::infinity();
    if (Exponent == 0) return 1;
    // Reached only when Exponent is NaN, since each comparison above is then false.
    return std::numeric_limits<long double>::quiet_NaN();
  }
  if (X < 0) {
    // A negative base has a real power only for a whole exponent; an infinite one counts as not
    // whole.
    const bool integer = std::isfinite(Exponent) && std::trunc(Exponent) == Exponent;
    if (!integer) return std::numeric_limits<long double>::quiet_NaN();
    const long double r = std::pow(-X, Exponent);
    // An odd exponent brings the sign back: (-2)^3 is computed as 2^3 = 8 and returned as -8.
    return std::fmod(Exponent, 2.0L) != 0 ? -r : r;
  }
  return std::pow(X, Exponent);
}

int32_t Sign(long double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
int32_t IsPositive(long double x) { return x > 0 ? 1 : 0; }
int32_t IntSign(int32_t n) { return n > 0 ? 1 : n < 0 ? -1 : 0; }

void RangeInit(TValueRange& R) {
  R.Defined = false;
  // Min starts above Max, so an empty range contains no value.
  R.Min = 1e4000L;
  R.Max = -1e4000L;
}

// Returns 3 for the first value, 1 for a new minimum, 2 for a new maximum and 0 for no change:
// adding 5, 3, 4 gives 3, 1, 0.
int32_t RangeAdd(TValueRange& R, long double x) {
  if (!R.Defined) {
    R.Min = R.Max = x;
    R.Defined = true;
    return 3;
  }
  if (x < R.Min) {
    R.Min = x;
    return 1;
  }
  if (x > R.Max) {
    R.Max = x;
    return 2;
  }
  return 0;
}

long double RelativeDifference(long double a, long double b) {
  const long double c = std::fabs(b) > std::fabs(a) ? std::fabs(b) : std::fabs(a);
  if (c == 0) return 0;
  return std::fabs(b - a) / c;
}

// Returns the length before scaling: (3, 4) becomes (0.6, 0.8) and gives 5. A zero pair stays as
// it is and gives 0.
double NormalizePair(double& a, double& b) {
  const double r = std::sqrt(a * a + b * b);
  if (r != 0) {
    a /= r;
    b /= r;
  }
  return r;
}

long double NormalizePairExt(long double& a, long double& b) {
  const long double r = std::sqrt(a * a + b * b);
  if (r != 0) {
    a /= r;
    b /= r;
  }
  return r;
}

// Touching counts: for Level 2 the pairs (1, 3) and (2, 5) span it, (3, 5) does not.
bool SpansLevel(double a, double b, double Level) {
  return !((a > Level && b > Level) || (a < Level && b < Level));
}

// Gives the two axes that follow Axis in the cycle 1, 2, 3; a value other than 1 or 2 is taken as
// 3.
void CyclicAxes(int32_t Axis, int32_t& A2, int32_t& A3) {
  switch (Axis) {
    case 1:
      A2 = 2, A3 = 3;
      break;
    case 2:
      A2 = 3, A3 = 1;
      break;
    default:
      A2 = 1, A3 = 2;
      break;
  }
}

void Swap8(void* a, void* b) {
  unsigned char t[8];
  std::memcpy(t, a, 8);
  std::memmove(a, b, 8);
  std::memcpy(b, t, 8);
}

void ReverseArray8(void* A, int32_t N) {
  if (!A) return;
  auto* p = static_cast<unsigned char*>(A);
  for (int32_t i = 0, j = N - 1; i < j; ++i, --j) Swap8(p + 8 * size_t(i), p + 8 * size_t(j));
}

namespace {

// Copying the bytes allows p to have any alignment; a cast and dereference would not.
template <typename T>
T Read(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Six-byte real: byte 0 the exponent biased by 129 (0: the value 0), bytes 1..5
// the 39-bit fraction below an implied leading 1, the sign in the top bit of
// byte 5.
long double Real48(const unsigned char* p) {
  if (p[0] == 0) return 0;
  uint64_t fraction = 0;
  // Byte 5 is the most significant, so it is shifted in first.
  for (int k = 5; k >= 1; --k) fraction = (fraction << 8) | p[k];
  const bool negative = (fraction >> 39) & 1;
  fraction &= (uint64_t(1) << 39) - 1;
  // Example: byte 0 = 130, byte 5 = 0xC0 and the rest 0 give a set sign bit, a fraction of 0.5, m
  // = 1.5 and a factor of 2, hence -3.
  const long double m = 1 + std::ldexp(static_cast<long double>(fraction), -39);
  const long double v = std::ldexp(m, int(p[0]) - 129);
  return negative ? -v : v;
}

}  // namespace

// Size is the distance in bytes between elements, and 0 means packed. With Kind -4 and Index 3 the
// value is read at byte 12 when packed, at byte 60 when Size is 20. A null Data or an unknown Kind
// gives infinity.
long double TypedValue(int32_t Kind, const void* Data, int32_t Index, int32_t Size) {
  const long double inf = std::numeric_limits<long double>::infinity();
  if (!Data) return inf;
  if (Size == 0) Size = std::abs(Kind);
  const unsigned char* p = static_cast<const unsigned char*>(Data) + ptrdiff_t(Index) * Size;
  switch (Kind) {
    case 1:
      return Read<int8_t>(p);
    case 2:
      return Read<int16_t>(p);
    case 4:
      return Read<float>(p);
    case 6:
      return Real48(p);
    case 8:
      return Read<double>(p);
    case 10: {
      // Only 10 bytes are copied, so the variable is cleared first to give its other bytes a
      // value.
      long double v = 0;
      std::memcpy(&v, p, 10);  // the 80-bit extended format
      return v;
    }
    case -1:
      return Read<uint8_t>(p);
    case -2:
      return Read<uint16_t>(p);
    case -4:
      return Read<int32_t>(p);
    case -8:
      return static_cast<long double>(Read<int64_t>(p));
    default:
      return inf;
  }
}

int32_t BytesToInt(const void* P, int32_t Len) {
  const int32_t n = std::min(Len, 4);
  uint32_t v = 0;
  // Bytes not supplied stay zero and no sign is extended: on a little-endian machine the single
  // byte 0xFF gives 255, not -1.
  if (P && n > 0) std::memcpy(&v, P, size_t(n));
  return int32_t(v);
}

// Writes at most 4 bytes and returns true when Len asks for more; the bytes beyond the fourth are
// not touched.
bool IntToBytes(int32_t Value, int32_t Len, void* P) {
  const int32_t n = std::min(Len, 4);
  if (P && n > 0) std::memcpy(P, &Value, size_t(n));
  return Len > 4;
}

namespace {

bool SameTextNoCase(const std::string& a, const char* b) {
  // Comparing as Unicode text ignores case for Cyrillic letters too, not just for ASCII.
  return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

int32_t TextAsInteger(const std::string& s) {
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (b != e && *b == '+') ++b;
  int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || ptr != e || b == e) return -1;
  return v;
}

// Names go before numbers, so an entry spelled "2" is found at its own index. A number is not
// checked against High: "7" gives 7 even when High, the last valid index, is 3.
template <typename Names>
int32_t FindName(const std::string& Name, Names names, int32_t High) {
  if (Name.empty()) return -1;
  for (int32_t i = 0; i <= High; ++i) {
    const char* n = names(i);
    if (n && *n && SameTextNoCase(Name, n)) return i;
  }
  return TextAsInteger(Name);
}

}  // namespace

int32_t NameToIndex(const std::string& Name, const std::string* Names, int32_t High) {
  if (!Names) return Name.empty() ? -1 : TextAsInteger(Name);
  return FindName(
      Name, [Names](int32_t i) { return Names[i].c_str(); }, High);
}

int32_t NameToIndex(const std::string& Name, const char* const* Names, int32_t High) {
  if (!Names) return Name.empty() ? -1 : TextAsInteger(Name);
  return FindName(
      Name, [Names](int32_t i) { return Names[i]; }, High);
}

std::string StringArrayItem(int32_t Index, const std::string* Names, int32_t High) {
  if (!Names || Index < 0 || Index > High) return {};
  return Names[Index];
}

std::string StringArrayItem(int32_t Index, const char* const* Names, int32_t High) {
  if (!Names || Index < 0 || Index > High || !Names[Index]) return {};
  return Names[Index];
}

std::string FormatGeneral(long double x, int32_t Digits) {
  const int32_t P = std::clamp(Digits, 2, 18);
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  if (x == 0) return "0";
  // Rounded to P significant digits: d.ddd...e<exp>
  char buf[64];
  // Rounding comes first because it can change the exponent: 9.99 to 2 digits prints as 1.0e+01,
  // and the exponent is then read from that text.
  std::snprintf(buf, sizeof buf, "%.*Le", P - 1, std::fabs(x));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exp = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = x < 0 ? "-" : "";
  // Plain notation for exponents from -4 to P - 1. 1200 has digits "12" and exponent 3, so two
  // zeros are appended; 0.00012 has exponent -4, so three zeros go before "12". 1.5e-7 falls
  // through and becomes "1.5E-7".
  if (exp >= -4 && exp < P) {
    if (exp >= 0) {
      const size_t intDigits = size_t(exp) + 1;
      std::string intPart = digits.substr(0, std::min(intDigits, digits.size()));
      intPart.append(intDigits - intPart.size(), '0');
      out += intPart;
      if (digits.size() > intDigits) out += "." + digits.substr(intDigits);
    } else {
      out += "0." + std::string(size_t(-exp - 1), '0') + digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += "E";
  if (exp < 0) out += "-";
  out += std::to_string(std::abs(exp));
  return out;
}

std::string FloatToText(long double x) { return FormatGeneral(x, 14); }

std::string TempFileName(const std::string& Prefix) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec || dir.empty()) dir = "/tmp";
  // Only plain name characters, so that the name stays inside the folder.
  std::string pre;
  for (char c : Prefix.substr(0, 3)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    pre += plain ? c : '_';
  }
  std::string path = (dir / (pre + "XXXXXX.tmp")).string();
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back('\0');
  // Fills in the six X within buf and creates the file; 4 is the length of ".tmp". The file stays
  // on disk after the close, which keeps the name taken.
  const int fd = mkstemps(buf.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return std::string(buf.data());
}

std::vector<TDllProc> ListDllProcs(const std::string& FileName, std::unique_ptr<TDynLib>* Module,
                                   std::string* Error) {
  std::vector<TDllProc> procs;
  // Cleared first, so that a failed call does not leave the caller with an earlier library.
  if (Module) Module->reset();
  std::string error;
  const std::vector<std::string> names = ListLibraryProcs(FileName, &error);
  if (names.empty()) {
    if (Error) *Error = error;
    return procs;
  }
  auto lib = std::make_unique<TDynLib>();
  if (!lib->Load(FileName)) {
    if (Error) *Error = lib->LastError();
    return procs;
  }
  for (const std::string& n : names)
    if (void* a = lib->Proc(n)) procs.push_back({n, a});
  // The caller gets the loaded library only together with at least one procedure; otherwise lib is
  // destroyed on return.
  if (Module && !procs.empty()) *Module = std::move(lib);
  return procs;
}

namespace {

struct TSorter {
  unsigned char* base;
  int32_t kind;
  size_t size;
  TSortCompare compare;
  std::vector<unsigned char> pivot;

  unsigned char* At(int32_t i) const { return base + size_t(i) * size; }

  int Compare(const unsigned char* a, const unsigned char* b) const {
    switch (kind) {
      case qsInt32: {
        // By sign, not by difference: the difference of two 32-bit integers
        // can overflow.
        const int32_t x = Read<int32_t>(a), y = Read<int32_t>(b);
        return (x > y) - (x < y);
      }
      case qsDouble: {
        const double d = Read<double>(a) - Read<double>(b);
        return d > 0 ? 1 : d < 0 ? -1 : 0;
      }
      case qsPointer:
        // Passes on the pointers stored in the array, whereas the record case below passes the
        // addresses of the elements.
        return compare(Read<void*>(a), Read<void*>(b));
      default:
        return compare(a, b);
    }
  }

  void Exchange(int32_t i, int32_t j) {
    unsigned char* a = At(i);
    unsigned char* b = At(j);
    unsigned char t[64];
    // Swaps in pieces of up to 64 bytes, so a record of 150 bytes goes as 64, 64 and 22.
    for (size_t done = 0; done < size; done += sizeof t) {
      const size_t n = std::min(sizeof t, size - done);
      std::memcpy(t, a + done, n);
      std::memcpy(a + done, b + done, n);
      std::memcpy(b + done, t, n);
    }
  }

  // The scans have no index check and stop only at an element that does not compare below or above
  // the pivot, so the comparison must be a consistent order. Equal elements may change places.
  void Sort(int32_t L, int32_t R) {
    for (;;) {
      // The pivot is a copy because an exchange can move the middle element during the pass.
      std::memcpy(pivot.data(), At(L + (R - L) / 2), size);
      int32_t I = L, J = R;
      do {
        while (Compare(At(I), pivot.data()) < 0) ++I;
        while (Compare(At(J), pivot.data()) > 0) --J;
        if (I <= J) {
          if (I != J) Exchange(I, J);
          ++I;
          --J;
        }
      } while (I <= J);
      // Recurses into the left part and loops on the right. For 3, 1, 2 the pivot 1 gives 1, 3, 2;
      // the loop then sorts 3, 2 with pivot 3.
      if (L < J) Sort(L, J);
      if (I >= R) return;
      L = I;
    }
  }
};

}  // namespace

// Sorts in place in ascending order; unusable arguments leave the array unchanged. Size counts
// only for qsRecord.
void QuickSortArray(void* A, int32_t N, int32_t Kind, int32_t Size, TSortCompare Compare) {
  if (!A || N < 1) return;
  size_t size;
  switch (Kind) {
    case qsInt32:
      size = sizeof(int32_t);
      break;
    case qsDouble:
      size = sizeof(double);
      break;
    case qsPointer:
      if (!Compare) return;
      size = sizeof(void*);
      break;
    case qsRecord:
      if (!Compare || Size < 1) return;
      size = size_t(Size);
      break;
    default:
      return;
  }
  // Each call keeps its own element size, comparison and pivot, so a
  // comparison may sort another array.
  TSorter s{static_cast<unsigned char*>(A), Kind, size, Compare, std::vector<unsigned char>(size)};
  s.Sort(0, N - 1);
}
