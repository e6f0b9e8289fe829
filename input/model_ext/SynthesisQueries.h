// What the equation synthesis and its dialog ask of a model object on the
// input side: the prefix that qualifies a sub-model's identifiers in the
// generated source, whether the equations of a model tree are valid, which
// synthesis method suits a model, and saving an external sub-model into its
// own folder after its synthesis.
#pragma once

#include <cstdint>
#include <string>

class TVXSimpleObject;

// For each enclosing level of a nested included sub-model up to, and not
// including, the root model: the level's name ("ident") and a point, outer
// levels first. Empty for the root model.
std::string GetSubsystemPrefix(const TVXSimpleObject* Model);

// The model's equations-valid flag and, recursively, that of the object of
// every external sub-model (found through included sub-models too; included
// sub-models share their owner's equations and are not asked themselves).
bool EquationsValid(const TVXSimpleObject* Model);

// True when some sub-model at any level is external.
bool HasExternalSubsystems(const TVXSimpleObject* Model);

// True when the separate-bodies method may be used: a root model without
// external sub-models and without special forces, in which no joint inside
// the model (or fully linked) is a cut joint or a fictitious joint that is
// not free in all six coordinates.
bool ArticulatedAllowed(TVXSimpleObject* Model);
// Why the separate-bodies method may not be used for Model, naming the first
// element that forbids it ("the joint "x" is a cut joint"); empty when it
// may be used.
std::string ArticulatedRefusal(TVXSimpleObject* Model);

// The method proposed for the model: 0 direct (linear equations, or a tree
// depth up to 10), 1 separate bodies (more than 15 joints at all levels and
// allowed), 2 composite bodies otherwise. Runs the topology analysis.
int32_t RecommendedMethod(TVXSimpleObject* Model);

// Writes the description of an external sub-model to
// <GetSubsystemDir>/<folder>/input.dat (as a whole, through a temporary
// file), deletes the model library of that folder and clears the changed
// flag. A file that cannot be written is reported with reader message 209
// and its path, and the result is false; nothing else changes then.
bool SaveExternalSubsystem(TVXSimpleObject* SubModel);
