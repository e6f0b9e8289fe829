#include "platform/Text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <random>

#include "TestUtil.h"
#include "platform/TextDecoding.h"

namespace {

TEST(TextTest, Utf8Validation) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain ascii", true},
      {"Привет", true},
      {"\xE2\x82\xAC", true},               // euro sign
      {"\xF0\x9F\x98\x80", true},           // U+1F600
      {"\xEF\xBB\xBFtext", true},           // byte order mark
      {"\xC0\x80", false},                  // overlong NUL
      {"\xE0\x80\x80", false},              // overlong
      {"\xED\xA0\x80", false},              // surrogate
      {"\xF4\x90\x80\x80", false},          // above U+10FFFF
      {"\xD0", false},                      // cut short
      {"\x80", false},                      // stray continuation
      {"\xCF\xF0\xE8\xE2\xE5\xF2", false},  // "Привет" in CP1251
  };
  for (const auto& [bytes, ok] : cases) EXPECT_EQ(IsValidUtf8(bytes), ok) << bytes;
}

// A text cut to a number of characters keeps whole characters of every
// width.
TEST(TextTest, CutsToWholeCharacters) {
  const std::string Zhe = "\xD0\xB6";            // 2 bytes
  const std::string Euro = "\xE2\x82\xAC";       // 3 bytes
  const std::string Smile = "\xF0\x9F\x98\x80";  // 4 bytes
  auto Times = [](const std::string& C, size_t N) {
    std::string S;
    for (size_t i = 0; i < N; ++i) S += C;
    return S;
  };
  const struct {
    std::string Text;
    size_t Count;
    std::string Cut;
  } Cases[] = {
      {"", 255, ""},
      {"abc", 255, "abc"},
      {Times("a", 300), 255, Times("a", 255)},
      {Times(Zhe, 300), 255, Times(Zhe, 255)},
      {Times(Zhe, 255), 255, Times(Zhe, 255)},
      {"a" + Euro + Smile + "b", 3, "a" + Euro + Smile},
      {Smile + Smile, 1, Smile},
      {"abc", 0, ""},
  };
  for (const auto& C : Cases) {
    const std::string Cut = FirstCharacters(C.Text, C.Count);
    EXPECT_EQ(Cut, C.Cut) << C.Text.size() << " bytes to " << C.Count;
    EXPECT_TRUE(IsValidUtf8(Cut));
  }
}

// Every byte against the C library's own converter.
TEST(TextTest, Cp1251MatchesIconv) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP1251";
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;  // no character; iconv refuses it
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << b;
    EXPECT_EQ(Cp1251ToUtf8(std::string(1, static_cast<char>(b))), std::string(out, op)) << b;
  }
  iconv_close(cd);
  EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB8 \xB9"
                         "5"),
            "Привет, Ёё №5");
}

TEST(TextTest, FilesAreUtf8OrElseCp1251) {
  TTempDir dir;
  WriteFileBytes(dir / "u.txt",
                 "\xEF\xBB\xBF"
                 "Длина=1\r\nМасса=2\n");
  WriteFileBytes(dir / "w.txt", "\xC4\xEB\xE8\xED\xE0=1\r\n\xCC\xE0\xF1\xF1\xE0=2\r\n");
  // As many stray bytes as UTF-8 sequences: nothing says UTF-8, and the
  // whole file is taken as CP1251.
  WriteFileBytes(dir / "m.txt", "caf\xC3\xA9 \xE9");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextLines(dir / "u.txt", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"Длина=1", "Масса=2"}));
  ASSERT_TRUE(ReadTextLines(dir / "w.txt", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"Длина=1", "Масса=2"}));
  std::string text;
  ASSERT_TRUE(ReadTextFile(dir / "m.txt", text));
  EXPECT_EQ(text, "cafГ© й");
  EXPECT_FALSE(ReadTextFile(dir / "missing.txt", text));
  EXPECT_FALSE(ReadTextFile(dir.Path(), text));
  EXPECT_EQ(text, "cafГ© й");  // untouched on failure
}

// The character that holds stray byte B in a decoded text.
std::string Held(unsigned B) {
  const char32_t C = StrayByteBase + B;
  return {char(0xF0 | (C >> 18)), char(0x80 | ((C >> 12) & 0x3F)), char(0x80 | ((C >> 6) & 0x3F)),
          char(0x80 | (C & 0x3F))};
}

