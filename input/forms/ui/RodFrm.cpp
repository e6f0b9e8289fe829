/*
 * Extends the simple joint form with a page that shows the present distance between a rod's
 * attachment points and docks a time form for its length function, refreshing the distance after
 * loads and SetModified calls.
 */
#include "input/forms/ui/RodFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/JointPanels.h"
#include "model/SpecialJoints.h"

TRodForm::TRodForm(QWidget* Owner) : TJointSimpleForm(Owner) {
  tsDescription = AddPage(QString::fromUtf8("Описание"));
  auto* Row = new QHBoxLayout;
  lbL = new QLabel(QString::fromUtf8("Текущая длина"), tsDescription);
  lbLength = new QLabel(tsDescription);
  lbLength->setObjectName("lbLength");
  Row->addWidget(lbL);
  Row->addWidget(lbLength, 1);
  // The cast is unchecked, so AddPage must give the page a QVBoxLayout.
  auto* L = static_cast<QVBoxLayout*>(tsDescription->layout());
  L->addLayout(Row);
  PanelForTime = new QWidget(tsDescription);
  PanelForTime->setObjectName("PanelForTime");
  new QVBoxLayout(PanelForTime);
  PanelForTime->layout()->setContentsMargins(0, 0, 0, 0);
  L->addWidget(PanelForTime);
  L->addStretch(1);
  // The length comes first.
  PageControl->setCurrentWidget(tsDescription);
  TimeForm = DockTimeForm(this, PanelForTime);
}

TRodJoint* TRodForm::Rod() const { return dynamic_cast<TRodJoint*>(CurrentData); }

void TRodForm::SetCurrentData(TBasicElement* Data) {
  TJointSimpleForm::SetCurrentData(Data);
  // Data that is not a rod attaches a null function.
  AttachTimeFunction(TimeForm, Rod() != nullptr ? Rod()->LengthFunction.get() : nullptr, true);
  PanelForTime->show();
  ShowCurrentLength();
}

void TRodForm::SetModified(bool Value) {
  TJointSimpleForm::SetModified(Value);
  ShowCurrentLength();
}

// Hides the length when there is no joint data. A missing joint counts as distance -1, and a
// negative distance shows string 728 instead of a number.
void TRodForm::ShowCurrentLength() {
  const bool Shown = JointData() != nullptr;
  lbL->setVisible(Shown);
  lbLength->setVisible(Shown);
  if (!Shown) return;
  TJoint* J = OwnerJoint();
  const double D = J != nullptr ? J->GetAttachDistance() : -1;
  lbLength->setText(QString::fromStdString(D < 0 ? LoadString(728) : FormatGeneral(D, 6)));
}
