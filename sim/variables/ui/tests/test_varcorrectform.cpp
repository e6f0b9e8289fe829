// The correction dialog of a variable whose element is no longer in the
// model: its start, the element picker, the answers of its buttons, and the
// dialog as the variable check shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointF>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <functional>

#include "elementbase/tests/BaseTestSupport.h"
#include "model/Joints.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/ui/VarCorrectForm.h"
#include "sim/varmodel/VariableCheck.h"

namespace fs = std::filesystem;

namespace {

// A body without any joint.
const char* WithoutJoints =
    "with main; version=30;\n"
    "with body1; name=\"block\";\n  m=2; ixx=0.01; iyy=0.01; izz=0.01;\n"
    "with end;\n";

// Fixture for tests that use the form on a real model. MainObject, BatchMode, SimHooks and the
// dialog hook are global, so SetUp and TearDown must stay a pair. Build a TVarCorrectForm after
// Open, because Open closes the model before it and the form is given the pointer to the one then
// open.
class VarCorrectFormTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoggedBatchTest::SetUp();
    // The check asks with a dialog only outside batch runs; modes 1 and 5 answer without one, as
    // BatchRunsShowNoDialog shows.
    BatchMode = 0;
    InstallJointServices();
    InstallSimulationServices();
    InstallModelEvaluation();
    InstallVariableCheck();
    // Setting the hook hands back the previous one, which TearDown needs to restore.
    SavedDialog = SetVarCorrectDialogHook(AskVarCorrection);
  }
  void TearDown() override {
    SetVarCorrectDialogHook(SavedDialog);
    // The model is closed while SimHooks is still filled; the hooks are reset only afterwards.
    MainObject.CloseModel();
    SimHooks = TSimHooks{};
    TreeList.clear();
    LoggedBatchTest::TearDown();
  }
  // Writes Text as input.dat of a new folder and opens it in MainObject. A failed ASSERT here ends
  // only Open, not the test that called it.
  void Open(const std::string& Text) {
    MainObject.CloseModel();
    // The counter goes up before use, so the first model lies in m1, the second in m2, and no call
    // of one test writes over an earlier folder.
    const fs::path F = Temp.Path / ("m" + std::to_string(++Opened));
    WriteWholeFile(F / "input.dat", Text);
    ASSERT_TRUE(MainObject.OpenModelFolder(F)) << (MessageLog->empty() ? "" : MessageLog->back());
    // Messages from opening are dropped, so what a test finds in the log afterwards comes from its
    // own steps.
    MessageLog->clear();
  }
  static std::string Example(const std::string& Name) {
    return ReadWholeFile(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat");
  }
  // Walks the whole tree, children included, and gives the first node with this text in column 0,
  // or null. With equal names in two groups the earlier one wins.
  static QTreeWidgetItem* Node(QTreeWidget* Tree, const QString& Text) {
    for (QTreeWidgetItemIterator It(Tree); *It != nullptr; ++It)
      if ((*It)->text(0) == Text) return *It;
    return nullptr;
  }

  TTempFolder Temp;
  int32_t Opened = 0;
  TVarCorrectDialogHook SavedDialog;
};

TEST_F(VarCorrectFormTest, StartsWithDeleteChosenAndTheFirstElementProposed) {
  Open(Example("double_pendulum"));
  TVarCorrectForm Form(MainObject.Model());
  Form.SetElementKind(2);
  // String 23 takes the variable's name, then the element's; the check builds its question from
  // the same string.
  const std::string Message = FormatText(LoadString(23), {"R2 (reaction)", "elbow"});
  Form.SetMessage(Message);
  EXPECT_EQ(Form.windowTitle(), "Коррекция переменных");
  // The code is vcCancelled before any button is pressed, so a form nobody answered reads as
  // cancelled.
  EXPECT_EQ(Form.ResultCode(), vcCancelled);
  EXPECT_EQ(Form.ItemIndex(), 0);
  EXPECT_TRUE(Form.RadioGroup1->isEnabled());
  // The proposal hinge1 is already in the edit, but the edit stays disabled while item 0 (delete)
  // is chosen.
  EXPECT_FALSE(Form.ceElement->isEnabled());
  EXPECT_EQ(Form.ceElement->text(), "hinge1");
  EXPECT_EQ(Form.Memo->toPlainText().toStdString(), Message);
  EXPECT_TRUE(Form.btnApply->isDefault());
  EXPECT_EQ(Form.btnApply->text(), "Применить");
  EXPECT_EQ(Form.btnCancel->toolTip(), "Чтение списка прекращается");
  EXPECT_EQ(Form.btnIgnore->toolTip(), "Переменная не будет рассчитана");
  // Only "renamed" lets an element be picked.
  Form.rbRenamed->click();
  EXPECT_TRUE(Form.ceElement->isEnabled());
  Form.rbDeleted->click();
  EXPECT_FALSE(Form.ceElement->isEnabled());
  // The picture for review, with "renamed" chosen.
  Form.SetItemIndex(1);
  Form.show();
  const fs::path Screens = fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Screens);
  const QString Png = QString::fromStdString((Screens / "var_correct_form.png").string());
  ASSERT_TRUE(Form.grab().save(Png));
  // Reading the file back shows that the whole picture was written. The sizes agree only at a
  // device pixel ratio of 1, since grab() yields device pixels and size() logical ones.
  EXPECT_EQ(QImage(Png).size(), Form.size());
  // Bodies: the first body of the model, not the base.
  Form.SetElementKind(1);
  EXPECT_EQ(Form.ceElement->text(), "link1");
}

