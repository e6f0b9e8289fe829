// The parameter file: written and read back, the readers' line rules, the
// host's filter, the comparison and the identifier listing.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SolverTestSupport.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/Joints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/tests/support/FileText.h"
#include "sim/solvers/ParFile.h"

namespace {

class ParFileTest : public BatchLogTest {
 protected:
  void SetUp() override {
    BatchLogTest::SetUp();
    InstallJointServices();
    Dir = std::filesystem::temp_directory_path() / ("vx_parfile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    Model.Name = "car";
    X = Model.Identifiers->AddIdentifier("x", true, 2, true, "length");
    E = Model.Identifiers->AddIdentifier("e", true, 0, true, "");
    E->SetExpression("2*x");
    auto* h = new TSubsystem(&Model);
    Model.Subsystems.Add(h);
    h->SetKind(SubsystemKind::Included);
    h->SetName("axle");
    Sub = h->ModelObject();
    R = Sub->Identifiers->AddIdentifier("r", true, 0.4, true, "");
    Sub->UpdateLists(false);
    Model.UpdateLists(false);
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    BodyJointServices = {};
    ModelServices = {};
    BatchLogTest::TearDown();
  }
  std::filesystem::path Write(const std::string& Text) {
    const auto p = Dir / "in.par";
    std::ofstream(p, std::ios::binary) << Text;
    return p;
  }
  std::filesystem::path Dir;
  TVXSimpleObject Model{nullptr};
  TMBSSubsystem* Sub = nullptr;
  TIdentifier *X = nullptr, *E = nullptr, *R = nullptr;
};

TEST_F(ParFileTest, WrittenValuesReadBackTheSame) {
  X->SetValue(0.1 + 0.2);
  R->SetValue(-1e-10);
  ASSERT_EQ(SaveParameterFile(Dir / "m.par", Model, true), 0);
  EXPECT_EQ(ReadAll(Dir / "m.par"), "par\r\nx = 0.3\r\naxle.r = -1E-10\r\n");
  X->SetValue(7);
  R->SetValue(7);
  std::vector<std::string> accepted, notFound;
  ASSERT_EQ(ReadParameterFile(Dir / "m.par", Model, &accepted, &notFound), 0);
  EXPECT_EQ(X->Value, 0.3);
  EXPECT_EQ(R->Value, -1e-10);
  EXPECT_EQ(E->Expression, "2*x");
  EXPECT_EQ(accepted, (std::vector<std::string>{"x = 0.3", "axle.r = -1E-10"}));
  EXPECT_TRUE(notFound.empty());
}

TEST_F(ParFileTest, ReaderLineRules) {
  struct TCase {
    const char* Line;
    double X;  // x after reading
    bool NotFound;
  } Cases[] = {
      {"x = 1.5", 1.5, false},     {"x=1.5", 1.5, false},  // the value is the text after "="
      {"x=1", 1, false},           {"x = 2.5 \"a comment = 9", 2.5, false},
      {"  x   =   3  ", 3, false}, {"=4", 2, false},
      {"x 4", 2, false},           {"x = abc", 2, false},
      {"nosuch.x = 5", 2, false},  // unknown subsystem path: skipped silently
      {"y = 5", 2, true},
  };
  for (const auto& C : Cases) {
    X->SetValue(2);
    std::vector<std::string> notFound;
    ASSERT_EQ(ReadParameterFile(Write(std::string("par\r\n") + C.Line + "\r\n"), Model, nullptr,
                                &notFound),
              0);
    EXPECT_EQ(X->Value, C.X) << C.Line;
    EXPECT_EQ(notFound.size(), C.NotFound ? 1u : 0u) << C.Line;
  }
  // The first line is skipped whatever it holds; a subsystem's identifier.
  ASSERT_EQ(ReadParameterFile(Write("x = 9\naxle.r = 4\n"), Model), 0);
  EXPECT_EQ(X->Value, 2);
  EXPECT_EQ(R->Value, 4);
  // An expression identifier is accepted but keeps its expression.
  std::vector<std::string> accepted;
  ASSERT_EQ(ReadParameterFile(Write("par\ne = 5\n"), Model, &accepted), 0);
  EXPECT_EQ(E->Expression, "2*x");
  EXPECT_EQ(accepted, std::vector<std::string>{"e = 5"});
  EXPECT_EQ(ReadParameterFile(Dir / "missing.par", Model), 40);
}

// A value that reads as a number that is not finite (NaN, an infinity, one
// beyond a double) refuses the whole file, through both readers: nothing is
// set, and the reader reports code 63 with the path, the name and the value.
// Text that is no number at all, and a value too small for a double, stay
// ignored as before, and an expression identifier keeps its expression.
TEST_F(ParFileTest, ValuesThatAreNoFiniteNumbersRefuseTheFile) {
  const struct {
    const char* Value;
    int32_t Code;
  } Cases[] = {{"nan", 63},    {"inf", 63}, {"-Infinity", 63}, {"1e400", 63},
               {"-1e999", 63}, {"abc", 0},  {"1e-400", 0},     {"1e300", 0}};
  for (const bool Into : {false, true})
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(C.Value) + (Into ? " (into)" : ""));
      X->SetValue(2);
      R->SetValue(0.4);
      MessageLog->clear();
      const auto P = Write(std::string("par\r\naxle.r = 7\r\nx = ") + C.Value + "\r\ne = nan\r\n");
      const TParFilter All{{"x", true}, {"axle.r", true}, {"e", true}};
      EXPECT_EQ(Into ? ReadParameterFileInto(Model, P, &All) : ReadParameterFile(P, Model), C.Code);
      if (C.Code == 0) {
        EXPECT_EQ(R->Value, 7);
        EXPECT_EQ(X->Value, std::string(C.Value) == "1e300" ? 1e300 : 2);
        EXPECT_TRUE(MessageLog->empty());
        continue;
      }
      EXPECT_EQ(R->Value, 0.4);  // the line before is not taken either
      EXPECT_EQ(X->Value, 2);
      ASSERT_EQ(MessageLog->size(), 1u);
      EXPECT_NE(MessageLog->front().find(
                    FormatText(LoadString(90980), {P.string() + ": x = " + C.Value})),
                std::string::npos)
          << MessageLog->front();
    }
  EXPECT_EQ(E->Expression, "2*x");
}

