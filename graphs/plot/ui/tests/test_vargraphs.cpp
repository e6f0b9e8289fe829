#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include "foundation/ui/tests/CaptionLanguage.h"
#include "platform/ui/tests/UiTestApp.h"

#include <QApplication>
#include <cmath>

#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"

namespace {

QApplication& AppVargraphs() { return *EnsureWidgetApp(); }

class VarGraphs : public testing::Test {
 protected:
  static void SetUpTestSuite() { AppVargraphs(); }
};

// A variable that answers the current point of a sampled signal.
TCustomGraphVar* LiveVar(double& Time, double Gain) {
  auto* V = new TCustomGraphVar;
  V->SetInfo(new TVariableInfo);
  V->OnGetCurrentPoint = [&Time, Gain](TVariableInfo*, double& X, double& Y) {
    X = Time;
    Y = Gain * std::sin(Time);
  };
  return V;
}

TEST_F(VarGraphs, RunFeedsRegisteredWindows) {
  double Time = 0;
  TVXVarGraphs W;
  W.PaintBox->resize(400, 300);
  W.PanelDrawResize();
  W.XAxis.SetRange(false, 0, 0.3);
  auto* A = LiveVar(Time, 1);
  auto* B = LiveVar(Time, 2);
  W.AddVariable(A, true);
  W.AddVariable(B, true);
  auto* Fixed = W.AddArrays({0, 1}, {5, 6}, "fixed", RGBColor(255, 0, 0), false, false, 0);
  Fixed->IsStatic = true;
  RegisterGraphWindow(&W);
  StartGraphWindows(true);
  for (int k = 0; k <= 100; ++k) {
    Time = k * 0.01;
    AppendGraphWindowsPoints();
  }
  ASSERT_EQ(A->Y.size(), 101u);
  ASSERT_EQ(B->X.size(), 101u);
  for (int k = 0; k <= 100; k += 10) {
    EXPECT_EQ(A->X[static_cast<size_t>(k)], static_cast<float>(k * 0.01));
    EXPECT_EQ(B->Y[static_cast<size_t>(k)], static_cast<float>(2 * std::sin(k * 0.01)));
  }
  EXPECT_EQ(Fixed->Y.size(), 2u);  // static: not appended
  // The X axis grew by a third of its span each time a point left it:
  // 0.3 -> 0.4 -> 0.5333 -> 0.7111 -> 0.9481 -> 1.2642.
  EXPECT_NEAR(W.XAxis.Max, 0.3 * std::pow(4.0 / 3.0, 5), 1e-9);
  // A new run clears live curves and keeps the static one.
  StartGraphWindows(true);
  EXPECT_TRUE(A->Y.empty());
  EXPECT_EQ(Fixed->Y.size(), 2u);
  W.ClearValues(true);
  EXPECT_TRUE(Fixed->Y.empty());
  UnregisterGraphWindow(&W);
  EXPECT_TRUE(RegisteredGraphWindows().empty());
}

TEST_F(VarGraphs, NewPiecesGoIntoTheKeptPicture) {
  double Time = 0;
  TVXVarGraphs W;
  W.PaintBox->resize(400, 300);  // plot 355 x 270
  W.PanelDrawResize();
  W.XAxis.SetRange(false, 0, 1);
  W.YAxis.SetRange(false, -1, 1);
  auto* V = new TCustomGraphVar;
  V->OnGetCurrentPoint = [&Time](TVariableInfo*, double& X, double& Y) {
    X = Time;
    Y = 0.5;
  };
  V->SetColor(RGBColor(255, 0, 0));
  W.AddVariable(V, false);
  W.DrawGraph(nullptr, 300, 400, false);  // the kept picture, no curve yet
  EXPECT_FALSE(W.NeedsRedraw);
  W.AppendCurrentPoints();
  Time = 0.5;
  W.AppendCurrentPoints();
  EXPECT_FALSE(W.NeedsRedraw);
  EXPECT_FALSE(W.PointsAppended);  // drawn piece by piece
  // The segment y = 0.5 from x 0 to 0.5 is in the kept picture: row
  // 15 + 270 * 0.25 = 82.5 -> 82, columns 30 .. 207.
  const QColor Red(255, 0, 0);
  int Hits = 0;
  for (int x = 40; x < 200; x += 10)
    Hits += W.Buffer.pixelColor(x, 82) == Red || W.Buffer.pixelColor(x, 83) == Red;
  EXPECT_EQ(Hits, 16);
  EXPECT_NE(W.Buffer.pixelColor(300, 82), Red);
}

TEST_F(VarGraphs, AutoColoursAndOwnership) {
  TVXVarGraphs W;
  auto* First = W.AddArrays({0, 1}, {0, 1}, "a", RGBColor(255, 0, 0), true, false, 0);
  auto* Second = W.AddArrays({0, 1}, {1, 0}, "b", RGBColor(0, 0, 0), true, false, 0);
  auto* Third = W.AddArrays({0, 1}, {1, 1}, "c", RGBColor(0, 0, 0), true, true, 4);
  EXPECT_EQ(First->GetColor(), RGBColor(255, 0, 0));  // the first keeps its own
  EXPECT_EQ(Second->GetColor(), NextGraphColor(RGBColor(255, 0, 0)));
  EXPECT_EQ(Third->GetColor(), NextGraphColor(Second->GetColor()));
  EXPECT_EQ(Third->GetMarker(), 4);
  EXPECT_TRUE(Third->GetMarkedLine());
  EXPECT_EQ(W.CurveCount(), 3);
  EXPECT_EQ(W.VariableOfCurve(Second->Curve.get()), Second);
  Second->SetSelected(true);
  EXPECT_EQ(Second->Curve->PenWidth, 2);
  W.SetSelectedWidth(4);
  EXPECT_EQ(Second->Curve->PenWidth, 4);
  EXPECT_EQ(First->Curve->PenWidth, 1);
  W.SetAbscissaCurve(Second->Curve.get());
  delete Second;  // leaves the window's lists and the abscissa
  EXPECT_EQ(W.VariableCount(), 2);
  EXPECT_EQ(W.CurveCount(), 2);
  EXPECT_EQ(W.AbscissaCurve, nullptr);
  EXPECT_EQ(W.IndexOfVariable(Third), 1);
  W.Clear();
  EXPECT_EQ(W.VariableCount(), 0);
  EXPECT_EQ(W.CurveCount(), 0);
  W.AppendCurrentPoints();  // nothing to append or draw
}

TEST_F(VarGraphs, CurveBlockKeys) {
  struct {
    TColor Color;
    int32_t Marker;
    bool MarkedLine;
    const char* ColorLine;
  } Cases[] = {{RGBColor(255, 0, 0), 0, false, "      color=0000FF;"},
               {RGBColor(0, 0, 255), 7, true, "      color=FF0000;"},
               {RGBColor(192, 192, 192), 3, false, "      color=C0C0C0;"}};
  for (const auto& C : Cases) {
    TCustomGraphVar V;
    V.SetInfo(new TVariableInfo);
    V.SetColor(C.Color);
    V.SetMarker(C.Marker);
    V.SetMarkedLine(C.MarkedLine);
    V.OnWriteData = [](TVariableInfo*, TStrings& S, int32_t Indent) {
      S.push_back(std::string(static_cast<size_t>(Indent), ' ') + "with grvar;");
    };
    TStrings Lines;
    V.WriteToText(Lines, 6);
    EXPECT_EQ(Lines, (TStrings{"      with grwindowvar;", C.ColorLine,
                               "      marker=" + std::to_string(C.Marker) + ";",
                               std::string("      markedline=") + (C.MarkedLine ? "1;" : "0;"),
                               "      with grvar;"}));
  }
  // Not stored: static, values from result files, or no descriptor.
  TCustomGraphVar Static, Group, Bare;
  Static.SetInfo(new TVariableInfo);
  Static.IsStatic = true;
  Group.SetInfo(new TVariableInfo);
  Group.OnIsGroup = [](TVariableInfo*, bool& R) { R = true; };
  for (TCustomGraphVar* V : {&Static, &Group, &Bare}) {
    TStrings Lines;
    V->WriteToText(Lines, 6);
    EXPECT_TRUE(Lines.empty());
  }
}

TEST_F(VarGraphs, CaptionsAssignAndCurrentPoint) {
  TCustomGraphVar V;
  V.Name = "phi";
  V.Comment = "angle";
  EXPECT_EQ(V.GetCaption(), "phi - angle");
  V.SetCaption("mine");
  EXPECT_EQ(V.GetCaption(), "mine");
  V.SetMarker(5);
  V.SetMarkedLine(true);
  V.SetMarkerSize(13);
  V.SetColor(RGBColor(255, 0, 0));
  V.AddPoint(1, 2);
  TCustomGraphVar Copy;
  Copy.Assign(V, -1);
  EXPECT_EQ(Copy.GetMarker(), 5);
  EXPECT_TRUE(Copy.GetMarkedLine());
  EXPECT_EQ(Copy.GetMarkerSize(), 13);
  EXPECT_EQ(Copy.GetColor(), 0);  // colour not copied
  EXPECT_EQ(Copy.Y, TSingleArray{2});
  EXPECT_EQ(Copy.Curve->Count(), 1);  // the curve draws the copied values
  // No handler, or a static curve: nothing appended.
  V.AppendCurrentPoint();
  EXPECT_EQ(V.Y.size(), 1u);
  V.OnGetCurrentPoint = [](TVariableInfo*, double& X, double& Y) {
    X = 0.5;
    Y = 0.25;
  };
  V.AppendCurrentPoint();
  EXPECT_EQ(V.Y, (TSingleArray{2, 0.25f}));
  V.IsStatic = true;
  V.AppendCurrentPoint();
  EXPECT_EQ(V.Y.size(), 2u);
}

}  // namespace

