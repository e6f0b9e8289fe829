// Every example of examples/ opens with a view in which its bodies are seen:
// the saved view of VxInput's model window (the "a=", "target=" and
// "distance=" lines of input.dat) and the camera of VxSimul's animation
// window in the folder's run configuration (the "with animwindow;" section
// of last.icf). Each view must show every body well inside the window and
// its grid plane at an angle, not edge-on. A new example joins the table by
// being in the folder.
//
// Run with VX_WRITE_EXAMPLE_VIEWS=1 to give every example whose view fails a
// view fitted to its bodies (input.dat written by the model's writer,
// last.icf with the section added or replaced).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "model/tests/ExamplePictures.h"
#include "model/tests/ExampleViews.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestSupport.h"
#include "model/tests/TableHeadings.h"

namespace fs = std::filesystem;
namespace ExampleViewTests {

using namespace ExampleViews;

const fs::path Examples = fs::path(VX_SOURCE_ROOT) / "examples";

std::vector<std::string> ExampleNames() {
  std::vector<std::string> R;
  for (const auto& E : fs::directory_iterator(Examples))
    if (fs::is_regular_file(E.path() / "input.dat")) R.push_back(E.path().filename().string());
  std::sort(R.begin(), R.end());
  return R;
}

std::string ReadFile(const fs::path& F) {
  std::ifstream In(F, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The sections of a run configuration: the text before the first section,
// then each "with <name>;" section with its text, "with end;" last.
struct TIcf {
  std::string Head;
  std::vector<std::pair<std::string, std::string>> Sections;
};

TIcf SplitIcf(const std::string& Text) {
  TIcf R;
  size_t P = 0;
  std::string* Into = &R.Head;
  while (P < Text.size()) {
    size_t E = Text.find('\n', P);
    E = E == std::string::npos ? Text.size() : E + 1;
    const std::string Line = Text.substr(P, E - P);
    const std::string T = Lower(Trim(Line));
    if (T.rfind("with ", 0) == 0 && T.back() == ';') {
      const std::string Name = Trim(T.substr(5, T.size() - 6));
      if (Name == "end") break;
      R.Sections.emplace_back(Name, std::string());
      Into = &R.Sections.back().second;
    } else {
      *Into += Line;
    }
    P = E;
  }
  return R;
}

std::string JoinIcf(const TIcf& I) {
  std::string S = I.Head;
  for (const auto& [Name, Text] : I.Sections) S += "with " + Name + ";\n" + Text;
  return S + "with end;\n";
}

std::string AnimWindowText(const TOrthoView& V) {
  char B[512];
  std::string S = "  left=0; top=0;\n";
  S += "  width=" + std::to_string(V.Width) + "; height=" + std::to_string(V.Height) + ";\n";
  S += "  camerabody=0;  camerasubs=0;  gridtype=" + std::to_string(V.Grid) + ";\n";
  for (int r = 1; r <= 3; ++r) {
    std::snprintf(B, sizeof B, "  a%d1=%8.4f; a%d2=%8.4f; a%d3=%8.4f;\n", r, V.Camera(r, 1), r,
                  V.Camera(r, 2), r, V.Camera(r, 3));
    S += B;
  }
  std::snprintf(B, sizeof B, "  perspective=ortho; clipleft=%g;\n", V.HalfWidth);
  S += B;
  std::snprintf(B, sizeof B, "  tpx=%g; tpy=%g; tpz=%g;\n", V.Target.x, V.Target.y, V.Target.z);
  return S + B;
}

constexpr double Inside = 0.9;       // of the half window from its centre
constexpr double PivotInside = 0.7;  // the same for a pivot on the base
const double MinGridSine = std::sin(15 * std::numbers::pi / 180);

class ExampleViewTest : public ModelElementTest {
 protected:
  void SetUp() override {
    ModelElementTest::SetUp();
    InstallModelServices();
  }
};

TEST_F(ExampleViewTest, EveryExampleOpensWithItsBodiesAndItsGridInView) {
  const char* W = std::getenv("VX_WRITE_EXAMPLE_VIEWS");
  const bool Write = W != nullptr && std::string(W) == "1";
  const std::vector<std::string> Names = ExampleNames();
  ASSERT_GE(Names.size(), 20u);
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    const fs::path Folder = Examples / Name;
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(LoadModel(&M, Folder));
    // Placed as the model window places a model it opens.
    M.UpdateLists(true);
    M.UpdatePlacement();
    M.UpdateJointTransforms(nullptr);
    M.Refresh();
    // The points each view must show, with how far from the window's centre
    // they may lie: the bodies and the pivots on the base well inside, the
    // corners of the bodies' pictures inside the window (what is drawn is
    // seen whole).
    struct TShown {
      std::string Name;
      TVector3 P;
      double Bound;
    };
    std::vector<TShown> Bodies;
    for (const auto& [Name, P] : BodyOrigins(M)) Bodies.push_back({Name, P, Inside});
    ASSERT_FALSE(Bodies.empty());
    // A pivot leaves room for the reaction drawn from it.
    for (const auto& [Name, P] : BasePivots(M)) Bodies.push_back({Name, P, PivotInside});
    const std::vector<TVector3> Drawn = ModelPoints(M);
    for (size_t k = 1; k < Drawn.size(); ++k)
      Bodies.push_back({"a corner of a picture", Drawn[k], 1.0});
    // A fitted view shows the pictures and the pivots.
    std::vector<TVector3> FitPoints = Drawn;
    for (const auto& P : BasePivots(M)) FitPoints.push_back(P.second);
    const double Size = M.Size > 0 ? M.Size : 1;

    // VxInput: the model window's view, perspective.
    {
      TPerspectiveView V;
      V.Camera = M.CameraRotation;
      V.Target = M.CameraTarget;
      V.Distance = M.CameraDistance;
      bool Ok = M.ViewSettingsRead && GridSine(V.Camera, 1) >= MinGridSine;
      for (const auto& [Body, P, Bound] : Bodies) {
        double X = 9, Y = 9;
        const bool Front = ProjectPerspective(V, Size, P, X, Y);
        Ok = Ok && Front && std::fabs(X) <= Bound && std::fabs(Y) <= Bound;
        if (!Write) {
          EXPECT_TRUE(Front && std::fabs(X) <= Bound && std::fabs(Y) <= Bound)
              << "input.dat: " << Body << " at " << X << ", " << Y;
        }
      }
      if (!Write) {
        EXPECT_TRUE(M.ViewSettingsRead) << "input.dat holds no view";
        EXPECT_GE(GridSine(V.Camera, 1), MinGridSine) << "input.dat: the grid X-Y edge-on";
      } else if (!Ok) {
        const TPerspectiveView F = FitPerspective(FitPoints, Size);
        TVXSimpleObject Out(nullptr);
        ASSERT_TRUE(LoadModel(&Out, Folder));
        Out.ViewSettingsRead = false;
        const std::string Without = DescriptionText(&Out);
        Out.CameraRotation = F.Camera;
        Out.CameraTarget = F.Target;
        Out.CameraDistance = F.Distance;
        Out.ViewSettingsRead = true;
        const std::string With = DescriptionText(&Out);
        // The view lines the writer adds, put into the committed text at the
        // same place (its section headings stay in the words it has).
        std::string Old;
        std::istringstream Lines(ReadFile(Folder / "input.dat"));
        for (std::string L; std::getline(Lines, L);)
          if (L.rfind("  a={", 0) != 0 && L.rfind("  target={", 0) != 0 &&
              L.rfind("  distance=", 0) != 0)
            Old += L + "\n";
        ASSERT_EQ(WithTableHeadings(Old), Without);
        size_t At = 0;
        while (At < Without.size() && Without[At] == With[At]) ++At;
        At = Without.rfind('\n', At - 1) + 1;
        const size_t Added = With.size() - Without.size();
        std::ofstream(Folder / "input.dat", std::ios::binary)
            << Old.substr(0, At) + With.substr(At, Added) + Old.substr(At);
      }
    }

    // VxSimul: the animation window of the run configuration.
    {
      const fs::path Icf = Folder / "last.icf";
      TIcf I = SplitIcf(fs::exists(Icf) ? ReadFile(Icf) : std::string("icf\n"));
      auto Section = std::find_if(I.Sections.begin(), I.Sections.end(),
                                  [](const auto& S) { return S.first == "animwindow"; });
      TOrthoView V;
      bool Ortho = false;
      bool Ok = Section != I.Sections.end() && ReadAnimWindow(Section->second, V, Ortho) && Ortho;
      if (!Write) {
        ASSERT_TRUE(Ok) << "last.icf holds no orthographic animation window";
        EXPECT_GE(GridSine(V.Camera, V.Grid), MinGridSine) << "last.icf: grid " << V.Grid;
      }
      Ok = Ok && GridSine(V.Camera, V.Grid) >= MinGridSine;
      for (const auto& [Body, P, Bound] : Bodies) {
        double X = 9, Y = 9;
        if (Section != I.Sections.end()) ProjectOrtho(V, P, X, Y);
        Ok = Ok && std::fabs(X) <= Bound && std::fabs(Y) <= Bound;
        if (!Write) {
          EXPECT_TRUE(std::fabs(X) <= Bound && std::fabs(Y) <= Bound)
              << "last.icf: " << Body << " at " << X << ", " << Y;
        }
      }
      if (Write && !Ok) {
        const std::string Text = AnimWindowText(FitOrtho(FitPoints));
        if (Section != I.Sections.end())
          Section->second = Text;
        else
          I.Sections.emplace_back("animwindow", Text);
        if (!fs::exists(Icf))
          I.Head += "$ Run configuration of " + Name + ": the animation window sees its bodies\n";
        std::ofstream(Icf, std::ios::binary) << JoinIcf(I);
      }
    }
  }
}

// Text (a description with CR LF line ends) with its section headings in
// the words of the language table whose headings Committed holds.
std::string HeadingsAsIn(const std::string& Text, const std::string& Committed) {
  static const int32_t Headings[] = {309, 310, 311, 312, 313, 314, 315, 90002};
  TLangTable Tables[2];
  Tables[0].LoadFromFile(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  Tables[1].LoadFromFile(fs::path(VX_SOURCE_ROOT) / "lang" / "en" / "vx.rsc");
  const TLangTable* Want = &Tables[0];
  for (const TLangTable& T : Tables)
    for (int32_t H : Headings)
      if (Committed.find("\r\n" + T.Get(H) + "\r\n") != std::string::npos) Want = &T;
  std::string Out = Text;
  for (const TLangTable& T : Tables)
    for (int32_t H : Headings)
      for (size_t P = 0; (P = Out.find(T.Get(H) + "\r\n", P)) != std::string::npos;) {
        Out.replace(P, T.Get(H).size(), Want->Get(H));
        P += Want->Get(H).size();
      }
  return Out;
}

// The model descriptions of examples/, the sub-model folders of an example
// (an external subsystem's folder) too.
std::vector<fs::path> ExampleDescriptions() {
  std::vector<fs::path> R;
  for (const auto& E : fs::recursive_directory_iterator(Examples))
    if (E.path().filename() == "input.dat") R.push_back(E.path().parent_path());
  std::sort(R.begin(), R.end());
  return R;
}

// Every body of every example is drawn: it has a picture of its own model
// object with at least one element whose mesh has room, and the picture
// holds the body's points (origin, centre of mass and the points where its
// joints and forces hold it), so a hinge is never drawn in the air. Run with
// VX_WRITE_EXAMPLE_PICTURES=1 to give every body without a picture the
// standard one (written by the model's writer).
TEST_F(ExampleViewTest, EveryBodyOfEveryExampleIsDrawn) {
  const char* W = std::getenv("VX_WRITE_EXAMPLE_PICTURES");
  if (W != nullptr && std::string(W) == "1") {
    for (const fs::path& Folder : ExampleDescriptions()) {
      TVXSimpleObject M(nullptr);
      ASSERT_TRUE(LoadModel(&M, Folder));
      M.UpdateLists(true);
      const std::string Before = DescriptionText(&M);
      ExamplePictures::GiveBodiesPictures(&M, fs::path(VX_SOURCE_ROOT) / "install");
      const std::string After = DescriptionText(&M);
      if (After == Before) continue;
      // Written with the section headings of the committed text.
      const std::string Text = HeadingsAsIn(After, ReadFile(Folder / "input.dat"));
      std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
    }
  }
  const std::vector<fs::path> Folders = ExampleDescriptions();
  ASSERT_GE(Folders.size(), 27u);
  for (const fs::path& Folder : Folders) {
    SCOPED_TRACE(fs::relative(Folder, Examples).string());
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(LoadModel(&M, Folder));
    M.UpdateLists(true);
    int32_t Bodies = 0;
    for (int32_t i = 0; i < M.AllBodies.Count(); ++i) {
      auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M.AllBodies.Get(i)));
      if (B == nullptr) continue;
      ++Bodies;
      const std::string Name = M.FullName(B, false);
      TVXSimpleObject* Owner = B->Model();
      ASSERT_NE(Owner, nullptr) << Name;
      ASSERT_TRUE(B->GraphicIndex >= 0 && B->GraphicIndex < Owner->GraphicObjects.Count())
          << Name << " has no picture";
      TInpGraphicObject* G = Owner->GraphicObjects.Object(B->GraphicIndex);
      ASSERT_FALSE(G->Elements.empty()) << Name << ": an empty picture";
      G->UpdateGeometry();
      TVector3 Lo, Hi;
      G->GetBounds(Lo, Hi);
      double Extent = 0;
      for (int k = 0; k < 3; ++k) Extent = std::max(Extent, Hi[k] - Lo[k]);
      EXPECT_GE(Extent, 0.02) << Name << ": a picture without room";
      const double Slack = 0.01 + 0.02 * Extent;
      for (const TVector3& P : ExamplePictures::BodyPoints(&M, B))
        for (int k = 0; k < 3; ++k)
          EXPECT_TRUE(P[k] >= Lo[k] - Slack && P[k] <= Hi[k] + Slack)
              << Name << ": point " << P.x << ", " << P.y << ", " << P.z << " outside " << Lo[k]
              << " .. " << Hi[k];
    }
    EXPECT_GT(Bodies, 0);
  }
}

// The fitted views themselves, on points whose places are known: every
// point lands inside the window, and the grid planes are seen at 25 degrees
// or more.
TEST(ExampleViewFit, FittedViewsShowThePointsAndEveryGridPlaneAtAnAngle) {
  const std::vector<TVector3> Points = {{0, 0, 0}, {2, 0, -1}, {-1, 3, 0.5}, {0.5, -0.5, 4}};
  for (double Size : {0.5, 1.0, 4.0}) {
    const TPerspectiveView P = FitPerspective(Points, Size);
    for (const TVector3& Q : Points) {
      double X = 9, Y = 9;
      ASSERT_TRUE(ProjectPerspective(P, Size, Q, X, Y));
      EXPECT_LE(std::fabs(X), 0.75) << Size;
      EXPECT_LE(std::fabs(Y), 0.75) << Size;
    }
  }
  const TOrthoView O = FitOrtho(Points);
  for (const TVector3& Q : Points) {
    double X = 9, Y = 9;
    ProjectOrtho(O, Q, X, Y);
    EXPECT_LE(std::fabs(X), 0.75);
    EXPECT_LE(std::fabs(Y), 0.75);
  }
  for (int32_t Plane = 1; Plane <= 3; ++Plane)
    EXPECT_GE(GridSine(ObliqueCamera(), Plane), std::sin(25 * std::numbers::pi / 180)) << Plane;
  // The camera is a rotation (to its four decimals), and model Z points up
  // on the screen.
  const TMatrix3 A = ObliqueCamera();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double D = 0;
      for (int k = 1; k <= 3; ++k) D += A(k, i) * A(k, j);
      EXPECT_NEAR(D, i == j ? 1 : 0, 2e-4);
    }
  EXPECT_GT(CameraFrame(A, ToScene(TVector3{0, 0, 1})).y, 0.8);
  // The identity camera of a new window sees the X-Y plane edge-on.
  TMatrix3 I;
  I(1, 1) = I(2, 2) = I(3, 3) = 1;
  EXPECT_NEAR(GridSine(I, 1), 0, 1e-15);
}

}  // namespace ExampleViewTests
