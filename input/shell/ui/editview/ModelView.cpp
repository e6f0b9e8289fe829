/*
 * Ties an editing view to its model window, with the window holding the state that counts. Model,
 * edit mode, selection, can-drag and insert mode are copied from window to view before each draw
 * and whenever the window calls SyncView. User actions travel the other way, through callbacks
 * that change the window or refresh its current page. The callbacks hold the window through a
 * QPointer, so they do nothing once it is destroyed.
 */
#include "input/shell/ui/editview/ModelView.h"

#include "graphics3d/elements/GraphicElement.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/ObjPFrm.h"
#include "input/forms/ui/ViewPick.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "model/Body.h"
#include "model/VXObject.h"

#include <QPointer>

void InstallEditingViewHooks() {
  // Gives null for a null widget or one of another class, so the hooks below ignore such widgets.
  auto view = [](QWidget* W) { return dynamic_cast<TIAnimationWindow*>(W); };
  ViewPickHooks.SetPickHandler = [view](QWidget* W, TViewPickHandler H, const void* Owner) {
    if (auto* V = view(W)) V->SetPickHandler(std::move(H), Owner);
  };
  ViewPickHooks.ClearPickHandler = [view](QWidget* W, const void* Owner) {
    if (auto* V = view(W)) V->ClearPickHandler(Owner);
  };
  ViewPickHooks.SetPointOnElementHandler = [view](QWidget* W, TViewPointHandler H,
                                                  const void* Owner) {
    if (auto* V = view(W)) V->SetPointOnElementHandler(std::move(H), Owner);
  };
  ViewPickHooks.ClearPointOnElementHandler = [view](QWidget* W, const void* Owner) {
    if (auto* V = view(W)) V->ClearPointOnElementHandler(Owner);
  };
  ViewPickHooks.FollowConnectionMode = [](QWidget* W, const void* Owner, bool Follow) {
    if (auto* V = dynamic_cast<TInpAnimationWindow*>(W)) V->FollowConnectionMode(Owner, Follow);
  };
}

void SyncEditingView(TInpAnimationWindow* View, TWizardForm* Window) {
  // This runs before every frame, so the setters for model and insert mode are called only on a
  // real change.
  if (View->Model != Window->Model) View->SetModel(Window->Model);
  View->TakeEditMode(Window->ViewEditMode);
  // Assigned directly because SetSelectedElement also switches the edit mode to suit the element's
  // class, which would override the window's mode taken just above.
  View->SelectedElement = Window->ViewSelected;
  View->CanDrag = Window->CanDragBodies;
  if (View->InsertMode != Window->ViewInserting) View->SetInsertMode(Window->ViewInserting);
}

TAnimationWindow* CreateEditingView(TWizardForm* Window) {
  InstallEditingViewHooks();
  auto* V = new TInpAnimationWindow(Window);
  V->NeedsModelWindow = true;
  QPointer<TWizardForm> W(Window);
  // V can be captured raw here since the view itself stores this callback; SyncView below is
  // stored in the window and needs a guarded pointer to the view.
  V->BeforeDraw = [V, W] {
    if (W) SyncEditingView(V, W);
  };
  QPointer<TInpAnimationWindow> PV(V);
  Window->SyncView = [PV, W] {
    if (PV && W) SyncEditingView(PV, W);
  };
  V->CanDragChanged = [W](bool On) {
    if (!W) return;
    // The window must take the new value, or the next sync would put the old one back into the
    // view.
    W->CanDragBodies = On;
    // The parameters page's box shows the same switch.
    if (W->CurrentPage == 0)
      if (auto* F = dynamic_cast<TObjParamForm*>(W->PageForm())) F->chkCanDrag->setChecked(On);
  };
  V->BackColorChanged = [W] {
    // The parameters page shows the model's colours.
    if (W && W->CurrentPage == 0)
      if (auto* F = dynamic_cast<TObjParamForm*>(W->PageForm())) F->ShowModelData();
  };
  // Gives null when the window is gone or its template is not a TVXSimpleObject.
  V->InsertTemplateModel = [W]() -> TVXSimpleObject* {
    return W ? dynamic_cast<TVXSimpleObject*>(W->InsertTemplate) : nullptr;
  };
  V->OnTemplateInserted = [W](TBody* B) {
    if (!W) return;
    // Insertion is ended in the window, as a mode cleared only in the view would return with the
    // next sync.
    W->SetInsertMode(0);
    // The placed body is the window's current element, in either view.
    W->SelectElement(B);
  };
  V->OnGraphicElementMoved = [W](TGraphicElement* E) {
    // The graphic-object page's element editor shows the new shift.
    if (auto* G = W ? dynamic_cast<TGOForm*>(W->PageForm()) : nullptr)
      if (G->ElementEditor && G->ElementEditor->CurrentData == E)
        G->ElementEditor->SetCurrentData(E);
  };
  V->OnDeleteKey = [W] {
    if (W) W->ObjectViewKeyDown(Qt::Key_Delete);
  };
  V->OnSelectElement = [W](TBasicElement* E) {
    if (W) W->SelectElement(E);
  };
  return V;
}
