// Graphic objects of a model: a list of graphic elements with a placement of
// its own, its text ("OBJECT;" with placement keys and the texts of its
// elements), the "with images" section of a model description, graphic-object
// files (.vxi) and the reader of that text.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/Vectors.h"
#include "graphics3d/elements/GraphicElement.h"
#include "model/VXObject.h"

class TInpGraphicObject : public TBasicElement {
 public:
  bool Wireframe = false;
  TVector3 Position;
  TMatrix3 Rotation;
  // The elements in drawing and text order (owned).
  std::vector<std::unique_ptr<TGraphicElement>> Elements;
  int32_t ImageIndex = -1;
  std::array<int32_t, 3> RotAxes{0, 0, 0};
  std::array<double, 3> RotAngles{0, 0, 0};  // degrees
  std::array<std::string, 3> goshift1, goshift2;
  bool Flag = true;
  uint8_t RotationStyle = 1;  // 1 "gorotation" (from the right), 0 "gorot" (from the left)

  explicit TInpGraphicObject(TBasicElement* AOwner);
  ~TInpGraphicObject() override;
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void SetOwner(TBasicElement* AOwner) override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Scan(const TScanProc& Proc, void* Data) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  // The model object whose identifiers the expressions use (nullptr: none).
  TVXObject* Model() const;
  // Appends a new element of Kind, evaluated over the object's model.
  TGraphicElement* AddElement(int32_t Kind);

  void UpdatePlacement();
  void UpdateGeometry();
  // Replaces the elements by those of the first object of a graphic-object
  // file. False when the file is missing (elements kept), or yields no
  // object (elements emptied).
  bool LoadFromFile(const std::filesystem::path& AFileName);
  // Writes the object's text to a graphic-object file (replaced atomically);
  // a file that cannot be written is reported in an error box and gives false.
  bool SaveToFile(const std::filesystem::path& AFileName);
  void SetWireframe(bool Value);
  // Mass M, centre of mass C and inertia tensor J about the origin of the
  // frame that shows the object, in that frame's axes.
  // Returns the number of elements left out because a solid cannot be
  // integrated over their open surface.
  int32_t GetMassProperties(double& M, TVector3& C, TMatrix3& J) const;
  void GetBounds(TVector3& Min, TVector3& Max) const;
  void RenumberReferences(int32_t Removed);
};

// The two prebuilt arrows that the animation windows reshape and draw for
// every vector: a cone head on a thin shaft, and the same with a ring for
// angular quantities and moments. Built with their geometry by
// MakeArrowObjects (InstallModelServices, at start-up), freed by
// FreeArrowObjects (at program end); nullptr outside that time.
extern TInpGraphicObject* VectorArrowObject;
extern TInpGraphicObject* MomentArrowObject;
TInpGraphicObject* MakeVectorArrow();
TInpGraphicObject* MakeMomentArrow();
void MakeArrowObjects();
void FreeArrowObjects();

// The outcome of a graphic-object reading: 0 or a result code, with the line
// (counted from 1) where reading stopped and the last statement read.
struct TGraphicReadResult {
  int32_t Code = 0;
  int32_t Line = 0;
  std::string LastValue;
};

// Reads graphic objects from Lines, beginning at LineIndex, into List (an
// owning list); objects and elements get Model as owner. Stops at "END;"
// (also at the end of the lines) or at the first error, and then clears
// List. The lines read are blanked (not removed, so that line numbers stay
// those of the text) and LineIndex is left at the last line used. Without
// ClearOnError the reading goes on after an error at the next line that
// starts an object or an element, and keeps what it read; the result is
// then that of the first error.
TGraphicReadResult ReadGraphicObjects(TVXObject* Model, TOOList& List, TStrings& Lines,
                                      int32_t& LineIndex, bool ClearOnError = true);

// Reports the first error of a reading of graphic objects (its code, line
// and value) in an error box; nothing when there was none.
void ReportGraphicReadError(const TGraphicReadResult& Result);

// The "with images" section of a model description: "with images;", every
// object's text indented by two blanks, "end;". Nothing without objects.
void WriteImagesSection(TVXObject* Model, TStrings& Lines);

// Reads the section whose "with images;" statement was the last the scanner
// gave: the objects are read from the line after the scanner's line index
// into the model's list, then every object's geometry is updated, and the
// scanner goes on behind the section. A faulty section is reported (code,
// line and value of its first error); the faulty item is passed over and the
// other objects keep their places. True when the section had no error.
bool ReadImagesSection(TVXObject* Model, TReadUtilRec& Rec);
