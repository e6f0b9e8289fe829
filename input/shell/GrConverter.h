// The graphic converter without its window: 3D Studio chunk files (.3ds)
// and their text export (.asc) become a graphic-object file (.vxi) of one
// object GO1 whose elements are triangle meshes (ASC elements).
//
// The 3DS file is mapped read-only and walked front to back, one chunk
// header at a time, by a fixed list of chunk readers that fill an
// intermediate model (objects, vertices, faces, materials). The ASC file is
// read line by line. The report, the progress and the stop request reach
// the window through callbacks, so that the conversions also run without a
// display.
//
// A conversion writes the whole destination to a temporary file beside it
// and renames it into place only at a complete end: a stop or an error
// leaves an existing destination as it was.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QFile;

// The scale multiplier of the converter; 1 when the window is first
// created, then kept for the program's run.
extern double Multiplier;

// The error of the memory-mapped file.
class EMMFError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failed conversion or reading (damaged file, list index, input/output).
class EConverterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by every loop when a stop was requested; caught by the routines.
class EStop {};

// A read-only (FileMode 0) or read-write view of a file.
class TMemMapFile {
 public:
  TMemMapFile(const std::string& AFileName, uint32_t AFileMode, uint32_t ASize, bool AMapNow);
  ~TMemMapFile();
  TMemMapFile(const TMemMapFile&) = delete;
  TMemMapFile& operator=(const TMemMapFile&) = delete;

  void MapView();
  void UnmapView();
  uint32_t MappedSize() const { return RequestedSize != 0 ? RequestedSize : FileSize; }

  std::string FileName;
  uint32_t RequestedSize = 0;
  uint32_t FileSize = 0;
  uint32_t FileMode = 0;  // 0xFFFF creates the file, 0 reads only
  const uint8_t* Data = nullptr;
  bool MapNow = false;

 private:
  std::unique_ptr<QFile> FileHandle;
  uint8_t* View = nullptr;
};

class TIGO;

struct TIVertex {
  double X = 0, Y = 0, Z = 0;
  double U = 0, V = 0;
};

struct TIFace {
  uint16_t A = 0, B = 0, C = 0;
  bool EdgeFlags[3] = {false, false, false};
  std::string MaterialName;
  TIGO* Owner = nullptr;
};

class TIGO {
 public:
  std::string Name;
  std::vector<std::unique_ptr<TIVertex>> Vertices;
  std::vector<std::unique_ptr<TIFace>> Faces;
  int32_t MaterialIndex = -1;
};

struct TIMaterial {
  std::string Name;
  int32_t FaceCount = 0;
  std::string TextureFile;
  float VScale = 0, UScale = 0, VOffset = 0, UOffset = 0;
  double Ambient[3] = {0, 0, 0};
  double Diffuse[3] = {0, 0, 0};
  double Specular[3] = {0, 0, 0};
};

class TGraphConverter;

// The state a chunk reader works on: the converter and the mapped bytes.
struct TChunkWalk {
  TGraphConverter* Conv = nullptr;
  const uint8_t* Start = nullptr;
  const uint8_t* End = nullptr;
};

// The base of the chunk readers. Read accepts a chunk whose identifier
// equals Identifier, reads its length and moves past the 6-byte header.
// A header that does not fit in the file, or a length below 6 or reaching
// past the end of the file, raises the damaged-file error.
class TChunk {
 public:
  TChunk() = default;
  virtual ~TChunk() = default;
  virtual bool Read(TChunkWalk& W, const uint8_t*& Pos);

  uint16_t Identifier = 0;
  bool Found = false;
  uint32_t Length = 0;

 protected:
  // The end of the last accepted chunk (start + length).
  const uint8_t* ChunkEnd = nullptr;
  const uint8_t* ChunkStart = nullptr;
};

// The damaged-file error: the report line "Damaged file" and the failure.
[[noreturn]] void DamagedFile(TGraphConverter* Conv, uint32_t Offset);

// Material colour number: red + 256 green + 65536 blue, each round(c * 255).
int32_t ColorNumber(const double C[3]);

class TGraphConverter {
 public:
  TGraphConverter();
  virtual ~TGraphConverter();

  // The report and the progress (callbacks of the window; empty: none).
  std::function<void(const std::string&)> OnLog;
  std::function<void()> OnProcessMessages;
  std::function<void(int32_t)> OnProgress;
  // The destination field's text for the overwrite question.
  std::string DestinationText;
  // Texture import of the 3DS path.
  bool ImportTexture = false;

  std::vector<std::unique_ptr<TIMaterial>> Materials;
  std::vector<std::unique_ptr<TIGO>> Objects;
  std::vector<std::unique_ptr<TChunk>> ChunkReaders;
  uint8_t ColorTarget = 0;
  bool StopRequested = false;
  int32_t ProgressPosition = 0;
  // How often a file was read (the intermediate model rebuilt), and the
  // name of the file the model was read from.
  int32_t ReadCount = 0;
  std::string ReadSource;

  void ConverterLog(const std::string& Line, bool Process);
  void SetProgress(int32_t Position);
  void CheckStop() const {
    if (StopRequested) throw EStop();
  }

  // 3DS path.
  void Read3DS(const std::string& Source);
  double Estimate3DSMultiplier(const std::string& Source);
  // True when the destination was written whole; false when the question
  // was answered No or the conversion was stopped. Errors raise
  // EConverterError or EMMFError.
  bool Convert3DS(const std::string& Source, const std::string& Destination);
  int32_t ChooseObjectMaterial(TIGO& Object);
  void WriteObjectASC(TIGO& Object, std::string& Out);
  void WriteMaterialLine(int32_t Index, std::string& Out);
  void WriteVertexLine(const TIVertex& Vertex, std::string& Out);
  void WriteFaceLine(const TIFace& Face, std::string& Out);

  // ASC path.
  double EstimateASCMultiplier(const std::string& Source);
  bool ConvertASC(const std::string& Source, const std::string& Destination);

  // The readers at work: the last object and material, or the list-index
  // error.
  TIGO& LastObject();
  TIMaterial& LastMaterial();

 private:
  bool ConfirmOverwrite(const std::string& Destination);
  void CopyTextures(const std::string& Source, const std::string& Destination);
  void ProgressStep(size_t Index, size_t Count);
  void Finish(const std::string& Destination, const std::string& Text);
};

// The text without one leading and one trailing double quote.
std::string StripQuotes(const std::string& Text);
// Four numbers read from a text line (see the ASC vertex and face lines).
std::array<double, 4> ScanNumbers(const std::string& Line);
