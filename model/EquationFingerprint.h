// The fingerprint of what a model description gives its equations: the
// build writes it into the model library, and the simulator compares it
// with the description it opens, so that a description edited after the
// build (by hand, by another program) is not run with the library of the
// earlier text.
#pragma once

#include <cstdint>
#include <string>

class TVXSimpleObject;

// The description as its writer writes it, without what the equations do
// not read: the view, the colours and the scene settings of every model
// block, the pictures (kept where a body takes its mass from them), the
// graphic numbers of the elements, comments and headings, the identifiers'
// values, comments and pages (the library reads the values at run time),
// the equations flag, the method and the language (compared on their own),
// the start values of the joints' coordinates, the keys that a kind of
// sub-model writes through the program's hooks or its own class (a
// suspension's template, which the simulator's reader passes over); one blank between the words
// of a line, no empty line.
std::string EquationText(TVXSimpleObject* Model);

// 64-bit FNV-1a hash of EquationText.
uint64_t EquationFingerprint(TVXSimpleObject* Model);

// The fingerprint in the four 16-bit pieces through which a library tells
// it (piece 1 the lowest), each 0..65535.
int32_t FingerprintPiece(uint64_t Fingerprint, int32_t Piece);
