#pragma once
// A graphic element: one primitive or polyhedron of a graphic object, with its
// placement in the object, material, display style, kind parameters, mesh and
// body model for mass properties.

#include "elementbase/BasicElement.h"
#include "graphics3d/elements/ElementMath.h"
#include "graphics3d/elements/ElementMesh.h"
#include "graphics3d/elements/ElementModel.h"
#include "graphics3d/elements/Material.h"
#include "graphs/curves/Continuum.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

enum TGraphicElementKind : int32_t {
  gekEmpty = -1,
  gekPolygon = 0,
  gekEllipse = 1,
  gekBar = 2,
  gekSpring = 3,
  gekEllipsoid = 4,
  gekCylinder = 5,
  gekParametrical = 6,
  gekProfiled = 7,
  gekZParametrical = 8,
  gekGo = 9,
  gekAsc = 10,
};

using TCoorStr = std::array<std::string, 3>;

// A polygon vertex: three coordinate expressions.
struct TPolygonVertex {
  TCoorStr Coord;
  const std::string& GetCoordText(int i) const { return Coord[i - 1]; }  // 1..3
  void SetCoordText(int i, const std::string& Text) { Coord[i - 1] = Text; }
};

struct TPolygonFace {
  uint8_t Attribute = 0;         // 0 open polyline, 1 or 2 filled polygon
  std::vector<int32_t> Indices;  // vertex numbers counted from 1
};

struct IPolRec {
  std::vector<TPolygonVertex> Vertices;  // counts are 32-bit: sizes of the vectors
  std::vector<TPolygonFace> Faces;
};

struct IEllRec {
  std::string a, b;
  double f1 = 0, f2 = 0;
  int32_t fill = 1;
  int32_t n = 20;
};

struct IBarRec {
  TCoorStr abc;  // edge lengths along x, y, z
  uint8_t discret = 0;
};

struct ISprRec {
  std::string h, r;
  int32_t n = 5, np = 15;
};

struct IEldRec {
  TCoorStr abc;  // semi-axes
  int32_t nm = 20, nl = 15;
};

struct ICylRec {
  std::string h, r1, r2;
  double f1 = 0, f2 = 0;
  int32_t npc = 15, npl = 2;
  uint8_t closing = 0;  // 0 none, 1 sector, 2 segment
};

struct IParRec {
  std::string x, y, z;
  double p1min = 0, p1max = 1;
  int32_t np1 = 15;
  double p2min = 0, p2max = 1;
  int32_t np2 = 15;
  uint8_t triangl = 0, LidsP2 = 0, Lid1 = 0, Lid2 = 0, Bottom = 0;
};

// The model library's z = F(x, y) routine, C calling convention.
extern "C" {
typedef double (*TZGraphicElementFunctions)(int32_t FunctionIndex, int32_t Subsystem, double p1,
                                            double p2);
}

struct IZParRec {
  int32_t FunctionIndex = 0;
  int32_t Subsystem = 0;
  std::string functionname;
  TZGraphicElementFunctions Callback = nullptr;  // set by the simulation binding
  double p1min = 0, p1max = 1;
  int32_t np1 = 15;
  double p2min = 0, p2max = 1;
  int32_t np2 = 15;
};

struct IprfRec {
  uint8_t proftype = 0;  // 0 tube, 1 plane user profiles, 2 profiles along the axis, 3 parametric
  uint8_t axistype = 0;  // 0 line, 1 circle, 2 user curve, 3 parametric, 4 3D points
  double pscalex = 1, pscaley = 1;
  double ascalex = 1, ascaley = 1;
  int32_t nptprof = 10, nptaxis = 10;
  uint8_t lids = 1;
  std::string ParProfX, ParProfY;
  double ParProfPmin = 0, ParProfPmax = 1;
  std::string ParAxisX, ParAxisY, ParAxisZ;
  double ParAxisPmin = 0, ParAxisPmax = 1;
  std::vector<TVector3> AxisPoints;          // axis of type 4, in memory only
  std::unique_ptr<TContinuumList> Profiles;  // plane profile curves (owned)
  std::unique_ptr<TContinuum> AxisCurve;     // the user axis curve

  IprfRec();
  IprfRec(const IprfRec& Source);  // own copies of the curves
  IprfRec& operator=(const IprfRec& Source);
  IprfRec(IprfRec&&) noexcept = default;
  IprfRec& operator=(IprfRec&&) noexcept = default;
  ~IprfRec();
};

struct IGoRec {
  int32_t igo = -1;
};

struct IAscRec {
  std::vector<TVector3> Vertices;                 // 32-bit counts
  std::vector<std::array<int32_t, 3>> Triangles;  // vertex numbers from 1
  double smoothing = 45;
};

using TElementParams = std::variant<std::monostate, IPolRec, IEllRec, IBarRec, ISprRec, IEldRec,
                                    ICylRec, IParRec, IprfRec, IZParRec, IGoRec, IAscRec>;

// Name tables of the enumerations (index = value).
extern const std::vector<std::string> VisibleSideNames;
extern const std::vector<std::string> ClosingNames;
extern const std::vector<std::string> ProfileTypeNames;
extern const std::vector<std::string> AxisTypeNames;
extern const std::vector<std::string> SolidTypeNames;

// The lines that follow a statement (vertex and face blocks), each consumed as read.
class TElementLineSource {
 public:
  virtual ~TElementLineSource() = default;
  // False when the text has no line left.
  virtual bool NextLine(std::string& Line) = 0;
};

