#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "foundation/Globals.h"
#include "model/GraphicObject.h"
#include "railway/ContactPatch.h"
#include "railway/ContactTables.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayConfig.h"
#include "railway/TrackGraphics.h"
#include "railway/tests/RailTestSupport.h"

using railtest::TConfigFixture;
using railtest::TTempFolder;

namespace {

std::string ReadText(const std::filesystem::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

}  // namespace

TEST(RailwayConfig, NumberFormats) {
  EXPECT_EQ(RwcGeneral(0.00001, 6), "1E-5");
  EXPECT_EQ(RwcGeneral(1234567, 6), "1.23457E6");
  EXPECT_EQ(RwcGeneral(0, 6), "0");
  EXPECT_EQ(RwcGeneral(-2.5, 6), "-2.5");
  EXPECT_EQ(RwcGeneral(300, 6), "300");
  EXPECT_EQ(RwcGeneral(0.0001, 3), "0.0001");
  EXPECT_EQ(RwcGeneral(4, 3), "4");
  EXPECT_EQ(RwcScientific(4), " 4.00000000000000E+0000");
  EXPECT_EQ(RwcScientific(-0.0125), "-1.25000000000000E-0002");
  EXPECT_EQ(RwcFixed(30, 9, 3), "   30.000");
  EXPECT_EQ(RwcFixed(44000000, 9, 0), " 44000000");
  EXPECT_EQ(RwcFixed(2e11, 15, 2), "200000000000.00");
  EXPECT_EQ(RwcInt(10, 4), "  10");
}

// A configuration that touches every key is written, read back and written
// again byte for byte; reading it twice leaves what reading it once left.
TEST(RailwayConfig, RoundTripIsByteForByte) {
  TConfigFixture F;
  const std::string Text =
      "with track;\n  track=curve_even;\n  railvisible=true;\n  scaley=1.5;\n  scalez=0.5;\n"
      "  sc0=true;\n  lc_smooth=3;\n"
      "with contact;\n  creep=fastsim_a; c0=40000000; b0=300000; cr=17000000; dissy=90000;"
      " cphi=600000;\n  dr1=-0.002; dr2=0.5;\n  frl=0.3; frr=0.31; frls=0.2; frrs=0.21;\n"
      "  frl_curve={\n    continuum\n    0\t0.3\n    100\t0.2\n  };\n"
      "  frrs_curve={\n    continuum\n    0\t0.1\n    50\t0.15\n    80\t0.2\n  };\n"
      "  fangle1=30; fangle2=45; e=2.1e11; mu=0.28; nstrip=12; nelement=14; m_exponent=4;\n"
      "with profile;\n  raile_evolution=true;\n  thinout=false;\n  profilestep=0.5;\n"
      "  wpf=" +
      F.Wheel + ";\n  wpf=" + F.Wheel2 + ";\n  rpf=" + F.Rail + ";\n  rpf=" + F.Rail +
      ";\n  wpfl0=wheel_a;\n  wpfr0=1;\n  wpfl1=w2;\n  wpfr1=0;\n"
      "  rprfl=0; positionl=10;\n  rprfl=1; positionl=250;\n  rprfr=1; positionr=5;\n"
      "  rail_c=" +
      F.Rail + ";\n  rail_c_r=" + F.Rail +
      ";\n  dar=0.025; dyr=-0.004;\n"
      "  deltay=0.02;\n  usealphaw=false;\n"
      "with curve; type = s_curve;\n  l0=20; p11=40; s1=150; r1=500; h1=0.1; p12=60;\n"
      "  l=70; p21=30; s2=120; r2=400; dy2=0.02; h2=0.08; p22=45;\n"
      "with end;\n";
  ASSERT_EQ(F.Read("all.rwc", Text), 0) << MessageLog->size();
  EXPECT_TRUE(CurvedTrack && EvenTrack && InertialSC0);
  EXPECT_EQ(CreepModel, 2);
  EXPECT_EQ(RailVehicle->MuellerExponent, 4);
  EXPECT_FLOAT_EQ(RailVehicle->Wheels.GetWheel(0)->RadiusDefect, -0.002f);
  EXPECT_EQ(RailVehicle->Wheels.GetWheel(0)->LeftProfileIndex, 0);
  EXPECT_EQ(RailVehicle->Wheels.GetWheel(0)->RightProfileIndex, 1);
  EXPECT_EQ(RailVehicle->Wheels.GetWheel(1)->LeftProfileIndex, 1);
  EXPECT_NEAR(RailTrack->SideFrictionAngle1, M_PI / 6, 1e-15);
  EXPECT_EQ(RailTrack->FrictionRightSideCurve.Count(), 3);
  EXPECT_EQ(RailTrack->RailProfilePositionLeft, (std::vector<double>{10, 250}));
  EXPECT_DOUBLE_EQ(RailTrack->DY1, TRWTrack::GaugeWidening(500));
  EXPECT_DOUBLE_EQ(RailTrack->DY2, 0.02);

  const std::string First = (F.T.Dir / "first.rwc").string();
  const std::string Second = (F.T.Dir / "second.rwc").string();
  ASSERT_EQ(WriteRailwayConfig(First), 0);
  const std::string Written = ReadText(First);
  EXPECT_NE(Written.find("  fangle1=   30.000;"), std::string::npos) << Written;
  EXPECT_NE(Written.find("creep=fastsim_a;"), std::string::npos);
  EXPECT_NE(Written.find("  dr1= -0.002;"), std::string::npos);
  ASSERT_EQ(ReadRailwayConfig(First), 0);
  ASSERT_EQ(ReadRailwayConfig(First), 0);
  EXPECT_EQ(RailVehicle->WheelProfiles.size(), 2u);
  EXPECT_EQ(RailTrack->RailProfileIndexLeft.size(), 2u);
  ASSERT_EQ(WriteRailwayConfig(Second), 0);
  EXPECT_EQ(ReadText(Second), Written);
  if (getenv("SHOWRWC")) std::cerr << Written;
}

TEST(RailwayConfig, EdgeCasesOfTheReader) {
  TConfigFixture F;
  // A capital header is no section: error 4, reading stops.
  EXPECT_EQ(F.Read("cap.rwc", "With Track;\n  track=curve_even;\nwith end;\n"), 4);
  EXPECT_FALSE(CurvedTrack);
  // An older line without its semicolon still reads.
  EXPECT_EQ(F.Read("old.rwc", "with track;\n  lc_smooth=2\nwith end;\n"), 0);
  EXPECT_DOUBLE_EQ(SmoothLength, 2);
  // Capitals in values: FASTSIM is not "fastsim", so it falls to 1 too.
  EXPECT_EQ(F.Read("fs.rwc", "with contact;\n  creep=FASTSIM;\nwith end;\n"), 0);
  EXPECT_EQ(CreepModel, 1);
  // deltay 0 keeps the least step; positionl before any rprfl is ignored.
  EXPECT_EQ(F.Read("dy.rwc", "with profile;\n  positionl=5;\n  deltay=0;\nwith end;\n"), 0);
  EXPECT_DOUBLE_EQ(DeltaY, 0.001);
  EXPECT_TRUE(RailTrack->RailProfilePositionLeft.empty());
  // A creep model without a statement is written without one and a file
  // without it keeps the current model.
  CreepModel = 3;
  const std::string W = (F.T.Dir / "c3.rwc").string();
  ASSERT_EQ(WriteRailwayConfig(W), 0);
  EXPECT_EQ(ReadText(W).find("creep="), std::string::npos);
  EXPECT_EQ(ReadRailwayConfig(W), 0);
  EXPECT_EQ(CreepModel, 3);
  // The wheels section is passed over; an unknown key and a bad number stop
  // the reading with their codes, what was read before stays.
  EXPECT_EQ(F.Read("wh.rwc", "with wheels;\n  x=1;\nwith track;\n  scaley=3;\nwith end;\n"), 0);
  EXPECT_DOUBLE_EQ(RailTrack->ScaleY, 3);
  MessageLog->clear();
  EXPECT_EQ(F.Read("uk.rwc", "with curve;\n  l0=33;\n  zz=1;\n  p11=9;\nwith end;\n"), 3);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find("zz=1"), std::string::npos) << MessageLog->front();
  EXPECT_DOUBLE_EQ(RailTrack->L0, 33);
  EXPECT_NE(RailTrack->P11, 9);
  EXPECT_EQ(F.Read("bad.rwc", "with curve;\n  l0=x1;\nwith end;\n"), 1);
  EXPECT_EQ(F.Read("nohead.rwc", "track=line_even;\nwith end;\n"), 4);
  // A missing file changes nothing.
  EXPECT_EQ(ReadRailwayConfig((F.T.Dir / "none.rwc").string()), 0);
  // dr0 and wpfl3 of a two-wheel vehicle are ignored.
  EXPECT_EQ(F.Read("dr.rwc", "with contact;\n  dr0=1;\nwith end;\n"), 0);
  EXPECT_FLOAT_EQ(RailVehicle->Wheels.GetWheel(0)->RadiusDefect, 0.0f);
}

