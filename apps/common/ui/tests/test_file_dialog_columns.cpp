// The columns of Qt's own file dialogs as the programs create them (the
// open, save and folder dialogs of their common helper, shown with the
// services their start installs): headers, sizes, file types and dates in
// the language of the loaded table.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QString>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "platform/QtTranslation.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/tests/UiTestApp.h"

namespace {

namespace fs = std::filesystem;

struct TColumns {
  std::vector<std::string> Headers;
  std::string Size, Type, Date;  // of the file named File
};

// The details view of the dialog Request makes, once its folder is read.
TColumns ColumnsOf(const TFileDialogRequest& Request, const QString& File) {
  std::unique_ptr<QFileDialog> D(CreateQtFileDialog(Request, nullptr));
  D->setViewMode(QFileDialog::Detail);
  D->show();
  TColumns C;
  auto* Tree = D->findChild<QTreeView*>("treeView");
  if (Tree == nullptr) return C;
  QModelIndex Row;
  for (int i = 0; i < 500 && !Row.isValid(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int r = 0; r < Tree->model()->rowCount(Tree->rootIndex()); ++r)
      if (Tree->model()->index(r, 0, Tree->rootIndex()).data().toString() == File)
        Row = Tree->model()->index(r, 0, Tree->rootIndex());
  }
  // The size and type are filled in the background too.
  for (int i = 0; i < 100 && Row.isValid() && Row.sibling(Row.row(), 1).data().toString().isEmpty();
       ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  for (int c = 0; c < Tree->model()->columnCount(Tree->rootIndex()); ++c)
    C.Headers.push_back(Tree->model()->headerData(c, Qt::Horizontal).toString().toStdString());
  if (Row.isValid()) {
    C.Size = Row.sibling(Row.row(), 1).data().toString().toStdString();
    C.Type = Row.sibling(Row.row(), 2).data().toString().toStdString();
    C.Date = Row.sibling(Row.row(), 3).data().toString().toStdString();
  }
  return C;
}

// Russian table: the headers, a size of 22.70 KiB written with a decimal
// comma and Russian units, a text file's type and a folder's type in
// Russian, the date in figures. The open, save and folder dialogs alike.
TEST(QtFileDialogColumns, OpenSaveAndFolderDialogsSpeakTheTablesLanguage) {
  QApplication* App = EnsureWidgetApp();
  InstallPlatformUiServices(App);
  LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  FollowTableLanguage();
  ASSERT_EQ(QtTranslationLanguage(), "ru");
  const fs::path Dir =
      fs::temp_directory_path() / ("vx_dialog_columns_" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir / "models");
  std::ofstream(Dir / "notes.txt") << std::string(23245, 'x');  // 22.70 KiB
  // Below a kilobyte the count of bytes takes its Russian form.
  const std::vector<std::pair<std::string, std::string>> Small = {
      {"b1.txt", std::string(1, 'x')},
      {"b22.txt", std::string(22, 'x')},
      {"b12.txt", std::string(12, 'x')},
      {"b807.txt", std::string(807, 'x')},
      {"b1023.txt", std::string(1023, 'x')}};
  for (const auto& [Name, Bytes] : Small) std::ofstream(Dir / Name) << Bytes;
  struct TCase {
    const char* Name;
    TFileDialogRequest Request;
    QString Row;  // the row read: a file, or the folder in the folder dialog
  };
  TFileDialogRequest Open, Save, Folder;
  Open.Open = true;
  Save.Open = false;
  Folder.Folder = true;
  for (TFileDialogRequest* R : {&Open, &Save, &Folder}) R->Dir = Dir.string();
  const std::vector<TCase> Cases = {
      {"open", Open, "notes.txt"}, {"save", Save, "notes.txt"}, {"folder", Folder, "models"}};
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    const TColumns C = ColumnsOf(T.Request, T.Row);
    ASSERT_EQ(C.Headers.size(), 4u);
    EXPECT_EQ(C.Headers[0], "Имя");
    EXPECT_EQ(C.Headers[1], "Размер");
    EXPECT_EQ(C.Headers[2], "Тип");
    EXPECT_EQ(C.Headers[3], "Дата изменения");
    if (T.Row == "notes.txt") {
      EXPECT_EQ(C.Size, "22,70 кБ");
      for (const auto& [Name, Size] :
           std::vector<std::pair<QString, std::string>>{{"b1.txt", "1 байт"},
                                                        {"b22.txt", "22 байта"},
                                                        {"b12.txt", "12 байт"},
                                                        {"b807.txt", "807 байт"},
                                                        {"b1023.txt", "1023 байта"}})
        EXPECT_EQ(ColumnsOf(T.Request, Name).Size, Size) << Name.toStdString();
      EXPECT_EQ(C.Type, "Текстовый документ");
    } else {
      EXPECT_EQ(C.Type, "Папка");
    }
    EXPECT_FALSE(QString::fromStdString(C.Date).contains(QRegularExpression("[A-Za-z]"))) << C.Date;
  }
  fs::remove_all(Dir);
}

}  // namespace
