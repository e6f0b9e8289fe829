// Families of a multi-variant project: levels and varied identifiers, the
// experiment and result trees with the run queue and the lookup of stored
// experiments, the project file and its check, and the family folders.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/Text.h"
#include "platform/tests/support/FileText.h"
#include "railway/RailwayConfig.h"

namespace fs = std::filesystem;

// The flushes to disk of the program's writes (its libraries are linked in,
// so their calls end here), counted and passed on.
std::atomic<int> FlushCount{0};
extern "C" int fsync(int Fd) {
  ++FlushCount;
  return int(::syscall(SYS_fsync, Fd));
}

namespace complextest {
// A railway vehicle on a fresh track as the open model, until released.
std::shared_ptr<void> OpenRailwayModel();
}  // namespace complextest

namespace {

class FamilyTest : public TFolderBatchTest {
 protected:
  // A project in Root/proj with a family whose folder holds a stand-in
  // model; its level varies l over Ls.
  TFamily* AddFamily(TMultiVariantCalculation& P, const std::string& Folder,
                     const std::vector<double>& Ls) {
    fs::create_directories(P.ProjectFolder / Folder);
    std::ofstream(P.ProjectFolder / Folder / "VxTask.so") << "lib";
    std::ofstream(P.ProjectFolder / Folder / "input.dat") << "model";
    TFamily* F = P.AddFamily();
    EXPECT_TRUE(F->SetFolder(Folder));
    TVariableParameter* L = F->AddLevel()->AddParameter();
    L->Name = "l";
    for (double l : Ls) L->ValueList.AddValue(false, l);
    return F;
  }
  void OpenIn(TMultiVariantCalculation& P) {
    fs::create_directories(Root / "proj");
    P.SetProjectFolder(Root / "proj");
  }
  // Prepares the trees of every family as the run does.
  static std::vector<TResultNode*> Leaves(TFamily& F) {
    std::vector<TResultNode*> L;
    F.ResultRoot.AddLeaves(L);
    return L;
  }
};

TEST_F(FamilyTest, LevelValuesCaptionsAndNames) {
  TFamilyLevel L;
  TVariableParameter* P = L.AddParameter();
  P->Name = "p";
  P->ValueList.ParseValues("[1, 2, 3]");
  TVariableParameter* Q = L.AddParameter();
  Q->Name = "q";
  Q->ValueList.ParseValues("[10, 20]");
  EXPECT_EQ(L.ValueCount(), 3);
  EXPECT_EQ(L.ValueText(2), "p=3 | q=10");  // q repeats cyclically
  EXPECT_EQ(L.ValueText(3), "");
  L.AddParameter()->Name = "r";
  EXPECT_EQ(L.ValueText(0), "p=1 | q=10 | r=");

  Q->Additional = {"q2", "q3"};
  EXPECT_EQ(Q->Caption(), "q [10; 20]; - " + LoadString(20040) + " 3");
  TVariableParameter X;
  X.Name = "x";
  X.Kind = 1;
  X.Loop.ParseLoop("[3, 0, 1]");
  EXPECT_EQ(X.Caption(), "x [0; 0.5; 1]");
  X.ValueList.AddValue(false, 1.0 / 3);
  X.Kind = 0;
  EXPECT_EQ(X.Caption(), "x [0.333333]");
  X.Kind = 1;
  X.ConvertToList();
  EXPECT_EQ(X.Kind, 0);
  EXPECT_EQ(X.ValueList.Items, (std::vector<double>{1.0 / 3, 0, 0.5, 1}));

  TMultiVariantCalculation Pr;
  TFamily F(&Pr);
  F.ParseNames("[[a, b],[], [c]]");
  TConditionList Two, Four;
  for (int i = 0; i < 2; ++i) Two.Add<TNumberConditionItem>();
  for (int i = 0; i < 4; ++i) Four.Add<TNumberConditionItem>();
  F.SyncConditionLinks(Two);
  EXPECT_EQ(F.ConditionLinks, (std::vector<TStrings>{{"a", "b"}, {}}));
  F.ParseNames("[[a, b],[], [c]]");
  F.SyncConditionLinks(Four);
  EXPECT_EQ(F.ConditionLinks, (std::vector<TStrings>{{"a", "b"}, {}, {"c"}, {}}));
  F.ParseNames("a, b");  // no outer brackets: no links
  F.SyncConditionLinks(Two);
  EXPECT_EQ(F.ConditionLinks, (std::vector<TStrings>{{}, {}}));

  // The folder: trimmed, without its trailing "/", one name inside the
  // project; the name follows it when empty.
  EXPECT_TRUE(F.SetFolder("  fam1/ "));
  EXPECT_EQ(F.FolderName, "fam1");
  EXPECT_EQ(F.Name, "fam1");
  for (const char* Bad : {"../x", "/abs/path", "a/b", "..", ".", "", "  ", "a\\..\\b"}) {
    EXPECT_FALSE(F.SetFolder(Bad)) << Bad;
    EXPECT_EQ(F.FolderName, "fam1");
  }

  // A second level is refused with 20435.
  ASSERT_NE(F.AddLevel(), nullptr);
  EXPECT_EQ(F.AddLevel(), nullptr);
  EXPECT_NE(Log().find(LoadString(20435)), std::string::npos);
  TFamily G(&Pr);
  G.AddLevel();
  G.CopyLevelsFrom(F);
  EXPECT_EQ(G.LevelCount(), 1);
}

TEST_F(FamilyTest, TreesTableAndResultTree) {
  TMultiVariantCalculation P;
  OpenIn(P);
  TFamily* F = AddFamily(P, "f", {1, 2, 3});
  F->RebuildTree();
  ASSERT_EQ(F->ExperimentRoot.Children.size(), 3u);
  EXPECT_EQ(F->ExperimentRoot.Children[2]->Row, (TIntRow{2}));
  EXPECT_EQ(F->ExperimentRoot.Children[2]->Caption, "l=3");
  EXPECT_EQ(F->ExperimentRoot.FindByVariant("[-1]"), &F->ExperimentRoot);
  EXPECT_EQ(F->ExperimentRoot.FindByVariant("[1]"), F->ExperimentRoot.Children[1].get());
  EXPECT_EQ(F->ExperimentRoot.FindByVariant("[5]"), nullptr);
  EXPECT_THROW(F->ExperimentRoot.FindByVariant("1]"), EListParseError);
  F->ExperimentRoot.Children[1]->SetEnabled(false);
  EXPECT_TRUE(P.Modified);
  F->BuildExperimentTable();
  EXPECT_EQ(F->ExperimentTable, (TIntTable{{0}, {2}}));
  EXPECT_EQ(F->ExperimentCount(), 2);
  EXPECT_EQ(F->FindExperiment({2}), 1);
  EXPECT_EQ(F->FindExperiment({1}), -1);

  // Two values crossed with two conditions of two values: 8 leaves; a
  // disabled condition combination takes its two leaves, a disabled
  // experiment its subtree of four.
  TMultiVariantCalculation Q;
  fs::create_directories(Root / "q");
  Q.SetProjectFolder(Root / "q");
  for (const char* N : {"A", "B"}) {
    auto* C = Q.Template.Conditions.Add<TNumberConditionItem>();
    C->Name = N;
    C->ValueList.ParseValues("[5, 6]");
  }
  TFamily* G = AddFamily(Q, "g", {1, 2});
  Q.UpdateExperimentTrees();
  EXPECT_EQ(Leaves(*G).size(), 8u);
  EXPECT_EQ(Q.EnabledExperimentCount(), 8);
  ASSERT_EQ(G->Dimensions.size(), 3u);
  EXPECT_EQ(G->DimensionIndex(2, 1), 2);
  EXPECT_EQ(G->ExperimentResultNode(1, 2)->Row, (TIntRow{1, 1, 0}));
  Q.Template.NodeOfRow({1, 0})->SetEnabled(false);
  Q.Template.CollectExperiments();
  G->RebuildResultTree();
  std::vector<TResultNode*> L = Leaves(*G);
  EXPECT_EQ(L.size(), 6u);
  for (TResultNode* N : L) EXPECT_FALSE(N->Row[1] == 1 && N->Row[2] == 0);
  G->ExperimentRoot.Children[0]->SetEnabled(false);
  G->BuildExperimentTable();
  G->RebuildResultTree();
  EXPECT_EQ(Leaves(*G).size(), 3u);
  EXPECT_EQ(G->FindResultNode({1, 1, 1})->Row, (TIntRow{1, 1, 1}));
  EXPECT_EQ(G->FindResultNode({0, 0, 0}), nullptr);
}

// A family's list of many values with some experiments switched off: the
// project opens with the result tree pruned to the enabled ones, and ten
// times the values take about ten times as long (a lookup per node in the
// whole experiment table took minutes for 100,000 values).
TEST_F(FamilyTest, ALongValueListOpensInLinearTime) {
  auto OpenWith = [&](int32_t N) {
    const fs::path Folder = Root / ("long" + std::to_string(N));
    const std::vector<int32_t> Off = {0, N / 2, N - 1};
    {
      TMultiVariantCalculation P;
      fs::create_directories(Folder);
      P.SetProjectFolder(Folder);
      std::vector<double> Ls(static_cast<size_t>(N));
      for (int32_t i = 0; i < N; ++i) Ls[size_t(i)] = 0.5 + i;
      TFamily* F = AddFamily(P, "f", Ls);
      F->RebuildTree();
      for (int32_t i : Off) F->ExperimentRoot.Children[size_t(i)]->SetEnabled(false);
      EXPECT_TRUE(P.SaveProject());
    }
    auto Q = std::make_unique<TMultiVariantCalculation>();
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Q->OpenProject(Folder)) << Log();
    const auto Time = std::chrono::steady_clock::now() - Start;
    TFamily& F = Q->Families(0);
    EXPECT_EQ(F.ExperimentCount(), N - 3);
    const std::vector<TResultNode*> L = Leaves(F);
    EXPECT_EQ(L.size(), size_t(N - 3));
    EXPECT_EQ(L.front()->Row, TIntRow{1});
    EXPECT_EQ(L.back()->Row, TIntRow{N - 2});
    for (int32_t i : Off) EXPECT_EQ(F.FindResultNode({i}), nullptr) << i;
    EXPECT_EQ(F.FindResultNode({N / 2 + 1}), L[size_t(N / 2 - 1)]);
    EXPECT_EQ(F.ExperimentResultNode(N - 4, 0), L.back());
    return Time;
  };
  const auto Small = OpenWith(10000);
  const auto Large = OpenWith(100000);
  EXPECT_LT(Large, 30 * Small + std::chrono::milliseconds(100))
      << std::chrono::duration<double>(Small).count() << " s, "
      << std::chrono::duration<double>(Large).count() << " s";
}

