/*
 * The tests drive the registry store through its public calls against a real SQLite file and
 * mostly check what a later read gives back. Each fixture has a temporary folder of its own, and a
 * test opens one or more stores on a file in it, so stores in one test share state through that
 * file alone. Expected results lean on earlier writes in the same test, so the order of the calls
 * matters. Two tests step outside this pattern: one changes environment variables that belong to
 * the whole process, the other forks writers that meet only in the file.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include <sqlite3.h>

#include "TestUtil.h"

namespace {

// The keys are asked for both with and without this leading separator, and both spellings must
// lead to the same key.
const std::string kProduct = "\\Software\\Tarnex Software\\VX\\3.0";

class RegistryTest : public ::testing::Test {
 protected:
  TTempDir Dir;
  // Declared after Dir because its initializer reads Dir. No test creates the folders cfg and
  // tarnex, so the store has to make them itself.
  std::filesystem::path File = Dir / "cfg/tarnex/registry.db";
};

TEST_F(RegistryTest, EveryKindReadsBackAfterReopening) {
  // 0.1 has no exact binary form, so a detour through text or a narrower type could change its
  // bits; the eight raw bytes must come back unchanged.
  double d = 0.1;
  std::vector<uint8_t> dbl(8);
  std::memcpy(dbl.data(), &d, 8);
  // Texts with a NUL inside are built with an explicit length: from the bare literal "a\0b" the
  // string would end at the NUL and hold just "a".
  const std::vector<std::pair<std::string, TRegValue>> cases = {
      {"plain", TRegValue::FromString("Привет, world")},
      {"empty", TRegValue::FromString("")},
      {"nul inside", TRegValue::FromString(std::string("a\0b", 3))},
      {"expand", TRegValue::FromString("%HOME%\\models", true)},
      {"int min", TRegValue::FromInteger(INT32_MIN)},
      {"int max", TRegValue::FromInteger(INT32_MAX)},
      {"int -1", TRegValue::FromInteger(-1)},
      {"bin double", TRegValue::FromBinary(dbl)},
      {"bin empty", TRegValue::FromBinary({})},
      {"bin bytes", TRegValue::FromBinary({0x00, 0xFF, 0x80, 0x00})},
      {"multi", TRegValue::FromMulti({"one", "", "три", std::string("x\0y", 3)})},
      {"multi empty", TRegValue::FromMulti({})},
  };
  {
    // The inner scope destroys this store before the next one opens, so the values read below come
    // from the file and not from the memory of the writer.
    TRegistryStore reg(File);
    for (const auto& [name, v] : cases) ASSERT_TRUE(reg.WriteValue(kProduct, name, v)) << name;
  }
  TRegistryStore reg(File);
  for (const auto& [name, v] : cases) {
    std::optional<TRegValue> got = reg.ReadValue(kProduct, name);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_EQ(*got, v) << name;
  }
  EXPECT_EQ(reg.ReadValue(kProduct, "expand")->Kind, TRegKind::ExpandString);
  // A value written again takes the new kind.
  ASSERT_TRUE(reg.WriteInteger(kProduct, "plain", 5));
  EXPECT_EQ(reg.ReadValue(kProduct, "plain")->Kind, TRegKind::Integer);
  // Nothing to store for the kind None.
  EXPECT_FALSE(reg.WriteValue(kProduct, "none", TRegValue{}));
  EXPECT_FALSE(reg.ValueExists(kProduct, "none"));
}

TEST_F(RegistryTest, ValueNamesAreExactAndMayHoldAnyCharacter) {
  TRegistryStore reg(File);
  // Each value stores its own index, which exposes mixed-up names: if case were ignored, "width"
  // (7) would overwrite "Width" (6) and reading "Width" would give 7. "50%_" holds the wildcards
  // of SQL LIKE, which must count as plain characters.
  const std::vector<std::string> names = {"/home/user/models/car",
                                          "C:\\Models\\car\\",
                                          "a/b\\c",
                                          "with space",
                                          "",
                                          "Ширина",
                                          "Width",
                                          "width",
                                          "50%_"};
  for (size_t i = 0; i < names.size(); ++i)
    ASSERT_TRUE(reg.WriteInteger("\\Software\\Folders", names[i], static_cast<int32_t>(i)));
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(reg.ReadInteger("\\Software\\Folders", names[i], -1), static_cast<int32_t>(i))
        << names[i];
  // Names come back in the order they were first written, not sorted.
  EXPECT_EQ(reg.ValueNames("Software\\Folders"), names);
  // A name with separators is one value, not a path to a sub-key.
  EXPECT_TRUE(reg.SubKeys("Software\\Folders").empty());
  EXPECT_FALSE(reg.ValueExists("Software\\Folders", "WIDTH"));
}

TEST_F(RegistryTest, KeysIgnoreCaseAndExtraSeparators) {
  TRegistryStore reg(File);
  ASSERT_TRUE(reg.WriteString(kProduct + "\\Options", "Lang", "ru"));
  for (const std::string& k : {std::string("Software\\Tarnex Software\\VX\\3.0\\Options"),
                               std::string("\\\\SOFTWARE\\tarnex software\\\\vx\\3.0\\OPTIONS\\"),
                               std::string("software\\Tarnex Software\\VX\\3.0\\options")}) {
    EXPECT_TRUE(reg.KeyExists(k)) << k;
    EXPECT_EQ(reg.ReadString(k, "Lang"), "ru") << k;
  }
  EXPECT_EQ(TRegistryStore::NormalizeKey("\\\\a\\\\b\\"), "a\\b");
  EXPECT_FALSE(reg.KeyExists(kProduct + "\\Option"));
  // A sub-key created through another spelling is still one key.
  ASSERT_TRUE(reg.CreateKey("SOFTWARE\\TARNEX SOFTWARE\\vx\\3.0\\Recent"));
  EXPECT_EQ(reg.SubKeys(kProduct), (std::vector<std::string>{"Options", "Recent"}));
  // The key keeps the spelling it was first created with; the upper-case path used just above
  // neither renames it nor adds a second one.
  EXPECT_EQ(reg.SubKeys("\\Software"), (std::vector<std::string>{"Tarnex Software"}));
}

TEST_F(RegistryTest, EnumerationOrderAndDeletion) {
  TRegistryStore reg(File);
  ASSERT_TRUE(reg.WriteString("K", "zeta", "1"));
  ASSERT_TRUE(reg.WriteString("K", "alpha", "2"));
  ASSERT_TRUE(reg.WriteString("K", "mid", "3"));
  ASSERT_TRUE(reg.WriteString("K", "zeta", "4"));  // rewriting keeps its place
  EXPECT_EQ(reg.ValueNames("k"), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  for (const char* sub : {"b", "C", "a", "Opt", "Options", "Options\\Deep\\Deeper"})
    ASSERT_TRUE(reg.CreateKey(std::string("K\\") + sub));
  ASSERT_TRUE(reg.WriteInteger("K\\Options\\Deep", "v", 1));
  // Sorted without regard to case: by byte value "C" would come before "a". Just direct children
  // are listed, so Deep and Deeper do not appear.
  EXPECT_EQ(reg.SubKeys("K"), (std::vector<std::string>{"a", "b", "C", "Opt", "Options"}));

  EXPECT_TRUE(reg.DeleteKey("k\\OPTIONS"));
  EXPECT_FALSE(reg.KeyExists("K\\Options"));
  EXPECT_FALSE(reg.KeyExists("K\\Options\\Deep\\Deeper"));
  EXPECT_FALSE(reg.ValueExists("K\\Options\\Deep", "v"));
  EXPECT_TRUE(reg.KeyExists("K\\Opt"));  // a key with a common prefix stays
  EXPECT_EQ(reg.SubKeys("K"), (std::vector<std::string>{"a", "b", "C", "Opt"}));
  EXPECT_FALSE(reg.DeleteKey("K\\Options"));  // already gone
  EXPECT_FALSE(reg.DeleteKey(""));            // the root stays
  // Re-creating a deleted key gives an empty key.
  ASSERT_TRUE(reg.CreateKey("K\\Options\\Deep"));
  // The value v written under the old Deep must not come back with the new key.
  EXPECT_TRUE(reg.ValueNames("K\\Options\\Deep").empty());

  EXPECT_TRUE(reg.DeleteValue("K", "alpha"));
  // The result tells whether something was removed, so a second deletion of the same name gives
  // false.
  EXPECT_FALSE(reg.DeleteValue("K", "alpha"));
  EXPECT_FALSE(reg.DeleteValue("Missing", "alpha"));
  EXPECT_EQ(reg.ValueNames("K"), (std::vector<std::string>{"zeta", "mid"}));
}

TEST_F(RegistryTest, ReplaceValuesRewritesAKeyInOneStep) {
  TRegistryStore reg(File);
  ASSERT_TRUE(reg.WriteString("K\\List", "old", "0"));
  ASSERT_TRUE(reg.CreateKey("K\\List\\Sub"));
  // The order is deliberately not alphabetical, since the position in the list must become the
  // order of ValueNames.
  const std::vector<std::pair<std::string, TRegValue>> list = {
      {"/b/Папка", TRegValue::FromString("0")},
      {"C:\\a", TRegValue::FromString("1")},
      {"/a", TRegValue::FromInteger(2)}};
  ASSERT_TRUE(reg.ReplaceValues("K\\List", list));
  EXPECT_EQ(reg.ValueNames("K\\List"), (std::vector<std::string>{"/b/Папка", "C:\\a", "/a"}));
  EXPECT_EQ(reg.ReadInteger("K\\List", "/a"), 2);
  EXPECT_TRUE(reg.KeyExists("K\\List\\Sub"));
  ASSERT_TRUE(reg.ReplaceValues("K\\New", {}));  // an empty list still leaves the key
  EXPECT_TRUE(reg.KeyExists("K\\New"));

  // A write that fails half-way (the store refuses the second value) leaves
  // the old list whole.
  sqlite3* db = nullptr;
  // A second connection to the same file while reg is still open. A trigger is part of the
  // database schema, so it also acts on the writes of reg. The SQL names the table vals and its
  // column name; renaming either in the store makes this step fail.
  ASSERT_EQ(sqlite3_open(File.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.name = 'boom' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // "first" is accepted before "boom" aborts, so the old list survives only if removing it and
  // inserting the new values are undone together.
  EXPECT_FALSE(reg.ReplaceValues(
      "K\\List", {{"first", TRegValue::FromString("0")}, {"boom", TRegValue::FromString("1")}}));
  EXPECT_EQ(reg.ValueNames("K\\List"), (std::vector<std::string>{"/b/Папка", "C:\\a", "/a"}));
}

TEST_F(RegistryTest, TypedReadersFallBackToTheirDefault) {
  TRegistryStore reg(File);
  // The text "12" could be parsed as a number, yet the integer reader must go by the stored kind
  // and not convert.
  ASSERT_TRUE(reg.WriteString("K", "s", "12"));
  ASSERT_TRUE(reg.WriteInteger("K", "i", 12));
  EXPECT_EQ(reg.ReadInteger("K", "s", -5), -5);  // a string is no integer
  EXPECT_EQ(reg.ReadString("K", "i", "def"), "def");
  EXPECT_EQ(reg.ReadInteger("K", "missing", 7), 7);
  EXPECT_EQ(reg.ReadInteger("Nokey", "i", 8), 8);
  EXPECT_FALSE(reg.ReadValue("Nokey", "i").has_value());
  EXPECT_TRUE(reg.ValueNames("Nokey").empty());
  EXPECT_TRUE(reg.SubKeys("Nokey").empty());
}

TEST_F(RegistryTest, UnusableFileFailsWithoutCrashing) {
  std::filesystem::create_directories(Dir / "adir");
  // The constructor must get through without throwing; the trouble shows in the results of the
  // later calls.
  TRegistryStore reg(Dir / "adir");  // a folder is no database
  EXPECT_FALSE(reg.WriteString("K", "v", "x"));
  EXPECT_FALSE(reg.CreateKey("K"));
  EXPECT_FALSE(reg.KeyExists("K"));
  EXPECT_EQ(reg.ReadString("K", "v", "def"), "def");
}

TEST_F(RegistryTest, DefaultFileFollowsXdgConfigHome) {
  // The values are copied because setenv may invalidate the pointers from getenv. Afterwards old
  // and oldHome serve only as flags that tell an unset variable from an empty one.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
  TRegistryStore::ResetDefault();
  EXPECT_EQ(TRegistryStore::DefaultFile(), Dir / "tarnex/registry.db");
  ASSERT_TRUE(TRegistryStore::Default().WriteInteger(kProduct, "x", 1));
  EXPECT_TRUE(std::filesystem::exists(Dir / "tarnex/registry.db"));
  // Reset while the folder still exists, so that no later use of the default store stays tied to
  // this test's file.
  TRegistryStore::ResetDefault();

  // A relative setting is not a valid XDG folder and is ignored.
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  // The folder need not exist, as only the path is computed here and no store is opened on it.
  setenv("HOME", "/nonexistent-home", 1);
  EXPECT_EQ(TRegistryStore::DefaultFile(),
            std::filesystem::path("/nonexistent-home/.config/tarnex/registry.db"));
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

// Two real processes write into the same keys at once; every value of
// both must be there afterwards.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kPerWriter = 300;
  { TRegistryStore create(File); }  // both children find the file
  // The pipe is a starting gate: no byte is ever written, and the children's reads return at end
  // of file once every write end is closed.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t kids[2];
  for (int w = 0; w < 2; ++w) {
    // No store is open in the parent at this point, since a SQLite connection must not be carried
    // across a fork; each child opens its own.
    kids[w] = fork();
    ASSERT_GE(kids[w], 0);
    if (kids[w] == 0) {
      // Without this the child would hold a write end itself and its read would never return.
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // returns when the parent closes the pipe
      // Failures are counted and passed on through the exit code, because a gtest failure recorded
      // in a child would not reach the parent.
      int bad = 0;
      TRegistryStore reg(File);
      for (int i = 0; i < kPerWriter; ++i) {
        const std::string n = 'w' + std::to_string(w) + '_' + std::to_string(i);
        if (!reg.WriteInteger(kProduct + "\\Shared", n, i)) ++bad;
        if (!reg.WriteString(kProduct + "\\Shared\\Sub" + std::to_string(i % 7), n, n)) ++bad;
        // True for i = 0, 50, ..., 250, so the same key is created six times and creating an
        // existing key must succeed.
        if (i % 50 == 0 && !reg.CreateKey(kProduct + "\\Own" + std::to_string(w))) ++bad;
      }
      // _exit runs no destructors, so the child's copy of the fixture cannot clean up the folder
      // the others still use, and the child does not go on into the remaining tests.
      _exit(bad == 0 ? 0 : 1);
    }
  }
  close(go[0]);
  close(go[1]);  // start both
  for (pid_t k : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(k, &status, 0), k);
    // A child killed by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer reported failed writes";
  }
  TRegistryStore reg(File);
  EXPECT_EQ(reg.ValueNames(kProduct + "\\Shared").size(), 2u * kPerWriter);
  size_t subValues = 0;
  // i % 7 spreads each writer's 300 values over Sub0 to Sub6: 43 in each of the first six and 42
  // in the last. Both writers fill the same seven keys, so the sum is 600.
  for (const std::string& s : reg.SubKeys(kProduct + "\\Shared"))
    subValues += reg.ValueNames(kProduct + "\\Shared\\" + s).size();
  EXPECT_EQ(subValues, 2u * kPerWriter);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kPerWriter; ++i) {
      const std::string n = 'w' + std::to_string(w) + '_' + std::to_string(i);
      ASSERT_EQ(reg.ReadInteger(kProduct + "\\Shared", n, -1), i) << n;
      ASSERT_EQ(reg.ReadString(kProduct + "\\Shared\\Sub" + std::to_string(i % 7), n), n);
    }
  EXPECT_EQ(reg.SubKeys(kProduct).size(), 3u);  // Own0, Own1, Shared
}

}  // namespace
