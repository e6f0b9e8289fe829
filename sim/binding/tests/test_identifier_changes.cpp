// Changed identifier values reach the model libraries: a parameter file read
// into the open model refills the parameter arrays of every subsystem, every
// library recomputes its parameters and hears messages 220 and 221; a file
// that cannot be read changes nothing.
#include <string>
#include <vector>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class IdentifierChangesTest : public RunBindingTest {
 protected:
  // A root with a = 7 and b = 2 and its library, and the external subsystem
  // "w" on the folder "wheel" with k = 3 and a library of its own.
  fs::path WriteRootWithWheel() {
    const fs::path R = Temp.Path / "root";
    WriteWholeFile(R / "input.dat",
                   "with main; version=30; generation=composite;\n"
                   "with const;\n  cnst=(a, 7);\n  cnst=(b, 2);\n"
                   "with subs1; name=\"w\"; type=mbsexternal;\n  parent=wheel;\n"
                   "with main;\nwith end;\n");
    WriteWholeFile(R / "wheel" / "input.dat",
                   "with main; version=30; generation=composite;\nwith const;\n  cnst=(k, 3);\n"
                   "with end;\n");
    PutLibrary(R, "tl_v30");
    PutLibrary(R / "wheel", "tl_v30");
    return R;
  }
};

TEST_F(IdentifierChangesTest, AParameterFileReachesEveryLibraryBeforeTheNextEvaluation) {
  const fs::path R = WriteRootWithWheel();
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  ASSERT_EQ(SubsystemCount, 2);
  LibEvents.clear();

  // The root's a from a file (CR LF, as the program writes it); the
  // external subsystem's k set in its own identifier list, as a window does.
  WriteWholeFile(R / "set.par", "par\r\na = 9\r\n");
  SimSubsystems[2]->ModelObject->Identifiers->FindByName("k")->SetValue(4);
  ASSERT_EQ(ReadModelParameterFile(R / "set.par"), 0);
  IdentifiersChanged();
  EXPECT_EQ(MainObject.Parameters, (std::vector<std::vector<double>>{{9.0, 2.0}, {4.0}}));
  // The test library reports the first entry of the array it is handed.
  const std::vector<TLibEvent> Messages{
      {"ParCalc", 1, 9},    {"ParCalc", 2, 4},    {"UserCalc", 1, 220}, {"UserCalc", 2, 220},
      {"UserCalc", 1, 221}, {"UserCalc", 2, 221}, {"ParCalc", 1, 9},    {"ParCalc", 2, 4}};
  std::vector<TLibEvent> Seen;
  for (const TLibEvent& E : LibEvents)
    if (E.Name == "ParCalc" || E.Name == "UserCalc") Seen.push_back(E);
  ASSERT_GE(Seen.size(), Messages.size());
  EXPECT_EQ(std::vector<TLibEvent>(Seen.begin(), Seen.begin() + Messages.size()), Messages);
  // Every later ParCalc (the evaluation that follows) gets the new values.
  for (const TLibEvent& E : EventsNamed("ParCalc")) EXPECT_EQ(E.B, E.A == 1 ? 9 : 4);
}

TEST_F(IdentifierChangesTest, AParameterFileThatCannotBeReadChangesNothing) {
  const fs::path R = WriteRootWithWheel();
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  fs::create_directories(R / "folder.par");
  const std::vector<std::vector<double>> Before = MainObject.Parameters;
  for (const fs::path& File : {R / "missing.par", R / "folder.par"}) {
    SCOPED_TRACE(File.filename().string());
    MessageLog->clear();
    LibEvents.clear();
    EXPECT_NE(ReadModelParameterFile(File), 0);
    EXPECT_TRUE(LogHas(File.string()));
    EXPECT_TRUE(LibEvents.empty());
    EXPECT_EQ(MainObject.Parameters, Before);
    EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("a")->Value, 7);
  }
}

// The batch run with a last.par that is there but cannot be read: the log
// names the file and the failed run, the exit code is not 0, and nothing is
// recorded.
TEST_F(IdentifierChangesTest, ABatchRunStopsAtAParameterFileItCannotRead) {
  const fs::path F = Temp.Path / "pendulum";
  WriteModel(F, "autogravity=true;",
             "with body1; name=\"bob\";\n  m=2; ixx=0.008; iyy=0.008; izz=0.008;\n"
             "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\";\n"
             "  with jnt1dof;\n  ro2z=1;\n  e1y= 1.; e2y= 1.;\n  coord0= 10;\n");
  fs::create_directories(F / "last.par");
  WriteWholeFile(F / "last.icf", "with integr;\ntout = 0.1; step = 0.01;\nwith end;\n");
  const fs::path Log = Temp.Path / "sim.log";
  const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                                      {F.string(), "/B", "/Xrun", "/F" + Log.string()}, {},
                                      Temp.Path / "sim.out", 300000);
  ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << R.Error;
  EXPECT_NE(R.ExitCode, 0);
  const std::string Text = ReadAll(Log);
  EXPECT_NE(Text.find((F / "last.par").string()), std::string::npos) << Text;
  EXPECT_NE(Text.find(LoadString(465).substr(0, 14)), std::string::npos) << Text;
  EXPECT_FALSE(fs::exists(F / "run.xva"));
  EXPECT_FALSE(fs::exists(F / "run.xvp"));
}

}  // namespace
