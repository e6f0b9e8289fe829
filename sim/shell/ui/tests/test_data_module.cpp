// The data module of VxSimul: the window list behind the window combo, the
// identifier services over a model with an external subsystem, the export
// of recorded frames with its progress form, and changed identifiers of a
// generated pendulum reaching its library (messages 220 and 221, then a
// period that follows the new length).
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "elementbase/IdentMacr.h"
#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "graphics3d/animation/AnimationExport.h"
#include "model/VXObject.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"

namespace fs = std::filesystem;

namespace {

class DataModuleTest : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    EnsureWidgetApp();
  }
  void TearDown() override {
    DmSimulationHooks = TDmSimulationHooks();
    RunBindingTest::TearDown();
  }
  TdmSimulation Module;
};

TEST_F(DataModuleTest, WindowListAndCombo) {
  QComboBox Combo;
  Module.WindowCombo = &Combo;
  int ListChanges = 0;
  DmSimulationHooks.WindowListChanged = [&] { ++ListChanges; };
  std::vector<bool> ProjectCalls;
  Module.EnableProjectCommands = [&](bool On) { ProjectCalls.push_back(On); };
  QWidget A, B, P;
  A.setWindowTitle("graph");
  B.setWindowTitle("animation");
  P.setWindowTitle("project");
  P.setProperty("ProjectWindow", true);
  auto Texts = [&] {
    std::vector<std::string> T;
    for (int i = 0; i < Combo.count(); ++i) T.push_back(Combo.itemText(i).toStdString());
    return T;
  };

  // Registered twice: listed twice, in the list and in the combo.
  for (QWidget* W : {&A, &B, &A, &P}) Module.RegisterWindow(W);
  EXPECT_EQ(Module.WindowList, (std::vector<QWidget*>{&A, &B, &A, &P}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"graph", "animation", "graph", "project"}));
  EXPECT_EQ(ListChanges, 4);

  // Activating a window selects its entry.
  QEvent Activate(QEvent::WindowActivate);
  QApplication::sendEvent(&B, &Activate);
  EXPECT_EQ(Combo.currentIndex(), 1);

  // Unregistering removes one entry; the combo is rebuilt from the list.
  Module.UnregisterWindow(&A);
  EXPECT_EQ(Module.WindowList, (std::vector<QWidget*>{&B, &A, &P}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"animation", "graph", "project"}));
  EXPECT_TRUE(ProjectCalls.empty());

  B.setWindowTitle("animation 2");
  Module.RefreshWindowCaptions();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"animation 2", "graph", "project"}));

  // A project window going gives the project commands back.
  Module.UnregisterWindow(&P);
  EXPECT_EQ(ProjectCalls, (std::vector<bool>{true}));
  // An unknown window changes nothing.
  Module.UnregisterWindow(&P);
  EXPECT_EQ(Module.WindowList.size(), 2u);
}

// A root with a = 7, b = 2 a (an expression) and k = 1, and the external
// subsystem "w" with a = 3; no libraries (built-in equations).
class IdentifierServicesTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    Root = Temp.Path / "root";
    WriteWholeFile(Root / "input.dat",
                   "with main; version=30;\n"
                   "with const;\n  cnst=(a, 7);\n  cnst=(b, 2);\n"
                   "with subs1; name=\"w\"; type=mbsexternal;\n  parent=wheel;\n"
                   "with main;\nwith end;\n");
    WriteWholeFile(Root / "wheel" / "input.dat",
                   "with main; version=30;\nwith const;\n  cnst=(a, 3);\n  cnst=(k, 1);\n"
                   "with end;\n");
    ASSERT_TRUE(MainObject.OpenModelFolder(Root));
    ASSERT_EQ(SubsystemCount, 2);
    Ident(1, "b")->SetExpression("2*a");
    DmSimulationHooks.CheckList = [this](const std::string& Caption, const TStrings& Lines,
                                         std::vector<bool>& Checked) {
      Shown.push_back({Caption, Lines, Checked});
      if (!Answer.empty()) Checked = Answer;
      return Ok;
    };
  }
  TIdentifier* Ident(int32_t Subsystem, const std::string& Name) {
    return SimSubsystems[size_t(Subsystem)]->ModelObject->Identifiers->FindByName(Name);
  }
  struct TShown {
    std::string Caption;
    TStrings Lines;
    std::vector<bool> Checked;
  };
  fs::path Root;
  std::vector<TShown> Shown;
  std::vector<bool> Answer;
  bool Ok = true;
};

