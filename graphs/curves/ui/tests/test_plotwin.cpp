#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPrinter>
#include <QPushButton>
#include <QRect>
#include <QSplitter>
#include <QTreeWidgetItem>

#include "foundation/LangTable.h"
#include "graphs/curves/ui/CurvePar.h"
#include "graphs/curves/ui/PltPoint.h"
#include "graphs/curves/ui/tests/EditorTestUtil.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "sim/variables/CustomVariable.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

struct TTempDir {
  fs::path Dir;
  TTempDir() {
    Dir = fs::temp_directory_path() / ("vx_plotwin_" + std::to_string(::getpid()) + "_" +
                                       std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(Dir);
  }
  ~TTempDir() {
    std::error_code E;
    fs::remove_all(Dir, E);
  }
};

// A dialog hook that answers with a fixed file, or cancels (empty name).
void AnswerFileDialogs(const std::string& Name) {
  SetFileDialogHook([Name](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = Name;
    return !Name.empty();
  });
}

// The picture: a line drawn where the mapping puts it, its nodes as dots.
TEST_F(EditorTest, CurveDrawnAtTheMappedPixels) {
  AddCurve(*W, {{1, 1}, {9, 1}, {9, 6}});
  W->FormPaint();
  const QImage& I = W->Buffer;
  auto Dark = [&](int X, int Y) { return qGray(I.pixel(X, Y)) < 80; };
  for (int X = PX(2); X <= PX(8); X += 20) {
    EXPECT_TRUE(Dark(X, PY(1))) << X;
    EXPECT_FALSE(Dark(X, PY(1) - 4)) << X;
  }
  for (int Y = PY(5.5); Y <= PY(1.5); Y += 20) EXPECT_TRUE(Dark(PX(9), Y)) << Y;
  // A smooth node is a green dot.
  EXPECT_EQ(I.pixel(PX(1), PY(1)), qRgb(0, 128, 0));
}

// Double click next to an end of an open curve extends the curve there; far
// from every end the question 850 may start a new curve.
TEST_F(EditorTest, DoubleClickExtendsTheNearerEnd) {
  TContinuum* C = AddCurve(*W, {{2, 1}, {4, 1}, {6, 1}});
  DoubleClick(PX(7), PY(2));
  ASSERT_EQ(C->Count(), 4);
  EXPECT_DOUBLE_EQ(C->Last()->X(), 7);
  EXPECT_DOUBLE_EQ(C->Last()->Y(), 2);
  DoubleClick(PX(1), PY(2));
  ASSERT_EQ(C->Count(), 5);
  EXPECT_DOUBLE_EQ(C->First()->X(), 1);
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->X(), 2);  // the old first node keeps its place
  EXPECT_TRUE(Boxes().empty());
  // Far away: Yes starts a new curve, No attaches.
  QueueSilentAnswer(mrYes);
  DoubleClick(PX(9), PY(9));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(850)});
  ASSERT_EQ(W->Curves.Count(), 2);
  EXPECT_EQ(W->Curves.Continuum(1)->Count(), 1);
  DoubleClick(PX(9), PY(8.5));
  EXPECT_EQ(Boxes().size(), 0u) << "the end at (9, 9) is near";
  EXPECT_EQ(W->Curves.Continuum(1)->Count(), 2);
}

// Dragging the last node onto the first closes a curve of more than 3 nodes.
TEST_F(EditorTest, DragOfTheLastNodeOntoTheFirstCloses) {
  TContinuum* C = AddCurve(*W, {{1, 1}, {5, 1}, {5, 5}, {2, 4}});
  QueueSilentAnswer(mrYes);
  Drag(PX(2), PY(4), PX(1) + 3, PY(1) - 2);
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(739)});
  EXPECT_TRUE(C->Closed());
  // Three nodes: no question.
  TContinuum* D = AddCurve(*W, {{7, 7}, {9, 7}, {9, 9}});
  Drag(PX(9), PY(9), PX(7) + 1, PY(7));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(D->Closed());
}

