#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QWidget>

#include "app/l10n/lang.h"
#include "app/l10n/lang_key.h"
#include "app/tool_windows/frame/tool_window_page.h"
#include "app/tool_windows/frame/tool_window_view.h"
#include "app/tool_windows/sd_advance/sd_advance_bloc.h"

namespace widgets {
class DropdownBtn;
class TextEditController;
}  // namespace widgets

namespace sd_advance {

// A text field bound to a controller of the state: the controller's text is shown, the user's edits go
// into it. Only the characters `allowed` takes are kept, as they are typed or pasted, up to maxLength.
class ControllerField : public QLineEdit {
  Q_OBJECT
 public:
  using OnEdited = std::function<void(const QString& text)>;

  ControllerField(std::shared_ptr<widgets::TextEditController> controller, std::function<bool(QChar)> allowed,
                  int maxLength, QString hint, OnEdited onEdited, QWidget* parent = nullptr);

  void bind(std::shared_ptr<widgets::TextEditController> controller);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onTextEdited(const QString& text);

  std::shared_ptr<widgets::TextEditController> controller_;
  QMetaObject::Connection follow_;
  std::function<bool(QChar)> allowed_;
  int maxLength_;
  OnEdited onEdited_;
};

// A slider of a numeric input with its divisions; painted as a thin track and a round thumb.
class AdvanceSlider : public QSlider {
  Q_OBJECT
 public:
  AdvanceSlider(double min, double max, int divisions, std::function<void(double)> onMoved, QWidget* parent = nullptr);

  // Shows the division nearest to `value` without reporting a move.
  void showValue(double value);
  // The value of the division the slider is on.
  double currentValue() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double min_;
  double max_;
  bool showing_ = false;
  std::function<void(double)> onMoved_;
};

// The screen of the advanced settings window: the model and sampler dropdowns, the numeric inputs, the
// seed and, for the operations that have one, the picture difference, above the help strip.
class SdAdvanceView : public tool_frame::ToolWindowViewOf<SdAdvanceBloc> {
  Q_OBJECT
 public:
  SdAdvanceView(std::shared_ptr<multi_window::WindowController> controller, SdAdvanceBloc* bloc);

  // Reacting to a seed text change (also from the reset button), as the field does.
  void onSeedEdited(const QString& text);
  void onSeedSubmitted();
  void onSeedReset();

 protected:
  void render() override;

 private:
  struct NumberPanel {
    QWidget* place = nullptr;
    AdvanceSlider* slider = nullptr;
    ControllerField* field = nullptr;
  };

  // Builds the panels in the current language (again after a language change).
  void build();
  QWidget* numberPanel(NumberPanel& panel, AdvancedInputType type, l10n::LangKey title, l10n::LangKey tip,
                       int divisions, int maxLength, const QString& objectPrefix);
  QWidget* seedPanel();
  QWidget* helpStrip();

  QWidget* content_ = nullptr;
  std::optional<l10n::Lang> builtLang_;
  QWidget* modelPlace_ = nullptr;
  QWidget* samplerPlace_ = nullptr;
  QWidget* seedPlace_ = nullptr;
  widgets::DropdownBtn* modelDropdown_ = nullptr;
  widgets::DropdownBtn* samplerDropdown_ = nullptr;
  NumberPanel steps_;
  NumberPanel strength_;
  NumberPanel picDiff_;
  ControllerField* seedField_ = nullptr;
};

using SdAdvancePage = tool_frame::ToolWindowPage<SdAdvanceBloc, SdAdvanceView, SdAdvanceInitEvent>;

}  // namespace sd_advance
