// The control panel's player: its Qt controls driven as a user drives them
// (only user actions reach the items), a track bar that changes the spring
// of a generated spring-mass model so that the next run oscillates at the
// new frequency, an item that sends its index and value to the library's
// ControlPanelMessage, the enabled states through a run and its pause, and
// the "with ctrlpanel;" section of the run configuration.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMdiArea>
#include <QMenu>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolBar>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Identifiers.h"
#include "model/VXObject.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/ControlPanelForms.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/PauseHook.h"

namespace fs = std::filesystem;

namespace {

class PlayerTest : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    EnsureWidgetApp();
    InstallControlPanelWindows();
  }
  void TearDown() override {
    UninstallControlPanelWindows();
    MainObject.CloseModel();
    RunBindingTest::TearDown();
  }
  static TFormCPPlayer* Player() {
    return dynamic_cast<TFormCPPlayer*>(RunTimeControlPanel().Player);
  }
  template <class W>
  static W* Widget(int32_t Item) {
    auto* V = dynamic_cast<TQtControlView*>(RunTimeControlPanel().GetControl(Item)->Control());
    return V ? qobject_cast<W*>(V->Widget()) : nullptr;
  }
  TdmSimulation Module;
};

// The spring-mass example (m = 1.5, k = 200), its user unit noting every
// ControlPanelMessage as "index value".
fs::path SpringMass(const fs::path& Root, fs::path& Notes) {
  const fs::path F = Root / "spring_mass";
  std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass" / "input.dat");
  std::stringstream Text;
  Text << In.rdbuf();
  if (!GenerateModelLibrary(F, Text.str())) return {};
  Notes = F / "notes.txt";
  std::string Unit = ReadUserUnit(F, false);
  if (!InsertAfter(Unit, "void ControlPanelMessage(", "{",
                   "\n  if (std::FILE* f = std::fopen(\"" + Notes.string() +
                       "\", \"a\")) { std::fprintf(f, \"%d %g\\n\", (int)_index, (double)_Value); "
                       "std::fclose(f); }"))
    return {};
  if (!WriteUserUnit(F, false, "#include <cstdio>\n" + Unit)) return {};
  fs::remove(F / "VxTask.so");
  if (!RunModelInput(F, {"/C", "/L1"}).Ok() || !fs::exists(F / "VxTask.so")) return {};
  return F;
}

const char* const PanelText =
    "with main;\r\n  height=200;\r\n  width=300;\r\n"
    "  with trackbar;\r\n    left=10;\r\n    top=10;\r\n    width=150;\r\n    height=45;\r\n"
    "    enabledmode=1;\r\n    identifiername=\"K\";\r\n    defvalue=200;\r\n    maxvalue=1000;\r\n"
    "    minvalue=0;\r\n    increment=100;\r\n"
    "  with button;\r\n    left=10;\r\n    top=80;\r\n    width=75;\r\n    height=25;\r\n"
    "    tag=5;\r\n    enabledmode=3;\r\n    changedmode=1;\r\n    caption=\"Kick\";\r\n"
    "    identifiername=\"k\";\r\n    defvalue=3.5;\r\n"
    "  with editbox;\r\n    left=10;\r\n    top=120;\r\n    width=100;\r\n    height=23;\r\n"
    "    enabledmode=2;\r\n    identifiername=\"k\";\r\n    defvalue=200;\r\n"
    "with end;\r\n";

std::vector<std::string> NoteLines(const fs::path& Notes) {
  std::vector<std::string> L;
  std::ifstream In(Notes);
  for (std::string s; std::getline(In, s);) L.push_back(s);
  return L;
}