// In function-only mode a node keeps its place between its neighbours in X.
TEST_F(EditorTest, FunctionOnlyRefusesADragPastANeighbour) {
  W->SetFunctionOnly(true);
  TContinuum* C = AddCurve(*W, {{1, 1}, {3, 1}, {5, 1}});
  Drag(PX(3), PY(1), PX(6), PY(2));
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->X(), 3);
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->Y(), 1);
  Drag(PX(3), PY(1), PX(4), PY(2));
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->X(), 4);
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->Y(), 2);
  Drag(PX(1), PY(1), PX(4.5), PY(1));  // the first node stays left of node 1
  EXPECT_DOUBLE_EQ(C->GetCurve(0)->X(), 1);
}

// The rubber band selects the segments with both ends inside; the selection
// box then drags them by the world difference of the mouse.
TEST_F(EditorTest, RubberBandSelectsAndTheBoxMovesTheSelection) {
  TContinuum* C = AddCurve(*W, {{1, 1}, {2, 2}, {3, 1}, {8, 1}});
  W->PaintBoxMouseDown(Qt::LeftButton, {}, PX(0.5), PY(0.25));
  W->PaintBoxMouseMove(Qt::LeftButton, {}, PX(3.5), PY(2.5));
  W->PaintBoxMouseUp(Qt::LeftButton, {}, PX(3.5), PY(2.5));
  EXPECT_TRUE(C->GetCurve(1)->Selected);
  EXPECT_TRUE(C->GetCurve(2)->Selected);
  EXPECT_FALSE(C->GetCurve(3)->Selected);
  W->FormPaint();
  ASSERT_TRUE(W->SelBoxShown);
  EXPECT_EQ(W->SelBox, QRect(QPoint(PX(1), PY(2)), QPoint(PX(3), PY(1))));
  W->PaintBoxMouseMove({}, {}, PX(2), PY(1.5));
  EXPECT_EQ(W->EditorMouseMode, 1);
  W->PaintBoxMouseDown(Qt::LeftButton, {}, PX(2), PY(1.5));
  EXPECT_EQ(W->EditorMouseMode, 2);
  W->PaintBoxMouseMove(Qt::LeftButton, {}, PX(3), PY(2.5));
  W->PaintBoxMouseUp(Qt::LeftButton, {}, PX(3), PY(2.5));
  EXPECT_EQ(W->EditorMouseMode, 1);
  const TPts Expected{{2, 2}, {3, 3}, {4, 2}, {8, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(C->GetCurve(k)->X(), Expected[k].first) << k;
    EXPECT_DOUBLE_EQ(C->GetCurve(k)->Y(), Expected[k].second) << k;
  }
  W->FormPaint();
  W->PaintBoxMouseMove({}, {}, PX(9), PY(9));
  EXPECT_EQ(W->EditorMouseMode, 0);
  W->SetEditorMouseMode(3);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Internal error: illegal mouse mode"});
  EXPECT_EQ(W->EditorMouseMode, 0);
}

TEST_F(EditorTest, DeletingAllSegmentsRemovesTheCurveAndRenumbers) {
  AddCurve(*W, {{1, 1}, {2, 1}});
  TContinuum* B = AddCurve(*W, {{1, 3}, {2, 3}, {3, 3}});
  AddCurve(*W, {{1, 5}, {2, 5}});
  ASSERT_EQ(W->ListView1->count(), 3);
  for (int k = 0; k < B->Count(); ++k) B->GetCurve(k)->Selected = true;
  QueueSilentAnswer(mrNo);
  W->btnDeleteClick();
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(740)});
  EXPECT_EQ(W->Curves.Count(), 3);
  QueueSilentAnswer(mrYes);
  W->btnDeleteClick();
  ASSERT_EQ(W->Curves.Count(), 2);
  EXPECT_EQ(W->Curves.IndexOf(B), -1);
  ASSERT_EQ(W->ListView1->count(), 2);
  EXPECT_EQ(W->ListView1->item(0)->text(), "Curve 1");
  EXPECT_EQ(W->ListView1->item(1)->text(), "Curve 2");
  EXPECT_DOUBLE_EQ(W->Curves.Continuum(1)->First()->Y(), 5);
  EXPECT_TRUE(W->Modified);
}

