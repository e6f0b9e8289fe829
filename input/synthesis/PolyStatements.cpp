/*
 * Renders polynomials as assignment text for generated source, and stores them as temporary
 * records that later steps read back. For a statement, the polynomial is split into chunks,
 * PolyTermText renders them while updating the global operation counters, and
 * WriteWrappedStatement tidies signs and breaks lines. For records, PolyWriteTemp and ReadRecord
 * share one layout, so a change on one side needs its match on the other.
 */
#include "input/synthesis/PolyStatements.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>

#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/SyntValidate.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "platform/SystemText.h"

namespace {

// Serves twice in PolyTermText: a coefficient up to this size gives no text, and one this close to
// 1 or -1 is written as a bare sign.
constexpr double TermLimit = 3e-10;

// Walks back from the e to the start of its token; the sign belongs to a number if that token
// starts with a digit or a point. In "1.5E-7" the walk ends at 1, an exponent; in "rate+2" it ends
// at r, an operator.
bool IsExponentSignAt(const std::string& s, size_t p) {
  if (p < 2 || (s[p] != '+' && s[p] != '-') || (s[p - 1] != 'e' && s[p - 1] != 'E')) return false;
  size_t b = p - 1;
  auto Part = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c == '.';
  };
  while (b > 0 && Part(s[b - 1])) --b;
  return (s[b] >= '0' && s[b] <= '9') || s[b] == '.';
}

bool IsBreak(const std::string& s, size_t p) {
  return (s[p] == '*' || s[p] == '+' || s[p] == '-') && !IsExponentSignAt(s, p);
}

// A record of a temporary file of the synthesis that does not read back.
[[noreturn]] void IoError(const std::string& Why) { throw ESynthesisError(93821, {Why}); }

// The next line without its line end; false at the end of the file.
bool ReadLine(std::istream& File, std::string& Line) {
  if (!std::getline(File, Line)) return false;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return true;
}

std::string NeedLine(std::istream& File) {
  std::string Line;
  if (!ReadLine(File, Line)) IoError("the file ends inside a polynomial record");
  return Line;
}

int32_t ReadInt(std::istream& File, const char* What) {
  const std::string Line = NeedLine(File);
  int32_t V = 0;
  auto [End, Ec] = std::from_chars(Line.data(), Line.data() + Line.size(), V);
  // The number must fill the whole line, so "12x", an empty line, zero and a negative value are
  // refused alike.
  if (Ec != std::errc() || End != Line.data() + Line.size() || V < 1)
    IoError(std::string("the ") + What + " line \"" + Line + "\" is not a valid number");
  return V;
}

// Reads one record; Into (when given) receives it.
void ReadRecord(std::istream& File, Poly* Into) {
  // Built in a local and handed over at the end, so a record that fails a check leaves the
  // caller's polynomial as it was.
  Poly P;
  for (;;) {
    std::string Line = NeedLine(File);
    if (!Line.empty() && Line[0] == '@') break;
    double C = 0;
    if (!ParseSyntNumber(Line, C)) IoError("the coefficient line \"" + Line + "\" is not a number");
    PolyTerm T = TermInit(C);
    for (;;) {
      std::string Next = NeedLine(File);
      if (!Next.empty() && Next[0] == '&') break;
      int32_t Index = 0;
      auto [End, Ec] = std::from_chars(Next.data(), Next.data() + Next.size(), Index);
      if (Ec != std::errc() || End != Next.data() + Next.size() || Index < 1)
        IoError("the word index line \"" + Next + "\" is not a valid number");
      const int32_t Value = ReadInt(File, "word value");
      if (Value >= 387420489)  // nine exponents of at most 8
        IoError("the word value " + std::to_string(Value) + " is out of range");
      if (!T.Words.empty() && T.Words.back().Index <= Index)
        IoError("the exponent words of a term are out of order");
      T.Words.push_back({Index, Value});
    }
    // Both order checks are strict, so a repeated term, like a repeated word index above, is
    // refused too.
    if (!P.Terms.empty() && CompareTermWords(P.Terms.back(), T) <= 0)
      IoError("the terms of a polynomial are out of order");
    P.Terms.push_back(std::move(T));
  }
  if (Into != nullptr) *Into = std::move(P);
}

}  // namespace

