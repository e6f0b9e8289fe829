// The graphic-element text: the key handler of the graphic-object reader.
#include "graphics3d/elements/GraphicElement.h"

#include "elementbase/ReadUtil.h"
#include "elementbase/ReaderChecks.h"
#include "foundation/NumUtils.h"

#include <cmath>

namespace {

// Reader error codes of element keys.
constexpr int32_t reBadValue = 1, reNotNumber = 3, reBadTriple = 4, reBadKey = 7, reBadPoly = 11,
                  reNotInteger = 12, reNotCount = 13;
// The value of reMeshTooLarge comes from a header, while the other codes are set here. The build
// stops if it is 12 or less, or equals 13, since the caller could then not tell an oversized mesh
// from one of the codes above.
static_assert(reMeshTooLarge != reNotCount && reMeshTooLarge > reNotInteger);

std::string Lower(const std::string& s) { return LowerText(s); }

// Takes its argument by value, so the caller's text keeps its blanks.
std::string NoBlanks(std::string s) {
  RemoveBlanks(s);
  return s;
}

// With position 0 given to rfind, only a match at the very start is tried and the rest of the text
// is not searched.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Removes blanks and tabs at the end only; leading ones stay in the result.
std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(0, e);
}

// NameToIndex is given the highest valid index, not the number of names, hence the "- 1". Callers
// take a negative result as "no such name".
int32_t Index(const std::string& Value, const std::vector<std::string>& Names) {
  return NameToIndex(TrimText(Value), Names.data(), int32_t(Names.size()) - 1);
}

// Parses the values of one key and collects the error in Err. The methods return a value even when
// parsing failed, so only Err tells whether it can be used. A reader lives for a single
// ReadElementKey call, and errors do not carry over to the next key.
struct TValueReader {
  int32_t Err = 0;

  // Keeps the first error of the key's values.
  void Fail(int32_t Code) {
    // Later failures do not replace the first. A material whose second colour and alpha are both
    // bad reports 12 (reNotInteger), not 3 (reNotNumber).
    if (!Err) Err = Code;
  }
  double Number(const std::string& v) {
    int32_t e = 0;
    const std::string t = TrimRight(v);
    const double x = ReadFloat(t, e);
    // Blank text is an error here whatever ReadFloat reports for it.
    if (e != 0 || TrimText(t).empty()) Fail(reNotNumber);
    return x;
  }
  // A whole number; Code when it is not one, or is negative where it counts.
  int32_t Whole(const std::string& v, bool Counts, int32_t Code) {
    int32_t e = 0;
    const std::string t = TrimRight(v);
    const int32_t n = ReadInt(t, e);
    // One code serves all three failures. "-3" passes as an Integer but fails as a Count with
    // reNotCount; 0 passes both.
    if (e != 0 || TrimText(t).empty() || (Counts && n < 0)) Fail(Code);
    return n;
  }
  int32_t Integer(const std::string& v) { return Whole(v, false, reNotInteger); }
  int32_t Count(const std::string& v) { return Whole(v, true, reNotCount); }
  uint8_t YesNo(const std::string& v) {
    // Case and inner blanks do not matter, so " Yes " gives 1. Anything other than yes or no
    // records reNotInteger and gives 0.
    const std::string t = Lower(NoBlanks(v));
    if (t == "yes") return 1;
    if (t != "no") Fail(reNotInteger);
    return 0;
  }
  // Blanks removed, A-Z lowered, three items.
  bool Triple(const std::string& v, TCoorStr& Out) {
    // Exactly two commas are required, but the items between them may be empty: ",,5" gives two
    // empty texts and "5". Out is left untouched when the count is wrong.
    const std::string t = Lower(NoBlanks(v));
    const size_t c1 = t.find(',');
    // Without a first comma c2 becomes npos as well, so the single test of c2 below covers both
    // missing commas.
    const size_t c2 = c1 == std::string::npos ? c1 : t.find(',', c1 + 1);
    if (c2 == std::string::npos || t.find(',', c2 + 1) != std::string::npos) {
      Fail(reBadTriple);
      return false;
    }
    // For "1,22,3" c1 is 1 and c2 is 4, so the middle item starts at 2 and is 4 - 1 - 1 = 2
    // characters long.
    Out = {t.substr(0, c1), t.substr(c1 + 1, c2 - c1 - 1), t.substr(c2 + 1)};
    return true;
  }
};

