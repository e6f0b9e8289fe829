// The synthesis dialog driven through its handlers under the offscreen
// platform, with a stand-in synthesis that records what it was asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/SynthesizeModified.h"
#include "input/codegen/ui/CompilForm.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/VXObject.h"
#include "modellib/tests/harness/LibHarness.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

// Qt allows one QApplication per process and keeps using argc and argv for its whole life, so all
// of them are static and shared by the tests.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// Gives each test its own copy of the pendulum model and replaces the synthesis by a hook that
// records its arguments, so what the dialog passes on can be checked without generating equations.
class CompilFormTest : public ::testing::Test {
 protected:
  // The application comes first because widgets cannot be made without it. The string table is
  // needed as the tests compare labels and boxes with LoadString.
  void SetUp() override {
    App();
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    SetSilentMessageBoxes(true);
    MessageLog->clear();
    Folder = T.Path() / "pendulum";
    fs::create_directories(Folder);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "input/codegen/tests/data/pendulum/input.dat",
                  Folder / "input.dat");
    ASSERT_TRUE(Model.Load(Folder));
    Model.UpdateLists(true);
    SynthesizeEquationsHook = [this](TSyntParam& P, TVXSimpleObject& M, TStrings& Protocol) {
      // The model's Generation is recorded at the moment of the call, which shows whether the
      // chosen method had reached the model by then.
      Calls.push_back({P.Method, int32_t(P.OutputLanguage), M.Generation});
      Protocol.push_back("synthesised " + P.ModelName);
      return true;
    };
  }
  // The hook captures this, so it must be gone before the fixture is destroyed.
  void TearDown() override {
    SynthesizeEquationsHook = nullptr;
    TakeSilentMessages();
  }

  struct TCall {
    int32_t Method, Language, Generation;
  };
  // Members are destroyed in reverse order, so Model goes before the temporary folder it was
  // loaded from.
  THarnessTempFolder T{"vx-compilform"};
  fs::path Folder;
  TVXSimpleObject Model{nullptr};
  std::vector<TCall> Calls;
};

// The constructor reads SyntParam.Method, so a new form is made for each value. Method 1 must give
// item 3 and method 2 item 2.
TEST_F(CompilFormTest, MethodItemsFollowTheParameters) {
  for (const auto& [Method, Item] : {std::pair{0, 1}, {1, 3}, {2, 2}}) {
    SyntParam.Method = Method;
    TCompilForm F;
    EXPECT_EQ(F.rgSyntForm->ItemIndex(), Item) << Method;
  }
}

TEST_F(CompilFormTest, GenerateRunsTheSynthesisWithTheChosenMethodAndLanguage) {
  SyntParam.Method = 0;
  TCompilForm F;
  // Set before show(), because FormShow returns early without a model and would not fit the method
  // items to it.
  F.Model = &Model;
  F.chkCompiling->setChecked(false);
  F.show();
  ASSERT_EQ(F.rgSyntForm->Count(), 4);  // separate bodies allowed for the pendulum
  struct TCase {
    int Item;
    int Language;
    int32_t Method;  // expected
    bool Automatic;
  };
  // Asked before the loop, since the runs change the model's Generation and Language.
  const int32_t Recommended = RecommendedMethod(&Model);
  const TCase Cases[] = {
      {1, 0, 0, false}, {2, 1, 2, false}, {3, 0, 1, false}, {0, 1, Recommended, true}};
  for (const TCase& C : Cases) {
    // Emptied for each case, so the size of 1 below proves that one press makes one synthesis
    // call.
    Calls.clear();
    F.rgSyntForm->SetItemIndex(C.Item);
    F.rgLangForm->SetItemIndex(C.Language);
    F.btnGenerateClick(false);
    ASSERT_EQ(Calls.size(), 1u) << C.Item;
    EXPECT_EQ(Calls[0].Method, C.Method) << C.Item;
    EXPECT_EQ(Calls[0].Generation, C.Method) << C.Item;
    EXPECT_EQ(Calls[0].Language, C.Language) << C.Item;
    EXPECT_EQ(F.AutomaticMethod, C.Automatic);
    EXPECT_EQ(Model.Language, C.Language);
    EXPECT_TRUE(F.LastResult);
    EXPECT_TRUE(Model.EqnOk);
    EXPECT_EQ(F.PageControl->currentWidget(), F.tsProtocol);
    EXPECT_TRUE(F.btnGenerate->isEnabled());
  }
  // Without the build the run ends with the information box of text 278.
  const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
  // Stops the test here when no box was recorded, as back() on an empty vector is undefined.
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back().Text, LoadString(278));
  EXPECT_EQ(Boxes.back().DlgType, mtInformation);
  // The protocol page shows the lines of the runs.
  const QString Memo = F.ProtocolMemo->toPlainText();
  EXPECT_TRUE(Memo.contains("synthesised pendulum"));
  EXPECT_TRUE(Memo.contains(QString::fromStdString(LoadString(655))));

  // A fault inside the run is its failure, reported; the buttons come back.
  SynthesizeEquationsHook = [](TSyntParam&, TVXSimpleObject&, TStrings&) -> bool {
    // LastResult is still true from the loop, so the false expected below must come from this run.
    // The enabled button shows that the cleanup also happens after an exception.
    throw std::runtime_error("broken run");
  };
  F.btnGenerateClick(false);
  EXPECT_FALSE(F.LastResult);
  EXPECT_TRUE(F.btnGenerate->isEnabled());
  EXPECT_EQ(TakeSilentMessages().back().Text, "broken run");
  SynthesizeEquationsHook = [](TSyntParam&, TVXSimpleObject&, TStrings&) { return true; };

  // The simulation command follows when asked for.
  int Simulations = 0;
  F.OnSimulation = [&] { ++Simulations; };
  F.chkSimulation->setChecked(true);
  F.btnGenerateClick(false);
  EXPECT_EQ(Simulations, 1);
}

