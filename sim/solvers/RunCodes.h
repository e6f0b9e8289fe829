// Run codes raised by the solvers, the integration settings and the files of
// a run, and the report of such a code.
//
// A run keeps the first non-zero code in its run-code variable and reports it
// once at its end; settings and files report their codes at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t RunCodeNotANumber = 1;       // a text that is no number; the text is the name
constexpr int32_t RunCodeStepTooSmall = 18;    // a step below the minimum step
constexpr int32_t RunCodeReadError = 39;       // a file of the run cannot be read
constexpr int32_t RunCodeOpenError = 40;       // a file of the run cannot be opened
constexpr int32_t RunCodeWriteError = 47;      // a file could not be written; the path is the name
constexpr int32_t RunCodeCreateError = 48;     // a file of the run cannot be created
constexpr int32_t RunCodeDiverged = 53;        // the state or its error estimate is no number
constexpr int32_t RunCodeSingularMatrix = 58;  // a singular mass or iteration matrix in a step
constexpr int32_t RunCodeNotFinite = 63;  // a value that is not a finite number; where is the name
constexpr int32_t RunCodeOutputStepZero = 100;  // output step 0 or below
constexpr int32_t RunCodeEndTimeZero = 101;     // end time 0 or below
constexpr int32_t RunCodeToleranceZero = 102;   // tolerance 0 or below

// The text of a number in messages: "nan", "inf", "-inf" or the value with
// up to 15 significant digits.
std::string RunValueText(double X);
// True when X is a finite number that a single (the results and recordings
// of a run) holds as a finite number too.
bool RecordableNumber(double X);

// Code 63 as the run code, with where the value was met and, where known,
// where it came from (the run's report names it); the first code of a run
// stays.
void SetRunCodeNotFinite(const std::string& Where);
// The name of the report of code 63; empty when none was set since
// ClearNotFiniteDetail (the start of a run).
const std::string& NotFiniteDetail();
void ClearNotFiniteDetail();

// Where the values of a run's inputs that a single cannot hold (above about
// 3.4e38) came from, so that a run whose results cease to be finite can
// name the file: a reader notes every value it sets with its file and what
// it set (an identifier, a coordinate; its text names it). A value that a
// single holds drops the note of What.
void NoteRunInput(const std::string& File, const std::string& What, double Value);
// The file that last set What to Value; empty when unknown.
std::string RunInputFile(const std::string& What, double Value);
void ClearRunInputs();
// The inputs of the run under way that a single cannot hold, as its report
// names them after the place where a value ceased to be finite ("what =
// value (file)" each); set at the start of a run.
void SetHugeRunInputs(std::vector<std::string> Inputs);
bool HugeRunInputsKnown();

// The language text number of a code of this list; 0 for another code.
int32_t SolverCodeTextId(int32_t Code);

// The message of a code: its language text with Name formatted into it (a
// text without a place for the name gets it appended after a colon).
std::string SolverCodeMessage(int32_t Code, const std::string& Name);

// Shows the message of a code as an error box through LoggedMessageDlg, so
// that batch runs log it instead of waiting for a person.
void ReportSolverCode(int32_t Code, const std::string& Name = {});
