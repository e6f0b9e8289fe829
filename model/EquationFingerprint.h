// The fingerprint of what a model description gives its equations: the
// build writes it into the model library, and the simulator compares it
// with the description it opens, so that a description edited after the
// build (by hand, by another program) is not run with the library of the
// earlier text.
#pragma once

#include <cstdint>
#include <string>

class TVXSimpleObject;

// The description as its writer writes it, less what the run reads from
// the description itself or what reaches no equation, a named list in one
// place (the view and colours, pictures that carry no mass, comments, the
// identifiers' pages and comments, the values of identifiers that are plain
// numbers, start values, the file's flags, the keys a kind of sub-model
// writes through the program's hooks); everything else enters, an
// identifier given by an expression of others and any new key included.
// One blank between the words of a line, no empty line.
std::string EquationText(TVXSimpleObject* Model);

// 64-bit FNV-1a hash of EquationText.
uint64_t EquationFingerprint(TVXSimpleObject* Model);

// The fingerprint in the four 16-bit pieces through which a library tells
// it (piece 1 the lowest), each 0..65535.
int32_t FingerprintPiece(uint64_t Fingerprint, int32_t Piece);
