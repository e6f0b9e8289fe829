// The example models of examples/: each reads without error, is written back
// byte for byte, and damaged copies of it end with a reader error, never a
// crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "model/ModelFile.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> ExampleFolders() {
  std::vector<fs::path> R;
  std::error_code Ec;
  for (auto& E : fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples", Ec))
    if (fs::is_regular_file(E.path() / "input.dat")) R.push_back(E.path());
  std::sort(R.begin(), R.end());
  return R;
}

class ExampleFileTest : public ModelElementTest {};

TEST_F(ExampleFileTest, EveryExampleReadsAndWritesBackByteForByte) {
  const auto Folders = ExampleFolders();
  ASSERT_FALSE(Folders.empty());
  for (const fs::path& F : Folders) {
    SCOPED_TRACE(F.filename().string());
    TTempFolder T;
    fs::copy(F, T.Path / F.filename(), fs::copy_options::recursive);
    TVXSimpleObject M(nullptr);
    MessageLog->clear();
    ASSERT_TRUE(LoadModel(&M, T.Path / F.filename()))
        << (MessageLog->empty() ? "" : MessageLog->front());
    EXPECT_TRUE(MessageLog->empty());
    // The committed file is the writer's own text, its section headings in
    // the words of the table loaded.
    const std::string Original = WithTableHeadings(ReadWholeFile(F / "input.dat"));
    EXPECT_EQ(DescriptionText(&M), Original);
    M.SetChanged(true);
    ASSERT_TRUE(SaveModel(&M));
    EXPECT_EQ(ReadWholeFile(T.Path / F.filename() / "input.dat"), Original);
    TVXSimpleObject Again(nullptr);
    ASSERT_TRUE(LoadModel(&Again, T.Path / F.filename()));
    EXPECT_EQ(DescriptionText(&Again), Original);
  }
}

// Truncations, byte flips, dropped and doubled lines of each example: every
// copy is read to its end or to a reader error, and what was read is written.
TEST_F(ExampleFileTest, DamagedCopiesEndWithoutCrash) {
  std::mt19937 Rng(12345);
  const char Specials[] = {';', '"',  '=', '{',  '}', '(', ')', ',',
                           '$', '\n', ' ', '\0', '9', '-', 'e'};
  for (const fs::path& F : ExampleFolders()) {
    SCOPED_TRACE(F.filename().string());
    const std::string Original = ReadWholeFile(F / "input.dat");
    ASSERT_FALSE(Original.empty());
    std::vector<std::string> Copies;
    for (int i = 1; i <= 100; ++i)
      Copies.push_back(Original.substr(0, Original.size() * size_t(i) / 101));
    for (int i = 0; i < 200; ++i) {
      std::string C = Original;
      const int Flips = 1 + int(Rng() % 4);
      for (int k = 0; k < Flips; ++k) {
        size_t P = Rng() % C.size();
        C[P] = (Rng() % 2) ? Specials[Rng() % sizeof Specials] : char(Rng() % 256);
      }
      Copies.push_back(C);
    }
    TStrings Lines = TextLines(Original);
    for (int i = 0; i < 100; ++i) {
      TStrings L = Lines;
      size_t P = Rng() % L.size();
      if (i % 2)
        L.erase(L.begin() + long(P));
      else
        L.insert(L.begin() + long(P), L[P]);
      std::string C;
      for (auto& S : L) C += S + "\n";
      Copies.push_back(C);
    }
    int32_t Failed = 0;
    const auto Start = std::chrono::steady_clock::now();
    for (const std::string& C : Copies) {
      MessageLog->clear();
      TVXSimpleObject M(nullptr);
      M.Name.assign(1, 'm');
      const bool Ok = ReadText(&M, TextLines(C));
      if (!Ok) {
        ++Failed;
        EXPECT_FALSE(MessageLog->empty()) << "no message for a failed reading";
        if (MessageLog->empty() && std::getenv("VX_DUMP_COPY"))
          WriteWholeFile(std::getenv("VX_DUMP_COPY"), C);
      }
      const std::string Text = DescriptionText(&M);
      TVXSimpleObject Again(nullptr);
      Again.Name.assign(1, 'm');
      ReadText(&Again, TextLines(Text));
    }
    // Most truncations lose the end statement and must be told.
    EXPECT_GE(Failed, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
  }
}

// The lines after which a block or an item of a picture begins: a block
// opening ("with body1;", "with jnt1dof;", "with images;") or a picture's
// object or element line ("OBJECT;", "ELLIPSOID;").
std::vector<size_t> BlockStarts(const TStrings& Lines) {
  std::vector<size_t> R;
  bool InImages = false;
  for (size_t i = 0; i < Lines.size(); ++i) {
    const std::string T = LowerText(TrimText(Lines[i]));
    if (T.starts_with("with images")) InImages = true;
    if (InImages && T == "end;") InImages = false;
    const bool Item = InImages && !T.empty() && T.back() == ';' && T.find('=') == std::string::npos;
    if ((T.starts_with("with ") && !T.starts_with("with end")) || Item) R.push_back(i);
  }
  return R;
}

// A key that no reader knows, put at the start of every block and every
// picture item of every example: the reading stops, the message names the
// file, the line and the key, and the file is not written over.
TEST_F(ExampleFileTest, AnUnknownKeyInAnyBlockIsRefusedWithFileAndLine) {
  int32_t Cases = 0;
  std::vector<std::string> Silent;
  // The examples, and descriptions with the blocks no example has.
  std::vector<std::pair<fs::path, TStrings>> Texts;
  for (const fs::path& F : ExampleFolders())
    Texts.emplace_back(F, TextLines(ReadWholeFile(F / "input.dat")));
  Texts.emplace_back("collisions", TStrings{"with main; version=30 ;", "with body1; name=\"b\";",
                                            "with collist1; name=\"k\"; body=b;", "with end;"});
  for (const auto& [F, Lines] : Texts) {
    for (size_t At : BlockStarts(Lines)) {
      TStrings L = Lines;
      L.insert(L.begin() + long(At) + 1, "  zzunknown=1;");
      std::string Text;
      for (const std::string& S : L) Text += S + "\r\n";
      TTempFolder T;
      const fs::path Folder = T.Path / F.filename();
      fs::create_directories(Folder);
      const fs::path File = Folder / "input.dat";
      WriteWholeFile(File, Text);
      MessageLog->clear();
      TVXSimpleObject M(nullptr);
      const bool Ok = LoadModel(&M, Folder);
      ++Cases;
      std::string Log;
      for (const std::string& S : *MessageLog) Log += S + "\n";
      const std::string Where = F.filename().string() + " after \"" + TrimText(Lines[At]) + "\"";
      if (Ok) {
        Silent.push_back(Where);
        continue;
      }
      EXPECT_NE(Log.find(File.string()), std::string::npos) << Where << ": " << Log;
      EXPECT_NE(Log.find(std::to_string(At + 2)), std::string::npos) << Where << ": " << Log;
      EXPECT_NE(Log.find("zzunknown"), std::string::npos) << Where << ": " << Log;
      // An unchanged model read in part is not written over its file.
      EXPECT_FALSE(SaveModel(&M)) << Where;
      EXPECT_EQ(ReadWholeFile(File), Text) << Where;
    }
  }
  EXPECT_GT(Cases, 300);
  std::string List;
  for (const std::string& S : Silent) List += "  " + S + "\n";
  EXPECT_TRUE(Silent.empty()) << Silent.size() << " blocks took the key in silence:\n" << List;
}

}  // namespace
