// A description read and written reads back to the same text: the rule the
// fuzz target checks (read, write, read, write: the two texts equal; after a
// reading that stopped on an error, the text no longer changes after one
// more round), here over a family: every key of every element kind with an
// empty value, names and comments holding line breaks, quotes and blanks,
// and the cases found so far (the fuzz target's seeds in model/fuzz/seeds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "graphics3d/elements/GraphicElement.h"
#include "model/Contacts.h"
#include "model/ElementaryTransforms.h"
#include "model/ForceLaws.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "model/SFrcData.h"
#include "model/Subsystems.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

struct TReading {
  std::string Text;  // what the model reads back as
  bool Complete = false;
};

TReading ReadAndWrite(const std::string& Text) {
  TVXSimpleObject M(nullptr);
  M.Name = "round";
  TReading R;
  R.Complete = ReadText(&M, TextLines(Text));
  R.Text = DescriptionText(&M);
  return R;
}

// The fuzz target's rule.
::testing::AssertionResult ReadsBackAsWritten(const std::string& Text) {
  const TReading First = ReadAndWrite(Text);
  std::string A = First.Text;
  std::string B = ReadAndWrite(A).Text;
  if (!First.Complete) {
    A = B;
    B = ReadAndWrite(A).Text;
  }
  if (A == B) return ::testing::AssertionSuccess();
  size_t P = 0;
  while (P < A.size() && P < B.size() && A[P] == B[P]) ++P;
  const size_t From = P > 120 ? P - 120 : 0;
  return ::testing::AssertionFailure()
         << "the written text changed at byte " << P << "\n--- first:\n"
         << A.substr(From, 300) << "\n--- second:\n"
         << B.substr(From, 300);
}

// A key statement of a line: where its value begins and ends (the ";"),
// and the block it belongs to (its keyword and type).
struct TStatement {
  size_t Line, ValueFrom, ValueTo;
  std::string Key, Block;
};

// The key statements of a written text, a double quote keeping a ";" in
// its value.
std::vector<TStatement> Statements(const TStrings& Lines) {
  std::vector<TStatement> Out;
  std::string Block;
  for (size_t L = 0; L < Lines.size(); ++L) {
    const std::string& S = Lines[L];
    if (const size_t W = S.find("with "); W != std::string::npos) {
      Block = S.substr(W + 5, S.find(';', W) - W - 5);
      Block.erase(std::remove_if(Block.begin(), Block.end(), ::isdigit), Block.end());
      if (const size_t T = S.find("type="); T != std::string::npos)
        Block += ":" + S.substr(T, S.find(';', T) - T);
    }
    size_t From = 0;
    bool Quoted = false;
    for (size_t i = 0; i < S.size(); ++i) {
      if (S[i] == '"') Quoted = !Quoted;
      if (S[i] != ';' || Quoted) continue;
      const std::string St = S.substr(From, i - From);
      const size_t Eq = St.find('=');
      if (Eq != std::string::npos && St.find("with ") == std::string::npos) {
        std::string Key = St.substr(0, Eq);
        Key.erase(std::remove(Key.begin(), Key.end(), ' '), Key.end());
        if (!Key.empty()) Out.push_back({L, From + Eq + 1, i, Key, Block});
      }
      From = i + 1;
    }
  }
  return Out;
}

std::string Join(const TStrings& Lines) {
  std::string T;
  for (const std::string& L : Lines) T += L + "\n";
  return T;
}

// Names of a kind table, from 0 until the table has no more.
std::vector<std::string> KindNames(std::string (*Name)(int32_t), int32_t Upto = 32) {
  std::vector<std::string> Out;
  for (int32_t K = 0; K < Upto; ++K) {
    const std::string N = Name(K);
    if (!N.empty() && N != "notype" && std::find(Out.begin(), Out.end(), N) == Out.end())
      Out.push_back(N);
  }
  return Out;
}

const char* const Head =
    "with main; version=30 ;\n"
    "  type=mbs; size=1; scene=0;\n"
    "with const;\n"
    "  cnst=(k, 1000, \"stiffness\");\n"
    "with body1; name=\"b1\";\n"
    "  m=1; ixx=1; iyy=1; izz=1;\n"
    "with body2; name=\"b2\";\n"
    "  m=2; ixx=1; iyy=1; izz=1;\n";

