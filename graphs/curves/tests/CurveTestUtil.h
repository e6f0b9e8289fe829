// Building continua for the tests.
#pragma once

#include <initializer_list>

#include "graphs/curves/Continuum.h"

// Short node lists become curves: Fill creates each node through its class reference, sets its
// smoothness and appends it, so a continuum that already has nodes keeps them; the closed flag is
// set last, once the nodes exist.
struct TNodeDef {
  double X, Y;
  const TCurveClass* Kind = &TLine::ClassRef;
  bool Smooth = true;
};

inline void Fill(TCustomContinuum& C, std::initializer_list<TNodeDef> Nodes, bool Closed = false) {
  for (const auto& n : Nodes) {
    TCurve* c = n.Kind->Create(n.X, n.Y);
    c->SetSmooth(n.Smooth);
    C.Add(c);
  }
  C.SetClosed(Closed);
}

inline const TCurveClass* L() { return &TLine::ClassRef; }
inline const TCurveClass* S1() { return &TSpline1::ClassRef; }
inline const TCurveClass* S2() { return &TSpline2::ClassRef; }
inline const TCurveClass* B() { return &TBSpline::ClassRef; }
inline const TCurveClass* C() { return &TCircle::ClassRef; }
