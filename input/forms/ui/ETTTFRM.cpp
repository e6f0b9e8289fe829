/*
 * Adds a page with an embedded time-function editor to the base form and points that editor at the
 * function of the current element. The constructor docks the editor once; SetCurrentData then
 * re-attaches it for the element it is given.
 */
#include "input/forms/ui/ETTTFRM.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "input/forms/ui/JointPanels.h"
#include "model/ElementaryTransforms.h"

TETTtRtForm::TETTtRtForm(QWidget* Owner) : TETForm(Owner) {
  QWidget* Page = AddPage(QString::fromUtf8("Функция времени"));
  PanelForTime = new QWidget(Page);
  PanelForTime->setObjectName("PanelForTime");
  new QVBoxLayout(PanelForTime);
  PanelForTime->layout()->setContentsMargins(0, 0, 0, 0);
  Page->layout()->addWidget(PanelForTime);
  static_cast<QVBoxLayout*>(Page->layout())->addStretch(1);
  TimeForm = DockTimeForm(this, PanelForTime);
}

void TETTtRtForm::SetCurrentData(TBasicElement* Data) {
  TETForm::SetCurrentData(Data);
  // An element of another type, or none, gives a null F, and null is then passed instead of a
  // function.
  auto* F = dynamic_cast<TETttrt*>(CurrentData);
  AttachTimeFunction(TimeForm, F != nullptr ? F->TimeFunction.get() : nullptr, true);
}
