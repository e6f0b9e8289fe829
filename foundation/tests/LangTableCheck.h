// Checks of a translated language table against the table it was translated
// from: the same numbers, the same format arguments in the same order, the
// same line breaks and outer blanks, and no English words left except names
// and units.
#pragma once

#include <cstdint>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace LangTableCheck {

// The format arguments of a text in their order: "%s", "%d", "%5.2f",
// "%0:s", "%%".
inline std::vector<std::string> FormatArguments(const std::string& Text) {
  static const std::regex Arg(R"(%(?:\d+:)?[-+ #0]*\d*(?:\.\d+)?[A-Za-z%])");
  std::vector<std::string> R;
  for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Arg); It != std::sregex_iterator();
       ++It)
    R.push_back(It->str());
  return R;
}

// Latin words that a Russian text keeps: names of programs, methods, keys,
// file formats and the model description's own words, and symbols of
// quantities.
inline const std::set<std::string>& AllowedLatinWords() {
  static const std::set<std::string> Words = {
      // Programs, the system and its folders.
      "Tarnex", "Software", "VxSimul", "VxInput", "VX", "vxcserver", "bin", "Studio", "OpenGL",
      "PATH", "Qt",
      // Methods, formats, keys and buttons.
      "BDF", "ABM", "GIF", "UTF", "OK", "Delete",
      // The table's language code (text 91101).
      "ru",
      // Words of the model description and names the model keeps.
      "with", "end", "NewModel", "SteadyParam", "GO1", "Path",
      // Symbols of quantities.
      "Re", "Im", "Kd", "Ffr", "dPsi", "Hz"};
  return Words;
}

// Latin words the windows may show beside the table's allowed ones: the
// names of the examples and fixtures that the pictures show (models, bodies,
// joints, variables, identifiers), units, and the texts the system spells
// in English as they stand. The one list of the pictures' rule
// (foundation/ui/tests/ScreenShots.h).
inline const std::set<std::string>& AllowedScreenWords() {
  static const std::set<std::string> Words = [] {
    std::set<std::string> W = AllowedLatinWords();
    for (const char* Name : {
             // Texts spelled in English as they stand.
             "NONE",
             "Untitled",
             "Line",
             "Col",
             "Ex",
             "Ey",
             "XVA",
             "Curve",
             "Ok",
             "Cancel",
             // Programs, languages, formats, methods and laws by their names.
             "Excel",
             "Pascal",
             "Free",
             "fpc",
             // The name a new model takes (text 730 and its number).
             "NewModel0",
             "Gear",
             "NSM",
             "RSM",
             "FastSim",
             "FastSimA",
             "xv",
             // Symbols of quantities and parameters.
             "Ix",
             "Iy",
             "Iz",
             "Ixy",
             "Ixz",
             "Iyz",
             "Ixx",
             "Iyy",
             "Izz",
             "e1x",
             "e1y",
             "e1z",
             "e2x",
             "e2y",
             "e2z",
             "Pmax",
             "Pmin",
             "max",
             "min",
             "dX",
             "ex",
             "ey",
             "ez",
             "Fx",
             "Fy",
             "Fz",
             "Mx",
             "My",
             "Mz",
             "np1",
             "np2",
             "cDiss",
             "cStiff",
             // Functions, constants and words of expressions.
             "abs",
             "sin",
             "cos",
             "exp",
             "ln",
             "sqr",
             "sqrt",
             "pi",
             "sign",
             "delta",
             "heavi",
             "const",
             "if",
             // Names of the examples and of the pictures' fixtures: models, bodies,
             // joints, forces, contacts, variables, identifiers and folders.
             "pendulum",
             "pend",
             "mass",
             "bob",
             "hinge",
             "phi",
             "omega",
             "Base0",
             "DP",
             "all_families",
             "arm",
             "axle",
             "block",
             "bushing",
             "coil",
             "floor",
             "ground",
             "pivot",
             "push",
             "slide",
             "soft",
             "support",
             "track",
             "wheelset",
             "springs",
             "ball",
             "balls",
             "bumps",
             "free",
             "ring",
             "rolling",
             "wheel",
             "left_wheel",
             "right_wheel",
             "SubS1",
             "RVz",
             "TCx",
             "sf2",
             "proj",
             "opt",
             "prelim",
             "User",
         })
      W.insert(Name);
    return W;
  }();
  return Words;
}

// The Latin words of Text that are not allowed in a translated text. File
// names and patterns ("*.rpf", ".xva", "multi.mvc"), format arguments and
// symbols of one letter ("x", "N", "p1", "3D", "B-сплайн") do not count.
inline std::vector<std::string> EnglishWords(const std::string& Text) {
  static const std::regex FileName(R"([A-Za-z0-9_*]*\.[A-Za-z0-9*]{1,4}\b)");
  static const std::regex Word(R"([A-Za-z0-9]*[A-Za-z][A-Za-z0-9]*)");
  std::string T = Text;
  for (const std::string& A : FormatArguments(Text)) {
    const size_t P = T.find(A);
    if (P != std::string::npos) T.replace(P, A.size(), 1, ' ');
  }
  T = std::regex_replace(T, FileName, " ");
  std::vector<std::string> R;
  for (auto It = std::sregex_iterator(T.begin(), T.end(), Word); It != std::sregex_iterator();
       ++It) {
    const std::string W = It->str();
    int Letters = 0;
    for (char C : W) Letters += (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
    if (Letters > 1 && !AllowedLatinWords().count(W)) R.push_back(W);
  }
  return R;
}

inline size_t LineBreaks(const std::string& Text) {
  size_t N = 0;
  for (size_t P = Text.find("\r\n"); P != std::string::npos; P = Text.find("\r\n", P + 2)) ++N;
  return N;
}

// The faults of the translated table, one line each, for the numbers From to
// To; Translated and Original give the text of a number as the program reads
// it (empty when the table has none).
inline std::vector<std::string> TranslationFaults(
    const std::function<std::string(int32_t)>& Translated,
    const std::function<std::string(int32_t)>& Original, int32_t From, int32_t To) {
  std::vector<std::string> Faults;
  for (int32_t Id = From; Id <= To; ++Id) {
    const std::string T = Translated(Id), O = Original(Id);
    const std::string Where = std::to_string(Id) + " \"" + T + "\": ";
    if (T.empty() != O.empty()) {
      Faults.push_back(std::to_string(Id) + (T.empty() ? ": only in the original table"
                                                       : ": only in the translated table"));
      continue;
    }
    if (T.empty()) continue;
    if (FormatArguments(T) != FormatArguments(O))
      Faults.push_back(Where + "format arguments differ from \"" + O + "\"");
    if (LineBreaks(T) != LineBreaks(O)) Faults.push_back(Where + "line breaks differ");
    if ((T.front() == ' ') != (O.front() == ' ') || (T.back() == ' ') != (O.back() == ' '))
      Faults.push_back(Where + "blanks at the ends differ");
    for (const std::string& W : EnglishWords(T)) Faults.push_back(Where + "English word " + W);
  }
  return Faults;
}

}  // namespace LangTableCheck
