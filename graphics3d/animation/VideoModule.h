#pragma once
// The video writer module: FFmpeg's libraries are loaded only with it, on
// the first video written or read, so that a program start and a batch run
// do without them. The module file sits beside the programs (bin/ of the
// installation tree) and exports these routines with C linkage; nothing of
// C++ crosses its boundary. Texts are UTF-8; Error receives the reason of a
// failure, cut to ErrorSize bytes with its terminating zero.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The module's file name in bin/.
#define VX_VIDEO_MODULE_FILE "vxvideo.so"
// The version of the routines below; the loader refuses a module of another.
#define VX_VIDEO_MODULE_VERSION 1

// How far the writer got, in percent of the frames; Context is the caller's.
typedef void (*TVxVideoProgress)(void* Context, int32_t Percent);

// int32_t VxVideoModuleVersion(void)
typedef int32_t (*TVxVideoModuleVersion)(void);
// Writes Count frames of Width x Height (even numbers), each 24-bit RGB with
// Stride bytes per row, as an MJPEG .avi to File, FrameMs whole milliseconds
// a frame. 1 when written, 0 with Error filled otherwise.
typedef int32_t (*TVxWriteMjpegAvi)(const char* File, const uint8_t* const* Rows, int32_t Count,
                                    int32_t Width, int32_t Height, int32_t Stride, int32_t FrameMs,
                                    TVxVideoProgress Progress, void* ProgressContext, char* Error,
                                    int32_t ErrorSize);
// A video file's frames of its first stream and its size; 0 when it cannot
// be read as a video.
typedef int32_t (*TVxReadVideoInfo)(const char* File, int32_t* Frames, int32_t* Width,
                                    int32_t* Height);

#ifdef __cplusplus
}
#endif
