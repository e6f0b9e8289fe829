#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/TextDecoding.h"

namespace {

// Code points of the bytes 0x80 to 0xBF of code page 1251; 0xC0 to 0xFF are
// the Cyrillic letters U+0410 to U+044F in order. 0x98 has no character and
// keeps its C1 code point.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The text left for from_chars: trimmed, one leading "+" removed (but not
// "+-" or "+" alone).
bool NumberText(std::string_view& s) {
  s = TrimBlanks(s);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-' || s.front() == '+') return false;
  }
  return !s.empty();
}

template <class T>
bool ParseNumber(std::string_view s, T& v) {
  if (!NumberText(s)) return false;
  T tmp{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), tmp);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  v = tmp;
  return true;
}

template <class... A>
std::string ToChars(double v, A... a) {
  char buf[512];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, a...);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// The length of the valid UTF-8 sequence of more than one byte at I, 0 when
// the byte there begins none.
size_t Utf8SequenceAt(std::string_view b, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const unsigned char c = p[i];
  size_t len;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (b.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

}  // namespace

bool IsValidUtf8(std::string_view b) {
  for (size_t i = 0; i < b.size();) {
    if (static_cast<unsigned char>(b[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t len = Utf8SequenceAt(b, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string FirstCharacters(std::string_view Text, size_t Count) {
  size_t End = 0;
  for (size_t n = 0; End < Text.size() && n < Count; ++n) {
    // A lead byte and its continuation bytes (10xxxxxx) make one character.
    ++End;
    while (End < Text.size() && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) ++End;
  }
  return std::string(Text.substr(0, End));
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else if (c < 0xC0)
      AppendUtf8(out, kCp1251High[c - 0x80]);
    else
      AppendUtf8(out, 0x0410 + (c - 0xC0));
  }
  return out;
}

TTextDecoding DecideTextEncoding(std::string_view b) {
  TTextDecoding D;
  std::vector<TUndecodedPlace> Places;
  size_t Line = 1;
  // Runs of bytes outside every sequence: a pasted or damaged character is
  // one run whatever its bytes (FF FE inside the two bytes of a letter makes
  // four), while each word of a CP1251 text is a run of its own.
  size_t InvalidRuns = 0, RunEnd = size_t(-1);
  static const char Hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < b.size();) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
      // A line ends at CR LF, CR or LF, as SplitLines splits.
      if (c == '\n' || (c == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n'))) ++Line;
      ++i;
      continue;
    }
    if (const size_t n = Utf8SequenceAt(b, i)) {
      ++D.ValidSequences;
      i += n;
      continue;
    }
    if (i != RunEnd) ++InvalidRuns;
    RunEnd = i + 1;
    ++D.InvalidBytes;
    if (Places.empty() || Places.back().Line != Line) {
      if (Places.size() < MaxUndecodedPlaces) Places.push_back({Line, {}});
    }
    if (Places.back().Line == Line && Places.back().Bytes.size() < 3 * 16) {
      std::string& T = Places.back().Bytes;
      if (!T.empty()) T += ' ';
      T += Hex[c >> 4];
      T += Hex[c & 15];
    }
    ++i;
  }
  D.Utf8 = D.InvalidBytes == 0 || D.ValidSequences > InvalidRuns;
  if (D.Utf8) D.Places = std::move(Places);
  return D;
}

std::string DecodeTextAs(std::string_view bytes, const TTextDecoding& How) {
  if (!How.Utf8) return Cp1251ToUtf8(bytes);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (How.InvalidBytes == 0) return std::string(bytes);
  // Valid sequences as they are; each byte of none as the character that
  // holds it, so that it is written back as it was.
  std::string out;
  out.reserve(bytes.size() + How.InvalidBytes);
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += bytes[i++];
    } else if (const size_t n = Utf8SequenceAt(bytes, i)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      AppendUtf8(out, StrayByteBase + c);
      ++i;
    }
  }
  return out;
}

std::string StoredTextBytes(std::string_view Text) {
  // StrayByteBase + 0x80..0xFF is F4 8F BA 80..BF and F4 8F BB 80..BF.
  size_t i = Text.find('\xF4');
  if (i == std::string_view::npos) return std::string(Text);
  std::string out(Text.substr(0, i));
  out.reserve(Text.size());
  while (i < Text.size()) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c == 0xF4 && i + 3 < Text.size() && Text[i + 1] == '\x8F' &&
        (Text[i + 2] == '\xBA' || Text[i + 2] == '\xBB') &&
        (static_cast<unsigned char>(Text[i + 3]) & 0xC0) == 0x80) {
      const unsigned Low = static_cast<unsigned char>(Text[i + 3]) & 0x3F;
      out += static_cast<char>((Text[i + 2] == '\xBA' ? 0x80 : 0xC0) + Low);
      i += 4;
    } else {
      out += Text[i++];
    }
  }
  return out;
}

std::string DecodeText(std::string_view bytes) {
  return DecodeTextAs(bytes, DecideTextEncoding(bytes));
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool ReadFileBytes(const std::filesystem::path& file, std::string& bytes) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // In blocks, with room for the size the file says it has (none for
  // files that tell no size): a recording of megabytes is read back at the
  // end of a run, not a character at a time.
  std::string data;
  const auto size = std::filesystem::file_size(file, ec);
  constexpr size_t Block = 1 << 16;
  size_t used = 0, chunk = ec ? Block : size_t(size) + 1;  // one more: the end is seen
  do {
    data.resize(used + chunk);
    in.read(data.data() + used, std::streamsize(chunk));
    used += size_t(in.gcount());
    chunk = Block;
  } while (in);
  if (in.bad()) return false;
  data.resize(used);
  bytes = std::move(data);
  return true;
}

bool ReadTextFile(const std::filesystem::path& file, std::string& text) {
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) return false;
  text = DecodeText(bytes);
  return true;
}

