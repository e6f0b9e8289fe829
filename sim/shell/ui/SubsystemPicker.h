// The drop-down chooser of a model's subsystems (the model object and its
// included and external subsystems), shared by the windows that show one
// subsystem at a time.
#pragma once

#include <functional>

class QWidget;
class TElemListFrm;
class TStringList;
class TVXSimpleObject;
struct TPickerList;

// Drops the element chooser over Tree (a subsystem tree list) down under
// Edit with Shown selected. A picked model object goes to OnChosen (the
// chooser closes on any pick); OnClosed is called when the chooser closes
// and frees itself. Answers the chooser.
TElemListFrm* DropSubsystemPicker(const TPickerList& Tree, QWidget* Edit, TVXSimpleObject* Shown,
                                  std::function<void(TVXSimpleObject*)> OnChosen,
                                  std::function<void()> OnClosed);

// The chooser's list of a picker list ("$" lines own their sub-lists); the
// caller frees it with FreeElemList.
TStringList* ToElemList(const TPickerList& L);
