#include "input/forms/ui/B2p2Frm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "elementbase/ReaderChecks.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

TbiBdbiPtForm::TbiBdbiPtForm(QWidget* Owner) : TTwoBodyForm(Owner) {
  PanelForPoints = new QWidget(PanelData);
  PanelForPoints->setObjectName("PanelForPoints");
  auto* PL = new QVBoxLayout(PanelForPoints);
  PL->setContentsMargins(0, 0, 0, 0);
  GroupBox1 = new QGroupBox(QString::fromUtf8("Точки прикрепления"), PanelForPoints);
  GroupBox1->setObjectName("GroupBox1");
  auto* G = new QGridLayout(GroupBox1);
  G->setContentsMargins(4, 2, 4, 2);
  lbBody1 = new QLabel(QString::fromUtf8("Тело1"), GroupBox1);
  lbBody2 = new QLabel(QString::fromUtf8("Тело2"), GroupBox1);
  G->addWidget(lbBody1, 0, 0, 1, 3);
  G->addWidget(lbBody2, 2, 0, 1, 3);
  TVxEdit** Ptrs[] = {&edX1, &edY1, &edZ1, &edX2, &edY2, &edZ2};
  const char* Names[] = {"edX1", "edY1", "edZ1", "edX2", "edY2", "edZ2"};
  for (int32_t i = 0; i < 6; ++i) {
    *Ptrs[i] = NewEdit(GroupBox1, Names[i], i + 1, etConstant);
    G->addWidget(*Ptrs[i], i < 3 ? 1 : 3, i % 3);
  }
  PL->addWidget(GroupBox1);
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout()))
    L->insertWidget(L->indexOf(PanelForData), PanelForPoints);
  GroupBox1->hide();
}

TVxEdit* TbiBdbiPtForm::NewEdit(QWidget* Parent, const char* Name, int32_t Tag,
                                TExpressionType Type) {
  auto* E = new TVxEdit(Parent);
  E->setObjectName(Name);
  E->SetExpressionType(Type);
  E->setProperty("Tag", Tag);
  BindEdit(E, TEditKind::Const);
  return E;
}

void TbiBdbiPtForm::SetPointExpressionType(TExpressionType Type) {
  for (TVxEdit* E : PointEdits()) E->SetExpressionType(Type);
}

void TbiBdbiPtForm::ShowText(TVxEdit* Edit, const std::string& Text, const std::string& Hint) {
  Edit->setText(QString::fromStdString(Text));
  Edit->setToolTip(QString::fromStdString(Hint));
  ShowValueHint(Edit);
}

bool TbiBdbiPtForm::CommitText(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return false;
  if (!CheckEditExpression(E->text().toStdString(), E->ExpressionType(), Model)) {
    if (Closing)
      E->clear();
    else
      RejectEdit(E);
    return false;
  }
  ShowValueHint(E);
  const std::string T = E->text().toStdString();
  if (Loading || CurrentData == nullptr || T == EnterText) return false;
  EnterText = T;
  return true;
}

void TbiBdbiPtForm::SetCurrentData(TBasicElement* Element) {
  TTwoBodyForm::SetCurrentData(Element);
  TBiLinkElement* L = Link();
  GroupBox1->setVisible(L != nullptr);
  if (L == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  auto Edits = PointEdits();
  for (int32_t Tag = 1; Tag <= 6; ++Tag)
    ShowText(Edits[size_t(Tag - 1)], L->GetPointText((Tag - 1) / 3 + 1, (Tag - 1) % 3 + 1),
             LoadString(Tag <= 3 ? 626 : 627));
  Loading = Was;
  ShowBodyLabels();
}

void TbiBdbiPtForm::edConstExprExit(QObject* Sender) {
  const int32_t Tag = Sender != nullptr ? Sender->property("Tag").toInt() : 0;
  if (Tag < 1 || Tag > 6) return;
  if (!CommitText(Sender)) return;
  TBiLinkElement* L = Link();
  L->SetPointText((Tag - 1) / 3 + 1, (Tag - 1) % 3 + 1,
                  static_cast<TVxEdit*>(Sender)->text().toStdString());
  SetModified(true);
}

std::string TbiBdbiPtForm::BodyName(const TBody* Body, int32_t Missing) const {
  if (Body == nullptr) return LoadString(Missing);
  if (Body == External) return "External";
  return Model != nullptr ? Model->FullNameOrNone(Body) : Body->GetName();
}

void TbiBdbiPtForm::ShowBodyLabels() {
  TBiLinkElement* L = Link();
  if (L == nullptr) return;
  lbBody1->setText(QString::fromStdString(BodyName(L->Body1, 726)));
  lbBody2->setText(QString::fromStdString(BodyName(L->GetBody2(), 727)));
}

void TbiBdbiPtForm::cDataModified(QObject* Sender) {
  TTwoBodyForm::cDataModified(Sender);
  ShowBodyLabels();
}

void TbiBdbiPtForm::puPointClick(int32_t Tag) {
  TTwoBodyForm::puPointClick(Tag);
  TBiLinkElement* L = Link();
  if (Tag != 3 || L == nullptr || PickedPoint == nullptr || PickedBody == nullptr) return;
  const int32_t Target = L->Body1 == PickedBody ? 1 : 2;
  TVector3 V{0, 0, 0};
  PickedPoint->Evaluate(V);
  std::array<std::string, 3> Texts, Numbers;
  for (int32_t i = 0; i < 3; ++i) {
    Texts[size_t(i)] = PickedPoint->GetCoordText(i + 1);
    Numbers[size_t(i)] = FormatGeneral(V[i], 6);
  }
  const std::array<std::string, 3>* Taken = &Texts;
  TVXSimpleObject* Own = L->OwnerModel();
  auto* PointModel = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(PickedBody));
  if (Own != PointModel) {
    // A point of another sub-model: its texts mean nothing here.
    if (ShowMessageBox(LoadString(873), mtInformation, TMsgDlgButtons{mbOK, mbCancel}) == mrOk)
      Taken = &Numbers;
    else
      Taken = nullptr;
  } else if ((Target == 1 ? edX1 : edX2)->ExpressionType() == etConstant) {
    std::string Failed;
    for (const std::string& T : Texts) {
      // The quiet test of a constant: only question 870 is shown.
      int32_t Err = 0;
      std::string Dest;
      ReadCheckedText(Own, T, Err, Dest, false);
      if (Err != 0) Failed += (Failed.empty() ? "" : " ") + T;
    }
    if (!Failed.empty()) {
      if (ShowMessageBox(FormatText(LoadString(870), {Failed}), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
        return;
      Taken = &Numbers;
    }
  }
  if (Taken != nullptr)
    for (int32_t i = 0; i < 3; ++i) L->SetPointText(Target, i + 1, (*Taken)[size_t(i)]);
  LoadQuietly(L);
  SetModified(true);
}