TEST_F(VarCorrectFormTest, ThePickerOffersTheModelsElementsUnderTheEdit) {
  Open(Example("with_subsystem"));
  TVarCorrectForm Form(MainObject.Model());
  Form.SetElementKind(1);
  Form.show();
  EXPECT_EQ(Form.ceElement->text(), "frame");
  Form.ceElementButtonClick();
  EXPECT_EQ(Form.Picker(), nullptr);  // the edit is disabled while "deleted" is chosen
  Form.SetItemIndex(1);
  // Typing is swallowed; a click into the edit opens the picker.
  QKeyEvent Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  // sendEvent delivers at once, so the effect of the form's event filter can be checked on the
  // next line without running the event loop.
  QApplication::sendEvent(Form.ceElement, &Key);
  EXPECT_EQ(Form.ceElement->text(), "frame");
  QMouseEvent Press(QEvent::MouseButtonPress, QPointF(5, 5),
                    Form.ceElement->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Form.ceElement, &Press);
  QTreeWidget* P = Form.Picker();
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->isVisible());
  // The picker is a window of its own, so pos() is in screen coordinates. It starts 2 pixels right
  // of the edit's left side and 2 above its lower edge: for an edit 24 high, at (2, 22) within it.
  EXPECT_EQ(P->pos(), Form.ceElement->mapToGlobal(QPoint(2, Form.ceElement->height() - 2)));
  EXPECT_GE(P->width(), Form.ceElement->width());
  ASSERT_NE(P->currentItem(), nullptr);
  // The picker opens on the element that the edit already names.
  EXPECT_EQ(P->currentItem()->text(0), "frame");
  // The wheels are grouped under their subsystems.
  QTreeWidgetItem* Group = Node(P, "right_wheel");
  ASSERT_NE(Group, nullptr);
  ASSERT_EQ(Group->childCount(), 1);
  // A refused group node leaves the same picker open, so the user can go on choosing.
  EXPECT_FALSE(Form.PickNode(Group));
  EXPECT_EQ(Form.Picker(), P);
  EXPECT_TRUE(Form.PickNode(Group->child(0)));
  EXPECT_EQ(Form.Picker(), nullptr);
  EXPECT_EQ(Form.ceElement->text(), "right_wheel.wheel");
  EXPECT_EQ(Form.ceElement->toolTip(), "right_wheel.wheel");
  Form.btnApply->click();
  EXPECT_EQ(Form.ResultCode(), vcKeep);
  EXPECT_EQ(Form.ElementName(), "right_wheel.wheel");
}

TEST_F(VarCorrectFormTest, EachButtonClosesWithItsAnswer) {
  Open(Example("double_pendulum"));
  struct TCase {
    int32_t Item;
    // The button is looked up through a function because each case builds its own form, which does
    // not exist yet when the table is filled.
    std::function<QPushButton*(TVarCorrectForm&)> Button;
    int32_t Code;
    int32_t Modal;
  };
  const TCase Cases[] = {
      {0, [](TVarCorrectForm& F) { return F.btnApply; }, vcDelete, mrYes},
      {1, [](TVarCorrectForm& F) { return F.btnApply; }, vcKeep, mrYes},
      {1, [](TVarCorrectForm& F) { return F.btnIgnore; }, vcNotRebound, mrIgnore},
      {1, [](TVarCorrectForm& F) { return F.btnCancel; }, vcCancelled, QDialog::Rejected},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Code);
    TVarCorrectForm Form(MainObject.Model());
    Form.SetElementKind(2);
    Form.SetItemIndex(C.Item);
    Form.show();
    C.Button(Form)->click();
    EXPECT_EQ(Form.ResultCode(), C.Code);
    // Delete and keep both close with mrYes, so the modal result cannot tell them apart; only
    // ResultCode does.
    EXPECT_EQ(Form.result(), C.Modal);
    EXPECT_FALSE(Form.isVisible());
  }
}

// The dialog as the check of a variable shows it: a timer answers it once
// it is up.
class CheckDialogTest : public VarCorrectFormTest {
 protected:
  // Runs Check while Answer drives the dialog; false when no dialog came.
  bool WithDialog(const std::function<void(TVarCorrectForm&)>& Answer,
                  const std::function<void()>& Check) {
    // The timer is armed before Check but fires only once an event loop runs, which is the
    // dialog's modal loop inside Check. If Check opens no dialog, T is destroyed on return without
    // firing and Shown stays false.
    bool Shown = false;
    QTimer T;
    T.setSingleShot(true);
    QObject::connect(&T, &QTimer::timeout, [&] {
      // With no modal widget, or one of another class, the cast gives null and the answer is
      // skipped.
      auto* F = dynamic_cast<TVarCorrectForm*>(QApplication::activeModalWidget());
      if (F == nullptr) return;
      Shown = true;
      Answer(*F);
      if (F->isVisible()) F->reject();  // an answer that failed must not hang the test
    });
    T.start(0);
    Check();
    return Shown;
  }
};

