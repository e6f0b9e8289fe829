#pragma once
// The simulation animation window: every body of the open model with its
// graphic object at the state of the run, the model's scene object, an
// observed body the scene follows and bodies hidden in this window only.
// The windows hear a run and a replay through the run observers.

#include "graphics3d/animation/ui/CopyAnimationWindow.h"

#include <QDialog>
#include <QListWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TJoint;
class TVXObject;
class TVXSimpleObject;
class QPushButton;

class TIntAnimationWindow : public TCopyAnimationWindow {
 public:
  explicit TIntAnimationWindow(QWidget* Parent = nullptr);
  ~TIntAnimationWindow() override;

  // The model object whose scene settings the window took.
  TVXObject* SceneSource = nullptr;
  // Called with the window after the overlay is drawn.
  std::function<void(TIntAnimationWindow*)> OnAfterDraw;
  // The followed body: its number within its simulation subsystem and the
  // subsystem's number (0 for none).
  int32_t ObservedBody = 0;
  int32_t ObservedSubsystem = 0;
  // 0 normal; 1 joints shown by the pose they give their second body.
  uint8_t JointDrawMode = 0;
  // One entry per body of the model's list of all bodies: 1 visible, 0 hidden.
  std::vector<int32_t> BodyVisible;

  // The menu of body display: the visibility and wire dialogs, and (in the
  // trajectory window) hiding or wiring the picked body.
  QMenu* miVisibleBodies = nullptr;
  QAction *itVisible = nullptr, *itWire = nullptr, *itMakeUnvisible = nullptr,
          *itMakeWire = nullptr;
  // Lists every body with a graphic object in a check-list dialog: Tag 1
  // ticks the visible ones (BodyVisible), 0 the solid ones (the bodies'
  // wire flags). On OK the ticks are written back and the window repaints.
  // False, opening nothing, when no body has a graphic object.
  bool itBodySetClick(int32_t Tag);

  // Takes the scene settings of Model (colours, grid, axes, selection style);
  // the caption names the model.
  void LoadModelScene(TVXObject* Model);
  // The view a new window of the main window starts with: along the model's
  // y axis (the standard view 4, "Слева"), across the x-z plane in which
  // the example models swing and turn.
  void ShowDefaultView() { CameraView(DefaultViewTag); }
  static constexpr int32_t DefaultViewTag = 4;
  // Brings BodyVisible to the current number of bodies; new entries are 1.
  void UpdateBodyVisible();
  void DrawScene() override;
  // The parameters dialog with the observed body; a body chosen there is
  // followed, and every animation window takes its projection again.
  void SetAWndParams() override;
  // Drawn after the bodies and the model's extras; empty here.
  virtual void DrawOverlay() {}

 private:
  // The scene object, the links, in joint draw mode the poses the cut joints
  // give, and the included subsystems' objects and extras of Model, which
  // stands at Position turned by Rotation in the model's axes.
  void DrawModelExtras(TVXSimpleObject& Model, const TMatrix3& Rotation, const TVector3& Position);
  // The railway track's rails and sleepers, when the track is shown.
  void DrawRailTrack();
  // The second body of Joint drawn as wire, with its axes, where the joint
  // places it relative to the first.
  void DrawJointPose(TJoint& Joint);
};

// Places a joint of the running model: T turns the first body's axes into the
// second body's, t is the second body's origin in the first body's axes;
// false when the joint has no such transform now. The windows draw the
// joints' poses through it; the simulation main window installs it.
extern std::function<bool(TBasicElement* Joint, TMatrix3& T, TVector3& t)> JointPlacingHook;
// Installs the simulation's routine: the transform of a cut joint from the
// model library of the open model.
void InstallJointPlacing();

// A check list of elements ("Выбор элементов из списка").
class TCheckListForm : public QDialog {
 public:
  explicit TCheckListForm(QWidget* Parent = nullptr);
  QListWidget* List = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
};

// The open simulation animation windows.
const std::vector<TIntAnimationWindow*>& IntAnimationWindows();
// Repaints every animation window.
void RedrawAllAnimations();
// Sets the joint display mode of every simulation animation window and
// repaints all animation windows.
void SetJointDrawMode(uint8_t Mode);
// Brings the open model's positions to its current state and repaints.
void RefreshAnimation();
// The links of the windows take their points from the simulated bodies
// (BodyPointService), and incomplete links outside a model object are not
// drawn.
void InstallSimulatedBodyPoints();
// Lets the animation windows follow runs and replays: after every output
// point of a run the trajectory windows' vectors take that point's values,
// and after every output point every animation window is repainted and
// every copy window saves its frame; at
// the start the trajectories are emptied when the curves of a run are
// cleared, and the joint reactions are switched on for the run when a
// vector of a trajectory window reads them (the force set of a body); at the
// end (also after a failure) every copy window finishes its recording.
// Idempotent; the observer id.
int32_t InstallAnimationObserver();
