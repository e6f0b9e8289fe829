/*
 * Joins a variable of the run to what a trajectory window draws for it. SetInfo derives the
 * display kind from the variable, and a trajectory then gets its own polyline, whose mesh vertices
 * are the point list itself, so appending and clearing act directly on what is drawn. Colour and
 * visibility go through setters that keep the arrow in step and tell the window, if there is one.
 * WriteData and ReadAnimationVectorKeys save and restore the settings.
 */
#include "graphics3d/animation/ui/AnimationVector.h"

#include <algorithm>
#include <cstdio>

#include "foundation/LangTable.h"
#include "graphics3d/animation/TrajectoryStore.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphics3d/animation/ui/VectorForms.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "sim/varmodel/VariableServices.h"

namespace {
constexpr int32_t TextVectorCaption = 142;
constexpr int32_t TextTrajectoryCaption = 143;
}  // namespace

TAnimationVector::TAnimationVector() : Arrow(std::make_unique<TAVector>()) {
  // The arrow already exists here, made in the initializer list; SetColor below dereferences it
  // without a test.
  Arrow->OwnerVector = this;
  Arrow->Arrow = VectorArrowObject;
  SetColor(RGBColor(0xC0, 0xC0, 0xC0));
  MaxPoints = 100;
  SetVisible(true);
}

TAnimationVector::~TAnimationVector() {
  // The window's list forgets the vector before it goes.
  if (Window) Window->VectorDestroyed(this);
  // The arrow may point at the trajectory object, so it goes first. Left to the member order,
  // FTrajectory, declared last, would be destroyed before it.
  Arrow.reset();
  FTrajectory.reset();
}

std::string TAnimationVector::GetCaption() const {
  // The flag decides, not the text: a caption set to an empty string is returned as empty.
  if (HasCaption) return Caption;
  return GetName() + " - " + GetComment();
}

void TAnimationVector::SetColor(TColor AColor) {
  if (!IsStandardColor(AColor)) return;
  Color = AColor;
  Arrow->SetColor(AColor);
  if (Window) Window->VectorChanged(this);
}

void TAnimationVector::SetVisible(bool Value) {
  if (!Arrow) return;
  Visible = Value;
  Arrow->Visible = Value;
  if (Window) Window->VectorChanged(this);
}

void TAnimationVector::SetDisplayKind(uint8_t Kind) {
  DisplayKind = Kind;
  if (Kind != 1) return;
  // The trajectory's own polyline: an element without faces whose vertices
  // are the points.
  FTrajectory = std::make_unique<TInpGraphicObject>(nullptr);
  auto E = std::make_unique<TGraphicElement>(static_cast<TBasicElement*>(nullptr));
  E->Kind = gekEmpty;
  E->Mesh = std::make_unique<TElementMesh>();
  // TrajectoryPoints looks for the points in element 0. Choosing kind 1 again builds a new object,
  // so the points gathered until then are lost.
  FTrajectory->Elements.push_back(std::move(E));
  Arrow->Arrow = FTrajectory.get();
  // The arrow now draws another object, so the current colour is applied again.
  Arrow->SetColor(Color);
}

void TAnimationVector::SetInfo(TVariableInfo* Value) {
  TCustomVariable::SetInfo(Value);
  if (!FInfo) return;
  const int32_t K = VariableVectorKind(*FInfo);
  // Vector kind 1 becomes a trajectory (1), 9 a vector set (2), and any other value a single
  // vector (0).
  SetDisplayKind(K == 1 ? 1 : K == 9 ? 2 : 0);
}

void TAnimationVector::Assign(const TCustomVariable& Source, int32_t Index) {
  TCustomVariable::Assign(Source, Index);
  // Only another animation vector has a visibility and a colour to copy; with any other source
  // this one keeps its own.
  if (const auto* A = dynamic_cast<const TAnimationVector*>(&Source)) {
    SetVisible(A->Visible);
    SetColor(A->Color);
  }
}

void TAnimationVector::WriteData(TStrings& Strings, int32_t Indent) const {
  // A negative indent counts as 0; converted to size_t it would ask for an enormous string.
  const std::string Pad(size_t(std::max(Indent, 0)), ' ');
  char Hex[16];
  // Six hexadecimal digits padded with zeros: the value 0xFF is written as 0000FF.
  // ReadAnimationVectorKeys reads it back as hexadecimal.
  std::snprintf(Hex, sizeof Hex, "%06X", unsigned(Color));
  Strings.push_back(Pad + "color=" + Hex + ";");
  if (!Visible) Strings.push_back(Pad + "visible=false;");
  Strings.push_back(Pad + "maxtrgpointcount=" + std::to_string(MaxPoints) + ";");
  // The inherited data must follow the keys above, because ReadAnimationVectorKeys stops at the
  // "with grvar;" statement.
  TCustomVariable::WriteData(Strings, Indent);
}

bool TAnimationVector::EditParams() {
  TVectorParamForm F;
  const bool Trajectory = DisplayKind == 1;
  F.setWindowTitle(
      QString::fromStdString(LoadString(Trajectory ? TextTrajectoryCaption : TextVectorCaption)));
  F.Label2->setVisible(Trajectory);
  F.edPointNumber->setVisible(Trajectory);
  if (Trajectory) F.edPointNumber->setValue(MaxPoints);
  F.SetColor(Color);
  if (F.exec() != QDialog::Accepted) return false;
  // Read only for a trajectory; for the other kinds the field is hidden and MaxPoints stays as it
  // was.
  if (Trajectory) MaxPoints = int32_t(std::lround(F.edPointNumber->value()));
  SetColor(F.GetColor());
  return true;
}

std::vector<TVector3>* TAnimationVector::TrajectoryPoints() const {
  // Without a polyline the result is null, which makes AppendTrajectoryPoint and ClearTrajectory
  // do nothing.
  if (!FTrajectory || FTrajectory->Elements.empty() || !FTrajectory->Elements[0]->Mesh)
    return nullptr;
  return &FTrajectory->Elements[0]->Mesh->Vertices;
}

void TAnimationVector::AppendTrajectoryPoint(const TVector3& P, double Size) {
  if (std::vector<TVector3>* Points = TrajectoryPoints())
    AppendLimitedPoint(*Points, MaxPoints, P, Size);
}

void TAnimationVector::ClearTrajectory() {
  // Swapping with an empty vector also gives the memory back, which clear() would not do.
  if (std::vector<TVector3>* Points = TrajectoryPoints()) std::vector<TVector3>().swap(*Points);
}

int32_t ReadAnimationVectorKeys(TReadUtilRec& Rec, TAnimationVector& Vector) {
  return ReadKeysUntilBlock(Rec, "grvar", "with grwindowvar; (no with grvar;)",
                            [&](const std::string& Key, const std::string& Value, int32_t& Err) {
                              if (Key == "color") {
                                const int32_t C = ReadHex(Value, Err);
                                // A number that cannot be read leaves the vector unchanged and is
                                // reported through Err. A readable colour outside the standard
                                // ones is ignored by SetColor without an error.
                                if (Err == 0) Vector.SetColor(C);
                              } else if (Key == "maxtrgpointcount") {
                                const int32_t N = ReadInt(Value, Err);
                                // The limit is held at 1 or more: 0 and -5 both give 1.
                                if (Err == 0) Vector.MaxPoints = std::max<int32_t>(1, N);
                              } else if (Key == "visible") {
                                Vector.SetVisible(TrimText(Value) == "true");
                              } else {
                                // False marks the key as unknown; a known key with a bad value
                                // still returns true and leaves the error in Err.
                                return false;
                              }
                              return true;
                            });
}