// Reversing keeps the kind of every segment; turning by 90 degrees maps
// (x, y) to (-y, x).
TEST_F(EditorTest, ReverseKeepsKindsAndTurnMapsTheNodes) {
  TContinuum* C = AddCurve(*W, {{0, 0}, {1, 0}});
  C->Add(new TCircle(2, 1));
  C->Add(new TSpline2(3, 0));
  C->Add(new TSpline2(4, 0.5));
  std::vector<const TCurveClass*> Kinds;
  TPts Pos;
  for (int k = 0; k < C->Count(); ++k) {
    Kinds.push_back(C->GetCurve(k)->Class());
    Pos.push_back({C->GetCurve(k)->X(), C->GetCurve(k)->Y()});
  }
  W->CurSegment = C->GetCurve(2);
  W->N6Click();
  const int N = C->Count();
  ASSERT_EQ(N, 5);
  for (int k = 0; k < N; ++k) {
    EXPECT_DOUBLE_EQ(C->GetCurve(k)->X(), Pos[N - 1 - k].first);
    if (k >= 1) {  // segment k was segment N - k
      EXPECT_EQ(C->GetCurve(k)->Class(), Kinds[N - k]) << k;
    }
  }
  W->CurSegment = C->GetCurve(1);
  W->N901Click();
  for (int k = 0; k < N; ++k) {
    EXPECT_DOUBLE_EQ(C->GetCurve(k)->X(), -Pos[N - 1 - k].second);
    EXPECT_DOUBLE_EQ(C->GetCurve(k)->Y(), Pos[N - 1 - k].first);
  }
}

TEST_F(EditorTest, CopyThenPasteGivesTheSameText) {
  TContinuum* C = AddCurve(*W, {{0, 0}, {4, 0}, {4, 3}}, &TSpline2::ClassRef);
  C->Add(new TSpline2(0, 0));
  C->SetClosed(true);
  C->SetParam(2.5);
  AddCurve(*W, {{5, 5}, {6, 7}, {7, 5}, {8, 6}});
  W->Curves.Continuum(1)->GetCurve(2)->SetSmooth(false);
  W->N8Click();
  W->PutToClipBoard();
  const std::string T1 = QApplication::clipboard()->text().toStdString();
  ASSERT_FALSE(T1.empty());
  W->Curves.Clear();
  W->btnInsertClick();
  ASSERT_EQ(W->Curves.Count(), 2);
  EXPECT_TRUE(W->Curves.Continuum(0)->Closed());
  W->N8Click();
  W->PutToClipBoard();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), T1);
  // A run of selected segments is copied alone.
  W->DeselectAll();
  W->Curves.Continuum(1)->GetCurve(2)->Selected = true;
  W->Curves.Continuum(1)->GetCurve(3)->Selected = true;
  W->PutToClipBoard();
  TContinuumList L;
  ASSERT_TRUE(L.LoadFromString(QApplication::clipboard()->text().toStdString()));
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.GetContinuum(0)->Count(), 3);
  EXPECT_DOUBLE_EQ(L.GetContinuum(0)->First()->X(), 6);
  // Text that is no curve: text 755 and the list as it was.
  const std::string Before = TextOf(W->Curves);
  QApplication::clipboard()->setText("this is { no curve");
  W->btnInsertClick();
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(755)});
  EXPECT_EQ(TextOf(W->Curves), Before);
}

TEST_F(EditorTest, ResetScaleFitsTheNodesWithMargins) {
  W->ResetScaleSpeedButtonClick();
  EXPECT_DOUBLE_EQ(W->XMin, -2);
  EXPECT_DOUBLE_EQ(W->YMax, 2);
  AddCurve(*W, {{1, 2}, {3, 6}});
  W->ResetScaleSpeedButtonClick();
  EXPECT_DOUBLE_EQ(W->XMin, 2 - 1.1);
  EXPECT_DOUBLE_EQ(W->XMax, 2 + 1.1);
  EXPECT_DOUBLE_EQ(W->YMin, 4 - 2.2);
  EXPECT_DOUBLE_EQ(W->YMax, 4 + 2.2);
  W->Curves.Clear();
  AddCurve(*W, {{1, 2}, {1, 2}});  // zero spans become 10
  W->ResetScaleSpeedButtonClick();
  EXPECT_DOUBLE_EQ(W->XMin, 6 - 5.5);
  EXPECT_DOUBLE_EQ(W->YMax, 7 + 5.5);
}

