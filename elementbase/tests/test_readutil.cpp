#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/TextDecoding.h"

namespace {

// Language texts from the project's table, silent boxes, an empty log.
class ReadUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    BatchMode = 1;
    MessageLog->clear();
  }
  void TearDown() override {
    BatchMode = 0;
    MessageLog->clear();
    OutputFileName.clear();
  }
};

// Every statement up to and including the final "with end".
std::vector<std::string> Statements(TStrings Lines, TReadUtilRec* Out = nullptr) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  std::vector<std::string> Result;
  for (int I = 0; I < 1000; ++I) {
    std::string S;
    ReadStatement(Rec, S);
    Result.push_back(S);
    if (S == "with end") break;
  }
  if (Out) *Out = Rec;
  return Result;
}

using SV = std::vector<std::string>;

TEST_F(ReadUtilTest, StatementCutting) {
  struct Case {
    const char* What;
    TStrings Lines;
    SV Expected;
  };
  const Case Cases[] = {
      {"no lines", {}, {"with end"}},
      {"two statements on a line", {"a=1; b=2;"}, {"a=1", "b=2", "with end"}},
      {"semicolon inside quotes", {R"(c="x;y";)"}, {R"(c="x;y")", "with end"}},
      {"comment line skipped", {"k=1;", "  $ comment", "m=2;"}, {"k=1", "m=2", "with end"}},
      {"comment glued to a semicolon", {"k=1;$ note;m=2;"}, {"k=1", "m=2", "with end"}},
      {"dollar after a blank is a statement", {"k=1; $ note;"}, {"k=1", "$ note", "with end"}},
      {"first line begins with a comment", {"$ header; a=1;"}, {"a=1", "with end"}},
      {"first line comment without semicolon", {"$ header", "a=1;"}, {"a=1", "with end"}},
      {"statement over lines joined with blanks", {"a=1; b=", "  2;"}, {"a=1", "b= 2", "with end"}},
      {"leading blanks removed, trailing kept", {"   m = 2 ;"}, {"m = 2 ", "with end"}},
      {"quoted value ending a line", {R"(x="q")", ";", "m=1;"}, {R"(x="q" )", "m=1", "with end"}},
      {"quoted text over lines", {R"(n="a)", R"(b";)", "m=1;"}, {R"(n="a b")", "m=1", "with end"}},
      {"carriage returns trimmed", {"a=1;\r", "b=2;\r"}, {"a=1", "b=2", "with end"}},
      {"explicit end", {"with main;", "a=1;", "with end;"}, {"with main", "a=1", "with end"}},
      {"end without semicolon accepted", {"a=1;", "with end"}, {"a=1", "with end"}},
      {"empty statements", {";;a=1;"}, {"", "", "a=1", "with end"}},
  };
  for (const Case& C : Cases) {
    TReadUtilRec Rec;
    EXPECT_EQ(Statements(C.Lines, &Rec), C.Expected) << C.What;
    EXPECT_EQ(Rec.ErrorCode, 0) << C.What;
    EXPECT_EQ(Rec.ErrorFlag, 0) << C.What;
  }
  EXPECT_TRUE(MessageLog->empty());
}

// A line's storage goes back once the line after it is taken; the current
// line and those after it stay whole (a reading may start again from the
// current line, and a graphic section reads the lines after it).
TEST_F(ReadUtilTest, TakenLinesAreReleasedUpToTheCurrentOne) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, {"a=1;", "b=", "  2; c=3;", "d=4;"});
  std::string S;
  ReadStatement(Rec, S);
  EXPECT_EQ(S, "a=1");
  EXPECT_EQ(Rec.Lines[0], "a=1;");
  ReadStatement(Rec, S);
  EXPECT_EQ(S, "b= 2");
  ReadStatement(Rec, S);
  EXPECT_EQ(S, "c=3");
  EXPECT_EQ(Rec.LineIndex, 2);
  EXPECT_EQ(Rec.Lines, (TStrings{"", "", "2; c=3;", "d=4;"}));
  EXPECT_EQ(Rec.Lines[0].capacity(), std::string().capacity());
}

TEST_F(ReadUtilTest, UnendedTextAtTheEndIsReported) {
  struct Case {
    const char* What;
    TStrings Lines;
    SV Expected;
    const char* Quoted;
  };
  const Case Cases[] = {
      {"last statement without semicolon", {"a=1;", "b=2"}, {"a=1", "with end"}, "b=2"},
      // An open quote keeps joining lines, but only up to the end of the
      // text: what it swallowed is shown, not silently dropped.
      {"unterminated quote",
       {"a=1;", R"(n="abc;)", "m=2;"},
       {"a=1", "with end"},
       R"(n="abc; m=2;)"},
  };
  for (const Case& C : Cases) {
    MessageLog->clear();
    TReadUtilRec Rec;
    EXPECT_EQ(Statements(C.Lines, &Rec), C.Expected) << C.What;
    EXPECT_EQ(Rec.ErrorCode, 3) << C.What;
    EXPECT_EQ(Rec.ErrorFlag, 1) << C.What;
    ASSERT_EQ(MessageLog->size(), 1u) << C.What;
    EXPECT_EQ(MessageLog->front(),
              LoadString(871) + " " + FormatText(LoadString(319), {std::string(" ") + C.Quoted}))
        << C.What;
  }
}

TEST_F(ReadUtilTest, ClosedQuotesDoNotSwallowTheFollowingLines) {
  // A line ending in a closing quote once made every following line part of
  // one statement.
  SV Got = Statements({R"(name="b1")", ";", "m=1.5;", "with end;"});
  EXPECT_EQ(Got, (SV{R"(name="b1" )", "m=1.5", "with end"}));
}

