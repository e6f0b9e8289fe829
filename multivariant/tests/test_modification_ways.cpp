// Ways of varying a value: list and loop texts, their writers, moving
// values, the change events and the radio-group selections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multivariant/ModificationWays.h"

namespace {

TEST(ModificationWays, ListTexts) {
  struct TCase {
    std::string Text;
    std::vector<double> Values;
    bool ParseError;
  } Cases[] = {
      {"[1, 2.5, -3E-2]", {1, 2.5, -0.03}, false},
      {"[]", {}, false},
      {"[1, 2,]", {1, 2}, false},
      {"[1 2]", {1}, true},
      {"1, 2", {}, true},
      {"[$10, 1e3, -4]", {16, 1000, -4}, false},
      {"[1, x, 3]", {1}, false},  // a non-number ends the list
  };
  for (const TCase& C : Cases) {
    TNumericalValueList L;
    int Changes = 0;
    L.OnChange = [&](TModificationWay*) { ++Changes; };
    if (C.ParseError)
      EXPECT_THROW(L.ParseValues(C.Text), EListParseError) << C.Text;
    else
      EXPECT_NO_THROW(L.ParseValues(C.Text)) << C.Text;
    EXPECT_EQ(L.Items, C.Values) << C.Text;
    EXPECT_EQ(Changes, 0) << C.Text;
  }
  // Parsing appends; a real with two points does not convert.
  TNumericalValueList L;
  L.ParseValues("[1]");
  L.ParseValues("[2, 3]");
  EXPECT_EQ(L.Items, (std::vector<double>{1, 2, 3}));
  EXPECT_THROW(L.ParseValues("[1.2.3]"), EListConvertError);

  // The writer, read back to the same line.
  L.Items = {1, 2.5, -0.03, 1e-7, 1.5e20, 0.1};
  std::vector<std::string> Lines;
  L.WriteTo(Lines, 2);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "  listitems=[1, 2.5, -0.03, 1E-7, 1.5E20, 0.1];");
  TNumericalValueList R;
  R.ParseValues(Lines[0].substr(Lines[0].find('['), Lines[0].size() - Lines[0].find('[') - 1));
  EXPECT_EQ(R.Items, L.Items);
}

