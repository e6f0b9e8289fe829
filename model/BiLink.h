// Elements between two bodies: the base of joints, bipolar, linear,
// generalized, contact and special forces. It holds the two bodies, the two
// attachment points as expression texts (one fixed in each body, in that
// body's axes) with their values, the element's type within its family, and
// the connection point through which an element of a sub-model is tied to a
// body outside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Vectors.h"
#include "model/Body.h"
#include "model/ForceLawLists.h"

class TVX3DOrientedPoint;

class TBiLinkElement;

// The attachment texts of a link element, [point 0..1][axis 0..2]. A joint
// keeps its texts in its data object and leaves its own empty, so the six
// texts are held on the heap only from the first write through the
// non-const index; until then every text reads as empty. Copies copy the
// texts.
class TLinkPointTexts {
 public:
  using TPoint = std::array<std::string, 3>;

  TLinkPointTexts() = default;
  TLinkPointTexts(const TLinkPointTexts& Source) { *this = Source; }
  TLinkPointTexts& operator=(const TLinkPointTexts& Source) {
    if (this != &Source)
      Texts = Source.Texts ? std::make_unique<std::array<TPoint, 2>>(*Source.Texts) : nullptr;
    return *this;
  }

  // Makes the texts (all empty) when they are not held yet.
  TPoint& operator[](size_t Point) {
    if (!Texts) Texts = std::make_unique<std::array<TPoint, 2>>();
    return (*Texts)[Point];
  }
  const TPoint& operator[](size_t Point) const {
    static const std::array<TPoint, 2> Empty;
    return Texts ? (*Texts)[Point] : Empty[Point];
  }
  // Whether the texts are held (a text was written).
  bool Held() const { return Texts != nullptr; }

 private:
  std::unique_ptr<std::array<TPoint, 2>> Texts;
};

// The selection handler of a link element, held on the heap only when one
// is set (a large model's elements have none).
class TLinkSelectHandler {
 public:
  using TFunction = std::function<void(TBiLinkElement* Sender)>;

  TLinkSelectHandler& operator=(TFunction F) {
    if (F)
      Handler = std::make_unique<TFunction>(std::move(F));
    else
      Handler.reset();
    return *this;
  }
  explicit operator bool() const { return Handler != nullptr; }
  void operator()(TBiLinkElement* Sender) const { (*Handler)(Sender); }

 private:
  std::unique_ptr<TFunction> Handler;
};

class TBiLinkElement : public TVisualElement {
 public:
  // Kind fills the room the base leaves up to eight bytes; the other small
  // members come last, where the families' own small members follow them.
  int32_t Kind = -1;                              // the type within the family
  TVX3DOrientedPoint* ConnectionPoint = nullptr;  // not owned
  TLinkSelectHandler OnSelect;
  TBody* Body1 = nullptr;  // not owned
  TBody* Body2 = nullptr;  // not owned
  // The attachment expressions: [point 0..1][axis 0..2], point 1 in Body1's
  // axes, point 2 in the second body's axes.
  TLinkPointTexts PointText;
  std::array<TVector3, 2> PointVector;  // the values of PointText
  // -2 none, -1 External, 0 Base0, otherwise the body's element number.
  int32_t Body1Code = BodyCode::None;
  int32_t Body2Code = BodyCode::None;
  bool Selected = false;
  bool ExternalLink = false;  // IsExternalLink as stored by SetBody1 and SetBody2

  explicit TBiLinkElement(TBasicElement* AOwner);
  // Removes from the owner's connections every entry that connects this
  // element, keeping the others in their order.
  ~TBiLinkElement() override;

  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  // Point 1..2, Axis 1..3.
  virtual void SetPointText(int32_t Point, int32_t Axis, const std::string& Text);
  virtual void SetKind(int32_t AKind);
  virtual void SetBody1(TBody* Body);
  virtual void SetBody2(TBody* Body);
  // Evaluates the attachment points.
  void Recalculate() override;
  // Force families add their laws under the element's full name.
  virtual void AddForceLaws(TLawNameList& List);
  // Called before Element is deleted: families drop their references to it.
  virtual void ReleaseReference(TBasicElement* Element);
  // Families set their default parameters from the present bodies and points.
  virtual void InitFromBodies() = 0;
  // True for the data objects of joints, which have no body checks.
  virtual bool IsJointData() const { return false; }

  const std::string& GetPointText(int32_t Point, int32_t Axis) const {
    return PointText[size_t(Point - 1)][size_t(Axis - 1)];
  }
  // The effective second body: a connection is followed to the body of its
  // point in the simulator, and in the input program within one file.
  TBody* GetBody2() const;
  bool IsExternalLink() const override;
  bool IsLinkComplete() const override;
  void SetConnectionPoint(TVX3DOrientedPoint* Point) { ConnectionPoint = Point; }
  void SetSelected(bool Value);
  void SetExternal(bool Value);
  // Point 1: PointVector[1]; point 2: the connection point's coordinates when
  // there is one, else PointVector[2]. Other values leave V unchanged.
  void GetAttachVector(int32_t Point, TVector3& V) const;
  // The distance of the two attachment points in the model's axes; -1 when
  // a body is missing or the second is External.
  double GetAttachDistance() const;
  // The element kind code of the family (joints 2, bipolar forces 4 ...).
  virtual int32_t GetElementKind() const { return 0; }
  // The model object the element belongs to (its owner), or nullptr.
  TVXSimpleObject* OwnerModel() const;
};

// The link element that a connection entry of a model's Connections list
// connects; installed by the connections unit. Without it no entry is taken
// for one of a destroyed element's.
extern std::function<TBasicElement*(const TBasicElement* Connection)> ConnectionElementHook;

// The body code of a body: -2 none, -1 External, 0 Base0, else its number.
int32_t LinkBodyCode(const TBody* Body);

// The attachment keys of every link element block: a key of the table
// ("ro1x" ... "ro2z" with their aliases) is checked (ReadExpressionText with
// FullCheck) and set on Element; any other key answers false.
bool ReadAttachKey(const std::string& Key, const std::string& Value, TBiLinkElement* Element,
                   bool FullCheck, TReadUtilRec& Rec);

// "bd1=\"...\"; bd2=\"...\"; " with the full names of the two bodies relative
// to the element's model object.
std::string LinkBodyNamesText(const TBiLinkElement* Link);

// True when Link is complete, has a connection point, has External as its
// second body, and the body of the connection point is among the bodies of
// the description file of Object's model object.
bool IsOwnLinkConnection(const TBasicElement* Object, const TBiLinkElement* Link);
