// The words of the platform layer's own messages (why a file cannot be
// written) in the language of the program's table. The table installs its
// source when it is loaded (LoadStringTableFrom); without one, and for a
// number the table does not hold, the words are English.
#pragma once

#include <cstdint>
#include <string>

using TPlatformTextSource = std::string (*)(int32_t Id);
void SetPlatformTextSource(TPlatformTextSource Source);

// Text Id of the program's table; English when there is none.
std::string PlatformText(int32_t Id, const char* English);
// The reason of a system error code (errno) in the table's language.
std::string SystemErrorText(int Err);
