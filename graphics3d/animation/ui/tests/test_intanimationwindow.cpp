// The simulation animation window on the pendulum whose library vxinput
// derives and g++ builds: the bob drawn where the hand projection of its
// state puts it, the scene following the observed body, bodies hidden in
// one window only and wire frames in all, and a replay of a recording made
// by VxSimul driving the windows frame by frame through the run observers.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QImage>
#include <QPointF>
#include <QPushButton>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/animation/ui/AnimCopyFrm.h"
#include "graphics3d/animation/ui/IntAminWindParForm.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/animation/ui/tests/PendulumWindowFixture.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "model/Body.h"
#include "model/Subsystems.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "railway/RWTrack.h"
#include "railway/RailVehicle.h"
#include "railway/TrackGraphics.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"

extern "C" {
#include <gif_lib.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace {

const QRgb Back = qRgb(0xF5, 0xEB, 0xEF);

struct TCentroid {
  double X = 0, Y = 0;
  int Count = 0;
};
TCentroid Centroid(const QImage& Img) {
  TCentroid c;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x)
      if ((Img.pixel(x, y) | 0xFF000000u) != Back) {
        c.X += x;
        c.Y += y;
        ++c.Count;
      }
  if (c.Count) {
    c.X /= c.Count;
    c.Y /= c.Count;
  }
  return c;
}

using IntAnimationTest = TPendulumWindowTest<TIntAnimationWindow>;

TEST_F(IntAnimationTest, BobDrawnAtTheStateAndFollowedWhenObserved) {
  TIntAnimationWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  ASSERT_EQ(W->BodyVisible, std::vector<int32_t>{1});
  for (double q : {0.5, -0.3, 1.1, 0.0}) {
    SCOPED_TRACE(q);
    SetState(q, 0);
    const TCentroid c = Centroid(W->Grab());
    // A disc of radius 10 pixels.
    EXPECT_NEAR(c.Count, 3.14159 * 100, 60);
    EXPECT_NEAR(c.X, Hand(q).x(), 2);
    EXPECT_NEAR(c.Y, Hand(q).y(), 2);
  }
  if (std::getenv("VX_SCREENS_DIR")) {
    SetState(0.5, 0);
    W->ShowAxes = true;
    W->GridPlane = 3;
    SaveScreen(W->Grab(), "anim_pendulum.png");
    W->ShowAxes = false;
    W->GridPlane = 0;
  }
  // Following the bob puts it in the middle whatever its angle; body 0 or a
  // body outside the model follows nothing.
  struct TCase {
    int32_t Body, Subsystem;
    bool Follows;
  };
  for (const TCase& C :
       {TCase{1, 1, true}, TCase{0, 1, false}, TCase{2, 1, false}, TCase{1, 2, false}}) {
    SCOPED_TRACE(testing::Message() << C.Body << " " << C.Subsystem);
    W->ObservedBody = C.Body;
    W->ObservedSubsystem = C.Subsystem;
    SetState(0.7, 0);
    const TCentroid c = Centroid(W->Grab());
    const QPointF e = C.Follows ? QPointF(200, 200) : Hand(0.7);
    EXPECT_NEAR(c.X, e.x(), 2);
    EXPECT_NEAR(c.Y, e.y(), 2);
  }
}