TEST_F(PlayerTest, TrackBarSetsTheSpringOfTheNextRun) {
  fs::path Notes;
  const fs::path F = SpringMass(Temp.Path, Notes);
  ASSERT_FALSE(F.empty());
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  std::ofstream(F / "k.cp", std::ios::binary) << PanelText;
  fs::remove(Notes);

  SimulationCommandHooks.OpenControlDesk((F / "k.cp").string());
  ASSERT_NE(Player(), nullptr);
  TCustomControlPanel& P = RunTimeControlPanel();
  ASSERT_EQ(P.ControlCount(), 3);
  TIdentifier* K = MainObject.Model()->Identifiers->FindByName("k");
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(static_cast<TVXIdenControl*>(P.GetControl(0))->Identifier, K);
  // Opening sent every value once: k stays 200, the button sends nothing.
  EXPECT_EQ(K->GetValue(), 200);
  EXPECT_TRUE(NoteLines(Notes).empty());

  QSlider* S = Widget<QSlider>(0);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->maximum(), 10);
  EXPECT_EQ(S->value(), 2);
  S->setValue(8);  // as the user drags it
  EXPECT_EQ(K->GetValue(), 800);
  // The edit box on the same identifier shows the new value.
  EXPECT_EQ(Widget<QDoubleSpinBox>(2)->value(), 800);

  // The button in mode 1 sends index and value and leaves k alone.
  Widget<QPushButton>(1)->click();
  EXPECT_EQ(K->GetValue(), 800);
  EXPECT_EQ(NoteLines(Notes), (std::vector<std::string>{"5 3.5"}));

  IntegrationSettings.EndTime = 2;
  IntegrationSettings.OutputStep = 0.002;
  IntegrationSettings.Tolerance = 1e-9;
  IntegrationSettings.Method = MethodBDF;
  std::vector<std::pair<double, double>> Q;
  std::vector<bool> SliderEnabledInRun;
  TRunObserver O;
  O.Output = [&](double t) {
    Q.push_back({t, SimSubsystems[1]->Coords[0]});
    if (Q.size() == 1) SliderEnabledInRun.push_back(S->isEnabled());
  };
  const int32_t Id = AddRunObserver(O);
  const int32_t Code = RunOpenModel(RunModeFull);
  RemoveRunObserver(Id);
  ASSERT_EQ(Code, 0);
  ASSERT_GT(Q.size(), 100u);
  // Crossings of the middle of the swing.
  double Lo = Q[0].second, Hi = Q[0].second;
  for (const auto& [t, x] : Q) {
    Lo = std::min(Lo, x);
    Hi = std::max(Hi, x);
  }
  const double x0 = (Lo + Hi) / 2;
  ASSERT_GT(Hi - Lo, 1e-3);
  std::vector<double> Cross;
  for (size_t i = 1; i < Q.size(); ++i) {
    const double a = Q[i - 1].second - x0, b = Q[i].second - x0;
    if ((a > 0) != (b > 0))
      Cross.push_back(Q[i - 1].first + (Q[i].first - Q[i - 1].first) * a / (a - b));
  }
  ASSERT_GE(Cross.size(), 4u);
  const double HalfPeriod = M_PI / std::sqrt(800 / 1.5);
  const double Measured = (Cross.back() - Cross.front()) / double(Cross.size() - 1);
  EXPECT_NEAR(Measured / HalfPeriod, 1.0, 1e-4);
  // "Before simulation" items are disabled while the run goes and enabled after it.
  EXPECT_EQ(SliderEnabledInRun, std::vector<bool>{false});
  EXPECT_TRUE(S->isEnabled());
}

