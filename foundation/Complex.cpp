/*
 * Arithmetic on complex numbers held as two doubles, working out both parts of a result before an
 * operand is overwritten.
 */
#include "foundation/Complex.h"

#include <cmath>

TComplex& ComplexSet(TComplex& z, double re, double im) {
  z.Re = re;
  z.Im = im;
  return z;
}

void ComplexInvert(TComplex& z) {
  const double d = z.Re * z.Re + z.Im * z.Im;
  ComplexSet(z, z.Re / d, -z.Im / d);
}

double ComplexAbs(const TComplex& z) { return std::sqrt(z.Re * z.Re + z.Im * z.Im); }

void ComplexDiv(double a, double b, double c, double d, double& Re, double& Im) {
  const double n = c * c + d * d;
  const double re = (a * c + b * d) / n, im = (b * c - a * d) / n;
  Re = re;
  Im = im;
}

void ComplexMul(double& p, double& q, double r, double s) {
  // The imaginary part still needs the old p: (1 + 2i)(3 + 4i) gives -5 + 10i.
  const double re = p * r - q * s, im = p * s + q * r;
  p = re;
  q = im;
}
