// The name part of a model's generated units and identifiers, made from the
// model's folder name.
#pragma once

#include <string>

class TVXSimpleObject;

// The name part of every generated unit and identifier: the model name with
// its blanks removed, every other character that cannot stand in an
// identifier made "_", and "_" put before a leading digit. A name that gives
// nothing ends the run (ESynthesisError).
std::string UnitModelName(const std::string& ModelName);

// The name part of a model's units: that of its folder's name, so that an
// external sub-model's units are named after its folder whichever holder
// carries it. The writers, the build's up-to-date check and the synthesis
// dialog all take the user unit's name from here.
std::string ModelUnitName(const TVXSimpleObject* Model);
