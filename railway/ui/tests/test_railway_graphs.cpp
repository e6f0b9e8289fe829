// The profile and irregularity graph windows of the vehicle.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "model/PathCoordinate.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/tests/RailTestSupport.h"
#include "railway/ui/RWParForm.h"
#include "railway/ui/RailwayGraphs.h"

namespace {

struct TGraphFixture : railtest::TConfigFixture {
  TGraphFixture() {
    EnsureWidgetApp();
    IsRailwayModel = true;
    SetSilentMessageBoxes(true);
    for (const std::string& F : {Wheel, Wheel2}) {
      auto P = std::make_unique<TRWProfile>();
      EXPECT_TRUE(P->LoadFromFile(F));
      RailVehicle->WheelProfiles.push_back(std::move(P));
    }
    EXPECT_TRUE(RailTrack->RailProfileLeft.LoadFromFile(Rail));
    EXPECT_TRUE(RailTrack->RailProfileRight.LoadFromFile(Rail));
  }
  ~TGraphFixture() {
    for (QWidget* W : QApplication::topLevelWidgets()) W->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetSilentMessageBoxes(false);
    IsRailwayModel = false;
  }
};

}  // namespace

// Captions name the wheel sides that use a profile; a second call refreshes
// the same window; after it is closed the next call makes a new one.
TEST(RailwayGraphs, ProfileCaptionsAndOneWindow) {
  TGraphFixture F;
  TIntRailWheel& W1 = *RailVehicle->Wheels.GetWheel(0);
  TIntRailWheel& W2 = *RailVehicle->Wheels.GetWheel(1);
  W1.LeftProfileIndex = W1.RightProfileIndex = 0;
  W2.LeftProfileIndex = 0;
  const std::string Wheel = LoadString(10010);
  EXPECT_EQ(WheelProfileCaption(0), Wheel + " - wheel_a ( 1L 1R 2L )");
  EXPECT_EQ(WheelProfileCaption(1), Wheel + " - w2 (" + LoadString(110) + ")");
  QWidget* G = ShowProfiles();
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->windowTitle().toStdString(), LoadString(10003));
  EXPECT_EQ(GraphCaptions(G),
            (std::vector<std::string>{WheelProfileCaption(0), WheelProfileCaption(1),
                                      LoadString(10001), LoadString(10002)}));
  // Millimetres over millimetres: the wheel profile's first point.
  const TRWProfile& P = *RailVehicle->WheelProfiles[0];
  const std::vector<TRailwayCurve> C = ProfileCurves();
  ASSERT_EQ(C[0].X.size(), P.Ordinates.size());
  EXPECT_FLOAT_EQ(C[0].X[0], 1000 * P.Origin);
  EXPECT_FLOAT_EQ(C[0].Y[0], 1000 * P.Ordinates[0]);
  // The form's profile cycling refreshes the open window in place.
  TRWParForm Form(nullptr);
  Form.CycleWheelProfile(2, 2);  // wheel 2 right: wheel_a, then w2
  Form.CycleWheelProfile(2, 2);
  EXPECT_EQ(ShowProfiles(), G);
  ASSERT_EQ(GraphCaptions(G).size(), 4u);
  EXPECT_EQ(GraphCaptions(G)[1], Wheel + " - w2 ( 2R )");
  G->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ProfilesWindowOpen());
  QWidget* G2 = ShowProfiles();
  EXPECT_NE(G2, nullptr);
  EXPECT_TRUE(ProfilesWindowOpen());
  EXPECT_EQ(GraphCaptions(G2).size(), 4u);
}

// The four irregularities with their scale factors.
TEST(RailwayGraphs, IrregularitiesWithTheirScales) {
  TGraphFixture F;
  std::vector<float> V(400, 0.002f);
  ASSERT_TRUE(RailTrack->LoadIrregularity(F.T.WriteFloats("z.way", V), 0));
  ASSERT_TRUE(RailTrack->LoadIrregularity(F.T.WriteFloats("y.way", V), 3));
  RailTrack->ScaleZ = 2;
  RailTrack->ScaleY = 0.5;
  QWidget* G = ShowIrregularities();
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(GraphCaptions(G), (std::vector<std::string>{LoadString(10005), LoadString(10008)}));
  const std::vector<TRailwayCurve> C = IrregularityCurves();
  ASSERT_EQ(C[0].Y.size(), 400u);
  EXPECT_FLOAT_EQ(C[0].Y[350], 0.004f);
  EXPECT_FLOAT_EQ(C[0].X[350], 35.0f);
  EXPECT_FLOAT_EQ(C[1].Y[350], 0.001f);
  EXPECT_EQ(ShowIrregularities(), G);
  EXPECT_EQ(GraphCaptions(G).size(), 2u);
}
