/*
 * Docks forms built by other units into panels of a host form, through creator functions held in
 * two global slots. When a creator is unset or returns null, a label with a language text takes
 * the form's place. The caller keeps the label, and for a law also the form and the kind shown,
 * and passes them by reference so that repeated calls reuse them.
 */
#include "input/forms/ui/FormSlots.h"

#include <QLabel>
#include <QLayout>

#include "foundation/LangTable.h"
#include "input/forms/ui/DListFrm.h"
#include "model/ForceLawLists.h"

TTimeFormSlot TimeFormSlot;
TLawFormSlot JointLawFormSlot;

namespace {

void ShowHint(QWidget* Panel, QLabel*& Hint, int32_t Text) {
  if (Hint == nullptr) {
    Hint = new QLabel(Panel);
    Hint->setObjectName("lbNotLinked");
    Hint->setWordWrap(true);
    Panel->layout()->addWidget(Hint);
  }
  Hint->setText(QString::fromStdString(LoadString(Text)));
  Hint->show();
}

}  // namespace

TDataForm* DockTimeForm(TDataForm* Owner, QWidget* Panel, QLabel*& Hint) {
  TDataForm* F = TimeFormSlot.Create ? TimeFormSlot.Create(Owner) : nullptr;
  if (F == nullptr) {
    ShowHint(Panel, Hint, 90951);
    return nullptr;
  }
  F->ParentForm = Owner;
  Panel->layout()->addWidget(F->PanelData);
  return F;
}

const char* const* JointLawLabels() {
  static const char* const Labels[10] = {
      "Линейный",        "Фрикционный",   "Упруго-фрикционный", "Упруго-2-фрикционный",
      "Упруго-вязкий",   "Точки (числа)", "Точки (выраж.)",     "Выражение",
      "Внешняя функция", "Список сил"};
  return Labels;
}

void ShowJointLawForm(TDataForm* Owner, QWidget* Panel, TDataForm*& Form, int32_t& Shown,
                      int32_t Kind, TBasicElement* Law, QLabel*& Hint) {
  // A form fits one kind, so it is closed on a change of kind; for the same kind it is kept and
  // merely reloaded.
  if (Form != nullptr && (Kind != Shown || Law == nullptr)) {
    Form->FormClose();
    Form = nullptr;
  }
  Shown = Kind;
  if (Hint != nullptr) Hint->hide();
  if (Kind < 0 || Law == nullptr) return;
  if (Form == nullptr) {
    if (JointLawFormSlot.Create) Form = JointLawFormSlot.Create(Owner, Kind);
    if (Form == nullptr) {
      ShowHint(Panel, Hint, 90950);
      return;
    }
    Form->ParentForm = Owner;
    Panel->layout()->addWidget(Form->PanelData);
  }
  // The choice goes by the actual types, not by Kind: a list form gets the entries when Law is a
  // list, otherwise the law is loaded whole.
  auto* ListForm = dynamic_cast<TDataListForm*>(Form);
  auto* List = dynamic_cast<TBFrcList*>(Law);
  if (ListForm != nullptr && List != nullptr)
    ListForm->SetElementList(&List->Entries);
  else
    Form->LoadQuietly(Law);
  Form->HideData(false);
}