bool ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
  std::string text;
  if (!ReadTextFile(file, text)) return false;
  lines = SplitLines(text);
  return true;
}

std::string FormatFloat(double v) { return ToChars(v); }

std::string FormatFloat(double v, int32_t precision) {
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  return ToChars(v, std::chars_format::general, precision);
}

std::string FormatFixed(double v, int32_t decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 40) decimals = 40;
  return ToChars(v, std::chars_format::fixed, decimals);
}

bool ParseFloat(std::string_view s, double& v) { return ParseNumber(s, v); }
bool ParseFloat(std::string_view s, long double& v) { return ParseNumber(s, v); }
bool ParseInt(std::string_view s, int32_t& v) { return ParseNumber(s, v); }

std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool AsciiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string FoldCase(std::string_view S) {
  std::string R(S);
  for (size_t i = 0; i < R.size(); ++i) {
    unsigned char C = static_cast<unsigned char>(R[i]);
    if (C >= 'A' && C <= 'Z') {
      R[i] = char(C + 32);
    } else if (C == 0xD0 && i + 1 < R.size()) {
      unsigned char D = static_cast<unsigned char>(R[i + 1]);
      if (D >= 0x90 && D <= 0x9F) {  // А..П
        R[i + 1] = char(D + 0x20);
      } else if (D >= 0xA0 && D <= 0xAF) {  // Р..Я
        R[i] = char(0xD1);
        R[i + 1] = char(D - 0x20);
      } else if (D >= 0x80 && D <= 0x8F) {  // Ѐ..Џ
        R[i] = char(0xD1);
        R[i + 1] = char(D + 0x10);
      }
      ++i;
    }
  }
  return R;
}

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && FoldCase(A) == FoldCase(B);
}

std::string TrimControl(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimSpaces(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

namespace {

// Digits of |Value| rounded to Precision significant digits, and the
// decimal exponent of the first one.
void Decompose(double Value, int32_t Precision, std::string& Mantissa, int32_t& Exponent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", int(Precision - 1), std::fabs(Value));
  const std::string s(buf);
  const size_t e = s.find('e');
  Mantissa.clear();
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') Mantissa += s[i];
  Exponent = std::atoi(s.c_str() + e + 1);
}

std::string ExponentText(int32_t Exponent, int32_t MinDigits, bool PlusSign) {
  std::string d = std::to_string(std::abs(Exponent));
  while (int32_t(d.size()) < MinDigits) d = "0" + d;
  return std::string("E") + (Exponent < 0 ? "-" : (PlusSign ? "+" : "")) + d;
}

}  // namespace

std::string FormatFloat(double Value, int32_t Format, int32_t Precision, int32_t Digits) {
  if (!std::isfinite(Value)) return std::isnan(Value) ? "NAN" : (Value > 0 ? "INF" : "-INF");
  if (Precision < 1 || Precision > 15) Precision = 15;
  if (Digits < 0) Digits = 0;
  std::string m;
  int32_t e = 0;
  Decompose(Value, Precision, m, e);
  const std::string sign = Value < 0 ? "-" : "";
  const bool zero = m.find_first_not_of('0') == std::string::npos;
  if (Format == effExponent) {
    std::string r = sign + m.substr(0, 1);
    if (m.size() > 1) r += "." + m.substr(1);
    return r + ExponentText(zero ? 0 : e, std::min(Digits, 4), true);
  }
  if (Format == effFixed && (zero || e < Precision)) {
    // One rounding, at the finer of the two limits (Precision significant
    // digits, Digits decimals), then zeros up to Digits decimals: rounding
    // to the precision first and to the decimals after it took 0.09151 to
    // 0.0915 and then to 0.091.
    std::string Full;
    int32_t Exact = 0;
    Decompose(Value, 17, Full, Exact);
    const int32_t Decimals =
        zero ? Digits : std::clamp(Precision - 1 - Exact, 0, std::min(Digits, 18));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", int(Decimals), Value);
    std::string r = buf;
    if (Decimals < std::min(Digits, 18)) {
      if (Decimals == 0) r += ".";
      r += std::string(size_t(std::min(Digits, 18) - Decimals), '0');
    }
    return r;
  }
  // General (and fixed beyond its precision): fixed notation while the
  // exponent lies in -5 .. Precision-1, trailing zeros dropped.
  if (zero) return "0";
  while (m.size() > 1 && m.back() == '0') m.pop_back();
  if (e >= -5 && e < Precision) {
    std::string r;
    if (e < 0) {
      r = "0." + std::string(size_t(-e - 1), '0') + m;
    } else if (int32_t(m.size()) <= e + 1) {
      r = m + std::string(size_t(e + 1 - int32_t(m.size())), '0');
    } else {
      r = m.substr(0, size_t(e + 1)) + "." + m.substr(size_t(e + 1));
    }
    return sign + r;
  }
  std::string r = sign + m.substr(0, 1);
  if (m.size() > 1) r += "." + m.substr(1);
  return r + ExponentText(e, std::min(Digits, 4), Format == effFixed);
}

std::string HtmlEscape(std::string_view Text) {
  std::string R;
  R.reserve(Text.size());
  for (char C : Text) {
    switch (C) {
      case '&':
        R += "&amp;";
        break;
      case '<':
        R += "&lt;";
        break;
      case '>':
        R += "&gt;";
        break;
      case '"':
        R += "&quot;";
        break;
      default:
        R += C;
    }
  }
  return R;
}
