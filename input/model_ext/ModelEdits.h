// Editing operations of the input program on a model object: numbering and
// naming of elements, removing and re-attaching the references to bodies
// that go or are replaced, inserting a palette body, switching a railway
// model back to a plain one, and placing a body through its own joint.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Vectors.h"

class TBody;
class TObject;
class TVXSimpleObject;

// -2 none, -1 External, 0 Base0, otherwise 1 + the body's place in the
// model's flattened body list. A body that is not in that list (a body of
// another model) answers -2, never 0: callers would take 0 for the ground.
int32_t BodyIndexOf(const TVXSimpleObject* Model, const TBody* Body);

// Prefix followed by the smallest n >= 1 for which no element of Kind at any
// level has that full name (case-insensitive).
std::string UniqueElementName(const TVXSimpleObject* Model, int32_t Kind,
                              const std::string& Prefix);

// The full names (relative to the model) of every element of Kind at every
// level, each with its element.
std::vector<std::pair<std::string, TObject*>> GetElementNames(const TVXSimpleObject* Model,
                                                              int32_t Kind);
// Appends two blanks and the full name of every element of Kind to List.
void GetElementNameList(const TVXSimpleObject* Model, int32_t Kind, std::vector<std::string>& List);

// False for a railway vehicle model, true otherwise.
bool CanDrag(const TVXSimpleObject* Model);

// Removes every reference to a body that is about to go: the connection
// entries that involve it are deleted; first and second bodies of the link
// elements (all levels) that are Body are cleared, a generalized force's
// reference body becomes Base0, and connection points on Body are dropped.
void DetachBody(TVXSimpleObject* Model, TBody* Body);

// The quiet form used before a sub-model's bodies are replaced: the link
// elements' references to Body are overwritten (none, none, Base0) and their
// stored body numbers are kept for RebindBodies; connections stay.
void ClearBodyReferences(TVXSimpleObject* Model, TBody* Body);

// After the object of SubModel was replaced by a copy: every link element's
// body references that are neither Base0, External, none nor a body of the
// model are looked up again by their stored numbers among SubModel's bodies
// (none when missing); connection entries are restored the same way or
// deleted when their body or element is gone.
void RebindBodies(TVXSimpleObject* Model, TVXSimpleObject* SubModel);

// Inserts a copy of the first body of Template (a palette model) with its
// picture and its own six-degree joint to Base0 at Position. Nullptr when
// Template has no body.
TBody* InsertTemplateBody(TVXSimpleObject* Model, const TVXSimpleObject* Template,
                          const TVector3& Position);

// Moves the body's own joint: its three translations get P and the joint's
// transform is recomposed. Nothing without an own joint.
void SetJointPosition(TBody* Body, const TVector3& P);

// Sets the model type. Turning a model that holds wheelsets into a plain
// one asks first (reader message 215); on No the type stays 1 and the result
// is false, on Yes the wheelset sub-models go with every reference to their
// bodies.
bool ChangeType(TVXSimpleObject* Model, uint8_t NewType);

class TRailWheelNew;

// The wheelset body "WSet" (1500 kg) on its own six-degree joint "jWSet"
// from Base0, rotations in the order 3-1-2 and the last one locked.
TBody* AddWheelsetBody(TRailWheelNew* W);
// The rotating body "WSetRotat" on the rotational joint "jWSetRotat" about
// the y axis of Body; it takes over Body's picture.
TBody* AddRotatingWheelsetBody(TRailWheelNew* W, TBody* Body);
// Switches the wheelset between no design (-1), the simplified (0) and the
// full design (1). From 1 to 0 the rotating body goes, its picture passing
// to the remaining body; the switch is refused (false, nothing changes) when
// either body is missing.
bool SetWheelsetType(TRailWheelNew* W, int32_t NewType);

class TInpGraphicObject;
class TLFrc;
class TModelWindowLink;
class TVXObject;

// The window that shows Model (same index in ModelWindows as Model in
// OpenModels); nullptr when Model is not open or the lists differ in length.
TModelWindowLink* GetModelWizard(const TVXObject* Model);
// True when every cell text (trimmed) of the linear force's matrix C
// (Which 1) or of its second-stage matrix B (otherwise) is empty.
bool MatrixIsEmpty(const TLFrc* Force, int32_t Which);
// True when some graphic element of the object has a density above 0.
bool HasDensity(const TInpGraphicObject* Object);