TEST_F(IdentifierServicesTest, SetEverywhereLeavesExpressionsAlone) {
  EXPECT_TRUE(Module.IdentifierInSeveralSubsystems("a"));
  EXPECT_FALSE(Module.IdentifierInSeveralSubsystems("k"));
  EXPECT_FALSE(Module.IdentifierInSeveralSubsystems("b"));  // an expression

  Module.SetIdentifierEverywhere("A", 5);
  EXPECT_EQ(Ident(1, "a")->GetValue(), 5);
  EXPECT_EQ(Ident(2, "a")->GetValue(), 5);
  Module.SetIdentifierEverywhere("b", 1);
  EXPECT_FALSE(Ident(1, "b")->IsNumber);
  EXPECT_EQ(Ident(1, "b")->GetExpression(), "2*a");
  EXPECT_EQ(Ident(1, "b")->GetValue(), 10);
  // The libraries' parameter arrays hold the new values.
  EXPECT_EQ(MainObject.Parameters[0][0], 5);
  EXPECT_EQ(MainObject.Parameters[1][0], 5);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(IdentifierServicesTest, SetInSubsystemsTicksTheGivenSubsystem) {
  TVXObject* W = SimSubsystems[2]->ModelObject;
  // From subsystem 2: its line ticked only; OK as shown sets only there.
  Module.SetIdentifierInSubsystems("a", W, 9);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Caption, LoadString(27));
  ASSERT_EQ(Shown[0].Lines.size(), 2u);
  EXPECT_EQ(Shown[0].Checked, (std::vector<bool>{false, true}));
  EXPECT_EQ(Ident(1, "a")->GetValue(), 7);
  EXPECT_EQ(Ident(2, "a")->GetValue(), 9);

  // From the root (subsystem 1): every line ticked; the user unticks w.
  Answer = {true, false};
  Module.SetIdentifierInSubsystems("a", MainObject.Model(), 4);
  EXPECT_EQ(Shown[1].Checked, (std::vector<bool>{true, true}));
  EXPECT_EQ(Ident(1, "a")->GetValue(), 4);
  EXPECT_EQ(Ident(2, "a")->GetValue(), 9);

  // Cancelled: nothing set. Defined in one subsystem only: nothing shown.
  Ok = false;
  Module.SetIdentifierInSubsystems("a", MainObject.Model(), 1);
  EXPECT_EQ(Ident(1, "a")->GetValue(), 4);
  Module.SetIdentifierInSubsystems("k", W, 8);
  EXPECT_EQ(Shown.size(), 3u);
  EXPECT_EQ(Ident(2, "k")->GetValue(), 1);
}

TEST_F(IdentifierServicesTest, MacroRows) {
  auto Macro = [](const std::string& Name, double V0, double V1) {
    TIdentMacros M;
    M.Identifiers = {Name};
    M.Values = {{V0}, {V1}};
    return M;
  };
  // One target and Ask false: nothing shown, nothing applied.
  Module.ApplyMacroRow(1, Macro("k", 5, 6), false, 1);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Ident(2, "k")->GetValue(), 1);
  // Ask true: the one line is shown and applied.
  Module.ApplyMacroRow(1, Macro("k", 5, 6), true, 1);
  ASSERT_EQ(Shown.size(), 1u);
  ASSERT_EQ(Shown[0].Lines.size(), 1u);
  EXPECT_NE(Shown[0].Lines[0].find(" := 6"), std::string::npos) << Shown[0].Lines[0];
  EXPECT_EQ(Ident(2, "k")->GetValue(), 6);
  // Two targets: shown even without Ask, ticks by subsystem 2.
  Module.ApplyMacroRow(2, Macro("a", 0.125, 1.0 / 3), false, 1);
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[1].Checked, (std::vector<bool>{false, true}));
  EXPECT_EQ(Ident(1, "a")->GetValue(), 7);
  EXPECT_NEAR(Ident(2, "a")->GetValue(), 1.0 / 3, 1e-12);
  // An expression is no target.
  Module.ApplyMacroRow(1, Macro("b", 1, 1), true, 0);
  EXPECT_EQ(Shown.size(), 2u);
}

