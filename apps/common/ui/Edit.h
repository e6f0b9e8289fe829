// The text editor of both programs: one page per open file (the model
// description, the user unit's sources, any text file), each with its own
// undo, bold marking of the description's keywords, trimming before a
// write, and the selection of a line for the build's compiler errors.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class QSyntaxHighlighter;
class QTabWidget;

class QCloseEvent;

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
  };

  QTabWidget* PageControl = nullptr;
  std::vector<std::unique_ptr<TPage>> Pages;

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
  // A modified page asks (text 195) Yes, No or Cancel; Yes saves it. False
  // when the page may not go (Cancel, or a save that failed).
  bool AskSavePage(TPage* Page);
  // Called when the window is closed and freed (the host forgets it).
  std::function<void(TEdit_Main*)> OnClose;
  // Bold "begin", "end" and "with" (whole words, any case) on the page.
  void SetKeywordMarking(TPage* Page, bool On);

 protected:
  // Every page, last first, is asked; any refusal keeps the window.
  void closeEvent(QCloseEvent* Event) override;

 private:
  TPage* NewPage(const std::string& FileName);
};
