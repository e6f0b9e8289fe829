/*
 * Edited curves are copied into a graphic element held by the plot window, whose mesh is then
 * rebuilt and shown in an optional 3D preview. AttachElement must come first: it hands over the
 * element and hooks OnCurveChanged, after which each change runs through RefreshElement. The
 * preview only borrows the window's graphic object. EditContinuumList wraps such a window in a
 * modal round trip through a temporary file, so the caller's list is touched only after a save.
 */
#include "input/forms/ui/PlotAWin.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <sstream>

#include "foundation/NumUtils.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "graphs/curves/Continuum.h"
#include "model/GraphicObject.h"
#include "platform/Messages.h"

namespace {

// The preview: the window's graphic object over the grid.
class TProfilePreview : public TAnimationWindow {
 public:
  TInpGraphicObject* Graphic = nullptr;
  void DrawScene() override {
    if (!BeginScene()) return;
    DrawGrid();
    if (Graphic != nullptr) {
      TMatrix3 R;
      MatIdentity(R);
      DrawGraphicObject(Graphic, R, TVector3{}, false, false, nullptr);
    }
    EndScene();
  }
};

}  // namespace

TPlotAnimationWindow::TPlotAnimationWindow(QWidget* Parent) : TPlotWindow(Parent) {
  GraphicObject = std::make_unique<TInpGraphicObject>(nullptr);
  OwnContinuum = std::make_unique<TContinuum>();
  btnAnimate = new QPushButton(QString::fromUtf8("Показать 3D"), PanelTools);
  if (auto* L = qobject_cast<QHBoxLayout*>(PanelTools->layout())) L->addWidget(btnAnimate);
  connect(btnAnimate, &QPushButton::clicked, this, [this] { btnAnimateClick(); });
}

TPlotAnimationWindow::~TPlotAnimationWindow() {
  // The handler goes first, so no curve change can reach members that are being destroyed.
  OnCurveChanged = nullptr;
  // The preview holds a raw pointer to GraphicObject. As a child widget it would otherwise be
  // deleted only after the members are gone.
  if (View) delete View.data();
  // The element goes with the window's graphic object.
}

void TPlotAnimationWindow::FormCreate() {
  TPlotWindow::FormCreate();
  for (QWidget* W :
       {static_cast<QWidget*>(OptionsSpeedButton), static_cast<QWidget*>(Mode2SpeedButton),
        static_cast<QWidget*>(sbFunctionOnly), static_cast<QWidget*>(sbEqualScales), DerivPanel})
    if (W != nullptr) W->hide();
}

void TPlotAnimationWindow::AttachElement(TGraphicElement* AElement, int32_t AMode) {
  // One window takes one element. A second one is deleted here, so the caller must not use its
  // pointer after the call.
  if (!GraphicObject->Elements.empty()) {
    ShowMessageBox("!!!!!! Повторное присвоение ГЭ в PlotAWin !!!!!!", mtWarning, {mbOK});
    delete AElement;
    return;
  }
  Mode = AMode;
  GraphicObject->Elements.emplace_back(AElement);
  Element = AElement;
  RefreshElement();
  OnCurveChanged = [this] { CurvesChanged(); };
}

void TPlotAnimationWindow::RefreshElement() {
  auto* P = Element != nullptr ? Element->ParamsAs<IprfRec>() : nullptr;
  if (P == nullptr) return;
  if (Mode == 1) {
    if (!P->Profiles) P->Profiles = std::make_unique<TContinuumList>();
    P->Profiles->Assign(Curves);
  } else if (Mode == 2) {
    if (!P->AxisCurve) P->AxisCurve = std::make_unique<TContinuum>();
    // The axis is a single curve: the first is used, further ones are ignored, and OwnContinuum
    // stands in when there are none.
    if (Curves.Count() > 0)
      P->AxisCurve->Assign(*Curves.GetContinuum(0));
    else
      P->AxisCurve->Assign(*OwnContinuum);
  }
  GraphicObject->UpdateGeometry();
  if (View) View->RepaintView();
}

void TPlotAnimationWindow::btnAnimateClick() {
  if (View) return;
  auto* V = new TProfilePreview;
  V->setParent(this, Qt::Window);
  V->Graphic = GraphicObject.get();
  V->setWindowTitle("Profile graphic object");
  V->OnClose = [this](TAnimationWindow*) { ViewClosed(); };
  const int S = std::max(V->width(), V->height());
  V->resize(S, S);
  View = V;
  V->show();
}

void TPlotAnimationWindow::FormResize() {
  TPlotWindow::FormResize();
  RefreshElement();
}

bool EditContinuumList(TContinuumList& List, const TPlotWindowClass& WindowClass,
                       const TPlotWindowPrepare& OnPrepare, QObject* Form) {
  const std::string Temp = TempFileName("VX_");
  if (Temp.empty()) return false;
  struct TRemove {
    std::string Name;
    ~TRemove() {
      std::error_code E;
      std::filesystem::remove(Name, E);
    }
  } Remove{Temp};
  if (!List.SaveToFile(Temp)) return false;
  std::unique_ptr<TPlotWindow> W(WindowClass ? WindowClass() : new TPlotWindow);
  // The unique_ptr owns the window, and Saved is read after closing, so Qt must not delete it on
  // close.
  W->setAttribute(Qt::WA_DeleteOnClose, false);
  W->LoadToEdit(Temp);
  if (OnPrepare) OnPrepare(Form, W.get());
  W->ShowModal();
  if (!W->Saved) return false;
  // A failed load may leave the list half read, so its former text is kept to restore it.
  std::ostringstream Before;
  List.WriteToStream(Before, 0);
  if (List.LoadFromFile(W->SaveDialog1.FileName)) return true;
  List.LoadFromString(Before.str());
  return false;
}
