// The variable-list window driven through its handlers: pages, drops,
// deleting, the tool states of the list kinds, the value table of the
// selected rows, the abscissa, docking and closing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QImage>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <fstream>

#include "foundation/ui/FileDialogs.h"
#include "model/tests/ModelFileTestUtil.h"

#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/ui/windows/tests/WindowTestSupport.h"
#include "sim/varmodel/VariableLists.h"

namespace fs = std::filesystem;

namespace {

// A variable that tells when it is freed.
class TWatchedVariable : public TCustomVariable {
 public:
  explicit TWatchedVariable(bool& AFreed) : Freed(AFreed) {}
  ~TWatchedVariable() override { Freed = true; }
  bool& Freed;
};

// While it lives, the file dialogs answer with the name Chosen holds then;
// the answer before comes back after.
class TFileDialogsAnswer {
 public:
  explicit TFileDialogsAnswer(const std::string& Chosen)
      : Old(SetFileDialogHook([&Chosen](const TFileDialogRequest&, std::string& C) {
          C = Chosen;
          return true;
        })) {}
  ~TFileDialogsAnswer() { SetFileDialogHook(Old); }
  TFileDialogsAnswer(const TFileDialogsAnswer&) = delete;
  TFileDialogsAnswer& operator=(const TFileDialogsAnswer&) = delete;

 private:
  TFileDialogHook Old;
};

class VarListFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVariableListWindows();
    InstallVariableListServices();
  }

  // A list of kind 3 with pages "a", "b", "c"; page "a" holds five
  // variables v1..v5 that may stand in lists and graphs.
  static std::unique_ptr<TVariableList> ThreePages() {
    auto L = std::make_unique<TVariableList>();
    L->Pages[0]->Name = "a";
    for (const char* N : {"b", "c"}) {
      L->Pages.push_back(std::make_unique<TVarPageInfo>());
      L->Pages.back()->Name = N;
    }
    for (int i = 1; i <= 5; ++i)
      L->Pages[0]->Variables.push_back(
          StoredVar('v' + std::to_string(i), 'c' + std::to_string(i), 6));
    return L;
  }
  static std::vector<std::string> Tabs(const TVarListForm& F) {
    std::vector<std::string> T;
    for (int i = 0; i < F.TabControl->count(); ++i)
      T.push_back(F.TabControl->tabText(i).toStdString());
    return T;
  }

  TAnsweredDialogs Dialogs;
};

TEST_F(VarListFormTest, PagesAreAddedRenamedAndDeleted) {
  auto L = ThreePages();
  TVarListForm F;
  F.SetList(L.get());
  EXPECT_EQ(Tabs(F), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(F.ListView->topLevelItemCount(), 5);
  // The last of three: the new last page is shown.
  F.ShowPage(2);
  F.DeletePage();
  EXPECT_EQ(Tabs(F), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(F.TabControl->currentIndex(), 1);
  EXPECT_TRUE(F.Modified);
  // The first: the page that moved into its place.
  F.ShowPage(0);
  F.DeletePage();
  ASSERT_EQ(L->Pages.size(), 1u);
  EXPECT_EQ(L->Pages[0]->Name, "b");
  EXPECT_EQ(F.TabControl->currentIndex(), 0);
  EXPECT_EQ(F.ListView->topLevelItemCount(), 0);
  // The only page: one new empty page named as new pages are.
  L->Pages[0]->Variables.push_back(StoredVar("w", "", 6));
  F.ShowPage(0);
  F.DeletePage();
  ASSERT_EQ(L->Pages.size(), 1u);
  EXPECT_TRUE(L->Pages[0]->Variables.empty());
  EXPECT_EQ(Tabs(F), std::vector<std::string>{LoadString(TextNewPage)});
  // A new page takes the dialog's name, cut to 255 characters.
  Dialogs.Inputs.push_back({true, std::string(300, 'x')});
  F.btnNewPageClick();
  ASSERT_EQ(L->Pages.size(), 2u);
  EXPECT_EQ(L->Pages[1]->Name, std::string(255, 'x'));
  EXPECT_EQ(F.TabControl->currentIndex(), 1);
  // Renamed: tab and page; cancelled: the name stays but closing still asks.
  Dialogs.Inputs.push_back({true, "renamed"});
  F.btnChangeNameClick();
  EXPECT_EQ(L->Pages[1]->Name, "renamed");
  EXPECT_EQ(F.TabControl->tabText(1).toStdString(), "renamed");
  F.Modified = false;
  F.btnChangeNameClick();  // cancelled
  EXPECT_EQ(L->Pages[1]->Name, "renamed");
  EXPECT_TRUE(F.Modified);
  Dialogs.Answers.push_back(mrCancel);
  EXPECT_FALSE(F.FormCloseQuery());
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0], LoadString(463));
  F.Modified = false;
  F.List = nullptr;
  L->Form = nullptr;
}

