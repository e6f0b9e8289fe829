// The output step of a linear model's synthesis run: the protocol of the
// linearised equations (eqn/linall.pas in the model folder), the unit
// Ct<name> with LinConstr (the constant constraint Jacobian of the closure
// equations, its second-derivative entries and its state-dependent rest),
// the unit Lm<name> with LmCalc, the Jacobian files of the bodies rewritten
// with collected polynomials, and the recount of the intermediate variables.
#pragma once

#include <string>

// Runs on the synthesis state after the mass matrix and the force column are
// complete and before the source writer. Errors end the run
// (ESynthesisError); linall.pas is written whole or not at all.
void WriteLinearizedUnits();

// A protocol name cut to at most 30 characters.
std::string ProtocolName(const std::string& Name);
