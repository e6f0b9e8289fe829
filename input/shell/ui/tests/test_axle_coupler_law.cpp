// An axle of combined friction whose torque law is an automatic coupler's
// absorber, as only a model file brings it: opened in VxInput, edited on the
// special-force page through the coupler form and saved with the main
// window's command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/VXComps.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/SFrcForm.h"
#include "input/forms/ui/tests/FormRoundTrip.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/ForceLaws.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"

namespace fs = std::filesystem;

namespace {

// Takes one model file through a full round trip: text is spliced into a copied example, opened,
// checked in the widgets, edited, saved with the window's command and read back as lines. The
// fixture opens the main window before the test body, which then goes down from model to element,
// page, combined friction form and coupler form, each step needing the one before. Fatal
// assertions guard the pointers on that path, while value checks go on after a failure.
class AxleCouplerLawTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    // This override hides the base set-up, so it has to be called by name, and before the window
    // is opened.
    TMainWindowFixture::SetUp();
    OpenMainWindow();
  }
};

// Splits at '\n' and drops one '\r' before it, so "a\r\n\r\nb" gives "a", "", "b". Blank lines are
// kept, a final line end adds no empty line, and empty text gives no lines.
std::vector<std::string> AxleCouplerLines(const std::string& Text) {
  std::vector<std::string> L;
  for (size_t P = 0; P < Text.size();) {
    size_t E = Text.find('\n', P);
    if (E == std::string::npos) E = Text.size();
    std::string S = Text.substr(P, E - P);
    if (!S.empty() && S.back() == '\r') S.pop_back();
    L.push_back(S);
    P = E + 1;
  }
  return L;
}

