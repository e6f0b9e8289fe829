// Qt's own texts (the buttons of message boxes and standard dialogs, the
// file dialogs, the context menus of edits) in the language of the
// program's language table: Qt's translation "qtbase_<language>" from the
// translations folder of the Qt installation.
#pragma once

#include <filesystem>
#include <string>

// Installs Qt's translation for Language (a language code as Qt's
// translation files name it: "ru", "de"), replacing one installed before.
// "en", an empty code and a language without a translation file leave Qt's
// own English texts; false then. Needs the application object.
bool InstallQtTranslation(const std::string& Language);

// The same from the given folder instead of the Qt installation's.
bool InstallQtTranslationFrom(const std::string& Language, const std::filesystem::path& Folder);

// The translations folder of the Qt installation.
std::string QtTranslationFolder();

// The language of the installed translation; empty when Qt speaks English.
std::string QtTranslationLanguage();
