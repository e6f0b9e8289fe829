#include "model/EquationFingerprint.h"

#include <array>
#include <cctype>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/ExprTransforms.h"
#include "model/Body.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"

namespace {

// How much of a statement is left out: all of it; its value only (the key
// stays, as a joint's coordinate keys tell which coordinates it has); the
// value of an identifier when it is a plain number; or all of it with the
// lines of the braced value it opens, up to "};".
enum class TLeave { Statement, Value, PlainNumber, Braced };

struct TLeftOut {
  const char* Block;  // the block's kind ("et:tv": a transformation of that type); "*" any
  const char* Key;    // "*" any, the words of the pictures' layout included
  TLeave What;
  bool OnlyWithoutMassFromPictures = false;
};

// What the fingerprint leaves out of the description the writer writes:
// what the run reads from the description itself and what reaches no
// equation. This list (with the comments and blank lines) is the whole
// rule: every other statement of every block, a new key included, enters.
constexpr TLeftOut LeftOut[] = {
    // The flags: the file's version, the equations flag, and the method and
    // language of the build (a library tells those two on its own).
    {"main", "version", TLeave::Statement},
    {"main", "eqn_ok", TLeave::Statement},
    {"main", "generation", TLeave::Statement},
    {"main", "language", TLeave::Statement},
    // The view and the colours of the scene.
    {"main", "scene", TLeave::Statement},
    {"main", "bkgcolor", TLeave::Statement},
    {"main", "gridcolor", TLeave::Statement},
    {"main", "axessaturation", TLeave::Statement},
    {"main", "gridstep", TLeave::Statement},
    {"main", "axelengthx", TLeave::Statement},
    {"main", "axelengthy", TLeave::Statement},
    {"main", "axelengthz", TLeave::Statement},
    {"main", "selectionstyle", TLeave::Statement},
    {"main", "a", TLeave::Statement},
    {"main", "target", TLeave::Statement},
    {"main", "distance", TLeave::Statement},
    {"*", "scenevisible", TLeave::Statement},
    // The pictures and the elements' picture numbers, unless a body takes
    // its mass from its picture (the simulator computes it from them); the
    // pictures' colours always.
    {"images", "*", TLeave::Statement, true},
    {"*", "igrobj", TLeave::Statement, true},
    {"images", "material", TLeave::Statement},
    {"images", "visibleside", TLeave::Statement},
    // The identifiers: a value that is a plain number (the simulator hands
    // it to the library at each run; one given by an expression of others
    // the library computes, and it enters), the comments, the inspector's
    // pages.
    {"const", "cnst", TLeave::PlainNumber},
    {"cnstpages", "page", TLeave::Statement},
    // Start values: of a joint's coordinate, of the coordinates of a joint
    // with several and of a body's own joint, and of a coordinate of a
    // joint's chain of transformations (a constant turn's angle is no start
    // value: the equations carry it).
    {"jnt1dof", "coord0", TLeave::Statement},
    {"et:tv", "coord0", TLeave::Statement},
    {"et:rv", "coord0", TLeave::Statement},
    {"jnt6dof", "x0", TLeave::Value},
    {"jnt6dof", "y0", TLeave::Value},
    {"jnt6dof", "z0", TLeave::Value},
    {"jnt6dof", "angle1", TLeave::Value},
    {"jnt6dof", "angle2", TLeave::Value},
    {"jnt6dof", "angle3", TLeave::Value},
    {"body", "x", TLeave::Value},
    {"body", "y", TLeave::Value},
    {"body", "z", TLeave::Value},
    {"body", "angx", TLeave::Value},
    {"body", "angy", TLeave::Value},
    {"body", "angz", TLeave::Value},
    // A suspension's template, kind and place, which VxInput's sub-model
    // class writes and the simulator's reader passes over (its points are
    // in the description's identifiers and elements).
    {"subs", "susptype", TLeave::Statement},
    {"subs", "suspposition", TLeave::Statement},
    {"subs", "tireparam", TLeave::Braced},
    {"subs", "geometry", TLeave::Braced},
};

std::string Trim(const std::string& S) {
  const size_t a = S.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = S.find_last_not_of(" \t");
  return S.substr(a, b - a + 1);
}

bool StartsWith(const std::string& S, const std::string& P) {
  return S.compare(0, P.size(), P) == 0;
}

std::string Lower(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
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
  return Lower(K);
}

std::string ValueOf(const std::string& Statement) {
  const size_t Eq = Statement.find('=');
  if (Eq == std::string::npos) return "";
  std::string V = Trim(Statement.substr(Eq + 1));
  if (!V.empty() && V.back() == ';') V.pop_back();
  return Trim(V);
}

// The kind of block a heading "with <name><number>; ..." opens: its name
// without the number ("body", "jnt1dof"); a joint's transformation adds its
// type ("et:rc").
std::string BlockKind(const std::string& Heading) {
  std::string Name;
  for (size_t i = 5; i < Heading.size(); ++i) {
    const char c = Heading[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') break;
    Name += char(std::tolower(static_cast<unsigned char>(c)));
  }
  while (!Name.empty() && std::isdigit(static_cast<unsigned char>(Name.back()))) Name.pop_back();
  if (Name == "et")
    for (const std::string& St : Statements(Heading))
      if (KeyOf(St) == "type") return "et:" + Lower(ValueOf(St));
  return Name;
}

const TLeftOut* FindLeftOut(const std::string& Block, const std::string& Key,
                            bool MassFromPictures) {
  for (const TLeftOut& L : LeftOut)
    if ((Key == L.Key || std::string(L.Key) == "*") &&
        (Block == L.Block || std::string(L.Block) == "*") &&
        !(L.OnlyWithoutMassFromPictures && MassFromPictures))
      return &L;
  return nullptr;
}

// An identifier "cnst=(name, value, "comment")": the library takes a value
// that is a plain number from the simulator at each run, and computes one
// given by an expression of others itself; the comment is the inspector's.
std::string IdentifierStatement(const std::string& Statement) {
  std::string S = Trim(Statement);
  if (!S.empty() && S.back() == ';') S = Trim(S.substr(0, S.size() - 1));
  if (!S.empty() && S.back() == ')') S.pop_back();
  const size_t Open = S.find('(');
  if (Open == std::string::npos) return Collapse(Statement);
  S = S.substr(Open + 1);
  // The comment, when there is one, is the last item and quoted.
  if (!Trim(S).empty() && Trim(S).back() == '"') {
    S = Trim(S);
    const size_t Q = S.rfind('"', S.size() - 2);
    const size_t Comma = Q == std::string::npos ? std::string::npos : S.rfind(',', Q);
    if (Comma != std::string::npos) S = S.substr(0, Comma);
  }
  const size_t Comma = S.find(',');
  const std::string Name = Trim(S.substr(0, Comma));
  const std::string Value = Comma == std::string::npos ? "" : Trim(S.substr(Comma + 1));
  double Number = 0;
  if (TextToNumber(Value, Number)) return "cnst=(" + Name + ");";
  return "cnst=(" + Name + ", " + Collapse(Value) + ");";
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
  std::string Block;
  for (size_t i = 0; i < Lines.size(); ++i) {
    const std::string T = Trim(Lines[i]);
    // Blank lines and comments.
    if (T.empty() || T[0] == '$') continue;
    if (StartsWith(T, "with ")) Block = BlockKind(T);
    std::string Kept;
    for (const std::string& St : Statements(T)) {
      const std::string K = KeyOf(St);
      const TLeftOut* L = FindLeftOut(Block, K, KeepPictures);
      if (L == nullptr) {
        Kept += Collapse(St) + " ";
      } else if (L->What == TLeave::Value) {
        Kept += K + "; ";
      } else if (L->What == TLeave::PlainNumber) {
        Kept += IdentifierStatement(St) + " ";
      } else if (L->What == TLeave::Braced) {
        while (i + 1 < Lines.size() && Trim(Lines[i]) != "};") ++i;
        break;
      }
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
