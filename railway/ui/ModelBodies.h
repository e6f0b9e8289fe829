// The bodies of the open model for the railway form's pickers.
#pragma once

#include <string>
#include <vector>

// A body of the open model: its full name from the root (as lists show
// it) and the name the model finds it by (as configuration files name it).
struct TModelBodyName {
  std::string Shown, Name;
};
// Every body of the open model in the model's order over all subsystems;
// empty without a model.
std::vector<TModelBodyName> ModelBodyNames();