TEST_F(CheckDialogTest, AModelWithoutJointsLeavesDeleteIgnoreAndCancel) {
  Open(WithoutJoints);
  // The precondition of the test: no element of kind 2, the kind given to the variable below.
  ASSERT_EQ(MainObject.Model()->ElementCount(2, true), 0);
  struct TCase {
    std::function<void(TVarCorrectForm&)> Press;
    int32_t Result;
    bool Ignored;
  };
  const TCase Cases[] = {
      {[](TVarCorrectForm& F) { F.btnApplyClick(); }, vcDelete, false},
      {[](TVarCorrectForm& F) { F.btnIgnoreClick(); }, vcNotRebound, true},
      {[](TVarCorrectForm& F) { F.btnCancel->click(); }, vcCancelled, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Result);
    TVariableInfo V;
    V.Name = "R1";
    V.Kind = 2;
    V.ElementName = "hinge";
    int32_t Result = -1;
    const bool Shown = WithDialog(
        [&](TVarCorrectForm& F) {
          EXPECT_EQ(F.ceElement->text().toStdString(), LoadString(333));
          EXPECT_FALSE(F.RadioGroup1->isEnabled());
          EXPECT_EQ(F.Memo->toPlainText().toStdString(),
                    FormatText(LoadString(23), {"R1", "hinge"}));
          // No element can be chosen.
          F.rbRenamed->click();
          // The disabled group disables its buttons, and click() on a disabled button does
          // nothing. Item 0 stays chosen, so Apply can only mean delete.
          EXPECT_EQ(F.ItemIndex(), 0);
          C.Press(F);
        },
        [&] { Result = V.CheckElements(false); });
    EXPECT_TRUE(Shown);
    EXPECT_EQ(Result, C.Result);
    EXPECT_EQ(V.Ignored, C.Ignored);
    // None of the three answers touches the element name; even delete is only reported through the
    // result.
    EXPECT_EQ(V.ElementName, "hinge");
  }
}

TEST_F(CheckDialogTest, AnElementPickedUnderItsNewNameRebindsTheVariable) {
  Open(Example("double_pendulum"));
  TVariableInfo V;
  V.Name = "R2";
  V.Kind = 2;
  // Starts at 1 so that the 2 expected below can only come from the rebinding to hinge2.
  V.IElem = 1;
  V.ElementName = "elbow";
  int32_t Result = -1;
  const bool Shown = WithDialog(
      [&](TVarCorrectForm& F) {
        F.rbRenamed->click();
        F.ceElementButtonClick();
        // A failed ASSERT leaves only this lambda; WithDialog then rejects the form that is still
        // open.
        ASSERT_NE(F.Picker(), nullptr);
        EXPECT_TRUE(F.PickNode(Node(F.Picker(), "hinge2")));
        F.btnApply->click();
      },
      [&] { Result = V.CheckElements(false); });
  EXPECT_TRUE(Shown);
  EXPECT_EQ(Result, vcKeep);
  EXPECT_EQ(V.ElementName, "hinge2");
  EXPECT_EQ(V.IElem, 2);
  EXPECT_FALSE(V.Ignored);
}

// No batch run asks: a run of VxSimul deletes the variable (text 23, then
// text 21), a project calculation (batch mode 5) keeps it for its column.
TEST_F(CheckDialogTest, BatchRunsShowNoDialog) {
  Open(Example("double_pendulum"));
  const struct {
    int Mode;
    int32_t Result;
    size_t Messages;
  } Rows[] = {{1, vcDelete, 2}, {5, vcNotRebound, 1}};
  for (const auto& R : Rows) {
    SCOPED_TRACE("batch mode " + std::to_string(R.Mode));
    BatchMode = R.Mode;
    // Needed for each row: the first leaves 2 messages, so without clearing the second would count
    // 3 instead of 1.
    MessageLog->clear();
    TVariableInfo V;
    V.Name = "R2";
    V.Kind = 2;
    V.ElementName = "elbow";
    int32_t Result = -1;
    // The answer is there only for the case that a dialog does appear; WithDialog would then
    // return true and fail the expectation.
    EXPECT_FALSE(WithDialog([](TVarCorrectForm& F) { F.btnApplyClick(); },
                            [&] { Result = V.CheckElements(false); }));
    EXPECT_EQ(Result, R.Result);
    ASSERT_EQ(MessageLog->size(), R.Messages);
    EXPECT_NE(MessageLog->front().find(FormatText(LoadString(23), {"R2", "elbow"})),
              std::string::npos);
    // With a single message front and back are the same entry, text 23, so text 21 is looked for
    // only in the row that expects two.
    if (R.Messages > 1) {
      EXPECT_NE(MessageLog->back().find(FormatText(LoadString(21), {"R2", V.Comment})),
                std::string::npos)
          << MessageLog->back();
    }
  }
}

}  // namespace
