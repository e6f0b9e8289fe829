// The keys of a model element that a subsystem without a model library
// would leave out. Every element kind that the built-in simulation objects
// compute names the keys of its block that they compute; a key whose value
// differs from that of a new element of the same class and type, and that
// its kind does not name, is a part of the model they do not compute.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TBasicElement;

// One statement of an element's block as the model description writes it:
// the sub-block it stands in ("" for the element's own block), its key (in
// lower case) and its value (blanks trimmed and runs of blanks made one).
struct TKeyStatement {
  std::string Block, Key, Value;
  bool operator==(const TKeyStatement&) const = default;
};

// The statements of E's saved block, in the order written.
std::vector<TKeyStatement> SavedStatements(TBasicElement& E);

// The keys of E whose statements differ from those of a new element of its
// class and type (written where the new one writes none, written with
// another value, or left out where the new one writes one), each once, in
// the order of E's block and then the new element's.
std::vector<std::string> KeysOffDefault(TBasicElement& E);

// Every key that E's saved block writes (of every sub-block), each once: for
// the kinds whose simulation object computes the whole block, and computes
// it alike with a model library or without.
std::vector<std::string> KeysOf(TBasicElement& E);

// The keys that every element kind accounts for: its name and comment, its
// bodies and their attachment points, its drawing, its type (which chose the
// simulation object).
bool CommonElementKey(const std::string& Key);

// The keys of E off their defaults that are neither common nor named in
// Computed (lower case).
std::vector<std::string> KeysNotComputed(TBasicElement& E,
                                         const std::vector<std::string>& Computed);

// The keys that the built-in objects compute for a body and for a joint of
// the given type (the joints' kinematics, elementary transformations and
// expression force laws).
const std::vector<std::string>& BodyComputedKeys();
const std::vector<std::string>& JointComputedKeys(int32_t JointType);
