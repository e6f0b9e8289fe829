#include "platform/QtTranslation.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "platform/ui/tests/UiTestApp.h"

namespace {

// The texts a file dialog of Qt's own (not the desktop's) shows: the labels
// of the name and type fields and the buttons.
struct TFileDialogTexts {
  QString FileName, FileType, Cancel, Folder;
};

TFileDialogTexts FileDialogTexts() {
  QFileDialog D;
  D.setOption(QFileDialog::DontUseNativeDialog);
  TFileDialogTexts T;
  if (auto* L = D.findChild<QLabel*>("fileNameLabel")) T.FileName = L->text();
  if (auto* L = D.findChild<QLabel*>("fileTypeLabel")) T.FileType = L->text();
  if (auto* B = D.findChild<QDialogButtonBox*>("buttonBox"))
    if (QPushButton* C = B->button(QDialogButtonBox::Cancel)) T.Cancel = C->text();
  // The type column's text of a folder (Qt 6 asks the icon provider).
  T.Folder = QFileIconProvider().type(QFileInfo(QDir::tempPath()));
  return T;
}

}  // namespace

// Qt's own texts follow the language given: Russian from Qt's installed
// translation, English for "en" and for codes without a translation; a code
// that is no plain language code never reaches a file name.
TEST(QtTranslation, QtsOwnDialogsSpeakTheLanguageOfTheTable) {
  EnsureWidgetApp();
  ASSERT_TRUE(InstallQtTranslation("ru"))
      << "no qtbase_ru in " << QtTranslationFolder() << " (Debian qt6-translations-l10n)";
  EXPECT_EQ(QtTranslationLanguage(), "ru");
  TFileDialogTexts T = FileDialogTexts();
  EXPECT_EQ(T.FileName.toStdString(), "&Имя файла:");
  EXPECT_EQ(T.FileType.toStdString(), "Типы файлов:");
  EXPECT_EQ(T.Cancel.toStdString(), "Отмена");
  EXPECT_EQ(T.Folder.toStdString(), "Папка");
  EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No)
                .button(QDialogButtonBox::No)
                ->text()
                .toStdString(),
            "&Нет");

  struct TCase {
    std::string Language;
    std::filesystem::path Folder;
  };
  const std::filesystem::path Installed = QtTranslationFolder();
  for (const TCase& C : {TCase{"en", Installed}, TCase{"", Installed}, TCase{"xx", Installed},
                         TCase{"../translations/qtbase_ru", Installed},
                         TCase{"ru", std::filesystem::path(VX_TEST_DATA_DIR) / "no-such"}}) {
    SCOPED_TRACE(C.Language + " in " + C.Folder.string());
    ASSERT_TRUE(InstallQtTranslation("ru"));
    EXPECT_FALSE(InstallQtTranslationFrom(C.Language, C.Folder));
    EXPECT_EQ(QtTranslationLanguage(), "");
    T = FileDialogTexts();
    EXPECT_EQ(T.FileName.toStdString(), "File &name:");
    EXPECT_EQ(T.Cancel.toStdString(), "Cancel");
    EXPECT_EQ(T.Folder.toStdString(), "Folder");
  }
}
