// The model object: one multibody model, the root of a model folder or the
// object inside an included or external subsystem.
//
// TVXObject holds what every model object has (scene settings, size, type,
// changed state, folder and name, identifiers, gravity, placement,
// subsystems, graphic objects); TVXSimpleObject adds the element lists and
// the operations over them: counting and indexing elements by kind across
// included subsystems, dotted full names and lookup by them, body codes,
// verification, placement of subsystems, refresh and picker lists.
//
// The element families above this unit (joints, forces, contacts, subsystem
// holders, connections) live in owning lists of TBasicElement items; the
// model reaches a subsystem's object through the element protocol
// (GetHeldObject, GetHolderKind) and a link element's questions through
// TVisualElement, so those families plug in without changes here.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "elementbase/BasicElement.h"
#include "foundation/OwningLists.h"
#include "foundation/Vectors.h"
#include "graphics3d/elements/ElementModel.h"

class TIdentifier;
class TIdentifierList;
class TInpGraphicObject;
class TVXSimpleObject;

// Services of the units above the model object: the topology analysis and
// the joint transforms. Empty until those units install them.
struct TModelServices {
  std::function<void(TVXSimpleObject* Model)> AnalyzeTopology;
  std::function<void(TVXSimpleObject* Model, TBasicElement* Joints)> UpdateJointTransforms;
};
extern TModelServices ModelServices;

// A service of the units above the model was asked for before the program
// installed it (a start-up that forgot InstallJointServices): a fault of the
// program, reported where it shows rather than skipped.
class EServicesNotInstalled : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// An owning list of elements with a typed accessor.
class TElementList : public TOOList {
 public:
  TBasicElement* Element(int32_t Index) const { return static_cast<TBasicElement*>(Get(Index)); }
};

// The list of graphic objects of a model (kind 11).
class TGrObList : public TOOList {
 public:
  TInpGraphicObject* Object(int32_t Index) const;
};

// A scene grid of the animation windows.
class TGrid : public TObject {
 public:
  int32_t Plane = 0;  // 0 X-Y, 1 Y-Z, 2 X-Z
  TVector3 Origin;
  TMatrix3 Rotation;  // by rows
  TVector3 Normal;
  explicit TGrid(int32_t Kind) { SetPlane(Kind); }
  void SetPlane(int32_t Kind);
};

// A picker list: lines that carry an element ("name#") or a sub-list
// ("name$"); the plain first lines carry nothing.
struct TPickerLine {
  std::string Text;
  TObject* Object = nullptr;                // the element of a leaf
  std::shared_ptr<struct TPickerList> Sub;  // the sub-list of a "$" line
};
struct TPickerList {
  std::vector<TPickerLine> Lines;
};

class TVXObject : public TBasicElement, public TGraphicElementModel {
 public:
  bool Modified = false;
  int32_t BkgColor = 245 | (235 << 8) | (239 << 16);
  int32_t GridColor = 255 << 16;  // pure blue
  float AxesSaturation = 100;
  double GridStep = 0.5;
  uint8_t SelectionStyle = 1;
  std::array<double, 3> AxisLength{3.0, 3.0, 3.0};
  std::function<void(TBasicElement* Element)> OnElementChanged;
  TBasicElement* LastChanged = nullptr;
  std::function<void(TVXObject* Sender)> OnDestroy;
  std::string DirName;
  int32_t SimIndex = 0;
  int32_t LibraryNumber = 0;
  std::function<void(TStrings& Lines)> OnSave;
  uint8_t ObjectType = 0;  // 0 "mbs", 1 "railvehcl"
  bool IsChanged =
      false;  // the field the Part calls Changed (the name is taken by the element protocol)
  double Size = 1.0;
  TElementList Subsystems;  // subsystem holders, kind 3
  std::string Dir;          // the folder that holds the model's folder
  double LinearIncrement = 0.05;
  double AngleIncrement = 5.0;
  int32_t SceneIndex = -1;
  std::array<std::string, 3> Gravity{"", "", "-1.0"};
  std::unique_ptr<TIdentifierList> Identifiers;  // kind 12
  TVector3 Position;
  TMatrix3 Rotation;
  std::array<std::string, 3> Shift1Text, Shift2Text;
  TMatrix3 PlaceRotation;
  TVector3 PlaceShift;
  std::array<int32_t, 3> PlaceAxis{0, 0, 0};
  std::array<double, 3> PlaceAngle{0, 0, 0};
  TGrObList GraphicObjects;  // kind 11
  TOOList Grids;             // three TGrid
  bool Verified = false;
  std::string FileExt;
  std::string FileName = "input";
  TMatrix3 CameraRotation;
  TVector3 CameraTarget;
  double CameraDistance = 10.0;
  // The description held the view lines ("a=", "target="); a model window
  // writes them back even when its view was not moved.
  bool ViewSettingsRead = false;

