// The trajectory window on the pendulum whose library vxinput derives and
// g++ builds: the bob's velocity arrow against the closed form l q' along
// the tangent, drawn where the hand projection puts it; the trajectory of
// the bob's point against a recording VxSimul made; the force set of the
// bob; drops, the vector block of a run configuration, hovering and the
// menu of a picked body.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphics3d/animation/ui/UserAnimationWindow.h"
#include "graphics3d/animation/ui/VectorForms.h"
#include "graphics3d/animation/ui/tests/PendulumWindowFixture.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/RunState.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

// The bob's mass and the gravity of the example pendulum.
constexpr double Mass = 2, G = 9.81;

// The pixels of a strong red (the vectors' colour here).
std::vector<QPoint> RedPixels(const QImage& I) {
  std::vector<QPoint> R;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) {
      const QRgb c = I.pixel(x, y);
      if (qRed(c) > 120 && qGreen(c) < 60 && qBlue(c) < 60) R.push_back(QPoint(x, y));
    }
  return R;
}

constexpr TColor Red = RGBColor(255, 0, 0);

class TrajectoryWindowTest : public TPendulumWindowTest<TIntTrajectoryWindow> {
 protected:
  void SetUp() override {
    TPendulumWindowTest::SetUp();
    if (!VectorArrowObject) MakeArrowObjects();
    InstallVariableServices();
  }
  TIntTrajectoryWindow* NewWindow(int Width = 400, int Height = 400) {
    TIntTrajectoryWindow* W = TPendulumWindowTest::NewWindow(Width, Height);
    W->ShowPopupOnRightClick = false;
    return W;
  }
  static TBody* Bob() {
    return static_cast<TBody*>(static_cast<TBasicElement*>(MainObject.Model()->AllBodies.Get(0)));
  }
  // Picks the bob with a right click on its centre.
  static void PickBob(TIntTrajectoryWindow* W, double q) {
    const QPointF c = Hand(q);
    W->PaintBoxMouseDown(Qt::RightButton, Qt::NoModifier, int(c.x()), int(c.y()));
    ASSERT_EQ(W->PickedElement, Bob());
  }
};