TEST_F(IntAnimationTest, HiddenInOneWindowWireInAll) {
  TIntAnimationWindow* A = NewWindow();
  if (!A->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  TIntAnimationWindow* B = NewWindow();
  // Both follow the bob, 800 pixels per metre: a disc of radius 80.
  for (TIntAnimationWindow* W : {A, B}) {
    W->ObservedBody = W->ObservedSubsystem = 1;
    W->View->OrthoHalfWidth = 0.25;
    W->View->ApplyProjection();
  }
  SetState(0.4, 0);
  const int Solid = Centroid(A->Grab()).Count;
  ASSERT_NEAR(Solid, 3.14159 * 80 * 80, 800);
  A->BodyVisible[0] = 0;
  EXPECT_EQ(Centroid(A->Grab()).Count, 0);
  EXPECT_EQ(Centroid(B->Grab()).Count, Solid);
  // The wire flag belongs to the body: both windows draw a thin mesh.
  A->BodyVisible[0] = 1;
  auto* Bob =
      static_cast<TBody*>(static_cast<TBasicElement*>(MainObject.Model()->AllBodies.Get(0)));
  Bob->Wire = true;
  for (TIntAnimationWindow* W : {A, B}) {
    const int n = Centroid(W->Grab()).Count;
    EXPECT_GT(n, 0);
    EXPECT_LT(n, Solid / 2);
  }
  Bob->Wire = false;
  // A body the model does not show is drawn in no window.
  Bob->Shown = false;
  EXPECT_EQ(Centroid(B->Grab()).Count, 0);
  Bob->Shown = true;
  // New bodies of the list come visible.
  A->BodyVisible.clear();
  A->UpdateBodyVisible();
  EXPECT_EQ(A->BodyVisible, std::vector<int32_t>{1});
}

// VxSimul records 0.5 s at output step 0.05; the replay repaints the window
// at every frame, with the bob at the frame's angle, and the window is
// repainted by nothing else.
TEST_F(IntAnimationTest, ReplayRepaintsAtEveryFrameWithItsState) {
  const std::string Xva =
      RunBatchRecording(Folder, "tout = 0.5; step = 0.05; error = 1e-9; method = bdf;\n");
  const std::vector<std::vector<float>> Frames = RecordingFrames(Xva, 11);
  ASSERT_EQ(Frames.size(), 11u);
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  TIntAnimationWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  InstallAnimationObserver();
  InstallAnimationObserver();  // once only
  std::vector<double> Drawn;
  W->OnAfterDraw = [&](TIntAnimationWindow*) {
    const TVec3& r = SimSubsystems[1]->Bodies[1]->Position();
    Drawn.push_back(std::atan2(-r[0], -r[2]));
  };
  ASSERT_EQ(PlayXvaFile((Folder / "run.xva").string(), true), 0);
  ASSERT_EQ(Drawn.size(), Frames.size());
  for (size_t f = 0; f < Frames.size(); ++f) EXPECT_NEAR(Drawn[f], Frames[f][1], 1e-5) << f;
}

// A video's stream: its size, codec and the duration of its last packet.
struct TVideoStream {
  int Width = 0, Height = 0;
  AVCodecID Codec = AV_CODEC_ID_NONE;
  double FrameMs = 0;
};
// Decodes every frame of the video File to RGB at the stream's size and hands
// it to Frame in order; false when the file does not open as a video.
bool DecodeVideoFrames(const std::string& File, TVideoStream& Stream,
                       const std::function<void(const QImage&)>& Frame) {
  AVFormatContext* Fmt = nullptr;
  if (avformat_open_input(&Fmt, File.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(Fmt, nullptr) < 0 || Fmt->nb_streams < 1) {
    avformat_close_input(&Fmt);
    return false;
  }
  AVStream* St = Fmt->streams[0];
  Stream.Width = St->codecpar->width;
  Stream.Height = St->codecpar->height;
  Stream.Codec = St->codecpar->codec_id;
  const AVCodec* Dec = avcodec_find_decoder(Stream.Codec);
  AVCodecContext* Ctx = avcodec_alloc_context3(Dec);
  avcodec_parameters_to_context(Ctx, St->codecpar);
  avcodec_open2(Ctx, Dec, nullptr);
  AVPacket* P = av_packet_alloc();
  AVFrame* F = av_frame_alloc();
  QImage Rgb(Stream.Width, Stream.Height, QImage::Format_RGB888);
  while (av_read_frame(Fmt, P) >= 0) {
    Stream.FrameMs = 1000.0 * double(P->duration ? P->duration : 1) * av_q2d(St->time_base);
    if (avcodec_send_packet(Ctx, P) >= 0 && avcodec_receive_frame(Ctx, F) >= 0) {
      SwsContext* S =
          sws_getContext(F->width, F->height, AVPixelFormat(F->format), Stream.Width, Stream.Height,
                         AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      uint8_t* Dst[1] = {Rgb.bits()};
      const int Stride[1] = {int(Rgb.bytesPerLine())};
      sws_scale(S, F->data, F->linesize, 0, F->height, Dst, Stride);
      sws_freeContext(S);
      Frame(Rgb);
    }
    av_packet_unref(P);
  }
  av_frame_free(&F);
  av_packet_free(&P);
  avcodec_free_context(&Ctx);
  avformat_close_input(&Fmt);
  return true;
}

// The frames of a video decoded to RGB: their count, size, codec, frame
// duration and the centroid of the pixels away from the background.
struct TVideo : TVideoStream {
  std::vector<QPointF> Bob;
};
TVideo ReadVideo(const std::string& File) {
  TVideo V;
  DecodeVideoFrames(File, V, [&V](const QImage& Rgb) {
    double X = 0, Y = 0;
    int n = 0;
    for (int y = 0; y < Rgb.height(); ++y)
      for (int x = 0; x < Rgb.width(); ++x) {
        const QRgb c = Rgb.pixel(x, y);
        if (std::abs(qRed(c) - 0xF5) + std::abs(qGreen(c) - 0xEB) + std::abs(qBlue(c) - 0xEF) >
            60) {
          X += x;
          Y += y;
          ++n;
        }
      }
    V.Bob.push_back(n ? QPointF(X / n, Y / n) : QPointF(-1, -1));
  });
  return V;
}

// VxSimul records 1 s at output step 0.01; replayed, window 1 records it
// as an .avi at frame step 0.05 (a frame at 0.05, 0.10, ... 1.00), window 11
// as a .gif at frame step 0.1 with time factor 2. The video's frames show
// the bob where the hand projection of the recorded angle puts it.
TEST_F(IntAnimationTest, ReplayRecordedAsVideoAndGif) {
  const std::string Xva =
      RunBatchRecording(Folder, "tout = 1; step = 0.01; error = 1e-9; method = bdf;\n");
  const std::vector<std::vector<float>> Frames = RecordingFrames(Xva, 101);
  ASSERT_EQ(Frames.size(), 101u);
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  TIntAnimationWindow* A = NewWindow(640, 480);
  if (!A->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  TIntAnimationWindow* B = NewWindow(320, 240);
  A->WindowNumber = 1;
  B->WindowNumber = 11;
  EXPECT_NE(A->FrameName(12), B->FrameName(2));
  A->FileMask = "pend";
  A->FrameStep = 0.05;
  A->AnimationKind = 1;
  B->FileMask = "pend";
  B->FrameStep = 0.1;
  B->TimeFactor = 2;
  B->AnimationKind = 2;
  A->StartRecording();
  B->StartRecording();
  InstallAnimationObserver();
  ASSERT_EQ(PlayXvaFile((Folder / "run.xva").string(), true), 0);
  EXPECT_FALSE(A->Recording);
  EXPECT_TRUE(A->Frames.empty());
  const TVideo V = ReadVideo((Folder / "pend.avi").string());
  EXPECT_EQ(V.Width, 640);
  EXPECT_EQ(V.Height, 480);
  EXPECT_EQ(V.Codec, AV_CODEC_ID_MJPEG);
  EXPECT_NEAR(V.FrameMs, 50, 1e-6);
  ASSERT_EQ(V.Bob.size(), 20u);
  for (size_t k = 0; k < V.Bob.size(); ++k) {
    const double q = Frames[5 * (k + 1)][1];
    EXPECT_NEAR(V.Bob[k].x(), 320 - 100 * L * std::sin(q), 2) << k;
    EXPECT_NEAR(V.Bob[k].y(), 240 + 100 * L * std::cos(q), 2) << k;
  }
  int Err = 0;
  GifFileType* G = DGifOpenFileName((Folder / "pend.gif").c_str(), &Err);
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(DGifSlurp(G), GIF_OK);
  EXPECT_EQ(G->ImageCount, 10);
  EXPECT_EQ(G->SWidth, 320);
  EXPECT_EQ(G->SHeight, 240);
  GraphicsControlBlock Gcb;
  ASSERT_EQ(DGifSavedExtensionToGCB(G, 0, &Gcb), GIF_OK);
  EXPECT_EQ(Gcb.DelayTime, 20);
  DGifCloseFile(G, &Err);
  // The frames went with the export.
  for (size_t n = 0; n < 20; ++n) EXPECT_FALSE(fs::exists(A->FrameName(n))) << n;
  for (size_t n = 0; n < 10; ++n) EXPECT_FALSE(fs::exists(B->FrameName(n))) << n;
}

TEST_F(IntAnimationTest, FrameStepPicturesSetAndFailures) {
  TIntAnimationWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  // Frame step 0.1 at outputs every 0.02: a frame at every fifth output.
  W->AnimationKind = 0;
  W->FileMask = "M";
  W->FrameStep = 0.1;
  RunState.t = 0;
  W->StartRecording();
  std::vector<int> Written;
  for (int k = 1; k <= 25; ++k) {
    RunState.t = 0.02 * k;
    const size_t Before = W->Frames.size();
    W->SaveFrame();
    if (W->Frames.size() > Before) Written.push_back(k);
  }
  EXPECT_EQ(Written, (std::vector<int>{5, 10, 15, 20, 25}));
  W->FinishRecording();
  for (int n = 0; n < 5; ++n)
    EXPECT_TRUE(fs::exists(Folder / ("M" + std::to_string(n) + ".bmp"))) << n;
  EXPECT_FALSE(fs::exists(Folder / "M5.bmp"));
  EXPECT_TRUE(W->Frames.empty());
  EXPECT_FALSE(W->Recording);

  // A video whose frames cannot be written: text 861 once, recording off,
  // the frames written before removed; the answer No asks for a pause.
  W->AnimationKind = 2;
  W->FrameStep = 0.05;
  RunState.t = 0;
  W->StartRecording();
  RunState.t = 0.05;
  W->SaveFrame();
  ASSERT_EQ(W->Frames.size(), 1u);
  const std::string First = W->Frames[0];
  EXPECT_TRUE(fs::exists(First));
  W->TempFolder = (Folder / "no" / "such").string();
  SetSilentAnswer(mrNo);
  for (double t : {0.1, 0.15}) {
    RunState.t = t;
    W->SaveFrame();
  }
  // Text 861 of the table for the .gif animation.
  const std::string Text861 = LoadString(861);
  const size_t Ext = Text861.rfind(".%s");
  ASSERT_NE(Ext, std::string::npos);
  const size_t From = Text861.rfind(';', Ext);
  ASSERT_NE(From, std::string::npos);
  EXPECT_EQ(LogLines(FormatText(Text861.substr(From + 1, Ext + 3 - From - 1), {"gif"})), 1);
  EXPECT_FALSE(W->Recording);
  EXPECT_TRUE(RunState.Pause);
  EXPECT_FALSE(fs::exists(First));

  // A failing frame of a picture set: told once, the set goes on.
  W->AnimationKind = 0;
  W->FileMask = "no/such/N";
  RunState.t = 0;
  W->Frames.clear();
  W->StartRecording();
  for (double t : {0.05, 0.1}) {
    RunState.t = t;
    W->SaveFrame();
  }
  // The table's text 90862: the frame cannot be written, the set goes on.
  EXPECT_EQ(LogLines(LongestTextPiece(LoadString(90862))), 1);
  EXPECT_TRUE(W->Recording);
  SetSilentAnswer(mrNo);
}

// The recording dialog of the window's menu: loaded from the window, the
// time factor shown for .avi only, a frame step of 0 refused, and on OK the
// window records from the current model time; Cancel changes nothing.
TEST_F(IntAnimationTest, RecordingDialogSetsTheWindow) {
  TIntAnimationWindow* W = NewWindow();
  ASSERT_NE(W->itSaveAnimation, nullptr);
  ASSERT_NE(W->itAnimation, nullptr);
  EXPECT_EQ(W->itSaveAnimation->text(), QString::fromUtf8("Запись анимации..."));
  W->FileMask = "pend";
  RunState.t = 0.3;
  bool Refused = false;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TAnimCopyFrm*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->Edit1->text(), "pend");
    // With the shipped language table the dialog and the animation window
    // show no English caption (the formats' names stay Latin).
    for (const QWidget* Shown : {static_cast<const QWidget*>(D), static_cast<const QWidget*>(W)}) {
      const auto English = CaptionLanguage::EnglishCaptions(Shown, {"pend", "AVI", "MJPEG"});
      EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
    }
    EXPECT_FALSE(D->chbSaveAnimation->isChecked());
    EXPECT_FALSE(D->cbAnimType->isEnabled());
    EXPECT_FALSE(D->seTFactor->isHidden());
    D->chbSaveAnimation->click();
    EXPECT_TRUE(D->cbAnimType->isEnabled());
    D->cbAnimType->setCurrentIndex(2);
    EXPECT_TRUE(D->seTFactor->isHidden());
    D->RxSpinEdit1->setValue(0);
    D->btnOK->click();
    Refused = D->isVisible() && LogLines(LoadString(90864)) == 1;  // frame step above 0
    D->RxSpinEdit1->setValue(0.05);
    D->Edit1->setText("M");
    D->btnOK->click();
  });
  W->itAnimationClick();
  EXPECT_TRUE(Refused);
  EXPECT_TRUE(W->Recording);
  EXPECT_EQ(W->AnimationKind, 2);
  EXPECT_DOUBLE_EQ(W->FrameStep, 0.05);
  EXPECT_EQ(W->FileMask, "M");
  EXPECT_DOUBLE_EQ(W->LastFrameTime, 0.3);
  // Cancel: the window keeps its settings.
  RunState.t = 0.9;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TAnimCopyFrm*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    EXPECT_TRUE(D->chbSaveAnimation->isChecked());
    EXPECT_EQ(D->cbAnimType->currentIndex(), 2);
    D->chbSaveAnimation->click();
    D->btnCancel->click();
  });
  W->itAnimationClick();
  EXPECT_TRUE(W->Recording);
  EXPECT_DOUBLE_EQ(W->LastFrameTime, 0.3);
}

