// Force-law lists: a law made of several laws whose forces add up (law kind
// frclist), its entries, and the named list kept in the model as an element
// of its own (a "with wfrc" block) that laws of kind wfrc refer to, so that
// several forces share one list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/ForceLaws.h"

// Laws with the names they are listed under (full names of their holders).
using TLawNameList = std::vector<std::pair<std::string, TBasicElement*>>;

// A new law object of the kind's class owned by Owner: kinds 0 to 10 and 12;
// nullptr for every other kind.
TBasicElement* CreateForceLaw(int32_t Kind, TBasicElement* Owner);
// The kind of a law object by its class; -1 for none or another class.
int32_t GetForceLawType(const TBasicElement* Law);

// An entry of a list: one law of its own.
class TBFrcSingle : public TBasicElement {
 public:
  int32_t LawType = ForceLaw::None;
  std::unique_ptr<TBasicElement> Law;
  // The level pair of the entry: 0 "0 - 1", 1 "1 - 2", 2 "0 - 2".
  int32_t LevelType = 0;

  explicit TBFrcSingle(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBFrcSingle(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;

  // A new law of the kind (0 to 8 and 12) named with the entry's name; a list
  // or a coupler law, and every other kind, leave the entry without law.
  void SetLawType(int32_t Kind);
};

// The list law (kind 9).
class TBFrcList : public TBasicElement {
 public:
  TOOList Entries;  // TBFrcSingle, in file order

  explicit TBFrcList(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBFrcList(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;

  int32_t Count() const { return Entries.Count(); }
  TBFrcSingle* Entry(int32_t Index) const { return static_cast<TBFrcSingle*>(Entries.Get(Index)); }
  // A new entry owned by the list's model object, appended.
  TBFrcSingle* AddEntry();
  // Adds every entry's law under Prefix + "." + the law's name.
  void AddEntryLaws(const std::string& Prefix, TLawNameList& List) const;
  // Every entry whose law is a holder of Obj loses its law (kind -1).
  void ReleaseHolders(const TBasicElement* Obj);
};

// The named list of a model (element kind 14).
class TWFrc : public TBasicElement {
 public:
  std::unique_ptr<TBFrcList> WFrcData;

  explicit TWFrc(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TWFrc(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;
};

// Block codes of the list blocks.
constexpr int32_t bkFrclist = 53;
constexpr int32_t bkSbfrc = 54;
constexpr int32_t bkWfrc = 72;

// Reads the entries that follow a "with frclist" statement into Law (Model:
// the model object the entries belong to). The result is the code of the
// first block opening that is not an entry, with its statement in Next; 0
// after an error (shown, the reader's ErrorFlag set). A key before the first
// entry has nowhere to go and stops the reading with error 3.
int32_t ReadForceListBlock(TBFrcList& Law, TBasicElement* Model, TReadUtilRec& Rec,
                           std::string& Next);

// Reads one "with wfrc" block (after its opening) into a new named list of
// Model appended to WFrcs; the result and Next as for the block readers.
int32_t ReadWfrcBlock(TBasicElement* Model, TOOList& WFrcs, TReadUtilRec& Rec, std::string& Next);

// The text of a name value: one leading and one trailing double quote removed.
std::string NameValue(const std::string& Value);
