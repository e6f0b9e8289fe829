// Text files and numbers independent of the locale.
//
// Text files are UTF-8; a file that is not valid UTF-8 comes from an older
// installation and is read as Windows code page 1251. Lines may end in
// CR LF, LF or CR. Numbers are written and read with "." as the decimal
// separator and no grouping, whatever the locale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// ASCII letters and digits, whatever the locale (unlike <cctype>).
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The first Count characters of UTF-8 text (all of it when shorter): the
// text is never cut inside a character.
std::string FirstCharacters(std::string_view Text, size_t Count);

// Code page 1251 bytes as UTF-8 text.
std::string Cp1251ToUtf8(std::string_view bytes);

// File contents as UTF-8: kept as they are when valid UTF-8 (a leading byte
// order mark is dropped), converted from CP1251 otherwise.
std::string DecodeText(std::string_view bytes);

// Splits at CR LF, LF and CR. A line end at the very end of the text does not
// start another (empty) line; an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Whole file as bytes; false when it cannot be read.
bool ReadFileBytes(const std::filesystem::path& file, std::string& bytes);
// Whole file decoded by DecodeText; false when it cannot be read.
bool ReadTextFile(const std::filesystem::path& file, std::string& text);
// Decoded file split by SplitLines; false when it cannot be read.
bool ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// Shortest text that reads back to the same double ("0.1", "1e+20").
std::string FormatFloat(double v);
// General format with the given number of significant digits (1 to 17).
std::string FormatFloat(double v, int32_t precision);
// The number formats of FormatFloat.
enum TExportFloatFormat : int32_t { effGeneral = 0, effExponent = 1, effFixed = 2 };
// Value formatted as general (0: shortest of fixed and scientific with
// Precision significant digits), exponent (1: Precision significant digits,
// at least Digits exponent digits) or fixed (2: Digits decimals). A precision
// outside 1..15 means 15.
std::string FormatFloat(double Value, int32_t Format, int32_t Precision, int32_t Digits);
// Fixed notation with the given number of decimals.
std::string FormatFixed(double v, int32_t decimals);

// Whole text as a number: blanks and tabs around it and a leading "+" are
// allowed, anything else makes the result false and leaves v unchanged.
bool ParseFloat(std::string_view s, double& v);
bool ParseFloat(std::string_view s, long double& v);
bool ParseInt(std::string_view s, int32_t& v);

// ASCII-only case folding and trimming; other bytes (UTF-8 included) pass
// through unchanged.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool AsciiSameText(std::string_view a, std::string_view b);
// Case folding of UTF-8 text for names, answers and texts of the language
// table: S with the letters A-Z and the Cyrillic capitals (U+0400..U+042F)
// turned into lower case, every other character unchanged (the length in
// bytes stays).
std::string FoldCase(std::string_view S);
// True when A and B are equal without regard to case (as FoldCase).
bool SameText(std::string_view A, std::string_view B);
// Removes blanks and control characters (bytes up to ' ') at both ends.
std::string TrimControl(std::string_view s);
// Removes blanks and tabs at both ends.
std::string TrimSpaces(std::string_view s);
// The text with &, <, > and " written as HTML character references.
std::string HtmlEscape(std::string_view Text);
