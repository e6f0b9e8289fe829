/*
 * Tests of the options dialog, driven by direct method calls and by events sent straight to its
 * widgets. Tests that need particular options set the globals before they build the form, since it
 * fills its widgets on construction; after accept or cancel they look at those globals and at the
 * store. The fixture silences message boxes and afterwards undoes the process-wide changes. The
 * Pascal compiler is faked by a shell script, so no real one has to be installed.
 */
#include "input/model_ext/ui/InpOptionsForm.h"

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <fstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/UiTest.h"
#include "graphics3d/elements/ViewSettings.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/tests/InputExtTestSupport.h"
#include "input/model_ext/ui/PathEdit.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& File, const std::string& Body) {
  fs::create_directories(File.parent_path());
  // The temporary stream closes at the end of the statement, so the script is complete before it
  // is made executable and run.
  std::ofstream(File) << "#!/bin/sh\n" << Body;
  chmod(File.c_str(), 0755);
}

void SendKey(QWidget* W, int Key) {
  // sendEvent delivers at once and ignores the focus, so the reaction can be checked on the next
  // line and the form need not be shown.
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(W, &press);
}

void SendFocusOut(QWidget* W) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(W, &out);
}

// A model window that records the state of its flag when its tabs change.
class TFakeModelWindow : public TModelWindowLink {
 public:
  void SetTabControlMultiLine(bool MultiLine) override {
    // The flag is recorded at the moment of the call, as it is lowered again by the time a test
    // can look.
    Calls.push_back({MultiLine, TreeReactionsSuppressed});
  }
  std::vector<std::pair<bool, bool>> Calls;
};

class TInpOptionsFormTest : public TSettingsTest {
 protected:
  void SetUp() override {
    TSettingsTest::SetUp();
    EnsureUiTestApp();
    SetSilentMessageBoxes(true);
    // Drops messages left from earlier, so a test counts only its own.
    TakeSilentMessages();
    if (const char* p = std::getenv("PATH")) FOldPath = p;
    StartInputOptions();
  }
  void TearDown() override {
    EndInputOptions();
    SetSilentMessageBoxes(false);
    SetSilentAnswer(mrNo);
    SetFileDialogHook({});
    // The list holds plain pointers to windows local to a test, which are gone by now.
    ModelWindows.clear();
    // PATH belongs to the whole process, and a test may have narrowed it.
    setenv("PATH", FOldPath.c_str(), 1);
    TSettingsTest::TearDown();
  }
  // A fake fpc (version 9.9.1) with its units under Dir/fpc.
  std::string FakeFpc() {
    const fs::path prefix = Dir / "fpc";
    WriteScript(prefix / "bin" / "fpc",
                "case \"$1\" in\n -iV) echo 9.9.1;;\n -iTP) echo x86_64;;\n -iTO) echo linux;;\n"
                " *) exit 1;;\nesac\n");
    // The folder names repeat the script's answers: version 9.9.1, then x86_64 and linux joined as
    // x86_64-linux.
    const fs::path units = prefix / "lib" / "fpc" / "9.9.1" / "units" / "x86_64-linux" / "rtl";
    fs::create_directories(units);
    std::ofstream(units / "system.ppu") << "x";
    return (prefix / "bin" / "fpc").string();
  }

 private:
  std::string FOldPath;
};

}  // namespace