TEST_F(VarListFormTest, DropsAndDeletingFollowTheLockAndTheUsage) {
  auto L = ThreePages();
  TVarListForm F, Other;
  F.SetList(L.get());
  auto Graph = StoredVar("g", "graph only", 2);
  auto Both = StoredVar("b", "lists too", 6);
  TVXCustomDragObject D;
  D.Sender = Other.ListView;
  D.Items = {Graph.get()};
  EXPECT_FALSE(F.ListViewDragOver(&D));  // no usage bit 4
  D.Items = {Graph.get(), Both.get()};
  EXPECT_TRUE(F.ListViewDragOver(&D));
  F.ShowPage(1);
  F.ListViewDragDrop(&D);  // only the variable that may stand in lists
  ASSERT_EQ(L->Pages[1]->Variables.size(), 1u);
  EXPECT_EQ(L->Pages[1]->Variables[0]->Name, "b");
  EXPECT_NE(L->Pages[1]->Variables[0].get(), Both.get());  // a copy
  EXPECT_FALSE(F.Modified);                                // a drop is no change
  // From the same view, or onto a locked list: refused.
  D.Sender = F.ListView;
  EXPECT_FALSE(F.ListViewDragOver(&D));
  D.Sender = Other.ListView;
  F.LockEditing(true);
  EXPECT_FALSE(F.ListViewDragOver(&D));
  F.ListViewDragDrop(&D);
  EXPECT_EQ(L->Pages[1]->Variables.size(), 1u);
  EXPECT_FALSE(F.ListViewDeleteRows());
  F.LockEditing(false);

  // Delete rows 1, 3 and 4 of page "a": asked with their names from the
  // last to the first; No keeps them, Yes deletes them.
  F.ShowPage(0);
  for (int i : {0, 2, 3}) F.ListView->topLevelItem(i)->setSelected(true);
  const std::string Question = LoadString(5) + "\r\n   v4\r\n   v3\r\n   v1\r\n" + LoadString(6);
  Dialogs.Answers.push_back(mrNo);
  EXPECT_FALSE(F.ListViewDeleteRows());
  EXPECT_EQ(L->Pages[0]->Variables.size(), 5u);
  Dialogs.Answers.push_back(mrYes);
  EXPECT_TRUE(F.ListViewDeleteRows());
  ASSERT_EQ(Dialogs.Boxes.size(), 2u);
  EXPECT_EQ(Dialogs.Boxes[0], Question);
  ASSERT_EQ(L->Pages[0]->Variables.size(), 2u);
  EXPECT_EQ(L->Pages[0]->Variables[0]->Name, "v2");
  EXPECT_EQ(L->Pages[0]->Variables[1]->Name, "v5");
  EXPECT_EQ(F.ListView->topLevelItemCount(), 2);
  EXPECT_TRUE(F.Modified);
  F.Modified = false;
}