namespace {

// Reads a curve block's keys from Lines (starting with its opening line).
int32_t ReadKeys(const TStrings& Lines, TCustomGraphVar& V, TReadUtilRec& R) {
  LoadReadUtilRec(R, Lines);
  std::string S;
  EXPECT_EQ(ReadBlockKeyword(R, S), BlockKeywordCode("grwindowvar"));
  return ReadGraphVarKeys(R, V);
}

TEST_F(VarGraphs, CurveBlockReading) {
  SetSilentMessageBoxes(true);
  const int32_t Grvar = BlockKeywordCode("grvar");
  struct {
    TStrings Lines;
    bool Read;
    int32_t Error;
    TColor Color;
    int32_t Marker;
    bool MarkedLine;
  } Cases[] = {
      {{"with grwindowvar;", "color=0000FF;", "marker=3;", "markedline=1;", "with grvar;"},
       true,
       0,
       RGBColor(255, 0, 0),
       3,
       true},
      {{"with grwindowvar;", "  MarkedLine = 0;", "marker=2;", "Color=FF0000;", "with grvar;"},
       true,
       0,
       RGBColor(0, 0, 255),
       2,
       false},  // other order, blanks and capitals
      {{"with grwindowvar;", "color=0000FF;", "width=3;", "with grvar;"}, false, 3, 0, 0, false},
      {{"with grwindowvar;", "color=0000FF;", "marker=x;", "with grvar;"}, false, -1, 0, 0, false},
      {{"with grwindowvar;", "color=0000FF;", "marker=3;"}, false, 3, 0, 0, false},  // cut off
  };
  for (const auto& C : Cases) {
    TCustomGraphVar V;
    TReadUtilRec R;
    const int32_t Code = ReadKeys(C.Lines, V, R);
    SCOPED_TRACE(C.Lines[2]);
    if (C.Read) {
      EXPECT_EQ(Code, Grvar);
      EXPECT_EQ(R.ErrorCode, 0);
      EXPECT_EQ(V.GetColor(), C.Color);
      EXPECT_EQ(V.GetMarker(), C.Marker);
      EXPECT_EQ(V.GetMarkedLine(), C.MarkedLine);
    } else {
      EXPECT_EQ(Code, 0);
      EXPECT_NE(R.ErrorFlag, 0);
      if (C.Error > 0) {
        EXPECT_EQ(R.ErrorCode, C.Error);
      } else {
        EXPECT_NE(R.ErrorCode, 0);
      }
    }
  }
  // Written, read back and written again: the same lines.
  TCustomGraphVar A;
  A.SetInfo(new TVariableInfo);
  A.SetColor(RGBColor(0, 128, 128));
  A.SetMarker(6);
  A.SetMarkedLine(true);
  auto Grvar6 = [](TVariableInfo*, TStrings& S, int32_t Indent) {
    S.push_back(std::string(static_cast<size_t>(Indent), ' ') + "with grvar;");
  };
  A.OnWriteData = Grvar6;
  TStrings First, Second;
  A.WriteToText(First, 6);
  TCustomGraphVar B;
  B.SetInfo(new TVariableInfo);
  B.OnWriteData = Grvar6;
  TReadUtilRec R;
  EXPECT_EQ(ReadKeys(First, B, R), Grvar);
  B.WriteToText(Second, 6);
  EXPECT_EQ(First, Second);
}

}  // namespace

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QSplitter>
#include <filesystem>
#include <fstream>

