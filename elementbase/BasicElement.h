// The base of every element of a model description and the element protocol:
// naming, ownership, numbering, copying, change notice, checking, scanning
// for identifiers and reading a block of the keyword text format. Lists,
// editors, the reader and the writer work through this protocol only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/OwningLists.h"

class TBasicElement;
class TBody;
class TIdentifierList;

// Element kind codes: the element lists of a model object, the pickers, the
// variables and the connections name element families by them.
namespace ElementKind {
constexpr int32_t Bodies = 1;
constexpr int32_t Joints = 2;
constexpr int32_t Subsystems = 3;  // subsystem holders
constexpr int32_t BipolarForces = 4;
constexpr int32_t LinearForces = 5;
constexpr int32_t ContactForces = 6;
constexpr int32_t GeneralizedForces = 7;
constexpr int32_t SpecialForces = 8;
constexpr int32_t ExternalLinks = 9;  // joints and forces linked to a body outside their model
constexpr int32_t GraphicObjects = 11;
constexpr int32_t Identifiers = 12;
constexpr int32_t BodyPoints = 13;
constexpr int32_t ForceLawLists = 14;  // wfrc
}  // namespace ElementKind

// Body codes: -2 no body, -1 the body External, 0 the body Base0, n >= 1 the
// n-th body of a model's body index list.
namespace BodyCode {
constexpr int32_t None = -2;
constexpr int32_t External = -1;
constexpr int32_t Base0 = 0;
}  // namespace BodyCode

// The two global bodies: "Base0", the fixed base, and "External", the outside
// world of a subsystem. They have no owner, are in no model's body list and
// live until program end; the body unit creates them at program start.
extern TBody* Base0;
extern TBody* External;

// A line of a verification report with the element to select for it (or none).
struct TErrorLine {
  std::string Text;
  TBasicElement* Object = nullptr;
};
using TErrorLines = std::vector<TErrorLine>;

// The visitor of Scan: called with each visited element and the caller's data.
using TScanProc = std::function<void(TBasicElement* Element, void* Data)>;

// The record of ReplaceIdentifier's scan.
struct TOnScanReplaceRec {
  std::string OldName;
  std::string NewName;
  std::string Report;
  int32_t Total = 0;
};

// The number the next created element gets; starts at 0.
extern int32_t ElementCounter;

class TBasicElement : public TObject {
 public:
  // The small members come last, so that a derived class's own small
  // members fill the space up to the next eight bytes (large models hold
  // tens of thousands of elements).
  std::string Name;  // "NoName" at creation
  TBasicElement* Owner =
      nullptr;  // the model object holding the element (a body for its points); not owned
  std::string Comment;
  int32_t Number = 0;     // from ElementCounter; not written to files
  bool Copyable = false;  // classes that may be duplicated set it in their constructors
  bool Deletable = true;  // false: the system needs the element; written as "candelete=false; "

  // The constructor does what Create does: name "NoName", empty comment,
  // SetOwner (AOwner), not copyable, deletable, the next element number.
  explicit TBasicElement(TBasicElement* AOwner);
  ~TBasicElement() override = default;
  TBasicElement(const TBasicElement&) = delete;
  TBasicElement& operator=(const TBasicElement&) = delete;

  // The element protocol, in its slot order.
  virtual void SetName(const std::string& AName);
  virtual void SetOwner(TBasicElement* AOwner);
  // The virtual constructor: a new element of the same class as this one,
  // with AOwner. Every class overrides it with its own constructor.
  virtual TBasicElement* Create(TBasicElement* AOwner) const;
  virtual void Save(TStrings& Lines);
  // A copy of the same class with the same owner and a new number (the
  // caller owns it); nullptr when the element is not copyable.
  virtual TBasicElement* Clone();
  virtual void ElAssign(const TBasicElement* Source, bool CopyNumber);
  virtual void Changed();
  virtual void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj);
  virtual void Evaluate();
  virtual void Scan(const TScanProc& Proc, void* Data);
  virtual int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName);
  // Reads the keys of the element's block; the result is the code of the
  // block opening that ended it (its statement in Next), 0 after an error.
  virtual int32_t Read(TReadUtilRec& Rec, std::string& Next);
  virtual bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err);
  virtual void BeginRead();
  virtual void EndRead();
  virtual void EmptyHook();

  // How an element finds the model-object classes, which sit above this
  // unit: the model object, the subsystem holder and the object of an
  // included or external subsystem answer these.
  // True for a model object.
  virtual bool IsModelObject() const { return false; }
  // The holder element of a subsystem's model object (nullptr for a root
  // model and for every other element).
  virtual TBasicElement* GetHolder() const { return nullptr; }
  // The model object held by a subsystem holder (nullptr otherwise).
  virtual TBasicElement* GetHeldObject() const { return nullptr; }
  // The subsystem kind of a holder (1 external); -1 for other elements.
  virtual int32_t GetHolderKind() const { return -1; }
  // The identifier list of a model object (nullptr for other elements).
  virtual TIdentifierList* GetIdentifierList() const { return nullptr; }
  // Told by Changed of an owned element. The model object keeps it as the
  // last changed element and tells the root's listener; any other element
  // passes the notice on to its own owner (a body for its points).
  virtual void ElementChanged(TBasicElement* Element);

  // The name; for the object of an included or external subsystem with a
  // holder, the holder's name.
  std::string GetName() const;
  TBasicElement* GetOwner() const { return Owner; }
  // The model object whose description file holds Element.
  static TBasicElement* GetModelObject(TBasicElement* Element);
  // Renames an identifier in the element and its sub-elements; Report lists
  // "name(n)" for each element with n > 0 replacements, joined by ", ".
  int32_t ReplaceIdentifier(const std::string& OldName, const std::string& NewName,
                            std::string& Report);
};
