// The text editor of both programs: one page per open file (the model
// description, the user unit's sources, any text file), each with its own
// bounded undo list, a marked block with the Ctrl+K commands, bold marking of
// the description's keywords, find and replace with remembered histories,
// trimming before a write, recent files, and the selection of a line for the
// build's compiler errors.
#pragma once

#include <QDialog>
#include <QFont>
#include <QMainWindow>
#include <QTextCursor>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSyntaxHighlighter;
class QTabWidget;
class QToolBar;
class QCloseEvent;
class QKeyEvent;
class TEdit_Main;

// A place in a page: column and line, both from 1 (column 1 lies before the
// first character of the line).
struct TTextPos {
  int32_t Col = 1;
  int32_t Line = 1;
  bool operator==(const TTextPos&) const = default;
};

// One undo step: where the change begins, the text it inserted and the text
// it deleted (line breaks as CR LF), and the characters of both.
struct TElement {
  TTextPos Pos;
  QString Inserted;
  QString Deleted;
  int32_t Length = 0;
};

// The undo list of one page, oldest first. The lengths of the kept elements
// stay within Bound: the oldest go first; a single larger element is kept.
class LineSpisok {
 public:
  static constexpr int64_t Bound = 1048576;
  void AddElement(TTextPos Pos, const QString& Inserted, const QString& Deleted);
  const TElement& GetLast() const { return FItems.back(); }
  void RemoveLast();
  bool HasElements() const { return !FItems.empty(); }
  size_t Count() const { return FItems.size(); }
  int64_t TotalLength() const { return FTotal; }
  const TElement& Item(size_t i) const { return FItems[i]; }

 private:
  std::deque<TElement> FItems;
  int64_t FTotal = 0;
};

// The find and replace dialog of the editor (modal; its buttons act on the
// editor's current page).
class TDialog_Find_Replace : public QDialog {
  Q_OBJECT
 public:
  explicit TDialog_Find_Replace(TEdit_Main* Editor);
  ~TDialog_Find_Replace() override;

  QComboBox* FindText = nullptr;
  QComboBox* ReplaceText = nullptr;
  QLabel* ReplaceLabel = nullptr;
  QCheckBox* MatchCase = nullptr;
  QCheckBox* WholeWords = nullptr;
  QCheckBox* FromCursor = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnReplace = nullptr;
  QPushButton* btnReplaceAll = nullptr;
  QPushButton* btnCancel = nullptr;

  // Sets the dialog up for Find or Replace on the editor's current page
  // (the word at the caret, the fields shown, the search from the start).
  void Prepare(bool Replace);
  void btnFindNextClick();
  void btnReplaceClick();
  void btnReplaceAllClick();
  // The histories and the dialog's place, kept in edit.ini.
  void LoadSettings();
  void SaveSettings() const;
  static std::string SettingsFile();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ReadOptions();
  TEdit_Main* FEditor;
};

class TEdit_Main : public QMainWindow {
  Q_OBJECT
 public:
  explicit TEdit_Main(QWidget* Parent = nullptr);
  ~TEdit_Main() override;

  struct TPage {
    QPlainTextEdit* Text = nullptr;
    std::string FileName;  // full path; "Untitled" without a file
    bool KeywordMarking = false;
    QSyntaxHighlighter* Marker = nullptr;
    LineSpisok Undo;
    bool InsertMode = true;
    bool SearchEnded = true;
    int32_t SearchPos = 0;  // characters of the text control
  };

  QTabWidget* PageControl = nullptr;
  std::vector<std::unique_ptr<TPage>> Pages;
  TDialog_Find_Replace* FindDialog = nullptr;
  QLabel* StatusPanels[4] = {};
  QToolBar* ToolBar = nullptr;
  QAction* EditUndoItem = nullptr;
  QAction* ParamPanelItem = nullptr;
  QAction* ParamPerenosItem = nullptr;
  QAction* ParamKeyWordItem = nullptr;
  QMenu* FileLastOpen = nullptr;

