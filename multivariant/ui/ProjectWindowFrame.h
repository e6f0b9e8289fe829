// What the project windows (scanning, optimisation, response surface) share
// about their frame: the pages filling the window above "Закрыть", and the
// tool buttons of their pages.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
class TElemListFrm;
class TFormExternalConditionsTemplate;

// Titles W, fills it with the pages returned and puts Close ("Закрыть") at
// its bottom right; a project window is open from now on.
QTabWidget* BuildProjectWindowFrame(QWidget* W, const QString& Title, QPushButton*& Close);
// A tool button with its text and hint.
QToolButton* HintedButton(QWidget* Parent, const QString& Text, const QString& Hint);
// OK (the default) and Cancel (its text CancelText) at the right of a row
// added to Outer, both made in D.
void AddOkCancel(QWidget* D, QBoxLayout* Outer, QPushButton*& Ok, QPushButton*& Cancel,
                 const QString& CancelText = "Отменить");
// The page "Внешние условия" of Pages (Page): the editor of the external
// conditions' template (owned by Owner, its items edited with their
// dialogs) shown in its panel Panel.
TFormExternalConditionsTemplate* AddTemplatePage(QWidget* Owner, QTabWidget* Pages, QWidget*& Page,
                                                 QWidget*& Panel);
// A row of Layout: the label Caption and the label after it (returned),
// both made in Parent.
QLabel* AddCaptionedLabel(QWidget* Parent, QVBoxLayout* Layout, const QString& Caption);
// The parameter tree of a project window (owned by Owner, kept when closed)
// in the group box "Список параметров" made in Parent (Box): the tree stays
// open for further picks, each of which gives its tree to Picked.
TElemListFrm* AddParameterPicker(QWidget* Owner, QWidget* Parent, QGroupBox*& Box,
                                 const std::function<void(QTreeWidget*)>& Picked);
// Every edit of Memo writes its lines into Comments() (null while the window
// fills the memo or has no project: nothing is written), then calls Changed.
void WatchCommentMemo(QPlainTextEdit* Memo,
                      const std::function<std::vector<std::string>*()>& Comments,
                      const std::function<void()>& Changed = {});
