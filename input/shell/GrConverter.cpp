/*
 * Turns 3DS models and ASC text exports into the program's own object text, and estimates a scale
 * for either. On the 3DS path the file is mapped into memory, Read3DS offers each chunk to a list
 * of readers in turn, and these fill Objects and Materials, which estimate and conversion share.
 * The ASC path works straight from the text lines. Both build the whole result in a string before
 * writing, so a stop or an error on the way leaves the destination as it was. The estimates just
 * return a factor; Multiplier has to be set before converting.
 */
#include "input/shell/GrConverter.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/LangTable.h"
#include "graphics3d/elements/ElementFormat.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

// Read anew for each vertex written, so a change in the middle of a conversion would mix two
// scales in one object.
double Multiplier = 1;

namespace {

const char* const Eol = "\r\n";
// The material line of an element whose object names no material.
const char* const DefaultMaterial = "16777215,16777215,0,16777215,10,1";

// Changes the letters A to Z alone and leaves other bytes as they are, so the result does not
// depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  // Text of blanks alone ends here, because substr would throw for a start of npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::string Num(double X) { return GeneralText(X, 15); }

// Halves go to the even neighbour under the default rounding mode: 0.125 gives 12.5 and so 12.
int32_t RoundPercent(double Fraction) { return int32_t(std::nearbyint(Fraction * 100)); }

// The low byte comes first whatever the host's byte order: the bytes 00 41 give 0x4100.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t DWord(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
float Float(const uint8_t* p) {
  const uint32_t u = DWord(p);
  float f;
  // Copying the bits avoids both an unaligned read and a pointer cast that would break the
  // aliasing rules.
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

// ---------------------------------------------------------------- TMemMapFile

TMemMapFile::TMemMapFile(const std::string& AFileName, uint32_t AFileMode, uint32_t ASize,
                         bool AMapNow)
    : FileName(AFileName), RequestedSize(ASize), FileMode(AFileMode), MapNow(AMapNow) {
  FileHandle = std::make_unique<QFile>(QString::fromStdString(FileName));
  // Mode 0xFFFF creates the file or empties an existing one, 0 opens it for reading, and other
  // values open it for reading and writing with its contents kept.
  const QIODevice::OpenMode Mode = FileMode == 0xFFFF ? QIODevice::ReadWrite | QIODevice::Truncate
                                   : FileMode == 0    ? QIODevice::ReadOnly
                                                      : QIODevice::ReadWrite;
  if (!FileHandle->open(Mode)) {
    FileHandle.reset();
    throw EMMFError("Failed to open or create file");
  }
  const qint64 Size = FileHandle->size();
  // Sizes and chunk offsets are held in 32 bits, so a larger file is refused before its size is
  // narrowed.
  if (Size > qint64(UINT32_MAX)) {
    FileHandle.reset();
    throw EMMFError("Failed to create file mapping");
  }
  FileSize = uint32_t(Size);
  // A file opened for reading cannot grow to the requested size, so the view would reach past its
  // end.
  if (RequestedSize > FileSize && FileMode == 0) {
    FileHandle.reset();
    throw EMMFError("Failed to create file mapping");
  }
  if (MapNow) MapView();
}

// The body runs before the members are destroyed, so the file is still open when its view is
// released.
TMemMapFile::~TMemMapFile() { UnmapView(); }

// Repeated calls keep the one view. An empty file gets none, so a caller has to look at MappedSize
// before following Data.
void TMemMapFile::MapView() {
  if (View != nullptr || !FileHandle) return;
  const uint32_t Size = MappedSize();
  if (Size == 0) return;  // an empty file maps nothing
  View = FileHandle->map(0, Size, QFileDevice::NoOptions);
  if (View == nullptr) throw EMMFError("Failed to map view of file");
  Data = View;
}

void TMemMapFile::UnmapView() {
  if (View != nullptr && FileHandle) FileHandle->unmap(View);
  View = nullptr;
  Data = nullptr;
}

// ------------------------------------------------------------------- readers

void DamagedFile(TGraphConverter* Conv, uint32_t Offset) {
  // The log entry comes before the exception, so it is shown even if a caller swallows the error.
  // Control does not return from here, and the readers rely on that after a failed check.
  if (Conv) Conv->ConverterLog("Damaged file", true);
  throw EConverterError("Damaged file: the chunk at offset " + std::to_string(Offset) +
                        " does not fit in the file");
}

// Accepts a chunk when its identifier matches and moves Pos past the 6 header bytes, to the data
// or the first sub-chunk. On a mismatch Pos stays put, so that the next reader can try the same
// chunk.
bool TChunk::Read(TChunkWalk& W, const uint8_t*& Pos) {
  const uint32_t Offset = uint32_t(Pos - W.Start);
  if (W.End - Pos < 6) DamagedFile(W.Conv, Offset);
  if (Word(Pos) != Identifier) return false;
  const uint32_t L = DWord(Pos + 2);
  // The length includes the header, so less than 6 is impossible and would let the walk stand
  // still. A chunk at offset 16 with length 30 must find the file reaching to 46 at least.
  if (L < 6 || L > uint64_t(W.End - Pos)) DamagedFile(W.Conv, Offset);
  Found = true;
  Length = L;
  ChunkStart = Pos;
  ChunkEnd = Pos + L;
  Pos += 6;
  return true;
}

namespace {

// Reads within the accepted chunk: a read past its end is a damaged file.
struct TChunkData {
  TChunkWalk& W;
  const uint8_t*& Pos;
  const uint8_t* Limit;
  // Called before bytes are taken. Pos is the walker's own position, not a copy, so what is read
  // here is also passed by the walk.
  void Need(size_t n) const {
    if (size_t(Limit - Pos) < n) DamagedFile(W.Conv, uint32_t(Pos - W.Start));
  }
  uint16_t ReadWord() {
    Need(2);
    const uint16_t v = Word(Pos);
    Pos += 2;
    return v;
  }
  float ReadFloat() {
    Need(4);
    const float v = Float(Pos);
    Pos += 4;
    return v;
  }
  std::string ReadName() {
    // The search for the closing zero stops at the chunk's end, so an unterminated name cannot run
    // into the next chunk. Pos ends up behind the zero.
    const auto* Zero = static_cast<const uint8_t*>(std::memchr(Pos, 0, size_t(Limit - Pos)));
    if (Zero == nullptr) DamagedFile(W.Conv, uint32_t(Pos - W.Start));
    std::string s(reinterpret_cast<const char*>(Pos), size_t(Zero - Pos));
    Pos = Zero + 1;
    return s;
  }
};

// Adds nothing to the base reading: after the header Pos stands on the first sub-chunk, and the
// next round of Read3DS takes that up. In this way nested chunks are walked without recursion.
class TDescendingChunk : public TChunk {
 public:
  explicit TDescendingChunk(uint16_t Id) { Identifier = Id; }
};

class TChunk_Main : public TDescendingChunk {
 public:
  TChunk_Main() : TDescendingChunk(0x4D4D) {}
};
class TChunk_OBJMesh : public TDescendingChunk {
 public:
  TChunk_OBJMesh() : TDescendingChunk(0x3D3D) {}
};
class TChunk_TriMesh : public TDescendingChunk {
 public:
  TChunk_TriMesh() : TDescendingChunk(0x4100) {}
};
class TChunk_Texture : public TDescendingChunk {
 public:
  TChunk_Texture() : TDescendingChunk(0xA200) {}
};

class TChunk_OBJBLock : public TChunk {
 public:
  TChunk_OBJBLock() { Identifier = 0x4000; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    TChunkData D{W, Pos, ChunkEnd};
    // The new object becomes the one LastObject returns, so the lists that follow belong to it.
    // Its sub-chunks begin right behind the name.
    auto G = std::make_unique<TIGO>();
    G->Name = D.ReadName();
    W.Conv->Objects.push_back(std::move(G));
    return true;
  }
};

// The i-th record of a vertex list and of a mapping list fill the same
// vertex: an existing one is reused, a missing one appended.
TIVertex& VertexAt(TIGO& G, size_t i) {
  while (G.Vertices.size() <= i) G.Vertices.push_back(std::make_unique<TIVertex>());
  return *G.Vertices[i];
}

// A list whose chunk is too short for its count is left to the unknown-chunk
// reader.
template <typename Fill>
bool ReadList(TChunk& C, TChunkWalk& W, const uint8_t*& Pos, const uint8_t* Start,
              const uint8_t* End, uint32_t Base, uint32_t RecordSize, Fill&& fill) {
  // The count is compared with the chunk length before a record is read: 3 vertices of 12 bytes
  // need 8 + 36 = 44. On failure Pos returns to the header, which the next readers need to see
  // again.
  if (End - Pos < 2 || uint64_t(C.Length) < Base + uint64_t(Word(Pos)) * RecordSize) {
    Pos = Start;
    return false;
  }
  TChunkData D{W, Pos, End};
  const uint16_t Count = D.ReadWord();
  // Pos is left behind the last record and not moved to the chunk's end, because sub-chunks may
  // follow, such as the material names behind a face list.
  for (uint32_t i = 0; i < Count; ++i) fill(D, i);
  return true;
}

class TChunk_VertList : public TChunk {
 public:
  TChunk_VertList() { Identifier = 0x4110; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    return ReadList(*this, W, Pos, ChunkStart, ChunkEnd, 8, 12, [&](TChunkData& D, uint32_t i) {
      TIVertex& V = VertexAt(W.Conv->LastObject(), i);
      V.X = D.ReadFloat();
      V.Y = D.ReadFloat();
      V.Z = D.ReadFloat();
    });
  }
};

class TChunk_MapList : public TChunk {
 public:
  TChunk_MapList() { Identifier = 0x4140; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    return ReadList(*this, W, Pos, ChunkStart, ChunkEnd, 6, 8, [&](TChunkData& D, uint32_t i) {
      TIVertex& V = VertexAt(W.Conv->LastObject(), i);
      V.U = D.ReadFloat();
      V.V = D.ReadFloat();
    });
  }
};

class TChunk_FaceList : public TChunk {
 public:
  TChunk_FaceList() { Identifier = 0x4120; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    return ReadList(*this, W, Pos, ChunkStart, ChunkEnd, 8, 8, [&](TChunkData& D, uint32_t) {
      TIGO& G = W.Conv->LastObject();
      auto F = std::make_unique<TIFace>();
      F->A = D.ReadWord();
      F->B = D.ReadWord();
      F->C = D.ReadWord();
      const uint16_t Flags = D.ReadWord();
      // Bits 0 to 2 go to the three flags in turn: a value of 5 sets the first and the third.
      for (int b = 0; b < 3; ++b) F->EdgeFlags[b] = (Flags >> b) & 1;
      // The plain pointer stays valid while Objects grows, since the list holds its objects by
      // unique_ptr and moves just the pointers.
      F->Owner = &G;
      G.Faces.push_back(std::move(F));
    });
  }
};

class TChunk_FaceMat : public TChunk {
 public:
  TChunk_FaceMat() { Identifier = 0x4130; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    TIGO& G = W.Conv->LastObject();
    TChunkData D{W, Pos, ChunkEnd};
    const std::string Name = D.ReadName();
    const uint16_t Count = D.ReadWord();
    for (uint32_t i = 0; i < Count; ++i) {
      const uint16_t Index = D.ReadWord();
      // The index counts the faces read so far, so the face list has to come before its material
      // chunk. A face named twice keeps the later material.
      if (Index >= G.Faces.size())
        throw EConverterError("List index out of bounds (" + std::to_string(Index) + ")");
      G.Faces[Index]->MaterialName = Name;
    }
    return true;
  }
};

class TChunk_Mat : public TChunk {
 public:
  TChunk_Mat() { Identifier = 0xAFFF; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    auto M = std::make_unique<TIMaterial>();
    // The running number, 1 for the first, serves as a name until a name chunk replaces it.
    M->Name = std::to_string(W.Conv->Materials.size() + 1);
    W.Conv->Materials.push_back(std::move(M));
    return true;
  }
};

// A chunk whose data is one name or one float of the last material.
class TChunk_MatText : public TChunk {
 public:
  // The member pointer chooses the field to fill, so one reader serves both the material's name
  // and its texture file. A material has to be open already, or LastMaterial throws.
  TChunk_MatText(uint16_t Id, std::string TIMaterial::*F) : Field(F) { Identifier = Id; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    TChunkData D{W, Pos, ChunkEnd};
    const std::string Name = D.ReadName();
    W.Conv->LastMaterial().*Field = Name;
    return true;
  }

 private:
  std::string TIMaterial::*Field;
};

class TChunk_MatFloat : public TChunk {
 public:
  TChunk_MatFloat(uint16_t Id, float TIMaterial::*F) : Field(F) { Identifier = Id; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    TChunkData D{W, Pos, ChunkEnd};
    const float v = D.ReadFloat();
    W.Conv->LastMaterial().*Field = v;
    return true;
  }

 private:
  float TIMaterial::*Field;
};

class TChunk_MatName : public TChunk_MatText {
 public:
  TChunk_MatName() : TChunk_MatText(0xA000, &TIMaterial::Name) {}
};
class TChunk_TexName : public TChunk_MatText {
 public:
  TChunk_TexName() : TChunk_MatText(0xA300, &TIMaterial::TextureFile) {}
};
class TChunk_UScale : public TChunk_MatFloat {
 public:
  TChunk_UScale() : TChunk_MatFloat(0xA354, &TIMaterial::UScale) {}
};
class TChunk_VScale : public TChunk_MatFloat {
 public:
  TChunk_VScale() : TChunk_MatFloat(0xA356, &TIMaterial::VScale) {}
};
class TChunk_UOffset : public TChunk_MatFloat {
 public:
  TChunk_UOffset() : TChunk_MatFloat(0xA358, &TIMaterial::UOffset) {}
};
class TChunk_VOffset : public TChunk_MatFloat {
 public:
  TChunk_VOffset() : TChunk_MatFloat(0xA35A, &TIMaterial::VOffset) {}
};

// A colour block: the following colour chunks go to its colour.
class TChunk_MatColor : public TChunk {
 public:
  TChunk_MatColor(uint16_t Id, uint8_t T) : Target(T) { Identifier = Id; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    // The choice is kept in the converter because the colour itself arrives as a separate chunk in
    // a later round, read by another reader.
    W.Conv->ColorTarget = Target;
    return true;
  }

 private:
  uint8_t Target;
};
class TChunk_MatAmbC : public TChunk_MatColor {
 public:
  TChunk_MatAmbC() : TChunk_MatColor(0xA010, 0) {}
};
class TChunk_MatDiffC : public TChunk_MatColor {
 public:
  TChunk_MatDiffC() : TChunk_MatColor(0xA020, 1) {}
};
class TChunk_MatSpecC : public TChunk_MatColor {
 public:
  TChunk_MatSpecC() : TChunk_MatColor(0xA030, 2) {}
};

// Maps 0 to ambient, 1 to diffuse and other values to specular, matching the numbers the colour
// block readers pass.
double* TargetColor(TGraphConverter& C) {
  TIMaterial& M = C.LastMaterial();
  return C.ColorTarget == 0 ? M.Ambient : C.ColorTarget == 1 ? M.Diffuse : M.Specular;
}

class TChunk_RGBB : public TChunk {
 public:
  TChunk_RGBB() { Identifier = 0x0011; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    TChunkData D{W, Pos, ChunkEnd};
    // The bytes are taken directly from Pos below, past the checks of the Read methods, so the
    // length is tested here. A byte of 51 becomes 0.2.
    D.Need(3);
    double* c = TargetColor(*W.Conv);
    for (int i = 0; i < 3; ++i) c[i] = Pos[i] / 255.0;
    Pos += 3;
    return true;
  }
};

class TChunk_RGBF : public TChunk {
 public:
  TChunk_RGBF() { Identifier = 0x0010; }
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    if (!TChunk::Read(W, Pos)) return false;
    TChunkData D{W, Pos, ChunkEnd};
    double* c = TargetColor(*W.Conv);
    for (int i = 0; i < 3; ++i) c[i] = D.ReadFloat();
    return true;
  }
};

// Any chunk: skipped whole, sub-chunks included.
class TChunk_Unknown : public TChunk {
 public:
  bool Read(TChunkWalk& W, const uint8_t*& Pos) override {
    const uint8_t* Start = Pos;
    // Taking over the identifier found makes the base check match. Fewer than 2 bytes give 0, and
    // the base then reports a damaged file.
    Identifier = W.End - Pos >= 2 ? Word(Pos) : 0;
    if (!TChunk::Read(W, Pos)) return false;
    // The jump counts from the chunk's start. Skipping the sub-chunks matters for colours: those
    // of a block without a reader would otherwise overwrite the last chosen colour.
    Pos = Start + Length;
    return true;
  }
};

}  // namespace

// Packs the colour with its first component in the lowest byte: {1, 0, 0} gives 255, {0, 0, 1}
// gives 16711680 and {1, 1, 1} gives 16777215. Components outside 0 to 1 are clamped, or they
// would spill into the neighbouring byte.
int32_t ColorNumber(const double C[3]) {
  int32_t n = 0;
  for (int i = 2; i >= 0; --i) {
    const double v = std::clamp(C[i], 0.0, 1.0);
    n = n * 256 + int32_t(std::nearbyint(v * 255));
  }
  return n;
}

std::string StripQuotes(const std::string& Text) {
  std::string s = Text;
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  // Tested for emptiness again, because a text of one lone quote has nothing left after the first
  // step.
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

// Fills up to four slots from left to right, the rest staying 0. \"Vertex 0: X:1.5 Y:-2 Z:3\"
// gives 0, 1.5, -2, 3, so callers find the coordinates from slot 1 on. A hyphen inside a word also
// starts a number and uses up a slot with 0.
std::array<double, 4> ScanNumbers(const std::string& Line) {
  std::array<double, 4> R{0, 0, 0, 0};
  std::string Rest = Line;
  for (double& Value : R) {
    const size_t b = Rest.find_first_of("-0123456789");
    if (b == std::string::npos) break;
    Rest.erase(0, b);
    const size_t e = Rest.find_first_of(" \t");
    const std::string Text = Rest.substr(0, e);
    Rest = e == std::string::npos ? std::string() : Rest.substr(e + 1);
    // The longest number at the text's start; a text without one gives 0.
    double v = 0;
    const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    // A text such as -inf can be parsed without error, so infinite and NaN results are turned into
    // 0 as well.
    Value = r.ec == std::errc() && std::isfinite(v) ? v : 0;
  }
  return R;
}

// ------------------------------------------------------------ TGraphConverter

TGraphConverter::TGraphConverter() {
  ChunkReaders.push_back(std::make_unique<TChunk_Main>());
  ChunkReaders.push_back(std::make_unique<TChunk_OBJMesh>());
  ChunkReaders.push_back(std::make_unique<TChunk_OBJBLock>());
  ChunkReaders.push_back(std::make_unique<TChunk_TriMesh>());
  ChunkReaders.push_back(std::make_unique<TChunk_VertList>());
  ChunkReaders.push_back(std::make_unique<TChunk_FaceList>());
  ChunkReaders.push_back(std::make_unique<TChunk_FaceMat>());
  ChunkReaders.push_back(std::make_unique<TChunk_Mat>());
  ChunkReaders.push_back(std::make_unique<TChunk_MatName>());
  ChunkReaders.push_back(std::make_unique<TChunk_Texture>());
  ChunkReaders.push_back(std::make_unique<TChunk_TexName>());
  ChunkReaders.push_back(std::make_unique<TChunk_UScale>());
  ChunkReaders.push_back(std::make_unique<TChunk_VScale>());
  ChunkReaders.push_back(std::make_unique<TChunk_UOffset>());
  ChunkReaders.push_back(std::make_unique<TChunk_VOffset>());
  ChunkReaders.push_back(std::make_unique<TChunk_MatAmbC>());
  ChunkReaders.push_back(std::make_unique<TChunk_MatDiffC>());
  ChunkReaders.push_back(std::make_unique<TChunk_MatSpecC>());
  ChunkReaders.push_back(std::make_unique<TChunk_MapList>());
  ChunkReaders.push_back(std::make_unique<TChunk_RGBB>());
  ChunkReaders.push_back(std::make_unique<TChunk_RGBF>());
  // This reader has to stay last: it accepts any identifier, so readers behind it would not get a
  // turn, and Read3DS recognises it by its place at the end of the list.
  ChunkReaders.push_back(std::make_unique<TChunk_Unknown>());
}

TGraphConverter::~TGraphConverter() = default;

// With Process set, pending messages are handled after the line is passed on, so the interface can
// react during a long run.
void TGraphConverter::ConverterLog(const std::string& Line, bool Process) {
  if (OnLog) OnLog(Line);
  if (Process && OnProcessMessages) OnProcessMessages();
}

void TGraphConverter::SetProgress(int32_t Position) {
  ProgressPosition = Position;
  if (OnProgress) OnProgress(Position);
}

void TGraphConverter::ProgressStep(size_t Index, size_t Count) {
  // Passing on changes alone keeps callbacks few: a loop over 10000 vertices has at most 101
  // different percentages. A count of 0 gives 0 and avoids the division.
  const int32_t p = Count == 0 ? 0 : RoundPercent(double(Index) / double(Count));
  if (p != ProgressPosition) {
    SetProgress(p);
    if (OnProcessMessages) OnProcessMessages();
  }
}

// Vertex, face and mapping chunks that come before an object block end here with an error instead
// of reaching into an empty list.
TIGO& TGraphConverter::LastObject() {
  if (Objects.empty()) throw EConverterError("List index out of bounds (-1)");
  return *Objects.back();
}

TIMaterial& TGraphConverter::LastMaterial() {
  if (Materials.empty()) throw EConverterError("List index out of bounds (-1)");
  return *Materials.back();
}

bool TGraphConverter::ConfirmOverwrite(const std::string& Destination) {
  std::error_code Ec;
  // The error code form does not throw, and a path that cannot be examined counts as absent, so no
  // question is asked.
  if (!fs::exists(fs::path(Destination), Ec)) return true;
  std::string Q = LoadString(563);
  const size_t p = Q.find("%s");
  // The question shows DestinationText, not the path passed in. A text without the placeholder is
  // shown unchanged.
  if (p != std::string::npos) Q.replace(p, 2, DestinationText);
  return ShowMessageBox(Q, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

void TGraphConverter::Finish(const std::string& Destination, const std::string& Text) {
  std::string Error;
  if (!AtomicWriteFile(fs::path(Destination), Text, &Error))
    throw EConverterError("Cannot write the file " + Destination + ": " + Error);
}

// ------------------------------------------------------------------- 3DS path

void TGraphConverter::Read3DS(const std::string& Source) {
  // The model serves the estimation and the conversion of the same file;
  // another name (typed without choosing) is read anew.
  if (!Objects.empty() && ReadSource == StripQuotes(Source)) return;
  // A file that yields no objects is not remembered by the test above, so it is read again on the
  // next call. Materials go together with the objects, since faces refer to them by name.
  Objects.clear();
  Materials.clear();
  ReadSource = StripQuotes(Source);
  ++ReadCount;
  try {
    TMemMapFile F(StripQuotes(Source), 0, 0, true);
    // The walk holds bare pointers into the view, so F has to outlive it. Objects and Materials
    // hold copies and stay usable after the file is closed.
    TChunkWalk W{this, F.Data, F.Data + F.MappedSize()};
    const uint8_t* Pos = W.Start;
    // The destructor resets the progress and writes the closing line on a normal end, a stop and
    // an error alike.
    struct TEndLine {
      TGraphConverter* C;
      ~TEndLine() {
        C->SetProgress(0);
        C->ConverterLog("------------------END------------------", true);
      }
    } EndLine{this};
    if (F.MappedSize() == 0) DamagedFile(this, 0);
    // Each round either moves Pos on by 6 bytes or more or throws, so the loop comes to an end
    // even for a file of unknown chunks.
    while (Pos < W.End) {
      CheckStop();
      char Id[8] = "";
      if (W.End - Pos >= 2) std::snprintf(Id, sizeof Id, "%04X", unsigned(Word(Pos)));
      std::string Line = " Offset: " + std::to_string(Pos - W.Start) + " | " + Id + " :: ";
      for (size_t i = 0; i < ChunkReaders.size(); ++i) {
        CheckStop();
        // A refusal leaves Pos at the chunk's header, also for a list too short for its count,
        // which then falls through to the unknown-chunk reader.
        if (!ChunkReaders[i]->Read(W, Pos)) continue;
        SetProgress(RoundPercent(double(Pos - W.Start) / double(F.FileSize)));
        Line += i + 1 == ChunkReaders.size() ? "Unknown Chunk." : "Readed.";
        ConverterLog(Line, true);
        break;
      }
    }
  } catch (...) {
    // A reading that did not end leaves no half-read model behind.
    Objects.clear();
    throw;
  }
}

double TGraphConverter::Estimate3DSMultiplier(const std::string& Source) {
  try {
    Read3DS(Source);
    ConverterLog("Analyzing data and determining multiplier...", false);
    ConverterLog("Number of GO: " + std::to_string(Objects.size()), false);
    double Largest = 1;
    bool First = true;
    for (size_t i = 0; i < Objects.size(); ++i) {
      ConverterLog("Reading vertex list: " + std::to_string(i) + "...", false);
      const auto& Vs = Objects[i]->Vertices;
      for (size_t j = 0; j < Vs.size(); ++j) {
        CheckStop();
        ProgressStep(j, Vs.size());
        const TIVertex& V = *Vs[j];
        // The first vertex replaces the starting 1, so a model smaller than 1 is scaled up too: a
        // largest coordinate of 0.5 gives a factor of 2. Without vertices the 1 remains.
        if (First) {
          Largest = std::fabs(V.X);
          First = false;
        }
        for (double c : {V.X, V.Y, V.Z}) Largest = std::max(Largest, std::fabs(c));
      }
      SetProgress(0);
      if (OnProcessMessages) OnProcessMessages();
    }
    // Brings the largest coordinate to 1: for 40 the factor is 0.025. A model with all coordinates
    // 0 or an infinite one keeps factor 1.
    return Largest > 0 && std::isfinite(Largest) ? 1 / Largest : 1;
  } catch (EStop&) {
    // Dropping the objects makes the next call read the file anew after a stop.
    Objects.clear();
    return 1;
  }
}

// Picks the material named by the largest number of the object's faces. Counts of 2, 5 and 5 give
// index 1, since a tie keeps the earlier one. If no face names a known material, index 0 is taken,
// and -1 means that there are none. FaceCount is scratch space, cleared for every object.
int32_t TGraphConverter::ChooseObjectMaterial(TIGO& Object) {
  for (auto& M : Materials) M->FaceCount = 0;
  for (auto& F : Object.Faces)
    for (auto& M : Materials)
      if (M->Name == F->MaterialName) ++M->FaceCount;
  int32_t Best = Materials.empty() ? -1 : 0;
  for (size_t i = 1; i < Materials.size(); ++i)
    if (Materials[i]->FaceCount > Materials[size_t(Best)]->FaceCount) Best = int32_t(i);
  Object.MaterialIndex = Best;
  return Best;
}

void TGraphConverter::WriteMaterialLine(int32_t Index, std::string& Out) {
  std::string Values;
  if (Index < 0) {
    Values = DefaultMaterial;
  } else {
    const TIMaterial& M = *Materials[size_t(Index)];
    // The order is diffuse, specular, 0, ambient, 10, 1, the same layout as the default line,
    // where all three colours are white.
    Values = std::to_string(ColorNumber(M.Diffuse)) + "," +
             std::to_string(ColorNumber(M.Specular)) + ",0," +
             std::to_string(ColorNumber(M.Ambient)) + ",10,1";
  }
  ConverterLog("material is " + Values + ";", false);
  Out += "  material=" + Values + ";" + Eol;
}

void TGraphConverter::WriteVertexLine(const TIVertex& V, std::string& Out) {
  Out +=
      Num(V.X * Multiplier) + "," + Num(V.Y * Multiplier) + "," + Num(V.Z * Multiplier) + ";" + Eol;
}

void TGraphConverter::WriteFaceLine(const TIFace& F, std::string& Out) {
  // Indices in the source count from 0, those in the output from 1: the face 0, 1, 2 becomes
  // 1,2,3.
  Out += " " + std::to_string(F.A + 1) + "," + std::to_string(F.B + 1) + "," +
         std::to_string(F.C + 1) + ";" + Eol;
}

void TGraphConverter::WriteObjectASC(TIGO& Object, std::string& Out) {
  // A face naming a vertex the object lacks would index outside the mesh.
  const size_t V = Object.Vertices.size();
  // All faces are checked before the object's first line is added. The message counts faces and
  // vertices from 1, as the output does.
  for (size_t j = 0; j < Object.Faces.size(); ++j) {
    const TIFace& F = *Object.Faces[j];
    for (uint16_t k : {F.A, F.B, F.C})
      if (k >= V) {
        const std::string Msg = "Object \"" + Object.Name + "\", face " + std::to_string(j + 1) +
                                ": vertex " + std::to_string(k + 1) + " of " + std::to_string(V);
        ConverterLog(Msg, true);
        throw EConverterError(Msg);
      }
  }
  const int32_t Index = ChooseObjectMaterial(Object);
  ConverterLog("Writing object...", false);
  Out += std::string("    ASC;") + Eol + "    VisibleSide=vsFront;" + Eol;
  WriteMaterialLine(Index, Out);
  Out += std::string("    VERTICES = {") + Eol;
  ConverterLog("--Writing vertices", true);
  for (size_t j = 0; j < V; ++j) {
    CheckStop();
    WriteVertexLine(*Object.Vertices[j], Out);
    ProgressStep(j, V);
  }
  Out += std::string("    };") + Eol + "    FACES = {" + Eol;
  ConverterLog("--Writing faces", false);
  const size_t N = Object.Faces.size();
  for (size_t j = 0; j < N; ++j) {
    CheckStop();
    WriteFaceLine(*Object.Faces[j], Out);
    ProgressStep(j, N);
  }
  Out += std::string("    };") + Eol;
  ConverterLog("Object completed.", true);
  ConverterLog(" ", true);
}

void TGraphConverter::CopyTextures(const std::string& Source, const std::string& Destination) {
  const fs::path Dst(StripQuotes(Destination));
  const fs::path SrcFolder = fs::path(StripQuotes(Source)).parent_path();
  for (auto& M : Materials) {
    if (M->TextureFile.empty()) continue;
    const fs::path Folder = Dst.parent_path() / Dst.stem();
    std::error_code Ec;
    if (!fs::is_directory(Folder, Ec) && !fs::create_directories(Folder, Ec))
      throw EConverterError("Cannot create the folder " + Folder.string());
    // Folders in the texture's stored path matter for finding the source but are dropped in the
    // copy, so two textures with the same file name end up as one.
    const fs::path Name = fs::path(M->TextureFile).filename();
    // A texture that cannot be copied is passed over.
    fs::copy_file(SrcFolder / M->TextureFile, Folder / Name, fs::copy_options::overwrite_existing,
                  Ec);
  }
}

// Returns false if the user declines to overwrite or stops the run; other failures leave as
// exceptions. The question comes first, before time is spent on reading. Objects already read by
// the estimate are used again.
bool TGraphConverter::Convert3DS(const std::string& Source, const std::string& Destination) {
  const std::string Dst = StripQuotes(Destination);
  if (!ConfirmOverwrite(Dst)) return false;
  bool Stopped = false;
  try {
    Read3DS(Source);
    std::string Out = std::string("  OBJECT;") + Eol + "    name=\"GO1\";" + Eol;
    {
      // The inner block ends before the file is written, so the progress is back at 0 and the
      // closing line is logged by then.
      struct TEndLine {
        TGraphConverter* C;
        ~TEndLine() {
          C->SetProgress(0);
          C->ConverterLog("******************END******************", true);
        }
      } EndLine{this};
      for (auto& G : Objects) {
        CheckStop();
        WriteObjectASC(*G, Out);
      }
    }
    Finish(Dst, Out);
  } catch (EStop&) {
    // The next estimate or conversion has to read the source again after a stop.
    Objects.clear();
    Stopped = true;
    ConverterLog("Conversion stopped: " + Dst + " was not changed", true);
  }
  if (ImportTexture) CopyTextures(Source, Destination);
  return !Stopped;
}

// ------------------------------------------------------------------- ASC path

double TGraphConverter::EstimateASCMultiplier(const std::string& Source) {
  const std::string Src = StripQuotes(Source);
  std::vector<std::string> Lines;
  if (!ReadTextLines(fs::path(Src), Lines)) throw EConverterError("Cannot read the file " + Src);
  try {
    ConverterLog("Looking for \"VERTEX LIST...\"", true);
    size_t i = 0;
    bool Found = false;
    // A stop request ends the search quietly, and the check behind the loop then handles it before
    // a missing heading is considered.
    while (i < Lines.size() && !StopRequested)
      if (Contains(Upper(Lines[i++]), "VERTEX LIST")) {
        Found = true;
        break;
      }
    CheckStop();
    if (!Found) return 1;
    ConverterLog("Reading vertices...", true);
    double Largest = 0;
    bool Any = false;
    for (; i < Lines.size(); ++i) {
      CheckStop();
      // The blank in the search text excludes words that merely begin with vertex. A heading of a
      // later list does match but has no numbers, so its zeros do not raise the maximum.
      if (!Contains(Upper(Lines[i]), "VERTEX ")) continue;
      const auto n = ScanNumbers(Lines[i]);
      if (!Any) {
        Largest = std::fabs(n[1]);
        Any = true;
      }
      for (int k = 1; k <= 3; ++k) Largest = std::max(Largest, std::fabs(n[size_t(k)]));
    }
    // Without vertices, or with zeros alone, the factor is 1, which also avoids dividing by 0.
    return Any && Largest > 0 ? 1 / Largest : 1;
  } catch (EStop&) {
    return 1;
  }
}

bool TGraphConverter::ConvertASC(const std::string& Source, const std::string& Destination) {
  const std::string Dst = StripQuotes(Destination);
  if (!ConfirmOverwrite(Dst)) return false;
  const std::string Src = StripQuotes(Source);
  std::vector<std::string> Lines;
  if (!ReadTextLines(fs::path(Src), Lines)) throw EConverterError("Cannot read the file " + Src);
  // Runs on success, stop and error alike, so the progress does not remain where the run broke
  // off.
  struct TAtEnd {
    TGraphConverter* C;
    ~TAtEnd() {
      C->SetProgress(0);
      if (C->OnProcessMessages) C->OnProcessMessages();
    }
  } AtEnd{this};
  std::string Out = std::string("  OBJECT;") + Eol + "    name=\"GO1\";" + Eol;
  size_t i = 0;
  std::string ObjectLine;
  auto Fail = [&](const std::string& Msg) {
    ConverterLog(Msg, true);
    throw EConverterError(Msg);
  };
  // Hands out the next line and fails by the object's name once the lines run out, so the loops
  // below need no bounds checks of their own.
  auto Next = [&]() -> const std::string& {
    if (i >= Lines.size()) Fail(Trim(ObjectLine) + ": the file ends inside the object");
    return Lines[i++];
  };
  try {
    while (i < Lines.size()) {
      CheckStop();
      SetProgress(0);
      if (OnProcessMessages) OnProcessMessages();
      const std::string& L = Lines[i++];
      if (!Contains(Lower(L), "object")) continue;
      ObjectLine = L;
      if (i >= Lines.size()) break;
      const std::string Head = Lower(Lines[i++]);
      // These objects have no mesh. The search goes on from the following line for the next
      // object.
      if (Contains(Head, "camera") || Contains(Head, "direct light")) continue;
      // For \"tri-mesh, vertices: 8 faces: 12\" the hyphen takes slot 0, so the counts 8 and 12
      // are found in slots 1 and 2.
      const auto n = ScanNumbers(Head);
      const long long V = std::max(0LL, std::llround(std::nearbyint(n[1])));
      const long long F = std::max(0LL, std::llround(std::nearbyint(n[2])));
      // Two headings and a line per vertex and face at least.
      if (uint64_t(V) + uint64_t(F) + 2 > Lines.size() - i)
        Fail(Trim(ObjectLine) + ": " + std::to_string(V) + " vertices and " + std::to_string(F) +
             " faces do not fit in the lines left");
      ConverterLog("Reading object...", true);
      if (F > 0)
        Out += std::string("   ASC;") + Eol + "    VisibleSide=vsFront;" + Eol +
               "    material=" + DefaultMaterial + ";" + Eol;
      // Passes over the heading of the vertex list. An object without faces writes nothing, but
      // its lines are still consumed, so that the search resumes behind it.
      Next();
      if (F > 0) Out += std::string("    VERTICES = {") + Eol;
      ConverterLog("--Reading vertices...", true);
      for (long long k = 1; k <= V; ++k) {
        CheckStop();
        ProgressStep(size_t(k), size_t(V));
        const auto c = ScanNumbers(Next());
        // The text export's vertex lines are indented by four blanks (the
        // chunk format's writer writes them without).
        if (F > 0)
          Out += "    " + Num(c[1] * Multiplier) + "," + Num(c[2] * Multiplier) + "," +
                 Num(c[3] * Multiplier) + ";" + Eol;
      }
      if (F > 0) Out += std::string("    };") + Eol;
      Next();
      if (F > 0) Out += std::string("    FACES = {") + Eol;
      ConverterLog("--Reading faces...", true);
      for (long long k = 1; k <= F; ++k) {
        CheckStop();
        ProgressStep(size_t(k), size_t(F));
        // Smoothing and material lines may stand between faces and do not count as one. The
        // pointer stays valid because Lines is not changed during the run.
        const std::string* FL = &Next();
        while (Contains(*FL, "Smoothing") || Contains(*FL, "Material")) FL = &Next();
        // \"Face 0: A:0 B:1 C:2\" gives 0, 0, 1, 2. Slot 0 is the face's own number, and slots 1
        // to 3 become 1,2,3 in the output.
        const auto c = ScanNumbers(*FL);
        std::string Line;
        for (int m = 1; m <= 3; ++m) {
          const double a = std::nearbyint(c[size_t(m)]);
          // The range is tested on the rounded double, before the cast, since a number too large
          // for the integer could not be converted properly.
          if (!(a >= 0 && a < double(V)))
            Fail(Trim(ObjectLine) + ", face " + std::to_string(k - 1) + ": vertex " +
                 GeneralText(a, 15) + " outside 0.." + std::to_string(V - 1));
          if (m > 1) Line += ',';
          Line += std::to_string((long long)(a) + 1);
        }
        Out += Line + ";" + Eol;
      }
      if (F > 0) Out += std::string("    };") + Eol;
      ConverterLog("Object completed.", false);
      ConverterLog(" ", true);
    }
    Out += std::string("end;") + Eol;
    ConverterLog("******************END******************", false);
    ConverterLog(" ", true);
  } catch (EStop&) {
    ConverterLog("Conversion stopped: " + Dst + " was not changed", true);
    return false;
  }
  // Reached after a complete run alone, since a stop returns above and an error leaves by
  // exception.
  Finish(Dst, Out);
  return true;
}