TEST_F(TInpOptionsFormTest, OpensOnTheFirstPagesWithTheProgramsOptions) {
  InputOptions->VisualCHPath = "/usr/include";
  InputOptions->ZeroMassIsError = true;
  InputOptions->DefaultLanguage = 1;
  LibraryFolders = {"/lib/a", "/lib/b"};
  TInpOptionsForm f;
  EXPECT_EQ(InpOptionsForm, &f);
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Настройки"));
  EXPECT_EQ(f.PageControl1->currentIndex(), 0);
  EXPECT_EQ(f.PageControl2->currentIndex(), 0);
  EXPECT_FALSE(f.PageControl1->isTabVisible(2));  // animation page
  EXPECT_FALSE(f.PageControl2->isTabVisible(2));  // BuilderC++ page
  EXPECT_EQ(f.feClhPath->text(), "/usr/include");
  EXPECT_EQ(f.feClhPath->toolTip(), "/usr/include");
  EXPECT_TRUE(f.chkZeroMass->isChecked());
  EXPECT_TRUE(f.rbCpp->isChecked());
  EXPECT_EQ(TInpOptionsForm::ListEntries(f.lstSubsPathes), LibraryFolders);
  // No IDE here: only item 0; the Pascal list is disabled, the C++ one not.
  ASSERT_EQ(f.cbDelphi->count(), 1);
  EXPECT_EQ(f.cbDelphi->itemText(0), QString::fromStdString(LoadString(874)));
  EXPECT_FALSE(f.cbDelphi->isEnabled());
  EXPECT_FALSE(f.lblDelphi->isEnabled());
  EXPECT_EQ(f.cbC->count(), 1);
  EXPECT_TRUE(f.cbC->isEnabled());
  f.AddLibraryFolder("/lib/c");
  EXPECT_EQ(f.lstSubsPathes->count(), 3);

  f.show();
  SaveShot(&f, "inp_options_paths");
  f.PageControl2->setCurrentWidget(f.tsC);
  SaveShot(&f, "inp_options_cpp");
  f.PageControl1->setCurrentWidget(f.tsCommon);
  SaveShot(&f, "inp_options_common");
  f.btnCancelClick();
  // Cancelling runs the closing steps, which clear the pointer while f itself still exists.
  EXPECT_EQ(InpOptionsForm, nullptr);
}

TEST_F(TInpOptionsFormTest, AcceptWritesTheStoreAndCancelWritesNothing) {
  fs::create_directories(Dir / "inc");
  // An otherwise empty folder with this header is enough for the C++ include edit to accept it.
  std::ofstream(Dir / "inc" / "stdlib.h") << "x";
  {
    // This form lives in its own block, so it is gone before the second one is built.
    TInpOptionsForm f;
    f.feClhPath->setText(QString::fromStdString((Dir / "inc").string()));
    SendKey(f.feClhPath, Qt::Key_Return);
    f.chkZeroInertia->setChecked(true);
    f.rbCpp->setChecked(true);
    f.lstSearchPaths->addItem("/extra/include");
    f.btnCancelClick();
  }
  EXPECT_EQ(InputOptions->VisualCHPath, "");
  EXPECT_FALSE(Store().ValueExists(InputOptionsKey, "VisualCHPath"));
  EXPECT_TRUE(SearchFolders.empty());

  TInpOptionsForm f;
  f.feClhPath->setText(QString::fromStdString((Dir / "inc").string()));
  SendKey(f.feClhPath, Qt::Key_Return);
  EXPECT_EQ(f.Options.VisualCHPath, (Dir / "inc").string());  // stored in the copy at once
  f.chkZeroInertia->setChecked(true);
  f.rbCpp->setChecked(true);
  f.lstSearchPaths->addItem("/extra/include");
  f.btnAcceptClick();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(InputOptions->VisualCHPath, (Dir / "inc").string());
  EXPECT_TRUE(InputOptions->ZeroInertiaMomentIsError);
  EXPECT_EQ(InputOptions->DefaultLanguage, 1);
  EXPECT_EQ(SearchFolders, (std::vector<std::string>{"/extra/include"}));
  EXPECT_EQ(Store().ReadString(InputOptionsKey, "VisualCHPath"), (Dir / "inc").string());
  // Flags are stored as words, not as 0 or 1.
  EXPECT_EQ(Store().ReadString(InputOptionsKey, "ZeroInertiaMomentIsError"), "true");
  EXPECT_EQ(ReadFolderSection(SearchFoldersSection), SearchFolders);
}

