// The continuum text: node lines "X TAB Y [TAB edge] [TAB code]" after an
// optional header "continuum [closed] [param=V]", and curve files made of
// such texts. The reader has a small tokenizer of its own.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/FileUtils.h"
#include "foundation/NumUtils.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/CurveSupport.h"

namespace {

enum class TTokenKind { End, Word, Number, String, Char };

struct TToken {
  TTokenKind Kind = TTokenKind::End;
  std::string Text;
  size_t Start = 0;  // offset of the token in the text
  size_t Next = 0;   // offset after it
};

// Tokens of the continuum text: blanks (codes 0..32) separate; a word is a
// letter or "_" followed by letters, digits and "_"; a number begins with a
// digit or "-" and goes on with digits, ".", "e", "E", "+" and "-"; a quoted
// string is one token; any other character is a token of its own.
class TContinuumTokenizer {
 public:
  // Keeps a reference, not a copy, so the text must outlive the tokenizer.
  explicit TContinuumTokenizer(const std::string& Text) : FText(Text) {}

  // Reads the token at or after At without moving any position. The caller goes on by passing Next
  // to the following call and can drop a token by not doing so, which is how optional words are
  // tried. At the end of the text the token is End with Start and Next at the text size.
  TToken Peek(size_t At) const {
    TToken t;
    size_t i = At;
    while (i < FText.size() && (unsigned char)FText[i] <= 32) ++i;
    t.Start = i;
    if (i >= FText.size()) {
      t.Next = i;
      return t;
    }
    unsigned char c = FText[i];
    size_t j = i + 1;
    if (std::isalpha(c) || c == '_') {
      while (j < FText.size() && (std::isalnum((unsigned char)FText[j]) || FText[j] == '_')) ++j;
      t.Kind = TTokenKind::Word;
    } else if (std::isdigit(c) || c == '-') {
      while (j < FText.size() && std::isdigit((unsigned char)FText[j])) ++j;
      // The scan is greedy and does not check the form: "1-2" becomes one token here and is
      // refused later by ToNumber. ".5" and "+5" don't get here at all, because a number must
      // begin with a digit or "-".
      while (j < FText.size() &&
             (std::isdigit((unsigned char)FText[j]) || FText[j] == '.' || FText[j] == 'e' ||
              FText[j] == 'E' || FText[j] == '+' || FText[j] == '-'))
        ++j;
      t.Kind = TTokenKind::Number;
    } else if (c == '"') {
      while (j < FText.size() && FText[j] != '"') ++j;
      // Steps over the closing quote; an unterminated string simply runs to the end of the text.
      if (j < FText.size()) ++j;
      t.Kind = TTokenKind::String;
    } else {
      t.Kind = TTokenKind::Char;
    }
    t.Text = FText.substr(i, j - i);
    t.Next = j;
    return t;
  }

 private:
  const std::string& FText;
};

bool SameWord(const std::string& A, const char* B) {
  size_t n = std::char_traits<char>::length(B);
  if (A.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)A[i]) != std::tolower((unsigned char)B[i])) return false;
  return true;
}

bool ToNumber(const std::string& Text, double& Value) {
  const char* b = Text.data();
  const char* e = b + Text.size();
  auto r = std::from_chars(b, e, Value, std::chars_format::general);
  // The whole token has to be used up: for "1-2" from_chars stops after "1", so the result is
  // false. from_chars also ignores the locale, so the decimal sign is a point everywhere.
  return r.ec == std::errc() && r.ptr == e;
}

// Writes Text to FileName through a temporary file in the same folder.
template <class TWriter>
bool WriteFileAtomically(const std::string& FileName, TWriter Writer) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(FileName);
  fs::path tmp = target;
  // The temporary name is the target name plus a suffix, so both lie in one folder and the rename
  // replaces the target in one step. Until then a failed write leaves the old file as it was.
  tmp += ".tmp~";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    if (!Writer(f)) {
      f.close();
      fs::remove(tmp, ec);
      return false;
    }
    // Flushing before the test brings out errors of data still in the buffer, such as a full disk.
    // The stream is closed at the end of this block, before the rename, since some platforms
    // refuse to rename an open file.
    f.flush();
    if (!f) {
      f.close();
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// Returns the text from the current position to the end and stores that position in Start, so the
// caller can turn an offset in the text back into a stream position.
std::string ReadRest(std::istream& Stream, std::streampos& Start) {
  Start = Stream.tellg();
  std::ostringstream s;
  s << Stream.rdbuf();
  Stream.clear();
  return s.str();
}

}  // namespace

