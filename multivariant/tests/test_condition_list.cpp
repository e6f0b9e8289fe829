// External conditions: the numeric and radio-group items with their values
// and probabilities, the list that owns them, and the .lec file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "multivariant/ConditionList.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

using ConditionListTest = TFolderBatchTest;

TEST_F(ConditionListTest, ValuesAndProbabilitiesOfItems) {
  TConditionList L;
  auto* N = L.Add<TNumberConditionItem>();
  EXPECT_EQ(N->ValueCount(), 0);
  EXPECT_TRUE(N->Probabilities.empty());
  EXPECT_EQ(N->ValueMode, 0);
  // Each added value deals the probabilities out again, so three values end with a third each.
  for (double V : {1.0, 2.0, 4.0}) N->ValueList.AddValue(true, V);
  EXPECT_EQ(N->Probabilities, (std::vector<double>{1.0 / 3, 1.0 / 3, 1.0 / 3}));
  EXPECT_EQ(N->ValueText(2), "4");

  N->Probabilities = {1, 1, 2};
  // Divides by the sum: 1, 1, 2 add up to 4 and become 0.25, 0.25, 0.5.
  N->NormalizeProbabilities();
  EXPECT_EQ(N->Probabilities, (std::vector<double>{0.25, 0.25, 0.5}));
  // Fewer probabilities than values: the missing ones are equal shares.
  N->Probabilities = {0.5};
  EXPECT_EQ(N->Probability(0), 0.5);
  EXPECT_EQ(N->Probability(2), 1.0 / 3);
  // An index beyond the values is answered too, with the equal share of the three values.
  EXPECT_EQ(N->Probability(7), 1.0 / 3);

  // A loop with its probabilities keeps them, whichever key comes first.
  for (bool ProbabilitiesFirst : {true, false}) {
    auto* P = L.Add<TNumberConditionItem>();
    const std::vector<std::pair<std::string, std::string>> Keys{
        {"probabilities", "[0.2, 0.3, 0.5]"}, {"loopitems", "[3, 0, 1]"}};
    // The two keys are read in one order and then in the other. Reading the loop must neither drop
    // probabilities read before it nor stop later ones from being taken.
    for (size_t k = 0; k < 2; ++k) {
      const auto& [Key, Value] = Keys[ProbabilitiesFirst ? k : 1 - k];
      ASSERT_TRUE(P->ReadKey(Key, Value));
    }
    EXPECT_EQ(P->ValueMode, 1);
    ASSERT_EQ(P->ValueCount(), 3);
    // The loop is given as count, first and last value: three points from 0 to 1 lie 0.5 apart, so
    // the middle one is 0.5.
    EXPECT_EQ(P->Values(1), 0.5);
    EXPECT_EQ(P->Probabilities, (std::vector<double>{0.2, 0.3, 0.5})) << ProbabilitiesFirst;
  }

  // Radio: a = 1, b = 2, the selection 1, 0.
  auto* R = L.Add<TRadioGroupConditionItem>();
  ASSERT_TRUE(R->ReadKey("radioitem", "[\"a\", 1]"));
  // Blanks are dropped around the parts and inside the quotes, so the option is named b.
  ASSERT_TRUE(R->ReadKey("radioitem", "[ \" b \" , 2 ]"));
  // The list holds indices of options, not their values: index 1 comes first, so value 0 is option
  // b with 2.
  ASSERT_TRUE(R->ReadKey("listitems", "[1, 0]"));
  ASSERT_EQ(R->ValueCount(), 2);
  EXPECT_EQ(R->Values(0), 2);
  EXPECT_EQ(R->ValueText(0), "b [2]");
  EXPECT_EQ(R->Values(1), 1);
  EXPECT_EQ(R->ValueText(1), "a [1]");
  EXPECT_TRUE(R->Probabilities.empty());  // read values do not reset them
  // The text is converted before an option is added, so the failed one leaves the count at two.
  EXPECT_THROW(R->ReadNamedValue("[\"c\", x]"), EListConvertError);
  EXPECT_EQ(R->NamedValueCount(), 2);
  // A new option is numbered by its place: the third gets the default name ending in 3 and the
  // value 3.
  TRadioOption& D = R->AddNamedValue();
  EXPECT_EQ(D.Name, LoadString(20041) + "3");
  EXPECT_EQ(D.Value, 3);
  R->Selection.AddIndex(2, true);  // an edit resets to equal shares
  EXPECT_EQ(R->Probabilities, (std::vector<double>{1.0 / 3, 1.0 / 3, 1.0 / 3}));

  TStrings Lines;
  R->Name = "grip";
  R->IdenName = "mu";
  R->WriteTo(Lines, 0);
  EXPECT_EQ(
      Lines,
      (TStrings{"with radio;", "  name=\"grip\";",
                "  probabilities=[0.333333333333333, 0.333333333333333, "
                "0.333333333333333];",
                "  idenname=\"mu\";", "  radioitem=[\"a\", 1];", "  radioitem=[\"b\", 2];",
                "  radioitem=[\"" + LoadString(20041) + "3\", 3];", "  listitems=[1, 0, 2];"}));
}

