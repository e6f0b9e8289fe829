// The page-settings panel and the interval panel: what they show of a page
// or an interval, and when they call their owner back.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "analysis/statistics/Functionals.h"
#include "sim/variables/ui/windows/VarListForm.h"
#include "sim/variables/ui/windows/tests/WindowTestSupport.h"

namespace {

void NoProc(const double*, const double*, int32_t, double*, uint8_t*) {}

class GroupParamPanels : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* N : {"RMS", "Max"})
      if (FunctionalList().IndexOf(N) < 0) FunctionalList().Add(N, NoProc, "panel test");
  }
  TAnsweredDialogs Dialogs;
};

TEST_F(GroupParamPanels, PageSettingsAndTheChangeCallback) {
  TGroupParamForm F(nullptr);
  ASSERT_GE(F.cbFunctional->findText("RMS"), 0);
  std::vector<QObject*> Calls;
  F.OnChange = [&](QObject* Sender) { Calls.push_back(Sender); };

  // Without a page the panel takes no input.
  F.SetPage(nullptr);
  F.cbUnit->setCurrentIndex(2);
  EXPECT_TRUE(Calls.empty());

  // "rms" selects "RMS" and keeps its own spelling; showing calls nothing.
  TVarPageInfo Page;
  Page.Functional = " rms";
  Page.Unit = 3;
  Page.UseFilter = 1;
  F.SetPage(&Page);
  EXPECT_EQ(F.cbFunctional->currentText().toStdString(), "RMS");
  EXPECT_EQ(Page.Functional, " rms");
  EXPECT_EQ(F.cbUnit->currentIndex(), 3);
  EXPECT_TRUE(F.cbUseFilter->isChecked());
  EXPECT_TRUE(Calls.empty());

  // The user's changes reach the page and call back once each.
  F.cbUnit->setCurrentIndex(1);
  F.cbFunctional->setCurrentIndex(F.cbFunctional->findText("Max"));
  F.cbUseFilter->setChecked(false);
  EXPECT_EQ(Page.Unit, 1);
  EXPECT_EQ(Page.Functional, "Max");
  EXPECT_EQ(Page.UseFilter, 0);
  EXPECT_EQ(Calls, (std::vector<QObject*>{F.cbUnit, F.cbFunctional, F.cbUseFilter}));
  Calls.clear();

  // The filter dialog: the same settings call nothing, others are taken.
  F.EditFilter = [](TFilterParams&) { return true; };
  F.btnFilterParamsClick();
  EXPECT_TRUE(Calls.empty());
  F.EditFilter = [](TFilterParams& P) {
    P.HighFreq = 0.5;
    return false;  // cancelled
  };
  F.btnFilterParamsClick();
  EXPECT_TRUE(Calls.empty());
  EXPECT_NE(Page.Filter.HighFreq, 0.5);
  F.EditFilter = [](TFilterParams& P) {
    P.HighFreq = 0.5;
    return true;
  };
  F.btnFilterParamsClick();
  EXPECT_EQ(Page.Filter.HighFreq, 0.5);
  EXPECT_EQ(Calls, std::vector<QObject*>{F.btnFilterParams});

  // A functional no plug-in provides becomes the first of the list.
  TVarPageInfo Other;
  Other.Functional = "no such";
  F.SetPage(&Other);
  EXPECT_EQ(F.cbFunctional->currentIndex(), 0);
  EXPECT_EQ(Other.Functional, F.cbFunctional->itemText(0).toStdString());
}

TEST_F(GroupParamPanels, IntervalPanelApplyButtonAndValidation) {
  TFormVarListFilter F;
  int Changes = 0, Applies = 0;
  F.OnChange = [&](QObject*) { ++Changes; };
  F.OnApply = [&](QObject*) { ++Applies; };
  // Filled quietly by the owner: no apply button.
  F.cbFilter->setChecked(true);
  F.ceFilter_Min->setText("0");
  F.ceFilter_Max->setText("2");
  EXPECT_TRUE(F.ceFilter_Min->isEnabled());
  EXPECT_TRUE(F.btnApplyEx->isHidden());
  F.Quiet = false;
  // Typing while the interval is off offers nothing.
  F.cbFilter->setChecked(false);
  EXPECT_FALSE(F.ceFilter_Max->isEnabled());
  F.btnApplyEx->hide();
  F.ceFilter_Max->textEdited("3");
  EXPECT_TRUE(F.btnApplyEx->isHidden());
  // Typing with the interval on offers it; leaving the edit calls back.
  F.cbFilter->setChecked(true);
  F.btnApplyEx->hide();
  F.ceFilter_Max->textEdited("3");
  EXPECT_FALSE(F.btnApplyEx->isHidden());
  const int Before = Changes;
  F.ceFilter_MinExit(F.ceFilter_Max);
  EXPECT_EQ(Changes, Before + 1);
  F.btnApplyExClick();
  EXPECT_TRUE(F.btnApplyEx->isHidden());
  EXPECT_EQ(Applies, 1);

  // The modal dialog stays open with text 18 on a reversed interval.
  F.ceFilter_Min->setText("5");
  F.ceFilter_Max->setText("1");
  EXPECT_FALSE(F.Validate());
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0], LoadString(18));
  F.setResult(0);
  F.BtnOKClick();
  EXPECT_NE(F.result(), QDialog::Accepted);
  F.ceFilter_Max->setText("6");
  F.BtnOKClick();
  EXPECT_EQ(F.result(), QDialog::Accepted);
}

}  // namespace
