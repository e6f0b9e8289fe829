#include "foundation/ui/tests/ScreenShots.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "platform/ui/tests/UiTestApp.h"

namespace {

size_t Count(const std::vector<std::string>& Faults, const std::string& Part) {
  size_t N = 0;
  for (const std::string& F : Faults) N += F.find(Part) != std::string::npos;
  return N;
}

}  // namespace

// The rule of the pictures finds a text cut by its widget and a Latin word
// that is no name, and passes texts that fit and names of the allowed list.
TEST(ScreenTexts, FindsCutTextsAndLatinWords) {
  EnsureWidgetApp();
  QDialog D;
  auto* L = new QVBoxLayout(&D);
  auto* Fits = new QLabel(QString::fromUtf8("Шаг сетки (м), Excel"));
  Fits->setObjectName("fits");
  auto* Cut = new QLabel(QString::fromUtf8("Фильтр интервала по X выключен"));
  Cut->setObjectName("cut");
  Cut->setFixedWidth(80);
  auto* English = new QLabel("Grid step");
  English->setObjectName("english");
  auto* Check = new QCheckBox(QString::fromUtf8("Открывать последнюю модель при запуске"));
  Check->setObjectName("check");
  Check->setFixedWidth(120);
  auto* Button = new QPushButton(QString::fromUtf8("Принять"));
  Button->setObjectName("button");
  auto* Narrow = new QPushButton(QString::fromUtf8("Калькулятор выражений"));
  Narrow->setObjectName("narrow");
  Narrow->setFixedWidth(60);
  auto* Group = new QGroupBox(QString::fromUtf8("Сохранять при выходе из модели"));
  Group->setObjectName("group");
  Group->setFixedWidth(90);
  auto* Combo = new QComboBox;
  Combo->setObjectName("combo");
  Combo->addItem("pendulum_with_a_long_name");
  Combo->setFixedWidth(80);
  auto* Table = new QTableWidget(1, 2);
  Table->setObjectName("table");
  Table->setHorizontalHeaderLabels({QString::fromUtf8("Среднеквадратичное"), "x"});
  Table->setColumnWidth(0, 40);
  auto* Tabs = new QTabWidget;
  Tabs->setObjectName("tabs");
  Tabs->addTab(new QWidget, QString::fromUtf8("Общие"));
  Tabs->addTab(new QWidget, "Numbers");
  for (QWidget* W : std::initializer_list<QWidget*>{Fits, Cut, English, Check, Button, Narrow,
                                                    Group, Combo, Table, Tabs})
    L->addWidget(W);
  D.resize(400, 500);
  D.show();
  QApplication::processEvents();
  const std::vector<std::string> F = ScreenTexts::Faults(&D);
  std::string All;
  for (const std::string& S : F) All += S + "\n";
  EXPECT_EQ(Count(F, "label fits"), 0u) << All;
  EXPECT_EQ(Count(F, "label cut"), 1u) << All;
  EXPECT_EQ(Count(F, "label english \"Grid step\": Latin word Grid"), 1u) << All;
  EXPECT_EQ(Count(F, "label english \"Grid step\": Latin word step"), 1u) << All;
  EXPECT_EQ(Count(F, "button check"), 1u) << All;
  EXPECT_EQ(Count(F, "button button"), 0u) << All;
  EXPECT_EQ(Count(F, "button narrow"), 1u) << All;
  EXPECT_EQ(Count(F, "group group"), 1u) << All;
  EXPECT_EQ(Count(F, "combo combo"), 1u) << All;
  EXPECT_EQ(Count(F, "column"), 1u) << All;
  EXPECT_EQ(Count(F, "tab "), 1u) << All;
  EXPECT_EQ(Count(F, "Latin word Numbers"), 1u) << All;
  EXPECT_EQ(F.size(), 9u) << All;
  // Widened, the same texts fit.
  for (QWidget* W : std::initializer_list<QWidget*>{Cut, Check, Narrow, Group, Combo})
    W->setFixedWidth(380);
  Table->setColumnWidth(0, 200);
  QApplication::processEvents();
  EXPECT_EQ(ScreenTexts::Faults(&D).size(), 3u);  // the English words stay
}

// In the strict rule, a table whose cells fit their columns but which is
// wider than the room its window gives it is cut by the window's edge; the
// window widened, it shows whole.
TEST(ScreenTexts, AListCutByTheEdgeOfItsWindowIsCut) {
  EnsureWidgetApp();
  QDialog D;
  auto* Panel = new QWidget(&D);
  auto* Table = new QTableWidget(1, 2, Panel);
  Table->setObjectName("table");
  Table->setItem(0, 0, new QTableWidgetItem(QString::fromUtf8("Прямая")));
  Table->setItem(0, 1, new QTableWidgetItem(QString::fromUtf8("Параметрический сплайн")));
  Table->setColumnWidth(0, 120);
  Table->setColumnWidth(1, 220);
  Table->setGeometry(0, 0, 380, 120);
  Panel->setGeometry(0, 0, 380, 120);
  D.resize(260, 140);
  D.show();
  QApplication::processEvents();
  std::vector<std::string> F = ScreenTexts::Faults(&D, true);
  ASSERT_EQ(F.size(), 1u);
  EXPECT_NE(F[0].find("item table \"Параметрический сплайн\""), std::string::npos) << F[0];
  D.resize(400, 140);
  QApplication::processEvents();
  F = ScreenTexts::Faults(&D, true);
  EXPECT_TRUE(F.empty()) << F.front();
}

// In the strict rule, a tree that wraps its texts but keeps its rows one
// line high cuts a caption longer than the tree is wide (Qt's own rows do
// not grow with the wrapping); the rows made as high as the wrapped caption
// show it whole, and a word longer than the row stays cut.
TEST(ScreenTexts, AWrappingTreeWhoseRowsDoNotGrowIsCut) {
  EnsureWidgetApp();
  QDialog D;
  auto* L = new QVBoxLayout(&D);
  auto* Tree = new QTreeWidget;
  Tree->setObjectName("tree");
  Tree->setHeaderHidden(true);
  Tree->setRootIsDecorated(false);
  Tree->setWordWrap(true);
  Tree->setUniformRowHeights(false);
  Tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Tree->header()->setSectionResizeMode(QHeaderView::Stretch);
  const QString Long = QString::fromUtf8("SteadyParam - Значение изменяемого идентификатора");
  auto* Item = new QTreeWidgetItem(Tree, QStringList{Long});
  Item->setCheckState(0, Qt::Checked);
  new QTreeWidgetItem(Tree, QStringList{"q"});
  L->addWidget(Tree);
  D.resize(200, 200);
  D.show();
  QApplication::processEvents();
  std::vector<std::string> F = ScreenTexts::Faults(&D, true);
  ASSERT_EQ(F.size(), 1u);
  EXPECT_NE(F[0].find("item tree \"SteadyParam"), std::string::npos) << F[0];
  // Rows four lines high hold the caption wrapped.
  Item->setSizeHint(0, QSize(100, 4 * Tree->fontMetrics().height() + 4));
  Tree->doItemsLayout();
  QApplication::processEvents();
  F = ScreenTexts::Faults(&D, true);
  EXPECT_TRUE(F.empty()) << F.front();
  Item->setText(0, QString::fromUtf8("Значение_изменяемого_идентификатора_без_пробелов"));
  QApplication::processEvents();
  EXPECT_EQ(ScreenTexts::Faults(&D, true).size(), 1u);
}
