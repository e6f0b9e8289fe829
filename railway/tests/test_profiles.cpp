#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "railway/ContactTables.h"
#include "railway/RWProfile.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayState.h"
#include "railway/tests/RailTestSupport.h"
#include "sim/errors/ErrorCodes.h"

using railtest::TTempFolder;

namespace {

std::string NodeLines(const std::vector<std::array<double, 2>>& P, const char* Code) {
  std::ostringstream S;
  S.precision(17);
  for (size_t I = 0; I < P.size(); ++I)
    S << P[I][0] << '\t' << P[I][1] << '\t' << (I ? Code : "L") << '\n';
  return S.str();
}

bool LogHas(const std::string& Part) {
  for (const auto& L : *MessageLog)
    if (L.find(Part) != std::string::npos) return true;
  return false;
}

}  // namespace

// A straight line of slope s and a circular rail head of radius r, written
// as profile files: heights, slopes and radii against the shapes themselves.
TEST(RailProfile, HeightSlopeAndRadiusOfKnownShapes) {
  TTempFolder T("prof");
  const double S = 0.2, R = 50.0;  // slope; radius in mm
  const std::string Line = T.Write("line.wpf", NodeLines({{-30, -30 * S}, {30, 30 * S}}, "L"));
  auto ArcY = [&](double X) { return std::sqrt(R * R - X * X) - R; };
  const std::string Arc =
      T.Write("head.rpf", NodeLines({{-20, ArcY(-20)}, {0, 0}, {20, ArcY(20)}}, "C"));

  TRWProfile P;
  ASSERT_TRUE(P.LoadFromFile(Line));
  EXPECT_EQ(P.Name, "line");
  EXPECT_EQ(P.Ordinates.size(), 602u);
  EXPECT_NEAR(P.Origin, -0.03, 1e-9);
  EXPECT_FLOAT_EQ(P.Step, 1e-4f);
  for (double X : {-0.0299, -0.01234, 0.0, 0.00005, 0.017777, 0.0299}) {
    EXPECT_NEAR(P.HeightAt(X), S * X, 1e-6 * std::fabs(S * X) + 1e-9) << X;
    EXPECT_NEAR(P.SlopeAt(X), S, 1e-6 * S) << X;
    EXPECT_DOUBLE_EQ(P.RadiusAt(X), 1000.0) << X;
  }
  // Exactly at a sample the sample; a quarter step left of the origin the
  // first segment at the fraction 0.75.
  EXPECT_NEAR(P.HeightAt(P.Origin + 7.0 * P.Step), P.Ordinates[7], 1e-12);
  EXPECT_NEAR(P.HeightAt(P.Origin - 0.25 * P.Step),
              P.Ordinates[0] + 0.75 * (P.Ordinates[1] - P.Ordinates[0]), 1e-12);

  TRailProfile H;
  ASSERT_TRUE(H.LoadFromFile(Arc));
  for (double X : {-0.015, -0.005, 0.0, 0.0033, 0.012}) {
    const double Xmm = X * 1000;
    EXPECT_NEAR(H.HeightAt(X), ArcY(Xmm) / 1000, 1e-7) << X;
    EXPECT_NEAR(H.SlopeAt(X), -Xmm / std::sqrt(R * R - Xmm * Xmm), 1e-5) << X;
    EXPECT_NEAR(std::fabs(H.RadiusAt(X)), R / 1000, 0.01 * R / 1000) << X;
  }
}

TEST(RailProfile, ThinningKeepsNodesAtLeastTheStepApart) {
  TTempFolder T("thin");
  RailVehicle = std::make_unique<TRailVehicle>();
  ASSERT_TRUE(RailVehicle->ThinOut);
  ASSERT_EQ(RailVehicle->ProfileStep, 1.0);
  // Nodes every 0.3 mm: thinned only above 300 nodes, then every fourth
  // node (1.2 mm apart) remains, plus the last.
  struct Case {
    int Nodes;
    int Kept;
  } Cases[] = {{300, 300}, {301, 76}};
  for (const auto& C : Cases) {
    std::vector<std::array<double, 2>> P;
    for (int I = 0; I < C.Nodes; ++I) P.push_back({0.3 * I, 0.01 * I});
    TRWProfile Pr;
    ASSERT_TRUE(
        Pr.LoadFromFile(T.Write('n' + std::to_string(C.Nodes) + ".wpf", NodeLines(P, "L"))));
    ASSERT_EQ(Pr.Curve->Count(), C.Kept) << C.Nodes;
    EXPECT_DOUBLE_EQ(Pr.Curve->Last()->X(), P.back()[0]);
    for (int I = 1; I + 1 < Pr.Curve->Count(); ++I)
      EXPECT_GE(Pr.Curve->GetCurve(I)->X() - Pr.Curve->GetCurve(I - 1)->X(),
                C.Nodes > 300 ? 1.0 : 0.29);
  }
  RailVehicle.reset();
}

