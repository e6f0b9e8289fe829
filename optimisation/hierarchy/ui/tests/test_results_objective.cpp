// The hierarchy of a multi-variant project in its results window: the
// objective-function page holds the hierarchy's editor over the project's
// families, and the editor goes back to the hierarchy with the window.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <filesystem>
#include <memory>

#include "multivariant/MultiVariantProject.h"
#include "multivariant/ui/ResultsWindow.h"
#include "optimisation/hierarchy/ProjectHierarchy.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/hierarchy/ui/tests/HierarchyUiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Swaps the editor and dialog hooks for the installed ones around the test, then follows one
// widget, the editor's PanelGeneral, through two parents. A project with two families and two
// criteria is handed to the window, which takes the panel into its page; destroying the window
// must hand it back. The hierarchy comes from the project, so both outlive the window here.
class ResultsObjective : public HierarchyUiTest {
 protected:
  void SetUp() override {
    HierarchyUiTest::SetUp();
    // Each setter returns the hooks it replaces, so they are saved before the Install calls can
    // put others in place.
    FOld = SetStructureEditorHooks({});
    FOldDialogs = SetHierarchyDialogHooks({});
    InstallHierarchyEditor();
    InstallProjectHierarchy();
  }
  void TearDown() override {
    // The factory is emptied, not restored, since SetUp keeps no earlier one.
    SetProjectHierarchyFactory({});
    SetStructureEditorHooks(FOld);
    SetHierarchyDialogHooks(FOldDialogs);
    HierarchyUiTest::TearDown();
  }
  TStructureEditorHooks FOld;
  THierarchyDialogHooks FOldDialogs;
};

TEST_F(ResultsObjective, TheEditorIsDockedIntoTheObjectiveFunctionPage) {
  TMultiVariantCalculation P;
  fs::create_directories(Temp.Path / "proj");
  P.SetProjectFolder(Temp.Path / "proj");
  for (const char* Name : {"короткий", "длинный"}) P.AddFamily()->Name = Name;
  TnewAHPHierarchy* H = ProjectHierarchyOf(P);
  ASSERT_NE(H, nullptr);
  Add(*H, 1, "Плавность хода", {H->Root()});
  Add(*H, 1, "Безопасность", {H->Root()});
  H->SyncExpertOpinions();
  auto W = std::make_unique<TFormMvcResults>();
  W->SetProject(&P);
  ASSERT_NE(W->tsObjectiveFunction, nullptr);
  EXPECT_EQ(W->PageControl->indexOf(W->tsObjectiveFunction), 2);
  EXPECT_EQ(H->GroupNames, (std::vector<std::string>{"короткий", "длинный"}));
  TNewFormStructure* E = HierarchyEditorOf(*H);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->PanelGeneral->parentWidget(), W->tsObjectiveFunction);
  // The picture of scripts/screens.sh.
  if (std::getenv("VX_SCREENS_DIR")) {
    // A tab widget shows just its current page, so the page is selected before the picture is
    // taken.
    W->PageControl->setCurrentWidget(W->tsObjectiveFunction);
    W->resize(900, 520);
    W->show();
    QApplication::processEvents();
    SaveScreen(*W, "mv_results_objective.png");
  }
  // Qt deletes child widgets with their parent, so a panel still on the page would die here and
  // the next check would read a dangling pointer.
  W.reset();
  EXPECT_EQ(E->PanelGeneral->parentWidget(), E);
}

}  // namespace
