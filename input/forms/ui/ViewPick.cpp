/*
 * Hands a form's handlers to the model view through hooks that may be empty, and remembers for
 * each owner the view that got them. The setters share one map entry per owner, from which
 * ClearViewHandlers finds the view to release. An owner therefore has to pass the same pointer
 * when setting and when clearing.
 */
#include "input/forms/ui/ViewPick.h"

#include "input/forms/ui/DataFrm.h"

#include <QPointer>
#include <QWidget>

#include <map>

TViewPickHooks ViewPickHooks;

namespace {

// The view each owner set a handler in: cleared there, even when another
// model is current by then.
std::map<const void*, QPointer<QWidget>>& OwnerViews() {
  // QPointer turns null when its widget is destroyed, so an entry can outlive its view without
  // dangling.
  static std::map<const void*, QPointer<QWidget>> Views;
  return Views;
}

}  // namespace

void SetViewPickHandler(TViewPickHandler Handler, const void* Owner) {
  QWidget* V = TDataForm::GetModelView();
  if (V == nullptr || !ViewPickHooks.SetPickHandler) return;
  OwnerViews()[Owner] = V;
  ViewPickHooks.SetPickHandler(V, std::move(Handler), Owner);
}

void SetViewPointHandler(TViewPointHandler Handler, const void* Owner) {
  QWidget* V = TDataForm::GetModelView();
  if (V == nullptr || !ViewPickHooks.SetPointOnElementHandler) return;
  OwnerViews()[Owner] = V;
  ViewPickHooks.SetPointOnElementHandler(V, std::move(Handler), Owner);
}

void FollowViewConnectionMode(const void* Owner) {
  QWidget* V = TDataForm::GetModelView();
  if (V == nullptr || !ViewPickHooks.FollowConnectionMode) return;
  OwnerViews()[Owner] = V;
  ViewPickHooks.FollowConnectionMode(V, Owner, true);
}

void ClearViewHandlers(const void* Owner) {
  const auto It = OwnerViews().find(Owner);
  if (It == OwnerViews().end()) return;
  QWidget* V = It->second.data();
  // Erased before the null test, so that the entry of a destroyed view goes too; V was copied out
  // because erasing invalidates It.
  OwnerViews().erase(It);
  if (V == nullptr) return;
  if (ViewPickHooks.ClearPickHandler) ViewPickHooks.ClearPickHandler(V, Owner);
  if (ViewPickHooks.ClearPointOnElementHandler) ViewPickHooks.ClearPointOnElementHandler(V, Owner);
  if (ViewPickHooks.FollowConnectionMode) ViewPickHooks.FollowConnectionMode(V, Owner, false);
}
