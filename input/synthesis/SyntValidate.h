// Checks of model text before it becomes part of the generated source: names
// that must be identifiers of both output languages, numbers that must read
// completely and be finite, and the references to the connection arrays of
// the model library that a user may type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True for a word reserved in C++ (exact) or in Pascal (any case).
bool IsReservedInCpp(const std::string& Name);
bool IsReservedInPascal(const std::string& Name);
bool IsReservedInOutputLanguages(const std::string& Name);

// True for an object-like macro of the C++ frame of the model library (its
// own and those of the standard headers it includes; exact case).
bool IsFrameHeaderMacro(const std::string& Name);

// Why Name cannot be a name of the generated source, empty when it can: a
// name is [A-Za-z][A-Za-z0-9_]* (a leading "_" is kept for the names of the
// library frame and of generated members), no reserved word of either output
// language, no constant of the expression language (pi, e; any case) and no
// macro of the frame's C headers.
std::string SourceNameFault(const std::string& Name);

// True when SourceNameFault finds nothing.
bool IsSafeIdentifier(const std::string& Name);

// True when the whole of Text (surrounding blanks allowed) is a decimal
// number with an optional sign and exponent and its value is finite.
bool ParseSyntNumber(const std::string& Text, double& Value);

// A reference to a connection array: Prefix is the array name as the frame
// spells it ("_bForce", ...), Indices its index texts (whole numbers).
struct TConnArrayRef {
  std::string Prefix;
  std::vector<std::string> Indices;
};

// The frame spelling of the connection array whose lower-case name
// (without "[") is LowerName; empty when there is none of that name.
std::string ConnArrayFrameName(const std::string& LowerName);

// Reads "name[i,j,...]" or "name[i][j]..." where name is a connection array
// (compared without case) and every index a whole number; false for any
// other text.
bool ParseConnArrayRef(const std::string& Text, TConnArrayRef& Ref);