// Splits "a,b,c;" into its items (the final ";" and blanks around items removed).
bool SplitItems(const std::string& Line, std::vector<std::string>& Items) {
  const std::string t = TrimText(Line);
  // A line without a comma or ";", or with a "}", is not a list of items. The closing "};" of a
  // Vertices or Faces block is recognised by this refusal, and a line with a single item is
  // refused too.
  if (t.find(',') == std::string::npos || t.find(';') == std::string::npos ||
      t.find('}') != std::string::npos)
    return false;
  // Text after the first ";" is dropped.
  const std::string body = t.substr(0, t.find(';'));
  Items.clear();
  size_t b = 0;
  for (;;) {
    const size_t c = body.find(',', b);
    // Adjacent commas give an empty item: "1,,3" makes three items with the middle one empty, so
    // callers that count items see it.
    Items.push_back(TrimText(body.substr(b, c == std::string::npos ? std::string::npos : c - b)));
    if (c == std::string::npos) break;
    b = c + 1;
  }
  return true;
}

}  // namespace

// Handles one key of the element text and returns 0 when it is accepted, an error code when it is
// refused, or ekObjectKey when it belongs to the graphic object. Keys common to the kinds are
// tried first, then those of the parameter record that ParamsAs finds, so the record must exist
// before its keys are read. Lines is needed only for the Vertices and Faces blocks, which take
// further lines from it; when it is null they read nothing.
int32_t TGraphicElement::ReadElementKey(const std::string& AKey, const std::string& Value,
                                        TElementLineSource* Lines, bool InObject) {
  // Keys lose all blanks and their case, so "P1 Min" is p1min. The value is only trimmed, because
  // names and expressions are kept as written.
  const std::string key = Lower(NoBlanks(AKey));
  const std::string val = TrimText(Value);
  TValueReader r;
  // Expressions are checked as the description readers do and kept as
  // written: over the model's identifiers (no messages) when the element
  // has a model; in p1, p2 or in p with messages.
  TBasicElement* model = ModelObject();
  // General expressions are checked only when there is a model to supply identifiers; curve and
  // surface texts are checked either way. The result of the check is not passed on to r, so it
  // does not decide whether the key is accepted.
  auto check = [&](const std::string& t, int32_t Kind) {
    int32_t pos = 0;
    if (Kind != ExprKind::General || model)
      CheckExpression(t, Kind, model, Kind != ExprKind::General, pos);
  };
  // Returns the text itself, not its value. A plain number such as "12.5" skips the expression
  // check, while "2*a" goes through it.
  auto expr = [&](const std::string& t) {
    // A number that is not finite ("inf") is refused, not made a name.
    if (HasNonFiniteNumber(t)) {
      r.Fail(reNotNumber);
      return t;
    }
    int32_t e = 0;
    ReadFloat(t, e);
    if (e != 0) check(t, ExprKind::General);
    return t;
  };
  // Splits the value into out first and then passes each item through expr, so the items are
  // stored without blanks and in lower case.
  auto triple = [&](const std::string& v, TCoorStr& out) {
    if (!r.Triple(v, out)) return false;
    for (const auto& t : out) expr(t);
    return true;
  };
  // A count of mesh points: refused, and the old one kept, when the mesh
  // it asks for cannot be held.
  auto count = [&](int32_t& Field) {
    // MeshVertexEstimate takes no arguments and works from the element's own fields, so the new
    // count has to be in place before the estimate is asked for. That is why the old value is
    // saved and put back on refusal.
    const int32_t n = r.Count(Value);
    if (r.Err) return;
    const int32_t Old = Field;
    Field = n;
    if (MeshVertexEstimate() > MaxElementMeshVertices) {
      Field = Old;
      r.Fail(reMeshTooLarge);
    }
  };
  // Any key starting with "color" is accepted and has no effect.
  if (StartsWith(key, "color")) return 0;
  // No value of an element is a number that is not finite ("inf"), whatever
  // its key: refused here rather than made a name or an infinite size.
  if (key != "name" && HasNonFiniteNumber(val)) return reNotNumber;
  if (key == "visibleside") {
    // A side the element does not know is refused: taken as some side, it
    // would hide the statements a damaged ";" joined to it.
    const int32_t Side = Index(Value, VisibleSideNames);
    if (Side < 0) return reBadValue;
    VisibleSide = uint8_t(Side);
    return 0;
  }
  if (StartsWith(key, "material")) {
    std::vector<std::string> items;
    // SplitItems refuses text without a ";", so one is added here. The six items are four colours,
    // the shininess and alpha.
    if (!SplitItems(val + ";", items) || items.size() != 6) return reBadValue;
    TColorValue c[4];
    for (int i = 0; i < 4; ++i) c[i] = r.Integer(items[size_t(i)]);
    const int32_t shininess = r.Integer(items[4]);
    const double alpha = r.Number(items[5]);
    // All six items are parsed before the first one is stored, so a bad item leaves the material
    // as it was.
    if (r.Err) return r.Err;
    ColorToGLColor(Material.Diffuse, c[0]);
    ColorToGLColor(Material.Specular, c[1]);
    ColorToGLColor(Material.Emission, c[2]);
    ColorToGLColor(Material.Ambient, c[3]);
    Material.Shininess = shininess;
    Material.SetAlpha(float(alpha));
    return 0;
  }
  // These keys are handed back to the caller through ekObjectKey and change nothing in the
  // element.
  if (key == "name" || key == "goshift1" || key == "goshift2" || StartsWith(key, "gorot"))
    return ekObjectKey;
  if (key == "width") {
    // Outside an object the key is accepted, but its value is neither parsed nor stored.
    if (InObject) {
      const int32_t w = r.Integer(Value);
      if (r.Err) return r.Err;
      Width = w;
    }
    return 0;
  }
  if (key == "wired") {
    SetWired(Value == "true");
    return 0;
  }
  if (key == "shift" || key == "shift2") {
    TCoorStr t;
    if (!triple(Value, t)) return r.Err;
    (key == "shift" ? Shift : Shift2) = t;
    return 0;
  }
  if (key == "shiftx" || key == "shifty" || key == "shiftz") {
    // The last letter selects the component: shiftx gives 0, shifty 1 and shiftz 2. These keys
    // fill Shift2, not Shift.
    Shift2[size_t(key[5] - 'x')] = expr(val);
    return r.Err;
  }
  if (StartsWith(key, "rot")) {
    std::string rest;
    // The longer prefix is tested first because "rotation" also starts with "rot". One key in the
    // short form clears LongRotationForm, and SaveText then writes every rotation of the element
    // as "rot".
    if (StartsWith(key, "rotation"))
      rest = key.substr(8);
    else {
      rest = key.substr(3);
      LongRotationForm = false;
    }
    // The position in "xyz" plus one becomes the axis number, so roty gives 2. An empty rest needs
    // its own test, as find would report it at position 0 and make it an x rotation.
    const size_t pos = rest.empty() ? std::string::npos : std::string("xyz").find(rest);
    if (pos == std::string::npos) return reBadKey;
    // Rotations fill the three slots in the order read. Further ones are accepted and ignored
    // without looking at their values.
    if (RotationsRead >= 3) return 0;
    const double a = r.Number(Value);
    if (r.Err) return r.Err;
    Axis[size_t(RotationsRead)] = int32_t(pos) + 1;
    Angle[size_t(RotationsRead)] = a;
    ++RotationsRead;
    return 0;
  }
  if (key == "solidtype") {
    const int32_t Type = Index(Value, SolidTypeNames);
    if (Type < 0) return reBadValue;
    SolidType = uint8_t(Type);
    return 0;
  }
  if (key == "density" || key == "surfacewidth" || key == "wiresection") {
    const double x = r.Number(Value);
    if (r.Err) return r.Err;
    (key == "density" ? Density : key == "surfacewidth" ? SurfaceWidth : WireSection) = x;
    return 0;
  }
  // Keys of the element's kind.
  auto block = [&](auto&& Item) -> int32_t {
    // Takes lines until the source ends or SplitItems refuses one; that closing line is consumed.
    // An error from Item stops the block at once, and the items stored before it stay.
    std::string line;
    std::vector<std::string> items;
    while (Lines && Lines->NextLine(line)) {
      if (!SplitItems(line, items)) break;
      if (const int32_t e = Item(line, items)) return e;
    }
    return 0;
  };
  if (auto* p = ParamsAs<IPolRec>()) {
    // Vertices must be read before the faces that use them, since face numbers are checked against
    // the vertices present at that moment.
    if (StartsWith(key, "vertices"))
      return block([&](const std::string&, std::vector<std::string>& it) -> int32_t {
        if (it.size() != 3) return reBadTriple;
        p->Vertices.push_back({{it[0], it[1], it[2]}});
        return 0;
      });
    if (StartsWith(key, "faces"))
      return block([&](const std::string&, std::vector<std::string>& it) -> int32_t {
        TPolygonFace f;
        // The first item is the attribute and the rest are vertex numbers from 1: "1,4,5,6;" is a
        // face of attribute 1 over vertices 4, 5 and 6.
        const int32_t attr = r.Integer(it[0]);
        if (r.Err) return r.Err;
        if (attr < 0 || attr > 2) return reBadValue;
        f.Attribute = uint8_t(attr);
        for (size_t i = 1; i < it.size(); ++i) {
          const int32_t k = r.Integer(it[i]);
          if (r.Err) return r.Err;
          // Faces name existing vertices only.
          if (k < 1 || size_t(k) > p->Vertices.size()) return reBadValue;
          f.Indices.push_back(k);
        }
        // The face is added only when all its items have passed, so a refused line leaves no
        // partial face.
        p->Faces.push_back(std::move(f));
        return 0;
      });
    if (StartsWith(key, "xyz")) {
      const std::string suffix = key.substr(3);
      // A suffix as in "xyz12" must be an integer but does not place the vertex; vertices are
      // numbered by the order in which they are read.
      if (!suffix.empty()) {
        int32_t e = 0;
        ReadInt(suffix, e);
        if (e) return reBadKey;
      }
      TCoorStr t;
      if (!triple(Value, t)) return r.Err;
      p->Vertices.push_back({t});
      return 0;
    }
    if (StartsWith(key, "poly")) {
      const std::string suffix = key.substr(4);
      if (!(suffix.empty() || suffix == "0" || suffix == "1" || suffix == "2")) return reBadPoly;
      TPolygonFace f;
      // "poly2" gives attribute 2, and a bare "poly" gives 0, an open polyline.
      f.Attribute = uint8_t(suffix.empty() ? 0 : suffix[0] - '0');
      std::string rest = val;
      size_t b = 0;
      for (;;) {
        const size_t c = rest.find(',', b);
        const int32_t k =
            r.Count(rest.substr(b, c == std::string::npos ? std::string::npos : c - b));
        if (r.Err) return r.Err;
        // Negative numbers were already refused by Count with reNotCount. Zero passes Count and is
        // caught here, as are numbers above the vertices read so far.
        if (k < 1 || size_t(k) > p->Vertices.size()) return reBadValue;
        f.Indices.push_back(k);
        if (c == std::string::npos) break;
        b = c + 1;
      }
      p->Faces.push_back(std::move(f));
      return 0;
    }
    return reBadKey;
  }
  if (auto* p = ParamsAs<IEllRec>()) {
    if (key == "a")
      p->a = expr(val);
    else if (key == "b")
      p->b = expr(val);
    else if (key == "fill")
      p->fill = r.YesNo(Value);
    else if (key == "n")
      p->n = r.Count(Value);
    else if (key == "f1")
      p->f1 = r.Number(Value);
    else if (key == "f2")
      p->f2 = r.Number(Value);
    else
      return reBadKey;
    return r.Err;
  }
  if (auto* p = ParamsAs<IBarRec>()) {
    if (key == "box")
      triple(Value, p->abc);
    else if (key == "discret") {
      const int32_t n = r.Count(Value);
      if (!r.Err) p->discret = uint8_t(n % 256);
    } else
      return reBadKey;
    return r.Err;
  }
  // Both counts affect the size of the mesh, so they go through count and can be refused with
  // reMeshTooLarge.
  if (auto* p = ParamsAs<ISprRec>()) {
    if (key == "h")
      p->h = expr(val);
    else if (key == "r")
      p->r = expr(val);
    else if (key == "n")
      count(p->n);
    else if (key == "np")
      count(p->np);
    else
      return reBadKey;
    return r.Err;
  }
  if (auto* p = ParamsAs<IEldRec>()) {
    if (key == "abc")
      triple(Value, p->abc);
    else if (key == "nm")
      count(p->nm);
    else if (key == "nl")
      count(p->nl);
    else
      return reBadKey;
    return r.Err;
  }
  if (auto* p = ParamsAs<ICylRec>()) {
    if (key == "h")
      p->h = val;
    else if (key == "r1")
      p->r1 = expr(val);
    else if (key == "r2")
      p->r2 = expr(val);
    else if (key == "f1")
      p->f1 = r.Number(Value);
    else if (key == "f2")
      p->f2 = r.Number(Value);
    else if (key == "npc")
      count(p->npc);
    else if (key == "npl")
      count(p->npl);
    else if (key == "closing") {
      const int32_t Closing = Index(Value, ClosingNames);
      if (Closing < 0) return reBadValue;
      p->closing = uint8_t(Closing);
    } else
      return reBadKey;
    return r.Err;
  }
  // The keys npt1 and npt2 are accepted without any effect.
  if (auto* p = ParamsAs<IParRec>()) {
    if (key == "x")
      p->x = val;
    else if (key == "y")
      p->y = val;
    else if (key == "z")
      p->z = val;
    else if (key == "p1min")
      p->p1min = r.Number(Value);
    else if (key == "p1max")
      p->p1max = r.Number(Value);
    else if (key == "p2min")
      p->p2min = r.Number(Value);
    else if (key == "p2max")
      p->p2max = r.Number(Value);
    else if (key == "np1")
      count(p->np1);
    else if (key == "np2")
      count(p->np2);
    else if (key == "triangl")
      p->triangl = r.YesNo(Value);
    else if (key == "lidsp2")
      p->LidsP2 = r.YesNo(Value);
    else if (key == "lid1")
      p->Lid1 = r.YesNo(Value);
    else if (key == "lid2")
      p->Lid2 = r.YesNo(Value);
    else if (key == "bottom")
      p->Bottom = r.YesNo(Value);
    else if (key == "npt1" || key == "npt2")
      return 0;
    else
      return reBadKey;
    // Runs after the text has been stored, and checks it as a surface expression in p1 and p2.
    if (key == "x" || key == "y" || key == "z") check(val, ExprKind::Surface);
    return r.Err;
  }
  if (auto* p = ParamsAs<IprfRec>()) {
    if (key == "proftype" || key == "axistype") {
      const int32_t k = Index(Value, key == "proftype" ? ProfileTypeNames : AxisTypeNames);
      // Only types 0 to 3 of the profile and 0 to 4 of the axis are accepted, even if the name
      // tables hold more.
      if (k < 0 || k > (key == "proftype" ? 3 : 4)) return reBadValue;
      (key == "proftype" ? p->proftype : p->axistype) = uint8_t(k);
    } else if (key == "pscalex")
      p->pscalex = r.Number(Value);
    else if (key == "pscaley")
      p->pscaley = r.Number(Value);
    else if (key == "ascalex")
      p->ascalex = r.Number(Value);
    else if (key == "ascaley")
      p->ascaley = r.Number(Value);
    else if (key == "parprofpmin")
      p->ParProfPmin = r.Number(Value);
    else if (key == "parprofpmax")
      p->ParProfPmax = r.Number(Value);
    else if (key == "paraxispmin")
      p->ParAxisPmin = r.Number(Value);
    else if (key == "paraxispmax")
      p->ParAxisPmax = r.Number(Value);
    else if (key == "nptprof")
      count(p->nptprof);
    else if (key == "nptaxis")
      count(p->nptaxis);
    else if (key == "lids")
      p->lids = r.Count(Value) != 0;
    else if (key == "profplot" || key == "axisplot") {
      // The curves add division points to every ring or station.
      const int32_t e = ReadProfiledCurve(key == "profplot", Value);
      // An error from reading the curve takes precedence; the estimate is made only after
      // ReadProfiledCurve has returned 0.
      return e == 0 && MeshVertexEstimate() > MaxElementMeshVertices ? reMeshTooLarge : e;
    } else if (key == "parprofx" || key == "parprofy" || key == "paraxisx" || key == "paraxisy" ||
               key == "paraxisz") {
      // The outer condition admits just these five keys, so the last choice can only be paraxisz.
      std::string& t = key == "parprofx"   ? p->ParProfX
                       : key == "parprofy" ? p->ParProfY
                       : key == "paraxisx" ? p->ParAxisX
                       : key == "paraxisy" ? p->ParAxisY
                                           : p->ParAxisZ;
      t = val;
      check(val, ExprKind::Curve);
    } else
      return reBadKey;
    return r.Err;
  }
  if (auto* p = ParamsAs<IZParRec>()) {
    if (key == "functionname")
      p->functionname = val;
    else if (key == "p1min")
      p->p1min = r.Number(Value);
    else if (key == "p1max")
      p->p1max = r.Number(Value);
    else if (key == "p2min")
      p->p2min = r.Number(Value);
    else if (key == "p2max")
      p->p2max = r.Number(Value);
    else if (key == "np1")
      count(p->np1);
    else if (key == "np2")
      count(p->np2);
    else
      return reBadKey;
    return r.Err;
  }
  if (auto* p = ParamsAs<IGoRec>()) {
    if (key != "igo") return reBadKey;
    p->igo = r.Integer(Value);
    return r.Err;
  }
  if (auto* p = ParamsAs<IAscRec>()) {
    if (StartsWith(key, "smoothing")) {
      int32_t e = 0;
      const double a = ReadFloat(Value, e);
      if (e) return reBadValue;
      // The sign is dropped: "-30" is stored as 30.
      p->smoothing = std::fabs(a);
      return 0;
    }
    if (StartsWith(key, "vertices"))
      return block([&](const std::string&, std::vector<std::string>& it) -> int32_t {
        if (it.size() != 3) return reBadTriple;
        TVector3 v;
        for (size_t i = 0; i < 3; ++i) v[int(i)] = r.Number(it[i]);
        // Checked once after the three coordinates, so a vertex is added whole or not at all.
        if (r.Err) return r.Err;
        p->Vertices.push_back(v);
        return 0;
      });
    if (StartsWith(key, "faces"))
      return block([&](const std::string&, std::vector<std::string>& it) -> int32_t {
        // Items after the third are ignored: "1,2,3,0;" gives the triangle 1, 2, 3.
        if (it.size() < 3) return reBadTriple;
        std::array<int32_t, 3> t{};
        for (size_t i = 0; i < 3; ++i) {
          t[i] = r.Integer(it[i]);
          if (r.Err) return r.Err;
          // Triangles name existing vertices only.
          if (t[i] < 1 || size_t(t[i]) > p->Vertices.size()) return reBadValue;
        }
        p->Triangles.push_back(t);
        return 0;
      });
    return reBadKey;
  }
  // Reached when the element has none of the parameter records above, so no key of a kind can be
  // taken.
  return reBadKey;
}
