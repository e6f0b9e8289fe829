/*
 * Decodes a signal file held wholly in memory: a fixed header, a table of fixed-size parameter
 * records, then the sample blocks in the order of the records. The records are decoded first, and
 * a running offset then walks the blocks, checking each count before copying. Everything is
 * gathered in a local result that is moved to the caller only after the last check, so a refused
 * file leaves the caller's data alone.
 */
#include "analysis/statistics/UsmFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Text.h"

namespace {

// CP866 upper half: Cyrillic letters, box drawing and a few signs.
const char16_t Cp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// Encodes one code unit in one to three bytes: 0x0410 becomes D0 90 and 0x2116 becomes E2 84 96.
// Surrogates are not handled; the table above contains none.
void AppendUtf8(std::string& S, char16_t C) {
  if (C < 0x80) {
    S += char(C);
  } else if (C < 0x800) {
    S += char(0xC0 | (C >> 6));
    S += char(0x80 | (C & 0x3F));
  } else {
    S += char(0xE0 | (C >> 12));
    S += char(0x80 | ((C >> 6) & 0x3F));
    S += char(0x80 | (C & 0x3F));
  }
}

template <class T>
T Get(const std::string& B, size_t At) {
  // Copying bytes allows any alignment, which the floats at record offsets 49 and 53 need. The
  // value is taken in the machine's byte order, and the caller must have checked that At +
  // sizeof(T) lies within B.
  T V;
  std::memcpy(&V, B.data() + At, sizeof V);
  return V;
}

constexpr size_t HeaderSize = 32, ParameterSize = 58;

constexpr int32_t TextCannotRead = 93573, TextShort = 93574, TextNotFinite = 93575,
                  TextStep = 93576, TextStart = 93577, TextSample = 93578, TextExtra = 93579;

}  // namespace

std::string UsmText(const char* Field, size_t Width) {
  std::string S;
  for (size_t i = 0; i < Width && Field[i] != 0; ++i) {
    // Without the unsigned cast, a byte from 0x80 up could be negative where char is signed and
    // index outside the table.
    const auto C = static_cast<unsigned char>(Field[i]);
    AppendUtf8(S, C < 0x80 ? char16_t(C) : Cp866High[C - 0x80]);
  }
  return S;
}

TUsmRead ReadUsmFile(const std::filesystem::path& File, TUsmFile& Out, std::string& Error) {
  std::error_code Ec;
  // The error code overload reports a failed lookup as false instead of throwing, so such a path
  // is ignored too.
  if (!std::filesystem::is_regular_file(File, Ec) ||
      AsciiLower(File.extension().string()) != ".usm")
    return TUsmRead::Ignored;
  std::string B;
  if (!ReadFileBytes(File, B)) {
    Error = FormatText(LoadString(TextCannotRead), {File.string()});
    return TUsmRead::Failed;
  }
  auto Short = [&] {
    Error = FormatText(LoadString(TextShort), {File.string()});
    return TUsmRead::Failed;
  };
  // The title and the parameter count lie in the header, so its size is checked before either is
  // read.
  if (B.size() < HeaderSize) return Short();
  TUsmFile R;
  R.Title = UsmText(B.data(), 28);
  const size_t P = Get<uint16_t>(B, 28);
  // P has 16 bits, so the product cannot overflow. Once this passes, every fixed-offset read in
  // the records below is inside B.
  if (B.size() < HeaderSize + ParameterSize * P) return Short();
  R.Parameters.resize(P);
  // Every sample count is checked against what the file still holds before
  // its samples are allocated.
  size_t At = HeaderSize + ParameterSize * P;
  for (size_t i = 0; i < P; ++i) {
    const size_t H = HeaderSize + ParameterSize * i;
    TPOSParameter& Par = R.Parameters[i];
    Par.Name = UsmText(B.data() + H, 12);
    Par.Characteristic = UsmText(B.data() + H + 12, 12);
    Par.Dimension = UsmText(B.data() + H + 24, 8);
    Par.Step = Get<float>(B, H + 32);
    Par.K0 = Get<float>(B, H + 36);
    Par.K1 = Get<float>(B, H + 40);
    Par.Count = Get<int32_t>(B, H + 44);
    Par.T0 = Get<float>(B, H + 49);
    Par.T1 = Get<float>(B, H + 53);
  }
  // A signal that is no number would poison every statistic and graph made
  // of it: the file is refused, naming the first such value.
  auto NotFinite = [&](const TPOSParameter& Par, const std::string& What, float X) {
    char Value[40];
    // Nine significant digits identify a float exactly; infinities and NaN print as text.
    std::snprintf(Value, sizeof Value, "%.9g", double(X));
    Error = FormatText(LoadString(TextNotFinite), {File.string(), What, Par.Name, Value});
    return TUsmRead::Failed;
  };
  for (TPOSParameter& Par : R.Parameters) {
    // The sign is tested before the conversion to unsigned, and 64 bits hold four times any count.
    // At never exceeds B.size(), so the subtraction cannot wrap.
    if (Par.Count < 0 || uint64_t(Par.Count) * 4 > B.size() - At) return Short();
    // Only Step, T0 and the samples are tested; K0, K1 and T1 are taken as they are.
    if (!std::isfinite(Par.Step)) return NotFinite(Par, LoadString(TextStep), Par.Step);
    if (!std::isfinite(Par.T0)) return NotFinite(Par, LoadString(TextStart), Par.T0);
    Par.Samples.resize(size_t(Par.Count));
    // An empty vector may have a null data pointer, so memcpy is skipped for zero samples.
    if (Par.Count > 0) std::memcpy(Par.Samples.data(), B.data() + At, size_t(Par.Count) * 4);
    for (size_t k = 0; k < Par.Samples.size(); ++k)
      if (!std::isfinite(Par.Samples[k]))
        return NotFinite(Par, FormatText(LoadString(TextSample), {std::to_string(k + 1)}),
                         Par.Samples[k]);
    // The two unused bytes after the block; past the end of the file only
    // after the last block.
    At = std::min(B.size(), At + size_t(Par.Count) * 4 + 2);
  }
  // Bytes after the data are no part of the file's writer: the file is
  // refused, naming where they begin.
  if (At < B.size()) {
    Error = FormatText(LoadString(TextExtra), {File.string(), std::to_string(At)});
    return TUsmRead::Failed;
  }
  Out = std::move(R);
  return TUsmRead::Read;
}
