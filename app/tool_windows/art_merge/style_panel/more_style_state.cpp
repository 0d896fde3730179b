/*
 * Holds the style panel's state helpers: the bounds of the two strengths, the weight a style
 * brings, and lookups into the settings entry of the panel's operation. A copy shares the same
 * controller objects as its source. The tab controller is made on first read and then carried by
 * every copy, so a tab chosen in one state is seen in the next.
 */
#include "app/tool_windows/art_merge/style_panel/more_style_state.h"

#include <algorithm>
#include <cmath>

#include "app/global/build_config.h"

namespace art_merge {

StrengthBounds boundsOf(AdvancedInputType type) {
  return type == AdvancedInputType::style_strength ? StrengthBounds{0.1, 2, 0.1} : StrengthBounds{1, 255, 1};
}

double styleWeightOf(const PicItem& item) {
  constexpr double kDefault = 1.0;
  const Json& extra = item.extra_data;
  // A non-object extra_data or a missing "weight" key gives the default without looking further.
  if (!extra.is_object() || !extra.contains("weight")) return kDefault;
  const Json& weight = extra["weight"];
  double value = kDefault;
  if (weight.is_number()) {
    value = weight.get<double>();
  } else if (weight.is_string()) {
    bool ok = false;
    // A text weight such as " 1.5 " is trimmed and read as 1.5; text that does not read as a
    // number gives 1.0.
    const double read = QString::fromStdString(weight.get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) return kDefault;
    value = read;
  } else {
    return kDefault;
  }
  // A NaN or infinite weight gives the default rather than an edge of the range; a finite 3.0 then
  // clamps to 2.0 and -1 to 0.
  if (!std::isfinite(value)) return kDefault;
  return std::clamp(value, 0.0, 2.0);
}

MoreStyleState::MoreStyleState(const MoreStyleState& other)
    : bramble::CloneableState<MoreStyleState>(other),
      context(other.context),
      picList(other.picList),
      tagList(other.tagList),
      currentState(other.currentState),
      currentChooseId(other.currentChooseId),
      currentChooseImagePath(other.currentChooseImagePath),
      moreStyleItem(other.moreStyleItem),
      currentTag(other.currentTag),
      dialogUp(other.dialogUp),
      listController(other.listController),
      aiEngine(other.aiEngine),
      globalCfg(other.globalCfg),
      styleStrengthEditCtrl(other.styleStrengthEditCtrl),
      detailStrengthEditCtrl(other.detailStrengthEditCtrl),
      currentHover(other.currentHover),
      selectModelType(other.selectModelType),
      customStylePic(other.customStylePic),
      curOperate(other.curOperate),
      tabController_(other.tabController()) {}

const std::shared_ptr<TagTabController>& MoreStyleState::tabController() const {
  if (!tabController_) {
    tabController_ = std::make_shared<TagTabController>();
    // The length is taken from tagList once, at creation; later changes to tagList leave it as it
    // was.
    tabController_->length = static_cast<int>(tagList.size());
  }
  return tabController_;
}

ai_engine::StableDiffusionAdvanceCfg* MoreStyleState::entry() const {
  return globalCfg ? globalCfg->advance(aiOperateKeyName(curOperate)) : nullptr;
}

double MoreStyleState::storedDetailStrength() const {
  const ai_engine::StableDiffusionAdvanceCfg* stored = entry();
  return stored ? static_cast<double>(stored->detail_strength) : 200.0;
}

PicItem MoreStyleState::initialItem() {
  PicItem item;
  item.img = QString();
  item.res_version = 0;
  item.id = 0;
  return item;
}

void MoreStyleState::init(const router_wrapper::RouteSettings& settings) {
  bramble::IState::init(settings);
  curOperate = AIOperateKey::art_fusion;
}

}  // namespace art_merge
