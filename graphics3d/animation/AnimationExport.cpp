#include "graphics3d/animation/AnimationExport.h"

#include <unistd.h>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

extern "C" {
#include <gif_lib.h>
}

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/animation/VideoModule.h"
#include "platform/DynLib.h"
#include "platform/Paths.h"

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

// "The video writer %s cannot be loaded: %s".
constexpr int32_t TextVideoModuleNotLoaded = 90868;

// The routines of a loaded video writer module.
struct TAnimVideoModule {
  TDynLib Lib;
  TVxWriteMjpegAvi Write = nullptr;
  TVxReadVideoInfo Info = nullptr;
};

// The video writer module of the installation (bin/ of InstallRoot), loaded
// on the first video so that FFmpeg's libraries come only with it; nullptr,
// with Error naming the file and the loader's reason, when it cannot be
// loaded. A loaded module stays for the rest of the process: FFmpeg keeps
// state of its own that an unload would cut off. A failed load is tried
// again next time (the module may have been installed since).
const TAnimVideoModule* LoadAnimVideoModule(std::string& Error) {
  static std::mutex Lock;
  // Never freed (see above), one per installation folder asked for.
  static auto* Loaded = new std::map<fs::path, std::unique_ptr<TAnimVideoModule>>();
  const fs::path File = fs::path(InstallRoot) / "bin" / VX_VIDEO_MODULE_FILE;
  const std::lock_guard<std::mutex> Guard(Lock);
  if (auto It = Loaded->find(File); It != Loaded->end()) return It->second.get();
  auto Module = std::make_unique<TAnimVideoModule>();
  std::string Reason;
  if (!Module->Lib.Load(File)) {
    Reason = Module->Lib.LastError();
  } else {
    const auto Version = Module->Lib.ProcAs<TVxVideoModuleVersion>("VxVideoModuleVersion");
    Module->Write = Module->Lib.ProcAs<TVxWriteMjpegAvi>("VxWriteMjpegAvi");
    Module->Info = Module->Lib.ProcAs<TVxReadVideoInfo>("VxReadVideoInfo");
    if (Version == nullptr || Module->Write == nullptr || Module->Info == nullptr)
      Reason = Module->Lib.LastError();
    else if (Version() != VX_VIDEO_MODULE_VERSION)
      Reason = "version " + std::to_string(Version()) + ", " +
               std::to_string(VX_VIDEO_MODULE_VERSION) + " expected";
  }
  if (!Reason.empty()) {
    std::string Text = LoadString(TextVideoModuleNotLoaded);
    // Without a language table the reason still names the file.
    if (Text.empty()) Text = "%s: %s";
    Error = FormatText(Text, {File.string(), Reason});
    return nullptr;
  }
  return Loaded->emplace(File, std::move(Module)).first->second.get();
}

// The module's progress call on to the caller's TExportProgress.
void AnimVideoProgress(void* Context, int32_t Percent) {
  try {
    (*static_cast<const TExportProgress*>(Context))(Percent);
  } catch (...) {
    // Nothing may cross back into the module; the writer goes on.
  }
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
  const TAnimVideoModule* Module = LoadAnimVideoModule(Error);
  if (Module == nullptr) return false;
  std::vector<const uint8_t*> Rows;
  for (const QImage& I : Images) Rows.push_back(I.constBits());
  // All frames were scaled to the first one's size: one row length.
  const int32_t Stride = int32_t(Images.front().bytesPerLine());
  char Reason[1024] = {};
  if (Module->Write(File.c_str(), Rows.data(), int32_t(Rows.size()), W, H, Stride, FrameMs,
                    Progress ? &AnimVideoProgress : nullptr,
                    const_cast<TExportProgress*>(&Progress), Reason, int32_t(sizeof Reason)) != 1) {
    Error = Reason;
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
  // A temporary name of its own beside the file: two exports of one name
  // never write into one file.
  fs::path TempPath;
  const int Fd = CreateTemporaryFile(File, TempPath);
  if (Fd < 0) {
    Error = File + ": " + std::strerror(errno);
    return false;
  }
  ::close(Fd);
  const std::string Temp = TempPath.string();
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
  std::string Error;
  const TAnimVideoModule* Module = LoadAnimVideoModule(Error);
  return Module != nullptr && Module->Info(File.c_str(), &Frames, &Width, &Height) == 1;
}
