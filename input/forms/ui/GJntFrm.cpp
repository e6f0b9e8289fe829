/*
 * Edits a chain of elementary transformations: a tab for each, a combo for its type and a nested
 * form for its data. SetCurrentData calls SetETType on a change of element and cbETTypeChange
 * calls it on a choice of type; it swaps the nested form, sets the type and loads the data.
 * CurrentType holds the type last set there and decides whether the nested form can stay. Tabs and
 * the Elements list share their indexes, so an insertion must hit both at the same place. Names
 * come from ETCaption and are renewed through SetModified.
 */
#include "input/forms/ui/GJntFrm.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/OwningLists.h"
#include "foundation/Parser.h"
#include "input/forms/ui/ETTTFRM.h"
#include "input/forms/ui/RCForm.h"
#include "input/forms/ui/TcFrm.h"
#include "input/forms/ui/TvRvFrm.h"
#include "model/ElementaryTransforms.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {}  // namespace

TGeneralJointForm::TGeneralJointForm(QWidget* Owner) : TDataListForm(Owner) {
  TreeLinked = false;
  NameCheck = false;
  NamePrefix = "ET";
  ElementClass = [](TBasicElement* AOwner) { return new TET(AOwner); };
  // Transformations are named after their type and axis, never by the user.
  edName->setReadOnly(true);
  auto* Row = new QWidget(PanelData);
  auto* H = new QHBoxLayout(Row);
  H->setContentsMargins(0, 0, 0, 0);
  lbETType = new QLabel(U("ЭП"), Row);
  cbETType = new QComboBox(Row);
  cbETType->setObjectName("cbETType");
  // Item indexes are the type numbers 0 to 5. The empty seventh item, index 6, stands for no type
  // and is turned into -1 by cbETTypeChange.
  cbETType->addItems({U("tc (постоянный сдвиг)"), U("tv (пост.степень свободы)"),
                      U("tt (пост.функция времени)"), U("rv (вращат.степень свободы)"),
                      U("rt (вращат.функция времени)"), U("rc (вращ.на постоянн.угол)"), ""});
  cbETType->setPlaceholderText(QString::fromStdString(LoadString(722)));
  btnInsert = new QToolButton(Panel2);
  btnInsert->setObjectName("btnInsert");
  btnInsert->setText(">");
  btnInsert->setToolTip(U("Вставить в позиции текущего ЭП"));
  Panel2->layout()->addWidget(btnInsert);
  H->addWidget(lbETType);
  H->addWidget(cbETType, 1);
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout())) L->insertWidget(2, Row);
  // The list form's add handler is replaced by this form's.
  disconnect(btnAdd, nullptr, this, nullptr);
  connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
  connect(btnInsert, &QToolButton::clicked, this, [this] { btnInsertClick(); });
  connect(cbETType, &QComboBox::activated, this, [this] { cbETTypeChange(); });
  BindComboBox(cbETType);
  // The order must match the numbers DetailFormClassOf returns, which index this array.
  DetailFormClasses = {[](QWidget* O) -> TETForm* { return new TETTcForm(O); },
                       [](QWidget* O) -> TETForm* { return new TETRcForm(O); },
                       [](QWidget* O) -> TETForm* { return new TETTtRtForm(O); },
                       [](QWidget* O) -> TETForm* { return new TTvRvForm(O); }};
  lbETType->hide();
  cbETType->hide();
}

int32_t TGeneralJointForm::DetailFormClassOf(int32_t Type) {
  // Types 1 and 3 share form 3 and types 2 and 4 share form 2, so a change within a pair keeps the
  // nested form open.
  static const int32_t Classes[6] = {0, 3, 2, 3, 2, 1};
  return Type >= 0 && Type < 6 ? Classes[Type] : -1;
}

TET* TGeneralJointForm::Current() const { return dynamic_cast<TET*>(CurrentData); }

std::string TGeneralJointForm::ETCaption(TBasicElement* Element) const {
  auto* E = dynamic_cast<TET*>(Element);
  if (E == nullptr || E->Data == nullptr || E->Type < 0 || E->Type > 5) return LoadString(722);
  static const char* const Names[6] = {"TC", "TV", "TT", "RV", "RT", "RC"};
  TVector3 A;
  if (TETtc* C = E->Tc()) {
    TIdentifierList* Ids = Model != nullptr ? Model->Identifiers.get() : nullptr;
    // A constant shift keeps its components as texts, so they are evaluated with the model's
    // identifiers; the axis letter can thus depend on an identifier's value.
    for (int32_t I = 1; I <= 3; ++I) A.Comp(I) = EvaluateText(Ids, C->GetCoordText(I));
  } else if (TETGeneral* G = E->General()) {
    A = G->Axis;
  }
  std::string S = Names[E->Type];
  const double X = std::fabs(A.x), Y = std::fabs(A.y), Z = std::fabs(A.z);
  // Adding absolute values tests two components for zero at once. The axis (0, -2, 0) with type 1
  // gives TVy, while (1, 1, 0) gives plain TV.
  if (X != 0 && Y + Z == 0)
    S += "x";
  else if (Y != 0 && X + Z == 0)
    S += "y";
  else if (Z != 0 && X + Y == 0)
    S += "z";
  return S;
}