// The body the scene follows, chosen in the parameters dialog's picker:
// while the picker is open the dialog does not close; Base0 follows
// nothing (subsystem 1, body 0), the bob is body 1 of subsystem 1; closing
// the picker without a choice keeps the window's body.
TEST_F(IntAnimationTest, ParametersDialogPicksTheObservedBody) {
  TIntAnimationWindow* W = NewWindow();
  // The window repaints while the dialogs run: it needs its GL surface.
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  struct TCase {
    const char* Row;
    int32_t Body, Subsystem;
    const char* Text;
  };
  const std::string BobName = MainObject.Model()->FullName(
      static_cast<TBasicElement*>(MainObject.Model()->AllBodies.Get(0)), false);
  W->ObservedBody = -1;  // a negative body is taken as none
  for (const TCase& C :
       {TCase{"bob", 1, 1, "bob"}, TCase{"Base0", 0, 1, "Base0"}, TCase{nullptr, 0, 1, ""}}) {
    SCOPED_TRACE(C.Row ? C.Row : "none");
    bool StayedOpen = false;
    std::string Shown;
    QTimer::singleShot(0, [&] {
      auto* D = dynamic_cast<TIntAminWindParForm*>(QApplication::activeModalWidget());
      ASSERT_NE(D, nullptr);
      QTimer::singleShot(0, [&, D] {
        ASSERT_FALSE(D->Picker.isNull());
        EXPECT_EQ(D->ObservedBody, -2);
        D->close();
        D->reject();
        StayedOpen = D->isVisible();
        TBodyPickerForm* P = D->Picker;
        ASSERT_EQ(P->List->count(), 2);
        EXPECT_EQ(P->List->item(0)->text(), "Base0");
        EXPECT_EQ(P->List->item(1)->text().toStdString(), BobName);
        if (C.Row)
          P->SelectRow(std::string(C.Row) == "bob" ? 1 : 0);
        else
          P->reject();
      });
      D->seObservedBodyButtonClick();
      EXPECT_TRUE(D->CanClose);
      Shown = D->seObservedBody->text().toStdString();
      D->reject();
    });
    const int32_t Before = W->ObservedBody;
    W->SetAWndParams();
    EXPECT_TRUE(StayedOpen);
    if (C.Row) {
      EXPECT_EQ(Shown, std::string(C.Text) == "bob" ? BobName : C.Text);
      EXPECT_EQ(W->ObservedBody, C.Body);
      EXPECT_EQ(W->ObservedSubsystem, C.Subsystem);
    } else {
      EXPECT_EQ(W->ObservedBody, Before);
    }
  }
}

