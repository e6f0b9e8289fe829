#include "railway/ui/RailwayWindows.h"

#include <QLayout>
#include <QVBoxLayout>

#include "railway/ui/RWParForm.h"
#include "sim/solvers/ui/IntegrationForm.h"

void InstallRailwayWindows() {
  RailwayPageHooks.Create = [](QWidget*, QWidget* Page) -> QObject* {
    // Owned by the page, the form goes before the panel it docked there, so
    // its last application of the dummy-wagon marks still finds the list.
    auto* Form = new TRWParForm(Page);
    QLayout* L = Page->layout() != nullptr ? Page->layout() : new QVBoxLayout(Page);
    Form->PanelForData->setParent(Page);
    L->addWidget(Form->PanelForData);
    return Form;
  };
  RailwayPageHooks.BeforeRun = [](QObject* Form) {
    if (auto* F = dynamic_cast<TRWParForm*>(Form)) F->ApplyDummyWagons();
  };
}
