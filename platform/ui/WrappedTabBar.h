// The pages of a tab widget chosen from buttons laid out in as many rows as
// the width needs, in place of the widget's own bar, which would scroll its
// tabs behind its arrows when there are more than fit (a page kind of the
// variable wizard has sixteen). The widget's hidden pages have no button;
// its current page's button is down.
#pragma once

#include <QWidget>
#include <vector>

class QTabWidget;
class QToolButton;

class TWrappedTabBar : public QWidget {
 public:
  // Hides Tabs' own bar; the caller lays this bar out above Tabs.
  explicit TWrappedTabBar(QTabWidget* Tabs, QWidget* Parent = nullptr);
  // Takes the pages' texts and visibility anew (after pages were shown or
  // hidden).
  void Sync();
  // The button of page Index (nullptr for none).
  QToolButton* Button(int Index) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int Width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // Lays the shown buttons out in rows of Width; the height they take.
  int Arrange(int Width, bool Place) const;
  QTabWidget* Tabs;
  std::vector<QToolButton*> Buttons;  // one per page, by index
};