// Every count and index of the file fed with 0, -1, NaN, 1e9, 2^31 and -2^31:
// each reading ends at once, a count the forces could not walk or an index
// without an absolute value is a bad number (code 1, the count as it was),
// an index beyond the lists is passed over. The gauge change is a number
// with its sign (-1 is one), refused beyond what sizes the contact tables.
TEST(RailwayConfig, HostileCountsAndIndices) {
  const char* Values[] = {"0", "-1", "NaN", "1000000000", "2147483648", "-2147483648"};
  struct Case {
    const char* Section;
    const char* Key;
    int32_t Codes[6];  // the reader's result per value
  };
  const Case Cases[] = {
      {"contact", "nstrip", {1, 0, 1, 1, 1, 1}},
      {"contact", "nelement", {1, 0, 1, 1, 1, 1}},
      {"contact", "m_exponent", {0, 0, 1, 0, 1, 1}},
      {"contact", "dr%s", {0, 0, 0, 0, 0, 0}},  // the wheel number of the key
      {"profile", "rprfl", {0, 0, 1, 0, 1, 1}},
      {"profile", "wpfl%s", {0, 0, 0, 0, 0, 0}},
      {"profile", "wpfl0", {0, 0, 0, 0, 0, 0}},
      {"profile", "dyr", {0, 0, 1, 1, 1, 1}},
  };
  for (const Case& C : Cases)
    for (size_t I = 0; I < std::size(Values); ++I) {
      const std::string V = Values[I];
      std::string Key = C.Key;
      std::string Value = V;
      if (const size_t P = Key.find("%s"); P != std::string::npos) {
        Key.replace(P, 2, V);
        Value = "1";
      }
      SCOPED_TRACE(Key + "=" + Value);
      TConfigFixture F;
      ContactParams.NStrip = 7;
      ContactParams.NElement = 9;
      const auto Start = std::chrono::steady_clock::now();
      const int32_t Code = F.Read("hostile.rwc", std::string("with ") + C.Section + ";\n  " + Key +
                                                     "=" + Value + ";\nwith end;\n");
      EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
      EXPECT_EQ(Code, C.Codes[I]);
      // Only -1 gives a count: its absolute value.
      EXPECT_EQ(ContactParams.NStrip, Key == "nstrip" && Code == 0 ? 1 : 7);
      EXPECT_EQ(ContactParams.NElement, Key == "nelement" && Code == 0 ? 1 : 9);
      // No index that names no profile is kept.
      EXPECT_TRUE(RailTrack->RailProfileIndexLeft.empty());
      for (int32_t W = 0; W < RailVehicle->WheelCount(); ++W) {
        EXPECT_EQ(RailVehicle->Wheels.GetWheel(W)->LeftProfileIndex, -1);
        EXPECT_FLOAT_EQ(RailVehicle->Wheels.GetWheel(W)->RadiusDefect, 0.0f);
      }
      EXPECT_TRUE(std::isfinite(RailTrack->GaugeDelta));
      EXPECT_LE(std::fabs(RailTrack->GaugeDelta), 1.0);
      if (Key == "dyr" && Code == 0) {
        EXPECT_EQ(RailTrack->GaugeDelta, std::stod(V));
      }
    }
}

