// progress.xml: storing computed experiments, finding them again by their
// values, renaming and removing families, and what a damaged file or a
// changed template does to the records and the result files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/tests/PendulumProject.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

class ProgressTest : public TFolderBatchTest {
 protected:
  // A saved project in Root/proj with the family "f" (a stand-in model),
  // l over Ls; with Mass a condition "mass" on m of the values Mass.
  std::unique_ptr<TMultiVariantCalculation> NewProject(const std::vector<double>& Ls,
                                                       const std::string& Mass = "") {
    auto P = std::make_unique<TMultiVariantCalculation>();
    fs::create_directories(Root / "proj" / "f");
    P->SetProjectFolder(Root / "proj");
    std::ofstream(Root / "proj" / "f" / "VxTask.so") << "lib";
    std::ofstream(Root / "proj" / "f" / "input.dat") << "model";
    if (!Mass.empty()) {
      auto* C = P->Template.Conditions.Add<TNumberConditionItem>();
      C->Name = "mass";
      C->ValueList.ParseValues(Mass);
    }
    TFamily* F = P->AddFamily();
    F->SetFolder("f");
    if (!Mass.empty()) F->ConditionLinks[0] = {"m"};
    TVariableParameter* L = F->AddLevel()->AddParameter();
    L->Name = "l";
    for (double l : Ls) L->ValueList.AddValue(false, l);
    EXPECT_TRUE(P->SaveProject());
    P->UpdateExperimentTrees();
    return P;
  }
  static std::vector<TResultNode*> Leaves(TFamily& F) {
    std::vector<TResultNode*> L;
    F.ResultRoot.AddLeaves(L);
    return L;
  }
  // Leaf I computed as result Name with files of the extensions Exts.
  void Store(TMultiVariantCalculation& P, int32_t I, const std::string& Name,
             const std::vector<std::string>& Exts) {
    TFamily& F = P.Families(0);
    TResultNode* N = Leaves(F)[size_t(I)];
    N->ResultName = Name;
    for (const std::string& X : Exts) std::ofstream(F.FolderPath() / (Name + X)) << "data" << X;
    N->SetComputed(true);
    N->Duration = 1500;
    P.WriteProgressEntry(F, *N);
  }
  std::string Progress() const { return ReadAll(Root / "proj" / "progress.xml"); }
  static size_t Count(const std::string& Text, const std::string& What) {
    size_t N = 0;
    for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + 1)) ++N;
    return N;
  }
};

TEST_F(ProgressTest, StoredExperimentsAreFoundAgainByTheirValues) {
  auto P = NewProject({1, 2, 3});
  Store(*P, 0, "1", {".xva", ".xvp"});
  Store(*P, 1, "2", {});
  const std::string X = Progress();
  EXPECT_EQ(Count(X, "<Experiment>"), 2u);
  EXPECT_EQ(Count(X, "<FileName>"), 1u);  // no file, no name
  EXPECT_NE(X.find("<FileName>1</FileName>"), std::string::npos);
  EXPECT_NE(X.find("<AllFilesSize>16</AllFilesSize>"), std::string::npos)
      << X;  // "data.xva", "data.xvp"
  EXPECT_NE(X.find("<DurationTime>1500</DurationTime>"), std::string::npos);
  EXPECT_NE(X.find("<Name>l</Name>"), std::string::npos);

  TMultiVariantCalculation Q;
  ASSERT_TRUE(Q.OpenProject(Root / "proj"));
  std::vector<TResultNode*> L = Leaves(Q.Families(0));
  ASSERT_EQ(L.size(), 3u);
  EXPECT_TRUE(L[0]->Computed && L[0]->RecordingFlag && !L[0]->ResultsFlag);
  EXPECT_EQ(L[0]->ResultName, "1");
  EXPECT_EQ(L[0]->Duration, 1500);
  EXPECT_TRUE(L[1]->Computed);  // no variables: computed without files
  EXPECT_FALSE(L[2]->Computed);
  EXPECT_EQ(Q.DoneExperimentCount(), 2);

  // Renamed, the family keeps its experiments.
  Q.RenameFamilyProgress("F", "renamed");
  Q.Families(0).Name = "renamed";
  Q.Families(0).RebuildResultTree();
  EXPECT_EQ(Q.DoneExperimentCount(), 2);
  EXPECT_EQ(Count(Progress(), "<FamilyName>renamed</FamilyName>"), 2u);
  // An element of a family that does not exist goes at a family's reload.
  Q.Families(0).Name = "other";
  Q.Families(0).RebuildResultTree();
  EXPECT_EQ(Count(Progress(), "<Experiment>"), 0u);
  EXPECT_TRUE(fs::exists(Root / "proj" / "f" / "1.xva"));  // no family, no folder to clear
}

