// The replay of a run's recording (.xva): every frame is read back into the
// subsystems' state and fed through the outputs of a run, without
// integrating. A recording of another model (wrong marker or a length that
// is not 1 + k x L records for this model's frame length L) is refused
// before anything changes; the state, the end time and the time before the
// replay are put back when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The outputs of a frame shown: graph, animation and copy windows, the
// progress table. FramesRead counts from 1; empty: nothing is shown.
using TXvaReplayOutput = std::function<void(double t, int32_t FramesRead, int32_t FrameCount)>;
extern TXvaReplayOutput XvaReplayOutput;

// Replays the recording at Path: 0 when it ended or was interrupted, else the
// code reported (41 not opened, 40 not a recording, 39 a length or frame that
// does not fit this model, 56 no state to replay). NoEndPause skips the end
// message and the end pause.
int32_t PlayXvaFile(const std::string& Path, bool NoEndPause);
// The recording being replayed (set from the start to the end of a
// replay, empty otherwise): the observers of the run find its companions.
extern std::string XvaReplayPath;
