/*
 * Edits a TAFrc: three force and three torque expressions and the reference body. Controls are
 * told apart by their Tag property: 7 to 12 are the expressions and 3 is the reference body, while
 * other tags are passed on to TbiBdbiPtForm. SetCurrentData lets the base class take the element
 * first and then fills the fields under Loading. Edits return through edConstExprExit and
 * SelectBody, which write to the force and mark the form modified.
 */
#include "input/forms/ui/aFrcFrm.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "model/Body.h"
#include "model/LinearForces.h"
#include "model/ModelEvaluator.h"
#include "model/VXObject.h"

namespace {

// The names of the subsystems from Model down to the body, "." between them.
std::string DottedName(TVXSimpleObject* Model, const TBody* B) {
  // Base0 gets a fixed name and no path.
  if (B == Base0) return "Base0";
  std::string Name = B->GetName();
  auto* O = dynamic_cast<TVXSimpleObject*>(OwningModelObject(const_cast<TBody*>(B)));
  // Climbs from the body's owning object and puts each name in front: body b in s2 inside s1 gives
  // "s1.s2.b". The walk ends at Model, whose name is left out, at an object without an Owner, or
  // where the cast fails.
  while (O != nullptr && O != Model && O->Owner != nullptr) {
    Name = O->GetName() + "." + Name;
    O = dynamic_cast<TVXSimpleObject*>(OwningModelObject(O->Owner));
  }
  return Name;
}

}  // namespace

TAFrcForm::TAFrcForm(QWidget* Owner) : TbiBdbiPtForm(Owner, etConstant) {
  NamePrefix = "GFrc";
  // The factory by which the base form can create an element of this page's class.
  ElementClass = [](TBasicElement* AOwner) { return new TAFrc(AOwner); };
  GroupBox1->setTitle(U("Точка приведения сил (тело2) "));
  for (QWidget* W : std::initializer_list<QWidget*>{edX1, edY1, edZ1, lbBody2}) W->hide();
  cbElementGO->setEnabled(false);
  GroupBox2 = new QGroupBox(U("Сила/момент"), PanelForPoints);
  auto* G = new QFormLayout(GroupBox2);
  QHBoxLayout* Rows[2] = {new QHBoxLayout, new QHBoxLayout};
  // Pointers to the members, so that one loop can create all six fields; the order has to match
  // ForceText, which is indexed by the same k.
  TVxEdit** E[6] = {&edFX, &edFY, &edFZ, &edMX, &edMY, &edMZ};
  const char* Names[6] = {"edFX", "edFY", "edFZ", "edMX", "edMY", "edMZ"};
  for (int32_t k = 0; k < 6; ++k) {
    auto* Ed = new TVxEdit(GroupBox2);
    Ed->setObjectName(Names[k]);
    Ed->setProperty("Tag", 7 + k);
    Ed->SetExpressionType(etAdvancedConst);
    BindEdit(Ed, TEditKind::Const);
    // k / 3 is 0 for the three force fields and 1 for the three torque fields.
    Rows[k / 3]->addWidget(Ed);
    *E[k] = Ed;
  }
  G->addRow(U("Сила"), Rows[0]);
  G->addRow(U("Момент"), Rows[1]);
  lbBodyRef = new QLabel(U("Задать в СК тела"), GroupBox2);
  ceBodyRef = new QLineEdit(GroupBox2);
  ceBodyRef->setObjectName("ceBodyRef");
  ceBodyRef->setReadOnly(true);
  ceBodyRef->setProperty("Tag", 3);
  ceBodyRef->setToolTip(U("Система координат, в которой представлена сила"));
  btnBodyRef = new QToolButton(GroupBox2);
  btnBodyRef->setObjectName("btnBodyRef");
  auto* RefRow = new QHBoxLayout;
  RefRow->setContentsMargins(0, 0, 0, 0);
  RefRow->setSpacing(1);
  RefRow->addWidget(ceBodyRef, 1);
  RefRow->addWidget(btnBodyRef);
  G->addRow(lbBodyRef, RefRow);
  MakeBodyField(ceBodyRef, btnBodyRef, 3);
  lbBodyRef->hide();
  ceBodyRef->hide();
  btnBodyRef->hide();
  // Index 0 puts the force group above what the base form already laid out in the panel.
  qobject_cast<QVBoxLayout*>(PanelForPoints->layout())->insertWidget(0, GroupBox2);
  // Stays hidden until SetCurrentData finds a force to show.
  GroupBox2->hide();
}

