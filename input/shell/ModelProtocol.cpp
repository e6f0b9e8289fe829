/*
 * Turns the outcome of a model check into displayable form. One function sorts the verification
 * lines by the language text they begin with and counts them. The other builds an HTML page from
 * the model, taking the two counts as arguments, so the caller has to split the messages before
 * asking for the page.
 */
#include "input/shell/ModelProtocol.h"

#include "foundation/LangTable.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/Topology.h"
#include "model/VXObject.h"
#include "platform/Text.h"

// Two passes put errors ahead of warnings and keep the given order within both groups. An empty
// language text is skipped because every line starts with an empty string. The second pass leaves
// out lines already taken as errors, so no line is counted twice.
TProtocolMessages SplitProtocolMessages(const TErrorLines& Messages) {
  TProtocolMessages R;
  const std::string Err = LoadString(272), Warn = LoadString(271);
  for (const TErrorLine& L : Messages)
    if (!Err.empty() && L.Text.starts_with(Err)) {
      R.Lines.push_back(L);
      ++R.Errors;
    }
  for (const TErrorLine& L : Messages)
    if (!Warn.empty() && L.Text.starts_with(Warn) && !(!Err.empty() && L.Text.starts_with(Err))) {
      R.Lines.push_back(L);
      ++R.Warnings;
    }
  return R;
}

namespace {

// Escapes label and value itself, so callers pass plain text; text escaped beforehand would show
// its entities.
void Row(std::string& H, const std::string& Label, const std::string& Value) {
  H += "<tr><td style=\"color:#00009b\"><b>" + HtmlEscape(Label) + "</b></td><td>" +
       HtmlEscape(Value) + "</td></tr>\n";
}

}  // namespace

std::string WriteModelProtocol(TVXSimpleObject* Model, int32_t Errors, int32_t Warnings) {
  if (Model == nullptr) return {};
  // Runs before any state is read from the model for the report. A null model has already returned
  // an empty string.
  AnalyzeTopology(Model, true);
  const bool Library = Model->ModelLibraryExists();
  std::string H =
      "<html><body style=\"font-family:Times; font-size:9pt\">\n"
      "<p style=\"font-size:10pt; color:#ff0000\"><b>" +
      HtmlEscape(LoadString(588)) + "</b></p>\n<p style=\"font-size:10pt; color:#ff0000\"><b>" +
      HtmlEscape(LoadString(Library ? 572 : 573)) +
      "</b></p>\n<table cellspacing=\"0\" cellpadding=\"2\">\n"
      "<tr><th align=\"left\" style=\"color:#ff0000; border-bottom:1px solid\">" +
      HtmlEscape(LoadString(589)) +
      "</th><th align=\"left\" style=\"color:#ff0000; border-bottom:1px solid\">" +
      HtmlEscape(LoadString(590)) + "</th></tr>\n";
  Row(H, LoadString(591), Model->GetName());
  // An object type other than 0 or 1 gets no type row.
  if (Model->ObjectType == 0)
    Row(H, LoadString(598), LoadString(668));
  else if (Model->ObjectType == 1)
    Row(H, LoadString(598), LoadString(647));
  // The folder as it is: HTML needs no doubled separators.
  Row(H, LoadString(592), Model->Dir);
  Row(H, LoadString(597), LoadString(Model->EqType == 1 ? 680 : 681));
  Row(H, LoadString(594), EquationsValid(Model) ? "OK" : "NONE");
  Row(H, LoadString(593),
      LoadString(599) + std::to_string(Errors) + "; " + LoadString(600) + std::to_string(Warnings));
  static const int32_t Methods[] = {601, 571, 570};
  // The range test guards the array index; with Generation 2 the row shows text 570, and outside
  // 0..2 it is left out.
  if (Model->Generation >= 0 && Model->Generation <= 2)
    Row(H, LoadString(595), LoadString(Methods[Model->Generation]));
  Row(H, LoadString(596), Library ? "OK" : "NONE");
  H += "</table>\n</body></html>\n";
  return H;
}