// The comments file: a short one is read whole and written back from the
// lines; a long one (megabytes in one line) only up to the limit, never
// cutting a UTF-8 character, and kept byte for byte when the project is
// saved in place or copied when it is saved elsewhere.
TEST_F(FamilyTest, ALongCommentsFileIsReadInPartAndKeptWhole) {
  const size_t Limit = TCommentsRead::CommentsLimit;
  struct TCase {
    std::string Text;
    bool Cut;
    TStrings Lines;
  };
  std::string Letters;
  for (size_t i = 0; i < Limit / 2 + 10; ++i) Letters += "ж";
  const TCase Cases[] = {
      {"first\r\nsecond\r\n", false, {"first", "second"}},
      {std::string(4 << 20, 'a'), true, {std::string(Limit, 'a')}},
      {"z" + Letters, true, {"z" + Letters.substr(0, Limit - 2)}},
  };
  auto Bytes = [](const fs::path& File) {
    std::string B;
    EXPECT_TRUE(ReadFileBytes(File, B)) << File;
    return B;
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text.substr(0, 20));
    const fs::path Folder = Root / "comments";
    fs::remove_all(Folder);
    {
      TMultiVariantCalculation P;
      fs::create_directories(Folder);
      P.SetProjectFolder(Folder);
      ASSERT_TRUE(P.SaveProject());
    }
    WriteAll(Folder / "comments.mvc", C.Text);
    TMultiVariantCalculation Q;
    Q.OpenProject(Folder);
    EXPECT_EQ(Q.CommentsRead.Cut, C.Cut);
    EXPECT_EQ(Q.Comments, C.Lines);
    ASSERT_TRUE(Q.SaveProject());
    EXPECT_TRUE(Bytes(Folder / "comments.mvc") == C.Text);
    fs::remove_all(Root / "elsewhere");
    ASSERT_TRUE(Q.SaveProjectAs(Root / "elsewhere"));
    EXPECT_TRUE(Bytes(Root / "elsewhere" / "comments.mvc") == C.Text);
    ASSERT_TRUE(Q.SaveProject());
    EXPECT_TRUE(Bytes(Root / "elsewhere" / "comments.mvc") == C.Text);
  }
}

