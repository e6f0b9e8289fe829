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

// The Russian table of lang/ru has the numbers of the shipped English one,
// and each text the same format arguments in the same order, the same line
// breaks and outer blanks, and no English words but names and units.
TEST(LangTranslation, TheRussianTableMatchesTheShippedOneNumberByNumber) {
  const std::filesystem::path Lang = std::filesystem::path(VX_SOURCE_ROOT) / "lang";
  TLangTable Shipped, Russian;
  ASSERT_TRUE(Shipped.LoadFromFile(Lang / "vx.rsc"));
  ASSERT_TRUE(Russian.LoadFromFile(Lang / "ru" / "vx.rsc"));
  const auto Faults = LangTableCheck::TranslationFaults([&](int32_t Id) { return Russian.Get(Id); },
                                                        [&](int32_t Id) { return Shipped.Get(Id); },
                                                        1, TLangTable::MaxId);
  EXPECT_TRUE(Faults.empty()) << JoinTranslationFaults(Faults);
  // Russian texts that the windows' captions use too.
  EXPECT_EQ(Russian.Get(42), "Общие");
  EXPECT_EQ(Russian.Get(57), "Статистика");
  EXPECT_EQ(Shipped.Get(57), "Statistics");
  // The installation tree holds the Russian table for switching.
  EXPECT_EQ(TranslationFileBytes(TranslationTreeRoot / "lang" / "ru" / "vx.rsc"),
            TranslationFileBytes(Lang / "ru" / "vx.rsc"));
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
