// Searches by name over the model open in the simulator, at every level of
// its included subsystems.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "elementbase/ReadUtil.h"

class TObject;

// Every element of Kind other than Exclude whose trimmed name equals Name
// (trimmed, without regard to case): its full name relative to the open
// model, with the element attached. Empty when no model is open.
TStrings FindElementsByShortName(const std::string& Name, int32_t Kind, const TObject* Exclude,
                                 std::vector<TObject*>* Elements = nullptr);
// In the open model's object and then every included subsystem's, the
// identifier of that name when its expression is a plain number: its full
// name followed by " (", its value with 6 significant digits and ")".
TStrings FindIdentifierInSubsystems(const std::string& Name,
                                    std::vector<TObject*>* Identifiers = nullptr);