// The visibility and wire dialogs list the bodies with a picture, ticked
// where visible in this window or solid; OK writes the ticks back. Without
// a body with a picture neither opens.
TEST_F(IntAnimationTest, VisibilityAndWireDialogs) {
  TIntAnimationWindow* W = NewWindow();
  // The window repaints while the dialogs run: it needs its GL surface.
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  auto* Bob =
      static_cast<TBody*>(static_cast<TBasicElement*>(MainObject.Model()->AllBodies.Get(0)));
  for (int32_t Tag : {1, 0}) {
    SCOPED_TRACE(Tag);
    QTimer::singleShot(0, [&] {
      auto* D = dynamic_cast<TCheckListForm*>(QApplication::activeModalWidget());
      ASSERT_NE(D, nullptr);
      EXPECT_EQ(D->windowTitle().toStdString(), LoadString(404));
      ASSERT_EQ(D->List->count(), 1);
      EXPECT_EQ(D->List->item(0)->checkState(), Qt::Checked);
      D->List->item(0)->setCheckState(Qt::Unchecked);
      D->btnOK->click();
    });
    EXPECT_TRUE(W->itBodySetClick(Tag));
  }
  EXPECT_EQ(W->BodyVisible, std::vector<int32_t>{0});
  EXPECT_TRUE(Bob->Wire);
  Bob->Wire = false;
  // Cancel changes nothing.
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TCheckListForm*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->List->item(0)->checkState(), Qt::Unchecked);
    D->List->item(0)->setCheckState(Qt::Checked);
    D->btnCancel->click();
  });
  EXPECT_TRUE(W->itBodySetClick(1));
  EXPECT_EQ(W->BodyVisible, std::vector<int32_t>{0});
  const int32_t Index = Bob->GraphicIndex;
  Bob->GraphicIndex = -1;
  EXPECT_FALSE(W->itBodySetClick(1));
  EXPECT_FALSE(W->itBodySetClick(0));
  Bob->GraphicIndex = Index;
}

