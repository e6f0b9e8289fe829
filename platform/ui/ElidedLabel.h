// A one-line label for texts of any length (status fields): a text wider
// than the label is shown cut with "…" at its end, and whole as the label's
// tool tip.
#pragma once

#include <QLabel>
#include <QString>

class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* Parent = nullptr) : QLabel(Parent) {}
  void SetFullText(const QString& Text);
  const QString& FullText() const { return Full; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void Elide();
  QString Full;
};
