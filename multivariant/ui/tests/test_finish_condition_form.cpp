// The finish-condition editor, offscreen: rows filled from the set, the
// check boxes, a variable dropped onto a row, the model-time button, the
// file buttons, and the panel docked into a host's tab sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QString>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/dmOptimization.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/ui/ExprGrid.h"

namespace fs = std::filesystem;

namespace {

class FinishFormTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoggedBatchTest::SetUp();
    Set.Items(1).Enabled = true;
    Set.Items(1).Opcode = fcLessEqual;
    Set.Items(1).Value = 2.5;
    Set.Items(2).Enabled = true;
    Form = std::make_unique<TFormFinishCondition>();
    Form->SetConditions(&Set);
  }
  TFinishConditions Set;
  std::unique_ptr<TFormFinishCondition> Form;
};

TEST_F(FinishFormTest, RowsCheckBoxesAndDroppedVariables) {
  EXPECT_EQ(Form->ComboEditVar[0]->text().toStdString(), LoadString(20047));
  EXPECT_EQ(Form->ComboBoxOpr[1]->currentIndex(), 3);
  EXPECT_EQ(Form->CalcEdit[1]->value(), 2.5);
  EXPECT_TRUE(Form->CheckBox1->isChecked());
  EXPECT_TRUE(Form->CheckBox2->isEnabled());

  // Unchecking the first box greys the second but leaves condition 2.
  Form->CheckBox1->setChecked(false);
  EXPECT_FALSE(Set.Items(1).Enabled);
  EXPECT_FALSE(Form->CheckBox2->isEnabled());
  EXPECT_FALSE(Form->ComboEditVar[1]->isEnabled());
  EXPECT_TRUE(Set.Items(2).Enabled);
  EXPECT_TRUE(Form->CalcEdit[2]->isEnabled());
  Form->CheckBox1->setChecked(true);
  Form->CheckBox2->setChecked(false);
  EXPECT_FALSE(Set.Items(2).Enabled);
  EXPECT_FALSE(Form->ComboBoxOpr[2]->isEnabled());

  // The operator and the value of a row.
  Form->ComboBoxOpr[0]->setCurrentIndex(1);
  Form->CalcEdit[0]->setValue(7.25);
  EXPECT_EQ(Set.Items(0).Opcode, fcGreaterEqual);
  EXPECT_EQ(Set.Items(0).Value, 7.25);

  // A drawable variable dragged onto row 1; one that may not be drawn is
  // refused.
  TCustomVariable V;
  V.SetInfo(new TVariableInfo);
  V.Info()->Name = "phi";
  V.Info()->Comment = "hinge";
  V.DefaultUsage = 2;
  TVXCustomDragObject D;
  D.Items = {&V};
  std::unique_ptr<QMimeData> M(TExprForm::MimeOf(D));
  ASSERT_TRUE(Form->ComboEditVar0DragOver(M.get()));
  Form->ComboEditVar0DragDrop(1, M.get());
  ASSERT_TRUE(Set.Items(1).Variable);
  EXPECT_EQ(Set.Items(1).Variable->Name, "phi");
  EXPECT_EQ(Form->ComboEditVar[1]->text().toStdString(), "phi - hinge");
  EXPECT_EQ(Form->ComboEditVar[1]->toolTip().toStdString(), "phi - hinge");
  V.DefaultUsage = 16;
  EXPECT_FALSE(Form->ComboEditVar0DragOver(M.get()));
  Form->ComboEditVar0DragDrop(0, M.get());
  EXPECT_FALSE(Set.Items(0).Variable);

  // The button of the box: back to model time.
  Form->ComboEditButton[1]->click();
  EXPECT_FALSE(Set.Items(1).Variable);
  EXPECT_EQ(Form->ComboEditVar[1]->text().toStdString(), LoadString(20047));

  Form->SetReadOnly(true);
  EXPECT_FALSE(Form->PanelMain->isEnabled());
  EXPECT_FALSE(Form->btnSave->isEnabled());
}

TEST_F(FinishFormTest, FileButtonsAndTheDockedPanel) {
  char Tmpl[] = "/tmp/vx_finform_XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  const fs::path Dir = Tmpl;
  // The shared dialogs: the save name gets its extension, and the open
  // dialog hands over the file written.
  std::vector<std::string> Titles;
  auto Hook =
      std::make_unique<TFileDialogHookScope>([&](const TFileDialogRequest& R, std::string& Chosen) {
        Titles.push_back(R.Title);
        Chosen = (R.Open ? Dir / "a.fin" : Dir / "a").string();
        return true;
      });
  Form->btnSaveClick();
  EXPECT_TRUE(fs::exists(Dir / "a.fin"));
  TFinishConditions Other;
  Form->SetConditions(&Other);
  Form->btnOpenClick();
  EXPECT_TRUE(Other.Items(1).Enabled);
  EXPECT_EQ(Other.Items(1).Value, 2.5);
  EXPECT_EQ(Form->CalcEdit[1]->value(), 2.5);
  EXPECT_TRUE(Form->CheckBox2->isChecked());
  Hook.reset();
  EXPECT_EQ(Titles, (std::vector<std::string>{"Сохранение условий завершения",
                                              "Открытие условий завершения"}));
  fs::remove_all(Dir);

  // Docked into a host's tab sheet, then given back.
  QTabWidget Host;
  auto* Sheet = new QWidget;
  Host.addTab(Sheet, "Finish");
  Host.resize(560, 220);
  Form->ShowIn(Sheet);
  EXPECT_EQ(Form->PanelMain->parentWidget(), Sheet);
  Host.show();
  QApplication::processEvents();
  const fs::path Shots = fs::path(VX_BUILD_ROOT) / "multivariant";
  fs::create_directories(Shots);
  EXPECT_TRUE(Host.grab().save(QString::fromStdString((Shots / "finish_conditions.png").string())));
  Form->Release();
  EXPECT_EQ(Form->PanelMain->parentWidget(), Form.get());
}

}  // namespace
