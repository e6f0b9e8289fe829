/*
 * Keeps a two-body force and its scalar law in step, and reads and writes both as one text block.
 * The class of the owned law follows from Kind: SetKind and ElAssign make a fresh one, which
 * shares the force's name and owner. Law may be empty, so the methods test it before use.
 * ReadBfrcBlock adds the new force to the model first and then fills it statement by statement;
 * the type has to precede the law's own keys, because a change of kind discards the law read so
 * far.
 */
#include "model/BipolarForces.h"

#include <cmath>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/ModelFile.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/VXObject.h"

TBFrc::TBFrc(TBasicElement* AOwner) : TBiLinkElement(AOwner) { Copyable = true; }

TBFrc::~TBFrc() = default;

void TBFrc::SetName(const std::string& AName) {
  TBiLinkElement::SetName(AName);
  if (Law) Law->SetName(GetName());
}

void TBFrc::SetOwner(TBasicElement* AOwner) {
  TBiLinkElement::SetOwner(AOwner);
  if (Law) Law->SetOwner(Owner);
}

void TBFrc::SetKind(int32_t AKind) {
  // Setting the same kind again keeps the law and its parameters; a real change throws them away.
  if (AKind == Kind) return;
  TBiLinkElement::SetKind(AKind);
  Law.reset(CreateForceLaw(AKind, Owner));
  if (Law) Law->SetName(GetName());
}

void TBFrc::Save(TStrings& Lines) {
  Lines.push_back("with bfrc; name=\"" + ReplaceChar(GetName(), '"', '\'') +
                  "\"; type=" + ForceLawName(Kind) + "; " + LinkBodyNamesText(this));
  if (GraphicIndex >= 0) WriteIntKey(Lines, GraphicIndex + 1, "igrobj");
  TBiLinkElement::Save(Lines);
  if (Law) Law->Save(Lines);
}

void TBFrc::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBiLinkElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TBFrc*>(Source);
  // The test for self-assignment matters: the reset below would destroy the source's law before it
  // could be copied.
  if (S == nullptr || S == this) return;
  // A fresh law of the kind takes the copy, so that a list law is not
  // appended to the entries the force had before.
  Law.reset(CreateForceLaw(Kind, Owner));
  if (Law) {
    Law->SetName(GetName());
    if (S->Law) Law->ElAssign(S->Law.get(), CopyNumber);
  }
}

void TBFrc::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBiLinkElement::Verify(Errors, Prefix, Obj);
  if (Law)
    Law->Verify(Errors, Prefix, this);
  else
    Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(253), this});
}

void TBFrc::Scan(const TScanProc& Proc, void* Data) {
  TBiLinkElement::Scan(Proc, Data);
  if (Law) Law->Scan(Proc, Data);
}

void TBFrc::AddForceLaws(TLawNameList& List) {
  if (!Law) return;
  TVXSimpleObject* M = OwnerModel();
  std::string Name = M != nullptr ? M->FullName(this, false) : GetName();
  // A list law hands on its entries under the force's name, while a single law goes in as one
  // pair. The pair carries a plain pointer, valid until the force replaces its law.
  if (auto* L = dynamic_cast<TBFrcList*>(Law.get()))
    L->AddEntryLaws(Name, List);
  else
    List.emplace_back(Name, Law.get());
}

void TBFrc::ReleaseReference(TBasicElement* Obj) {
  if (!Law || Obj == nullptr) return;
  // A law that depends on Obj cannot stay without it, so the force falls back to no law at all.
  // Otherwise the law is kept, and a list law is asked to release what in it holds Obj.
  if (Law.get() == Obj || LawHolds(Law.get(), Obj)) {
    SetKind(ForceLaw::None);
    return;
  }
  if (auto* L = dynamic_cast<TBFrcList*>(Law.get())) L->ReleaseHolders(Obj);
}

