#include "input/forms/ui/aFrcFrm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/Body.h"
#include "model/LinearForces.h"
#include "model/VXObject.h"

TAFrcForm::TAFrcForm(QWidget* Owner) : TbiBdbiPtForm(Owner) {
  NamePrefix = "GFrc";
  ElementClass = [](TBasicElement* AOwner) { return new TAFrc(AOwner); };
  GroupBox1->setTitle(QString::fromUtf8("Точка приведения сил (тело2) "));
  for (QWidget* W : std::initializer_list<QWidget*>{edX1, edY1, edZ1, lbBody2}) {
    W->hide();
  }
  cbElementGO->setEnabled(false);
  cbElementType->hide();
  GroupBox2 = new QGroupBox(QString::fromUtf8("Сила/момент"), PanelForPoints);
  GroupBox2->setObjectName("GroupBox2");
  auto* G = new QGridLayout(GroupBox2);
  G->setContentsMargins(4, 2, 4, 2);
  G->addWidget(new QLabel(QString::fromUtf8("Сила"), GroupBox2), 0, 0);
  G->addWidget(new QLabel(QString::fromUtf8("Момент"), GroupBox2), 1, 0);
  TVxEdit** Ptrs[] = {&edFX, &edFY, &edFZ, &edMX, &edMY, &edMZ};
  const char* Names[] = {"edFX", "edFY", "edFZ", "edMX", "edMY", "edMZ"};
  for (int32_t i = 0; i < 6; ++i) {
    *Ptrs[i] = NewEdit(GroupBox2, Names[i], i + 7, etConstant);
    G->addWidget(*Ptrs[i], i / 3, i % 3 + 1);
  }
  auto* Ref = new QWidget(PanelForPoints);
  auto* H = new QHBoxLayout(Ref);
  H->setContentsMargins(4, 0, 4, 0);
  lbBodyRef = new QLabel(QString::fromUtf8("Задать в СК тела"), Ref);
  ceBodyRef = new QLineEdit(Ref);
  ceBodyRef->setObjectName("ceBodyRef");
  ceBodyRef->setReadOnly(true);
  ceBodyRef->setProperty("Tag", 3);
  ceBodyRef->setToolTip(QString::fromUtf8("Система координат, в которой представлена сила"));
  ceBodyRefButton = new QToolButton(Ref);
  ceBodyRefButton->setText(QString::fromUtf8("…"));
  H->addWidget(lbBodyRef);
  H->addWidget(ceBodyRef, 1);
  H->addWidget(ceBodyRefButton);
  auto* PL = static_cast<QVBoxLayout*>(PanelForPoints->layout());
  PL->insertWidget(0, GroupBox2);
  PL->addWidget(Ref);
  lbBodyRef->hide();
  ceBodyRef->hide();
  ceBodyRefButton->hide();
}

TAFrc* TAFrcForm::Force() const { return dynamic_cast<TAFrc*>(CurrentData); }

void TAFrcForm::ShowRefBody() {
  TAFrc* F = Force();
  if (F == nullptr) return;
  if (F->RefBody != nullptr) {
    TVXSimpleObject* M = F->OwnerModel();
    const std::string Name = M != nullptr ? M->FullName(F->RefBody, false) : F->RefBody->GetName();
    ceBodyRef->setText(QString::fromStdString(Name));
    ceBodyRef->setToolTip(QString::fromStdString(LoadString(262) + "(Ref) \n\r" + Name));
  } else {
    ceBodyRef->setText(QString::fromStdString(FormatText(LoadString(334), {"(Ref)"})));
  }
}

void TAFrcForm::SetCurrentData(TBasicElement* Element) {
  TbiBdbiPtForm::SetCurrentData(Element);
  const bool Any = Elements != nullptr && Elements->Count() > 0;
  for (QWidget* W : std::initializer_list<QWidget*>{lbBodyRef, ceBodyRef, ceBodyRefButton})
    W->setVisible(Any);
  for (QWidget* W : std::initializer_list<QWidget*>{edX1, edY1, edZ1, lbBody2}) W->hide();
  GroupBox2->setVisible(Force() != nullptr);
  TAFrc* F = Force();
  if (F == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  auto Edits = ForceEdits();
  for (size_t i = 0; i < 6; ++i) ShowText(Edits[i], F->ForceText[i], {});
  Loading = Was;
  ShowRefBody();
}

void TAFrcForm::edConstExprExit(QObject* Sender) {
  const int32_t Tag = Sender != nullptr ? Sender->property("Tag").toInt() : 0;
  if (Tag >= 1 && Tag <= 6) {
    TbiBdbiPtForm::edConstExprExit(Sender);
    return;
  }
  if (Tag < 7 || Tag > 12 || !CommitText(Sender)) return;
  Force()->ForceText[size_t(Tag - 7)] = static_cast<TVxEdit*>(Sender)->text().toStdString();
  SetModified(true);
}

bool TAFrcForm::SelectBody(int32_t Tag, TBody* Body) {
  if (Tag != 3) return TbiBdbiPtForm::SelectBody(Tag, Body);
  TAFrc* F = Force();
  if (Body == nullptr || F == nullptr) return true;
  // The present reference body again leaves the chooser open.
  if (Body == F->RefBody) return false;
  F->SetRefBody(Body);
  ShowRefBody();
  SetModified(true);
  cDataModified(ceBodyRef);
  return true;
}

void TAFrcForm::ShowBodyLabels() {
  TbiBdbiPtForm::ShowBodyLabels();
  TAFrc* F = Force();
  if (F == nullptr) return;
  TBody* B2 = F->GetBody2();
  // The point of reduction belongs to body 1 when body 2 is the outside body.
  std::string Name;
  if (B2 == External)
    Name = BodyName(F->Body1, 671);
  else
    Name = BodyName(B2, 672);
  GroupBox1->setTitle(QString::fromStdString(LoadString(673) + " : " + Name));
  GroupBox2->setTitle(QString::fromStdString(LoadString(674) + " " + Name));
}