TEST_F(ReadUtilTest, BlockKeywords) {
  struct Case {
    const char* Statement;
    int32_t Code;
    int32_t Error;
  };
  const Case Cases[] = {
      {"with body;", 1, 0},   {"with Body;", 1, 0},
      {"with bodyx;", 1, 0},  {"with end;", 17, 0},
      {"with main;", 18, 0},  {"with images;", 31, 0},
      {"with subs;", 32, 0},  {"with egravity;", 52, 0},
      {"with wfrc;", 72, 0},  {"with collist;", 84, 0},
      {"with cleat;", 85, 0}, {"with const;", 14, 0},
      {"with cexpr;", 15, 0}, {"with c nst pages ;", 21, 0},
      {"with lfrc3;", 12, 0}, {"with zzz;", 0, 3},
      {"with 1;", 0, 3},      {"With body;", 0, 0},
      {"m=1;", 0, 0},
  };
  for (const Case& C : Cases) {
    TReadUtilRec Rec;
    LoadReadUtilRec(Rec, {C.Statement});
    std::string S;
    EXPECT_EQ(ReadBlockKeyword(Rec, S), C.Code) << C.Statement;
    EXPECT_EQ(Rec.ErrorCode, C.Error) << C.Statement;
    EXPECT_EQ(Rec.ErrorFlag, 0) << C.Statement;
  }
  EXPECT_EQ(BlockKeywords.size(), 85u);
  EXPECT_STREQ(BlockKeywords[0], "body");
  EXPECT_STREQ(BlockKeywords[84], "cleat");
}

TEST_F(ReadUtilTest, KeyStatementWithoutEqualsStopsWithoutMessage) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, {"With body;"});
  std::string S, Key = "k", Value = "v";
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 0);
  SplitStatement(S, Key, Value, Rec);
  EXPECT_EQ(Rec.ErrorCode, 3);
  EXPECT_EQ(Rec.ErrorFlag, 1);
  EXPECT_EQ(Key, "k");
  EXPECT_EQ(Value, "v");
  EXPECT_EQ(Rec.LastStatement, "With body");
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(ReadUtilTest, SplitStatement) {
  struct Case {
    const char* S;
    const char* Key;
    const char* Value;
  };
  const Case Cases[] = {
      {"m = 2 ", "m", "2"},
      {R"(Name="a")", "name", R"("a")"},
      {"Grav X = -9.81", "gravx", "-9.81"},
      {"a==b", "a", "=b"},
      {"k=", "k", ""},
  };
  for (const Case& C : Cases) {
    TReadUtilRec Rec;
    std::string Key, Value;
    SplitStatement(C.S, Key, Value, Rec);
    EXPECT_EQ(Key, C.Key) << C.S;
    EXPECT_EQ(Value, C.Value) << C.S;
    EXPECT_EQ(Rec.ErrorCode, 0) << C.S;
    EXPECT_EQ(Rec.LastStatement, C.S);
  }
}

TEST_F(ReadUtilTest, NumberReaders) {
  struct FloatCase {
    const char* S;
    double X;
    int32_t Err;
  };
  const FloatCase Floats[] = {
      {" 1.E-3", 0.001, 0}, {"1e100", 1e100, 0}, {"1e-100", 1e-100, 0}, {"", 0, 0},
      {"-2.5", -2.5, 0},    {"+3", 3, 0},        {"1 000", 1000, 0},    {" 1.25E1", 12.5, 0},
      {"1E101", 1e101, 0},  {".5", 0.5, 0},      {"1e101", 0, 1},       {"e5", 0, 1},
      {"1,5", 0, 1},        {"1e", 0, 1},        {"--1", 0, 1},         {"1.5.2", 0, 1},
      {".", 0, 1},          {"abc", 0, 1},       {"1E400", 0, 1},       {"+-1", 0, 1},
  };
  for (const FloatCase& C : Floats) {
    int32_t Err = 0;
    double X = ReadFloat(C.S, Err);
    EXPECT_EQ(Err, C.Err) << C.S;
    if (C.Err == 0) {
      EXPECT_DOUBLE_EQ(X, C.X) << C.S;
    }
  }
  struct IntCase {
    const char* S;
    int32_t N;
    int32_t Err;
  };
  const IntCase Ints[] = {
      {"12", 12, 0}, {"", 0, 0},    {" 1 2 ", 12, 0},      {"-7", -7, 0}, {"+7", 7, 0},
      {"12x", 0, 1}, {"1.0", 0, 1}, {"99999999999", 0, 1}, {"-", 0, 1},
  };
  for (const IntCase& C : Ints) {
    int32_t Err = 0;
    int32_t N = ReadInt(C.S, Err);
    EXPECT_EQ(Err, C.Err) << C.S;
    if (C.Err == 0) {
      EXPECT_EQ(N, C.N) << C.S;
    }
  }
  // A reader sets the error and never clears it.
  int32_t Err = 1;
  EXPECT_EQ(ReadInt("5", Err), 5);
  EXPECT_EQ(Err, 1);

  Err = 0;
  EXPECT_EQ(ReadHex("ff", Err), 255);
  EXPECT_EQ(ReadHex("FFFFFFFF", Err), -1);
  EXPECT_EQ(ReadHex("C0 C0 C0", Err), 0xC0C0C0);
  EXPECT_EQ(Err, 0);
  EXPECT_EQ(ReadHex("", Err), 0);
  EXPECT_EQ(Err, 1);
  Err = 0;
  EXPECT_EQ(ReadHex("xyz", Err), 0);
  EXPECT_EQ(Err, 1);

  Err = 0;
  EXPECT_TRUE(ReadBool("true", Err));
  EXPECT_FALSE(ReadBool("false", Err));
  EXPECT_EQ(Err, 0);
  EXPECT_FALSE(ReadBool("True", Err));
  EXPECT_EQ(Err, 1);
}

