// The video writer module: an MJPEG .avi written, and a video's frame count
// and size read, through FFmpeg's libraries. Loaded by the programs on the
// first video; see graphics3d/animation/VideoModule.h.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "graphics3d/animation/VideoModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#define VX_VIDEO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The buffer has the size FFmpeg reserves for its messages and starts zeroed; av_strerror puts a
// generic text there for a code it does not know.
std::string VideoAvError(int Code) {
  char Text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, Text, sizeof Text);
  return Text;
}

// Cuts the text to fit and ends it with a zero byte: "abcdef" with ErrorSize 4 leaves "abc". With
// no buffer or no room nothing is written.
void VideoCopyError(const std::string& Text, char* Error, int32_t ErrorSize) {
  if (Error == nullptr || ErrorSize <= 0) return;
  const size_t N = std::min(Text.size(), size_t(ErrorSize) - 1);
  std::memcpy(Error, Text.data(), N);
  Error[N] = '\0';
}

// Sets up the container, the encoder and the colour conversion in turn, then encodes Rows[i] as
// picture i, a whole RGB24 image whose lines lie Stride bytes apart. A failing step puts its
// reason in Error and returns false; the guards then release what was set up so far.
bool WriteAvi(const char* File, const uint8_t* const* Rows, int32_t Count, int W, int H,
              int32_t Stride, int32_t FrameMs, TVxVideoProgress Progress, void* ProgressContext,
              std::string& Error) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* Fmt = nullptr;
  int rc = avformat_alloc_output_context2(&Fmt, nullptr, "avi", File);
  if (rc < 0 || !Fmt) {
    Error = "avi: " + VideoAvError(rc);
    return false;
  }
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> FmtGuard(Fmt,
                                                                        [](AVFormatContext* F) {
                                                                          // avformat_free_context does not close the output
                                                                          // file, so the guard closes it first, while the
                                                                          // context still holds its handle.
                                                                          if (F->pb)
                                                                            avio_closep(&F->pb);
                                                                          avformat_free_context(F);
                                                                        });
  const AVCodec* Codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!Codec) {
    Error = "no MJPEG encoder";
    return false;
  }
  AVStream* St = avformat_new_stream(Fmt, nullptr);
  AVCodecContext* Ctx = avcodec_alloc_context3(Codec);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> CtxGuard(
      Ctx, [](AVCodecContext* C) { avcodec_free_context(&C); });
  if (!St || !Ctx) {
    Error = "avi: " + VideoAvError(AVERROR(ENOMEM));
    return false;
  }
  Ctx->width = W;
  Ctx->height = H;
  Ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
  // One tick of the time base is one frame: FrameMs 40 gives 40/1000 s, which is 25 frames per
  // second. A FrameMs of zero or less counts as 1, which keeps both fractions valid.
  Ctx->time_base = AVRational{std::max(1, FrameMs), 1000};
  Ctx->framerate = AVRational{1000, std::max(1, FrameMs)};
  // With this flag the encoder works at constant quality taken from global_quality, which is in
  // lambda units; hence the factor that converts the quantiser 3.
  Ctx->flags |= AV_CODEC_FLAG_QSCALE;
  Ctx->global_quality = FF_QP2LAMBDA * 3;
  // Some containers want the codec's headers once in the file header and not in the packets. The
  // encoder has to know this before it is opened.
  if (Fmt->oformat->flags & AVFMT_GLOBALHEADER) Ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(Ctx, Codec, nullptr)) < 0 ||
      (rc = avcodec_parameters_from_context(St->codecpar, Ctx)) < 0) {
    Error = "MJPEG: " + VideoAvError(rc);
    return false;
  }
  // This is a request: avformat_write_header may put another time base in the stream, so Encode
  // rescales the timestamps.
  St->time_base = Ctx->time_base;
  if ((rc = avio_open(&Fmt->pb, File, AVIO_FLAG_WRITE)) < 0 ||
      (rc = avformat_write_header(Fmt, nullptr)) < 0) {
    Error = std::string(File) + ": " + VideoAvError(rc);
    return false;
  }
  AVFrame* Frame = av_frame_alloc();
  AVPacket* Pkt = av_packet_alloc();
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> FrameGuard(Frame,
                                                          [](AVFrame* F) { av_frame_free(&F); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> PktGuard(Pkt,
                                                          [](AVPacket* P) { av_packet_free(&P); });
  if (!Frame || !Pkt) {
    Error = std::string(File) + ": " + VideoAvError(AVERROR(ENOMEM));
    return false;
  }
  Frame->format = Ctx->pix_fmt;
  Frame->width = W;
  Frame->height = H;
  // The buffers are sized from the format, width and height set just above, so those must come
  // first.
  if ((rc = av_frame_get_buffer(Frame, 0)) < 0) {
    Error = std::string(File) + ": " + VideoAvError(rc);
    return false;
  }
  // Both sides have the same size, so the pixels change from packed RGB to planar 4:2:0 without
  // scaling.
  SwsContext* Sws = sws_getContext(W, H, AV_PIX_FMT_RGB24, W, H, Ctx->pix_fmt, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
  std::unique_ptr<SwsContext, void (*)(SwsContext*)> SwsGuard(Sws, sws_freeContext);
  if (!Sws) {
    Error = "MJPEG: no conversion to its pixel format";
    return false;
  }
  // Sends a frame (nil: the end) and writes every packet that comes of it.
  auto Encode = [&](AVFrame* F) {
    int r = avcodec_send_frame(Ctx, F);
    while (r >= 0) {
      r = avcodec_receive_packet(Ctx, Pkt);
      // EAGAIN means the encoder wants another frame and EOF that it is drained; both are normal
      // ends of the loop.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      av_packet_rescale_ts(Pkt, Ctx->time_base, St->time_base);
      Pkt->stream_index = St->index;
      // The muxer takes over the packet's reference and leaves Pkt blank, ready for the next
      // round.
      if ((r = av_interleaved_write_frame(Fmt, Pkt)) < 0) return r;
    }
    return r;
  };
  for (int32_t i = 0; i < Count; ++i) {
    // The encoder may still hold a reference to the last picture's buffers; this gives the frame
    // its own ones before they are overwritten.
    av_frame_make_writable(Frame);
    const uint8_t* Src[1] = {Rows[i]};
    const int SrcStride[1] = {Stride};
    sws_scale(Sws, Src, SrcStride, 0, H, Frame->data, Frame->linesize);
    // The frame index serves as the timestamp because one tick lasts one frame.
    Frame->pts = int64_t(i);
    if ((rc = Encode(Frame)) < 0) {
      Error = std::string(File) + ": " + VideoAvError(rc);
      return false;
    }
    // Computed in 64 bits so that a large index times 100 cannot overflow. The third of 8 frames
    // reports 300 / 8 = 37, the last one 100.
    if (Progress) Progress(ProgressContext, int32_t((int64_t(i) + 1) * 100 / Count));
  }
  // The null frame drains packets the encoder still holds; they must be written before the trailer
  // completes the file.
  if ((rc = Encode(nullptr)) < 0 || (rc = av_write_trailer(Fmt)) < 0) {
    Error = std::string(File) + ": " + VideoAvError(rc);
    return false;
  }
  return true;
}

}  // namespace

VX_VIDEO_EXPORT int32_t VxVideoModuleVersion(void) { return VX_VIDEO_MODULE_VERSION; }

// Entry point with C linkage: exceptions are turned into a reason here so that none crosses into
// the caller. Returns 1 on success; otherwise 0, with the reason in Error.
VX_VIDEO_EXPORT int32_t VxWriteMjpegAvi(const char* File, const uint8_t* const* Rows, int32_t Count,
                                        int32_t Width, int32_t Height, int32_t Stride,
                                        int32_t FrameMs, TVxVideoProgress Progress,
                                        void* ProgressContext, char* Error, int32_t ErrorSize) {
  std::string Reason;
  bool Ok = false;
  try {
    // The size must be even because 4:2:0 stores colour at half width and height: 640 | 481 is odd
    // and is refused. A line needs at least 3 bytes per pixel.
    if (File == nullptr || Rows == nullptr || Count <= 0 || Width <= 0 || Height <= 0 ||
        (Width | Height) & 1 || Stride < 3 * Width)
      Reason = "empty frames";
    else
      Ok = WriteAvi(File, Rows, Count, Width, Height, Stride, FrameMs, Progress, ProgressContext,
                    Reason);
  } catch (const std::exception& E) {
    Reason = E.what();
  } catch (...) {
    Reason = "unknown failure";
  }
  if (!Ok) VideoCopyError(Reason, Error, ErrorSize);
  return Ok ? 1 : 0;
}

// Counts the frames by reading the file through and tallying the packets of stream 0, without
// decoding them. The outputs are zeroed first, so a file that cannot be opened leaves zeros and
// returns 0.
VX_VIDEO_EXPORT int32_t VxReadVideoInfo(const char* File, int32_t* Frames, int32_t* Width,
                                        int32_t* Height) {
  if (File == nullptr || Frames == nullptr || Width == nullptr || Height == nullptr) return 0;
  *Frames = *Width = *Height = 0;
  AVFormatContext* Fmt = nullptr;
  if (avformat_open_input(&Fmt, File, nullptr, nullptr) < 0) return 0;
  if (avformat_find_stream_info(Fmt, nullptr) < 0 || Fmt->nb_streams < 1) {
    avformat_close_input(&Fmt);
    return 0;
  }
  *Width = Fmt->streams[0]->codecpar->width;
  *Height = Fmt->streams[0]->codecpar->height;
  AVPacket* P = av_packet_alloc();
  // The loop ends at the end of the file or at a read error, so a damaged file yields the packets
  // read up to there.
  while (P != nullptr && av_read_frame(Fmt, P) >= 0) {
    if (P->stream_index == 0) ++*Frames;
    av_packet_unref(P);
  }
  av_packet_free(&P);
  avformat_close_input(&Fmt);
  return 1;
}
