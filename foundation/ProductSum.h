// The check of parameter fields that accept only a polynomial in the model's
// identifiers: after multiplying out, a sum of products of numbers and
// identifiers, without division, functions or parentheses. Unknown names met
// on the way become new identifiers of value 0.
#pragma once

#include <cstdint>
#include <string>

class TIdentifierList;

// Outcome of the last CheckProductSum. Code 0: the text passed; 1 to 8: the
// failure. Position counts from 0 into the multiplied-out text; Text is the
// part that failed.
struct TProductSumCheck {
  int32_t Code = 0;
  int32_t Position = 0;
  std::string Text;
};

// Program-wide result of the last check; read it right after the check.
extern TProductSumCheck ProductSumCheck;

// Checks Text and fills ProductSumCheck. An empty text passes.
void CheckProductSum(TIdentifierList* List, const std::string& Text);

// Error box with the message of Code (1 to 8) formatted with Name.
void ShowIdentifierError(int32_t Code, const std::string& Name);