  int32_t PageCount() const { return int32_t(Pages.size()); }
  TPage* CurrentPage() const;
  int32_t CurrentIndex() const;
  // Opens FileName in a new page, or makes its page current; nothing when
  // the file does not exist.
  void OpenFile(const std::string& FileName);
  // The page of FileName (Latin letters compared without case), -1 if none.
  int32_t FindPageByName(const std::string& FileName) const;
  // Selects the whole line Line (from 0) of the current page.
  void GoToLine(int32_t Line);
  // Removes the blank lines at the end and the trailing blanks of each line.
  void TrimPage(TPage* Page);
  // Writes the page to its file (through a temporary file and a rename);
  // text 202 and the page stays modified when that fails.
  bool SavePage(TPage* Page);
  // Writes the page under Name; Filter 1, 2, 3 append ".txt", ".pas",
  // ".dat" to a file name without any dot (0: as typed). An existing file is
  // replaced only when the user agrees (text 224).
  bool SavePageAs(TPage* Page, std::string Name, int32_t Filter);
  // Every page from the last to the first; the active page stays.
  void SaveAll();
  // A modified page asks (text 195) Yes, No or Cancel; Yes saves it. False
  // when the page may not go (Cancel, or a save that failed).
  bool AskSavePage(TPage* Page);
  // Reads the page's file again (its changes and undo list go).
  void ReloadPage(TPage* Page) { LoadPage(Page, Page->FileName); }
  // A new empty "Untitled" page, made current.
  TPage* NewFilePage();
  // Closes the current page (the window with the last one).
  void ClosePage();
  // Called when the window is closed and freed (the host forgets it).
  std::function<void(TEdit_Main*)> OnClose;
  // Bold "begin", "end" and "with" (whole words, any case) on the page.
  void SetKeywordMarking(TPage* Page, bool On);

  // Takes back the newest change of the current page ("Out of list" when
  // there is none).
  void Undo();
  void CutSelection();
  void CopySelection();
  void PasteText();
  // Ctrl+K followed by Key (B, K, C, V, Y in either case).
  void BlockCommand(QChar Key);
  bool BlockExists() const;
  TPage* BlockPage() const { return FBlockPage; }
  TTextPos BlockBeginPos() const;
  TTextPos BlockEndPos() const;
  QString BlockText() const;

  // Shows the find dialog (Replace: the replace dialog) for the current page.
  void ShowFindDialog(bool Replace);
  // One search for the remembered find text from the page's search position;
  // text 199 when nothing more is found.
  bool SearchNext();
  // Search again from the menu or tool bar.
  void SearchAgain();
  // Replaces every further match (Ask: text 200 for each one first).
  void ReplaceMatches(const QString& What, const QString& With, bool Ask);

  // The recent files, newest first (at most RecentCapacity).
  static constexpr int32_t RecentCapacity = 10;
  const std::vector<std::string>& RecentFiles() const { return FRecent; }
  void OpenRecent(const std::string& FileName);
  void ApplyFont(const QFont& Font);
  void SetWordWrap(bool On);

  TTextPos CaretPos() const;
  TTextPos PosOf(TPage* Page, int32_t Offset) const;
  int32_t OffsetOf(TPage* Page, TTextPos Pos) const;

  // Options of the search, set by the dialog.
  bool SearchMatchCase = false;
  bool SearchWholeWords = false;
  QString SearchText;
  bool DialogSearched = false;

 protected:
  // Every page, last first, is asked; any refusal keeps the window.
  void closeEvent(QCloseEvent* Event) override;
  // The current page's text takes the keys as soon as the window is up.
  void showEvent(QShowEvent* Event) override;

 private:
  // What the text looked like around the caret before a key; taken for the
  // key that is going down, on its page, and used once.
  struct TKeySnapshot {
    TPage* Page = nullptr;  // none: no key is being recorded
    int32_t WinStart = 0;
    QString WinText;
    int32_t Anchor = 0;
    int32_t DocLen = 0;
  };
  TPage* NewPage(const std::string& FileName);
  TPage* PageOf(const QPlainTextEdit* Text) const;
  void LoadPage(TPage* Page, const std::string& FileName);
  bool PageKey(TPage* Page, QKeyEvent* Event);
  // The editor's menu command with the key as its shortcut, if any.
  QAction* OwnAction(const QKeyEvent* Event) const;
  // A key of the page's own commands (block, line deletion, undo by
  // Alt+Backspace, the clipboard keys).
  bool OwnKey(const QKeyEvent* Event);
  void AfterPageKey(TPage* Page, QKeyEvent* Event);
  // Replaces Count characters at Offset by Text, recorded for undo.
  void EditText(TPage* Page, int32_t Offset, int32_t Count, const QString& Text,
                bool Record = true);
  void DeleteCaretLine(TPage* Page);
  void ShowBlock();
  void ClearBlock();
  void PageActivated(TPage* Page);
  void UpdateStatus();
  void AddRecent(const std::string& FileName);
  void FillRecentMenu();
  void LoadSettings();
  void SaveSettings() const;
  bool SaveCommand(TPage* Page);
  bool SaveAsDialog(TPage* Page);

  TKeySnapshot FSnap;
  bool FKeyPrefix = false;
  TPage* FBlockPage = nullptr;
  QTextCursor FBlockBegin, FBlockEnd;
  std::vector<std::string> FRecent;
  QFont FFont;
  std::string FDialogFolder;
  // The last SavePageAs ended at "No" to replacing its file.
  bool FReplaceRefused = false;
};
