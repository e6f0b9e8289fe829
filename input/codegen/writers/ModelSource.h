// The source writer of the model library: after a synthesis run has derived
// kinematics, forces and mass matrix, WriteModelSource writes the units of
// VxTask through the emitter of the run's language, in a fixed order: the
// element unit, the types and parameters units, the library project, the
// all-in-one unit, the equations unit (not for separate bodies), the
// kinematics unit and the user unit.
//
// Units of a model whose unit name is n: nE (element routine), _Tn (instance
// record), nC (parameters), VxTask (project), Aln, Eqn, _Kn, Cln (user unit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TVXSimpleObject;
class TVXPolyglot;

// The model name as it stands in unit names, include guards and type names:
// blanks removed, every character outside [A-Za-z0-9_] (a UTF-8 character
// counts as one) made "_", and "_" put before a leading digit. A valid name
// stays as it is. Raises ESynthesisError for a name that gives nothing.
std::string SourceModelName(const std::string& ModelName);

// Set by PrepareModelSource: the unit name of the model being written and
// the number of cells of the instance's work array (NextIntermediateId -
// N_Global_Symbols).
extern std::string SourceUnitName;
extern int32_t WorkArrayLength;

// Refuses, with an error naming it and the reason, every identifier of Model
// and of its included (not external) sub-models that cannot be a field of the
// instance record: not a name of both languages, a reserved word of either, a
// constant of the expressions, a macro of the C frame, a name of the frame
// units, or a second identifier of the same name (Pascal compares names
// without case). Sub-model names are checked the same way, and the
// expressions of computed identifiers as the parameters unit writes them.
void CheckSourceNames(TVXSimpleObject* Model);

// Refuses a user function of the user unit (time, force, contact) named
// like a reserved word or a name of the frame, or like a user function of
// another kind (compared without case).
void CheckUserRoutineNames();

// The names of the units built from the unit name N of a model, the
// constraint and linearised units included.
std::vector<std::string> SourceUnitNames(const std::string& N);

// Refuses, with an error naming the model, the unit and the reason, a model
// whose unit names cannot name units of Language: in Pascal (names compared
// without case) a reserved word, a name of the frame, an export of the
// library, a unit of the run-time library or a routine of the user unit.
void CheckUnitNames(const std::string& ModelName, int32_t Language);

// Every check of the names and texts that the writers will put into the
// source: unit names, record fields and their expressions, user routines.
// The synthesis driver runs it before the run writes anything.
void CheckModelSource(TVXSimpleObject* Model);

// Names checks and the unit name and work-array length for Model. The unit
// writers below read what it sets.
void PrepareModelSource(TVXSimpleObject* Model);

// What the element unit reports: M pass labels, F the label that ends with
// the last kinematics node, S the one that ends with the last forces node
// (0 when none), and the operation counts of each part.
struct TElementPasses {
  int32_t M = 0, F = 0, S = 0;
  int32_t KinAdd = 0, KinMul = 0;
  int32_t ForAdd = 0, ForMul = 0;
  int32_t TotalAdd = 0, TotalMul = 0;
};
extern TElementPasses ElementPasses;

// Statements per sub-procedure of a pass of DoElement (Free Pascal refuses
// very long procedures; it also keeps g++ compile time down).
extern int32_t ElementChunkSize;

// C++: statements per separate source unit of DoElement's sub-procedures
// (<N>E1.cpp, ...), compiled at the same time by the build driver; a routine
// that fits one unit stays in <N>E.hpp alone. The units are listed in the C
// folder's SourceUnitListName (see the build driver).
extern int32_t ElementUnitStatements;

// The text of a constant cell: the shortest decimal that reads back to the
// same double, in fixed notation from 1e-5 to below 1e15 (0.0125), otherwise
// with "E" and no leading exponent zeros (4.9E-12); a double literal in C++.
std::string ConstantText(double X, int32_t Language);

// The unit writers, in the order WriteModelSource calls them. Each writes one
// unit (the project also VxTask.def in C++) into <ModelDir>/<Folder>.
void WriteElementUnit();
// The element unit again, after every other text of the run is written:
// intermediate variables that only the routine assigning them reads, and no
// text outside DoElement (External, marked by cell), become locals of that
// routine instead of work-array cells. The counts stay, the protocol is not
// written again. A nil External writes every variable to the work array.
void WriteElementUnitText(const std::vector<char>* External);
void WriteTypesUnits(TVXSimpleObject* Model);
// The cells of the parameter array that the library's ParCalc reads: the
// identifiers of Model and of its included (not external) sub-models, those
// named "t" or nothing left out.
int32_t LibraryIdentifierCount(TVXSimpleObject* Model);
// The library project; with Model, its VXModelInfo also answers the counts
// of the model's description (bodies, joints, identifiers).
void WriteLibraryProject(TVXSimpleObject* Model = nullptr);
// The export list of the project, in its order.
std::vector<std::string> LibraryExports(int32_t Method, bool Linear, bool HasZGOFunctions,
                                        bool Railway);
void WriteControlUnit();
// Adds Get1stOrderODE and Get2ndOrderODE to an existing user unit when they
// are missing. True when the file was changed.
bool WriteODEStubs(const std::string& FileName);

// Writers of the all-in-one, equations and kinematics units; while one is
// not installed its unit is not written and the protocol says so.
struct TLaterUnitWriters {
  std::function<void(TVXSimpleObject*)> AllCalc, Equations, Kinematics;
};
TLaterUnitWriters& LaterUnitWriters();

// The writers of the all-in-one unit Al<n>, the equations unit Eq<n> with
// the mass-matrix profile MassIndx.txt (written atomically; empty for no
// coordinates) and the kinematics unit _K<n>.
void WriteAllCalcUnit(TVXSimpleObject* Model);
void WriteEquationsUnit(TVXSimpleObject* Model);
void WriteKinematicsUnit(TVXSimpleObject* Model);
void WriteMassIndex(const std::string& FileName);
// The mass-matrix profile of the synthesis (the one MassIndx.txt holds), per
// coordinate from 1: the last row with an entry in its column (Upper) and
// the first column with an entry in its row (Lower).
void MassMatrixProfile(std::vector<int32_t>& Upper, std::vector<int32_t>& Lower);
// Installs the three writers above in LaterUnitWriters().
void InstallLaterUnitWriters();

// The whole source of the current synthesis (called by the synthesis driver
// through its source-writer hook).
void WriteModelSource(TVXSimpleObject* Model);

// Installs WriteModelSource as the synthesis driver's source writer.
void InstallModelSourceWriter();
