// The dialogs that enter one value of a complex (railway) condition: a set
// of wheel and rail profiles, a set of track irregularities, a track type.
// Each checks its name and files on OK and keeps the dialog open, the
// offending edit focused, when a check fails.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// A file-name edit with its button that opens the file dialog.
struct TFileNameEdit {
  QLineEdit* Edit = nullptr;
  QToolButton* Button = nullptr;
  std::string Filter, Title, Folder;
  std::string FileName() const;
};

// The common frame: the name edit, a list of file edits, OK and Cancel.
class TFormFileSet : public QDialog {
 public:
  QLineEdit* EditNickName = nullptr;
  std::array<TFileNameEdit, 4> Files;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  void btnOkClick();

 protected:
  // Captions, filters and dialog titles of the four edits; the folder
  // they start in; the text of an empty name and of each missing file.
  TFormFileSet(QWidget* Owner, const char* Caption, const std::array<const char*, 4>& Labels,
               const std::array<const char*, 4>& Filters, const std::array<const char*, 4>& Titles,
               const std::string& Folder, int32_t EmptyName, std::array<int32_t, 4> Missing);

 private:
  int32_t FEmptyName;
  std::array<int32_t, 4> FMissing;
};

// Wheel and rail profiles: left and right wheel (.wpf), left and right
// rail (.rpf).
class TFormProfileSet : public TFormFileSet {
 public:
  explicit TFormProfileSet(QWidget* Owner = nullptr);
  QLineEdit* fnWheelLeft() const { return Files[0].Edit; }
  QLineEdit* fnWheelRight() const { return Files[1].Edit; }
  QLineEdit* fnRailLeft() const { return Files[2].Edit; }
  QLineEdit* fnRailRight() const { return Files[3].Edit; }
};

// Track irregularities (.way): left and right rail, vertical (Z) and
// lateral (Y).
class TFormTrackProfileSet : public TFormFileSet {
 public:
  explicit TFormTrackProfileSet(QWidget* Owner = nullptr);
};

// A track type: straight, curve (six numbers) or S-curve (twelve).
class TFormTrackType : public QDialog {
 public:
  explicit TFormTrackType(QWidget* Owner = nullptr);
  QLineEdit* EditNickName = nullptr;
  QButtonGroup* rgTrackType = nullptr;
  QStackedWidget* Notebook = nullptr;
  // Page 1: L0, P11, S1, R1, H1, P12; page 2: the first curve and the
  // second (L, P21, S2, R2, H2, P22).
  std::array<QLineEdit*, 6> Curve{};
  std::array<QLineEdit*, 12> SCurve{};
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  static constexpr std::array<double, 12> Defaults = {10, 50, 200, 300, 0.09, 60,
                                                      10, 50, 200, 300, 0.09, 60};
  void SetKind(int Kind);
  int Kind() const;
  void btnOKClick();
  // The twelve numbers of the chosen kind: a curve its six and the
  // defaults for the second curve, an S-curve all twelve, a straight
  // track the defaults; false when a field holds no number.
  bool Numbers(std::array<double, 12>& N) const;
};