// The encoding of a file: valid text never changes because of a few stray
// bytes, which are held as characters of their own, named with their lines
// and stored back as they were; a file without valid multi-byte sequences
// is CP1251.
TEST(TextTest, EncodingIsDecidedByTheMostOfTheFile) {
  const std::string Utf8 = "$ \xD0\x94\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB0\r\n";  // "$ Длина"
  const std::string Name = "cnst=(l, 1, \"\xD0\xB4\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB0\");\n";
  struct {
    const char* What;
    std::string Bytes;
    bool Utf8;
    std::string Text;
    std::vector<std::pair<size_t, std::string>> Places;
  } Cases[] = {
      {"ascii", "a=1;\n", true, "a=1;\n", {}},
      {"utf-8", Utf8 + Name, true, "$ Длина\r\ncnst=(l, 1, \"длина\");\n", {}},
      {"utf-8 with FF FE in a comment line",
       Utf8 + "$ \xFF\xFE\r\n" + Name,
       true,
       "$ Длина\r\n$ " + Held(0xFF) + Held(0xFE) + "\r\ncnst=(l, 1, \"длина\");\n",
       {{2, "FF FE"}}},
      {"utf-8 with a CP1251 word",
       Utf8 + Name + "$ \xD2\xE5\xEB\xE0\n",
       true,
       "$ Длина\r\ncnst=(l, 1, \"длина\");\n$ " + Held(0xD2) + Held(0xE5) + Held(0xEB) +
           Held(0xE0) + "\n",
       {{3, "D2 E5 EB E0"}}},
      {"lines counted at CR LF, CR and LF",
       Utf8 + Name + "a\rb\r\n\xC0\n",
       true,
       "$ Длина\r\ncnst=(l, 1, \"длина\");\na\rb\r\n" + Held(0xC0) + "\n",
       {{5, "C0"}}},
      {"a cut sequence at the end",
       Utf8 + Name + "\xD0",
       true,
       "$ Длина\r\ncnst=(l, 1, \"длина\");\n" + Held(0xD0),
       {{3, "D0"}}},
      // FF FE between the two bytes of "а": four bytes of no sequence in one
      // run, against the four letters before them.
      {"utf-8 with FF FE inside a letter",
       "n='\xD0\xB4\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xFF\xFE\xB0';\r\n",
       true,
       "n='длин" + Held(0xD0) + Held(0xFF) + Held(0xFE) + Held(0xB0) + "';\r\n",
       {{1, "D0 FF FE B0"}}},
      {"cp1251", "\xC4\xEB\xE8\xED\xE0=1\r\n", false, "Длина=1\r\n", {}},
      // "Рё" of CP1251 is the UTF-8 of "и"; the rest of the file is no UTF-8.
      {"cp1251 with a pair that looks like UTF-8",
       "\xD0\xB8 \xEB\xE8\xED\xE0",
       false,
       "Рё лина",
       {}},
      {"a byte order mark", "\xEF\xBB\xBF" + Utf8, true, "$ Длина\r\n", {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const TTextDecoding D = DecideTextEncoding(C.Bytes);
    EXPECT_EQ(D.Utf8, C.Utf8);
    EXPECT_EQ(DecodeTextAs(C.Bytes, D), C.Text);
    EXPECT_EQ(DecodeText(C.Bytes), C.Text);
    // A UTF-8 file's text is stored as the bytes it was read from.
    if (C.Utf8) {
      EXPECT_TRUE(IsValidUtf8(C.Text));
      const std::string_view NoMark = std::string_view(C.Bytes).starts_with("\xEF\xBB\xBF")
                                          ? std::string_view(C.Bytes).substr(3)
                                          : std::string_view(C.Bytes);
      EXPECT_EQ(StoredTextBytes(C.Text), NoMark);
    }
    ASSERT_EQ(D.Places.size(), C.Places.size());
    for (size_t i = 0; i < C.Places.size(); ++i) {
      EXPECT_EQ(D.Places[i].Line, C.Places[i].first);
      EXPECT_EQ(D.Places[i].Bytes, C.Places[i].second);
    }
  }
}

// Every byte from 80 to FF outside a UTF-8 sequence is held and given back;
// characters next to the held ones, of their first bytes (F4 8F), and a cut
// held character are stored as they stand.
TEST(TextTest, StrayBytesAreStoredAsTheyWere) {
  std::string All;
  for (unsigned B = 0x80; B <= 0xFF; ++B) All += char(B);
  All += "\xD0\xB4";                                // "д": one valid sequence against ...
  for (int I = 0; I < 200; ++I) All += "\xD0\xB4";  // ... more than the stray bytes
  const std::string Text = DecodeText(All);
  EXPECT_TRUE(IsValidUtf8(Text));
  EXPECT_EQ(StoredTextBytes(Text), All);
  EXPECT_EQ(Text.substr(0, 8), Held(0x80) + Held(0x81));
  const std::string Kept[] = {
      "\xF4\x8F\xB9\xBF",           // U+10FE7F, below the held ones
      "\xF4\x8F\xBC\x80",           // U+10FF00, above them
      "\xF4\x8F\xBF\xBF",           // U+10FFFF
      "\xF0\x9F\x98\x80 \xF4\x8F",  // an emoji and a cut sequence
      "a\xF4\x8F\xBA",              // a held character cut at the end
      "",
  };
  for (const std::string& K : Kept) EXPECT_EQ(StoredTextBytes(K), K);
  EXPECT_EQ(StoredTextBytes("x" + Held(0xFF) + "\xF4\x8F\xBC\x80" + Held(0x80)),
            "x\xFF\xF4\x8F\xBC\x80\x80");
}

// Byte for byte, whatever the size against the blocks it is read in, and
// from a file that tells no size of its own.
TEST(TextTest, FileBytesAreReadWhole) {
  TTempDir dir;
  for (size_t n :
       {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(3 << 20) + 7}) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = char((i * 131 + i / 7) & 0xFF);
    const auto f = dir / (std::to_string(n) + ".bin");
    WriteFileBytes(f, bytes);
    std::string back = "old";
    ASSERT_TRUE(ReadFileBytes(f, back)) << n;
    EXPECT_TRUE(back == bytes) << n << " bytes, " << back.size() << " read";
  }
  std::string status;
  ASSERT_TRUE(ReadFileBytes("/proc/self/status", status));
  EXPECT_NE(status.find("Name:"), std::string::npos);
  EXPECT_EQ(status.back(), '\n');
}

TEST(TextTest, LineSplitting) {
  using V = std::vector<std::string>;
  const std::vector<std::pair<std::string, V>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"\r\n", {""}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\n\nc", {"a", "b", "", "c"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(SplitLines(text), want) << text;
}

TEST(TextTest, NumbersParseOnlyWhenTheWholeTextIsANumber) {
  const std::vector<std::pair<std::string, double>> good = {
      {"1.5", 1.5}, {" -2.25e3\t", -2250.0}, {"+3", 3.0}, {".5", 0.5},
      {"5.", 5.0},  {"1E-3", 0.001},         {"0", 0.0},  {"-0", -0.0}};
  for (const auto& [s, want] : good) {
    double v = 99;
    ASSERT_TRUE(ParseFloat(s, v)) << s;
    EXPECT_EQ(v, want) << s;
  }
  for (const char* s : {"", " ", "1,5", "1.5x", "--1", "+-1", "++1", "+", "0x10", "1 2", "e5"}) {
    double v = 99;
    EXPECT_FALSE(ParseFloat(s, v)) << s;
    EXPECT_EQ(v, 99) << s;
  }
  int32_t i = 0;
  EXPECT_TRUE(ParseInt("2147483647", i));
  EXPECT_EQ(i, 2147483647);
  EXPECT_TRUE(ParseInt(" -2147483648 ", i));
  EXPECT_EQ(i, INT32_MIN);
  for (const char* s : {"2147483648", "12.0", "1e3", "", "0x1"}) EXPECT_FALSE(ParseInt(s, i)) << s;
  long double e = 0;
  ASSERT_TRUE(ParseFloat("0.1", e));
  EXPECT_EQ(e, 0.1L);
  EXPECT_NE(e, static_cast<long double>(0.1));  // read at full width
}

// The fixed format rounds once, at the finer of its two limits (significant
// digits, decimals), and fills the decimals with zeros.
TEST(TextTest, FixedFormatRoundsOnceAtItsFinerLimit) {
  struct TCase {
    double Value;
    int32_t Precision, Digits;
    const char* Text;
  };
  const TCase Cases[] = {
      {double(float(55.0 / 601)), 3, 3, "0.092"},  // 0.0915141..., not 0.0915 -> 0.091
      {55.0 / 601, 3, 3, "0.092"},
      {0.0915, 3, 3, "0.091"},  // the double lies below 0.0915
      {1.23456, 3, 5, "1.23000"},
      {123.456, 4, 1, "123.5"},
      {-2.675, 7, 2, "-2.67"},  // the double lies below 2.675
      {0.0, 3, 3, "0.000"},
      {1.0, 3, 3, "1.000"},
      {7.0, 2, 0, "7"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(FormatFloat(C.Value, effFixed, C.Precision, C.Digits), C.Text)
        << C.Value << " " << C.Precision << " " << C.Digits;
}

TEST(TextTest, FormattingIsExactAndIgnoresTheLocale) {
  // A locale with a decimal comma, when the machine has one.
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "ru_RU.UTF-8");
  EXPECT_EQ(FormatFloat(0.1), "0.1");
  EXPECT_EQ(FormatFloat(-1234.5), "-1234.5");
  EXPECT_EQ(FormatFloat(1e20), "1e+20");
  EXPECT_EQ(FormatFloat(1.0 / 3, 4), "0.3333");
  EXPECT_EQ(FormatFloat(123456.0, 3), "1.23e+05");
  EXPECT_EQ(FormatFixed(2.5, 2), "2.50");
  EXPECT_EQ(FormatFixed(-0.125, 2), "-0.12");  // an exact tie goes to even, as printf
  double v = 0;
  EXPECT_TRUE(ParseFloat("3.25", v));
  EXPECT_EQ(v, 3.25);
  std::setlocale(LC_ALL, saved.c_str());
  if (!comma) std::printf("note: no locale with a decimal comma on this machine\n");

  // The shortest form reads back bit for bit.
  std::mt19937_64 rng(7);
  for (int k = 0; k < 2000; ++k) {
    uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, 8);
    if (!std::isfinite(x)) continue;
    double y = 0;
    ASSERT_TRUE(ParseFloat(FormatFloat(x), y)) << FormatFloat(x);
    ASSERT_EQ(std::memcmp(&x, &y, 8), 0) << FormatFloat(x);
  }
}

}  // namespace

