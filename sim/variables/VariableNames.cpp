/*
 * Turns a variable's descriptor into a short name and a longer comment. Both builders switch on
 * the kind, then use LocType to pick a word or a language text and add the component and the names
 * of elements or bodies. Those names come from replaceable services held in one shared object;
 * without them the helpers fall back to empty text, "Base0" or type -1. The caller passes the kind
 * separately, and it alone decides which descriptor fields are read.
 */
#include "sim/variables/VariableNames.h"

#include <utility>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Text.h"
#include "sim/variables/RailwayQuantities.h"

namespace {

TVariableNameServices& Services() {
  // Created on first use, so it is ready even when called during static initialization. Callers
  // get a reference, which is how SetVariableNameServices replaces the contents in place.
  static TVariableNameServices S;
  return S;
}

// The element kinds of the model that the variable kinds name.
constexpr int32_t ekJoint = 2, ekBipolar = 4, ekLinear = 5, ekContact = 6, ekApplied = 7,
                  ekSpecial = 8;

std::string Full(int32_t Kind, int32_t n, int32_t s) {
  return Services().ElementFullName ? Services().ElementFullName(Kind, n, s) : "";
}

std::string Body(int32_t n, int32_t s) {
  if (Services().BodyName) return Services().BodyName(n, s);
  // Without the service only body 0 has a name, the base; others stay empty. Name1 does the same
  // with the full names.
  return n == 0 ? "Base0" : "";
}

std::string Name1(int32_t n, int32_t s) {
  if (Services().BodyFullName) return Services().BodyFullName(n, s);
  return n == 0 ? "Base0" : "";
}

int32_t OwnType(int32_t Kind, int32_t n, int32_t s) {
  // Without the service the type is -1, so the tests for "> 0" and "== 4" below fail and the plain
  // wording is used.
  return Services().ElementType ? Services().ElementType(Kind, n, s) : -1;
}

std::string Word(const char* const* Words, int32_t Count, int32_t N) {
  // A number outside the table gives an empty word instead of a read past its end. Count must
  // match the table passed in.
  return N >= 0 && N < Count ? Words[N] : "";
}

std::string Num(int64_t N) { return std::to_string(N); }

// The word for component c: language texts 449..454.
std::string C(int32_t c) { return c >= 0 && c <= 5 ? LoadString(449 + c) : ""; }

// The contact quantities R, N, Ffr, W, A: language texts of their words.
std::string A(int32_t k) {
  // These text numbers are not consecutive, hence a table in place of an offset.
  static const int32_t Texts[5] = {483, 484, 485, 868, 869};
  return k >= 0 && k <= 4 ? LoadString(Texts[k]) : "";
}

std::string Pt(double X) { return FormatFloat(X); }

std::string Fmt(int32_t Text, const std::vector<std::string>& Args) {
  return FormatText(LoadString(Text), Args);
}

// The body names in parentheses of the relative kinematics.
std::string BodyPair(const TVariableInfo& I) {
  std::string S(1, '(');
  S += Body(I.IElem, I.Subs);
  // A second body of 0 is left out: the result is "(Wheel)" rather than "(Wheel/Base0)", and
  // "(Wheel/Frame)" when Bd2 is above 0.
  if (I.Bd2 > 0) {
    S += '/';
    S += Body(I.Bd2, I.ISubs2);
  }
  return S + ")";
}

}  // namespace

TVariableNameServices SetVariableNameServices(TVariableNameServices New) {
  // The former services are returned, so a caller can restore them.
  return std::exchange(Services(), std::move(New));
}

std::string ComponentLetter(int32_t Component) {
  static const char* Letters[6] = {"x", "y", "z", "m", "v", "Kd"};
  // Component 6 has no letter here, so the kind that uses it supplies its own text.
  return Component >= 0 && Component <= 5 ? Letters[Component] : "";
}

