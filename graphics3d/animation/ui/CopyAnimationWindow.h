#pragma once
// The animation window that records what it shows: while recording, every
// time the model time has advanced by the frame step it writes its picture
// as a .bmp file; at the end of the run the frames become an .avi video or a
// .gif animation, or stay as a set of .bmp files in the model folder.

#include "graphics3d/view/ui/AnimationWindow.h"

#include <cstdint>
#include <string>
#include <vector>

class TCopyAnimationWindow : public TAnimationWindow {
 public:
  explicit TCopyAnimationWindow(QWidget* Parent = nullptr);
  // Frames still listed are deleted.
  ~TCopyAnimationWindow() override;

  // The frame files written so far, in order.
  std::vector<std::string> Frames;
  double FrameStep = 0.1;
  // Slow-down of the video.
  double TimeFactor = 1;
  // The name of a .bmp set and of the video (the model's name at creation).
  std::string FileMask;
  // 0 set of .bmp files, 1 .avi video, 2 .gif animation.
  uint8_t AnimationKind = 1;
  double LastFrameTime = 0;
  bool Recording = false;
  // Where the frames of a video go.
  std::string TempFolder;
  // A frame at every call whatever the model time.
  bool ForceFrame = false;
  // Unique among the open copy windows.
  int32_t WindowNumber = 0;

  // Starts recording from the current model time.
  void StartRecording();
  // Called after the windows were repainted at an output point.
  void SaveFrame();
  // Called when a run or replay ends: the video or picture set is made.
  void FinishRecording();
  // The recording dialog, modal; on OK the window records from the current
  // model time as set there.
  void itAnimationClick();
  QAction* itSaveAnimation = nullptr;
  QAction* itAnimation = nullptr;
  // The file of frame n.
  std::string FrameName(size_t n) const;

 private:
  bool FBmpFailureShown = false;
};

// The open copy windows.
const std::vector<TCopyAnimationWindow*>& CopyAnimationWindows();
// The folder of the open model ("" without one).
std::string CurrentModelFolder();
