// Loading and binding of a subsystem's model library VxTask.so: the entries
// bound by name into the subsystem's 41 slots, the interface version
// checked, the per-instance data created.
#pragma once

#include <cstdint>
#include <string>

class TSimSubsystem;

// Name of the model library in a subsystem folder.
extern const char* const ModelLibraryFileName;

// Loads the library of the subsystem's folder and binds it. A missing file
// is no error: the subsystem runs with its built-in objects (one line in the
// log names the folder). A file that does not load (the loader's message is
// shown), a version other than 3.0 or a missing required entry give false,
// with the library released and no slot left bound. On success InPzMem has
// run with InstanceCount.
bool LoadModelLibrary(TSimSubsystem* Subsystem, int32_t InstanceCount);
// Binds the entries of the loaded library; false (each fault reported) when
// the version is refused, the library does not fit the model
// (LibraryFitsModel) or a required entry is missing.
bool BindModelLibrary(TSimSubsystem* Subsystem);
// Compares what the loaded library answers about its model (VXModelInfo:
// coordinates, bodies, joints, identifiers, method, equation type, model
// type, mass-matrix profile) with the subsystem's description, before any
// other routine of the library is called. False, with the library and the
// first difference named, for a library of another model or of an earlier
// description. A library without VXModelInfo (built before it) is refused
// only when the MassIndx.txt written with it does not fit the description.
bool LibraryFitsModel(TSimSubsystem* Subsystem);
// Empty when the library holds the fingerprint of the description it is
// opened with (or is one built before it told its model at all); otherwise
// the reason: the two fingerprints, or a library built before it held one.
std::string LibraryDescriptionDiffers(TSimSubsystem* Subsystem);
// The address of an export: Name, or "_" + Name for a library of C++
// source. A required name that is missing reports code 161 with the name
// and clears Ok.
void* GetModelProc(TSimSubsystem* Subsystem, const std::string& Name, bool Required, bool& Ok);
