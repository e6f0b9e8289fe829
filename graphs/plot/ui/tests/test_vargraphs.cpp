#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"

namespace {

QApplication& App() {
  static int Argc = 1;
  static char Name[] = "vargraph_tests";
  static char* Argv[] = {Name, nullptr};
  static QApplication A(Argc, Argv);
  return A;
}

class VarGraphs : public testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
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
  EXPECT_TRUE(GraphWindows().empty());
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
