// Run codes raised by the solvers, the integration settings and the files of
// a run, and the report of such a code.
//
// A run keeps the first non-zero code in its run-code variable and reports it
// once at its end; settings and files report their codes at once.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t RunCodeNotANumber = 1;        // a text that is no number; the text is the name
constexpr int32_t RunCodeStepTooSmall = 18;     // a step below the minimum step
constexpr int32_t RunCodeReadError = 39;        // a file of the run cannot be read
constexpr int32_t RunCodeOpenError = 40;        // a file of the run cannot be opened
constexpr int32_t RunCodeWriteError = 47;       // a file could not be written; the path is the name
constexpr int32_t RunCodeCreateError = 48;      // a file of the run cannot be created
constexpr int32_t RunCodeDiverged = 53;         // the state or its error estimate is no number
constexpr int32_t RunCodeSingularMatrix = 58;   // a singular mass or iteration matrix in a step
constexpr int32_t RunCodeOutputStepZero = 100;  // output step 0 or below
constexpr int32_t RunCodeEndTimeZero = 101;     // end time 0 or below
constexpr int32_t RunCodeToleranceZero = 102;   // tolerance 0 or below

// The language text number of a code of this list; 0 for another code.
int32_t SolverCodeTextId(int32_t Code);

// The message of a code: its language text with Name formatted into it (a
// text without a place for the name gets it appended after a colon).
std::string SolverCodeMessage(int32_t Code, const std::string& Name);

// Shows the message of a code as an error box through LoggedMessageDlg, so
// that batch runs log it instead of waiting for a person.
void ReportSolverCode(int32_t Code, const std::string& Name = {});
