#include "foundation/Differentiate.h"
#include "platform/Text.h"

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"

#include <optional>

namespace {

// "Cannot differentiate \"%s\"" of the language table.
constexpr int32_t TextCannotDifferentiate = 90296;

// Index of the group's closing ")" for the "(" at i, or npos.
size_t GroupEnd(const std::string& s, size_t i) {
  int depth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '(')
      ++depth;
    else if (s[i] == ')' && --depth == 0)
      return i;
  }
  return std::string::npos;
}

// Removes blanks and balanced parentheses enclosing the whole text.
std::string StripParens(std::string s) {
  s = TrimSpaces(s);
  while (s.size() >= 2 && s[0] == '(' && GroupEnd(s, 0) == s.size() - 1)
    s = TrimSpaces(s.substr(1, s.size() - 2));
  return s;
}

// Calls Fn(index) for every character of s outside numbers, names and groups.
template <class Fn>
void ForTopLevel(const std::string& s, Fn fn) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = ExprAtomEnd(s, i);
    if (j != i) {
      i = j;
      continue;
    }
    if (!fn(i)) return;
    ++i;
  }
}

bool HasTopLevel(const std::string& s, const char* chars, size_t from = 0) {
  bool found = false;
  ForTopLevel(s, [&](size_t i) {
    for (const char* c = chars; *c; ++c)
      if (s[i] == *c && i >= from) found = true;
    return !found;
  });
  return found;
}

// In parentheses when it holds a sign between operands; Leading: also when it
// begins with a sign (a text written after an operator).
std::string Wrap(const std::string& t, bool Leading) {
  if (HasTopLevel(t, "+-", 1) || (Leading && !t.empty() && (t[0] == '+' || t[0] == '-')))
    return "(" + t + ")";
  return t;
}

std::string DropPlus(const std::string& t) { return !t.empty() && t[0] == '+' ? t.substr(1) : t; }

// Pieces of s cut at its top-level separators a and b, each with the separator
// before it (First for the first piece). With SignFirst a separator at the
// first position is the first piece's sign and does not cut.
std::vector<TChain> Cut(const std::string& s, char a, char b, bool SignFirst) {
  std::vector<TChain> out;
  size_t start = 0;
  double sign = 1;
  if (SignFirst && !s.empty() && (s[0] == a || s[0] == b)) {
    sign = s[0] == b ? -1 : 1;
    start = 1;
  }
  auto add = [&](size_t end) {
    TChain c;
    c.Sign = sign;
    c.Text = TrimSpaces(s.substr(start, end - start));
    out.push_back(std::move(c));
  };
  ForTopLevel(s, [&](size_t i) {
    if (i >= start && (s[i] == a || s[i] == b)) {
      add(i);
      sign = s[i] == b ? -1 : 1;
      start = i + 1;
    }
    return true;
  });
  add(s.size());
  return out;
}

// Terms of s with their signs; a term wholly in parentheses is split again.
void CutTerms(const std::string& s, double Sign, std::vector<TChain>& Terms) {
  for (TChain& t : Cut(TrimSpaces(s), '+', '-', true)) {
    std::string inner = StripParens(t.Text);
    if (inner != t.Text) {
      CutTerms(inner, Sign * t.Sign, Terms);
    } else {
      t.Sign *= Sign;
      Terms.push_back(std::move(t));
    }
  }
}

struct TDiffer {
  const std::string& Variable;
  std::string Unknown;

  // Derivative of a text; empty means zero.
  std::string Diff(const std::string& Text) {
    std::string s = ExpandExpression(ReplacePowerOperator(Text, "power"));
    std::vector<TChain> terms;
    CutTerms(s, 1, terms);
    std::string result;
    for (TChain& term : terms) {
      term.Sub = Cut(term.Text, '*', '/', false);
      for (TChain& f : term.Sub) {
        f.Text = StripParens(f.Text);
        f.Deriv = DiffFactor(f.Text);
        if (!Unknown.empty()) return "";
      }
      std::string d;
      for (size_t k = 0; k < term.Sub.size(); ++k) {
        if (term.Sub[k].Deriv.empty()) continue;
        if (std::optional<std::string> p = Product(term.Sub, k)) d += (d.empty() ? "" : "+") + *p;
      }
      if (d.empty()) continue;
      if (term.Sign > 0)
        result += (result.empty() ? "" : "+") + d;
      else
        result += "-(" + d + ")";
    }
    return result;
  }

  std::string DiffFactor(const std::string& f) {
    if (f.empty()) return "";
    if (HasTopLevel(f, "+-*/")) return Diff(f);
    size_t p = f.find('(');
    if (p != std::string::npos) {
      if (p > 0 && std::string("+-*/^,(").find(f[p - 1]) == std::string::npos)
        return DiffCall(f, p);
      Unknown = f;  // a malformed factor such as "(t)(t)"
      return "";
    }
    double v = 0;
    return !TextToNumber(f, v) && f == Variable ? "1" : "";
  }

