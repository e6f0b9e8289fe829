// The graphic converter: 3DS chunk files and ASC text written here by hand,
// converted to graphic-object files and read back by the model's own
// graphic-object reader.
#include "input/shell/GrConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/elements/Material.h"
#include "input/shell/tests/Chunk3DS.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

using namespace chunk3ds;

namespace {

// --------------------------------------------------------------- fixture

class GraphConverter : public TRegistryTestFixture {
 protected:
  // A fresh directory for each test, removed with all its contents in TearDown.
  fs::path Tmp;
  TGraphConverter C;
  std::vector<std::string> Report;
  // The model handed to the graphic objects that ReadBack creates; it is declared in the fixture
  // so that it outlives them.
  TVXSimpleObject M{nullptr};

  // Multiplier is a global that tests change, so it goes back to 1 here. Messages left from
  // earlier are taken away, so that a later count covers this test's questions alone.
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char Tmpl[] = "/tmp/vxgrconvXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Tmp = Tmpl;
    C.OnLog = [this](const std::string& L) { Report.push_back(L); };
    Multiplier = 1;
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
  }
  // The silent mode and its answer outlive the fixture object. They are put back so that a test
  // that answered Yes does not decide the overwrite question of the next one.
  void TearDown() override {
    SetSilentMessageBoxes(false);
    SetSilentAnswer(mrNo);
    fs::remove_all(Tmp);
    TRegistryTestFixture::TearDown();
  }
  // The stream is a temporary, closed at the end of its statement, so the bytes are on disk before
  // the path is returned. Binary mode keeps the line ends as given.
  std::string Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Tmp / Name, std::ios::binary) << Bytes;
    return (Tmp / Name).string();
  }
  static std::string Slurp(const fs::path& P) {
    std::ifstream f(P, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Matches a part of a report line, so tests need not repeat the whole wording.
  bool ReportHas(const std::string& Part) const {
    for (const auto& L : Report)
      if (L.find(Part) != std::string::npos) return true;
    return false;
  }
  // The graphic object of a converted file, read by the model's reader.
  std::unique_ptr<TInpGraphicObject> ReadBack(const fs::path& File) {
    // The model's own reader is the judge of the written file; when it refuses, the file's text is
    // printed with the failure.
    auto G = std::make_unique<TInpGraphicObject>(&M);
    EXPECT_TRUE(G->LoadFromFile(File)) << Slurp(File);
    return G;
  }
  static const IAscRec& Asc(const TGraphicElement& E) {
    EXPECT_EQ(E.Kind, gekAsc);
    return *E.ParamsAs<IAscRec>();
  }
};

// ------------------------------------------------------------------ 3DS

TEST_F(GraphConverter, CubeConvertsToAMeshWithItsColourAndClosedFormMass) {
  const std::string Src = Write("cube.3ds", CubeFile(2));
  const fs::path Dst = Tmp / "cube.vxi";
  // The source path is passed inside double quotes, which the converter has to strip before
  // opening the file.
  ASSERT_TRUE(C.Convert3DS("\"" + Src + "\"", Dst.string()));
  EXPECT_TRUE(ReportHas(" Offset: 0 | 4D4D :: Readed."));
  EXPECT_TRUE(ReportHas("------------------END------------------"));
  EXPECT_TRUE(ReportHas("******************END******************"));

  auto G = ReadBack(Dst);
  ASSERT_EQ(G->Elements.size(), 1u);
  TGraphicElement& E = *G->Elements[0];
  const IAscRec& A = Asc(E);
  ASSERT_EQ(A.Vertices.size(), 8u);
  // With edge 2 the corners lie at exactly 1 and -1, so exact comparison holds. Corner 5 is binary
  // 101: x = 1, y = -1, z = 1.
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(A.Vertices[size_t(i)][k], (i >> k) & 1 ? 1.0 : -1.0);
  ASSERT_EQ(A.Triangles.size(), 12u);
  // Chunk files number vertices from 0 and the graphic-object file from 1: face {0, 2, 3} must
  // come back as {1, 3, 4}.
  for (int j = 0; j < 12; ++j)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(A.Triangles[size_t(j)][size_t(k)], CubeFaces[j][k] + 1);
  // The float colour overrides the 24-bit one: 0.25, 0.5, 0.75 of 255 with
  // halves to even; the ambient 24-bit colour stays as bytes.
  EXPECT_EQ(GLColorToColor(E.Material.Diffuse), 64 + 256 * 128 + 65536 * 191);
  EXPECT_EQ(GLColorToColor(E.Material.Ambient), 51 + 256 * 102 + 65536 * 153);
  // The material has no specular block, so the zeros the model starts with reach the file.
  EXPECT_EQ(GLColorToColor(E.Material.Specular), 0);

  // Mass rho a^3 and central inertia rho a^5 / 6 of the cube of edge a = 2.
  const double rho = 1000, a = 2;
  // The density is set by hand before the mass is asked for. With rho = 1000 and a = 2 the mass is
  // 8000 and each central moment about 5333.3.
  E.Density = rho;
  double Mass = 0;
  TVector3 Centre;
  TMatrix3 J;
  EXPECT_EQ(G->GetMassProperties(Mass, Centre, J), 0);
  EXPECT_NEAR(Mass, rho * a * a * a, 1e-12 * rho * a * a * a);
  const double I = rho * std::pow(a, 5) / 6;
  // J is indexed from 1. The off-diagonal terms are held to the same absolute tolerance as the
  // diagonal, since a relative one would mean nothing at 0.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(J(r + 1, c + 1), r == c ? I : 0, 1e-12 * I);
}

// Follows the path of the automatic scale: the estimate reads the file, its result goes into the
// global Multiplier, and the conversion then applies it. The order matters, because the estimate
// returns the value and the test has to store it.
TEST_F(GraphConverter, AutomaticMultiplierScalesTheLargestCoordinateToOne) {
  const std::string Src = Write("big.3ds", CubeFile(500));
  Multiplier = C.Estimate3DSMultiplier(Src);
  // Edge 500 centred on the origin puts the largest coordinate at 250.
  EXPECT_DOUBLE_EQ(Multiplier, 1.0 / 250);
  EXPECT_TRUE(ReportHas("Number of GO: 1"));
  const fs::path Dst = Tmp / "big.vxi";
  ASSERT_TRUE(C.Convert3DS(Src, Dst.string()));
  // One reading serves the estimation and the conversion.
  EXPECT_EQ(C.ReadCount, 1);
  auto G = ReadBack(Dst);
  const IAscRec& A = Asc(*G->Elements[0]);
  // Scaling, writing as text and reading back must still end at exactly 1 in magnitude for this
  // size.
  for (const auto& V : A.Vertices)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::fabs(V[k]), 1.0);
  // Another file is read again, also when the objects of the first are kept.
  const std::string Src2 = Write("small.3ds", CubeFile(4));
  // Edge 4 reaches 2, hence 0.5. The objects of big.3ds are still loaded here, so the change of
  // source name alone must cause the second reading.
  EXPECT_DOUBLE_EQ(C.Estimate3DSMultiplier(Src2), 0.5);
  EXPECT_EQ(C.ReadCount, 2);
}

