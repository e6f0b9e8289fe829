/*
 * Adapts the general curve editor to wheel and rail profiles by adding a type switch, fixing the
 * view and the allowed kinds, and giving the horizontal scale button a new task. The type index
 * ties the parts together: it selects the open filter and the save filter, and a newly opened file
 * sets it in turn. Rotation and the inspector work on the first curve of the list.
 */
#include "graphs/curves/ui/plotprfl.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "graphs/curves/ui/RotatFrm.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

TPlotProfileForm::TPlotProfileForm(QWidget* Parent) : TPlotWindow(Parent) {
  rgProfileType = new TGraphRadioGroup(QString::fromUtf8("Тип профиля"),
                                       {QString::fromUtf8("Колесо"), QString::fromUtf8("Рельс")}, 1,
                                       PanelForControls);
  static_cast<QVBoxLayout*>(PanelForControls->layout())->insertWidget(0, rgProfileType);
  rgProfileType->SetItemIndex(0);
  connect(rgProfileType->Group, &QButtonGroup::idClicked, this, [this] { rgProfileTypeClick(); });
  HScaleSpeedButton->setToolTip(QString::fromUtf8("Поворот"));
  btnAvgCurvature->show();
  SaveDialog1.Filter.clear();
  OpenDialog1.Filter = "Профиль колеса (*.wpf)|*.wpf|Профиль рельса (*.rpf)|*.rpf";
  FormCreate();
}

// Without a resolved path the plain joined one is returned, with no check that the folder exists.
std::string TPlotProfileForm::ProfileFolder() {
  if (auto P = ResolveInstallPath(InstallRoot, "Bin/Rw/prf")) return P->string();
  return (fs::path(InstallRoot) / "bin" / "Rw" / "prf").string();
}

void TPlotProfileForm::FormCreate() {
  TPlotWindow::FormCreate();
  OpenDialog1.InitialDir = SaveDialog1.InitialDir = ProfileFolder();
  SaveDialog1.Filter = LoadString(10012);
  SetView(-80, 80, -10, 10);
  setWindowTitle(QString::fromStdString(LoadString(10013)));
  // 0x1D is binary 11101: only bit 1 is clear, so kind 1 gets position -1 and kinds 0, 2, 3 and 4
  // move up to positions 0 to 3.
  SetAllowedKinds(0x1D);  // line, B-spline, arc, spline y(x)
  SetFunctionOnly(true);
  SetEqualScales(true);
  sbEqualScales->setEnabled(false);
  sbFunctionOnly->setEnabled(false);
  btnParSave->setEnabled(false);
  Inspector->gbParameters->hide();
  HScaleSpeedButton->setEnabled(true);
}

void TPlotProfileForm::rgProfileTypeClick() {
  const int32_t I = rgProfileType->ItemIndex();
  // Filter indexes count from 1 and radio items from 0, so rail, item 1, selects the second pair
  // of OpenDialog1.Filter.
  OpenDialog1.FilterIndex = I + 1;
  SaveDialog1.Filter = LoadString(I == 0 ? 10012 : 10011);
}

void TPlotProfileForm::Open1Click() {
  const std::string Noted = OpenDialog1.FileName;
  TPlotWindow::Open1Click();
  // A changed file name is the sign that a file was chosen; after a cancel the type stays as it
  // was.
  if (!OpenDialog1.FileName.empty() && OpenDialog1.FileName != Noted) {
    rgProfileType->SetItemIndex(OpenDialog1.FilterIndex - 1);
    rgProfileTypeClick();
  }
  if (Curves.Count() > 0) Inspector->SetContinuum(Curves.Continuum(0));
}

void TPlotProfileForm::HScaleSpeedButtonMouseDown(Qt::MouseButton) {
  if (Curves.Count() == 0 || Curves.Continuum(0)->Count() == 0) return;
  // The dialog gets this window as its parent, so each turn repaints the window while exec() is
  // still running.
  TRotationForm R(this);
  R.Continuum = Curves.Continuum(0);
  R.exec();
  Repaint();
}
