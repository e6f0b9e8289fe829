/*
 * Keeps a wheelset's dimensions and its picture in step. The setters store a number first and then
 * write it into fixed elements of the first graphic object: 1 is the axle cylinder, 2 and 3 are
 * the profiled wheels, 4 and 5 are extra cylinders that count as hidden while their radius is
 * tiny. When an expected element is missing, a setter keeps the number and leaves the picture
 * alone. Exchanging the picture therefore reads its state first, loads the new one and runs the
 * setters again. The last functions write and read the same values as description keys.
 */
#include "model/Wheelsets.h"

#include <cmath>

#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "platform/Paths.h"

namespace {

const char* const WheelsetTypeNames[3] = {"5dof", "6dof", "7dof"};
const char* const GraphicNames[3] = {"simple", "fine", "user"};

// Numbers written into the picture's texts.
std::string PictureNumber(double X) { return FormatGeneral(X, 6); }

ICylRec* Cylinder(TGraphicElement* E) { return E != nullptr ? E->ParamsAs<ICylRec>() : nullptr; }

}  // namespace

std::string WheelsetTypeName(int32_t Type) { return StringArrayItem(Type, WheelsetTypeNames, 2); }
std::string WheelsetGraphicName(int32_t Kind) { return StringArrayItem(Kind, GraphicNames, 2); }

TRailWheelNew::TRailWheelNew(TBasicElement* AOwner) : TVXSimpleObject(AOwner) {}

// The type and graphic kind are copied directly, so no picture file is loaded here. The two
// dimensions go through the setters, which also write them into whatever picture the base copy
// left.
void TRailWheelNew::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TVXSimpleObject::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TRailWheelNew*>(Source);
  if (S == nullptr) return;
  WheelsetType = S->WheelsetType;
  GraphicKind = S->GraphicKind;
  SetHalfBase(S->GetHalfBase());
  SetWheelRadius(S->GetWheelRadius());
}

TInpGraphicObject* TRailWheelNew::Picture() const {
  return GraphicObjects.Count() > 0 ? GraphicObjects.Object(0) : nullptr;
}

// N counts from 1. A wrong number or an element of another kind gives nullptr, which is what lets
// callers use the parameter record without checking its type.
TGraphicElement* TRailWheelNew::PictureElement(int32_t N, int32_t Kind) const {
  TInpGraphicObject* P = Picture();
  if (P == nullptr || N < 1 || size_t(N) > P->Elements.size()) return nullptr;
  TGraphicElement* E = P->Elements[size_t(N - 1)].get();
  return E->Kind == Kind ? E : nullptr;
}

void TRailWheelNew::UpdatePictureGeometry() {
  if (TInpGraphicObject* P = Picture()) P->UpdateGeometry();
}

bool TRailWheelNew::IsShown(const TGraphicElement* E) const {
  auto* C = E != nullptr ? E->ParamsAs<ICylRec>() : nullptr;
  return C != nullptr && ::EvaluateText(Identifiers.get(), C->r1) > 0.01;
}

void TRailWheelNew::SetWheelRadius(double X) {
  // Too small a radius is replaced, not clamped: 0.03 becomes 0.525, while 0.46 is kept.
  WheelRadius = X < 0.05 ? 0.525 : X;
  TGraphicElement* W2 = PictureElement(2, gekProfiled);
  TGraphicElement* W3 = PictureElement(3, gekProfiled);
  if (W2 == nullptr || W3 == nullptr) return;
  // The wheels show the radius the wheelset keeps.
  W2->ParamsAs<IprfRec>()->pscaley = WheelRadius;
  W3->ParamsAs<IprfRec>()->pscaley = WheelRadius;
  UpdatePictureGeometry();
}

void TRailWheelNew::SetHalfBase(double X) {
  // Below 0.1 the default 0.79 is used. A value of 0.75 puts the wheels at "0.75" and "-0.75"; the
  // member keeps full precision, the texts six digits.
  HalfBase = X < 0.1 ? 0.79 : X;
  TGraphicElement* W2 = PictureElement(2, gekProfiled);
  TGraphicElement* W3 = PictureElement(3, gekProfiled);
  if (W2 == nullptr || W3 == nullptr) return;
  W2->Shift[1] = PictureNumber(HalfBase);
  W3->Shift[1] = PictureNumber(-HalfBase);
  UpdatePictureGeometry();
}

double TRailWheelNew::GetAxleLength() const {
  if (ICylRec* C = Cylinder(PictureElement(1, gekCylinder)))
    return std::fabs(::EvaluateText(Identifiers.get(), C->h));
  return 2.2;
}