void MakeVariableName(int32_t Kind, const TVariableInfo& I, std::string& Name) {
  const std::string L = ComponentLetter(I.Component);
  const int32_t c = I.Component;
  switch (Kind) {
    case 0: {
      static const char* W[3] = {"X", "V", "A"};
      // With LocType 1, Subs 2 and IElem 5 the name is "V2.5": the subsystem number comes before
      // the element.
      Name = Word(W, 3, I.LocType) + Num(I.Subs) + "." + Num(I.IElem);
      break;
    }
    case 2:
    case 21: {
      static const char* R[2] = {"jRF", "jRM"};
      static const char* F[2] = {"jAF", "jAM"};
      // Both kinds share the layout and differ in the prefix: kind 2 with LocType 0 and component
      // 2 starts with "jRFz(", kind 21 with "jAFz(".
      Name = Word(Kind == 2 ? R : F, 2, I.LocType) + L + "(" + Full(ekJoint, I.IElem, I.Subs) + ")";
      break;
    }
    case 4:
      Name = "Uvar" + Num(I.IElem);
      break;
    case 5:
      Name = "Expression";
      break;
    case 7: {
      static const char* W[2] = {"F", "M"};
      Name = Word(W, 2, I.LocType) + L + "(" + Full(ekApplied, I.IElem, I.Subs) + ")";
      break;
    }
    case 8:
      // Components 5 and 6 replace the usual letter here, so 5 reads "L" and not "Kd".
      Name = Full(ekBipolar, I.IElem, I.Subs) + ":" + (c == 5 ? "L" : c == 6 ? "VL" : L);
      break;
    case 9: {
      // Types above 0 name rates and the others deformations, so LocType 2 reads "V:" or "dR:".
      // MakeVariableComment makes the same choice; keep the two in step.
      const bool Second = OwnType(ekLinear, I.IElem, I.Subs) > 0;
      static const char* First[4] = {"F:", "M:", "dR:", "dPi:"};
      static const char* Other[4] = {"F:", "M:", "V:", "Omega:"};
      Name = Word(Second ? Other : First, 4, I.LocType) + Full(ekLinear, I.IElem, I.Subs) + ":" + L;
      break;
    }
    case 10: {
      static const char* W[3] = {"ang:", "om:", "e:"};
      Name = Word(W, 3, I.LocType) + L + BodyPair(I);
      break;
    }
    case 11: {
      static const char* W[6] = {"r:", "v:", "a:", "r12:", "v12:", "a12:"};
      Name = Word(W, 6, I.LocType) + L + BodyPair(I);
      break;
    }
    case 22: {
      static const char* W[6] = {"r:", "v:", "a:", "ang:", "om:", "e:"};
      // The second part is always "/track", so Bd2 is not read for this kind.
      Name = Word(W, 6, I.LocType) + L + "(" + Body(I.IElem, I.Subs) + "/track)";
      break;
    }
    case 12: {
      // Handled before the table lookup, because this quantity has neither an element number nor a
      // side in its name.
      if (I.LocType == RailwayPathCode) {
        Name = LoadString(1);
        break;
      }
      // Before the naming lists are filled the code word is empty.
      const size_t Row = static_cast<size_t>(VariableKindIndex(I.LocType));
      // A negative index turns into a very large size_t, so this one comparison covers both ends
      // of the table.
      const std::string W = Row < RailwayCodeWords.size() ? RailwayCodeWords[Row] : "";
      // Component 0 gives "l" and any other "r": element 3 ends in "_3l" or "_3r".
      Name = W + "_" + Num(I.IElem) + (c == 0 ? "l" : "r");
      break;
    }
    case 14:
      Name = I.Name;
      break;
    case 15: {
      Name = Full(ekSpecial, I.IElem, I.Subs) + ":";
      // For type 4, LocType 2 with component 0 adds "Fz,x", while 6 to 8 add a word without a
      // component. Other values leave only the element name and its colon.
      if (OwnType(ekSpecial, I.IElem, I.Subs) == 4) {
        static const char* W[6] = {"Fx,", "Fy,", "Fz,", "Mx,", "My,", "Mz,"};
        static const char* Tyre[3] = {"sSlip", "Alpha", "Gamma"};
        if (I.LocType >= 0 && I.LocType <= 5)
          Name += W[I.LocType] + L;
        else if (I.LocType >= 6 && I.LocType <= 8)
          Name += Tyre[I.LocType - 6];
      } else {
        Name += L;
      }
      break;
    }
    case 16: {
      const std::string B = Body(I.IElem, I.Subs);
      if (I.LocType == 0)
        Name = "contF_Set(" + B + ")";
      else if (I.LocType == 1)
        Name = "contF(" + B + "):" + L;
      else if (I.LocType == 2)
        Name = "contM(" + B + "):" + L;
      else
        Name.clear();
      break;
    }
    case 17: {
      static const char* W[5] = {"R", "N", "Ffr", "W", "A"};
      Name = "cFrc-" + Word(W, 5, I.LocTypeAdv);
      if (I.LocType == 1) Name += "[" + Num(I.Index) + "]";
      Name += "(" + Full(ekContact, I.IElem, I.Subs) + ")";
      // Quantities 3 and 4 drop the suffix from component 3 on. With LocType 1, LocTypeAdv 1,
      // Index 2 and component 2 the name begins "cFrc-N[2](" and ends "):z".
      if (!((I.LocTypeAdv == 3 || I.LocTypeAdv == 4) && c >= 3)) Name += ":" + L;
      break;
    }
    case 18:
      Name = Services().UserVectorName ? Services().UserVectorName(I.IElem) : "";
      break;
    case 19:
      Name = "VSet";
      break;
    default:
      // An unknown kind empties the name, so no text from an earlier call is left in it.
      Name.clear();
  }
}

