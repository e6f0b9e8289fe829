/*
 * Creates a profile window, places it in the main window's MDI area when there is one, and keeps
 * it in the simulation module's window list until it closes.
 */
#include "sim/shell/ui/ProfileCommand.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "graphs/curves/ui/plotprfl.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"

TPlotProfileForm* OpenProfileWindow() {
  auto* F = new TPlotProfileForm();
  // The module is looked up when the window closes, since it may be gone by then.
  F->OnWindowClose = [](TPlotWindow* W) {
    if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
  };
  if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(F);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
  }
  if (dmSimulation != nullptr) dmSimulation->RegisterWindow(F);
  F->show();
  return F;
}

void InstallProfileCommand() {
  SimulationCommandHooks.CreateProfile = [] { OpenProfileWindow(); };
}
