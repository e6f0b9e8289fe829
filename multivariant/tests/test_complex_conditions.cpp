// Complex conditions of railway models: profile sets, irregularity sets and
// track types with their checksums, modification records and template
// sections, and what applying a value does to the open railway model.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/ExternalTemplate.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/tests/support/FileText.h"
#include "railway/tests/RailTestSupport.h"

namespace complextest {

// Makes the railway configuration and hands it out as an untyped handle, so the holder needs no
// knowledge of the fixture's type. The flag is raised only once the configuration exists. The
// model stays open as long as a copy of the handle lives, and the last one to go closes it.
std::shared_ptr<void> OpenRailwayModel() {
  auto* F = new railtest::TConfigFixture;
  IsRailwayModel = true;
  // A void pointer does not know its destructor, so the deleter casts back to the real type before
  // deleting. The flag is lowered first, so it never stands for a configuration that is already
  // gone.
  return std::shared_ptr<void>(F, [](void* P) {
    IsRailwayModel = false;
    delete static_cast<railtest::TConfigFixture*>(P);
  });
}

}  // namespace complextest

namespace {

using ComplexConditionTest = TFolderBatchTest;

std::vector<double> Numbers(const TTrackItem& T) { return {T.Numbers.begin(), T.Numbers.end()}; }

TEST_F(ComplexConditionTest, TrackTypesReadWriteAndChecksums) {
  TConditionList L;
  auto* Tt = L.Add<TTrackTypeConditionItem>();
  // One track text with what must come of it. The checksum is the rounded sum of all twelve
  // numbers, defaults included, and leaves out the kind: 'Curve A' gives 735.1 for its own six and
  // 620.09 for the six defaults, 1355.19 together, so 1355. The kind decides how many numbers are
  // written back: none for 0, six for 1, twelve for 2.
  struct TCase {
    const char* Text;
    const char* Name;
    int Kind;
    std::vector<double> Numbers;
    const char* Written;  // the value's line as written
    int Checksum;
  } Cases[] = {
      {"['Curve A', 1, 15, 40, 250, 400, 0.1, 30]",
       "Curve A",
       1,
       {15, 40, 250, 400, 0.1f, 30, 10, 50, 200, 300, 0.09f, 60},
       "track=['Curve A', 1, 15, 40, 250, 400, 0.1, 30];",
       1355},
      {"['Straight', 0]",
       "Straight",
       0,
       {10, 50, 200, 300, 0.09f, 60, 10, 50, 200, 300, 0.09f, 60},
       "track=['Straight', 0];",
       1240},
      // Numbers beyond the twelfth are read and ignored; the kind is rounded.
      {"['S', 2.2, 1, 2, 3, 4, 0.5, 6, 7, 8, 9, 10, 0.25, 12, 99, 98]",
       "S",
       2,
       {1, 2, 3, 4, 0.5, 6, 7, 8, 9, 10, 0.25, 12},
       "track=['S', 2, 1, 2, 3, 4, 0.5, 6, 7, 8, 9, 10, 0.25, 12];",
       63},
      // Without a name the value keeps the defaults and an empty name.
      {"[1, 5, 5]",
       "",
       0,
       {10, 50, 200, 300, 0.09f, 60, 10, 50, 200, 300, 0.09f, 60},
       "track=['', 0];",
       1240},
  };
  // The texts are all read before anything is checked, so case i is value i in the loop below.
  for (const TCase& C : Cases) Tt->ReadTrack(C.Text);
  ASSERT_EQ(Tt->ValueCount(), 4);
  TStrings Lines;
  Tt->WriteTo(Lines, 0);
  // Three lines open the section (its kind, the name, the probabilities), then each track has one
  // line; hence the offset 3 + i further down.
  ASSERT_EQ(Lines.size(), 3u + 4u);
  EXPECT_EQ(Lines[0], "with rwtracktypes;");
  EXPECT_EQ(Lines[2], "  probabilities=[0.25, 0.25, 0.25, 0.25];");
  for (int i = 0; i < 4; ++i) {
    const TCase& C = Cases[i];
    EXPECT_EQ(Tt->ValueText(i), C.Name) << C.Text;
    EXPECT_EQ(Tt->Tracks(i).Kind, C.Kind) << C.Text;
    EXPECT_EQ(Numbers(Tt->Tracks(i)), C.Numbers) << C.Text;
    EXPECT_EQ(Lines[size_t(3 + i)], std::string("  ") + C.Written) << C.Text;
    EXPECT_EQ(Tt->ValueChecksum(i), C.Checksum) << C.Text;
  }
  // Halves round to even: 1240 + 0.5 stays 1240, 1241 + 0.5 goes to 1242.
  TTrackItem H;
  // None of the defaults stays in the sum after this assignment: the checksum is that of 1240.5
  // alone.
  H.Numbers = {1240.5f};
  EXPECT_EQ(H.Checksum(), 1240);
  H.Numbers = {1241, 0.5f};
  EXPECT_EQ(H.Checksum(), 1242);

  // The record of a straight track: kind 3, the track kind 0 at byte 16 and
  // all twelve numbers, the defaults included, as doubles from byte 24.
  ConditionModRec Rec{};
  Tt->GetModification(Rec, 1);
  // The record is checked through its raw bytes, because the positions themselves are what is
  // tested; reading by member name would still pass if a member moved.
  uint8_t Bytes[sizeof Rec];
  std::memcpy(Bytes, &Rec, sizeof Rec);
  int32_t Kind = 0, TrackKind = -1;
  const char* Name = nullptr;
  std::memcpy(&Kind, Bytes, 4);
  // The name is a pointer of 8 bytes at byte 8, so this layout holds for a 64-bit build.
  std::memcpy(&Name, Bytes + 8, 8);
  std::memcpy(&TrackKind, Bytes + 16, 4);
  EXPECT_EQ(Kind, 3);
  EXPECT_STREQ(Name, "Straight");
  EXPECT_EQ(TrackKind, 0);
  // The last number, k = 11, starts at byte 24 + 88 = 112 and ends at byte 120.
  for (size_t k = 0; k < 12; ++k) {
    double V = 0;
    std::memcpy(&V, Bytes + 24 + 8 * k, 8);
    EXPECT_EQ(V, double(TTrackItem::Defaults[k])) << k;
  }
  // The name belongs to the record, so it is released only after the last look at it.
  FreeConditionModRec(Rec);

  // Deleting shifts the later values down by one and deals the probabilities out again, from four
  // shares to three equal ones.
  Tt->DeleteValue(0);
  EXPECT_EQ(Tt->ValueText(0), "Straight");
  EXPECT_EQ(Tt->Probabilities, std::vector<double>(3, 1.0 / 3));
  // A name the writer could not quote is refused.
  EXPECT_FALSE(Tt->AddTrackType("it's", std::make_unique<TTrackItem>()));
  EXPECT_EQ(Tt->ValueCount(), 3);
}

TEST_F(ComplexConditionTest, FileSetsChecksumsRecordsAndDeleting) {
  TConditionList L;
  auto* P = L.Add<TProfileConditionItem>();
  // A set of files is not a single number that could be given to an identifier of the model.
  EXPECT_FALSE(P->IsIdentifierCondition);
  P->ReadSet("['one', 'a', 'b', 'c', 'd']");
  P->ReadSet("['other name', 'a', 'b', 'c', 'd']");
  P->ReadSet("['wide', 'w1.wpf', 'w2.wpf', 'r1.rpf', 'r2.rpf']");
  // The sum of the character codes of the files, whatever the value's name.
  EXPECT_EQ(P->ValueChecksum(0), 97 + 98 + 99 + 100);
  EXPECT_EQ(P->ValueChecksum(1), 394);
  EXPECT_NE(P->ValueChecksum(2), 394);
  // Fewer strings leave the rest of the row empty.
  P->ReadSet("['short', 'x']");
  EXPECT_EQ(P->ValueStrings[3], (std::vector<std::string>{"x", "", "", ""}));
  // Takes the short row away again, so that indices 0 to 2 are the three full sets for the checks
  // below.
  P->DeleteValue(3);

  // Profile records: left rail, right rail, left wheel, right wheel.
  ConditionModRec Rec{};
  // The value keeps its files as wheel left, wheel right, rail left, rail right; the record wants
  // the rails first, so the two pairs change places.
  P->GetModification(Rec, 2);
  EXPECT_EQ(Rec.Kind, 1);
  EXPECT_STREQ(Rec.Name, "wide");
  EXPECT_STREQ(Rec.Data.Files[0], "r1.rpf");
  EXPECT_STREQ(Rec.Data.Files[1], "r2.rpf");
  EXPECT_STREQ(Rec.Data.Files[2], "w1.wpf");
  EXPECT_STREQ(Rec.Data.Files[3], "w2.wpf");
  FreeConditionModRec(Rec);

  // The set 'wide' moves from index 2 to index 1, and the two values left share the probability
  // equally.
  P->DeleteValue(1);
  ASSERT_EQ(P->ValueCount(), 2);
  EXPECT_EQ(P->ValueText(1), "wide");
  EXPECT_EQ(P->Probabilities, (std::vector<double>{0.5, 0.5}));
  // A quote is refused both in a file name and in the value's name, since either would end the
  // quoted string early in the written line. A refused value leaves the list as it was.
  EXPECT_FALSE(P->AddValue("ok", {"a'b", "b", "c", "d"}));
  EXPECT_FALSE(P->AddValue("o'k", {"a", "b", "c", "d"}));
  EXPECT_EQ(P->ValueCount(), 2);

  // Irregularity records: left Z, left Y, right Z, right Y.
  auto* I = L.Add<TTrackProfileConditionItem>();
  ASSERT_TRUE(I->AddValue("rough", {"lz.way", "rz.way", "ly.way", "ry.way"}));
  // The record is used again here, which is possible because its earlier strings were released.
  // The value holds its files as left Z, right Z, left Y, right Y, so the two in the middle change
  // places on the way into the record.
  I->GetModification(Rec, 0);
  EXPECT_EQ(Rec.Kind, 2);
  EXPECT_STREQ(Rec.Data.Files[0], "lz.way");
  EXPECT_STREQ(Rec.Data.Files[1], "ly.way");
  EXPECT_STREQ(Rec.Data.Files[2], "rz.way");
  EXPECT_STREQ(Rec.Data.Files[3], "ry.way");
  FreeConditionModRec(Rec);
}

TEST_F(ComplexConditionTest, TemplateRoundTripsByteForByte) {
  TExternalConditionsTemplate T;
  auto* P = T.Conditions.Add<TProfileConditionItem>();
  P->Name = "Profiles";
  P->AddValue("new", {"n.wpf", "n.wpf", "r65.rpf", "r65.rpf"});
  P->AddValue("worn", {"w l.wpf", "w r.wpf", "r65w.rpf", "r65.rpf"});
  // Unequal shares on purpose: after loading they can be told from the equal 0.5 and 0.5 that two
  // values would get by default.
  P->Probabilities = {0.75, 0.25};
  auto* I = T.Conditions.Add<TTrackProfileConditionItem>();
  I->Name = "Irregularities";
  I->AddValue("class 1", {"1lz.way", "1rz.way", "1ly.way", "1ry.way"});
  auto* Tt = T.Conditions.Add<TTrackTypeConditionItem>();
  Tt->Name = "Track";
  Tt->ReadTrack("['Curve A', 1, 15, 40, 250, 400, 0.1, 30]");
  Tt->ReadTrack("['Straight', 0]");
  // The very small and the very large number show the written form: 1E-5 becomes 1E-005 and
  // 1500000 becomes 1.5E+006, so the file does not simply repeat the text that was read.
  Tt->ReadTrack("['S', 2, 1, 2, 3, 4, 1E-5, 6, 7, 8, 9, 10, 1500000, 12]");
  Tt->ResetProbabilities();
  T.RebuildTree();
  ASSERT_TRUE(T.SaveToFile(Root / "a.mvt"));
  const std::string A = ReadAll(Root / "a.mvt");
  // Only the condition sections are compared here. The text is cut at whichever marker comes
  // first; a marker that is not found gives npos, the largest position, and so drops out of the
  // minimum.
  EXPECT_EQ(A.substr(0, std::min(A.find("with expnode;"), A.find("with end;"))),
            "with rwprofiles;\r\n"
            "    name=\"Profiles\";\r\n"
            "    probabilities=[0.75, 0.25];\r\n"
            "    set=['new', 'n.wpf', 'n.wpf', 'r65.rpf', 'r65.rpf'];\r\n"
            "    set=['worn', 'w l.wpf', 'w r.wpf', 'r65w.rpf', 'r65.rpf'];\r\n"
            "with rwtrackprofiles;\r\n"
            "    name=\"Irregularities\";\r\n"
            "    probabilities=[1];\r\n"
            "    set=['class 1', '1lz.way', '1rz.way', '1ly.way', '1ry.way'];\r\n"
            "with rwtracktypes;\r\n"
            "  name=\"Track\";\r\n"
            "  probabilities=[0.333333333333333, 0.333333333333333, 0.333333333333333];\r\n"
            "  track=['Curve A', 1, 15, 40, 250, 400, 0.1, 30];\r\n"
            "  track=['Straight', 0];\r\n"
            "  track=['S', 2, 1, 2, 3, 4, 1E-005, 6, 7, 8, 9, 10, 1.5E+006, 12];\r\n");

  TExternalConditionsTemplate B;
  ASSERT_TRUE(B.LoadFromFile(Root / "a.mvt")) << Log();
  ASSERT_EQ(B.Conditions.Count(), 3);
  B.CollectExperiments();
  // Every value of one condition is combined with every value of the others: two profile sets, one
  // irregularity set and three tracks make six experiments.
  EXPECT_EQ(B.ExperimentCount(), 2 * 1 * 3);
  // The probabilities are those read, not the equal shares of the values.
  EXPECT_EQ(B.Conditions.Items(0).Probabilities, (std::vector<double>{0.75, 0.25}));
  for (int c = 0; c < 3; ++c) {
    // The cast to a reference throws if a condition is of another kind, so a wrong type or order
    // after loading ends the test here.
    auto& X = dynamic_cast<TCustomComplexConditionItem&>(T.Conditions.Items(c));
    auto& Y = dynamic_cast<TCustomComplexConditionItem&>(B.Conditions.Items(c));
    // Must hold before the inner loop, which uses the indices of the first template on the second.
    ASSERT_EQ(Y.ValueCount(), X.ValueCount()) << c;
    for (int v = 0; v < X.ValueCount(); ++v) EXPECT_EQ(Y.ValueChecksum(v), X.ValueChecksum(v));
  }
  ASSERT_TRUE(B.SaveToFile(Root / "b.mvt"));
  // Writing what was read gives the same bytes, so shares cut to fifteen digits, such as
  // 0.333333333333333, are not changed by a second pass.
  EXPECT_EQ(ReadAll(Root / "b.mvt"), A);
  EXPECT_TRUE(MessageLog->empty()) << Log();
}

TEST_F(ComplexConditionTest, TemplateReaderFaults) {
  const std::string Good =
      "with rwprofiles; name=\"p\"; set=['v', 'a', 'b', 'c', 'd'];\n"
      "with rwtracktypes; name=\"t\"; track=['c', 1, 5];\n";
  struct TCase {
    const char* What;
    std::string Text;
    int Values;  // values of the last condition read
  } Cases[] = {
      {"surplus strings", Good + "with rwprofiles; set=['v', 'a', 'b', 'c', 'd', 'e'];", 0},
      {"set without bracket", Good + "with rwtrackprofiles; set='v', 'a';", 0},
      {"missing comma", Good + "with rwtrackprofiles; set=['v' 'a'];", 0},
      {"track name without comma", Good + "with rwtracktypes; track=['v' 1];", 0},
      {"track in a profile section", Good + "with rwprofiles; track=['v', 0];", 0},
      {"set in a track section", Good + "with rwtracktypes; set=['v', 'a'];", 0},
  };
  // Each text has two sound conditions followed by a faulty third. Reading stops with an error,
  // yet the sound ones keep their values and the faulty section stays in the list without any.
  for (const TCase& C : Cases) {
    // The stream is a temporary and closes at the end of this statement, so the whole text is on
    // disk before the template reads it.
    std::ofstream(Root / "c.mvt", std::ios::binary) << C.Text;
    TExternalConditionsTemplate T;
    // Without this the message of an earlier case would satisfy the search at the end of the loop.
    MessageLog->clear();
    EXPECT_FALSE(T.LoadFromFile(Root / "c.mvt")) << C.What;
    ASSERT_EQ(T.Conditions.Count(), 3) << C.What;
    EXPECT_EQ(T.Conditions.Items(0).ValueCount(), 1) << C.What;
    EXPECT_EQ(T.Conditions.Items(2).ValueCount(), C.Values) << C.What;
    EXPECT_NE(Log().find(LoadString(347)), std::string::npos) << C.What << "\n" << Log();
  }
}

// The curve keys of a configuration text set to the values given.
std::string WithCurveKeys(std::string Text,
                          const std::vector<std::pair<std::string, std::string>>& Keys) {
  // The search starts at the curve section, so a key of the same name in an earlier section is
  // left alone. The replacements all lie behind this position, so it stays right while the text
  // changes length.
  const size_t From = Text.find("with curve;");
  for (const auto& [K, V] : Keys) {
    // Steps over the blank, the key and the equals sign to the first character of the value: "
    // r1=" is 2 + 2 = 4 characters long. The blank in front keeps a short key from matching the
    // end of a longer one. The key must be present in the section.
    const size_t P = Text.find(" " + K + "=", From) + K.size() + 2;
    Text.replace(P, Text.find(';', P) - P, V);
  }
  return Text;
}

// Replaces the first occurrence only. If the old text is missing, the result is a notice naming
// it, so the comparison that follows fails and shows the reason instead of quietly using unchanged
// text.
std::string Replaced(std::string Text, const std::string& Old, const std::string& New) {
  const size_t P = Text.find(Old);
  if (P == std::string::npos) return "<" + Old + " not found>";
  return Text.replace(P, Old.size(), New);
}

// Gives each test an open railway model with two different rail profiles and four irregularity
// files. SetUp builds the base, the configuration and the flag in that order, and TearDown undoes
// them in reverse. The tests take the configuration text before applying a value, edit the
// expected keys in it and compare it with the file written afterwards, so a change to any other
// key shows as well.
class ComplexApplyTest : public ComplexConditionTest {
 protected:
  void SetUp() override {
    ComplexConditionTest::SetUp();
    F = std::make_unique<railtest::TConfigFixture>();
    IsRailwayModel = true;
    RailA = F->Rail;
    RailB = F->T.Write("worn.rpf", "-20\t-3\tL\n0\t0\tC\n20\t-3\tC\n");
    // The files are made in the order in which an irregularity value lists them, left Z, right Z,
    // left Y, right Y, so the whole vector can be passed to AddValue.
    for (const char* N : {"lz.way", "rz.way", "ly.way", "ry.way"})
      Way.push_back(F->T.WriteFloats(N, std::vector<float>(400, 0.001f)));
  }
  void TearDown() override {
    IsRailwayModel = false;
    F.reset();
    ComplexConditionTest::TearDown();
  }
  std::unique_ptr<railtest::TConfigFixture> F;
  std::string RailA, RailB;
  std::vector<std::string> Way;
  // Lives until the test object is destroyed, which is after TearDown has released the
  // configuration.
  TConditionList L;
};

TEST_F(ComplexApplyTest, ProfileSetLoadsTheRailProfiles) {
  auto* P = L.Add<TProfileConditionItem>();
  P->Name = "Profiles";
  // Left and right rail get different files, so a mix-up of the two sides would show.
  ASSERT_TRUE(P->AddValue("worn", {F->Wheel, F->Wheel2, RailB, RailA}));
  const std::string Before = RailwayConfigText();
  P->ApplyValue(0);
  EXPECT_EQ(RailTrack->RailProfileLeft.FileName, RailB);
  EXPECT_EQ(RailTrack->RailProfileRight.FileName, RailA);
  EXPECT_FALSE(RailTrack->RailProfileLeft.Ordinates.empty());
  // The wheel profiles of the value are not loaded into the vehicle.
  EXPECT_TRUE(RailVehicle->WheelProfiles.empty());
  EXPECT_EQ(P->AppliedText,
            "Profiles: worn [" + F->Wheel + "; " + F->Wheel2 + "; " + RailB + "; " + RailA + "]");
  // Applying the value reports the wheel profiles it does not load; the rails are set all the
  // same.
  EXPECT_NE(Log().find("Please correct conditions for wheel profiles"), std::string::npos);
  const std::string Want = Replaced(Before, "  rail_c=;\n  rail_c_r=;\n",
                                    "  rail_c=" + RailB + ";\n  rail_c_r=" + RailA + ";\n");
  ASSERT_EQ(WriteRailwayConfig((F->T.Dir / "a.rwc").string()), 0);
  EXPECT_EQ(ReadAll(F->T.Dir / "a.rwc"), Want);
}

TEST_F(ComplexApplyTest, IrregularitySetMakesTheTrackRough) {
  auto* I = L.Add<TTrackProfileConditionItem>();
  I->Name = "Irr";
  ASSERT_TRUE(I->AddValue("class 1", Way));
  // Starts from an even track, so that the switch to a rough one is visible in the flag and in the
  // track key.
  EvenTrack = true;
  const std::string Before = RailwayConfigText();
  I->ApplyValue(0);
  EXPECT_EQ(RailTrack->IrrLeftZ.FileName, Way[0]);
  EXPECT_EQ(RailTrack->IrrRightZ.FileName, Way[1]);
  EXPECT_EQ(RailTrack->IrrLeftY.FileName, Way[2]);
  EXPECT_EQ(RailTrack->IrrRightY.FileName, Way[3]);
  EXPECT_FALSE(EvenTrack);
  EXPECT_EQ(I->AppliedText,
            "Irr: class 1 [" + Way[0] + "; " + Way[1] + "; " + Way[2] + "; " + Way[3] + "]");
  // The file lists the keys as ly, lz, ry, rz, which for the order of the value means the indices
  // 2, 0, 3, 1.
  const std::string Want = Replaced(Before, "  track=line_even;\n  ly=;\n  lz=;\n  ry=;\n  rz=;\n",
                                    "  track=line_rough;\n  ly=" + Way[2] + ";\n  lz=" + Way[0] +
                                        ";\n  ry=" + Way[3] + ";\n  rz=" + Way[1] + ";\n");
  ASSERT_EQ(WriteRailwayConfig((F->T.Dir / "a.rwc").string()), 0);
  EXPECT_EQ(ReadAll(F->T.Dir / "a.rwc"), Want);
}

TEST_F(ComplexApplyTest, TrackTypeSetsTheCurveKeys) {
  auto* Tt = L.Add<TTrackTypeConditionItem>();
  Tt->Name = "Track";
  // All twelve numbers differ from the defaults, so a number that was not carried over cannot pass
  // unnoticed.
  Tt->ReadTrack("['S', 2, 15, 40, 250, 400, 0.1, 30, 20, 45, 180, 500, 0.05, 35]");
  Tt->ReadTrack("['Straight', 0]");
  const std::string Before = RailwayConfigText();
  Tt->ApplyValue(0);
  EXPECT_TRUE(CurvedTrack);
  // Kind 2 sets both flags; kind 0, applied at the end, clears both.
  EXPECT_TRUE(RailTrack->SCurve);
  // R2 is the tenth number of the track, the fourth of its second six.
  EXPECT_EQ(RailTrack->R2, 500);
  // The number passed through a float, so the model holds the widened 0.1f, though the file shows
  // it as 0.1.
  EXPECT_EQ(RailTrack->H1, double(0.1f));
  EXPECT_EQ(Tt->AppliedText, "Track: S");
  std::string Want = Replaced(Before, "track=line_", "track=curve_");
  Want = Replaced(Want, "with curve;  type = simple;", "with curve;  type = s_curve;");
  // The keys stand in the order of the track's numbers. The key "l " carries its trailing blank,
  // as the search puts the equals sign directly behind the key.
  Want = WithCurveKeys(Want, {{"l0", "15"},
                              {"p11", "40"},
                              {"s1", "250"},
                              {"r1", "400"},
                              {"h1", "0.1"},
                              {"p12", "30"},
                              {"l ", "20"},
                              {"p21", "45"},
                              {"s2", "180"},
                              {"r2", "500"},
                              {"h2", "0.05"},
                              {"p22", "35"}});
  ASSERT_EQ(WriteRailwayConfig((F->T.Dir / "a.rwc").string()), 0);
  EXPECT_EQ(ReadAll(F->T.Dir / "a.rwc"), Want);

  // A straight track takes all twelve numbers, the defaults here.
  Tt->ApplyValue(1);
  EXPECT_FALSE(CurvedTrack);
  EXPECT_FALSE(RailTrack->SCurve);
  EXPECT_EQ(RailTrack->L0, 10);
  EXPECT_EQ(RailTrack->P22, 60);
  EXPECT_EQ(Tt->AppliedText, "Track: Straight");
}

TEST_F(ComplexApplyTest, NothingChangesWithoutRailwayModel) {
  // SetUp has raised the flag, so it is lowered again here. The configuration itself stays loaded,
  // and the flag alone must keep the values from being applied.
  IsRailwayModel = false;
  auto* P = L.Add<TProfileConditionItem>();
  P->AddValue("worn", {F->Wheel, F->Wheel2, RailB, RailA});
  auto* I = L.Add<TTrackProfileConditionItem>();
  I->AddValue("class 1", Way);
  auto* Tt = L.Add<TTrackTypeConditionItem>();
  Tt->ReadTrack("['S', 2, 15, 40, 250, 400, 0.1, 30]");
  const std::string Before = RailwayConfigText();
  P->ApplyValue(0);
  I->ApplyValue(0);
  Tt->ApplyValue(0);
  EXPECT_EQ(RailwayConfigText(), Before);
  // The track is of kind 2 and would have set this flag in an open railway model.
  EXPECT_FALSE(CurvedTrack);
  EXPECT_TRUE(P->AppliedText.empty());
  EXPECT_TRUE(I->AppliedText.empty());
  EXPECT_TRUE(Tt->AppliedText.empty());
  // Even the message about wheel profiles is absent: without a railway model nothing is reported
  // either.
  EXPECT_TRUE(MessageLog->empty()) << Log();
}

}  // namespace
