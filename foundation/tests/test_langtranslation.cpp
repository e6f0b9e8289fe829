#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "foundation/tests/LangTableCheck.h"

namespace {

const std::filesystem::path TranslationTreeRoot = VX_BUILD_ROOT;

std::string TranslationFileBytes(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

std::string JoinTranslationFaults(const std::vector<std::string>& Faults) {
  std::string R;
  for (const std::string& F : Faults) R += F + "\n";
  return R;
}

}  // namespace

// The shipped tables (lang/vx.rsc and lang/GraphRes.rsc, the ones the
// programs read from bin/) are Russian, the language of the windows'
// captions; the English ones of lang/en have the same numbers, and each text
// the same format arguments in the same order, the same line breaks and
// outer blanks; no English words are left in the Russian texts but names and
// units.
TEST(LangTranslation, TheShippedRussianTablesMatchTheEnglishOnesNumberByNumber) {
  const std::filesystem::path Lang = std::filesystem::path(VX_SOURCE_ROOT) / "lang";
  struct {
    const char* File;
    int32_t From, To;
  } Tables[] = {{"vx.rsc", 1, TLangTable::MaxId}, {"GraphRes.rsc", 30001, 39999}};
  for (const auto& T : Tables) {
    SCOPED_TRACE(T.File);
    TLangTable Russian, English;
    ASSERT_TRUE(Russian.LoadFromFile(Lang / T.File));
    ASSERT_TRUE(English.LoadFromFile(Lang / "en" / T.File));
    const auto Faults = LangTableCheck::TranslationFaults(
        [&](int32_t Id) { return Russian.Get(Id); }, [&](int32_t Id) { return English.Get(Id); },
        T.From, T.To);
    EXPECT_TRUE(Faults.empty()) << JoinTranslationFaults(Faults);
    // The installation tree: the Russian table beside the programs and under
    // lang/ru, the English one under lang/en, for switching.
    const std::string Shipped = TranslationFileBytes(Lang / T.File);
    EXPECT_EQ(TranslationFileBytes(TranslationTreeRoot / "bin" / T.File), Shipped);
    EXPECT_EQ(TranslationFileBytes(TranslationTreeRoot / "lang" / "ru" / T.File), Shipped);
    EXPECT_EQ(TranslationFileBytes(TranslationTreeRoot / "lang" / "en" / T.File),
              TranslationFileBytes(Lang / "en" / T.File));
  }
  // The table the programs load at start-up is the Russian one, with the
  // texts that the windows' captions use too.
  TLangTable Started, English;
  ASSERT_TRUE(Started.LoadFromFile(TranslationTreeRoot / "bin" / "vx.rsc"));
  EXPECT_EQ(Started.Get(42), "Общие");
  EXPECT_EQ(Started.Get(57), "Статистика");
  EXPECT_EQ(Started.Get(309), "$ Тела");
  ASSERT_TRUE(English.LoadFromFile(Lang / "en" / "vx.rsc"));
  EXPECT_EQ(English.Get(57), "Statistics");
}

// The check finds each kind of fault of a translation.
TEST(LangTranslation, TheCheckFindsMissingNumbersArgumentsAndEnglishWords) {
  TLangTable Original, Translated;
  Original.LoadFromText(
      "1=File %s, line %d\n2=Only here\n3=Speed, Hz\n4=Points: \n5=A\\nB\n6=Open %s.xva\n"
      "7=Value x\n");
  Translated.LoadFromText(
      "1=Строка %d файла %s\n3=Скорость, Hz\n4=Точки:\n5=А Б\n6=Открыть %s.xva\n"
      "7=Value x\n8=Лишний\n");
  const auto Faults =
      LangTableCheck::TranslationFaults([&](int32_t Id) { return Translated.Get(Id); },
                                        [&](int32_t Id) { return Original.Get(Id); }, 1, 10);
  const std::vector<std::string> Expected = {
      "1 \"Строка %d файла %s\": format arguments differ from \"File %s, line %d\"",
      "2: only in the original table",
      "4 \"Точки:\": blanks at the ends differ",
      "5 \"А Б\": line breaks differ",
      "7 \"Value x\": English word Value",
      "8: only in the translated table"};
  EXPECT_EQ(Faults, Expected);
}
