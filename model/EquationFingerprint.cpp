#include "model/EquationFingerprint.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "model/Body.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"

namespace {

std::string Trim(const std::string& S) {
  const size_t a = S.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = S.find_last_not_of(" \t");
  return S.substr(a, b - a + 1);
}

bool StartsWith(const std::string& S, const std::string& P) {
  return S.compare(0, P.size(), P) == 0;
}

// Runs of blanks outside double quotes become one blank.
std::string Collapse(const std::string& S) {
  std::string R;
  bool Quoted = false, Blank = false;
  for (char c : S) {
    if (c == '"') Quoted = !Quoted;
    if (!Quoted && (c == ' ' || c == '\t')) {
      Blank = true;
      continue;
    }
    if (Blank && !R.empty()) R += ' ';
    Blank = false;
    R += c;
  }
  return R;
}

// The statements "key=value;" of a line, each with its value.
std::vector<std::string> Statements(const std::string& S) {
  std::vector<std::string> R;
  std::string Cur;
  bool Quoted = false;
  for (char c : S) {
    if (c == '"') Quoted = !Quoted;
    Cur += c;
    if (c == ';' && !Quoted) {
      R.push_back(Trim(Cur));
      Cur.clear();
    }
  }
  if (!Trim(Cur).empty()) R.push_back(Trim(Cur));
  return R;
}

std::string KeyOf(const std::string& Statement) {
  std::string K;
  for (char c : Statement) {
    if (c == '=' || c == ';') break;
    if (c != ' ') K += c;
  }
  return K;
}

// A body of the model or of its included sub-models that takes its mass
// from its picture.
bool MassFromPictures(TVXSimpleObject* Model) {
  for (int32_t i = 0; i < Model->ElementCount(ElementKind::Bodies, true); ++i)
    if (auto* B = dynamic_cast<TBody*>(Model->ElementByIndex(i, ElementKind::Bodies, true)))
      if (B->BodyData && B->BodyData->AutoCalcInertia) return true;
  return false;
}

}  // namespace

std::string EquationText(TVXSimpleObject* Model) {
  if (Model == nullptr) return "";
  const bool KeepPictures = MassFromPictures(Model);
  // The keys a kind of sub-model adds to its block through the program's
  // hooks (a suspension's template in VxInput, a wheelset's sizes) are left
  // out: the programs install different hooks, and what the library
  // computes of such a sub-model is in its own description.
  struct TWithoutKindKeys {
    std::array<std::function<void(TVXSimpleObject*, TStrings&)>, 4> Saved;
    TWithoutKindKeys() {
      for (size_t k = 0; k < SubsystemKindHooks.size(); ++k)
        Saved[k] = std::exchange(SubsystemKindHooks[k].WriteKeys, nullptr);
    }
    ~TWithoutKindKeys() {
      for (size_t k = 0; k < SubsystemKindHooks.size(); ++k)
        SubsystemKindHooks[k].WriteKeys = std::move(Saved[k]);
    }
  };
  std::string Text;
  {
    const TWithoutKindKeys Guard;
    Text = DescriptionText(Model);
  }
  std::vector<std::string> Lines;
  for (size_t From = 0; From < Text.size();) {
    size_t To = Text.find('\n', From);
    if (To == std::string::npos) To = Text.size();
    std::string L = Text.substr(From, To - From);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Lines.push_back(L);
    From = To + 1;
  }
  std::string Out;
  enum { Plain, Main, Pages } Block = Plain;
  // Inside the sub-block of a joint with several coordinates ("with
  // jnt6dof"): its coordinate keys hold start values.
  bool InCoordinates = false;
  for (size_t i = 0; i < Lines.size(); ++i) {
    const std::string T = Trim(Lines[i]);
    if (T.empty() || T[0] == '$') continue;
    if (T == "with images;") {
      // Up to its "end;", written at the indentation of its heading.
      const size_t Indent = Lines[i].find_first_not_of(' ');
      size_t j = i + 1;
      while (j < Lines.size() &&
             !(Trim(Lines[j]) == "end;" && Lines[j].find_first_not_of(' ') == Indent))
        ++j;
      if (KeepPictures)
        for (size_t k = i; k <= j && k < Lines.size(); ++k) {
          const std::string P = Trim(Lines[k]);
          if (!P.empty() && !StartsWith(P, "material") && !StartsWith(P, "VisibleSide"))
            Out += Collapse(P) + "\n";
        }
      i = j;
      continue;
    }
    if (StartsWith(T, "with ")) {
      InCoordinates = StartsWith(T, "with jnt") && !StartsWith(T, "with jnt1dof");
      Block = StartsWith(T, "with main") ? Main : StartsWith(T, "with cnstpages") ? Pages : Plain;
      if (Block == Main) {
        Out += "with main;\n";
        continue;
      }
      if (Block == Pages) continue;
    } else if (Block == Main) {
      // Of the model block only the kind of model, of equations and of
      // gravity and the joint sequence.
      std::string Kept;
      for (const std::string& St : Statements(T)) {
        const std::string K = KeyOf(St);
        if (K == "type" || K == "eqtype" || K == "autogravity" || K == "jointseq")
          Kept += Collapse(St) + " ";
      }
      if (!Kept.empty()) Out += Trim(Kept) + "\n";
      continue;
    } else if (Block == Pages) {
      continue;
    }
    // A suspension's template (VxInput's sub-model class writes it, the
    // simulator's reader passes it over): its points are in the
    // description's identifiers and elements.
    if (StartsWith(T, "tireparam={") || StartsWith(T, "geometry={")) {
      while (i + 1 < Lines.size() && Trim(Lines[i]) != "};") ++i;
      continue;
    }
    if (StartsWith(T, "cnst=(")) {
      const size_t e = T.find_first_of(",)", 6);
      Out +=
          "cnst=(" + Trim(T.substr(6, e == std::string::npos ? std::string::npos : e - 6)) + ");\n";
      continue;
    }
    // Start values are not equations: a joint's coordinate (coord0), the
    // coordinates of a joint with several (their keys stay: they tell which
    // coordinates the joint has) and of a body's own joint.
    const bool BodyLine = StartsWith(T, "with body");
    std::string Kept;
    for (const std::string& St : Statements(T)) {
      const std::string K = KeyOf(St);
      if ((K == "igrobj" && !KeepPictures) || K == "scenevisible" || K == "coord0" ||
          K == "susptype" || K == "suspposition")
        continue;
      if ((InCoordinates &&
           (K == "x0" || K == "y0" || K == "z0" || K == "angle1" || K == "angle2" ||
            K == "angle3" || K == "angle10" || K == "angle20" || K == "angle30")) ||
          (BodyLine &&
           (K == "x" || K == "y" || K == "z" || K == "angx" || K == "angy" || K == "angz"))) {
        Kept += K + "; ";
        continue;
      }
      Kept += Collapse(St) + " ";
    }
    if (!Trim(Kept).empty()) Out += Trim(Kept) + "\n";
  }
  return Out;
}

uint64_t EquationFingerprint(TVXSimpleObject* Model) {
  uint64_t H = 14695981039346656037ull;
  for (unsigned char c : EquationText(Model)) {
    H ^= c;
    H *= 1099511628211ull;
  }
  return H;
}

int32_t FingerprintPiece(uint64_t Fingerprint, int32_t Piece) {
  if (Piece < 1 || Piece > 4) return -1;
  return int32_t((Fingerprint >> (16 * (Piece - 1))) & 0xFFFF);
}
