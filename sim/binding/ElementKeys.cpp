#include "sim/binding/ElementKeys.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "model/BiLink.h"
#include "model/Body.h"
#include "model/Joints.h"

namespace {

std::string LowerCase(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Blanks trimmed, runs of blanks (line breaks among them) made one.
std::string Squeezed(const std::string& S) {
  std::string R;
  bool Blank = false;
  for (char c : S) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      Blank = !R.empty();
      continue;
    }
    if (Blank) R += ' ';
    Blank = false;
    R += c;
  }
  return R;
}

// A new element of E's class and type, as the element editor makes one.
std::unique_ptr<TBasicElement> DefaultOf(TBasicElement& E) {
  std::unique_ptr<TBasicElement> D(E.Create(E.GetOwner()));
  if (D == nullptr) return nullptr;
  if (auto* L = dynamic_cast<TBiLinkElement*>(&E))
    if (auto* DL = dynamic_cast<TBiLinkElement*>(D.get())) DL->SetKind(L->Kind);
  if (auto* B = dynamic_cast<TBody*>(&E))
    if (auto* DB = dynamic_cast<TBody*>(D.get())) DB->SetKind(B->Kind);
  return D;
}

}  // namespace

std::vector<TKeyStatement> SavedStatements(TBasicElement& E) {
  TStrings Lines;
  E.Save(Lines);
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\n";
  std::vector<TKeyStatement> R;
  std::string Block;
  bool Own = true;  // the first block opened is the element's own
  std::string Statement;
  char Quote = 0;
  int Depth = 0;
  auto Close = [&] {
    const std::string S = Squeezed(Statement);
    Statement.clear();
    if (S.empty()) return;
    if (LowerCase(S.substr(0, 5)) == "with " || LowerCase(S) == "with") {
      Block = Own ? "" : LowerCase(Squeezed(S.substr(4)));
      Own = false;
      return;
    }
    const size_t Eq = S.find('=');
    TKeyStatement K;
    K.Block = Block;
    K.Key = LowerCase(Squeezed(Eq == std::string::npos ? S : S.substr(0, Eq)));
    if (Eq != std::string::npos) K.Value = Squeezed(S.substr(Eq + 1));
    R.push_back(std::move(K));
  };
  for (char c : Text) {
    if (Quote != 0) {
      if (c == Quote) Quote = 0;
    } else if (c == '"' || c == '\'') {
      Quote = c;
    } else if (c == '{' || c == '(' || c == '[') {
      ++Depth;
    } else if ((c == '}' || c == ')' || c == ']') && Depth > 0) {
      --Depth;
    } else if (c == ';' && Depth == 0) {
      Close();
      continue;
    }
    Statement += c;
  }
  Close();
  return R;
}

std::vector<std::string> KeysOffDefault(TBasicElement& E) {
  std::vector<TKeyStatement> Own = SavedStatements(E);
  std::vector<TKeyStatement> Default;
  if (std::unique_ptr<TBasicElement> D = DefaultOf(E)) Default = SavedStatements(*D);
  std::vector<bool> Matched(Default.size(), false);
  std::vector<std::string> Keys;
  auto Add = [&](const TKeyStatement& K) {
    const std::string Name = K.Block.empty() ? K.Key : K.Block + "." + K.Key;
    if (std::find(Keys.begin(), Keys.end(), Name) == Keys.end()) Keys.push_back(Name);
  };
  for (const TKeyStatement& K : Own) {
    bool Found = false;
    for (size_t i = 0; i < Default.size() && !Found; ++i)
      if (!Matched[i] && Default[i] == K) Found = Matched[i] = true;
    if (!Found) Add(K);
  }
  for (size_t i = 0; i < Default.size(); ++i)
    if (!Matched[i]) Add(Default[i]);
  return Keys;
}

std::vector<std::string> KeysOf(TBasicElement& E) {
  std::vector<std::string> R;
  for (const TKeyStatement& K : SavedStatements(E))
    if (std::find(R.begin(), R.end(), K.Key) == R.end()) R.push_back(K.Key);
  return R;
}

bool CommonElementKey(const std::string& Key) {
  static const std::vector<std::string> Common = {"name", "comment", "type",      "bd1",  "bd2",
                                                  "ext",  "igrobj",  "candelete", "ro1x", "ro1y",
                                                  "ro1z", "ro2x",    "ro2y",      "ro2z"};
  return std::find(Common.begin(), Common.end(), Key) != Common.end();
}

std::vector<std::string> KeysNotComputed(TBasicElement& E,
                                         const std::vector<std::string>& Computed) {
  std::vector<std::string> R;
  for (const std::string& Name : KeysOffDefault(E)) {
    // "block.key" for a key of a sub-block; a list names either form.
    const size_t Dot = Name.rfind('.');
    const std::string Key = Dot == std::string::npos ? Name : Name.substr(Dot + 1);
    if (CommonElementKey(Key)) continue;
    if (std::find(Computed.begin(), Computed.end(), Key) != Computed.end() ||
        std::find(Computed.begin(), Computed.end(), Name) != Computed.end())
      continue;
    R.push_back(Key);
  }
  return R;
}

const std::vector<std::string>& BodyComputedKeys() {
  // The rigid body of the built-in objects: mass, centre of mass and inertia
  // (also computed from the drawing), the points that contacts and
  // connections use, the wheelset kinds of the railway vehicle, and the
  // initial values of a body's own joint (a joint of the model's list). The
  // added-mass matrix (am11 .. am66) only the equations of a library carry.
  static const std::vector<std::string> Keys = {"m",
                                                "ixx",
                                                "ixy",
                                                "ixz",
                                                "iyy",
                                                "iyz",
                                                "izz",
                                                "rcx",
                                                "rcy",
                                                "rcz",
                                                "autocalcinertia",
                                                "cpoints",
                                                "opoints",
                                                "jointbody",
                                                "x",
                                                "y",
                                                "z",
                                                "angx",
                                                "angy",
                                                "angz"};
  return Keys;
}

const std::vector<std::string>& JointComputedKeys(int32_t JointType) {
  // Joints of elementary transformations: their composition with unit axes,
  // constant parts, initial coordinates, time functions (which also drive
  // a rod's length) and force laws given by an expression; the topology's
  // weight and the cut flag. The small-angle marks only concern a linear
  // model, which is refused without its library. The force laws of other
  // kinds are refused by the joint-law check (their keys too).
  static const std::vector<std::string> Chain = {
      "weight",   "cut",        "e1x",        "e1y",        "e1z",          "e2x",
      "e2y",      "e2z",        "ex",         "ey",         "ez",           "constx",
      "consta",   "coord0",     "tfunc",      "canlinear",  "functiontype", "function",
      "jfrctype", "expression", "jnt6dof.x0", "y0",         "z0",           "angle1",
      "angle2",   "angle3",     "angles",     "canlinear1", "canlinear2",   "canlinear3"};
  // A fictitious joint (computed as a cut joint: a tree one is refused
  // whole) and a rod.
  static const std::vector<std::string> Fict = {"weight", "cut",     "ex", "ey", "ez",
                                                "angle",  "fict.x0", "y0", "z0", "fixed"};
  static const std::vector<std::string> Rod = {"weight", "cut", "functiontype", "function"};
  static const std::vector<std::string> None = {"weight", "cut"};
  switch (JointType) {
    case JointType::Rotat:
    case JointType::Transl:
    case JointType::SixDof:
    case JointType::Comm:
      return Chain;
    case JointType::Fict:
      return Fict;
    case JointType::Rod:
      return Rod;
    default:
      return None;
  }
}
