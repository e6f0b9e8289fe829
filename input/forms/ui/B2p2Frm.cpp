/*
 * Edits the two attachment points of a link between two bodies, as six coordinate texts.
 * SetCurrentData fills the fields from the link, edConstExprExit writes one changed field back,
 * and puPointClick replaces a whole point with one picked in the model. A Tag from 1 to 6 ties
 * each field to its point and axis, and the same arithmetic is used for reading and writing.
 */
#include "input/forms/ui/B2p2Frm.h"
#include "platform/QtText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ProductSum.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/ModelEvaluator.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {}  // namespace

TbiBdbiPtForm::TbiBdbiPtForm(QWidget* Owner, TExpressionType PointKind) : TTwoBodyForm(Owner) {
  PanelForPoints = new QWidget(PanelData);
  PanelForPoints->setObjectName("PanelForPoints");
  auto* PL = new QVBoxLayout(PanelForPoints);
  PL->setContentsMargins(0, 0, 0, 0);
  GroupBox1 = new QGroupBox(U("Точки прикрепления"), PanelForPoints);
  auto* G = new QFormLayout(GroupBox1);
  lbBody1 = new QLabel(U("Тело1"), GroupBox1);
  lbBody2 = new QLabel(U("Тело2"), GroupBox1);
  // Holds the addresses of the member pointers, so the loop can fill the members themselves.
  TVxEdit** E[6] = {&edX1, &edY1, &edZ1, &edX2, &edY2, &edZ2};
  QHBoxLayout* Rows[2] = {new QHBoxLayout, new QHBoxLayout};
  for (int32_t k = 0; k < 6; ++k) {
    auto* Ed = new TVxEdit(GroupBox1);
    // For k = 4 the name is edY2: 'X' + 1 gives Y and 4 / 3 + 1 gives 2. Its Tag is 5.
    Ed->setObjectName(QString("ed%1%2").arg(QChar('X' + k % 3)).arg(k / 3 + 1));
    Ed->setProperty("Tag", k + 1);
    Ed->SetExpressionType(PointKind);
    BindEdit(Ed, TEditKind::Const);
    Rows[k / 3]->addWidget(Ed);
    *E[k] = Ed;
  }
  G->addRow(lbBody1);
  G->addRow(Rows[0]);
  G->addRow(lbBody2);
  G->addRow(Rows[1]);
  PL->addWidget(GroupBox1);
  // Stays hidden until SetCurrentData finds a link.
  GroupBox1->hide();
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout())) {
    // indexOf gives -1 when PanelForData is not in this layout; the points then go to the end
    // instead of just above it.
    const int At = L->indexOf(PanelForData);
    L->insertWidget(At >= 0 ? At : L->count(), PanelForPoints);
  }
}

// Null for a Tag outside 1 to 6, including the 0 read from a widget without that property.
TVxEdit* TbiBdbiPtForm::PointEdit(int32_t Tag) const {
  TVxEdit* const E[6] = {edX1, edY1, edZ1, edX2, edY2, edZ2};
  return Tag >= 1 && Tag <= 6 ? E[Tag - 1] : nullptr;
}

void TbiBdbiPtForm::SetCurrentData(TBasicElement* Element) {
  TTwoBodyForm::SetCurrentData(Element);
  TBiLinkElement* L = Link();
  GroupBox1->setVisible(L != nullptr);
  if (L == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  for (int32_t Tag = 1; Tag <= 6; ++Tag) {
    TVxEdit* E = PointEdit(Tag);
    // Tag 5 gives point 4 / 3 + 1 = 2 and axis 4 % 3 + 1 = 2, the Y of the second point.
    const int32_t P = (Tag - 1) / 3 + 1, Axis = (Tag - 1) % 3 + 1;
    E->setText(QString::fromStdString(L->GetPointText(P, Axis)));
    E->setToolTip(QString::fromStdString(LoadString(P == 1 ? 626 : 627)));
    ShowValueHint(E);
  }
  Loading = Was;
  ShowBodyLabels();
}

void TbiBdbiPtForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  const int32_t Tag = E != nullptr ? E->property("Tag").toInt() : 0;
  // A matching Tag alone is not enough: the sender must be the very field stored under it. Other
  // edits go to the base form.
  if (E == nullptr || Tag < 1 || Tag > 6 || PointEdit(Tag) != E) {
    TTwoBodyForm::edConstExprExit(Sender);
    return;
  }
  const std::string T = E->text().toStdString();
  if (!AcceptEditExpression(E)) return;
  ShowValueHint(E);
  TBiLinkElement* L = Link();
  // Leaving a field with its text unchanged neither writes to the link nor marks it modified.
  if (Loading || L == nullptr || T == EnterText) return;
  L->SetPointText((Tag - 1) / 3 + 1, (Tag - 1) % 3 + 1, T);
  EnterText = T;
  SetModified(true);
}