  explicit TVXObject(TBasicElement* AOwner);
  ~TVXObject() override;

  // Element protocol.
  TBasicElement* Create(TBasicElement* AOwner) const override;
  bool IsModelObject() const override { return true; }
  TIdentifierList* GetIdentifierList() const override { return Identifiers.get(); }
  void ElementChanged(TBasicElement* Element) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  // Added virtual operations.
  virtual void SetSize(double ASize);
  virtual void SetType(uint8_t AType) { ObjectType = AType; }
  virtual void SetChanged(bool Value);
  virtual std::string GetPath() const;
  virtual void GraphicObjectRemoved(int32_t Index);
  virtual void Clear();
  virtual int32_t ElementCount(int32_t Kind, bool All) const = 0;
  virtual TObject* ElementByIndex(int32_t Index, int32_t Kind, bool All) const = 0;
  virtual void Refresh() {}

  // The root of the model (the object without owner above this one).
  TVXObject* Root();
  const TVXObject* Root() const;
  // The model objects of the subsystem holders, in order (holders without a
  // model object are skipped), with each holder's kind.
  std::vector<std::pair<TVXSimpleObject*, int32_t>> SubsystemObjects() const;
  // The owner as a model object (nullptr for a root).
  TVXObject* OwnerObject() const;

  double GetAxeLength(int32_t I) const { return AxisLength[size_t(I - 1)]; }
  void SetAxeLength(int32_t I, double Value) { AxisLength[size_t(I - 1)] = Value; }
  void SetAxesSaturation(float Value) { AxesSaturation = Value; }
  void SetBkgColor(int32_t Value) { BkgColor = Value; }
  void SetGridColor(int32_t Value) { GridColor = Value; }
  void SetGridStep(double Value) { GridStep = Value; }
  void SetSelectionStyle(uint8_t Value) { SelectionStyle = Value; }
  void SetDirName(const std::string& AName);
  void SetLibraryNumber(int32_t N);
  void SetSimIndex(int32_t N);

  // What graphic elements need of their model.
  double CharacteristicSize() const override { return Size; }
  long double EvaluateText(const std::string& Text) const override;
  std::unique_ptr<TElementFunction> Compile(
      const std::vector<std::string>& Texts,
      const std::vector<std::string>& VarNames) const override;
};

class TVXSimpleObject : public TVXObject {
 public:
  std::function<void(TVXSimpleObject*Sender)> OnClear, OnCleared;
  TList1 AllBodies;
  TList1 BodyIndexList;
  TList1 AllJoints;
  std::function<void(double Size)> OnSizeChanged;
  mutable TList1 OwnJointsCache;
  TElementList Bodies;  // kind 1
  TElementList Joints;  // kind 2
  TElementList WFrcs;   // kind 14
  TElementList BFrcs;   // kind 4
  TElementList LFrcs;   // kind 5
  TElementList CFrcs;   // kind 6
  TElementList AFrcs;   // kind 7
  TElementList SFrcs;   // kind 8
  TElementList Connections;
  TElementList CollisionHandlers;
  std::vector<TElementList*> GraphicRefLists;
  std::vector<TElementList*> LinkLists;
  bool EqnOk = false;
  uint8_t EqType = 0;
  int32_t Generation = 0;
  int32_t Language = -1;
  double TreeDepth = 0;
  bool AutoGravity = true;
  TBasicElement* Holder = nullptr;  // the subsystem holder of this object; nullptr for a root
  std::vector<int32_t> JointSeq;

  explicit TVXSimpleObject(TBasicElement* AOwner);
  ~TVXSimpleObject() override;

  TBasicElement* Create(TBasicElement* AOwner) const override;
  TBasicElement* GetHolder() const override { return Holder; }
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;

  void SetSize(double ASize) override;
  void SetChanged(bool Value) override;
  void GraphicObjectRemoved(int32_t Index) override;
  void Clear() override;
  int32_t ElementCount(int32_t Kind, bool All) const override;
  TObject* ElementByIndex(int32_t Index, int32_t Kind, bool All) const override;
  void Refresh() override;
  // The model's folder: Dir/name for a root; an external sub-model's is found
  // beside the root model or in a library folder (empty when none has it).
  virtual std::filesystem::path ModelFolder() const;
  // The name of that folder, which also names the model's generated units.
  virtual std::string ModelFolderName() const;
  // The file of the model library that computes this object (empty when its
  // folder is not found).
  std::filesystem::path ModelLibraryPath() const;
  virtual bool ModelLibraryExists() const;
  // Deletes the model library of this object's folder (a changed model has
  // no library until it is built again); false when it could not be removed.
  bool DeleteModelLibrary() const;
  virtual void UpdateLists(bool Analyze);
  // Recomputes the joint transforms; installed by the topology unit.
  virtual void UpdateJointTransforms(TBasicElement* AJoints);
  // The model description file (model/ModelFile.cpp): the description as
  // text, a copy of a whole model through its text, loading and saving.
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  virtual bool Load(const std::filesystem::path& Path);
  virtual bool SaveModel();

