// The shared file dialogs of the project tools: the dialog window's set-up,
// the names they hand over, and the template editor's file buttons going
// through them.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/ui/FileDialogs.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/ui/TemplateForm.h"
#include "multivariant/ui/dmOptimization.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

class DmOptimizationTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    TFolderBatchTest::SetUp();
  }
  // A hook left behind would answer the dialogs of the next test, so it is cleared here even when
  // a test ended early.
  void TearDown() override {
    SetFileDialogHook(nullptr);
    TFolderBatchTest::TearDown();
  }
};

TEST_F(DmOptimizationTest, DialogWindowsAndTheNamesTheyGive) {
  TdmOptimization& M = dmOptimization();
  // The common dialog's window of each request.
  std::unique_ptr<QFileDialog> D(
      CreateQtFileDialog(TdmOptimization::Request(M.OpenDialogTemplate)));
  EXPECT_EQ(D->windowTitle().toStdString(), "Открытие шаблона экспериментов");
  // The bar form of the spec, "caption (*.mvt)|*.mvt", becomes a Qt filter that lists the pattern
  // in both cases, so files named in capitals are offered as well.
  EXPECT_EQ(D->nameFilters(), QStringList{"Шаблон экспериментов (*.mvt *.MVT)"});
  EXPECT_EQ(D->defaultSuffix().toStdString(), "mvt");
  EXPECT_EQ(D->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(D->fileMode(), QFileDialog::ExistingFile);
  // Resetting deletes the first window. A save window must take AnyFile, since ExistingFile would
  // refuse a new name.
  D.reset(CreateQtFileDialog(TdmOptimization::Request(M.SaveDialogConditionList)));
  EXPECT_EQ(D->windowTitle().toStdString(), "Сохранение списка условий эксперимента");
  EXPECT_EQ(D->nameFilters(), QStringList{"Список условий эксперимента (*.lec *.LEC)"});
  EXPECT_EQ(D->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(D->fileMode(), QFileDialog::AnyFile);

  std::ofstream(Root / "there.fin") << "with end;";
  // Dialog is a reference into the shared module, which outlives the table. An empty Chosen stands
  // for a cancel, and an empty Answer for a path that Execute withholds.
  struct TCase {
    const TFileDialogSpec& Dialog;
    fs::path Chosen, Answer;
  } Cases[] = {
      {M.SaveDialogConditionList, Root / "x", Root / "x.lec"},
      {M.SaveDialogTemplate, Root / "x.txt", Root / "x.txt"},
      {M.SaveDialogFinishCondition, "", ""},
      {M.OpenDialogFinishCondition, Root / "there.fin", Root / "there.fin"},
      {M.OpenDialogFinishCondition, Root / "missing.fin", ""},
      {M.OpenDialogConditionList, "", ""},
  };
  for (const TCase& C : Cases) {
    // The hook hands over the bare name, so the ".lec" added to "x" comes from the code behind it,
    // while "x.txt" keeps the extension it has. The scope ends with each pass and takes its hook
    // along.
    TFileDialogHookScope Hook([&](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = C.Chosen.string();
      return !Chosen.empty();
    });
    EXPECT_EQ(M.Execute(C.Dialog, nullptr), C.Answer) << C.Chosen;
  }
}

TEST_F(DmOptimizationTest, TemplateEditorFilesGoThroughTheDialogs) {
  TExternalConditionsTemplate T;
  auto* A = T.Conditions.Add<TNumberConditionItem>();
  A->Name = "A";
  A->ValueList.ParseValues("[1, 2]");
  T.Update();
  TFormExternalConditionsTemplate Form;
  Form.SetTemplate(&T);
  // Titles and Next are captured by reference and declared before the hook, so they outlive it.
  // Setting Next before a click chooses the file that click will get.
  std::vector<std::string> Titles;
  fs::path Next;
  TFileDialogHookScope Hook([&](const TFileDialogRequest& R, std::string& Chosen) {
    Titles.push_back(R.Title);
    Chosen = Next.string();
    return !Chosen.empty();
  });
  Next = Root / "t";
  Form.btnSaveClick();
  Next = Root / "l";
  Form.btnSaveAsListClick();
  ASSERT_TRUE(fs::exists(Root / "t.mvt"));
  ASSERT_TRUE(fs::exists(Root / "l.lec"));

  // B starts without conditions, so the one counted after btnOpenClick can only come from the file
  // written above.
  TExternalConditionsTemplate B;
  Form.SetTemplate(&B);
  Next = Root / "t.mvt";
  Form.btnOpenClick();
  EXPECT_EQ(B.Conditions.Count(), 1);
  EXPECT_EQ(Form.tvHierarchy->topLevelItemCount(), 1);
  Next = Root / "l.lec";
  Form.btnOpenListClick();
  // The list read from l.lec replaces the condition that was there; had it been appended, the
  // count would be 2.
  EXPECT_EQ(B.Conditions.Count(), 1);
  // One title for each click, in the order of the clicks, shows that each button uses its own
  // dialog. This is compared before the cancelled calls, because they would add titles too.
  EXPECT_EQ(Titles,
            (std::vector<std::string>{
                "Сохранение шаблона экспериментов", "Сохранение списка условий эксперимента",
                "Открытие шаблона экспериментов", "Открытие списка условий эксперимента"}));

  // A cancelled dialog reads and writes nothing.
  Next.clear();
  EXPECT_FALSE(OpenTemplateWithDialog(B, nullptr));
  EXPECT_FALSE(SaveConditionListWithDialog(B.Conditions, nullptr));
  EXPECT_EQ(B.Conditions.Count(), 1);
  // A cancel is no error, so nothing may have been reported.
  EXPECT_TRUE(MessageLog->empty()) << Log();
}

}  // namespace