TEST_F(FamilyTest, RunQueueAndLookup) {
  TMultiVariantCalculation P;
  OpenIn(P);
  TFamily* F = AddFamily(P, "f", {0.5, 1, 1.5, 2});
  const fs::path D = F->FolderPath();
  for (const char* N : {"7.tgr", "12.xva", "3a.tgr", "99.sgr", "13.xvp"})
    std::ofstream(D / N) << "x";
  P.UpdateExperimentTrees();
  EXPECT_EQ(F->LastResultNumber, 12);
  std::vector<TResultNode*> L = Leaves(*F);
  L[0]->Assigned = true;  // handed out, not finished: skipped
  L[1]->Computed = true;
  TResultNode* N = F->NextPendingExperiment();
  EXPECT_EQ(N, L[2]);
  EXPECT_EQ(N->ResultName, "14");  // 13.xvp alone still takes 13
  EXPECT_TRUE(N->Assigned);
  EXPECT_EQ(F->NextPendingExperiment()->ResultName, "15");
  EXPECT_EQ(F->NextPendingExperiment(), nullptr);
  EXPECT_EQ(F->FindRunLeafByNumber(15), L[3]);
  EXPECT_EQ(F->FindRunLeafByNumber(7), nullptr);

  F->BuildResultLookup();
  EXPECT_EQ(F->TakeResultLeaf({"L"}, {0.5006}, {}, {}), nullptr);
  EXPECT_EQ(F->TakeResultLeaf({"L"}, {0.5000004}, {}, {}), L[0]);
  EXPECT_EQ(F->TakeResultLeaf({"l"}, {0.5}, {}, {}), nullptr);  // taken already
  EXPECT_EQ(F->TakeResultLeaf({"l", "m"}, {1, 2}, {}, {}), nullptr);
}