TEST_F(ProgressTest, ResultTablesDecideForAFamilyWithVariables) {
  auto P = NewProject({1, 2});
  TFamily& F = P->Families(0);
  AddPendulumVariables(F);
  ASSERT_GT(F.Variables.Count(), 0);
  Store(*P, 0, "4", {".tgr", ".sgr"});
  Store(*P, 1, "5", {".tgr"});  // its table is missing
  P->ReloadProgress(nullptr);
  std::vector<TResultNode*> L = Leaves(F);
  EXPECT_TRUE(L[0]->Computed && L[0]->ResultsFlag);
  EXPECT_FALSE(L[1]->Computed);
  EXPECT_EQ(L[1]->ResultName, "");
  // A .tgr deleted by hand: not computed at the next reload; the element
  // stays.
  fs::remove(F.FolderPath() / "4.tgr");
  P->ReloadProgress(nullptr);
  EXPECT_FALSE(L[0]->Computed);
  EXPECT_EQ(Count(Progress(), "<Experiment>"), 2u);
  EXPECT_TRUE(fs::exists(F.FolderPath() / "4.sgr"));

  // Results cleared without recordings: the tables go, the recordings stay.
  std::ofstream(F.FolderPath() / "4.tgr") << "t";
  std::ofstream(F.FolderPath() / "4.xva") << "r";
  P->ReloadProgress(nullptr);
  ASSERT_TRUE(L[0]->Computed);
  P->ClearAllResults();
  EXPECT_FALSE(fs::exists(F.FolderPath() / "4.tgr"));
  EXPECT_FALSE(fs::exists(F.FolderPath() / "4.sgr"));
  EXPECT_TRUE(fs::exists(F.FolderPath() / "4.xva"));
  EXPECT_EQ(P->DoneExperimentCount(), 0);
  EXPECT_EQ(Count(Progress(), "<Experiment>"), 0u);
}