// A cancelled save writes nothing; a saved file opens in a new editor with
// the same text.
TEST_F(EditorTest, SaveCancelledAndSaveThenOpen) {
  TTempDir T;
  const fs::path F = T.Dir / "a.crv";
  AddCurve(*W, {{0, 0}, {1, 2}, {3, 1}}, &TSpline1::ClassRef);
  W->SetModified(true);
  AnswerFileDialogs("");
  EXPECT_FALSE(W->Save1Click(true));
  EXPECT_FALSE(fs::exists(F));
  EXPECT_TRUE(W->Modified);
  AnswerFileDialogs(F.string());
  EXPECT_TRUE(W->Save1Click(true));
  EXPECT_FALSE(W->Modified);
  const std::string Saved = ReadAll(F);
  EXPECT_EQ(Saved, TextOf(W->Curves));
  TPlotWindow V;
  V.setAttribute(Qt::WA_DeleteOnClose, false);
  V.Open1Click();
  ASSERT_EQ(V.Curves.Count(), 1);
  EXPECT_EQ(TextOf(V.Curves), Saved);
  EXPECT_FALSE(V.Modified);
  V.FormPaint();
  EXPECT_FALSE(V.Modified) << "a read curve is no change";
  // A file that is no curve: text 754 and an empty list.
  const fs::path Bad = T.Dir / "bad.crv";
  std::ofstream(Bad) << "0 0 L\nnot a node line\n";
  AnswerFileDialogs(Bad.string());
  V.Open1Click();
  const std::vector<std::string> B = Boxes();
  ASSERT_EQ(B.size(), 1u);
  EXPECT_EQ(B[0], FormatText(LoadString(754), {Bad.string(), "not a node line"}));
  EXPECT_EQ(V.Curves.Count(), 0);
}

TEST_F(EditorTest, CloseAsksAndCancelKeepsTheWindow) {
  AddCurve(*W, {{0, 0}, {1, 1}});
  W->SetModified(true);
  int Closed = 0;
  W->OnWindowClose = [&](TPlotWindow*) { ++Closed; };
  QueueSilentAnswer(mrCancel);
  EXPECT_FALSE(W->FormClose());
  EXPECT_EQ(Closed, 0);
  QueueSilentAnswer(mrNo);
  EXPECT_TRUE(W->FormClose());
  EXPECT_EQ(Closed, 1);
}

// Modal editing returns true exactly when the editor saved, also within the
// same second as the temporary file was written.
TEST_F(EditorTest, EditInWindowReturnsWhetherTheUserSaved) {
  InstallCurveEditor();
  TContinuum C;
  C.Add(new TLine(0, 0));
  C.Add(new TLine(1, 1));
  const auto Start = std::chrono::system_clock::now();
  const bool R = C.EditInWindow(
      {},
      [](QObject*, TPlotWindow* E) {
        QTimer::singleShot(0, E, [E] {
          E->Curves.Continuum(0)->GetCurve(1)->SetXY(5, 7);
          E->Curves.Continuum(0)->Add(new TLine(6, 8));
          E->SetModified(true);
          E->Save1Click(false);
          E->close();
        });
      },
      nullptr);
  EXPECT_LT(std::chrono::system_clock::now() - Start, std::chrono::seconds(1));
  EXPECT_TRUE(R);
  ASSERT_EQ(C.Count(), 3);
  EXPECT_DOUBLE_EQ(C.GetCurve(1)->X(), 5);
  EXPECT_DOUBLE_EQ(C.GetCurve(2)->Y(), 8);
  // Changed but not saved (the close question answered No).
  const std::string Before = TextOf(C);
  QueueSilentAnswer(mrNo);
  EXPECT_FALSE(C.EditInWindow([] { return new TPlotWindow; },
                              [](QObject*, TPlotWindow* E) {
                                QTimer::singleShot(0, E, [E] {
                                  E->Curves.Continuum(0)->GetCurve(0)->SetXY(-3, -3);
                                  E->SetModified(true);
                                  E->close();
                                });
                              },
                              nullptr));
  EXPECT_EQ(TextOf(C), Before);
  SetEditInWindowHook({});
  EXPECT_FALSE(C.EditInWindow({}, {}, nullptr));
}