void MakeVariableComment(int32_t Kind, const TVariableInfo& I, std::string& Comment) {
  const int32_t c = I.Component;
  // The reference body is named once for the relative kinematics and the contact texts; other
  // kinds do not use it.
  const std::string Ref = Name1(I.BdRef, I.SubRef);
  const auto& P1 = I.Point1;
  const auto& P2 = I.Point2;
  // Cleared first, so a case whose LocType fits no text can simply leave and the comment is empty.
  Comment.clear();
  switch (Kind) {
    case 0:
      // The range test matters because the texts are found by offset: LocType 3 would reach 489,
      // which belongs to kind 10.
      if (I.LocType >= 0 && I.LocType <= 2)
        Comment = Fmt(486 + I.LocType, {Num(I.IElem), Num(I.Subs)});
      break;
    case 2:
    case 21: {
      // Kind 2 uses texts 466 and 467, kind 21 uses 468 and 469, chosen by LocType. The joint's
      // name comes from its own service, not from the full element name used in MakeVariableName.
      const std::string J = Services().JointName ? Services().JointName(I.IElem, I.Subs) : "";
      if (I.LocType == 0 || I.LocType == 1)
        Comment = Fmt((Kind == 2 ? 466 : 468) + I.LocType, {J, C(c)});
      break;
    }
    case 4:
      Comment = Fmt(477, {Num(I.IElem)});
      break;
    case 7:
      if (I.LocType == 0 || I.LocType == 1)
        Comment = Fmt(470 + I.LocType, {Full(ekApplied, I.IElem, I.Subs), C(c)});
      break;
    case 8:
      Comment = Fmt(472, {Full(ekBipolar, I.IElem, I.Subs), c == 5   ? LoadString(661)
                                                            : c == 6 ? LoadString(407)
                                                                     : C(c)});
      break;
    case 9: {
      if (c > 5) break;
      // A force of another type than 0 reports rates (velocity, angular
      // velocity), of type 0 deformations.
      const bool Rates = OwnType(ekLinear, I.IElem, I.Subs) > 0;
      std::string Loc;
      // Component 5 gets no quantity word. Loc is still passed, empty, so that the arguments after
      // it keep their places in the text.
      if (c != 5) {
        if (I.LocType == 0) Loc = LoadString(475);
        if (I.LocType == 1) Loc = LoadString(476);
        if (I.LocType == 2) Loc = LoadString(Rates ? 407 : 809);
        if (I.LocType == 3) Loc = LoadString(Rates ? 811 : 810);
      }
      Comment = Fmt(473, {Full(ekLinear, I.IElem, I.Subs), Loc, C(c)});
      break;
    }
    case 10:
      if (I.LocType >= 0 && I.LocType <= 2)
        Comment = Fmt(489 + I.LocType, {Name1(I.IElem, I.Subs), Body(I.Bd2, I.ISubs2), Ref, C(c)});
      break;
    case 11:
      // The order of the arguments belongs to the language texts: LocType 3 passes the second
      // point and body first, 4 and 5 the first. Change it only together with the texts.
      if (I.LocType >= 0 && I.LocType <= 2)
        Comment = Fmt(492 + I.LocType, {Pt(P1[0]), Pt(P1[1]), Pt(P1[2]), Name1(I.IElem, I.Subs),
                                        Name1(I.Bd2, I.ISubs2), Ref, C(c)});
      else if (I.LocType == 3)
        Comment = Fmt(495, {Pt(P2[0]), Pt(P2[1]), Pt(P2[2]), Name1(I.Bd2, I.ISubs2), Pt(P1[0]),
                            Pt(P1[1]), Pt(P1[2]), Name1(I.IElem, I.Subs), Ref, C(c)});
      else if (I.LocType == 4 || I.LocType == 5)
        Comment = Fmt(I.LocType == 4 ? 496 : TextRelativeAccelerationOfPoints,
                      {Pt(P1[0]), Pt(P1[1]), Pt(P1[2]), Name1(I.IElem, I.Subs), Pt(P2[0]),
                       Pt(P2[1]), Pt(P2[2]), Name1(I.Bd2, I.ISubs2), Ref, C(c)});
      break;
    case 12: {
      if (I.LocType == RailwayPathCode) {
        Comment = LoadString(847);
        break;
      }
      const size_t Row = static_cast<size_t>(VariableKindIndex(I.LocType));
      // Same bounds test as for the name. Before the descriptions are filled, the comment still
      // gives the element number and the side.
      const std::string D = Row < RailwayDescriptions.size() ? RailwayDescriptions[Row] : "";
      Comment = D + " (" + Fmt(478, {Num(I.IElem), LoadString(c == 0 ? 479 : 480)}) + ")";
      break;
    }
    case 14:
      Comment = I.Comment;
      break;
    case 15: {
      auto BodyOf = [&](int32_t Side) {
        // Without the service both body names are empty, but the text is still formatted with four
        // arguments.
        return Services().ElementBodyName
                   ? Services().ElementBodyName(ekSpecial, I.IElem, I.Subs, Side)
                   : "";
      };
      Comment = Fmt(474, {Full(ekSpecial, I.IElem, I.Subs), C(c), BodyOf(1), BodyOf(2)});
      break;
    }
    case 16: {
      const std::string B = Body(I.IElem, I.Subs);
      if (I.LocType == 0)
        Comment = Fmt(510, {B});
      else if (I.LocType == 1)
        Comment = Fmt(511, {B, C(c), Ref});
      else if (I.LocType == 2)
        Comment = Fmt(512, {Pt(P1[0]), Pt(P1[1]), Pt(P1[2]), B, C(c), Ref});
      break;
    }
    case 17: {
      const std::string Contact = Full(ekContact, I.IElem, I.Subs);
      // LocType 0 needs no component or reference body. LocType 1 is described only for LocTypeAdv
      // up to 2 and otherwise stays empty; further values of LocType pass an empty component.
      if (I.LocType == 0)
        Comment = Fmt(481, {Contact, A(I.LocTypeAdv)});
      else if (I.LocType == 1 && I.LocTypeAdv <= 2)
        Comment = Fmt(482, {A(I.LocTypeAdv), Num(I.Index), Contact, C(c), Ref});
      else if (I.LocType != 1)
        Comment = Fmt(482, {A(I.LocTypeAdv), Num(I.Index), Contact, "", Ref});
      break;
    }
    case 22:
      // LocType 0 to 2 lead to texts 10181 to 10183, which take the point's coordinates; 3 to 5
      // lead to 10184 to 10186, which take only body and component.
      if (I.LocType >= 0 && I.LocType <= 2)
        Comment =
            Fmt(10181 + I.LocType, {Pt(P1[0]), Pt(P1[1]), Pt(P1[2]), Name1(I.IElem, I.Subs), C(c)});
      else if (I.LocType >= 3 && I.LocType <= 5)
        Comment = Fmt(10181 + I.LocType, {Name1(I.IElem, I.Subs), C(c)});
      break;
    default:
      break;
  }
}
