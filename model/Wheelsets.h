// Railway wheelsets: the model object of a wheelset subsystem with the values
// the railway simulation reads (wheel radius, half of the wheelset base) and a
// standard picture from the installation whose parts follow these values,
// and the wheelset keys of the subsystem block.
//
// The picture is the wheelset's first graphic object; its elements, counted
// from 1: 1 the axle (CYLINDER), 2 and 3 the wheels (PROFILED), 4 and 5 two
// further parts (CYLINDER) shown or hidden. An operation leaves a part that
// is missing or of another kind alone.
#pragma once

#include <cstdint>
#include <string>

#include "model/VXObject.h"

class TBody;
class TGraphicElement;
class TInpGraphicObject;

namespace WheelsetPicture {
constexpr int32_t Simple = 0;
constexpr int32_t Fine = 1;
constexpr int32_t User = 2;
}  // namespace WheelsetPicture

// The included model object of a wheelset subsystem.
class TRailWheelNew : public TVXSimpleObject {
 public:
  double WheelRadius = 0.525;
  double HalfBase = 0.79;
  double PartPosition = 0.55;
  double PartRadius = 0.45;
  int32_t WheelsetType = -1;  // 0 "5dof", 1 "6dof", 2 "7dof"
  int32_t GraphicKind = -1;   // 0 "simple", 1 "fine", 2 "user"

  explicit TRailWheelNew(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TRailWheelNew(AOwner); }
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;

  virtual double GetWheelRadius() const { return WheelRadius; }
  virtual double GetHalfBase() const { return HalfBase; }

  // Stores the value (0.525 for a radius below 0.05) and writes the stored
  // value into the wheels' profile scale.
  void SetWheelRadius(double X);
  // Stores the value (0.79 below 0.1) and places the wheels at plus and minus
  // the stored value.
  void SetHalfBase(double X);
  double GetAxleLength() const;
  void SetPictureWidth(double X);
  bool HasItem4() const;
  bool HasItems4and5() const;
  void UpdatePictureParts(double X);
  void ShowPictureParts(bool Show);
  void UpdatePicture(bool Both);
  void SetPartRadius(double X);
  TBody* FindPartKind3() const;
  TBody* FindPartKind2() const;
  // The body that carries the standard picture: of kind 3 for a wheelset
  // type other than 0, of kind 2 for type 0; nullptr when there is none.
  TBody* PictureBody() const;
  // The picture has the parts of a standard one (axle, two wheels, two
  // further parts), which the size and part operations act on.
  bool HasStandardPicture() const;
  // Loads the standard picture of kind 0 or 1 from the installation and fits
  // it to the wheelset; any kind is recorded. False when the picture file is
  // missing (reported as reader error 207; nothing changes).
  bool SetGraphicKind(int32_t Kind);

  // The picture (the first graphic object) and its element N counted from 1
  // when it is of Kind; nullptr otherwise.
  TInpGraphicObject* Picture() const;
  TGraphicElement* PictureElement(int32_t N, int32_t Kind) const;

 private:
  bool IsShown(const TGraphicElement* E) const;
  void UpdatePictureGeometry();
};

// The wheelset of the simulation program whose radius and base come from
// its identifiers "RadiusWheel" and "WSetBase" (the half-base is half of it).
class TRailWheelDWR : public TRailWheelNew {
 public:
  explicit TRailWheelDWR(TBasicElement* AOwner) : TRailWheelNew(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TRailWheelDWR(AOwner); }
  double GetWheelRadius() const override;
  double GetHalfBase() const override;
};

// After the wheelset's own description has been read: a first body of kind
// 1 (rigid) becomes the wheelset body (kind 2), keeping its mass data.
void WheelsetDescriptionRead(TRailWheelNew& W);

// The names of the wheelset types and picture kinds as the block writes them.
std::string WheelsetTypeName(int32_t Type);
std::string WheelsetGraphicName(int32_t Kind);
// The wheelset keys of the subsystem header line: " wtype=...;" " go=...;"
// "semibase=...; " "radius=...; " appended to the last line.
void WriteWheelsetKeys(const TRailWheelNew& W, TStrings& Lines);
// One wheelset key of the header line (lower-cased); false for another key.
bool ReadWheelsetKey(TRailWheelNew& W, const std::string& Key, const std::string& Value,
                     int32_t& Err);
