// A name not yet in a list: Base followed by the first free decimal number.
#pragma once

#include <string>
#include <vector>

// The first Base + n (n = 0, 1, 2, ...) that Names does not hold, compared
// without case.
std::string UniqueName(const std::string& Base, const std::vector<std::string>& Names);
