// Subsystems of a model and connections to them.
//
// A subsystem holder (TSubsystem, element kind 3) sits in its owner's
// subsystem list and owns the subsystem's model object: an included
// subsystem (described inside the owner's file), an external one (loaded
// from a model folder of its own and computed by its own model library) or
// a railway wheelset. A connection (TConnection) joins a link element of the
// model to a point of a body of an external subsystem.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/VXObject.h"

class TVX3DOrientedPoint;
class TMBSSubsystem;

namespace SubsystemKind {
constexpr uint8_t Included = 0;
constexpr uint8_t External = 1;
constexpr uint8_t Wheelset = 2;
constexpr uint8_t Suspension = 3;  // VxInput only
constexpr uint8_t None = 255;
}  // namespace SubsystemKind

// The kind names of the "type" key: "mbsincluded", "mbsexternal", "rwheel"
// and, in VxInput (ProgramKind 1), "suspension".
extern const std::array<const char*, 4> SubsystemKindNames;
// Number of kinds the running program knows (3 in VxSimul, 4 in VxInput).
int32_t SubsystemKindCount();

// The class of a subsystem's object by kind: kinds 0 and 1 make a
// TMBSSubsystem; the wheelset unit (kind 2) and VxInput's suspension unit
// (kind 3) install their makers here. Empty: no object for that kind.
using TSubsystemMaker = std::function<TBasicElement*(TBasicElement* Owner)>;
extern std::array<TSubsystemMaker, 4> SubsystemClass;

// What a kind of subsystem object adds to its "with subs" block: keys of the
// block it reads itself (the wheelset's type, picture and sizes; VxInput's
// suspension is offered every key first), the keys it appends to the first
// line of the block, and what follows the reading of its nested description.
struct TSubsystemKindHooks {
  std::function<bool(TVXSimpleObject* Object, const std::string& Key, const std::string& Value,
                     int32_t& Err)>
      ReadKey;
  bool KeysFirst = false;
  std::function<void(TVXSimpleObject* Object, TStrings& Lines)> WriteKeys;
  std::function<void(TVXSimpleObject* Object)> DescriptionRead;
};
extern std::array<TSubsystemKindHooks, 4> SubsystemKindHooks;

class TSubsystem : public TBasicElement {
 public:
  uint8_t Kind = SubsystemKind::None;
  std::unique_ptr<TBasicElement> Object;  // the subsystem's model object, owned

  explicit TSubsystem(TBasicElement* AOwner);
  ~TSubsystem() override;

  TBasicElement* Create(TBasicElement* AOwner) const override;
  void SetName(const std::string& AName) override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  TBasicElement* GetHeldObject() const override { return Object.get(); }
  int32_t GetHolderKind() const override { return Kind; }

  // A fresh object of the kind's class replaces the old one (nothing happens
  // when Kind is the current kind).
  void SetKind(uint8_t AKind);
  // The object as an included or external model (nullptr for none or another class).
  TMBSSubsystem* ModelObject() const;
  // The object as any model object (a wheelset too).
  TVXSimpleObject* AnyModel() const;
};

class TMBSSubsystem : public TVXSimpleObject {
 public:
  bool SceneVisible = false;
  std::string FolderName;  // model folder of an external subsystem ("parent")

  explicit TMBSSubsystem(TBasicElement* AOwner);

  TBasicElement* Create(TBasicElement* AOwner) const override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  std::string GetPath() const override;
  std::filesystem::path ModelFolder() const override;
  std::string ModelFolderName() const override;
};

// The folder that holds the model folder of an external subsystem's object:
// the root model's own folder or the first library folder that has the
// object's FolderName; empty for other objects and when none has it.
std::string GetSubsystemDir(const TVXSimpleObject* Object);

// Asks for a folder (the caption is the language text); false when the
// person cancelled. The GUI installs it; without it the question is
// answered with "cancel".
extern std::function<bool(const std::string& Caption, std::string& Folder)> SubsystemFolderQuery;

// Loads the model of an external subsystem from the folder FolderName beside
// the root model or in a library folder (asking for a folder when none has
// it). False when it was not loaded. A FolderName that is not a plain folder
// name is refused.
bool LoadExternalSubsystem(TVXSimpleObject* Object, const std::string& FolderName);

// How the load of an external subsystem ended: loaded; not loaded because
// nobody pointed to its folder; or failed (its description does not read,
// its name is no folder name, it would load itself), which fails the
// description that includes it as its own damage would.
enum class TSubsystemLoad { Loaded, NotFound, Failed };
TSubsystemLoad LoadExternalSubsystemFrom(TVXSimpleObject* Object, const std::string& FolderName);

class TConnection : public TBasicElement {
 public:
  TBasicElement* Element = nullptr;           // the connected link element, not owned
  std::unique_ptr<TVX3DOrientedPoint> Point;  // owned; its owner is a body of the subsystem
  int32_t BodyNumber = -2;
  int32_t ElementNumber = -2;
  uint8_t ElementKind = 0;

  TConnection();
  ~TConnection() override;

  // The model object whose Connections hold this connection. The element's
  // kind is the list of the model that holds it.
  void SetElement(TBasicElement* AElement, const TVXSimpleObject* Model);
  void SetPoint(const TVX3DOrientedPoint* APoint);
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

// Sets ConnectionElementHook (model/BiLink.h) to answer a connection's
// element; done at start-up (InstallModelServices) and by the first
// connection.
void InstallConnectionElementHook();

// The kind of a link class name: "tjoint" 2, "tbfrc" 4, "tlfrc" 5, "tafrc" 7,
// "tcontfrc" 6, "tspecialfrc" 8, other names 0 (trimmed, any case).
int32_t ConnectionClassByName(const std::string& Name);
// The class name written for an element kind ("TJoint", ...); "" for others.
std::string ConnectionClassName(int32_t Kind);
// The kind of the list of Model (any level) that holds Element, 0 when none.
int32_t LinkKindOf(const TVXSimpleObject* Model, const TBasicElement* Element);

// Readers of the blocks (after their "with" statement); the result is the
// code of the block that follows, 0 after an error (ErrorFlag set).
int32_t ReadSubsBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
int32_t ReadConnBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
// Writes the "with conn" block of a connection that has an element.
void WriteConnBlock(const TVXSimpleObject* Model, const TConnection& Connection, TStrings& Lines);