TEST_F(GraphConverter, ChunkCases) {
  // A cube without a material group on its faces; the rows below combine it with different
  // material blocks.
  const std::string Cube =
      Chunk(0x4000, Z("Box") + Chunk(0x4100, CubeVertices(2) + CubeFaceList({})));
  const std::string Mat2 =
      Chunk(0xAFFF,
            Chunk(0xA000, Z("Blue")) + Chunk(0xA020, Chunk(0x0011, std::string{0, 0, char(255)})));
  // The list announces 8 vertices but carries 7, which is 84 bytes of coordinates where 96 are
  // needed. The reader must turn the chunk down, and the object is written with an empty vertex
  // list.
  std::string ShortVerts = W16(8);
  for (int i = 0; i < 7 * 3; ++i) ShortVerts += F32(1);
  // One row per odd file. Rows that convert are checked against the report and the written text;
  // failing rows leave both strings empty because their branch does not look at them. In the
  // material lines the first number is the diffuse colour, 64 + 256 * 128 + 65536 * 191 =
  // 12550208, and 16777215 is white, 255 in all three places.
  struct TCase {
    const char* What;
    std::string Bytes;
    bool Converts;
    std::string InReport;  // a report line part
    std::string InFile;    // a part of the written file
  } Cases[] = {
      {"too-short vertex list",
       File3DS(Chunk(0x4000, Z("S") + Chunk(0x4100, Chunk(0x4110, ShortVerts)))), true,
       "4110 :: Unknown Chunk.", "    VERTICES = {\r\n    };"},
      {"faces without a group take the first material", File3DS(RedMaterial("Red") + Mat2 + Cube),
       true, "material is 12550208,0,0,10053171,10,1;", "  material=12550208,0,0,10053171,10,1;"},
      {"no material block", File3DS(Cube), true, "material is 16777215,16777215,0,16777215,10,1;",
       "  material=16777215,16777215,0,16777215,10,1;"},
      {"camera object",
       File3DS(Chunk(0x4000, Z("Camera01") + Chunk(0x4700, std::string(32, '\1')))), true,
       "4700 :: Unknown Chunk.",
       "    ASC;\r\n    VisibleSide=vsFront;\r\n  material=16777215,"
       "16777215,0,16777215,10,1;\r\n    VERTICES = {\r\n    };\r\n    FACES = {\r\n    };"},
      {"material chunk before any material", File3DS(Chunk(0xA000, Z("Lost")) + Cube), false, "",
       ""},
      {"vertex list before any object", File3DS(Chunk(0x4100, CubeVertices(1))), false, "", ""},
      {"face group naming a missing face",
       File3DS(Chunk(0x4000, Z("G") + Chunk(0x4100, CubeVertices(1) +
                                                        CubeFaceList(Chunk(
                                                            0x4130, Z("x") + W16(1) + W16(12)))))),
       false, "", ""},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.What);
    Report.clear();
    // The rows share one source name, and a model already read under a name can serve again.
    // Clearing the objects makes the converter read the new bytes.
    C.Objects.clear();
    const std::string Src = Write("case.3ds", K.Bytes);
    const fs::path Dst = Tmp / "case.vxi";
    // Without an old file there is no overwrite question, and a failing row can show by the file's
    // absence that nothing was written.
    fs::remove(Dst);
    if (K.Converts) {
      ASSERT_TRUE(C.Convert3DS(Src, Dst.string()));
      EXPECT_TRUE(ReportHas(K.InReport));
      const std::string Text = Slurp(Dst);
      EXPECT_NE(Text.find(K.InFile), std::string::npos) << Text;
      // Whatever the converter writes, the model's reader takes.
      ReadBack(Dst);
    } else {
      EXPECT_THROW(C.Convert3DS(Src, Dst.string()), EConverterError);
      EXPECT_FALSE(fs::exists(Dst));
      // A failed reading must also drop the partly filled model, or a later conversion of the same
      // name could take it for a complete one.
      EXPECT_TRUE(C.Objects.empty());
    }
  }
}

