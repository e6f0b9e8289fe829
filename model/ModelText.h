// Text comparisons of the model: names are compared without regard to case
// for the Latin and Cyrillic letters.
#pragma once

#include <string>
#include <string_view>

// S with the letters A-Z and the Cyrillic capitals (U+0400..U+042F) turned
// into lower case; every other character unchanged.
std::string FoldCase(std::string_view S);
// True when A and B are equal without regard to case.
bool SameText(std::string_view A, std::string_view B);
