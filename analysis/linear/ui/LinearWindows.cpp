#include "analysis/linear/ui/LinearWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "analysis/linear/ui/LinForm.h"
#include "analysis/linear/ui/ParLimitsFrm.h"
#include "analysis/linear/ui/fAnalysisForm.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/varmodel/VariableServices.h"

void InstallLinearAnalysisWindows() {
  SteadyParamValue = [] { return SteadyParameter; };
  SimulationCommandHooks.LinearAnalysis = [] { OpenLinearAnalysis(); };
  // "Текущий инспектор" brings the linear-analysis window to the front.
  SimulationCommandHooks.LinearAnalysisWindow = []() -> QWidget* { return LinForm; };
  // Only a model with scalar force elements has something to examine.
  SimulationCommandHooks.ForceAnalysis = [] {
    if (ModelScalarForces().empty()) return;
    auto* F = new TfAnalysisForm;
    F->setAttribute(Qt::WA_DeleteOnClose);
    if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
      QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(F);
      Sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    F->show();
  };
}
