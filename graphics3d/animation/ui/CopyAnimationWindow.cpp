/*
 * Records the window's picture as numbered .bmp frames during a run and turns them into the chosen
 * result at its end. StartRecording or the dialog sets the starting time, SaveFrame writes a frame
 * whenever the model time has advanced by a step, and FinishRecording exports the frames or leaves
 * them as a picture set. Frames links these stages: its length numbers the next file, its entries
 * go to the export, and files still listed are deleted with the window.
 */
#include "graphics3d/animation/ui/CopyAnimationWindow.h"

#include <QDir>
#include <QMenu>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/animation/ui/AnimCopyFrm.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

// Filled by the constructor and emptied by the destructor; the list does not own the windows.
std::vector<TCopyAnimationWindow*> CopyWindows;

constexpr int32_t TextFrameNotWritten = 861;
constexpr int32_t TextBmpFrameNotWritten = 90862;
constexpr int32_t TextVideoNotWritten = 90863;

// Returns the lowest number not in use: with windows 1 and 3 open, the next gets 2.
int32_t FreeWindowNumber() {
  std::set<int32_t> Used;
  for (TCopyAnimationWindow* W : CopyWindows) Used.insert(W->WindowNumber);
  int32_t n = 1;
  while (Used.count(n)) ++n;
  return n;
}

void DeleteFrameFiles(const std::vector<std::string>& Frames) {
  // With an error code remove does not throw, so a file that is missing or locked does not keep
  // the others from being deleted.
  std::error_code Ec;
  for (const std::string& F : Frames) fs::remove(F, Ec);
}

}  // namespace

std::string CurrentModelFolder() {
  if (CurrentModelName.empty()) return ModelsFolder;
  return (fs::path(ModelsFolder) / CurrentModelName).string();
}

TCopyAnimationWindow::TCopyAnimationWindow(QWidget* Parent) : TAnimationWindow(Parent) {
  FileMask = CurrentModelName;
  TempFolder = QDir::tempPath().toStdString();
  WindowNumber = FreeWindowNumber();
  CopyWindows.push_back(this);
  // The simulation's animation has no selection to show.
  if (miSelectionStyle) miSelectionStyle->menuAction()->setVisible(false);
  if (PopupMenu) {
    itSaveAnimation = PopupMenu->addAction(QString::fromUtf8("Запись анимации..."));
    connect(itSaveAnimation, &QAction::triggered, this, [this] { itAnimationClick(); });
  }
  if (PopupCopy) {
    itAnimation = PopupCopy->addAction(QString::fromUtf8("Анимация..."));
    connect(itAnimation, &QAction::triggered, this, [this] { itAnimationClick(); });
  }
}

void TCopyAnimationWindow::itAnimationClick() {
  TAnimCopyFrm F(this);
  F.SetAnimationKind(AnimationKind);
  F.SetFileMask(FileMask);
  F.SetRecording(Recording ? 1 : 0);
  F.SetFrameStep(FrameStep);
  F.SetTimeFactor(TimeFactor);
  if (F.exec() != QDialog::Accepted) return;
  // Nothing is changed before OK. From here the next frame is due one new step after the current
  // model time.
  LastFrameTime = RunState.t;
  FrameStep = F.FrameStep;
  FileMask = F.FileMask;
  AnimationKind = F.AnimationKind;
  Recording = F.Recording != 0;
  TimeFactor = F.TimeFactor;
  FBmpFailureShown = false;
}

TCopyAnimationWindow::~TCopyAnimationWindow() {
  CopyWindows.erase(std::remove(CopyWindows.begin(), CopyWindows.end(), this), CopyWindows.end());
  // A finished .bmp set is no longer listed, so it survives the window; closing during a recording
  // deletes the frames written so far.
  DeleteFrameFiles(Frames);
  Frames.clear();
}