#include "graphs/plot/GraphRes.h"
#include "sim/variables/ui/VXListView.h"

namespace {

class VarGraphsWindow : public VarGraphs {
 protected:
  static void SetUpTestSuite() {
    VarGraphs::SetUpTestSuite();
    LoadGraphRes(std::filesystem::path(VX_SOURCE_ROOT) / "lang");
  }
};

// The list beside the plot widened to its names, as vxexport draws its
// picture: a narrow list cuts "X1.1"-like names (Qt puts "…" in), the
// fitted one shows each whole and leaves the plot the most of the window;
// a list already wider stays as it is.
TEST_F(VarGraphsWindow, TheListFitsItsNames) {
  TVXVarGraphs W;
  W.resize(800, 600);
  for (const char* Name : {"X1.1 - координата 1", "Фильтр.-X1.1 - координата 1", "omega"})
    W.AddArrays({0, 1}, {0, 1}, Name, 0, true, false, 0);
  W.show();
  QApplication::processEvents();
  W.SetListSize(60);
  QApplication::processEvents();
  EXPECT_FALSE(ScreenTexts::CutItems(W.ListView).empty());
  W.FitListToCaptions();
  QApplication::processEvents();
  for (const auto& [Text, Why] : ScreenTexts::CutItems(W.ListView))
    ADD_FAILURE() << Text.toStdString() << ": " << Why.toStdString();
  EXPECT_LE(W.GetListSize(0), 800 * 2 / 5);
  W.SetListSize(300);
  QApplication::processEvents();
  W.FitListToCaptions();
  EXPECT_EQ(W.GetListSize(0), 300);
}

// A caption longer than two fifths of the window (a steady parameter with
// its comment) goes on in a second line of its row rather than being cut;
// the list keeps its share of the window and the plot the rest. Widened,
// the window shows the caption on one line again.
TEST_F(VarGraphsWindow, ALongCaptionGoesOnInItsRowsNextLine) {
  TVXVarGraphs W;
  W.resize(560, 380);
  W.AddArrays({0, 1}, {0, 1}, "SteadyParam - Значение изменяемого идентификатора", 0, true, false,
              0);
  W.AddArrays({0, 1}, {1, 0}, "q - ", 0, true, false, 0);
  W.show();
  QApplication::processEvents();
  const auto Cut = ScreenTexts::CutItems(W.ListView);
  EXPECT_TRUE(Cut.empty()) << Cut.front().first.toStdString() << ": "
                           << Cut.front().second.toStdString();
  EXPECT_LE(W.GetListSize(0), 560 * 2 / 5);
  const int Line = W.ListView->fontMetrics().height();
  QTreeWidgetItem* Long = W.ListView->topLevelItem(0);
  EXPECT_GE(W.ListView->visualItemRect(Long).height(), 2 * Line);
  EXPECT_LT(W.ListView->visualItemRect(W.ListView->topLevelItem(1)).height(), 2 * Line);
  W.resize(1400, 380);
  W.SetListSize(600);
  QApplication::processEvents();
  EXPECT_LT(W.ListView->visualItemRect(Long).height(), 2 * Line);
  EXPECT_TRUE(ScreenTexts::CutItems(W.ListView).empty());
}

TEST_F(VarGraphsWindow, ListItemsAndPlacement) {
  TVXVarGraphs W;
  W.resize(600, 400);
  auto* A = W.AddArrays({0, 1}, {0, 1}, "a", 0, false, false, 0);
  auto* B = W.AddArrays({0, 1}, {1, 0}, "b", 0, false, false, 0);
  W.AddArrays({0, 1}, {1, 1}, "c", 0, false, false, 0);
  auto Captions = [&] {
    std::vector<std::string> C;
    for (int i = 0; i < W.ListView->topLevelItemCount(); ++i)
      C.push_back(W.ListView->topLevelItem(i)->text(0).toStdString());
    return C;
  };
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(TVXListView::VariableOf(W.ListView->topLevelItem(1)), B);
  // Visibility both ways: the variable sets the check mark, the check mark
  // the variable.
  B->SetVisible(false);
  EXPECT_EQ(W.ListItem(B)->checkState(0), Qt::Unchecked);
  W.ListItem(A)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(A->GetVisible());
  B->SetCaption("b2");
  EXPECT_EQ(W.ListItem(B)->text(0), "b2");
  // The selected item is found again after the list is rebuilt.
  W.ListItem(B)->setSelected(true);
  W.BeginUpdate();
  W.EndUpdate();
  ASSERT_EQ(W.ListView->selectedItems().size(), 1);
  EXPECT_EQ(W.ListView->selectedItems()[0]->text(0), "b2");
  delete B;
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "c"}));

  // Placement: 1..4 only; the size is the height for top and bottom, the
  // width for left and right.
  EXPECT_EQ(W.ListAlign, 3);
  W.SetListAlign(0);
  W.SetListAlign(5);
  EXPECT_EQ(W.ListAlign, 3);
  EXPECT_EQ(W.SplitterBasic->orientation(), Qt::Horizontal);
  EXPECT_EQ(W.SplitterBasic->indexOf(W.PanelList), 0);
  W.SetListAlign(2);
  EXPECT_EQ(W.SplitterBasic->orientation(), Qt::Vertical);
  EXPECT_EQ(W.SplitterBasic->indexOf(W.PanelList), 1);
  W.SetListSize(120);
  EXPECT_EQ(W.GetListSize(0), 120);
  EXPECT_EQ(W.PanelList->height(), 120);
  W.SetListAlign(4);
  W.SetListSize(90);
  EXPECT_EQ(W.GetListSize(0), W.PanelList->width());
  EXPECT_EQ(W.GetListSize(0), 90);
  // Widths: unselected and selected curves apart.
  A->SetSelected(true);
  W.SetGraphWidth(3);
  W.SetSelectedWidth(5);
  EXPECT_EQ(A->Curve->PenWidth, 5);
  EXPECT_EQ(W.GetVariable(1)->Curve->PenWidth, 3);
  W.Clear();
  EXPECT_EQ(W.ListView->topLevelItemCount(), 0);
}