  // Element lists by kind (modulo 128); nullptr for other kinds.
  const TList1* GetList(int32_t Kind, bool All) const;
  const TList1* GetOwnJoints() const;
  int32_t IndexOf(int32_t Kind, const TObject* Element, bool All) const;
  int32_t IndexOfElement(int32_t Kind, const TObject* Element) const;
  int32_t BodyNumber(const TBody* Body) const;
  int32_t BodyIndex(const TBody* Body) const;
  TBody* FindBody(const std::string& AName) const;
  int32_t BodyIndexByName(const std::string& AName) const { return BodyIndex(FindBody(AName)); }
  void GetFullName(const TObject* Element, bool FromRoot, std::string& S) const;
  std::string FullName(const TObject* Element, bool FromRoot) const;
  std::string FullNameOrNone(const TObject* Element) const;
  TObject* FindByFullName(int32_t Kind, const std::string& AName, bool FromRoot) const;
  std::string GetObjectPrefix(const TVXObject* Object, bool WithRoot) const;
  int32_t JointNumber(const std::string& AName) const;
  std::string GetJointName(int32_t N) const;
  std::string GetBodyName(int32_t N) const;
  std::string GetJointFullName(TBasicElement* Element, int32_t Index) const;
  TObject* FindElementByNumber(TBasicElement* Element, int32_t Kind, int32_t ANumber) const;
  int32_t IdentifierCount() const;
  bool SetIdentifierValue(const std::string& AFullName, bool FromRoot, double Value);
  int32_t SetBodyImageIndex(const std::string& BodyName, const std::string& IndexText);

 private:
  // Bodies by their lower-case full names, built from AllBodies on demand so
  // that reading a large model does not scan every body for every reference.
  // A hit is checked against the body's current name; a miss or a renamed
  // body rebuilds the index once. Among equal names the index keeps the
  // first in list order as of its last rebuild. The index holds no names:
  // an open-addressed table of slots, each the high half of a name's hash
  // and the body's place in AllBodies plus one (0 for an empty slot), probed
  // from the hash's low bits.
  void RebuildBodyNameIndex() const;
  TBody* LookupBodyName(const std::string& LowerName, bool Fresh) const;
  mutable std::vector<uint64_t> BodyNameIndex;
  mutable uint64_t BodyNameIndexGeneration = 0;
  uint64_t AllBodiesGeneration = 1;

 public:
  void UpdatePlacement();
  // The joints of this object and its included subsystems (not all levels)
  // that are fict joints and not cut (model/Topology.cpp).
  int32_t CountFictJoints() const;
  // Removes and destroys every joint at every level that is a free cut joint
  // (cut and imposing no constraint), then rebuilds the joint lists of the
  // objects that held one, up to the root, and of this object.
  void RemoveFreeCutJoints();
  // The force laws of the bipolar forces, the special forces and the joints,
  // in this order, each under the full name its element lists it with; the
  // elements of this object and its included subsystems (model/ModelFile.cpp).
  std::vector<std::pair<std::string, TBasicElement*>> GetLawHolders() const;
  // False when a subsystem at any level is held as external and has linear
  // equations.
  bool NoLinearExternalSubsystem() const;
  // The full names (relative to this object) of the identifiers of every
  // level, in element order.
  TStrings IdentifierFullNames() const;

  std::shared_ptr<TPickerList> GetSubsystemTree(TVXSimpleObject* Object);
  std::shared_ptr<TPickerList> GetIdentifierNameList();
  std::shared_ptr<TPickerList> GetNameList(int32_t Kind, bool Linked);

 private:
  void SetupLists();
};

// What the identifier window asks of the model object that owns a list (the
// window's hooks are set to these by InstallModelIdentifierHooks, model/ui).
// Marks the model changed.
void IdentifierOwnerChanged(TVXObject* Owner);
// Replaces OldName by NewName in the expressions of the model's elements
// (NewName equal to OldName counts the uses); the count, with a report of the
// elements and their numbers of uses.
int32_t IdentifierUses(TVXObject* Owner, const std::string& OldName, const std::string& NewName,
                       std::string& Report);

// Sets IdentifierRenameHook (foundation) to rename an identifier's uses in
// the elements of the model object that owns its list.
void InstallIdentifierRenameHook();

// Marker objects of the three coordinate axes (the animation windows tell
// picked axes by them).
extern std::array<TObject*, 3> AxisMarkers;
