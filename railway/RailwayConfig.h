// The railway configuration file (.rwc): track, contact, profile, curve and
// dummy-wagon sections read into the track, the vehicle and the module
// settings of the open railway model.
#pragma once

#include <string>

// Reads File; 0 when it was read to its end (or does not exist), else the
// reader code of the first error (1 a malformed number, 3 an unknown key, 4
// an unknown section, 13 an unreadable friction curve), shown with the
// statement. What was read before an error stays applied.
int32_t ReadRailwayConfig(const std::string& File);