TEST_F(VarGraphsWindow, RulerMarkersIntervalAndDoubleClick) {
  TVXVarGraphs W;
  W.PaintBox->resize(400, 300);  // plot from x 30 to 385
  W.PanelDrawResize();
  auto* V = W.AddArrays({0, 5, 10}, {0, 1, 0}, "v", 0, false, false, 0);
  W.XAxis.SetRange(false, 0, 10);
  W.PlaceRangeMarkers();
  // Off: the markers at the plot's margins.
  EXPECT_EQ(W.PLeftRange->x(), 27);
  EXPECT_EQ(W.PRightRange->x(), 378);
  EXPECT_EQ(W.StatusText(4).toStdString(), GraphResString(30010));
  W.SetShowInterval(true);
  W.SetIntervalLeft(2);
  W.SetIntervalRight(4);
  EXPECT_TRUE(V->UseInterval);
  EXPECT_EQ(V->IntervalMin, 2.0f);
  EXPECT_EQ(V->IntervalMax, 4.0f);
  W.PlaceRangeMarkers();
  int32_t P2, P4, PY;
  W.GraphToPixel(P2, PY, 2, 0);
  W.GraphToPixel(P4, PY, 4, 0);
  EXPECT_EQ(W.PLeftRange->x(), P2 - 3);
  EXPECT_EQ(W.PRightRange->x(), P4 - 7);
  EXPECT_EQ(W.StatusText(4).toStdString(), GraphResString(30009) + "=[2; 4]");
  // A bound outside the shown range hides its marker.
  W.SetIntervalRight(20);
  W.PlaceRangeMarkers();
  EXPECT_TRUE(W.PRightRange->isHidden());
  EXPECT_FALSE(W.PLeftRange->isHidden());
  W.SetIntervalRight(4);
  W.PlaceRangeMarkers();
  // Dragging the left marker right past the right one pushes it along.
  const int32_t Right0 = W.PRightRange->x();
  W.ILeftRangeMouseMove(7 + (Right0 - W.PLeftRange->x()) + 20);
  EXPECT_EQ(W.PRightRange->x(), W.PLeftRange->x() + W.PLeftRange->width());
  double X, Y;
  W.PixelToGraph(W.PLeftRange->x() + 3, 0, X, Y);
  EXPECT_FLOAT_EQ(W.IntervalLeft, static_cast<float>(X));
  W.PixelToGraph(W.PRightRange->x() + 7, 0, X, Y);
  EXPECT_FLOAT_EQ(W.IntervalRight, static_cast<float>(X));
  EXPECT_GT(W.IntervalRight, W.IntervalLeft);
  // Double clicks on the ruler: the interval, then the whole data range.
  W.SetIntervalLeft(2);
  W.SetIntervalRight(4);
  EXPECT_FALSE(W.RulerToggle);
  W.PanelRangesDblClick();
  EXPECT_EQ(W.XAxis.Min, 2);
  EXPECT_EQ(W.XAxis.Max, 4);
  EXPECT_TRUE(W.RulerToggle);
  W.PanelRangesDblClick();
  EXPECT_EQ(W.XAxis.Min, 0);
  EXPECT_EQ(W.XAxis.Max, 10);
  W.miShowIntervalClick();
  EXPECT_EQ(W.XAxis.Max, 4);
  EXPECT_EQ(W.UpdateCount, 0);
  // The ruler strip shows and hides with its menu item.
  W.miShowLiner->trigger();
  EXPECT_TRUE(W.miShowLiner->isChecked());
  EXPECT_FALSE(W.PanelRanges->isHidden());
  W.miShowLiner->trigger();
  EXPECT_FALSE(W.miShowLiner->isChecked());
  EXPECT_TRUE(W.PanelRanges->isHidden());
}

