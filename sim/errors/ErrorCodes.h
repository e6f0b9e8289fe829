// Error and run codes: one table from code to language text, the report box
// that shows a code's text (with an optional name formatted into it), and the
// program-wide run code through which numeric failures travel.
//
// Both programs carry the same table. A run keeps the first non-zero run code
// and reports it once at its end.
#pragma once

#include <cstdint>
#include <string>

// Kinds of a report box.
namespace ErrorKind {
constexpr uint8_t Error = 1;         // error box, OK
constexpr uint8_t Information = 2;   // information box, OK
constexpr uint8_t Confirmation = 3;  // question, Yes and No
}  // namespace ErrorKind

// Codes used by several units.
namespace RunCodes {
constexpr int32_t NotANumber = 1;
constexpr int32_t MissingExport = 161;
constexpr int32_t LinearExternalSubsystem = 165;
constexpr int32_t StoppedByModel = 1000;  // also: a service called with wrong arguments
constexpr int32_t BadBodyNumber = 1001;
constexpr int32_t BadSubsystemNumber = 1002;
constexpr int32_t BadCoordinateNumber = 1003;
constexpr int32_t BadJointNumber = 1004;
}  // namespace RunCodes

// The language text of a code as the report box uses it; 387 for a code the
// table lacks.
int32_t ErrorTextNumber(int32_t Code);
// True when the code is in the table.
bool IsKnownErrorCode(int32_t Code);

// Shows the text of Code (Name formatted into it when not empty; a code the
// table lacks shows text 387 without the name) as a box of Kind. True only
// for a confirmation answered Yes; in the batch modes the text is logged and
// a question is answered No. Any other kind shows nothing and answers false.
bool ReportError(int32_t Code, const std::string& Name, uint8_t Kind);

// The text of a code without a box and without formatting; empty for a code
// the table lacks and for codes 60, 61 and 201-205.
void GetErrorText(int32_t Code, std::string& Text);
std::string GetErrorText(int32_t Code);

// The run code: 0 while nothing failed. SetRunCode keeps the first non-zero
// code, with the name its report formats into its text (the element that
// failed) when one is given; ClearRunCode starts afresh (a run start).
extern int32_t RunCode;
void SetRunCode(int32_t Code);
void SetRunCode(int32_t Code, const std::string& Name);
// The name that came with the run code; empty when none did.
const std::string& RunCodeName();
void ClearRunCode();