// The bob's velocity arrow: Direction = l q' along the tangent from the
// bob's centre, |v| / scale scene units long, the head's tip ring at that
// length, drawn where the hand projection puts it, gone after the run.
TEST_F(TrajectoryWindowTest, VelocityArrowAgainstTheClosedForm) {
  TIntTrajectoryWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  W->AutoForceScale();
  EXPECT_DOUBLE_EQ(W->VectorScales[5], 10 * Mass / 1);
  EXPECT_DOUBLE_EQ(W->VectorScales[6], 10 * Mass / 1 / 4);
  const double q = 0.4, qd = 1.5;
  SetState(q, 0);
  PickBob(W, q);
  // The picked point lies on the sphere, 0.1 from the bob's origin.
  EXPECT_NEAR(VecLength(W->PickedPoint), 0.1, 0.01);
  W->PickedPoint = TVector3{};
  W->miAddClick(2);
  ASSERT_EQ(W->Vectors.size(), 1u);
  TAnimationVector* V = W->Vectors[0].get();
  ASSERT_NE(V->Info(), nullptr);
  EXPECT_EQ(V->Info()->Kind, 11);
  EXPECT_EQ(V->Info()->LocType, 1);
  EXPECT_EQ(V->Info()->Component, 4);
  EXPECT_EQ(V->Info()->IElem, 1);
  EXPECT_EQ(V->DisplayKind, 0);
  EXPECT_DOUBLE_EQ(V->Arrow->Scale, W->VectorScales[0]);
  V->SetColor(Red);
  SetState(q, qd);
  RunState.Running = true;
  RunState.t = 0.5;
  for (double Scale : {1.0, 2.0}) {
    SCOPED_TRACE(Scale);
    W->VectorScales[0] = Scale;
    W->ApplyVectorScales();
    const QImage I = W->Grab();
    const TVector3 v = V->Arrow->Vector;
    EXPECT_NEAR(v.x, -L * qd * std::cos(q), 1e-9);
    EXPECT_NEAR(v.y, 0, 1e-9);
    EXPECT_NEAR(v.z, L * qd * std::sin(q), 1e-9);
    EXPECT_NEAR(V->Arrow->Origin.x, -L * std::sin(q), 1e-9);
    EXPECT_NEAR(V->Arrow->Origin.z, -L * std::cos(q), 1e-9);
    // The head's tip ring at the arrow's length.
    const double Len = L * qd / Scale;
    EXPECT_NEAR(VectorArrowObject->Elements[0]->Mesh->Vertices.back().z, Len, 1e-12);
    // On the screen: red pixels from the bob's centre to Len * 100 pixels
    // along (-cos q, -sin q) (x to the right, z up).
    const std::vector<QPoint> R = RedPixels(I);
    ASSERT_FALSE(R.empty());
    const QPointF c = Hand(q);
    double Far = 0;
    QPointF Tip;
    for (const QPoint& p : R) {
      const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
      if (d > Far) Far = d, Tip = p;
    }
    EXPECT_NEAR(Far, 100 * Len, 3);
    EXPECT_NEAR(Tip.x(), c.x() - 100 * Len * std::cos(q), 3);
    EXPECT_NEAR(Tip.y(), c.y() - 100 * Len * std::sin(q), 3);
  }
  // Hovering over the arrow while paused: the vector's caption and its
  // components; a double click (with a pick handler) opens its dialog.
  RunState.Pause = true;
  {
    const double Len = L * qd / 2;
    const QPointF c = Hand(q);
    const QPoint Mid(int(c.x() - 60 * Len * std::cos(q)), int(c.y() - 60 * Len * std::sin(q)));
    W->HoverAt(Qt::NoButton, Qt::NoModifier, Mid.x(), Mid.y());
    EXPECT_EQ(W->PaintBoxCursor, 1001);
    EXPECT_EQ(W->StatusPanels[1]->FullText().toStdString(),
              LoadString(144) + ": " + V->GetCaption());
    const std::string T = W->StatusPanels[0]->FullText().toStdString();
    double x = 0, y = 0, z = 0, m = 0;
    ASSERT_EQ(std::sscanf(T.c_str(), "(%lf : %lf : %lf); m=%lf", &x, &y, &z, &m), 4) << T;
    EXPECT_NEAR(x, -L * qd * std::cos(q), 0.01);
    EXPECT_NEAR(z, L * qd * std::sin(q), 0.01);
    EXPECT_NEAR(m, L * qd, 0.01);
    TBasicElement* Handled = nullptr;
    W->SetOnElementPick([&](TBasicElement* E) { Handled = E; });
    bool Opened = false;
    QTimer::singleShot(0, [&] {
      auto* D = dynamic_cast<TVectorParamForm*>(QApplication::activeModalWidget());
      Opened = D != nullptr;
      if (D) D->btnCancel->click();
    });
    W->PaintBoxDblClick(Mid.x(), Mid.y());
    EXPECT_TRUE(Opened);
    EXPECT_EQ(Handled, nullptr);
    // On the bob: the pick handler hears of it.
    W->PaintBoxDblClick(int(c.x()), int(c.y()));
    EXPECT_EQ(Handled, Bob());
    EXPECT_EQ(W->PickedElement, Bob());
    W->SetOnElementPick(nullptr);
  }
  RunState.Pause = false;
  // Hidden through its check box: not drawn.
  W->lvVectors->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(V->Visible);
  EXPECT_TRUE(RedPixels(W->Grab()).empty());
  W->lvVectors->item(0)->setCheckState(Qt::Checked);
  EXPECT_FALSE(RedPixels(W->Grab()).empty());
  // The run has ended: no vectors.
  RunState.Running = false;
  EXPECT_TRUE(RedPixels(W->Grab()).empty());

  if (std::getenv("VX_SCREENS_DIR")) {
    // Mid-swing: the bob's trajectory of the last half swing in blue and
    // its velocity in red, the list beside the scene.
    W->PickedElement = Bob();
    W->miAddClick(1);
    W->Vectors[1]->SetColor(RGBColor(0, 0, 255));
    W->VectorScales[0] = 1;
    W->ApplyVectorScales();
    W->SetVectorListVisible(true);
    W->ShowAxes = true;
    W->GridPlane = 3;
    RunState.Running = true;
    const double w = std::sqrt(G / L);
    for (int k = 0; k <= 20; ++k) {
      const double t = 0.04 * k;
      SetState(0.5 * std::cos(w * t), -0.5 * w * std::sin(w * t));
      W->Grab();
    }
    RunState.Pause = true;
    W->HoverAt(Qt::NoButton, Qt::NoModifier, 238, 291);
    SaveScreen(W->Grab(), "anim_trajectory.png");
    W->PaintBox->setMinimumSize(0, 0);
    W->PaintBox->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    W->resize(640, 480);
    W->SetVectorListSize(200);
    QApplication::processEvents();
    W->FormResize();
    W->Grab();
    SaveScreen(*W, "anim_trajectory_window.png");
    RunState.Pause = RunState.Running = false;
  }
}

