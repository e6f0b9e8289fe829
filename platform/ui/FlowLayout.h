// A row of widgets that goes on in further rows when its width does not
// hold them all (a window's tool buttons that keep their texts in a narrow
// window). Hidden widgets take no place.
#pragma once

#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout {
 public:
  explicit TFlowLayout(QWidget* Parent = nullptr);
  ~TFlowLayout() override;
  // W placed before the item at Index (at the end for an Index past it).
  void InsertWidget(int Index, QWidget* W);

  void addItem(QLayoutItem* Item) override;
  int count() const override;
  QLayoutItem* itemAt(int Index) const override;
  QLayoutItem* takeAt(int Index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int Width) const override;
  // All widgets in one row.
  QSize sizeHint() const override;
  // The widest widget in a row of its own.
  QSize minimumSize() const override;
  void setGeometry(const QRect& Rect) override;

 private:
  // Lays the items out from the top of Rect in rows of its width (placing
  // them when Place); the height they take.
  int Arrange(const QRect& Rect, bool Place) const;
  QList<QLayoutItem*> Items;
};