TEST_F(CompilFormTest, PreparedFromTheModel) {
  TInputOptions Options;
  Options.DefaultLanguage = 1;
  // The global will point to a local object, so the old pointer is put back at the end. The checks
  // in between are EXPECTs, which do not leave the test before that.
  TInputOptions* Saved = InputOptions;
  InputOptions = &Options;
  TCompilForm F;
  Model.Generation = 2;
  Model.Language = -1;  // none: the options' default language
  F.PrepareForModel(&Model);
  EXPECT_EQ(SyntParam.Method, 2);
  EXPECT_EQ(F.rgSyntForm->ItemIndex(), 2);
  // The constructor chose item 0, so item 1 can only come from the default language of the
  // options.
  EXPECT_EQ(F.rgLangForm->ItemIndex(), 1);
  EXPECT_TRUE(F.rgSyntForm->isEnabled());
  const int32_t Text[3] = {601, 571, 570};
  EXPECT_EQ(F.lbRecommendedMethod->text().toStdString(),
            LoadString(Text[RecommendedMethod(&Model)]));
  Model.EqType = 1;  // linear equations: the method is not chosen
  // An explicit 0 must win over the default language 1; only a negative value asks the options.
  Model.Language = 0;
  F.PrepareForModel(&Model);
  EXPECT_FALSE(F.rgSyntForm->isEnabled());
  EXPECT_EQ(F.rgLangForm->ItemIndex(), 0);
  InputOptions = Saved;
}

// The box is looked up again by FormShow and not when the language item changes, hence the
// explicit calls after the file is made and after the switch to C++. The Pascal unit must not make
// the box appear for C++.
TEST_F(CompilFormTest, RewriteBoxOnlyWithTheUserUnitOfTheLanguage) {
  TCompilForm F;
  F.Model = &Model;
  F.rgLangForm->SetItemIndex(0);
  F.show();
  EXPECT_FALSE(F.chkRewriteControlFile->isVisibleTo(&F));
  // The writer's name: "Cl" and the model name.
  fs::create_directories(Folder / "Pascal");
  std::ofstream(Folder / "Pascal" / "Clpendulum.pas") << "unit Clpendulum;\n";
  F.FormShow();
  EXPECT_TRUE(F.chkRewriteControlFile->isVisibleTo(&F));
  F.rgLangForm->SetItemIndex(1);
  F.FormShow();
  EXPECT_FALSE(F.chkRewriteControlFile->isVisibleTo(&F));
}

TEST_F(CompilFormTest, ProtocolModeAndScreenshot) {
  TCompilForm F;
  F.Model = &Model;
  F.show();
  EXPECT_EQ(F.lbEquationType->text().toStdString(), LoadString(681));
  // Filled by hand for the picture, as PrepareForModel, which normally sets this label, is not
  // called here.
  F.lbRecommendedMethod->setText(QString::fromStdString(LoadString(601)));
  const fs::path Shots = fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Shots);
  EXPECT_TRUE(F.grab().save(QString::fromStdString((Shots / "compil_form.png").string())));

  // isVisibleTo asks whether the button would show inside the dialog, so the answer does not
  // depend on the state of the window itself.
  F.SetProtocolMode(1);
  EXPECT_FALSE(F.btnGenerate->isVisibleTo(&F));
  EXPECT_FALSE(F.btnGenerateAll->isVisibleTo(&F));
  EXPECT_EQ(F.PageControl->currentWidget(), F.tsProtocol);
  F.SetProtocolMode(0);
  EXPECT_TRUE(F.btnGenerate->isVisibleTo(&F));
  EXPECT_EQ(F.PageControl->currentWidget(), F.tsParameters);

  // Declared before the window, so the list outlives the follower that points to it.
  TStrings Lines = {"Compiling : /m-->pendulum"};
  TGenerationProcessForm G(&Lines);
  G.show();
  Lines.push_back("   " + LoadString(575));
  // No event loop runs here to fire the timer, so the line added after show() is fetched by a
  // direct call. The exact text below also proves that no line is written twice.
  G.Follower->Sync();
  EXPECT_EQ(G.ProcessMemo->toPlainText().toStdString(),
            "Compiling : /m-->pendulum\n   " + LoadString(575));
  EXPECT_TRUE(G.grab().save(QString::fromStdString((Shots / "generation_process.png").string())));
}

}  // namespace