void TGeneralJointForm::ShowCaption(TET* E) {
  if (E == nullptr || Elements == nullptr) return;
  const std::string C = ETCaption(E);
  E->SetName(C);
  const int32_t I = Elements->IndexOf(E);
  if (I >= 0 && I < tcDataList->count()) tcDataList->setTabText(I, QString::fromStdString(C));
  if (E == CurrentData) edName->setText(QString::fromStdString(C));
}

void TGeneralJointForm::SetETType(int32_t Index) {
  if (Index != CurrentType) {
    // From type 1 to 3 the form survives; from 0 to 5, or to -1, it is closed here, before SetType
    // changes the element it was showing.
    if (CurrentType >= 0 && DetailForm != nullptr &&
        (Index < 0 || DetailFormClassOf(Index) != DetailFormClassOf(CurrentType))) {
      DetailForm->FormClose();
      DetailForm = nullptr;
    }
    CurrentType = Index;
  }
  cbETType->setCurrentIndex(Index >= 0 && Index < 6 ? Index : -1);
  TET* E = Current();
  if (E != nullptr) {
    E->SetType(Index);
    if (E->Type >= 0 && E->Data != nullptr) {
      if (DetailForm != nullptr && DetailFormClassOf(E->Type) != DetailFormClassOf(CurrentType)) {
        DetailForm->FormClose();
        DetailForm = nullptr;
      }
      if (DetailForm == nullptr) {
        TETForm* F = DetailFormClasses[size_t(DetailFormClassOf(E->Type))](this);
        F->ParentForm = this;
        PanelForData->layout()->addWidget(F->PanelData);
        DetailForm = F;
      }
      // A kept form is loaded too, since it may still show the data of another transformation.
      DetailForm->LoadQuietly(E->Data.get());
      static_cast<TETForm*>(DetailForm)->SetTypeIndex(E->Type);
      ShowCaption(E);
    }
  }
  if (E != nullptr && E->Type >= 0 && DetailForm != nullptr)
    DetailForm->HideData(false);
  else if (DetailForm != nullptr)
    DetailForm->HideData(true);
}

void TGeneralJointForm::SetCurrentData(TBasicElement* Element) {
  TDataListForm::SetCurrentData(Element);
  auto* E = dynamic_cast<TET*>(Element);
  if (E == nullptr) {
    // Without an element the nested form goes as well, and with CurrentType at -1 the next typed
    // element gets a new one.
    SetETType(-1);
    return;
  }
  if (Elements != nullptr && Elements->CurrentIndex == -1 && Elements->Count() > 0)
    Elements->CurrentIndex = 0;
  if (tcDataList->currentIndex() < 0 && tcDataList->count() > 0) {
    tcDataList->setCurrentIndex(0);
    if (Elements != nullptr) tcDataList->setCurrentIndex(Elements->CurrentIndex);
  }
  SetETType(E->Type);
  cbETType->show();
  lbETType->show();
}

void TGeneralJointForm::cbETTypeChange() {
  TET* E = Current();
  if (E == nullptr) return;
  int32_t Sel = cbETType->currentIndex();
  if (Sel == 6) Sel = -1;
  if (Sel == E->Type) return;
  // A transformation that already holds data needs a confirmation first. On refusal the combo,
  // which has already moved, goes back to CurrentType.
  if (E->Data != nullptr &&
      ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
    cbETType->setCurrentIndex(CurrentType >= 0 && CurrentType < 6 ? CurrentType : -1);
    return;
  }
  SetETType(Sel);
  SetModified(true);
}

void TGeneralJointForm::SetModified(bool Value) {
  TDataListForm::SetModified(Value);
  // An edit of the vector can change the axis letter, so the caption is worked out again; loading
  // and closing are left out.
  if (!Loading && !Closing) ShowCaption(Current());
}

void TGeneralJointForm::SetElementList(TOOList* List) {
  TDataListForm::SetElementList(List);
  for (int32_t I = 0; List != nullptr && I < List->Count() && I < tcDataList->count(); ++I)
    tcDataList->setTabText(I, QString::fromStdString(ETCaption(ElementAt(I))));
}

void TGeneralJointForm::btnAddClick() {
  ShowCaption(Current());
  TDataListForm::btnAddClick();
}

void TGeneralJointForm::btnInsertClick() {
  if (Elements == nullptr) return;
  TET* Cur = Current();
  if (Elements->Count() == 0 || Cur == nullptr) {
    btnAddClick();
    return;
  }
  // The new transformation takes the place of the current one, which moves one on: inserting at 2
  // pushes the old 2 to 3.
  const int32_t P = Elements->IndexOf(Cur);
  auto* E = new TET(Cur->Owner);
  E->SetName(LoadString(722));
  Elements->Insert(P, E);
  // The signals are blocked so that the tab change is not handled before CurrentIndex and the
  // current element have been set below.
  const bool Was = tcDataList->signalsBlocked();
  tcDataList->blockSignals(true);
  tcDataList->insertTab(P, QString::fromStdString(LoadString(722)));
  tcDataList->setCurrentIndex(P);
  tcDataList->blockSignals(Was);
  Elements->CurrentIndex = P;
  SetCurrentData(E);
  // An inserted transformation changes the joint as an added one does.
  SetModified(true);
}

void TGeneralJointForm::btnDeleteClick() {
  TDataListForm::btnDeleteClick();
  // After the last deletion there is no type to choose, so the row hides until SetCurrentData gets
  // an element again.
  if (Elements == nullptr || Elements->Count() == 0) {
    cbETType->hide();
    lbETType->hide();
  }
}
