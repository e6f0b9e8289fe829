#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>

namespace {

// The one translator of the program, owned here; the application object
// only keeps a pointer to it.
std::unique_ptr<QTranslator> InstalledTranslator;
std::string InstalledLanguage;

bool PlainCode(const std::string& S) {
  if (S.empty() || S.size() > 16) return false;
  for (char C : S)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_')) return false;
  return true;
}

}  // namespace

bool InstallQtTranslationFrom(const std::string& Language, const std::filesystem::path& Folder) {
  if (!QCoreApplication::instance()) return false;
  if (InstalledTranslator) {
    QCoreApplication::removeTranslator(InstalledTranslator.get());
    InstalledTranslator.reset();
    InstalledLanguage.clear();
  }
  // The code becomes part of a file name: letters and "_" only.
  if (!PlainCode(Language) || Language == "en") return false;
  auto T = std::make_unique<QTranslator>();
  if (!T->load(QString::fromStdString("qtbase_" + Language),
               QString::fromStdString(Folder.string())))
    return false;
  if (!QCoreApplication::installTranslator(T.get())) return false;
  InstalledTranslator = std::move(T);
  InstalledLanguage = Language;
  return true;
}

std::string QtTranslationFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
}

bool InstallQtTranslation(const std::string& Language) {
  return InstallQtTranslationFrom(Language, QtTranslationFolder());
}

std::string QtTranslationLanguage() { return InstalledLanguage; }
