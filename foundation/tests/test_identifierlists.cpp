// Identifier lists: order of evaluation, renaming, copies, auto items, pages,
// type-ahead search and the comparison of parameter files.
#include "foundation/Identifiers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/tests/TestSupport.h"

namespace {

TEST(IdentifierLists, ExpressionsOverEarlierIdentifiers) {
  TIdentifierList L(nullptr);
  Add(L, "a", "2");
  Add(L, "b", "a*3");
  // a is 2, so b is 2 * 3 = 6 and c is 6 + 2 = 8.
  TIdentifier* C = Add(L, "c", "b+a");
  EXPECT_DOUBLE_EQ(C->GetValue(), 8);
  EXPECT_EQ(C->ErrorCode, 0);

  // Listed after its user, an identifier cannot be used: c is 0 with code 13.
  TIdentifierList R(nullptr);
  TIdentifier* C2 = Add(R, "c", "b+a");
  Add(R, "a", "2");
  Add(R, "b", "a*3");
  EXPECT_DOUBLE_EQ(C2->GetValue(), 0);
  EXPECT_EQ(C2->ErrorCode, 13);
  // An evaluation that fails must clear its Evaluating marks as well.
  for (int32_t I = 0; I < R.Count(); ++I) EXPECT_FALSE(R.Identifier(I)->Evaluating);
}

TEST(IdentifierLists, RenameUpdatesEveryExpressionAndTellsTheModel) {
  TIdentifierList L(reinterpret_cast<TVXObject*>(0x1));  // an owner only to be handed to the hook
  TIdentifier* Mass = Add(L, "m", "2");
  Add(L, "mm", "1");
  // "M" has to be replaced although its case differs, while "mm" must stay, as only whole names
  // count.
  TIdentifier* W = Add(L, "w", "M*9.81+mm");
  TIdentifier* K = Add(L, "k", "sin(m)/m");
  std::vector<std::string> Told;
  // The hook is global and the lambda refers to the local Told, so the old hook is put back before
  // the test ends.
  auto Saved = IdentifierRenameHook;
  IdentifierRenameHook = [&](TVXObject*, const std::string& Old, const std::string& New) {
    Told.push_back(Old + ">" + New);
  };
  Mass->Rename("mass");
  IdentifierRenameHook = Saved;
  EXPECT_EQ(Mass->Name, "mass");
  EXPECT_EQ(W->Expression, "mass*9.81+mm");
  EXPECT_EQ(K->Expression, "sin(mass)/mass");
  EXPECT_DOUBLE_EQ(W->GetValue(), 2 * 9.81 + 1);
  EXPECT_EQ(Told, (std::vector<std::string>{"m>mass"}));

  std::vector<TIdentifier*> Deps;
  EXPECT_TRUE(L.GetDependents(Mass, Deps));
  // Dependents come in list order. The call for k, which has none, must also empty the vector
  // filled here.
  EXPECT_EQ(Deps, (std::vector<TIdentifier*>{W, K}));
  EXPECT_FALSE(L.GetDependents(K, Deps));
  EXPECT_TRUE(Deps.empty());
}

TEST(IdentifierLists, CopiesAndAutoItems) {
  TIdentifierList L(nullptr);
  TIdentifier* A = Add(L, "a", "1");
  TIdentifier* F = Add(L, "f", "k*2+q");
  F->GetValue();  // creates k and q at the end, as auto items
  ASSERT_EQ(Names(L), (std::vector<std::string>{"a", "f", "k", "q"}));
  EXPECT_EQ(L.AutoItems.Count(), 2);
  EXPECT_EQ(F->ErrorCode, -1);

  // The auto items move directly in front of f, since an expression can use only identifiers
  // listed before it. They stay in the list and only leave AutoItems; f then gives 0 * 2 + 0 = 0
  // without an error.
  L.InsertAutoItems(F);
  EXPECT_EQ(Names(L), (std::vector<std::string>{"a", "k", "q", "f"}));
  EXPECT_EQ(L.AutoItems.Count(), 0);
  EXPECT_DOUBLE_EQ(F->GetValue(), 0);
  EXPECT_EQ(F->ErrorCode, 0);

  TIdentifier Copy(&L);
  A->Comment = "first";
  A->Active = false;
  A->Deletable = false;
  // Name and comment are taken over, but the cleared Active and Deletable flags are not: the copy
  // has both set.
  Copy.Assign(*A);
  EXPECT_EQ(Copy.Name, "a");
  EXPECT_EQ(Copy.Comment, "first");
  EXPECT_TRUE(Copy.IsNumber);
  EXPECT_TRUE(Copy.Active);
  EXPECT_TRUE(Copy.Deletable);
}

// Lookups go through an index by folded name: it must follow renames,
// deactivation, insertion at the front, removal and destruction.
TEST(IdentifierLists, NameLookupFollowsEveryChangeOfTheList) {
  TIdentifierList L(nullptr);
  TIdentifier* A = Add(L, " Alpha ", "1");
  TIdentifier* B = Add(L, "beta", "2");
  // Case and surrounding blanks are ignored in the stored name as well as in the one searched for.
  EXPECT_EQ(L.FindByName("ALPHA"), A);
  EXPECT_EQ(L.FindByName("alpha\t"), A);

  // Assigning Name directly must update the index just as Rename does.
  A->Name = "gamma";
  EXPECT_EQ(L.FindByName("alpha"), nullptr);
  EXPECT_EQ(L.FindByName("Gamma"), A);
  A->Rename("delta");
  EXPECT_EQ(L.FindByName("gamma"), nullptr);
  EXPECT_EQ(L.FindByName("DELTA"), A);

  // Two of one name: the first active one in list order answers.
  TIdentifier* Front = L.AddIdentifier("x", true, 5, false, "");
  // AddIdentifier has put Front at index 0, while Items.Add appends. The order is now Front, A, B,
  // Back.
  TIdentifier* Back = new TIdentifier(&L);
  Back->Name = "X";
  L.Items.Add(Back);
  EXPECT_EQ(L.Items.IndexOf(Front), 0);
  EXPECT_EQ(L.FindByName("x"), Front);
  Front->Active = false;
  EXPECT_EQ(L.FindByName("x"), Back);
  Front->Active = true;
  B->Name = "x";  // now second in the list
  EXPECT_EQ(L.FindByName("x"), Front);
  L.Items.Remove(Front);  // destroys it
  // B answers because it stands before Back, although Back had the name "x" earlier.
  EXPECT_EQ(L.FindByName("X"), B);
  bool Cyclic = false, Created = false;
  double V = 0;
  EXPECT_TRUE(L.LookupValue("X", V, false, Cyclic, Created));
  EXPECT_DOUBLE_EQ(V, 2);

  // Taken out without destruction: renaming it no longer touches the list.
  L.Items.Extract(B);
  EXPECT_EQ(L.FindByName("x"), Back);
  // Extract has handed B over to the test, so the new name must not bring it back into the index,
  // and the test has to delete it.
  B->Name = "beta";
  EXPECT_EQ(L.FindByName("beta"), nullptr);
  delete B;
  L.Items.Remove(Back);
  EXPECT_EQ(L.FindByName("x"), nullptr);
  EXPECT_EQ(L.FindByName("delta"), A);
  EXPECT_EQ(L.Count(), 1);

  // An identifier listed by two lists is still found by both.
  TIdentifierList M(nullptr);
  // A belongs to L. If M owned its items too, A would be destroyed twice.
  M.Items.OwnsObjects = false;
  M.Items.Add(A);
  EXPECT_EQ(M.FindByName("delta"), A);
  A->Name = "eps";
  EXPECT_EQ(M.FindByName("eps"), A);
  EXPECT_EQ(L.FindByName("eps"), A);
  M.Items.Clear();
}

TEST(IdentifierLists, PagesFollowTheirIdentifiers) {
  TIdentifierList L(nullptr);
  TIdentifier* Sigma = Add(L, "sigma", "1");
  TIdentifier* Velo = Add(L, "velo", "2");
  TIdentifier* Vel = Add(L, "vel", "3");
  L.Pages.push_back({"all", {Sigma, Velo, Vel}});
  L.Pages.push_back({"v", {Vel}});

  struct Case {
    const char* Text;
    int32_t Page, Start, Expected;
  };
  // Page -1 searches the whole list, and other page numbers give positions within that page. The
  // search starts at Start and wraps round: "s" from 1 passes velo and vel and finds sigma at 0. A
  // start past the end, such as 9, still finds velo at 1. An empty text, an unknown page or a
  // negative start gives -1.
  const Case Cases[] = {
      {"ve", -1, 0, 1}, {"ve", -1, 2, 2}, {"VEL", -1, 0, 1}, {"vel", -1, 2, 2},
      {"s", -1, 1, 0},  {"x", -1, 0, -1}, {"", -1, 0, -1},   {"v", 2, 0, -1},
      {"v", -2, 0, -1}, {"v", 0, -1, -1}, {"ve", 1, 0, 0},   {"ve", -1, 9, 1},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(L.FindByPrefix(C.Text, C.Page, C.Start), C.Expected)
        << C.Text << " " << C.Page << " " << C.Start;

  // A removed identifier leaves every page.
  L.Items.Remove(Vel);
  EXPECT_EQ(L.Pages[0].Items, (std::vector<TIdentifier*>{Sigma, Velo}));
  EXPECT_TRUE(L.Pages[1].Items.empty());
  EXPECT_EQ(L.FindByPrefix("ve", 1, 0), -1);
  // Pages hold plain pointers to the identifiers, so clearing the list must drop them too.
  L.Clear();
  EXPECT_TRUE(L.Pages.empty());
}

TEST(IdentifierLists, ComparingParameterFiles) {
  auto Dir =
      std::filesystem::temp_directory_path() / ("vx_compare_ident_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  auto Write = [&](const std::string& Name, const std::vector<std::string>& Lines) {
    std::ofstream F(Dir / Name);
    for (const auto& L : Lines) F << L << "\n";
    return Dir / Name;
  };
  struct Case {
    std::vector<std::string> A, B;
    bool Same;
  };
  // The first line of a file is not compared, and neither order nor case of the names matters.
  // Values are compared with a relative tolerance: 1.0000001 equals 1 and 1.00001 does not, while
  // 0 differs even from 1e-9. Both files must hold the same names, so one extra name makes them
  // differ. An empty value and one that is not a number count as equal.
  const Case Cases[] = {
      {{"[p]", "k = 1.0000001", "m=2"}, {"[q]", "m = 2", "K = 1"}, true},
      {{"x", "k = 0"}, {"x", "k = 0"}, true},
      {{"x", "k = 0"}, {"x", "k = 1e-9"}, false},
      {{"x", "k = 1"}, {"x", "k = 1.00001"}, false},
      {{"x", "k = 1"}, {"x", "j = 1"}, false},
      {{"x", "k = 1"}, {"x", "k = 1", "m = 2"}, false},
      {{"only"}, {"other"}, true},
      {{"x", "noequals"}, {"x", "=5"}, false},
      {{"x", "k="}, {"x", "k=abc"}, true},
  };
  // Each case overwrites the same two files. The message shows the second line of A, or the first
  // if there is only one, as 1 % 1 is 0.
  for (const Case& C : Cases)
    EXPECT_EQ(CompareIdentifierFiles(Write("a.par", C.A), Write("b.par", C.B)), C.Same)
        << C.A[1 % C.A.size()];
  // a.par is still there from the last case, so only the missing second file can give false.
  EXPECT_FALSE(CompareIdentifierFiles(Dir / "a.par", Dir / "none.par"));
  std::filesystem::remove_all(Dir);

  // The part after the last dot counts: a name without a dot comes back whole, and one that ends
  // in a dot gives an empty text.
  EXPECT_EQ(LastNamePart("car.front.k"), "k");
  EXPECT_EQ(LastNamePart("k"), "k");
  EXPECT_EQ(LastNamePart("car."), "");
}

}  // namespace
