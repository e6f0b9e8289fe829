// Filling language texts with their arguments in the windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Replaces each "%s" or "%d" of Fmt by the next argument (an argument that
// is missing gives the empty text); "%%" gives "%".
std::string FormatUiText(std::string_view Fmt, const std::vector<std::string>& Args);