// A progress.xml that does not read whole (cut, not XML, without its root,
// an entry whose number does not read or whose result name is no
// experiment number) refuses the project: the file stays
// as it is, nothing is set aside or pruned, no result file goes, and the
// message names the file and the fault.
TEST_F(ProgressTest, ADamagedFileRefusesTheProjectAndChangesNothing) {
  {
    auto P = NewProject({1, 2});
    Store(*P, 0, "1", {".xva", ".xvp"});
    Store(*P, 1, "2", {".xva", ".xvp"});
  }
  const std::string Good = Progress();
  const fs::path File = Root / "proj" / "progress.xml";
  struct TCase {
    const char* What;
    std::string Text;
    std::string Fault;
  };
  std::string Bad = Good;
  Bad.replace(Bad.find("<DurationTime>1500"), 18, "<DurationTime>1,5e");
  std::string Inf = Good;
  Inf.replace(Inf.find("<Value>1</Value>"), 16, "<Value>inf</Value>");
  const std::string Entry = FormatText(LoadString(91603), {"f", "1"});
  // A result name that is no experiment number names other files.
  auto Named = [&](const std::string& Name) {
    std::string T = Good;
    return T.replace(T.find("<FileName>1<"), 12, "<FileName>" + Name + "<");
  };
  auto NameFault = [](const std::string& Name) {
    return FormatText(LoadString(91620), {"f", Name});
  };
  const std::string Line = FormatText(LoadString(91601), {"@", "@", "@"});
  const std::string Parse = Line.substr(0, Line.find('@'));
  for (const TCase& C :
       {TCase{"cut", Good.substr(0, Good.size() / 2), Parse}, TCase{"empty", "", Parse},
        TCase{"random bytes", std::string("\x8f\x01\xff\xfe<\x02>\x9a", 8), Parse},
        TCase{"no root", "<Other/>\n", FormatText(LoadString(91602), {"Experiments"})},
        TCase{"bad number", Bad, Entry}, TCase{"inf", Inf, Entry},
        TCase{"name outside", Named("../../x"), NameFault("../../x")},
        TCase{"name 1x", Named("1x"), NameFault("1x")},
        TCase{"absolute name", Named("/tmp/x"), NameFault("/tmp/x")}}) {
    SCOPED_TRACE(C.What);
    std::ofstream(File, std::ios::binary | std::ios::trunc) << C.Text;
    MessageLog->clear();
    TMultiVariantCalculation Q;
    EXPECT_FALSE(Q.OpenProject(Root / "proj"));
    EXPECT_EQ(ReadAll(File), C.Text);
    EXPECT_FALSE(fs::exists(Root / "proj" / "progress.xml.damaged"));
    for (const char* N : {"1.xva", "1.xvp", "2.xva", "2.xvp"})
      EXPECT_TRUE(fs::exists(Root / "proj" / "f" / N)) << N;
    const std::string Shown = FormatText(LoadString(91600), {File.string(), "@"});
    // The message names the file and says what is wrong with it.
    EXPECT_NE(Log().find(Shown.substr(0, Shown.find('@'))), std::string::npos) << Log();
    EXPECT_NE(Log().find(C.Fault), std::string::npos) << Log();
    // The reader's sentence runs on into the message without a second stop.
    EXPECT_EQ(Log().find(".. "), std::string::npos) << Log();
    // Nothing is written over the file, not even by a store.
    std::vector<TResultNode*> L = Leaves(Q.Families(0));
    L[0]->ResultName = "9";
    Q.WriteProgressEntry(Q.Families(0), *L[0]);
    EXPECT_EQ(ReadAll(File), C.Text);
  }
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Good;
  TMultiVariantCalculation R;
  ASSERT_TRUE(R.OpenProject(Root / "proj")) << Log();
  EXPECT_EQ(R.DoneExperimentCount(), 2);
}

// A renaming that progress.xml cannot take (a folder of that name, which no
// writer replaces) is refused and said: under a name the project file would
// not hold, the family's entries would be pruned at the next open and its
// results removed with them. The document keeps the old name too.
TEST_F(ProgressTest, ARenamingThatCannotBeStoredKeepsTheFamilysName) {
  auto P = NewProject({1, 2});
  Store(*P, 0, "1", {".xva", ".xvp"});
  const fs::path File = Root / "proj" / "progress.xml";
  const std::string Before = Progress();
  fs::rename(File, Root / "kept.xml");
  fs::create_directories(File / "in the way");
  MessageLog->clear();
  EXPECT_FALSE(P->RenameFamilyProgress("f", "g"));
  const std::string Said = FormatText(LoadString(91624), {File.string(), "@"});
  EXPECT_NE(Log().find(Said.substr(0, Said.find('@'))), std::string::npos) << Log();
  fs::remove_all(File);
  fs::rename(Root / "kept.xml", File);
  EXPECT_EQ(Progress(), Before);
  TMultiVariantCalculation Q;
  ASSERT_TRUE(Q.OpenProject(Root / "proj")) << Log();
  EXPECT_EQ(Q.DoneExperimentCount(), 1);
  EXPECT_TRUE(fs::exists(Root / "proj" / "f" / "1.xva"));
  // Writable again, the renaming goes through from the old name.
  EXPECT_TRUE(P->RenameFamilyProgress("f", "g"));
  EXPECT_EQ(Count(Progress(), "<FamilyName>g</FamilyName>"), 1u);
}

