// Bipolar forces: a force along the line between an attachment point on a
// first body and one on a second body, its magnitude given by a scalar force
// law of the shared table of law kinds. The "with bfrc" block of the model
// description.
#pragma once

#include <memory>

#include "model/BiLink.h"

class TBFrc : public TBiLinkElement {
 public:
  std::unique_ptr<TBasicElement> Law;  // of the class the kind names, or none

  explicit TBFrc(TBasicElement* AOwner);
  ~TBFrc() override;

  void SetName(const std::string& AName) override;
  void SetOwner(TBasicElement* AOwner) override;
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBFrc(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;
  // A new law of the kind's class when the kind changes (none for 11, -1
  // and kinds outside the table), named with the force's name.
  void SetKind(int32_t AKind) override;
  void AddForceLaws(TLawNameList& List) override;
  void ReleaseReference(TBasicElement* Obj) override;
  void InitFromBodies() override;
  int32_t GetElementKind() const override { return ElementKind::BipolarForces; }
};

// Reads one "with bfrc" block (after its opening) into a new force appended
// to Model's bipolar forces; the result is the code of the block opening
// that ends it, with its statement in Next; 0 after an error (shown).
int32_t ReadBfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);

// Reads one "with wfrc" block (after its opening) into a new named list
// appended to Model's named lists.
int32_t ReadWfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
