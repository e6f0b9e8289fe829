// Wheel and rail shapes of the contact tests, written out analytically,
// and a brute-force contact search on them for comparison.
#pragma once

#include <cmath>
#include <functional>

#include "railway/RWProfile.h"
#include "railway/tests/RailTestSupport.h"

namespace railtest {

// A shape with its slope and radius of curvature.
struct TShape {
  std::function<double(double)> Z, Slope, Radius;
};

// A wheel tread coned at Lambda (radius growing towards the flange side +y).
inline TShape ConeWheel(double Lambda) {
  return {[=](double L) { return -Lambda * L; }, [=](double) { return -Lambda; },
          [](double) { return 1000.0; }};
}

// A circular rail head of radius R with its crown at 0.
inline TShape CircleRail(double R) {
  return {[=](double Y) { return std::sqrt(R * R - Y * Y) - R; },
          [=](double Y) { return -Y / std::sqrt(R * R - Y * Y); }, [=](double) { return -R; }};
}

// A rail head: a crown of radius 0.3 up to y = 0.015, a gauge corner of
// radius 0.013 tangent to it down to the slope -3, then a straight face.
inline TShape CorneredRail() {
  const double R1 = 0.3, Y1 = 0.015, R2 = 0.013;
  const double Z1 = std::sqrt(R1 * R1 - Y1 * Y1) - R1;
  const double Ny = Y1 / R1, Nz = (Z1 + R1) / R1;  // outward normal at Y1
  const double Cy = Y1 - R2 * Ny, Cz = Z1 - R2 * Nz;
  const double Y2 = Cy + R2 * 3 / std::sqrt(10.0);
  const double Z2 = Cz + std::sqrt(R2 * R2 - (Y2 - Cy) * (Y2 - Cy));
  auto Z = [=](double Y) {
    if (Y <= Y1) return std::sqrt(R1 * R1 - Y * Y) - R1;
    if (Y <= Y2) return Cz + std::sqrt(R2 * R2 - (Y - Cy) * (Y - Cy));
    return Z2 - 3 * (Y - Y2);
  };
  auto S = [=](double Y) {
    if (Y <= Y1) return -Y / std::sqrt(R1 * R1 - Y * Y);
    if (Y <= Y2) return -(Y - Cy) / std::sqrt(R2 * R2 - (Y - Cy) * (Y - Cy));
    return -3.0;
  };
  auto R = [=](double Y) { return Y <= Y1 ? -R1 : (Y <= Y2 ? -R2 : 1000.0); };
  return {Z, S, R};
}

// A wheel coned at 1:20 up to l = 0.02, a concave flange root of radius
// 0.012 down to the slope -2.5, then a straight flange face.
inline TShape FlangedWheel() {
  const double Lambda = 0.05, Lf = 0.02, Rho = 0.012;
  const double Cl = Lf - Rho * Lambda / std::sqrt(1 + Lambda * Lambda);
  const double Cz = -Lambda * Lf - std::sqrt(Rho * Rho - (Lf - Cl) * (Lf - Cl));
  const double L2 = Cl + Rho * 2.5 / std::sqrt(1 + 6.25);
  const double Z2 = Cz + std::sqrt(Rho * Rho - (L2 - Cl) * (L2 - Cl));
  auto Z = [=](double L) {
    if (L <= Lf) return -Lambda * L;
    if (L <= L2) return Cz + std::sqrt(Rho * Rho - (L - Cl) * (L - Cl));
    return Z2 - 2.5 * (L - L2);
  };
  auto S = [=](double L) {
    if (L <= Lf) return -Lambda;
    if (L <= L2) return -(L - Cl) / std::sqrt(Rho * Rho - (L - Cl) * (L - Cl));
    return -2.5;
  };
  auto R = [=](double L) { return L <= Lf ? 1000.0 : (L <= L2 ? -Rho : 1000.0); };
  return {Z, S, R};
}

inline void Sample(TRWProfile& P, const TShape& S, double X0, double X1) {
  SampleShape(P, X0, X1, S.Z, S.Slope, S.Radius);
}

struct TBruteContact {
  double WheelY = 0, RailY = 0;
};

// The least vertical gap of the wheel shape shifted by Delta and rolled by
// Phi over the rail shape turned by Alpha, on a 0.01 mm grid of the rail.
inline TBruteContact BruteContact(const TShape& Wheel, const TShape& Rail, double Y0, double Y1,
                                  double Delta, double Phi, double Alpha) {
  TBruteContact Best;
  double BestGap = 1e9;
  const int N = static_cast<int>(std::lround((Y1 - Y0) / 1e-5));
  for (int I = 0; I <= N; ++I) {
    const double Y = Y0 + I * 1e-5, Zr = Rail.Z(Y);
    const double Yp = Y + Alpha * Zr, Zp = Zr - Alpha * Y;
    double L = Yp - Delta;
    for (int K = 0; K < 12; ++K) L = Yp - Delta + Phi * Wheel.Z(L);
    const double Gap = Wheel.Z(L) + Phi * L - Zp;
    if (Gap < BestGap) {
      BestGap = Gap;
      Best = {L, Y};
    }
  }
  return Best;
}

}  // namespace railtest
