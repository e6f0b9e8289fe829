/*
 * Shows the two attachment points of a joint as six coordinate texts and writes edits back. Tags 1
 * to 3 are x, y, z of point 1 and tags 4 to 6 those of point 2, and the point and axis numbers are
 * computed from them. A new text goes to the joint data and, if the owner form shows a joint, to
 * that joint as well, so the two stay equal. A picked point takes the same path after its
 * coordinates are turned into usable texts. SetOwnerForm has to come before the data is loaded,
 * since the body labels are not written without an owner form.
 */
#include "input/forms/ui/JSimple.h"
#include "platform/QtText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cctype>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ProductSum.h"
#include "input/forms/ui/BiBdFrm.h"
#include "model/Joints.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {
// Whether a coordinate text of a picked point is a constant over the
// identifiers of Ids: every name in it known there (checking it would make
// the unknown ones new identifiers of the joint's model) and the text a sum
// of products.
bool FitsModel(TIdentifierList* Ids, const std::string& T) {
  // Walks the text once and looks up names alone. In "2*a1+1e-3" it skips 2 and *, looks up a1,
  // skips + and takes 1e-3 as one number.
  for (size_t I = 0; I < T.size();) {
    const unsigned char C = static_cast<unsigned char>(T[I]);
    if (std::isdigit(C) || C == '.') {
      // A number, its exponent included.
      while (I < T.size() && (std::isdigit(static_cast<unsigned char>(T[I])) || T[I] == '.')) ++I;
      // Without this step the e of an exponent would be taken for a name, and a plain number would
      // be refused.
      if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
        ++I;
        if (I < T.size() && (T[I] == '+' || T[I] == '-')) ++I;
        while (I < T.size() && std::isdigit(static_cast<unsigned char>(T[I]))) ++I;
      }
    } else if (std::isalpha(C) || C == '_') {
      const size_t B = I;
      while (I < T.size() && (std::isalnum(static_cast<unsigned char>(T[I])) || T[I] == '_')) ++I;
      if (Ids == nullptr || Ids->FindByName(T.substr(B, I - B)) == nullptr) return false;
    } else {
      ++I;
    }
  }
  // The verdict is left in the shared ProductSumCheck, so it must be read before another check
  // overwrites it.
  CheckProductSum(Ids, T);
  return ProductSumCheck.Code == 0;
}
}  // namespace

TJointSimpleForm::TJointSimpleForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(PanelData);
  PageControl->setObjectName("PageControl");
  L->addWidget(PageControl, 1);
  tsGeometry = AddPage(U("Геометрия"));
  gbPoints = new QGroupBox(U("Шарнирные точки"), tsGeometry);
  auto* G = new QFormLayout(gbPoints);
  lbBody1 = new QLabel(gbPoints);
  lbBody2 = new QLabel(gbPoints);
  TVxEdit** Edits[6] = {&edX1, &edY1, &edZ1, &edX2, &edY2, &edZ2};
  // K is split into axis and point: K = 5 gives axis offset 1 and point 2, hence the name edY2.
  for (int32_t K = 1; K <= 6; ++K) {
    if (K == 1) G->addRow(lbBody1);
    if (K == 4) G->addRow(lbBody2);
    auto* E = new TVxEdit(gbPoints);
    E->setObjectName(QString("ed%1%2").arg(QChar('X' + (K - 1) % 3)).arg((K - 1) / 3 + 1));
    E->SetExpressionType(etConstant);
    E->setProperty("Tag", K);
    BindEdit(E, TEditKind::Const);
    G->addRow(QString(QChar('x' + (K - 1) % 3)), E);
    *Edits[K - 1] = E;
  }
  tsGeometry->layout()->addWidget(gbPoints);
  static_cast<QVBoxLayout*>(tsGeometry->layout())->addStretch(1);
}

QWidget* TJointSimpleForm::AddPage(const QString& Caption) {
  auto* P = new QWidget;
  // The layout installs itself on the page, and callers cast it back to QVBoxLayout, so its type
  // must stay as it is.
  new QVBoxLayout(P);
  PageControl->addTab(P, Caption);
  return P;
}

void TJointSimpleForm::SetOwnerForm(TTwoBodyForm* Form) {
  OwnerForm = Form;
  ParentForm = Form;
}

TJointData* TJointSimpleForm::JointData() const { return dynamic_cast<TJointData*>(CurrentData); }

TJoint* TJointSimpleForm::OwnerJoint() const {
  return OwnerForm != nullptr ? dynamic_cast<TJoint*>(OwnerForm->CurrentData) : nullptr;
}

void TJointSimpleForm::SetCurrentData(TBasicElement* Data) {
  // The base call comes first because JointData reads CurrentData.
  TDataForm::SetCurrentData(Data);
  TJointData* D = JointData();
  TVxEdit* Edits[6] = {edX1, edY1, edZ1, edX2, edY2, edZ2};
  for (int32_t K = 1; K <= 6; ++K) {
    TVxEdit* E = Edits[K - 1];
    E->setText(D != nullptr
                   ? QString::fromStdString(D->GetPointText((K - 1) / 3 + 1, (K - 1) % 3 + 1))
                   : QString());
    E->setEnabled(D != nullptr);
    if (D != nullptr) ShowValueHint(E);
  }
  ShowBodyLabels();
}