// VxSimul records 1 s at output step 0.05; replayed, the trajectory of the
// bob's centre holds the recorded positions (scene units), oldest first;
// with a limit of 5 points the newest 5. One point draws nothing, and after
// the replay nothing is drawn.
TEST_F(TrajectoryWindowTest, TrajectoryFollowsTheRecording) {
  const std::string Xva =
      RunBatchRecording(Folder, "tout = 1; step = 0.05; error = 1e-9; method = bdf;\n");
  const std::vector<std::vector<float>> Frames = RecordingFrames(Xva, 21);
  ASSERT_EQ(Frames.size(), 21u);
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  TIntTrajectoryWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  InstallAnimationObserver();
  SetState(0.5, 0);
  PickBob(W, 0.5);
  W->PickedPoint = TVector3{};
  W->miAddClick(1);
  ASSERT_EQ(W->Vectors.size(), 1u);
  TAnimationVector* T = W->Vectors[0].get();
  ASSERT_EQ(T->DisplayKind, 1);
  ASSERT_NE(T->TrajectoryPoints(), nullptr);
  T->SetColor(Red);
  // One point: nothing drawn.
  RunState.Running = true;
  W->Grab();
  EXPECT_EQ(T->TrajectoryPoints()->size(), 1u);
  EXPECT_TRUE(RedPixels(W->Grab()).empty());
  RunState.Running = false;

  auto Expect = [&](size_t FirstFrame) {
    const std::vector<TVector3>& P = *T->TrajectoryPoints();
    ASSERT_EQ(P.size(), Frames.size() - FirstFrame);
    for (size_t k = 0; k < P.size(); ++k) {
      const double q = Frames[FirstFrame + k][1];
      EXPECT_NEAR(P[k].x, -L * std::sin(q), 1e-5) << k;
      EXPECT_NEAR(P[k].y, 0, 1e-9) << k;
      EXPECT_NEAR(P[k].z, -L * std::cos(q), 1e-5) << k;
    }
  };
  // The replay starts the curve again.
  ASSERT_EQ(PlayXvaFile((Folder / "run.xva").string(), true), 0);
  Expect(0);
  EXPECT_TRUE(RedPixels(W->Grab()).empty());

  // Hovering over the curve while paused names the trajectory.
  RunState.Running = RunState.Pause = true;
  W->Grab();
  const TVector3 Mid = (*T->TrajectoryPoints())[10];
  W->HoverAt(Qt::NoButton, Qt::NoModifier, int(std::lround(200 + 100 * Mid.x)),
             int(std::lround(200 - 100 * Mid.z)));
  EXPECT_EQ(W->PaintBoxCursor, 1002);
  EXPECT_EQ(W->StatusPanels[1]->FullText().toStdString(), LoadString(113) + ": " + T->GetCaption());
  RunState.Running = RunState.Pause = false;

  // As text: the head, then x y z of each point as 4-byte floats.
  EXPECT_FALSE(W->TrajectoryText().has_value());
  W->lvVectors->item(0)->setSelected(true);
  const std::optional<TStrings> Text = W->TrajectoryText();
  ASSERT_TRUE(Text.has_value());
  ASSERT_EQ(Text->size(), 6u + 21u + 1u);
  EXPECT_EQ((*Text)[0], LoadString(862));
  EXPECT_EQ((*Text)[2], LoadString(863) + " 1 - " + LoadString(864) + LoadString(865));
  for (size_t k = 0; k < 21; ++k) {
    std::istringstream In((*Text)[6 + k]);
    double x = 0, y = 0, z = 0;
    In >> x >> y >> z;
    EXPECT_NEAR(x, float((*T->TrajectoryPoints())[k].x), 1e-6) << k;
    EXPECT_NEAR(z, float((*T->TrajectoryPoints())[k].z), 1e-6) << k;
  }
  const fs::path File = Temp.Path / "trajectory.txt";
  W->miSaveToTextFileClick(QString::fromStdString(File.string()));
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(File)),
                       std::istreambuf_iterator<char>(), '\n'),
            28);

  // A limit of 5 keeps the newest 5.
  T->MaxPoints = 5;
  ASSERT_EQ(PlayXvaFile((Folder / "run.xva").string(), true), 0);
  Expect(16);
  W->ClearTrajectories();
  EXPECT_TRUE(T->TrajectoryPoints()->empty());
}

