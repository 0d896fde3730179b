#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/tool_windows/art_merge/style_panel/more_style_bloc.h"

namespace sd_advance {
class AdvanceSlider;
class ControllerField;
}  // namespace sd_advance

namespace art_merge {

// The advanced parameters of style fusion: the model, the style strength and, for Canny, the detail
// strength. It holds no values: it shows the art-style manager's and the panel state's, sends every
// change to the panel's bloc and follows the states that bloc emits. Only its close picture closes
// it, and closing writes the engine's settings file.
class AdvanceDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr double styleStrengthMin = 0.1;
  static constexpr double styleStrengthMax = 2.0;
  static constexpr double detailStrengthMin = 1.0;
  static constexpr double detailStrengthMax = 255.0;
  static constexpr int styleDivisions = 100;
  static constexpr int detailDivisions = 255;

  AdvanceDialog(MoreStyleBloc* bloc, std::shared_ptr<MoreStyleState> state, QWidget* parent = nullptr);

  sd_advance::AdvanceSlider* styleSlider() const { return styleSlider_; }
  sd_advance::AdvanceSlider* detailSlider() const { return detailSlider_; }
  sd_advance::ControllerField* styleField() const { return styleField_; }
  sd_advance::ControllerField* detailField() const { return detailField_; }
  QWidget* detailBlock() const { return detailBlock_; }
  QWidget* modelTile(ArtFusionModel model) const { return modelTiles_[static_cast<int>(model)]; }
  void closeDialog();

  // The value the style slider sends for a division: one decimal.
  static double styleSliderValue(int division);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void sync();
  QWidget* titleBar();
  QWidget* modelPanel();
  struct StrengthSettings;
  QWidget* strengthBlock(const StrengthSettings& strength, sd_advance::AdvanceSlider*& slider,
                         sd_advance::ControllerField*& field);
  QWidget* styleStrength();
  QWidget* detailStrength();
  QWidget* helpPill();

  QPointer<MoreStyleBloc> bloc_;
  std::shared_ptr<MoreStyleState> state_;
  sd_advance::AdvanceSlider* styleSlider_ = nullptr;
  sd_advance::AdvanceSlider* detailSlider_ = nullptr;
  sd_advance::ControllerField* styleField_ = nullptr;
  sd_advance::ControllerField* detailField_ = nullptr;
  QWidget* detailBlock_ = nullptr;
  QWidget* modelTiles_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace art_merge