// Body 1 is shown by its plain name, while body 2 may lie elsewhere and gets the full name that
// the owning object gives it. A missing body yields text 726 or 727, and the null test must
// precede the comparisons with Base0 and External.
std::string TJointSimpleForm::BodyLabel(bool Second) const {
  TJointData* D = JointData();
  if (D == nullptr) return {};
  TBody* B = Second ? D->GetBody2() : D->Body1;
  if (B == nullptr) return LoadString(Second ? 727 : 726);
  if (B == Base0) return "Base0";
  if (!Second) return B->GetName();
  if (B == External) return "External";
  auto* M = dynamic_cast<TVXSimpleObject*>(D->Owner);
  return M != nullptr ? M->FullName(B, false) : B->GetName();
}

void TJointSimpleForm::ShowBodyLabels() {
  if (JointData() == nullptr || OwnerForm == nullptr) return;
  for (auto [Label, Second] : {std::pair{lbBody1, false}, std::pair{lbBody2, true}}) {
    const QString T = QString::fromStdString(BodyLabel(Second));
    Label->setText(T);
    Label->setToolTip(T);
  }
}

void TJointSimpleForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  const int32_t Tag = E != nullptr ? E->property("Tag").toInt() : 0;
  TJointData* D = JointData();
  // Edits with other tags, such as those a derived form adds, are left to the base class.
  if (E == nullptr || Tag < 1 || Tag > 6 || D == nullptr) {
    TDataForm::edConstExprExit(Sender);
    return;
  }
  const std::string Text = E->text().toStdString();
  // A text that fails the check is rejected before anything is stored, so the joint keeps its last
  // good text.
  if (!CheckEditExpression(Text, E->ExpressionType(), Model)) {
    RejectEdit(E);
    return;
  }
  ShowValueHint(E);
  // EnterText holds the text last taken over, so leaving the edit again without a change neither
  // stores nor marks anything.
  if (Loading || Text == EnterText) return;
  EnterText = Text;
  // Tag 6 gives point 2, axis 3.
  const int32_t P = (Tag - 1) / 3 + 1, A = (Tag - 1) % 3 + 1;
  D->SetPointText(P, A, Text);
  // The qualified call runs TBiLinkElement's own version and does not dispatch to an override in
  // the joint.
  if (TJoint* J = OwnerJoint()) J->TBiLinkElement::SetPointText(P, A, Text);
  if (auto* G = dynamic_cast<TGeneralizedJoint*>(D)) G->SyncEndTransforms();
  SetModified(true);
}

// Gathers all three texts before the first write, so a user who cancels leaves the joint
// untouched.
bool TJointSimpleForm::ApplyPickedPoint(TDataForm* Form, TVX3DPoint* Point) {
  (void)Form;
  TJointData* D = JointData();
  if (D == nullptr || Point == nullptr) return false;
  // A point whose owner is not body 1 goes to point 2 without a further test.
  const int32_t P = Point->Owner == D->Body1 ? 1 : 2;
  std::array<std::string, 3> Texts;
  const auto Numbers = [&] {
    for (int32_t A = 1; A <= 3; ++A) Texts[size_t(A - 1)] = FormatGeneral(Point->Value.Comp(A), 6);
  };
  // Within the same object the names in the texts refer to the same identifiers, so expressions
  // can be kept. A point of another object is taken over as numbers, because its names may mean
  // something else here.
  if (Point->ModelObject() == D->Owner) {
    std::string Failing;
    auto* M = dynamic_cast<TVXSimpleObject*>(D->Owner);
    TIdentifierList* Ids = M != nullptr ? M->Identifiers.get() : nullptr;
    for (int32_t A = 1; A <= 3; ++A) {
      const std::string& T = Point->GetCoordText(A);
      // The failing texts are collected, separated by blanks, so that one question can list them
      // together.
      if (!FitsModel(Ids, T)) Failing += (Failing.empty() ? "" : " ") + T;
    }
    if (!Failing.empty()) {
      if (ShowMessageBox(FormatText(LoadString(870), {Failing}), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
        return false;
      // One failing text is enough to turn all three coordinates into numbers; for x = "a", y =
      // "b", z = "1" with only b unknown, a is replaced by its value too.
      Numbers();
    } else {
      for (int32_t A = 1; A <= 3; ++A) Texts[size_t(A - 1)] = Point->GetCoordText(A);
    }
  } else {
    if (ShowMessageBox(LoadString(873), mtInformation, TMsgDlgButtons{mbOK, mbCancel}) != mrOk)
      return false;
    Numbers();
  }
  for (int32_t A = 1; A <= 3; ++A) {
    D->SetPointText(P, A, Texts[size_t(A - 1)]);
    if (TJoint* J = OwnerJoint()) J->TBiLinkElement::SetPointText(P, A, Texts[size_t(A - 1)]);
  }
  // Reloading shows the new texts in the edits, which the direct writes above do not touch.
  LoadQuietly(D);
  if (auto* G = dynamic_cast<TGeneralizedJoint*>(D)) G->SyncEndTransforms();
  SetModified(true);
  return true;
}
