// The parameter dialogs driven through their handlers on the example with
// two wheel subsystems (each with an identifier r).
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <filesystem>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "optimisation/project/ui/OptParameterForms.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"

namespace fs = std::filesystem;

namespace {

class OptParameterForms : public LoggedBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoggedBatchTest::SetUp();
    ASSERT_TRUE(
        MainObject.OpenModelFolder(fs::path(VX_SOURCE_ROOT) / "examples" / "with_subsystem"));
  }
  void TearDown() override {
    MainObject.CloseModel();
    LoggedBatchTest::TearDown();
  }
  // The texts of the warnings logged since the last call.
  std::vector<std::string> Warnings() {
    std::vector<std::string> W;
    for (const std::string& L : *MessageLog) W.push_back(L);
    MessageLog->clear();
    return W;
  }
  bool Warned(const std::string& Text) {
    for (const std::string& L : Warnings())
      if (L.find(Text) != std::string::npos) return true;
    return false;
  }
  bool Warned(int32_t Text) { return Warned(LoadString(Text)); }
};

TEST_F(OptParameterForms, OptimisationParameterChecksInOrder) {
  TOptimumParameter P;
  TFormOptParameter F;
  F.ShowParameter(P);
  EXPECT_EQ(F.EditParameterName->text().toStdString(), LoadString(20300));
  EXPECT_EQ(F.LabelDefaultValue->text().toStdString(), LoadString(20301));
  EXPECT_TRUE(F.rbLowerNumber->isChecked());
  EXPECT_TRUE(F.rbUpperNone->isChecked());
  EXPECT_FALSE(F.ceUpperRange->isEnabled());
  // The name first, even with a bad accuracy.
  F.ceAccuracy->setText("0");
  F.btnOKClick();
  EXPECT_TRUE(Warned(20308));
  EXPECT_NE(F.result(), QDialog::Accepted);
  // A pick: the full name with the root model's, the start value and the
  // accuracy from the present value.
  F.IdentifierPicked("left_wheel.r");
  const std::string Root = MainObject.Model()->GetName();
  EXPECT_EQ(F.EditParameterName->text().toStdString(), Root + ".left_wheel.r");
  EXPECT_EQ(F.LabelDefaultValue->text(), "0.3");
  EXPECT_EQ(F.ceInitialValue->text(), "0.3");
  EXPECT_EQ(F.ceAccuracy->text(), "0.003");
  F.ceAccuracy->setText("0");
  F.rbUpperNumber->click();
  EXPECT_TRUE(F.ceUpperRange->isEnabled());
  F.ceLowerRange->setText("2");
  F.ceUpperRange->setText("1");
  F.btnOKClick();
  EXPECT_TRUE(Warned(20309));
  F.ceAccuracy->setText("1");
  F.btnOKClick();
  EXPECT_TRUE(Warned(20310));
  F.ceLowerRange->setText("1");
  F.ceUpperRange->setText("1.5");
  F.btnOKClick();
  EXPECT_TRUE(Warned(20311));
  // The start value is not checked against the bounds.
  F.ceUpperRange->setText("2");
  F.ceInitialValue->setText("7");
  F.btnOKClick();
  EXPECT_TRUE(Warnings().empty());
  EXPECT_EQ(F.result(), QDialog::Accepted);
  F.TakeValues(P);
  EXPECT_EQ(P.Name, Root + ".left_wheel.r");
  EXPECT_EQ(P.StartValue, 7);
  EXPECT_EQ(P.Accuracy, 1);
  EXPECT_FALSE(P.Restriction.NoUpperBound);
  EXPECT_EQ(P.Restriction.UpperBound, 2);
  // Reopened, the dialog shows the parameter.
  TFormOptParameter G;
  G.ShowParameter(P);
  EXPECT_EQ(G.LabelDefaultValue->text(), "0.3");
  EXPECT_EQ(G.ceInitialValue->text(), "7");
  EXPECT_TRUE(G.rbUpperNumber->isChecked());
}

TEST_F(OptParameterForms, ResponseSurfaceParameterListsTheOtherSubsystems) {
  TPreOptimumParameterList L;
  TPreOptimumParameter* Other = L.Add();
  Other->Name = "track";
  TPreOptimumParameter* P = L.Add();
  TFormPreOptParameter F;
  F.ShowParameter(*P);
  EXPECT_FALSE(F.gbSubsystems->isVisibleTo(&F));
  F.btnOKClick();
  EXPECT_TRUE(Warned(20336));
  // A name another parameter has is refused.
  EXPECT_FALSE(F.IdentifierPicked("TRACK"));
  EXPECT_TRUE(Warned(FormatText(LoadString(20334), {"TRACK"})));
  // A new pick checks every other identifier of the name.
  ASSERT_TRUE(F.IdentifierPicked("left_wheel.r"));
  EXPECT_TRUE(F.gbSubsystems->isVisibleTo(&F));
  ASSERT_EQ(F.chkIdents->count(), 1);
  EXPECT_EQ(F.chkIdents->item(0)->text(), "right_wheel.r (0.3)");
  EXPECT_EQ(F.chkIdents->item(0)->checkState(), Qt::Checked);
  F.ceLowerRange->setText("0.4");
  F.ceUpperRange->setText("0.2");
  F.btnOKClick();
  EXPECT_TRUE(Warned(20310));
  F.ceLowerRange->setText("0.2");
  F.btnOKClick();
  EXPECT_EQ(F.result(), QDialog::Accepted);
  F.TakeValues(*P);
  EXPECT_EQ(P->Name, "left_wheel.r");
  EXPECT_EQ(P->AlsoSet, TStrings{"right_wheel.r"});
  // Reopened with AlsoSet empty: the item is listed unchecked.
  P->AlsoSet.clear();
  TFormPreOptParameter G;
  G.ShowParameter(*P);
  ASSERT_EQ(G.chkIdents->count(), 1);
  EXPECT_EQ(G.chkIdents->item(0)->checkState(), Qt::Unchecked);
  // The list fills the same names without the dialog.
  L.FillAlsoSet(*P);
  EXPECT_EQ(P->AlsoSet, TStrings{"right_wheel.r"});
  // A single identifier of its name leaves AlsoSet as it was.
  Other->AlsoSet = {"x"};
  L.FillAlsoSet(*Other);
  EXPECT_EQ(Other->AlsoSet, TStrings{"x"});
}

}  // namespace

namespace {

// The pictures of scripts/screens.sh: both dialogs with a picked wheel
// radius (the response-surface one with its list of the other wheel).
TEST_F(OptParameterForms, WindowsRenderForTheScreenshots) {
  const char* Out = std::getenv("VX_SCREENS_DIR");
  if (!Out) GTEST_SKIP() << "VX_SCREENS_DIR not set";
  auto Save = [&](QWidget* W, const std::string& Name) {
    W->show();
    QApplication::processEvents();
    SaveScreen(*W, Name + ".png");
  };
  TOptimumParameter P;
  TFormOptParameter F;
  F.ShowParameter(P);
  F.IdentifierPicked("left_wheel.r");
  F.rbUpperNumber->click();
  F.ceUpperRange->setText("0.5");
  Save(&F, "opt_parameter");
  TPreOptimumParameterList L;
  TFormPreOptParameter G;
  G.ShowParameter(*L.Add());
  G.IdentifierPicked("left_wheel.r");
  Save(&G, "opt_preparameter");
}

}  // namespace
