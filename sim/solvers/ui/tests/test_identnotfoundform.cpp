/*
 * Checks how a parameter file is read into a model through a dialog where the user ticks the
 * values to take. ReadParametersWithChoice hands the filled form to a lambda that plays the user:
 * it changes ticks and returns the dialog code. The fixture offers new values for x, y and axle.r
 * and one name the model does not have, so each test can compare the identifiers before and after.
 * The later tests drive the form directly, without a file.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "foundation/Identifiers.h"
#include "model/Joints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/solvers/ui/IdentNotFoundForm.h"

namespace {

class IdentNotFoundFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    InstallJointServices();
    // The process id keeps test processes running at the same time out of each other's directory.
    Dir = std::filesystem::temp_directory_path() / ("vx_identform_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    Model.Name = "car";
    X = Model.Identifiers->AddIdentifier("x", true, 2, true, "");
    Y = Model.Identifiers->AddIdentifier("y", true, 3, true, "");
    auto* h = new TSubsystem(&Model);
    Model.Subsystems.Add(h);
    h->SetKind(SubsystemKind::Included);
    h->SetName("axle");
    R = h->ModelObject()->Identifiers->AddIdentifier("r", true, 0.4, true, "");
    h->ModelObject()->UpdateLists(false);
    Model.UpdateLists(false);
    Par = Dir / "in.par";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a test reads it. The name q has no identifier in the model and must end up among those not
    // found.
    std::ofstream(Par, std::ios::binary) << "par\nx = 5\ny = 7\naxle.r = 0.5\nq = 1\n";
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    // The service tables are global; emptying them keeps this fixture's joint services from
    // reaching later tests.
    BodyJointServices = {};
    ModelServices = {};
    SetSilentMessageBoxes(false);
  }
  std::filesystem::path Dir, Par;
  TVXSimpleObject Model{nullptr};
  TIdentifier *X = nullptr, *Y = nullptr, *R = nullptr;
};

// Each line shows the new value and, in brackets, the present one: x = 5 (2). With y unticked, x
// goes from 2 to 5 and axle.r from 0.4 to 0.5, while y keeps 3 although the file says 7.
TEST_F(IdentNotFoundFormTest, OkTakesOnlyTheTickedValues) {
  std::vector<std::string> shown;
  QString missing;
  const int32_t code = ReadParametersWithChoice(Par, Model, [&](TIdentNotFoundForm& f) {
    for (int i = 0; i < f.chkbNewValues->count(); ++i) {
      EXPECT_TRUE(f.Ticked(i));
      shown.push_back(f.chkbNewValues->item(i)->text().toStdString());
    }
    missing = f.Memo2->toPlainText();
    f.chkbNewValues->item(1)->setCheckState(Qt::Unchecked);  // y stays
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"x = 5 (2)", "y = 7 (3)", "axle.r = 0.5 (0.4)"}));
  EXPECT_EQ(missing, "q");
  EXPECT_EQ(X->Value, 5);
  EXPECT_EQ(Y->Value, 3);
  EXPECT_EQ(R->Value, 0.5);
}

// Both ways out return -1. In the silent run the lambda is not called at all, so its Accepted
// cannot let the values through.
TEST_F(IdentNotFoundFormTest, CancelAndSilentRunsChangeNothing) {
  EXPECT_EQ(ReadParametersWithChoice(Par, Model,
                                     [](TIdentNotFoundForm&) { return int(QDialog::Rejected); }),
            -1);
  SetSilentMessageBoxes(true);
  bool opened = false;
  EXPECT_EQ(ReadParametersWithChoice(Par, Model,
                                     [&](TIdentNotFoundForm&) {
                                       opened = true;
                                       return int(QDialog::Accepted);
                                     }),
            -1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(X->Value, 2);
  EXPECT_EQ(R->Value, 0.4);
}

// A name spelled with capitals follows its tick in both reads: into the
// whole model and into the model object alone.
TEST_F(IdentNotFoundFormTest, CapitalisedNamesFollowTheirTicks) {
  TIdentifier* Len = Model.Identifiers->AddIdentifier("Len", true, 1, true, "");
  // Len is added after SetUp has built the lists, so they are rebuilt before the read.
  Model.UpdateLists(false);
  std::ofstream(Par, std::ios::binary) << "par\nLen = 9\n";
  for (const bool Into : {false, true}) {
    for (const bool Tick : {false, true}) {
      // Without this reset the 9 of a ticked pass would still be there in the next unticked pass,
      // which expects 1.
      Len->SetValue(1);
      const int32_t code = ReadParametersWithChoice(
          Par, Model,
          [&](TIdentNotFoundForm& f) {
            f.chkbNewValues->item(0)->setCheckState(Tick ? Qt::Checked : Qt::Unchecked);
            return int(QDialog::Accepted);
          },
          Into);
      EXPECT_EQ(code, 0);
      EXPECT_EQ(Len->Value, Tick ? 9 : 1) << "into " << Into << ", ticked " << Tick;
    }
  }
}

TEST_F(IdentNotFoundFormTest, SelectAllClearAndKeys) {
  TIdentNotFoundForm f;
  // The second line has its blanks in odd places: the filter's name is the text before the equals
  // sign with the blanks cut off, so it must come out as b.
  f.SetLists({"a = 1 (2)", " b= 3 (4)"});
  f.N2->trigger();
  EXPECT_FALSE(f.Ticked(0));
  EXPECT_FALSE(f.Ticked(1));
  EXPECT_EQ(f.TickedFilter(), (TParFilter{{"a", false}, {"b", false}}));
  f.N1->trigger();
  EXPECT_TRUE(f.Ticked(0) && f.Ticked(1));

  struct Case {
    Qt::Key Key;
    QWidget* Target;
    int Result;
  };
  // The keys are sent to the memo as well as to the form, since a text box could otherwise keep
  // Return for itself.
  const Case cases[] = {{Qt::Key_Return, &f, QDialog::Accepted},
                        {Qt::Key_Escape, &f, QDialog::Rejected},
                        {Qt::Key_Return, f.Memo2, QDialog::Accepted},
                        {Qt::Key_Escape, f.Memo2, QDialog::Rejected}};
  for (const Case& c : cases) {
    // -1 is neither Accepted nor Rejected, so the result of the case before cannot pass for this
    // one's.
    f.setResult(-1);
    f.show();
    QKeyEvent key(QEvent::KeyPress, c.Key, Qt::NoModifier);
    QApplication::sendEvent(c.Target, &key);
    EXPECT_EQ(f.result(), c.Result) << c.Key;
    EXPECT_FALSE(f.isVisible());
  }
}

TEST_F(IdentNotFoundFormTest, WindowIsPictured) {
  const auto dir = std::filesystem::path(VX_BUILD_ROOT) / "screenshots";
  std::filesystem::create_directories(dir);
  TIdentNotFoundForm f;
  f.SetLists({"x = 5 (2)", "y = 7 (3)", "axle.r = 0.5 (0.4)"});
  f.chkbNewValues->item(1)->setCheckState(Qt::Unchecked);
  f.SetNotFound({"q", "axle.k"});
  f.show();
  QApplication::processEvents();
  EXPECT_TRUE(f.grab().save(QString::fromStdString((dir / "identnotfoundform.png").string())));
}

}  // namespace
