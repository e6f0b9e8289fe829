// The graphic converter on a generated mesh of about 200,000 triangles:
// four grid objects of 160 x 160 vertices, as a 3DS chunk file and as its
// ASC text; beside them the time of only reading the file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/shell/GrConverter.h"
#include "input/shell/tests/Chunk3DS.h"

namespace fs = std::filesystem;
using namespace chunk3ds;

namespace {

constexpr int GridN = 160;
constexpr int Objects = 4;

// Zero-based row-major number, so Vertex(1, 0) is 160 and the last, Vertex(159, 159), is 25599,
// which still fits the 16-bit indices of the 3DS faces.
int Vertex(int i, int j) { return i * GridN + j; }

template <typename Tri>
void GridTriangles(Tri&& tri) {
  // Both loops stop one short of the edge because a cell reaches to i + 1 and j + 1: 159 x 159
  // cells with two triangles each give 50,562 per object.
  for (int i = 0; i + 1 < GridN; ++i)
    for (int j = 0; j + 1 < GridN; ++j) {
      // The two triangles share the diagonal from (i, j) to (i + 1, j + 1) and turn the same way
      // round, so the sheet has one consistent side.
      tri(Vertex(i, j), Vertex(i + 1, j), Vertex(i + 1, j + 1));
      tri(Vertex(i, j), Vertex(i + 1, j + 1), Vertex(i, j + 1));
    }
}

// Heights repeat in steps of 0.01 from 0 to 0.10: for object 0, (1, 1) gives 10 % 11, so 0.10, and
// (1, 2) gives 13 % 11, so 0.02.
double Height(int o, int i, int j) { return 0.01 * ((i * 7 + j * 3 + o) % 11); }

std::string Mesh3DS() {
  std::string Mesh;
  for (int o = 0; o < Objects; ++o) {
    std::string V = W16(GridN * GridN);
    for (int i = 0; i < GridN; ++i)
      for (int j = 0; j < GridN; ++j)
        V += F32(float(i)) + F32(float(j)) + F32(float(Height(o, i, j)));
    // This count limits the grid: 50,562 fits in 16 bits, but a GridN above 182 would exceed
    // 65,535.
    std::string F = W16(2 * (GridN - 1) * (GridN - 1));
    GridTriangles([&](int a, int b, int c) {
      F += W16(uint16_t(a)) + W16(uint16_t(b)) + W16(uint16_t(c)) + W16(7);
    });
    // The inner chunks are finished strings before the outer one is made, since a 3DS chunk header
    // holds the length of everything nested in it.
    Mesh += Chunk(
        0x4000, Z("Grid" + std::to_string(o)) + Chunk(0x4100, Chunk(0x4110, V) + Chunk(0x4120, F)));
  }
  return File3DS(Mesh);
}

std::string MeshASC() {
  std::ostringstream s;
  for (int o = 0; o < Objects; ++o) {
    s << "Named object: \"Grid" << o << "\"\r\n";
    s << "Tri-mesh, Vertices: " << GridN * GridN << "     Faces: " << 2 * (GridN - 1) * (GridN - 1)
      << "\r\nVertex list:\r\n";
    for (int i = 0; i < GridN; ++i)
      for (int j = 0; j < GridN; ++j)
        s << "Vertex " << Vertex(i, j) << ":  X:" << i << "     Y:" << j
          << "     Z:" << Height(o, i, j) << "\r\n";
    s << "Face list:\r\n";
    // Face numbers restart with each object, as the vertex numbers do.
    int k = 0;
    GridTriangles([&](int a, int b, int c) {
      s << "Face " << k++ << ":    A:" << a << " B:" << b << " C:" << c << " AB:1 BC:1 CA:1\r\n";
    });
  }
  return s.str();
}

struct TFiles {
  fs::path Dir = fs::temp_directory_path() / "vx_bench_converter";
  // These initialisers use Dir, so it must stay declared before them.
  fs::path Src3DS = Dir / "grid.3ds", SrcASC = Dir / "grid.asc", Dst = Dir / "grid.vxi";
  TFiles() {
    fs::create_directories(Dir);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // benchmark opens it.
    std::ofstream(Src3DS, std::ios::binary) << Mesh3DS();
    std::ofstream(SrcASC, std::ios::binary) << MeshASC();
  }
  ~TFiles() { fs::remove_all(Dir); }
};

TFiles& Files() {
  // Built on the first call, which the benchmarks make before their timed loops; the folder goes
  // when the program ends.
  static TFiles F;
  return F;
}

void BM_ReadFileBytes(benchmark::State& State) {
  const fs::path P = Files().Src3DS;
  for (auto _ : State) {
    std::ifstream f(P, std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(Bytes.data());
  }
  State.counters["bytes"] = double(fs::file_size(P));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_Convert3DS(benchmark::State& State) {
  TFiles& F = Files();
  for (auto _ : State) {
    TGraphConverter C;  // a fresh window state: the file is read every time
    fs::remove(F.Dst);
    if (!C.Convert3DS(F.Src3DS.string(), F.Dst.string())) State.SkipWithError("not converted");
  }
  // 4 x 2 x 159 x 159 = 202,248 triangles.
  State.counters["triangles"] = double(Objects * 2 * (GridN - 1) * (GridN - 1));
}
BENCHMARK(BM_Convert3DS)->Unit(benchmark::kMillisecond);

void BM_ConvertASC(benchmark::State& State) {
  TFiles& F = Files();
  for (auto _ : State) {
    TGraphConverter C;
    fs::remove(F.Dst);
    if (!C.ConvertASC(F.SrcASC.string(), F.Dst.string())) State.SkipWithError("not converted");
  }
  State.counters["triangles"] = double(Objects * 2 * (GridN - 1) * (GridN - 1));
}
BENCHMARK(BM_ConvertASC)->Unit(benchmark::kMillisecond);

}  // namespace