void TbiBdbiPtForm::ShowBodyLabels() {
  TBiLinkElement* L = Link();
  if (L == nullptr) return;
  // The external body is tested before the model is asked for a name, and a missing body shows the
  // string given by None.
  auto Name = [this](const TBody* B, int32_t None) {
    if (B == nullptr) return LoadString(None);
    if (B == External) return std::string("External");
    return Model != nullptr ? Model->FullNameOrNone(B) : B->GetName();
  };
  lbBody1->setText(QString::fromStdString(Name(L->Body1, 726)));
  lbBody2->setText(QString::fromStdString(Name(L->GetBody2(), 727)));
}

void TbiBdbiPtForm::cDataModified(QObject* Sender) {
  TTwoBodyForm::cDataModified(Sender);
  ShowBodyLabels();
}

// Texts run X, Y, Z from index 0, while axes count from 1. The caller must have checked that a
// link exists.
void TbiBdbiPtForm::WritePoint(int32_t Point, const std::string Texts[3]) {
  TBiLinkElement* L = Link();
  for (int32_t Axis = 1; Axis <= 3; ++Axis) L->SetPointText(Point, Axis, Texts[Axis - 1]);
}

void TbiBdbiPtForm::puPointClick(int32_t Tag) {
  // The pick is copied before the base handler runs, so the steps below do not depend on what it
  // does to these fields.
  TVX3DPoint* P = PickedPoint;
  TBody* B = PickedBody;
  TTwoBodyForm::puPointClick(Tag);
  // A refused body takes no point either.
  if (JoinsItself(Tag, B)) return;
  TBiLinkElement* L = Link();
  if (L == nullptr || P == nullptr || B == nullptr) return;
  // Only a point on one of the link's own bodies can be taken. If both ends are the same body, the
  // first point is the target.
  if (B != L->Body1 && B != L->GetBody2()) return;
  const int32_t Target = L->Body1 == B ? 1 : 2;
  auto* ElementModel = dynamic_cast<TVXSimpleObject*>(OwningModelObject(L));
  auto* PointModel = dynamic_cast<TVXSimpleObject*>(OwningModelObject(B));
  std::string Texts[3] = {P->GetCoordText(1), P->GetCoordText(2), P->GetCoordText(3)};
  // Replaces all three expressions with their current numbers, so the coordinates no longer follow
  // the picked point's parameters.
  auto Values = [P, &Texts] {
    TVector3 V;
    P->Evaluate(V);
    for (int32_t i = 0; i < 3; ++i) Texts[i] = FormatGeneral(V.Comp(i + 1), 6);
  };
  if (ElementModel != PointModel) {
    // A point of another sub-model: its texts mean nothing here.
    if (ShowMessageBox(LoadString(873), mtInformation, TMsgDlgButtons{mbOK, mbCancel}) == mrOk) {
      Values();
      WritePoint(Target, Texts);
    }
  } else if (PointEdit(Target == 1 ? 1 : 4)->ExpressionType() == etConstant) {
    std::string Failed;
    for (const std::string& T : Texts) {
      // Tested quietly: the question names every failing text at once.
      CheckProductSum(ElementModel != nullptr ? ElementModel->Identifiers.get() : nullptr, T);
      // Failing texts are joined by spaces: if "a" and "b" fail and "0" passes, the question shows
      // "a b".
      if (ProductSumCheck.Code != 0) Failed += (Failed.empty() ? "" : " ") + T;
    }
    // Any answer but Yes leaves before a coordinate is written. Yes turns all three texts into
    // numbers, even those that passed.
    if (!Failed.empty()) {
      if (ShowMessageBox(FormatText(LoadString(870), {Failed}), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
        return;
      Values();
    }
    WritePoint(Target, Texts);
  } else {
    WritePoint(Target, Texts);
  }
  LoadQuietly(L);
  SetModified(true);
}