void TBFrc::InitFromBodies() {
  if (!Law) return;
  auto Mass = [](const TBody* B) { return B != nullptr ? B->GetMass() : 0.0; };
  double M1 = Mass(Body1), M2 = Mass(GetBody2());
  double MMax = std::max(M1, M2), MMin = std::min(M1, M2);
  // A body without mass, such as Base0, gives 0, and the other body's mass then stands for both:
  // masses 10 and 0 leave MMax = MMin = 10.
  if (MMin == 0) MMin = MMax;
  const double Pi = 3.14159265358979323846;
  double K = 100000, D = 10000;
  if (MMax > 0) {
    // K is m*(2*pi)^2, the stiffness at which the larger mass swings once per unit of time, and D
    // is 0.15 of the critical damping 2*sqrt(K*m). A mass of 10 gives K of about 394.8 and D of
    // about 18.85.
    K = 4 * Pi * Pi * MMax;
    D = 1.8849555921538759 * MMax;
  }
  const double L = GetAttachDistance();
  auto T = [](double X) { return FormatGeneral(X, 3); };
  switch (Kind) {
    case ForceLaw::Linear: {
      // The coefficient as the form reads it, F = -c*(x - x0) or F = -c*v:
      // positive, a spring and a damper; the run takes it as -|c| anyway.
      auto* Lin = static_cast<TBFrcLinear*>(Law.get());
      if (Lin->Argument) {
        Lin->k = T(K);
        Lin->x0 = T(L);
      } else {
        Lin->k = T(D);
      }
      break;
    }
    case ForceLaw::Friction: {
      if (MMin <= 0) break;
      auto* F = static_cast<TBFrcFriction*>(Law.get());
      // The same pattern at 30 cycles per unit of time, (2*pi*30)^2 = 4*pi^2*900, with 0.3 of the
      // critical damping.
      F->c = T(4 * Pi * Pi * MMin * 900);
      F->d = T(1.2 * MMin * Pi * 30);
      F->ffr = "1";
      F->n = T(9.81 * MMin / 10);
      break;
    }
    case ForceLaw::PointsSymb: {
      auto* P = static_cast<TBFrcPointsSymb*>(Law.get());
      std::pair<std::string, std::string> Pts[4];
      if (P->Argument == 0) {
        // A spring around the length L that stiffens towards both ends. With K = 100 and L = 1 the
        // points are (0, 150), (0.8, 20), (1.2, -20) and (2, -150): slope -100 in the middle,
        // -162.5 outside.
        Pts[0] = {"0", T(1.5 * K * L)};
        Pts[1] = {T(L - L / 5), T(K * L / 5)};
        Pts[2] = {T(L + L / 5), T(-K * L / 5)};
        Pts[3] = {T(2 * L), T(-1.5 * K * L)};
      } else {
        Pts[0] = {"-2", T(1.5 * D)};
        Pts[1] = {"-1", T(D)};
        Pts[2] = {"1", T(-D)};
        Pts[3] = {"2", T(-1.5 * D)};
      }
      for (auto& [X, Y] : Pts) {
        auto* Pt = new TVX3DPoint(this);
        Pt->x = X;
        Pt->y = Y;
        P->Points.Add(Pt);
      }
      break;
    }
    case ForceLaw::Expression: {
      auto* E = static_cast<TBFrcExpression*>(Law.get());
      E->Expression = T(-K) + "*(x-" + T(L) + ")-" + T(D) + "*v";
      break;
    }
    default:
      break;
  }
}

int32_t ReadWfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  return ReadWfrcBlock(Model, Model->WFrcs, Rec, Next);
}

int32_t ReadBfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* F = new TBFrc(Model);
  Model->BFrcs.Add(F);
  F->SetName("");
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code == bkFrclist) {
      auto* List = dynamic_cast<TBFrcList*>(F->Law.get());
      // Entries need a list law to go to.
      if (List == nullptr) return StopReading(Rec, 3, " " + S);
      Code = ReadForceListBlock(*List, Model, Rec, S);
      if (Code == 0) return 0;
    }
    if (Code != 0) {
      if (F->GetName().empty()) F->SetName("bfrc" + std::to_string(Model->BFrcs.IndexOf(F) + 1));
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (ReadAttachKey(Key, Value, F, true, Rec)) {
    } else if (Key == "name") {
      F->SetName(NameValue(Value));
    } else if (Key == "type" || Key == "ftype") {
      F->SetKind(ForceLawKind(Value, Rec));
    } else if (Key == "bd1") {
      ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody1(B); });
    } else if (Key == "bd2") {
      ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody2(B); });
    } else if (Key == "igrobj") {
      int32_t N = ReadInt(Value, Rec.ErrorCode);
      F->SetGraphicIndex(std::abs(N) - 1);
    } else if (Key == "candelete") {
      // Written by Save for a force the system needs; read back so that a
      // written model reads again.
      F->Deletable = LowerText(Value) != "false";
    } else if (Key == "ext" && LowerText(Value) == "true") {
      F->SetBody2(External);
    } else {
      TBasicElement* L = F->Law.get();
      if (!ReadForceLawKey(Key, Value, F->Kind, Model, L, Rec))
        return StopReading(Rec, 3, " " + Key + "=" + Value);
      // The call may hand back another law object, which the force then owns. The comparison is
      // needed because resetting a unique_ptr to the pointer it already holds would delete the law
      // in use.
      if (L != F->Law.get()) F->Law.reset(L);
    }
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}