TEST(RailProfile, BadFilesAreRefusedAndChangeNothing) {
  TTempFolder T("bad");
  const std::string Good = T.Write("good.rpf", NodeLines({{0, 0}, {10, 1}}, "L"));
  TRailProfile P;
  ASSERT_TRUE(P.LoadFromFile(Good));
  const auto Before = P.Ordinates;

  // Found nowhere: false, the profile as it was, no message.
  MessageLog->clear();
  EXPECT_FALSE(P.LoadFromFile((T.Dir / "none.rpf").string()));
  EXPECT_EQ(P.FileName, Good);
  EXPECT_EQ(P.Ordinates, Before);
  EXPECT_TRUE(MessageLog->empty());

  // The loaded name again: true without reading.
  ContactTablesOutdated = false;
  EXPECT_TRUE(P.LoadFromFile(Good));
  EXPECT_FALSE(ContactTablesOutdated);

  // No curve, or a curve running backwards (fewer than two ordinates): refused
  // with a message, no samples, and the name is forgotten so that a mended
  // file of the same name is really read.
  // The messages: the table's texts 10174 (a value that is no finite
  // number), 389 (cannot be read) and 10172 (no curve of the lateral
  // coordinate).
  struct Case {
    const char* Text;
    std::string Message;
    int32_t Code;
  } Cases[] = {
      {"this is no curve\n", LongestTextPiece(LoadString(10174)), 0},
      {"", LongestTextPiece(LoadString(389)), 0},
      {"0\t0\tL\n5\t1\tL\n-0.2\t0\tL\n", LongestTextPiece(LoadString(10172)),
       RunCodes::StoppedByModel},
      {"0\t0\tL\n5\t1\tL\n-0.3\t0\tL\n", LongestTextPiece(LoadString(10172)),
       RunCodes::StoppedByModel},
  };
  for (const auto& C : Cases) {
    ClearRunCode();
    MessageLog->clear();
    const std::string F = T.Write("bad.rpf", C.Text);
    TRailProfile B;
    EXPECT_FALSE(B.LoadFromFile(F)) << C.Text;
    EXPECT_TRUE(B.Ordinates.empty());
    EXPECT_TRUE(B.FileName.empty());
    ASSERT_GT(C.Message.size(), 10u);
    EXPECT_TRUE(LogHas(C.Message)) << C.Text;
    EXPECT_TRUE(LogHas("bad.rpf"));
    EXPECT_EQ(RunCode, C.Code);
    T.Write("bad.rpf", NodeLines({{0, 0}, {10, 1}}, "L"));
    EXPECT_TRUE(B.LoadFromFile(F));
    EXPECT_EQ(B.Ordinates.size(), 102u);
  }
  ClearRunCode();
  // Just 0.04 mm backwards still gives two ordinates.
  TRailProfile Short;
  EXPECT_TRUE(Short.LoadFromFile(T.Write("short.rpf", "0\t0\tL\n5\t1\tL\n-0.04\t0\tL\n")));
  EXPECT_EQ(Short.Ordinates.size(), 2u);
}

// The width of a profile sizes its samples: the last lateral coordinate fed
// with 0, -1, NaN, 1e9 and 2^31 (millimetres) ends at once, either sampled
// or refused with a message that names the file.
TEST(RailProfile, HostileWidthsEndAtOnce) {
  TTempFolder T("wide");
  const std::string Wide = T.Dir.string() + "/wide.rpf";
  // The refusals: no curve of the lateral coordinate (text 10172), a value
  // that is no finite number or lies beyond 1000 mm, with its line (texts
  // 10174, 10175), wider than 1000 mm (text 10173); no width at all is a
  // vertical step, whose slope is infinite (text 90994).
  struct Case {
    const char* X;
    size_t Ordinates;     // 0: refused
    std::string Message;  // of a refusal
  } Cases[] = {
      {"0", 0, FormatText(LoadString(90994), {Wide, "0", "INF"})},
      {"-1", 0, LongestTextPiece(LoadString(10172))},
      {"NaN", 0, FormatText(LoadString(10174), {Wide, "2", "NaN"})},
      {"1000", 10002, ""},
      {"1001", 0, FormatText(LoadString(10175), {Wide, "2", "1001", "1000"})},
      {"1000000000", 0, FormatText(LoadString(10175), {Wide, "2", "1000000000", "1000"})},
      {"2147483648", 0, FormatText(LoadString(10175), {Wide, "2", "2147483648", "1000"})},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.X);
    ClearRunCode();
    MessageLog->clear();
    const std::string F = T.Write("wide.rpf", std::string("0\t0\tL\n") + C.X + "\t1\tL\n");
    TRailProfile P;
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(P.LoadFromFile(F), C.Ordinates > 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    EXPECT_EQ(P.Ordinates.size(), C.Ordinates);
    if (C.Ordinates == 0) {
      EXPECT_TRUE(LogHas(C.Message));
      EXPECT_TRUE(LogHas("wide.rpf"));
    }
  }
  // Coordinates within a metre of the origin that span more than a metre.
  MessageLog->clear();
  TRailProfile Span;
  const std::string S = T.Write("span.rpf", "-600\t0\tL\n600\t1\tL\n");
  EXPECT_FALSE(Span.LoadFromFile(S));
  EXPECT_TRUE(LogHas(FormatText(LoadString(10173), {S, "1000"})));
  ClearRunCode();
}

