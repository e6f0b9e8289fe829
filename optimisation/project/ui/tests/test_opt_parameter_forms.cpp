// The parameter dialogs driven through their handlers, and by keys and
// clicks, on the example with two wheel subsystems (each with an
// identifier r).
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
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <filesystem>
#include <functional>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "optimisation/project/ui/OptParameterForms.h"
#include "platform/ui/tests/RealEvents.h"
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

// Both dialogs run by their Edit, driven by keys and clicks only, one row
// per step, each from the dialog's own event loop: the typed fields, the
// bounds' "нет" and "число", OK refused with its warning until the values
// agree, the other subsystem's identifier unticked by a click; then Esc
// after typing keeps the parameter.
TEST_F(OptParameterForms, ItsFieldsTakeKeysAndClicks) {
  const std::string Root = MainObject.Model()->GetName();
  auto Type = [](QLineEdit* E, const char* Text) {
    E->setFocus();
    QTest::keyClick(E, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(E, Text);
  };
  struct TRow {
    const char* What;
    std::function<void()> Act, Check;
  };
  // Runs Rows from the modal dialog's event loop, then End.
  std::function<void(size_t, const std::vector<TRow>*, std::function<void()>)> Run =
      [&](size_t i, const std::vector<TRow>* Rows, std::function<void()> End) {
        QWidget* D = QApplication::activeModalWidget();
        ASSERT_NE(D, nullptr);
        if (i == Rows->size() || HasFatalFailure()) {
          End();
          if (QApplication::activeModalWidget() == D) D->close();
          return;
        }
        {
          SCOPED_TRACE((*Rows)[i].What);
          (*Rows)[i].Act();
          QApplication::processEvents();
          (*Rows)[i].Check();
        }
        QTimer::singleShot(0, [&Run, i, Rows, End] { Run(i + 1, Rows, End); });
      };
  auto Drive = [&](const std::vector<TRow>* Rows, std::function<void()> End) {
    QTimer::singleShot(0, [&Run, Rows, End] { Run(0, Rows, End); });
  };
  {
    SCOPED_TRACE("optimisation parameter");
    TOptimumParameter P;
    P.Name = Root + ".left_wheel.r";
    TFormOptParameter* F = nullptr;
    auto Open = [&] {
      F = dynamic_cast<TFormOptParameter*>(QApplication::activeModalWidget());
      ASSERT_NE(F, nullptr);
    };
    const std::vector<TRow> Rows = {
        {"accuracy 0, OK",
         [&] {
           Open();
           Type(F->ceAccuracy, "0");
           ClickControl(F->btnOK);
         },
         [&] {
           EXPECT_TRUE(Warned(20309));
           EXPECT_TRUE(F->isVisible());
         }},
        {"upper bound \"число\"", [&] { ClickControl(F->rbUpperNumber); },
         [&] { EXPECT_TRUE(F->ceUpperRange->isEnabled()); }},
        {"lower bound \"нет\"", [&] { ClickControl(F->rbLowerNone); },
         [&] { EXPECT_FALSE(F->ceLowerRange->isEnabled()); }},
        {"lower bound \"число\", 2 to 1, OK",
         [&] {
           ClickControl(F->rbLowerNumber);
           Type(F->ceLowerRange, "2");
           Type(F->ceUpperRange, "1");
           Type(F->ceAccuracy, "1");
           ClickControl(F->btnOK);
         },
         [&] { EXPECT_TRUE(Warned(20310)); }},
        {"1 to 1.5, narrower than the accuracy, OK",
         [&] {
           Type(F->ceLowerRange, "1");
           Type(F->ceUpperRange, "1.5");
           ClickControl(F->btnOK);
         },
         [&] { EXPECT_TRUE(Warned(20311)); }},
    };
    Drive(&Rows, [&] {
      Type(F->ceUpperRange, "2");
      Type(F->ceInitialValue, "7");
      ClickControl(F->btnOK);
    });
    ASSERT_TRUE(EditOptimumParameter(P));
    EXPECT_EQ(P.StartValue, 7);
    EXPECT_EQ(P.Accuracy, 1);
    EXPECT_FALSE(P.Restriction.NoLowerBound);
    EXPECT_EQ(P.Restriction.LowerBound, 1);
    EXPECT_FALSE(P.Restriction.NoUpperBound);
    EXPECT_EQ(P.Restriction.UpperBound, 2);
    EXPECT_TRUE(Warnings().empty());

    const std::vector<TRow> Typed = {{"start value 9 typed",
                                      [&] {
                                        Open();
                                        Type(F->ceInitialValue, "9");
                                      },
                                      [] {}}};
    Drive(&Typed, [&] { QTest::keyClick(F->ceInitialValue, Qt::Key_Escape); });
    EXPECT_FALSE(EditOptimumParameter(P));
    EXPECT_EQ(P.StartValue, 7);

    // A new parameter without a name: OK refused by 20308 before the
    // accuracy 0 is looked at, the name field focused.
    TOptimumParameter New;
    const std::vector<TRow> Unnamed = {{"no name, accuracy 0, OK",
                                        [&] {
                                          Open();
                                          Type(F->ceAccuracy, "0");
                                          ClickControl(F->btnOK);
                                        },
                                        [&] {
                                          std::string All;
                                          for (const std::string& L : Warnings()) All += L + "\n";
                                          EXPECT_NE(All.find(LoadString(20308)), std::string::npos)
                                              << All;
                                          EXPECT_EQ(All.find(LoadString(20309)), std::string::npos)
                                              << All;
                                          EXPECT_TRUE(F->isVisible());
                                          EXPECT_TRUE(F->EditParameterName->hasFocus());
                                        }}};
    Drive(&Unnamed, [&] { ClickControl(F->btnCancel); });
    EXPECT_FALSE(EditOptimumParameter(New));
    EXPECT_TRUE(New.Name.empty());
  }
  {
    SCOPED_TRACE("response-surface parameter");
    TPreOptimumParameterList L;
    TPreOptimumParameter* P = L.Add();
    P->Name = "left_wheel.r";
    P->AlsoSet = {"right_wheel.r"};
    TFormPreOptParameter* F = nullptr;
    const std::vector<TRow> Rows = {
        {"0.4 to 0.2, OK",
         [&] {
           F = dynamic_cast<TFormPreOptParameter*>(QApplication::activeModalWidget());
           ASSERT_NE(F, nullptr);
           Type(F->ceLowerRange, "0.4");
           Type(F->ceUpperRange, "0.2");
           ClickControl(F->btnOK);
         },
         [&] {
           EXPECT_TRUE(Warned(20310));
           EXPECT_TRUE(F->isVisible());
         }},
        {"the other wheel's radius unticked",
         [&] {
           ASSERT_EQ(F->chkIdents->count(), 1);
           QListWidgetItem* I = F->chkIdents->item(0);
           ASSERT_EQ(I->checkState(), Qt::Checked);
           F->chkIdents->setFocus();
           F->chkIdents->setCurrentItem(I);
           QTest::keyClick(F->chkIdents, Qt::Key_Space);
         },
         [&] { EXPECT_EQ(F->chkIdents->item(0)->checkState(), Qt::Unchecked); }},
    };
    Drive(&Rows, [&] {
      Type(F->ceLowerRange, "0.2");
      Type(F->ceUpperRange, "0.5");
      ClickControl(F->btnOK);
    });
    ASSERT_TRUE(EditPreOptimumParameter(*P));
    EXPECT_EQ(P->LowerLimit, 0.2);
    EXPECT_EQ(P->UpperLimit, 0.5);
    EXPECT_TRUE(P->AlsoSet.empty());
    EXPECT_TRUE(Warnings().empty());
  }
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
