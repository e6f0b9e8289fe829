/*
 * Docks the railway form's data panel on a page and passes the wheelset flag to and from the
 * global vehicle, tolerating its absence.
 */
#include "analysis/linear/ui/LinRailway.h"

#include <QVBoxLayout>

#include "railway/RailVehicle.h"
#include "railway/RailwayRun.h"
#include "railway/ui/RWParForm.h"

TRWParForm* DockRailwayForm(QWidget* Page) {
  auto* Form = new TRWParForm(Page);
  Form->hide();
  QLayout* L = Page->layout() != nullptr ? Page->layout() : new QVBoxLayout(Page);
  // Only the data panel moves; the form itself stays hidden as Page's child.
  Form->PanelForData->setParent(Page);
  L->addWidget(Form->PanelForData);
  Form->PanelForData->show();
  return Form;
}

bool PrepareRailwayVehicle() { return RailwayRunStart(false); }

bool WheelsetsFixed() { return RailVehicle != nullptr && RailVehicle->FixWheelsets; }

void SetWheelsetsFixed(bool Fixed) {
  if (RailVehicle != nullptr) RailVehicle->FixWheelsets = Fixed;
}