// All forces on the bob during a replay of VxSimul's recording: its weight
// m g straight down at its centre and its inertia force -m a, with a the
// closed-form acceleration of the bob, l q'' along the tangent and l q'^2
// towards the hinge, q'' = -m g l sin q / (m l^2 + Iyy).
TEST_F(TrajectoryWindowTest, BodyForceSetOfTheBob) {
  const std::string Xva =
      RunBatchRecording(Folder, "tout = 0.5; step = 0.05; error = 1e-9; method = bdf;\n");
  const std::vector<std::vector<float>> Frames = RecordingFrames(Xva, 11);
  ASSERT_EQ(Frames.size(), 11u);
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  TIntTrajectoryWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  InstallAnimationObserver();
  const double q0 = Frames[0][1];
  SetState(q0, 0);
  PickBob(W, q0);
  W->miAllFrcForBodyClick();
  ASSERT_EQ(W->Vectors.size(), 1u);
  TAnimationVector* V = W->Vectors[0].get();
  EXPECT_EQ(V->DisplayKind, 2);
  EXPECT_EQ(V->Info()->Kind, 19);
  EXPECT_EQ(V->Info()->BodySet, std::vector<int32_t>{1});
  EXPECT_EQ(V->Info()->Conditions, (std::vector<int32_t>{1, 1, 1}));
  W->AutoForceScale();
  const std::string WeightName = FormatText(LoadString(133), {""});
  const std::string InertiaName = FormatText(LoadString(134), {""});
  size_t Frame = 0;
  W->OnAfterDraw = [&](TIntAnimationWindow*) {
    SCOPED_TRACE(Frame);
    const double q = Frames[Frame][1], qd = Frames[Frame][2];
    const double qdd = -Mass * G * L * std::sin(q) / (Mass * L * L + 0.008);
    // Tangent (-cos q, 0, sin q), towards the hinge (sin q, 0, cos q).
    const TVector3 a{-L * qdd * std::cos(q) + L * qd * qd * std::sin(q), 0,
                     L * qdd * std::sin(q) + L * qd * qd * std::cos(q)};
    bool Weight = false, Inertia = false;
    for (const TFixedVector& F : V->VectorSet) {
      const TVector3 v{F.Vector[0], F.Vector[1], F.Vector[2]};
      if (F.Name.rfind(WeightName, 0) == 0) {
        Weight = true;
        EXPECT_NEAR(v.z, -Mass * G, 1e-6);
        EXPECT_NEAR(F.Point[0], -L * std::sin(q), 1e-5);
        EXPECT_EQ(F.Kind, 7);
      }
      if (F.Name.rfind(InertiaName, 0) == 0) {
        Inertia = true;
        EXPECT_NEAR(v.x, -Mass * a.x, 1e-3);
        EXPECT_NEAR(v.z, -Mass * a.z, 1e-3);
      }
    }
    EXPECT_TRUE(Weight);
    EXPECT_TRUE(Inertia);
    EXPECT_EQ(V->MemberNames.size(), V->VectorSet.size());
    ++Frame;
  };
  ASSERT_EQ(PlayXvaFile((Folder / "run.xva").string(), true), 0);
  EXPECT_EQ(Frame, Frames.size());
}