// Names and answers compare without case in Latin and Cyrillic letters of
// UTF-8; the length in bytes stays, other characters (digits, signs, other
// scripts, bytes that are no UTF-8) are left as they are.
TEST(TextTest, CaseFoldingOfLatinAndCyrillicLetters) {
  const struct {
    const char* In;
    const char* Folded;
  } Cases[] = {
      {"Criterion1", "criterion1"},
      {"КРИТЕРИЙ1", "критерий1"},
      {"ЭталонЯ", "эталоня"},                    // first and last capital of the alphabet
      {"АБВГДЕЖЗИЙКЛМНОП", "абвгдежзийклмноп"},  // capitals of the first row (D0 90..9F)
      {"РСТУФХЦЧШЩЪЫЬЭЮЯ", "рстуфхцчшщъыьэюя"},  // and of the second (D0 A0..AF)
      {"ЁЂЃЄЅІЇЈЉЊЋЌЍЎЏЀ", "ёђѓєѕіїјљњћќѝўџѐ"},  // U+0400..U+040F
      {"ёж Path 5 Hz", "ёж path 5 hz"},
      {"Ωμ ÄÖ", "Ωμ ÄÖ"},
      {"\xD0", "\xD0"},  // a lone first byte at the end
      {"", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(FoldCase(C.In), C.Folded);
    EXPECT_EQ(FoldCase(C.In).size(), std::string(C.In).size());
    EXPECT_TRUE(SameText(C.In, C.Folded));
  }
  EXPECT_TRUE(SameText("Эталон 1", "эТАЛОН 1"));
  EXPECT_FALSE(SameText("Эталон 1", "Эталон 2"));
  EXPECT_FALSE(SameText("Эталон", "Эталоны"));
  EXPECT_FALSE(SameText("е", "ё"));
  // ASCII-only folding leaves Cyrillic as it is: that is why names use FoldCase.
  EXPECT_FALSE(AsciiSameText("Эталон", "эталон"));
}