TAFrc* TAFrcForm::Force() const { return dynamic_cast<TAFrc*>(CurrentData); }

TBody* TAFrcForm::ReferenceBody() const {
  TAFrc* F = Force();
  return F != nullptr ? F->RefBody : nullptr;
}

void TAFrcForm::ShowRefBody() {
  TAFrc* F = Force();
  if (F == nullptr) return;
  if (F->RefBody != nullptr) {
    // Paths are given relative to the object that owns the force.
    auto* M = dynamic_cast<TVXSimpleObject*>(OwningModelObject(F));
    const std::string Name = DottedName(M, F->RefBody);
    ceBodyRef->setText(QString::fromStdString(Name));
    ceBodyRef->setToolTip(QString::fromStdString(LoadString(262) + "(Ref) " + "\n\r" + Name));
  } else {
    ceBodyRef->setText(QString::fromStdString(FormatText(LoadString(334), {"(Ref)"})));
  }
}

void TAFrcForm::SetCurrentData(TBasicElement* Element) {
  TbiBdbiPtForm::SetCurrentData(Element);
  // The reference row depends on the list having elements, while the whole group also needs a
  // current force.
  const bool Any = Elements != nullptr && Elements->Count() > 0;
  lbBodyRef->setVisible(Any);
  ceBodyRef->setVisible(Any);
  btnBodyRef->setVisible(Any);
  TAFrc* F = Force();
  GroupBox2->setVisible(F != nullptr);
  if (F == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  TVxEdit* E[6] = {edFX, edFY, edFZ, edMX, edMY, edMZ};
  for (int32_t k = 0; k < 6; ++k) {
    E[k]->setText(QString::fromStdString(F->ForceText[size_t(k)]));
    ShowValueHint(E[k]);
  }
  ShowRefBody();
  Loading = Was;
}

void TAFrcForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  const int32_t Tag = E != nullptr ? E->property("Tag").toInt() : 0;
  // Other senders, and fields with tags outside 7 to 12, belong to the base form.
  if (E == nullptr || Tag < 7 || Tag > 12) {
    TbiBdbiPtForm::edConstExprExit(Sender);
    return;
  }
  const std::string T = E->text().toStdString();
  // A refused expression ends here, before the hint or the force is touched.
  if (!AcceptEditExpression(E)) return;
  ShowValueHint(E);
  TAFrc* F = Force();
  if (Loading || F == nullptr || T == EnterText) return;
  // Tag 7 is ForceText[0]; tag 10, the first torque field, is ForceText[3].
  F->ForceText[size_t(Tag - 7)] = T;
  // The stored text becomes the new reference, so leaving the field again without a change reports
  // nothing.
  EnterText = T;
  SetModified(true);
}

bool TAFrcForm::SelectBody(int32_t Tag, TBody* Body) {
  if (Tag != 3) {
    const bool R = TbiBdbiPtForm::SelectBody(Tag, Body);
    // Runs whatever the base form answered, because the group titles contain the body names.
    ShowBodyLabels();
    return R;
  }
  TAFrc* F = Force();
  // False tells the caller that nothing was chosen: no force, no body, or the same body again.
  if (F == nullptr || Body == nullptr || Body == F->RefBody) return false;
  F->SetRefBody(Body);
  ShowRefBody();
  SetModified(true);
  cDataModified(ceBodyRef);
  return true;
}

// Puts the name of the body that carries the force into both group titles. When body 2 is
// External, body 1 is named instead. A missing body is replaced by a text from the language table,
// and without a Model the body's plain name is used.
void TAFrcForm::ShowBodyLabels() {
  TbiBdbiPtForm::ShowBodyLabels();
  TAFrc* F = Force();
  if (F == nullptr) return;
  TBody* B2 = F->GetBody2();
  std::string Name;
  if (B2 == nullptr)
    Name = LoadString(672);
  else if (B2 == External)
    Name = F->Body1 != nullptr ? (Model ? Model->FullNameOrNone(F->Body1) : F->Body1->GetName())
                               : LoadString(671);
  else
    Name = Model ? Model->FullNameOrNone(B2) : B2->GetName();
  GroupBox1->setTitle(QString::fromStdString(LoadString(673) + " : " + Name));
  GroupBox2->setTitle(QString::fromStdString(LoadString(674) + " " + Name));
}
