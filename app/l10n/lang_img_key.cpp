#include "app/l10n/lang_img_key.h"

#include "app/l10n/key_name_table.h"

namespace l10n {
namespace {
// In the enum's declaration order.
constexpr auto kImgNames = std::to_array<std::string_view>({
    "logo_name_slogan",
    "advance_config_tip",
    "art_fusion",
    "bg_conn_active",
    "bg_conn_del",
    "bg_conn_inactive",
    "bg_gen_btn",
    "bg_index_prompt_tip",
    "bg_poster",
    "bg_share_btn",
    "bottom_shadow",
    "btn_index_prompt_bg",
    "canny",
    "depth",
    "floating",
    "icon_add_circle",
    "icon_compare_grey",
    "icon_compare_light",
    "icon_download",
    "ic_advance_config_tip",
    "ic_again",
    "ic_agree",
    "ic_agree_1",
    "ic_ai_settings",
    "ic_arrow_right",
    "ic_back",
    "ic_btn_loading",
    "ic_close",
    "ic_delete",
    "ic_down",
    "ic_download",
    "ic_down_arrow",
    "ic_edit",
    "ic_empty",
    "ic_file",
    "ic_fold",
    "ic_gallery",
    "ic_index_prompt_btn_logo",
    "ic_insert",
    "ic_logo_round",
    "ic_noagree",
    "ic_noagree_1",
    "ic_no_ontop",
    "ic_ontop",
    "ic_prompt_delete",
    "ic_prompt_no_search",
    "ic_prompt_right_close",
    "ic_prompt_right_line",
    "ic_prompt_search",
    "ic_prompt_tab2_more_line",
    "ic_prompt_tab_item_line",
    "ic_prompt_tab_more_line",
    "ic_prompt_tab_more_point",
    "ic_prompt_tab_more_point2",
    "ic_prompt_translate",
    "ic_prompt_word_add_0",
    "ic_prompt_word_add_1",
    "ic_prompt_word_del_0",
    "ic_prompt_word_del_1",
    "ic_refresh",
    "ic_reset",
    "ic_sd",
    "ic_selsect",
    "ic_server",
    "ic_settings",
    "ic_tab_select_btm_line",
    "ic_tip",
    "ic_tip2",
    "ic_up",
    "ic_up_arrow",
    "ic_warn",
    "ic_warn_1",
    "ic_wechat",
    "loading_2x",
    "logo_name",
    "logo_name_1",
    "passwordHide",
    "passwordShow",
    "reset",
    "softEdge",
    "style_placeholder",
});
static_assert(kImgNames.size() == static_cast<std::size_t>(LangImgKey::style_placeholder) + 1, "one name per key");

constexpr KeyNameTable<LangImgKey, kImgNames.size()> kImgTable(kImgNames);
}  // namespace

QString LangImgKeyExtension::name(std::optional<LangImgKey> key) { return kImgTable.name(key); }

std::optional<LangImgKey> LangImgKeyExtension::fromName(const QString& name) { return kImgTable.fromName(name); }

const std::vector<LangImgKey>& LangImgKeyExtension::values() {
  static const std::vector<LangImgKey> all = kImgTable.values();
  return all;
}

}  // namespace l10n