TEST_F(FamilyTest, ProjectFileRoundTripAndReadErrors) {
  {
    TMultiVariantCalculation P;
    OpenIn(P);
    auto* C = P.Template.Conditions.Add<TNumberConditionItem>();
    C->Name = "mass";
    C->ValueList.ParseValues("[2, 3]");
    TFamily* A = AddFamily(P, "a", {0.25, 0.5, 1});
    A->Name = "first family";
    A->ConditionLinks[0] = {"m", "m2"};
    A->PostedFiles = {"track.irr", "wheel.prf"};
    TVariableParameter* K = A->Levels(0).AddParameter();
    K->Name = "k";
    K->Kind = 1;
    K->Loop.ParseLoop("[3, 1, 2]");
    K->Additional = {"k2"};
    TFamily* B = AddFamily(P, "b", {4});
    B->ConditionLinks[0] = {"m"};
    P.SetSaveXva(true);
    P.Comments = {"two families", "  with blanks  "};
    A->RebuildTree();
    A->ExperimentRoot.Children[1]->SetEnabled(false);
    ASSERT_TRUE(P.SaveProject());
    EXPECT_FALSE(P.Modified);
    const std::string Mvc = ReadAll(Root / "proj" / "multi.mvc");
    EXPECT_NE(Mvc.find("with main;\r\n  savexva=true; steadystart=false;\r\nwith family;\r\n"
                       "  name=\"first family\";\r\n  vxtask=\"a\";\r\n  postedfile=track.irr;\r\n"
                       "  postedfile=wheel.prf;\r\n  names=[[m, m2]];\r\n  with level;\r\n"),
              std::string::npos)
        << Mvc;
    EXPECT_NE(Mvc.find("    with identifier;\r\n      idenname=k;\r\n      additional=k2;\r\n"
                       "      loopitems=[3, 1, 2];\r\n"),
              std::string::npos);
    EXPECT_NE(Mvc.find("  with expnode;\r\n    variant=[1];\r\n    enabled=false;\r\n"),
              std::string::npos);
  }
  std::string Files[3];
  const char* Names[3] = {"multi.mvc", "multi.mvt", "comments.mvc"};
  for (int i = 0; i < 3; ++i) Files[i] = ReadAll(Root / "proj" / Names[i]);
  {
    TMultiVariantCalculation Q;
    ASSERT_TRUE(Q.OpenProject(Root / "proj"));
    EXPECT_NE(Log().find(LoadString(20418).substr(0, 20)), std::string::npos);  // no multi.ahp
    ASSERT_EQ(Q.FamilyCount(), 2);
    const TFamily& A = Q.Families(0);
    EXPECT_EQ(A.Name, "first family");
    EXPECT_EQ(A.ConditionLinks, (std::vector<TStrings>{{"m", "m2"}}));
    EXPECT_EQ(A.ExperimentCount(), 2);  // [1] disabled, the others enabled
    EXPECT_TRUE(A.ExperimentRoot.Children[2]->Enabled());
    EXPECT_EQ(Q.EnabledExperimentCount(), (2 + 1) * 2);
    EXPECT_TRUE(Q.SaveXva);
    ASSERT_TRUE(Q.SaveProject());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadAll(Root / "proj" / Names[i]), Files[i]) << Names[i];
  }

  // Bad input: the families read before an error stay.
  struct TCase {
    std::string Text;
    int32_t Families;
    bool SaveXva;
  };
  const std::string Fam = "with family;\n  name=\"x\";\n  vxtask=\"x\";\n  names=[];\n";
  for (const TCase& C : {
           TCase{"with main;\n  savexva=TRUE; steadystart=false;\nwith end;\n", 0, false},
           TCase{"with main;\n  savexva=true;\n  colour=red;\nwith end;\n", 0, true},
           TCase{("with main;\n" + Fam +
                  "  with level;\n    name=\"a\";\n  with level;\n    name=\"b\";\nwith end;\n"),
                 1, false},
           TCase{"with main;\n" + Fam + "with family;\n  vxtask=\"../outside\";\nwith end;\n", 2,
                 false},
       }) {
    SCOPED_TRACE(C.Text);
    MessageLog->clear();
    std::ofstream(Root / "proj" / "multi.mvc", std::ios::binary) << C.Text;
    TMultiVariantCalculation Q;
    const bool Ok = Q.OpenProject(Root / "proj");
    EXPECT_EQ(Q.FamilyCount(), C.Families);
    EXPECT_EQ(Q.SaveXva, C.SaveXva);
    const bool Error = C.Text.find("TRUE") == std::string::npos;
    EXPECT_EQ(Ok, !Error);
    EXPECT_EQ(Log().find(LoadString(347)) != std::string::npos, Error) << Log();
    for (int32_t i = 0; i < Q.FamilyCount(); ++i) EXPECT_NE(Q.Families(i).FolderName, "../outside");
  }
}

