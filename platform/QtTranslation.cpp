#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <cstring>
#include <memory>

namespace {

// Texts that Qt 6 asks for under a context its translation files do not
// know yet take the translation the same text has under the context that
// said it before: the type column of the file dialogs ("Folder", "Drive") is
// the icon provider's, which Qt 5 called QFileIconProvider and whose texts
// the file dialog's own context holds too.
class TContextFallbackTranslator : public QTranslator {
 public:
  explicit TContextFallbackTranslator(const QTranslator* ABase) : Base(ABase) {}
  QString translate(const char* Context, const char* Source, const char* Disambiguation,
                    int N) const override {
    (void)Disambiguation;
    if (Context == nullptr || std::strcmp(Context, "QAbstractFileIconProvider") != 0) return {};
    for (const char* Older : {"QFileIconProvider", "QFileDialog", "QFileSystemModel"}) {
      const QString T = Base->translate(Older, Source, nullptr, N);
      if (!T.isEmpty()) return T;
    }
    return {};
  }
  bool isEmpty() const override { return false; }

 private:
  const QTranslator* Base;
};

// The one translator of the program and its fallback, owned here; the
// application object only keeps pointers to them.
std::unique_ptr<QTranslator> InstalledTranslator;
std::unique_ptr<QTranslator> InstalledFallback;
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
  if (InstalledFallback) {
    QCoreApplication::removeTranslator(InstalledFallback.get());
    InstalledFallback.reset();
  }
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
  // Installed first, asked last: the translation's own texts win.
  auto F = std::make_unique<TContextFallbackTranslator>(T.get());
  QCoreApplication::removeTranslator(T.get());
  if (QCoreApplication::installTranslator(F.get())) InstalledFallback = std::move(F);
  QCoreApplication::installTranslator(T.get());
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