// The second face uses vertex 8 while the cube has 0..7. The report counts faces and vertices from
// 1, hence "face 2" and "vertex 9 of 8".
TEST_F(GraphConverter, FaceNamingAMissingVertexFailsNamingObjectAndFace) {
  std::string Faces =
      W16(2) + W16(0) + W16(1) + W16(2) + W16(0) + W16(0) + W16(2) + W16(8) + W16(0);
  const std::string Src = Write(
      "bad.3ds",
      File3DS(Chunk(0x4000, Z("Wedge") + Chunk(0x4100, CubeVertices(1) + Chunk(0x4120, Faces)))));
  const fs::path Dst = Tmp / "bad.vxi";
  EXPECT_THROW(C.Convert3DS(Src, Dst.string()), EConverterError);
  EXPECT_TRUE(ReportHas("Object \"Wedge\", face 2: vertex 9 of 8"));
  EXPECT_FALSE(fs::exists(Dst));
}

// A cut or damaged file ends with a report, reads nothing outside the file
// and leaves the old destination as it was.
TEST_F(GraphConverter, DamagedFilesChangeNothing) {
  const std::string Cube = CubeFile(2);
  const fs::path Dst = Tmp / "old.vxi";
  const std::string Old = "  OBJECT;\r\n    name=\"old\";\r\nEND;\r\n";
  std::ofstream(Dst, std::ios::binary) << Old;
  // The destination exists on each try, so the answer must be Yes for the conversion to get as far
  // as reading the damaged source.
  SetSilentAnswer(mrYes);
  // Runs one damaged file against the old destination. MustFail demands a failure with its report
  // line; without it the file may also convert, and then the result must be readable.
  auto Try = [&](const std::string& Bytes, bool MustFail) {
    Report.clear();
    C.Objects.clear();
    const std::string Src = Write("cut.3ds", Bytes);
    bool Written = false;
    // Catches the converter's own error and nothing else. EMMFError is not derived from it, so a
    // cut file, even an empty one, that raised the mapping error would fail the test.
    try {
      Written = C.Convert3DS(Src, Dst.string());
    } catch (const EConverterError&) {
    }
    if (MustFail) {
      EXPECT_FALSE(Written);
      EXPECT_TRUE(ReportHas("Damaged file"));
    }
    // A cut that falls between inner chunks can leave a valid file. The old text is then put back,
    // because the next try compares against it.
    if (Written) {
      ReadBack(Dst);  // a complete file that the reader takes
      std::ofstream(Dst, std::ios::binary) << Old;
    } else {
      EXPECT_EQ(Slurp(Dst), Old);
    }
  };
  // Tries each proper prefix of the file. Below 6 bytes the main header itself does not fit; from
  // 6 on its length reaches past the end.
  for (size_t n = 0; n < Cube.size(); ++n) {
    SCOPED_TRACE(n);
    Try(Cube.substr(0, n), true);
    // The same cut with the main chunk's length made to fit: the inner
    // chunks are cut.
    if (n >= 6) Try(Cube.substr(0, 2) + W32(uint32_t(n)) + Cube.substr(6, n - 6), false);
  }
  // 0 and 3 are shorter than the 6-byte header, and a walk that trusted 0 would never advance. The
  // largest value reaches past the end and would wrap around in 32-bit offset arithmetic.
  for (uint32_t L : {0u, 3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(L);
    Try(Cube.substr(0, 2) + W32(L) + Cube.substr(6), true);
  }
  // An object name without its zero at the end of the file.
  Try(Chunk(0x4D4D, Chunk(0x3D3D, "")) + W16(0x4000) + W32(10) + "Cube", true);
  EXPECT_EQ(Slurp(Dst), Old);
}

TEST_F(GraphConverter, StoppedConversionKeepsTheOldDestination) {
  const std::string Src = Write("cube.3ds", CubeFile(2));
  const fs::path Dst = Tmp / "cube.vxi";
  std::ofstream(Dst, std::ios::binary) << "old";
  SetSilentAnswer(mrYes);
  int Calls = 0;
  // Asks for the stop from inside the callback, while the conversion is running. The tenth call
  // comes early enough that the destination has not been replaced.
  C.OnProcessMessages = [&] {
    if (++Calls == 10) C.StopRequested = true;
  };
  EXPECT_FALSE(C.Convert3DS(Src, Dst.string()));
  EXPECT_EQ(Slurp(Dst), "old");
  // A stop discards the model too, so the next conversion starts with a fresh reading.
  EXPECT_TRUE(C.Objects.empty());
  EXPECT_TRUE(ReportHas("was not changed"));
  // Answering No to the question leaves the file unread and unchanged.
  C.StopRequested = false;
  C.OnProcessMessages = nullptr;
  SetSilentAnswer(mrNo);
  EXPECT_FALSE(C.Convert3DS(Src, Dst.string()));
  EXPECT_EQ(Slurp(Dst), "old");
  // One overwrite question for each of the two conversions, as the destination existed both times.
  EXPECT_EQ(TakeSilentMessages().size(), 2u);
}

// With texture import on, the texture a material names is copied from the
// source's folder into a folder named after the destination.
TEST_F(GraphConverter, TextureImportCopiesTheMaterialsTextures) {
  // Source and destination lie in separate folders, so a texture found beside the result can only
  // have been copied there.
  fs::create_directories(Tmp / "src");
  fs::create_directories(Tmp / "out");
  std::ofstream(Tmp / "src" / "wood.bmp", std::ios::binary) << "BMtexture";
  const std::string Mat =
      Chunk(0xAFFF, Chunk(0xA000, Z("Red")) +
                        Chunk(0xA200, Chunk(0xA300, Z("wood.bmp")) + Chunk(0xA354, F32(2)) +
                                          Chunk(0xA35A, F32(0.5f))));
  const std::string Src = (Tmp / "src" / "cube.3ds").string();
  std::ofstream(Src, std::ios::binary) << File3DS(Mat + CubeObject(2));
  C.ImportTexture = true;
  ASSERT_TRUE(C.Convert3DS(Src, (Tmp / "out" / "cube.vxi").string()));
  ASSERT_EQ(C.Materials.size(), 1u);
  EXPECT_EQ(C.Materials[0]->TextureFile, "wood.bmp");
  EXPECT_EQ(C.Materials[0]->UScale, 2.0f);
  EXPECT_EQ(C.Materials[0]->VOffset, 0.5f);
  EXPECT_EQ(Slurp(Tmp / "out" / "cube" / "wood.bmp"), "BMtexture");
  ReadBack(Tmp / "out" / "cube.vxi");
}

// ------------------------------------------------------------------ ASC

const char* const AscText =
    "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n"
    "\r\n"
    "Named object: \"Wedge\"\r\n"
    "Tri-mesh, Vertices: 4     Faces: 2\r\n"
    "Vertex list:\r\n"
    "Vertex 0:  X:0     Y:0     Z:0\r\n"
    "Vertex 1:  X:250     Y:0     Z:0\r\n"
    "Vertex 2:  X:0     Y:-125.5     Z:0\r\n"
    "Vertex 3:  X:0     Y:0     Z:10\r\n"
    "Face list:\r\n"
    "Face 0:    A:0 B:2 C:1 AB:1 BC:1 CA:1\r\n"
    "Smoothing:  1\r\n"
    "Material:\"r255g255b255a0\"\r\n"
    "Face 1:    A:0 B:1 C:3 AB:1 BC:1 CA:1\r\n"
    "Smoothing:  1\r\n"
    "\r\n"
    "Named object: \"Camera01\"\r\n"
    "Camera (Lens 50mm):\r\n"
    "Position:  X:-100 Y:300 Z:20\r\n"
    "\r\n"
    "Named object: \"Tri\"\r\n"
    "Tri-mesh, Vertices: 3     Faces: 1\r\n"
    "Vertex list:\r\n"
    "Vertex 0:  X:1     Y:2     Z:3\r\n"
    "Vertex 1:  X:-4     Y:5     Z:6\r\n"
    "Vertex 2:  X:7     Y:8     Z:-9\r\n"
    "Face list:\r\n"
    "Face 0:    A:2 B:1 C:0 AB:1 BC:1 CA:1\r\n";

// The text holds two meshes with a camera between them. The camera must neither become an element
// nor disturb the numbering of the mesh that follows.
TEST_F(GraphConverter, AscObjectsBecomeMeshesScaledByTheMultiplier) {
  const std::string Src = Write("two.asc", AscText);
  // The largest mesh coordinate is 250. The camera position has Y:300, which must not count, or
  // the result would be 1/300.
  EXPECT_DOUBLE_EQ(C.EstimateASCMultiplier(Src), 1.0 / 250);
  struct {
    double Mult;
  } Cases[] = {{1}, {1.0 / 250}, {0.001}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Mult);
    Multiplier = K.Mult;
    const fs::path Dst = Tmp / "two.vxi";
    // Removes the previous round's result, which would otherwise raise the overwrite question.
    fs::remove(Dst);
    ASSERT_TRUE(C.ConvertASC(Src, Dst.string()));
    auto G = ReadBack(Dst);
    ASSERT_EQ(G->Elements.size(), 2u);
    const IAscRec& A = Asc(*G->Elements[0]);
    const IAscRec& B = Asc(*G->Elements[1]);
    ASSERT_EQ(A.Vertices.size(), 4u);
    EXPECT_DOUBLE_EQ(A.Vertices[1][0], 250 * K.Mult);
    EXPECT_DOUBLE_EQ(A.Vertices[2][1], -125.5 * K.Mult);
    EXPECT_DOUBLE_EQ(A.Vertices[3][2], 10 * K.Mult);
    ASSERT_EQ(A.Triangles.size(), 2u);
    // Indices move from base 0 to base 1 with their order kept: A:0 B:2 C:1 becomes {1, 3, 2}.
    // Sorting them would reverse the side the triangle faces.
    EXPECT_EQ(A.Triangles[0], (std::array<int32_t, 3>{1, 3, 2}));
    EXPECT_EQ(A.Triangles[1], (std::array<int32_t, 3>{1, 2, 4}));
    ASSERT_EQ(B.Vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(B.Vertices[2][2], -9 * K.Mult);
    ASSERT_EQ(B.Triangles.size(), 1u);
    EXPECT_EQ(B.Triangles[0], (std::array<int32_t, 3>{3, 2, 1}));
    EXPECT_EQ(GLColorToColor(G->Elements[0]->Material.Diffuse), 16777215);
  }
  {
    Multiplier = 0.001;
    const fs::path Dst = Tmp / "two.vxi";
    fs::remove(Dst);
    ASSERT_TRUE(C.ConvertASC(Src, Dst.string()));
    // Vertex 1 has X:250, which times 0.001 is written as 0.25. The line breaks in the pattern pin
    // the whole line, so trailing zeros or another spacing would fail.
    EXPECT_NE(Slurp(Dst).find("\r\n    0.25,0,0;\r\n"), std::string::npos);
  }
}

TEST_F(GraphConverter, AscFilesWithoutObjectsOrWithBadCounts) {
  const fs::path Dst = Tmp / "out.vxi";
  // No object line: the header and "end;" only.
  ASSERT_TRUE(C.ConvertASC(Write("none.asc", "Ambient light color: Red=0.3\r\n"), Dst.string()));
  // This header-only result then serves as the old destination that the failing cases must leave
  // untouched.
  EXPECT_EQ(Slurp(Dst), "  OBJECT;\r\n    name=\"GO1\";\r\nend;\r\n");
  SetSilentAnswer(mrYes);
  const std::string Old = Slurp(Dst);
  // Here the report keeps the file's own numbering from 0, so three vertices allow 0..2. In the
  // last case the count promises a face, but the remaining line is a smoothing line and the text
  // runs out during the search.
  struct {
    const char* What;
    std::string Text;
    const char* InReport;
  } Cases[] = {
      {"face index past the vertices",
       "Named object: \"T\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\nVertex 0: X:0 Y:0 Z:0\n"
       "Vertex 1: X:1 Y:0 Z:0\nVertex 2: X:0 Y:1 Z:0\nFace list:\nFace 0: A:0 B:1 C:3\n",
       "Named object: \"T\", face 0: vertex 3 outside 0..2"},
      {"negative face index",
       "Named object: \"T\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\nVertex 0: X:0 Y:0 Z:0\n"
       "Vertex 1: X:1 Y:0 Z:0\nVertex 2: X:0 Y:1 Z:0\nFace list:\nFace 0: A:-1 B:1 C:2\n",
       "vertex -1 outside"},
      {"counts larger than the lines left",
       "Named object: \"T\"\nTri-mesh, Vertices: 300 Faces: 100\nVertex list:\nVertex 0: X:0 Y:0 "
       "Z:0\n",
       "300 vertices and 100 faces do not fit"},
      {"file ending among face lines",
       "Named object: \"T\"\nTri-mesh, Vertices: 1 Faces: 1\nVertex list:\nVertex 0: X:0 Y:0 Z:0\n"
       "Face list:\nSmoothing: 1\n",
       "the file ends inside the object"},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.What);
    Report.clear();
    EXPECT_THROW(C.ConvertASC(Write("bad.asc", K.Text), Dst.string()), EConverterError);
    EXPECT_TRUE(ReportHas(K.InReport));
    EXPECT_EQ(Slurp(Dst), Old);
  }
  // A missing source is a read error.
  EXPECT_THROW(C.ConvertASC((Tmp / "missing.asc").string(), Dst.string()), EConverterError);
  // The 3DS source is mapped and the ASC source read as text, so a missing file raises a different
  // error type on the two paths.
  EXPECT_THROW(C.Convert3DS((Tmp / "missing.3ds").string(), Dst.string()), EMMFError);
  EXPECT_EQ(Slurp(Dst), Old);
}