// The counts and indices of the project file fed with 0, -1, NaN, 1e9 and
// 2^31: each opening ends at once; a loop with more points than its editor
// offers, or a variant row outside the experiment tree, is the line error; a
// negative count gives no values.
TEST_F(FamilyTest, HostileCountsInTheProjectFile) {
  const char* Values[] = {"0", "-1", "NaN", "1000000000", "2147483648"};
  struct TCase {
    const char* Field;
    bool Reads[5];
  };
  const TCase Cases[] = {
      {"loop", {true, true, false, false, false}},     // the loop's count (-1: no values)
      {"variant", {true, true, false, false, false}},  // a row of the tree (-1: its root)
  };
  {
    TMultiVariantCalculation P;
    OpenIn(P);
    ASSERT_TRUE(P.SaveProject());
  }
  for (const TCase& C : Cases)
    for (size_t I = 0; I < std::size(Values); ++I) {
      const std::string V = Values[I];
      const bool Loop = C.Field == std::string("loop");
      SCOPED_TRACE(std::string(C.Field) + " " + V);
      const std::string Text =
          "with main;\nwith family;\n  name=\"x\";\n  vxtask=\"x\";\n  names=[];\n"
          "  with level;\n    name=\"a\";\n    with identifier;\n      idenname=k;\n"
          "      loopitems=[" +
          (Loop ? V : "3") + ", 0, 1];\n" +
          (Loop ? "" : "  with expnode;\n    variant=[" + V + "];\n    enabled=false;\n") +
          "with end;\n";
      std::ofstream(Root / "proj" / "multi.mvc", std::ios::binary) << Text;
      MessageLog->clear();
      TMultiVariantCalculation Q;
      const auto Start = std::chrono::steady_clock::now();
      const bool Ok = Q.OpenProject(Root / "proj");
      EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
      const bool LineError = Log().find(LoadString(347)) != std::string::npos;
      EXPECT_EQ(LineError, !C.Reads[I]) << Log();
      EXPECT_EQ(Ok, C.Reads[I]);
      ASSERT_EQ(Q.FamilyCount(), 1);
      const TFamily& F = Q.Families(0);
      ASSERT_EQ(F.LevelCount(), 1);
      ASSERT_EQ(F.Levels(0).ParameterCount(), 1);
      const TLoop& L = F.Levels(0).Parameters(0).Loop;
      if (!C.Reads[I]) {
        // A refused loop keeps its defaults.
        if (Loop) {
          EXPECT_EQ(L.PointCount, 2);
        }
        continue;
      }
      EXPECT_EQ(L.PointCount, Loop ? std::stoi(V) : 3);
      EXPECT_EQ(L.Count(), std::max(L.PointCount, 0));
      // Row [0] disables the first experiment; the root row's flag alone
      // leaves the experiments as they are.
      if (!Loop) {
        EXPECT_EQ(F.ExperimentCount(), V == "0" ? 2 : 3);
      }
    }
}

TEST_F(FamilyTest, CheckProjectMessages) {
  TMultiVariantCalculation P;
  OpenIn(P);
  std::ofstream(Root / "proj" / "test.txt") << "the user's";
  EXPECT_FALSE(P.CheckProject());
  EXPECT_EQ(P.CheckMessages, (TStrings{LoadString(20001), LoadString(20002)}));
  TFamily* F = P.AddFamily();
  F->SetFolder("f");
  EXPECT_FALSE(P.CheckProject());
  // Errors first, then the warnings.
  EXPECT_EQ(P.CheckMessages,
            (TStrings{LoadString(20001), "", FormatText(LoadString(20003), {"f"}),
                      FormatText(LoadString(20114), {"f"}), FormatText(LoadString(20394), {"f"})}));
  TVariableParameter* Par = F->AddLevel()->AddParameter();
  Par->Name = "l";
  EXPECT_FALSE(P.CheckProject());
  EXPECT_EQ(P.CheckMessages[2], FormatText(LoadString(20005), {"f", F->Levels(0).Name, "l"}));
  Par->ValueList.AddValue(false, 1);
  EXPECT_TRUE(P.CheckProject());
  // Nothing computed yet, no .par, no variables.
  EXPECT_EQ(P.CheckMessages, (TStrings{LoadString(20008), FormatText(LoadString(20114), {"f"}),
                                       FormatText(LoadString(20394), {"f"})}));
  P.Template.Conditions.Add<TNumberConditionItem>()->ValueList.AddValue(false, 1);
  EXPECT_FALSE(P.CheckProject());
  EXPECT_EQ(P.CheckMessages[2], FormatText(LoadString(20006), {"f"}));
  F->ConditionLinks[0] = {"m"};
  EXPECT_TRUE(P.CheckProject());
  // The probe leaves the user's test.txt and nothing else behind.
  EXPECT_EQ(ReadAll(Root / "proj" / "test.txt"), "the user's");
  size_t Entries = 0;
  for (const auto& E : fs::directory_iterator(Root / "proj")) Entries += E.is_regular_file();
  EXPECT_EQ(Entries, 1u);
  // A folder that takes no file fails the probe.
  P.ProjectFolder = Root / "gone";
  EXPECT_FALSE(P.CheckProject());
  EXPECT_EQ(P.CheckMessages[2], FormatText(LoadString(20398), {(Root / "gone").string()}));
}

