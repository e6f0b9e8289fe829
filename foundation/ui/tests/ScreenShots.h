// The pictures of scripts/screens.sh and the rule every pictured window
// keeps: each label, button, group title, tab, column title, combo box,
// number field, read-only field, hint of an empty field, status field and
// sub-window title that shows on it fits its room at the
// window's size (QFontMetrics width not above the width it is given) and
// holds no Latin word outside the one list of allowed words
// (LangTableCheck::AllowedScreenWords: names, units, file extensions and the
// texts the system spells in English).
//
// SaveScreen takes the picture the way the programs show the window: with
// Qt's own texts in the language of the loaded table. It checks the rule
// with GoogleTest's EXPECT and writes the picture into the folder that
// VX_SCREENS_DIR names (nothing is written without it). The list of the
// pictured windows is scripts/screens.list, shared by scripts/screens.sh and
// the test run.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "foundation/tests/LangTableCheck.h"
#include "platform/QtTranslation.h"

namespace ScreenTexts {

// The text as shown: without the mnemonic marks, rich text as plain text.
inline QString Shown(const QString& Text) {
  QString T = Text;
  if (Qt::mightBeRichText(T)) T = QTextDocumentFragment::fromHtml(T).toPlainText();
  T.replace("&&", QString(QChar(0x1))).remove('&').replace(QChar(0x1), "&");
  return T;
}

// The widest line of a text.
inline int TextWidth(const QFontMetrics& M, const QString& Text) {
  int W = 0;
  for (const QString& Line : Text.split(QRegularExpression("\r\n|\n|\r")))
    W = std::max(W, M.horizontalAdvance(Line));
  return W;
}

// The Latin words of a text outside the allowed ones; paths, addresses and
// allowed names joined by "_" count as names.
inline std::vector<std::string> LatinWords(const QString& Text) {
  QString T = Shown(Text);
  T.replace(QRegularExpression(R"(\S*[/@]\S*)"), " ");
  const QRegularExpression Joined(R"([A-Za-z0-9]*_[A-Za-z0-9_]*)");
  for (auto It = Joined.globalMatch(T); It.hasNext();) {
    const QString Name = It.next().captured();
    if (LangTableCheck::AllowedScreenWords().count(Name.toStdString())) T.replace(Name, " ");
  }
  std::vector<std::string> R;
  for (const std::string& W : LangTableCheck::EnglishWords(T.toStdString()))
    if (!LangTableCheck::AllowedScreenWords().count(W)) R.push_back(W);
  return R;
}

// The room a label gives its text: its contents less margin and indent.
inline QRect LabelRoom(const QLabel* L) {
  QRect R = L->contentsRect().adjusted(L->margin(), L->margin(), -L->margin(), -L->margin());
  int Indent = L->indent();
  if (Indent < 0 && L->frameWidth() > 0) Indent = L->fontMetrics().horizontalAdvance('x') / 2;
  if (Indent > 0) {
    const Qt::Alignment A = L->alignment();
    if (A & Qt::AlignLeft) R.setLeft(R.left() + Indent);
    if (A & Qt::AlignRight) R.setRight(R.right() - Indent);
  }
  return R;
}

// The part of W that its parents up to Root (and Root's own edges) leave in
// sight, in W's coordinates: a list wider than the room its window gives it
// is cut by the window's edge.
inline QRect ShownPart(const QWidget* W, const QWidget* Root);

// Whether a label's text fits its room: as one line, or wrapped when the
// label wraps; a label that reaches past its window's edge (a status bar
// wider than its window) has only the part in sight.
inline bool LabelFits(const QLabel* L, QString* Why, const QWidget* Root = nullptr) {
  QRect R = LabelRoom(L);
  if (Root != nullptr) {
    // Wholly out of sight (a collapsed pane) is not cut.
    const QRect Seen = ShownPart(L, Root);
    if (Seen.isEmpty()) return true;
    R = R.intersected(Seen);
  }
  QSize Need;
  if (L->textFormat() == Qt::RichText ||
      (L->textFormat() == Qt::AutoText && Qt::mightBeRichText(L->text()))) {
    QTextDocument D;
    D.setDocumentMargin(0);
    D.setDefaultFont(L->font());
    D.setHtml(L->text());
    if (L->wordWrap()) D.setTextWidth(R.width());
    Need = QSize(int(std::ceil(L->wordWrap() ? D.idealWidth() : D.size().width())),
                 int(std::ceil(D.size().height())));
  } else {
    const int Flags = int(L->alignment()) | Qt::TextExpandTabs | Qt::TextShowMnemonic |
                      (L->wordWrap() ? Qt::TextWordWrap : 0);
    Need = L->fontMetrics()
               .boundingRect(QRect(0, 0, std::max(1, R.width()), 100000), Flags, L->text())
               .size();
  }
  if (Need.width() <= R.width() && Need.height() <= R.height()) return true;
  *Why = QString("needs %1x%2, has %3x%4")
             .arg(Need.width())
             .arg(Need.height())
             .arg(R.width())
             .arg(R.height());
  return false;
}

// The width a button leaves for its text, after its frame, indicator and icon.
inline int ButtonRoom(const QAbstractButton* B) {
  QStyleOptionButton O;
  O.initFrom(B);
  O.text = B->text();
  O.icon = B->icon();
  O.iconSize = B->iconSize();
  int Room;
  const QStyle* S = B->style();
  if (qobject_cast<const QCheckBox*>(B)) {
    Room = S->subElementRect(QStyle::SE_CheckBoxContents, &O, B).width();
  } else if (qobject_cast<const QRadioButton*>(B)) {
    Room = S->subElementRect(QStyle::SE_RadioButtonContents, &O, B).width();
  } else if (qobject_cast<const QPushButton*>(B)) {
    Room = S->subElementRect(QStyle::SE_PushButtonContents, &O, B).width() -
           2 * S->pixelMetric(QStyle::PM_ButtonMargin, &O, B) / 3;
  } else {
    Room = B->width() - 6;
  }
  if (!B->icon().isNull() && !qobject_cast<const QCheckBox*>(B) &&
      !qobject_cast<const QRadioButton*>(B))
    Room -= B->iconSize().width() + 4;
  return Room;
}

// The width a line edit leaves for its text: its contents less the text
// margins, the edit's own two pixels a side and the buttons inside it.
inline int LineEditRoom(const QLineEdit* E) {
  QStyleOptionFrame O;
  O.initFrom(E);
  O.rect = E->rect();
  O.lineWidth = E->hasFrame() ? E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &O, E) : 0;
  O.midLineWidth = 0;
  O.state |= QStyle::State_Sunken;
  O.features = QStyleOptionFrame::None;
  int Room = E->style()->subElementRect(QStyle::SE_LineEditContents, &O, E).width();
  const QMargins M = E->textMargins();
  Room -= M.left() + M.right() + 2 * 2;
  for (const QToolButton* B : E->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (B->isVisibleTo(E)) Room -= B->width();
  return Room;
}

// Whether a tool button shows its text.
inline bool ShowsText(const QAbstractButton* B) {
  auto* T = qobject_cast<const QToolButton*>(B);
  return !T || T->icon().isNull() || T->toolButtonStyle() != Qt::ToolButtonIconOnly;
}

inline QRect ShownPart(const QWidget* W, const QWidget* Root) {
  if (!Root || (W != Root && !Root->isAncestorOf(W))) return W->rect();
  const QPoint At = W->mapTo(Root, QPoint(0, 0));
  QRect R(At, W->size());
  for (const QWidget* P = W->parentWidget(); P && P != Root; P = P->parentWidget())
    R &= QRect(P->mapTo(Root, QPoint(0, 0)), P->size());
  R &= Root->rect();
  return R.translated(-At);
}

// The items of a list, tree or table that show in its viewport and whose
// text does not fit its cell (Qt cuts it with "…", or the edge of the
// viewport or of the window cuts it): each with the width its delegate asks
// for and the width the cell has. Lists in icon mode are not measured; a
// list or tree that wraps its texts must give each row the height of its
// wrapped text.
inline std::vector<std::pair<QString, QString>> CutItems(const QAbstractItemView* V,
                                                         const QWidget* Root = nullptr) {
  std::vector<std::pair<QString, QString>> R;
  const QAbstractItemModel* M = V->model();
  if (!M) return R;
  if (auto* L = qobject_cast<const QListView*>(V); L && L->viewMode() == QListView::IconMode)
    return R;
  const QRect Port = V->viewport()->rect() & ShownPart(V->viewport(), Root);
  if (Port.isEmpty()) return R;
  // A tree that wraps its texts: each row inside the viewport and as high as
  // its text wrapped to the room the row leaves it after its check box and
  // picture; a word longer than that room is cut.
  if (auto* T = qobject_cast<const QTreeView*>(V); T && T->wordWrap()) {
    const QStyle* S = V->style();
    const int Margin = S->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, V) + 1;
    for (int r = 0; r < M->rowCount(V->rootIndex()) && r < 500; ++r) {
      const QModelIndex I = M->index(r, 0, V->rootIndex());
      const QRect Cell = V->visualRect(I);
      const QString Text = I.data(Qt::DisplayRole).toString();
      if (Cell.isEmpty() || !Cell.intersects(Port) || Text.isEmpty()) continue;
      QStyleOptionViewItem O;
      O.initFrom(V);
      O.rect = Cell;
      O.text = Text;
      O.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
      if (I.data(Qt::CheckStateRole).isValid())
        O.features |= QStyleOptionViewItem::HasCheckIndicator;
      // The picture takes the size the item delegate gives it: an icon's
      // at most the view's icon size, an image's or pixmap's its own.
      if (const QVariant Pic = I.data(Qt::DecorationRole); Pic.isValid() && !Pic.isNull()) {
        O.features |= QStyleOptionViewItem::HasDecoration;
        const int Small = S->pixelMetric(QStyle::PM_SmallIconSize, nullptr, V);
        O.decorationSize = V->iconSize().isValid() ? V->iconSize() : QSize(Small, Small);
        if (Pic.userType() == QMetaType::QIcon)
          O.decorationSize =
              O.decorationSize.boundedTo(qvariant_cast<QIcon>(Pic).actualSize(O.decorationSize));
        else if (Pic.userType() == QMetaType::QImage)
          O.decorationSize = qvariant_cast<QImage>(Pic).size();
        else if (Pic.userType() == QMetaType::QPixmap)
          O.decorationSize = qvariant_cast<QPixmap>(Pic).size();
      }
      const QRect Room = S->subElementRect(QStyle::SE_ItemViewItemText, &O, V);
      const int Width = std::max(1, Room.width() - 2 * Margin);
      const QRect Need =
          V->fontMetrics().boundingRect(QRect(0, 0, Width, 100000), Qt::TextWordWrap, Text);
      if (Cell.right() > Port.right() || Need.width() > Width || Need.height() > Cell.height())
        R.emplace_back(Text, QString("needs %1x%2, has %3x%4 in a viewport %5 wide")
                                 .arg(Need.width())
                                 .arg(Need.height())
                                 .arg(Width)
                                 .arg(Cell.height())
                                 .arg(Port.width()));
    }
    return R;
  }
  // A list that wraps its texts: each row is no wider than the viewport and
  // as high as its text wrapped to the row's width.
  if (auto* L = qobject_cast<const QListView*>(V); L && L->wordWrap()) {
    const int Margin = V->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, V) + 1;
    for (int r = 0; r < M->rowCount(V->rootIndex()) && r < 500; ++r) {
      const QModelIndex I = M->index(r, 0, V->rootIndex());
      const QRect Cell = V->visualRect(I);
      const QString Text = I.data(Qt::DisplayRole).toString();
      if (Cell.isEmpty() || !Cell.intersects(Port) || Text.isEmpty()) continue;
      const QRect Need = V->fontMetrics().boundingRect(
          QRect(0, 0, std::max(1, Cell.width() - 2 * Margin), 100000), Qt::TextWordWrap, Text);
      if (Cell.right() > Port.right() || Need.height() > Cell.height())
        R.emplace_back(Text, QString("needs %1x%2, has %3x%4 in a viewport %5 wide")
                                 .arg(Need.width())
                                 .arg(Need.height())
                                 .arg(Cell.width())
                                 .arg(Cell.height())
                                 .arg(Port.width()));
    }
    return R;
  }
  QStyleOptionViewItem O;
  O.initFrom(V);
  O.font = V->font();
  O.fontMetrics = QFontMetrics(V->font());
  const int Icon = V->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, V);
  O.decorationSize = V->iconSize().isValid() ? V->iconSize() : QSize(Icon, Icon);
  O.features = QStyleOptionViewItem::HasDisplay;
  // The rows shown, with the children of expanded rows of a tree.
  std::vector<QModelIndex> Rows;
  std::vector<QModelIndex> Parents{V->rootIndex()};
  auto* Tree = qobject_cast<const QTreeView*>(V);
  while (!Parents.empty() && Rows.size() < 500) {
    const QModelIndex P = Parents.back();
    Parents.pop_back();
    for (int r = 0; r < M->rowCount(P) && Rows.size() < 500; ++r) {
      const QModelIndex I = M->index(r, 0, P);
      Rows.push_back(I);
      if (Tree && Tree->isExpanded(I)) Parents.push_back(I);
    }
  }
  for (const QModelIndex& Row : Rows)
    for (int c = 0; c < M->columnCount(Row.parent()); ++c) {
      const QModelIndex I = Row.sibling(Row.row(), c);
      const QRect Cell = V->visualRect(I);
      if (Cell.isEmpty() || !Cell.intersects(Port)) continue;
      const QString Text = I.data(Qt::DisplayRole).toString();
      if (Text.isEmpty() || V->indexWidget(I)) continue;
      QAbstractItemDelegate* D = V->itemDelegateForIndex(I);
      if (!D) continue;
      QStyleOptionViewItem Oi = O;
      Oi.rect = Cell;
      const int Need = D->sizeHint(Oi, I).width();
      // A cell reaching past the viewport's edge shows only its part inside.
      const int Room = std::min(Cell.right(), Port.right()) - Cell.left() + 1;
      if (Need > Room) R.emplace_back(Text, QString("needs %1 pixels, has %2").arg(Need).arg(Room));
    }
  return R;
}

