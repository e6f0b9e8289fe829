// vxexport <model> /A<recording.xva> /V<file.avi|file.gif>: opens the model
// (a railway model with its vehicle and its last.rwc, which must read whole),
// replays the recording into a 640 x 480 trajectory window that records a
// frame every 0.05 s of model time, and writes the video (.gif for a name
// ending so, else MJPEG .avi). The window takes the view of the first
// animation window of the model's last.icf; without one it looks along y,
// orthographic. Prints the frame count and size read back from the file.
// vxexport <model> /G<list.tgr> /P<file.png>: reads the recorded values of
// every variable of a result list and draws them against time in an
// 800 x 600 graph window of variables, its list naming the curves, and
// saves its picture, read back to print its size.
// A relative file name of a switch is looked up as VxSimul's switches look
// theirs: a bare name in the model's folder, a name with a folder part from
// the current folder. The video is drawn with OpenGL: without a display
// that gives it (no X server, or a platform without OpenGL such as
// offscreen) the program refuses with the reason.
// Exit 1 with the reason on any failure.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QImage>
#include <cstdlib>

#include "apps/common/AppStart.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphics3d/view/ui/ObjectView.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "railway/RailwayRun.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/shell/BatchRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableInfo.h"

namespace fs = std::filesystem;

namespace {

// The graph text that names the time abscissa.
constexpr int32_t TextTimeAxis = 30008;
// "the run did not finish", in the title of a graph of its results.
constexpr int32_t TextRunUnfinished = 93509;

int Fail(const std::string& Reason) {
  std::fprintf(stderr, "vxexport: %s\n", Reason.c_str());
  // What the readers said (the file and the line or offset of a damage).
  if (MessageLog)
    for (const std::string& L : *MessageLog) std::fprintf(stderr, "%s\n", L.c_str());
  return 1;
}

// The picture of a result list: a graph window of variables that is never
// kept, one curve per recorded variable, captioned "name - comment" in the
// window's own list beside the plot, the time axis titled.
int WriteListGraph(const fs::path& List, const fs::path& Png) {
  std::vector<std::unique_ptr<TVariableInfo>> Vars;
  if (!ReadListFileVariables(List.string(), Vars) || Vars.empty())
    return Fail("the result list " + List.string() + " cannot be read");
  const int32_t n = static_cast<int32_t>(Vars.size());
  std::vector<TSingleArray> X(Vars.size()), Y(Vars.size());
  for (int32_t K = 0; K < n; ++K) {
    const size_t k = size_t(K);
    if (!ReadListVariableValues(List.string(), Vars[k]->Name, X[k], Y[k]) || Y[k].empty())
      return Fail("no recorded values of " + Vars[k]->Name + " beside " + List.string());
  }
  const bool Unfinished = ResultListUnfinished(List.string());
  QImage Image;
  {
    TVXVarGraphs G;
    G.ServiceWindow = true;
    G.BackColor = Qt::white;
    G.resize(800, 600);
    G.BeginUpdate();
    for (size_t k = 0; k < Vars.size(); ++k) {
      const TVariableInfo& V = *Vars[k];
      G.AddArrays(X[k], Y[k], V.Comment.empty() ? V.Name : V.Name + " - " + V.Comment,
                  RGBColor(255, 0, 0), true, false, 0);
    }
    G.EndUpdate();
    // Results of a run that did not finish say so in the title.
    G.SetTitle(List.stem().string() +
               (Unfinished ? " (" + LoadString(TextRunUnfinished) + ")" : ""));
    G.SetXAxisTitle(GraphResString(TextTimeAxis) + ", s");
    G.show();
    QApplication::processEvents();
    // The list beside the plot takes the width its names need.
    G.FitListToCaptions();
    QApplication::processEvents();
    G.FullView();
    QApplication::processEvents();
    Image = G.grab().toImage();
  }
  const fs::path Tmp = Png.string() + ".tmp.png";
  if (Image.isNull() || !Image.save(QString::fromStdString(Tmp.string()), "PNG"))
    return Fail("the picture " + Png.string() + " was not written");
  std::error_code Ec;
  fs::rename(Tmp, Png, Ec);
  if (Ec) {
    fs::remove(Tmp, Ec);
    return Fail("the picture " + Png.string() + " was not written");
  }
  const QImage Back(QString::fromStdString(Png.string()));
  if (Back.isNull()) return Fail(Png.string() + " cannot be read back");
  std::printf("%s: %d curves, %d x %d\n", Png.string().c_str(), n, Back.width(), Back.height());
  if (Unfinished) std::printf("%s\n", ResultListUnfinishedText(List.string()).c_str());
  return 0;
}

// The file a switch names, by VxSimul's rule (OutputFileOf).
fs::path SwitchFile(const std::string& Model, const std::string& Name) {
  return fs::absolute(OutputFileOf(fs::absolute(Model), Name)).lexically_normal();
}

bool HasEnv(const char* Name) {
  const char* V = std::getenv(Name);
  return V != nullptr && *V != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::string Model, Xva, Video, List, Png;
  for (int i = 1; i < argc; ++i) {
    const std::string A = argv[i];
    if (A.size() > 2 && (A[0] == '/' || A[0] == '-') && (A[1] == 'A' || A[1] == 'a'))
      Xva = A.substr(2);
    else if (A.size() > 2 && (A[0] == '/' || A[0] == '-') && (A[1] == 'V' || A[1] == 'v'))
      Video = A.substr(2);
    else if (A.size() > 2 && (A[0] == '/' || A[0] == '-') && (A[1] == 'G' || A[1] == 'g'))
      List = A.substr(2);
    else if (A.size() > 2 && (A[0] == '/' || A[0] == '-') && (A[1] == 'P' || A[1] == 'p'))
      Png = A.substr(2);
    else if (Model.empty() && !A.empty() && A[0] != '-')
      Model = A;
    else
      return Fail("unknown argument " + A);
  }
  const bool Graph = !List.empty() || !Png.empty();
  if (Model.empty() || (Graph ? (List.empty() || Png.empty() || !Xva.empty() || !Video.empty())
                              : (Xva.empty() || Video.empty())))
    return Fail(
        "usage: vxexport <model> /A<recording.xva> /V<file.avi|file.gif>\n"
        "       vxexport <model> /G<list.tgr> /P<file.png>");
  // Without a display and without a platform named, Qt would end the
  // program: the picture of a list needs no display, the video does.
  const bool NoDisplay =
      !HasEnv("QT_QPA_PLATFORM") && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY");
  if (Graph) {
    const fs::path ListPath = SwitchFile(Model, List);
    const fs::path PngPath = SwitchFile(Model, Png);
    if (NoDisplay) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TProgramStart Start = StartProgram(argc, argv, "vxexport", 2);
    if (!Start.App) return Start.ExitCode;
    BatchMode = 1;
    SetSilentMessageBoxes(true);
    if (!LoadGraphRes(ProgramFolder())) return Fail("GraphRes.rsc is missing beside the program");
    return WriteListGraph(ListPath, PngPath);
  }
  const fs::path VideoPath = SwitchFile(Model, Video);
  const fs::path XvaPath = SwitchFile(Model, Xva);
  // The video is an MJPEG AVI or a GIF: another name would hide what the
  // file holds.
  const std::string Kind = AsciiLower(VideoPath.extension().string());
  if (Kind != ".avi" && Kind != ".gif")
    return Fail("the video " + VideoPath.string() + " must be named .avi or .gif");
  if (NoDisplay)
    return Fail("no display: the video is drawn with OpenGL, which needs an X server (DISPLAY)");
  TProgramStart Start = StartProgram(argc, argv, "vxexport", 2);
  if (!Start.App) return Start.ExitCode;
  // The scene window draws only where its paint box can have a context.
  if (!TGLPaintBox::Available())
    return Fail("no OpenGL on the display platform " +
                QGuiApplication::platformName().toStdString() +
                ": the video is drawn with OpenGL, which needs an X server (DISPLAY)");
  BatchMode = 1;
  SetSilentMessageBoxes(true);
  InstallSimulationServices();
  InstallModelEvaluation();
  // A railway model replays with its vehicle: the wheels' records in every
  // frame and the configuration the recording was made with.
  InstallRailwayVehicle();
  if (!MainObject.OpenModelFolder(fs::absolute(Model)))
    return Fail("the model " + Model + " does not open");
  if (IsRailwayModel) {
    const fs::path Rwc = fs::absolute(Model) / "last.rwc";
    std::error_code Ec;
    if (fs::exists(Rwc, Ec) && !SessionHooks.ReadRailwayConfig(Rwc)) {
      MainObject.CloseModel();
      return Fail("the railway configuration " + Rwc.string() + " did not read whole");
    }
  }

  int Code = 0;
  {
    TIntTrajectoryWindow W;
    W.LoadModelScene(MainObject.Model());
    W.AutoForceScale();
    if (W.PaintBox == nullptr) return Fail("no OpenGL paint box");
    W.PaintBox->setFixedSize(640, 480);
    W.show();
    W.Grab();
    if (!W.PaintBox->context()) return Fail("no OpenGL context (run under an X server)");
    // The view, grid and axes: those of the first animation window of the
    // model's run configuration (last.icf), else across the x-z plane,
    // orthographic, 6.4 model sizes wide.
    W.View->SetProjection(prOrthographic);
    W.View->OrthoHalfWidth = 3.2;
    W.ShowDefaultView();
    bool ViewTaken = false;
    SessionConfigHooks.ReadAnimWindow = [&W, &ViewTaken](TReadUtilRec& Rec) {
      const bool First = !ViewTaken;
      ViewTaken = true;
      return ReadSessionWindowKeys(Rec, [&](const std::string& Key, const std::string& Value) {
        int32_t Err = 0;
        if (!First || W.ReadViewKey(Key, Value, Err)) return Err == 0;
        if (Key == "gridtype") W.SetGridPlane(ReadInt(Value, Err));
        if (Key == "axesvisible") W.SetShowAxes(LowerText(TrimText(Value)) != "false");
        return Err == 0;
      });
    };
    ReadSessionConfig(fs::absolute(Model) / "last.icf");
    SessionConfigHooks = TSessionConfigHooks{};
    W.View->ApplyProjection();
    W.FormPaint();
    const bool Gif = Kind == ".gif";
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
