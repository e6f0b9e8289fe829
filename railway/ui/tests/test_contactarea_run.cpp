// The contact-patch window during a run of the coned wheelset: it redraws
// at every output point from the element data FASTSIM keeps while it is
// open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/ui/tests/UiTestApp.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "railway/tests/RailModelSupport.h"
#include "railway/ui/ContactAreaForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

class ContactWindowRun : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    if (railtest::BuiltModel().empty()) GTEST_SKIP() << "the model library was not built";
    EnsureWidgetApp();
    InstallModelEvaluation();
    InstallRailwayVehicle();
    FSaved = IntegrationSettings;
    Folder = Temp.Path / "wheelset_cone";
    // The test works on a copy, because last.rwc is edited below and the built model must stay as
    // it was for other tests.
    fs::copy(railtest::BuiltModel(), Folder, fs::copy_options::recursive);
    // FASTSIM with its element-wise strips.
    std::string Cfg = railtest::ReadModelText(Folder / "last.rwc");
    // Replaces the value of a creep entry made of lower-case letters and underscores; a text
    // without such an entry passes through unchanged. The edit has to be on disk before the model
    // is opened and the configuration read.
    Cfg = std::regex_replace(Cfg, std::regex("creep=[a-z_]*;"), "creep=fastsim;");
    std::ofstream(Folder / "last.rwc", std::ios::binary) << Cfg;
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
    ASSERT_EQ(ReadRailwayConfig((Folder / "last.rwc").string()), 0);
  }
  void TearDown() override {
    IntegrationSettings = FSaved;
    MainObject.CloseModel();
    BindingTest::TearDown();
    TreeList.clear();
  }
  TIntegrationSettings FSaved;
  fs::path Folder;
};

// Counts pixels of exactly the silver that marks elements in adhesion; slipping elements are white
// like the background and do not count, so a blank picture gives 0.
int SilverPixels(const QImage& Img) {
  int N = 0;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X) N += Img.pixel(X, Y) == qRgb(192, 192, 192);
  return N;
}

}  // namespace

TEST_F(ContactWindowRun, PatchesAreDrawnAtEveryOutputPoint) {
  bool Created = false;
  TContactAreaForm* W = OpenContactAreaWindow(Created);
  ASSERT_TRUE(Created);
  ASSERT_EQ(W->Rows.size(), 1u);
  // The layout is called directly so that the pictures have their size before the run starts,
  // without waiting for a resize event.
  W->MainPanel->resize(400, 200);
  W->MainPanelResize();
  W->seGeoScale->setValue(2);
  std::vector<int> Silver;
  TRunObserver O;
  // Keeps the smaller count of the two sides, so one blank picture is enough to fail the check
  // below: counts of 300 and 0 store 0.
  O.Output = [&](double) {
    Silver.push_back(
        std::min(SilverPixels(W->Rows[0].Side1->Bitmap), SilverPixels(W->Rows[0].Side2->Bitmap)));
  };
  const int32_t Id = AddRunObserver(O);
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 0.5;
  IntegrationSettings.OutputStep = 0.1;
  IntegrationSettings.Tolerance = 1e-7;
  const int32_t Code = RunOpenModel(RunModeFull);
  // Removed before the first assertion on the run, since a failed ASSERT leaves the function and
  // the observer holds references to the local Silver and W.
  RemoveRunObserver(Id);
  ASSERT_EQ(Code, 0);
  // Output at 0, 0.1, 0.2, 0.3, 0.4 and 0.5 makes six entries, the first being the start.
  ASSERT_EQ(Silver.size(), 6u);
  // Every output point after the start shows both patches' elements.
  for (size_t I = 1; I < Silver.size(); ++I) EXPECT_GT(Silver[I], 50) << I;
  // After the run the pictures are white again.
  EXPECT_EQ(SilverPixels(W->Rows[0].Side1->Bitmap), 0);
  delete W;
}
