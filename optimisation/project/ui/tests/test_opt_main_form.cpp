// The optimisation window driven through its handlers on the generated
// spring-mass model: the task's model chosen and changed, the parameter
// list with its limit, the method dialog, a Powell search to the stiffness
// of 2 Hz, a stopped search and the identifier files.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <numbers>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "model/VXObject.h"
#include "modellib/CommonData.h"
#include "optimisation/project/ui/OptMainForm.h"
#include "optimisation/project/ui/tests/TaskWindowFixture.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/CoordFrm.h"

namespace fs = std::filesystem;

namespace {

class OptMainForm : public TaskWindowTest {
 protected:
  OptMainForm() : TaskWindowTest(vPlain) {}
  // Every parameter dialog is accepted with start 200, accuracy 0.1.
  static void AcceptParameters(TFormOptMain& W) {
    W.EditParameter = [](TOptimumParameter& P) {
      if (P.Name.empty()) P.Name = RootModelName() + ".k";
      P.StartValue = 200;
      P.Accuracy = 0.1;
      return true;
    };
  }
  static double Identifier(const std::string& Name) {
    TIdentifier* I = CurrentModel()->GetIdentifierList()->FindByName(Name);
    return I ? I->Value : NAN;
  }
};

TEST_F(OptMainForm, TheTaskModelIsChosenAndChanged) {
  const fs::path Folder = Temp.Path / "newopt";
  std::unique_ptr<TFormOptMain> W(NewOptProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(fs::exists(Folder / "optimum.opt"));
  EXPECT_EQ(W->EditModel->text().toStdString(), LoadString(20300));
  EXPECT_TRUE(W->pcTaskParameters->isHidden());
  EXPECT_EQ(W->windowTitle().toStdString(), "newopt - " + LoadString(20378));

  // The model chosen is copied into the project as the task.
  ChooseModel(Library(vPlain).string());
  W->EditModelButtonClick();
  TOptimumCalculation& P = *W->Project;
  EXPECT_EQ(P.TaskName, "springmass");
  EXPECT_EQ(W->EditModel->text(), "springmass");
  EXPECT_TRUE(fs::exists(Folder / "springmass" / "VxTask.so"));
  EXPECT_TRUE(fs::exists(Folder / "springmass" / "springmass.par"));
  EXPECT_FALSE(W->pcTaskParameters->isHidden());
  EXPECT_GT(W->ParameterTree->TreeView1->topLevelItemCount(), 0);
  EXPECT_EQ(W->ceSubsystem->text(), "springmass");
  EXPECT_GT(W->InitialConditionsFrame->StringGrid1->rowCount(), 0);

  // Two parameters by the button, the third refused; from the tree it is
  // taken, and the start refuses then.
  AcceptParameters(*W);
  W->btnAddParameterClick();
  W->btnAddParameterClick();
  ASSERT_EQ(P.Parameters.Count(), 2);
  ASSERT_EQ(W->ListViewParameters->topLevelItemCount(), 2);
  EXPECT_EQ(W->ListViewParameters->topLevelItem(0)->text(0).toStdString(), "springmass.k");
  EXPECT_EQ(W->ListViewParameters->topLevelItem(0)->text(3).toStdString(),
            "[0..+" + LoadString(20313) + "]");
  Boxes();
  W->btnAddParameterClick();
  EXPECT_TRUE(Boxed(Boxes(), 20436));
  EXPECT_EQ(P.Parameters.Count(), 2);
  W->AddParameterFromTree("k");
  EXPECT_EQ(P.Parameters.Count(), 3);
  EXPECT_EQ(P.Parameters.Parameter(2).Name, "springmass.k");
  const std::string Saved = ReadAll(Folder / "optimum.opt");
  W->btnStartClick();
  EXPECT_TRUE(Boxed(Boxes(), 20436));
  EXPECT_EQ(ReadAll(Folder / "optimum.opt"), Saved);
  EXPECT_TRUE(W->btnStart->isEnabled());
  // A cancelled dialog takes the new parameter back.
  W->EditParameter = [](TOptimumParameter&) { return false; };
  W->AddParameterFromTree("k");
  EXPECT_EQ(P.Parameters.Count(), 3);
  // Delete removes the selected row and its parameter.
  W->ListViewParameters->setCurrentItem(W->ListViewParameters->topLevelItem(1));
  W->ListViewParametersKeyDown(Qt::Key_Delete);
  EXPECT_EQ(P.Parameters.Count(), 2);
  EXPECT_EQ(W->ListViewParameters->topLevelItemCount(), 2);

  // The same model again changes nothing: the task's model is the open
  // one again.
  W->EditModelButtonClick();
  EXPECT_EQ(P.Parameters.Count(), 2);
  EXPECT_TRUE(TaskModelOpen(Folder / "springmass"));
  EXPECT_GT(W->InitialConditionsFrame->StringGrid1->rowCount(), 0);
  // Another model: the parameters go, and so does the previous task.
  ChooseModel(Library(vMass).string());
  W->EditModelButtonClick();
  EXPECT_EQ(P.TaskName, "springmass2");
  EXPECT_EQ(P.Parameters.Count(), 0);
  EXPECT_EQ(W->ListViewParameters->topLevelItemCount(), 0);
  EXPECT_FALSE(fs::exists(Folder / "springmass"));
  EXPECT_TRUE(fs::exists(Folder / "springmass2" / "VxTask.so"));
  EXPECT_TRUE(fs::exists(Folder));
  // A model whose copy fails (no library) leaves the task as it was.
  const fs::path Bare = Temp.Path / "bare";
  fs::create_directories(Bare);
  WriteAll(Bare / "input.dat", ReadAll(Library(vPlain) / "input.dat"));
  ASSERT_TRUE(MainObject.OpenModelFolder(Library(vPlain)));
  W->ChangeTaskModel(Bare.string());
  EXPECT_EQ(P.TaskName, "springmass2");
  EXPECT_FALSE(fs::exists(Folder / "bare"));
  EXPECT_TRUE(fs::exists(Folder / "springmass2" / "VxTask.so"));
  EXPECT_TRUE(TaskModelOpen(Folder / "springmass2"));
}

TEST_F(OptMainForm, MethodDialogAndMethodTexts) {
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  TOptimumCalculation& P = *W->Project;
  ASSERT_EQ(P.Parameters.Count(), 1);
  EXPECT_EQ(W->ListViewParameters->topLevelItem(0)->text(3), "[50..500]");

  // Item 3 of the methods by the parameter count.
  W->PageControlMain->setCurrentWidget(W->tsRun);
  EXPECT_EQ(W->MethodItems[3]->text(), "Квадратичный одномерный метод Пауэлла");
  W->PageControlMain->setCurrentWidget(W->tsGeneral);
  *P.Parameters.Add() = P.Parameters.Parameter(0);
  W->PageControlMain->setCurrentWidget(W->tsRun);
  EXPECT_EQ(W->MethodItems[3]->text(), "Метод сопряженных направлений Пауэлла");
  P.Parameters.Delete(1);

  // The dialog shows the project's values and n + 2 points; cancelled it
  // changes nothing but the point count.
  P.EndStdDev = 0.025f;
  P.HJUseStdDev = true;
  P.NMUseParCoin = false;
  P.RewriteResultFile = false;
  P.ComplexPointCount = 9;
  W->ExecMethodDialog = [](TFormOptMethodParameters& D) {
    EXPECT_DOUBLE_EQ(D.seStandardDeviation->value(), 0.025);
    EXPECT_TRUE(D.cbHJUseFuncStop->isChecked());
    EXPECT_FALSE(D.cbNMUseParamStop->isChecked());
    EXPECT_TRUE(D.rbCreateNew->isChecked());
    EXPECT_EQ(D.seTestPointsNumber->value(), 3);
    EXPECT_EQ(D.seTestPointsNumber->minimum(), 3);
    EXPECT_EQ(D.lTestPointsNumberHint->text().toStdString(),
              FormatText(LoadString(20332), {"3", "3"}));
    EXPECT_FALSE(D.cbHJUseParamStop->isEnabled());
    EXPECT_TRUE(D.cbHJUseParamStop->isChecked());
    EXPECT_EQ(D.PageControl->currentIndex(), 0);
    D.seStandardDeviation->setValue(0.5);
    return false;
  };
  W->btnMethodParamClick();
  EXPECT_EQ(P.ComplexPointCount, 3);
  EXPECT_EQ(P.EndStdDev, 0.025f);
  // Accepted, the values go back.
  W->ExecMethodDialog = [](TFormOptMethodParameters& D) {
    D.seStandardDeviation->setValue(0.005);
    D.cbNMUseParamStop->setChecked(true);
    D.cbCUseParamStop->setChecked(true);
    D.cbHJUseFuncStop->setChecked(false);
    D.rbRewrite->setChecked(true);
    D.seTestPointsNumber->setValue(7);
    return true;
  };
  W->btnMethodParamClick();
  EXPECT_EQ(P.EndStdDev, 0.005f);
  EXPECT_TRUE(P.NMUseParCoin && P.CUseParCoin && P.RewriteResultFile);
  EXPECT_FALSE(P.HJUseStdDev);
  EXPECT_EQ(P.ComplexPointCount, 7);

  // The identifiers written to a .par file and read back.
  const fs::path Par = Temp.Path / "ids.par";
  W->ChooseParFile = [&](bool, const std::string&) { return Par.string(); };
  const double K = Identifier("k");
  W->btnParSaveClick();
  ASSERT_TRUE(fs::exists(Par));
  CurrentModel()->GetIdentifierList()->FindByName("k")->SetValue(K + 7);
  Boxes();
  W->btnParReadClick();
  EXPECT_EQ(Identifier("k"), K);
  EXPECT_TRUE(Boxes().empty());
  // A file with a line that sets nothing: the other lines taken, the line
  // said as a warning.
  const fs::path Damaged = Temp.Path / "damaged.par";
  std::ofstream(Damaged, std::ios::binary) << "par\nk = 250\nnosuch = 3\n";
  W->ChooseParFile = [&](bool, const std::string&) { return Damaged.string(); };
  const uint8_t Batch = BatchMode;
  BatchMode = 0;  // a window's read, not a batch run's
  W->btnParReadClick();
  BatchMode = Batch;
  EXPECT_EQ(Identifier("k"), 250);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         FormatText(LoadString(93502), {Damaged.string(), "3", "nosuch = 3"})});
}

