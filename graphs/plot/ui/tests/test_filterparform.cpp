/*
 * Checks the filter dialog and the filter page of a graph window's parameter dialog, which share
 * the same kind of controls. Settings go from a TFilterParams record into the controls; the Apply
 * and Default buttons read them back, run the band check, and then either close the dialog with
 * the result or store the defaults. Defaults live in two places, the registry and the global
 * DefaultFilter, and the tests look at both. Message boxes are silenced and collected, so a test
 * has to take them with TakeSilentMessages before it counts the next ones.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <cstring>

#include "foundation/RegPath.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "graphs/plot/ui/FilterGrParamFrm.h"
#include "graphs/plot/ui/FilterParForm.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/VariableList.h"

namespace {

class FilterDialog : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    // Drops messages left from earlier code, so that the counts in a test start at zero.
    TakeSilentMessages();
    // The Default button overwrites this global, so it is saved here and put back in TearDown;
    // otherwise one test's defaults would reach the next.
    FOldDefault = DefaultFilter;
  }
  void TearDown() override {
    DefaultFilter = FOldDefault;
    SetSilentMessageBoxes(false);
    TRegistryTestFixture::TearDown();
  }
  // The stored value as the 8-byte real it must be.
  double StoredReal(const std::string& Name) {
    const std::string K = std::string(FilterRegistryKey) + "\\" + Name;
    return RegReadFloat(K, -999);
  }
  // The fallback of -999 is no valid setting, so getting it back means that nothing was stored
  // under the name.
  int32_t StoredInt(const std::string& Name) {
    return RegReadInteger(std::string(FilterRegistryKey) + "\\" + Name, -999);
  }
  TFilterParams FOldDefault;
};

TEST_F(FilterDialog, ControlStatesByKind) {
  TFilterParForm F;
  EXPECT_EQ(F.cbFilterType->count(), 7);
  EXPECT_EQ(F.cbFilterType->currentIndex(), 0);
  // Low, High and Mode are the expected enabled states, Order is the expected visibility, and
  // Label is the string number of the caption beside the upper limit. The moving average uses the
  // upper limit as its width, hence a caption of its own.
  struct TCase {
    int Kind;
    bool Low, High, Mode, Order;
    int Label;
  } Cases[] = {
      {fkLowPass, false, true, true, false, 10},
      {fkHighPass, true, false, true, false, 10},
      {fkBandStop, true, true, true, false, 10},
      {fkBandPass, true, true, true, false, 10},
      {fkRectangular, false, true, false, false, 9},
      {fkLowButterworth, false, true, true, true, 10},
      {fkHighButterworth, true, false, true, true, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Kind);
    // Starts each case from fractions, so that a switch to hertz by the moving average shows, and
    // so does an unwanted switch by another kind.
    F.Controls->SetFrequencyItem(1);
    F.cbFilterType->setCurrentIndex(C.Kind);  // the change handler runs
    EXPECT_EQ(F.cbFilterType->currentData().toInt(), C.Kind);
    EXPECT_EQ(F.seLowFreq->isEnabled(), C.Low);
    EXPECT_EQ(F.Controls->lLowFreq->isEnabled(), C.Low);
    EXPECT_EQ(F.seHighFreq->isEnabled(), C.High);
    EXPECT_EQ(F.rgFrequency->isEnabled(), C.Mode);
    // The dialog is never shown here, so isVisible would be false for every control. isVisibleTo
    // tells whether the control would appear if the dialog were shown.
    EXPECT_EQ(F.seOrder->isVisibleTo(&F), C.Order);
    EXPECT_EQ(F.lOrder->isVisibleTo(&F), C.Order);
    EXPECT_EQ(F.Controls->lHighFreq->text().toStdString(), LoadString(C.Label));
    // The moving average forces hertz.
    EXPECT_EQ(F.Controls->FrequencyItem(), C.Kind == fkRectangular ? 0 : 1);
  }
}

TEST_F(FilterDialog, FrequencyModeLimits) {
  TFilterParForm F;
  TFilterParams P;
  P.Kind = fkBandPass;
  P.PassType = 1;
  P.LowFreq = 3;
  P.HighFreq = 50;
  F.SetFilterParams(P);
  // In hertz the range is practically open, so 50 is taken unchanged; a maximum of 1 set too early
  // would have cut it.
  EXPECT_EQ(F.seHighFreq->value(), 50);
  EXPECT_EQ(F.seHighFreq->maximum(), 2147483647.0);
  EXPECT_EQ(F.seHighFreq->singleStep(), 10);
  EXPECT_EQ(F.seHighFreq->decimals(), 5);
  // To fractions: a frequency above 1 gives way (lower to 0, upper to 1).
  F.Controls->rgFrequencyItems->button(1)->click();
  EXPECT_EQ(F.seLowFreq->value(), 0);
  EXPECT_EQ(F.seHighFreq->value(), 1);
  EXPECT_EQ(F.seHighFreq->maximum(), 1);
  EXPECT_DOUBLE_EQ(F.seLowFreq->singleStep(), 0.1);
  F.Controls->rgFrequencyItems->button(0)->click();
  EXPECT_EQ(F.seLowFreq->maximum(), 2147483647.0);
  // Going back to hertz widens the range again but doesn't bring back the 50 that was cut to 1.
  EXPECT_EQ(F.seHighFreq->value(), 1);
}

TEST_F(FilterDialog, SetAndApplyRoundTrip) {
  TFilterParForm F;
  TFilterParams P;
  P.Kind = fkHighButterworth;
  P.PassType = 0;
  P.LowFreq = 0.25;
  P.HighFreq = 0.75;
  P.Order = 7;
  F.SetFilterParams(P);
  // Record and radio buttons count in opposite directions: PassType 0, fractions, is button 1, and
  // PassType 1, hertz, is button 0.
  EXPECT_EQ(F.Controls->FrequencyItem(), 1);
  EXPECT_TRUE(F.seOrder->isVisibleTo(&F));
  F.seLowFreq->setValue(0.3);
  F.ApplyBtn->click();
  EXPECT_EQ(F.result(), mrOk);
  // The expected record differs from the loaded one in LowFreq alone, so the upper limit of 0.75
  // has to come back even though its field is disabled for this kind.
  P.LowFreq = 0.3;
  EXPECT_TRUE(SameFilterParams(F.Params, P));
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(FilterDialog, BandCheck) {
  struct TCase {
    int Kind;
    double Low, High;
    bool Ok;
  } Cases[] = {
      {fkBandPass, 20, 10, false}, {fkBandStop, 20, 10, false}, {fkBandPass, 10, 10, true},
      {fkLowPass, 20, 10, true},   {fkBandPass, 5, 10, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Kind << " " << C.Low << " " << C.High);
    TFilterParForm F;
    TFilterParams P;
    P.Kind = uint8_t(C.Kind);
    P.PassType = 1;
    P.LowFreq = C.Low;
    P.HighFreq = C.High;
    // Params is first set to the defaults, and then P goes into the controls alone. After a
    // refused Apply, Params must still hold the defaults, which shows that the check comes before
    // the record is written.
    F.SetFilterParams(TFilterParams());
    F.Controls->LoadParams(P);
    F.ApplyBtnClick();
    // Taken in every round, so that a box from one case isn't counted in the next.
    const auto Boxes = TakeSilentMessages();
    if (C.Ok) {
      EXPECT_EQ(F.result(), mrOk);
      EXPECT_TRUE(Boxes.empty());
    } else {
      EXPECT_EQ(F.result(), 0);  // the dialog stays open
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, LoadString(28));
      EXPECT_EQ(Boxes[0].DlgType, mtError);
      EXPECT_TRUE(SameFilterParams(F.Params, TFilterParams()));
    }
  }
}

TEST_F(FilterDialog, DefaultsWrittenAndTaken) {
  // Nothing stored: the defaults of a new record.
  const TFilterParams D = ReadFilterDefaults();
  EXPECT_EQ(D.Kind, 0);
  EXPECT_EQ(D.PassType, 0);
  EXPECT_EQ(D.LowFreq, 0);
  EXPECT_EQ(D.HighFreq, 0.1);
  EXPECT_EQ(D.Order, 12);

  TFilterParForm F;
  TFilterParams P;
  P.Kind = fkBandStop;
  P.PassType = 1;
  // Both limits are exact in binary and can be compared with ==. They would survive as 4-byte
  // floats too, which is why the size of the stored value is checked separately below.
  P.LowFreq = 49.5;
  P.HighFreq = 50.125;
  P.Order = 3;
  F.SetFilterParams(P);
  F.DefaultBtn->click();
  EXPECT_EQ(F.result(), 0);  // stays open
  EXPECT_EQ(StoredInt("FilterType"), fkBandStop);
  EXPECT_EQ(StoredInt("PassType"), 1);
  EXPECT_EQ(StoredReal("LowFreq"), 49.5);
  EXPECT_EQ(StoredReal("HighFreq"), 50.125);
  EXPECT_EQ(StoredInt("FilterOrder"), 3);
  // The reals are 8-byte values.
  const auto V = Reg().ReadValue(FilterRegistryKey, "HighFreq");
  ASSERT_TRUE(V.has_value());
  ASSERT_EQ(V->Bin.size(), 8u);
  double H;
  std::memcpy(&H, V->Bin.data(), 8);
  EXPECT_EQ(H, 50.125);
  // The global changes along with the registry, so code that reads DefaultFilter sees the new
  // values without reading the registry again.
  EXPECT_TRUE(SameFilterParams(DefaultFilter, P));
  EXPECT_TRUE(SameFilterParams(ReadFilterDefaults(), P));

  // A failing band check stores nothing.
  F.seLowFreq->setValue(60);
  F.DefaultBtnClick();
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  // Both copies of the defaults keep the value from the successful click.
  EXPECT_EQ(StoredReal("LowFreq"), 49.5);
  EXPECT_EQ(DefaultFilter.LowFreq, 49.5);
}

}  // namespace

namespace {

// The parameter dialog of a filter window: the filter page is the fifth,
// and the band check follows the general checks.
TEST_F(FilterDialog, GraphParameterDialogWithTheFilterPage) {
  QWidget Owner;
  TFilterGrParamFrm F(&Owner);
  ASSERT_EQ(F.PageControl->count(), 5);
  EXPECT_EQ(F.PageControl->widget(4), F.tsFreqFilter);
  EXPECT_EQ(F.PageControl->tabText(4), QString::fromUtf8("Частотный фильтр"));
  // A valid range and step on both axes let the general checks pass, so the reversed band of 20 to
  // 10 is the one thing left to refuse.
  F.XMin->SetValue(0);
  F.XMax->SetValue(1);
  F.YMin->SetValue(0);
  F.YMax->SetValue(1);
  F.ceStepX->SetValue(0.1);
  F.ceStepY->SetValue(0.1);
  TFilterParams P;
  P.Kind = fkBandPass;
  P.PassType = 1;
  P.LowFreq = 20;
  P.HighFreq = 10;
  F.Controls->LoadParams(P);
  // Starts on the first page, so that the jump to the filter page on a band error can be seen.
  F.PageControl->setCurrentIndex(0);
  F.ApplyBtnClick();
  EXPECT_NE(F.result(), QDialog::Accepted);
  EXPECT_EQ(F.PageControl->currentWidget(), F.tsFreqFilter);
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(28));
  // Not stored as defaults either.
  F.DefaultBtn->click();
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  EXPECT_EQ(StoredInt("FilterType"), -999);
  // A general error comes first and leaves the page alone.
  F.PageControl->setCurrentIndex(0);
  // XMax falls below XMin while the band is still reversed. One box with another text shows that
  // checking stops at the first error.
  F.XMax->SetValue(-1);
  F.ApplyBtnClick();
  EXPECT_EQ(F.PageControl->currentIndex(), 0);
  Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text, LoadString(28));
  // A sound band passes and can be stored.
  F.XMax->SetValue(1);
  // The lower limit is still 20, so 30 puts the band in order.
  F.seHighFreq->setValue(30);
  F.DefaultBtnClick();
  EXPECT_EQ(StoredInt("FilterType"), fkBandPass);
  EXPECT_EQ(StoredReal("HighFreq"), 30);
  EXPECT_EQ(DefaultFilter.HighFreq, 30);
  F.ApplyBtnClick();
  EXPECT_EQ(F.result(), QDialog::Accepted);
  EXPECT_TRUE(TakeSilentMessages().empty());
}

// The filter dialog with a Butterworth low-pass, for looking at.
TEST_F(FilterDialog, WindowsRenderForTheScreenshots) {
  // The variable overrides the output folder; an empty one counts as not set, and the pictures
  // then go to the build tree.
  const char* Env = std::getenv("VX_SCREENS_DIR");
  std::filesystem::path Out = Env && *Env ? Env : std::filesystem::path(VX_BUILD_ROOT) / "screens";
  std::filesystem::create_directories(Out);
  TFilterParForm F;
  TFilterParams P;
  P.Kind = fkLowButterworth;
  P.PassType = 1;
  P.HighFreq = 30;
  P.Order = 4;
  F.SetFilterParams(P);
  F.show();
  // Lets the pending layout and paint events run before the window is grabbed.
  QApplication::processEvents();
  const QImage Img = F.grab().toImage();
  EXPECT_GT(Img.height(), 200);
  SaveScreen(Img, "export_filter_dialog.png", &F);
  // The filter page of a filter window's parameter dialog.
  QWidget Owner;
  TFilterGrParamFrm G(&Owner);
  G.Controls->LoadParams(P);
  // The page is chosen before the window is shown, or the picture would show the page that was
  // current until then.
  G.PageControl->setCurrentWidget(G.tsFreqFilter);
  G.show();
  QApplication::processEvents();
  SaveScreen(G, "export_filter_page.png");
}

}  // namespace
