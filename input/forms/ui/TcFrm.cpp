/*
 * Turns the axis form into an editor of three translation coordinates. The inherited edits are
 * bound again as constant expressions, and their texts are read from and written to TETtc as text,
 * not as numbers.
 */
#include "input/forms/ui/TcFrm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>

#include "model/ElementaryTransforms.h"

TETTcForm::TETTcForm(QWidget* Owner) : TETForm(Owner) {
  gbVector->setTitle(QString::fromUtf8("Вектор сдвига"));
  cbVector->hide();
  for (TVxEdit* E : {edEX, edEY, edEZ}) {
    E->SetExpressionType(etConstant);
    BindEdit(E, TEditKind::Const);
  }
}

TETtc* TETTcForm::Tc() const { return dynamic_cast<TETtc*>(CurrentData); }

void TETTcForm::SetCurrentData(TBasicElement* Data) {
  // The base call must come first: it fills the same three edits from the axis or blanks them, and
  // the loop then puts the coordinate expressions in their place.
  TETForm::SetCurrentData(Data);
  TETtc* C = Tc();
  TVxEdit* Edits[3] = {edEX, edEY, edEZ};
  for (int32_t T = 1; T <= 3; ++T) {
    Edits[T - 1]->setText(C != nullptr ? QString::fromStdString(C->GetCoordText(T)) : QString());
    if (C != nullptr) ShowValueHint(Edits[T - 1]);
  }
}

void TETTcForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  TETtc* C = Tc();
  const int32_t Tag = E != nullptr ? E->property("Tag").toInt() : 0;
  if (E == nullptr || C == nullptr || Tag < 1 || Tag > 3) {
    TETForm::edConstExprExit(Sender);
    return;
  }
  const std::string Text = E->text().toStdString();
  if (!CheckEditExpression(Text, E->ExpressionType(), Model)) {
    RejectEdit(E);
    return;
  }
  ShowValueHint(E);
  // The check above runs even for an unchanged text. EnterText then takes the stored text, so a
  // second exit with the same text reports no change.
  if (Loading || Text == EnterText) return;
  EnterText = Text;
  C->SetCoordText(Tag, Text);
  SetModified(true);
}