// "<kind> <object name> "<text>": <fault>" for every text of Root and the
// widgets shown on it that does not fit or holds a Latin word outside the
// allowed ones.
inline std::vector<std::string> Faults(const QWidget* Root, bool Whole = false) {
  std::vector<std::string> F;
  auto Say = [&F](const char* Kind, const QObject* O, const QString& Text, const QString& Why) {
    F.push_back(std::string(Kind) + " " + O->objectName().toStdString() + " \"" +
                Text.toStdString() + "\": " + Why.toStdString());
  };
  auto Latin = [&](const char* Kind, const QObject* O, const QString& Text) {
    for (const std::string& W : LatinWords(Text))
      Say(Kind, O, Text, QString::fromStdString("Latin word " + W));
  };
  auto Fit = [&](const char* Kind, const QObject* O, const QString& Text, int Need, int Room) {
    if (Need > Room) Say(Kind, O, Text, QString("needs %1 pixels, has %2").arg(Need).arg(Room));
  };
  std::vector<const QWidget*> All{Root};
  for (const QWidget* W : Root->findChildren<QWidget*>())
    if (W->isVisibleTo(Root) && W->width() > 0 && W->height() > 0) All.push_back(W);
  for (const QWidget* W : All) {
    if (W->isWindow()) Latin("window", W, W->windowTitle());
    if (auto* L = qobject_cast<const QLabel*>(W)) {
      if (L->text().isEmpty()) continue;
      Latin("label", L, L->text());
      QString Why;
      // A label inside a scrolled area is scrolled, not cut, by its edges.
      bool Scrolled = false;
      for (const QWidget* P = L->parentWidget(); P && P != Root && !Scrolled; P = P->parentWidget())
        if (auto* A = qobject_cast<const QAbstractScrollArea*>(P->parentWidget()))
          Scrolled = A->viewport() == P;
      if (!LabelFits(L, &Why, Scrolled ? nullptr : Root)) Say("label", L, L->text(), Why);
    } else if (auto* B = qobject_cast<const QAbstractButton*>(W)) {
      if (B->text().isEmpty() || !ShowsText(B)) continue;
      Latin("button", B, B->text());
      Fit("button", B, B->text(), TextWidth(B->fontMetrics(), Shown(B->text())), ButtonRoom(B));
    } else if (auto* G = qobject_cast<const QGroupBox*>(W)) {
      if (G->title().isEmpty()) continue;
      Latin("group", G, G->title());
      const int Check =
          G->isCheckable() ? G->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6 : 0;
      Fit("group", G, G->title(), TextWidth(G->fontMetrics(), Shown(G->title())) + Check,
          G->width() - 12);
    } else if (auto* T = qobject_cast<const QTabBar*>(W)) {
      const int Pad = T->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, T);
      for (int I = 0; I < T->count(); ++I) {
        if (!T->isTabVisible(I)) continue;
        const QString Text = T->tabText(I);
        Latin("tab", T, Text);
        const QRect R = T->tabRect(I);
        const int Icon = T->tabIcon(I).isNull() ? 0 : T->iconSize().width() + 4;
        // A bar too short for all its tabs scrolls them; each keeps its width.
        Fit("tab", T, Text, TextWidth(T->fontMetrics(), Shown(Text)) + Icon + Pad / 2, R.width());
        // A tab that lies beyond the bar's ends is behind its scroll buttons.
        if (Whole && (R.left() < 0 || R.right() >= T->width()))
          Say("tab", T, Text,
              QString("behind the scroll buttons of a bar %1 pixels wide").arg(T->width()));
      }
    } else if (auto* H = qobject_cast<const QHeaderView*>(W)) {
      if (!H->model()) continue;
      const int Margin = 2 * H->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, H);
      for (int I = 0; I < H->count(); ++I) {
        if (H->isSectionHidden(I) || H->sectionSize(I) <= 0) continue;
        const QString Text = H->model()->headerData(I, H->orientation()).toString();
        if (Text.isEmpty()) continue;
        Latin("column", H, Text);
        const int Sort = H->isSortIndicatorShown() && H->sortIndicatorSection() == I
                             ? H->style()->pixelMetric(QStyle::PM_HeaderMarkSize) + 4
                             : 0;
        const int Room = H->orientation() == Qt::Horizontal ? H->sectionSize(I) : H->width();
        Fit("column", H, Text, TextWidth(H->fontMetrics(), Text) + Margin + Sort, Room);
      }
    } else if (auto* V = qobject_cast<const QAbstractItemView*>(W)) {
      if (Whole)
        for (const auto& [Text, Why] : CutItems(V, Root)) Say("item", V, Text, Why);
    } else if (auto* E = qobject_cast<const QLineEdit*>(W)) {
      // A number field's value, a read-only field's text and the hint shown
      // in an empty field scroll cut; a free text the user types (a name, a
      // comment, a path) scrolls in its field as any edit does.
      const bool Number = qobject_cast<const QAbstractSpinBox*>(E->parentWidget()) != nullptr;
      const QString Text = E->text().isEmpty() ? E->placeholderText() : E->displayText();
      if (Text.isEmpty() || !(Number || E->isReadOnly() || E->text().isEmpty())) continue;
      Fit("field", E, Text, TextWidth(E->fontMetrics(), Text), LineEditRoom(E));
    } else if (auto* C = qobject_cast<const QComboBox*>(W)) {
      // Qt's file dialog shortens the folder it looks in, in its middle, by
      // design: a folder's path has no bound.
      if (C->currentText().isEmpty() || C->isEditable() || C->objectName() == "lookInCombo")
        continue;
      QStyleOptionComboBox O;
      O.initFrom(C);
      O.currentText = C->currentText();
      const QRect R =
          C->style()->subControlRect(QStyle::CC_ComboBox, &O, QStyle::SC_ComboBoxEditField, C);
      const int Icon = C->itemIcon(C->currentIndex()).isNull() ? 0 : C->iconSize().width() + 4;
      Fit("combo", C, C->currentText(), TextWidth(C->fontMetrics(), C->currentText()) + Icon,
          R.width());
    } else if (auto* S = qobject_cast<const QStatusBar*>(W)) {
      if (S->currentMessage().isEmpty()) continue;
      Latin("status", S, S->currentMessage());
      Fit("status", S, S->currentMessage(), TextWidth(S->fontMetrics(), S->currentMessage()),
          S->width() - 8);
    } else if (auto* M = qobject_cast<const QMdiSubWindow*>(W)) {
      QStyleOptionTitleBar O;
      O.initFrom(M);
      O.text = M->windowTitle();
      O.titleBarFlags = M->windowFlags();
      O.subControls = QStyle::SC_All;
      O.rect = QRect(0, 0, M->width(), M->style()->pixelMetric(QStyle::PM_TitleBarHeight, &O, M));
      const QRect R =
          M->style()->subControlRect(QStyle::CC_TitleBar, &O, QStyle::SC_TitleBarLabel, M);
      Latin("window", M, M->windowTitle());
      Fit("window", M, M->windowTitle(), TextWidth(M->fontMetrics(), M->windowTitle()), R.width());
    } else if (auto* D = qobject_cast<const QDockWidget*>(W)) {
      Latin("window", D, D->windowTitle());
    } else if (auto* B = qobject_cast<const QMenuBar*>(W)) {
      for (const QAction* A : B->actions())
        if (A->isVisible()) Latin("menu", B, A->text());
    }
  }
  return F;
}

}  // namespace ScreenTexts