TEST(ModificationWays, LoopTexts) {
  TLoop L;
  EXPECT_EQ(L.Count(), 0);  // nothing generated on creation
  int Changes = 0;
  L.OnChange = [&](TModificationWay*) { ++Changes; };
  L.ParseLoop("[5, 0, 1]");
  ASSERT_EQ(L.Items, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(Changes, 1);  // the clearing of the generation only

  // Repeated addition of the step, the last value exactly Last.
  L.ParseLoop("[4, 0.1, 0.4]");
  ASSERT_EQ(L.Count(), 4);
  EXPECT_EQ(L.Items[1], 0.1 + 0.1);
  EXPECT_EQ(L.Items[2], 0.1 + 0.1 + 0.1);
  EXPECT_EQ(L.Items[3], 0.4);
  for (const auto& [Text, Values] : std::vector<std::pair<std::string, std::vector<double>>>{
           {"[1, 3, 7]", {3}}, {"[0, 3, 7]", {}}, {"[-2, 3, 7]", {}}}) {
    L.ParseLoop(Text);
    EXPECT_EQ(L.Items, Values) << Text;
  }

  std::vector<std::string> Lines;
  L.ParseLoop("[3, -1.5, 2E-7]");
  L.WriteTo(Lines, 0);
  EXPECT_EQ(Lines[0], "loopitems=[3, -1.5, 2E-7];");

  // A count that is no integer, a missing comma: the fields read before
  // the fault keep their values.
  TLoop B;
  EXPECT_THROW(B.ParseLoop("[2.5, 0, 1]"), EListConvertError);
  EXPECT_THROW(B.ParseLoop("[7 0, 1]"), EListParseError);
  EXPECT_EQ(B.PointCount, 7);
  EXPECT_EQ(B.Count(), 0);

  // AssignLoop generates with notification: one per value and the clear.
  TLoop C;
  int CChanges = 0;
  C.OnChange = [&](TModificationWay*) { ++CChanges; };
  L.ParseLoop("[3, 0, 1]");
  C.AssignLoop(L);
  EXPECT_EQ(C.Items, (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(CChanges, 4);
}

TEST(ModificationWays, MoveDeleteAssignAndEvents) {
  struct TCase {
    int From, To;
    std::vector<double> After;
  } Cases[] = {
      {0, 3, {2, 3, 1, 4}}, {3, 0, {4, 1, 2, 3}}, {1, 1, {1, 2, 3, 4}}, {2, 4, {1, 2, 4, 3}}};
  for (const TCase& C : Cases) {
    TNumericalValueList L;
    int Changes = 0;
    L.OnChange = [&](TModificationWay* S) {
      EXPECT_EQ(S, &L);
      ++Changes;
    };
    L.Items = {1, 2, 3, 4};
    L.MoveValue(C.From, C.To);
    EXPECT_EQ(L.Items, C.After) << C.From << "->" << C.To;
    EXPECT_EQ(Changes, 1);
  }
  TNumericalValueList L;
  int Changes = 0;
  L.OnChange = [&](TModificationWay*) { ++Changes; };
  L.AddValue(false, 1);
  L.AddValue(true, 2);
  L.Delete(0);
  EXPECT_EQ(L.Items, std::vector<double>{2});
  EXPECT_EQ(Changes, 2);
  TLoop Src;
  Src.ParseLoop("[3, 1, 3]");
  L.AssignValues(Src);
  EXPECT_EQ(L.Items, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Changes, 3);  // the clear only
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(Changes, 4);
}

TEST(ModificationWays, RadioGroupSelections) {
  std::vector<TRadioOption> Options{{"dry", 0.3}, {"wet", 0.1}, {"ice", 0.05}};
  TRadioGroupValueList R;
  int Changes = 0;
  R.OnChange = [&](TModificationWay*) { ++Changes; };
  R.AddIndex(2, false);
  R.AddIndex(0, true);
  R.AddIndex(2, true);
  EXPECT_EQ(Changes, 2);
  // Without a handler no entry has an option.
  EXPECT_EQ(R.GetOption(0), nullptr);
  EXPECT_EQ(R.Values(0), 0);
  R.OnGetOption = [&](TRadioGroupValueList*, int32_t I) -> const TRadioOption* {
    return I >= 0 && size_t(I) < Options.size() ? &Options[size_t(I)] : nullptr;
  };
  EXPECT_EQ(R.Count(), 3);
  EXPECT_EQ(R.Values(0), 0.05);
  EXPECT_EQ(R.Values(1), 0.3);
  EXPECT_EQ(R.GetOption(2)->Name, "ice");
  EXPECT_EQ(R.GetOption(3), nullptr);
  std::vector<std::string> Lines;
  R.WriteTo(Lines, 4);
  EXPECT_EQ(Lines[0], "    listitems=[2, 0, 2];");
  // Deleting an entry fires no event; the base Clear only notifies.
  R.Delete(1);
  EXPECT_EQ(R.Indices, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(Changes, 2);
  R.Clear();
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(R.Count(), 2);
}

TEST(ModificationWays, TokensOfListTexts) {
  TListTokens T("[ 'it''s'#65#66, _w1, -7, 2.5e-3, $ff ]");
  std::vector<std::pair<TListToken::TKind, std::string>> Got;
  for (; T.Current().Kind != TListToken::tkEnd; T.Next())
    Got.emplace_back(T.Current().Kind, T.Current().Text);
  const std::vector<std::pair<TListToken::TKind, std::string>> Want{
      {TListToken::tkSymbol, "["}, {TListToken::tkString, "it'sAB"},
      {TListToken::tkSymbol, ","}, {TListToken::tkWord, "_w1"},
      {TListToken::tkSymbol, ","}, {TListToken::tkInteger, "-7"},
      {TListToken::tkSymbol, ","}, {TListToken::tkReal, "2.5e-3"},
      {TListToken::tkSymbol, ","}, {TListToken::tkInteger, "$ff"},
      {TListToken::tkSymbol, "]"}};
  EXPECT_EQ(Got, Want);
}

}  // namespace