TEST_F(ReadUtilTest, NumberFormatOfTheWriters) {
  struct Case {
    double X;
    const char* Text;
  };
  const Case Cases[] = {
      {1.5, " 1.5"},
      {1, " 1."},
      {0.001, " 1.E-3"},
      {12.5, " 1.25E1"},
      {-0.5, "-5.E-1"},
      {100, " 1.E2"},
      {-2.5, "-2.5"},
      {1.0 / 3.0, " 3.33333333333E-1"},
      {-123456789012345.0, "-1.23456789012E14"},
      {9.999999999999, " 1.E1"},
      {1e-300, " 1.E-300"},
      {2.0 / 3.0, " 6.66666666667E-1"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FloatKeyText(C.X), C.Text) << C.X;

  TStrings Lines{"  "};
  WriteFloatKey(Lines, "m", false, 0);
  EXPECT_EQ(Lines.back(), "  ");
  WriteFloatKey(Lines, "m", true, 0);
  WriteFloatKey(Lines, "x", false, 1);
  WriteIntKey(Lines, 0, "n");
  WriteTextKey(Lines, "", "empty");
  WriteTextKey(Lines, "a*2", "expr");
  WriteBoolKey(Lines, true, "on");
  WriteBoolKey(Lines, false, "off");
  EXPECT_EQ(Lines.back(), "  m=0; x= 1.; n=0; expr=a*2; on=True; off=False; ");
  EXPECT_EQ(Lines.size(), 1u);

  TStrings P{"a", "b", "c"};
  PrefixLines(P, "  ", 1);
  EXPECT_EQ(P, (TStrings{"a", "  b", "  c"}));
  EXPECT_EQ(ReplaceChar(R"(a"b"c)", '"', '\''), "a'b'c");
}

// What the writers put down reads back to the same statements and values.
TEST_F(ReadUtilTest, WrittenTextReadsBack) {
  const double Values[] = {1.5, -0.5, 0.001, 1e-7, 123456.789, -3.14159265358979, 6.02214076e23};
  TStrings Lines{"with body;", "  "};
  WriteTextKey(Lines, "\"" + ReplaceChar(R"(arm "left"; 2)", '"', '\'') + "\"", "name");
  for (size_t I = 0; I < std::size(Values); ++I)
    WriteFloatKey(Lines, "x" + std::to_string(I), true, Values[I]);
  WriteIntKey(Lines, -42, "n");
  WriteBoolKey(Lines, true, "show");
  Lines.push_back("with joint;");
  Lines.push_back("  ");
  WriteTextKey(Lines, "{a, b, c}", "list");
  Lines.push_back("with end;");

  auto File = std::filesystem::temp_directory_path() /
              ("vx_readutil_roundtrip.dat_" + std::to_string(getpid()));
  {
    std::ofstream F(File, std::ios::binary);
    for (const auto& L : Lines) F << L << "\r\n";
  }
  TStrings Loaded;
  ASSERT_TRUE(LoadTextFile(File, &Loaded));
  std::filesystem::remove(File);
  ASSERT_EQ(Loaded, Lines);

  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, Loaded);
  std::string S, Key, Value;
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 1);
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 0);
  SplitStatement(S, Key, Value, Rec);
  EXPECT_EQ(Key, "name");
  std::string Name;
  Unquote(Value, Name);
  EXPECT_EQ(Name, "arm 'left'; 2");
  for (size_t I = 0; I < std::size(Values); ++I) {
    ASSERT_EQ(ReadBlockKeyword(Rec, S), 0);
    SplitStatement(S, Key, Value, Rec);
    EXPECT_EQ(Key, "x" + std::to_string(I));
    double X = ReadFloat(Value, Rec.ErrorCode);
    EXPECT_NEAR(X, Values[I], std::abs(Values[I]) * 1e-11) << Value;
  }
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 0);
  SplitStatement(S, Key, Value, Rec);
  EXPECT_EQ(ReadInt(Value, Rec.ErrorCode), -42);
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 0);
  SplitStatement(S, Key, Value, Rec);
  EXPECT_EQ(Value, "True");
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 2);
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 0);
  SplitStatement(S, Key, Value, Rec);
  EXPECT_EQ(ListTextToStrings(Value), (TStrings{"a", "b", "c"}));
  EXPECT_EQ(ReadBlockKeyword(Rec, S), 17);
  EXPECT_EQ(Rec.ErrorCode, 0);
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(ReadUtilTest, TextHelpers) {
  EXPECT_EQ(ListTextToStrings("{a, b ,c}"), (TStrings{"a", "b", "c"}));
  EXPECT_EQ(ListTextToStrings("{a,,b,}"), (TStrings{"a", "", "b"}));
  EXPECT_EQ(ListTextToStrings(""), TStrings{});
  EXPECT_EQ(ListTextToStrings("x{y}z"), (TStrings{"x y z"}));

  std::string D;
  Unquote(R"(  "abc" )", D);
  EXPECT_EQ(D, "abc");
  Unquote(R"(abc")", D);
  EXPECT_EQ(D, "abc");
  Unquote(R"(a"b)", D);
  EXPECT_EQ(D, R"(a"b)");
  Unquote(" plain ", D);
  EXPECT_EQ(D, "plain");

  std::string S = "{1 2} {3}";
  RemoveBraces(S);
  EXPECT_EQ(S, "1 2 3");
  S = " Go Shift X ";
  LowerNoBlanks(S);
  EXPECT_EQ(S, "goshiftx");
  EXPECT_EQ(FormatText("a %s b %d c %% %s", {"1", "2"}), "a 1 b 2 c % ");
}

TEST_F(ReadUtilTest, LoadTextFile) {
  auto Dir =
      std::filesystem::temp_directory_path() / ("vx_readutil_load_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  {
    std::ofstream F(Dir / "a.txt", std::ios::binary);
    F << std::string("a\0b\r\nc\nd", 8);
    std::ofstream G(Dir / "cp.txt", std::ios::binary);
    G << "name=\"\xcf\xf0\xe8\xe2\xe5\xf2\";\n";  // "Привет" in code page 1251
  }
  TStrings L{"old"};
  ASSERT_TRUE(LoadTextFile(Dir / "a.txt", &L));
  EXPECT_EQ(L, (TStrings{"old", "a b", "c", "d"}));
  TStrings C;
  ASSERT_TRUE(LoadTextFile(Dir / "cp.txt", &C));
  EXPECT_EQ(C, (TStrings{"name=\"Привет\";"}));
  EXPECT_FALSE(LoadTextFile(Dir / "missing.txt", &L));
  EXPECT_FALSE(LoadTextFile(Dir / "a.txt", nullptr));
  std::filesystem::remove_all(Dir);
}

