// The about box of both programs: the program's name and version, the
// maker's addresses and a credits panel that scrolls its lines once
// activated.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// The credits panel: shows LabelCaption until activated, then scrolls its
// lines upwards; activating it again shows LabelCaption once more.
class TSecretPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TSecretPanel(QWidget* Parent);
  QStringList Lines;
  QLabel* LabelCaption = nullptr;
  void Activate();
  bool Active() const { return FActive; }
  int32_t Offset() const { return FOffset; }

 protected:
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;

 private:
  QTimer* FTimer = nullptr;
  bool FActive = false;
  int32_t FOffset = 0;
};

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* Parent = nullptr);

  QLabel* ImageIcon = nullptr;
  QFrame* Bevel = nullptr;
  QLabel* lInternet = nullptr;
  QLabel* lEmail = nullptr;
  QPushButton* BtnClose = nullptr;
  TSecretPanel* SecretPanelDevelopers = nullptr;
  QLabel* LabelCaption = nullptr;

  // 0 the input program, 1 the simulation program; set before showing.
  uint8_t Program = 0;
  // The box as VxInput builds it (two more empty lines in the caption).
  bool InputBuild = false;
  // The caption as built by FormShow, its lines joined by "\n\r".
  QString CaptionText;

  void FormCreate();
  void FormShow();
  void LabelCaptionClick();
  void ImageIconMouseMove();
  void lInternetClick();
  void lEmailClick();

  static const char* const MakerWebPage;
  static const char* const MakerEmail;

 protected:
  void showEvent(QShowEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;
};