// The old file stays when the new one cannot be written.
TEST(RailwayConfig, FailedWriteKeepsTheOldFile) {
  TConfigFixture F;
  const std::string Old = F.T.Write("last.rwc", "old");
  // A folder that is a file cannot hold the temporary file.
  EXPECT_EQ(WriteRailwayConfig((F.T.Dir / "last.rwc" / "x.rwc").string()), 11);
  // A target that is a folder cannot be replaced: 47, logged with the path.
  std::filesystem::create_directories(F.T.Dir / "dir.rwc" / "inner");
  MessageLog->clear();
  EXPECT_EQ(WriteRailwayConfig((F.T.Dir / "dir.rwc").string()), 47);
  EXPECT_FALSE(MessageLog->empty());
  EXPECT_TRUE(std::filesystem::is_directory(F.T.Dir / "dir.rwc"));
  EXPECT_FALSE(std::filesystem::exists(F.T.Dir / "dir.rwc.tmp"));
  EXPECT_EQ(ReadText(Old), "old");
  EXPECT_EQ(SaveRailwayConfig(F.T.Dir.string(), ""), 0);
  EXPECT_NE(ReadText(Old).find("with track;"), std::string::npos);
}

// Values the contact computation cannot work with are refused as they are
// read: the message names the key, the value and the file, the reading
// fails, and the value in force stays.
TEST(RailwayConfig, ValuesWithoutMeaningAreRefused) {
  TConfigFixture F;
  struct TRefused {
    const char* Statement;
    const char* Key;
    const char* Value;
  };
  const TRefused Cases[] = {{"nelement=0", "nelement", "0"},
                            {"nstrip=0", "nstrip", "0"},
                            {"e=0", "e", "0"},
                            {"mu=1", "mu", "1"},
                            {"mu=0.5", "mu", "0.5"},
                            {"c0=0", "c0", "0"},
                            {"cr=0", "cr", "0"},
                            {"cphi=0", "cphi", "0"}};
  const TContactParams Before = ContactParams;
  const double Cz = RailTrack->StiffnessZ, Cy = RailTrack->StiffnessY;
  for (const TRefused& C : Cases) {
    SCOPED_TRACE(C.Statement);
    MessageLog->clear();
    const std::string File = "bad_" + std::string(C.Key) + ".rwc";
    EXPECT_EQ(F.Read(File, std::string("with contact;\n  ") + C.Statement + ";\nwith end;\n"), 1);
    ASSERT_EQ(MessageLog->size(), 1u);
    const std::string& M = MessageLog->front();
    EXPECT_NE(M.find(std::string(C.Key) + "=" + C.Value), std::string::npos) << M;
    EXPECT_NE(M.find((F.T.Dir / File).string()), std::string::npos) << M;
    EXPECT_EQ(ContactParams.NElement, Before.NElement);
    EXPECT_EQ(ContactParams.NStrip, Before.NStrip);
    EXPECT_EQ(ContactParams.E, Before.E);
    EXPECT_EQ(ContactParams.Mu, Before.Mu);
    EXPECT_EQ(RailTrack->StiffnessZ, Cz);
    EXPECT_EQ(RailTrack->StiffnessY, Cy);
  }
  // A gauge change of more than a metre either way.
  const double Gauge = RailTrack->GaugeDelta;
  for (const char* V : {"1.5", "-2"}) {
    SCOPED_TRACE(V);
    MessageLog->clear();
    EXPECT_EQ(F.Read("bad_dyr.rwc", std::string("with profile;\n  dyr=") + V + ";\nwith end;\n"),
              1);
    ASSERT_EQ(MessageLog->size(), 1u);
    EXPECT_NE(MessageLog->front().find(std::string("dyr=") + V), std::string::npos);
    EXPECT_NE(MessageLog->front().find((F.T.Dir / "bad_dyr.rwc").string()), std::string::npos);
    EXPECT_EQ(RailTrack->GaugeDelta, Gauge);
  }
  // Sound values still read.
  EXPECT_EQ(
      F.Read("good.rwc", "with contact;\n  nstrip=7; nelement=12; e=2e11; mu=0.3;\nwith end;\n"),
      0);
  EXPECT_EQ(ContactParams.NStrip, 7);
  EXPECT_EQ(ContactParams.NElement, 12);
  EXPECT_DOUBLE_EQ(ContactParams.Mu, 0.3);
  ContactParams = Before;
  // A friction curve that does not read names its statement.
  MessageLog->clear();
  EXPECT_EQ(F.Read("curve.rwc", "with contact;\n  frl_curve={ garbage };\nwith end;\n"), 13);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find("garbage"), std::string::npos) << MessageLog->front();
  EXPECT_EQ(MessageLog->front().find("%s"), std::string::npos) << MessageLog->front();
}

