// Symbolic differentiation of expression texts.
//
// The derivative is another expression text over the operators of the
// expression language and the call power(a,b) for a raised to b; both
// evaluators (the translator and the tree parser) read it.
#pragma once

#include <string>
#include <vector>

// One node of a split expression: a term with its chain of factors, or a
// factor with its derivative. A chain is a vector of nodes in text order.
struct TChain {
  double Sign = 1;          // term: its sign; factor: +1 multiplied, -1 divided
  std::string Text;         // the term or factor without its sign or operator
  std::string Deriv;        // derivative of a factor; empty means zero
  std::vector<TChain> Sub;  // for a term: its chain of factors
};

// d(Text)/d(Variable). The variable is recognised only as a whole factor
// spelled exactly as passed (case matters); other names are constants.
// Function names are matched without regard to case. A call of a function
// whose derivative is not known raises EExpressionError (Translator.h) naming
// the function, never a wrong derivative.
std::string DiffExpression(const std::string& Text, const std::string& Variable);
