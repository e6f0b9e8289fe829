// Pictures of the hierarchy's windows for looking at: the editor with a
// three-level hierarchy, the weights dialog's chart, the criterion dialog
// with a scale docked and the manual estimation dialog.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <filesystem>

#include "analysis/statistics/Functionals.h"
#include "optimisation/hierarchy/ui/newahp_FormAutomaticCriterion.h"
#include "optimisation/hierarchy/ui/newahp_FormManualEstimation.h"
#include "optimisation/hierarchy/ui/newahp_FormWeights.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/hierarchy/ui/tests/HierarchyUiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Builds one hierarchy and saves a picture of each window opened over it, with little checking
// beyond a minimum width. SetUp prepares the output directory and the functional the scales need;
// Save shows a window, lets it lay itself out and grabs it. The editor, weights, criterion and
// manual windows work on objects inside the same hierarchy, which therefore has to outlive them,
// while the standards wizard is filled by hand.
void MaxProc(const double*, const double* Y, int32_t N, double* R, uint8_t* S) {
  *R = N > 0 ? Y[0] : 0;
  *S = 1;
}

class HierarchyScreens : public HierarchyUiTest {
 protected:
  fs::path Out;
  void SetUp() override {
    HierarchyUiTest::SetUp();
    const char* Env = std::getenv("VX_SCREENS_DIR");
    // An unset or empty variable falls back to "screens" under the build root.
    Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
    fs::create_directories(Out);
    if (FunctionalList().IndexOf("Max") < 0) FunctionalList().Add("Max", &MaxProc, "test");
  }
  void Save(QWidget& W, const std::string& Name) {
    W.show();
    // Layout and painting wait in the event queue; grabbing before they run could catch an
    // unfinished window.
    QApplication::processEvents();
    const QImage Img = W.grab().toImage();
    EXPECT_GT(Img.width(), 100);
    SaveScreen(Img, Name, &W);
  }
};

TEST_F(HierarchyScreens, WindowsRenderForTheScreenshots) {
  TnewAHPHierarchy H;
  H.GroupNames = {"Основная"};
  H.SetGroupCount(1);
  H.SetGroupSize(0, 3);
  TnewHierarchicalNode* Goal = H.Root();
  // Nodes are added from the top down, as each call needs its parents' pointers. "Износ" has two
  // parents and so gets a weight under each.
  TnewHierarchicalNode* Ride = Add(H, 1, "Плавность хода", {Goal});
  TnewHierarchicalNode* Safety = Add(H, 1, "Безопасность", {Goal});
  TnewHierarchicalNode* Sway = Add(H, 2, "Раскачивание", {Ride});
  TnewHierarchicalNode* Wear = Add(H, 2, "Износ", {Ride, Safety});
  TnewHierarchicalNode* Derail = Add(H, 2, "Сход с рельсов", {Safety});
  // One weight per child, each list summing to 1. By the usual weighting "Износ" gets 0.6 * 0.3 +
  // 0.4 * 0.5 = 0.38.
  Weights(H, Goal->Name(), {0.6, 0.4});
  Weights(H, "Плавность хода", {0.7, 0.3});
  Weights(H, "Безопасность", {0.5, 0.5});
  Scale(H, "Раскачивание", "Max", 3, 0, 10);
  Variable(Sway, "Основная", "sway");
  Scale(H, "Износ", "Max", 0, 0, 1, true);
  Derail->SetEvaluativeMode(emManual);
  (void)Wear;

  TNewFormStructure Editor;
  Editor.resize(760, 520);
  Editor.SetHierarchy(&H);
  Editor.show();
  QApplication::processEvents();
  Editor.SetCurrentNode(Goal);
  Editor.btnCheckAHPClick();
  Save(Editor, "hierarchy_editor.png");

  TnewBranchWeights* W = H.Experts(0)->FindBranchWeights("Плавность хода");
  // From here on this variable hides the Weights helper, so calls to the helper have to stay
  // above.
  TNewFormChildrenWeights Weights;
  Weights.Weights = W;
  Weights.Init();
  Save(Weights, "hierarchy_weights_grid.png");
  // The same dialog is saved twice, the second time with its other page in front.
  Weights.pcMain->setCurrentIndex(1);
  Save(Weights, "hierarchy_weights_chart.png");

  TNewFormAutoCriterion Criterion;
  Criterion.ScaleList = H.Experts(0)->FindScaleList("Раскачивание");
  Criterion.Init();
  Save(Criterion, "hierarchy_scale.png");

  TnewExpertOpinionAboutCriterion* O = H.Experts(0)->AddCriterionOpinion("Сход с рельсов");
  TNewFormManualExpertEstimation Manual;
  Manual.SetOpinion(O);
  Save(Manual, "hierarchy_manual.png");

  TFormStandardEstimation Standards;
  Standards.AlternativeCaptions = {"Вариант 1", "Вариант 2", "Вариант 3"};
  Standards.CriterionName = "Сход с рельсов";
  Standards.StandardNames = {"хорошо", "плохо"};
  Standards.StandardWeights = {0.75f, 0.25f};
  // Start needs alternatives and as many weights as names. It returns without waiting for the
  // user, so the wizard can be saved afterwards.
  ASSERT_TRUE(Standards.Start());
  Save(Standards, "hierarchy_standards.png");
}

}  // namespace