TEST_F(FamilyTest, FamilyFoldersAndNames) {
  TMultiVariantCalculation P;
  OpenIn(P);
  P.AddFamily()->Name = "front";
  P.AddFamily()->Name = "front(1)";
  P.AddFamily()->Name = "front(x)";
  P.AddFamily()->Name = "rear(3)";
  struct TCase {
    const char* Name;
    bool Taken;
    const char* New;
  };
  for (const TCase& C : {TCase{"front", true, "front(2)"}, TCase{"FRONT(1)", true, "FRONT(2)"},
                         TCase{"front(x)", true, "front(x)(1)"}, TCase{"free", false, "free"},
                         TCase{"rear(3)", true, "rear(4)"}}) {
    std::string N;
    EXPECT_EQ(P.MakeUniqueFamilyName(C.Name, N), C.Taken) << C.Name;
    EXPECT_EQ(N, C.New);
  }
  EXPECT_EQ(P.ProjectName(), "proj");

  // A model folder: last.par before the model's own .par; no library, or a
  // folder inside the project, is refused.
  const fs::path M = Root / "chain";
  fs::create_directories(M);
  for (const char* N : {"VxTask.so", "input.dat", "MassIndx.txt", "last.par", "chain.par",
                        "chain.xv", "chain.var", "last.icf"})
    std::ofstream(M / N) << N;
  ASSERT_TRUE(P.CopyModelToFamily(M, "c1", false));
  const fs::path C1 = Root / "proj" / "c1";
  EXPECT_EQ(ReadAll(C1 / "c1.par"), "last.par");
  EXPECT_EQ(ReadAll(C1 / "c1.xv"), "chain.xv");
  EXPECT_EQ(ReadAll(C1 / "c1.icf"), "last.icf");
  EXPECT_EQ(ReadAll(C1 / "c1.var"), "chain.var");
  EXPECT_EQ(ReadAll(C1 / "MassIndx.txt"), "MassIndx.txt");
  EXPECT_FALSE(fs::exists(C1 / "inpgraph.dat"));
  EXPECT_FALSE(P.CopyModelToFamily(C1, "c2", false));
  EXPECT_TRUE(P.CopyModelToFamily(C1, "c2", true));
  EXPECT_FALSE(P.CopyModelToFamily(M, "../c3", false));
  fs::remove(M / "VxTask.so");
  EXPECT_FALSE(P.CopyModelToFamily(M, "c4", false));
  EXPECT_FALSE(fs::exists(Root / "proj" / "c4"));
  // A model file that cannot be copied: no family folder stays.
  std::ofstream(M / "VxTask.so") << "lib";
  fs::create_directory(M / "inpgraph.dat");
  EXPECT_FALSE(P.CopyModelToFamily(M, "c5", false));
  EXPECT_FALSE(fs::exists(Root / "proj" / "c5"));
  EXPECT_NE(Log().find((M / "inpgraph.dat").string()), std::string::npos);

  // A family folder copied onto one with files: the copied names are
  // replaced, the others stay; results are not copied.
  std::ofstream(C1 / "4.tgr") << "result";
  const fs::path T = Root / "copy" / "deep";
  fs::create_directories(T);
  std::ofstream(T / "c1.par") << "old";
  std::ofstream(T / "mine.txt") << "mine";
  ASSERT_TRUE(P.CopyFamilyFolder(C1, T));
  EXPECT_EQ(ReadAll(T / "c1.par"), "last.par");
  EXPECT_EQ(ReadAll(T / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(T / "4.tgr"));
}

// A family takes every file its model's configuration names, whatever the
// key, the file kind or the configuration that names it; a copy of the
// family and the project saved elsewhere carry them on. Names outside the
// model folder are read where they lie, and a family's own file is never
// replaced by a file of the same name.
TEST_F(FamilyTest, AFamilyTakesEveryFileItsConfigurationNames) {
  TMultiVariantCalculation P;
  OpenIn(P);
  const fs::path M = Root / "wagon";
  fs::create_directories(M / "track");
  fs::create_directories(Root / "shared");
  std::ofstream(M / "VxTask.so") << "lib";
  std::ofstream(Root / "shared" / "far.way") << "far";
  std::ofstream(M / "wagon.par") << "own par";
  struct TCase {
    const char* Config;     // the model file that names it
    const char* Statement;  // its statement
    const char* Named;      // the file it names, relative to the model folder
    bool Taken;
  };
  const TCase Cases[] = {
      {"last.rwc", "ly=left_y.way", "left_y.way", true},
      {"last.rwc", "lz = left_z.way", "left_z.way", true},
      {"last.rwc", "ry=right_y.way", "right_y.way", true},
      {"last.rwc", "rz=right_z.way", "right_z.way", true},
      {"last.rwc", "wpf=cone.wpf", "cone.wpf", true},
      {"last.rwc", "rpf=head.rpf", "head.rpf", true},
      {"last.rwc", "wheel_l=worn_l.wpf", "worn_l.wpf", true},
      {"last.rwc", "wheel_r=worn_r.wpf", "worn_r.wpf", true},
      {"last.rwc", "rail_c=left.rpf", "left.rpf", true},
      {"last.rwc", "rail_c_r=right.rpf", "right.rpf", true},
      {"last.rwc", "lz=track/deep.way", "track/deep.way", true},
      {"last.rwc", "wpf=\"new wheel.wpf\"", "new wheel.wpf", true},
      {"last.icf", "table=run.tab", "run.tab", true},
      {"input.dat", "file=forces.txt", "forces.txt", true},
      {"inpgraph.dat", "shape=body.obj", "body.obj", true},
      {"last.par", "list=ids.lst", "ids.lst", true},
      // A file named by a named file.
      {"ids.lst", "more=deeper.dat", "deeper.dat", true},
      {"last.rwc", "$ comment=commented.way", "commented.way", false},
      {"last.rwc", "ly=../outside.way", "../outside.way", false},
      {"last.rwc", "wpf=wagon.par", "wagon.par", true},
  };
  std::map<std::string, std::string> Texts;
  for (const TCase& C : Cases) {
    Texts[C.Config] += std::string(C.Statement) + ";\n";
    if (std::string(C.Named) != "wagon.par") std::ofstream(M / C.Named) << C.Named;
  }
  Texts["last.rwc"] += "ly=" + (Root / "shared" / "far.way").string() + ";\nwith end;\n";
  for (const auto& [F, T] : Texts) std::ofstream(M / F, std::ios::app) << T;

  ASSERT_TRUE(P.CopyModelToFamily(M, "f1", false));
  const fs::path F1 = Root / "proj" / "f1";
  // The copy of a family and the project saved under a new folder carry
  // the files on.
  ASSERT_TRUE(P.CopyModelToFamily(F1, "f2", true));
  ASSERT_TRUE(P.AddFamily()->SetFolder("f1"));
  ASSERT_TRUE(P.SaveProjectAs(Root / "moved"));
  for (const fs::path& D : {F1, Root / "proj" / "f2", Root / "moved" / "f1"})
    for (const TCase& C : Cases) {
      const fs::path N = D / C.Named;
      if (std::string(C.Named) == "wagon.par") continue;
      EXPECT_EQ(fs::exists(N), C.Taken) << C.Config << ": " << C.Statement << " in " << D;
      if (C.Taken) {
        EXPECT_EQ(ReadAll(N), ReadAll(M / C.Named)) << N;
      }
    }
  EXPECT_FALSE(fs::exists(Root / "proj" / "outside.way"));
  EXPECT_FALSE(fs::exists(F1 / "far.way"));
  // The model's own file (f1.par from last.par) came in under the family's
  // name, and wagon.par, named, beside it.
  EXPECT_EQ(ReadAll(F1 / "f1.par"), ReadAll(M / "last.par"));
  EXPECT_EQ(ReadAll(F1 / "wagon.par"), "own par");
  // A configuration naming the family's own file does not replace it.
  std::ofstream(M / "last.icf", std::ios::app) << "x=f3.par;\n";
  std::ofstream(M / "f3.par") << "stranger";
  ASSERT_TRUE(P.CopyModelToFamily(M, "f3", false));
  EXPECT_EQ(ReadAll(Root / "moved" / "f3" / "f3.par"), ReadAll(M / "last.par"));
}

TEST_F(FamilyTest, SaveProjectAsStaysWhenAFamilyFails) {
  TMultiVariantCalculation P;
  OpenIn(P);
  TFamily* A = AddFamily(P, "a", {1, 2});
  AddFamily(P, "b", {3});
  ASSERT_TRUE(P.SaveProject());
  P.UpdateExperimentTrees();
  TResultNode* N = Leaves(*A)[0];
  N->ResultName = "1";
  std::ofstream(A->FolderPath() / "1.xva") << "rec";
  N->SetComputed(true);
  P.WriteProgressEntry(*A, *N);

  ASSERT_TRUE(P.SaveProjectAs(Root / "new" / "place"));
  EXPECT_EQ(P.ProjectFolder, Root / "new" / "place");
  EXPECT_TRUE(IsMvcProjectFolder(P.ProjectFolder));
  EXPECT_TRUE(fs::exists(P.ProjectFolder / "b" / "input.dat"));
  EXPECT_FALSE(fs::exists(P.ProjectFolder / "a" / "1.xva"));
  EXPECT_EQ(P.DoneExperimentCount(), 0);
  EXPECT_TRUE(fs::exists(Root / "proj" / "a" / "1.xva"));  // the results stay behind

  // A family that cannot be copied: the project stays where it is.
  fs::remove(P.ProjectFolder / "b" / "input.dat");
  fs::create_directory(P.ProjectFolder / "b" / "input.dat");
  EXPECT_FALSE(P.SaveProjectAs(Root / "third"));
  EXPECT_EQ(P.ProjectFolder, Root / "new" / "place");
  EXPECT_NE(Log().find(FormatText(LoadString(90565), {"b"})), std::string::npos);
}

}  // namespace

