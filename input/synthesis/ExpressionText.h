// Expression text of the generated source: polynomials and user-written
// expressions as text of the output language.
//
// Terms are written with at most 15 significant digits; in C++ every number
// of an expression is a double literal (1/2 would be integer division), while
// array indices stay whole numbers. User expressions reach the source only
// through UserExpressionText, which lets through the functions of the
// expression language, the time t, the variables of the routine being written
// and the identifiers of the model, and refuses everything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/synthesis/Poly.h"

class TVXSimpleObject;

// Operation counts of the text written (the element unit writer reports
// them); IdentifierMode selects the routine variables of user expressions:
// 0 computed identifiers, 1 time functions, 2 force laws (x, v), 3 contact
// surfaces (p1, p2). 2 at program start.
extern int32_t AdditionCount;
extern int32_t MultiplicationCount;
extern uint8_t IdentifierMode;
// The model whose identifiers user expressions name.
extern TVXSimpleObject* LookupModel;

// A number in general format: at most 15 significant digits, no trailing
// zeros, fixed notation for magnitudes from 1e-5 to below 1e15, otherwise
// scientific with "E" and no leading exponent zeros (1.5E-7, 1E20).
std::string GeneralNumberText(double X);

// Every numeric literal of Text that is not an array index written as a
// double literal: "1" becomes "1.0", "1/2" "1.0/2.0"; literals with a point
// or an exponent, digits inside names and the indices inside "[...]" stay.
std::string CppDoubleLiterals(const std::string& Text);

// The same for the current output language: Text itself in Pascal.
std::string LanguageNumbers(const std::string& Text);

// The intermediate variable k (1-based): the cell k of the per-instance work
// array, or the local _w<k> of the routine being written when
// LocalIntermediates marks it. Every cell written through it while
// RecordIntermediateRefs is on is marked in IntermediateRefsRead, so the
// element routine knows the cells other text reads (kept in the work array).
std::string IntermediateRef(int32_t k);
// The cells that the element routine as written keeps as locals: text that
// reads one of them afterwards (outside the element routine) would read a
// cell nothing assigns, and ends the run with an internal error instead.
extern const std::vector<char>* LocalIntermediates;
extern bool RecordIntermediateRefs;
extern std::vector<char> IntermediateRefsRead;
extern std::vector<char> IntermediateLocalsWritten;

// The text of one term. A symbol number 0 and a coefficient that is not
// finite are internal errors that end the run (ESynthesisError).
std::string TermToText(const TermChunk& Term);
// The terms of a list; "0" for none. A line longer than 80 characters is
// ended after its last whole term and continued after CR LF and two blanks.
std::string ChunksToText(const TermChunkList& Chunks);
std::string PolyToText(const Poly& P);

// The assignments of the intermediate variable Id - N_Global_Symbols, added
// through the current emitter: a product of ids (0 is the constant 1) and a
// signed sum of ids.
void IntermediateProductStatement(const std::vector<int32_t>& Factors, int32_t Id);
void IntermediateSumStatement(const std::vector<int32_t>& Ids, const std::vector<int32_t>& Signs,
                              int32_t Count, int32_t Id);

// The callback of ScanIdentifiers for user expressions: x and v in mode 2,
// p1 and p2 in mode 3, the identifiers of LookupModel (as members of the
// instance record, with the sub-model prefix), "t" and the constants pi and
// e stay usable; any other name raises ESynthesisError naming it. Data, when
// given, is the expression text (a const std::string*) named in the message.
void RenameIdentifierRef(std::string& Name, void* Data);

// A user expression as source text of the output language: only the
// characters of the expression language, only its functions (and power for
// "^"), names through RenameIdentifierRef, numbers as LanguageNumbers.
// Anything else raises ESynthesisError naming Owner and the text.
std::string UserExpressionText(const std::string& Text, const std::string& Owner);

// The text broken into lines of about 80 characters after one of
// "(", ")", "*", "+", "-", "/"; never after the sign of a number's exponent.
std::string BreakLongLine(const std::string& Text);