// The file is read in pieces of 64 KiB: a CR LF pair, a UTF-8 sequence and a
// code page 1251 letter split over the end of a piece still read as in one
// text, and so do a byte-order mark and a last line without a break.
TEST_F(ReadUtilTest, LoadTextFileAcrossPieces) {
  auto Dir =
      std::filesystem::temp_directory_path() / ("vx_readutil_pieces_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  const size_t Piece = size_t(1) << 16;
  const std::string Long(Piece - 1, 'x');
  struct Case {
    std::string Bytes;
    TStrings Lines;
  };
  const Case Cases[] = {
      {Long + "\r\nb\r\n", {Long, "b"}},                            // CR | LF
      {Long + "\r\rc", {Long, "", "c"}},                            // CR | CR
      {Long + "\xd0\x96\n", {Long + "Ж"}},                          // UTF-8 split
      {Long + "\xc6\n\n", {Long + "Ж", ""}},                        // code page 1251
      {std::string("\xEF\xBB\xBF") + "a\r\n" + Long, {"a", Long}},  // byte-order mark
      {std::string("a\0b\n\n\r", 6), {"a b", "", ""}},
      {Long + Long + "\n", {Long + Long}},
      {"", {}},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto File = Dir / (std::to_string(I) + ".txt");
    std::ofstream(File, std::ios::binary) << Cases[I].Bytes;
    TStrings L;
    ASSERT_TRUE(LoadTextFile(File, &L)) << I;
    EXPECT_EQ(L, Cases[I].Lines) << I;
  }
  std::filesystem::remove_all(Dir);
}

std::string FileBytes(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The character that holds stray byte B in a text read from a file.
std::string Held(unsigned B) {
  const char32_t C = StrayByteBase + B;
  return {char(0xF0 | (C >> 18)), char(0x80 | ((C >> 12) & 0x3F)), char(0x80 | ((C >> 6) & 0x3F)),
          char(0x80 | (C & 0x3F))};
}

// Every keyword text file kind a program reads and writes back: files of
// the repository where there are some, short texts of the kind otherwise.
// Each with a text value it holds (or a statement of the kind that holds
// one) into which a stray byte is put: Insert goes right after After.
struct TTextFileKind {
  const char* Kind;
  std::string Text;
  std::string After;
  std::string Insert;
};

std::vector<TTextFileKind> TextFileKinds() {
  namespace fs = std::filesystem;
  const fs::path Root(VX_SOURCE_ROOT);
  // A file of the repository with a Cyrillic comment at its end when it
  // holds no Cyrillic text of its own.
  auto WithCyrillic = [&](const fs::path& F) {
    std::string T = FileBytes(F);
    if (T.find('\xD0') == std::string::npos && !T.empty())
      T += T.find("\r\n") != std::string::npos ? "$ Примечание\r\n" : "$ Примечание\n";
    return T;
  };
  return {
      {"input.dat", WithCyrillic(Root / "examples/pendulum/input.dat"), "длина стержня", "\xFF"},
      // A sub-model's own constant.
      {"sub.dat", WithCyrillic(Root / "examples/with_subsystem/input.dat"), "радиус колеса",
       "\xFF"},
      {"last.icf", WithCyrillic(Root / "examples/pendulum/last.icf"), "align=0;\n",
       "with forces;\n  unenable=пружина\xFF;\n"},
      {"last.rwc", WithCyrillic(Root / "examples/wheelset_curve/last.rwc"), "dyr= -0.00300;\n",
       "with fictwagons;\n  wagon=\"вагон\xFF\";\n"},
      {"cube.vxi", WithCyrillic(Root / "install/Components/Images/Cube.vxi"), "name=\"Cube",
       "\xFF"},
      {"multi.mvc", "with main; name=\"Проект\";\r\n  comment=\"Длина рычага\";\r\nwith end;\r\n",
       "Длина рычага", "\xFF"},
      {"multi.mvt", "with family; name=\"Семейство\";\r\nwith end;\r\n", "Семейство", "\xFF"},
      {"task.opt", "with main; comment=\"Оптимизация массы\";\r\nwith end;\r\n", "Оптимизация",
       "\xFF"},
      {"h.ahp", "with level; name=\"Уровень 1\";\r\nwith identifier; name=\"Критерий\";\r\n",
       "Критерий", "\xFF"},
      {"panel.cp", "with ctrlpanel; caption=\"Панель\";\r\n with label; caption=\"Масса\";\r\n",
       "Масса", "\xFF"},
  };
}

// Every keyword text file a program reads and writes back is decoded the
// same way: a copy with two stray bytes in a comment line keeps every text
// of its own, the bytes are named with the file and the line, and the copy
// is kept aside before it is written; the same file in code page 1251 (an
// older installation's) reads as the same text.
TEST_F(ReadUtilTest, EveryTextFileKindKeepsItsTextsAroundStrayBytes) {
  namespace fs = std::filesystem;
  auto Bytes = [](const fs::path& F) { return FileBytes(F); };
  const std::vector<TTextFileKind> Kinds = TextFileKinds();
  auto Dir = fs::temp_directory_path() / ("vx_readutil_kinds_" + std::to_string(getpid()));
  fs::create_directories(Dir);
  iconv_t ToCp1251 = iconv_open("CP1251", "UTF-8");
  for (const auto& K : Kinds) {
    SCOPED_TRACE(K.Kind);
    ASSERT_FALSE(K.Text.empty());
    ASSERT_NE(K.Text.find('\xD0'), std::string::npos) << "no Cyrillic text to keep";
    const size_t Second = K.Text.find('\n', K.Text.find('\n') + 1) + 1;
    ASSERT_GT(Second, 0u);
    const std::string Damaged = K.Text.substr(0, Second) + "$ \xFF\xFE\r\n" + K.Text.substr(Second);
    const fs::path Whole = Dir / ("whole_" + std::string(K.Kind));
    const fs::path File = Dir / K.Kind;
    std::ofstream(Whole, std::ios::binary) << K.Text;
    std::ofstream(File, std::ios::binary) << Damaged;
    TStrings Expected;
    ASSERT_TRUE(LoadTextFile(Whole, &Expected));
    EXPECT_TRUE(MessageLog->empty());
    Expected.insert(Expected.begin() + 2, "$ " + Held(0xFF) + Held(0xFE));
    TStrings Read;
    ASSERT_TRUE(LoadTextFile(File, &Read));
    EXPECT_EQ(Read, Expected);
    ASSERT_EQ(MessageLog->size(), 1u);
    const std::string& Said = MessageLog->front();
    EXPECT_NE(Said.find(File.string()), std::string::npos) << Said;
    EXPECT_NE(Said.find(FormatText(LoadString(92601), {"3", "FF FE"})), std::string::npos) << Said;
    MessageLog->clear();
    // Kept aside before it is written; a file that read clean is not.
    EXPECT_TRUE(KeepIncompleteAside(Whole));
    EXPECT_FALSE(std::filesystem::exists(Whole.string() + ".bak"));
    EXPECT_TRUE(KeepIncompleteAside(File));
    EXPECT_EQ(Bytes(File.string() + ".bak"), Damaged);
    MessageLog->clear();
    // The same text in code page 1251 reads the same.
    if (ToCp1251 != reinterpret_cast<iconv_t>(-1)) {
      std::string In = K.Text, Out(K.Text.size(), '\0');
      char* Ip = In.data();
      char* Op = Out.data();
      size_t Il = In.size(), Ol = Out.size();
      ASSERT_NE(iconv(ToCp1251, &Ip, &Il, &Op, &Ol), size_t(-1));
      Out.resize(Out.size() - Ol);
      const fs::path Old = Dir / ("cp1251_" + std::string(K.Kind));
      std::ofstream(Old, std::ios::binary) << Out;
      TStrings FromOld;
      ASSERT_TRUE(LoadTextFile(Old, &FromOld));
      Expected.erase(Expected.begin() + 2);
      EXPECT_EQ(FromOld, Expected);
      EXPECT_TRUE(MessageLog->empty());
    }
  }
  if (ToCp1251 != reinterpret_cast<iconv_t>(-1)) iconv_close(ToCp1251);
  fs::remove_all(Dir);
}

// A stray byte inside a text value of every file kind: the reader's value
// holds it as a character of its own (the text around it as it was, the
// whole line valid UTF-8), and the lines read, written back as a text file,
// are the file byte for byte.
TEST_F(ReadUtilTest, EveryTextFileKindStoresAStrayByteOfAValueAsItWas) {
  namespace fs = std::filesystem;
  auto Dir = fs::temp_directory_path() / ("vx_readutil_values_" + std::to_string(getpid()));
  fs::create_directories(Dir);
  for (const TTextFileKind& K : TextFileKinds()) {
    SCOPED_TRACE(K.Kind);
    const size_t At = K.Text.find(K.After);
    ASSERT_NE(At, std::string::npos);
    const std::string Damaged =
        K.Text.substr(0, At + K.After.size()) + K.Insert + K.Text.substr(At + K.After.size());
    const fs::path File = Dir / K.Kind;
    std::ofstream(File, std::ios::binary) << Damaged;
    TStrings Read;
    ASSERT_TRUE(LoadTextFile(File, &Read));
    // The line that holds the byte: as written, with the byte held.
    const std::vector<std::string> Raw = SplitLines(Damaged);
    ASSERT_EQ(Read.size(), Raw.size());
    size_t WithByte = 0;
    for (size_t I = 0; I < Raw.size(); ++I) {
      EXPECT_TRUE(IsValidUtf8(Read[I])) << I;
      EXPECT_EQ(StoredTextBytes(Read[I]), Raw[I]) << I;
      const size_t B = Raw[I].find('\xFF');
      if (B == std::string::npos) continue;
      ++WithByte;
      EXPECT_EQ(Read[I], Raw[I].substr(0, B) + Held(0xFF) + Raw[I].substr(B + 1));
    }
    EXPECT_EQ(WithByte, 1u);
    // Written back with the file's own line ends: the same bytes.
    const std::string Eol = Damaged.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string Text;
    for (const std::string& L : Read) Text += L + Eol;
    const fs::path Back = Dir / ("back_" + std::string(K.Kind));
    ASSERT_TRUE(AtomicWriteText(Back, Text));
    EXPECT_EQ(FileBytes(Back), Damaged);
    MessageLog->clear();
  }
  fs::remove_all(Dir);
}

// Reads File as a reader of keyword texts does, within a scope that names
// it, up to its end statement ("with end;", or for a picture file, which
// has none, its "END;"): whether the reading was whole.
bool ReadsWhole(const std::filesystem::path& File, bool Picture) {
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) return false;
  TReadFileScope Reading(File);
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  for (int I = 0; I < 1000000 && R.ErrorFlag == 0; ++I) {
    ReadStatement(R, S);
    const std::string T = LowerText(TrimText(S));
    // An end statement with only comments after it ends the text (a model
    // file ends each of its descriptions with one).
    bool More = !TrimText(R.Text.View()).empty();
    for (size_t L = size_t(R.LineIndex) + 1; !More && L < R.Lines.size(); ++L) {
      const std::string Line = TrimText(R.Lines[L]);
      More = !Line.empty() && Line[0] != '$';
    }
    if ((T.starts_with("with end") || (Picture && T == "end")) && !More) break;
    if (R.EndSupplied) break;
  }
  return Reading.Whole();
}

// Every keyword text file kind, damaged every way the scanner can see: cut
// before each of its sections and inside the line that opens it, a NUL byte
// in its second line, the whole text in UTF-16. None reads whole; each is
// said naming the file (a cut at a line's end names the last line), and is
// marked so that the program's writers do not write it back with less. The
// intact text reads whole, without a word.
TEST_F(ReadUtilTest, EveryTextFileKindDamagedDoesNotReadWhole) {
  namespace fs = std::filesystem;
  auto Dir = fs::temp_directory_path() / ("vx_readutil_whole_" + std::to_string(getpid()));
  fs::create_directories(Dir);
  iconv_t ToUtf16 = iconv_open("UTF-16LE", "UTF-8");
  ASSERT_NE(ToUtf16, reinterpret_cast<iconv_t>(-1));
  for (TTextFileKind K : TextFileKinds()) {
    SCOPED_TRACE(K.Kind);
    // The writers end every kind with its end statement; a picture file
    // ends with its "END;".
    const bool Picture = LowerText(K.Text).find("with ") == std::string::npos;
    if (!Picture && LowerText(K.Text).find("with end;") == std::string::npos)
      K.Text += "with end;\r\n";
    const fs::path File = Dir / K.Kind;
    std::ofstream(File, std::ios::binary | std::ios::trunc) << K.Text;
    MessageLog->clear();
    EXPECT_TRUE(ReadsWhole(File, Picture));
    EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();
    EXPECT_FALSE(WasReadIncomplete(File));
    struct TDamage {
      std::string What;
      std::string Bytes;
      int Line;  // the line named, 0 for any
    };
    std::vector<TDamage> Damages;
    const std::vector<std::string> Raw = SplitLines(K.Text);
    size_t At = 0;
    for (size_t I = 0; I < Raw.size(); ++I) {
      const size_t Next = K.Text.find('\n', At) + 1;
      const std::string T = LowerText(TrimText(Raw[I]));
      // A line that opens a section: "with <keyword>;", or a picture's
      // "BAR;" and "END;".
      const bool Opens = T.starts_with("with ") ||
                         (!T.empty() && T.back() == ';' && T.find('=') == std::string::npos &&
                          T.find(' ') == std::string::npos);
      // A cut right after an inner description's "with end;" (a model file
      // with sub-models) ends as a whole text does: the model reader's count
      // of descriptions sees it, not the scanner.
      std::string Before;
      for (size_t J = I; J-- > 0 && Before.empty();) {
        Before = LowerText(TrimText(Raw[J]));
        if (!Before.empty() && Before[0] == '$') Before.clear();
      }
      if (I > 0 && Opens && !Before.starts_with("with end"))
        Damages.push_back({"cut before line " + std::to_string(I + 1), K.Text.substr(0, At),
                           // The last line when the text ends with a whole statement, else
                           // the line where the cut statement begins.
                           TrimText(K.Text.substr(0, At)).ends_with(";") ? int(I) : 0});
      if (Opens && T.size() > 6)
        Damages.push_back({"cut inside line " + std::to_string(I + 1),
                           K.Text.substr(0, At + Raw[I].size() / 2), 0});
      At = Next;
    }
    ASSERT_GE(Damages.size(), 2u);
    const size_t Second = K.Text.find('\n') + 1;
    Damages.push_back({"a NUL", K.Text.substr(0, Second) + '\0' + K.Text.substr(Second), 2});
    std::string In = K.Text, Out(4 * K.Text.size() + 2, '\0');
    char* Ip = In.data();
    char* Op = Out.data();
    size_t Il = In.size(), Ol = Out.size();
    ASSERT_NE(iconv(ToUtf16, &Ip, &Il, &Op, &Ol), size_t(-1));
    Out.resize(Out.size() - Ol);
    Damages.push_back({"UTF-16", std::string("\xFF\xFE", 2) + Out, 1});
    for (const TDamage& D : Damages) {
      SCOPED_TRACE(D.What);
      MarkReadWhole(File);
      std::ofstream(File, std::ios::binary | std::ios::trunc) << D.Bytes;
      MessageLog->clear();
      EXPECT_FALSE(ReadsWhole(File, Picture));
      EXPECT_TRUE(WasReadIncomplete(File));
      ASSERT_FALSE(MessageLog->empty());
      const std::string Said = MessageLog->back();
      const std::string Place =
          D.Line > 0 ? FormatText(LoadString(92023), {File.string(), std::to_string(D.Line), ""})
                     : File.string();
      bool Named = false;
      for (const std::string& L : *MessageLog) Named = Named || L.find(Place) != std::string::npos;
      EXPECT_TRUE(Named) << Place << "\n" << Said;
    }
    MessageLog->clear();
  }
  iconv_close(ToUtf16);
  fs::remove_all(Dir);
}

// Inside a scope that names the file, a reader's errors say the file and
// the line it took last; outside, and after the scope, they do not.
TEST_F(ReadUtilTest, ErrorsOfANamedFileSayTheFileAndTheLine) {
  {
    const TReadFileScope Reading("/p/fam/fam.var");
    TReadUtilRec R;
    LoadReadUtilRec(R, {"a=1;", "b", "=2; c=3;", "zz=4;"});
    std::string S;
    ReadStatement(R, S);
    EXPECT_EQ(S, "a=1");
    ShowReadError(3, " a=1", 1);
    ReadStatement(R, S);
    ReadStatement(R, S);
    EXPECT_EQ(S, "c=3");
    ShowLineError(R);
  }
  ShowReadError(3, " x=1", 1);
  ASSERT_EQ(MessageLog->size(), 3u);
  const std::string Bad = FormatText(LoadString(319), {" a=1"});
  EXPECT_EQ((*MessageLog)[0],
            LoadString(871) + " " + FormatText(LoadString(92023), {"/p/fam/fam.var", "1", Bad}));
  EXPECT_NE((*MessageLog)[1].find(FormatText(LoadString(92023), {"/p/fam/fam.var", "3", ""})),
            std::string::npos)
      << (*MessageLog)[1];
  EXPECT_EQ((*MessageLog)[2], LoadString(871) + " " + FormatText(LoadString(319), {" x=1"}));
}

TEST_F(ReadUtilTest, ReadErrorsInBatchModeAreLoggedAndAnsweredNo) {
  EXPECT_FALSE(ShowReadError(3, " x=1", 1));
  EXPECT_FALSE(ShowReadError(1, "m=abc", 2));
  EXPECT_FALSE(ShowReadError(12, "cnst=(1a, 2)", 3));
  EXPECT_FALSE(ShowReadError(3, "x", 4));
  ASSERT_EQ(MessageLog->size(), 3u);
  EXPECT_EQ((*MessageLog)[0], LoadString(871) + " " + FormatText(LoadString(319), {" x=1"}));
  EXPECT_EQ((*MessageLog)[1], FormatText(LoadString(317), {"m=abc"}));
  EXPECT_EQ((*MessageLog)[2], TrimText(FormatText(LoadString(296), {"cnst=(1a, 2)"})));
  EXPECT_EQ(LoggedMessageDlg("careful", mtWarning, TMsgDlgButtons{mbOK}), mrNo);
  EXPECT_EQ(MessageLog->back(), LoadString(872) + " careful");
  EXPECT_FALSE(LoadString(871).empty());
  EXPECT_FALSE(LoadString(872).empty());
  // Nothing reached the box.
  EXPECT_TRUE(TakeSilentMessages().empty());

  // Every batch mode from 1 to 5 silences the box; a calculation may collect
  // its messages in a list of its own.
  TStrings Own;
  TStrings* Saved = MessageLog;
  MessageLog = &Own;
  BatchMode = 5;
  ShowLineError([] {
    TReadUtilRec R;
    R.CurrentLine = "bad line";
    return R;
  }());
  MessageLog = Saved;
  EXPECT_EQ(Own, (TStrings{LoadString(871) + " " + LoadString(347) + "bad line"}));
}

TEST_F(ReadUtilTest, LongMessagesAreCutOnceWithinTheLimit) {
  const std::string Euro = "\xe2\x82\xac";  // three bytes
  std::string Euros;
  for (int I = 0; I < 2000; ++I) Euros += Euro;
  const std::string Cases[] = {std::string(MessageLimit, 'a'), std::string(MessageLimit + 1, 'b'),
                               std::string(5000, 'c'), Euros, std::string(50u << 20, 'd')};
  const std::string Prefix = LoadString(871) + " ";
  for (const std::string& Msg : Cases) {
    MessageLog->clear();
    EXPECT_EQ(LoggedMessageDlg(Msg, mtError, TMsgDlgButtons{mbOK}), mrNo);
    ASSERT_EQ(MessageLog->size(), 1u) << Msg.size();
    const std::string& Line = MessageLog->front();
    ASSERT_EQ(Line.rfind(Prefix, 0), 0u);
    const std::string Shown = Line.substr(Prefix.size());
    EXPECT_LE(Shown.size(), MessageLimit) << Msg.size();
    if (Msg.size() <= MessageLimit) {
      EXPECT_EQ(Shown, Msg);
      continue;
    }
    // The message's beginning up to a character boundary, then the mark
    // with the number of bytes left out.
    const size_t Open = Shown.rfind("... (");
    ASSERT_NE(Open, std::string::npos) << Msg.size();
    const size_t Kept = Open;
    EXPECT_EQ(Shown.substr(0, Kept), Msg.substr(0, Kept));
    EXPECT_EQ(Shown.substr(Kept),
              FormatText(LoadString(90425), {std::to_string(Msg.size() - Kept)}));
    EXPECT_NE(static_cast<unsigned char>(Msg[Kept]) & 0xC0, 0x80u) << Msg.size();
    // Only the mark (in the table's words) and part of a character are left
    // out of the limit.
    const size_t Mark = FormatText(LoadString(90425), {std::to_string(Msg.size())}).size();
    EXPECT_GT(Kept + Mark + 4, MessageLimit) << Msg.size();
  }
}

TEST_F(ReadUtilTest, BoxesOfOtherUnitsAreSilencedAndLoggedInBatchMode) {
  // Even with a showing box installed and the platform not silent, a batch
  // mode keeps every box off the screen and puts it in the log.
  int32_t HookCalls = 0;
  auto Old = SetMessageBoxHook([&](const TMessageBoxRequest&) {
    ++HookCalls;
    return TMessageBoxAnswer{mrYes, false};
  });
  SetSilentMessageBoxes(false);
  EXPECT_EQ(ShowMessageBox("direct", mtError, TMsgDlgButtons{mbYes, mbNo}), mrNo);
  BatchMode = 0;
  EXPECT_EQ(ShowMessageBox("shown", mtError, TMsgDlgButtons{mbYes, mbNo}), mrYes);
  SetSilentMessageBoxes(true);
  SetMessageBoxHook(Old);
  EXPECT_EQ(HookCalls, 1);
  EXPECT_EQ(*MessageLog, (TStrings{LoadString(871) + " direct"}));
}

TEST_F(ReadUtilTest, ReadErrorsInteractiveGoThroughTheBox) {
  BatchMode = 0;
  std::vector<TMessageBoxRequest> Shown;
  auto Old = SetMessageBoxHook([&](const TMessageBoxRequest& R) {
    Shown.push_back(R);
    return TMessageBoxAnswer{R.DlgType == mtConfirmation ? mrYes : mrOk, false};
  });
  SetSilentMessageBoxes(false);
  EXPECT_TRUE(ShowReadError(209, "/tmp/x/input.dat", 3));
  EXPECT_FALSE(ShowReadError(3, " k=1", 1));
  EXPECT_FALSE(ShowReadError(14, "1abc", 1));
  SetSilentMessageBoxes(true);
  SetMessageBoxHook(Old);
  ASSERT_EQ(Shown.size(), 3u);
  EXPECT_EQ(Shown[0].DlgType, mtConfirmation);
  EXPECT_EQ(Shown[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(Shown[0].Text, FormatText(LoadString(274), {"/tmp/x/input.dat"}));
  EXPECT_EQ(Shown[1].DlgType, mtError);
  EXPECT_EQ(Shown[1].Buttons, TMsgDlgButtons{mbOK});
  // A code without a language text shows the statement it concerns.
  EXPECT_EQ(Shown[2].Text, "1abc");
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(ReadUtilTest, ErrorCodesMapToTheirTexts) {
  const std::pair<int32_t, int32_t> Map[] = {
      {1, 317},   {4, 320},   {5, 289},   {13, 297}, {201, 298}, {207, 304}, {208, 2},
      {209, 274}, {220, 285}, {221, 287}, {14, 0},   {0, 0},     {200, 0},   {222, 0},
  };
  for (auto [Code, Id] : Map) EXPECT_EQ(ReadErrorTextId(Code), Id) << Code;
}

// Every reader error, with its statement, with an empty one (an unnamed
// element) and with blanks only, shows no place left unfilled; an empty one
// leaves the place out with the colon before it.
TEST_F(ReadUtilTest, NoReadErrorShowsAnUnfilledPlace) {
  int32_t Placed = 0;
  for (int32_t Code = 0; Code <= 300; ++Code) {
    const int32_t Id = ReadErrorTextId(Code);
    if (Id == 0) continue;
    const std::string Format = LoadString(Id);
    Placed += Format.find("%s") != std::string::npos;
    for (const std::string Text : {"", "  ", "joint 7"}) {
      SCOPED_TRACE(std::to_string(Code) + " [" + Text + "]");
      const std::string M = ReadErrorMessage(Code, Text);
      EXPECT_EQ(M.find("%s"), std::string::npos) << M;
      EXPECT_EQ(M.find("%d"), std::string::npos) << M;
      EXPECT_FALSE(M.empty());
      if (Text == "joint 7" && Format.find("%s") != std::string::npos) {
        EXPECT_NE(M.find(Text), std::string::npos) << M;
      }
    }
  }
  EXPECT_GT(Placed, 20);
  const std::string Misplaced = LoadString(290);
  EXPECT_EQ(ReadErrorMessage(6, ""), Misplaced.substr(0, Misplaced.find(':')));
  EXPECT_EQ(ReadErrorMessage(6, "3"), FormatText(Misplaced, {"3"}));
}

TEST_F(ReadUtilTest, MessageLogIsWrittenToTheOutputFile) {
  auto File =
      std::filesystem::temp_directory_path() / ("vx_messagelog.txt_" + std::to_string(getpid()));
  OutputFileName = File.string();
  LoggedMessageDlg("first\r\nsecond", mtError, TMsgDlgButtons{mbOK});
  LoggedMessageDlg("info", mtInformation, TMsgDlgButtons{mbOK});
  ASSERT_TRUE(SaveMessageLog());
  EXPECT_TRUE(MessageLog->empty());
  TStrings Lines;
  ASSERT_TRUE(LoadTextFile(File, &Lines));
  std::filesystem::remove(File);
  EXPECT_EQ(Lines, (TStrings{LoadString(871) + " first second", "info"}));

  OutputFileName = (std::filesystem::temp_directory_path() / "no_such_dir" / "x.txt").string();
  LoggedMessageDlg("x", mtError, TMsgDlgButtons{mbOK});
  EXPECT_FALSE(SaveMessageLog());
}

TEST_F(ReadUtilTest, MessageLogIsWrittenAtProgramEnd) {
  auto File = std::filesystem::temp_directory_path() / ("vx_exitlog_" + std::to_string(getpid()));
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    OutputFileName = File.string();
    LoggedMessageDlg("bye", mtWarning, TMsgDlgButtons{mbOK});
    std::exit(0);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  TStrings Lines;
  ASSERT_TRUE(LoadTextFile(File, &Lines));
  std::filesystem::remove(File);
  EXPECT_EQ(Lines, (TStrings{LoadString(872) + " bye"}));
}

TEST_F(ReadUtilTest, EachLoggedLineIsInTheOutputFileAtOnce) {
  const auto Dir =
      std::filesystem::temp_directory_path() / ("vx_growinglog_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  const auto A = Dir / "a.txt", B = Dir / "b.txt";
  const std::string One = LoadString(871) + " one\n";
  OutputFileName = A.string();
  LoggedMessageDlg("one", mtError, TMsgDlgButtons{mbOK});
  EXPECT_EQ(FileBytes(A), One);
  AddLogLine("two");
  EXPECT_EQ(FileBytes(A), One + "two\n");
  // Another file gets the whole log; the first stays as it was.
  OutputFileName = B.string();
  AddLogLine("three");
  EXPECT_EQ(FileBytes(B), One + "two\nthree\n");
  EXPECT_EQ(FileBytes(A), One + "two\n");
  // A list of its own in the log's place: the file holds that list, and the
  // log's own lines again once it is back.
  std::vector<std::string> Own;
  std::vector<std::string>* Saved = MessageLog;
  MessageLog = &Own;
  AddLogLine("own");
  EXPECT_EQ(FileBytes(B), "own\n");
  MessageLog = Saved;
  ASSERT_TRUE(SaveMessageLog());
  EXPECT_EQ(FileBytes(B), One + "two\nthree\n");
  EXPECT_TRUE(MessageLog->empty());

  // A program that is killed leaves every line it had logged.
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    OutputFileName = A.string();
    LoggedMessageDlg("first", mtWarning, TMsgDlgButtons{mbOK});
    LoggedMessageDlg("last", mtInformation, TMsgDlgButtons{mbOK});
    kill(getpid(), SIGKILL);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFSIGNALED(Status));
  EXPECT_EQ(FileBytes(A), LoadString(872) + " first\nlast\n");
  std::filesystem::remove_all(Dir);
}

}  // namespace