// A project file that fails to read changes nothing on disk: with a key
// the reader refuses, empty, or cut off before its "with end;", the open
// fails and progress.xml and every result file stay as they were.
TEST_F(ProgressTest, AProjectFileThatFailsToReadKeepsProgressAndResults) {
  {
    auto P = NewProject({1, 2});
    AddPendulumVariables(P->Families(0));
    ASSERT_TRUE(P->SaveProject());
    Store(*P, 0, "1", {".tgr", ".sgr", ".xva", ".xvp"});
    Store(*P, 1, "2", {".tgr", ".sgr", ".xva", ".xvp"});
  }
  const fs::path Mvc = Root / "proj" / "multi.mvc";
  const std::string Good = ReadAll(Mvc), Stored = Progress();
  ASSERT_NE(Good.find("with level;"), std::string::npos);
  auto Files = [&] {
    std::vector<std::string> N;
    for (const auto& E : fs::directory_iterator(Root / "proj" / "f"))
      N.push_back(E.path().filename().string());
    std::sort(N.begin(), N.end());
    return N;
  };
  const std::vector<std::string> Before = Files();
  ASSERT_EQ(Before.size(), 11u);  // model, .var, 2 x 4 results
  const std::string Bogus = std::string(Good).insert(Good.find("with main;") + 11, "bogus=1;\r\n");
  const std::string Cut = Good.substr(0, Good.find("with level;"));
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Message;
  };
  for (const TCase& C : {TCase{"bogus key", Bogus, "bogus=1"},
                         TCase{"empty", "", FormatText(LoadString(90950), {Mvc.string()})},
                         TCase{"cut off", Cut, FormatText(LoadString(90950), {Mvc.string()})}}) {
    SCOPED_TRACE(C.Name);
    MessageLog->clear();
    WriteAll(Mvc, C.Text);
    TMultiVariantCalculation Q;
    EXPECT_FALSE(Q.OpenProject(Root / "proj"));
    EXPECT_NE(Log().find(C.Message), std::string::npos) << Log();
    EXPECT_EQ(Progress(), Stored);
    EXPECT_EQ(Files(), Before);
    // A reload of the families that were read prunes nothing either.
    Q.ReloadProgress(nullptr);
    EXPECT_EQ(Progress(), Stored);
    EXPECT_EQ(Files(), Before);
  }
  // Mended, the project opens with both experiments computed.
  WriteAll(Mvc, Good);
  TMultiVariantCalculation R;
  ASSERT_TRUE(R.OpenProject(Root / "proj")) << Log();
  EXPECT_EQ(R.DoneExperimentCount(), 2);
}

TEST_F(ProgressTest, AChangedTemplateRemovesExactlyTheUnmatchedExperiments) {
  auto P = NewProject({1}, "[2, 3]");
  Store(*P, 0, "1", {".xva", ".xvp"});  // m = 2
  Store(*P, 1, "2", {".xva", ".xvp"});  // m = 3
  EXPECT_NE(Progress().find("<Identifier>true</Identifier>"), std::string::npos);

  // Leaving the template unchanged writes and deletes multi.bak, nothing else.
  const std::string Mvt = ReadAll(Root / "proj" / "multi.mvt");
  P->ApplyTemplateChanges();
  EXPECT_FALSE(fs::exists(Root / "proj" / "multi.bak"));
  EXPECT_EQ(P->DoneExperimentCount(), 2);
  // A change with computed experiments is asked for; No keeps everything.
  auto& M = static_cast<TNumberConditionItem&>(P->Template.Conditions.Items(0));
  M.ValueList.Items = {2, 5};
  P->ApplyTemplateChanges();
  EXPECT_NE(Log().find(LoadString(20396)), std::string::npos);
  EXPECT_EQ(ReadAll(Root / "proj" / "multi.mvt"), Mvt);
  EXPECT_EQ(P->DoneExperimentCount(), 2);

  // The reload over the changed values: m = 3 matches nothing and goes with
  // its files; m = 2 stays.
  P->Template.RebuildTree();
  P->Template.CollectExperiments();
  TFamily& F = P->Families(0);
  F.BuildResultDimensions();
  F.RebuildResultTree();
  EXPECT_EQ(P->DoneExperimentCount(), 1);
  EXPECT_TRUE(Leaves(F)[0]->Computed);
  EXPECT_EQ(Count(Progress(), "<Experiment>"), 1u);
  EXPECT_TRUE(fs::exists(F.FolderPath() / "1.xva"));
  EXPECT_FALSE(fs::exists(F.FolderPath() / "2.xva"));
  EXPECT_FALSE(fs::exists(F.FolderPath() / "2.xvp"));
}

