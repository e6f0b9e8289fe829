/*
 * Decides at program start whether to offer the language installation and starts it on Yes. The
 * state comes from the registry value "LI", backed for the value 2 by a look for both programs'
 * language files, whose extension is derived from the system locale. The question is reached only
 * when the installation's own English file exists, no earlier "don't ask" is stored and the
 * language counts as not installed.
 */
#include "apps/common/LanguageCheck.h"

#include <QLocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "apps/common/WExecute.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/vxDialogs.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

const char* const LanguageProductKey = "\\Software\\Tarnex Software\\VX\\3.0";

namespace {

constexpr int32_t TextQuestionAnsweredNo = 90470;

// Uses the overload that reports errors in ec, so an unreadable path counts as absent instead of
// throwing; a folder does not count as a file.
bool FileExists(const std::filesystem::path& P) {
  std::error_code ec;
  return std::filesystem::is_regular_file(P, ec);
}

}  // namespace

// By the rule "en_US" gives "enu" and "pl_PL" gives "plp"; "fr_FR" would give "frf", so the table
// supplies "fra".
std::string LanguageFileExtension() {
  // The language's two letters and the first letter of its country, with
  // the few names that differ from that rule.
  const QLocale L = QLocale::system();
  const QString name = L.name();  // "en_US"
  struct TName {
    const char* Locale;
    const char* Ext;
  };
  static const TName special[] = {{"en_GB", "eng"}, {"de_DE", "deu"}, {"fr_FR", "fra"},
                                  {"es_ES", "esp"}, {"cs_CZ", "csy"}, {"uk_UA", "ukr"},
                                  {"C", "enu"}};
  for (const TName& s : special)
    if (name == QLatin1String(s.Locale)) return s.Ext;
  const QStringList parts = name.split(u'_');
  std::string ext = parts.value(0).left(2).toLower().toStdString();
  if (ext.size() != 2) return "enu";
  const QString country = parts.value(1);
  // Without a country the first letter of the language is repeated: "it" gives "iti".
  ext += country.isEmpty() ? ext.substr(0, 1) : country.left(1).toLower().toStdString();
  return ext;
}

bool LanguageInstalled() {
  TRegistryStore& R = TRegistryStore::Default();
  R.CreateKey(LanguageProductKey);
  const auto v = R.ReadValue(LanguageProductKey, "LI");
  if (!v) return false;
  // Stays -1, which means not installed, for a value of another kind or a text that is not wholly
  // a number: "2" is taken, "2x" is not.
  int32_t li = -1;
  if (v->Kind == TRegKind::Integer) {
    li = v->Int;
  } else if (v->Kind == TRegKind::String) {
    char* end = nullptr;
    const long n = std::strtol(v->Str.c_str(), &end, 10);
    if (!v->Str.empty() && *end == '\0') li = int32_t(n);
  }
  if (li == 1) return true;
  if (li != 2) return false;
  const std::filesystem::path bin = std::filesystem::path(InstallRoot) / "bin";
  const std::string ext = LanguageFileExtension();
  return FileExists(bin / ("vxinput." + ext)) && FileExists(bin / ("vxsimul." + ext));
}

bool LanguageInstallNeeded() {
  // The mere presence of the value silences the question, whatever it holds.
  if (TRegistryStore::Default().ValueExists(LanguageProductKey, "LIDoNotAsk")) return false;
  return !LanguageInstalled();
}

bool AskLanguageInstallation(bool Unattended) {
  if (!FileExists(std::filesystem::path(InstallRoot) / "locals" / "vxinput.enu")) return false;
  if (!LanguageInstallNeeded()) return false;
  if (Unattended) {
    // Nobody is there to answer: No, and the log says so.
    AddLogLine(LoadString(TextQuestionAnsweredNo));
    return false;
  }
  bool checked = false;
  const int32_t answer = MessageDlgCheck(
      "The language installation has not been executed. It is strongly recommended that you "
      "execute 'Language Installation' before running this program. Do you want to execute "
      "'Language Installation'?",
      mtWarning, TMsgDlgButtons{mbYes, mbNo}, 0, "Don't ask me again", checked);
  // Stored before the answer is looked at, so the tick counts with Yes as well as with No.
  if (checked) TRegistryStore::Default().WriteString(LanguageProductKey, "LIDoNotAsk", "1");
  if (answer != mrYes) return false;
  const auto installer = ResolveInstallPath(InstallRoot, "bin/Mirosan");
  ExecuteProgram(installer ? installer->string()
                           : (std::filesystem::path(InstallRoot) / "bin" / "Mirosan").string(),
                 {});
  return true;
}
