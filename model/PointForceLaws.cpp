/*
 * Reads, saves, copies and checks force laws given by points, and laws that refer to a named
 * force-law list. ReadPointForceLawKey fills a law object that exists already, one key at a time,
 * and needs its class to match the kind code. Save writes keys that this reader accepts, with the
 * argument passing through ArgumentName one way and PointsArgument the other. Both point laws need
 * two points to pass Verify, and ReplaceIdent carries identifier renames into their expression
 * texts.
 */
#include "model/PointForceLaws.h"

#include <sstream>

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "model/ForceLawLists.h"
#include "model/Points.h"
#include "model/VXObject.h"

namespace {

// Inverse of PointsArgument: 0, 1 and 2 are written x, v and t. A code outside these is written v
// and so comes back as 1.
const char* ArgumentName(uint8_t A) { return A == 0 ? "x" : (A == 2 ? "t" : "v"); }

// Adds one error in the form "heading: prefix - message", the heading looked up by its number; Obj
// goes with it as the element concerned.
void AddLinePointForceLaws(TErrorLines& Errors, int32_t Head, const std::string& Prefix,
                           const std::string& Message, TBasicElement* Obj) {
  Errors.push_back({LoadString(Head) + ": " + Prefix + " - " + Message, Obj});
}

TVX3DPoint* PointAt(const TOOList& L, int32_t I) { return static_cast<TVX3DPoint*>(L.Get(I)); }

}  // namespace

uint8_t PointsArgument(const std::string& Value) {
  std::string V = LowerText(Value);
  return V == "x" ? 0 : (V == "t" ? 2 : 1);
}

// ---------------------------------------------------------------------------
// points

void TBFrcPoints::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  WriteTextKeyKeepEmpty(Lines, Multiplier, "multiplier");
  WriteTextKey(Lines, ArgumentName(Argument), "argument");
  if (Curve->Count() == 0) return;
  Lines.emplace_back("  curve={");
  std::ostringstream S;
  Curve->WriteToStream(S, 4);
  std::string Text = S.str();
  size_t Start = 0;
  // Cuts the stream's text into one entry per line, dropping a CR before the LF; a last line
  // without LF is taken too. For "a", CR, LF, "b" the first pass takes "a" and sets Start to 3,
  // the second takes "b" and ends the loop.
  while (Start < Text.size()) {
    size_t E = Text.find('\n', Start);
    if (E == std::string::npos) E = Text.size();
    std::string Line = Text.substr(Start, E - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(Line);
    Start = E + 1;
  }
  Lines.emplace_back("  };");
}

void TBFrcPoints::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TBFrcPoints*>(Source);
  if (S == nullptr || S == this) return;
  Curve->Assign(*S->Curve);
  Argument = S->Argument;
  Multiplier = S->Multiplier;
}

void TBFrcPoints::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (Curve->Count() < 2) AddLinePointForceLaws(Errors, 272, Prefix, LoadString(225), Obj);
}

int32_t TBFrcPoints::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return ::ReplaceIdentifier(OldName, NewName, Multiplier);
}

// ---------------------------------------------------------------------------
// points_s

void TBFrcPointsSymb::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  WriteTextKey(Lines, ArgumentName(Argument), "argument");
  if (Points.Count() == 0) return;
  Lines.emplace_back("    points={");
  for (int32_t I = 0; I < Points.Count(); ++I) {
    TVX3DPoint* P = PointAt(Points, I);
    std::string L = "      ";
    for (int32_t K = 1; K <= 3; ++K) L += "'" + P->GetCoordText(K) + "' ";
    Lines.push_back(L);
  }
  Lines.emplace_back("    };");
}

void TBFrcPointsSymb::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TBFrcPointsSymb*>(Source);
  if (S == nullptr || S == this) return;
  Argument = S->Argument;
  // The self check above matters here: without it this would empty the very list about to be
  // copied.
  Points.Clear();
  for (int32_t I = 0; I < S->Points.Count(); ++I) {
    TVX3DPoint* From = PointAt(S->Points, I);
    // The copies get this law as owner, because TVX3DPoint::ModelObject takes the owner's owner to
    // find the identifiers for evaluation.
    auto* P = new TVX3DPoint(this);
    P->SetName(From->GetName());
    for (int32_t K = 1; K <= 3; ++K) P->SetCoordText(K, From->GetCoordText(K));
    Points.Add(P);
  }
}