// A strip long enough for a stop to fall in the middle of the work: 400 vertices and 398
// triangles, each triangle joining three successive vertices.
TEST_F(GraphConverter, StoppedAscConversionKeepsTheOldDestination) {
  std::string Big = "Named object: \"Strip\"\nTri-mesh, Vertices: 400 Faces: 398\nVertex list:\n";
  // Y alternates between 0 and 1, so no three successive vertices lie on one line.
  for (int i = 0; i < 400; ++i)
    Big += "Vertex " + std::to_string(i) + ": X:" + std::to_string(i) +
           " Y:" + std::to_string(i % 2) + " Z:0\n";
  Big += "Face list:\n";
  for (int i = 0; i < 398; ++i)
    Big += "Face " + std::to_string(i) + ": A:" + std::to_string(i) +
           " B:" + std::to_string(i + 1) + " C:" + std::to_string(i + 2) + "\n";
  const std::string Src = Write("strip.asc", Big);
  const fs::path Dst = Tmp / "strip.vxi";
  std::ofstream(Dst, std::ios::binary) << "old";
  SetSilentAnswer(mrYes);
  int Calls = 0;
  // The count of 150 is chosen to let the vertices pass; the report line checked below shows that
  // the faces had been reached when the stop took effect.
  C.OnProcessMessages = [&] {
    if (++Calls == 150) C.StopRequested = true;
  };
  EXPECT_FALSE(C.ConvertASC(Src, Dst.string()));
  EXPECT_EQ(Slurp(Dst), "old");
  EXPECT_TRUE(ReportHas("--Reading faces..."));
  // Without the stop the whole strip converts and reads back.
  C.StopRequested = false;
  C.OnProcessMessages = nullptr;
  ASSERT_TRUE(C.ConvertASC(Src, Dst.string()));
  auto G = ReadBack(Dst);
  EXPECT_EQ(Asc(*G->Elements[0]).Triangles.size(), 398u);
  // The last face line names 397, 398 and 399, each raised by one in the file.
  EXPECT_EQ(Asc(*G->Elements[0]).Triangles[397], (std::array<int32_t, 3>{398, 399, 400}));
}

