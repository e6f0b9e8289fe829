/*
 * Edits one TETtvrv on two tabs, its initial value on the first and its force law on the second.
 * SetCurrentData fills the controls under Loading, so the handlers this sets off leave the element
 * alone. User edits come back through SpinEditChanged, cbJFrcTypeChange and chkLinearClick, which
 * write to the element at once and mark the form modified. Loading and a user's choice of law both
 * end in SetForceLaw, which swaps the embedded law form.
 */
#include "input/forms/ui/TvRvFrm.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "input/forms/ui/GJntFrm.h"
#include "input/forms/ui/JointPanels.h"
#include "model/ElementaryTransforms.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {}  // namespace

TTvRvForm::TTvRvForm(QWidget* Owner) : TETForm(Owner) {
  tsCoordinate = AddPage(U("Координата"));
  auto* F = new QFormLayout;
  seX0 = new QDoubleSpinBox(tsCoordinate);
  seX0->setObjectName("seX0");
  // A QDoubleSpinBox rounds to two decimals by default, which would cut a small initial value as
  // soon as it is loaded.
  seX0->setDecimals(12);
  seX0->setRange(-1e12, 1e12);
  F->addRow(U("x0"), seX0);
  chkLinear = new QCheckBox(U("Координата линеаризуема"), tsCoordinate);
  chkLinear->hide();
  F->addRow(chkLinear);
  auto* L1 = static_cast<QVBoxLayout*>(tsCoordinate->layout());
  L1->addLayout(F);
  L1->addStretch(1);
  tsForce = AddPage(U("Сила/Момент"));
  cbJFrcType = new QComboBox(tsForce);
  cbJFrcType->setObjectName("cbJFrcType");
  FillLawCombo(cbJFrcType, TLawOwner::DegreeOfFreedom);
  PanelForForce = new QWidget(tsForce);
  PanelForForce->setObjectName("PanelForForce");
  new QVBoxLayout(PanelForForce);
  PanelForForce->layout()->setContentsMargins(0, 0, 0, 0);
  auto* L2 = static_cast<QVBoxLayout*>(tsForce->layout());
  L2->addWidget(cbJFrcType);
  L2->addWidget(PanelForForce);
  L2->addStretch(1);
  BindSpinEdit(seX0);
  connect(seX0, &QDoubleSpinBox::valueChanged, this, [this] { SpinEditChanged(seX0); });
  // activated comes from the user's choice alone, so the setCurrentIndex calls below do not start
  // cbJFrcTypeChange.
  connect(cbJFrcType, &QComboBox::activated, this, [this] { cbJFrcTypeChange(); });
  connect(chkLinear, &QCheckBox::clicked, this, [this] { chkLinearClick(); });
  BindComboBox(cbJFrcType);
}

TETtvrv* TTvRvForm::Coordinate() const { return dynamic_cast<TETtvrv*>(CurrentData); }

void TTvRvForm::SetTypeIndex(int32_t Type) {
  TETForm::SetTypeIndex(Type);
  if (Type == ETType::tv) {
    Angular = false;
    // The step for a translation follows the model's size: a model of size 5 gives steps of 0.5.
    seX0->setSingleStep(Model != nullptr ? Model->Size / 10 : 0.1);
  } else if (Type == ETType::rv) {
    Angular = true;
    seX0->setSingleStep(1);
  }
}

void TTvRvForm::SetCurrentData(TBasicElement* Data) {
  // The old flag is put back at the end, so a load nested in an owner's load does not switch
  // Loading off too early.
  const bool Was = Loading;
  Loading = true;
  TETForm::SetCurrentData(Data);
  if (TETtvrv* C = Coordinate()) {
    seX0->setValue(C->Coord0);
    auto* G = dynamic_cast<TGeneralJointForm*>(ParentForm);
    // CanLinear belongs to the element of the enclosing joint form, not to the coordinate; without
    // that element the box shows checked.
    TET* E = G != nullptr ? dynamic_cast<TET*>(G->CurrentData) : nullptr;
    chkLinear->setChecked(E == nullptr || E->CanLinear);
    // Entry 0 means no law, so the index is the law type plus one: type -1 selects entry 0, type 2
    // entry 3.
    cbJFrcType->setCurrentIndex(C->GetForceLawType() + 1);
    SetForceLaw(C->GetForceLawType());
  }
  Loading = Was;
}

void TTvRvForm::SetForceLaw(int32_t LawType) {
  TETtvrv* C = Coordinate();
  // The type goes in first, since the call below reads ForceLaw from the element.
  if (C != nullptr) C->SetForceLawType(LawType);
  ShowJointLawForm(this, PanelForForce, LawForm, CurrentLaw, LawType,
                   C != nullptr ? C->ForceLaw.get() : nullptr);
}

void TTvRvForm::cbJFrcTypeChange() {
  TETtvrv* C = Coordinate();
  if (C == nullptr || Loading) return;
  const int32_t Sel = cbJFrcType->currentIndex();
  const int32_t Old = C->GetForceLawType();
  if (Sel - 1 == Old) return;
  // Replacing an existing law needs a confirmation; starting from no law (-1) does not. On refusal
  // the combo returns to the old entry and the element is untouched.
  if (Old >= 0 &&
      ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
    cbJFrcType->setCurrentIndex(Old + 1);
    return;
  }
  C->SetForceLawType(Sel - 1);
  SetModified(true);
  SetForceLaw(Sel - 1);
}

void TTvRvForm::SpinEditChanged(QObject* Sender) {
  TETtvrv* C = Coordinate();
  if (Sender != seX0 || C == nullptr || Loading || !SpinCommit(seX0)) return;
  if (C->Coord0 == seX0->value()) return;
  C->Coord0 = seX0->value();
  SetModified(true);
}

void TTvRvForm::chkLinearClick() {
  auto* G = dynamic_cast<TGeneralJointForm*>(ParentForm);
  TET* E = G != nullptr ? dynamic_cast<TET*>(G->CurrentData) : nullptr;
  if (E == nullptr || Loading || E->CanLinear == chkLinear->isChecked()) return;
  E->CanLinear = chkLinear->isChecked();
  SetModified(true);
}
