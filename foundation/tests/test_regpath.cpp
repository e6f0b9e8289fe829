/*
 * Checks how registry paths are split into machine, root, key and value name, and how integers,
 * booleans and reals are written and read back through such paths. The splitting tests work on
 * strings alone. The others use a store private to the test and look at the raw stored value as
 * well as at the reader's result, because the stored kind decides what each reader returns.
 * Defaults passed to the readers differ from the stored values wherever a fallback must be told
 * from a real read.
 */
#include "foundation/RegPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/tests/RegistryTestFixture.h"
#include "platform/Registry.h"

namespace {

// Starts with a backslash, so it names no root by itself and can be appended directly to a root
// name.
const std::string Product = "\\Software\\Tarnex Software\\VX\\3.0";

// Each test gets a registry store of its own in a temporary folder.
class RegPathTest : public TRegistryTestFixture {
 protected:
  // Gives direct access to the stored values, past the path functions under test.
  static TRegistryStore& Store() { return TRegistryStore::Default(); }
};

// The bytes of the double as they lie in memory, which is the form the real writer is expected to
// store.
std::vector<uint8_t> BytesOf(double d) {
  std::vector<uint8_t> b(sizeof d);
  std::memcpy(b.data(), &d, sizeof d);
  return b;
}

}  // namespace

