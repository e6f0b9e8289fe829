#include <gtest/gtest.h>

#include "railway/FileForce.h"
#include "railway/tests/RailTestSupport.h"

using railtest::TTempFolder;

TEST(FileForce, InterpolationAlongThePathAndItsEdges) {
  TTempFolder T("force");
  TFileForce F;
  F.LoadFile(2, T.WriteFloats("fy.frc", {0, 1, 2}));
  F.LoadFile(3, T.WriteFloats("one.frc", {5}));
  EXPECT_EQ(F.Samples[1], (std::vector<float>{0, 1000, 2000}));
  const struct {
    double X, Y;
  } Cases[] = {{0.15, 1500}, {0.2, 0},    {0.25, 0},   {-0.05, 0},
               {-3, 0},      {0.05, 500}, {0.1, 1000}, {0.125, 1250}};
  for (const auto& C : Cases) {
    const auto V = F.ValueAt(C.X);
    EXPECT_NEAR(V[1], C.Y, 1e-9) << C.X;
    EXPECT_EQ(V[0], 0) << C.X;  // no samples
    EXPECT_EQ(V[2], 0) << C.X;  // one sample cannot be interpolated
  }
}

TEST(FileForce, LoadingKeepsOrEmptiesTheRow) {
  TTempFolder T("forceload");
  TFileForce F;
  const std::string Good = T.WriteFloats("fx.frc", {1, 2});
  F.LoadFile(1, Good);
  // Row 4 and a file found nowhere change nothing.
  F.LoadFile(4, Good);
  F.LoadFile(1, (T.Dir / "none.frc").string());
  EXPECT_EQ(F.FileNames[0], Good);
  EXPECT_EQ(F.Samples[0], (std::vector<float>{1000, 2000}));
  // An empty file leaves the row without samples.
  const std::string Empty = T.WriteFloats("empty.frc", {});
  F.LoadFile(1, Empty);
  EXPECT_EQ(F.FileNames[0], Empty);
  EXPECT_TRUE(F.Samples[0].empty());
  EXPECT_EQ(F.ValueAt(0.05)[0], 0);
  // Found by its name among the data files of the installation.
  const std::string OldRoot = InstallRoot;
  InstallRoot = T.Dir.string();
  std::filesystem::create_directories(T.Dir / "bin/rw");
  T.WriteFloats("bin/rw/fz.frc", {3, 4});
  F.LoadFile(3, "/elsewhere/fz.frc");
  EXPECT_EQ(F.Samples[2], (std::vector<float>{3000, 4000}));
  InstallRoot = OldRoot;
}
