/*
 * Drops variables onto a TVXDragDropGraphs window and checks what arrives as curves. TListVariable
 * builds a source variable whose handlers answer from its descriptor; its V goes into the Items of
 * a TVXCustomDragObject, which the tests pass straight to ObjectDragOver() and ObjectDragDrop() or
 * wrap in mime data and send as Qt events. An accepted drop gives one graph variable per source,
 * or one per file for a group. Other tests cover refusals, fixed axes and the run speed stored in
 * live descriptors.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPoint>
#include <QPointF>
#include <filesystem>

#include "foundation/ui/tests/UiTest.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "platform/Messages.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/VXListView.h"

namespace {

class DragDropGraphs : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureUiTestApp();
    LoadGraphRes(std::filesystem::path(VX_SOURCE_ROOT) / "lang");
  }
};

// A variable of a list (the simulation's handlers in small): its name and
// comment from its descriptor, usage from DefaultUsage, and with result
// files one member per file, each with values of its own.
struct TListVariable {
  TCustomVariable V;
  // Files decides the kind: with names given the variable is a group, even for a single name;
  // without them it relies on the X and Y set at the end.
  explicit TListVariable(const std::string& Name, int32_t Kind = 0,
                         std::vector<std::string> Files = {}) {
    auto* I = new TVariableInfo;
    I->Name = Name;
    I->Comment = "comment";
    I->Kind = Kind;
    if (!Files.empty()) {
      I->FromFile = true;
      I->FileNames = Files;
      for (const std::string& F : Files) I->FileCaptions.push_back(F + " run");
    }
    V.SetInfo(I);
    V.DefaultUsage = 2;
    // The handlers capture nothing and read the descriptor they are given, so they also serve the
    // clones made for a group's members.
    V.OnGetName = [](TVariableInfo* I, std::string& S) { S = I->Name; };
    V.OnGetComment = [](TVariableInfo* I, std::string& S) { S = I->Comment; };
    V.OnIsGroup = [](TVariableInfo* I, bool& R) { R = I && I->FromFile; };
    V.OnGetGroupCount = [](TVariableInfo* I, int32_t& C) {
      C = static_cast<int32_t>(I->FileNames.size());
    };
    V.OnCloneInfo = [](TVariableInfo* I, TVariableInfo*& New, int32_t Index) {
      New = new TVariableInfo;
      New->AssignFrom(*I, Index);
    };
    // File "fK" holds the values K, K + 1 at times 0 and 1.
    V.OnGetValues = [](TVariableInfo* I, TSingleArray& X, TSingleArray& Y) {
      // Wants one character followed by digits, as std::stoi throws when it finds no number. A
      // clone for "f2" has that name first, so K = 2 and Y = {2, 3}.
      const float K = static_cast<float>(std::stoi(I->FileNames.at(0).substr(1)));
      X = {0, 1};
      Y = {K, K + 1};
    };
    V.X = {0, 1, 2};
    V.Y = {5, 6, 7};
  }
};

TEST_F(DragDropGraphs, GroupDropAddsOneCurvePerFile) {
  TVXDragDropGraphs W;
  W.resize(500, 300);
  TListVariable G("v", 0, {"f1", "f2", "f3"});
  TVXCustomDragObject D;
  D.Items = {&G.V};
  int Dropped = 0;
  D.OnDrop = [&](TVXCustomDragObject&, const void* Target) {
    EXPECT_EQ(Target, &W);
    ++Dropped;
  };
  ASSERT_TRUE(W.ObjectDragOver(W.PaintBox, &D));
  W.ObjectDragDrop(W.PaintBox, &D);
  EXPECT_EQ(Dropped, 1);
  ASSERT_EQ(W.VariableCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const TCustomGraphVar* V = W.GetVariable(i);
    const std::string File = "f" + std::to_string(i + 1);
    EXPECT_NE(V->GetCaption().find(File + " run"), std::string::npos) << V->GetCaption();
    EXPECT_EQ(V->Y, (TSingleArray{float(i + 1), float(i + 2)}));
    if (i > 0) {
      EXPECT_EQ(V->GetColor(), NextGraphColor(W.GetVariable(i - 1)->GetColor()));
    }
  }
  // The axes fit the curves: X 0..1, Y 1..4 widened by 2 %.
  EXPECT_DOUBLE_EQ(W.XAxis.Min, 0.0);
  EXPECT_DOUBLE_EQ(W.XAxis.Max, 1.0);
  // The 2 % is taken of each end's own value, 1 * 0.02 and 4 * 0.02 = 0.08; of the span 3 it would
  // be 0.06.
  EXPECT_DOUBLE_EQ(W.YAxis.Min, 1.0 - 0.02);
  EXPECT_DOUBLE_EQ(W.YAxis.Max, 4.0 + 0.08);
  EXPECT_FALSE(W.IsUpdating());
}

TEST_F(DragDropGraphs, SteadyStateParameterBecomesTheAbscissa) {
  TVXDragDropGraphs W;
  TListVariable P("p", vkSteadyStateParameter), Q("q");
  TVXCustomDragObject D;
  // P comes second, so it must be picked by its Kind and not by its place in the list.
  D.Items = {&Q.V, &P.V};
  W.ObjectDragDrop(W.ListView, &D);
  ASSERT_EQ(W.VariableCount(), 2);
  EXPECT_EQ(W.AbscissaCurve, W.GetVariable(1)->Curve.get());
  // Q keeps the X values it came with although P is now the abscissa.
  EXPECT_EQ(W.GetVariable(0)->X, (TSingleArray{0, 1, 2}));
}

TEST_F(DragDropGraphs, RefusedDrops) {
  TVXDragDropGraphs W;
  TListVariable A("a"), NoGraph("n");
  NoGraph.V.DefaultUsage = 4;
  TVXCustomDragObject D;
  D.Items = {&NoGraph.V};
  EXPECT_FALSE(W.ObjectDragOver(W.PaintBox, &D));  // no variable for graphs
  D.Items = {&A.V};
  D.Sender = W.PaintBox;
  EXPECT_FALSE(W.ObjectDragOver(W.PaintBox, &D));  // from the control itself
  // Cleared so that RejectDrops alone can cause the next refusal. ObjectDragDrop() is called there
  // without ObjectDragOver() and must refuse by itself.
  D.Sender = nullptr;
  W.RejectDrops = true;
  W.ObjectDragDrop(W.PaintBox, &D);
  EXPECT_EQ(W.VariableCount(), 0);
  W.RejectDrops = false;
  EXPECT_FALSE(W.ObjectDragOver(W.PaintBox, nullptr));

  // A drag started on the window's own list carries its own variables.
  W.AddArrays({0, 1}, {0, 1}, "own", 0, false, false, 0);
  W.ListView->topLevelItem(0)->setSelected(true);
  TVXCustomDragObject* Own = W.ListView->DoStartDrag();
  EXPECT_FALSE(W.ObjectDragOver(W.PaintBox, Own));
  W.ObjectDragDrop(W.PaintBox, Own);
  EXPECT_EQ(W.VariableCount(), 1);
  // The drop's data names the living drag object.
  std::unique_ptr<QMimeData> M(TExprForm::MimeOf(*Own));
  EXPECT_EQ(TVXDragDropGraphs::DragObjectOf(M.get()), Own);
}

TEST_F(DragDropGraphs, FixedRegionKeepsTheAxes) {
  TVXDragDropGraphs W;
  W.FixedRegion = true;
  W.XAxis.SetRange(true, -5, 5);
  W.YAxis.SetRange(true, -3, 3);
  TListVariable A("a");
  TVXCustomDragObject D;
  D.Items = {&A.V};
  W.ObjectDragDrop(W.PaintBox, &D);
  EXPECT_EQ(W.VariableCount(), 1);
  // Fitting to the new curve would have given X 0..2 and Y around 5..7.
  EXPECT_DOUBLE_EQ(W.XAxis.Min, -5.0);
  EXPECT_DOUBLE_EQ(W.YAxis.Max, 3.0);
}

TEST_F(DragDropGraphs, RunSpeedStoredInLiveDescriptors) {
  TVXDragDropGraphs W;
  TListVariable Live("live"), File("file", 0, {"f1"});
  TVXCustomDragObject D;
  D.Items = {&Live.V, &File.V};
  W.ObjectDragDrop(W.PaintBox, &D);
  ASSERT_EQ(W.VariableCount(), 2);
  // StartGraphWindows() is given no window, so it reaches W through this registration, which is
  // undone below while W still exists.
  RegisterGraphWindow(&W);
  StartGraphWindows(false);  // no speed handler: nothing changes
  EXPECT_EQ(W.GetVariable(0)->Info()->PathScale, 1.0);
  W.OnGetSpeed = [] { return 20.0; };
  StartGraphWindows(false);
  UnregisterGraphWindow(&W);
  EXPECT_EQ(W.GetVariable(0)->Info()->PathScale, 20.0);
  EXPECT_EQ(W.GetVariable(1)->Info()->PathScale, 1.0);
  bool Told = false;
  {
    TVXDragDropGraphs Gone;
    // Runs while Gone is being destroyed, so it compares the address only. Told stands outside the
    // block to outlive it.
    Gone.OnWindowDestroy = [&](TVXDragDropGraphs* G) { Told = G == &Gone; };
  }
  EXPECT_TRUE(Told);
}

TEST_F(DragDropGraphs, DropEventsOfThePlotAndTheList) {
  TVXDragDropGraphs W;
  TListVariable A("a"), B("b");
  TVXCustomDragObject D;
  D.Items = {&A.V};
  std::unique_ptr<QMimeData> M(TExprForm::MimeOf(D));
  QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.PaintBox, &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.PaintBox, &Drop);
  ASSERT_EQ(W.VariableCount(), 1);
  // M refers to D itself and not to a copy of its items, so the second drop brings B without new
  // mime data.
  D.Items = {&B.V};
  // Qt hands a drop to the control that took the drag's entry.
  QDragEnterEvent ListEnter(QPoint(5, 5), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.ListView->viewport(), &ListEnter);
  EXPECT_TRUE(ListEnter.isAccepted());
  QDropEvent OnList(QPointF(5, 5), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.ListView->viewport(), &OnList);
  EXPECT_EQ(W.VariableCount(), 2);
  // A drop whose drag object no longer lives is refused.
  std::unique_ptr<QMimeData> Stale;
  {
    TVXCustomDragObject Gone;
    Gone.Items = {&A.V};
    // Stale outlives Gone, so its mime data now names a dead object; the window has to find that
    // out without reading through it.
    Stale.reset(TExprForm::MimeOf(Gone));
  }
  QDragEnterEvent StaleEnter(QPoint(5, 5), Qt::CopyAction, Stale.get(), Qt::LeftButton,
                             Qt::NoModifier);
  QApplication::sendEvent(W.PaintBox, &StaleEnter);
  EXPECT_FALSE(StaleEnter.isAccepted());
}

}  // namespace
