/*
 * Tests polynomials for squared cosine symbols and handles the text files that hold temporary
 * data. Failures in the file helpers end in an ESynthesisError that names the file. Numbers
 * written by WriteNumberLine are read back by ReadNumberLine, and CheckWritten belongs after the
 * last write.
 */
#include "input/synthesis/KinematicsOps.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "input/synthesis/ModelTranslation.h"
#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/SynthesisError.h"
#include "platform/SystemText.h"

namespace synt {

bool HasCosineSquare(const Poly& P) {
  const TPolyEngineState& St = PolyState();
  const int32_t T = St.TransSymbolCount, R = St.RotSymbolCount;
  if (R < 1) return false;
  // With T = 1 and R = 2 the cosine symbols are 9 to 10.
  const int32_t First = 2 * T + 3 * R + 1, Last = 2 * T + 4 * R;
  constexpr int32_t Radix = TPolyEngineState::ExponentRadix;
  constexpr int32_t PerWord = TPolyEngineState::ExponentsPerWord;
  for (const PolyTerm& Term : P.Terms)
    for (const ExponentWord& W : Term.Words) {
      const int32_t Base = (W.Index - 1) * PerWord + 1;  // symbol of digit 0
      if (Base > Last || Base + PerWord - 1 < First) continue;
      int32_t V = W.Value;
      // Peels off one exponent per step, lowest symbol first, and stops once the remaining
      // exponents are all zero.
      for (int32_t D = 0; V > 0; ++D, V /= Radix) {
        const int32_t Symbol = Base + D;
        if (V % Radix >= 2 && Symbol >= First && Symbol <= Last) return true;
      }
    }
  return false;
}

void FileError(const std::filesystem::path& File, int32_t Text, int Err) {
  throw ESynthesisError(Text, {File.string(), Err != 0 ? SystemErrorText(Err) : std::string()});
}

std::ofstream CreateTempFile(const std::filesystem::path& File) {
  std::ofstream Out;
  OpenTextForWrite(Out, File);
  return Out;
}

std::ifstream OpenTempFile(const std::filesystem::path& File) {
  std::ifstream In;
  OpenTextForRead(In, File);
  return In;
}

void WriteNumberLine(std::ostream& Out, int32_t N) { Out << N << "\r\n"; }

int32_t ReadNumberLine(std::istream& In, const std::filesystem::path& File) {
  std::string Line;
  if (!std::getline(In, Line)) FileError(File, TextSyntFileEnds);
  // Accepts lines with or without the carriage return that WriteNumberLine adds.
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  int32_t N = 0;
  const char* End = Line.data() + Line.size();
  auto [P, Ec] = std::from_chars(Line.data(), End, N);
  // The whole line must be used up: "12" passes, while "12x", "12 " and an empty line fail, as
  // does a number too large for 32 bits.
  if (Ec != std::errc() || P != End) FileError(File, TextSyntNumberExpected);
  return N;
}

void CheckWritten(std::ostream& Out, const std::filesystem::path& File) {
  // Without the flush, data still in the buffer could fail later, unnoticed.
  Out.flush();
  if (Out) return;
  // The stream keeps no reason of its own: errno holds that of the write
  // that failed, unless a later call took it; a folder without free space
  // says it too.
  int Err = errno;
  struct statvfs Fs {};
  // The free space is looked up only when errno is missing or unspecific; a more precise code is
  // kept.
  if ((Err == 0 || Err == EIO) && ::statvfs(File.parent_path().c_str(), &Fs) == 0 &&
      Fs.f_bavail == 0)
    Err = ENOSPC;
  FileError(File, TextSyntCannotWrite, Err != 0 ? Err : EIO);
}

}  // namespace synt
