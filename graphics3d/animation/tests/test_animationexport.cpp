// The recorded animation's export read back by independent readers: the
// .avi by FFmpeg's demuxer and decoder (frame count, size, codec, frame
// duration and where a moving square lands), the .gif by giflib's reader
// (frame count, size, delay); a failing export keeps the frames and the
// old file. The .avi is written by the video writer module beside the
// programs (bin/ of the installation root); without it the export fails
// with the reason.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/animation/VideoModule.h"

extern "C" {
#include <gif_lib.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace {

class AnimationExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("vx_anim_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  // N frames of 640 x 480: a red 40 x 40 square whose left edge is at
  // 20 + 10 k in frame k, on white.
  std::vector<std::string> MakeFrames(int N) {
    std::vector<std::string> F;
    for (int k = 0; k < N; ++k) {
      QImage I(640, 480, QImage::Format_RGB32);
      I.fill(Qt::white);
      QPainter(&I).fillRect(20 + 10 * k, 200, 40, 40, Qt::red);
      F.push_back((Dir / ("w1_" + std::to_string(k) + ".bmp")).string());
      EXPECT_TRUE(I.save(QString::fromStdString(F.back()), "BMP"));
    }
    return F;
  }
  fs::path Dir;
};

struct TVideo {
  int Frames = 0, Width = 0, Height = 0;
  AVCodecID Codec = AV_CODEC_ID_NONE;
  double FrameMs = 0;
  std::vector<double> RedX;  // centroid column of the red pixels per frame
};

TVideo ReadVideo(const std::string& File) {
  TVideo V;
  AVFormatContext* Fmt = nullptr;
  if (avformat_open_input(&Fmt, File.c_str(), nullptr, nullptr) < 0) return V;
  avformat_find_stream_info(Fmt, nullptr);
  AVStream* St = Fmt->streams[0];
  V.Width = St->codecpar->width;
  V.Height = St->codecpar->height;
  V.Codec = St->codecpar->codec_id;
  const AVCodec* Dec = avcodec_find_decoder(V.Codec);
  AVCodecContext* Ctx = avcodec_alloc_context3(Dec);
  avcodec_parameters_to_context(Ctx, St->codecpar);
  avcodec_open2(Ctx, Dec, nullptr);
  AVPacket* P = av_packet_alloc();
  AVFrame* F = av_frame_alloc();
  while (av_read_frame(Fmt, P) >= 0) {
    ++V.Frames;
    V.FrameMs = 1000.0 * double(P->duration ? P->duration : 1) * av_q2d(St->time_base);
    if (avcodec_send_packet(Ctx, P) >= 0 && avcodec_receive_frame(Ctx, F) >= 0) {
      // Red in YCbCr: low luma, Cr high.
      double Sum = 0;
      int Count = 0;
      for (int y = 0; y < F->height; y += 2)
        for (int x = 0; x < F->width; x += 2) {
          const int Cr = F->data[2][(y / 2) * F->linesize[2] + x / 2];
          if (Cr > 200) {
            Sum += x;
            ++Count;
          }
        }
      V.RedX.push_back(Count ? Sum / Count : -1);
    }
    av_packet_unref(P);
  }
  av_frame_free(&F);
  av_packet_free(&P);
  avcodec_free_context(&Ctx);
  avformat_close_input(&Fmt);
  return V;
}

TEST_F(AnimationExportTest, AviReadBackFrameByFrame) {
  struct TCase {
    double FrameTime;
    double Ms;
  };
  // Frame step 0.05 s, and with time factor 2.
  for (const TCase& C : {TCase{0.05, 50}, TCase{0.1, 100}}) {
    SCOPED_TRACE(C.FrameTime);
    std::vector<std::string> Frames = MakeFrames(12);
    const std::vector<std::string> Written = Frames;
    std::string Error;
    ASSERT_TRUE(ExportAnimation((Dir / "pend").string(), Frames, 1, C.FrameTime, Error)) << Error;
    EXPECT_TRUE(Frames.empty());
    for (const std::string& F : Written) EXPECT_FALSE(fs::exists(F)) << F;
    EXPECT_FALSE(fs::exists(Dir / "pend.avi.part"));
    const TVideo V = ReadVideo((Dir / "pend.avi").string());
    EXPECT_EQ(V.Frames, 12);
    EXPECT_EQ(V.Width, 640);
    EXPECT_EQ(V.Height, 480);
    EXPECT_EQ(V.Codec, AV_CODEC_ID_MJPEG);
    EXPECT_NEAR(V.FrameMs, C.Ms, 1e-6);
    ASSERT_EQ(V.RedX.size(), 12u);
    for (size_t k = 0; k < V.RedX.size(); ++k) EXPECT_NEAR(V.RedX[k], 39.5 + 10 * k, 2) << k;
  }
}

TEST_F(AnimationExportTest, GifReadBackByGiflib) {
  std::vector<std::string> Frames = MakeFrames(5);
  std::string Error;
  ASSERT_TRUE(ExportAnimation((Dir / "swing").string(), Frames, 2, 0.1, Error)) << Error;
  int Err = 0;
  GifFileType* G = DGifOpenFileName((Dir / "swing.gif").c_str(), &Err);
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(DGifSlurp(G), GIF_OK);
  EXPECT_EQ(G->ImageCount, 5);
  EXPECT_EQ(G->SWidth, 640);
  EXPECT_EQ(G->SHeight, 480);
  for (int i = 0; i < G->ImageCount; ++i) {
    GraphicsControlBlock Gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(G, i, &Gcb), GIF_OK);
    EXPECT_EQ(Gcb.DelayTime, 10);
    // The square's left edge of frame i is red.
    const SavedImage& S = G->SavedImages[i];
    const ColorMapObject* Map = S.ImageDesc.ColorMap ? S.ImageDesc.ColorMap : G->SColorMap;
    const GifColorType C = Map->Colors[S.RasterBits[220 * 640 + 22 + 10 * i]];
    EXPECT_GT(C.Red, 200);
    EXPECT_LT(C.Green, 60);
  }
  DGifCloseFile(G, &Err);
}

