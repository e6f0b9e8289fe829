// Simplification of expression texts as the equation synthesis reads them:
// a sum of signed products. Factors 1 are dropped, parenthesised products are
// unwrapped into the product around them, a parenthesised sum that forms a
// whole term is unwrapped into the sum, and runs of signs are merged. The
// value of the text never changes; anything the simplifier does not
// understand (function calls, powers, brackets) is kept as it stands.
#pragma once

#include <string>

// The simplified text, its terms joined by "+" and "-" (no blanks; the first
// term carries only a "-"). Blanks and tabs of Text are removed first; an
// empty text stays empty, a text whose factors all drop gives "1".
std::string SimplifyExpression(const std::string& Text);
