// The form handler slots of the model window's editing view: the pick
// handler (a picked point goes to the form) and the point-on-element handler
// (the point on an element where the user clicked). The view lies above the
// forms, so it installs these hooks; a form sets its handler while it shows
// an element and clears it when it goes, only while the slot still holds its
// own handler.
#pragma once

#include <functional>

class QWidget;
class TBasicElement;
struct TVisualPoint;

using TViewPickHandler = std::function<void(TBasicElement* Point)>;
// The receiver owns the point.
using TViewPointHandler = std::function<void(TVisualPoint* Point)>;

struct TViewPickHooks {
  std::function<void(QWidget* View, TViewPickHandler Handler, const void* Owner)> SetPickHandler;
  std::function<void(QWidget* View, const void* Owner)> ClearPickHandler;
  std::function<void(QWidget* View, TViewPointHandler Handler, const void* Owner)>
      SetPointOnElementHandler;
  std::function<void(QWidget* View, const void* Owner)> ClearPointOnElementHandler;
  // Owner's connection picking follows the view's mode (on in the element
  // view) while Follow holds; off again when Owner lets go.
  std::function<void(QWidget* View, const void* Owner, bool Follow)> FollowConnectionMode;
};
// Empty until the editing view's target installs it: forms then get neither
// picked points nor points on elements.
extern TViewPickHooks ViewPickHooks;

// The handlers of the current model window's view (nothing without a view or
// without the hooks).
void SetViewPickHandler(TViewPickHandler Handler, const void* Owner);
void SetViewPointHandler(TViewPointHandler Handler, const void* Owner);
// The view's connection picking follows its object/element mode for Owner.
void FollowViewConnectionMode(const void* Owner);
// Clears both slots (and the connection picking) where they still hold
// Owner's handlers.
void ClearViewHandlers(const void* Owner);
