/*
 * These tests drive the variable list beside a graph window by calling its click handlers directly
 * and then reading back the window, its curves, the text made and the files written. A test builds
 * a window, adds variables, selects them through the list's own items and triggers one command.
 * Dialogs never wait for a user: message boxes are silenced and collected, file choices come from
 * a hook, and the property dialog runs through a replaceable function. Those settings outlive a
 * window, so the fixture or the test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPoint>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <filesystem>

#include "foundation/tests/ShippedText.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/UiTest.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "platform/tests/TestUtil.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/ui/VXListView.h"

namespace {

class VarsList : public testing::Test {
 protected:
  // Runs once before the first test of the suite. Qt needs the application object before a widget
  // is built, and the texts are loaded from the source tree, so the working directory doesn't
  // matter.
  static void SetUpTestSuite() {
    EnsureUiTestApp();
    LoadGraphRes(std::filesystem::path(VX_SOURCE_ROOT) / "lang");
  }
  void SetUp() override {
    SetSilentMessageBoxes(true);
    // Throws away boxes left from before, since the tests below count the boxes they get and
    // expect exactly one.
    TakeSilentMessages();
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference. Those are gone when TearDown runs,
    // so the hook must not survive into the next test.
    SetFileDialogHook({});
    SetSilentMessageBoxes(false);
  }
  // Replaces the selection rather than adding to it. Going through the list items takes the same
  // path as a user's selection, so the form's reaction to the change is exercised too.
  static void Select(TVXVarGraphs& W, std::initializer_list<TCustomGraphVar*> Vars) {
    W.ListView->clearSelection();
    for (TCustomGraphVar* V : Vars) W.ListItem(V)->setSelected(true);
  }
  // A variable computed in a run: a descriptor with its text block.
  static TCustomGraphVar* Computed(TVXVarGraphs& W, const std::string& Name, TSingleArray X,
                                   TSingleArray Y) {
    auto* V = new TCustomGraphVar;
    auto* I = new TVariableInfo;
    I->Name = Name;
    I->Comment = Name + " comment";
    I->Kind = 0;
    // The size is read before the variable is added, so the numbering starts at 1: the first
    // computed variable in an empty window gets 1, the second 2.
    I->IElem = static_cast<int32_t>(W.Variables.size()) + 1;
    V->SetInfo(I);
    V->OnGetName = [](TVariableInfo* I, std::string& S) { S = I->Name; };
    V->OnGetComment = [](TVariableInfo* I, std::string& S) { S = I->Comment; };
    V->OnWriteData = [](TVariableInfo* I, TStrings& L, int32_t Indent) {
      SaveVariableText(*I, L, Indent);
    };
    // X and Y are the function's own copies, so moving them leaves the caller's arrays intact.
    // SavedVariablesReadBackEqual relies on this: it passes the same T twice and compares with it
    // at the end.
    V->SetValues(std::move(X), std::move(Y));
    W.AddVariable(V, true);
    return V;
  }
};

// Counts the pictures the window draws.
class TCountingGraphs : public TVXVarGraphs {
 public:
  int Draws = 0;
  void DrawGraph(QPainter* Canvas, int32_t Height, int32_t Width, bool Direct) override {
    ++Draws;
    TVXVarGraphs::DrawGraph(Canvas, Height, Width, Direct);
  }
};

// Spins the event loop instead of sleeping, so timers and paint events are served meanwhile. It
// returns after at least Ms milliseconds, and later if an event handler runs long.
void Wait(int Ms) {
  QElapsedTimer T;
  T.start();
  while (T.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(VarsList, SelectionBurstDrawsOnce) {
  TCountingGraphs W;
  W.resize(500, 300);
  std::vector<TCustomGraphVar*> Vars;
  for (int i = 0; i < 100; ++i)
    Vars.push_back(W.AddArrays({0, 1}, {0, float(i)}, 'v' + std::to_string(i), 0, true, false, 0));
  W.show();
  // The first drawing settles: its status panel taking room for the
  // interval's text lays the window out once more, which on an X server
  // comes back as a further drawing some time later.
  for (int Seen = -1; Seen != W.Draws;) {
    // Seen starts at -1, which no count equals, so at least one wait takes place. The loop ends
    // once a full 150 ms pass without a further drawing.
    Seen = W.Draws;
    Wait(150);
  }
  // Drawings from showing the window must not count towards the burst.
  W.Draws = 0;
  QElapsedTimer T;
  T.start();
  for (TCustomGraphVar* V : Vars) W.ListItem(V)->setSelected(true);
  // The checks below depend on time. A machine too slow to select the 100 items within 150 ms
  // stops here, rather than failing later with a misleading count.
  ASSERT_LT(T.elapsed(), 150);
  EXPECT_TRUE(W.ListForm->SelectionBurst);
  // The burst has to be still pending after these 60 ms and over after 250 more, so its closing
  // delay must lie between those bounds. The hundred selections then cost one drawing.
  Wait(60);
  EXPECT_EQ(W.Draws, 0);
  Wait(250);
  EXPECT_FALSE(W.ListForm->SelectionBurst);
  EXPECT_FALSE(W.IsUpdating());
  EXPECT_EQ(W.Draws, 1);
  for (TCustomGraphVar* V : Vars) ASSERT_TRUE(V->Selected);
  // Selected curves are drawn with the wider pen.
  EXPECT_EQ(Vars[5]->Curve->PenWidth, W.SelectedWidth);
  // The window rebuilding its list changes no selection and starts no burst.
  W.FullView();
  EXPECT_FALSE(W.ListForm->SelectionBurst);
  EXPECT_FALSE(W.IsUpdating());
  EXPECT_TRUE(Vars[0]->Selected);
}

TEST_F(VarsList, GroupEditChangesOnlyTheFieldsSet) {
  TVXVarGraphs W;
  auto* A = W.AddArrays({0, 1}, {0, 1}, "a", RGBColor(255, 0, 0), false, false, 0);
  auto* B = W.AddArrays({0, 1}, {1, 0}, "b", RGBColor(0, 0, 255), false, false, 2);
  A->SetMarkerSize(5);
  B->SetMarkerSize(9);
  Select(W, {A, B});
  bool Shown = false;
  // Stands in for running the dialog modally: the lambda inspects the filled form, changes one
  // field and returns the result as if OK had been pressed.
  ExecVarPropertyDialog = [&](TVarPropertyForm& F) {
    Shown = true;
    EXPECT_EQ(F.windowTitle().toStdString(), LoadString(516));
    // An index of -1 is a combo box with no choice. The two variables differ in colour, marker (0
    // and 2) and marker size (5 and 9), so those fields show no common value, while visibility
    // agrees and shows a plain check.
    EXPECT_EQ(F.ColorBox->currentIndex(), -1);
    EXPECT_EQ(F.cbMarkers->currentIndex(), -1);
    EXPECT_TRUE(F.MarkerSizeMixed());
    EXPECT_EQ(F.VisibleCheck->checkState(), Qt::Checked);
    // The one field touched. After OK both variables have a marked line, and the differing
    // colours, markers and sizes must come through unchanged.
    F.cbMarkedLine->setChecked(true);
    return int(QDialog::Accepted);
  };
  W.ListForm->miEditClick();
  // Put back at once, because the lambda refers to the local Shown and the function outlives this
  // test.
  ExecVarPropertyDialog = [](TVarPropertyForm& F) { return F.exec(); };
  // Without this check a dialog that never opened would skip the expectations inside the lambda
  // unnoticed.
  ASSERT_TRUE(Shown);
  EXPECT_EQ(A->GetColor(), RGBColor(255, 0, 0));
  EXPECT_EQ(B->GetColor(), RGBColor(0, 0, 255));
  EXPECT_EQ(A->GetMarker(), 0);
  EXPECT_EQ(B->GetMarker(), 2);
  EXPECT_EQ(A->GetMarkerSize(), 5);
  EXPECT_EQ(B->GetMarkerSize(), 9);
  EXPECT_TRUE(A->GetMarkedLine());
  EXPECT_TRUE(B->GetMarkedLine());

  // One variable: its own dialog; a white colour asks and Cancel keeps the
  // colour but not the visibility change.
  Select(W, {A});
  // The answer has to be queued before the click, as the question is asked while OK is being
  // handled.
  QueueSilentAnswer(mrCancel);
  ExecVarPropertyDialog = [](TVarPropertyForm& F) {
    F.VisibleCheck->setChecked(false);
    F.SelectColor(0xFFFFFF);
    F.btnOkClick();
    return F.result();
  };
  W.ListForm->miEditClick();
  ExecVarPropertyDialog = [](TVarPropertyForm& F) { return F.exec(); };
  EXPECT_FALSE(A->GetVisible());
  EXPECT_EQ(A->GetColor(), RGBColor(255, 0, 0));
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
}

TEST_F(VarsList, DeletingTheAbscissaGoesBackToTime) {
  TVXVarGraphs W;
  W.resize(500, 300);
  auto* A = W.AddArrays({0, 1, 2}, {10, 20, 30}, "a", 0, false, false, 0);
  auto* B = W.AddArrays({0, 1, 2}, {-1, 4, 9}, "b", 0, true, false, 0);
  // b is now drawn against the values of a, 10 to 30, instead of its own times 0 to 2.
  W.SetAbscissaCurve(A->Curve.get());
  W.FullView();
  std::vector<int32_t> Deleted;
  W.ListForm->OnDeleteVariable = [&](int32_t I) { Deleted.push_back(I); };
  Select(W, {A});
  // The flag also blocks deletion: the first click leaves both variables in place, and the second,
  // with the flag cleared, removes a.
  W.RejectDrops = true;
  W.ListForm->miDeleteSelectedClick();
  EXPECT_EQ(W.VariableCount(), 2);
  W.RejectDrops = false;
  W.ListForm->miDeleteSelectedClick();
  ASSERT_EQ(W.VariableCount(), 1);
  EXPECT_EQ(W.GetVariable(0), B);
  // One entry, index 0: the callback gets the position the variable had in the window, and the
  // blocked attempt reported nothing.
  EXPECT_EQ(Deleted, std::vector<int32_t>{0});
  EXPECT_EQ(W.AbscissaCurve, nullptr);
  // The view fits b against time.
  EXPECT_LE(W.XAxis.Min, 0.0);
  // Time runs from 0 to 2, so the axis must reach 2. Staying below 10 shows that the range 10 to
  // 30 of the deleted abscissa is no longer in use.
  EXPECT_GE(W.XAxis.Max, 2.0);
  EXPECT_LT(W.XAxis.Max, 10.0);
  EXPECT_LE(W.YAxis.Min, -1.0);
  EXPECT_GE(W.YAxis.Max, 9.0);
  EXPECT_EQ(W.ListView->topLevelItemCount(), 1);
}

TEST_F(VarsList, ValuesAsTextTableAndBlocks) {
  TVXVarGraphs W;
  W.CommentPrefix = "%";
  auto* C = Computed(W, "c", {0, 0.5f}, {1, 2.5f});
  auto* S = Computed(W, "s", {0}, {7});  // fewer points than c
  S->SetStatic(true);
  // A variable read from result files.
  auto* F = new TCustomGraphVar;
  F->Name = "f";
  F->Comment = "file";
  // This variable has no descriptor set, so its callbacks ignore their first argument. Its values
  // are supplied on request instead of being stored with SetValues.
  F->OnIsGroup = [](TVariableInfo*, bool& R) { R = true; };
  F->OnGetValues = [](TVariableInfo*, TSingleArray& X, TSingleArray& Y) {
    X = {1, 2};
    Y = {3, 0.25f};
  };
  W.AddVariable(F, true);
  // With nothing selected the result is a null pointer, not an empty list, so callers must test it
  // before use.
  EXPECT_EQ(W.ListForm->ValuesAsText(false), nullptr);
  Select(W, {C, S, F});
  // The table as the English table words its headings.
  const TEnglishTextsScope English;
  ASSERT_TRUE(English.Loaded());
  // c and s share a table. At 0.5 s has no value, so its cell stays empty and the row ends in the
  // separator: "2.5 " with a trailing space. f, with abscissas 1 and 2, comes in a second table
  // after two bare prefix lines.
  const TStrings Expected = {"%Values of the variables",
                             "%Column 1 - abscissa",
                             "%Column 2 - c [c comment]",
                             "%Column 3 - s [s comment]",
                             "%",
                             "0.00000000000000E+0000 1 7",
                             "5.00000000000000E-0001 2.5 ",
                             "%",
                             "%",
                             "%Values of the variables",
                             "%Column 1 - abscissa",
                             "%Column 2 - f [file]",
                             "%",
                             "1 3",
                             "2 0.25"};
  auto L = W.ListForm->ValuesAsText(false);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(*L, Expected);
  // Separate blocks use the window's format for both columns.
  W.ValueFormat = 2;  // fixed
  W.ValueDigits = 2;
  L = W.ListForm->ValuesAsText(true);
  ASSERT_NE(L, nullptr);
  ASSERT_GE(L->size(), 6u);
  EXPECT_EQ((*L)[2], "%Column 2 - c [c comment]");
  EXPECT_EQ((*L)[4], "0.00 1.00");
  // Two digits in fixed format apply to the abscissa as well: the pair 0.5 and 2.5 gives "0.50
  // 2.50".
  EXPECT_EQ((*L)[5], "0.50 2.50");
  EXPECT_EQ(L->back(), "2.00 0.25");

  W.ListView->clearSelection();
  // With no selection the command ends in a single message box, text 544.
  W.ListForm->miCopyAsTextClick();
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(544));
}

TEST_F(VarsList, ExtremaNeedStrictNeighbours) {
  TVXVarGraphs W;
  // At 1 and 2 the value is 1 with an equal neighbour on one side, so neither point counts. At 4
  // the value -1 lies below 0 on both sides and is a minimum.
  auto* A = W.AddArrays({0, 1, 2, 3, 4, 5}, {0, 1, 1, 0, -1, 0}, "a", 0, false, false, 0);
  auto* One = W.AddArrays({3}, {4}, "one", 0, true, false, 0);
  Select(W, {A, One});
  const auto L = W.ListForm->ExtremaAsText();
  ASSERT_NE(L, nullptr);
  // Block of a: header, first, the minimum at 4 (the flat top is none), last.
  const TStrings Want = {"0 0", "4 -1", "5 0"};
  EXPECT_EQ(TStrings(L->begin() + 4, L->begin() + 7), Want);
  // Two prefix lines, the header, then the one point twice.
  ASSERT_EQ(L->size(), 7u + 2u + 4u + 2u);
  EXPECT_EQ((*L)[13], "3 4");
  EXPECT_EQ((*L)[14], "3 4");
}

TEST_F(VarsList, StaticCopyKeepsTheXYShape) {
  TVXVarGraphs W;
  auto* A = W.AddArrays({0, 1, 2}, {10, 20, 30}, "a", 0, false, false, 0);
  auto* B = W.AddArrays({0, 1, 2}, {1, 4, 9}, "b", 0, true, false, 0);
  std::string AbscissaName;
  // Set before the copy is made, to record the name of the abscissa the copy is taken against.
  B->OnSetAbscissaName = [&](TVariableInfo*, const std::string& N) { AbscissaName = N; };
  W.SetAbscissaCurve(A->Curve.get());
  Select(W, {B});
  W.ListForm->miCopyVariablesClick();
  ASSERT_EQ(W.VariableCount(), 3);
  // The copy is appended after a and b. Its X holds the values of a and its Y those of b, so the
  // shape of the drawn curve is frozen in its own arrays.
  TCustomGraphVar* Copy = W.GetVariable(2);
  EXPECT_TRUE(Copy->Curve->IsStatic());
  EXPECT_EQ(Copy->DefaultUsage, 2);
  EXPECT_EQ(Copy->X, (TSingleArray{10, 20, 30}));
  EXPECT_EQ(Copy->Y, (TSingleArray{1, 4, 9}));
  EXPECT_EQ(AbscissaName, "a");
  W.ListForm->miLaidTimeAsAbscissaClick();
  EXPECT_EQ(W.AbscissaCurve, nullptr);
  // Going back to time changes how the window draws, not the copy's stored X.
  EXPECT_EQ(Copy->X, (TSingleArray{10, 20, 30}));
  // Static copies are not copied again, nor saved.
  Select(W, {Copy});
  // The popup handler works out which items are enabled, so it must run after a change of
  // selection and before the items are checked.
  W.ListForm->pmVarListPopup();
  EXPECT_FALSE(W.ListForm->miCopyVariables->isEnabled());
  EXPECT_FALSE(W.ListForm->miCopyToTgrFile->isEnabled());
  EXPECT_TRUE(W.ListForm->miCopyAsText->isEnabled());
}

TEST_F(VarsList, CurveReadFromText) {
  TTempDir D;
  // Mixes space and tab separators, both line endings, an empty and a blank line, and an exponent.
  // Three pairs must come out, the last 2.5 and -30.
  WriteFileBytes(D / "good.txt", "0 1\n\n1\t2\r\n   \n2.5 -3e1\n");
  // Two good lines precede the bad one. The whole file must be refused, leaving no partly read
  // curve.
  WriteFileBytes(D / "bad.txt", "0 1\n1 2\nx 3\n");
  WriteFileBytes(D / "three.txt", "0 1 2\n");
  TVXVarGraphs W;
  // The hook reads this by reference, so assigning Next changes the file chosen by the following
  // click.
  std::string Next = (D / "good.txt").string();
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    EXPECT_TRUE(R.Open);
    Chosen = Next;
    return true;
  });
  W.ListForm->miReadFromTxtClick();
  ASSERT_EQ(W.VariableCount(), 1);
  const TCustomGraphVar* V = W.GetVariable(0);
  EXPECT_EQ(V->GetCaption(), "good.txt");
  EXPECT_EQ(V->X, (TSingleArray{0, 1, 2.5f}));
  EXPECT_EQ(V->Y, (TSingleArray{1, 2, -30}));
  EXPECT_TRUE(V->Curve->IsStatic());
  EXPECT_TRUE(W.LogScalesAllowed);
  // missing.txt is never written, so opening fails. Each case must add no variable, leave the
  // window out of its updating state and show one error naming the file without its folder.
  for (const char* Bad : {"bad.txt", "three.txt", "missing.txt"}) {
    Next = (D / Bad).string();
    W.ListForm->miReadFromTxtClick();
    EXPECT_EQ(W.VariableCount(), 1) << Bad;
    EXPECT_FALSE(W.IsUpdating());
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u) << Bad;
    EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(462), {Bad}));
    EXPECT_EQ(Boxes[0].DlgType, mtError);
  }
}

TEST_F(VarsList, ValuesSavedToATextFile) {
  TTempDir D;
  TVXVarGraphs W;
  auto* A = Computed(W, "a", {0, 1}, {2, 3});
  int Asked = 0;
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    ++Asked;
    EXPECT_FALSE(R.Open);
    EXPECT_EQ(R.DefaultExt, "txt");
    Chosen = (D / "values.txt").string();
    return true;
  });
  W.ListForm->miCopyToTextFileClick();  // nothing selected: text 543, no dialog
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(543));
  // The empty selection is refused before a file name is asked for.
  EXPECT_EQ(Asked, 0);
  Select(W, {A});
  W.ListForm->miCopyToTextFileClick();
  EXPECT_EQ(Asked, 1);
  std::string Want;
  const auto Lines = W.ListForm->ValuesAsText(false);
  ASSERT_NE(Lines, nullptr);
  // Each line ends in a carriage return and line feed, the last one included.
  for (const std::string& L : *Lines) Want += L + "\r\n";
  EXPECT_EQ(SlurpFile(D / "values.txt"), Want);
  // Want comes from the same code that filled the file, so equality alone would hold for a wrong
  // table too. This pins one row independently: abscissa 1, value 3.
  EXPECT_NE(Want.find("1.00000000000000E+0000 3\r\n"), std::string::npos);
}

TEST_F(VarsList, SavedVariablesReadBackEqual) {
  TTempDir D;
  TVXVarGraphs W;
  TSingleArray T, Y1, Y2;
  for (int k = 0; k < 50; ++k) {
    T.push_back(0.01f * k);
    Y1.push_back(std::sin(0.37f * k) * 1e3f);
    Y2.push_back(1.0f / (k + 3));
  }
  auto* A = Computed(W, "alpha", T, Y1);
  auto* B = Computed(W, "beta", T, Y2);
  auto* S = W.AddArrays({0, 1}, {5, 6}, "static", 0, true, false, 0);
  S->SetStatic(true);
  // The handler gets the .igr just written and turns it into the .sgr. The checks below expect the
  // .sgr to exist and the .igr to be gone.
  W.OnResultFileWritten = [](const std::string& Igr) { ConvertIgrToSgr(Igr); };

  // Nothing live selected: text 514.
  Select(W, {S});
  W.ListForm->miCopyToTgrFileClick();
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(514));

  const std::string Tgr = (D / "res.tgr").string();
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    EXPECT_FALSE(R.Open);
    EXPECT_EQ(R.DefaultExt, "tgr");
    Chosen = Tgr;
    return true;
  });
  Select(W, {A, B, S});
  W.ListForm->miCopyToTgrFileClick();
  Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  // The message names the variables saved. The static one was selected as well but is left out,
  // and the file then holds two.
  EXPECT_EQ(Boxes[0].Text, LoadString(513) + "\nalpha - alpha comment\nbeta - beta comment");
  EXPECT_TRUE(std::filesystem::exists(D / "res.sgr"));
  EXPECT_FALSE(std::filesystem::exists(D / "res.igr"));

  TVariableList L;
  ASSERT_TRUE(L.LoadFromFile(Tgr));
  ASSERT_EQ(L.Count(), 2);
  L.SetFileName(Tgr);
  L.NumberVariables(true);
  const TCustomGraphVar* Src[] = {A, B};
  for (int i = 0; i < 2; ++i) {
    TVariableInfo* I = L.GetVariable(i);
    EXPECT_EQ(I->Name, Src[i]->GetName());
    std::vector<float> X, Y;
    I->ReadResultValues(X, Y);
    // Compared exactly, without a tolerance: the single-precision values must survive the files
    // unchanged.
    EXPECT_EQ(X, T) << i;
    EXPECT_EQ(Y, Src[i]->Y) << i;
  }

  // The .igr replaces the last extension, whatever its length.
  W.OnResultFileWritten = nullptr;
  std::string Error;
  Select(W, {A});
  ASSERT_TRUE(W.ListForm->SaveVariablesFile((D / "r.x").string(), Error)) << Error;
  EXPECT_TRUE(std::filesystem::exists(D / "r.igr"));
  // One variable of 50 samples, an abscissa and a value each: 50 * 2 * 4 = 400 bytes with a
  // four-byte float, so the file has no header.
  EXPECT_EQ(std::filesystem::file_size(D / "r.igr"), 50u * 2u * sizeof(float));
  // A folder that cannot be written: the failure is reported, no converter.
  bool Converted = false;
  W.OnResultFileWritten = [&](const std::string&) { Converted = true; };
  // The folder "none" is never created, which makes the write fail.
  EXPECT_FALSE(W.ListForm->SaveVariablesFile((D / "none" / "r.tgr").string(), Error));
  EXPECT_FALSE(Converted);
  EXPECT_NE(Error.find("r.tgr"), std::string::npos);
}

TEST_F(VarsList, PopupMenuItemsAndListPosition) {
  TVXVarGraphs W;
  auto* A = W.AddArrays({0, 1}, {0, 1}, "a", 0, false, false, 0);
  W.AddArrays({0, 1}, {1, 0}, "b", 0, true, false, 0);
  TVarsListForm& F = *W.ListForm;
  F.pmVarListPopup();
  // Nothing is selected, so the items that act on a selection are disabled, while deleting
  // everything needs just a non-empty list.
  EXPECT_FALSE(F.miEdit->isEnabled());
  EXPECT_TRUE(F.miDeleteAll->isEnabled());
  EXPECT_FALSE(F.miLaidOffAbscissa->isEnabled());
  Select(W, {A});
  F.pmVarListPopup();
  EXPECT_TRUE(F.miLaidOffAbscissa->isEnabled());
  EXPECT_FALSE(F.miLaidTimeAsAbscissa->isEnabled());
  F.miLaidOffAbscissaClick();
  EXPECT_EQ(W.AbscissaCurve, A->Curve.get());
  EXPECT_NE(F.ListViewVarsInfoTip(W.ListItem(A)).find(" - " + LoadString(539)), std::string::npos);
  F.pmVarListPopup();
  EXPECT_TRUE(F.miLaidTimeAsAbscissa->isEnabled());
  W.RejectDrops = true;
  F.pmVarListPopup();
  EXPECT_FALSE(F.miDeleteAll->isEnabled());
  EXPECT_FALSE(F.miDeleteSelected->isEnabled());
  // Called despite the disabled item: the handler has to check the flag itself and keep both
  // variables.
  F.miDeleteAllClick();
  EXPECT_EQ(W.VariableCount(), 2);
  W.RejectDrops = false;
  // The position items: left, right, top, bottom.
  const int32_t Align[] = {3, 4, 1, 2};
  for (int32_t Tag = 1; Tag <= 4; ++Tag) {
    F.miLeftClick(Tag);
    EXPECT_EQ(W.ListAlign, Align[Tag - 1]);
  }
  F.pmVarListPopup();
  EXPECT_TRUE(F.miBottom->isChecked());
  // Hide the selected, show all.
  F.miHideSelectedClick(101);
  EXPECT_FALSE(A->GetVisible());
  // The number passed decides the action: with 104 this handler shows the variables, and a, hidden
  // just before, becomes visible again.
  F.miHideAllClick(104);
  EXPECT_TRUE(A->GetVisible());
  F.miDeleteAllClick();
  EXPECT_EQ(W.VariableCount(), 0);
}

TEST_F(VarsList, CopyChoiceDialog) {
  TGrWindCopyFrm F;
  EXPECT_EQ(F.windowTitle().toStdString(), LoadString(761));
  EXPECT_EQ(F.ExitBtn->text().toStdString(), LoadString(764));
  // The handlers are called without showing the dialog. Each sets the choice together with the
  // modal result, and the second call overwrites what the first one left.
  F.SaveTxtBtnClick();
  EXPECT_EQ(F.Choice, 2);
  EXPECT_EQ(F.ModalResult, mrYes);
  F.ClipBtnClick();
  EXPECT_EQ(F.Choice, 1);
  EXPECT_EQ(F.ModalResult, mrOk);
}

TEST_F(VarsList, SpreadsheetOfTheSelectionWithinTheInterval) {
  TTempDir D;
  // The export options and the open hook are shared by the whole process. Both are put back right
  // after the export and before the first ASSERT, whose early return would otherwise leave them
  // changed.
  const std::string OldFolder = OfficeExportOptions().TemporaryFolder;
  OfficeExportOptions().TemporaryFolder = D.Path().string();
  std::filesystem::path Opened;
  const TExportOpenHook Old =
      SetExportOpenHook([&](const std::filesystem::path& F) { Opened = F; });
  TVXVarGraphs W;
  W.CaptionComment = true;
  auto* A = Computed(W, "a", {0, 0.5f, 1, 1.5f, 2}, {10, 11, 12, 13, 14});
  auto* B = Computed(W, "b", {0, 0.5f, 1, 1.5f, 2}, {20, 21, 22, 23, 24});
  // The interval includes both ends: of the times 0, 0.5, 1, 1.5 and 2 it keeps the middle three,
  // so a contributes 11, 12 and 13.
  W.SetShowInterval(true);
  W.SetIntervalLeft(0.5f);
  W.SetIntervalRight(1.5f);
  Select(W, {A, B});
  EXPECT_TRUE(W.ListForm->miCopyAsExcelDiagram->isVisible());  // the writer is built
  // The item says what it makes: a workbook file, no spreadsheet program.
  EXPECT_EQ(W.ListForm->miCopyAsExcelDiagram->text().toStdString(),
            "Сохранить в книгу .xlsx с диаграммой");
  W.ListForm->miCopyAsExcelDiagramClick();
  SetExportOpenHook(Old);
  OfficeExportOptions().TemporaryFolder = OldFolder;
  ASSERT_FALSE(Opened.empty());
  // An .xlsx workbook is a zip archive, and unzip -p prints one member to standard output. The
  // test therefore needs the unzip program on the machine.
  auto Member = [&](const std::string& Name) {
    const TProcessResult R = RunAndCapture("unzip", {"-p", Opened.string(), Name});
    EXPECT_TRUE(R.Ok()) << Name;
    return R.Output;
  };
  const std::string Strings = Member("xl/sharedStrings.xml");
  for (const std::string& T :
       {LoadString(515), std::string("a - a comment"), std::string("b - b comment")})
    EXPECT_NE(Strings.find("<t>" + T + "</t>"), std::string::npos) << T;
  // The titles and the three pairs within [0.5; 1.5].
  const std::string Sheet = Member("xl/worksheets/sheet1.xml");
  int Rows = 0;
  // The space in the search text keeps longer tag names beginning with "row" out of the count. One
  // title row and three samples make 4.
  for (size_t p = Sheet.find("<row "); p != std::string::npos; p = Sheet.find("<row ", p + 1))
    ++Rows;
  EXPECT_EQ(Rows, 4);
  for (const char* V : {"<v>11</v>", "<v>13</v>", "<v>21</v>", "<v>23</v>"})
    EXPECT_NE(Sheet.find(V), std::string::npos) << V;
  for (const char* V : {"<v>10</v>", "<v>14</v>", "<v>24</v>"})
    EXPECT_EQ(Sheet.find(V), std::string::npos) << V;
  // The window's arrays are left whole.
  EXPECT_EQ(A->X.size(), 5u);
}

TEST_F(VarsList, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // An unset or empty environment variable falls back to the folder "screens" under the build
  // root.
  const std::filesystem::path Dir =
      Env && *Env ? Env : std::filesystem::path(VX_BUILD_ROOT) / "screens";
  std::filesystem::create_directories(Dir);
  TVXFilterGraphs W;
  W.resize(900, 520);
  W.SetTitle("отфильтрованный сигнал");
  TSingleArray T, Y;
  for (int k = 0; k < 512; ++k) {
    // The time is pushed first because the value below reads it back with T.back(). The signal is
    // a sine of frequency 3 with a weaker one of frequency 40 on top.
    T.push_back(k / 512.0f);
    Y.push_back(std::sin(2 * 3.14159265f * 3 * T.back()) +
                0.3f * std::sin(2 * 3.14159265f * 40 * T.back()));
  }
  auto* V = new TCustomGraphVar;
  V->Name = "y";
  V->Comment = "сигнал";
  V->SetValues(T, Y);
  V->SetColor(RGBColor(0, 0, 255));
  W.AddVariable(V, false);
  W.ListItem(V)->setSelected(true);
  // The limit 10 lies between the two frequencies 3 and 40, so the filtered curve should lose its
  // ripple and differ visibly from the source.
  W.Filter = {fkLowPass, 0, 10, 1, 12};
  // Works on the selection made above and adds its result as a new variable, which is then found
  // at index 1.
  W.FilterSelected();
  W.GetVariable(1)->SetColor(RGBColor(255, 0, 0));
  W.show();
  W.SetListSize(200);
  Wait(200);
  W.FullView();
  Wait(50);
  // Paints at once instead of queueing an update, so the picture saved below shows the current
  // state.
  W.PaintBox->repaint();
  EXPECT_FALSE(W.IsUpdating());
  ASSERT_EQ(W.VariableCount(), 2);
  SaveScreen(W, "graph_filter_window.png");
  W.ListForm->pmVarListPopup();
  // popup returns immediately, unlike exec, so the test can go on to save the open menu and then
  // hide it.
  W.ListForm->pmVarList->popup(W.mapToGlobal(QPoint(20, 20)));
  Wait(50);
  SaveScreen(*W.ListForm->pmVarList, "graph_vars_list_menu.png");
  W.ListForm->pmVarList->hide();
  TVarPropertyForm F(&W);
  F.SetVariable(V);
  // Shown without its modal loop for the same reason; the wait gives it time to be laid out and
  // painted.
  F.show();
  Wait(50);
  SaveScreen(F, "graph_var_property.png");
}

}  // namespace
