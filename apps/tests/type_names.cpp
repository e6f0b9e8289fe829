// Finds every class, struct, union or enum that two source files of the tree
// define under the same name outside an unnamed namespace and outside a
// function. Two such definitions linked into one program break the
// one-definition rule: the linker keeps one of their inline members (a
// destructor, a copy) and runs it on the other's objects. Names are compared
// with their namespaces; types of an unnamed namespace and local types are
// each file's own and are left out.
//
// Usage: vx_type_names <source folder>; prints every name defined twice with
// its files and exits 1 when there is one.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SourceWalk.h"

namespace fs = std::filesystem;

namespace {

// The text of a source without its comments, string and character literals
// and preprocessor lines: what is left are the braces and words that make
// scopes.
std::string StripSource(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  size_t I = 0;
  bool LineStart = true;
  while (I < S.size()) {
    const char C = S[I];
    if (LineStart) {
      size_t J = I;
      while (J < S.size() && (S[J] == ' ' || S[J] == '\t')) ++J;
      if (J < S.size() && S[J] == '#') {
        // A preprocessor line, with its continuations.
        while (J < S.size() && S[J] != '\n') {
          if (S[J] == '\\' && J + 1 < S.size() && S[J + 1] == '\n') ++J;
          ++J;
        }
        I = J;
        continue;
      }
    }
    LineStart = false;
    if (C == '\n') {
      Out += '\n';
      LineStart = true;
      ++I;
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '/') {
      while (I < S.size() && S[I] != '\n') ++I;
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '*') {
      const size_t E = S.find("*/", I + 2);
      I = E == std::string::npos ? S.size() : E + 2;
      Out += ' ';
    } else if (C == 'R' && I + 1 < S.size() && S[I + 1] == '"' &&
               (I == 0 ||
                !(std::isalnum(static_cast<unsigned char>(S[I - 1])) || S[I - 1] == '_'))) {
      // A raw string: R"delim( ... )delim".
      const size_t Open = S.find('(', I + 2);
      if (Open == std::string::npos) break;
      const std::string End = ")" + S.substr(I + 2, Open - I - 2) + "\"";
      const size_t E = S.find(End, Open + 1);
      I = E == std::string::npos ? S.size() : E + End.size();
      Out += "\"\"";
    } else if (C == '"' || C == '\'') {
      // A digit separator (1'000) is no character literal.
      if (C == '\'' && I > 0 && std::isxdigit(static_cast<unsigned char>(S[I - 1])) &&
          I + 1 < S.size() && std::isxdigit(static_cast<unsigned char>(S[I + 1]))) {
        ++I;
        continue;
      }
      ++I;
      while (I < S.size() && S[I] != C && S[I] != '\n') {
        if (S[I] == '\\') ++I;
        ++I;
      }
      ++I;
      Out += "\"\"";
    } else {
      Out += C;
      ++I;
    }
  }
  return Out;
}

enum class TScope { Namespace, Unnamed, Transparent, Type, Opaque };

struct TFrame {
  TScope Kind;
  std::string Name;  // a namespace's or type's name
};

// The type a statement head defines, when it defines one: the name after the
// last class-key outside angle brackets and parentheses, not followed by
// template arguments (a specialisation).
bool DefinedType(const std::vector<std::string>& Head, std::string& Name) {
  int Angle = 0, Paren = 0;
  long Key = -1;
  for (size_t I = 0; I < Head.size(); ++I) {
    const std::string& W = Head[I];
    if (W == "<")
      ++Angle;
    else if (W == ">" && Angle > 0)
      --Angle;
    else if (W == "(")
      ++Paren;
    else if (W == ")" && Paren > 0)
      --Paren;
    else if (Angle == 0 && Paren == 0 &&
             (W == "class" || W == "struct" || W == "union" || W == "enum")) {
      if (W == "class" && I > 0 && Head[I - 1] == "enum") continue;
      if (W == "struct" && I > 0 && Head[I - 1] == "enum") continue;
      Key = static_cast<long>(I);
    }
    // A statement head with '=' or '(' after its class-key is a variable or
    // function that names the type, not its definition.
    if (Key >= 0 && Angle == 0 && (W == "=" || W == "(")) return false;
  }
  if (Key < 0) return false;
  size_t I = static_cast<size_t>(Key) + 1;
  if (I < Head.size() && (Head[I] == "class" || Head[I] == "struct")) ++I;
  // Attributes and export macros before the name: [[...]], alignas(...), WORDS_IN_CAPS.
  std::string Q;
  while (I < Head.size()) {
    const std::string& W = Head[I];
    if (W == "[") {
      int D = 0;
      while (I < Head.size()) {
        if (Head[I] == "[") ++D;
        if (Head[I] == "]" && --D == 0) break;
        ++I;
      }
      ++I;
      continue;
    }
    if (W == "alignas") {
      while (I < Head.size() && Head[I] != ")") ++I;
      ++I;
      continue;
    }
    break;
  }
  while (I < Head.size()) {
    const std::string& W = Head[I];
    if (W == "::") {
      Q += "::";
      ++I;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(W[0])) || W[0] == '_') {
      if (!Q.empty() && Q.substr(Q.size() - 2) != "::") break;
      if (W == "final") break;
      Q += W;
      ++I;
      continue;
    }
    break;
  }
  if (Q.empty()) return false;  // an unnamed class or enum
  if (I < Head.size() && Head[I] == "<") return false;
  Name = Q;
  return true;
}