namespace {

// The parameter file of one experiment: the family's .par with the level's
// values (additional identifiers too) and the bound identifiers of the
// conditions put in, other lines kept; the description lists them. The
// file is not flushed to disk.
TEST_F(FamilyTest, AnExperimentsParameterFileCarriesItsValues) {
  TMultiVariantCalculation P;
  OpenIn(P);
  auto* C = P.Template.Conditions.Add<TNumberConditionItem>();
  C->Name = "mass";
  C->ValueList.ParseValues("[2, 7.5]");
  TFamily* F = AddFamily(P, "f", {0.25, 0.5});
  F->Levels(0).Parameters(0).Additional = {"l2"};
  F->ConditionLinks[0] = {"M", "m3"};
  std::ofstream(F->FamilyFile(".par"), std::ios::binary)
      << "par\r\nl = 1\r\nm = 2\r\nk = 30 \"a comment\"\r\n";
  P.UpdateExperimentTrees();
  TResultNode* N = F->FindResultNode({1, 1});
  ASSERT_NE(N, nullptr);
  N->ResultName = "9";
  std::string D;
  // The file is only the run's input, made again when lost: it is not
  // forced to disk (two flushes per experiment held back a server run).
  const int Flushes = FlushCount;
  ASSERT_TRUE(F->ApplyExperiment(*N, D));
  EXPECT_EQ(FlushCount, Flushes);
  EXPECT_EQ(ReadAll(F->FolderPath() / "9.par"),
            "par\r\nl = 0.5\r\nM = 7.5\r\nk = 30 \"a comment\"\r\nl2 = 0.5\r\nm3 = 7.5\r\n");
  EXPECT_EQ(D, LoadString(20012) + "\r\n  l = 0.5\r\n  l2 = 0.5\r\n" + LoadString(20013) +
                   "\r\n  M = 7.5\r\n  m3 = 7.5\r\n");
}

// A complex condition's value is applied to the open railway model: the
// description names it and the experiment gets the railway configuration
// that holds it. Without a railway model nothing is applied or written.
TEST_F(FamilyTest, AnExperimentsComplexValueReachesItsRailwayConfiguration) {
  TMultiVariantCalculation P;
  OpenIn(P);
  auto* C = P.Template.Conditions.Add<TTrackTypeConditionItem>();
  C->Name = "track";
  C->ReadTrack("['straight', 0]");
  C->ReadTrack("['curve', 1, 15, 40, 250, 400, 0.1, 30]");
  TFamily* F = AddFamily(P, "f", {0.25});
  P.UpdateExperimentTrees();
  TResultNode* N = F->FindResultNode({0, 1});
  ASSERT_NE(N, nullptr);
  N->ResultName = "9";
  std::string D;
  ASSERT_TRUE(F->ApplyExperiment(*N, D));
  EXPECT_FALSE(fs::exists(F->FolderPath() / "9.rwc"));
  EXPECT_EQ(D.find("track: curve"), std::string::npos);

  const auto Rail = complextest::OpenRailwayModel();
  ASSERT_TRUE(F->ApplyExperiment(*N, D));
  EXPECT_TRUE(D.ends_with(LoadString(20013) + "\r\n  track: curve\r\n")) << D;
  const std::string Rwc = ReadAll(F->FolderPath() / "9.rwc");
  EXPECT_EQ(Rwc, RailwayConfigText());
  EXPECT_NE(Rwc.find("track=curve_"), std::string::npos);
  EXPECT_NE(Rwc.find("r1=400;"), std::string::npos);
}

}  // namespace