// Records the margins and widths the page is drawn with.
struct TPrintedWindow : TVXVarGraphs {
  int32_t Margins[4] = {};
  int32_t Width = 0, Height = 0, Pen = 0;
  void DrawContents(QPainter& C) override {
    Margins[0] = LeftMargin;
    Margins[1] = RightMargin;
    Margins[2] = TopMargin;
    Margins[3] = BottomMargin;
    Width = DrawnWidth;
    Height = DrawnHeight;
    Pen = Variables.empty() ? 0 : Variables[0]->Curve->PenWidth;
    TVXVarGraphs::DrawContents(C);
  }
};

TEST_F(VarGraphsWindow, PopupMenuAndPrinting) {
  TPrintedWindow W;
  W.PaintBox->resize(400, 300);
  W.PanelDrawResize();
  W.AddArrays({0, 1, 2}, {0, 1, 0}, "v", RGBColor(255, 0, 0), false, false, 0);
  W.PopupMenuPopup();
  EXPECT_FALSE(W.miShowInterval->isEnabled());
  EXPECT_FALSE(W.miLockPanelTools->isChecked());
  W.SetToolsPinned(true);
  W.SetShowInterval(true);
  W.PopupMenuPopup();
  EXPECT_TRUE(W.miShowInterval->isEnabled());
  EXPECT_TRUE(W.miLockPanelTools->isChecked());
  W.miLockPanelToolsClick();
  EXPECT_FALSE(W.ToolsPinned);
  // A right click that does not drag opens the menu; a zoom does not.
  W.MouseDown(Qt::RightButton, {}, 100, 100);
  W.MouseMove(Qt::RightButton, {}, 130, 100);
  W.MouseUp(Qt::RightButton, {}, 130, 100);
  EXPECT_FALSE(W.PopupMenu->isVisible());
  W.MouseDown(Qt::RightButton, {}, 100, 100);
  W.MouseUp(Qt::RightButton, {}, 100, 100);
  EXPECT_TRUE(W.PopupMenu->isVisible());
  W.PopupMenu->hide();

  // Printing into a PDF file: the print margins in pixels of the page,
  // three times the widths, everything back afterwards.
  const std::filesystem::path Pdf =
      std::filesystem::path(VX_BUILD_ROOT) / "tests" / "vargraphs_print.pdf";
  std::filesystem::remove(Pdf);
  ExecPrintDialog = [&](QPrinter& P) {
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(QString::fromStdString(Pdf.string()));
    return true;
  };
  W.miPrintGraphsClick();
  ExecPrintDialog = nullptr;
  ASSERT_TRUE(std::filesystem::exists(Pdf));
  EXPECT_GT(std::filesystem::file_size(Pdf), 500u);
  std::ifstream In(Pdf, std::ios::binary);
  std::string Head(4, ' ');
  In.read(Head.data(), 4);
  EXPECT_EQ(Head, "%PDF");
  // Landscape A4: 29.7 x 21 cm; margins 3 left, 1 right, 1 top, 2 bottom.
  ASSERT_GT(W.Width, W.Height);
  EXPECT_EQ(W.Margins[0], std::lround(W.Width * 3.0 / 29.7));
  EXPECT_EQ(W.Margins[1], std::lround(W.Width * 1.0 / 29.7));
  EXPECT_EQ(W.Margins[2], std::lround(W.Height * 1.0 / 21.0));
  EXPECT_EQ(W.Margins[3], std::lround(W.Height * 2.0 / 21.0));
  EXPECT_EQ(W.Pen, 3);
  EXPECT_EQ(W.LeftMargin, 30);
  EXPECT_EQ(W.TopMargin, 15);
  EXPECT_EQ(W.GraphWidth, 1);
  EXPECT_EQ(W.GetVariable(0)->Curve->PenWidth, 1);
  EXPECT_EQ(W.UpdateCount, 0);
  EXPECT_FALSE(W.SkipMouseMove);
}

}  // namespace

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <cstdlib>

