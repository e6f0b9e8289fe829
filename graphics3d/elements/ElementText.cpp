// The graphic-element text: writer.
#include "graphics3d/elements/ElementFormat.h"
#include "graphics3d/elements/GraphicElement.h"

#include <cmath>

namespace {

// Indexed directly by Kind, so the order must follow the gek constants from gekPolygon to gekAsc.
// A new kind needs its word at the matching place.
const char* const KindWords[] = {"POLYGON",       "ELLIPSE",  "BAR",          "SPRING",
                                 "ELLIPSOID",     "CYLINDER", "PARAMETRICAL", "PROFILED",
                                 "ZPARAMETRICAL", "GO",       "ASC"};

// An index outside the table gives an empty name instead of reading past its end.
std::string NameOf(const std::vector<std::string>& Names, int Index) {
  return Index >= 0 && size_t(Index) < Names.size() ? Names[size_t(Index)] : std::string();
}

// Tests for text, not for value: a shift of "0,0,0" counts as present and is written.
bool AnyText(const TCoorStr& t) { return !t[0].empty() || !t[1].empty() || !t[2].empty(); }

// Empty items are kept as nothing between the commas, so the two commas the reader requires are
// there in every case.
std::string Triple(const TCoorStr& t) { return t[0] + "," + t[1] + "," + t[2] + ";"; }

std::string I(long long v) { return IntText(v); }

// An empty string counts as blank too, because find_first_not_of then finds nothing.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The visible side the kind gives on creation.
int DefaultVisibleSide(int32_t Kind) {
  return Kind == gekBar || Kind == gekEllipsoid || Kind == gekCylinder ? 1 : 0;
}

// Shared by the parametrical and zparametrical kinds, whose readers accept the same six keys.
void GridLines(std::vector<std::string>& L, double p1min, double p1max, int32_t np1, double p2min,
               double p2max, int32_t np2) {
  L.push_back("  p1min=" + FixedText(p1min, 12, 4) + ";" + " p1max=" + FixedText(p1max, 12, 4) +
              ";" + " np1=" + I(np1) + ";");
  L.push_back("  p2min=" + FixedText(p2min, 12, 4) + ";" + " p2max=" + FixedText(p2max, 12, 4) +
              ";" + " np2=" + I(np2) + ";");
}

}  // namespace

// A kind outside the table gives an empty string, which keeps the index within KindWords.
std::string ElementKindKeyword(int32_t Kind) {
  return Kind >= gekPolygon && Kind <= gekAsc ? KindWords[Kind] : "";
}

// Ignores blanks, tabs and the case of A-Z, so "Z Parametrical" gives the same kind as
// "ZPARAMETRICAL". A word that matches nothing gives gekUnknownKeyword.
int32_t ElementKindFromKeyword(const std::string& Keyword) {
  std::string k;
  for (char c : Keyword)
    if (c != ' ' && c != '\t') k += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  // Has no entry in KindWords and is tested apart; SaveText writes this word for an element
  // without parameters.
  if (k == "empty") return gekEmpty;
  for (int32_t i = 0; i <= gekAsc; ++i) {
    std::string w = KindWords[i];
    for (auto& c : w) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (k == w) return i;
  }
  return gekUnknownKeyword;
}

