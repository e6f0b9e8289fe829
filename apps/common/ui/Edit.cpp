/*
 * Edits several text files as tabbed pages of one window, with undo, a marked block, search and
 * replace. The text control's own undo is off: commands change the text through EditText, which
 * can record the edit, while for typed keys PageKey stores the text around the caret and
 * AfterPageKey records the difference. The marked block is shared by the pages and lives in two
 * cursors of one document, which move with its text. The find dialog puts its options into the
 * editor and then calls the editor's search methods. Pages and tabs must keep the same order,
 * since a tab's index picks its page.
 */
#include "apps/common/ui/Edit.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace {

// Stands for "no file yet": SavePage refuses it, SaveCommand turns it into Save As, and OpenFile
// reuses such a page if it is the sole one, empty and unmodified.
const char* const Untitled = "Untitled";
const char* const EditorKey = "\\Software\\Tarnex Software\\VX\\3.0\\Editor";
// The order counts: the first three entries are the filters 1 to 3 that index Extensions in
// SavePageAs, so the two lists have to change together.
const char* const FileFilter =
    "Text Files (*.TXT)|*.txt|Pascal Files (*.PAS)|*.pas|Data Files (*.DAT)|*.dat|All Files "
    "(*.*)|*";

// Works byte by byte on A to Z; the bytes of a Cyrillic letter in UTF-8 are above 0x7F and stay as
// they are.
std::string LowerLatin(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

// The undo list holds its texts with CR LF, the document with plain breaks. EditText and
// AfterPageKey convert on the way in, Undo on the way out. S must have no CR yet, or it would be
// doubled.
QString ToCrLf(QString S) { return S.replace(QChar('\n'), QStringLiteral("\r\n")); }
QString FromCrLf(QString S) { return S.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// characterCount includes the closing paragraph mark of the document: "ab\ncd" counts 6 and has
// length 5, the last offset a cursor can take.
int32_t DocLength(const QTextDocument* D) { return int32_t(D->characterCount()) - 1; }

// The characters From..To of the document, line breaks as '\n'.
QString TextRange(QTextDocument* D, int32_t From, int32_t To) {
  if (To <= From) return {};
  QTextCursor C(D);
  C.setPosition(From);
  C.setPosition(To, QTextCursor::KeepAnchor);
  // selectedText separates lines by U+2029, which the clipboard and the undo list should not get.
  QString S = C.selectedText();
  S.replace(QChar::ParagraphSeparator, QChar('\n'));
  return S;
}

// Letters and digits of words: Latin, digits and the Cyrillic letters of the
// Windows Cyrillic code page.
bool IsWordChar(QChar C) {
  // Ё and ё lie outside the run from А to я and are named apart. An underscore ends a word.
  const char16_t U = C.unicode();
  return (U >= 'A' && U <= 'Z') || (U >= 'a' && U <= 'z') || (U >= '0' && U <= '9') ||
         (U >= 0x0410 && U <= 0x044F) || U == 0x0401 || U == 0x0451;
}

// The keywords of the model description, bold wherever they stand as words.
class TKeywordMarker : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  // Qt calls this for one line at a time, again when the line changes. "End" and "WITH" match,
  // "bend" does not.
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

// The text control of a page: the editor sees every key first.
class TPageText : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<bool(QKeyEvent*)> OnKey;  // true: the key is done
  // Runs after the control has handled a key that OnKey let through, so it finds the text already
  // changed.
  std::function<void(QKeyEvent*)> AfterKey;
  std::function<void()> OnFocus;
  // True for a key the editor takes itself, before any shortcut of the
  // window around it (a host's main window may use the same keys).
  std::function<bool(QKeyEvent*)> OwnKey;

 protected:
  // Qt asks with ShortcutOverride before it tries shortcuts. Accepting turns the key into an
  // ordinary key press for this control, so it arrives in keyPressEvent and from there in PageKey.
  bool event(QEvent* E) override {
    if (E->type() == QEvent::ShortcutOverride && OwnKey && OwnKey(static_cast<QKeyEvent*>(E))) {
      E->accept();
      return true;
    }
    return QPlainTextEdit::event(E);
  }
  void keyPressEvent(QKeyEvent* E) override {
    if (OnKey && OnKey(E)) return;
    QPlainTextEdit::keyPressEvent(E);
    if (AfterKey) AfterKey(E);
  }
  void focusInEvent(QFocusEvent* E) override {
    QPlainTextEdit::focusInEvent(E);
    if (OnFocus) OnFocus();
  }
};

}  // namespace

// ---------------------------------------------------------------- undo list

void LineSpisok::AddElement(TTextPos Pos, const QString& Inserted, const QString& Deleted) {
  // Length counts both texts, a line break as two characters. The oldest elements go until the
  // total fits the bound: with a bound of 100 and elements of 60 and 30, a new one of 20 drops the
  // 60 and leaves 50. An element longer than the bound empties the list and is still kept, alone,
  // so the latest edit can be undone.
  TElement E{Pos, Inserted, Deleted, int32_t(Inserted.size() + Deleted.size())};
  int64_t Sum = FTotal + E.Length;
  while (Sum > Bound && !FItems.empty()) {
    Sum -= FItems.front().Length;
    FItems.pop_front();
  }
  FTotal = Sum;
  FItems.push_back(std::move(E));
}

// Undo calls this once the element is applied; giving its length back keeps the total true for
// AddElement.
void LineSpisok::RemoveLast() {
  if (FItems.empty()) return;
  FTotal -= FItems.back().Length;
  FItems.pop_back();
}

// ---------------------------------------------------------- find dialog