// The natural cubic spline through (X[i], Y[i]) on equal steps, solved here
// from its moment equations: its slope at T.
double NaturalSplineSlope(const std::vector<double>& X, const std::vector<double>& Y, double T) {
  const size_t N = X.size() - 1;
  const double H = X[1] - X[0];
  std::vector<double> M(N + 1, 0.0), C(N + 1, 0.0), D(N + 1, 0.0);
  // M[i-1] + 4 M[i] + M[i+1] = 6 / H^2 (Y[i+1] - 2 Y[i] + Y[i-1]), M[0] = M[N] = 0.
  for (size_t i = 1; i < N; ++i) {
    const double R = 6 / (H * H) * (Y[i + 1] - 2 * Y[i] + Y[i - 1]);
    const double Den = 4 - (i > 1 ? C[i - 1] : 0);
    C[i] = 1 / Den;
    D[i] = (R - (i > 1 ? D[i - 1] : 0)) / Den;
  }
  for (size_t i = N - 1; i >= 1; --i) M[i] = D[i] - C[i] * M[i + 1];
  size_t i = std::min(N - 1, static_cast<size_t>((T - X[0]) / H));
  const double A = X[i], B = X[i + 1];
  return -M[i] * (B - T) * (B - T) / (2 * H) + M[i + 1] * (T - A) * (T - A) / (2 * H) +
         (Y[i + 1] - Y[i]) / H - (M[i + 1] - M[i]) * H / 6;
}

// The derivative graphs of a spline y(x) through points of y = x^3: 2001
// points of the slope (the natural spline solved here; 3x^2 within the
// spline's error) and of the spline's curvature.
TEST_F(EditorTest, DerivativeGraphsOfACubic) {
  TPts Pts;
  std::vector<double> XS, YS;
  for (int i = 0; i <= 10; ++i) {
    Pts.push_back({i / 10.0, std::pow(i / 10.0, 3)});
    XS.push_back(Pts.back().first);
    YS.push_back(Pts.back().second);
  }
  TContinuum* C = AddCurve(*W, Pts, &TSpline1::ClassRef);
  W->btnDeriv1Click(1);
  W->btnDeriv1Click(3);
  ASSERT_TRUE(W->DerivGraphs);
  ASSERT_EQ(W->DerivGraphs->VariableCount(), 2);
  TCustomGraphVar* D1 = W->DerivGraphs->GetVariable(0);
  TCustomGraphVar* K = W->DerivGraphs->GetVariable(1);
  ASSERT_EQ(D1->X.size(), 2001u);
  ASSERT_EQ(K->Y.size(), 2001u);
  EXPECT_EQ(D1->GetCaption(), LoadString(743));
  double MaxErr = 0, MaxInner = 0;
  for (size_t i = 0; i < 2001; ++i) {
    const double X = i / 2000.0;
    EXPECT_NEAR(D1->X[i], X, 1e-6);
    const double S1 = NaturalSplineSlope(XS, YS, X);
    EXPECT_NEAR(D1->Y[i], S1, 1e-5) << X;
    const double E = std::fabs(D1->Y[i] - 3 * X * X);
    MaxErr = std::max(MaxErr, E);
    if (X >= 0.3 && X <= 0.7) MaxInner = std::max(MaxInner, E);
    const double Y1 = C->FunctionValue(1, X), Y2 = C->FunctionValue(2, X);
    EXPECT_NEAR(K->Y[i], std::fabs(Y2) / std::pow(1 + Y1 * Y1, 1.5), 1e-4) << X;
  }
  // Free ends (y'' = 0 where x^3 has 6 at x = 1): the slope error is largest
  // at the end, of the order h |f''(1)| / 3.5, and decays inside.
  EXPECT_LT(MaxErr, 0.1 * 6 / 3.4);
  EXPECT_LT(MaxInner, 0.005);
}

TEST_F(EditorTest, KindBoxConvertsTheSelection) {
  TContinuum* C = AddCurve(*W, {{0, 0}, {1, 1}, {2, 0}});
  C->GetCurve(2)->Selected = true;
  W->btnCurveTypeClick(4);
  EXPECT_EQ(C->GetCurve(2)->Class(), &TSpline1::ClassRef);
  EXPECT_EQ(C->GetCurve(1)->Class(), &TLine::ClassRef);
  EXPECT_TRUE(C->GetCurve(2)->Selected);
  EXPECT_EQ(W->DefaultKind, 4);
}

