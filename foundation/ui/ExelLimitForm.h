// The question of the spreadsheet export when a table has more rows than a
// sheet takes: cut the table, thin it out, or give up.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TExelLimitForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExelLimitForm(QWidget* parent = nullptr);
  QFrame* Panel1;           // spacer above the text
  QLabel* Label1;           // the text, set by the caller
  QFrame* Panel2;           // spacer below the text
  QPushButton* btnCut;      // modal result 6
  QPushButton* btnThinOut;  // modal result 1, default
  QPushButton* Button3;     // modal result 2
};