// The console tool replays VxSimul's recording of 0.5 s into its window and
// writes a .gif, and an .avi through the video writer module it loads, of
// a frame every 0.05 s; a file that is no recording of the model ends it
// with a reason and no video.
TEST_F(IntAnimationTest, VxexportWritesTheReplayAsAVideo) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (run under xvfb-run)";
  ASSERT_FALSE(
      RunBatchRecording(Folder, "tout = 0.5; step = 0.01; error = 1e-9; method = bdf;\n").empty());
  const std::string Exe = (fs::path(VX_BUILD_ROOT) / "bin" / "vxexport").string();
  const fs::path Gif = Temp.Path / "swing.gif";
  // Under the sanitizers the program's GL stack on the X server keeps a few
  // allocations in libraries without symbols until exit, which no
  // suppression can name: its leak check is left to the in-process tests of
  // the same windows, and the video is judged by reading it back.
  const char* Asan = std::getenv("ASAN_OPTIONS");
  const std::string OldAsan = Asan ? Asan : "";
  setenv("ASAN_OPTIONS", (OldAsan + (OldAsan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  struct TRestore {
    std::string Old;
    bool Had;
    ~TRestore() {
      if (Had)
        setenv("ASAN_OPTIONS", Old.c_str(), 1);
      else
        unsetenv("ASAN_OPTIONS");
    }
  } Restore{OldAsan, Asan != nullptr};
  TProcessResult R = RunAndCapture(
      Exe, {Folder.string(), "/A" + (Folder / "run.xva").string(), "/V" + Gif.string()}, {},
      120000);
  ASSERT_TRUE(R.Ok()) << R.Output;
  EXPECT_NE(R.Output.find("10 frames of 640 x 480"), std::string::npos) << R.Output;
  int32_t Frames = 0, Width = 0, Height = 0;
  ASSERT_TRUE(ReadAnimationInfo(Gif.string(), Frames, Width, Height));
  EXPECT_EQ(Frames, 10);
  EXPECT_EQ(Width, 640);
  EXPECT_EQ(Height, 480);
  const fs::path Video = Temp.Path / "swing.avi";
  R = RunAndCapture(Exe,
                    {Folder.string(), "/A" + (Folder / "run.xva").string(), "/V" + Video.string()},
                    {}, 120000);
  ASSERT_TRUE(R.Ok()) << R.Output;
  EXPECT_NE(R.Output.find("10 frames of 640 x 480"), std::string::npos) << R.Output;
  Frames = Width = Height = 0;
  ASSERT_TRUE(ReadAnimationInfo(Video.string(), Frames, Width, Height));
  EXPECT_EQ(Frames, 10);
  EXPECT_EQ(Width, 640);
  EXPECT_EQ(Height, 480);
  const fs::path Avi = Temp.Path / "bad.avi";
  R = RunAndCapture(Exe,
                    {Folder.string(), "/A" + (Folder / "input.dat").string(), "/V" + Avi.string()},
                    {}, 120000);
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Output.find("does not replay (code 40)"), std::string::npos) << R.Output;
  EXPECT_FALSE(fs::exists(Avi));
}

// vxexport's file names and displays: a bare name of /A and /V is the
// model folder's, a name with a folder part the current folder's (as
// VxSimul's switches take theirs); the video is refused with its reason and
// exit code 1, never a crash, where OpenGL cannot draw: the offscreen
// platform, or no display at all.
TEST_F(IntAnimationTest, VxexportNamesItsFilesAsVxSimulAndRefusesWithoutOpenGL) {
  const char* Display = std::getenv("DISPLAY");
  if (Display == nullptr) GTEST_SKIP() << "no X server (run under xvfb-run)";
  const std::string SavedDisplay = Display;
  ASSERT_FALSE(
      RunBatchRecording(Folder, "tout = 0.5; step = 0.01; error = 1e-9; method = bdf;\n").empty());
  const std::string Exe = (fs::path(VX_BUILD_ROOT) / "bin" / "vxexport").string();
  const fs::path Cwd = Temp.Path / "cwd";
  fs::create_directories(Cwd / "sub");
  fs::copy_file(Folder / "run.xva", Cwd / "sub" / "run.xva");
  const char* Asan = std::getenv("ASAN_OPTIONS");
  const std::string OldAsan = Asan ? Asan : "";
  setenv("ASAN_OPTIONS", (OldAsan + (OldAsan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  const std::string OldPlatform = Platform ? Platform : "";
  struct TCase {
    const char* Name;
    const char* Platform;  // null: none named
    bool Display;
    std::vector<std::string> Switches;
    fs::path Written;  // empty: refused with Reason
    const char* Reason;
  };
  const std::vector<TCase> Cases = {
      {"bare names", nullptr, true, {"/Arun.xva", "/Vbare.gif"}, Folder / "bare.gif", ""},
      {"folder parts",
       nullptr,
       true,
       {"/Asub/run.xva", "/Vsub/part.gif"},
       Cwd / "sub" / "part.gif",
       ""},
      {"offscreen", "offscreen", true, {"/Arun.xva", "/Voff.gif"}, {}, "no OpenGL"},
      {"offscreen without display",
       "offscreen",
       false,
       {"/Arun.xva", "/Voff.gif"},
       {},
       "no OpenGL"},
      {"no display", nullptr, false, {"/Arun.xva", "/Voff.gif"}, {}, "no display"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Platform)
      setenv("QT_QPA_PLATFORM", C.Platform, 1);
    else
      unsetenv("QT_QPA_PLATFORM");
    if (!C.Display) unsetenv("DISPLAY");
    std::vector<std::string> Args{Folder.string()};
    Args.insert(Args.end(), C.Switches.begin(), C.Switches.end());
    const TProcessResult R = RunAndCapture(Exe, Args, Cwd, 120000);
    setenv("DISPLAY", SavedDisplay.c_str(), 1);
    EXPECT_FALSE(R.Crashed) << R.Signal << " " << R.Output;
    if (!C.Written.empty()) {
      EXPECT_TRUE(R.Ok()) << R.Output;
      EXPECT_NE(R.Output.find("10 frames of 640 x 480"), std::string::npos) << R.Output;
      EXPECT_TRUE(fs::exists(C.Written));
    } else {
      EXPECT_EQ(R.ExitCode, 1) << R.Output;
      EXPECT_NE(R.Output.find(C.Reason), std::string::npos) << R.Output;
      EXPECT_FALSE(fs::exists(Folder / "off.gif"));
    }
  }
  if (Platform)
    setenv("QT_QPA_PLATFORM", OldPlatform.c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  if (Asan)
    setenv("ASAN_OPTIONS", OldAsan.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
}

// The console tool draws the recorded variables of a batch run's result
// list as a chart picture; a missing list ends it with a reason and no
// picture.
TEST_F(IntAnimationTest, VxexportDrawsAResultListAsAChart) {
  const fs::path Run = Temp.Path / "listrun";
  fs::create_directories(Run);
  for (const char* Name : {"input.dat", "VxTask.so"}) fs::copy_file(Folder / Name, Run / Name);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples/pendulum/pend.var", Run / "pend.var");
  std::ofstream(Run / "last.icf")
      << "icf\nwith integr;\ntout = 2; step = 0.01; error = 1e-9; method = bdf;\nwith end;\n";
  const std::string Bin = (fs::path(VX_BUILD_ROOT) / "bin").string();
  TProcessResult R =
      RunAndCapture(Bin + "/vxsimul", {Run.string(), "/B", "/Vpend.var", "/Xpend"}, {}, 120000);
  ASSERT_TRUE(R.Ok()) << R.Output;
  const fs::path Png = Temp.Path / "pend.png";
  R = RunAndCapture(Bin + "/vxexport", {Run.string(), "/Gpend.tgr", "/P" + Png.string()}, {},
                    120000);
  ASSERT_TRUE(R.Ok()) << R.Output;
  EXPECT_NE(R.Output.find("4 curves, 800 x 600"), std::string::npos) << R.Output;
  const QImage Image(QString::fromStdString(Png.string()));
  ASSERT_FALSE(Image.isNull());
  EXPECT_EQ(Image.size(), QSize(800, 600));
  // The first curve (the angle) is drawn in red.
  int32_t Red = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) Red += Image.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(Red, 300);
  const fs::path None = Temp.Path / "none.png";
  R = RunAndCapture(Bin + "/vxexport", {Run.string(), "/Gnone.tgr", "/P" + None.string()}, {},
                    120000);
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Output.find("cannot be read"), std::string::npos) << R.Output;
  EXPECT_FALSE(fs::exists(None));

  // Damaged copies of the results: none is drawn; each is refused with exit
  // 1 naming the damaged file (and its line where it is a text).
  const std::string Sgr = ReadAll(Run / "pend.sgr"), Tgr = ReadAll(Run / "pend.tgr");
  ASSERT_EQ(Sgr.size() % 20, 0u);
  std::string Utf16("\xff\xfe", 2);
  for (char C : Tgr) Utf16 += std::string{C, '\0'};
  std::string UnknownKey = Tgr;
  const size_t Wobble = UnknownKey.find("  unit=");
  UnknownKey.insert(Wobble, "  wobble=1;\r\n");
  const std::string WobbleLine =
      std::to_string(1 + std::count(UnknownKey.begin(), UnknownKey.begin() + long(Wobble), '\n'));
  const size_t SecondVariable = Tgr.find("with grvar;", Tgr.find("with grvar;") + 1);
  struct TDamage {
    const char* What;
    const char* File;  // the damaged one
    std::string Bytes;
    std::string Said;  // besides the file's name
  };
  const std::vector<TDamage> Damages = {
      {"columns cut by two bytes", "pend.sgr", Sgr.substr(0, Sgr.size() - 2), ""},
      {"columns cut in half", "pend.sgr", Sgr.substr(0, Sgr.size() / 2), ""},
      {"columns 10 MB longer", "pend.sgr", Sgr + std::string(10 << 20, '\0'), ""},
      {"list cut before its end", "pend.tgr", Tgr.substr(0, SecondVariable), ""},
      {"list in UTF-16", "pend.tgr", Utf16, ""},
      {"an unknown key of a page", "pend.tgr", UnknownKey,
       FormatText(LoadString(92023), {(Run / "pend.tgr").string(), WobbleLine, ""})},
  };
  for (const TDamage& D : Damages) {
    SCOPED_TRACE(D.What);
    const fs::path Copy = Temp.Path / "damaged";
    fs::remove_all(Copy);
    fs::copy(Run, Copy);
    std::ofstream(Copy / D.File, std::ios::binary | std::ios::trunc) << D.Bytes;
    const fs::path Out = Temp.Path / "damaged.png";
    R = RunAndCapture(Bin + "/vxexport", {Copy.string(), "/Gpend.tgr", "/P" + Out.string()}, {},
                      120000);
    EXPECT_EQ(R.ExitCode, 1) << R.Output;
    EXPECT_NE(R.Output.find((Copy / D.File).string()), std::string::npos) << R.Output;
    std::string Said = D.Said;
    if (const size_t At = Said.find(Run.string()); At != std::string::npos)
      Said.replace(At, Run.string().size(), Copy.string());
    EXPECT_NE(R.Output.find(Said), std::string::npos) << Said << "\n" << R.Output;
    EXPECT_FALSE(fs::exists(Out));
  }
}

// The demo script on the build that is there: it keeps the model folder
// with its recording, the graph picture and the video, names them in its
// last lines, and the video shows the example's red bob on its rod across
// the swing plane, where the recorded angle puts it (the view and the
// settings of the example's last.icf: 256 pixels per metre, the middle of
// the picture 0.4 below the hinge, x to the right).
TEST(DemoScript, KeepsItsFilesAndShowsTheSwingAcross) {
  TTempFolder Out;
  struct TEnv {
    const char* Name;
    std::string Value;
  };
  const std::vector<TEnv> Env = {
      {"DEMO_NO_BUILD", "1"}, {"BUILD_DIR", VX_BUILD_ROOT}, {"DEMO_OUTPUT", Out.Path.string()}};
  for (const TEnv& E : Env) setenv(E.Name, E.Value.c_str(), 1);
  const char* Asan = std::getenv("ASAN_OPTIONS");
  const std::string OldAsan = Asan ? Asan : "";
  setenv("ASAN_OPTIONS", (OldAsan + (OldAsan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  const TProcessResult R = RunAndCapture(
      "bash", {(fs::path(VX_SOURCE_ROOT) / "scripts" / "demo.sh").string()}, {}, 600000);
  for (const TEnv& E : Env) unsetenv(E.Name);
  if (Asan)
    setenv("ASAN_OPTIONS", OldAsan.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(R.Ok()) << R.Output;

  // The last lines: the heading, then one line per kept file.
  std::vector<std::string> Lines;
  for (size_t P = 0, E; P < R.Output.size(); P = E + 1) {
    E = R.Output.find('\n', P);
    if (E == std::string::npos) E = R.Output.size();
    if (E > P) Lines.push_back(R.Output.substr(P, E - P));
  }
  ASSERT_GE(Lines.size(), 6u);
  const fs::path Model = Out.Path / "pendulum";
  EXPECT_EQ(Lines[Lines.size() - 6], "== The demo's files, kept in " + Out.Path.string());
  const std::vector<fs::path> Kept = {Model,
                                      Model / "pend.xva",
                                      Model / "pend.tgr",
                                      Model / "pend.sgr",
                                      Out.Path / "pend.png",
                                      Out.Path / "pend.avi"};
  std::string Tail;
  for (size_t k = Lines.size() - 5; k < Lines.size(); ++k) Tail += Lines[k] + "\n";
  for (const fs::path& F : Kept) {
    EXPECT_TRUE(fs::exists(F)) << F;
    EXPECT_NE(Tail.find(F.string()), std::string::npos) << F << "\n" << Tail;
  }
  EXPECT_TRUE(fs::exists(Model / "VxTask.so"));
  EXPECT_EQ(QImage(QString::fromStdString((Out.Path / "pend.png").string())).size(),
            QSize(800, 600));

  const std::vector<std::vector<float>> Frames = RecordingFrames(ReadAll(Model / "pend.xva"), 501);
  ASSERT_EQ(Frames.size(), 501u);
  size_t k = 0;
  double MinX = 1e9, MaxX = -1e9;
  TVideoStream Stream;
  ASSERT_TRUE(DecodeVideoFrames((Out.Path / "pend.avi").string(), Stream, [&](const QImage& Rgb) {
    SCOPED_TRACE(k);
    // The bob: the red pixels.
    double X = 0, Y = 0;
    int n = 0;
    for (int y = 0; y < Rgb.height(); ++y)
      for (int x = 0; x < Rgb.width(); ++x) {
        const QRgb c = Rgb.pixel(x, y);
        if (qRed(c) - std::max(qGreen(c), qBlue(c)) > 60) {
          X += x;
          Y += y;
          ++n;
        }
      }
    const size_t At = 5 * (k++ + 1);
    ASSERT_LT(At, Frames.size());
    const double q = Frames[At][1];
    // A disc of radius 0.1 m, 25.6 pixels; its shaded rim is less red.
    EXPECT_GT(n, 0.6 * 3.14159 * 25.6 * 25.6);
    EXPECT_LT(n, 1.1 * 3.14159 * 25.6 * 25.6);
    if (n > 0) {
      EXPECT_NEAR(X / n, 320 - 256 * std::sin(q), 3);
      EXPECT_NEAR(Y / n, 240 + 256 * (std::cos(q) - 0.4), 3);
      MinX = std::min(MinX, X / n);
      MaxX = std::max(MaxX, X / n);
    }
  }));
  EXPECT_EQ(Stream.Width, 640);
  EXPECT_EQ(Stream.Height, 480);
  EXPECT_EQ(k, 100u);
  // Half a radian to either side: the bob crosses 0.96 m, 245 pixels.
  EXPECT_GT(MaxX - MinX, 225);
}

// The block of the spring example on its slide, the spring pictured by a
// bar of unit length stretched from its end on the ground (1 behind the
// origin) to the block's origin; the block has no picture.
class LinkDrawingTest : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    TestApplication();
    SetSilentMessageBoxes(true);
    std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples/spring_mass/input.dat");
    // The spring's picture first among the example's pictures; the block's
    // own picture is left out.
    const std::string Images = "with images;";
    Text.replace(Text.find(Images) + Images.size(), 0,
                 "\n  OBJECT;\n    name=\"spring\";\n   BAR;\n"
                 "    material=255,16777215,0,0,10,1;\n    box=0.04,0.04,1;\n");
    const std::string BlockPicture = "igrobj=1; ";
    Text.erase(Text.find(BlockPicture), BlockPicture.size());
    Text.replace(Text.find("ro1x=-1;"), 0, "igrobj=1; ");
    const fs::path F = Temp.Path / "spring";
    ASSERT_TRUE(GenerateModelLibrary(F, Text));
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    InstallSimulatedBodyPoints();
  }
  void TearDown() override {
    BodyPointService = nullptr;
    SkipIncompleteExternalLinks = false;
    MainObject.CloseModel();
    RunBindingTest::TearDown();
  }
};

TEST_F(LinkDrawingTest, SpringStretchedBetweenItsPoints) {
  TIntAnimationWindow W;
  W.LoadModelScene(MainObject.Model());
  W.GridPlane = 0;
  W.ShowAxes = false;
  W.PaintBox->setFixedSize(400, 400);
  W.show();
  W.Grab();
  if (!W.PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  W.View->SetProjection(prOrthographic);
  W.CameraView(4);
  for (double x : {0.05, 0.6, -0.4}) {
    SCOPED_TRACE(x);
    SimSubsystems[1]->Coords[0] = SimSubsystems[1]->PredictorCoords[0] = x;
    RefreshAnimation();
    const QImage I = W.Grab();
    int Left = 1000, Right = -1;
    for (int c = 0; c < 400; ++c)
      if ((I.pixel(c, 200) | 0xFF000000u) != Back) {
        Left = std::min(Left, c);
        Right = std::max(Right, c);
      }
    // From x = -1 to the block's origin, 100 pixels per metre.
    EXPECT_NEAR(Left, 100, 2);
    EXPECT_NEAR(Right, 200 + 100 * x, 2);
    // 4 pixels thick around z = 0.
    EXPECT_EQ((I.pixel(150, 195) | 0xFF000000u), Back);
  }
}

// A bob on a free joint, held by a cut hinge l = 1 below the ground origin
// (the pendulum's hinge about y), and an included subsystem "post" whose own
// scene object, a ball of radius 0.1, stands at (0.6, 0, 0.3).
const char* const HingedBobWithPost =
    "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=true; size=1; scene=0;\n"
    "with const;\n  cnst=(l, 1, \"hinge to bob\");\n  with egravity; gravityz=-1.0;\n"
    "with images;\n  OBJECT;\n    name=\"ball\";\n   ELLIPSOID;\n    VisibleSide=vsFront;\n"
    "    material=14540253,16777215,0,0,10,1;\n    width=1;\n    abc=0.1,0.1,0.1;\n"
    "    nm=20; nl=15;\nend;\n"
    "$ Subsystems\n"
    "  with subs1; name=\"post\"; type=mbsincluded;\n"
    "    scenevisible=true; ro1x=0.6; ro1z=0.3;\n    ident=post;\n"
    "  with main;\n    type=mbs; eqtype = nonlinear; autogravity=true; size=1; scene=1;\n"
    "  with images;\n    OBJECT;\n      name=\"knob\";\n     ELLIPSOID;\n      "
    "VisibleSide=vsFront;\n"
    "      material=14540253,16777215,0,0,10,1;\n      width=1;\n      abc=0.1,0.1,0.1;\n"
    "      nm=20; nl=15;\n  end;\n"
    "    with egravity; gravityz=-1.0;\n"
    "  $ Bodies\n  with body1; name=\"weight\";\n    m=1; ixx=0.1; iyy=0.1; izz=0.1;\n"
    "  $ Joints\n  with joint1; name=\"lift\"; type=transl; bd1=\"Base0\"; bd2=\"weight\";\n"
    "    with jnt1dof;\n    e1z= 1.; e2z= 1.;\n"
    "  with end;\n"
    "$ Bodies\nwith body1; name=\"bob\"; igrobj=1;\n  m=2; ixx=0.008; iyy=0.008; izz=0.008;\n"
    "$ Joints\n"
    "with joint1; name=\"free\"; type=6dof; bd1=\"Base0\"; bd2=\"bob\";\n  with jnt6dof;\n"
    "  z0=-1;\n"
    "with joint2; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\"; cut=true;\n"
    "  with jnt1dof;\n  ro2z=l;\n  e1y= 1.; e2y= 1.;\n"
    "with end;\n";

// The scene of that model, seen across the hinge (x to the right, z up),
// orthographic, 100 pixels per metre, the ground origin in the middle.
class SceneExtrasTest : public RunBindingTest {
 protected:
  static void SetUpTestSuite() { Models = std::make_unique<TTempFolder>(); }
  static void TearDownTestSuite() { Models.reset(); }
  void SetUp() override {
    RunBindingTest::SetUp();
    TestApplication();
    SetSilentMessageBoxes(true);
    const fs::path F = Models->Path / "post";
    if (!fs::exists(F / "VxTask.so")) {
      ASSERT_TRUE(GenerateModelLibrary(F, HingedBobWithPost));
    }
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    InstallJointPlacing();
    W = std::make_unique<TIntAnimationWindow>();
    W->LoadModelScene(MainObject.Model());
    W->GridPlane = 0;
    W->ShowAxes = false;
    W->PaintBox->setFixedSize(400, 400);
    W->show();
    W->Grab();
    W->View->SetProjection(prOrthographic);
    W->View->OrthoHalfWidth = 2;
    W->View->ApplyProjection();
    W->CameraView(4);
  }
  void TearDown() override {
    W.reset();
    JointPlacingHook = nullptr;
    MainObject.CloseModel();
    RunBindingTest::TearDown();
  }
  // The first coordinate of the joint named Name in subsystem 1.
  static int32_t FirstCoord(const std::string& Name) {
    for (auto& J : SimSubsystems[1]->Joints)
      if (J && J->ModelJoint && J->ModelJoint->GetName() == Name) return J->FirstCoord;
    return -1;
  }
  static void SetCoord(int32_t k, double x) {
    SimSubsystems[1]->Coords[size_t(k)] = SimSubsystems[1]->PredictorCoords[size_t(k)] = x;
  }
  // Pixels away from the background in the square of half side h at (x, y).
  int Ink(const QImage& I, int x, int y, int h) const {
    int n = 0;
    for (int r = y - h; r <= y + h; ++r)
      for (int c = x - h; c <= x + h; ++c) n += (I.pixel(c, r) | 0xFF000000u) != Back;
    return n;
  }
  static inline std::unique_ptr<TTempFolder> Models;
  std::unique_ptr<TIntAnimationWindow> W;
};

// In joint draw mode the cut hinge shows the bob where it would hold it, at
// angle a: a wire ball with its axes at (-l sin a, -l cos a), while the bob
// itself, placed by its free joint, stays solid at height 0.5; mode 0
// draws only the bob.
TEST_F(SceneExtrasTest, JointDrawModeShowsThePoseTheCutJointGives) {
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  const int32_t Free = FirstCoord("free"), Hinge = FirstCoord("hinge");
  ASSERT_GE(Free, 0);
  ASSERT_GE(Hinge, 0);
  const double a = 0.6;
  SetCoord(Free, 0.5);  // the bob's height
  SetCoord(Hinge, a);
  RefreshAnimation();
  const int Hx = int(std::lround(200 - 100 * std::sin(a))),
            Hy = int(std::lround(200 + 100 * std::cos(a)));
  QImage I = W->Grab();
  EXPECT_GT(Ink(I, 200, 150, 6), 160);  // the solid bob
  EXPECT_EQ(Ink(I, Hx, Hy, 12), 0);
  SetJointDrawMode(1);
  EXPECT_EQ(W->JointDrawMode, 1);
  I = W->Grab();
  EXPECT_GT(Ink(I, 200, 150, 6), 160);
  EXPECT_GT(Ink(I, Hx, Hy, 12), 20);
  // The axes of the pose, 1.5 radii long: red along its x, which the hinge
  // turns by a (down the picture's right).
  int Red = 0;
  for (int d = 11; d <= 14; ++d) {
    const QRgb c =
        I.pixel(int(std::lround(Hx + d * std::cos(a))), int(std::lround(Hy + d * std::sin(a))));
    Red += qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100;
  }
  EXPECT_GE(Red, 2);
  // The pose follows the hinge's angle.
  SetCoord(Hinge, -a);
  RefreshAnimation();
  I = W->Grab();
  EXPECT_GT(Ink(I, 400 - Hx, Hy, 12), 20);
  EXPECT_EQ(Ink(I, Hx, Hy, 12), 0);
  SetJointDrawMode(0);
  EXPECT_EQ(Ink(W->Grab(), 400 - Hx, Hy, 12), 0);
}

// The included subsystem's own scene object stands at the subsystem's place
// while the subsystem shows it.
TEST_F(SceneExtrasTest, IncludedSubsystemShowsItsSceneObject) {
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  RefreshAnimation();
  TMBSSubsystem* Post = nullptr;
  for (auto& [Sub, Kind] : MainObject.Model()->SubsystemObjects())
    if (auto* M = dynamic_cast<TMBSSubsystem*>(Sub)) Post = M;
  ASSERT_NE(Post, nullptr);
  ASSERT_TRUE(Post->SceneVisible);
  EXPECT_GT(Ink(W->Grab(), 260, 170, 6), 160);
  EXPECT_EQ(Ink(W->Grab(), 260, 170, 14) - Ink(W->Grab(), 260, 170, 10), 0);  // radius 10
  Post->SceneVisible = false;
  EXPECT_EQ(Ink(W->Grab(), 260, 170, 12), 0);
  Post->SceneVisible = true;
}

// A railway model shows its track, rails and sleepers along x at the
// track's frame, across the whole picture, while the track is shown.
TEST_F(SceneExtrasTest, RailwayTrackIsDrawnWhenShown) {
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  RefreshAnimation();
  struct TRestoreTrack {
    std::unique_ptr<TRWTrack> Old = std::move(RailTrack);
    ~TRestoreTrack() {
      FreeTrackGraphics();
      RailTrack = std::move(Old);
      IsRailwayModel = false;
    }
  } Restore;
  RailTrack = std::make_unique<TRWTrack>();
  BuildTrackGraphics(*RailTrack, false, -20, 40, 4, 0.75, 0.45,
                     (fs::path(VX_BUILD_ROOT) / "bin" / "graph").string());
  ASSERT_NE(TrackRailGraphic(), nullptr);
  // A column far from the bob and the post.
  auto Column = [](const QImage& I, int x) {
    int n = 0;
    for (int y = 0; y < I.height(); ++y) n += (I.pixel(x, y) | 0xFF000000u) != Back;
    return n;
  };
  IsRailwayModel = true;
  EXPECT_EQ(Column(W->Grab(), 20), 0);  // not shown
  RailTrack->RailVisible = true;
  const QImage I = W->Grab();
  for (int x : {20, 380}) EXPECT_GT(Column(I, x), 3) << x;
  IsRailwayModel = false;  // another kind of model draws no track
  EXPECT_EQ(Column(W->Grab(), 20), 0);
}

}  // namespace
