/*
 * Runs the joint list page and swaps the detail form below it to suit the kind of the shown joint.
 * SetElementType is the centre: it closes the form of the old kind, sets the kind in the joint,
 * makes the new form from DetailFormClasses and loads the joint's data into it. A choice in the
 * type combo reaches it after the checks and the question to the user. ShownType remembers the
 * kind on display and decides, with the joint, whether the weight row is visible. Changes of the
 * bodies update the labels of the detail form and may rename the joint, and picked points are
 * passed on to that form.
 */
#include "input/forms/ui/JointFrm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "input/forms/ui/FictFrm.h"
#include "input/forms/ui/GJntFrm.h"
#include "input/forms/ui/J1dofFrm.h"
#include "input/forms/ui/J6dofFrm.h"
#include "input/forms/ui/RodFrm.h"
#include "model/Joints.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {}  // namespace

TJointForm::TJointForm(QWidget* Owner) : TTwoBodyForm(Owner) {
  NamePrefix = "Joint";
  ElementClass = [](TBasicElement* AOwner) { return new TJoint(AOwner); };
  cbElementType->setObjectName("cbElementType");
  cbElementType->setToolTip(QString());
  // The position of an item is the joint kind, and DetailFormClasses below uses the same order, so
  // the two lists must change together.
  cbElementType->addItems({U("Вращательный"), U("Поступательный"), U("6 ст.свободы"),
                           U("Обобщенный"), U("Кватернионный"), U("Стержень")});
  PanelWeight = new QWidget(PanelData);
  PanelWeight->setObjectName("PanelWeight");
  auto* F = new QFormLayout(PanelWeight);
  F->setContentsMargins(4, 0, 4, 0);
  seJointWeight = new QDoubleSpinBox(PanelWeight);
  seJointWeight->setObjectName("seJointWeight");
  seJointWeight->setRange(0, 1e12);
  seJointWeight->setDecimals(2);
  seJointWeight->setToolTip(U("Назначьте большой вес для разрезания шарнира"));
  F->addRow(U("Вес"), seJointWeight);
  // The row is inserted at the index of PanelForData, which puts it directly above the detail
  // form.
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout()))
    L->insertWidget(L->indexOf(PanelForData), PanelWeight);
  connect(seJointWeight, &QDoubleSpinBox::valueChanged, this,
          [this] { SpinEditChanged(seJointWeight); });
  ShowWeightRow(false);
  // Detail wraps a maker of one form class so that it returns the common base pointer.
  auto Detail = [](auto Make) { return [Make](QWidget* O) -> TDataForm* { return Make(O); }; };
  auto OneDof = Detail([](QWidget* O) { return new TJoint1DOFForm(O); });
  // Indexed by joint kind. Kinds 0 and 1 share one form, and the null entries become empty
  // functions that test false in SetElementType.
  DetailFormClasses = {OneDof,
                       OneDof,
                       Detail([](QWidget* O) { return new TSixDofJointForm(O); }),
                       Detail([](QWidget* O) { return new TGeneralJointForm(O); }),
                       Detail([](QWidget* O) { return new TFictJointForm(O); }),
                       Detail([](QWidget* O) { return new TRodForm(O); }),
                       nullptr,
                       nullptr,
                       nullptr};
}

// The base removes the view's element-pick handler, through which the
// points picked on bodies arrive too.
TJointForm::~TJointForm() = default;

TJoint* TJointForm::Joint() const { return dynamic_cast<TJoint*>(CurrentData); }

// isHidden reports the row's own flag, whereas isVisible would also be false while the window
// itself is not on screen.
bool TJointForm::WeightShown() const { return !PanelWeight->isHidden(); }

void TJointForm::ShowWeightRow(bool Show) { PanelWeight->setVisible(Show); }

void TJointForm::SetModified(bool Value) { TTwoBodyForm::SetModified(Value); }

// Brings the joint and the detail form to Type. The same type on another joint keeps the existing
// form and merely loads new data into it.
void TJointForm::SetElementType(int32_t Type) {
  // Saved before ShownType is overwritten, since the tests below need to know whether the kind has
  // changed.
  const int32_t Old = ShownType;
  TTwoBodyForm::SetElementType(Type);
  ShownType = Type;
  if (Type != Old && Old >= 0 && Old < 9 && DetailFormClasses[size_t(Old)] &&
      DetailForm != nullptr) {
    if (auto* L = dynamic_cast<TDataListForm*>(DetailForm)) L->edName->setEnabled(false);
    DetailForm->FormClose();
    DetailForm = nullptr;
  }
  TJoint* J = Joint();
  // Without a joint the old form may already be closed above, but no new one is made.
  if (J == nullptr) {
    cbElementGO->setEnabled(false);
    return;
  }
  // The kind must be set before Kind, Chain and Data are read below, because they choose and fill
  // the detail form.
  J->SetKind(Type);
  cbElementGO->setEnabled(Type == JointType::Rod);
  // The range test guards the array access, and the last test rules out kinds without a form.
  const bool Valid = J->Kind >= 0 && J->Kind < 9 && DetailFormClasses[size_t(J->Kind)];
  if (Valid && (Type != Old || DetailForm == nullptr)) {
    if (DetailForm != nullptr) {
      DetailForm->FormClose();
      DetailForm = nullptr;
    }
    DetailForm = DetailFormClasses[size_t(J->Kind)](this);
    // Forms derived from TJointSimpleForm need the owner form for the body labels and for writing
    // to the joint; SetOwnerForm sets ParentForm too.
    if (auto* S = dynamic_cast<TJointSimpleForm*>(DetailForm))
      S->SetOwnerForm(this);
    else
      DetailForm->ParentForm = this;
    PanelForData->layout()->addWidget(DetailForm->PanelData);
  }
  if (!Valid || DetailForm == nullptr) return;
  // This kind is shown as a list of transformations, so the form gets the list first and then one
  // item of it. A current index of -1 is raised to 0, and an empty list loads null.
  if (J->Kind == JointType::Comm) {
    auto* G = dynamic_cast<TGeneralJointForm*>(DetailForm);
    TGeneralizedJoint* C = J->Chain();
    if (G != nullptr && C != nullptr) {
      G->SetElementList(&C->Transformations);
      G->LoadQuietly(C->Count() > 0 ? C->Item(std::max(0, C->Transformations.CurrentIndex))
                                    : nullptr);
    }
  } else {
    DetailForm->LoadQuietly(J->Data.get());
  }
  DetailForm->HideData(false);
}