// One description per element kind and type the reader knows: read and
// written once, it holds the keys that kind writes.
std::vector<std::string> KindSeeds() {
  std::vector<std::string> Blocks;
  const std::string Pair = "bd1=\"b1\"; bd2=\"b2\"; ";
  for (const std::string& T : KindNames(JointTypeName))
    Blocks.push_back("with joint1; name=\"j\"; type=" + T + "; " + Pair);
  for (const std::string& T : KindNames(ETTypeName))
    Blocks.push_back("with joint1; name=\"j\"; type=comm; " + Pair + "\nwith et; type=" + T + ";");
  for (const std::string& T : KindNames(ForceLawName)) {
    Blocks.push_back("with bfrc; name=\"f\"; type=" + T + "; " + Pair);
    Blocks.push_back("with joint1; name=\"j\"; type=transl; " + Pair +
                     "\nwith jnt1dof; jfrctype=" + T + ";");
    Blocks.push_back("with wfrc; name=\"w\";\nwith frclist;\nwith sbfrc; name=\"s\"; type=" + T +
                     "; leveltype=0;");
  }
  for (const char* T : {"elast", "diss"})
    Blocks.push_back("with lfrc1; name=\"l\"; type=" + std::string(T) + "; " + Pair);
  for (const std::string& T : KindNames(ContactTypeName))
    Blocks.push_back("with cfrc; name=\"c\"; type=" + T + "; " + Pair);
  Blocks.push_back("with afrc1; name=\"a\"; " + Pair + "bdref=\"b1\";");
  for (const std::string& T : KindNames(SpecialForceTypeName))
    Blocks.push_back("with sfrc1; name=\"s\"; type=" + T + "; " + Pair);
  for (const char* T : {"mbsincluded", "rwheel"})
    Blocks.push_back("with subs1; name=\"w\"; type=" + std::string(T) +
                     ";\nwith main;\nwith body1; name=\"a\";\nwith end;");
  Blocks.push_back("with egravity; gravityz=-1;");
  Blocks.push_back("with cnstpages; page=(\"p\", k);");
  std::string Images = "with images;\n  OBJECT;\n    name=\"o\";\n";
  for (int32_t K = gekPolygon; K <= gekAsc; ++K)
    if (K != gekGo) Images += "   " + ElementKindKeyword(K) + ";\n";
  Blocks.push_back(Images + "end;");
  std::vector<std::string> Seeds;
  for (const std::string& B : Blocks) Seeds.push_back(Head + B + "\nwith end;\n");
  return Seeds;
}

std::string ReadFile(const fs::path& P) { return ReadWholeFile(P); }

class TextRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMessageBoxes(true);
    BatchMode = 1;
    InstallModelServices();
  }
  void TearDown() override {
    MessageLog->clear();
    TakeSilentMessages();
    BatchMode = 0;
    SetSilentMessageBoxes(false);
  }
};

}  // namespace

// Every key that the writer writes, for every kind and type of element and
// in every example, given an empty value.
TEST_F(TextRoundTrip, EveryKeyWithAnEmptyValue) {
  std::vector<std::string> Bases = KindSeeds();
  for (const auto& E : fs::recursive_directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples"))
    if (E.path().filename() == "input.dat") Bases.push_back(ReadFile(E.path()));
  size_t Cases = 0;
  std::set<std::string> Keys, Seen;
  for (const std::string& Base : Bases) {
    const TStrings Written = TextLines(ReadAndWrite(Base).Text);
    // One case per key of a kind of block: the same key in another block
    // of the same kind and type adds nothing.
    for (const TStatement& S : Statements(Written)) {
      if (!Seen.insert(S.Block + "|" + S.Key).second) continue;
      TStrings Variant = Written;
      Variant[S.Line].erase(S.ValueFrom, S.ValueTo - S.ValueFrom);
      SCOPED_TRACE(Variant[S.Line]);
      EXPECT_TRUE(ReadsBackAsWritten(Join(Variant)));
      Keys.insert(S.Key);
      ++Cases;
    }
  }
  // The family is as wide as the kinds: well over a hundred keys.
  EXPECT_GT(Keys.size(), 100u) << Cases << " cases";
}

// Names and comments holding line breaks, quotes, blanks and the
// characters of the format: as element names, names of graphic objects and
// identifiers, identifier comments.
TEST_F(TextRoundTrip, NamesAndCommentsWithHostileCharacters) {
  const std::vector<std::string> Hostile = {
      "\"a\nb\"",        "'crank_pin,\n  } \"",
      "\"x;y\"",         "\" lead\"",
      "\"trail \"",      "\"\"\"",
      "\"a\"b\"",        "'q'",
      "\"$c\"",          "\"{b}\"",
      "\"with end;\"",   "\"\"",
      "\"a\n  \"",       "\"\n\"",
      "\"two  blanks\"", "\"tab\tx\"",
      "\"x=y\"",         "\"'\n'\"",
      "\" \n } \";",     "\"a,b\"",
      "\";\"",           "a\"\"",
      "'\"\"",
  };
  const std::vector<std::string> Places = {
      "with body1; name=@;\n  m=1;\n",
      "with body1; name=\"b\";\n  m=1;\nwith joint1; name=@; type=rotat; bd1=\"Base0\"; "
      "bd2=\"b\";\n",
      "with body1; name=\"b\";\n  m=1;\nwith bfrc; name=@; type=linear; bd1=\"Base0\"; "
      "bd2=\"b\";\n  k=1;\n",
      "with images;\n  OBJECT;\n    name=@;\n   BAR;\nend;\n",
      "with const;\n  cnst=(k, 1, @);\n",
      "with cnstpages; page=(@, k);\nwith const;\n  cnst=(k, 1, \"c\");\n",
      "with subs1; name=@; type=mbsincluded;\n  with main;\n  with body1; name=\"b\";\n  "
      "with end;\n",
  };
  for (const std::string& Place : Places)
    for (const std::string& Name : Hostile) {
      std::string Body = Place;
      Body.replace(Body.find('@'), 1, Name);
      const std::string Text = "with main; version=30 ;\n" + Body + "with end;\n";
      SCOPED_TRACE(Text);
      EXPECT_TRUE(ReadsBackAsWritten(Text));
    }
}

// The fuzz target's seeds beside the examples: the cases it found, and
// those the tables above found.
TEST_F(TextRoundTrip, CasesTheFuzzerFound) {
  size_t N = 0;
  for (const auto& E :
       fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "model" / "fuzz" / "seeds")) {
    SCOPED_TRACE(E.path().filename().string());
    EXPECT_TRUE(ReadsBackAsWritten(ReadFile(E.path())));
    ++N;
  }
  EXPECT_GE(N, 2u);
}