TEST_F(ConditionListTest, NamesEventsAndTexts) {
  TConditionList L;
  std::vector<std::string> Events;
  // The handlers write into one common list, so the order between the different events can be
  // checked as well.
  L.OnChange = [&](TConditionList*) { Events.push_back("change"); };
  L.OnAdd = [&](TCustomConditionItem* I) { Events.push_back("add " + I->Name); };
  L.OnDelete = [&](int32_t I) { Events.push_back("delete " + std::to_string(I)); };
  const std::string C = LoadString(20041);
  auto* A = L.Add<TNumberConditionItem>();
  EXPECT_EQ(A->Name, C + "0");
  A->Name = C + "2";  // takes the name the counter will reach
  // The counter moves on only while the name it would give is in use. The first item was renamed,
  // so 0 is free again; the next item finds 0 taken and gets 1, and the one after it skips 1 and 2
  // and gets 3.
  auto* B = L.Add<TNumberConditionItem>();
  EXPECT_EQ(B->Name, C + "0");
  auto* R = L.Add<TRadioGroupConditionItem>();
  EXPECT_EQ(R->Name, C + "1");
  EXPECT_EQ(L.Add<TNumberConditionItem>()->Name, C + "3");
  EXPECT_EQ(L.NameCounter, 3);
  // Names are compared without regard to case, so the lower-case form counts as taken.
  EXPECT_FALSE(L.IsNameUnique(LowerText(C) + "0", nullptr));
  // The second argument is the item asking, which is left out of the comparison; otherwise an item
  // could not keep its own name.
  EXPECT_TRUE(L.IsNameUnique(C + "0", B));
  EXPECT_TRUE(L.IsNameUnique("other", nullptr));

  // The texts of a row of value indices.
  A->Name = "A";
  B->Name = "B";
  A->ValueList.ParseValues("[1, 2.5]");
  B->ValueList.ParseValues("[7, 8]");
  // The row has one value index for each condition, in list order: index 1 of A is 2.5 and index 0
  // of B is 7. The two conditions behind the end of the row add nothing.
  EXPECT_EQ(L.ExperimentText({1, 0}), "A=2.5B=7");
  EXPECT_EQ(L.ExperimentText({}), "");
  EXPECT_EQ(L.ValueText(1, 1), "B=8");
  const auto Lists = L.GetValueLists();
  ASSERT_EQ(Lists.size(), 4u);
  EXPECT_EQ(Lists[0].first, "A");
  EXPECT_EQ(Lists[0].second, (std::vector<std::string>{"1", "2.5"}));
  // A condition without values still has its entry, so the positions match those of the
  // conditions.
  EXPECT_TRUE(Lists[2].second.empty());

  // The item is taken out and put in at its new place, and the ones between move up, so B is now
  // first.
  L.Move(0, 2);
  EXPECT_EQ(L.Items(2).Name, "A");
  EXPECT_EQ(L.Items(0).Name, "B");
  // Adding and moving items may have filled the list; only the events of the removal count here.
  Events.clear();
  L.Remove(B);
  EXPECT_EQ(Events, (std::vector<std::string>{"delete 0", "change"}));
  Events.clear();
  L.Clear();
  // Clearing goes from the last item to the first, so each index reported is right at that moment,
  // and the change is reported once at the end, not for each item.
  EXPECT_EQ(Events, (std::vector<std::string>{"delete 2", "delete 1", "delete 0", "change"}));
  EXPECT_EQ(L.Count(), 0);
  EXPECT_TRUE(L.Modified);
}

