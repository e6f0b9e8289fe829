#pragma once
// The trajectory window: the simulation animation window with animation
// vectors drawn over the moving model (arrows of velocities, accelerations,
// angular quantities, forces and moments, growing trajectories of body
// points, the force sets of bodies), listed with check boxes beside the
// scene. Vectors come from variables dropped on the window or from the
// scene's menu on a picked body; hovering while the model stands still tells
// what is under the mouse; trajectories can be copied as text.

#include "graphics3d/animation/ui/AnimationVector.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "platform/ui/ElidedLabel.h"

#include <QListWidget>
#include <QSplitter>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

// Set while the linear analysis form is open: the trajectory windows draw
// their vectors (the mode shapes animate outside a run).
extern bool LinearAnalysisOpen;
// The curves of a run are cleared at its start (the option of the
// simulation's main window): the trajectories start empty with every run
// and replay.
extern bool ClearCurvesAtRunStart;

class TIntTrajectoryWindow : public TIntAnimationWindow {
 public:
  explicit TIntTrajectoryWindow(QWidget* Parent = nullptr);
  ~TIntTrajectoryWindow() override;

  // 1 top, 2 bottom, 3 left, 4 right.
  uint8_t VectorListPosition = 3;
  bool VectorListVisible = false;
  // The body under the last right click, or the element under the last
  // double click; every mouse down clears it.
  TBasicElement* PickedElement = nullptr;
  // The picked point in the picked body's axes.
  TVector3 PickedPoint{};
  // The items of the graphic-object submenu, made once.
  std::vector<QAction*> GraphicObjectItems;
  // The animation vectors in the order of the list's items.
  std::vector<std::unique_ptr<TAnimationVector>> Vectors;

  QListWidget* lvVectors = nullptr;
  QSplitter* Splitter = nullptr;
  // The status bar's two panels (widths 250 and 50).
  // The status fields: the point under the pointer, the item under it.
  std::array<TElidedLabel*, 2> StatusPanels{};
  // The scene menu's items.
  QMenu* N12 = nullptr;
  QAction *miLeft = nullptr, *miRight = nullptr, *miTop = nullptr, *miBottom = nullptr,
          *miHide = nullptr;
  QAction *miDelete = nullptr, *miClear = nullptr, *miScale = nullptr;
  QMenu* miColor = nullptr;
  std::array<QAction*, 16> ColorItems{};
  QMenu* miSetGO = nullptr;
  QAction* miInfo = nullptr;
  QMenu* miAdd = nullptr;
  QAction *miAddTrajectory = nullptr, *miAddVelocity = nullptr, *miAddAcceleration = nullptr,
          *miAngleVelocity1 = nullptr, *miAngleAcceleration = nullptr, *miAddAll = nullptr,
          *N13 = nullptr;
  QAction *miAllFrcForBody = nullptr, *miForceChain = nullptr, *miCK = nullptr;
  QAction *miSeparator = nullptr, *miSeparator1 = nullptr;
  // A right click opens the scene menu (tests switch it off).
  bool ShowPopupOnRightClick = true;
  // The vector list's menu.
  QMenu* PopupMenuVectors = nullptr;
  QAction *miCopyToClipboard = nullptr, *miSaveToTextFile = nullptr;

  void SetVectorListPosition(uint8_t Position);
  void SetVectorListVisible(bool Visible);
  int32_t GetVectorListSize() const;
  void SetVectorListSize(int32_t Size);

  // A copy of Variable as a new vector, scaled by its kind.
  TAnimationVector* AddVariableVector(const TCustomVariable& Variable);
  // Appends Vector to the list (with its item, check box and swatch).
  TAnimationVector* AddAnimationVector(std::unique_ptr<TAnimationVector> Vector);
  void ApplyVectorScales();
  // The scale of a vector kind (2 to 9) for one drawn vector.
  void SetScaleByKind(TAVector& Drawn, int32_t Kind) const;
  void ClearTrajectories();
  // The force scale from the masses of the model's bodies and its size.
  void AutoForceScale();

  // Drops of variables: accepted from another control when a variable can
  // be drawn as a vector (usage bit 1); Receiver is the control under the
  // drop (the list or the paint box).
  bool DragOver(const void* Receiver, const TVXCustomDragObject* Source) const;
  void DragDrop(const void* Receiver, TVXCustomDragObject* Source);

  // Menu and list handlers.
  void miLeftClick(int32_t Tag);
  void mi0Click(int32_t ImageIndex);
  void miScaleClick();
  void miAddClick(int32_t Tag);
  void AddBodyQuantity(int32_t Quantity);
  void miAllFrcForBodyClick();
  void miInfoClick();
  void miCKClick(int32_t Tag);
  void SetBodyGraphicObject(int32_t Tag);
  void itMakeUnvisibleClick();
  void itMakeWireClick();
  void DeleteSelectedVectors();
  void miClearClick();
  void lvVectorsDblClick();
  QString lvVectorsInfoTip(int32_t Row) const;
  void PopupMenuVectorsPopup();
  // The scene menu's items from the picked body and the list.
  void TrajectoryMenuPopup();

  // The selected trajectories as text; nothing when none is selected.
  std::optional<TStrings> TrajectoryText() const;
  void miCopyToClipboardClick();
  // File empty: the save dialog asks for one.
  void miSaveToTextFileClick(const QString& File = QString());

  void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, int X, int Y) override;
  // The inherited hosting; the drawing surface takes the window's background
  // colour too.
  void SetOwnerForm(QWidget* Form) override;
  // Hovering over the scene.
  void HoverAt(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, int X, int Y);
  void PaintBoxDblClick(int X, int Y);
  TBasicElement* PickAt(int32_t X, int32_t Y, TVector3& P, TGridPlaneRec* Frame = nullptr) override;
  void DrawOverlay() override;
  // The values of a vector at the model's current state: a vector's arrow,
  // a set's members, and with AppendPoint a trajectory's next point.
  void EvaluateVector(TAnimationVector& Vector, bool AppendPoint);
  // At an output point of a run the vectors take their values (the
  // trajectories their points) and keep them until the next one: the
  // window's paints come later, after the steps that follow the point,
  // which no longer hold what it computed (the joint reactions, the
  // bodies' accelerations). Released when the run starts and ends.
  void HoldOutputPoint();
  void ReleaseOutputPoint() { HoldingOutputPoint = false; }
  bool HoldingOutputPoint = false;

  // From the vectors: an item to update, a vector going.
  void VectorChanged(TAnimationVector* Vector);
  void VectorDestroyed(TAnimationVector* Vector);
  // The vector of a list item's row, nil outside.
  TAnimationVector* VectorAt(int32_t Row) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FUpdatingItems = false;
  void lvVectorsChange(QListWidgetItem* Item);
  std::vector<int32_t> SelectedRows() const;
  void DeleteRows(std::vector<int32_t> Rows);
  // The picked body's model object and the text of its full name.
  TBody* PickedBody() const;
  std::string PickedName() const;
};

// The open trajectory windows.
std::vector<TIntTrajectoryWindow*> TrajectoryWindows();
