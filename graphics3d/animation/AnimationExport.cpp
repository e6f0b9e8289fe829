#include "graphics3d/animation/AnimationExport.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

extern "C" {
#include <gif_lib.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace {

// The frame pictures as 24-bit RGB, all of the first one's size; false with
// the reason when one cannot be read.
bool LoadFrames(const std::vector<std::string>& Frames, std::vector<QImage>& Out,
                std::string& Error) {
  if (Frames.empty()) {
    Error = "no frames";
    return false;
  }
  for (const std::string& F : Frames) {
    QImage I;
    if (!I.load(QString::fromStdString(F))) {
      Error = "cannot read the frame " + F;
      return false;
    }
    I = I.convertToFormat(QImage::Format_RGB888);
    if (!Out.empty() && I.size() != Out.front().size()) I = I.scaled(Out.front().size());
    Out.push_back(std::move(I));
  }
  return true;
}

std::string AvError(int Code) {
  char Text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, Text, sizeof Text);
  return Text;
}

}  // namespace

TAnimationExportHook AnimationExportHook;

bool WriteMjpegAvi(const std::string& File, const std::vector<std::string>& Frames, int32_t FrameMs,
                   std::string& Error, const TExportProgress& Progress) {
  std::vector<QImage> Images;
  if (!LoadFrames(Frames, Images, Error)) return false;
  const int W = Images.front().width() & ~1, H = Images.front().height() & ~1;
  if (W <= 0 || H <= 0) {
    Error = "empty frames";
    return false;
  }
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* Fmt = nullptr;
  int rc = avformat_alloc_output_context2(&Fmt, nullptr, "avi", File.c_str());
  if (rc < 0 || !Fmt) {
    Error = "avi: " + AvError(rc);
    return false;
  }
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> FmtGuard(Fmt,
                                                                        [](AVFormatContext* F) {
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
  Ctx->width = W;
  Ctx->height = H;
  Ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
  Ctx->time_base = AVRational{std::max(1, FrameMs), 1000};
  Ctx->framerate = AVRational{1000, std::max(1, FrameMs)};
  Ctx->flags |= AV_CODEC_FLAG_QSCALE;
  Ctx->global_quality = FF_QP2LAMBDA * 3;
  if (Fmt->oformat->flags & AVFMT_GLOBALHEADER) Ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(Ctx, Codec, nullptr)) < 0 ||
      (rc = avcodec_parameters_from_context(St->codecpar, Ctx)) < 0) {
    Error = "MJPEG: " + AvError(rc);
    return false;
  }
  St->time_base = Ctx->time_base;
  if ((rc = avio_open(&Fmt->pb, File.c_str(), AVIO_FLAG_WRITE)) < 0 ||
      (rc = avformat_write_header(Fmt, nullptr)) < 0) {
    Error = File + ": " + AvError(rc);
    return false;
  }
  AVFrame* Frame = av_frame_alloc();
  AVPacket* Pkt = av_packet_alloc();
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> FrameGuard(Frame,
                                                          [](AVFrame* F) { av_frame_free(&F); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> PktGuard(Pkt,
                                                          [](AVPacket* P) { av_packet_free(&P); });
  Frame->format = Ctx->pix_fmt;
  Frame->width = W;
  Frame->height = H;
  av_frame_get_buffer(Frame, 0);
  SwsContext* Sws = sws_getContext(W, H, AV_PIX_FMT_RGB24, W, H, Ctx->pix_fmt, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
  std::unique_ptr<SwsContext, void (*)(SwsContext*)> SwsGuard(Sws, sws_freeContext);
  // Sends a frame (nil: the end) and writes every packet that comes of it.
  auto Encode = [&](AVFrame* F) {
    int r = avcodec_send_frame(Ctx, F);
    while (r >= 0) {
      r = avcodec_receive_packet(Ctx, Pkt);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      av_packet_rescale_ts(Pkt, Ctx->time_base, St->time_base);
      Pkt->stream_index = St->index;
      if ((r = av_interleaved_write_frame(Fmt, Pkt)) < 0) return r;
    }
    return r;
  };
  for (size_t i = 0; i < Images.size(); ++i) {
    av_frame_make_writable(Frame);
    const uint8_t* Src[1] = {Images[i].constBits()};
    const int Stride[1] = {int(Images[i].bytesPerLine())};
    sws_scale(Sws, Src, Stride, 0, H, Frame->data, Frame->linesize);
    Frame->pts = int64_t(i);
    if ((rc = Encode(Frame)) < 0) {
      Error = File + ": " + AvError(rc);
      return false;
    }
    if (Progress) Progress(int32_t((i + 1) * 100 / Images.size()));
  }
  if ((rc = Encode(nullptr)) < 0 || (rc = av_write_trailer(Fmt)) < 0) {
    Error = File + ": " + AvError(rc);
    return false;
  }
  return true;
}

bool WriteAnimatedGif(const std::string& File, const std::vector<std::string>& Frames,
                      int32_t DelayHundredths, std::string& Error,
                      const TExportProgress& Progress) {
  std::vector<QImage> Images;
  if (!LoadFrames(Frames, Images, Error)) return false;
  const int W = Images.front().width(), H = Images.front().height();
  int Err = 0;
  GifFileType* Gif = EGifOpenFileName(File.c_str(), false, &Err);
  if (!Gif) {
    Error = File + ": " + GifErrorString(Err);
    return false;
  }
  bool Ok = EGifPutScreenDesc(Gif, W, H, 8, 0, nullptr) == GIF_OK;
  EGifSetGifVersion(Gif, true);
  // Played in a loop.
  if (Ok) {
    const unsigned char Loop[3] = {1, 0, 0};
    Ok = EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(Gif, 3, Loop) == GIF_OK && EGifPutExtensionTrailer(Gif) == GIF_OK;
  }
  const size_t N = size_t(W) * size_t(H);
  std::vector<GifByteType> R(N), G(N), B(N), Out(N);
  for (size_t f = 0; Ok && f < Images.size(); ++f) {
    const QImage& I = Images[f];
    for (int y = 0; y < H; ++y) {
      const uchar* Row = I.constScanLine(y);
      for (int x = 0; x < W; ++x) {
        const size_t k = size_t(y) * size_t(W) + size_t(x);
        R[k] = Row[3 * x];
        G[k] = Row[3 * x + 1];
        B[k] = Row[3 * x + 2];
      }
    }
    int MapSize = 256;
    GifColorType Colors[256] = {};
    if (GifQuantizeBuffer(unsigned(W), unsigned(H), &MapSize, R.data(), G.data(), B.data(),
                          Out.data(), Colors) != GIF_OK) {
      Ok = false;
      break;
    }
    ColorMapObject* Map = GifMakeMapObject(256, Colors);
    GraphicsControlBlock Gcb{};
    Gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    Gcb.DelayTime = std::max(1, DelayHundredths);
    Gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType Ext[4];
    EGifGCBToExtension(&Gcb, Ext);
    Ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Ext) == GIF_OK &&
         EGifPutImageDesc(Gif, 0, 0, W, H, false, Map) == GIF_OK;
    for (int y = 0; Ok && y < H; ++y)
      Ok = EGifPutLine(Gif, Out.data() + size_t(y) * size_t(W), W) == GIF_OK;
    GifFreeMapObject(Map);
    if (Ok && Progress) Progress(int32_t((f + 1) * 100 / Images.size()));
  }
  if (!Ok) Error = File + ": " + GifErrorString(Gif->Error);
  if (EGifCloseFile(Gif, &Err) != GIF_OK && Ok) {
    Ok = false;
    Error = File + ": " + GifErrorString(Err);
  }
  return Ok;
}

bool ExportAnimation(const std::string& Path, std::vector<std::string>& Frames, int32_t Kind,
                     double FrameTime, std::string& Error, const TExportProgress& Progress) {
  const std::string File = Path + (Kind == 2 ? ".gif" : ".avi");
  const std::string Temp = File + ".part";
  bool Ok = false;
  if (Kind == 2)
    Ok = WriteAnimatedGif(Temp, Frames, int32_t(std::lround(FrameTime * 100)), Error, Progress);
  else
    Ok = WriteMjpegAvi(Temp, Frames, int32_t(std::lround(FrameTime * 1000)), Error, Progress);
  std::error_code Ec;
  if (Ok) {
    // giflib creates its file readable by the owner only.
    fs::permissions(Temp,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    Ec);
    fs::rename(Temp, File, Ec);
    if (Ec) {
      Ok = false;
      Error = File + ": " + Ec.message();
    }
  }
  if (!Ok) {
    fs::remove(Temp, Ec);
    return false;
  }
  for (const std::string& F : Frames) fs::remove(F, Ec);
  Frames.clear();
  return true;
}

bool ReadAnimationInfo(const std::string& File, int32_t& Frames, int32_t& Width, int32_t& Height) {
  Frames = Width = Height = 0;
  if (fs::path(File).extension() == ".gif") {
    int Err = 0;
    GifFileType* G = DGifOpenFileName(File.c_str(), &Err);
    if (!G) return false;
    const bool Ok = DGifSlurp(G) == GIF_OK;
    if (Ok) {
      Frames = G->ImageCount;
      Width = G->SWidth;
      Height = G->SHeight;
    }
    DGifCloseFile(G, &Err);
    return Ok;
  }
  AVFormatContext* Fmt = nullptr;
  if (avformat_open_input(&Fmt, File.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(Fmt, nullptr) < 0 || Fmt->nb_streams < 1) {
    avformat_close_input(&Fmt);
    return false;
  }
  Width = Fmt->streams[0]->codecpar->width;
  Height = Fmt->streams[0]->codecpar->height;
  AVPacket* P = av_packet_alloc();
  while (av_read_frame(Fmt, P) >= 0) {
    if (P->stream_index == 0) ++Frames;
    av_packet_unref(P);
  }
  av_packet_free(&P);
  avformat_close_input(&Fmt);
  return true;
}