// A complex condition is stored by the checksum of its value's content: a
// value whose files changed no longer matches its stored experiment.
TEST_F(ProgressTest, ComplexValuesAreMatchedByTheirChecksums) {
  auto P = NewProject({1});
  auto* C = P->Template.Conditions.Add<TProfileConditionItem>();
  C->Name = "profiles";
  C->AddValue("new", {"a", "b", "c", "d"});
  C->AddValue("worn", {"w", "w", "c", "d"});
  TFamily& F = P->Families(0);
  F.SyncConditionLinks(P->Template.Conditions);
  P->Template.RebuildTree();
  P->Template.CollectExperiments();
  F.BuildResultDimensions();
  F.RebuildResultTree();
  ASSERT_EQ(Leaves(F).size(), 2u);
  Store(*P, 0, "1", {".xva"});  // new
  Store(*P, 1, "2", {".xva"});  // worn
  const std::string X = Progress();
  EXPECT_NE(X.find("<CheckSum>394</CheckSum>"), std::string::npos) << X;
  EXPECT_NE(X.find("<CheckSum>437</CheckSum>"), std::string::npos) << X;  // 2 x 119 + 99 + 100

  // Other files under the same name: the stored experiment of "worn" goes.
  C->ValueStrings[1][0] = "x";
  F.BuildResultDimensions();
  F.RebuildResultTree();
  EXPECT_TRUE(Leaves(F)[0]->Computed);
  EXPECT_FALSE(Leaves(F)[1]->Computed);
  EXPECT_EQ(P->DoneExperimentCount(), 1);
  EXPECT_FALSE(fs::exists(F.FolderPath() / "2.xva"));
}

TEST_F(ProgressTest, TextToRealAndResultFilesSize) {
  struct TCase {
    const char* Text;
    double Value;
    bool Error;
  };
  for (const TCase& C :
       {TCase{"1500", 1500, false}, TCase{" 0.25 ", 0.25, false}, TCase{"1E-7", 1e-7, false},
        TCase{"-3.5e2", -350, false}, TCase{"1,5", 0, true}, TCase{"", 0, true},
        TCase{"abc", 0, true}, TCase{"2x", 0, true}, TCase{"inf", 0, true}, TCase{"-INF", 0, true},
        TCase{"nan", 0, true}, TCase{"1e999", 0, true}}) {
    bool E = !C.Error;
    EXPECT_EQ(TextToReal(C.Text, E), C.Value) << C.Text;
    EXPECT_EQ(E, C.Error) << C.Text;
  }
  EXPECT_EQ(ResultFilesSize(Root / "3"), -1);
  std::ofstream(Root / "3.tgr") << "12345";
  std::ofstream(Root / "3.xva") << "12";
  std::ofstream(Root / "33.xva") << "not this one";
  EXPECT_EQ(ResultFilesSize(Root / "3"), 7);
}

