// vxexport <model> /A<recording.xva> /V<file.avi|file.gif>: opens the model,
// replays the recording into a 640 x 480 trajectory window looking along y
// (orthographic) that records a frame every 0.05 s of model time, and writes
// the video (.gif for a name ending so, else MJPEG .avi). Prints the frame
// count and size read back from the file. Exit 1 with the reason on failure.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "apps/common/AppStart.h"
#include "elementbase/MessageLog.h"
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& Reason) {
  std::fprintf(stderr, "vxexport: %s\n", Reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string Model, Xva, Video;
  for (int i = 1; i < argc; ++i) {
    const std::string A = argv[i];
    if (A.size() > 2 && (A[0] == '/' || A[0] == '-') && (A[1] == 'A' || A[1] == 'a'))
      Xva = A.substr(2);
    else if (A.size() > 2 && (A[0] == '/' || A[0] == '-') && (A[1] == 'V' || A[1] == 'v'))
      Video = A.substr(2);
    else if (Model.empty() && !A.empty() && A[0] != '-')
      Model = A;
    else
      return Fail("unknown argument " + A);
  }
  if (Model.empty() || Xva.empty() || Video.empty())
    return Fail("usage: vxexport <model> /A<recording.xva> /V<file.avi|file.gif>");
  const fs::path VideoPath = fs::absolute(Video);
  const fs::path XvaPath = fs::absolute(Xva);
  TProgramStart Start = StartProgram(argc, argv, "vxexport", 2);
  if (!Start.App) return Start.ExitCode;
  BatchMode = 1;
  SetSilentMessageBoxes(true);
  InstallSimulationServices();
  InstallModelEvaluation();
  if (!MainObject.OpenModelFolder(fs::absolute(Model)))
    return Fail("the model " + Model + " does not open");

  int Code = 0;
  {
    TIntTrajectoryWindow W;
    W.LoadModelScene(MainObject.Model());
    W.AutoForceScale();
    W.PaintBox->setFixedSize(640, 480);
    W.show();
    W.Grab();
    if (!W.PaintBox->context()) return Fail("no OpenGL context (run under an X server)");
    W.View->SetProjection(prOrthographic);
    W.View->OrthoHalfWidth = 3.2;
    W.View->ApplyProjection();
    W.CameraView(4);
    const bool Gif = VideoPath.extension() == ".gif";
    W.AnimationKind = Gif ? 2 : 1;
    W.FileMask = VideoPath.stem().string() + ".vxexport";
    W.FrameStep = 0.05;
    W.StartRecording();
    InstallAnimationObserver();
    Code = PlayXvaFile(XvaPath.string(), true);
    const fs::path Written =
        fs::path(CurrentModelFolder()) / (W.FileMask + (Gif ? ".gif" : ".avi"));
    if (Code != 0) {
      MainObject.CloseModel();
      return Fail("the recording " + Xva + " does not replay (code " + std::to_string(Code) + ")");
    }
    if (!fs::exists(Written)) {
      MainObject.CloseModel();
      return Fail("no video was written");
    }
    std::error_code Ec;
    fs::rename(Written, VideoPath, Ec);
    if (Ec) {
      fs::copy_file(Written, VideoPath, fs::copy_options::overwrite_existing, Ec);
      fs::remove(Written);
    }
    if (Ec) {
      MainObject.CloseModel();
      return Fail(VideoPath.string() + ": " + Ec.message());
    }
  }
  MainObject.CloseModel();
  int32_t Frames = 0, Width = 0, Height = 0;
  if (!ReadAnimationInfo(VideoPath.string(), Frames, Width, Height) || Frames == 0)
    return Fail(VideoPath.string() + " cannot be read back");
  std::printf("%s: %d frames of %d x %d\n", VideoPath.string().c_str(), Frames, Width, Height);
  return 0;
}