  // Product of the factors with factor k replaced by its derivative, or none
  // when a factor is empty.
  std::optional<std::string> Product(const std::vector<TChain>& f, size_t k) {
    std::string out;
    bool leadingOne = false;
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i].Text.empty()) return std::nullopt;
      char op = f[i].Sign > 0 ? '*' : '/';
      if (i == k && f[i].Sign < 0) {
        out += "*(-power(" + f[i].Text + ",-2))";
        if (f[i].Deriv != "1") out += "*" + Wrap(f[i].Deriv, true);
        leadingOne = false;
        continue;
      }
      const std::string& t = i == k ? f[i].Deriv : f[i].Text;
      if (t == "1" || t == "+1") {
        if (i == 0) {
          out = "1";
          leadingOne = true;
        }
        continue;
      }
      std::string w = Wrap(t, i > 0);
      if (leadingOne && op == '*')
        out = w;
      else
        out += (out.empty() ? "" : std::string(1, op)) + w;
      leadingOne = false;
    }
    return out;
  }

  std::string DiffCall(const std::string& f, size_t p) {
    std::string name = TrimSpaces(f.substr(0, p));
    std::string lname = AsciiLower(name);
    TArrayOfString args;
    SplitArguments(f, int32_t(p), &args);
    for (std::string& a : args) a = TrimSpaces(a);
    if (lname == "power") {
      if (args.size() != 2) {
        Unknown = name;
        return "";
      }
      const std::string& u = args[0];
      std::string du = Diff(u), dv = Diff(args[1]);
      if (!Unknown.empty()) return "";
      double b = 0;
      bool vNumber = TextToNumber(args[1], b);
      std::string v = Wrap(DropPlus(args[1]), true);
      du = Wrap(DropPlus(du), true);
      dv = Wrap(DropPlus(dv), true);
      std::string uw = Wrap(u, true);  // u standing alone in a product
      std::string pw = "power(" + u + "," + v + ")";
      if (dv.empty()) {
        if (du.empty()) return "";
        std::string D = du == "1" ? "" : "*" + du;
        if (!vNumber) return v + "*power(" + u + "," + v + "-1)" + D;
        if (b == 3) return "3*sqr(" + u + ")" + D;
        if (b == 2) return "2*" + uw + D;
        if (b == 1) return du;
        return v + "*power(" + u + "," + FloatToText(b - 1) + ")" + D;
      }
      if (du.empty()) return dv == "1" ? pw + "*ln(" + u + ")" : pw + "*(" + dv + "*ln(" + u + "))";
      std::string rest = v + "*" + du + "/" + uw + ")";
      return dv == "1" ? pw + "*(ln(" + u + ")+" + rest : pw + "*(" + dv + "*ln(" + u + ")+" + rest;
    }
    struct TRule {
      const char *Name, *Prefix, *Suffix;
    };
    static const TRule rules[] = {
        {"sin", "cos", ""},        {"cos", "-sin", ""},         {"exp", "exp", ""},
        {"ln", "1.0/", ""},        {"sqrt", "0.5/sqrt", ""},    {"sqr", "2*", ""},
        {"tan", "1/sqr(cos", ")"}, {"ctan", "-1/sqr(sin", ")"}, {"sign", "0*", ""},
        {"abs", "sign", ""},       {"heavi", "0*", ""},         {"arctan", "1/(1+sqr", ")"},
    };
    const TRule* rule = nullptr;
    for (const TRule& r : rules)
      if (lname == r.Name) rule = &r;
    // A call whose arguments do not depend on the variable is a constant,
    // whatever the function.
    std::string du;
    for (const std::string& a : args) {
      std::string da = Diff(a);
      if (!Unknown.empty()) return "";
      if (&a == &args[0])
        du = da;
      else if (!da.empty())
        rule = nullptr;
      else
        continue;
      if (!da.empty() && (rule == nullptr || args.size() != 1)) {
        Unknown = name.empty() ? f : name;
        return "";
      }
    }
    if (du.empty()) return "";
    du = Wrap(DropPlus(du), true);
    std::string r = std::string(rule->Prefix) + "(" + args[0] + ")" + rule->Suffix;
    if (du != "1") r += "*" + du;
    return r;
  }
};

}  // namespace

std::string DiffExpression(const std::string& Text, const std::string& Variable) {
  TDiffer d{Variable, {}};
  std::string result = d.Diff(Text);
  if (!d.Unknown.empty()) {
    // The message reaches the user (after text 296 when a time function
    // is compiled): the function's name in the language table's text.
    std::string Msg = LoadString(TextCannotDifferentiate);
    if (const size_t p = Msg.find("%s"); p != std::string::npos) Msg.replace(p, 2, d.Unknown);
    throw EExpressionError(Msg);
  }
  return result.empty() ? "0" : result;
}
