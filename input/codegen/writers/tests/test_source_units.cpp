// The C++ element routine split into separate source units, built by the
// build driver with the real g++: the library answers exactly what the
// library of one unit answers (the same statements, with their locals), and
// a later run with fewer units leaves none of the earlier ones behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/writers/tests/EndToEndSupport.h"
#include "input/codegen/writers/tests/WriterTestSupport.h"

namespace {

class SourceUnitsTest : public SourceWriterTest {
 protected:
  void SetUp() override {
    SourceWriterTest::SetUp();
    SavedRoot = InstallRoot;
    InstallRoot = FrameFolder().parent_path().string();  // its com/ holds the frame
  }
  void TearDown() override {
    InstallRoot = SavedRoot;
    ElementChunkSize = 2000;
    ElementUnitStatements = 4000;
    SourceWriterTest::TearDown();
  }
  // Synthesis and C++ build of chain8 with the given sizes.
  void Build(int32_t ChunkSize, int32_t UnitStatements) {
    ElementChunkSize = ChunkSize;
    ElementUnitStatements = UnitStatements;
    ASSERT_TRUE(Run("chain8", olCpp)) << AllLogged();
    Model->SetName("chain8");
    Model->Dir = Parent.string();
    TStrings Protocol;
    ASSERT_TRUE(BuildModelLibrary(*Model, olCpp, &Protocol))
        << AllLogged() << ReadAll(Parent / "chain8" / CompilerOutputName);
  }
  // Mass matrix and force column at a few random states.
  static std::vector<double> Outputs(const fs::path& Folder) {
    e2e::TModelLib Lib(Folder, 8, 8, {0.5, 1});
    std::mt19937 R(5);
    std::uniform_real_distribution<double> U(-2, 2);
    std::vector<double> All;
    for (int n = 0; n < 4; ++n) {
      std::vector<double> q(8), v(8), ap(8), M, F;
      for (size_t i = 0; i < 8; ++i) q[i] = U(R), v[i] = U(R), ap[i] = U(R);
      EXPECT_EQ(Lib.Evaluate(q, v, ap, M, F), 1);
      All.insert(All.end(), M.begin(), M.end());
      All.insert(All.end(), F.begin(), F.end());
    }
    return All;
  }
  std::string SavedRoot;
};

TEST_F(SourceUnitsTest, SplitLibraryAnswersAsTheLibraryOfOneUnit) {
  Prepare("chain8", "chain8");
  const fs::path C = LanguageFolder("chain8", olCpp);
  Build(2000, 4000);  // about 1,100 statements: one unit
  EXPECT_TRUE(ReadSourceUnitList(C / SourceUnitListName).empty());
  const std::vector<double> One = Outputs(Parent / "chain8");

  Build(50, 120);
  const std::vector<std::string> Units = ReadSourceUnitList(C / SourceUnitListName);
  ASSERT_GT(Units.size(), 5u);
  for (const std::string& U : Units) EXPECT_TRUE(fs::exists(C / U)) << U;
  EXPECT_NE(ReadAll(C / "chain8E.hpp")
                .find("void DoElement1_1( VectRPtr _x, VectRPtr _v, "
                      "integer _isubs, _chain8VarPtr _ );"),
            std::string::npos);
  EXPECT_EQ(Outputs(Parent / "chain8"), One);  // the same statements: the same values

  // Fewer units: the earlier ones are gone, so none is linked by mistake.
  Build(50, 400);
  const std::vector<std::string> Fewer = ReadSourceUnitList(C / SourceUnitListName);
  ASSERT_LT(Fewer.size(), Units.size());
  for (size_t i = Fewer.size(); i < Units.size(); ++i) EXPECT_FALSE(fs::exists(C / Units[i]));
  EXPECT_EQ(Outputs(Parent / "chain8"), One);
}

}  // namespace