// Some keys stand at both levels with different values: cstiff is 1.0e6 for the axle and 1.5e6 for
// its law, clearance is false and 0.05. A value read from the wrong level therefore shows up in
// the edits.
TEST_F(AxleCouplerLawTest, TheCouplerLawOfAnAxleIsEditedInItsFormAndSaved) {
  const fs::path Folder = CopyExample("pendulum");
  std::string Text = ReadText(Folder / "input.dat");
  // The last "with end;" is sought, so that the new section goes in just ahead of the closing
  // mark.
  const auto End = Text.rfind("with end;");
  ASSERT_NE(End, std::string::npos);
  Text.insert(End,
              "$ Special forces\n"
              "with sfrc1; name=\"axle\"; type=combofriction; bd1=\"Base0\"; bd2=\"bob\"; \n"
              "    flat=false; sc1=true; clearance=false; \n"
              "    ey= 1.; \n"
              "    ffr=0.25; ffr0=0.3; cstiff=1.0e6; cdiss=1.0e4; unilateral=false; "
              "fictbody=false; \n"
              "  with axletrq; frctype=autocpl; \n"
              "  n=2; clearance=0.05; maxstroke=0.5; preinterference=0.04; cbody=2e9; "
              "crelaxfr=0.15; cstiff=1.5e6; cdisswork=4e5; cdissclearance=2e5; l1stage=0.9; \n"
              "  ffrbasic=0.35; ffraux=0.25; alpha=45; beta=8; gamma=2; theta=55; length=0.7; \n");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the model is opened. Binary mode keeps the line ends as they were read.
  std::ofstream(Folder / "input.dat", std::ios::binary) << Text;

  TVXSimpleObject* M = OpenFolder(Folder);
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(M->SFrcs.Count(), 1);
  auto* Axle = dynamic_cast<TSpecialFrc*>(M->SFrcs.Element(0));
  ASSERT_NE(Axle, nullptr);
  auto* Data = dynamic_cast<TComboFriction*>(Axle->Data.get());
  ASSERT_NE(Data, nullptr);
  ASSERT_EQ(Data->GetTorqueLawType(), ForceLaw::AutoCoupler);

  // The page of special forces shows the axle with the coupler's form on
  // the page of the axial torque.
  TVXWizardForm* W = Main->WindowOf(M);
  ASSERT_NE(W, nullptr);
  W->ShowKindPage(9);
  auto* Page = dynamic_cast<TsFrcForm*>(W->PageForm());
  ASSERT_NE(Page, nullptr);
  ASSERT_EQ(Page->CurrentData, Axle);
  auto* Combo = dynamic_cast<TComboFrictionForm*>(Page->DetailForm);
  ASSERT_NE(Combo, nullptr);
  EXPECT_EQ(Combo->cbTrqType->currentText().toStdString(), "autocpl");
  EXPECT_EQ(Combo->cbElementType->currentIndex(), 0);  // no axial force law
  // isHidden tells the label's own state; isVisible would also depend on every parent being shown.
  EXPECT_TRUE(Combo->lbTrqNoForm->isHidden());
  auto* Coupler = dynamic_cast<TAutoCoplungForm*>(Combo->TorqueForm);
  ASSERT_NE(Coupler, nullptr);
  EXPECT_TRUE(Combo->PanelForBTrq->isAncestorOf(Coupler->PanelData));

  // Every edit shows the value of its own key in the file.
  const std::vector<std::pair<QLineEdit*, std::string>> Shown = {
      {Coupler->edACLength, "0.7"},
      {Coupler->edClearance, "0.05"},
      {Coupler->edMaxStroke, "0.5"},
      {Coupler->edLength1Stage, "0.9"},
      {Coupler->edPreinterference, "0.04"},
      {Coupler->edCStiff, "1.5e6"},
      {Coupler->edCBody, "2e9"},
      {Coupler->edFFrBasic, "0.35"},
      {Coupler->edFFrAuxiliary, "0.25"},
      {Coupler->edCoeffRelaxFFr, "0.15"},
      {Coupler->edAlpha, "45"},
      {Coupler->edBeta, "8"},
      {Coupler->edGamma, "2"},
      {Coupler->edTheta, "55"},
      {Coupler->edDissWork, "4e5"},
      {Coupler->edDissClearance, "2e5"}};
  // The sixteen values differ from one another, so two edits bound to each other's keys would fail
  // here.
  for (const auto& [Edit, Value] : Shown)
    EXPECT_EQ(Edit->text().toStdString(), Value) << Edit->objectName().toStdString();
  EXPECT_EQ(Coupler->seNApparates->value(), 2);

  // The length, an angle and the number of devices changed as the user does.
  for (const auto& [Edit, Value] :
       {std::pair{Coupler->edACLength, "0.8"}, std::pair{Coupler->edAlpha, "50"}}) {
    // setText moves no focus, so the enter and exit handlers are called by hand around it, in the
    // order a user's visit to the field would run them.
    Coupler->edExprEnter(Edit);
    Edit->setText(QString::fromUtf8(Value));
    Coupler->edConstExprExit(Edit);
  }
  Coupler->seNApparates->setValue(1);
  EXPECT_TRUE(M->IsChanged);
  Main->miSave->trigger();
  EXPECT_FALSE(M->IsChanged);

  const auto Lines = AxleCouplerLines(ReadText(Folder / "input.dat"));
  const auto At = std::find(Lines.begin(), Lines.end(), "  with axletrq; frctype=autocpl; ");
  ASSERT_NE(At, Lines.end()) << Text;
  // The two lines after the header are read below, so at least three must remain from it on.
  ASSERT_GE(Lines.end() - At, 3);
  // Only n differs from the text put in, 2 having become 1; untouched numbers keep their spelling,
  // such as 2e9 and 1.5e6.
  EXPECT_EQ(*(At + 1),
            "  n=1; clearance=0.05; maxstroke=0.5; preinterference=0.04; cbody=2e9; "
            "crelaxfr=0.15; cstiff=1.5e6; cdisswork=4e5; cdissclearance=2e5; l1stage=0.9; ");
  // Here alpha goes from 45 to 50 and length from 0.7 to 0.8, with the other keys and their order
  // as before.
  EXPECT_EQ(*(At + 2),
            "  ffrbasic=0.35; ffraux=0.25; alpha=50; beta=8; gamma=2; theta=55; length=0.8; ");
}

}  // namespace
