/*
 * Curves are written as text and read back, and the results are compared character by character or
 * through the nodes they produce. The writer tests fix the exact layout: tab-separated fields,
 * CRLF line ends and a header line only where one is needed. The reader tests cover what is
 * accepted, what is kept after a failure and where the stream is left. The file tests combine both
 * directions on stored sample files, whose bytes must survive loading and saving.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "foundation/NumUtils.h"
#include "graphs/curves/tests/CurveTestUtil.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as stored, which the byte comparison depends on. A file that
// cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The process id keeps test programs running at the same time out of each other's files. An
// existing directory is simply reused.
fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("vx_curves_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

std::string Text(TCustomContinuum& C, std::string Before = "", int Indent = 0) {
  std::ostringstream s;
  // The prefix is inserted rather than given to the constructor, because an ostringstream built
  // from a string starts writing at its beginning and would overwrite the prefix.
  s << Before;
  EXPECT_TRUE(C.WriteToStream(s, Indent));
  return s.str();
}

TEST(ContinuumText, ThreeCompleteTexts) {
  TCustomContinuum poly;
  Fill(poly, {{0, 0}, {10, 0, L(), false}, {10, 5}});
  // An open curve with parameter 0 at the start of a stream needs no header. A node that is not
  // smooth carries the word edge before its kind.
  EXPECT_EQ(Text(poly), "0\t0\tL\r\n10\t0\tedge\tL\r\n10\t5\tL\r\n");
  // Into a stream that already holds text: with a header line.
  EXPECT_EQ(Text(poly, "x\r\n"), "x\r\ncontinuum\r\n0\t0\tL\r\n10\t0\tedge\tL\r\n10\t5\tL\r\n");
  EXPECT_EQ(Text(poly, "", 4), "    0\t0\tL\r\n    10\t0\tedge\tL\r\n    10\t5\tL\r\n");

  TCustomContinuum s2;
  Fill(s2, {{0, 0, S2()}, {4, 0, S2()}, {4, 3, S2()}, {0, 0, S2()}}, true);
  s2.SetParam(2.5);
  EXPECT_EQ(Text(s2),
            "continuum closed param=2.5\r\n0\t0\tS2\r\n4\t0\tS2\r\n4\t3\tS2\r\n0\t0\tS2\r\n");

  TCustomContinuum circle;
  Fill(circle, {{0, 0}, {1, 0, C()}});
  circle.Update();  // the recalculation closes a full circle
  EXPECT_EQ(Text(circle), "continuum closed\r\n0\t0\tL\r\n1\t0\tC\r\n");

  TCustomContinuum empty;
  // An empty curve writes nothing, not even the header that text already in the stream would
  // otherwise call for, and still reports success.
  EXPECT_EQ(Text(empty, "x"), "x");
}

TEST(ContinuumText, NumbersWithFourteenDigits) {
  struct Case {
    // The pairs sit on both sides of the switch to exponent form: 0.0001 and 1E13 are written out,
    // while 1E-5 and 1E14 are not. Exponents have no plus sign and no padding zeros.
    double v;
    const char* text;
  } cases[] = {
      {1.0 / 3, "0.33333333333333"}, {0.0001, "0.0001"},  {0.00001, "1E-5"}, {1e14, "1E14"},
      {1e13, "10000000000000"},      {2.5e20, "2.5E20"},  {-0.5, "-0.5"},    {0, "0"},
      {-1.25e-7, "-1.25E-7"},        {123.456, "123.456"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToText(c.v), c.text);
    TCustomContinuum k;
    ASSERT_TRUE(k.LoadFromString(std::string(c.text) + " 0"));
    // The comparison is with the value of the text, not with the original number, since 1/3 cut to
    // fourteen digits does not come back exactly.
    EXPECT_EQ(k.GetCurve(0)->X(), std::stod(c.text));
  }
}

// The node count is checked for failed reads too, because nodes completed before the error stay in
// the continuum.
struct ReadCase {
  const char* text;
  bool ok;
  int nodes;
};

TEST(ContinuumText, ReaderRules) {
  // The order of words is fixed: edge before the kind, closed before param. A node counts once
  // both coordinates are read, so "1 2 3" fails but leaves one node, while "1 x" leaves none.
  // Upper and lower case are equal, and a semicolon ends the text without an error.
  const ReadCase cases[] = {
      {"3 4 edge S2", true, 1},
      {"3 4 S2 edge", false, 1},
      {"continuum param 2\n0 0", false, 0},
      {"continuum param=2 closed\n0 0", false, 0},
      {"1.5 2", true, 1},
      {"1", false, 0},
      {"1 x", false, 0},
      {"1 2 3", false, 1},
      {"1.2.3 4", false, 0},
      {"Continuum Closed\n1 2 Edge s2\n3 4 c", true, 2},
      {"0 0 L\n1 1 foo", false, 2},
      {"0 0\n1 1 ; more", true, 2},
      {"", false, 0},
      {"{ 0 0\n1 1 }", false, 0},
  };
  for (const auto& c : cases) {
    TCustomContinuum k;
    std::istringstream s(c.text);
    EXPECT_EQ(k.ReadFromStream(s), c.ok) << c.text;
    EXPECT_EQ(k.Count(), c.nodes) << c.text;
  }
  TCustomContinuum k;
  std::istringstream s("3 4 edge S2");
  ASSERT_TRUE(k.ReadFromStream(s));
  EXPECT_EQ(k.GetCurve(0)->Class(), S2());
  EXPECT_FALSE(k.GetCurve(0)->Smooth());
  EXPECT_TRUE(k.GetCurve(0)->Selected);
  std::istringstream h("continuum closed param=-1.5E-3\n0 0\n1 1 C\n2 0 b");
  ASSERT_TRUE(k.ReadFromStream(h));
  EXPECT_TRUE(k.Closed());
  EXPECT_EQ(k.Param(), -1.5e-3);
  EXPECT_EQ(k.GetCurve(1)->Class(), C());
  EXPECT_EQ(k.GetCurve(2)->Class(), B());
  // A node line without a kind gives a plain line node.
  EXPECT_EQ(k.GetCurve(0)->Class(), L());
  // Reading replaces what was there.
  std::istringstream t("5 5");
  ASSERT_TRUE(k.ReadFromStream(t));
  EXPECT_EQ(k.Count(), 1);
  // Without a header the closed flag and the parameter return to their defaults instead of keeping
  // the values read before.
  EXPECT_FALSE(k.Closed());
  EXPECT_EQ(k.Param(), 0);
}

TEST(ContinuumText, StreamIsLeftAtTheStoppingToken) {
  TCustomContinuum k;
  std::istringstream s("xx0 0\n1 1 ; rest");
  s.seekg(2);
  ASSERT_TRUE(k.ReadFromStream(s));
  EXPECT_EQ(k.Count(), 2);
  // The position counts from the start of the stream, including the two skipped characters: offset
  // 10 is the semicolon itself, so a caller can go on reading there.
  EXPECT_EQ(s.tellg(), std::streampos(10));
  std::istringstream e("0 0\n1 1  \n");
  ASSERT_TRUE(k.ReadFromStream(e));
  EXPECT_EQ(e.tellg(), std::streampos(10));  // the end, after the trailing blanks
}

TEST(ContinuumText, StringsWithBracesAndAssign) {
  TCustomContinuum k;
  // LoadFromString accepts enclosing braces and blanks around them, while ReadFromStream in the
  // cases above rejects a leading brace.
  ASSERT_TRUE(k.LoadFromString("  {\n    0\t0\tL\n    1\t1\tS2\n  }  "));
  EXPECT_EQ(k.Count(), 2);
  TContinuum copy;
  k.GetCurve(1)->SetSmooth(false);
  k.SetParam(3);
  copy.Assign(k);
  // Comparing the texts covers coordinates, kinds, the edge mark and the parameter in one step;
  // the flag and parameter were changed after loading so that they differ from the defaults.
  EXPECT_EQ(Text(copy), Text(k));
  EXPECT_EQ(copy.GetCurve(1)->Class(), S2());
  EXPECT_FALSE(copy.GetCurve(1)->Smooth());

  TContinuumList list;
  // The header line starts the second continuum; the first one needs none.
  ASSERT_TRUE(list.LoadFromString("{0 0\n1 1\ncontinuum closed\n2 2\n3 3\n4 4}"));
  EXPECT_EQ(list.Count(), 2);
  TContinuumList other;
  other.Assign(list);
  ASSERT_EQ(other.Count(), 2);
  EXPECT_TRUE(other.GetContinuum(1)->Closed());
}

TEST(CurveFiles, RoundTripByteForByte) {
  fs::path dir = TempDir();
  for (const char* name : {"curves.crv", "profile.ppt"}) {
    fs::path src = fs::path(VX_TEST_DATA_DIR) / name;
    TContinuumList list;
    ASSERT_TRUE(list.LoadFromFile(src.string())) << name;
    fs::path out = dir / name;
    ASSERT_TRUE(list.SaveToFile(out.string()));
    EXPECT_EQ(ReadBytes(out), ReadBytes(src)) << name;
    // No file with the temporary suffix may remain beside the result once saving has succeeded.
    EXPECT_FALSE(fs::exists(out.string() + ".tmp~"));
  }
  TContinuumList list;
  ASSERT_TRUE(list.LoadFromFile((fs::path(VX_TEST_DATA_DIR) / "curves.crv").string()));
  ASSERT_EQ(list.Count(), 4);
  EXPECT_FALSE(list.GetContinuum(0)->Closed());
  EXPECT_EQ(list.GetContinuum(1)->Param(), 2.5);
  EXPECT_TRUE(list.GetContinuum(2)->IsFullCircle());
  EXPECT_EQ(list.GetContinuum(3)->GetCurve(1)->Y(), 2.5e20);

  // One continuum per file, as the profile files hold it.
  TCustomContinuum one;
  ASSERT_TRUE(one.LoadFromFile((fs::path(VX_TEST_DATA_DIR) / "profile.ppt").string()));
  EXPECT_EQ(one.Count(), 6);
  ASSERT_TRUE(one.SaveToFile((dir / "one.ppt").string()));
  // A single continuum must write the same bytes as a list holding just that one.
  EXPECT_EQ(ReadBytes(dir / "one.ppt"), ReadBytes(fs::path(VX_TEST_DATA_DIR) / "profile.ppt"));
  fs::remove_all(dir);
}

TEST(CurveFiles, FailuresAndEmptyContinua) {
  TContinuumList list;
  EXPECT_FALSE(list.LoadFromFile((fs::path(VX_TEST_DATA_DIR) / "missing.crv").string()));
  // A stray brace after the last continuum: false, the continua read stay.
  EXPECT_FALSE(list.LoadFromFile((fs::path(VX_TEST_DATA_DIR) / "stray_brace.crv").string()));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetContinuum(0)->Count(), 2);
  TCustomContinuum one;
  EXPECT_FALSE(one.LoadFromFile("/nonexistent/folder/x.wpf"));
  EXPECT_FALSE(one.SaveToFile("/nonexistent/folder/x.wpf"));
  EXPECT_FALSE(list.SaveToFile("/nonexistent/folder/x.crv"));

  // An empty continuum is not written and disappears on reading.
  TContinuumList three;
  Fill(*three.AddNew(), {{0, 0}, {1, 1}});
  three.AddNew();
  Fill(*three.AddNew(), {{2, 2}, {3, 3}});
  std::stringstream s;
  three.WriteToStream(s, 0);
  // The third curve gets a header because the stream already holds text by then, and that header
  // alone separates the two on reading.
  EXPECT_EQ(s.str(), "0\t0\tL\r\n1\t1\tL\r\ncontinuum\r\n2\t2\tL\r\n3\t3\tL\r\n");
  TContinuumList back;
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(back.Count(), 2);
}

}  // namespace
