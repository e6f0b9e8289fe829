// The language string table: user-visible texts fetched by number from the
// file vx.rsc beside the programs.
//
// The file holds lines "N=text" (N from 1 to 100000); blank lines and lines
// beginning with "$" are comments. It is read once at start-up; a lookup is
// a direct index. The graph texts (GraphRes.rsc) have the same form and can
// be held in a TLangTable of their own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TLangTable {
 public:
  static constexpr int32_t MaxId = 100000;
  static constexpr int32_t BlockSize = 10000;
  static constexpr int BlockCount = MaxId / BlockSize;

  // Replaces the table by the texts of a file (UTF-8; a file that is not
  // valid UTF-8 is read as CP1251). False, with the table left empty, when
  // the file cannot be read.
  bool LoadFromFile(const std::filesystem::path& FileName);
  // Replaces the table by the texts of the given file contents.
  void LoadFromText(std::string_view Text);
  void Clear();

  // The text of number Id, without one leading and one trailing double
  // quote, with every "\n" turned into CR LF; empty for a number the table
  // does not hold, for Id <= 0 and for Id > 100000.
  std::string Get(int32_t Id) const;

 private:
  std::array<std::vector<std::string>, BlockCount> FBlocks;
};

// The program's table.
std::string LoadString(int32_t Id);

// The text of the table that names its language ("ru", "en"), as Qt's
// translation files name it; the programs load Qt's own texts in it.
constexpr int32_t TextTableLanguage = 91101;
// The language of the program's table; empty for a table without that text.
std::string TableLanguage();

// Text as one comment line of a keyword file (model description, run
// configuration): its line breaks become blanks, and a "$" begins it when the
// text does not, so that the reader skips the line whatever the language
// table says ("$ Тела", "$ Bodies").
std::string CommentLine(std::string Text);

// Reads the program's table from FileName; false when it cannot be read.
bool LoadStringTableFrom(const std::filesystem::path& FileName);
// Reads vx.rsc from Folder; when the file is missing, reports that the
// installation is incomplete and ends the program with exit code 1.
void LoadStringTableOrStop(const std::filesystem::path& Folder);
// The start-up load: vx.rsc from the folder of the program file.
void LoadStringTable();
// After the start-up load: empty when vx.rsc holds texts and nothing else;
// otherwise the sentence that says the table is damaged (in English, as the
// table cannot say it), for the program to say once on its error output and
// in its log. Without texts every message of the program would be empty.
std::string StringTableDamage();
void FreeStringTable();