TDialog_Find_Replace::TDialog_Find_Replace(TEdit_Main* Editor) : QDialog(Editor), FEditor(Editor) {
  setModal(true);
  auto* Grid = new QGridLayout;
  FindText = new QComboBox(this);
  ReplaceText = new QComboBox(this);
  for (QComboBox* C : {FindText, ReplaceText}) {
    C->setEditable(true);
    // Remember decides what a search adds to the history, so the box's own insertion on Enter is
    // off.
    C->setInsertPolicy(QComboBox::NoInsert);
    C->setMinimumWidth(260);
    C->lineEdit()->installEventFilter(this);
  }
  auto* FindLabel = new QLabel(QString::fromUtf8("&Найти:"), this);
  FindLabel->setBuddy(FindText);
  ReplaceLabel = new QLabel(QString::fromUtf8("З&аменить на:"), this);
  ReplaceLabel->setBuddy(ReplaceText);
  Grid->addWidget(FindLabel, 0, 0);
  Grid->addWidget(FindText, 0, 1);
  Grid->addWidget(ReplaceLabel, 1, 0);
  Grid->addWidget(ReplaceText, 1, 1);
  MatchCase = new QCheckBox(QString::fromUtf8("С у&чётом регистра"), this);
  WholeWords = new QCheckBox(QString::fromUtf8("&Целые слова"), this);
  FromCursor = new QCheckBox(QString::fromUtf8("С позиции &курсора"), this);
  Grid->addWidget(MatchCase, 2, 1);
  Grid->addWidget(WholeWords, 3, 1);
  Grid->addWidget(FromCursor, 4, 1);
  auto* Buttons = new QVBoxLayout;
  btnFindNext = new QPushButton(QString::fromUtf8("&Найти далее"), this);
  btnReplace = new QPushButton(QString::fromUtf8("&Заменить"), this);
  btnReplaceAll = new QPushButton(QString::fromUtf8("Заменить &все"), this);
  btnCancel = new QPushButton(QString::fromUtf8("Отменить"), this);
  for (QPushButton* B : {btnFindNext, btnReplace, btnReplaceAll, btnCancel}) {
    // Otherwise Enter on a check box would press one of the buttons.
    B->setAutoDefault(false);
    Buttons->addWidget(B);
  }
  Buttons->addStretch();
  auto* Main = new QHBoxLayout(this);
  Main->addLayout(Grid);
  Main->addLayout(Buttons);
  connect(btnFindNext, &QPushButton::clicked, this, [this] { btnFindNextClick(); });
  connect(btnReplace, &QPushButton::clicked, this, [this] { btnReplaceClick(); });
  connect(btnReplaceAll, &QPushButton::clicked, this, [this] { btnReplaceAllClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  LoadSettings();
}

TDialog_Find_Replace::~TDialog_Find_Replace() { SaveSettings(); }

std::string TDialog_Find_Replace::SettingsFile() {
  return (TRegistryStore::DefaultFile().parent_path() / "edit.ini").string();
}

void TDialog_Find_Replace::LoadSettings() {
  QSettings S(Q(SettingsFile()), QSettings::IniFormat);
  FindText->addItems(S.value("Find/History").toStringList());
  ReplaceText->addItems(S.value("Replace/History").toStringList());
  // addItems puts the first item of the history into an empty field; both fields are to start
  // blank.
  FindText->setEditText({});
  ReplaceText->setEditText({});
  if (S.contains("Position/Left"))
    move(S.value("Position/Left").toInt(), S.value("Position/Top").toInt());
}

void TDialog_Find_Replace::SaveSettings() const {
  std::error_code Ec;
  fs::create_directories(fs::path(SettingsFile()).parent_path(), Ec);
  QSettings S(Q(SettingsFile()), QSettings::IniFormat);
  QStringList Find, Replace;
  for (int i = 0; i < FindText->count(); ++i) Find << FindText->itemText(i);
  for (int i = 0; i < ReplaceText->count(); ++i) Replace << ReplaceText->itemText(i);
  S.setValue("Find/History", Find);
  S.setValue("Replace/History", Replace);
  S.setValue("Position/Left", pos().x());
  S.setValue("Position/Top", pos().y());
}

// ShowFindDialog calls this before the dialog opens. It proposes the word at the caret, sets the
// page's search back to the top and shows or hides the controls for replacing; the check boxes
// stay as they were last left.
void TDialog_Find_Replace::Prepare(bool Replace) {
  TEdit_Main::TPage* P = FEditor->CurrentPage();
  if (P != nullptr) {
    // The word around the character right of the caret.
    const QTextCursor C = P->Text->textCursor();
    const QString Line = C.block().text();
    qsizetype I = C.positionInBlock();
    // In "with body1;" with five characters before the caret, B stays at 5 and E runs to 10,
    // giving "body1". At a line's end or before a blank the field keeps its former text.
    if (I < Line.size() && IsWordChar(Line[I])) {
      qsizetype B = I, E = I;
      while (B > 0 && IsWordChar(Line[B - 1])) --B;
      while (E < Line.size() && IsWordChar(Line[E])) ++E;
      FindText->setEditText(Line.mid(B, E - B));
    }
    P->SearchPos = 0;
    P->SearchEnded = false;
  }
  for (QWidget* W :
       std::initializer_list<QWidget*>{ReplaceLabel, ReplaceText, btnReplace, btnReplaceAll})
    W->setVisible(Replace);
  setWindowTitle(Q(LoadString(Replace ? 198 : 197)));
  FindText->setFocus();
}

// Prepare has put SearchPos to 0; it moves to the caret only when that is asked for, so the usual
// search covers the whole page.
void TDialog_Find_Replace::ReadOptions() {
  FEditor->SearchMatchCase = MatchCase->isChecked();
  FEditor->SearchWholeWords = WholeWords->isChecked();
  if (TEdit_Main::TPage* P = FEditor->CurrentPage(); P != nullptr && FromCursor->isChecked())
    P->SearchPos = P->Text->textCursor().position();
}

namespace {
// Case counts in the comparison, so "End" and "end" are two entries; an empty text is left out.
void Remember(QComboBox* Box) {
  const QString T = Box->currentText();
  if (!T.isEmpty() && Box->findText(T, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
    Box->addItem(T);
    Box->setEditText(T);
  }
}
}  // namespace

// Options first, since SearchNext reads them from the editor. The dialog is hidden before the
// search, so it does not lie over the match or the message that nothing was found. DialogSearched
// lets a later SearchAgain start from the caret.
void TDialog_Find_Replace::btnFindNextClick() {
  ReadOptions();
  Remember(FindText);
  hide();
  FEditor->SearchText = FindText->currentText();
  FEditor->DialogSearched = true;
  FEditor->SearchNext();
  done(QDialog::Accepted);
  SaveSettings();
}

void TDialog_Find_Replace::btnReplaceClick() {
  ReadOptions();
  Remember(FindText);
  Remember(ReplaceText);
  hide();
  FEditor->DialogSearched = true;
  // The last argument makes ReplaceMatches ask at each match; btnReplaceAllClick passes false.
  FEditor->ReplaceMatches(FindText->currentText(), ReplaceText->currentText(), true);
  done(QDialog::Accepted);
  SaveSettings();
}

void TDialog_Find_Replace::btnReplaceAllClick() {
  ReadOptions();
  Remember(FindText);
  Remember(ReplaceText);
  hide();
  FEditor->DialogSearched = true;
  FEditor->ReplaceMatches(FindText->currentText(), ReplaceText->currentText(), false);
  done(QDialog::Accepted);
  SaveSettings();
}

// Enter in the search field moves on to the replacement field when that is shown, and starts the
// search when it is not; Enter in the replacement field starts replacing with questions. Returning
// true keeps the key from the field and the dialog.
bool TDialog_Find_Replace::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    const auto* K = static_cast<QKeyEvent*>(Event);
    if (K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter) {
      if (Watched == FindText->lineEdit()) {
        if (ReplaceText->isVisible())
          ReplaceText->setFocus();
        else
          btnFindNextClick();
        return true;
      }
      if (Watched == ReplaceText->lineEdit()) {
        btnReplaceClick();
        return true;
      }
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- editor

TEdit_Main::TEdit_Main(QWidget* Parent) : QMainWindow(Parent) {
  setWindowTitle(QString::fromUtf8("Редактор"));
  setAttribute(Qt::WA_DeleteOnClose);
  FFont = QFont("Courier New", 10);
  FFont.setStyleHint(QFont::TypeWriter);
  PageControl = new QTabWidget(this);
  setCentralWidget(PageControl);
  const auto U = [](const char* S) { return QString::fromUtf8(S); };

  QMenu* File = menuBar()->addMenu(U("РЕДАКТОР: &Файл"));
  QAction* FileNewItem = File->addAction(U("&Новый"), this, [this] { NewFilePage(); });
  QAction* FileOpenItem = File->addAction(U("&Открыть..."), QKeySequence("Ctrl+O"), this, [this] {
    TFileDialogRequest R;
    R.Dir = FDialogFolder;
    R.Filter = FileFilter;
    std::string F;
    if (RunFileDialog(R, F) && !F.empty()) OpenFile(F);
  });
  QAction* FileSaveItem = File->addAction(U("&Сохранить"), QKeySequence("Ctrl+S"), this, [this] {
    if (TPage* P = CurrentPage()) SaveCommand(P);
  });
  File->addAction(U("Сохранить &как..."), this, [this] {
    if (TPage* P = CurrentPage()) SaveAsDialog(P);
  });
  File->addAction(U("Сохранить вс&е"), this, [this] { SaveAll(); });
  File->addAction(U("&Закрыть"), QKeySequence("Ctrl+F4"), this, [this] { ClosePage(); });
  FileLastOpen = File->addMenu(U("Последние файлы"));
  File->addSeparator();
  QAction* FileExitItem =
      File->addAction(U("&Выход"), QKeySequence("Alt+X"), this, [this] { close(); });

  QMenu* Edit = menuBar()->addMenu(U("&Редактирование"));
  EditUndoItem = Edit->addAction(U("&Отменить"), QKeySequence("Ctrl+Z"), this, [this] { Undo(); });
  QAction* EditCutItem =
      Edit->addAction(U("&Вырезать"), QKeySequence("Ctrl+X"), this, [this] { CutSelection(); });
  QAction* EditCopyItem =
      Edit->addAction(U("&Копировать"), QKeySequence("Ctrl+C"), this, [this] { CopySelection(); });
  QAction* EditPasteItem =
      Edit->addAction(U("В&ставить"), QKeySequence("Ctrl+V"), this, [this] { PasteText(); });

  QMenu* Search = menuBar()->addMenu(U("&Поиск"));
  QAction* SearchFindItem = Search->addAction(U("&Искать..."), QKeySequence("Ctrl+F"), this,
                                              [this] { ShowFindDialog(false); });
  QAction* SearchFindAgainItem = Search->addAction(U("Искать &дальше"), QKeySequence("Ctrl+L"),
                                                   this, [this] { SearchAgain(); });
  QAction* SearchReplaseItem = Search->addAction(U("&Заменить..."), QKeySequence("Ctrl+R"), this,
                                                 [this] { ShowFindDialog(true); });

  QMenu* Params = menuBar()->addMenu(U("Пара&метры"));
  ParamPanelItem = Params->addAction(U("&Панель управления"));
  ParamPanelItem->setCheckable(true);
  ParamPanelItem->setChecked(true);
  ParamPerenosItem = Params->addAction(U("Переносить &текст"));
  ParamPerenosItem->setCheckable(true);
  connect(ParamPerenosItem, &QAction::triggered, this, [this](bool On) { SetWordWrap(On); });
  Params->addAction(U("Шрифт окна редактирования..."), this, [this] {
    bool Ok = false;
    const QFont F = QFontDialog::getFont(&Ok, FFont, this);
    if (Ok) ApplyFont(F);
  });
  ParamKeyWordItem = Params->addAction(U("Выделять ключевые слова"));
  ParamKeyWordItem->setCheckable(true);
  connect(ParamKeyWordItem, &QAction::triggered, this, [this](bool On) {
    if (TPage* P = CurrentPage()) SetKeywordMarking(P, On);
  });

  ToolBar = addToolBar(U("Панель управления"));
  // A tool button stands for a menu action: a click triggers that action, and its enabled state is
  // copied now and at each change. The button gets no shortcut, so a key still finds the menu's
  // action in OwnAction.
  const auto Tool = [this](QAction* A, const char* Hint) {
    QAction* T = ToolBar->addAction(A->text().remove('&').remove("..."));
    T->setToolTip(QString::fromUtf8(Hint));
    connect(T, &QAction::triggered, A, &QAction::trigger);
    connect(A, &QAction::enabledChanged, T, &QAction::setEnabled);
    T->setEnabled(A->isEnabled());
  };
  Tool(FileNewItem, "Новый");
  Tool(FileOpenItem, "Открыть...");
  Tool(FileSaveItem, "Сохранить");
  ToolBar->addSeparator();
  Tool(EditUndoItem, "Отменить");
  Tool(EditCutItem, "Вырезать");
  Tool(EditCopyItem, "Копировать");
  Tool(EditPasteItem, "Вставить");
  ToolBar->addSeparator();
  Tool(SearchFindItem, "Искать...");
  Tool(SearchFindAgainItem, "Искать дальше");
  Tool(SearchReplaseItem, "Заменить...");
  ToolBar->addSeparator();
  Tool(FileExitItem, "Выход");
  connect(ParamPanelItem, &QAction::toggled, ToolBar, &QToolBar::setVisible);

  // From left to right: caret position, modified mark, insert or overwrite, and the note shown
  // while keywords are being marked.
  static const int Widths[4] = {120, 55, 55, 50};
  for (int i = 0; i < 4; ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setFixedWidth(Widths[i]);
    statusBar()->addWidget(StatusPanels[i]);
  }
  StatusPanels[2]->setText(Q(LoadString(196)));

  // Connected after the menus are built, as PageActivated uses their items. Focus is held back
  // while the window is not shown; showEvent sets it then.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int) {
    if (TPage* P = CurrentPage()) {
      PageActivated(P);
      if (P->Text->isVisible()) P->Text->setFocus();
    }
  });
  FindDialog = new TDialog_Find_Replace(this);
  resize(760, 520);
  // LoadSettings fills the menu of recent files, so the menus must exist; it also sets FFont,
  // which NewFilePage gives to the first page, so it has to come before that.
  LoadSettings();
  NewFilePage();
}

TEdit_Main::~TEdit_Main() {
  SaveSettings();
  // The pages' text controls go with the tab control; the block's cursors
  // must not outlive their documents.
  FBlockBegin = FBlockEnd = QTextCursor();
}

int32_t TEdit_Main::CurrentIndex() const { return PageControl->currentIndex(); }

TEdit_Main::TPage* TEdit_Main::CurrentPage() const {
  // Gives null while there is no tab, or when the tab's index has no page; callers test for it.
  const int32_t I = CurrentIndex();
  return I >= 0 && I < PageCount() ? Pages[size_t(I)].get() : nullptr;
}

TEdit_Main::TPage* TEdit_Main::PageOf(const QPlainTextEdit* Text) const {
  for (const auto& P : Pages)
    if (P->Text == Text) return P.get();
  return nullptr;
}

TTextPos TEdit_Main::PosOf(TPage* Page, int32_t Offset) const {
  const QTextBlock B = Page->Text->document()->findBlock(Offset);
  if (!B.isValid()) {
    const QTextBlock L = Page->Text->document()->lastBlock();
    return {int32_t(L.length()), L.blockNumber() + 1};
  }
  return {Offset - B.position() + 1, B.blockNumber() + 1};
}

int32_t TEdit_Main::OffsetOf(TPage* Page, TTextPos Pos) const {
  QTextDocument* D = Page->Text->document();
  const QTextBlock B = D->findBlockByNumber(Pos.Line - 1);
  if (!B.isValid()) return DocLength(D);
  return B.position() + std::clamp(Pos.Col - 1, 0, B.length() - 1);
}

TTextPos TEdit_Main::CaretPos() const {
  TPage* P = CurrentPage();
  return P == nullptr ? TTextPos{} : PosOf(P, P->Text->textCursor().position());
}

// Adds a page and brings it to the front. The closures hold the TPage pointer, not an index,
// because indices shift as pages close; they look up the tab by that pointer when they need it.
TEdit_Main::TPage* TEdit_Main::NewPage(const std::string& FileName) {
  auto P = std::make_unique<TPage>();
  P->FileName = FileName;
  auto* Text = new TPageText(PageControl);
  P->Text = Text;
  Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The page's LineSpisok keeps the history; a second one in the control would take back edits
  // without the list knowing.
  Text->setUndoRedoEnabled(false);
  Text->setFont(FFont);
  Text->document()->setModified(false);
  TPage* Raw = P.get();
  Text->OnKey = [this, Raw](QKeyEvent* E) { return PageKey(Raw, E); };
  Text->OwnKey = [this](QKeyEvent* E) { return OwnAction(E) != nullptr || OwnKey(E); };
  Text->AfterKey = [this, Raw](QKeyEvent* E) { AfterPageKey(Raw, E); };
  Text->OnFocus = [this, Raw] {
    for (int32_t i = 0; i < PageCount(); ++i)
      if (Pages[size_t(i)].get() == Raw && i != CurrentIndex()) PageControl->setCurrentIndex(i);
    PageActivated(Raw);
  };
  // Fires only when the modified state flips, so code that gives a page another name has to write
  // the tab text itself.
  connect(Text->document(), &QTextDocument::modificationChanged, this, [this, Raw](bool M) {
    for (int32_t i = 0; i < PageCount(); ++i)
      if (Pages[size_t(i)].get() == Raw)
        PageControl->setTabText(i,
                                Q(fs::path(Raw->FileName).filename().string()) + (M ? " *" : ""));
    if (Raw == CurrentPage()) UpdateStatus();
  });
  connect(Text, &QPlainTextEdit::cursorPositionChanged, this, [this, Raw] {
    if (Raw == CurrentPage()) UpdateStatus();
  });
  // The block's cursors move with the edits, so the red marking is drawn again where they now
  // stand.
  connect(Text->document(), &QTextDocument::contentsChanged, this, [this, Raw] {
    if (Raw == FBlockPage) ShowBlock();
  });
  // Page before tab: adding the first tab or choosing the new one emits currentChanged, whose
  // handler looks up the page by the tab's index.
  Pages.push_back(std::move(P));
  const int Index = PageControl->addTab(Text, Q(fs::path(FileName).filename().string()));
  PageControl->setCurrentIndex(Index);
  PageActivated(Raw);
  return Raw;
}

TEdit_Main::TPage* TEdit_Main::NewFilePage() {
  TPage* P = NewPage(Untitled);
  if (P->Text->isVisible()) P->Text->setFocus();
  return P;
}

int32_t TEdit_Main::FindPageByName(const std::string& FileName) const {
  const std::string Key = LowerLatin(FileName);
  for (int32_t i = 0; i < PageCount(); ++i)
    if (LowerLatin(Pages[size_t(i)]->FileName) == Key) return i;
  return -1;
}

// Replaces the whole text of Page and ties it to FileName without asking about unsaved text;
// OpenFile passes a new or untouched page.
void TEdit_Main::LoadPage(TPage* Page, const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  std::string Text = S.str();
  // The sources are written with CR LF; the page holds plain lines.
  Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
  // SavePage adds the last break again: "a\r\nb\r\n" is held as "a\nb", two lines, and written as
  // "a\nb\n".
  if (!Text.empty() && Text.back() == '\n') Text.pop_back();
  Page->FileName = FileName;
  Page->Text->setPlainText(QString::fromStdString(Text));
  Page->Text->document()->setModified(false);
  // The old elements point into text that is gone.
  Page->Undo = LineSpisok();
  for (int32_t i = 0; i < PageCount(); ++i)
    if (Pages[size_t(i)].get() == Page)
      PageControl->setTabText(i, Q(fs::path(FileName).filename().string()));
  if (FBlockPage == Page) ClearBlock();
  FDialogFolder = fs::path(FileName).parent_path().string();
  AddRecent(FileName);
  StatusPanels[1]->clear();
  if (Page == CurrentPage()) PageActivated(Page);
}

// A name that is no regular file is passed over silently. A file already open comes to the front
// as it stands, with its unsaved edits, and is not read again.
void TEdit_Main::OpenFile(const std::string& FileName) {
  std::error_code Ec;
  if (!fs::is_regular_file(FileName, Ec)) return;
  const int32_t Found = FindPageByName(FileName);
  if (Found >= 0) {
    PageControl->setCurrentIndex(Found);
  } else {
    // The empty page the window starts with takes the first file.
    TPage* P = nullptr;
    if (PageCount() == 1 && Pages[0]->FileName == Untitled &&
        !Pages[0]->Text->document()->isModified() && Pages[0]->Text->document()->isEmpty())
      P = Pages[0].get();
    else
      P = NewPage(FileName);
    LoadPage(P, FileName);
  }
  if (TPage* P = CurrentPage(); P != nullptr && P->Text->isVisible()) P->Text->setFocus();
}

void TEdit_Main::OpenRecent(const std::string& FileName) {
  std::error_code Ec;
  if (fs::is_regular_file(FileName, Ec))
    OpenFile(FileName);
  else
    NewFilePage();
}

void TEdit_Main::AddRecent(const std::string& FileName) {
  const std::string Key = LowerLatin(FileName);
  // Taking the old entry out first keeps a file in the list once: opening the second of three
  // files makes it the first and leaves three. Past RecentCapacity the oldest falls off.
  std::erase_if(FRecent, [&](const std::string& S) { return LowerLatin(S) == Key; });
  FRecent.insert(FRecent.begin(), FileName);
  if (FRecent.size() > size_t(RecentCapacity)) FRecent.resize(size_t(RecentCapacity));
  FillRecentMenu();
}

void TEdit_Main::FillRecentMenu() {
  FileLastOpen->clear();
  // F is copied into the closure: opening the file reorders FRecent, and a reference into it would
  // change in mid-call.
  for (const std::string& F : FRecent)
    FileLastOpen->addAction(Q(F), this, [this, F] { OpenRecent(F); });
  FileLastOpen->setEnabled(!FRecent.empty());
}

void TEdit_Main::LoadSettings() {
  TRegistryStore& R = TRegistryStore::Default();
  const auto Int = [&](const char* Name) -> std::optional<int32_t> {
    const auto V = R.ReadValue(EditorKey, Name);
    if (V && V->Kind == TRegKind::Integer) return V->Int;
    return std::nullopt;
  };
  const auto L = Int("Left"), T = Int("Top"), W = Int("Width"), H = Int("Height");
  // The window's place counts only when all four numbers are there and the size is above 100 by
  // 100; otherwise the constructor's size stays.
  if (L && T && W && H && *W > 100 && *H > 100) setGeometry(*L, *T, *W, *H);
  if (const auto F = R.ReadValue(EditorKey, "FontName"); F && F->Kind == TRegKind::String) {
    FFont.setFamily(Q(F->Str));
    if (const auto S = Int("FontSize"); S && *S > 0) FFont.setPointSize(*S);
  }
  FRecent.clear();
  for (int32_t i = 1; i <= RecentCapacity; ++i)
    if (const auto V = R.ReadValue(EditorKey, "File" + std::to_string(i));
        V && V->Kind == TRegKind::String && !V->Str.empty())
      FRecent.push_back(V->Str);
  FillRecentMenu();
}

void TEdit_Main::SaveSettings() const {
  // File1 is the latest file, the order LoadSettings reads back. A font sized in pixels has the
  // point size -1, which LoadSettings ignores.
  std::vector<std::pair<std::string, TRegValue>> V = {
      {"Left", TRegValue::FromInteger(geometry().x())},
      {"Top", TRegValue::FromInteger(geometry().y())},
      {"Width", TRegValue::FromInteger(geometry().width())},
      {"Height", TRegValue::FromInteger(geometry().height())},
      {"FontName", TRegValue::FromString(FFont.family().toStdString())},
      {"FontSize", TRegValue::FromInteger(FFont.pointSize())}};
  for (size_t i = 0; i < FRecent.size(); ++i)
    V.emplace_back("File" + std::to_string(i + 1), TRegValue::FromString(FRecent[i]));
  TRegistryStore::Default().ReplaceValues(EditorKey, V);
}

void TEdit_Main::GoToLine(int32_t Line) {
  TPage* P = CurrentPage();
  if (P == nullptr) return;
  // Line counts from 0 here, unlike the Line of a TTextPos: 4 selects the fifth line, without its
  // break. A number past the text does nothing.
  const QTextBlock B = P->Text->document()->findBlockByNumber(Line);
  if (!B.isValid()) return;
  QTextCursor C(B);
  C.setPosition(B.position());
  C.setPosition(B.position() + B.length() - 1, QTextCursor::KeepAnchor);
  P->Text->setTextCursor(C);
  P->Text->centerCursor();
}

void TEdit_Main::TrimPage(TPage* Page) {
  // Each removal is an edit of its own, recorded for undo like any other,
  // from the end of the text back to its start: the undo list stays true to
  // the text (every older element still finds its text where it stood), and
  // the caret and a marked block keep the characters they stand on.
  QTextDocument* D = Page->Text->document();
  // Only spaces count as blank; a line holding a tab is kept.
  const auto Blank = [](const QString& L) {
    for (QChar Ch : L)
      if (Ch != ' ') return false;
    return true;
  };
  QTextBlock Last = D->lastBlock();
  // Empty lines and lines of spaces at the end go, with the break before
  // them; a text of such lines alone becomes empty.
  if (Blank(Last.text())) {
    QTextBlock Kept = Last.previous();
    while (Kept.isValid() && Blank(Kept.text())) Kept = Kept.previous();
    // The cut begins at the break that ends the kept line. For "a  \n  \n" that is 3, the text
    // ends at 7, and four characters go; the loop below then takes the two spaces after "a".
    const int32_t From = Kept.isValid() ? Kept.position() + Kept.length() - 1 : 0;
    const int32_t To = D->characterCount() - 1;
    if (To > From) EditText(Page, From, To - From, QString(), true);
  }
  for (QTextBlock B = D->lastBlock(); B.isValid(); B = B.previous()) {
    const QString L = B.text();
    qsizetype E = L.size();
    while (E > 0 && L[E - 1] == ' ') --E;
    if (E != L.size())
      EditText(Page, int32_t(B.position() + E), int32_t(L.size() - E), QString(), true);
  }
}

// Writes Page under its own FileName. Trimming comes first and stays even when the write fails;
// the page counts as unmodified only once the new file has taken the old one's place.
bool TEdit_Main::SavePage(TPage* Page) {
  if (Page->FileName == Untitled) return false;
  TrimPage(Page);
  const fs::path File = Page->FileName;
  // Lies in the same folder as the file, so the rename does not have to cross file systems.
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
  FDialogFolder = File.parent_path().string();
  if (Page == CurrentPage()) StatusPanels[1]->clear();
  return true;
}

// Name gets the extension of filter 1 to 3 when it has no dot: "report" with 2 becomes
// "report.pas", "report.v2" stays. The question about replacing comes after that, so it names the
// file to be written. On failure the page keeps its old name, and FReplaceRefused lets
// SaveAsDialog tell a "No" from a failed write.
bool TEdit_Main::SavePageAs(TPage* Page, std::string Name, int32_t Filter) {
  // The extension rule looks at the file name only, not at its folders.
  static const char* const Extensions[] = {"", ".txt", ".pas", ".dat"};
  if (Filter >= 1 && Filter <= 3 &&
      fs::path(Name).filename().string().find('.') == std::string::npos)
    Name += Extensions[Filter];
  std::error_code Ec;
  FReplaceRefused = false;
  if (fs::exists(Name, Ec) &&
      ShowMessageBox(FormatText(LoadString(224), {Name}), mtConfirmation, {mbYes, mbNo}) != mrYes) {
    FReplaceRefused = true;
    return false;
  }
  const std::string Old = Page->FileName;
  Page->FileName = Name;
  if (!SavePage(Page)) {
    Page->FileName = Old;
    return false;
  }
  // The modified signal does not fire for a page that was unmodified already, so the new name is
  // put on the tab here.
  for (int32_t i = 0; i < PageCount(); ++i)
    if (Pages[size_t(i)].get() == Page)
      PageControl->setTabText(i, Q(fs::path(Name).filename().string()));
  return true;
}

bool TEdit_Main::SaveAsDialog(TPage* Page) {
  TFileDialogRequest R;
  R.Open = false;
  R.Filter = FileFilter;
  if (Page->FileName == Untitled) {
    R.Dir = FDialogFolder;
  } else {
    R.Dir = fs::path(Page->FileName).parent_path().string();
    R.FileName = fs::path(Page->FileName).filename().string();
  }
  // Save As asks its own question once the extension rule has made the name.
  R.AskOverwrite = false;
  std::string F, Refused;
  for (;;) {
    int32_t Filter = 0;
    if (!RunFileDialog(R, F, &Filter) || F.empty()) return false;
    // The entries Text, Pascal and Data; All Files adds nothing.
    const int32_t Kind = Filter >= 1 && Filter <= 3 ? Filter : 0;
    // With a dialog hook set, the same name right after its refusal ends the loop; an answer that
    // never changes would keep it going for ever.
    if (F == Refused && FileDialogHookSet()) return false;
    if (SavePageAs(Page, F, Kind)) return true;
    // "No" to replacing the file goes back to the dialog; a failed write ends.
    if (!FReplaceRefused) return false;
    Refused = F;
    R.Dir = fs::path(F).parent_path().string();
    R.FileName = fs::path(F).filename().string();
  }
}

bool TEdit_Main::SaveCommand(TPage* Page) {
  return Page->FileName == Untitled ? SaveAsDialog(Page) : SavePage(Page);
}

void TEdit_Main::SaveAll() {
  // Goes on past a page whose saving fails or is cancelled. A page to be saved is brought to the
  // front first, so the user sees which one a dialog or message is about; the former page returns
  // at the end.
  const int32_t Active = CurrentIndex();
  for (int32_t i = PageCount() - 1; i >= 0; --i) {
    TPage* P = Pages[size_t(i)].get();
    // An untouched page without a file has nothing to write.
    if (P->FileName == Untitled && !P->Text->document()->isModified()) continue;
    PageControl->setCurrentIndex(i);
    SaveCommand(P);
  }
  PageControl->setCurrentIndex(Active);
}

void TEdit_Main::ClosePage() {
  TPage* P = CurrentPage();
  if (P == nullptr) return;
  // The last page closes the whole window, and closeEvent asks about saving; asking here too would
  // put the question twice.
  if (PageCount() == 1) {
    close();
    return;
  }
  if (!AskSavePage(P)) return;
  // ClearBlock comes first, while FBlockPage still names the page whose cursors and red marking it
  // resets.
  if (FBlockPage == P) ClearBlock();
  if (FBlockPage == P) FBlockPage = nullptr;
  // A later page could be created at the same address, and AfterPageKey would take the old
  // snapshot for its own.
  if (FSnap.Page == P) FSnap.Page = nullptr;
  const int32_t I = CurrentIndex();
  // removeTab may emit currentChanged while Pages still has the closed page, so the page and its
  // text must outlive the call. PageActivated below then sets menus and status from matching
  // indices.
  PageControl->removeTab(I);
  delete P->Text;
  Pages.erase(Pages.begin() + I);
  if (TPage* N = CurrentPage()) {
    PageActivated(N);
    if (N->Text->isVisible()) N->Text->setFocus();
  }
}

void TEdit_Main::SetKeywordMarking(TPage* Page, bool On) {
  Page->KeywordMarking = On;
  if (On && Page->Marker == nullptr) {
    StatusPanels[3]->setText(Q(LoadString(201)));
    // Marking changes formats only: the page keeps its modified state.
    const bool Modified = Page->Text->document()->isModified();
    Page->Marker = new TKeywordMarker(Page->Text->document());
    Page->Marker->rehighlight();
    Page->Text->document()->setModified(Modified);
    StatusPanels[3]->clear();
  } else if (!On && Page->Marker != nullptr) {
    const bool Modified = Page->Text->document()->isModified();
    // Detaching takes the bold off the text.
    Page->Marker->setDocument(nullptr);
    delete Page->Marker;
    Page->Marker = nullptr;
    Page->Text->document()->setModified(Modified);
  }
  if (Page == CurrentPage()) {
    const QSignalBlocker B(ParamKeyWordItem);
    ParamKeyWordItem->setChecked(On);
  }
}

void TEdit_Main::ApplyFont(const QFont& Font) {
  // Kept for pages made later and for SaveSettings.
  FFont = Font;
  for (const auto& P : Pages) P->Text->setFont(Font);
}

void TEdit_Main::SetWordWrap(bool On) {
  // Wrapping belongs to the current page; PageActivated reads it back from the text control when
  // the page comes to the front.
  if (TPage* P = CurrentPage())
    P->Text->setLineWrapMode(On ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  const QSignalBlocker B(ParamPerenosItem);
  ParamPerenosItem->setChecked(On);
}

// True means the page may go: nothing to save, saved, or given up by "No". Any other answer, and a
// save that failed or was cancelled, gives false, and the page has to stay.
bool TEdit_Main::AskSavePage(TPage* Page) {
  if (!Page->Text->document()->isModified()) return true;
  switch (ShowMessageBox(FormatText(LoadString(195), {Page->FileName}), mtConfirmation,
                         {mbYes, mbNo, mbCancel})) {
    case mrYes:
      return SaveCommand(Page);
    case mrNo:
      return true;
    default:
      return false;
  }
}

void TEdit_Main::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  // The first page was made before the window was visible, when focus was held back.
  if (TPage* P = CurrentPage()) P->Text->setFocus();
}

void TEdit_Main::closeEvent(QCloseEvent* Event) {
  bool Ok = true;
  // The other pages are asked about even after one refusal; a single refusal keeps the window
  // open, and what was saved by then stays saved.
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

// ------------------------------------------------------------ status

void TEdit_Main::PageActivated(TPage* Page) {
  // Brings the menus into line with the page: undo, marking and wrapping are kept per page, while
  // the menu items are shared.
  EditUndoItem->setEnabled(Page->Undo.HasElements());
  {
    const QSignalBlocker B(ParamKeyWordItem);
    ParamKeyWordItem->setChecked(Page->KeywordMarking);
  }
  {
    const QSignalBlocker B(ParamPerenosItem);
    ParamPerenosItem->setChecked(Page->Text->lineWrapMode() != QPlainTextEdit::NoWrap);
  }
  UpdateStatus();
}

void TEdit_Main::UpdateStatus() {
  TPage* P = CurrentPage();
  if (P == nullptr) return;
  const QTextCursor C = P->Text->textCursor();
  // The end of the selection, not the caret, so after a match the panel shows the place behind it.
  const TTextPos End = PosOf(P, C.selectionEnd());
  StatusPanels[0]->setText(QString::asprintf("Line: %3d   Col: %3d", End.Line, End.Col));
  StatusPanels[1]->setText(P->Text->document()->isModified() ? Q(LoadString(194)) : QString());
  // Text 198 is also the find dialog's title for replacing; a change to it shows in both places.
  StatusPanels[2]->setText(Q(LoadString(P->InsertMode ? 196 : 198)));
}

// ------------------------------------------------------------ editing

void TEdit_Main::EditText(TPage* Page, int32_t Offset, int32_t Count, const QString& Text,
                          bool Record) {
  // Replaces Count characters at Offset by Text: Count 0 inserts, an empty Text deletes. The undo
  // element is made before the change, as its position and deleted text must be read from the old
  // document. Offset and Offset + Count have to lie within the text. Undo passes false for Record,
  // or taking back an edit would itself be recorded.
  QTextDocument* D = Page->Text->document();
  if (Record) {
    const QString Deleted = TextRange(D, Offset, Offset + Count);
    Page->Undo.AddElement(PosOf(Page, Offset), ToCrLf(Text), ToCrLf(Deleted));
    if (Page == CurrentPage()) EditUndoItem->setEnabled(true);
  }
  QTextCursor C(D);
  C.setPosition(Offset);
  C.setPosition(Offset + Count, QTextCursor::KeepAnchor);
  C.insertText(Text);
}

void TEdit_Main::Undo() {
  TPage* P = CurrentPage();
  if (P == nullptr) return;
  if (!P->Undo.HasElements()) {
    ShowMessageBox("Out of list", mtInformation, {mbOK});
    return;
  }
  // A copy, since RemoveLast below drops the original. Elements are undone from last to first: a
  // position is right only for the text as it stood after that edit.
  const TElement E = P->Undo.GetLast();
  const int32_t At = OffsetOf(P, E.Pos);
  // The inserted text stands at the element's place: the deleted text
  // takes its place again.
  EditText(P, At, int32_t(FromCrLf(E.Inserted).size()), FromCrLf(E.Deleted), false);
  QTextCursor C = P->Text->textCursor();
  C.setPosition(At);
  P->Text->setTextCursor(C);
  P->Undo.RemoveLast();
  EditUndoItem->setEnabled(P->Undo.HasElements());
}

void TEdit_Main::CutSelection() {
  TPage* P = CurrentPage();
  if (P == nullptr || !P->Text->textCursor().hasSelection()) return;
  const QTextCursor C = P->Text->textCursor();
  QApplication::clipboard()->setText(
      TextRange(P->Text->document(), C.selectionStart(), C.selectionEnd()));
  EditText(P, C.selectionStart(), C.selectionEnd() - C.selectionStart(), {});
}

void TEdit_Main::CopySelection() {
  TPage* P = CurrentPage();
  if (P == nullptr || !P->Text->textCursor().hasSelection()) return;
  const QTextCursor C = P->Text->textCursor();
  QApplication::clipboard()->setText(
      TextRange(P->Text->document(), C.selectionStart(), C.selectionEnd()));
}

void TEdit_Main::PasteText() {
  TPage* P = CurrentPage();
  if (P == nullptr || P->Text->isReadOnly()) return;
  QString T = QApplication::clipboard()->text();
  // The document holds plain breaks; with the CRs gone, T.size() is also the distance the caret
  // moves below.
  T.remove(QChar('\r'));
  if (T.isEmpty()) return;
  const QTextCursor C = P->Text->textCursor();
  const int32_t At = C.selectionStart();
  // A selection the paste replaces is recorded as the deleted text.
  EditText(P, At, C.selectionEnd() - At, T);
  QTextCursor N = P->Text->textCursor();
  N.setPosition(At + int32_t(T.size()));
  P->Text->setTextCursor(N);
}

void TEdit_Main::DeleteCaretLine(TPage* Page) {
  QTextDocument* D = Page->Text->document();
  const QTextBlock B = Page->Text->textCursor().block();
  if (B.next().isValid()) {
    EditText(Page, B.position(), B.length(), {});
  } else if (B.previous().isValid()) {
    // The last line goes with the line break before it.
    EditText(Page, B.position() - 1, B.length(), {});
  } else {
    EditText(Page, 0, DocLength(D), {});
  }
}

QAction* TEdit_Main::OwnAction(const QKeyEvent* E) const {
  const QKeySequence Key(E->keyCombination());
  for (QAction* A : findChildren<QAction*>())
    if (!A->shortcut().isEmpty() && A->shortcut() == Key) return A;
  return nullptr;
}

// Claims keys that PageKey handles outside the menus, so a host window's shortcuts do not get
// them; a new one there belongs here too. After Ctrl+K every key is claimed.
bool TEdit_Main::OwnKey(const QKeyEvent* E) {
  const Qt::KeyboardModifiers Mods =
      E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int Key = E->key();
  if (FKeyPrefix) return true;
  if (Mods == Qt::ControlModifier)
    return Key == Qt::Key_K || Key == Qt::Key_Y || Key == Qt::Key_Insert;
  if (Mods == Qt::AltModifier) return Key == Qt::Key_Backspace;
  if (Mods == Qt::ShiftModifier) return Key == Qt::Key_Insert || Key == Qt::Key_Delete;
  return false;
}

// True means the key is used up, false lets the text control handle it. Before the last return the
// text around the caret goes into FSnap, from which AfterPageKey makes an undo element. The order
// counts: a waiting prefix comes before the menu shortcuts, or the key after Ctrl+K could start a
// command.
bool TEdit_Main::PageKey(TPage* Page, QKeyEvent* E) {
  const Qt::KeyboardModifiers Mods =
      E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int Key = E->key();
  const bool Modifier = Key == Qt::Key_Shift || Key == Qt::Key_Control || Key == Qt::Key_Alt ||
                        Key == Qt::Key_Meta || Key == Qt::Key_AltGr;
  if (FKeyPrefix) {
    // Ctrl or Shift pressed between the two strokes keeps the prefix waiting; any other key ends
    // it, and one that is no letter is swallowed without effect.
    if (Modifier) return true;
    FKeyPrefix = false;
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z) BlockCommand(QChar(char16_t(Key)));
    return true;
  }
  if (Modifier) return false;
  // The commands of the menus whose keys the page does not use itself.
  if (QAction* A = OwnAction(E);
      A != nullptr && !(Mods == Qt::ControlModifier && (Key == Qt::Key_Z || Key == Qt::Key_X ||
                                                        Key == Qt::Key_C || Key == Qt::Key_V))) {
    // Run after the key: a command may close the page the key went to.
    if (A->isEnabled()) QTimer::singleShot(0, A, &QAction::trigger);
    // The key of a disabled command is used up as well and does not get into the text.
    return true;
  }
  if (Mods == Qt::ControlModifier && Key == Qt::Key_K) {
    FKeyPrefix = true;
    return true;
  }
  if (Key == Qt::Key_Backspace && Mods == Qt::AltModifier) {
    if (EditUndoItem->isEnabled()) Undo();
    return true;
  }
  if (Mods == Qt::ControlModifier && Key == Qt::Key_Z) {
    if (EditUndoItem->isEnabled()) Undo();
    return true;
  }
  if ((Mods == Qt::ControlModifier && Key == Qt::Key_X) ||
      (Mods == Qt::ShiftModifier && Key == Qt::Key_Delete)) {
    CutSelection();
    return true;
  }
  if ((Mods == Qt::ControlModifier && (Key == Qt::Key_C || Key == Qt::Key_Insert))) {
    CopySelection();
    return true;
  }
  if ((Mods == Qt::ControlModifier && Key == Qt::Key_V) ||
      (Mods == Qt::ShiftModifier && Key == Qt::Key_Insert)) {
    PasteText();
    return true;
  }
  if (Mods == Qt::ControlModifier && Key == Qt::Key_Y) {
    DeleteCaretLine(Page);
    return true;
  }
  if (Key == Qt::Key_Insert && Mods == Qt::NoModifier) {
    Page->InsertMode = !Page->InsertMode;
    Page->Text->setOverwriteMode(!Page->InsertMode);
    UpdateStatus();
    return true;
  }
  QTextCursor C = Page->Text->textCursor();
  if (Mods != Qt::ShiftModifier) {
    const QTextBlock B = C.block();
    if (Key == Qt::Key_Left && C.position() == 0) return true;
    if (Key == Qt::Key_Up && B.blockNumber() == 0) return true;
    if (Key == Qt::Key_Right && C.positionInBlock() >= B.length() - 1) {
      // The caret may stand beyond the last character.
      C.clearSelection();
      // In the line "ab" with the caret after the b, Right makes "ab " and puts the caret behind
      // the space.
      C.insertText(QStringLiteral(" "));
      Page->Text->setTextCursor(C);
      return true;
    }
    if (Key == Qt::Key_Down && !B.next().isValid()) {
      const int32_t Col = C.positionInBlock();
      // Down on the last line adds a line of blanks up to the caret's column: with three
      // characters before the caret, three spaces and the caret behind them.
      C.movePosition(QTextCursor::End);
      C.insertText(QChar('\n') + QString(Col, QChar(' ')));
      Page->Text->setTextCursor(C);
      return true;
    }
  }
  // The neighbourhood of the caret and the selection, to see afterwards what
  // the key changed.
  QTextDocument* D = Page->Text->document();
  const int32_t From = std::min(C.selectionStart(), C.position());
  const int32_t To = std::max(C.selectionEnd(), C.position());
  QTextBlock First = D->findBlock(From), Last = D->findBlock(To);
  // One more line on either side, because Backspace at a line's start or Delete at its end joins
  // the neighbour on.
  if (First.previous().isValid()) First = First.previous();
  if (Last.next().isValid()) Last = Last.next();
  FSnap.Page = Page;
  FSnap.WinStart = First.position();
  FSnap.WinText = TextRange(D, First.position(), Last.position() + Last.length() - 1);
  FSnap.Anchor = From;
  FSnap.DocLen = DocLength(D);
  return false;
}

// Finds out what the control did with the key PageKey let through, by comparing the stored text
// with the present one. The four plain cursor keys are passed over, as is a key that changed
// nothing.
void TEdit_Main::AfterPageKey(TPage* Page, QKeyEvent* E) {
  // Only a key whose text was seen before it went down is compared: a key
  // the editor did not look at (a modifier alone) changed nothing to record.
  if (FSnap.Page != Page) return;
  FSnap.Page = nullptr;
  switch (E->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return;
    default:
      break;
  }
  QTextDocument* D = Page->Text->document();
  // The change is taken to lie within the stored window, so the window has grown or shrunk by as
  // much as the document.
  const int32_t Delta = DocLength(D) - FSnap.DocLen;
  const int32_t NewLen = int32_t(FSnap.WinText.size()) + Delta;
  if (NewLen < 0) return;
  const QString& Old = FSnap.WinText;
  // Delete at the end of the first line of "ab\ncd": Delta is -1 and New is "abcd". The common
  // start is 2 long and the common end 2, which leaves nothing inserted and the break deleted.
  const QString New = TextRange(D, FSnap.WinStart, FSnap.WinStart + NewLen);
  if (New == Old) return;
  // The change begins at the caret or the selection at the latest.
  const qsizetype Limit =
      std::min({Old.size(), New.size(), qsizetype(FSnap.Anchor - FSnap.WinStart)});
  // Without the limit, an "a" typed between the two of "aa" would be recorded behind both: the
  // start matches for 2 characters, but the caret stood at 1.
  qsizetype P = 0;
  while (P < Limit && Old[P] == New[P]) ++P;
  // The end is matched only within what the start has left over, so the two parts never overlap.
  qsizetype S = 0;
  while (S < Old.size() - P && S < New.size() - P &&
         Old[Old.size() - 1 - S] == New[New.size() - 1 - S])
    ++S;
  Page->Undo.AddElement(PosOf(Page, FSnap.WinStart + int32_t(P)),
                        ToCrLf(New.mid(P, New.size() - P - S)),
                        ToCrLf(Old.mid(P, Old.size() - P - S)));
  if (Page == CurrentPage()) EditUndoItem->setEnabled(true);
}

// ------------------------------------------------------------ the block

bool TEdit_Main::BlockExists() const {
  // An end marked at or before the begin makes no block, and C, V and Y in BlockCommand then do
  // nothing.
  return FBlockPage != nullptr && !FBlockBegin.isNull() && !FBlockEnd.isNull() &&
         FBlockEnd.position() > FBlockBegin.position();
}

TTextPos TEdit_Main::BlockBeginPos() const {
  return FBlockPage == nullptr || FBlockBegin.isNull() ? TTextPos{}
                                                       : PosOf(FBlockPage, FBlockBegin.position());
}

TTextPos TEdit_Main::BlockEndPos() const {
  return FBlockPage == nullptr || FBlockEnd.isNull() ? TTextPos{}
                                                     : PosOf(FBlockPage, FBlockEnd.position());
}

QString TEdit_Main::BlockText() const {
  if (!BlockExists()) return {};
  return TextRange(FBlockPage->Text->document(), FBlockBegin.position(), FBlockEnd.position());
}

void TEdit_Main::ClearBlock() {
  if (FBlockPage != nullptr) {
    // Both ends go to the top of the page: an empty block, ready to be placed. The begin moves
    // along when text is inserted at it, the end stays put, so a copy inserted at either edge of a
    // block remains outside it.
    FBlockBegin = QTextCursor(FBlockPage->Text->document());
    FBlockEnd = QTextCursor(FBlockPage->Text->document());
    FBlockEnd.setKeepPositionOnInsert(true);
  }
  ShowBlock();
}

void TEdit_Main::ShowBlock() {
  for (const auto& P : Pages)
    if (P.get() != FBlockPage || !BlockExists()) P->Text->setExtraSelections({});
  if (!BlockExists()) return;
  // Extra selections colour the text without being part of the document, so its modified state is
  // left alone.
  QTextEdit::ExtraSelection S;
  S.cursor = QTextCursor(FBlockPage->Text->document());
  S.cursor.setPosition(FBlockBegin.position());
  S.cursor.setPosition(FBlockEnd.position(), QTextCursor::KeepAnchor);
  S.format.setForeground(Qt::red);
  FBlockPage->Text->setExtraSelections({S});
}

// Carries out the letter after Ctrl+K: B and K set the begin and end of the block at the caret, C
// copies the block there, V moves it, Y deletes it. The current page receives the text, while the
// block may lie on another.
void TEdit_Main::BlockCommand(QChar Key) {
  TPage* P = CurrentPage();
  if (P == nullptr) return;
  const int32_t Caret = P->Text->textCursor().position();
  const char16_t K = Key.toUpper().unicode();
  if (K == 'B' || K == 'K') {
    if (FBlockPage != P) {
      // The block moves to this page; its other end starts at the top.
      FBlockPage = P;
      ClearBlock();
    }
    QTextCursor& End = K == 'B' ? FBlockBegin : FBlockEnd;
    End.setPosition(Caret);
    ShowBlock();
    return;
  }
  if (!BlockExists()) return;
  TPage* BP = FBlockPage;
  const auto Activate = [this](TPage* Page) {
    for (int32_t i = 0; i < PageCount(); ++i)
      if (Pages[size_t(i)].get() == Page) PageControl->setCurrentIndex(i);
  };
  const auto RemoveBlock = [&] {
    Activate(BP);
    // Read only now, after any insertion: with "ef" marked in "abcdef" and moved to the start, the
    // text is "efabcdef" and the cursors have gone from 4..6 to 6..8.
    const int32_t B = FBlockBegin.position(), E = FBlockEnd.position();
    EditText(BP, B, E - B, {});
    ClearBlock();
  };
  if (K == 'C' || K == 'V') {
    // Moving the block into itself would lose it: nothing happens then.
    if (K == 'V' && BP == P && Caret > FBlockBegin.position() && Caret < FBlockEnd.position())
      return;
    const QString T = BlockText();
    EditText(P, Caret, 0, T);
    QTextCursor C = P->Text->textCursor();
    C.setPosition(Caret);
    P->Text->setTextCursor(C);
    // The insertion and the removal are two undo elements, so a move takes two undos, on two pages
    // if the block came from another.
    if (K == 'V') RemoveBlock();
  } else if (K == 'Y') {
    RemoveBlock();
  }
  ShowBlock();
}

// ------------------------------------------------------------ search

void TEdit_Main::ShowFindDialog(bool Replace) {
  FindDialog->Prepare(Replace);
  FindDialog->exec();
}

bool TEdit_Main::SearchNext() {
  TPage* P = CurrentPage();
  if (P == nullptr || SearchText.isEmpty()) return false;
  QTextDocument::FindFlags F;
  if (SearchMatchCase) F |= QTextDocument::FindCaseSensitively;
  if (SearchWholeWords) F |= QTextDocument::FindWholeWords;
  // Searches from SearchPos without wrapping round. A match moves SearchPos to its end for the
  // next call; a failed search leaves it where it was.
  const QTextCursor M = P->Text->document()->find(SearchText, P->SearchPos, F);
  if (M.isNull()) {
    ShowMessageBox(LoadString(199), mtInformation, {mbOK});
    P->SearchEnded = true;
    return false;
  }
  P->SearchPos = M.selectionEnd();
  P->Text->setTextCursor(M);
  if (P->Text->isVisible()) P->Text->setFocus();
  return true;
}

void TEdit_Main::SearchAgain() {
  TPage* P = CurrentPage();
  if (P == nullptr) return;
  // A match leaves a selection, and the search goes on behind it from SearchPos. Without a
  // selection it starts at the caret, wherever the user has put it.
  if (DialogSearched && !P->Text->textCursor().hasSelection()) {
    P->SearchPos = P->Text->textCursor().position();
    P->SearchEnded = false;
  }
  SearchNext();
}

// Goes from SearchPos to the end of the page, replacing every match or, with Ask, those answered
// Yes. A replacement is an undo element of its own, so one Undo takes back one match. Cancel ends
// the run without the closing message.
void TEdit_Main::ReplaceMatches(const QString& What, const QString& With, bool Ask) {
  TPage* P = CurrentPage();
  if (P == nullptr || What.isEmpty()) return;
  SearchText = What;
  QTextDocument* D = P->Text->document();
  QTextDocument::FindFlags F;
  if (SearchMatchCase) F |= QTextDocument::FindCaseSensitively;
  if (SearchWholeWords) F |= QTextDocument::FindWholeWords;
  // One edit block: the control lays the text out once at the end.
  QTextCursor Block(D);
  Block.beginEditBlock();
  for (;;) {
    const QTextCursor M = D->find(What, P->SearchPos, F);
    if (M.isNull()) {
      Block.endEditBlock();
      P->SearchEnded = true;
      ShowMessageBox(LoadString(199), mtInformation, {mbOK});
      return;
    }
    const int32_t Start = M.selectionStart();
    // Set before the question, so that "No" goes on behind this match.
    P->SearchPos = M.selectionEnd();
    if (Ask) {
      P->Text->setTextCursor(M);
      const int32_t Answer =
          ShowMessageBox(LoadString(200), mtConfirmation, {mbYes, mbNo, mbCancel});
      if (Answer == mrNo) continue;
      if (Answer != mrYes) break;
    }
    // With "a" replaced by "aa" in "aba", the match at 0 puts SearchPos to 2, the next is found at
    // 3, and the text ends as "aabaa"; from 1 the search would find its own replacement without
    // end.
    EditText(P, Start, M.selectionEnd() - Start, With);
    // The search goes on after the replacement, never inside it.
    P->SearchPos = Start + int32_t(With.size());
  }
  Block.endEditBlock();
}
