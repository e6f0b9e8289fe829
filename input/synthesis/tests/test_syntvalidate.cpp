/*
 * Checks the validators for text meant for Pascal and C++ source: names, numbers and references to
 * connection arrays. Each test runs a set of inputs through the functions and prints the offending
 * input on failure. Names have to satisfy the rules of both languages at once; numbers and
 * references are accepted only when the whole text fits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "input/synthesis/SyntValidate.h"

TEST(SyntValidate, IdentifiersOfBothOutputLanguages) {
  // Pascal compares words without regard to case, C++ exactly: Begin and END are refused through
  // Pascal, double through C++, while Double passes.
  const std::pair<const char*, bool> Cases[] = {
      {"l", true},        {"mass_1", true}, {"L2x", true},      {"", false},      {"1a", false},
      {"_x", false},      {"a-b", false},   {"a b", false},     {"a;b", false},   {"int", false},
      {"double", false},  {"class", false}, {"Begin", false},   {"END", false},   {"div", false},
      {"nullptr", false}, {"ä", false},     {"integer", false}, {"Double", true}, {"mod", false},
  };
  for (const auto& [Name, Ok] : Cases) EXPECT_EQ(IsSafeIdentifier(Name), Ok) << Name;
}

TEST(SyntValidate, EveryRefusedNameGivesItsReason) {
  const std::pair<const char*, const char*> Cases[] = {
      {"2x", "not a plain name"},
      {"_k", "not a plain name"},
      {"char8_t", "reserved word of C++"},
      {"Otherwise", "reserved word of Pascal"},  // Free Pascal names no unit so
      {"system", "reserved word of Pascal"},
      {"Published", "reserved word of Pascal"},  // no field in Delphi mode
      {"pi", "the constant pi"},
      {"PI", "the constant pi"},
      {"E", "the constant e"},
      {"EXTERN_C", "macro of the C headers"},  // the frame's own
      {"M_PI", "macro of the C headers"},
      {"M_PI_2f64", "macro of the C headers"},
      {"M_SQRT1_2l", "macro of the C headers"},
      {"RAND_MAX", "macro of the C headers"},
      {"EXIT_SUCCESS", "macro of the C headers"},
      {"INFINITY", "macro of the C headers"},
      {"HUGE_VAL_F128", "macro of the C headers"},
      {"INT_LEAST16_MIN", "macro of the C headers"},
      {"UINT64_MAX", "macro of the C headers"},
      {"math_errhandling", "macro of the C headers"},
      {"BYTE_ORDER", "macro of the C headers"},
      // Names like macros but not macros (C++ compares names exactly).
      {"M_PIx", nullptr},
      {"m_pi", nullptr},
      {"Infinity", nullptr},
      {"M_2", nullptr},
      {"UINT_LEAST8_MIN", nullptr},
      {"INT128_MAX", nullptr},
      {"pi2", nullptr},
      {"e1", nullptr},
  };
  for (const auto& [Name, Reason] : Cases) {
    // An empty fault means that the name is usable. Both functions are checked on each row, since
    // they must agree: a name is accepted exactly when no fault is given.
    const std::string Fault = SourceNameFault(Name);
    if (Reason == nullptr) {
      EXPECT_EQ(Fault, "") << Name;
      EXPECT_TRUE(IsSafeIdentifier(Name)) << Name;
    } else {
      EXPECT_NE(Fault.find(Reason), std::string::npos) << Name << ": " << Fault;
      EXPECT_FALSE(IsSafeIdentifier(Name)) << Name;
    }
  }
}

TEST(SyntValidate, NumbersReadCompletelyAndFinite) {
  const struct {
    const char* Text;
    bool Ok;
    double Value;
  } Cases[] = {
      {"1.5", true, 1.5},  {" -2e3 ", true, -2000}, {".5", true, 0.5},        {"1.5.2", false, 0},
      {"1e400", false, 0}, {"inf", false, 0},       {"nan", false, 0},        {"", false, 0},
      {"0x10", false, 0},  {"2a", false, 0},        {"1.5E-7", true, 1.5e-7},
  };
  for (const auto& C : Cases) {
    double V = 0;
    EXPECT_EQ(ParseSyntNumber(C.Text, V), C.Ok) << C.Text;
    // V is compared only after a success, so what a refused text leaves in it is not fixed here.
    // Blanks around a number are allowed, as " -2e3 " gives -2000, but 1e400 overflows a double
    // and is refused.
    if (C.Ok) {
      EXPECT_DOUBLE_EQ(V, C.Value) << C.Text;
    }
  }
}

TEST(SyntValidate, ConnectionArrayReferences) {
  TConnArrayRef R;
  // The prefix comes back in one fixed spelling whatever the case of the input, _bforce as
  // _bForce, and the indices stay text. Both [2,3] and [1][2][3] are valid groupings.
  ASSERT_TRUE(ParseConnArrayRef("_bforce[2,3]", R));
  EXPECT_EQ(R.Prefix, "_bForce");
  EXPECT_EQ(R.Indices, (std::vector<std::string>{"2", "3"}));
  ASSERT_TRUE(ParseConnArrayRef("_TINERTIA[1][2][3]", R));
  EXPECT_EQ(R.Prefix, "_TInertia");
  EXPECT_EQ(R.Indices.size(), 3u);
  // An index has to be a positive whole number, at least one is required, and nothing may follow
  // the last bracket.
  for (const char* Bad : {"_bforce[i,2]", "_bforce[0]", "_bforce[1", "_bforce[]", "_xforce[1]",
                          "_bforce[1];x", "_bforce[1]+[2]", "_bforce[-1]", "_bforce"})
    EXPECT_FALSE(ParseConnArrayRef(Bad, R)) << Bad;
}
