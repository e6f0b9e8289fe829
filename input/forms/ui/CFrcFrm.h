// The contact forces page of a model window: the list of contacts with
// their two bodies and type, and the detail form of the contact's type for
// its geometry: points, sphere or circle against the plane of the second
// body, two spheres, and points or a sphere against a surface z(x, y).
#pragma once

#include <functional>
#include <vector>

#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/cFrcPlan.h"

class QLabel;
class TContFrc;
class TContPlaneSphere;

// Sphere of the first body against the plane of the second body.
class TcPlaneSphereForm : public TContPlaneForm {
  Q_OBJECT
 public:
  explicit TcPlaneSphereForm(QWidget* Owner);

  QGroupBox* GBSphere = nullptr;
  TVxEdit *EdSX = nullptr, *EdSY = nullptr, *EdSZ = nullptr, *edSR = nullptr;

  TContPlaneSphere* Sphere() const;
  void SetCurrentData(TBasicElement* Data) override;
  void ShowBodyCaptions() override;

 protected:
  bool StoreText(int32_t Tag, const std::string& Text) override;
};

// Circle of the first body against the plane of the second body.
class TcPlaneCircleForm : public TcPlaneSphereForm {
  Q_OBJECT
 public:
  explicit TcPlaneCircleForm(QWidget* Owner);

  TVxEdit *edCEX = nullptr, *edCEY = nullptr, *edCEZ = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void ShowBodyCaptions() override;

 protected:
  bool StoreNumber(int32_t Tag, double Value) override;
};

// A sphere of each body.
class TContSphereSphereForm : public TContBasicForm {
  Q_OBJECT
 public:
  explicit TContSphereSphereForm(QWidget* Owner);

  QGroupBox *GBSphere1 = nullptr, *GBSphere2 = nullptr;
  TVxEdit *edS1X = nullptr, *edS1Y = nullptr, *edS1Z = nullptr, *EdS1R = nullptr;
  TVxEdit *EdS2X = nullptr, *EdS2Y = nullptr, *EdS2Z = nullptr, *edS2R = nullptr;

  void SetCurrentData(TBasicElement* Data) override;

 protected:
  bool StoreText(int32_t Tag, const std::string& Text) override;
};

// The surface z(x, y) of the second body.
class TZContactForm : public TContBasicForm {
  Q_OBJECT
 public:
  explicit TZContactForm(QWidget* Owner);

  TSurfaceControls Surface;
  QGroupBox* rgFunctionSmallLarge = nullptr;
  QRadioButton *rbSmall = nullptr, *rbLarge = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void edParGOExprExit(QObject* Sender) override;
  void edFunctionNameExit(QObject* Sender) override;
  void rgFunctionTypeClick();
  void rgFunctionSmallLargeClick();
  void ShowBodyCaptions() override;
  void ShowFunctionControls();
};

// A sphere of the first body against the surface of the second body.
class TZContactSphereForm : public TZContactForm {
  Q_OBJECT
 public:
  explicit TZContactSphereForm(QWidget* Owner);

  QGroupBox* GBSphere = nullptr;
  TVxEdit *EdSX = nullptr, *EdSY = nullptr, *EdSZ = nullptr, *edSR = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void ShowBodyCaptions() override;

 protected:
  bool StoreText(int32_t Tag, const std::string& Text) override;
};

class TCFrcForm : public TTwoBodyForm {
 public:
  explicit TCFrcForm(QWidget* Owner);

  // The detail form of each contact type 0 to 5.
  using TContactFormClass = std::function<TContBasicForm*(TCFrcForm*)>;
  std::vector<TContactFormClass> ContactFormClasses;
  QLabel* lbContactType = nullptr;
  // Shown instead of a detail form for a type the table has no form for.
  QLabel* lbNoForm = nullptr;

  TContFrc* ContactForce() const;
  TContBasicForm* ContactForm() const;
  void SetCurrentData(TBasicElement* Element) override;
  void cbElementTypeChange() override;
  void SetElementType(int32_t Index) override;
  bool SelectBody(int32_t Tag, TBody* Body) override;
  void cDataModified(QObject* Sender) override;
  void ElementPicked(TBasicElement* Element) override;

 private:
  // The type item of a type without a form, present only while such a
  // contact is shown.
  void ShowExtraType(int32_t Type);
};