TEST_F(ConditionListTest, LecFileRoundTripsByteForByte) {
  TConditionList L;
  auto* N = L.Add<TNumberConditionItem>();
  N->IdenName = "speed";
  // In this list the small number is written back as 1E-7, without the padded exponent that track
  // numbers get.
  N->ValueList.ParseValues("[10, 20.5, 1E-7]");
  N->SetProbability(0, 0.5);
  N->SetProbability(1, 0.25);
  N->SetProbability(2, 0.25);
  auto* P = L.Add<TNumberConditionItem>();
  P->Name = "load";
  P->ReadLoop("[4, 0, 1.5]");
  auto* R = L.Add<TRadioGroupConditionItem>();
  R->ReadNamedValue("[\"dry\", 0.3]");
  R->ReadNamedValue("[\"wet\", 0.1]");
  // An option may be selected more than once: these are three values, wet, wet and dry.
  R->ReadIndexList("[1, 1, 0]");
  ASSERT_TRUE(L.SaveToFile(Root / "a.lec"));
  const std::string A = ReadAll(Root / "a.lec");
  const std::string Head = "with number;\r\n  name=\"" + LoadString(20041) +
                           "0\";\r\n  probabilities=[0.5, 0.25, 0.25];\r\n  idenname=\"speed\";"
                           "\r\n  listitems=[10, 20.5, 1E-7];\r\nwith number;\r\n";
  // The expected text runs on into the next section's first line, which shows that nothing else
  // follows the list items of the first one.
  EXPECT_EQ(A.substr(0, Head.size()), Head);
  EXPECT_NE(A.find("  loopitems=[4, 0, 1.5];\r\n"), std::string::npos);
  EXPECT_TRUE(A.ends_with("  listitems=[1, 1, 0];\r\nwith end;\r\n"));

  TConditionList B;
  B.Add<TNumberConditionItem>();  // cleared by the reading
  ASSERT_TRUE(B.LoadFromFile(Root / "a.lec")) << Log();
  ASSERT_EQ(B.Count(), 3);
  EXPECT_EQ(B.Items(1).Name, "load");
  // The loop [4, 0, 1.5] gives the four points 0, 0.5, 1 and 1.5.
  EXPECT_EQ(B.Items(1).ValueCount(), 4);
  EXPECT_EQ(B.Items(2).ValueText(0), "wet [0.1]");
  // The default names advanced the counter: "0" was taken by the name read
  // first, so the second item's default was "1", free again for the third.
  EXPECT_EQ(B.NameCounter, 1);
  ASSERT_TRUE(B.SaveToFile(Root / "b.lec"));
  EXPECT_EQ(ReadAll(Root / "b.lec"), A);
  EXPECT_TRUE(MessageLog->empty()) << Log();

  // A stray byte inside a name is written back as the byte it was.
  std::string Stray = A;
  const size_t At = Stray.find("\"load\"");
  ASSERT_NE(At, std::string::npos);
  // Three places past the opening quote is between "lo" and "ad", so the byte sits in the middle
  // of the name. A lone 0xFF is not valid UTF-8, which makes a conversion on the way in or out
  // visible.
  Stray.insert(At + 3, "\xFF");
  std::ofstream(Root / "c.lec", std::ios::binary) << Stray;
  TConditionList C;
  ASSERT_TRUE(C.LoadFromFile(Root / "c.lec")) << Log();
  ASSERT_EQ(C.Count(), 3);
  ASSERT_TRUE(C.SaveToFile(Root / "d.lec"));
  EXPECT_EQ(ReadAll(Root / "d.lec"), Stray);
  MessageLog->clear();
}

