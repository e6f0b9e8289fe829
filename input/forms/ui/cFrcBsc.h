// The detail forms of contact geometries shared by every contact type: the
// friction and stiffness page of every contact (TContBasicForm) and the
// plane of the second body (TContPlaneForm). The contact list form embeds
// the form of the contact's type and hands it the contact's geometry.
#pragma once

#include "input/forms/ui/DataFrm.h"

class QFormLayout;
class QGroupBox;
class QLabel;
class QTabWidget;
class QVBoxLayout;
class TBasicContact;
class TContFrc;
class TPlaneContact;
struct TSurfaceFunction;
class TTwoBodyForm;

class TContBasicForm : public TDataForm {
  Q_OBJECT
 public:
  // Owner: the contact list form, whose body fields name the bodies.
  explicit TContBasicForm(QWidget* Owner);

  QTabWidget* PageControl1 = nullptr;
  QWidget *tsParams = nullptr, *tsGeometry = nullptr;
  QVBoxLayout *ParamsLayout = nullptr, *GeometryLayout = nullptr;
  TVxEdit *edF = nullptr, *edF0 = nullptr, *edC = nullptr, *edD = nullptr;

  TBasicContact* Contact() const;
  // The contact force that holds the geometry shown (nullptr without one).
  TContFrc* Force() const;
  // The list form that embeds this form (nullptr when alone).
  TTwoBodyForm* OwnerList() const;

  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  void edNumericExprExit(QObject* Sender) override;
  // Sets the captions that name the bodies after the data or a body changed.
  virtual void ShowBodyCaptions() {}

 protected:
  // An expression edit of Kind with Tag, bound to its exit handler.
  TVxEdit* NewEdit(QWidget* Parent, const char* Name, int32_t Tag, TExpressionType Kind,
                   const char* Hint = nullptr);
  // Stores the checked, changed text of an edit with Tag; false for a tag
  // the form does not know.
  virtual bool StoreText(int32_t Tag, const std::string& Text);
  // Stores the number of a numeric edit with Tag whose text changed; true
  // when the stored value changed.
  virtual bool StoreNumber(int32_t Tag, double Value);
  // The text of the owner's body field 1 or 2, or language text 671 / 672
  // when the contact has no such body.
  std::string BodyCaption(int32_t Which) const;
  // The handlers of the surface function F of the contact shown (nullptr
  // without one): the expression edit's checked text and the name edit's
  // text are stored when they changed. The name handler is false for a text
  // that is no function name, which the form's own handler then checks.
  void SurfaceExpressionExit(TSurfaceFunction* F, QObject* Sender);
  bool SurfaceFunctionNameExit(TSurfaceFunction* F, QObject* Sender);
};

class TContPlaneForm : public TContBasicForm {
  Q_OBJECT
 public:
  explicit TContPlaneForm(QWidget* Owner);

  QGroupBox* gbPlane = nullptr;
  TVxEdit *edX = nullptr, *edY = nullptr, *edZ = nullptr;
  TVxEdit *edEx = nullptr, *edEy = nullptr, *edEz = nullptr;

  TPlaneContact* Plane() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edNumericExprExit(QObject* Sender) override;
  void ShowBodyCaptions() override;
  // The three normal fields from the geometry (4 significant digits).
  void ShowNormal();

 protected:
  bool StoreText(int32_t Tag, const std::string& Text) override;
};
