// The main window's open command on a model folder whose library does not
// fit it or does not load: an error box names the library and the reason,
// no model is open (F9 has nothing to run), and the window goes on to open
// a model whose library fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/tests/ShippedText.h"
#include "model/Joints.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/shell/ui/tests/SimShellTestSupport.h"
#include "sim/solvers/ui/IntegrationForm.h"

namespace fs = std::filesystem;

namespace {

class LibraryFitOpenTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    StartSimulatorWindows();
    BatchMode = 0;
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
  }
  void TearDown() override {
    MainObject.CloseModel();
    ModelsFolder.clear();
    CurrentModelName.clear();
    DmSimulationHooks = TDmSimulationHooks();
    SetSilentMessageBoxes(false);
    TRegistryTestFixture::TearDown();
  }
  fs::path Copy(const fs::path& From, const std::string& Name) {
    return CopyModelFolder(Dir, From, Name);
  }
};

TEST_F(LibraryFitOpenTest, TheOpenCommandRefusesALibraryThatDoesNotFitOrDoesNotLoad) {
  const fs::path Good = Copy(GeneratedExample("pendulum"), "good");
  const std::string Library = ReadAll(GeneratedExample("pendulum") / "VxTask.so");
  struct TCase {
    const char* Name;
    std::string Bytes;  // the folder's VxTask.so
    std::string Reason;
  };
  const TCase Cases[] = {
      {"double", ReadAll(GeneratedExample("double_pendulum") / "VxTask.so"), LoadString(90091)},
      {"cut", Library.substr(0, Library.size() / 3), LongestTextPiece(LoadString(90089))},
      {"text", "This is the model library of the pendulum: it swings the bob on its rod.\n",
       "invalid ELF header"},
  };
  fs::path Answer;
  DmSimulationHooks.OpenObject = [&](TOpenObjectRequest& R) {
    R.Folder = Answer.string();
    return true;
  };
  TSimulationForm F({});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = Copy(GeneratedExample("pendulum"), C.Name);
    WriteWholeFile(Folder / "VxTask.so", C.Bytes);
    Answer = Folder;
    F.Item("miOpenObject")->trigger();
    const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
    bool Named = false;
    for (const TMessageBoxRequest& B : Boxes)
      Named = Named || (B.DlgType == mtError &&
                        B.Text.find((Folder / "VxTask.so").string()) != std::string::npos &&
                        B.Text.find(C.Reason) != std::string::npos);
    EXPECT_TRUE(Named) << (Boxes.empty() ? std::string("no box") : Boxes.back().Text);
    EXPECT_FALSE(MainObject.IsOpen());
    EXPECT_TRUE(F.ModelFolder().empty());
    // F9, twice: nothing to run, no inspector.
    for (int k = 0; k < 2; ++k) F.Item("miSymulation")->trigger();
    TakeSilentMessages();
    EXPECT_EQ(IntegrationForm, nullptr);
    EXPECT_FALSE(MainObject.IsOpen());
    // The window still opens a model whose library fits.
    Answer = Good;
    F.Item("miOpenObject")->trigger();
    EXPECT_TRUE(MainObject.IsOpen());
    EXPECT_EQ(F.ModelFolder(), Good.string());
  }
}

// A description saved after an edit without new equations (eqn_ok cleared):
// the open command shows a warning naming the model and its library, and
// opens the model for viewing without that library, which would compute the
// earlier description.
TEST_F(LibraryFitOpenTest, TheOpenCommandSaysWhenTheEquationsAreNotValidAndLeavesTheLibrary) {
  const fs::path Folder = Copy(GeneratedExample("pendulum"), "edited");
  std::string Text = ReadAll(Folder / "input.dat");
  const size_t At = Text.find(" eqn_ok=true;");
  ASSERT_NE(At, std::string::npos);
  Text.erase(At, std::string(" eqn_ok=true;").size());
  WriteWholeFile(Folder / "input.dat", Text);
  DmSimulationHooks.OpenObject = [&](TOpenObjectRequest& R) {
    R.Folder = Folder.string();
    return true;
  };
  TSimulationForm F({});
  F.Item("miOpenObject")->trigger();
  const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
  const std::string Wanted =
      FormatText(LoadString(91444), {"edited", (Folder / "VxTask.so").string()});
  bool Said = false;
  for (const TMessageBoxRequest& B : Boxes)
    Said = Said || (B.DlgType == mtWarning && B.Text == Wanted);
  EXPECT_TRUE(Said) << (Boxes.empty() ? std::string("no box") : Boxes.back().Text);
  ASSERT_TRUE(MainObject.IsOpen());
  EXPECT_EQ(F.ModelFolder(), Folder.string());
  EXPECT_TRUE(SimSubsystems[1]->NoLibrary);
  EXPECT_EQ(SimSubsystems[1]->Library, nullptr);
}

// A description changed by hand after its build, or a model without its
// library whose built-in objects leave out elements of its equations: the
// open command says so in warnings (the model, its library or folder, the
// fingerprints or the elements left out) and opens the model for viewing,
// without the library that would compute the earlier description.
TEST_F(LibraryFitOpenTest, TheOpenCommandSaysWhenTheModelCannotRunAsItsDescriptionSays) {
  struct TCase {
    const char* Name;
    const char* Example;
    std::string Old, New;  // the edit by hand; empty: the library removed
    bool Changed;          // the library refused for the changed description
    bool LeftOut;          // the built-in objects leave elements out
  };
  const TCase Cases[] = {
      {"pendulum_hand", "pendulum", "  m=m; ixx", "  m=3; ixx", true, false},
      {"forces_hand", "forces_chain", "gravityz=-1;", "gravityz=-3;", true, true},
      {"forces_nolib", "forces_chain", "", "", false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = Copy(GeneratedExample(C.Example), C.Name);
    if (C.Old.empty()) {
      fs::remove(Folder / "VxTask.so");
    } else {
      std::string Text = ReadAll(Folder / "input.dat");
      const size_t At = Text.find(C.Old);
      ASSERT_NE(At, std::string::npos);
      Text.replace(At, C.Old.size(), C.New);
      WriteWholeFile(Folder / "input.dat", Text);
    }
    DmSimulationHooks.OpenObject = [&](TOpenObjectRequest& R) {
      R.Folder = Folder.string();
      return true;
    };
    TSimulationForm F({});
    F.Item("miOpenObject")->trigger();
    const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
    auto Said = [&](int32_t Text, const std::vector<std::string>& Also) {
      const std::string T = LoadString(Text);
      for (const TMessageBoxRequest& B : Boxes) {
        bool All = B.DlgType == mtWarning && B.Text.find(LongestTextPiece(T)) != std::string::npos;
        for (const std::string& A : Also) All = All && B.Text.find(A) != std::string::npos;
        if (All) return true;
      }
      return false;
    };
    std::string Shown;
    for (const TMessageBoxRequest& B : Boxes) Shown += B.Text + "\n";
    EXPECT_EQ(Said(91462, {(Folder / "VxTask.so").string()}), C.Changed) << Shown;
    EXPECT_EQ(Said(91466, {Folder.string(), "push", "thrust", "wind", "carriage"}), C.LeftOut)
        << Shown;
    ASSERT_TRUE(MainObject.IsOpen());
    EXPECT_EQ(F.ModelFolder(), Folder.string());
    EXPECT_TRUE(SimSubsystems[1]->NoLibrary);
    EXPECT_EQ(SimSubsystems[1]->Library, nullptr);
    MainObject.CloseModel();
  }
}

}  // namespace