// An accepted Pascal path changes only the edit until btnAcceptClick, unlike the C++ include
// folder above, which goes into Options at once.
TEST_F(TInpOptionsFormTest, CompilerEditRefusesWhatDoesNotAnswer) {
  const std::string fpc = FakeFpc();
  TInpOptionsForm f;
  f.show();
  TPathEdit* e = f.feDCC32Path;
  // A folder is refused on Enter and on leaving the edit; Enter goes no further.
  e->setText(QString::fromStdString(Dir.string()));
  SendKey(e, Qt::Key_Return);
  // Nothing has been accepted yet, so the text to put back is empty.
  EXPECT_EQ(e->text(), "");
  EXPECT_TRUE(f.isVisible());
  e->setText(QString::fromStdString(Dir.string()));
  SendFocusOut(e);
  EXPECT_EQ(e->text(), "");
  // The compiler itself, quoted and with blanks, is taken.
  e->setText(QString::fromStdString("  \"" + fpc + "\" "));
  SendKey(e, Qt::Key_Enter);
  EXPECT_EQ(e->text().toStdString(), fpc);
  EXPECT_EQ(e->toolTip().toStdString(), fpc);
  // A later bad value puts the accepted one back.
  e->setText("/no/such/fpc");
  SendFocusOut(e);
  EXPECT_EQ(e->text().toStdString(), fpc);
  // A unit folder needs system.ppu.
  f.feDCUPath->setText(QString::fromStdString(Dir.string()));
  SendKey(f.feDCUPath, Qt::Key_Return);
  EXPECT_EQ(f.feDCUPath->text(), "");
  // Chosen through the browse dialog.
  SetFileDialogHook([&](const TFileDialogRequest& r, std::string& chosen) {
    // The dialog hook stands in for the user; the folder edit has to ask for a folder, not a file.
    EXPECT_TRUE(r.Folder);
    chosen = (Dir / "fpc" / "lib" / "fpc" / "9.9.1" / "units" / "x86_64-linux" / "rtl").string();
    return true;
  });
  f.feDCUPath->BrowseAction()->trigger();
  EXPECT_TRUE(FolderHolds(f.feDCUPath->text().toStdString(), "system.ppu"));
  EXPECT_TRUE(f.Options.DCCPath.empty());  // stored on accept only
  f.btnAcceptClick();
  EXPECT_EQ(InputOptions->DCCPath, fpc);
  EXPECT_EQ(InputOptions->DCUPath, f.feDCUPath->text().toStdString());
}

TEST_F(TInpOptionsFormTest, FindButtonsFillThePathsOrShow633) {
  FakeFpc();
  // With PATH reduced to this one folder, fpc is found here and no C++ compiler can be. The script
  // still runs, as it names /bin/sh in full and uses only shell built-ins.
  setenv("PATH", (Dir / "fpc" / "bin").c_str(), 1);
  TInpOptionsForm f;
  f.btnDelphiCompilerClick();
  EXPECT_EQ(f.feDCC32Path->text().toStdString(), (Dir / "fpc" / "bin" / "fpc").string());
  // A find button writes to Options at once, without waiting for accept.
  EXPECT_EQ(f.Options.DCCPath, (Dir / "fpc" / "bin" / "fpc").string());
  EXPECT_TRUE(FolderHolds(f.Options.DCUPath, "system.ppu"));
  // Also empties the list of messages, so the two counted below come from the C++ buttons alone.
  EXPECT_TRUE(TakeSilentMessages().empty());

  // No C++ compiler on this PATH.
  f.btvVisualCCompilerClick();
  f.btvBilderCompilerClick();
  const std::vector<TMessageBoxRequest> shown = TakeSilentMessages();
  ASSERT_EQ(shown.size(), 2u);
  // The table's text 633: the compiler was not found or does not answer.
  ASSERT_NE(LoadString(633).find("%s"), std::string::npos);
  EXPECT_EQ(shown[0].Text, FormatText(LoadString(633), {"g++"}));
  EXPECT_EQ(shown[1].Text, FormatText(LoadString(633), {"clang++"}));
  EXPECT_TRUE(f.feClPath->text().isEmpty());
  f.btnCancelClick();
}

TEST_F(TInpOptionsFormTest, NetworkBoxShowsThisComputerOnly) {
  TInpOptionsForm f;
  // isVisible() is true only when the window is shown too, so the form has to be open.
  f.show();
  EXPECT_FALSE(f.cbDlephiResources->isVisible());
  f.chkDelphiNet->setChecked(true);
  EXPECT_TRUE(f.cbDlephiResources->isVisible());
  ASSERT_EQ(f.cbDlephiResources->count(), 1);
  EXPECT_EQ(f.cbDlephiResources->currentText(), QString::fromStdString(LoadString(729)));
  f.chkCNet->setChecked(true);
  // This box is on the C++ page, which is not the current tab, so isVisible() would be false; the
  // number of entries is checked instead.
  EXPECT_EQ(f.cbCResources->count(), 1);
  // A second fill adds nothing: the count stays 1.
  EXPECT_FALSE(f.FillNetworkComputers(f.cbCResources));
  EXPECT_EQ(f.cbCResources->count(), 1);
  f.chkDelphiNet->setChecked(false);
  EXPECT_FALSE(f.cbDlephiResources->isVisible());
  f.btnCancelClick();
}