namespace {

// Conditions added and deleted give every family its list of bound
// identifiers; the hierarchy's questions are answered per family.
TEST_F(FamilyTest, ConditionLinksAndTheHierarchysQuestions) {
  TMultiVariantCalculation P;
  OpenIn(P);
  TFamily* F = AddFamily(P, "f", {1, 2});
  F->Name = "short";
  auto* A = P.Template.Conditions.Add<TNumberConditionItem>();
  A->ValueList.ParseValues("[5, 6]");
  auto* B = P.Template.Conditions.Add<TNumberConditionItem>();
  B->ValueList.ParseValues("[7]");
  ASSERT_EQ(F->ConditionLinks.size(), 2u);
  F->ConditionLinks[0] = {"a"};
  F->ConditionLinks[1] = {"b"};
  P.Template.Conditions.Remove(A);
  EXPECT_EQ(F->ConditionLinks, (std::vector<TStrings>{{"b"}}));

  P.UpdateExperimentTrees();
  EXPECT_EQ(P.GetExperimentCaption(0, 1), "short; l=2; ");
  EXPECT_EQ(P.GetExperimentResultFile(0, 1, 0), "");  // not computed
  F->FindResultNode({1, 0})->ResultName = "8";
  EXPECT_EQ(P.GetExperimentResultFile(0, 1, 0), (F->FolderPath() / "8.tgr").string());
  EXPECT_EQ(P.GetExperimentResultFile(0, 1, 1), "");  // no such combination
  EXPECT_EQ(P.GetExperimentResultFile(1, 0, 0), "");
  EXPECT_EQ(P.GetFamilyVariables(0), &F->Variables);
  EXPECT_EQ(P.GetFamilyVariables(1), nullptr);
}

}  // namespace

namespace {

// The time left after 2 of 8 experiments that took 1 s and 3 s:
// 4000 x 8 / 2 - 4000 = 12000 ms.
TEST_F(FamilyTest, TheTimeLeftFollowsTheMeanDuration) {
  TMultiVariantCalculation P;
  OpenIn(P);
  TFamily* F = AddFamily(P, "f", {1, 2, 3, 4, 5, 6, 7, 8});
  int32_t H = 1, M = 1, S = 1;
  EXPECT_FALSE(P.EstimateRemainingTime(H, M, S));
  EXPECT_EQ(H + M + S, 0);
  P.UpdateExperimentTrees();
  std::vector<TResultNode*> L = Leaves(*F);
  L[0]->SetComputed(true);
  L[0]->Duration = 1000;
  L[5]->SetComputed(true);
  L[5]->Duration = 3000;
  ASSERT_TRUE(P.EstimateRemainingTime(H, M, S));
  EXPECT_EQ(H, 0);
  EXPECT_EQ(M, 0);
  EXPECT_EQ(S, 12);
  // Hours and minutes: 2 of 8 done in 1 h 10 min 30 s.
  L[0]->Duration = 4230000 - 3000;
  ASSERT_TRUE(P.EstimateRemainingTime(H, M, S));
  EXPECT_EQ(H * 3600 + M * 60 + S, 3 * 4230);
  EXPECT_EQ(M, 31);
}

}  // namespace
