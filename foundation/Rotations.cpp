/*
 * Converts between 3 x 3 rotation matrices, triples of angles about coordinate axes, and
 * axis-angle pairs, and supplies basic vector and matrix products. A convention number selects
 * three axes, from which AnglesToMatrix builds the product of three elementary rotations and
 * AxesToAngles recovers the angles. The extern "C" routines work on plain arrays, with matrices
 * stored by rows, and are entered into CommonData.Slots during static initialisation. Sums and
 * trigonometry run in long double and are rounded to double when stored. The axis-angle pair uses
 * the transposed sign convention of the elementary rotations, so the two families must not be
 * mixed without a transpose.
 */
#include "foundation/Rotations.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "modellib/CommonData.h"

namespace {

using Ext = long double;

// A convention number indexes this table and ConventionNames alike, so both must keep the same
// order. Rows whose third axis repeats the first are the Euler type, the others the Cardan type.
constexpr int32_t ConventionAxes[AngleConventionCount][3] = {
    {3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
    {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};

const char* const ConventionNames[AngleConventionCount] = {
    "Euler (3,1,3)", "Cardan (1,2,3)", "1,3,2", "3,2,1", "3,1,2", "2,1,3",
    "2,3,1",         "1,2,1",          "1,3,1", "2,1,2", "2,3,2", "3,2,3"};

// s(i, j): +1 for (1,2), (2,3), (3,1); -1 for the reversed pairs.
int PairSign(int i, int j) { return (j - i + 3) % 3 == 1 ? 1 : -1; }

// True when (i, j, k) is a convention: axes 1..3, j differs from i and k, and
// k is i (Euler) or the third axis (Cardan).
bool ValidAxes(int i, int j, int k) {
  // The axis numbers sum to 6, so 6 - i - j is the axis left over: for i = 3 and j = 1 it is 2.
  auto ok = [](int a) { return a >= 1 && a <= 3; };
  return ok(i) && ok(j) && ok(k) && j != i && j != k && (k == i || k == 6 - i - j);
}

// Element (r, c), 1-based, of a row-major 3 x 3 array.
inline double& AtRotations(double* M, int r, int c) { return M[3 * (r - 1) + (c - 1)]; }
inline double AtRotations(const double* M, int r, int c) { return M[3 * (r - 1) + (c - 1)]; }

// Elementary rotation about axis k by t, or its derivative with respect to t.
void Elementary(TMatrix3& E, int k, Ext t, bool derivative) {
  // For k = 3 the other axes are a = 1 and b = 2, giving rows (c, -s, 0) and (s, c, 0). In the
  // derivative the diagonal element of k stays 0, because the 1 it replaces is constant.
  const double c = double(std::cos(t)), s = double(std::sin(t));
  MatZero(E);
  const int a = k % 3 + 1, b = a % 3 + 1;  // the other two axes in cyclic order
  if (!derivative) E(k, k) = 1;
  // Right-handed rotation about k maps axis a towards axis b.
  E(a, a) = derivative ? -s : c;
  E(a, b) = derivative ? -c : -s;
  E(b, a) = derivative ? c : s;
  E(b, b) = derivative ? -s : c;
}

// arcsin and arccos of an argument clamped to [-1, 1], through atan2.
Ext ArcSin(Ext g) { return std::atan2(g, std::sqrt(1 - g * g)); }
Ext ArcCos(Ext g) { return std::atan2(std::sqrt(1 - g * g), g); }
// Rounding can leave a matrix element slightly above 1, such as 1.0000000002; unclamped, the
// square root of 1 - g * g would then be NaN.
Ext Clamp1(Ext g) {
  if (std::fabs(g) > 1) return g > 0 ? 1 : -1;
  return g;
}

void AxesToAngles(const double* M, int i, int j, int k, double& A1, double& A2, double& A3) {
  // Inverts the closed forms of AnglesToMatrix. There M(i,k) is e * sin A2 for Cardan axes, and
  // M(j,k) and M(k,k) carry sin A1 and cos A1 times cos A2, so dividing by cos A2 leaves arguments
  // for atan2. A2 comes out between -pi/2 and pi/2.
  const Ext e = PairSign(i, j);
  if (k != i) {  // Cardan
    const Ext g = Clamp1(AtRotations(M, i, k) / e);
    const Ext a2 = ArcSin(g);
    // cos A2, exactly 0 when |g| is 1 (cos of the rounded pi/2 would not be).
    const Ext c2 = std::sqrt(1 - g * g);
    A2 = double(a2);
    if (c2 != 0) {
      A1 = double(std::atan2(-AtRotations(M, j, k) / (e * c2), AtRotations(M, k, k) / c2));
      A3 = double(std::atan2(-AtRotations(M, i, j) / (e * c2), AtRotations(M, i, i) / c2));
    } else {
      // With A2 at a right angle the first and third axes are parallel and only a combination of
      // A1 and A3 can be found. A3 is set to 0 and A1 takes the whole turn: for axes 1,2,3 the
      // angles 20, 90, 10 degrees come back as 30, 90, 0.
      A3 = 0;
      A1 = double(std::atan2(e * AtRotations(M, k, j), Ext(AtRotations(M, j, j))));
    }
  } else {  // Euler
    // The Euler type has cos A2 in M(i,i), and A2 is returned between 0 and pi. A negative A2
    // therefore comes back as an equivalent triple: 10, -30, 20 degrees return as -170, 30, -160.
    const int m = 6 - i - j;
    const Ext g = Clamp1(AtRotations(M, i, i));
    const Ext a2 = ArcCos(g);
    const Ext s2 = std::sqrt(1 - g * g);  // sin A2, exactly 0 when |g| is 1
    A2 = double(a2);
    if (s2 != 0) {
      A1 = double(std::atan2(AtRotations(M, j, i) / s2, -AtRotations(M, m, i) / (e * s2)));
      A3 = double(std::atan2(AtRotations(M, i, j) / s2, AtRotations(M, i, m) / (e * s2)));
    } else {
      // When sin A2 is 0 the two outer rotations share one line, so A1 receives A1 + A3 for A2 =
      // 0, or A1 - A3 for A2 = pi.
      A3 = 0;
      A1 = double(std::atan2(e * AtRotations(M, m, j), Ext(AtRotations(M, j, j))));
    }
  }
}

void ProductRows(const double* A, const double* B, double* C, bool ta, bool tb) {
  // The operands are copied and the result is built apart, so C may be the same array as A or B.
  // The flags transpose an operand by swapping its indices while reading; no transposed copy is
  // made.
  double a[9], b[9], r[9];
  std::memcpy(a, A, sizeof a);
  std::memcpy(b, B, sizeof b);
  auto ea = [&](int r0, int c0) { return ta ? a[3 * c0 + r0] : a[3 * r0 + c0]; };
  auto eb = [&](int r0, int c0) { return tb ? b[3 * c0 + r0] : b[3 * r0 + c0]; };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Ext s = Ext(ea(i, 0)) * eb(0, j);
      s += Ext(ea(i, 1)) * eb(1, j);
      s += Ext(ea(i, 2)) * eb(2, j);
      r[3 * i + j] = double(s);
    }
  std::memcpy(C, r, sizeof r);
}

}  // namespace

bool AngleConventionAxes(int32_t Convention, int32_t& I, int32_t& J, int32_t& K) {
  if (Convention < 0 || Convention >= AngleConventionCount) return false;
  I = ConventionAxes[Convention][0];
  J = ConventionAxes[Convention][1];
  K = ConventionAxes[Convention][2];
  return true;
}

std::string AngleConventionName(int32_t Convention) {
  if (Convention < 0 || Convention >= AngleConventionCount) return {};
  return ConventionNames[Convention];
}

void AnglesToMatrix(TMatrix3& M, int32_t Convention, int32_t Mode, long double A1, long double A2,
                    long double A3) {
  int32_t i, j, k;
  if (!AngleConventionAxes(Convention, i, j, k)) {
    MatIdentity(M);
    return;
  }
  if (Mode < 0 || Mode > 3) Mode = 0;
  // The sign lets one set of formulas serve the different axis orders. For axes 3,2,1 it is -1, so
  // M(3,1) becomes -sin A2, as the product of the three elementary rotations requires.
  const Ext e = PairSign(i, j);
  const Ext c1 = std::cos(A1), s1 = std::sin(A1), c2 = std::cos(A2), s2 = std::sin(A2),
            c3 = std::cos(A3), s3 = std::sin(A3);
  if (k == i) {  // Euler type; Mode is not used
    const int m = 6 - i - j;
    M(i, i) = double(c2);
    M(i, j) = double(s2 * s3);
    M(i, m) = double(e * c3 * s2);
    M(j, i) = double(s1 * s2);
    M(j, j) = double(c1 * c3 - s1 * c2 * s3);
    M(j, m) = double(-e * (s1 * c2 * c3 + c1 * s3));
    M(m, i) = double(-e * c1 * s2);
    M(m, j) = double(e * (s1 * c3 + c1 * c2 * s3));
    M(m, m) = double(c1 * c2 * c3 - s1 * s3);
    return;
  }
  if (Mode == 0) {
    M(i, i) = double(c2 * c3);
    M(i, j) = double(-e * c2 * s3);
    M(i, k) = double(e * s2);
    M(j, i) = double(s1 * s2 * c3 + e * c1 * s3);
    M(j, j) = double(c1 * c3 - e * s1 * s2 * s3);
    M(j, k) = double(-e * s1 * c2);
    M(k, i) = double(s1 * s3 - e * c1 * s2 * c3);
    M(k, j) = double(e * s1 * c3 + c1 * s2 * s3);
    M(k, k) = double(c1 * c2);
    return;
  }
  // Derivative: the factor of the chosen angle is replaced by its derivative.
  TMatrix3 R1, R2, R3;
  // Modes 1 to 3 differentiate by A1, A2 or A3. Each angle occurs in just one factor, so the
  // product rule leaves a single term, and the result is no rotation matrix.
  Elementary(R1, i, A1, Mode == 1);
  Elementary(R2, j, A2, Mode == 2);
  Elementary(R3, k, A3, Mode == 3);
  TMatrix3 T;
  MatProductTo(T, R1, R2);
  MatProductTo(M, T, R3);
}

void MatrixToAngles(const TMatrix3& M, int32_t Convention, double& A1, double& A2, double& A3) {
  int32_t i, j, k;
  // An unknown convention gives zero angles, which matches the identity matrix that AnglesToMatrix
  // gives for it.
  if (!AngleConventionAxes(Convention, i, j, k)) {
    A1 = A2 = A3 = 0;
    return;
  }
  AxesToAngles(M.Data(), i, j, k, A1, A2, A3);
}

void RotateAboutAxis(int32_t Axis, TMatrix3& M, bool PostMultiply, double Angle) {
  // Multiplying from the left turns M about the fixed axis, from the right about the axis as M has
  // already turned it. M is both operand and result in either call, so MatProductTo has to allow
  // that overlap. An axis outside 1 to 3 leaves M unchanged.
  if (Axis < 1 || Axis > 3) return;
  TMatrix3 E;
  Elementary(E, Axis, Angle, false);
  if (PostMultiply)
    MatProductTo(M, M, E);
  else
    MatProductTo(M, E, M);
}

double CrossComponent(const TVector3& a, const TVector3& b, int32_t Row) {
  // For each row: the two index pairs whose products are subtracted.
  static constexpr int Idx[3][2] = {{2, 3}, {3, 1}, {1, 2}};
  // Row 2 gives a3 * b1 - a1 * b3; a row outside 1 to 3 gives 0.
  if (Row < 1 || Row > 3) return 0;
  const int p = Idx[Row - 1][0], q = Idx[Row - 1][1];
  return double(Ext(a.Comp(p)) * b.Comp(q) - Ext(a.Comp(q)) * b.Comp(p));
}

// --- services of the model library --------------------------------------------

extern "C" {

void ServiceScaleVector(const double* v, double x, double* r) {
  for (int k = 0; k < 3; ++k) r[k] = x * v[k];
}

double ServiceDot(const double* a, const double* b) {
  Ext s = Ext(a[0]) * b[0];
  s += Ext(a[1]) * b[1];
  s += Ext(a[2]) * b[2];
  return double(s);
}

double ServiceVectorLength(const double* v) {
  return double(std::sqrt(Ext(v[0]) * v[0] + Ext(v[1]) * v[1] + Ext(v[2]) * v[2]));
}

void MatrixToAxisAngle(double* Angle, double* Axis, const double* M) {
  double a[9];
  std::memcpy(a, M, sizeof a);
  // Each nonzero row is scaled to length 1 in a local copy, which removes drift in row length but
  // does not make the rows perpendicular; the caller's M stays as it was.
  for (int r = 0; r < 3; ++r) {
    const Ext l = std::sqrt(Ext(a[3 * r]) * a[3 * r] + Ext(a[3 * r + 1]) * a[3 * r + 1] +
                            Ext(a[3 * r + 2]) * a[3 * r + 2]);
    if (l != 0)
      for (int c = 0; c < 3; ++c) a[3 * r + c] = double(a[3 * r + c] / l);
  }
  // The trace of a rotation is 1 + 2 cos(angle). A trace of 0 gives c = -0.5 and s = 0.866; the
  // arctangent is then -60 degrees, and adding pi for negative c gives 120. Since s is never
  // negative, the sense of the turn is carried by the axis. Replacing c = 0 by a tiny value avoids
  // the division by zero and still gives nearly pi/2.
  Ext c = (Ext(a[0]) + a[4] + a[8] - 1) / 2;
  const Ext s = std::sqrt(std::fabs(1 - c * c));
  if (c == 0) c = 1e-10L;
  Ext angle = std::atan(s / c);
  if (c < 0) angle += std::numbers::pi_v<Ext>;
  const Ext g1 = 1 - c;
  // This test must come before the one for small s, as s vanishes near pi too and a half turn
  // would be reported as no turn. Dividing by s is inaccurate here, so squares and products of the
  // axis components are used instead: f, g and h are xy, xz and yz. For a half turn about (0.6,
  // -0.8, 0), M(1,1) = -0.28 gives x = 0.6, and f = -0.48 makes y negative.
  if (std::fabs(c + 1) < 1e-6L) {  // near pi: magnitudes from the diagonal
    Ext x = std::sqrt(std::fabs((AtRotations(a, 1, 1) - c) / g1));
    Ext y = std::sqrt(std::fabs((AtRotations(a, 2, 2) - c) / g1));
    Ext z = std::sqrt(std::fabs((AtRotations(a, 3, 3) - c) / g1));
    const Ext f = (AtRotations(a, 2, 1) + AtRotations(a, 1, 2)) / 2 / g1;
    const Ext g = (AtRotations(a, 1, 3) + AtRotations(a, 3, 1)) / 2 / g1;
    const Ext h = (AtRotations(a, 3, 2) + AtRotations(a, 2, 3)) / 2 / g1;
    if (f < 0) {
      y = -y;
      if (g < 0) z = -z;
    } else if (g < 0) {
      z = -z;
    } else if (h < 0) {
      y = -y;
      if (f > 0) x = -x;
    }
    // The signs above fix the axis only up to its direction; just below pi
    // the direction matters, and the skew part of M tells it.
    const Ext sx = Ext(AtRotations(a, 2, 3)) - AtRotations(a, 3, 2),
              sy = Ext(AtRotations(a, 3, 1)) - AtRotations(a, 1, 3),
              sz = Ext(AtRotations(a, 1, 2)) - AtRotations(a, 2, 1);
    if (sx * x + sy * y + sz * z < 0) x = -x, y = -y, z = -z;
    Axis[0] = double(x), Axis[1] = double(y), Axis[2] = double(z);
  } else if (std::fabs(s) < 1e-5L) {  // near 0
    // So small a turn does not fix an axis reliably, so axis 1 with angle 0 stands for it and the
    // tiny angle is dropped.
    Axis[0] = 1, Axis[1] = 0, Axis[2] = 0;
    angle = 0;
  } else {
    // The symmetric parts cancel in these differences, leaving 2 * s times an axis component, as
    // the layout in AxisAngleToMatrix shows.
    Axis[0] = double((Ext(AtRotations(a, 2, 3)) - AtRotations(a, 3, 2)) / (2 * s));
    Axis[1] = double((Ext(AtRotations(a, 3, 1)) - AtRotations(a, 1, 3)) / (2 * s));
    Axis[2] = double((Ext(AtRotations(a, 1, 2)) - AtRotations(a, 2, 1)) / (2 * s));
  }
  *Angle = double(angle);
}

void RotationAngles(const double* M, int32_t Axis1, int32_t Axis2, int32_t Axis3, double* A1,
                    double* A2, double* A3) {
  // The axes come straight from the caller, not from the convention table, so they are checked
  // before they serve as array indices.
  if (!ValidAxes(Axis1, Axis2, Axis3)) {
    *A1 = *A2 = *A3 = 0;
    return;
  }
  AxesToAngles(M, Axis1, Axis2, Axis3, *A1, *A2, *A3);
}

void TransposeMatrix(double* M) {
  std::swap(M[1], M[3]);
  std::swap(M[2], M[6]);
  std::swap(M[5], M[7]);
}

void AxisAngleToMatrix(double Angle, const double* Axis, double* M) {
  // The axis need not have unit length. One of nearly zero length has no direction and gives the
  // identity whatever the angle.
  const Ext l = std::sqrt(Ext(Axis[0]) * Axis[0] + Ext(Axis[1]) * Axis[1] + Ext(Axis[2]) * Axis[2]);
  if (l <= 1e-12L) {
    for (int k = 0; k < 9; ++k) M[k] = (k % 4 == 0) ? 1 : 0;
    return;
  }
  const Ext x = Axis[0] / l, y = Axis[1] / l, z = Axis[2] / l;
  const Ext c = std::cos(Ext(Angle)), s = std::sin(Ext(Angle)), g = 1 - c;
  // A quarter turn about (0, 0, 2) gives rows (0, 1, 0), (-1, 0, 0), (0, 0, 1). Elementary puts
  // the minus sign in the first row instead, so this is its transpose; MatrixToAxisAngle reads the
  // signs used here.
  const Ext r[9] = {c + g * x * x,     g * x * y + z * s, g * x * z - y * s,
                    g * x * y - z * s, c + g * y * y,     g * y * z + x * s,
                    g * x * z + y * s, g * y * z - x * s, c + g * z * z};
  for (int k = 0; k < 9; ++k) M[k] = double(r[k]);
}

void MatrixVectorProduct(int32_t Transposed, const double* M, const double* v, double* r) {
  TMatrix3 m;
  std::memcpy(m.e, M, sizeof m.e);
  // The operands are copied to locals and r is written last, so r may be the same array as v.
  TVector3 x{v[0], v[1], v[2]}, y;
  MatVecMulTo(y, m, x, Transposed != 0);
  r[0] = y.x, r[1] = y.y, r[2] = y.z;
}

void CrossProduct(const double* a, const double* b, double* c) {
  TVector3 x{a[0], a[1], a[2]}, y{b[0], b[1], b[2]}, z;
  VecCrossTo(z, x, y);
  c[0] = z.x, c[1] = z.y, c[2] = z.z;
}

void MatrixProduct(const double* A, const double* B, double* C) {
  ProductRows(A, B, C, false, false);
}
void MatrixProductABt(const double* A, const double* B, double* C) {
  ProductRows(A, B, C, false, true);
}
void MatrixProductAtB(const double* A, const double* B, double* C) {
  ProductRows(A, B, C, true, false);
}
void MatrixProductAtBt(const double* A, const double* B, double* C) {
  ProductRows(A, B, C, true, true);
}

}  // extern "C"

void InstallVectorServices() {
  auto put = [](int slot, auto proc) {
    // The cast erases the signature, so a slot has to be cast back to its own procedure type
    // before it is called. Running the installation again stores the same pointers.
    CommonData.Slots[slot] = reinterpret_cast<TServiceProc>(proc);
  };
  // The casts check each routine against the type the library calls it by.
  put(slotServiceScaleVector, static_cast<TServiceScaleVectorProc>(&ServiceScaleVector));
  put(slotServiceDot, static_cast<TServiceDotProc>(&ServiceDot));
  put(slotServiceVectorLength, static_cast<TServiceVectorLengthProc>(&ServiceVectorLength));
  put(slotMatrixToAxisAngle, static_cast<TMatrixToAxisAngleProc>(&MatrixToAxisAngle));
  put(slotRotationAngles, static_cast<TRotationAnglesProc>(&RotationAngles));
  put(slotTransposeMatrix, static_cast<TTransposeMatrixProc>(&TransposeMatrix));
  put(slotAxisAngleToMatrix, static_cast<TAxisAngleToMatrixProc>(&AxisAngleToMatrix));
  put(slotMatrixVectorProduct, static_cast<TMatrixVectorProductProc>(&MatrixVectorProduct));
  put(slotCrossProduct, static_cast<TCrossProductProc>(&CrossProduct));
  put(slotMatrixProduct, static_cast<TMatrixProductProc>(&MatrixProduct));
  put(slotMatrixProductABt, static_cast<TMatrixProductProc>(&MatrixProductABt));
  put(slotMatrixProductAtB, static_cast<TMatrixProductProc>(&MatrixProductAtB));
  put(slotMatrixProductAtBt, static_cast<TMatrixProductProc>(&MatrixProductAtBt));
}

namespace {
// Fills the table at program start, before any model library can be loaded.
const bool VectorServicesInstalled = (InstallVectorServices(), true);
}  // namespace
