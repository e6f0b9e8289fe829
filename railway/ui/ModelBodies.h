// The bodies of the open model for the railway form's pickers.
#pragma once

#include <string>
#include <vector>

// Every body of the open model by its full name from the root, in the
// model's order over all subsystems; empty without a model.
std::vector<std::string> ModelBodyFullNames();