TEST_F(PlayerTest, EnabledModesAndProgramValues) {
  const fs::path F = Temp.Path / "p.cp";
  std::ofstream(F, std::ios::binary)
      << "with main;\r\n"
         "  with checkbox;\r\n    enabledmode=3;\r\n    onvalue=1;\r\n    offvalue=0;\r\n"
         "  with editbox;\r\n    enabledmode=2;\r\n"
         "  with rdgroup;\r\n    enabledmode=1;\r\n    rbname=\"a\";\r\n    rbvalue=1;\r\n"
         "    rbname=\"b\";\r\n    rbvalue=2;\r\n    itemindex=1;\r\n"
         "  with label;\r\n"
         "with end;\r\n";
  std::vector<double> Sent;
  RunTimeControlPanel().LoadFromFile(F);
  RunTimeControlPanel().ShowPlayer();
  ASSERT_NE(Player(), nullptr);
  auto* R = dynamic_cast<TQtControlView*>(RunTimeControlPanel().GetControl(2)->Control());
  ASSERT_EQ(R->RadioButtons().size(), 2u);
  EXPECT_TRUE(R->RadioButtons()[1]->isChecked());
  for (int32_t i = 0; i < 3; ++i)
    RunTimeControlPanel().GetControl(i)->OnValueChange = [&](TVXCustomControl*, TIdentifier*,
                                                             double v) { Sent.push_back(v); };
  // A value the program gives an item reaches no handler.
  static_cast<TVXEditBox*>(RunTimeControlPanel().GetControl(1))->SetValue(4);
  static_cast<TVXRadioGroup*>(RunTimeControlPanel().GetControl(2))->SetItemIndex(0);
  EXPECT_TRUE(Sent.empty());
  R->RadioButtons()[1]->click();
  EXPECT_EQ(Sent, std::vector<double>{2});

  auto Enabled = [&] {
    std::string s;
    for (int32_t i = 0; i < 3; ++i)
      s += RunTimeControlPanel().GetControl(i)->Control()->IsEnabled() ? '1' : '0';
    return s;
  };
  ASSERT_TRUE(RunStart(RunModeFull, false));
  EXPECT_EQ(Enabled(), "010");
  // The run's pause window tells the observers as it opens and closes.
  std::vector<std::string> InPause;
  TRunObserver O;
  O.Pause = [&](bool Paused) {
    if (Paused) InPause.push_back(Enabled());
  };
  const int32_t Id = AddRunObserver(O);
  ShowPauseWindow(TPauseRequest{});
  RemoveRunObserver(Id);
  EXPECT_EQ(InPause, std::vector<std::string>{"110"});
  EXPECT_EQ(Enabled(), "010");
  RunEnd(0);
  EXPECT_EQ(Enabled(), "001");

  // Closing the player empties the run-time panel.
  Player()->close();
  EXPECT_EQ(Player(), nullptr);
  EXPECT_EQ(RunTimeControlPanel().ControlCount(), 0);
  EXPECT_TRUE(RunTimeControlPanel().FileName.empty());
}

TEST_F(PlayerTest, RunConfigurationKeepsFileAndPlace) {
  const fs::path F = Temp.Path / "m";
  fs::create_directories(F);
  ModelRootFolder() = Temp.Path.string();
  ShellModelName() = "m";
  std::ofstream(F / "panel.cp", std::ios::binary) << PanelText;
  RunTimeControlPanel().LoadFromFile(F / "panel.cp");
  RunTimeControlPanel().ShowPlayer();
  ASSERT_NE(Player(), nullptr);
  Player()->Frame()->move(120, 70);
  TControlPanelSection S;
  ASSERT_TRUE(SessionConfigHooks.GetControlPanel(S));
  EXPECT_EQ(S.FileName, "panel.cp");
  EXPECT_EQ(S.Left, 120);
  EXPECT_EQ(S.Top, 70);

  // Written into the run configuration and read after the panel went.
  const fs::path Icf = SaveSessionConfig();
  ASSERT_FALSE(Icf.empty());
  std::ifstream In(Icf, std::ios::binary);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("with ctrlpanel;\r\n  cpfilename = \"panel.cp\";\r\n"), std::string::npos)
      << Text;
  EXPECT_NE(Text.find("cpleft"), std::string::npos);
  RunTimeControlPanel().CloseAll();
  EXPECT_EQ(Player(), nullptr);
  EXPECT_FALSE(SessionConfigHooks.GetControlPanel(S));
  ASSERT_TRUE(ReadSessionConfig(Icf));
  ASSERT_NE(Player(), nullptr);
  EXPECT_EQ(RunTimeControlPanel().ControlCount(), 3);
  EXPECT_EQ(Player()->Frame()->pos(), QPoint(120, 70));
}

}  // namespace
