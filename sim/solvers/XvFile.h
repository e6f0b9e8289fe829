// The initial-condition file (.xv): the header "xv" followed by the total
// state length N in decimal digits, then q and v (IEEE doubles, little-
// endian) of every simulation subsystem in order; L + 16 N bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "sim/solvers/StateFiles.h"

// "xv" and the sum of the subsystems' state lengths.
std::string XvHeader(const TSubsystemStates& Subs);
// Reads the file into the state arrays: 0; 40 when it cannot be opened or its
// header (compared without letter case, and not followed by a further
// digit) differs; 39 when it is shorter than the state or the bytes after
// the state make no whole values (Where then names the path, the bytes
// left over and their offset); 63 when a value is
// not a finite number (Where then names the path, the value and its place).
// Nothing is changed unless the whole state was read. Values too large for
// the results of a run are noted for the run's report (NoteHugeRunInput).
int32_t ReadXvFile(const std::filesystem::path& Path, const std::string& Header,
                   const TSubsystemStates& Subs, std::string* Where = nullptr);
// Reads Folder/Name; a failure is reported (with the full path, and for 63
// the value and its place) when Report is set. Returns the code.
int32_t LoadInitialConditions(const std::filesystem::path& Folder, const std::string& Name,
                              bool Report, const TSubsystemStates& Subs);
int32_t LoadInitialConditionsFile(const std::filesystem::path& Path, bool Report,
                                  const TSubsystemStates& Subs);
// The bytes of an initial-conditions file of the states Subs.
std::string InitialConditionsBytes(const TSubsystemStates& Subs);
// Writes Folder/Name, replacing the file atomically: 0, or 48 when the file
// cannot be written (the old file stays). Does not report by itself.
int32_t SaveInitialConditions(const std::filesystem::path& Folder, const std::string& Name,
                              const TSubsystemStates& Subs);