// The tools, colours and popup items of each list kind and state.
TEST_F(VarListFormTest, ToolsFollowTheKindAndTheLock) {
  struct TCase {
    const char* What;
    uint8_t Kind;
    bool ReadOnly;
    bool Silver, SaveEnabled, OpenVisible, CancelVisible, Abscissa, CopyVisible, PageItemsEnabled;
  } Cases[] = {
      {"recording, unlocked", lkRecording, false, false, true, true, false, false, false, false},
      {"recording, locked", lkRecording, true, true, false, false, true, true, false, false},
      {"result list", lkResult, false, true, false, true, false, true, true, false},
      {"other list", lkOther, true, false, true, true, false, false, false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TVariableList L;
    L.ListKind = C.Kind;
    L.ReadOnly = C.ReadOnly;
    TVarListForm F;
    F.SetList(&L);
    EXPECT_EQ(F.ListView->styleSheet().contains("silver"), C.Silver);
    EXPECT_EQ(F.btnSave->isEnabled(), C.SaveEnabled);
    EXPECT_EQ(F.Locked, !C.SaveEnabled);
    EXPECT_EQ(!F.btnOpen->isHidden(), C.OpenVisible);
    EXPECT_EQ(!F.btnCancel->isHidden(), C.CancelVisible);
    EXPECT_EQ(!F.PanelAbscissa->isHidden(), C.Abscissa);
    F.PopupMenuCopyToPopup();
    EXPECT_EQ(F.miCopyToBuffer->isVisible(), C.CopyVisible);
    EXPECT_EQ(F.miIntervalOption->isVisible(), C.CopyVisible);
    EXPECT_EQ(F.miAddSheet->isEnabled(), C.PageItemsEnabled);
    EXPECT_EQ(F.miSeparator->isVisible(), C.CopyVisible && C.OpenVisible);
    F.List = nullptr;
    L.Form = nullptr;
  }
  // The recording list set read-only through the list locks its window;
  // btnCancel unlocks it again. The pause window's compact view hides the tools.
  TVariableList L;
  L.ListKind = lkRecording;
  TVarListForm* F = ShowForm(L);
  L.SetReadOnly(true);
  EXPECT_TRUE(F->btnShowAdditionalPanel->isHidden());
  L.RefreshForm();
  EXPECT_TRUE(F->Locked);
  F->btnCancelClick();
  EXPECT_FALSE(L.ReadOnly);
  EXPECT_FALSE(F->Locked);
  L.SetCompactView(2);
  L.RefreshForm();
  EXPECT_TRUE(F->PanelTools->isHidden());
  EXPECT_FALSE(F->PanelAbscissa->isHidden());
  F->close();
  EXPECT_EQ(L.Form, nullptr);
}

TEST_F(VarListFormTest, ValueTableNumbersTheSelectedRowsByTheirColumn) {
  auto L = ThreePages();
  // v1..v5 hold y = k * x at x = 0, 0.5, 1; v4 has one value less.
  for (int k = 1; k <= 5; ++k) {
    TCustomVariable& V = *L->Pages[0]->Variables[size_t(k - 1)];
    if (k == 4)
      V.SetValues({0, 0.5f}, {0, 2});
    else
      V.SetValues({0, 0.5f, 1}, {0, 0.5f * float(k), float(k)});
  }
  TVarListForm F;
  F.SetList(L.get());
  // Rows 1 and 3 of five: columns 2 and 3 of the table.
  F.ListView->topLevelItem(0)->setSelected(true);
  F.ListView->topLevelItem(2)->setSelected(true);
  CommentPrefix = "#";
  const std::string C = LoadString(541);
  const std::string Expected =
      "#" + LoadString(540) + "\n#" + C + " 1 - " + LoadString(542) + "\n#" + C +
      " 2 - v1 [c1]\n#" + C + " 3 - v3 [c3]\n#\n" +
      "0.00000000000000E+0000 0.00000000000000E+0000 0.00000000000000E+0000\n"
      "5.00000000000000E-0001 5.00000000000000E-0001 1.50000000000000E+0000\n"
      "1.00000000000000E+0000 1.00000000000000E+0000 3.00000000000000E+0000\n";
  EXPECT_EQ(F.GetValuesText(), Expected);
  // A variable with fewer values than the abscissa (of the last row): an
  // empty cell.
  F.ListView->topLevelItem(3)->setSelected(true);
  F.ListView->topLevelItem(4)->setSelected(true);
  const std::string T = F.GetValuesText();
  EXPECT_NE(T.find("#" + C + " 5 - v5 [c5]\n"), std::string::npos);
  EXPECT_NE(T.find("1.00000000000000E+0000 1.00000000000000E+0000 3.00000000000000E+0000  "
                   "5.00000000000000E+0000\n"),
            std::string::npos)
      << T;
  // Negative numbers and larger exponents.
  L->Pages[0]->Variables[4]->SetValues({-0.25f}, {1099511627776.0f});
  for (int i = 0; i < 5; ++i) F.ListView->topLevelItem(i)->setSelected(i == 4);
  EXPECT_NE(F.GetValuesText().find("\n-2.50000000000000E-0001 1.09951162777600E+0012\n"),
            std::string::npos)
      << F.GetValuesText();
  CommentPrefix.clear();
  F.List = nullptr;
  L->Form = nullptr;
}

TEST_F(VarListFormTest, IntervalPageSettingsAndTargetName) {
  auto L = ThreePages();
  L->ListKind = lkResult;
  TVarListForm F;
  F.SetList(L.get());
  // The interval dialog shows the list's interval and sets the new one.
  F.ExecIntervalDialog = [](TFormVarListFilter& D) {
    EXPECT_FALSE(D.cbFilter->isChecked());
    EXPECT_FALSE(D.ceFilter_Min->isEnabled());
    D.cbFilter->setChecked(true);
    D.ceFilter_Min->setText("0.25");
    D.ceFilter_Max->setText("0.75");
    return true;
  };
  F.miIntervalOptionClick();
  EXPECT_TRUE(L->IntervalUsed);
  EXPECT_EQ(L->IntervalMin, 0.25f);
  EXPECT_EQ(L->IntervalMax, 0.75f);
  // The page settings of page "b" assigned to every page: the unit only.
  F.ShowPage(1);
  F.GroupForm->cbUnit->setCurrentIndex(3);
  EXPECT_EQ(L->Pages[1]->Unit, 3);
  L->Pages[1]->Functional = "MAX";
  F.ApplyPageSettingToAll(F.GroupForm->N2);
  for (const auto& P : L->Pages) EXPECT_EQ(P->Unit, 3);
  EXPECT_EQ(L->Pages[0]->Functional, "RMS");
  // The target name: cut at its first dot when the edit is left, as typed
  // on Enter.
  F.edTrgName->setText("run.2.var");
  F.edTrgNameExit();
  EXPECT_EQ(F.TargetName, "run");
  F.edTrgNameEnter();
  EXPECT_EQ(F.TargetName, "run.2.var");
  F.List = nullptr;
  L->Form = nullptr;
}

TEST_F(VarListFormTest, DroppedAbscissaSetsTheColumn) {
  auto L = ThreePages();
  L->ListKind = lkResult;
  TVarListForm F, Other;
  F.SetList(L.get());
  auto V = StoredVar("x", "", 2);
  auto* I = new TVariableInfo;
  I->Name = "phi";
  I->Comment = "angle";
  I->Column = 3;
  V->SetInfo(I);
  TVXCustomDragObject D;
  D.Sender = Other.ListView;
  D.Items = {V.get()};
  ASSERT_TRUE(F.ceAbscissaDragOver(&D));
  F.ceAbscissaDragDrop(&D);
  EXPECT_EQ(L->AbscissaName, "phi");
  EXPECT_EQ(L->AbscissaColumn, 3);
  EXPECT_EQ(F.ceAbscissa->text().toStdString(), "phi - angle");
  F.ceAbscissaButtonClick();
  EXPECT_EQ(L->AbscissaName, "t");
  EXPECT_EQ(L->AbscissaColumn, 0);
  F.List = nullptr;
  L->Form = nullptr;
}

TEST_F(VarListFormTest, PanelDocksIntoAHostAndBack) {
  TVariableList L;
  int Created = 0, Closed = 0;
  L.OnFormCreate = [&](TVarListForm*) { ++Created; };
  L.OnFormClose = [&](TVarListForm*) { ++Closed; };
  QWidget Host;
  new QVBoxLayout(&Host);
  TVarListForm* F = ShowForm(L, &Host);
  EXPECT_EQ(Created, 1);
  EXPECT_EQ(F->PanelMain->parentWidget(), &Host);
  EXPECT_TRUE(F->isHidden());
  ReleasePanel(L);
  EXPECT_EQ(F->PanelMain->parentWidget(), F);
  // A host that destroyed the panel: a new window without the handlers.
  {
    QWidget Host2;
    ShowForm(L, &Host2);
  }
  EXPECT_TRUE(F->PanelMain.isNull());
  QWidget Host3;
  TVarListForm* G = ShowForm(L, &Host3);
  EXPECT_EQ(L.Form, G);
  EXPECT_EQ(G->PanelMain->parentWidget(), &Host3);
  EXPECT_EQ(Created, 1);
  EXPECT_FALSE(G->OnClose);
  ReleasePanel(L);
  EXPECT_EQ(G->PanelMain->parentWidget(), G);
  // Shown as a child of a main window's MDI area, once however often it is
  // shown; docked again, it leaves its child frame.
  QMdiArea Area;
  TVariableWindowHooks Hooks = VariableWindowHooks();
  Hooks.ShowChild = [&](QWidget* W) { Area.addSubWindow(W); };
  SetVariableWindowHooks(Hooks);
  ShowForm(L);
  ShowForm(L);
  EXPECT_EQ(Area.subWindowList().size(), 1);
  EXPECT_EQ(G->parentWidget(), Area.subWindowList().value(0));
  ShowForm(L, &Host3);
  EXPECT_EQ(G->parentWidget(), nullptr);
  EXPECT_EQ(G->PanelMain->parentWidget(), &Host3);
  ReleasePanel(L);
  // The list goes first: its window closes without asking.
  auto L2 = std::make_unique<TVariableList>();
  TVarListForm* H = ShowForm(*L2);
  QPointer<TVarListForm> Alive(H);
  H->Modified = true;
  L2.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Alive.isNull());
  EXPECT_TRUE(Dialogs.Boxes.empty());
  G->close();
  EXPECT_EQ(L.Form, nullptr);
  EXPECT_EQ(Closed, 0);
}

