// Forms that the joint forms embed but that other units of this folder
// build: the time-function form and the force-law forms. Those units fill
// the slots when they are linked in; while a slot is empty the owner shows
// a hint label in the panel the embedded form would take.
#pragma once

#include <cstdint>
#include <functional>

class QLabel;
class QWidget;
class TDataForm;
class TTimeFunction;

struct TTimeFormSlot {
  // A time-function form owned by Owner (its ParentForm set), not showing
  // a function yet; the owner docks its PanelData.
  std::function<TDataForm*(TDataForm* Owner)> Create;
  // Attaches Function (owned by the model element) to a form that Create
  // made; Quietly: no change reports while the owner loads.
  std::function<void(TDataForm* Form, TTimeFunction* Function, bool Quietly)> SetTimeFunction;
};
extern TTimeFormSlot TimeFormSlot;

struct TLawFormSlot {
  // The detail form of force-law kind Kind (0 to 9) owned by Owner, or
  // nullptr. The owner docks its PanelData, then hands kind 9 (a list form)
  // the law's entries with SetElementList and loads every other kind with
  // LoadQuietly.
  std::function<TDataForm*(TDataForm* Owner, int32_t Kind)> Create;
};
// The law forms of joint coordinates and degrees of freedom.
extern TLawFormSlot JointLawFormSlot;

// A time-function form docked into Panel, or, while the slot is empty, a
// hint label there (its text language text 90951). Form stays nullptr then.
TDataForm* DockTimeForm(TDataForm* Owner, QWidget* Panel, QLabel*& Hint);
// The law labels of the joint forms' law combo, in kind order 0 to 9.
const char* const* JointLawLabels();

class TBasicElement;
// Shows Law (of kind Kind, or none below 0) in the law form Form docked
// into Panel: a form of another kind is closed first, a missing one made
// through JointLawFormSlot (a hint label in Panel while the slot is empty).
// Shown keeps the kind shown.
void ShowJointLawForm(TDataForm* Owner, QWidget* Panel, TDataForm*& Form, int32_t& Shown,
                      int32_t Kind, TBasicElement* Law, QLabel*& Hint);
