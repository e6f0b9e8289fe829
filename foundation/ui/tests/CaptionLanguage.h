// Finds the English texts of a window: its title, the captions of its
// labels, buttons, group boxes, tabs, menus and column titles. A text counts
// as English when it has no Cyrillic letter and holds a Latin word that is
// no name, unit or file name (LangTableCheck's allowed words and the names
// of the fixture passed in).
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "foundation/tests/LangTableCheck.h"

namespace CaptionLanguage {

inline bool IsEnglishCaption(const QString& Caption, const std::set<std::string>& Names) {
  QString T = Caption;
  if (T.contains('<')) T = QTextDocumentFragment::fromHtml(T).toPlainText();
  T.remove('&');
  // Paths of files and folders are names.
  T.replace(QRegularExpression(R"(\S*/\S*)"), " ");
  for (const QChar C : T)
    if (C.script() == QChar::Script_Cyrillic) return false;
  for (const std::string& W : LangTableCheck::EnglishWords(T.toStdString()))
    if (!Names.count(W)) return true;
  return false;
}

// "<kind> <object name>: <text>" for every English text of Root and the
// widgets, menus and actions below it.
inline std::vector<std::string> EnglishCaptions(const QWidget* Root,
                                                const std::set<std::string>& Names = {}) {
  std::vector<std::string> Found;
  auto Check = [&](const char* Kind, const QObject* O, const QString& Text) {
    if (IsEnglishCaption(Text, Names))
      Found.push_back(std::string(Kind) + " " + O->objectName().toStdString() + ": " +
                      Text.toStdString());
  };
  std::vector<const QWidget*> All{Root};
  for (const QWidget* W : Root->findChildren<QWidget*>()) All.push_back(W);
  for (const QWidget* W : All) {
    if (W->isWindow()) Check("window", W, W->windowTitle());
    if (auto* L = qobject_cast<const QLabel*>(W)) Check("label", L, L->text());
    if (auto* B = qobject_cast<const QAbstractButton*>(W)) Check("button", B, B->text());
    if (auto* G = qobject_cast<const QGroupBox*>(W)) Check("group", G, G->title());
    if (auto* T = qobject_cast<const QTabWidget*>(W))
      for (int I = 0; I < T->count(); ++I) Check("tab", T, T->tabText(I));
    if (auto* M = qobject_cast<const QMenu*>(W)) Check("menu", M, M->title());
    if (auto* TW = qobject_cast<const QTableWidget*>(W))
      for (int I = 0; I < TW->columnCount(); ++I)
        if (const QTableWidgetItem* H = TW->horizontalHeaderItem(I)) Check("column", TW, H->text());
    if (auto* TR = qobject_cast<const QTreeWidget*>(W))
      if (!TR->header()->isHidden())
        for (int I = 0; I < TR->columnCount(); ++I) Check("column", TR, TR->headerItem()->text(I));
    for (const QAction* A : W->actions()) Check("action", A, A->text());
  }
  return Found;
}

}  // namespace CaptionLanguage