std::string TCurve::NodeText() const {
  std::string s = FloatToText(FX) + "\t" + FloatToText(FY);
  // "edge" has to come before the kind code, because the reader looks for the two words in this
  // order.
  if (!FSmooth) s += "\tedge";
  std::string code = GetKindCode();
  if (!code.empty()) s += "\t" + code;
  return s;
}

bool TCustomContinuum::WriteToStream(std::ostream& Stream, int32_t Indent) {
  if (Count() == 0) return true;
  std::string pad(Indent > 0 ? Indent : 0, ' ');
  std::string header = "continuum";
  if (FClosed) header += " closed";
  if (FParam != 0) header += " param=" + FloatToText(FParam);
  // A plain header is left out at the very start of a stream, so a single open continuum with
  // parameter 0 is just its node lines. Further on it is needed even when plain, as it tells the
  // reader where the next continuum begins.
  if (header != "continuum" || Stream.tellp() != std::streampos(0))
    if (!WriteStreamLine(pad + header, Stream)) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (!WriteStreamLine(pad + GetCurve(i)->NodeText(), Stream)) return false;
  return true;
}

// Reads one continuum and leaves the stream where it stopped, so that a list can call it again for
// the next. Line breaks count as blanks: "0 0 10 5 edge S2" gives a line node at (0, 0) and an S2
// node with an edge at (10, 5). The old nodes are cleared first, and after an error the nodes read
// so far stay. The result is false on a syntax error or without nodes.
bool TCustomContinuum::ReadFromStream(std::istream& Stream) {
  std::streampos start;
  std::string text = ReadRest(Stream, start);
  if (start == std::streampos(-1)) start = 0;
  TContinuumTokenizer tz(text);
  BeginUpdate();
  Clear();
  SetParam(0);
  bool ok = true;
  size_t at = 0;
  int32_t nodes = 0;
  for (;;) {
    TToken t = tz.Peek(at);
    if (t.Kind == TTokenKind::End) {
      at = text.size();
      break;
    }
    if (t.Kind == TTokenKind::Word) {
      if (!SameWord(t.Text, "continuum")) {
        ok = false;
        break;
      }
      if (nodes > 0) {
        at = t.Start;  // the next continuum begins here
        break;
      }
      at = t.Next;
      TToken w = tz.Peek(at);
      if (w.Kind == TTokenKind::Word && SameWord(w.Text, "closed")) {
        SetClosed(true);
        at = w.Next;
        w = tz.Peek(at);
      }
      // "closed" is looked for before "param", so in "param=2 closed" the second word is left over
      // and ends the reading with an error.
      if (w.Kind == TTokenKind::Word && SameWord(w.Text, "param")) {
        TToken eq = tz.Peek(w.Next);
        TToken v = tz.Peek(eq.Next);
        double p;
        if (eq.Text != "=" || v.Kind != TTokenKind::Number || !ToNumber(v.Text, p)) {
          ok = false;
          at = w.Start;
          break;
        }
        SetParam(p);
        at = v.Next;
      }
      continue;
    }
    if (t.Kind == TTokenKind::Number) {
      double x, y;
      TToken ty = tz.Peek(t.Next);
      if (!ToNumber(t.Text, x) || ty.Kind != TTokenKind::Number || !ToNumber(ty.Text, y)) {
        ok = false;
        at = t.Start;
        break;
      }
      at = ty.Next;
      bool smooth = true;
      const TCurveClass* cls = &TLine::ClassRef;
      TToken w = tz.Peek(at);
      if (w.Kind == TTokenKind::Word && SameWord(w.Text, "edge")) {
        smooth = false;
        at = w.Next;
        w = tz.Peek(at);
      }
      if (w.Kind == TTokenKind::Word) {
        // A word that is no kind code is not consumed. The next turn of the loop sees it again and
        // takes it as the header of the next continuum or as an error.
        if (const TCurveClass* k = CurveClassByCode(w.Text)) {
          cls = k;
          at = w.Next;
        }
      }
      TCurve* n = cls->Create(x, y);
      // Set before Add, while the node stands alone, so that SetSmooth does not carry the value
      // over to the other end of a closed curve.
      n->SetSmooth(smooth);
      n->Selected = true;
      Add(n);
      ++nodes;
      continue;
    }
    at = t.Start;  // a string or another character ends the continuum
    break;
  }
  EndUpdate();
  Stream.clear();
  // Goes back from the end of the stream to the first character not used. At the end of the text
  // this is past trailing blanks, which lets the list reader see that nothing is left.
  Stream.seekg(start + std::streamoff(at));
  return ok && nodes > 0;
}