TEST_F(DataModuleTest, ExportWritesTheFramesWithProgressAndKeepsThemOnFailure) {
  const fs::path Dir = Temp.Path / "frames";
  fs::create_directories(Dir);
  auto MakeFrames = [&] {
    std::vector<std::string> Frames;
    for (int i = 0; i < 10; ++i) {
      QImage I(64, 48, QImage::Format_RGB888);
      I.fill(QColor::fromHsv(i * 36, 255, 255));
      const std::string F = (Dir / ('f' + std::to_string(i) + ".bmp")).string();
      EXPECT_TRUE(I.save(QString::fromStdString(F)));
      Frames.push_back(F);
    }
    return Frames;
  };
  std::vector<std::string> Frames = MakeFrames();
  const std::string Name = (Temp.Path / "run").string();
  ASSERT_TRUE(Module.ExportAnimation(Name, Frames, 1, 0.04));
  int32_t N = 0, W = 0, H = 0;
  ASSERT_TRUE(ReadAnimationInfo(Name + ".avi", N, W, H));
  EXPECT_EQ(N, 10);
  EXPECT_EQ(W, 64);
  EXPECT_EQ(H, 48);
  EXPECT_EQ(Module.LastExportProgress, 100);
  EXPECT_TRUE(Frames.empty());
  EXPECT_TRUE(fs::is_empty(Dir));

  // An empty list writes nothing.
  std::vector<std::string> None;
  EXPECT_FALSE(Module.ExportAnimation((Temp.Path / "none").string(), None, 2, 0.04));
  EXPECT_FALSE(fs::exists(Temp.Path / "none.gif"));

  // A failing export reports and keeps the frames.
  Frames = MakeFrames();
  MessageLog->clear();
  EXPECT_FALSE(Module.ExportAnimation((Temp.Path / "no" / "such" / "v").string(), Frames, 2, 0.04));
  EXPECT_EQ(Frames.size(), 10u);
  for (const std::string& F : Frames) EXPECT_TRUE(fs::exists(F)) << F;
  EXPECT_FALSE(MessageLog->empty());
}

// The complete elliptic integral of the first kind (arithmetic-geometric
// mean).
double EllipticK(double k) {
  double a = 1, b = std::sqrt(1 - k * k);
  for (int i = 0; i < 40; ++i) {
    const double an = (a + b) / 2;
    b = std::sqrt(a * b);
    a = an;
  }
  return M_PI / (2 * a);
}

// The example pendulum (bob of 2 kg, J = 0.008, on a rod of length l,
// starting at half a radian) generated with g++, its user unit noting
// every user message.
TEST_F(DataModuleTest, ChangedLengthReachesTheGeneratedPendulum) {
  const fs::path F = Temp.Path / "pendulum";
  std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat");
  std::stringstream Text;
  Text << In.rdbuf();
  ASSERT_TRUE(GenerateModelLibrary(F, Text.str()));
  const fs::path Notes = F / "notes.txt";
  std::string Unit = ReadUserUnit(F, false);
  ASSERT_TRUE(InsertAfter(Unit, "void UserCalc(", "WhatDo = NOTHING;",
                          "\n    if (std::FILE* f = std::fopen(\"" + Notes.string() +
                              "\", \"a\")) { std::fprintf(f, \"%d\\n\", (int)_VXMessage); "
                              "std::fclose(f); }"));
  Unit = "#include <cstdio>\n" + Unit;
  ASSERT_TRUE(WriteUserUnit(F, false, Unit));
  fs::remove(F / "VxTask.so");
  ASSERT_TRUE(RunModelInput(F, {"/C", "/L1"}).Ok());
  ASSERT_TRUE(fs::exists(F / "VxTask.so"));

  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  fs::remove(Notes);
  TIdentifier* L = MainObject.Model()->Identifiers->FindByName("l");
  ASSERT_NE(L, nullptr);
  L->SetValue(2);
  Module.IdentifiersChanged();
  std::vector<int> Messages;
  {
    std::ifstream N(Notes);
    for (int m; N >> m;) Messages.push_back(m);
  }
  ASSERT_EQ(Messages, (std::vector<int>{220, 221}));

  // The next run swings with the period of the longer rod.
  IntegrationSettings.EndTime = 6;
  IntegrationSettings.OutputStep = 0.005;
  IntegrationSettings.Tolerance = 1e-7;
  IntegrationSettings.Method = MethodBDF;
  std::vector<std::pair<double, double>> Q;
  TRunObserver O;
  O.Output = [&](double t) { Q.push_back({t, SimSubsystems[1]->Coords[0]}); };
  const int32_t Id = AddRunObserver(O);
  const int32_t Code = RunOpenModel(RunModeFull);
  RemoveRunObserver(Id);
  ASSERT_EQ(Code, 0);
  ASSERT_GT(Q.size(), 100u);
  EXPECT_NEAR(Q.front().second, 0.5, 1e-9);
  const double m = 2, J = 0.008, g = 9.81, l = 2;
  const double Omega = std::sqrt(m * g * l / (m * l * l + J));
  const double T = 4 * EllipticK(std::sin(0.25)) / Omega;
  std::vector<double> Cross;
  for (size_t i = 1; i < Q.size(); ++i)
    if (Q[i - 1].second > 0 && Q[i].second <= 0)
      Cross.push_back(Q[i - 1].first + (Q[i].first - Q[i - 1].first) * Q[i - 1].second /
                                           (Q[i - 1].second - Q[i].second));
  ASSERT_GE(Cross.size(), 2u);
  for (size_t i = 1; i < Cross.size(); ++i)
    EXPECT_NEAR((Cross[i] - Cross[i - 1]) / T, 1.0, 1e-3) << i;
}

}  // namespace