// Dropped variables: only those that can be drawn as vectors, never from
// the receiving control; the vector block of a run configuration written
// and read back with its colour, hidden state and point count.
TEST_F(TrajectoryWindowTest, DropsAndTheVectorBlock) {
  TIntTrajectoryWindow W;
  auto MakeVar = [](int32_t Component) {
    auto V = std::make_unique<TCustomVariable>();
    auto* I = new TVariableInfo;
    I->Kind = 11;
    I->LocType = 1;
    I->Component = Component;
    I->Name = "v";
    I->Comment = "velocity";
    V->SetInfo(I);
    AttachVariableHandlers(*V);
    return V;
  };
  auto Vec = MakeVar(4), Scalar = MakeVar(0);
  TVXCustomDragObject D;
  D.Sender = &W;  // another window
  D.Items = {Scalar.get()};
  EXPECT_FALSE(W.DragOver(W.PaintBox, &D));
  D.Items = {Scalar.get(), Vec.get()};
  EXPECT_TRUE(W.DragOver(W.PaintBox, &D));
  EXPECT_FALSE(W.DragOver(&W, &D));  // from the receiving control itself
  EXPECT_FALSE(W.DragOver(W.PaintBox, nullptr));
  W.DragDrop(W.lvVectors, &D);
  ASSERT_EQ(W.Vectors.size(), 1u);
  TAnimationVector* A = W.Vectors[0].get();
  EXPECT_EQ(A->GetCaption(), "v - velocity");
  EXPECT_EQ(W.lvVectors->item(0)->text(), "v - velocity");
  // A copy of the descriptor.
  ASSERT_NE(A->Info(), nullptr);
  EXPECT_NE(A->Info(), Vec->Info());
  EXPECT_TRUE(SameVariable(*A->Info(), *Vec->Info()));

  // Colours outside the 16 standard ones are refused.
  A->SetColor(RGBColor(1, 2, 3));
  EXPECT_EQ(A->Color, RGBColor(0xC0, 0xC0, 0xC0));
  A->SetColor(RGBColor(0, 0, 255));
  A->SetVisible(false);
  A->MaxPoints = 250;
  TStrings Lines;
  A->WriteToText(Lines, 2);
  ASSERT_GE(Lines.size(), 5u);
  EXPECT_EQ(Lines[0], "  with grwindowvar;");
  EXPECT_EQ(Lines[1], "  color=FF0000;");
  EXPECT_EQ(Lines[2], "  visible=false;");
  EXPECT_EQ(Lines[3], "  maxtrgpointcount=250;");
  // Read back as the run configuration reads it.
  Lines.push_back("end;");
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  ASSERT_EQ(ReadBlockKeyword(R, S), BlockKeywordCode("grwindowvar"));
  auto B = std::make_unique<TAnimationVector>();
  ASSERT_EQ(ReadAnimationVectorKeys(R, *B), BlockKeywordCode("grvar"));
  auto* I = new TVariableInfo;
  I->ReadFromText(S, R);
  B->SetInfo(I);
  AttachVariableHandlers(*B);
  EXPECT_EQ(B->Color, RGBColor(0, 0, 255));
  EXPECT_FALSE(B->Visible);
  EXPECT_EQ(B->MaxPoints, 250);
  // The descriptor's own text follows (its reading binds it to the model).
  EXPECT_EQ(B->Info()->Kind, 11);
  EXPECT_EQ(B->Info()->LocType, 1);
  EXPECT_EQ(B->Info()->Component, 4);
  EXPECT_EQ(B->GetCaption(), "v - velocity");
  TAnimationVector* Back = W.AddAnimationVector(std::move(B));
  // The list keeps it hidden and shows its swatch.
  EXPECT_EQ(W.lvVectors->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(W.lvVectors->item(1)->data(Qt::UserRole).toInt(), ColorToImageIndex(Back->Color));
  // A point count below 1 in a file is taken as 1.
  TStrings Bad = {"with grwindowvar;", "maxtrgpointcount=0;", "with grvar;"};
  LoadReadUtilRec(R, Bad);
  ASSERT_EQ(ReadBlockKeyword(R, S), BlockKeywordCode("grwindowvar"));
  TAnimationVector C;
  ASSERT_EQ(ReadAnimationVectorKeys(R, C), BlockKeywordCode("grvar"));
  EXPECT_EQ(C.MaxPoints, 1);

  // Del on the list deletes the selected items with their vectors.
  W.lvVectors->item(0)->setSelected(true);
  W.DeleteSelectedVectors();
  ASSERT_EQ(W.Vectors.size(), 1u);
  EXPECT_EQ(W.Vectors[0].get(), Back);
  EXPECT_EQ(W.lvVectors->count(), 1);
  // Nothing to copy: told so, nothing changes.
  W.miCopyToClipboardClick();
  EXPECT_EQ(LogLines(LoadString(544)), 1);
  W.miClearClick();
  EXPECT_TRUE(W.Vectors.empty());
  EXPECT_EQ(W.lvVectors->count(), 0);
}

// Hovering at model time 0 names the body and gives the point under the
// mouse; while the window follows the bob the point is still the global
// one. During a running run nothing is picked.
TEST_F(TrajectoryWindowTest, HoverTellsThePointUnderTheMouse) {
  TIntTrajectoryWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  const double q = 0.5;
  SetState(q, 0);
  auto Parse = [](const QString& T, TVector3& r, double& m) {
    const std::string S = T.toStdString();
    const size_t a = S.find("r=(");
    if (a == std::string::npos) return false;
    return std::sscanf(S.c_str() + a, "r=(%lf : %lf : %lf); m=%lf", &r.x, &r.y, &r.z, &m) == 4;
  };
  for (bool Follow : {false, true}) {
    SCOPED_TRACE(Follow);
    W->ObservedBody = Follow ? 1 : 0;
    W->ObservedSubsystem = 1;
    W->Grab();
    const QPointF c = Follow ? QPointF(200, 200) : Hand(q);
    W->HoverAt(Qt::NoButton, Qt::NoModifier, int(c.x()), int(c.y()));
    const QString T = W->StatusPanels[0]->FullText();
    EXPECT_TRUE(T.startsWith(QString::fromStdString(LoadString(203)))) << T.toStdString();
    TVector3 r;
    double m = 0;
    ASSERT_TRUE(Parse(T, r, m)) << T.toStdString();
    // The point on the sphere facing the camera, 3 significant digits.
    EXPECT_NEAR(r.x, -L * std::sin(q), 0.01);
    EXPECT_NEAR(std::fabs(r.y), 0.1, 0.01);
    EXPECT_NEAR(r.z, -L * std::cos(q), 0.01);
    EXPECT_NEAR(m, VecLength(r), 0.01);
    EXPECT_EQ(W->PaintBoxCursor, 1000);
  }
  EXPECT_EQ(W->StatusPanels[1]->FullText().toStdString(),
            MainObject.Model()->FullName(Bob(), true));
  // Off the bob: the mode cursor of the modifiers.
  W->ObservedBody = 0;
  W->Grab();
  W->HoverAt(Qt::NoButton, Qt::ControlModifier, 10, 10);
  EXPECT_EQ(W->PaintBoxCursor, 1009);
  // A running run: nothing picked, the texts stay.
  const QString Before = W->StatusPanels[0]->FullText();
  RunState.t = 0.3;
  W->HoverAt(Qt::NoButton, Qt::NoModifier, int(Hand(q).x()), int(Hand(q).y()));
  EXPECT_EQ(W->PaintBoxCursor, 1010);
  EXPECT_EQ(W->StatusPanels[0]->FullText(), Before);
}

// The menu of a picked body: all linear quantities in the order trajectory,
// velocity, acceleration; hiding the body in this window, following it.
TEST_F(TrajectoryWindowTest, MenuOfAPickedBody) {
  TIntTrajectoryWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  const double q = 0.3;
  SetState(q, 0);
  // A click beside the bob picks nothing.
  W->PaintBoxMouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
  EXPECT_EQ(W->PickedElement, nullptr);
  EXPECT_FALSE(W->miAdd->menuAction()->isVisible());
  PickBob(W, q);
  EXPECT_TRUE(W->miAdd->menuAction()->isVisible());
  EXPECT_TRUE(W->itMakeUnvisible->isVisible());
  EXPECT_FALSE(W->miInfo->isVisible());  // no pick handler
  W->miAddClick(6);
  ASSERT_EQ(W->Vectors.size(), 3u);
  const int32_t Kinds[] = {1, 2, 3};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(VariableVectorKind(*W->Vectors[i]->Info()), Kinds[i]) << i;
  EXPECT_EQ(W->Vectors[0]->DisplayKind, 1);
  EXPECT_DOUBLE_EQ(W->Vectors[2]->Arrow->Scale, W->VectorScales[1]);
  W->itMakeUnvisibleClick();
  EXPECT_EQ(W->BodyVisible, std::vector<int32_t>{0});
  // Hidden, it can no longer be picked in this window.
  W->PaintBoxMouseDown(Qt::RightButton, Qt::NoModifier, int(Hand(q).x()), int(Hand(q).y()));
  EXPECT_EQ(W->PickedElement, nullptr);
  W->BodyVisible[0] = 1;
  PickBob(W, q);
  W->miCKClick(1);
  EXPECT_EQ(W->ObservedBody, 1);
  EXPECT_EQ(W->ObservedSubsystem, 1);
  // Without a picked body the item stops the following.
  W->PaintBoxMouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
  W->TrajectoryMenuPopup();
  EXPECT_TRUE(W->miCK->isVisible());
  EXPECT_EQ(W->miCK->data().toInt(), 0);
  W->miCKClick(0);
  EXPECT_EQ(W->ObservedBody, 0);
  // The graphic-object submenu: one item per object of the body's model,
  // made once.
  PickBob(W, q);
  W->TrajectoryMenuPopup();
  ASSERT_EQ(W->GraphicObjectItems.size(), 1u);
  EXPECT_EQ(W->GraphicObjectItems[0]->text().toStdString(),
            MainObject.Model()->GraphicObjects.Object(0)->Name);
  W->TrajectoryMenuPopup();
  EXPECT_EQ(W->GraphicObjectItems.size(), 1u);
  // Wire toggles on the body itself.
  PickBob(W, q);
  W->itMakeWireClick();
  EXPECT_TRUE(Bob()->Wire);
  Bob()->Wire = false;
}

// A body of an included sub-model belongs to its host's subsystem and is
// numbered among the host's bodies: the window's trajectory of the sub-model's
// tip, and the following of it, take that body, not the host body that bears
// the tip's number within the sub-model.
class TrajectoryWindowSubModel : public RunBindingTest {};

TEST_F(TrajectoryWindowSubModel, TrajectoryOfABodyOfAnIncludedSubModelFollowsThatBody) {
  TestApplication();
  SetSilentMessageBoxes(true);
  InstallVariableServices();
  if (!VectorArrowObject) MakeArrowObjects();
  TTempFolder Temp;
  const fs::path Built = GeneratedModelFolder("sim/binding/tests/data/included_flat/included");
  ASSERT_TRUE(fs::exists(Built / "VxTask.so"));
  const fs::path Folder = Temp.Path / "included";
  fs::copy(Built, Folder, fs::copy_options::recursive);
  const std::string Xva =
      RunBatchRecording(Folder, "tout = 1; step = 0.05; error = 1e-9; method = bdf;\n");
  const std::vector<std::vector<float>> Frames = RecordingFrames(Xva, 21);
  ASSERT_EQ(Frames.size(), 21u);
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  {
    TIntTrajectoryWindow W;
    W.ShowPopupOnRightClick = false;
    W.LoadModelScene(MainObject.Model());
    W.PaintBox->setFixedSize(300, 300);
    W.show();
    W.Grab();
    InstallAnimationObserver();
    // The tip: the second body of the sub-model; the run holds it in the
    // host's subsystem after the carrier and the arm.
    TBody* Tip = nullptr;
    for (void* P : MainObject.Model()->AllBodies)
      if (auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(P)); B && B->Name == "tip")
        Tip = B;
    ASSERT_NE(Tip, nullptr);
    ASSERT_NE(Tip->Model(), MainObject.Model());
    TSimRigidBody* SimTip = nullptr;
    TSimSubsystem& S = *SimSubsystems[1];
    for (int32_t b = 1; b <= S.BodyCount; ++b)
      if (S.Body(b) && S.Body(b)->ModelElement == Tip) SimTip = S.Body(b);
    ASSERT_NE(SimTip, nullptr);
    ASSERT_NE(SimTip->Number, Tip->Model()->BodyNumber(Tip));

    W.PickedElement = Tip;
    W.PickedPoint = TVector3{};
    W.miAddClick(1);
    ASSERT_EQ(W.Vectors.size(), 1u);
    TAnimationVector* T = W.Vectors[0].get();
    ASSERT_NE(T->TrajectoryPoints(), nullptr);
    W.miCKClick(1);
    EXPECT_EQ(W.ObservedBody, SimTip->Number);
    EXPECT_EQ(W.ObservedSubsystem, 1);

    // Every point of the replayed curve is the tip's origin in that frame,
    // placed by the run's own kinematics of the recorded coordinates.
    ASSERT_EQ(PlayXvaFile((Folder / "run.xva").string(), true), 0);
    const std::vector<TVector3> P = *T->TrajectoryPoints();
    ASSERT_EQ(P.size(), Frames.size());
    const size_t n = size_t(S.NCoords);
    double Worst = 0, Travel = 0;
    for (size_t k = 0; k < P.size(); ++k) {
      for (size_t i = 0; i < n; ++i) {
        S.Coords[i] = S.PredictorCoords[i] = Frames[k][1 + i];
        S.Velocities[i] = S.PredictorVelocities[i] = Frames[k][1 + n + i];
      }
      // The library's kinematics pass at the set state, as a replay does.
      ASSERT_NE(UserVars, nullptr);
      *UserVars = UserVarsRec{};
      UserVars->KinemCalculation = 1;
      CalcTreeRightHandSides(false, 1);
      *UserVars = UserVarsRec{};
      SimTip->ResetBody();
      TVec3 r{};
      int32_t Index = -1;
      SimTip->PointPosition(TVec3{}, r, false, Index);
      Worst = std::max(
          {Worst, std::fabs(P[k].x - r[0]), std::fabs(P[k].y - r[1]), std::fabs(P[k].z - r[2])});
      Travel = std::max(Travel, std::hypot(P[k].x - P[0].x, P[k].y - P[0].y, P[k].z - P[0].z));
    }
    EXPECT_LE(Worst, 1e-5);
    EXPECT_GT(Travel, 1e-2);
  }
  RunState = TRunState{};
  MainObject.CloseModel();
}

}  // namespace