TEST_F(OptMainForm, PowellFindsTheStiffnessAndStopStops) {
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  TOptimumCalculation& P = *W->Project;
  W->MethodItems[3]->click();
  EXPECT_EQ(P.MethodChoice, 3);
  double Best = 0, BestValue = -1e300;
  P.OnEvaluated = [&](const TOptDoubleArray& X, double V) {
    EXPECT_FALSE(W->btnStart->isEnabled());
    EXPECT_TRUE(W->btnStop->isEnabled());
    if (V > BestValue) BestValue = V, Best = X[0];
  };
  Boxes();
  // The protocol scrolled away from its end follows the run to its result.
  W->resize(900, 620);
  W->show();
  W->PageControlMain->setCurrentWidget(W->tsRun);
  QApplication::processEvents();
  W->MemoProtocol->verticalScrollBar()->setValue(0);
  W->btnStartClick();
  QApplication::processEvents();
  const QScrollBar* Bar = W->MemoProtocol->verticalScrollBar();
  EXPECT_GT(Bar->maximum(), 0);
  EXPECT_EQ(Bar->value(), Bar->maximum());
  const double K = 1.5 * std::pow(2 * std::numbers::pi * 2, 2);
  EXPECT_NEAR(Best, K, 0.005 * K);
  const std::string Text = Memo(*W);
  EXPECT_NE(Text.find("\n" + LoadString(20319) + "\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find(LoadString(20324)), std::string::npos) << Text;
  EXPECT_NE(Text.find("task.k = "), std::string::npos) << Text;
  EXPECT_EQ(Text.find(LoadString(20327)), std::string::npos);
  // The end was checked by the descent from it, whose evaluations the
  // protocol counts.
  const std::string Checked = LoadString(20475);
  const size_t At = Text.find(Checked.substr(0, Checked.find("%s")));
  ASSERT_NE(At, std::string::npos) << Text;
  EXPECT_GT(std::atoi(Text.c_str() + At + Checked.find("%s")), 0) << Text.substr(At);
  EXPECT_TRUE(Boxed(Boxes(), 20321));
  EXPECT_EQ(P.Method, nullptr);
  EXPECT_TRUE(W->btnStart->isEnabled());
  EXPECT_FALSE(W->btnStop->isEnabled());
  // The runs recorded the criterion's variable list of the task.
  EXPECT_TRUE(fs::exists(P.TaskFile(".var")));

  // Stopped after the first point: the stop text, no result box.
  int32_t Points = 0;
  P.OnEvaluated = [&](const TOptDoubleArray&, double) {
    if (++Points == 1) W->btnStopClick();
  };
  W->miProtocolClearClick();
  EXPECT_TRUE(Memo(*W).empty());
  W->btnStartClick();
  EXPECT_LE(Points, 2);
  EXPECT_TRUE(W->Stopped);
  EXPECT_NE(Memo(*W).find(LoadString(20327)), std::string::npos);
  EXPECT_FALSE(Boxed(Boxes(), 20321));
  EXPECT_TRUE(W->btnStart->isEnabled());

  // The model library's stop request ends the search the same way.
  InstallOptimumProjectStop();
  Points = 0;
  P.OnEvaluated = [&](const TOptDoubleArray&, double) {
    if (++Points == 1)
      reinterpret_cast<void (*)()>(CommonData.Slots[slotStopOptimizationService])();
  };
  W->miProtocolClearClick();
  W->btnStartClick();
  EXPECT_LE(Points, 2);
  EXPECT_TRUE(W->Stopped);
  EXPECT_NE(Memo(*W).find(LoadString(20327)), std::string::npos);
  EXPECT_FALSE(Boxed(Boxes(), 20321));
}

// With the shipped language table the optimisation project's window shows
// no English caption: only names of the model and its identifiers stay
// Latin.
TEST_F(OptMainForm, TheWindowSpeaksTheLanguageOfTheWindows) {
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  W->resize(1000, 700);
  W->show();
  QApplication::processEvents();
  const auto English = CaptionLanguage::EnglishCaptions(
      W.get(), {"task", "opt", "Gear", "xv", "Fx", "Fy", "Fz", "FastSim", "FastSimA"});
  EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
}

TEST_F(OptMainForm, WindowsRenderForTheScreenshots) {
  const char* Out = std::getenv("VX_SCREENS_DIR");
  if (!Out) GTEST_SKIP() << "VX_SCREENS_DIR not set";
  auto Save = [&](QWidget* W, const std::string& Name) {
    W->show();
    QApplication::processEvents();
    SaveScreen(*W, Name + ".png");
  };
  MakeTask(Temp.Path / "opt" / "task", vPlain);
  MakeOptimumProject(Temp.Path / "opt");
  std::unique_ptr<TFormOptMain> W(OpenOptProjectWindow((Temp.Path / "opt").string()));
  ASSERT_NE(W, nullptr);
  W->MethodItems[3]->click();
  W->btnStartClick();
  const std::pair<QWidget*, const char*> Task[] = {
      {W->tsGnParameters, "opt_main_parameters"},
      {W->tsGnIdent, "opt_main_identifiers"},
      {W->tsGnInitial, "opt_main_initial"},
      {W->tsGnFinishConditions, "opt_main_finish"},
      {W->tsGnIntegratorParameters, "opt_main_integrator"},
      {W->tsComment, "opt_main_comment"}};
  W->PageControlMain->setCurrentWidget(W->tsGeneral);
  for (const auto& [Page, Name] : Task) {
    W->pcTaskParameters->setCurrentWidget(Page);
    Save(W.get(), Name);
  }
  const std::pair<QWidget*, const char*> Pages[] = {{W->tsExternalConditions, "opt_main_external"},
                                                    {W->tsAHP, "opt_main_goal"},
                                                    {W->tsRun, "opt_main_run"}};
  for (const auto& [Page, Name] : Pages) {
    W->PageControlMain->setCurrentWidget(Page);
    Save(W.get(), Name);
  }
  W->ExecMethodDialog = [&](TFormOptMethodParameters& D) {
    Save(&D, "opt_method_parameters");
    D.PageControl->setCurrentWidget(D.tsComlex);
    Save(&D, "opt_method_parameters_complex");
    return false;
  };
  W->btnMethodParamClick();
}

}  // namespace