std::string TCopyAnimationWindow::FrameName(size_t n) const {
  // A picture set goes to the model folder under the mask: mask "run" gives run0.bmp, run1.bmp and
  // so on.
  if (AnimationKind == 0)
    return (fs::path(CurrentModelFolder()) / (FileMask + std::to_string(n) + ".bmp")).string();
  // The window's number and the frame's apart, so that windows 1 and 11
  // never write the same file; the process's number first, so that two
  // programs recording at once never do either.
  return (fs::path(TempFolder) / (std::to_string(getpid()) + "_" + std::to_string(WindowNumber) +
                                  "_" + std::to_string(n) + ".bmp"))
      .string();
}

void TCopyAnimationWindow::StartRecording() {
  // The first frame comes one step after the start, not at it: started at 2 with step 0.1, it is
  // due at 2.1, unless ForceFrame is set.
  LastFrameTime = RunState.t;
  Recording = true;
  FBmpFailureShown = false;
}

void TCopyAnimationWindow::SaveFrame() {
  if (!Recording) return;
  // Model times read back from a recording are singles: a frame is due
  // within a millionth of the step.
  if (!ForceFrame && LastFrameTime + FrameStep > RunState.t + 1e-6 * FrameStep) return;
  // Advancing by the step, not to the current time, keeps the frames on an even grid: with step
  // 0.1 and the last frame at 2.0, a call at 2.13 sets 2.1, so the next is due at 2.2. It happens
  // before the write, so a failed frame also uses up its time.
  LastFrameTime += FrameStep;
  // Only written frames are counted. If frame 5 of a .bmp set fails, the next one takes number 5
  // again and the numbering has no gap.
  const std::string Name = FrameName(Frames.size());
  if (CopyToFile(QString::fromStdString(Name))) {
    Frames.push_back(Name);
    return;
  }
  if (AnimationKind == 0) {
    // The set goes on without the frame; the failure is told once.
    if (!FBmpFailureShown)
      LoggedMessageDlg(FormatText(LoadString(TextBmpFrameNotWritten), {Name}), mtError,
                       TMsgDlgButtons{mbOK});
    FBmpFailureShown = true;
    return;
  }
  // Switched off before the message is shown, so a SaveFrame call arriving meanwhile returns at
  // once.
  Recording = false;
  const int32_t Answer = LoggedMessageDlg(
      FormatText(LoadString(TextFrameNotWritten), {Name, AnimationKind == 2 ? "gif" : "avi"}),
      mtError, TMsgDlgButtons{mbYes, mbNo});
  // No pauses the run; Yes lets it go on without recording.
  if (Answer == mrNo) RunState.Pause = true;
  DeleteFrameFiles(Frames);
}

void TCopyAnimationWindow::FinishRecording() {
  if (!Recording) return;
  if (AnimationKind == 1 || AnimationKind == 2) {
    const std::string Path = (fs::path(CurrentModelFolder()) / FileMask).string();
    std::string Error;
    // A hook, when set, replaces the built-in export. Either way the frame interval is the step
    // times the slow-down: 0.1 with factor 2 gives 0.2.
    if (AnimationExportHook)
      AnimationExportHook(Path, Frames, AnimationKind, FrameStep * TimeFactor);
    else if (!ExportAnimation(Path, Frames, AnimationKind, FrameStep * TimeFactor, Error))
      LoggedMessageDlg(FormatText(LoadString(TextVideoNotWritten),
                                  {Path + (AnimationKind == 2 ? ".gif" : ".avi"), Error}),
                       mtError, TMsgDlgButtons{mbOK});
  } else {
    // Only the list is emptied; the files stay as the result, and the destructor no longer finds
    // them.
    Frames.clear();
  }
  LastFrameTime = 0;
  Recording = false;
  ForceFrame = false;
}

// This is the live list, not a copy: opening or closing a copy window while iterating over it
// invalidates the iterators.
const std::vector<TCopyAnimationWindow*>& CopyAnimationWindows() { return CopyWindows; }