void PolyTermText(std::string& Statement, const TermChunk& Chunk, double c) {
  // The negated comparison also drops a NaN coefficient, which fails every ordering test.
  if (!(std::fabs(c) > TermLimit)) return;
  std::string Coefficient = LanguageNumbers(GeneralNumberText(c));
  const int32_t n = Chunk.FactorCount;
  if (n > 0) {
    Coefficient += "*";
    ++MultiplicationCount;
  }
  std::string Text;
  if (c > 0) {
    Text = "+";
    ++AdditionCount;
  }
  // With factors present, 1 and -1 shrink to their sign ("+x", "-x") and the multiplication
  // counted above is taken back. A pure constant keeps its digit, or nothing would be left to
  // write.
  if (n > 0 && std::fabs(std::fabs(c) - 1) < TermLimit) {
    --MultiplicationCount;
    if (c < 0) {
      Coefficient = "-";
      ++AdditionCount;
    } else {
      Coefficient.clear();
    }
  }
  Text += Coefficient;
  const int32_t N = SynthesisState.N_Global_Symbols();
  bool First = true;
  for (int32_t f = 0; f < n; ++f) {
    const int32_t s = Chunk.Symbols[size_t(f)];
    std::string Name;
    if (s >= 1 && s <= N) {
      Name = SynthesisState.Engine.SymbolNames[size_t(s)];
    } else if (s > N) {
      // Symbols past the named ones become array elements, in blocks of 8000 for language 0: k =
      // 8001 gives "_pz2^[1]", otherwise "_._[8001]".
      const int32_t k = s - N;
      Name = SynthesisState.OutputLanguage == 0
                 ? "_pz" + std::to_string((k - 1) / 8000 + 1) + "^[" +
                       std::to_string((k - 1) % 8000 + 1) + "]"
                 : "_._[" + std::to_string(k) + "]";
    }
    if (Name.empty())
      throw ESynthesisError("Internal error: symbol " + std::to_string(s) + " has no name");
    // Powers are spelled out as repeated factors: exponent 3 gives x*x*x and counts two
    // multiplications. The one joining the coefficient was counted before.
    for (int32_t e = 0; e < Chunk.Exponents[size_t(f)]; ++e) {
      if (!First) {
        Text += "*";
        ++MultiplicationCount;
      }
      Text += Name;
      First = false;
    }
  }
  Statement += Text;
}

void WritePolyAssignment(std::ostream& File, const TermChunkList& Chunks, const std::string& Name) {
  std::string S = Name + (SynthesisState.OutputLanguage == 0 ? ":=" : "=");
  bool First = true;
  for (const TermChunk& C : Chunks) {
    std::string T;
    PolyTermText(T, C, C.Coefficient);
    if (First && !T.empty()) {
      if (T[0] == '+') T.erase(0, 1);
      --AdditionCount;
    }
    if (First) First = false;
    S += T;
  }
  if (Chunks.empty()) S += "0";
  S += ";";
  WriteWrappedStatement(File, S);
}

void WritePolyToFile(std::ostream& File, const Poly& P, const std::string& Name) {
  TermChunkList Chunks;
  PolyToChunks(P, Chunks);
  WritePolyAssignment(File, Chunks, Name);
  FreeChunks(Chunks);
}

void WriteWrappedStatement(std::ostream& File, std::string S) {
  // A plus can still follow the equals sign when the first chunk gave no text, because
  // WritePolyAssignment strips it from that chunk alone.
  const size_t Eq = S.find("=+");
  if (Eq != std::string::npos) S.erase(Eq + 1, 1);
  for (size_t p = S.find("(+"); p != std::string::npos; p = S.find("(+", p)) S.erase(p + 1, 1);
  while (S.size() > 79) {
    size_t Cut = 0;
    for (size_t q = 78; q >= 1; --q)
      if (IsBreak(S, q - 1)) {
        Cut = q;
        break;
      }
    if (Cut == 0)  // no break point in reach: the line runs to the next one
      for (size_t q = 78; q < S.size() - 1; ++q)
        if (IsBreak(S, q)) {
          Cut = q + 1;
          break;
        }
    // With no operator to cut at, the rest goes out as one long line. The forward search stops
    // before the last character, so a cut leaves a remainder that is not empty.
    if (Cut == 0) break;
    File << S.substr(0, Cut) << "\r\n";
    File.clear();
    S.erase(0, Cut);
  }
  File << S << "\r\n";
  File.clear();
}

void PolyWriteTemp(std::ostream& File, Poly& P) {
  PolyReduceCosSquares(P);
  for (const PolyTerm& T : P.Terms) {
    // Checked first because the text of an infinity or a NaN has no exponent part to rebuild
    // below.
    if (!std::isfinite(T.Coefficient))
      IoError("a coefficient that is not finite cannot be written");
    char Buf[64];
    // The exponent is rebuilt with four digits: 0.5 prints as 5.00000000000000E-01 and is stored
    // as " 5.00000000000000E-0001". Fifteen significant digits are kept, so a value read back may
    // differ in its last bits.
    std::snprintf(Buf, sizeof Buf, "%.14E", T.Coefficient);
    std::string s = Buf;
    const size_t E = s.find('E');
    const int Exp = std::atoi(s.c_str() + E + 1);
    char ExpBuf[16];
    std::snprintf(ExpBuf, sizeof ExpBuf, "%c%04d", Exp < 0 ? '-' : '+', Exp < 0 ? -Exp : Exp);
    std::string Line = T.Coefficient < 0 ? "" : " ";
    Line.append(s, 0, E + 1);
    Line += ExpBuf;
    File << Line << "\r\n";
    for (const ExponentWord& W : T.Words) File << W.Index << "\r\n" << W.Value << "\r\n";
    File << "&\r\n";
  }
  File << "@\r\n";
  // The stream keeps no reason of its own: errno holds that of the write
  // that failed (a full disk, most often).
  if (!File) throw ESynthesisError(93824, {SystemErrorText(errno != 0 ? errno : EIO)});
}

void PolyReadTemp(std::istream& File, Poly& P) { ReadRecord(File, &P); }

void PolySkipTemp(std::istream& File) { ReadRecord(File, nullptr); }