void TJointForm::cbElementTypeChange() {
  TJoint* J = Joint();
  const int32_t Choice = cbElementType->currentIndex();
  // With EqType 1 this kind is refused: the error is reported and the combo goes back to the
  // joint's kind, or to no choice without a joint.
  if (Model != nullptr && Model->EqType == 1 && Choice == JointType::Fict) {
    ShowReadError(217, "", 1);
    cbElementType->setCurrentIndex(J != nullptr ? J->Kind : -1);
    return;
  }
  if (J == nullptr) {
    SetElementType(Choice);
  } else if (Choice != J->Kind) {
    // The user is asked before an existing kind is replaced, and any answer but yes restores the
    // combo. A joint with no kind yet, below 0, changes without the question.
    if (J->Kind >= 0 &&
        ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
      cbElementType->setCurrentIndex(J->Kind);
      return;
    }
    SetElementType(Choice);
    SetModified(true);
  }
  ShowWeightRow(J != nullptr && ShownType >= 0 && ShownType != JointType::Rod &&
                ShownType != JointType::Cont);
}

// Detaches the transformation list before the base lets go of the element, so the list form does
// not keep pointing into a joint that is no longer shown.
void TJointForm::SetCurrentData(TBasicElement* Element) {
  if (Element == nullptr)
    if (auto* G = dynamic_cast<TGeneralJointForm*>(DetailForm)) G->SetElementList(nullptr);
  TTwoBodyForm::SetCurrentData(Element);
  TJoint* J = Joint();
  const bool Was = Loading;
  // setValue emits valueChanged, and the Loading flag keeps SpinEditChanged from taking that for
  // an edit.
  Loading = true;
  if (J != nullptr) seJointWeight->setValue(J->GivenWeight);
  Loading = Was;
  ShowWeightRow(J != nullptr && ShownType >= 0 && ShownType != JointType::Rod &&
                ShownType != JointType::Cont);
}

void TJointForm::SpinEditChanged(QObject* Sender) {
  TJoint* J = Joint();
  if (Sender != seJointWeight || J == nullptr || Loading) return;
  if (J->GivenWeight == seJointWeight->value()) return;
  J->GivenWeight = seJointWeight->value();
  SetModified(true);
}

void TJointForm::cDataModified(QObject* Sender) {
  // The base handles the change first, and the labels and the name below are then built from the
  // joint's bodies.
  TTwoBodyForm::cDataModified(Sender);
  if (auto* S = dynamic_cast<TJointSimpleForm*>(DetailForm)) S->ShowBodyLabels();
  TJoint* J = Joint();
  // The automatic name needs both bodies and a current name for which NameNumber gives a positive
  // number; other names are left alone.
  if (J == nullptr || J->Body1 == nullptr || J->GetBody2() == nullptr ||
      NameNumber(J->GetName()) <= 0)
    return;
  // Bodies A and B give "jA_B". If that is taken, "jA_B_1" is tried, then "jA_B_2", until a free
  // name is found.
  const std::string Base = "j" + J->Body1->GetName() + "_" + J->GetBody2()->GetName();
  std::string Name = Base;
  for (int32_t N = 1; !IsNameFree(Name); ++N) Name = Base + "_" + std::to_string(N);
  edName->setText(QString::fromStdString(Name));
  // Setting the text does not store it, so the exit handler is called as if the user had left the
  // edit.
  edNameExit();
}

void TJointForm::PreparePickMenu() { TTwoBodyForm::PreparePickMenu(); }

void TJointForm::puPointClick(int32_t Tag) {
  // The base must handle the menu choice first, since ApplyPickedPoint compares the point's owner
  // with body 1 of the joint to select the attachment point.
  TTwoBodyForm::puPointClick(Tag);
  // A refused body takes no point either.
  if (PickedPoint == nullptr || JoinsItself(Tag, PickedBody)) return;
  if (auto* S = dynamic_cast<TJointSimpleForm*>(DetailForm)) {
    // Body 1 or body 2 chosen from the menu makes the point that body's
    // attachment point; the point item takes it for the body it lies on.
    S->LoadQuietly(Joint() != nullptr ? Joint()->Data.get() : nullptr);
    S->ApplyPickedPoint(this, PickedPoint);
  }
}

void TJointForm::btnDeleteClick() {
  TTwoBodyForm::btnDeleteClick();
  // With the last joint gone there is no weight to show.
  if (Elements == nullptr || Elements->Count() == 0) ShowWeightRow(false);
}
