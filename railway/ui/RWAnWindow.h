// The wheel-rail animation window: for every wheel the cross-sections of
// its rails and wheels, magnified five times and laid out side by side, with
// the contact-force arrows of both sides, moved by the contact of every
// evaluation while a run goes on.
#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics3d/animation/ui/UserAnimationWindow.h"
#include "railway/WheelRailPictures.h"

class TRadioGroup;
class TRWProfile;

// A decimal spin edit whose text is the owner's to read: any text may be
// typed (the owner refuses what is no number), the spin buttons and the up
// and down keys step the number shown by Step within Min .. Max.
class TDecimalSpinEdit : public QAbstractSpinBox {
 public:
  explicit TDecimalSpinEdit(QWidget* Parent = nullptr);
  double Min = 1, Max = 100000, Step = 10;
  int Decimals = 1;
  // Shows V with Decimals decimals.
  void setValue(double V);
  // Called after the buttons or keys stepped the number.
  std::function<void()> OnStep;
  void stepBy(int Steps) override;

 protected:
  QValidator::State validate(QString& Input, int& Pos) const override;
  void fixup(QString&) const override {}
  StepEnabled stepEnabled() const override;
};

class TRWAnWindow : public TUserAnimationWindow {
 public:
  explicit TRWAnWindow(QWidget* Parent = nullptr);
  ~TRWAnWindow() override;

  QWidget *Panel1, *PaintBox1, *PanelBottom;
  TRadioGroup* rgPosition;
  QCheckBox *chkAnimation, *chkN1;
  TDecimalSpinEdit* seScale;
  // One selector circle per wheel; the top one is the last wheel.
  std::vector<QWidget*> WheelShapes;
  double ForceScale = 100;
  bool VerticalLayout = true;
  // The pictures and arrows the contact moves.
  TWheelRailScene Scene;
  // Called when the window closes (the main window's list forgets it).
  std::function<void(QWidget*)> CloseCallback;

  void FormCreate();
  // A new picture list (after the profiles of the wheels changed).
  void RebuildPictures();
  void ResetPictures();
  // Wheel K counted from 1.
  bool WheelSelected(int32_t K) const;
  void SetCharacteristicSize(double Size) override;
  // The window's layout of the scene (shifts, visibility, arrow scale),
  // then the drawing of the objects and arrows.
  void DrawScene() override;
  void LayoutScene();
  void rgPositionClick();
  void chkAnimationClick();
  void chkN1Click();
  // The scale edit's text: false (reported) when it is no number. Enter and
  // leaving the edit read it once: a text already read is not read again.
  bool seScaleExit(const std::string& Text);
  void seScaleKeyDown();
  // Wheel circle Index (counted from the top).
  void WheelShapeMouseDown(int32_t Index);
  // The status text of arrow Index (of all arrows) under the mouse.
  std::string ArrowStatusText(int32_t Index) const;
  // Camera motion while dragging, then the object under the mouse: a force
  // arrow shows its text in the status bar, anything else clears it.
  void PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, int X,
                         int Y) override;
  // The index of the arrow Picked stands for, -1 for any other object.
  int32_t ArrowIndexOf(const TBasicElement* Picked) const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The drawn pictures of the profiles, made when first needed.
  TInpGraphicObject* ProfileGraphic(const TRWProfile* P);
  std::map<const TRWProfile*, std::unique_ptr<TInpGraphicObject>> FGraphics;
  // One holder per picture (the objects read their graphic through it).
  std::vector<TInpGraphicObject*> FHolders;
  std::vector<bool> FSelected;
  // One name per arrow, drawn with it so that picking finds it.
  std::vector<std::unique_ptr<TBasicElement>> FArrowNames;
  const TBasicElement* FLastPicked = nullptr;
  QString FScaleRead;
};

// The open window, null while none is open.
extern TRWAnWindow* WheelRailWindow;
