// Polynomials out of memory: as an assignment statement of the output
// language written straight into a text file in lines of at most 79
// characters (the protocol of the linear synthesis), and as records of the
// temporary files of a synthesis run, read back by later steps.
//
// Temporary record, one value per line, lines ended by CR LF: per term its
// coefficient (23 characters: a blank or "-", d.dddddddddddddd, "E", the
// exponent's sign and four digits), then per exponent word its index line and
// its packed-value line, then "&"; "@" ends the polynomial (the zero
// polynomial is the single line "@").
#pragma once

#include <iosfwd>
#include <string>

#include "input/synthesis/Poly.h"

// The text of one term appended to Statement, for the statements of the
// linear units: nothing for |Coefficient| <= 3e-10.
void PolyTermText(std::string& Statement, const TermChunk& Chunk, double Coefficient);
// Builds "Name:=terms;" (Pascal) or "Name=terms;" (C++) and writes it.
void WritePolyAssignment(std::ostream& File, const TermChunkList& Chunks, const std::string& Name);
// The assignment of P's terms above ZeroThreshold; P is not changed.
void WritePolyToFile(std::ostream& File, const Poly& P, const std::string& Name);
// Writes Statement in lines of at most 79 characters, each broken after a
// "*", "+" or "-" (never after the sign of a number's exponent). A "+" right
// after "=" or "(" is dropped.
void WriteWrappedStatement(std::ostream& File, std::string Statement);

// Reduces cos² in P (P keeps the reduced form) and writes P's record.
void PolyWriteTemp(std::ostream& File, Poly& P);
// Reads the next record into P. The end of the file before "@", a line that
// is no number where one is expected, or terms and words out of order end
// the run (ESynthesisError, an input/output error).
void PolyReadTemp(std::istream& File, Poly& P);
// Reads the next record and discards it, with the same checks.
void PolySkipTemp(std::istream& File);
