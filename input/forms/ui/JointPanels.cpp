/*
 * Embeds time-function and force-law forms in the panels of other forms and keeps them in step
 * with the shown data. Time forms are docked once and then given a new function, or hidden when
 * there is none. A law form is reused while the kind stays the same and is closed and made anew
 * when it changes.
 */
#include "input/forms/ui/JointPanels.h"

#include <QComboBox>
#include <QLayout>

#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/DataFrm.h"
#include "input/forms/ui/TimeFrm.h"
#include "model/ForceLawLists.h"

TTimeForm* DockTimeForm(TDataForm* Owner, QWidget* Panel) {
  auto* F = new TTimeForm(Owner);
  F->ParentForm = Owner;
  Panel->layout()->addWidget(F->PanelData);
  return F;
}

void AttachTimeFunction(TTimeForm* Form, TTimeFunction* Function, bool Quietly) {
  if (Form == nullptr) return;
  // The old flag is put back afterwards, so a call made while the form is already loading does not
  // end that state early.
  const bool Was = Form->Loading;
  Form->Loading = Quietly;
  Form->SetTimeFunction(Function);
  Form->Loading = Was;
  Form->HideData(Function == nullptr);
}

void FillLawCombo(QComboBox* Combo, TLawOwner Owner) {
  for (const TLawKindItem& I : LawKindItems(Owner)) Combo->addItem(QString::fromStdString(I.Label));
}

void ShowJointLawForm(TDataForm* Owner, QWidget* Panel, TDataForm*& Form, int32_t& Shown,
                      int32_t Kind, TBasicElement* Law) {
  // The caller's pointer is cleared along with the close, since it is passed by reference and
  // would otherwise refer to a closed form.
  if (Form != nullptr && (Kind != Shown || Law == nullptr)) {
    Form->FormClose();
    Form = nullptr;
  }
  Shown = Kind;
  if (Kind < 0 || Law == nullptr) return;
  if (Form == nullptr) {
    Form = CreateLawForm(Kind, Owner, Panel, Law);
    return;
  }
  auto* ListForm = dynamic_cast<TDataListForm*>(Form);
  auto* List = dynamic_cast<TBFrcList*>(Law);
  // A list law gives the form its entries, and other laws are loaded as a single element.
  if (ListForm != nullptr && List != nullptr)
    ListForm->SetElementList(&List->Entries);
  else
    Form->LoadQuietly(Law);
  Form->HideData(false);
}