namespace {

// The scale dialog works on a copy and writes all ten values back on
// Accept only; the window then rescales its vectors. The vector dialog
// sets the colour and, for a trajectory, the point count.
TEST_F(TrajectoryWindowTest, ScaleAndVectorDialogs) {
  TIntTrajectoryWindow W;
  TCustomVariable Var;
  auto* I = new TVariableInfo;
  I->Kind = 11;
  I->LocType = 2;  // an acceleration
  I->Component = 4;
  Var.SetInfo(I);
  AttachVariableHandlers(Var);
  TAnimationVector* A = W.AddVariableVector(Var);
  EXPECT_DOUBLE_EQ(A->Arrow->Scale, 10);
  for (bool Accept : {false, true}) {
    SCOPED_TRACE(Accept);
    QTimer::singleShot(0, [&] {
      auto* D = dynamic_cast<TVectorScaleFrm*>(QApplication::activeModalWidget());
      ASSERT_NE(D, nullptr);
      EXPECT_EQ(D->Pages->currentIndex(), 0);
      EXPECT_DOUBLE_EQ(D->edA->value(), 10);
      EXPECT_DOUBLE_EQ(D->seArrowLength->value(), 0.2);
      EXPECT_DOUBLE_EQ(D->seVectorRad->value(), 0.025);
      D->edA->setValue(4);
      D->seArrowRad->setValue(0.1);
      (Accept ? D->btnAccept : D->btnCancel)->click();
    });
    W.miScaleClick();
    EXPECT_DOUBLE_EQ(W.VectorScales[1], Accept ? 4 : 10);
    EXPECT_DOUBLE_EQ(W.VectorScales[8], Accept ? 0.1 : 0.05);
    EXPECT_DOUBLE_EQ(A->Arrow->Scale, Accept ? 4 : 10);
  }
  // A vector: no point count; blue chosen.
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TVectorParamForm*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->windowTitle().toStdString(), LoadString(142));
    EXPECT_TRUE(D->edPointNumber->isHidden());
    EXPECT_EQ(D->ColorComboBox->currentIndex(), ColorToImageIndex(RGBColor(0xC0, 0xC0, 0xC0)));
    D->ColorComboBox->setCurrentIndex(ColorToImageIndex(RGBColor(0, 0, 255)));
    D->ButtonOk->click();
  });
  EXPECT_TRUE(A->EditParams());
  EXPECT_EQ(A->Color, RGBColor(0, 0, 255));
  // A trajectory: its point count.
  I = new TVariableInfo;
  I->Kind = 11;
  I->LocType = 0;
  I->Component = 4;
  Var.SetInfo(I);
  TAnimationVector* T = W.AddVariableVector(Var);
  ASSERT_EQ(T->DisplayKind, 1);
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TVectorParamForm*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->windowTitle().toStdString(), LoadString(143));
    EXPECT_FALSE(D->edPointNumber->isHidden());
    EXPECT_EQ(D->edPointNumber->value(), 100);
    D->edPointNumber->setValue(40);
    D->btnCancel->click();
  });
  EXPECT_FALSE(T->EditParams());
  EXPECT_EQ(T->MaxPoints, 100);
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TVectorParamForm*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    D->edPointNumber->setValue(40);
    D->ButtonOk->click();
  });
  EXPECT_TRUE(T->EditParams());
  EXPECT_EQ(T->MaxPoints, 40);
  // The list's menu offers the trajectory items only for a selected
  // trajectory.
  W.lvVectors->item(0)->setSelected(true);
  W.PopupMenuVectorsPopup();
  EXPECT_FALSE(W.miSaveToTextFile->isEnabled());
  W.lvVectors->item(1)->setSelected(true);
  W.PopupMenuVectorsPopup();
  EXPECT_TRUE(W.miSaveToTextFile->isEnabled());
  // Colour of the selected vectors from the menu.
  W.mi0Click(9);
  EXPECT_EQ(A->Color, StandardColors[9]);
  EXPECT_EQ(T->Color, StandardColors[9]);
}

}  // namespace

