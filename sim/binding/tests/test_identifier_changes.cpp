// Changed identifier values reach the model libraries: after a parameter
// file was read into the open model, the parameter arrays of every subsystem
// are refilled, and every library recomputes its parameters and hears
// messages 220 and 221.
#include <string>
#include <vector>

#include "foundation/Identifiers.h"
#include "model/VXObject.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/ParFile.h"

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
  ASSERT_EQ(ReadParameterFile(R / "set.par", *MainObject.Model()), 0);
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

}  // namespace