// The list view: a cleared check box hides a curve from drawing and the
// mouse; a drop exchanges two curves; a click selects a whole curve.
TEST_F(EditorTest, ListViewShowsSelectsAndExchanges) {
  TContinuum* A = AddCurve(*W, {{1, 1}, {3, 1}});
  TContinuum* B = AddCurve(*W, {{1, 5}, {3, 5}});
  EXPECT_EQ(W->NodeAt(PX(1), PY(5)), B->First());
  W->ListView1->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(W->NodeAt(PX(1), PY(5)), nullptr);
  EXPECT_EQ(W->SegmentAt(PX(2), PY(5)), nullptr);
  W->ListView1->item(1)->setCheckState(Qt::Checked);
  W->ListView1SelectItem(W->ListView1->item(1), true);
  EXPECT_TRUE(B->GetCurve(1)->Selected);
  EXPECT_FALSE(A->GetCurve(1)->Selected);
  EXPECT_EQ(W->Inspector->Continuum(), B);
  W->ListView1DragDrop(W->ListView1->item(0), W->ListView1->item(1));
  EXPECT_EQ(W->Curves.Continuum(0), B);
  EXPECT_EQ(W->Curves.Continuum(1), A);
  EXPECT_EQ(W->ListView1->item(0)->text(), "Curve 2");
  EXPECT_TRUE(W->Modified);
}

// Keys, popups and the dialogs of a node and of a curve.
TEST_F(EditorTest, KeysPopupsAndDialogs) {
  TContinuum* C = AddCurve(*W, {{1, 1}, {3, 1}, {5, 3}});
  C->GetCurve(2)->Selected = true;
  W->FormKeyDown(Qt::Key_C, Qt::ControlModifier);
  W->FormKeyDown(Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_EQ(W->Curves.Count(), 2);
  EXPECT_EQ(W->Curves.Continuum(1)->Count(), 2);
  QueueSilentAnswer(mrYes);
  W->FormKeyDown(Qt::Key_Delete, {});
  EXPECT_EQ(W->Curves.Count(), 1) << "the pasted copy was selected and goes";
  // Right button: over a node the point menu, over a segment the curve menu.
  W->PaintBoxMouseMove({}, {}, PX(3), PY(1));
  W->PaintBoxMouseDown(Qt::RightButton, {}, PX(3), PY(1));
  W->PaintBoxMouseUp(Qt::RightButton, {}, PX(3), PY(1));
  EXPECT_EQ(W->LastPopup, W->puPoint);
  W->puPoint->hide();
  Click(PX(2), PY(1), Qt::RightButton);
  EXPECT_EQ(W->LastPopup, W->puCurve);
  EXPECT_EQ(W->Convertinto1->title().toStdString(), FormatText(LoadString(757), {LoadString(529)}));
  W->puCurve->hide();
  Click(PX(8), PY(8), Qt::RightButton);
  EXPECT_EQ(W->LastPopup, W->puBackground);
  W->puBackground->hide();
  // The point dialog moves the hot node and sets its smoothness.
  W->PaintBoxMouseMove({}, {}, PX(5), PY(3));
  ASSERT_EQ(W->HotNode, C->GetCurve(2));
  WhenModal<QDialog>([](QDialog* D) {
    auto* F = static_cast<TPointProp*>(D);
    F->seCoordX->setValue(6.25);
    F->cbSmooth->setChecked(false);
    F->accept();
  });
  W->PointPropertiesClick();
  EXPECT_DOUBLE_EQ(C->GetCurve(2)->X(), 6.25);
  EXPECT_FALSE(C->GetCurve(2)->Smooth());
  W->CurSegment = C->GetCurve(1);
  WhenModal<QDialog>([](QDialog* D) {
    static_cast<TCurveProperties*>(D)->ParamSpinEdit->setValue(1.5);
    D->accept();
  });
  W->Properties1Click();
  EXPECT_DOUBLE_EQ(C->Param(), 1.5);
}

}  // namespace