namespace {

// The pixels away from the background colour of the pendulum's scene.
int CountNotBack(const QImage& I, int X0, int X1) {
  const QRgb Back = qRgb(0xF5, 0xEB, 0xEF);
  int n = 0;
  for (int y = 0; y < I.height(); ++y)
    for (int x = X0; x < X1; ++x) n += (I.pixel(x, y) | 0xFF000000u) != Back;
  return n;
}

// The user window draws the objects its owner placed, through their
// holders, at position + shift; an invisible object and an invisible
// arrow are not drawn but keep their places; without lists only the
// background (and the grid when asked).
TEST_F(TrajectoryWindowTest, UserWindowDrawsItsObjects) {
  TUserAnimationWindow W;
  W.SetBackColor(MainObject.Model()->BkgColor);
  W.GridPlane = 3;
  W.ShowAxes = false;
  W.PaintBox->setFixedSize(400, 400);
  W.show();
  W.Grab();
  if (!W.PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  EXPECT_EQ(W.windowTitle(), "UserAnimationWindow");
  W.View->SetProjection(prOrthographic);
  W.View->OrthoHalfWidth = 2;
  W.View->ApplyProjection();
  W.CameraView(4);
  // Nothing but the background; the grid when asked.
  EXPECT_EQ(CountNotBack(W.Grab(), 0, 400), 0);
  W.ShowGrid = true;
  EXPECT_GT(CountNotBack(W.Grab(), 0, 400), 0);
  W.ShowGrid = false;

  TInpGraphicObject* Holder = MainObject.Model()->GraphicObjects.Object(0);  // the bob's sphere
  W.UserObjects = std::make_unique<std::vector<std::unique_ptr<TUserGraphicObject>>>();
  for (double x : {1.0, -1.0}) {
    auto O = std::make_unique<TUserGraphicObject>();
    O->Position = TVector3{x, 0, 0.5};
    O->Shift = TVector3{0, 0, -0.5};
    O->GraphicRef = &Holder;
    W.UserObjects->push_back(std::move(O));
  }
  (*W.UserObjects)[1]->Visible = false;
  W.UserVectors = std::make_unique<std::vector<std::unique_ptr<TAVector>>>();
  for (int k = 0; k < 2; ++k) {
    auto V = std::make_unique<TAVector>();
    V->Arrow = VectorArrowObject;
    V->Vector = TVector3{0, 0, 1};
    V->Origin = TVector3{0, 0, 0.5};
    V->Visible = k == 0;
    V->Color = Red;
    W.UserVectors->push_back(std::move(V));
  }
  QImage I = W.Grab();
  // The sphere of radius 0.1 at x = 1 (300, 200): a disc of radius 10.
  EXPECT_NEAR(CountNotBack(I, 250, 350), 3.14159 * 100, 60);
  EXPECT_EQ(CountNotBack(I, 0, 150), 0);
  // The arrow from z = 0.5 up to 1.5: pixels 50 to 150 above the middle.
  const std::vector<QPoint> R = RedPixels(I);
  ASSERT_FALSE(R.empty());
  int Top = 400, Bottom = 0;
  for (const QPoint& p : R) {
    Top = std::min(Top, p.y());
    Bottom = std::max(Bottom, p.y());
    EXPECT_NEAR(p.x(), 200, 4);
  }
  EXPECT_NEAR(Top, 50, 2);
  EXPECT_NEAR(Bottom, 150, 2);
  if (std::getenv("VX_SCREENS_DIR")) {
    W.ShowGrid = true;
    SaveScreen(W.Grab(), "anim_user_window.png");
    W.ShowGrid = false;
  }
  // The holder's object is read at every frame: an empty holder draws
  // nothing; the lists keep their places.
  Holder = nullptr;
  (*W.UserVectors)[0]->Visible = false;
  I = W.Grab();
  EXPECT_EQ(CountNotBack(I, 0, 400), 0);
  EXPECT_EQ(W.UserObjects->size(), 2u);
}

}  // namespace