// Appends the element to Lines in the form ReadElementKey takes: the kind word, then the
// properties common to the kinds, then the keys of the one parameter record present. Several
// values are left out when they are zero or empty, so a changed default on creation must be
// matched here or the text will not read back the same.
void TGraphicElement::SaveText(TStrings& Lines) const {
  auto& L = Lines;
  if (!HasParams() || Kind < gekPolygon || Kind > gekAsc) {
    L.push_back("  EMPTY;");
    return;
  }
  L.push_back(std::string(" ") + KindWords[Kind] + ";");
  // A side other than the kind's own default is written too, so that it reads back.
  if (VisibleSide != 0 || DefaultVisibleSide(Kind) != 0)
    L.push_back("  VisibleSide=" + NameOf(VisibleSideNames, VisibleSide) + ";");
  // The order diffuse, specular, emission, ambient, shininess, alpha is the one the reader expects
  // for its six items. Swapping two here would swap them on reading without any error.
  L.push_back("  material=" + I(GLColorToColor(Material.Diffuse)) + "," +
              I(GLColorToColor(Material.Specular)) + "," + I(GLColorToColor(Material.Emission)) +
              "," + I(GLColorToColor(Material.Ambient)) + "," + I(Material.Shininess) + "," +
              GeneralText(Material.Alpha, 15) + ";");
  if (AnyText(Shift)) L.push_back("  shift=" + Triple(Shift));
  std::string rot;
  // Slots with a zero angle or an axis outside 1 to 3 are skipped. The remaining rotations keep
  // their order, though they may move to lower slots when read back. Axis 2 picks "y" from "xyz".
  for (size_t k = 0; k < 3; ++k)
    if (Axis[k] >= 1 && Axis[k] <= 3 && Angle[k] != 0)
      rot += std::string(LongRotationForm ? " rotation" : " rot") + "xyz"[Axis[k] - 1] + "=" +
             FixedText(Angle[k], 10, 4) + ";";
  if (!rot.empty()) L.push_back(" " + rot);
  if (AnyText(Shift2)) L.push_back("  shift2=" + Triple(Shift2));
  if (Wired)
    L.push_back("  wired=true;");
  else if (Kind == gekSpring)
    L.push_back("  wired=false;");  // a spring is created wired
  L.push_back("  width=" + I(Width) + ";");
  // Gathers the non-zero physical properties on one line, and no line is written when all are
  // zero.
  std::string body;
  if (SolidType != 0) body += " SolidType=" + NameOf(SolidTypeNames, SolidType) + ";";
  if (Density != 0) body += " Density=" + GeneralText(Density, 14) + ";";
  if (SurfaceWidth != 0) body += " SurfaceWidth=" + GeneralText(SurfaceWidth, 14) + ";";
  if (WireSection != 0) body += " WireSection=" + GeneralText(WireSection, 14) + ";";
  if (!body.empty()) L.push_back(" " + body);

  if (const auto* p = ParamsAs<IPolRec>()) {
    // Vertices are written before faces because the reader refuses a face number above the count
    // of vertices it already has.
    L.push_back("  Vertices = {");
    for (const auto& v : p->Vertices)
      L.push_back("  " + v.Coord[0] + "," + v.Coord[1] + "," + v.Coord[2] + ";");
    // This line has no comma, which is what ends the block for the reader.
    L.push_back("  };");
    if (!p->Faces.empty()) {
      L.push_back("  Faces = {");
      for (const auto& f : p->Faces) {
        // The attribute comes first and the vertex numbers follow, for example "1,4,5,6;".
        std::string s = I(f.Attribute);
        for (int32_t k : f.Indices) s += "," + I(k);
        L.push_back(s + ";");
      }
      L.push_back("  };");
    }
  } else if (const auto* p = ParamsAs<IEllRec>()) {
    // The outline is written as "no": a missing key would read back filled.
    L.push_back("  a=" + p->a + "; b=" + p->b + ";" + (p->fill ? " fill=yes;" : " fill=no;") +
                " n=" + IntText(p->n, 4) + ";");
    // The absolute values keep opposite angles from cancelling: -30 and 30 add up to 60 here,
    // while a plain sum would be 0 and drop the line. Both keys are written even if one of them is
    // zero.
    if (std::fabs(p->f1) + std::fabs(p->f2) != 0)
      L.push_back("  f1=" + FixedText(p->f1, 12, 4) + ";" + " f2=" + FixedText(p->f2, 12, 4) + ";");
  } else if (const auto* p = ParamsAs<IBarRec>()) {
    L.push_back("  discret=" + I(p->discret) + ";");
    L.push_back("  box=" + Triple(p->abc));
  } else if (const auto* p = ParamsAs<ISprRec>()) {
    L.push_back("  h=" + p->h + "; r=" + p->r + ";" + " n=" + I(p->n) + ";" + " np=" + I(p->np) +
                ";");
  } else if (const auto* p = ParamsAs<IEldRec>()) {
    L.push_back("  abc=" + Triple(p->abc));
    L.push_back("  nm=" + I(p->nm) + ";" + " nl=" + I(p->nl) + ";");
  } else if (const auto* p = ParamsAs<ICylRec>()) {
    L.push_back("  h=" + p->h + "; r1=" + p->r1 + "; r2=" + p->r2 + ";");
    if (std::fabs(p->f1) + std::fabs(p->f2) != 0)
      L.push_back("  f1=" + FixedText(p->f1, 12, 4) + ";" + " f2=" + FixedText(p->f2, 12, 4) + ";");
    std::string s = "  npc=" + I(p->npc) + ";" + " npl=" + I(p->npl) + ";";
    // A closing of 0 is not written, so the reader then keeps the value set on creation.
    if (p->closing != 0) s += " closing=" + NameOf(ClosingNames, p->closing) + ";";
    L.push_back(s);
  } else if (const auto* p = ParamsAs<IParRec>()) {
    L.push_back("  x=" + p->x + ";");
    L.push_back("  y=" + p->y + ";");
    L.push_back("  z=" + p->z + ";");
    GridLines(L, p->p1min, p->p1max, p->np1, p->p2min, p->p2max, p->np2);
    if (p->triangl) L.push_back("  triangl=yes;");
    if (p->LidsP2 || p->Lid1 || p->Lid2 || p->Bottom) {
      // Starts with one blank and each flag adds its own, which gives the usual indent of two.
      // Only flags that are set appear.
      std::string s = " ";
      if (p->LidsP2) s += " LidsP2=yes;";
      if (p->Lid1) s += " Lid1=yes;";
      if (p->Lid2) s += " Lid2=yes;";
      if (p->Bottom) s += " Bottom=yes;";
      L.push_back(s);
    }
  } else if (const auto* p = ParamsAs<IprfRec>()) {
    // lids is written as 1 or 0, not yes or no, since the reader parses it as a count and takes
    // any non-zero value as set.
    L.push_back("  proftype=" + NameOf(ProfileTypeNames, p->proftype) + ";" + " pscalex=" +
                GeneralText(p->pscalex, 10) + ";" + " pscaley=" + GeneralText(p->pscaley, 10) +
                ";" + " nptprof=" + I(p->nptprof) + ";" + " lids=" + (p->lids ? "1" : "0") + ";");
    L.push_back("  axistype=" + NameOf(AxisTypeNames, p->axistype) + ";" + " ascalex=" +
                GeneralText(p->ascalex, 10) + ";" + " ascaley=" + GeneralText(p->ascaley, 10) +
                ";" + " nptaxis=" + I(p->nptaxis) + ";");
    SaveProfiledCurves(L);
    // The texts are joined so that one non-blank formula is enough to write the whole group,
    // including the other formula if it is empty. When both are blank, the parameter range is left
    // out as well.
    if (!Blank(p->ParProfX + p->ParProfY)) {
      L.push_back("  ParProfX=" + p->ParProfX + ";");
      L.push_back("  ParProfY=" + p->ParProfY + ";");
      L.push_back("  ParProfPmin=" + GeneralText(p->ParProfPmin, 10) + ";");
      L.push_back("  ParProfPmax=" + GeneralText(p->ParProfPmax, 10) + ";");
    }
    // The same rule for the three axis formulas: one that is not blank brings in all three and the
    // range.
    if (!Blank(p->ParAxisX + p->ParAxisY + p->ParAxisZ)) {
      L.push_back("  ParAxisX=" + p->ParAxisX + ";");
      L.push_back("  ParAxisY=" + p->ParAxisY + ";");
      L.push_back("  ParAxisZ=" + p->ParAxisZ + ";");
      L.push_back("  ParAxisPmin=" + GeneralText(p->ParAxisPmin, 10) + ";");
      L.push_back("  ParAxisPmax=" + GeneralText(p->ParAxisPmax, 10) + ";");
    }
  } else if (const auto* p = ParamsAs<IZParRec>()) {
    L.push_back("  functionname=" + p->functionname + ";");
    GridLines(L, p->p1min, p->p1max, p->np1, p->p2min, p->p2max, p->np2);
  } else if (const auto* p = ParamsAs<IGoRec>()) {
    L.push_back(" igo=" + I(p->igo) + ";");
  } else if (const auto* p = ParamsAs<IAscRec>()) {
    L.push_back("  smoothing = " + GeneralText(p->smoothing, 15) + ";");
    L.push_back("  Vertices = {");
    // The coordinates here are numbers, not expression texts as in a polygon, so they are
    // formatted on writing.
    for (const auto& v : p->Vertices)
      L.push_back("  " + GeneralText(v[0], 6) + "," + GeneralText(v[1], 6) + "," +
                  GeneralText(v[2], 6) + ";");
    L.push_back("  };");
    if (!p->Triangles.empty()) {
      L.push_back("  Faces = {");
      // Triangles carry no attribute, so unlike a polygon face the line starts with the first
      // vertex number.
      for (const auto& t : p->Triangles) L.push_back(I(t[0]) + "," + I(t[1]) + "," + I(t[2]) + ";");
      L.push_back("  };");
    }
  }
}
