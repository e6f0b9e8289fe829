#include "apps/common/ui/Edit.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBlock>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

const char* const Untitled = "Untitled";

std::string LowerLatin(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

// The keywords of the model description, bold wherever they stand as words.
class TKeywordMarker : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  void highlightBlock(const QString& Text) override {
    static const QRegularExpression Words(QStringLiteral("\\b(begin|end|with)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QTextCharFormat Bold;
    Bold.setFontWeight(QFont::Bold);
    for (auto It = Words.globalMatch(Text); It.hasNext();) {
      const auto M = It.next();
      setFormat(int(M.capturedStart()), int(M.capturedLength()), Bold);
    }
  }
};

}  // namespace

TEdit_Main::TEdit_Main(QWidget* Parent) : QMainWindow(Parent) {
  setWindowTitle(QString::fromUtf8("Редактор"));
  setAttribute(Qt::WA_DeleteOnClose);
  PageControl = new QTabWidget(this);
  setCentralWidget(PageControl);
  QMenu* File = menuBar()->addMenu(QString::fromUtf8("&Файл"));
  File->addAction(QString::fromUtf8("&Открыть..."), this, [this] {
    const QString F = QFileDialog::getOpenFileName(this);
    if (!F.isEmpty()) OpenFile(F.toStdString());
  });
  File->addAction(QString::fromUtf8("&Сохранить"), QKeySequence::Save, this, [this] {
    if (TPage* P = CurrentPage()) SavePage(P);
  });
  File->addAction(QString::fromUtf8("Сохранить &как..."), this, [this] {
    TPage* P = CurrentPage();
    if (P == nullptr) return;
    QString Selected;
    const QString F = QFileDialog::getSaveFileName(
        this, {}, QString::fromStdString(P->FileName),
        "Text (*.txt);;Pascal (*.pas);;Data (*.dat);;All Files (*)", &Selected);
    if (F.isEmpty()) return;
    const int32_t Filter = Selected.startsWith("Text")     ? 1
                           : Selected.startsWith("Pascal") ? 2
                           : Selected.startsWith("Data")   ? 3
                                                           : 0;
    SavePageAs(P, F.toStdString(), Filter);
  });
  QMenu* Params = menuBar()->addMenu(QString::fromUtf8("&Параметры"));
  QAction* Marking = Params->addAction(QString::fromUtf8("Выделять ключевые слова"));
  Marking->setCheckable(true);
  connect(Marking, &QAction::toggled, this, [this](bool On) {
    if (TPage* P = CurrentPage()) SetKeywordMarking(P, On);
  });
  connect(PageControl, &QTabWidget::currentChanged, this, [this, Marking](int) {
    if (TPage* P = CurrentPage()) {
      const QSignalBlocker B(Marking);
      Marking->setChecked(P->KeywordMarking);
    }
  });
  resize(760, 520);
}

TEdit_Main::~TEdit_Main() = default;

int32_t TEdit_Main::CurrentIndex() const { return PageControl->currentIndex(); }

TEdit_Main::TPage* TEdit_Main::CurrentPage() const {
  const int32_t I = CurrentIndex();
  return I >= 0 && I < PageCount() ? Pages[size_t(I)].get() : nullptr;
}

TEdit_Main::TPage* TEdit_Main::NewPage(const std::string& FileName) {
  auto P = std::make_unique<TPage>();
  P->FileName = FileName;
  P->Text = new QPlainTextEdit(PageControl);
  P->Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  P->Text->setFont(QFont("Monospace"));
  P->Text->document()->setModified(false);
  const int Index =
      PageControl->addTab(P->Text, QString::fromStdString(fs::path(FileName).filename().string()));
  TPage* Raw = P.get();
  connect(P->Text->document(), &QTextDocument::modificationChanged, this, [this, Raw](bool M) {
    for (int32_t i = 0; i < PageCount(); ++i)
      if (Pages[size_t(i)].get() == Raw)
        PageControl->setTabText(
            i,
            QString::fromStdString(fs::path(Raw->FileName).filename().string()) + (M ? " *" : ""));
  });
  Pages.push_back(std::move(P));
  PageControl->setCurrentIndex(Index);
  return Raw;
}

int32_t TEdit_Main::FindPageByName(const std::string& FileName) const {
  const std::string Key = LowerLatin(FileName);
  for (int32_t i = 0; i < PageCount(); ++i)
    if (LowerLatin(Pages[size_t(i)]->FileName) == Key) return i;
  return -1;
}

void TEdit_Main::OpenFile(const std::string& FileName) {
  std::error_code Ec;
  if (!fs::is_regular_file(FileName, Ec)) return;
  const int32_t Found = FindPageByName(FileName);
  if (Found >= 0) {
    PageControl->setCurrentIndex(Found);
  } else {
    std::ifstream In(FileName, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    std::string Text = S.str();
    // The sources are written with CR LF; the page holds plain lines.
    Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
    TPage* P = NewPage(FileName);
    P->Text->setPlainText(QString::fromStdString(Text));
    P->Text->document()->clearUndoRedoStacks();
    P->Text->document()->setModified(false);
  }
  if (TPage* P = CurrentPage(); P != nullptr && P->Text->isVisible()) P->Text->setFocus();
}

void TEdit_Main::GoToLine(int32_t Line) {
  TPage* P = CurrentPage();
  if (P == nullptr) return;
  const QTextBlock B = P->Text->document()->findBlockByNumber(Line);
  if (!B.isValid()) return;
  QTextCursor C(B);
  C.setPosition(B.position());
  C.setPosition(B.position() + B.length() - 1, QTextCursor::KeepAnchor);
  P->Text->setTextCursor(C);
  P->Text->centerCursor();
}

void TEdit_Main::TrimPage(TPage* Page) {
  QStringList Lines = Page->Text->toPlainText().split('\n');
  while (!Lines.isEmpty() && Lines.back().trimmed().isEmpty() &&
         !Lines.back().contains(QChar('\t')))
    Lines.removeLast();
  bool Changed = false;
  for (QString& L : Lines) {
    qsizetype E = L.size();
    while (E > 0 && L[E - 1] == ' ') --E;
    if (E != L.size()) {
      L.truncate(E);
      Changed = true;
    }
  }
  const QString Text = Lines.join('\n');
  if (!Changed && Text == Page->Text->toPlainText()) return;
  // One edit step, so that Undo gives the untrimmed text back.
  QTextCursor C(Page->Text->document());
  const int Caret = Page->Text->textCursor().position();
  C.select(QTextCursor::Document);
  C.insertText(Text);
  C.setPosition(std::min<int>(Caret, int(Text.size())));
  Page->Text->setTextCursor(C);
}

bool TEdit_Main::SavePage(TPage* Page) {
  if (Page->FileName == Untitled) return false;
  TrimPage(Page);
  const fs::path File = Page->FileName;
  const fs::path Temp = File.string() + ".tmp~";
  std::error_code Ec;
  bool Ok = false;
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    const std::string Text = Page->Text->toPlainText().toStdString();
    Out << Text;
    if (!Text.empty()) Out << '\n';
    Ok = Out.good();
  }
  // The old file stays whole until the new text is complete.
  if (Ok) {
    fs::rename(Temp, File, Ec);
    Ok = !Ec;
  }
  if (!Ok) {
    fs::remove(Temp, Ec);
    ShowMessageBox(LoadString(202), mtError, {mbOK});
    return false;
  }
  Page->Text->document()->setModified(false);
  return true;
}

bool TEdit_Main::SavePageAs(TPage* Page, std::string Name, int32_t Filter) {
  // The extension rule looks at the file name only, not at its folders.
  static const char* const Extensions[] = {"", ".txt", ".pas", ".dat"};
  if (Filter >= 1 && Filter <= 3 &&
      fs::path(Name).filename().string().find('.') == std::string::npos)
    Name += Extensions[Filter];
  std::error_code Ec;
  if (fs::exists(Name, Ec) &&
      ShowMessageBox(FormatText(LoadString(224), {Name}), mtConfirmation, {mbYes, mbNo}) != mrYes)
    return false;
  const std::string Old = Page->FileName;
  Page->FileName = Name;
  if (!SavePage(Page)) {
    Page->FileName = Old;
    return false;
  }
  const int32_t I = FindPageByName(Name);
  if (I >= 0)
    PageControl->setTabText(I, QString::fromStdString(fs::path(Name).filename().string()));
  return true;
}

void TEdit_Main::SetKeywordMarking(TPage* Page, bool On) {
  Page->KeywordMarking = On;
  if (On && Page->Marker == nullptr) {
    Page->Marker = new TKeywordMarker(Page->Text->document());
    Page->Marker->rehighlight();
  } else if (!On && Page->Marker != nullptr) {
    Page->Marker->setDocument(nullptr);
    delete Page->Marker;
    Page->Marker = nullptr;
  }
}

bool TEdit_Main::AskSavePage(TPage* Page) {
  if (!Page->Text->document()->isModified()) return true;
  switch (ShowMessageBox(FormatText(LoadString(195), {Page->FileName}), mtConfirmation,
                         {mbYes, mbNo, mbCancel})) {
    case mrYes:
      return SavePage(Page);
    case mrNo:
      return true;
    default:
      return false;
  }
}

void TEdit_Main::closeEvent(QCloseEvent* Event) {
  bool Ok = true;
  for (int32_t i = PageCount() - 1; i >= 0; --i) {
    PageControl->setCurrentIndex(i);
    if (!AskSavePage(Pages[size_t(i)].get())) Ok = false;
  }
  if (!Ok) {
    Event->ignore();
    return;
  }
  Event->accept();
  if (OnClose) OnClose(this);
}
