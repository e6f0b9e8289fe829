/*
 * Edits one oriented point at a time on a panel added to the list form it derives from.
 * SetCurrentData copies the point into the widgets with Loading set, and each handler writes one
 * changed value back and marks the data modified. Handlers find the component by the widget's Tag
 * or the turn index, so the tags set in the constructor and the bounds tested in the handlers must
 * stay in step.
 */
#include "input/forms/ui/OPntFrm.h"
#include "platform/QtText.h"

#include "model/Points.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {}  // namespace

TOrientedPointsForm::TOrientedPointsForm(QWidget* Owner) : TDataListForm(Owner) {
  NamePrefix = "OPoint";
  edName->setReadOnly(true);
  auto* Panel = new QWidget(PanelData);
  auto* L = new QVBoxLayout(Panel);
  L->setContentsMargins(0, 0, 0, 0);
  auto* Coords = new QGroupBox(U("Координаты"), Panel);
  auto* CL = new QFormLayout(Coords);
  // Pointers to the member pointers let one loop both create the widgets and fill the named
  // fields.
  TVxEdit** E[] = {&edX1, &edY1, &edZ1};
  const char* Hints[] = {"Координата X", "Координата Y", "Координата Z"};
  for (int i = 0; i < 3; ++i) {
    auto* Ed = new TVxEdit(Coords);
    Ed->SetExpressionType(etAdvancedConst);
    Ed->setProperty("Tag", i + 1);
    Ed->setToolTip(U(Hints[i]));
    BindEdit(Ed, TEditKind::Const);
    CL->addRow(QString(QChar('X' + i)), Ed);
    *E[i] = Ed;
  }
  L->addWidget(Coords);
  auto* Turn = new QGroupBox(U("Ориентация"), Panel);
  Turn->setToolTip(
      U("Последовательность поворотов. \r\nКаждый следующий поворот осуществляется "
        "вокруг\r\nнового положения осей."));
  auto* TL = new QFormLayout(Turn);
  QComboBox** C[] = {&cbRot1, &cbRot2, &cbRot3};
  QDoubleSpinBox** S[] = {&seAngle1, &seAngle2, &seAngle3};
  for (int i = 0; i < 3; ++i) {
    auto* Cb = new QComboBox(Turn);
    Cb->addItems({"X", "Y", "Z"});
    // Combos count turns from 0, while the spins below carry Tag 1 to 3 as the point's accessors
    // do; cbRot1Change adds the missing 1.
    Cb->setProperty("Tag", i);
    auto* Sp = new QDoubleSpinBox(Turn);
    Sp->setDecimals(8);
    Sp->setRange(-1e6, 1e6);
    Sp->setSingleStep(10);
    Sp->setProperty("Tag", i + 1);
    BindSpinEdit(Sp);
    auto* Row = new QHBoxLayout;
    Row->addWidget(Cb);
    Row->addWidget(Sp, 1);
    TL->addRow(QString::number(i + 1), Row);
    // The activated signal comes only from a user's choice, so setCurrentIndex during loading does
    // not reach the handler.
    connect(Cb, &QComboBox::activated, this, [this, i] { cbRot1Change(i); });
    *C[i] = Cb;
    *S[i] = Sp;
  }
  L->addWidget(Turn);
  auto* Comment = new QGroupBox(U("Комментарий"), Panel);
  EdOPointComment = new QLineEdit(Comment);
  (new QVBoxLayout(Comment))->addWidget(EdOPointComment);
  L->addWidget(Comment);
  connect(EdOPointComment, &QLineEdit::textEdited, this, [this] { EdOPointCommentChange(); });
  if (auto* PL = qobject_cast<QVBoxLayout*>(PanelData->layout())) PL->insertWidget(2, Panel);
}

// Null when nothing is selected or the element is of another type; callers test for it before
// touching the point.
TVX3DOrientedPoint* TOrientedPointsForm::Point() const {
  return dynamic_cast<TVX3DOrientedPoint*>(CurrentData);
}

void TOrientedPointsForm::SetCurrentData(TBasicElement* Element) {
  TDataListForm::SetCurrentData(Element);
  TVX3DOrientedPoint* P = Point();
  if (P == nullptr) return;
  // The former flag is put back instead of false, so a load nested in an outer one does not end
  // the outer one's guard.
  const bool Was = Loading;
  Loading = true;
  TVxEdit* E[] = {edX1, edY1, edZ1};
  QComboBox* C[] = {cbRot1, cbRot2, cbRot3};
  QDoubleSpinBox* S[] = {seAngle1, seAngle2, seAngle3};
  for (int32_t i = 1; i <= 3; ++i) {
    E[i - 1]->setText(QString::fromStdString(P->GetCoordText(i)));
    // The point numbers its axes from 1 and the combo from 0: axis 3 selects item 2, "Z".
    C[i - 1]->setCurrentIndex(P->GetAxis(i) - 1);
    S[i - 1]->setValue(P->GetAngle(i));
  }
  EdOPointComment->setText(QString::fromStdString(P->PointName));
  Loading = Was;
}

void TOrientedPointsForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  TVX3DOrientedPoint* P = Point();
  if (E == nullptr) return;
  // The check runs before the test for a point, so a bad expression is rejected even when there is
  // nothing to store it in.
  if (!CheckEditExpression(E->text().toStdString(), E->ExpressionType(), Model)) {
    RejectEdit(E);
    return;
  }
  ShowValueHint(E);
  if (P == nullptr || Loading) return;
  const std::string T = E->text().toStdString();
  const int32_t Tag = E->property("Tag").toInt();
  // Leaving a field without changing its text must not mark the data modified. EnterText takes the
  // stored text afterwards, so a second exit with the same text stops here too.
  if (T == EnterText || Tag < 1 || Tag > 3) return;
  P->SetCoordText(Tag, T);
  EnterText = T;
  SetModified(true);
}

void TOrientedPointsForm::SpinEditChanged(QObject* Sender) {
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  TVX3DOrientedPoint* P = Point();
  // Loading is tested before SpinCommit, so values set by SetCurrentData are never taken as edits.
  if (S == nullptr || P == nullptr || Loading || !SpinCommit(S)) return;
  const int32_t Tag = S->property("Tag").toInt();
  if (Tag < 1 || Tag > 3 || S->value() == P->GetAngle(Tag)) return;
  P->SetAngle(Tag, S->value());
  SetModified(true);
}

void TOrientedPointsForm::cbRot1Change(int32_t Tag) {
  QComboBox* C[] = {cbRot1, cbRot2, cbRot3};
  TVX3DOrientedPoint* P = Point();
  if (P == nullptr || Loading || Tag < 0 || Tag > 2) return;
  const int32_t Axis = C[Tag]->currentIndex() + 1;
  if (Axis == P->GetAxis(Tag + 1)) return;
  P->SetAxis(Tag + 1, Axis);
  SetModified(true);
}

// Runs at each keystroke and stores the text unchecked in PointName; there is no separate commit
// step.
void TOrientedPointsForm::EdOPointCommentChange() {
  TVX3DOrientedPoint* P = Point();
  if (P == nullptr || Loading) return;
  const std::string T = EdOPointComment->text().toStdString();
  if (T == P->PointName) return;
  P->PointName = T;
  SetModified(true);
}