void TRailWheelNew::SetPictureWidth(double X) {
  TGraphicElement* A = PictureElement(1, gekCylinder);
  if (A == nullptr) return;
  // The length and the shift must change together: a width of 2.2 gives a shift of 1.1.
  A->ParamsAs<ICylRec>()->h = PictureNumber(X);
  A->Shift[1] = PictureNumber(X / 2);
  UpdatePictureGeometry();
}

bool TRailWheelNew::HasItem4() const { return IsShown(PictureElement(4, gekCylinder)); }

bool TRailWheelNew::HasItems4and5() const {
  return IsShown(PictureElement(4, gekCylinder)) && IsShown(PictureElement(5, gekCylinder));
}

void TRailWheelNew::UpdatePictureParts(double X) {
  // Stored before the picture is checked, so a later call can apply the position again.
  PartPosition = X;
  TGraphicElement* P4 = PictureElement(4, gekCylinder);
  TGraphicElement* P5 = PictureElement(5, gekCylinder);
  if (P4 == nullptr || P5 == nullptr) return;
  if (HasItems4and5()) {
    // Both parts at the same distance from the middle, on either side.
    P4->Shift[1] = PictureNumber(std::fabs(X) + 0.05);
    P5->Shift[1] = PictureNumber(-(std::fabs(X) + 0.05));
  } else {
    // A single part keeps the sign of its position: -0.3 gives -0.25 here, whereas the pair above
    // would stand at 0.35 and -0.35.
    P4->Shift[1] = PictureNumber(X + 0.05);
  }
  UpdatePictureGeometry();
}

void TRailWheelNew::ShowPictureParts(bool Show) {
  ICylRec* C4 = Cylinder(PictureElement(4, gekCylinder));
  ICylRec* C5 = Cylinder(PictureElement(5, gekCylinder));
  if (C4 == nullptr || C5 == nullptr) return;
  if (Show) {
    // Showing brings back only part 4; part 5 keeps its radius until UpdatePicture decides about
    // it.
    C4->r1 = C4->r2 = PictureNumber(PartRadius);
  } else {
    C4->r1 = C4->r2 = "0.005";
    C5->r1 = C5->r2 = "0.005";
  }
  // Must follow the radius changes, because the placement depends on which parts count as shown.
  UpdatePictureParts(PartPosition);
  UpdatePictureGeometry();
}

void TRailWheelNew::UpdatePicture(bool Both) {
  ICylRec* C4 = Cylinder(PictureElement(4, gekCylinder));
  ICylRec* C5 = Cylinder(PictureElement(5, gekCylinder));
  if (C4 == nullptr || C5 == nullptr) return;
  C4->r1 = C4->r2 = PictureNumber(PartRadius);
  C5->r1 = C5->r2 = Both ? PictureNumber(PartRadius) : std::string("0.005");
  UpdatePictureParts(PartPosition);
}

void TRailWheelNew::SetPartRadius(double X) {
  PartRadius = X;
  ICylRec* C4 = Cylinder(PictureElement(4, gekCylinder));
  ICylRec* C5 = Cylinder(PictureElement(5, gekCylinder));
  if (C4 == nullptr || C5 == nullptr) return;
  // Read before part 4 changes, since the test evaluates the radii of both parts. A hidden part 5
  // stays hidden.
  const bool Both = HasItems4and5();
  C4->r1 = C4->r2 = PictureNumber(X);
  if (Both) C5->r1 = C5->r2 = PictureNumber(X);
  UpdatePictureGeometry();
}

TBody* TRailWheelNew::FindPartKind3() const {
  for (int32_t I = 0; I < Bodies.Count(); ++I)
    if (auto* B = dynamic_cast<TBody*>(Bodies.Element(I)); B != nullptr && B->Kind == 3) return B;
  return nullptr;
}

TBody* TRailWheelNew::FindPartKind2() const {
  for (int32_t I = 0; I < Bodies.Count(); ++I)
    if (auto* B = dynamic_cast<TBody*>(Bodies.Element(I)); B != nullptr && B->Kind == 2) return B;
  return nullptr;
}

TBody* TRailWheelNew::PictureBody() const {
  // Type 0 hangs its picture on the first body of kind 2, the other types on the first of kind 3.
  return WheelsetType != 0 ? FindPartKind3() : FindPartKind2();
}

bool TRailWheelNew::HasStandardPicture() const {
  return PictureElement(1, gekCylinder) != nullptr && PictureElement(2, gekProfiled) != nullptr &&
         PictureElement(3, gekProfiled) != nullptr && PictureElement(4, gekCylinder) != nullptr &&
         PictureElement(5, gekCylinder) != nullptr;
}