struct TDefinition {
  std::string File;
  int Line;
};

void ScanFile(const std::string& Rel, const fs::path& P,
              std::map<std::string, std::vector<TDefinition>>& Out) {
  std::ifstream F(P, std::ios::binary);
  std::stringstream Buf;
  Buf << F.rdbuf();
  const std::string S = StripSource(Buf.str());
  std::vector<TFrame> Stack;
  std::vector<std::string> Head;
  int Line = 1, HeadLine = 1;
  size_t I = 0;
  auto Flush = [&] { Head.clear(); };
  while (I < S.size()) {
    const char C = S[I];
    if (C == '\n') {
      ++Line;
      ++I;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(C))) {
      ++I;
      continue;
    }
    if (C == '{') {
      const bool Inside = std::any_of(Stack.begin(), Stack.end(), [](const TFrame& Fr) {
        return Fr.Kind == TScope::Opaque || Fr.Kind == TScope::Unnamed;
      });
      TFrame Fr{TScope::Opaque, ""};
      std::string Name;
      if (!Head.empty() && Head[0] == "namespace") {
        std::string N;
        for (size_t K = 1; K < Head.size(); ++K) N += Head[K];
        Fr = N.empty() ? TFrame{TScope::Unnamed, ""} : TFrame{TScope::Namespace, N};
      } else if (!Head.empty() && Head[0] == "inline" && Head.size() > 1 &&
                 Head[1] == "namespace") {
        std::string N;
        for (size_t K = 2; K < Head.size(); ++K) N += Head[K];
        Fr = N.empty() ? TFrame{TScope::Unnamed, ""} : TFrame{TScope::Namespace, N};
      } else if (Head.size() >= 2 && Head[0] == "extern" && Head[1] == "\"\"") {
        Fr = TFrame{TScope::Transparent, ""};
      } else if (DefinedType(Head, Name)) {
        Fr = TFrame{TScope::Type, Name};
        const bool InType = std::any_of(Stack.begin(), Stack.end(),
                                        [](const TFrame& X) { return X.Kind == TScope::Type; });
        if (!Inside && !InType) {
          std::string Q;
          for (const TFrame& X : Stack)
            if (X.Kind == TScope::Namespace) Q += X.Name + "::";
          Out[Q + Name].push_back({Rel, HeadLine});
        }
      }
      Stack.push_back(Fr);
      Flush();
      ++I;
      continue;
    }
    if (C == '}') {
      if (!Stack.empty()) Stack.pop_back();
      Flush();
      ++I;
      continue;
    }
    if (C == ';') {
      Flush();
      ++I;
      continue;
    }
    // A word or a punctuation mark of the statement head.
    size_t J = I;
    if (std::isalnum(static_cast<unsigned char>(C)) || C == '_') {
      while (J < S.size() && (std::isalnum(static_cast<unsigned char>(S[J])) || S[J] == '_')) ++J;
    } else if (C == ':' && I + 1 < S.size() && S[I + 1] == ':') {
      J = I + 2;
    } else if (C == '"' && I + 1 < S.size() && S[I + 1] == '"') {
      J = I + 2;
    } else {
      J = I + 1;
    }
    if (Head.empty()) HeadLine = Line;
    // Access labels end a head as a semicolon does.
    const std::string W = S.substr(I, J - I);
    if (W == ":" && !Head.empty() &&
        (Head.back() == "public" || Head.back() == "private" || Head.back() == "protected") &&
        Head.size() == 1) {
      Flush();
    } else {
      Head.push_back(W);
    }
    I = J;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vx_type_names <source folder>\n";
    return 2;
  }
  const fs::path Root = fs::canonical(argv[1]);
  std::map<std::string, std::vector<TDefinition>> Defs;
  const size_t Files = source_walk::ForEachSource(
      Root, {}, [&](const fs::path& Path, const std::string& Rel) { ScanFile(Rel, Path, Defs); });
  int Twice = 0;
  for (const auto& [Name, List] : Defs) {
    std::set<std::string> InFiles;
    for (const TDefinition& D : List) InFiles.insert(D.File);
    if (InFiles.size() < 2) continue;
    ++Twice;
    std::cout << Name << " is defined in " << InFiles.size() << " files:\n";
    for (const TDefinition& D : List) std::cout << "  " << D.File << ":" << D.Line << "\n";
  }
  std::cout << Files << " files, " << Defs.size() << " type names at namespace scope, " << Twice
            << " defined twice\n";
  return Twice == 0 ? 0 : 1;
}
