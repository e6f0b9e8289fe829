#pragma once
// The export of a recorded animation: a list of .bmp frames written as an
// MJPEG .avi video through FFmpeg's libraries or as an animated .gif through
// giflib. FFmpeg comes with the video writer module (VideoModule.h), loaded
// from bin/ of the installation on the first video; without it the .avi
// export fails with the reason. The file is written under a temporary name
// and renamed when complete; only then are the frames deleted, so a failed
// export keeps the old file and the frames.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How far a writer got, in percent of the frames written (0 to 100).
using TExportProgress = std::function<void(int32_t Percent)>;

// Writes Frames (picture files, all of the first frame's size) to Path plus
// ".avi" (Kind 1, frame time in whole milliseconds) or ".gif" (Kind 2, frame
// time in hundredths of a second, at least 1). True when written; on
// failure Error names the file and the reason, and nothing was changed.
bool ExportAnimation(const std::string& Path, std::vector<std::string>& Frames, int32_t Kind,
                     double FrameTime, std::string& Error, const TExportProgress& Progress = {});
// The export the recording window calls when its recording ends (the
// simulator's shell routes it through its progress form); empty: the
// window calls ExportAnimation itself and reports a failure.
using TAnimationExportHook = std::function<bool(
    const std::string& Path, std::vector<std::string>& Frames, int32_t Kind, double FrameTime)>;
extern TAnimationExportHook AnimationExportHook;
// The two writers; the frames stay.
bool WriteMjpegAvi(const std::string& File, const std::vector<std::string>& Frames, int32_t FrameMs,
                   std::string& Error, const TExportProgress& Progress = {});
bool WriteAnimatedGif(const std::string& File, const std::vector<std::string>& Frames,
                      int32_t DelayHundredths, std::string& Error,
                      const TExportProgress& Progress = {});
// Reads an .avi or .gif back: its frame count and size; false when the
// file cannot be read as either.
bool ReadAnimationInfo(const std::string& File, int32_t& Frames, int32_t& Width, int32_t& Height);
