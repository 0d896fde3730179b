#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/entity/mix_style.h"
#include "app/manager/art_style_manager.h"
#include "app/widgets/text_field/text_edit_controller.h"
#include "foundation/bramble/i_state.h"
#include "foundation/widget_collections/super_list_controller.h"

namespace art_merge {

// The two strengths the advanced dialog edits; separate from the Stable Diffusion settings window's.
enum class AdvancedInputType { style_strength, detail_strength };

// The range and step the advanced dialog hands with every edit.
struct StrengthBounds {
  double min;
  double max;
  double step;
};
StrengthBounds boundsOf(AdvancedInputType type);

// The strength a style brings along: its extra_data "weight" when that is a number (or a text that
// reads as one), else 1.0; always within 0..2, the range the ControlNet unit accepts.
double styleWeightOf(const PicItem& item);

// One style of the sheet's grid: a view into its category's shared list, which it keeps alive.
using StyleRef = std::shared_ptr<const PicItem>;

// Which category tab of the style sheet is current, kept apart from the category id the grid asks for.
struct CategoryChoice {
  int tabIndex = 0;
  std::optional<std::int64_t> categoryId;
};

// A tab controller of the style sheet: how many categories, and which is selected.
struct TagTabController {
  int length = 0;
  int index = 0;
};

// The style panel's state. Copies share the text controllers, the list controller, the tab
// controller, the engine and its settings object.
class MoreStyleState : public bramble::CloneableState<MoreStyleState> {
 public:
  using TextCtrl = std::shared_ptr<widgets::TextEditController>;

  MoreStyleState() = default;
  MoreStyleState(const MoreStyleState& other);
  MoreStyleState& operator=(const MoreStyleState&) = delete;

  // The panel's view: the style sheet opens over it.
  QPointer<QWidget> context;
  // The first category's styles, shared with the art-style manager's cache.
  StyleList picList = std::make_shared<const std::vector<PicItem>>();
  std::vector<MixType> tagList;
  int currentState = 0;
  std::int64_t currentChooseId = 0;
  QString currentChooseImagePath;
  PicItem moreStyleItem = initialItem();
  CategoryChoice currentTag;
  bool dialogUp = false;
  std::shared_ptr<widget_collections::SuperListController<StyleRef>> listController =
      std::make_shared<widget_collections::SuperListController<StyleRef>>();
  std::shared_ptr<ai_engine::AbsAIEngine> aiEngine;
  ai_engine::AbsAIEngine::Config globalCfg;
  TextCtrl styleStrengthEditCtrl = std::make_shared<widgets::TextEditController>();
  TextCtrl detailStrengthEditCtrl = std::make_shared<widgets::TextEditController>();
  int currentHover = -1;
  ArtFusionModel selectModelType = ArtFusionModel::Canny;
  QString customStylePic;
  AIOperateKey curOperate = AIOperateKey::art_fusion;

  // Made on first read with one tab per category held then; shared by every later copy.
  const std::shared_ptr<TagTabController>& tabController() const;

  // The settings entry of the panel's operation; null without settings or entry.
  ai_engine::StableDiffusionAdvanceCfg* entry() const;
  // The detail strength the dialog shows: the entry's, or 200 without one.
  double storedDetailStrength() const;

  static PicItem initialItem();

  void init(const router_wrapper::RouteSettings& settings) override;

 private:
  mutable std::shared_ptr<TagTabController> tabController_;
};

}  // namespace art_merge
