// Pictures of the railway windows for looking at: the configuration form on
// each page (docked into a plain host as the inspector docks it) and the
// irregularity generator with a result.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "foundation/ui/tests/CaptionLanguage.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "model/PathCoordinate.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/ContactPatch.h"
#include "railway/tests/RailTestSupport.h"
#include "railway/ui/ContactAreaForm.h"
#include "railway/ui/RWParForm.h"
#include "railway/ui/RailwayGraphs.h"
#include "railway/ui/TrackForm.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

fs::path ScreensDir() {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  fs::path Dir = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "railway";
  fs::create_directories(Dir);
  return Dir;
}

// Saves the widget's picture and checks that it is not blank.
void Save(QWidget* W, const fs::path& File) {
  FollowTableLanguage();
  const QImage Img = W->grab().toImage();
  ASSERT_FALSE(Img.isNull());
  int Dark = 0;
  for (int Y = 0; Y < Img.height(); Y += 4)
    for (int X = 0; X < Img.width(); X += 4) Dark += qGray(Img.pixel(X, Y)) < 128;
  EXPECT_GT(Dark, 20) << File;
  SaveScreen(Img, File.filename().string(), W, true);
}

}  // namespace

TEST(RailwayWindows, WindowsRenderForTheScreenshots) {
  railtest::TConfigFixture F;
  EnsureWidgetApp();
  IsRailwayModel = true;
  SetSilentMessageBoxes(true);
  const fs::path Dir = ScreensDir();
  {
    QWidget Host;
    auto* L = new QVBoxLayout(&Host);
    auto* Form = new TRWParForm(&Host);
    // The coned wheelset's configuration with its profile files.
    const fs::path Data = fs::path(VX_SOURCE_ROOT) / "railway/tests/data/wheelset_cone";
    for (const char* N : {"cone.wpf", "head.rpf", "last.rwc"})
      fs::copy_file(Data / N, F.T.Dir / N, fs::copy_options::overwrite_existing);
    const fs::path Old = fs::current_path();
    fs::current_path(F.T.Dir);
    ASSERT_EQ(ReadRailwayConfig("last.rwc"), 0);
    fs::current_path(Old);
    Form->PanelForData->setParent(&Host);
    L->addWidget(Form->PanelForData);
    Form->FillForm();
    Host.resize(640, 480);
    Host.show();
    const std::pair<QWidget*, const char*> Pages[] = {
        {Form->tsIrregularities, "rwpar_track_irregularities.png"},
        {Form->tsCurve, "rwpar_track_curve.png"},
        {Form->tsStiff, "rwpar_track_stiffness.png"},
        {Form->tsFileProfiles, "rwpar_profiles_files.png"},
        {Form->TabSheet3, "rwpar_profiles_wheels.png"},
        {Form->TabSheet4, "rwpar_profiles_settings.png"},
        {Form->tcCreep, "rwpar_contact_creep.png"},
        {Form->TabSheet1, "rwpar_contact_friction.png"},
        {Form->tsDummyWagon, "rwpar_dummy_wagons.png"},
        {Form->TabSheet2, "rwpar_forces.png"}};
    for (const auto& [Page, Name] : Pages) {
      // Every tab control above the page shows it.
      for (QWidget* W = Page; W != nullptr; W = W->parentWidget())
        if (auto* Tabs = qobject_cast<QTabWidget*>(
                W->parentWidget() ? W->parentWidget()->parentWidget() : nullptr))
          Tabs->setCurrentWidget(W);
      Save(&Host, Dir / Name);
    }
    // With the shipped language table the configuration page shows no
    // English caption: only file names and the creep laws' names stay Latin.
    const auto English =
        CaptionLanguage::EnglishCaptions(&Host, {"FastSim", "FastSimA", "Fx", "Fy", "Fz"});
    EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
    QWidget* Profiles = ShowProfiles();
    ASSERT_NE(Profiles, nullptr);
    Profiles->resize(700, 450);
    Save(Profiles, Dir / "profile_graph.png");
    Profiles->close();
  }
  {
    TTrackForm G;
    G.resize(800, 640);
    G.show();
    G.ceExpression->setText("2*sin(2*pi*x/10)+0.5*sin(2*pi*x/3)");
    G.Memo1Exit();
    G.AddToResult();
    G.pcCurrentProfile->setCurrentIndex(TrackPage::Slump);
    G.ceMultiplier->setText("4");
    G.btnSingleCosClick();
    G.AddToResult();
    Save(&G, Dir / "track_generator.png");
  }
  {
    // Both sides of the first wheel with a partly slipping patch, in a run.
    const TContactParams Saved = ContactParams;
    ContactParams.FrictionCoeff = 0.3;
    for (int Side = 0; Side < 2; ++Side) {
      TContactPatch& P = RailVehicle->Wheels.GetWheel(0)->Patches[size_t(Side)];
      P.RollRadius = 0.46;
      P.WheelRadiusY = 1e12;
      P.RailRadiusY = 0.3;
      P.Normal = 50000;
      P.Xi = Side == 0 ? 0.0012 : -0.0008;
      P.Eta = 0.0005;
      FastSimPatch(P, true);
    }
    ContactParams = Saved;
    TContactAreaForm W;
    W.resize(700, 520);
    W.show();
    W.seGeoScale->setValue(1.2);
    W.seFrcScale->setValue(20);
    RunState.Running = true;
    W.RedrawPatches();
    Save(&W, Dir / "contact_patches.png");
    RunState.Running = false;
  }
  SetSilentMessageBoxes(false);
  IsRailwayModel = false;
}