void TBFrcPointsSymb::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  if (Points.Count() < 2)
    AddLinePointForceLaws(Errors, 272, Prefix, FormatText(LoadString(210), {"2"}), Obj);
}

int32_t TBFrcPointsSymb::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (int32_t I = 0; I < Points.Count(); ++I) {
    TVX3DPoint* P = PointAt(Points, I);
    for (int32_t K = 1; K <= 3; ++K) {
      // The replacement runs on a copy, since GetCoordText gives a const reference, and goes back
      // through SetCoordText when the text has changed.
      std::string T = P->GetCoordText(K);
      N += ::ReplaceIdentifier(OldName, NewName, T);
      if (T != P->GetCoordText(K)) P->SetCoordText(K, T);
    }
  }
  return N;
}

// ---------------------------------------------------------------------------
// wfrc

TBasicElement* CreateListHolder(TBasicElement* Owner) {
  auto* H = new THolder(Owner);
  H->TargetKind = ElementKind::ForceLawLists;
  return H;
}

bool LawHolds(const TBasicElement* Law, const TBasicElement* Obj) {
  auto* H = dynamic_cast<const THolder*>(Law);
  // Compares with the element that GetTarget looks up by kind and number at this moment, not with
  // the stored Target pointer.
  return H != nullptr && Obj != nullptr && H->GetTarget() == Obj;
}

// ---------------------------------------------------------------------------
// Keys

bool ReadPointForceLawKey(const std::string& Key, const std::string& Value, int32_t Kind,
                          TBasicElement* Model, TBasicElement*& Law, TReadUtilRec& Rec) {
  switch (Kind) {
    case ForceLaw::Points: {
      auto* L = dynamic_cast<TBFrcPoints*>(Law);
      if (L == nullptr) return false;
      if (Key == "curve") {
        // The key counts as known even when its curve cannot be loaded: the result is true and the
        // failure travels in ErrorCode.
        if (!L->Curve->LoadFromString(Value)) Rec.ErrorCode = 13;
        return true;
      }
      if (Key == "argument" || Key == "var") {
        L->Argument = PointsArgument(Value);
        return true;
      }
      if (Key == "multiplier") {
        ReadExpressionText(Value, Rec, Model, true, L->Multiplier);
        return true;
      }
      return false;
    }
    case ForceLaw::PointsSymb: {
      auto* L = dynamic_cast<TBFrcPointsSymb*>(Law);
      if (L == nullptr) return false;
      if (Key == "argument") {
        L->Argument = PointsArgument(Value);
        return true;
      }
      if (Key != "points") return false;
      ReadPointsText(Value, L->Points, L, false, TPointClass::Plain, Rec);
      for (int32_t I = 0; I < L->Points.Count(); ++I) {
        auto* P = static_cast<TVX3DPoint*>(L->Points.Get(I));
        P->SetName("OPoint" + std::to_string(I + 1));
        for (int32_t K = 1; K <= 3; ++K) {
          // T is dropped and the point keeps its text as read; the call matters for what it
          // reports in Rec.
          std::string T;
          ReadExpressionText(P->GetCoordText(K), Rec, Model, true, T);
        }
      }
      return true;
    }
    case ForceLaw::WFrc: {
      auto* H = dynamic_cast<THolder*>(Law);
      if (H == nullptr || Key != "wfrc") return false;
      auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(Model));
      if (M == nullptr) return true;
      auto* Target = dynamic_cast<TBasicElement*>(
          M->FindByFullName(ElementKind::ForceLawLists, NameValue(Value), false));
      if (Target != nullptr) {
        // GetTarget searches by kind and number together, so the kind has to be set along with the
        // number that SetTarget takes from the element.
        H->TargetKind = ElementKind::ForceLawLists;
        H->SetTarget(Target);
      }
      return true;
    }
    default:
      return false;
  }
}