TEST(RailProfile, FoundByNameInTheInstallationFolder) {
  TTempFolder T("inst");
  const std::string OldRoot = InstallRoot;
  InstallRoot = T.Dir.string();
  std::filesystem::create_directories(T.Dir / "bin/rw/prf");
  T.Write("bin/rw/prf/coned.wpf", NodeLines({{-10, 0}, {10, 2}}, "L"));
  TRWProfile P;
  EXPECT_TRUE(P.LoadFromFile("/nowhere/coned.wpf"));
  EXPECT_EQ(P.FileName, (T.Dir / "bin/rw/prf/coned.wpf").string());
  EXPECT_EQ(P.Name, "coned");
  EXPECT_NEAR(P.HeightAt(0.0), 0.001, 1e-9);
  InstallRoot = OldRoot;
}

// The profiles of the installation, found by their bare names: a tread
// coned at 1:20 through the nominal circle, a rail head whose crown is a
// circle of 300 mm; together they meet on the tread near the centre and
// on the flange far enough out.
TEST(RailProfile, InstalledProfilesMeetOnTreadAndFlange) {
  const std::string OldRoot = InstallRoot;
  InstallRoot = (std::filesystem::path(VX_SOURCE_ROOT) / "install").string();
  TRWProfile Wheel;
  TRailProfile Rail;
  ASSERT_TRUE(Wheel.LoadFromFile("coned_flange.wpf"));
  ASSERT_TRUE(Rail.LoadFromFile("arc_head.rpf"));
  InstallRoot = OldRoot;
  EXPECT_EQ(Wheel.Name, "coned_flange");
  for (double X : {-0.05, -0.01, 0.0, 0.015}) {
    EXPECT_NEAR(Wheel.HeightAt(X), -0.05 * X, 1e-6) << X;
    EXPECT_NEAR(Wheel.SlopeAt(X), -0.05, 1e-5) << X;
  }
  EXPECT_NEAR(Rail.HeightAt(0), 0, 1e-7);
  EXPECT_NEAR(Rail.RadiusAt(0.005), -0.3, 0.003);
  TContactTable T;
  ASSERT_TRUE(BuildContactTable(T, Rail, Wheel, TContactSearch{}));
  bool Flange = false;
  for (const auto& Row : T) Flange = Flange || Row.HasFlange;
  EXPECT_TRUE(Flange);
}

// A wheel profile written in metres, or one whose lateral coordinate turns
// back (zig-zag), loads with a warning that names the file; a sound profile
// loads without one.
TEST(RailProfile, DoubtfulShapesLoadWithAWarning) {
  TTempFolder T("doubt");
  struct TShape {
    const char* File;
    const char* Text;
    bool Warned;
  } Shapes[] = {
      {"metres.wpf", "-0.07\t0.0035\tL\n0\t0\tL\n0.07\t-0.0035\tL\n", true},
      {"zigzag.wpf", "-70\t3.5\tL\n0\t0\tL\n-10\t1\tL\n70\t-3.5\tL\n", true},
      {"sound.wpf", "-70\t3.5\tL\n0\t0\tL\n70\t-3.5\tL\n", false},
  };
  for (const TShape& S : Shapes) {
    SCOPED_TRACE(S.File);
    MessageLog->clear();
    TRWProfile P;
    EXPECT_TRUE(P.LoadFromFile(T.Write(S.File, S.Text)));
    if (!S.Warned) {
      EXPECT_TRUE(MessageLog->empty());
      continue;
    }
    ASSERT_EQ(MessageLog->size(), 1u);
    EXPECT_NE(MessageLog->front().find(S.File), std::string::npos) << MessageLog->front();
  }
}