namespace {

std::string StripBraces(const std::string& Text) {
  size_t b = 0, e = Text.size();
  while (b < e && (unsigned char)Text[b] <= 32) ++b;
  while (e > b && (unsigned char)Text[e - 1] <= 32) --e;
  std::string s = Text.substr(b, e - b);
  // Each brace is replaced by a blank on its own, so text with one brace or none is accepted too.
  if (!s.empty() && s.front() == '{') s.front() = ' ';
  if (!s.empty() && s.back() == '}') s.back() = ' ';
  return s;
}

}  // namespace

bool TCustomContinuum::LoadFromString(const std::string& Text) {
  std::istringstream s(StripBraces(Text));
  return ReadFromStream(s);
}

bool TCustomContinuum::LoadFromFile(const std::string& FileName) {
  try {
    // Binary mode keeps stream positions and text offsets equal; with translated line ends the
    // seek in ReadFromStream would miss its place.
    std::ifstream f(FileName, std::ios::binary);
    if (!f) return false;
    return ReadFromStream(f);
  } catch (...) {
    return false;
  }
}

bool TCustomContinuum::SaveToFile(const std::string& FileName) {
  try {
    return WriteFileAtomically(FileName, [&](std::ostream& s) { return WriteToStream(s, 0); });
  } catch (...) {
    return false;
  }
}

// Copies by way of the text, so just what the text carries arrives: numbers as FloatToText writes
// them, and nodes that are all selected. An empty source writes nothing and leaves this continuum
// without nodes.
void TCustomContinuum::Assign(TCustomContinuum& Source) {
  std::stringstream s;
  Source.WriteToStream(s, 0);
  s.seekg(0);
  ReadFromStream(s);
}

void TContinuumList::WriteToStream(std::ostream& Stream, int32_t Indent) {
  for (int32_t i = 0; i < Count(); ++i) GetContinuum(i)->WriteToStream(Stream, Indent);
}

// Reads continua until the stream is used up. A successful read takes at least one node, so the
// position advances and the loop ends. On failure the continuum just begun is removed while the
// earlier ones stay; an empty stream or leftover characters after the last continuum count as
// failure.
bool TContinuumList::ReadFromStream(std::istream& Stream, bool Clear) {
  if (Clear) this->Clear();
  std::streampos here = Stream.tellg();
  Stream.seekg(0, std::ios::end);
  std::streampos size = Stream.tellg();
  Stream.seekg(here);
  for (;;) {
    TCustomContinuum* c = AddNew();
    if (!c->ReadFromStream(Stream)) {
      Delete(Count() - 1);
      return false;
    }
    if (Stream.tellg() >= size) return true;
  }
}

bool TContinuumList::LoadFromString(const std::string& Text) {
  std::istringstream s(StripBraces(Text));
  return ReadFromStream(s, true);
}

bool TContinuumList::LoadFromFile(const std::string& FileName) {
  try {
    std::ifstream f(FileName, std::ios::binary);
    if (!f) return false;
    return ReadFromStream(f, true);
  } catch (...) {
    return false;
  }
}

bool TContinuumList::SaveToFile(const std::string& FileName) {
  try {
    return WriteFileAtomically(FileName, [&](std::ostream& s) {
      WriteToStream(s, 0);
      // The list's WriteToStream returns nothing, so the state of the stream tells whether the
      // writing worked.
      return static_cast<bool>(s);
    });
  } catch (...) {
    return false;
  }
}

void TContinuumList::Assign(TContinuumList& Source) {
  std::stringstream s;
  Source.WriteToStream(s, 0);
  s.seekg(0);
  ReadFromStream(s, true);
}