TEST_F(ConditionListTest, LecReaderFaults) {
  const std::string Good =
      "with number; name=\"n\"; listitems=[1, 2];\n"
      "with radio; name=\"r\"; radioitem=[\"x\", 5]; listitems=[0];\n";
  // A case with the reader's result and the number of conditions left. A section with a fault
  // inside keeps its condition, so the count includes it; a section of a kind this list does not
  // take adds none.
  struct TCase {
    const char* What;
    std::string Text;
    bool Result;
    int Count;  // conditions kept
  } Cases[] = {
      {"plain", Good + "with end;", true, 2},
      // Empty or cut before its "with end;": not read whole (90950).
      {"empty", "", false, 0},
      {"cut", Good, false, 2},
      {"a list ending at a word", "with number; listitems=[1, inf];\nwith end;", false, 1},
      {"a list cut short", "with number; listitems=[1,\nwith end;", false, 1},
      {"probabilities ending at a word", "with number; probabilities=[0.5, x];\nwith end;", false,
       1},
      {"railway section", Good + "with rwprofiles; name=\"p\";\nwith number;", false, 2},
      {"unknown key", Good + "with number; name=\"k\"; colour=3;", false, 3},
      {"loop count not integer", Good + "with number; loopitems=[2.5, 0, 1];", false, 3},
      {"bad list", "with number; listitems=[1 2];", false, 1},
      {"bad radio value", "with radio; radioitem=[\"a\", x];", false, 1},
      {"key before a section", "name=\"n\";", false, 0},
  };
  for (const TCase& C : Cases) {
    std::ofstream(Root / "c.lec", std::ios::binary) << C.Text;
    TConditionList L;
    MessageLog->clear();
    EXPECT_EQ(L.LoadFromFile(Root / "c.lec"), C.Result) << C.What;
    EXPECT_EQ(L.Count(), C.Count) << C.What;
    if (!C.Result) {
      // The texts are compared as strings, since comparing two character pointers would compare
      // addresses.
      const bool Cut = C.What == std::string("empty") || C.What == std::string("cut");
      // A file that ends too early is reported with its path, and the other faults as a line
      // error, so the expected message depends on the case.
      const std::string Said =
          Cut ? FormatText(LoadString(90950), {(Root / "c.lec").string()}) : LoadString(347);
      EXPECT_NE(Log().find(Said), std::string::npos) << C.What << "\n" << Log();
    } else {
      EXPECT_TRUE(MessageLog->empty()) << C.What << "\n" << Log();
    }
  }
  TConditionList L;
  // A file that is not there is a plain false, not an exception.
  EXPECT_FALSE(L.LoadFromFile(Root / "missing.lec"));
}

// A loop's count and a radio selection's index fed with 0, -1, NaN, 1e9 and
// 2^31: each reading ends at once; a loop with more points than its editor
// offers is the line error, a negative count gives no values, an index of no
// option selects a value of 0.
TEST_F(ConditionListTest, LecHostileCountsEndAtOnce) {
  // The last number is one more than a signed 32-bit integer can hold; the one before it still
  // fits.
  const char* Values[] = {"0", "-1", "NaN", "1000000000", "2147483648"};
  // One entry for each of the values above: a loop refuses the last three, while a selection
  // accepts 1000000000, which is a valid integer even though no option has that index.
  const bool LoopReads[] = {true, true, false, false, false};
  // NaN is a word: the list does not end at its "]".
  const bool RadioReads[] = {true, true, false, true, false};
  for (bool Loop : {true, false})
    for (size_t I = 0; I < std::size(Values); ++I) {
      const std::string V = Values[I];
      SCOPED_TRACE(std::string(Loop ? "loop " : "radio ") + V);
      const std::string Text =
          (Loop ? "with number; name=\"n\"; loopitems=[" + V + ", 0, 1];\n"
                : "with radio; name=\"r\"; radioitem=[\"x\", 5]; listitems=[" + V + "];\n") +
          "with end;\n";
      std::ofstream(Root / "h.lec", std::ios::binary) << Text;
      TConditionList L;
      MessageLog->clear();
      const auto Start = std::chrono::steady_clock::now();
      const bool Ok = L.LoadFromFile(Root / "h.lec");
      // A reader that made a value for each point counted would run far beyond this limit at
      // 1000000000.
      EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
      EXPECT_EQ(Ok, Loop ? LoopReads[I] : RadioReads[I]) << Log();
      if (!Ok) {
        EXPECT_NE(Log().find(LoadString(347)), std::string::npos) << Log();
        // A refused text has shown its message, and the checks below are only for conditions that
        // were read.
        continue;
      }
      ASSERT_EQ(L.Count(), 1);
      const TCustomConditionItem& C = L.Items(0);
      if (Loop) {
        // Both counts that are accepted, 0 and -1, leave the loop without values.
        EXPECT_EQ(C.ValueCount(), 0);
        continue;
      }
      ASSERT_EQ(C.ValueCount(), 1);
      // Index 0 is the option x with the value 5. The other indices that are read, -1 and
      // 1000000000, belong to no option, yet each still counts as one selected value.
      EXPECT_EQ(C.Values(0), V == "0" ? 5 : 0);
    }
}

}  // namespace