TEST_F(VarListFormTest, ClosingFreesOnlyAListTheWindowAloneHolds) {
  // The program's recording list outlives its window.
  TVariableList& R = CreateProgramVariableList();
  int Closed = 0;
  R.OnFormClose = [&](TVarListForm*) { ++Closed; };
  TVarListForm* F = ShowForm(R);
  EXPECT_TRUE(F->close());
  EXPECT_EQ(Closed, 1);
  EXPECT_EQ(R.Form, nullptr);
  EXPECT_EQ(ProgramVariableList.get(), &R);
  EXPECT_EQ(R.Pages.size(), 1u);
  ProgramVariableList.reset();
  // A window command's list goes with its window.
  TVarListForm* W = OpenVariableListWindow(false);
  ASSERT_NE(W, nullptr);
  TVariableList* L = W->List;
  EXPECT_TRUE(L->HeldByForm);
  EXPECT_EQ(L->Form, W);
  bool Freed = false;
  auto* V = new TWatchedVariable(Freed);
  V->DefaultUsage = 6;
  L->Pages[0]->Variables.emplace_back(V);
  W->close();
  EXPECT_TRUE(Freed);
  EXPECT_EQ(Closed, 1);
}

TEST_F(VarListFormTest, ListFileIsSavedAndLoadedByteForByte) {
  TTempFolder T;
  const fs::path Source = fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var";
  std::string Chosen;
  const TFileDialogsAnswer Answer(Chosen);
  TVariableList L;
  TVarListForm* F = ShowForm(L);
  ASSERT_TRUE(F->LoadList(Source.string()));
  EXPECT_EQ(L.ListKind, lkOther);
  EXPECT_EQ(F->ListView->topLevelItemCount(), 4);
  EXPECT_EQ(F->ListView->topLevelItem(2)->text(1).toStdString(), "x груза");
  Chosen = (T.Path / "copy.var").string();
  ASSERT_TRUE(F->SaveList());
  const std::string Saved = ReadWholeFile(T.Path / "copy.var");
  EXPECT_NE(Saved.find("comment=\"x груза\";"), std::string::npos) << Saved;
  EXPECT_EQ(F->edTrgName->text().toStdString(), "copy");
  EXPECT_FALSE(F->Modified);
  // Read back and written again: the same bytes.
  ASSERT_TRUE(F->LoadList(Chosen));
  Chosen = (T.Path / "again.var").string();
  ASSERT_TRUE(F->SaveList());
  EXPECT_EQ(ReadWholeFile(T.Path / "again.var"), Saved);
  // Saving over it asks first; No leaves it alone.
  std::ofstream(Chosen, std::ios::trunc) << "var\n";
  Dialogs.Answers.push_back(mrNo);
  EXPECT_FALSE(F->SaveList());
  EXPECT_EQ(ReadWholeFile(Chosen), "var\n");
  // A file that cannot be created is named in a box.
  Chosen = (T.Path / "no" / "such" / "x.var").string();
  EXPECT_FALSE(F->SaveList());
  ASSERT_FALSE(Dialogs.Boxes.empty());
  EXPECT_NE(Dialogs.Boxes.back().find(Chosen), std::string::npos) << Dialogs.Boxes.back();
  // Opening a file that is not a list: text 521, nothing loaded.
  std::ofstream(T.Path / "bad.var") << "not a list\n";
  Chosen = (T.Path / "bad.var").string();
  Dialogs.Boxes.clear();
  EXPECT_FALSE(F->btnOpenClick());
  EXPECT_EQ(Dialogs.Boxes, std::vector<std::string>{LoadString(521)});
  EXPECT_EQ(F->ListView->topLevelItemCount(), 4);
  // The result-list command: cancelled, or a file that is not a list, opens
  // no window.
  Chosen.clear();
  SetFileDialogHook([](const TFileDialogRequest&, std::string&) { return false; });
  EXPECT_EQ(OpenVariableListWindow(true), nullptr);
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& C) {
    C = (T.Path / "bad.var").string();
    return true;
  });
  Dialogs.Boxes.clear();
  EXPECT_EQ(OpenVariableListWindow(true), nullptr);
  EXPECT_EQ(Dialogs.Boxes, std::vector<std::string>{LoadString(521)});
  F->close();
}

