#include "platform/ui/FileDialogFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <QXmlStreamReader>
#include <algorithm>

#include "platform/QtTranslation.h"

namespace {

// The columns of Qt's file system model.
constexpr int SizeColumn = 1, TypeColumn = 2, DateColumn = 3;

// The language Qt speaks: that of its installed translation, else the
// process's own.
QLocale TranslationLocale() {
  const std::string L = QtTranslationLanguage();
  return L.empty() ? QLocale::system() : QLocale(QString::fromStdString(L));
}

// The description of a file type in Language as the shared MIME database
// gives it ("Текстовый документ" for text/plain in Russian); empty when the
// database has none in that language. Read once per type.
QString MimeComment(const QString& Type, const QString& Language) {
  static QHash<QString, QString> Known;
  const QString Key = Language + '|' + Type;
  if (auto It = Known.constFind(Key); It != Known.constEnd()) return *It;
  QString Comment;
  const QString File =
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime/" + Type + ".xml");
  QFile F(File);
  if (!File.isEmpty() && F.open(QIODevice::ReadOnly)) {
    QXmlStreamReader X(&F);
    while (!X.atEnd() && Comment.isEmpty()) {
      if (X.readNext() != QXmlStreamReader::StartElement || X.name() != QLatin1String("comment"))
        continue;
      const QString Lang = X.attributes().value("xml:lang").toString();
      if (Lang == Language || Lang.section('_', 0, 0) == Language) Comment = X.readElementText();
    }
  }
  Known.insert(Key, Comment);
  return Comment;
}

// The file system model as it is, its sizes, file types and dates in the
// language Qt speaks (Qt writes them in the process's system locale and the
// types in English without a locale of their own).
class TFileDateProxy : public QIdentityProxyModel {
 public:
  explicit TFileDateProxy(QObject* Parent) : QIdentityProxyModel(Parent) {}
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role == Qt::DisplayRole && !QtTranslationLanguage().empty())
      if (auto* M = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QModelIndex S = mapToSource(Index);
        if (Index.column() == DateColumn) {
          const QDateTime T = M->lastModified(S);
          if (T.isValid()) return TranslationLocale().toString(T, QLocale::ShortFormat);
        } else if (Index.column() == SizeColumn && !M->isDir(S)) {
          return SizeText(M->size(S));
        } else if (Index.column() == TypeColumn && !M->isDir(S)) {
          const QString Type = QMimeDatabase().mimeTypeForFile(M->fileInfo(S)).name();
          const QString C = MimeComment(Type, QString::fromStdString(QtTranslationLanguage()));
          if (!C.isEmpty()) return C;
        }
      }
    if (Role == Qt::DisplayRole && Index.column() == DateColumn)
      if (auto* M = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QDateTime T = M->lastModified(mapToSource(Index));
        if (T.isValid()) return QLocale::system().toString(T, QLocale::ShortFormat);
      }
    return QIdentityProxyModel::data(Index, Role);
  }

 private:
  // A size as the language writes it: bytes below a kilobyte, else in the
  // language's units of 1024 with two decimals ("22,70 кБ"). Qt's locale
  // data has one Russian word for every count of bytes ("807 байты"); the
  // count takes its own form here ("1 байт", "22 байта", "807 байт").
  static QString SizeText(qint64 Bytes) {
    QLocale L = TranslationLocale();
    L.setNumberOptions(QLocale::OmitGroupSeparator);
    if (Bytes < 1024 && L.language() == QLocale::Russian) {
      const qint64 Ten = Bytes % 10, Hundred = Bytes % 100;
      const bool Few = Ten >= 2 && Ten <= 4 && (Hundred < 12 || Hundred > 14);
      return L.toString(Bytes) + (Few ? QString::fromUtf8(" байта") : QString::fromUtf8(" байт"));
    }
    if (Bytes < 1024) return L.formattedDataSize(Bytes, 0, QLocale::DataSizeTraditionalFormat);
    return L.formattedDataSize(Bytes, 2, QLocale::DataSizeTraditionalFormat);
  }
};

class TFileDialogFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* D = qobject_cast<QFileDialog*>(Watched)) FitFileDialog(D);
    return false;
  }
};

}  // namespace

void FitFileDialog(QFileDialog* Dialog) {
  if (Dialog == nullptr || Dialog->property("vxFitted").toBool()) return;
  auto* Tree = Dialog->findChild<QTreeView*>("treeView");
  if (Tree == nullptr) return;  // the desktop's own dialog
  Dialog->setProperty("vxFitted", true);
  if (Dialog->proxyModel() == nullptr) Dialog->setProxyModel(new TFileDateProxy(Dialog));
  // The name takes the room the other columns leave; they take their texts'.
  QHeaderView* H = Tree->header();
  H->setStretchLastSection(false);
  H->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int C : {SizeColumn, TypeColumn, DateColumn})
    H->setSectionResizeMode(C, QHeaderView::ResizeToContents);
  // The places on the left read whole ("Компьютер" is wider than the width
  // Qt starts them with).
  if (auto* Side = Dialog->findChild<QListView*>("sidebar"); Side && Side->model()) {
    int W = 0;
    for (int R = 0; R < Side->model()->rowCount(); ++R)
      W = std::max(W, Side->sizeHintForIndex(Side->model()->index(R, 0)).width());
    if (W > 0)
      Side->setMinimumWidth(W + 2 * Side->frameWidth() +
                            Side->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Side));
  }
}

void InstallFileDialogFit(QCoreApplication* App) {
  static TFileDialogFilter* Filter = nullptr;
  if (Filter != nullptr || App == nullptr) return;
  Filter = new TFileDialogFilter(App);
  App->installEventFilter(Filter);
}