TEST_F(ParFileTest, FiltersOfTheTwoReaders) {
  const auto p = Write("par\nx = 5\naxle.r = 6\n");
  const TParFilter filter{{"x", false}};
  ASSERT_EQ(ReadParameterFile(p, Model, nullptr, nullptr, &filter), 0);
  EXPECT_EQ(X->Value, 2);  // unchecked
  EXPECT_EQ(R->Value, 6);  // not in the filter: taken
  R->SetValue(0.4);
  const TParFilter only{{"x", true}};
  ASSERT_EQ(ReadParameterFileInto(Model, p, &only), 0);
  EXPECT_EQ(X->Value, 5);
  EXPECT_EQ(R->Value, 0.4);  // not in the filter: skipped
}

TEST_F(ParFileTest, ComparisonListsDifferencesAndChangesNothing) {
  std::vector<std::string> diff, notFound;
  ASSERT_EQ(
      CompareParameterFile(Write("par\nx = 2\naxle.r = 0.5\nq = 1\n"), Model, &diff, &notFound), 0);
  EXPECT_EQ(diff, std::vector<std::string>{"axle.r = 0.5 (0.4)"});
  EXPECT_EQ(notFound, std::vector<std::string>{"q"});
  EXPECT_EQ(R->Value, 0.4);
}

TEST_F(ParFileTest, ListingAndWriteFailure) {
  ASSERT_TRUE(WriteIdentifierListing(Dir / "ids.txt", Model));
  EXPECT_EQ(ReadAll(Dir / "ids.txt"), "x = 2  length\r\ne = 2*x (4) \r\naxle.r = 0.4  \r\n");
  EXPECT_EQ(SaveParameterFile(Dir / "no" / "m.par", Model, true), 48);
  EXPECT_NE(Log().find((Dir / "no" / "m.par").string()), std::string::npos);
}

}  // namespace