bool TRailWheelNew::SetGraphicKind(int32_t Kind) {
  if (Kind == GraphicKind) return true;
  TBody* B = PictureBody();
  if ((Kind == WheelsetPicture::Simple || Kind == WheelsetPicture::Fine) && B != nullptr) {
    const std::string Name = Kind == WheelsetPicture::Fine ? "rwfine.vxi" : "rwsimple.vxi";
    const auto File = ResolveInstallPath(InstallRoot, "bin/graph/" + Name);
    // On failure the old picture and GraphicKind both stay as they were.
    if (!File) {
      ShowReadError(207, (std::filesystem::path(InstallRoot) / "bin" / "graph" / Name).string(), 1);
      return false;
    }
    // These values are read from the old picture, so they must be taken before it is deleted
    // below.
    const bool S4 = HasItem4();
    const bool S45 = HasItems4and5();
    const double R = PartRadius;
    const double P = PartPosition;
    const double L = GetAxleLength();
    auto* G = new TInpGraphicObject(this);
    G->LoadFromFile(*File);
    G->Name = "goWSet";
    if (B->GraphicIndex < 0) {
      GraphicObjects.Add(G);
      G->ImageIndex = GraphicObjects.Count() - 1;
      B->SetGraphicIndex(G->ImageIndex);
    } else {
      const int32_t Index = B->GraphicIndex;
      if (Index < GraphicObjects.Count()) {
        TInpGraphicObject* Old = GraphicObjects.Object(Index);
        GraphicObjects.Extract(Old);
        Old->ImageIndex = -1;  // its removal renumbers nothing
        delete Old;
        // The new object takes the same place in the list, so the body's index and those of other
        // objects remain valid.
        GraphicObjects.Insert(Index, G);
      } else {
        GraphicObjects.Add(G);
        B->SetGraphicIndex(GraphicObjects.Count() - 1);
      }
      G->ImageIndex = B->GraphicIndex;
    }
    G->UpdateGeometry();
    // The loaded file brings its own dimensions; the wheelset's are written over them.
    SetWheelRadius(WheelRadius);
    SetHalfBase(HalfBase);
    SetPictureWidth(L);
    ShowPictureParts(S4);
    if (S4) {
      UpdatePicture(S45);
      SetPartRadius(R);
      UpdatePictureParts(P);
    }
  }
  // Also reached for the user kind or without a picture body; then only the number changes.
  GraphicKind = Kind;
  return true;
}

double TRailWheelDWR::GetWheelRadius() const {
  return ::EvaluateText(Identifiers.get(), "RadiusWheel");
}

double TRailWheelDWR::GetHalfBase() const {
  // The identifier holds the full base: 1.58 gives 0.79.
  return ::EvaluateText(Identifiers.get(), "WSetBase") / 2;
}

void WheelsetDescriptionRead(TRailWheelNew& W) {
  if (W.Bodies.Count() == 0) return;
  // PictureBody finds the body of a type 0 wheelset by kind 2, so a first body read with kind 1 is
  // changed to it.
  if (auto* B = dynamic_cast<TBody*>(W.Bodies.Element(0)); B != nullptr && B->Kind == 1)
    B->Kind = 2;
}

void WriteWheelsetKeys(const TRailWheelNew& W, TStrings& Lines) {
  // The keys are appended to the last line, so an empty list needs one first.
  if (Lines.empty()) Lines.emplace_back();
  std::string& L = Lines.back();
  // A type without a name (the coupled wheels, 3) is written as its number,
  // which the reader takes back.
  std::string Type = WheelsetTypeName(W.WheelsetType);
  if (Type.empty() && W.WheelsetType >= 0) Type = std::to_string(W.WheelsetType);
  L += " wtype=" + Type + ";";
  L += " go=" + WheelsetGraphicName(W.GraphicKind) + ";";
  L += "semibase=" + FormatGeneral(W.GetHalfBase(), 15) + "; ";
  L += "radius=" + FormatGeneral(W.GetWheelRadius(), 15) + "; ";
}

bool ReadWheelsetKey(TRailWheelNew& W, const std::string& Key, const std::string& Value,
                     int32_t& Err) {
  if (Key == "wtype") {
    W.WheelsetType = NameToIndex(TrimText(Value), WheelsetTypeNames, 2);
  } else if (Key == "go") {
    // The picture itself comes with the subsystem's description.
    W.GraphicKind = NameToIndex(TrimText(Value), GraphicNames, 2);
  } else if (Key == "semibase") {
    // The sign is dropped before the setter applies its lower limit: -0.8 is read as 0.8, and 0.05
    // ends as 0.79.
    W.SetHalfBase(std::fabs(ReadFloat(Value, Err)));
  } else if (Key == "radius") {
    W.SetWheelRadius(std::fabs(ReadFloat(Value, Err)));
  } else {
    // Tells the caller that the key is none of these four and that nothing was changed.
    return false;
  }
  return true;
}
