#include "railway/ui/RailwayWindows.h"

#include <QLayout>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "railway/RWTrack.h"
#include "railway/RailVehicle.h"
#include "railway/ui/RWParForm.h"
#include "railway/ui/RailwaySession.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/solvers/ui/IntegrationForm.h"

namespace {
// The shown page of each page control of the inspector's form when it was
// closed last, in the form's order of page controls.
std::vector<int> InspectorPages;
}  // namespace

void InstallRailwayWindows() {
  // The sections of the wheel-rail and contact-patch windows in the run
  // configuration file.
  InstallRailwaySession();
  RailwayPageHooks.Create = [](QWidget*, QWidget* Page) -> QObject* {
    // Owned by the page, the form goes before the panel it docked there, so
    // its last application of the dummy-wagon marks still finds the list.
    auto* Form = new TRWParForm(Page);
    QLayout* L = Page->layout() != nullptr ? Page->layout() : new QVBoxLayout(Page);
    Form->PanelForData->setParent(Page);
    L->addWidget(Form->PanelForData);
    std::vector<QPointer<QTabWidget>> Tabs;
    for (QTabWidget* T : Form->PanelForData->findChildren<QTabWidget*>()) Tabs.push_back(T);
    for (size_t I = 0; I < Tabs.size() && I < InspectorPages.size(); ++I)
      Tabs[I]->setCurrentIndex(InspectorPages[I]);
    QObject::connect(Form, &QObject::destroyed, [Tabs] {
      // The form goes before the panel it docked, so the pages are there.
      if (Tabs.empty() || Tabs.front().isNull()) return;
      InspectorPages.clear();
      for (const QPointer<QTabWidget>& T : Tabs)
        InspectorPages.push_back(T ? T->currentIndex() : 0);
    });
    return Form;
  };
  RailwayPageHooks.BeforeRun = [](QObject* Form) {
    if (auto* F = dynamic_cast<TRWParForm*>(Form)) F->ApplyDummyWagons();
  };
  // "coeffriction" set on a railway model is the tread friction of both
  // rails, as the configuration's friction key gives it.
  DmSimulationHooks.SetTrackFriction = [](double Value) {
    if (RailTrack) RailTrack->FrictionLeft = RailTrack->FrictionRight = std::fabs(Value);
  };
}
