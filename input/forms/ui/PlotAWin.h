// The curve editor of a profiled element's profile or axis curves, with a
// 3D preview of the element as the curves are edited.
#pragma once

#include <QPointer>

#include <memory>

#include "graphics3d/view/ui/AnimationWindow.h"
#include "graphs/curves/ui/PlotWin.h"

class QPushButton;
class TContinuum;
class TGraphicElement;
class TInpGraphicObject;

class TPlotAnimationWindow : public TPlotWindow {
 public:
  explicit TPlotAnimationWindow(QWidget* Parent = nullptr);
  ~TPlotAnimationWindow() override;

  QPushButton* btnAnimate = nullptr;
  // The element whose curves are edited, held by the window's own object.
  TGraphicElement* Element = nullptr;
  std::unique_ptr<TInpGraphicObject> GraphicObject;
  // 1 profile curves, 2 axis curve.
  int32_t Mode = 0;
  std::unique_ptr<TContinuum> OwnContinuum;
  QPointer<TAnimationWindow> View;

  void FormCreate() override;
  // Takes Element (owned from now on) for the curves of Mode.
  void AttachElement(TGraphicElement* AElement, int32_t AMode);
  // The element's curves become the edited ones; its mesh is rebuilt.
  void RefreshElement();
  void CurvesChanged() { RefreshElement(); }
  void btnAnimateClick();
  void ViewClosed() { View = nullptr; }
  void FormResize() override;
};

// Edits a list of curves modally in a curve window made by WindowClass and
// prepared by OnPrepare; true when the window saved and the list was read
// back from what it saved.
bool EditContinuumList(TContinuumList& List, const TPlotWindowClass& WindowClass,
                       const TPlotWindowPrepare& OnPrepare, QObject* Form);