// The layouts of nested widgets settle over several passes of the event
// loop (each level asks its parent anew): a window is pictured as the user
// sees it once they have.
inline void SettleLayouts() {
  for (int Pass = 0; Pass < 5; ++Pass) QApplication::processEvents();
}

// Qt's own texts in the language of the loaded table, as the programs set
// them up at their start.
inline void FollowTableLanguage() {
  const std::string Language = TableLanguage();
  if (Language != QtTranslationLanguage()) InstallQtTranslation(Language);
  SettleLayouts();
}

// Checks the texts of a window as it is pictured for the picture Name: for
// pictures composed of several windows, or taken before they are saved.
inline void ExpectScreenTexts(const QWidget& Shown, const std::string& Name, bool Whole = false) {
  const std::vector<std::string> Faults = ScreenTexts::Faults(&Shown, Whole);
  std::string Text;
  for (const std::string& F : Faults) Text += "\n  " + F;
  EXPECT_TRUE(Faults.empty()) << Name << ":" << Text;
}

// Checks the texts that Shown shows on Picture (see above) and writes the
// picture as Name into the folder of VX_SCREENS_DIR. Whole: the items of
// its lists, trees and tables are not cut either and no tab of its tab bars
// lies behind the bar's scroll buttons (the windows whose lists and pages
// have been fitted so far keep that too).
inline void SaveScreen(const QImage& Picture, const std::string& Name,
                       const QWidget* Shown = nullptr, bool Whole = false) {
  ASSERT_FALSE(Picture.isNull()) << Name;
  if (Shown) ExpectScreenTexts(*Shown, Name, Whole);
  if (const char* Dir = std::getenv("VX_SCREENS_DIR"); Dir && *Dir) {
    std::filesystem::create_directories(Dir);
    EXPECT_TRUE(Picture.save(QString::fromStdString((std::filesystem::path(Dir) / Name).string())))
        << Name;
  }
}

// The same for a window's own picture, taken after Qt's texts follow the
// table.
inline void SaveScreen(QWidget& W, const std::string& Name, bool Whole = false) {
  FollowTableLanguage();
  SaveScreen(W.grab().toImage(), Name, &W, Whole);
}
