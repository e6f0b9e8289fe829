#pragma once
// The export of a recorded animation: a list of .bmp frames written as an
// MJPEG .avi video through FFmpeg's libraries or as an animated .gif through
// giflib. The file is written under a temporary name and renamed when
// complete; only then are the frames deleted, so a failed export keeps the
// old file and the frames.

#include <cstdint>
#include <string>
#include <vector>

// Writes Frames (picture files, all of the first frame's size) to Path plus
// ".avi" (Kind 1, frame time in whole milliseconds) or ".gif" (Kind 2, frame
// time in hundredths of a second, at least 1). True when written; on
// failure Error names the file and the reason, and nothing was changed.
bool ExportAnimation(const std::string& Path, std::vector<std::string>& Frames, int32_t Kind,
                     double FrameTime, std::string& Error);
// The two writers; the frames stay.
bool WriteMjpegAvi(const std::string& File, const std::vector<std::string>& Frames, int32_t FrameMs,
                   std::string& Error);
bool WriteAnimatedGif(const std::string& File, const std::vector<std::string>& Frames,
                      int32_t DelayHundredths, std::string& Error);
// Reads an .avi or .gif back: its frame count and size; false when the
// file cannot be read as either.
bool ReadAnimationInfo(const std::string& File, int32_t& Frames, int32_t& Width, int32_t& Height);