// The railway examples open with their track drawn: their configurations
// keep the rails shown, and reading one builds the rails' and sleepers'
// pictures from the installation's graphic folder.
TEST(RailwayConfig, ExamplesShipWithTheRailsShown) {
  const std::filesystem::path Examples = std::filesystem::path(VX_SOURCE_ROOT) / "examples";
  const std::string OldRoot = InstallRoot;
  InstallRoot = (std::filesystem::path(VX_SOURCE_ROOT) / "install").string();
  const std::filesystem::path OldDir = std::filesystem::current_path();
  int Railway = 0;
  for (const auto& E : std::filesystem::directory_iterator(Examples)) {
    if (!std::filesystem::exists(E.path() / "last.rwc")) continue;
    SCOPED_TRACE(E.path().filename().string());
    ++Railway;
    TConfigFixture F;
    FreeTrackGraphics();
    std::filesystem::current_path(E.path());
    EXPECT_EQ(ReadRailwayConfig((E.path() / "last.rwc").string()), 0);
    std::filesystem::current_path(OldDir);
    EXPECT_TRUE(RailTrack->RailVisible);
    TInpGraphicObject* Rails = TrackRailGraphic();
    ASSERT_NE(Rails, nullptr);
    EXPECT_FALSE(Rails->Elements.empty());
    EXPECT_NE(TrackSleeperGraphic(), nullptr);
  }
  std::filesystem::current_path(OldDir);
  InstallRoot = OldRoot;
  FreeTrackGraphics();
  EXPECT_GE(Railway, 2);
}