#include "graphs/plot/ui/GraphParamForms.h"

namespace {

// The window of variables with its list and ruler, and the parameter
// dialog's pages, as pictures under build/screens.
TEST_F(VarGraphsWindow, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  const std::filesystem::path Dir =
      Env && *Env ? Env : std::filesystem::path(VX_BUILD_ROOT) / "screens";
  std::filesystem::create_directories(Dir);
  TVXVarGraphs W;
  W.resize(900, 520);
  TSingleArray T, A, B;
  for (int i = 0; i <= 200; ++i) {
    T.push_back(i * 0.01f);
    A.push_back(0.5f * std::cos(3.1f * T.back()));
    B.push_back(-1.55f * std::sin(3.1f * T.back()));
  }
  W.AddArrays(T, A, "phi - угол шарнира", RGBColor(255, 0, 0), false, false, 0);
  W.AddArrays(T, B, "omega - угловая скорость", 0, true, true, 4);
  W.SetTitle("pendulum");
  W.XAxisTitle = "t";
  W.show();
  W.miShowLinerClick();
  W.SetShowInterval(true);
  W.SetIntervalLeft(0.5f);
  W.SetIntervalRight(1.5f);
  QApplication::processEvents();
  W.FullView();
  W.SetListSize(220);
  QApplication::processEvents();
  W.PaintBox->repaint();
  const QImage Img = W.grab().toImage();
  SaveScreen(Img, "graph_window_vars.png", &W);
  // The list shows both curves beside the plot; the ruler's markers stand
  // at the interval's bounds.
  EXPECT_GT(W.PanelList->width(), 150);
  EXPECT_EQ(W.ListView->topLevelItemCount(), 2);
  EXPECT_FALSE(W.PLeftRange->isHidden());
  EXPECT_LT(W.PLeftRange->x(), W.PRightRange->x());
  TGeneralGrParamFrm F(&W);
  W.LoadParamsForm(F);
  F.show();
  const char* Pages[] = {"graph_params_window.png", "graph_params_axes.png",
                         "graph_params_design.png"};
  for (int p = 0; p < 3; ++p) {
    F.PageControl->setCurrentIndex(p);
    QApplication::processEvents();
    SaveScreen(F, Pages[p]);
  }
  // With the shipped language tables neither the window nor its dialog
  // shows an English caption: only the curves' names stay Latin.
  for (const QWidget* Shown : {static_cast<const QWidget*>(&W), static_cast<const QWidget*>(&F)}) {
    const auto English = CaptionLanguage::EnglishCaptions(Shown, {"pendulum", "phi", "omega"});
    EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
  }
}

}  // namespace