TEST(GraphConverterText, ScanNumbersAndStripQuotes) {
  // The numbers come in text order, the vertex index first. A sign, an exponent and a tab between
  // fields must all be understood.
  EXPECT_EQ(ScanNumbers("Vertex 12:  X:-1.5     Y:2e3\tZ:0.25"),
            (std::array<double, 4>{12, -1.5, 2000, 0.25}));
  // The first place is 0: the hyphen of "tri-mesh" is the one character before the counts that can
  // begin a number. The counts therefore stand in the second and third places, and the unused
  // fourth stays 0.
  EXPECT_EQ(ScanNumbers("tri-mesh, vertices: 8     faces: 12"),
            (std::array<double, 4>{0, 8, 12, 0}));
  EXPECT_EQ(ScanNumbers("no numbers"), (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(StripQuotes("\"a b\""), "a b");
  // Two quotes with nothing between them are a leading and a trailing one, so the empty text
  // remains.
  EXPECT_EQ(StripQuotes("\"\""), "");
  EXPECT_EQ(StripQuotes("plain"), "plain");
  const double Half[3] = {0.5, 0, 1};
  // 0.5 * 255 = 127.5 rounds to 128 in the red place, green adds nothing, and 1 gives 255 in the
  // blue place.
  EXPECT_EQ(ColorNumber(Half), 128 + 65536 * 255);
}

}  // namespace
