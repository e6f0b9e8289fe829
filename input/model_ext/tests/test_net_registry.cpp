/*
 * Checks that registry-style paths, with the value name last, reach Store() as text. Typed values
 * are put into the store directly and read back through RegReadString, while writes through
 * RegWriteString are verified by looking into the store. Paths that lead elsewhere must yield the
 * default and leave the store unchanged. The last tests need no stored values: they cover the
 * network queries, identifier text and the splitting of model paths.
 */
#include "input/model_ext/NetRegistry.h"

#include "InputExtTestSupport.h"
#include "foundation/LangTable.h"
#include "input/model_ext/ModelNames.h"

namespace {

using TNetRegistryTest = TSettingsTest;
// Starts with a backslash so that a root or computer name can be put directly in front of it.
const std::string Key = "\\Software\\Tarnex Software\\VX\\3.0\\Converter";

}  // namespace

TEST_F(TNetRegistryTest, ValuesReadAsTextByTheirKind) {
  Store().WriteValue(Key, "multi", TRegValue::FromMulti({"Path=C:\\Tools", "Permissions=0"}));
  Store().WriteValue(Key, "dword", TRegValue::FromInteger(5));
  Store().WriteValue(Key, "bin", TRegValue::FromBinary({'a', 0, 'b'}));
  Store().WriteValue(Key, "str", TRegValue::FromString("C:\\x", true));
  // Each string ends in a line break and the list's end adds one more, so two strings give three
  // breaks.
  EXPECT_EQ(RegReadString(Key + "\\multi", "d"), "Path=C:\\Tools\r\nPermissions=0\r\n\r\n");
  EXPECT_EQ(RegReadString("HKEY_CURRENT_USER" + Key + "\\dword", "d"), "5");
  // The zero byte between the letters comes out as a line break.
  EXPECT_EQ(RegReadString(Key + "\\bin", "d"), "a\r\nb");
  EXPECT_EQ(RegReadString(Key + "\\str", "d"), "C:\\x");
  EXPECT_EQ(RegReadString(Key + "\\missing", "d"), "d");
  EXPECT_EQ(RegReadString(Key + "X\\str", "d"), "d");
}

TEST_F(TNetRegistryTest, WritesCreateTheKeyAndNamesComeInWriteOrder) {
  RegWriteString(Key + "\\Sub\\LastFolder", "/models/Папка");
  RegWriteString(Key + "\\Sub\\A", "1");
  RegWriteString(Key + "\\Sub\\LastFolder", "/again");
  EXPECT_EQ(Store().ReadString(Key + "\\Sub", "LastFolder"), "/again");
  // The asterisk takes the place of the value name. Writing LastFolder again replaces its text but
  // keeps its first place in the order.
  EXPECT_EQ(RegValueNames(Key + "\\Sub\\*"), (std::vector<std::string>{"LastFolder", "A"}));
  EXPECT_TRUE(RegValueNames(Key + "\\None\\*").empty());
}

TEST_F(TNetRegistryTest, OtherComputersAndRootsWithoutStoreAnswerAsFailedConnections) {
  Store().WriteString(Key, "v", "stored");
  for (const std::string& p :
       {"\\\\host" + Key + "\\v", "\\\\host\\HKEY_CURRENT_USER" + Key + "\\v",
        "HKEY_LOCAL_MACHINE" + Key + "\\v",
        std::string("HKEY_LOCAL_MACHINE\\Software\\Borland\\RootDir")}) {
    EXPECT_EQ(RegReadString(p, "def"), "def") << p;
    RegWriteString(p, "written");
    EXPECT_TRUE(RegValueNames(p).empty()) << p;
  }
  // The writes in the loop give no result to test, so the store itself must show that none of them
  // landed here.
  EXPECT_EQ(Store().ReadString(Key, "v"), "stored");
  EXPECT_EQ(Store().ValueNames(Key), (std::vector<std::string>{"v"}));
  EXPECT_FALSE(Store().KeyExists("Software\\Borland"));
}

TEST_F(TNetRegistryTest, TheNetworkHoldsOnlyThisComputer) {
  EXPECT_FALSE(GetLocalComputerName().empty());
  EXPECT_EQ(NetworkComputerList(), (std::vector<std::string>{LoadString(729)}));  // this computer
  EXPECT_FALSE(LoadString(729).empty());
  EXPECT_TRUE(ListNetResources("", 2, 1, 2).empty());
  // Starts non-empty so that a call leaving its output untouched would fail.
  std::string path = "stale";
  MapToSharePath("\\\\HOST", "C:\\Tools\\Delphi7", path);
  EXPECT_TRUE(path.empty());
}

TEST(ModelNames, IdentifierTextAndModelPaths) {
  struct Case {
    std::string Text;
    bool Identifier;
  };
  for (const Case& c : std::vector<Case>{{"", false},
                                         {"_a1", true},
                                         {"a", true},
                                         {"1a", false},
                                         {" a", false},
                                         {"a ", false},
                                         {"a-b", false},
                                         {"Ä", false}})
    EXPECT_EQ(IsIdentifierText(c.Text), c.Identifier) << "'" << c.Text << "'";

  struct PathCase {
    std::string Path, Folder, Name;
    bool Ok;
  };
  // Folder and name are filled in even when the result is false. A trailing slash is dropped, and
  // a name directly under the root keeps "/" as its folder, while a bare name gets an empty one.
  for (const PathCase& c :
       std::vector<PathCase>{{"/models/Car1/", "/models", "Car1", true},
                             {"/models/Car1", "/models", "Car1", true},
                             {"/models/sub/begin", "/models/sub", "begin", false},
                             {"/models/my model", "/models", "my model", false},
                             {"/Car1", "/", "Car1", true},
                             {"Car1", "", "Car1", true}}) {
    std::string folder, name;
    EXPECT_EQ(SplitModelPath(c.Path, folder, name), c.Ok) << c.Path;
    EXPECT_EQ(folder, c.Folder) << c.Path;
    EXPECT_EQ(name, c.Name) << c.Path;
  }
}
