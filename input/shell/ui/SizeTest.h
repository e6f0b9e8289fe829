// The size test of the start: measures the standard width of the panes
// from the screen's font, so that the panes follow the font size.
#pragma once

#include <QWidget>

class QLabel;

class TSizeTestForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSizeTestForm(QWidget* Owner = nullptr);
  QLabel* Label1 = nullptr;
  // Sets PaneWidth from the width of the sample text.
  void FormCreate();
};