// Experiments switched off in the tree of alternatives or in the template,
// under an identifier condition (its values stored) or a track type (its
// checksum stored), keep their progress elements and files when the
// project is saved and reopened, and are computed with them once switched
// on. A second element of an experiment that is switched on still goes.
TEST_F(ProgressTest, SwitchedOffExperimentsKeepTheirResultsOverAReopen) {
  {
    auto P = NewProject({1, 2}, "[2, 6]");
    auto* Track = P->Template.Conditions.Add<TTrackTypeConditionItem>();
    Track->Name = "track";
    Track->ReadTrack("['straight', 0]");
    Track->ReadTrack("['curve', 1, 15, 40, 250, 400, 0.1, 30]");
    P->Template.RebuildTree();
    P->Template.CollectExperiments();
    TFamily& F = P->Families(0);
    F.SyncConditionLinks(P->Template.Conditions);
    F.ConditionLinks[0] = {"m"};
    F.BuildResultDimensions();
    F.RebuildResultTree();
    // Leaf i: l = i / 4, mass = i / 2 % 2, track = i % 2.
    ASSERT_EQ(Leaves(F).size(), 8u);
    for (int32_t i = 0; i < 8; ++i) Store(*P, i, std::to_string(i + 1), {".sgr", ".tgr"});
    ASSERT_TRUE(P->SaveProject());
  }
  const std::string Stored = Progress();
  ASSERT_EQ(Count(Stored, "<Experiment>"), 8u);
  const fs::path Folder = Root / "proj" / "f";
  auto Node = [](TMultiVariantCalculation& Q, int32_t Which) -> TmvcCustomNode& {
    if (Which == 0) return *Q.Families(0).ExperimentRoot.Children[1];  // l = 2
    if (Which == 1) return *Q.Template.Root.Children[1];               // mass = 6
    return *Q.Template.Root.Children[0]->Children[1];                  // mass = 2, curve
  };
  auto Rebuild = [](TMultiVariantCalculation& Q) {
    Q.Template.CollectExperiments();
    TFamily& F = Q.Families(0);
    F.BuildExperimentTable();
    F.BuildResultDimensions();
    F.RebuildResultTree();
    F.PrepareRun();
  };
  const struct {
    std::string Name;
    std::set<int32_t> Off;  // leaf numbers
  } Cases[] = {{"l = 2 in the tree of alternatives", {4, 5, 6, 7}},
               {"mass = 6 in the template", {2, 3, 6, 7}},
               {"mass = 2 on the curve in the template", {1, 5}}};
  for (int32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(Cases[c].Name);
    {
      TMultiVariantCalculation Q;
      ASSERT_TRUE(Q.OpenProject(Root / "proj"));
      Node(Q, c).SetEnabled(false);
      Rebuild(Q);
      ASSERT_TRUE(Q.SaveProject());
    }
    TMultiVariantCalculation Q;
    ASSERT_TRUE(Q.OpenProject(Root / "proj"));
    EXPECT_EQ(Progress(), Stored);
    EXPECT_EQ(Q.DoneExperimentCount(), 8 - int32_t(Cases[c].Off.size()));
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(ReadAll(Folder / (std::to_string(i + 1) + ".sgr")), "data.sgr") << i;
      EXPECT_EQ(ReadAll(Folder / (std::to_string(i + 1) + ".tgr")), "data.tgr") << i;
    }
    Node(Q, c).SetEnabled(true);
    Rebuild(Q);
    const std::vector<TResultNode*> L = Leaves(Q.Families(0));
    ASSERT_EQ(L.size(), 8u);
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_TRUE(L[size_t(i)]->Computed) << i;
      EXPECT_EQ(L[size_t(i)]->ResultName, std::to_string(i + 1)) << i;
    }
    EXPECT_EQ(Progress(), Stored);
    ASSERT_TRUE(Q.SaveProject());
  }
  // A copy of the element of leaf 0 (switched on) under the name 9 goes
  // with its files; the others stay.
  {
    std::string Copy = Stored;
    const size_t B = Copy.find("<Experiment>"), E = Copy.find("</Experiment>") + 13;
    std::string First = Copy.substr(B, E - B);
    First.replace(First.find("<FileName>1<"), 12, "<FileName>9<");
    Copy.insert(E, First);
    WriteAll(Root / "proj" / "progress.xml", Copy);
    WriteAll(Folder / "9.sgr", "copy");
    WriteAll(Folder / "9.tgr", "copy");
    TMultiVariantCalculation Q;
    ASSERT_TRUE(Q.OpenProject(Root / "proj"));
    EXPECT_EQ(Q.DoneExperimentCount(), 8);
    EXPECT_EQ(Count(Progress(), "<Experiment>"), 8u);
    EXPECT_FALSE(fs::exists(Folder / "9.sgr"));
  }
}

}  // namespace