TEST_F(TInpOptionsFormTest, FolderListsTakeInsertAndDeleteKeys) {
  LibraryFolders = {"/a", "/b", "/c"};
  TInpOptionsForm f;
  std::string caption;
  SetFileDialogHook([&](const TFileDialogRequest& r, std::string& chosen) {
    caption = r.Title;
    chosen = "/new/Папка";
    return true;
  });
  SendKey(f.lstSubsPathes, Qt::Key_Insert);
  EXPECT_EQ(caption, LoadString(316));
  SendKey(f.lstSearchPaths, Qt::Key_Insert);
  EXPECT_EQ(caption, LoadString(638));
  EXPECT_EQ(TInpOptionsForm::ListEntries(f.lstSearchPaths),
            (std::vector<std::string>{"/new/Папка"}));

  // The list now holds /a, /b, /c and the new folder, four entries; rows 0 and 2 select /a and /c.
  f.lstSubsPathes->item(0)->setSelected(true);
  f.lstSubsPathes->item(2)->setSelected(true);
  SetSilentAnswer(mrNo);
  SendKey(f.lstSubsPathes, Qt::Key_Delete);
  EXPECT_EQ(f.lstSubsPathes->count(), 4);
  SetSilentAnswer(mrYes);
  SendKey(f.lstSubsPathes, Qt::Key_Delete);
  EXPECT_EQ(TInpOptionsForm::ListEntries(f.lstSubsPathes),
            (std::vector<std::string>{"/b", "/new/Папка"}));
  const std::vector<TMessageBoxRequest> asked = TakeSilentMessages();
  // One question for each press of Delete, not for each selected row.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Text, LoadString(639));
  f.btnCancelClick();
  EXPECT_EQ(LibraryFolders, (std::vector<std::string>{"/a", "/b", "/c"}));  // cancelled
}

TEST_F(TInpOptionsFormTest, AcceptSetsTheModelWindowsTabsWithTheirFlagRaised) {
  TFakeModelWindow w1, w2;
  ModelWindows = {&w1, &w2};
  TInpOptionsForm f;
  f.chkMultiLine->setChecked(false);
  f.btnAcceptClick();
  for (TFakeModelWindow* w : {&w1, &w2}) {
    ASSERT_EQ(w->Calls.size(), 1u);
    // The first value is the tab mode asked for, the second the flag as it was during the call.
    EXPECT_EQ(w->Calls[0], std::make_pair(false, true));  // flag raised meanwhile
    EXPECT_FALSE(w->TreeReactionsSuppressed);             // and lowered after
  }
  EXPECT_FALSE(InputOptions->MultiLineConstructor);
}

TEST_F(TInpOptionsFormTest, ClosingCopiesTheViewSettingsBack) {
  // ViewSettings is global, so the defaults are restored against changes made by earlier tests.
  ViewSettings = TViewSettings{};
  TInpOptionsForm f;
  EXPECT_EQ(f.seCameraMove->value(), ViewSettings.CameraMovePercent);
  f.seCameraMove->setValue(25);
  // Set to the opposite of the current value, so a copy that never happened would show.
  f.chkAxesVisible->setChecked(!ViewSettings.AxesAlwaysVisible);
  const bool axes = f.chkAxesVisible->isChecked();
  f.show();
  SendKey(&f, Qt::Key_Escape);  // Escape cancels, and still runs the closing steps
  EXPECT_FALSE(f.isVisible());
  // Unlike the other options, the view settings are copied back on cancel as well.
  EXPECT_EQ(ViewSettings.CameraMovePercent, 25);
  EXPECT_EQ(ViewSettings.AxesAlwaysVisible, axes);
  EXPECT_EQ(InpOptionsForm, nullptr);
  // Cancelling left no value under the key.
  EXPECT_EQ(Store().ValueNames(InputOptionsKey).size(), 0u);
}
