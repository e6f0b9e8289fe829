// The surface exports of the multi-variant results window in the program
// that links every window of VxSimul (the multi-variant results and the
// preliminary analysis together): a surface picked and exported with the
// mouse and keys to a text file, the clipboard and a spreadsheet, the
// numbers read back against the exact periods of the pendulum.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <set>
#include <sstream>

#include "multivariant/tests/PendulumProject.h"
#include "multivariant/ui/ResultsWindow.h"
#include "multivariant/ui/SummaryWizards.h"
#include "platform/Messages.h"
#include "platform/ui/tests/ModalAnswer.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

const std::vector<double> SurfaceLengths{2, 0.5, 4};
const double SurfaceMasses[2] = {2, 6};

// A left click in the middle of W.
void PressButton(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, W->rect().center()); }

// A click on the tab of page Page of T.
void ClickPageTab(QTabWidget* T, int Page) {
  QTest::mouseClick(T->tabBar(), Qt::LeftButton, {}, T->tabBar()->tabRect(Page).center());
}

std::vector<double> NumbersOf(const std::string& L) {
  std::istringstream In(L);
  std::vector<double> V;
  double x;
  while (In >> x) V.push_back(x);
  return V;
}

// The rows of the surface table (a row of lengths, then a mass and its
// periods per row) in the lines of an export.
void ExpectPeriodTable(const std::vector<std::string>& Lines, size_t First) {
  ASSERT_EQ(Lines.size(), First + 3);
  EXPECT_EQ(NumbersOf(Lines[First]), SurfaceLengths);
  for (size_t k = 0; k < 2; ++k) {
    const std::vector<double> Row = NumbersOf(Lines[First + 1 + k]);
    ASSERT_EQ(Row.size(), SurfaceLengths.size() + 1) << Lines[First + 1 + k];
    EXPECT_EQ(Row[0], SurfaceMasses[k]);
    for (size_t i = 0; i < SurfaceLengths.size(); ++i)
      EXPECT_NEAR(Row[i + 1], ExactPeriod(SurfaceLengths[i], SurfaceMasses[k]), 1e-4);
  }
}

std::vector<std::string> CrLfLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) {
    EXPECT_TRUE(!L.empty() && L.back() == '\r') << L;
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Lines.push_back(L);
  }
  return Lines;
}

class ResultsSurfaceExportTest : public ProjectRunTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    ProjectRunTest::SetUp();
    RegisterPendulumPeriod();
    OfficeExportOptions().TemporaryFolder = Root.string();
    P = RunLengthMassProject(SurfaceLengths);
    ASSERT_FALSE(HasFailure());
    // The window's dialogs are shown as to a user (the project's run above
    // is silent).
    SetSilentMessageBoxes(false);
    Window = std::make_unique<TFormMvcResults>();
    Window->SetProject(P.get());
    Window->resize(1000, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  void TearDown() override {
    Window.reset();
    OfficeExportOptions() = TOfficeExportOptions();
    ProjectRunTest::TearDown();
  }

  // "Экспорт" clicked and Item clicked in its menu.
  void ExportBy(int Item) {
    TFormSummarySurfaceWizard& S = *Window->SurfaceWizard;
    const bool Opened =
        WithModal<QMenu>([&] { PressButton(S.btnExportTo); },
                         [&](QMenu* M) {
                           QAction* A = M->actions().at(Item);
                           QTest::mouseClick(M, Qt::LeftButton, {}, M->actionGeometry(A).center());
                         });
    ASSERT_TRUE(Opened);
    QApplication::processEvents();
  }

  std::unique_ptr<TMultiVariantCalculation> P;
  std::unique_ptr<TFormMvcResults> Window;
};

TEST_F(ResultsSurfaceExportTest, EveryExportOfTheSurfaceByMouseAndKeys) {
  TFormMvcResults& W = *Window;
  TFormSummarySurfaceWizard& S = *W.SurfaceWizard;
  ClickPageTab(W.PageControl, W.PageControl->indexOf(&S));
  ASSERT_EQ(W.PageControl->currentWidget(), &S);
  ASSERT_EQ(S.cbParameter1->currentText().toStdString(), "l");
  ASSERT_EQ(S.cbParameter2->currentText().toStdString(), "mass");
  // The variable clicked, the functional typed into its list.
  ASSERT_GT(S.lbVariables->count(), 0);
  QListWidgetItem* Phi = S.lbVariables->item(0);
  QTest::mouseClick(S.lbVariables->viewport(), Qt::LeftButton, {},
                    S.lbVariables->visualItemRect(Phi).center());
  ASSERT_EQ(S.lbVariables->currentItem(), Phi);
  S.cbFunctionalName->setFocus();
  QTest::keyClicks(S.cbFunctionalName, "period");
  ASSERT_EQ(S.cbFunctionalName->currentText().toStdString(), "period");
  ASSERT_TRUE(S.btnExportTo->isEnabled());

  // To a text file named in the save dialog.
  const fs::path Txt = Root / "surface.txt";
  const bool Asked =
      WithModal<QFileDialog>([&] { ExportBy(0); },
                             [&](QFileDialog* D) {
                               auto* Name = D->findChild<QLineEdit*>("fileNameEdit");
                               ASSERT_NE(Name, nullptr);
                               Name->selectAll();
                               QTest::keyClicks(Name, QString::fromStdString(Txt.string()));
                               QTest::keyClick(Name, Qt::Key_Return);
                             });
  ASSERT_TRUE(Asked);
  ASSERT_TRUE(fs::exists(Txt));
  const std::vector<std::string> Lines = CrLfLines(ReadAll(Txt));
  ASSERT_GE(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], LoadString(20370) + " phi");
  EXPECT_EQ(Lines[1], LoadString(20371) + " period");
  ExpectPeriodTable(Lines, Lines.size() - 3);

  // To the clipboard: the table alone.
  QApplication::clipboard()->clear();
  ExportBy(1);
  ExpectPeriodTable(CrLfLines(QApplication::clipboard()->text().toStdString()), 0);

  // To a spreadsheet in the folder for temporary files.
  const auto Before = [&] {
    std::set<fs::path> F;
    for (const auto& E : fs::directory_iterator(Root))
      if (E.path().extension() == ".xlsx") F.insert(E.path());
    return F;
  };
  const std::set<fs::path> Old = Before();
  ExportBy(2);
  const std::set<fs::path> New = Before();
  ASSERT_EQ(New.size(), Old.size() + 1);
  for (const fs::path& X : New)
    if (!Old.count(X)) {
      EXPECT_GT(fs::file_size(X), 0u);
    }
}

}  // namespace
