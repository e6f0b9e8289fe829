// Small persistence of the simulation state: the fixation file (.fix), files
// of one byte per element (.chc and others), the table of saved states and a
// byte-wise comparison of two files.
//
// The routines work on the state arrays of the simulation subsystems handed
// in as TSubsystemState views, in subsystem order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The state arrays of one simulation subsystem.
struct TSubsystemState {
  int32_t CoordCount = 0;     // n_q
  int32_t StateLength = 0;    // n_s: coordinates plus additional variables
  double* Q = nullptr;        // n_s coordinates
  double* V = nullptr;        // n_s velocities
  double* QStored = nullptr;  // the stored (predicted) state; may be null
  double* VStored = nullptr;
  int32_t* Fix = nullptr;  // n_q fixation flags: 1 fixed, 0 free, 2 held by the simulation objects
};
using TSubsystemStates = std::vector<TSubsystemState>;

// Writes one byte per coordinate of every subsystem (flag 1 -> 1, any other
// flag -> 0), replacing the file atomically. A failure is reported with code
// 47 and the path, the old file is left as it was, and the result is false.
bool SaveFixFile(const std::filesystem::path& Path, const TSubsystemStates& Subs);
// False when the file does not exist. When its length equals the total
// coordinate count, byte 1 fixes a coordinate (flag 1) and any other byte
// frees it (flag 0) unless its flag is 2; a file of another length changes
// nothing (and the result is still true).
bool ReadFixFile(const std::filesystem::path& Path, const TSubsystemStates& Subs);

// 0 when the file does not exist; otherwise 1 and, for a non-empty file, one
// element per byte. A read error throws std::ios_base::failure.
uint8_t ReadByteFlagsFile(const std::filesystem::path& Path, std::vector<int32_t>& Flags);
// Writes the low byte of every element, replacing the file atomically; 1 on
// success, else language text 461 with the path as an error box through
// LoggedMessageDlg (logged in the batch modes) and 0.
int32_t WriteByteFlagsFile(const std::filesystem::path& Path, const std::vector<int32_t>& Flags);
// The save dialog of a byte-flag file: the path chosen for the filter, empty
// when the dialog was cancelled.
using TSavePathDialog = std::function<std::string(const std::string& Filter)>;
// Asks for a path and writes the file there: 0 when cancelled, else the
// result of WriteByteFlagsFile.
int32_t SaveByteFlagsFile(const std::vector<int32_t>& Flags, const std::string& Filter,
                          const TSavePathDialog& Dialog);

// The saved-state table: rows numbered from 1, each holding, for every
// subsystem in order, its n_s coordinates followed by its n_s velocities.
// At program start it has one empty row.
extern std::vector<std::vector<double>> SavedStates;

// Grows the table to Row rows when needed and stores the current state in
// row Row (Row >= 1; nothing otherwise).
void SaveStateRow(int32_t Row, const TSubsystemStates& Subs);
// Copies row Row back into q and v (and, with AlsoPredicted, into the stored
// state) and returns the number of values copied. Nothing is restored when
// the table has fewer rows (result: the number of rows) or when the row's
// length is not the current total (result: the row's length).
int32_t RestoreStateRow(int32_t Row, bool AlsoPredicted, const TSubsystemStates& Subs);

// True when both files exist and hold the same bytes (compared in blocks of
// 1000 bytes).
bool FilesEqual(const std::filesystem::path& PathA, const std::filesystem::path& PathB);
