// Complex arithmetic on pairs of doubles. No routine tests for a zero
// divisor: with the floating-point exceptions masked such a division gives
// infinities or NaN.
#pragma once

struct TComplex {
  double Re = 0, Im = 0;
};

// z := re + i im; returns z.
TComplex& ComplexSet(TComplex& z, double re, double im);
// z := 1 / z.
void ComplexInvert(TComplex& z);
double ComplexAbs(const TComplex& z);
// Re + i Im := (a + ib) / (c + id).
void ComplexDiv(double a, double b, double c, double d, double& Re, double& Im);
// p + i q := (p + i q)(r + i s).
void ComplexMul(double& p, double& q, double r, double s);
