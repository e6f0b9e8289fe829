#include "apps/common/ProgramStart.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "model/ModelServices.h"
#include "platform/Messages.h"
#include "platform/QtTranslation.h"
#include "platform/Registry.h"
#include "platform/VectorState.h"

namespace {

constexpr int32_t TextNoQtTranslation = 91102;
constexpr int32_t TextSettingsStoreBusy = 91640;

}  // namespace

bool PrintVersionRequested(int argc, char** argv, const char* Name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", Name, VX_VERSION);
      return true;
    }
  return false;
}

bool BeginProgramStart(int argc, char** argv, const char* Name, int32_t Kind) {
  if (PrintVersionRequested(argc, argv, Name)) return false;
  ProgramKind = Kind;
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if ((a[0] == '/' || a[0] == '-') && (a[1] == 'b' || a[1] == 'B' || a[1] == 's' || a[1] == 'S'))
      SetSilentMessageBoxes(true);
  }
  return true;
}

bool LoadProgramTexts() {
  LoadStringTable();
  // A damaged table would leave every message empty: said once, here.
  if (const std::string Damage = StringTableDamage(); !Damage.empty()) {
    std::fprintf(stderr, "%s\n", Damage.c_str());
    std::fflush(stderr);
    AddLogLine(Damage);
  }
  // A settings store that another program keeps locked is waited for; the
  // wait is said on the error output and in the log.
  SetRegistryBusyNotice([](const std::string& File) {
    const std::string Text = FormatText(LoadString(TextSettingsStoreBusy), {File});
    std::fprintf(stderr, "%s\n", Text.c_str());
    std::fflush(stderr);
    AddLogLine(Text);
  });
  // Qt's own texts (standard buttons, file dialogs) follow the table: the
  // table names its language.
  const std::string Language = TableLanguage();
  if (!Language.empty() && Language != "en" && !InstallQtTranslation(Language))
    AddLogLine(FormatText(LoadString(TextNoQtTranslation), {Language, QtTranslationFolder()}));
  // The application object has taken the user's locale; numbers stay with ".".
  return EnsureDecimalSettings();
}

TBatchStart StartBatchProgram(int& argc, char** argv, const char* Name, int32_t Kind) {
  TBatchStart Start;
  if (!BeginProgramStart(argc, argv, Name, Kind)) return Start;
  Start.App = std::make_unique<QCoreApplication>(argc, argv);
  InstallVectorServices();
  InstallMessageLogHooks();
  InstallModelServices();
  if (!LoadProgramTexts(Start)) return Start;
  // Whatever the loaded libraries left in the upper halves of the vector
  // registers would cost every model computed after it the SSE transition
  // penalty.
  ClearUpperVectorState();
  return Start;
}