// A list file that does not read whole, opened by a click on the window's
// open button, is refused with a box naming the file: the window keeps the
// list it showed, its caption and its target name, and a save afterwards
// writes what it showed, not the file's part. One row per damage.
TEST_F(VarListFormTest, AListFileThatDoesNotReadWholeIsRefusedByTheOpenButton) {
  TTempFolder T;
  const std::string Text =
      ReadWholeFile(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var");
  const size_t Omega = Text.find("name=omega;");
  ASSERT_NE(Omega, std::string::npos);
  const struct {
    const char* Damage;
    std::string Bytes;
  } Rows[] = {
      {"cut before its end", Text.substr(0, Text.rfind("with end;"))},
      {"cut inside a variable", Text.substr(0, Omega + 11)},
      {"a control byte in a value", Text.substr(0, Omega + 9) + '\x01' + Text.substr(Omega + 9)},
      {"a NUL", Text.substr(0, Omega) + '\0' + Text.substr(Omega)},
  };
  std::string Chosen;
  const TFileDialogsAnswer Answer(Chosen);
  TVariableList L;
  TVarListForm* F = ShowForm(L);
  const fs::path Good = T.Path / "good.var";
  std::ofstream(Good, std::ios::binary) << Text;
  Chosen = Good.string();
  QTest::mouseClick(F->btnOpen, Qt::LeftButton);
  ASSERT_EQ(F->ListView->topLevelItemCount(), 4);
  const QString Caption = F->windowTitle();
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Damage);
    const fs::path Damaged = T.Path / "damaged.var";
    std::ofstream(Damaged, std::ios::binary | std::ios::trunc) << R.Bytes;
    Chosen = Damaged.string();
    Dialogs.Boxes.clear();
    QTest::mouseClick(F->btnOpen, Qt::LeftButton);
    ASSERT_FALSE(Dialogs.Boxes.empty()) << "refused without a word";
    EXPECT_NE(Dialogs.Boxes.front().find(Damaged.string()), std::string::npos)
        << Dialogs.Boxes.front();
    EXPECT_EQ(F->ListView->topLevelItemCount(), 4);
    EXPECT_EQ(F->windowTitle(), Caption);
    EXPECT_EQ(F->edTrgName->text().toStdString(), "good");
    EXPECT_EQ(ReadWholeFile(Damaged), R.Bytes);
  }
  // What the window shows is what it saves.
  Chosen = (T.Path / "saved.var").string();
  ASSERT_TRUE(F->SaveList());
  EXPECT_NE(ReadWholeFile(T.Path / "saved.var").find("name=z;"), std::string::npos);
  F->close();
}

// The result-list command opening the list of a run that did not finish
// (its rows never turned into columns) says so in a box naming the list;
// the list of a finished run (columns) opens without one.
TEST_F(VarListFormTest, AResultListOfARunThatDidNotFinishSaysSo) {
  TTempFolder T;
  const std::string List = (T.Path / "pend.tgr").string();
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var", List);
  // Three rows of time and four values, the last cut short.
  std::string Rows(3 * 5 * 4 - 6, '\0');
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& C) {
    C = List;
    return true;
  });
  for (const bool Finished : {false, true}) {
    SCOPED_TRACE(Finished ? "finished" : "killed");
    std::ofstream(T.Path / (Finished ? "pend.sgr" : "pend.igr"), std::ios::binary) << Rows;
    if (Finished) fs::remove(T.Path / "pend.igr");
    Dialogs.Boxes.clear();
    TVarListForm* F = OpenVariableListWindow(true);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->List->ListKind, lkResult);
    if (Finished)
      EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front();
    else
      EXPECT_EQ(Dialogs.Boxes, std::vector<std::string>{ResultListUnfinishedText(List)});
    F->close();
  }
  SetFileDialogHook(nullptr);
}

}  // namespace
