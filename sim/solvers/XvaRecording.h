// Recordings of a run (.xva): the marker "xva." and one frame per output
// point, every value an IEEE single (little-endian). A frame holds the model
// time, then q, v and the accelerations of every tree member with state, then
// six values per constraint whenever the model has constraints (zeros where
// the run computed no reactions), then the contact states of the point
// contacts, then a railway model's wheel states, so the frame length
// depends on the model only.
//
// The file and its parameter companion (.xvp) are written under temporary
// names in their folder and renamed to <name>.xva and <name>.xvp together
// when the run ends, so a run that dies leaves no cut file under the real
// names and never a new .xvp beside an old .xva. The temporaries of writers
// that were killed are removed when the next recording of the name begins.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <string>
#include <vector>

// One member of a tree with its state arrays (n_s may be 0: not recorded).
struct TXvaFrameMember {
  int32_t N = 0;
  double* Q = nullptr;
  double* V = nullptr;
  double* A = nullptr;
  double* QStored = nullptr;  // the reader copies q and v here too; may be null
  double* VStored = nullptr;
};

struct TXvaFrameModel {
  std::vector<TXvaFrameMember> Members;  // trees in order, members in order
  int32_t ConstraintCount = 0;           // block 3 holds 6 values per constraint
  double* Reactions = nullptr;           // force (3) then moment (3) per constraint; null: zeros
  // Block 4: the contact states, ContactCount singles written by
  // WriteContacts (appending) and handed to ReadContacts on reading.
  int32_t ContactCount = 0;
  std::function<void(std::vector<double>& Out)> WriteContacts;
  std::function<void(const double* In)> ReadContacts;
  // Block 5: the railway block of a railway model, RailwayCount singles
  // written by WriteRailway (appending) and handed to ReadRailway.
  int32_t RailwayCount = 0;
  std::function<void(std::vector<double>& Out)> WriteRailway;
  std::function<void(const double* In)> ReadRailway;
};

// Singles per frame: 1 + 3 sum n_s + 6 x constraints + the contact states
// + the railway block.
int32_t XvaFrameLength(const TXvaFrameModel& M);
// The frame of time t; with ReactionsOn false block 3 is zeros.
void XvaFrameValues(double t, const TXvaFrameModel& M, bool ReactionsOn, std::vector<double>& Out);
// Reads one frame: 0, or 39 (reported with FileName) when the read fails or
// |t| > 100000. RecordCount grows by 6 per constraint read. Block 3 is read
// into M.Reactions when set.
int32_t ReadXvaFrame(std::istream& In, const TXvaFrameModel& M, double& t, int32_t& RecordCount,
                     const std::string& FileName);

class TXvaRecording {
 public:
  TXvaRecording() = default;
  TXvaRecording(const TXvaRecording&) = delete;
  TXvaRecording& operator=(const TXvaRecording&) = delete;
  ~TXvaRecording();

  // Creates the temporary file in Folder and writes the marker. On failure
  // code 48 is reported with the path and returned; nothing is left behind.
  int32_t Begin(const std::filesystem::path& Folder, const std::string& Name);
  bool IsOpen() const { return FFile != nullptr; }
  // Writes the parameter companion through Write (handed the temporary
  // path), to be renamed to <name>.xvp by Finish. False (reported with 48
  // and the .xvp's name) when Write fails; the old .xvp stays then.
  bool WriteCompanion(const std::function<bool(const std::string& Path)>& Write);
  // Writes Count values as singles; false on a write error.
  bool WriteXvaSingles(const double* Values, size_t Count);
  // Flushes, closes and renames the file to <name>.xva and the companion to
  // <name>.xvp; false (reported with 47) when that fails.
  bool Finish();
  const std::filesystem::path& FinalPath() const { return FFinal; }
  const std::filesystem::path& TempPath() const { return FTemp; }
  const std::filesystem::path& CompanionTempPath() const { return FCompanionTemp; }

 private:
  void RemoveTemporaries();

  std::FILE* FFile = nullptr;
  std::filesystem::path FTemp, FFinal, FCompanionTemp, FCompanionFinal;
};

// The recording file's marker.
constexpr char XvaMarker[4] = {'x', 'v', 'a', '.'};

// Reads Count singles into Values (widened; Values may be null to skip).
// On a read error the file is closed and 39 is reported; false then.
bool ReadXvaSingles(std::ifstream& In, double* Values, int32_t Count, const std::string& FileName);

// Frames read per frame shown during a replay (at least 1; the replay's
// pause window edits it).
extern int32_t XvaReplayInterval;
// True while a recording is replayed.
extern bool XvaReplaying;

// The replay's pause window: shows it and waits; true for Continue.
// OnlyContinue (the end of the recording) offers Continue only.
using TXvaPauseWindowHook = std::function<bool(bool OnlyContinue)>;
// Installs the hook (an empty one removes it); returns the one before.
TXvaPauseWindowHook SetXvaPauseWindowHook(TXvaPauseWindowHook Hook);
// The installed window, or Continue when none is installed.
bool XvaPauseWindow(bool OnlyContinue);
