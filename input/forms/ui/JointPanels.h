// The embedded forms of the joint forms: the time-function form of a
// driven coordinate, a rod or a function-of-time transformation, and the
// force-law form of a joint coordinate or a degree of freedom.
#pragma once

#include <cstdint>

#include "input/forms/ui/LawForms.h"

class QComboBox;
class QWidget;
class TBasicElement;
class TDataForm;
class TTimeForm;
class TTimeFunction;

// A time-function form owned by Owner with its panel docked into Panel.
TTimeForm* DockTimeForm(TDataForm* Owner, QWidget* Panel);
// Shows Function in Form and its panel; Quietly while the owner loads (no
// change reports).
void AttachTimeFunction(TTimeForm* Form, TTimeFunction* Function, bool Quietly);
// Fills a law-kind combo with the items of the owner (item = kind + 1).
void FillLawCombo(QComboBox* Combo, TLawOwner Owner);
// Shows Law (of kind Kind, or none below 0) in the law form Form docked
// into Panel: a form of another kind is closed first, a missing one made
// with CreateLawForm. Shown keeps the kind shown.
void ShowJointLawForm(TDataForm* Owner, QWidget* Panel, TDataForm*& Form, int32_t& Shown,
                      int32_t Kind, TBasicElement* Law);