TEST_F(AnimationExportTest, FailedExportKeepsTheFramesAndTheOldFile) {
  std::ofstream(Dir / "old.avi") << "old";
  std::vector<std::string> Frames = MakeFrames(2);
  Frames.push_back((Dir / "missing.bmp").string());
  std::string Error;
  EXPECT_FALSE(ExportAnimation((Dir / "old").string(), Frames, 1, 0.05, Error));
  EXPECT_NE(Error.find("missing.bmp"), std::string::npos) << Error;
  EXPECT_EQ(Frames.size(), 3u);
  EXPECT_TRUE(fs::exists(Frames[0]));
  std::ifstream In(Dir / "old.avi");
  std::string Old;
  In >> Old;
  EXPECT_EQ(Old, "old");
  // An unwritable place: the reason names the file.
  Frames.pop_back();
  EXPECT_FALSE(ExportAnimation((Dir / "no/such/dir/v").string(), Frames, 2, 0.05, Error));
  EXPECT_NE(Error.find("v.gif"), std::string::npos) << Error;
  EXPECT_TRUE(fs::exists(Frames[1]));
}

// An installation whose video writer module is missing, or is no library:
// the .avi export fails with the table's text naming the module and the
// loader's reason, keeps the frames and the old file, and the .avi cannot
// be read back; the .gif, which needs no module, is written all the same.
TEST_F(AnimationExportTest, AviWithoutTheVideoModuleFailsWithTheReason) {
  struct TRestoreRoot {
    std::string Root = InstallRoot;
    ~TRestoreRoot() {
      InstallRoot = Root;
      FreeStringTable();
    }
  } Restore;
  ASSERT_TRUE(LoadStringTableFrom(fs::path(InstallRoot) / "bin" / "vx.rsc"));
  // A video of the real installation, to read back through a broken one.
  std::vector<std::string> Good = MakeFrames(2);
  std::string Error;
  ASSERT_TRUE(ExportAnimation((Dir / "good").string(), Good, 1, 0.05, Error)) << Error;
  struct TCase {
    const char* Name;
    const char* Content;  // of the module file; nullptr: no file
    const char* Reason;   // a piece of the loader's reason
  };
  for (const TCase& C : {TCase{"missing", nullptr, "No such file"},
                         TCase{"not a library", "not a library\n", VX_VIDEO_MODULE_FILE}}) {
    SCOPED_TRACE(C.Name);
    const fs::path Root = Dir / C.Name;
    fs::create_directories(Root / "bin");
    const fs::path Module = Root / "bin" / VX_VIDEO_MODULE_FILE;
    if (C.Content) std::ofstream(Module) << C.Content;
    InstallRoot = Root.string();
    std::ofstream(Dir / "old.avi") << "old";
    std::vector<std::string> Frames = MakeFrames(2);
    Error.clear();
    EXPECT_FALSE(ExportAnimation((Dir / "old").string(), Frames, 1, 0.05, Error));
    const std::string Head = FormatText(LoadString(90868), {Module.string(), ""});
    EXPECT_FALSE(LoadString(90868).empty());
    EXPECT_EQ(Error.rfind(Head, 0), 0u) << Error;
    EXPECT_GT(Error.size(), Head.size()) << Error;
    EXPECT_NE(Error.find(C.Reason, Head.size()), std::string::npos) << Error;
    ASSERT_EQ(Frames.size(), 2u);
    EXPECT_TRUE(fs::exists(Frames[0]) && fs::exists(Frames[1]));
    std::ifstream In(Dir / "old.avi");
    std::string Old;
    In >> Old;
    EXPECT_EQ(Old, "old");
    EXPECT_FALSE(fs::exists(Dir / "old.avi.part"));
    int32_t N = -1, W = -1, H = -1;
    EXPECT_FALSE(ReadAnimationInfo((Dir / "good.avi").string(), N, W, H));
    ASSERT_TRUE(ExportAnimation((Dir / "swing").string(), Frames, 2, 0.05, Error)) << Error;
    ASSERT_TRUE(ReadAnimationInfo((Dir / "swing.gif").string(), N, W, H));
    EXPECT_EQ(N, 2);
  }
  // The installation put back: its module writes and reads again.
  InstallRoot = Restore.Root;
  int32_t N = 0, W = 0, H = 0;
  ASSERT_TRUE(ReadAnimationInfo((Dir / "good.avi").string(), N, W, H));
  EXPECT_EQ(N, 2);
  EXPECT_EQ(W, 640);
  EXPECT_EQ(H, 480);
}

}  // namespace