// The kind started by an element keyword of the text (blanks removed, any
// case): 0..10, gekEmpty for "empty", gekUnknownKeyword for anything else.
constexpr int32_t gekUnknownKeyword = -2;
int32_t ElementKindFromKeyword(const std::string& Keyword);
// The keyword of a kind as the text writes it ("ELLIPSOID"); empty for none.
std::string ElementKindKeyword(int32_t Kind);

// The most vertices the mesh of one element may have. The counts of a text
// ask for a grid of their product; far beyond this the mesh cannot be held
// (a vertex with its share of the faces takes some 200 bytes), and the
// faces number their vertices in 32 bits.
constexpr int64_t MaxElementMeshVertices = int64_t(1) << 23;

// The reader's error code for a count whose mesh would exceed that.
constexpr int32_t reMeshTooLarge = 14;

// ReadElementKey's answer for the graphic object's own keys.
constexpr int32_t ekObjectKey = -1;

// Result of a mass-properties request beyond the numbers it adds.
enum class TMassStatus { Added, NoMesh, OpenSurface };

class TGraphicElement : public TBasicElement {
 public:
  // The element's model is its owner's model object (when that implements
  // TGraphicElementModel), else the plain evaluator over the owner's identifiers.
  explicit TGraphicElement(TBasicElement* AOwner = nullptr);
  // An element evaluated by the given model, without owner.
  explicit TGraphicElement(const TGraphicElementModel* AModel);
  ~TGraphicElement() override;

  // Element protocol.
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void Save(TStrings& Lines) override { SaveText(Lines); }
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Scan(const TScanProc& Proc, void* Data) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  uint8_t VisibleSide = 0;
  int32_t Kind = gekEmpty;
  bool LongRotationForm = true;
  TMatrix3 Rotation = ElementMath::Identity();
  TVector3 Origin{};
  TMaterial Material;
  std::array<int32_t, 3> Axis{1, 2, 3};
  std::array<double, 3> Angle{0, 0, 0};
  TCoorStr Shift;
  TCoorStr Shift2;
  bool Wired = false;
  bool OwnWired = false;
  bool Highlighted = false;
  std::unique_ptr<TElementMesh> Mesh;
  TElementParams Params;
  uint8_t SolidType = 0;
  double Density = 0;
  double SurfaceWidth = 0;
  double WireSection = 0;
  int32_t Width = 1;
  std::vector<TVector3> SnapPoints;
  bool Fixed = false;

  // The model that evaluates the element's texts and gives its size.
  const TGraphicElementModel& Evaluator() const;
  // The model object that owns the element, or nullptr.
  TBasicElement* ModelObject() const;
  double CharacteristicSize() const;

  void SetKind(int32_t NewKind);
  void MakeDefaultParams();
  void FreeParams();
  void FreeMesh();
  void FreeGeometry();
  bool HasParams() const { return !std::holds_alternative<std::monostate>(Params); }
  void CopyParams(const TElementParams& Source);
  void SetWired(bool Value);
  void TransformPoint(const TVector3& P, TVector3& Q) const;

  template <class T>
  T* ParamsAs() {
    return std::get_if<T>(&Params);
  }
  template <class T>
  const T* ParamsAs() const {
    return std::get_if<T>(&Params);
  }

  // Appends the element text (what Save writes).
  void SaveText(TStrings& Lines) const;
  // Reads one key statement of the element text: 0, a reader error code, or
  // ekObjectKey for a key of the graphic object. Block keys read their lines
  // from Lines. InObject: a graphic object is being read.
  int32_t ReadElementKey(const std::string& Key, const std::string& Value,
                         TElementLineSource* Lines, bool InObject = true);
  int32_t RotationsRead = 0;  // rotation keys taken by the reader (at most three)

  // Mesh (element mesh generation).
  // The vertices the counts of the parameters ask of the mesh: an upper
  // bound of what the builder makes (before its corrections), 0 for the
  // kinds whose vertices the text lists.
  int64_t MeshVertexEstimate() const;
  // Builds no mesh (and frees the old one) when the estimate exceeds
  // MaxElementMeshVertices.
  void BuildMesh();
  void ExpandBounds(TVector3& Min, TVector3& Max) const;
  bool HasSectionProfile() const;
  // A new plane curve of the constant section (owned by the caller), or nullptr.
  TCustomContinuum* GetSectionProfile() const;
  void GetSectionFrame(TVector3& AOrigin, TMatrix3& Axes) const;

  // Mass properties: adds the element's contribution about the graphic
  // object's origin in its axes.
  TMassStatus GetMassProperties(long double& Mass, TVector3& FirstMoment, TMatrix3& Inertia) const;

  // Input program's editing view.
  long double NearestSnapPoint(const TVector3& P, TVector3& Q) const;
  void MoveTo(const TVector3& P);
  bool IsMovable() const { return !Fixed; }

 private:
  void SaveProfiledCurves(std::vector<std::string>& Lines) const;
  int32_t ReadProfiledCurve(bool Profiles, const std::string& Text);
  const TGraphicElementModel* FModel = nullptr;
  mutable std::unique_ptr<TGraphicElementModel> FOwnerModel;  // kept while the owner's list stays
  mutable TIdentifierList* FOwnerList = nullptr;
};