TEST(SplitRegistryPath, MachineRootAndRest) {
  // UseDefault decides the root when the path names none: the current user, or the local machine
  // after a machine part. Without it the root is None.
  struct Case {
    std::string Path;
    bool UseDefault;
    std::string Machine;
    TRegRoot Root;
    std::string Rest;
  };
  const std::vector<Case> cases = {
      // A leading backslash names no root.
      {Product + "\\Statistics\\CoefWindowWidth", true, "", TRegRoot::CurrentUser,
       Product + "\\Statistics\\CoefWindowWidth"},
      {Product + "\\x", false, "", TRegRoot::None, Product + "\\x"},
      // Root names in any case.
      {"hkey_local_machine\\SOFTWARE\\X\\v", true, "", TRegRoot::LocalMachine, "SOFTWARE\\X\\v"},
      {"HKEY_Classes_Root\\.dat\\v", false, "", TRegRoot::ClassesRoot, ".dat\\v"},
      {"HKEY_USERS\\a\\v", false, "", TRegRoot::Users, "a\\v"},
      {"HKEY_PERFORMANCE_DATA\\v", false, "", TRegRoot::PerformanceData, "v"},
      {"HKEY_CURRENT_CONFIG\\v", false, "", TRegRoot::CurrentConfig, "v"},
      {"HKEY_DYN_DATA\\v", false, "", TRegRoot::DynData, "v"},
      {"HKEY_CURRENT_USERX\\a\\v", true, "", TRegRoot::CurrentUser, "HKEY_CURRENT_USERX\\a\\v"},
      // A root name needs a backslash after it.
      {"HKEY_USERS", true, "", TRegRoot::CurrentUser, "HKEY_USERS"},
      // A machine part defaults to the local machine's root.
      {"\\\\HOST\\SOFTWARE\\X\\v", true, "\\\\HOST", TRegRoot::LocalMachine, "SOFTWARE\\X\\v"},
      {"\\\\HOST\\SOFTWARE\\X\\v", false, "\\\\HOST", TRegRoot::None, "SOFTWARE\\X\\v"},
      {"\\\\HOST\\HKEY_CURRENT_USER\\A\\v", true, "\\\\HOST", TRegRoot::CurrentUser, "A\\v"},
      {"\\\\HOST", true, "\\\\HOST", TRegRoot::LocalMachine, ""},
      // Two characters only: no machine part.
      {"\\\\", true, "", TRegRoot::CurrentUser, "\\\\"},
      {"", true, "", TRegRoot::CurrentUser, ""},
  };
  for (const auto& c : cases) {
    // The outputs start with values that no case expects, so an output left unset makes the
    // comparison fail.
    std::string machine = "old", rest = "old";
    TRegRoot root = TRegRoot::DynData;
    SplitRegistryPath(c.Path, machine, root, rest, c.UseDefault);
    EXPECT_EQ(machine, c.Machine) << c.Path;
    EXPECT_EQ(root, c.Root) << c.Path;
    EXPECT_EQ(rest, c.Rest) << c.Path;
  }
  EXPECT_EQ(RegRootName(TRegRoot::LocalMachine), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(RegRootName(TRegRoot::None), "");
}

TEST(SplitRegistryPath, KeyAndValueNameAtTheLastDelimiter) {
  // Each row is path, key, value name. The last backslash or colon splits the path and belongs to
  // neither part: "A\\B:c" gives "A\\B" and "c". Without a delimiter the key is empty and the
  // whole text is the name.
  const std::vector<std::vector<std::string>> cases = {
      {Product + "\\Statistics\\Width", Product + "\\Statistics", "Width"},
      {"A\\B:c", "A\\B", "c"},
      {"A:B\\c", "A:B", "c"},
      {"value", "", "value"},
      {"A\\B\\", "A\\B", ""},
  };
  for (const auto& c : cases) {
    std::string key, name;
    SplitRegistryValue(c[0], key, name);
    EXPECT_EQ(key, c[1]) << c[0];
    EXPECT_EQ(name, c[2]) << c[0];
  }
}

TEST_F(RegPathTest, IntegersAndBooleansAreStoredAsStrings) {
  const std::string path = Product + "\\Statistics\\Count";
  RegWriteInteger(path, -42);
  EXPECT_EQ(Store().ReadValue(Product + "\\Statistics", "Count"), TRegValue::FromString("-42"));
  EXPECT_EQ(RegReadInteger(path, 7), -42);
  EXPECT_EQ(RegReadFloat(path, 7), -42.0);  // the string branch of the real reader
  // The stored "-42" reads as true, so a number other than 1 counts too.
  EXPECT_TRUE(RegReadBool(path, false));

  RegWriteBool(path, true);
  EXPECT_EQ(Store().ReadValue(Product + "\\Statistics", "Count"), TRegValue::FromString("1"));
  RegWriteBool(path, false);
  EXPECT_EQ(Store().ReadValue(Product + "\\Statistics", "Count"), TRegValue::FromString("0"));
  // The default is the opposite of the stored value, so a fallback would show.
  EXPECT_FALSE(RegReadBool(path, true));

  // The same value reached through the root's name in small letters.
  RegWriteInteger("hkey_current_user" + Product + "\\Statistics\\Count", 5);
  // The rest after that root name has no leading backslash, yet it reaches the same key as the
  // path that has one.
  EXPECT_EQ(RegReadInteger(path, 0), 5);
}

TEST_F(RegPathTest, RealsAreStoredAsEightBytesAndReadBackExactly) {
  const std::string path = Product + "\\Filter\\Cutoff";
  // Negative zero and the smallest denormal are among the values, as a detour through text or a
  // normalising step could lose them.
  for (double v :
       {0.1, -1.0 / 3.0, 1e-300, 6.02214076e23, -0.0, std::numeric_limits<double>::denorm_min()}) {
    RegWriteFloat(path, v);
    EXPECT_EQ(Store().ReadValue(Product + "\\Filter", "Cutoff"), TRegValue::FromBinary(BytesOf(v)));
    const double back = RegReadFloat(path, 99);
    // Compares bytes, because == would accept 0.0 in place of -0.0.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
  }
  // Not a string: the integer readers give their default.
  EXPECT_EQ(RegReadInteger(path, 13), 13);
  // The stored value is binary here, so the true comes from the default.
  EXPECT_TRUE(RegReadBool(path, true));
}

TEST_F(RegPathTest, ReadersBranchOnTheStoredKind) {
  const std::string key = Product + "\\Kinds";
  struct Case {
    TRegValue Value;
    double Float;  // RegReadFloat with default 99
    int32_t Int;   // RegReadInteger with default 77
  };
  // The real reader takes a string that is a number, with blanks around it allowed, an integer, or
  // exactly eight binary bytes. The integer reader takes whole numbers that fit 32 bits:
  // 99999999999 exceeds 2147483647 and gives 77, while a double holds it exactly.
  const std::vector<Case> cases = {
      {TRegValue::FromString("2.5"), 2.5, 77},
      {TRegValue::FromString(" -1e3 ", true), -1000, 77},
      {TRegValue::FromString("12"), 12, 12},
      {TRegValue::FromString(" 12 "), 12, 12},
      {TRegValue::FromString("abc"), 99, 77},
      {TRegValue::FromString(""), 99, 77},
      {TRegValue::FromString("1,5"), 99, 77},
      {TRegValue::FromString("99999999999"), 99999999999.0, 77},
      {TRegValue::FromInteger(9), 9, 9},
      {TRegValue::FromBinary({1, 2, 3, 4}), 99, 77},
      {TRegValue::FromBinary(BytesOf(4.75)), 4.75, 77},
      {TRegValue::FromMulti({"1", "2"}), 99, 77},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Every case gets a value name of its own, v0, v1 and so on, under one key.
    std::string name(1, 'v');
    name += std::to_string(i);
    ASSERT_TRUE(Store().WriteValue(key, name, cases[i].Value));
    EXPECT_EQ(RegReadFloat(key + "\\" + name, 99), cases[i].Float) << i;
    EXPECT_EQ(RegReadInteger(key + "\\" + name, 77), cases[i].Int) << i;
  }
}

TEST_F(RegPathTest, MissingValuesGiveTheDefault) {
  const std::string path = Product + "\\Absent\\Value";
  EXPECT_EQ(RegReadInteger(path, 3), 3);
  EXPECT_TRUE(RegReadBool(path, true));
  // Has to be checked before the real reader runs, since that call creates the key.
  EXPECT_FALSE(Store().KeyExists(Product + "\\Absent"));  // the integer readers create nothing
  EXPECT_EQ(RegReadFloat(path, 2.5), 2.5);
  EXPECT_TRUE(
      Store().KeyExists(Product + "\\Absent"));  // the real reader opens its key for writing
  // Opening the key creates no value, and the default is not written back.
  EXPECT_FALSE(Store().ValueExists(Product + "\\Absent", "Value"));
}

TEST_F(RegPathTest, OtherRootsHaveNoStoreHere) {
  // The same key path under the current user holds a value ...
  RegWriteInteger("\\Software\\Shared\\v", 1);
  RegWriteFloat("\\Software\\Shared\\f", 1.5);
  // ... which the local machine's root and a named machine do not reach.
  for (const std::string prefix : {"HKEY_LOCAL_MACHINE", "\\\\HOST", "HKEY_USERS"}) {
    // The default 8 differs from the stored 1 and 1.5, so reaching the current user's values by
    // mistake would show.
    EXPECT_EQ(RegReadInteger(prefix + "\\Software\\Shared\\v", 8), 8) << prefix;
    EXPECT_EQ(RegReadFloat(prefix + "\\Software\\Shared\\f", 8), 8) << prefix;
    // Writing to a root without a store raises nothing and is dropped.
    RegWriteInteger(prefix + "\\Software\\Other\\v", 2);
    RegWriteFloat(prefix + "\\Software\\Other\\f", 2);
    RegWriteBool(prefix + "\\Software\\Other\\b", true);
  }
  // None of the nine writes, three for each prefix, landed under the current user.
  EXPECT_FALSE(Store().KeyExists("\\Software\\Other"));
  EXPECT_EQ(Store().SubKeys("\\Software"), std::vector<std::string>{"Shared"});
  EXPECT_EQ(RegReadInteger("\\Software\\Shared\\v", 8), 1);
}
