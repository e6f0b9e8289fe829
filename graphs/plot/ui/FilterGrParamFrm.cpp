/*
 * Adds a filter page to the general graph parameter dialog and extends that dialog's OK check with
 * the filter band test, leaving the control logic to TFilterControls.
 */
#include "graphs/plot/ui/FilterGrParamFrm.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "platform/Messages.h"

// Virtual calls made while the base constructor runs stay in the base class, so this override has
// to be called here, once PageControl exists.
TFilterGrParamFrm::TFilterGrParamFrm(QWidget* Owner) : TGeneralGrParamFrm(Owner) { FormCreate(); }

void TFilterGrParamFrm::FormCreate() {
  tsFreqFilter = new QWidget(PageControl);
  auto* L = new QVBoxLayout(tsFreqFilter);
  Controls = new TFilterControls(tsFreqFilter);
  L->addWidget(Controls);
  // Indexes 0 to 3 are taken by the base pages, the hidden one included, so 4 puts this page after
  // them.
  PageControl->insertTab(4, tsFreqFilter, QString::fromUtf8("Частотный фильтр"));
  cbFilterType = Controls->cbFilterType;
  seLowFreq = Controls->seLowFreq;
  seHighFreq = Controls->seHighFreq;
  rgFrequency = Controls->rgFrequency;
  seOrder = Controls->seOrder;
  lOrder = Controls->lOrder;
  DefaultBtn = Controls->DefaultBtn;
  connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
}

bool TFilterGrParamFrm::SelfCheck() {
  if (!TGeneralGrParamFrm::SelfCheck()) return false;
  if (Controls->BandOk()) return true;
  PageControl->setCurrentWidget(tsFreqFilter);
  ShowMessageBox(LoadString(28), mtError, TMsgDlgButtons{mbOK});
  return false;
}

void TFilterGrParamFrm::DefaultBtnClick() {
  if (Controls->BandOk())
    Controls->SaveDefaults();
  else
    ShowMessageBox(LoadString(28), mtError, TMsgDlgButtons{mbOK});
}
