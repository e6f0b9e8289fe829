/*
 * Edits the parameter record of a cylinder or cone element. SetCurrentData copies the record into
 * the controls, and the change handlers write back to it at once, then reload the form so that the
 * permitted mass modes match. The Loading flag separates the two directions: while it is set, the
 * handlers ignore changes made by the form itself. SaveToElement writes the texts and numbers once
 * more into the element it is given.
 */
#include "input/forms/ui/Cylfrm.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

#include "graphics3d/elements/GraphicElement.h"

TCylForm::TCylForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  QFormLayout* L = Rows();
  // The numbers 1, 2 and 3 of the text fields are the tags that TextOfTag maps to r1, r2 and h.
  edA = AddEdit(L, "Радиус R1", 1, etAdvancedConst, "Радиус нижнего основания конуса");
  edB = AddEdit(L, "Радиус R2", 2, etAdvancedConst, "Радиус вехнего основания конуса");
  edH = AddEdit(L, "Высота h", 3, etAdvancedConst, "Высота конуса");
  seAngle1 = AddReal(L, "Углы", -360, 360, 10, 2, 1);
  seAngle2 = AddReal(L, "", -360, 360, 10, 2, 2);
  seAngle1->setToolTip(QString::fromUtf8("Начальный и конечный уголы отрисовки конуса"));
  seNC = AddCount(L, "На основании", 2, 50, 2, 3);
  seNl = AddCount(L, "На образующей", 2, 50, 2, 4);
  cbClosingStyle = new QComboBox(PanelData);
  cbClosingStyle->addItems(
      {QString::fromUtf8("(Нет)"), QString::fromUtf8("Сектор"), QString::fromUtf8("Сегмент")});
  L->addRow(QString::fromUtf8("Замыкание"), cbClosingStyle);
  // The activated signal comes from a user's choice and not from setCurrentIndex, so loading an
  // element does not trigger it.
  connect(cbClosingStyle, &QComboBox::activated, this, [this] { cbClosingStyleChange(); });
}

ICylRec* TCylForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<ICylRec>() : nullptr;
}

void TCylForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  ICylRec* P = Params();
  if (P == nullptr) return;
  // Without the flag, setting the first angle could run SpinEditChanged, which would copy the
  // other controls, still showing the previous element, into this record. The old value is
  // restored because a caller may have set the flag already.
  const bool Was = Loading;
  Loading = true;
  ShowText(edA, P->r1);
  ShowText(edB, P->r2);
  ShowText(edH, P->h);
  seAngle1->setValue(P->f1);
  seAngle2->setValue(P->f2);
  seNC->setValue(P->npc);
  seNl->setValue(P->npl);
  cbClosingStyle->setCurrentIndex(P->closing);
  Loading = Was;
  // An open partial cone has no volume.
  const bool Open = P->closing == 0 && (P->f1 != 0 || P->f2 != 0);
  Editor()->SetMassModes(Open ? std::set<int32_t>{1} : std::set<int32_t>{0, 1});
}

// The pointer leads into the element's own record, so writing through it changes the element
// directly. Other tags, or no record, give null.
std::string* TCylForm::TextOfTag(int32_t Tag) {
  ICylRec* P = Params();
  if (P == nullptr) return nullptr;
  return Tag == 1 ? &P->r1 : Tag == 2 ? &P->r2 : Tag == 3 ? &P->h : nullptr;
}

void TCylForm::SpinEditChanged(QObject*) {
  ICylRec* P = Params();
  if (P == nullptr || Loading) return;
  P->f1 = seAngle1->value();
  P->f2 = seAngle2->value();
  P->npc = seNC->value();
  P->npl = seNl->value();
  SetModified(true);
  LoadQuietly(CurrentData);  // the mass modes follow the angles
}

void TCylForm::cbClosingStyleChange() {
  ICylRec* P = Params();
  if (P == nullptr || Loading) return;
  // An empty selection has index -1, which is raised to 0 before the narrowing to uint8_t.
  P->closing = uint8_t(std::max(0, cbClosingStyle->currentIndex()));
  LoadQuietly(CurrentData);
  SetModified(true);
}

// The closing is not copied here, since cbClosingStyleChange stores it when it is chosen. Data of
// another type counts as nothing to save and returns true.
bool TCylForm::SaveToElement(TBasicElement* Data) {
  auto* E = dynamic_cast<TGraphicElement*>(Data);
  ICylRec* P = E != nullptr ? E->ParamsAs<ICylRec>() : nullptr;
  if (P == nullptr) return true;
  P->r1 = edA->text().toStdString();
  P->r2 = edB->text().toStdString();
  P->h = edH->text().toStdString();
  P->f1 = seAngle1->value();
  P->f2 = seAngle2->value();
  P->npc = seNC->value();
  P->npl = seNl->value();
  return true;
}
