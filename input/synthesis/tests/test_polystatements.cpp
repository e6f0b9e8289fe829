// Statements of the linear units and the temporary polynomial records.
#include <gtest/gtest.h>

#include <sstream>

#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/ModelTranslation.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/tests/PolyTestSupport.h"
#include "input/synthesis/tests/SynthesisTestSupport.h"
#include "model/tests/ModelFileTestUtil.h"

namespace {

// Checks how polynomials become text: assignment statements for generated code, wrapped to the
// line limit, and temporary records that are written, read back or skipped. SetUp names 40 symbols
// and fixes the layout, so each polynomial built by MakePoly has a predictable text. Statement
// tests compare exact strings, while record tests send a polynomial through a stream or file and
// compare what PolyReadTemp returns. Output language and symbol layout are shared state, so a
// change inside a test affects its later calls.
class PolyStatementTest : public SynthesisStateTest {
 protected:
  void SetUp() override {
    SynthesisStateTest::SetUp();
    std::vector<std::string> Names;
    for (int i = 1; i <= 40; ++i) Names.push_back('s' + std::to_string(i));
    NameSymbols(Names);
    // With T = 10 and R = 5 the coordinate symbols number 2T + 4R = 40, exactly the names given
    // above. Sines are s31 to s35 and cosines s36 to s40.
    SynthesisState.Engine.TransSymbolCount = 10;
    SynthesisState.Engine.RotSymbolCount = 5;
  }
  static std::string Statement(const Poly& P, const std::string& Name) {
    std::ostringstream Out;
    WritePolyToFile(Out, P, Name);
    return Out.str();
  }
};

TEST_F(PolyStatementTest, AssignmentStatements) {
  EXPECT_EQ(Statement({}, "y"), "y:=0;\r\n");
  EXPECT_EQ(Statement(MakePoly({{1, {{1, 1}}}}), "y"), "y:=s1;\r\n");
  EXPECT_EQ(Statement(MakePoly({{-1, {{1, 1}}}}), "y"), "y:=-s1;\r\n");
  EXPECT_EQ(Statement(MakePoly({{2, {{1, 1}}}, {3, {}}}), "y"), "y:=2*s1+3;\r\n");
  // 3e-10 is left out, 3.1e-10 written.
  EXPECT_EQ(Statement(MakePoly({{3e-10, {{1, 1}}}, {1, {{2, 1}}}}), "y"), "y:=s2;\r\n");
  EXPECT_EQ(Statement(MakePoly({{3.1e-10, {{1, 1}}}}), "y"), "y:=3.1E-10*s1;\r\n");
  // Intermediate variables of the linear units.
  const int32_t N = SynthesisState.N_Global_Symbols();
  // A chunk is filled by hand because these symbol numbers lie above the global count. Offset 8000
  // is the last element of the first array, and offset 8001 becomes element 1 of the second.
  TermChunk C;
  C.Coefficient = 1;
  C.FactorCount = 1;
  C.Symbols = {N + 8000};
  C.Exponents = {1};
  std::ostringstream Out;
  WritePolyAssignment(Out, {C}, "y");
  C.Symbols = {N + 8001};
  WritePolyAssignment(Out, {C}, "y");
  // C++ output keeps one array, so offset 8001 is the index itself. The setting stays on for the
  // last check, where ":=" becomes "=" and the numbers 2 and 3 gain a decimal point.
  SynthesisState.OutputLanguage = olCpp;
  WritePolyAssignment(Out, {C}, "y");
  EXPECT_EQ(Out.str(), "y:=_pz1^[8000];\r\ny:=_pz2^[1];\r\ny=_._[8001];\r\n");
  EXPECT_EQ(Statement(MakePoly({{2, {{1, 1}}}, {3, {}}}), "y"), "y=2.0*s1+3.0;\r\n");
}

TEST_F(PolyStatementTest, WrappedLinesEndWithAnOperatorAndKeepExponentsWhole) {
  std::string S = "y:=";
  while (S.size() < 200) S += "+abcdefghi";
  // The loop stops at 3 + 20 * 10 = 203 characters. Without the leading "+" and with ";" the
  // statement is again 203 long, which needs at least three lines of 79.
  S += ";";
  std::ostringstream Out;
  WriteWrappedStatement(Out, S);
  std::istringstream In(Out.str());
  std::string Line, All;
  int Lines = 0;
  while (std::getline(In, Line)) {
    ASSERT_FALSE(Line.empty());
    ASSERT_EQ(Line.back(), '\r');
    Line.pop_back();
    EXPECT_LE(Line.size(), 79u);
    ++Lines;
    All += Line;
    // Only a line with another one after it must end in an operator; the last ends with ";".
    if (In.peek() != EOF) {
      EXPECT_TRUE(Line.back() == '+' || Line.back() == '*') << Line;
    }
  }
  EXPECT_GE(Lines, 3);
  EXPECT_EQ(All, "y:=" + S.substr(4));  // the "+" after ":=" is dropped
  EXPECT_EQ(All.back(), ';');

  // A number's exponent at the cut is never split.
  std::ostringstream Out2;
  // The "*" is character 75 and the number fills 76 to 81, across the limit of 79. The break must
  // therefore come after "*", although the "-" of the exponent also looks like an operator.
  WriteWrappedStatement(Out2, "y:=" + std::string(71, 'a') + "*1.5E-7*b;");
  EXPECT_EQ(Out2.str().find("E-\r\n"), std::string::npos) << Out2.str();
  EXPECT_NE(Out2.str().find("\r\n1.5E-7*b;"), std::string::npos) << Out2.str();
}

TEST_F(PolyStatementTest, TemporaryRecordsRoundTrip) {
  std::mt19937 Gen(3);
  std::stringstream F;
  std::vector<Poly> Written;
  // Random polynomials without cosines (the record of a cosine squared is
  // reduced first, which the next case checks).
  for (int k = 0; k < 20; ++k) {
    std::vector<TTermSpec> Terms;
    // A count of zero is wanted too: it gives the empty polynomial, whose record is "@" alone.
    const int n = int(Gen() % 6);
    for (int t = 0; t < n; ++t) {
      TTermSpec T{(double(int(Gen() % 2001)) - 1000) / 7.0, {}};
      const int f = int(Gen() % 4);
      for (int i = 0; i < f; ++i) T.Factors.push_back({1 + int(Gen() % 30), 1 + int(Gen() % 3)});
      Terms.push_back(T);
    }
    Poly P = MakePoly(Terms);
    Poly Q = PolyCopy(P);
    // PolyWriteTemp may reduce its argument in place, so the polynomial kept for comparison is the
    // one left after the call.
    PolyWriteTemp(F, Q);
    Written.push_back(std::move(Q));
  }
  // All records share one stream, so each read must stop just behind its own "@" or the following
  // ones would be misread.
  for (const Poly& W : Written) {
    Poly R;
    PolyReadTemp(F, R);
    ASSERT_EQ(R.Terms.size(), W.Terms.size());
    for (size_t t = 0; t < W.Terms.size(); ++t) {
      EXPECT_EQ(R.Terms[t].Words, W.Terms[t].Words);
      // Records hold 15 significant digits, and sevenths do not fit in them. Words must match
      // exactly, coefficients only to that rounding.
      EXPECT_NEAR(R.Terms[t].Coefficient, W.Terms[t].Coefficient,
                  1e-14 * std::fabs(W.Terms[t].Coefficient));
    }
  }
}

TEST_F(PolyStatementTest, TemporaryRecordForms) {
  std::ostringstream F;
  Poly One = MakePoly({{1, {}}});
  PolyWriteTemp(F, One);
  Poly Zero;
  PolyWriteTemp(F, Zero);
  Poly P = MakePoly({{0.001, {{2, 1}}}, {-1.5, {}}});
  PolyWriteTemp(F, P);
  EXPECT_EQ(F.str(),
            " 1.00000000000000E+0000\r\n&\r\n@\r\n"
            "@\r\n"
            " 1.00000000000000E-0003\r\n1\r\n9\r\n&\r\n-1.50000000000000E+0000\r\n&\r\n@\r\n");
  // cos² x is written as x - sin² x, and the caller keeps the reduced form.
  const int32_t T = 10, R = 5, a = 1;
  // These give s31 and s36, the sine and cosine of angle 1 in the layout set by SetUp.
  const int32_t Sin = 2 * T + 2 * R + a, Cos = 2 * T + 3 * R + a;
  Poly C = MakePoly({{1, {{Cos, 2}, {1, 1}}}});
  std::stringstream G;
  PolyWriteTemp(G, C);
  Poly Expected = MakePoly({{1, {{1, 1}}}, {-1, {{Sin, 2}, {1, 1}}}});
  EXPECT_EQ(PolyText(C), PolyText(Expected));
  Poly Back;
  PolyReadTemp(G, Back);
  EXPECT_EQ(PolyText(Back), PolyText(Expected));
}

TEST_F(PolyStatementTest, DamagedRecordsAreErrorsNotLoops) {
  std::ostringstream F;
  Poly P = MakePoly({{2.5, {{3, 2}}}, {-1, {{1, 1}}}});
  PolyWriteTemp(F, P);
  const std::string Good = F.str();
  // Word and term order count as damage because polynomials are held in descending order: word 2
  // must precede word 1, and the s2 term must precede the constant.
  const std::string Cases[] = {
      Good.substr(0, Good.size() - 3),                          // no "@"
      Good.substr(0, Good.find("&")),                           // cut inside a term
      "",                                                       // empty file
      " 2.5000000000000E+000x\r\n&\r\n@\r\n",                   // a coefficient with garbage
      " 1.5.2\r\n&\r\n@\r\n",                                   // a number converted in part
      " 1.0E+0000\r\n1\r\n\r\n&\r\n@\r\n",                      // an empty value line
      " 1.0E+0000\r\nx\r\n9\r\n&\r\n@\r\n",                     // an index that is no number
      " 1.0E+0000\r\n1\r\n999999999999\r\n&\r\n@\r\n",          // a value out of range
      " 1.0E+0000\r\n1\r\n9\r\n2\r\n9\r\n&\r\n@\r\n",           // words out of order
      " 1.0E+0000\r\n&\r\n 1.0E+0000\r\n1\r\n9\r\n&\r\n@\r\n",  // terms out of order
      " inf\r\n&\r\n@\r\n",
  };
  for (const std::string& Text : Cases) {
    std::istringstream In(Text);
    Poly R;
    EXPECT_THROW(PolyReadTemp(In, R), ESynthesisError) << Text;
    // Skipping has to refuse the same damage as reading, so it cannot simply search for the next
    // "@".
    std::istringstream In2(Text);
    EXPECT_THROW(PolySkipTemp(In2), ESynthesisError) << Text;
  }
  // The good record skips and reads.
  std::istringstream In(Good + Good);
  PolySkipTemp(In);
  Poly R;
  PolyReadTemp(In, R);
  EXPECT_EQ(PolyText(R), PolyText(P));
}

TEST_F(PolyStatementTest, RecordsThroughTheTemporaryFiles) {
  TTempFolder Dir;
  const std::filesystem::path Name = Dir.Path / "kin.tmp";
  std::ofstream Out;
  OpenTextForWrite(Out, Name);
  Poly P = MakePoly({{2.5, {{3, 2}}}, {-1, {{1, 1}}}});
  PolyWriteTemp(Out, P);
  // Closing flushes the buffered record to disk before the file is opened for reading.
  Out.close();
  std::ifstream In;
  OpenTextForRead(In, Name);
  Poly R;
  PolyReadTemp(In, R);
  EXPECT_EQ(PolyText(R), PolyText(P));
  // The end of the file where the next record should be is an error.
  EXPECT_THROW(PolyReadTemp(In, R), ESynthesisError);
  std::ifstream Missing;
  EXPECT_THROW(OpenTextForRead(Missing, Dir.Path / "none.tmp"), ESynthesisError);
  std::ofstream Bad;
  EXPECT_THROW(OpenTextForWrite(Bad, Dir.Path / "no folder" / "x.tmp"), ESynthesisError);
}

}  // namespace
