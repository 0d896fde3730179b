#include "app/ai_engine/ai_engine_item_entity.h"

#include <string>

#include <QRandomGenerator>

#include "app/entity/strict_json.h"
#include "app/l10n/i18n.h"

namespace ai_engine {

namespace {
QString engineItemText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string())
    throw RecordReadError(std::string("AIEngineItemEntity: \"") + key + "\" is not a text");
  return QString::fromStdString(it->get<std::string>());
}
}  // namespace

QString AIEngineItemEntity::name() const {
  if (engine == QLatin1String(kEngineServer)) return I18N::text(LangKey::engine_trial);
  if (nickname) return *nickname;
  if (engine == QLatin1String(kEngineStableDiffusion)) return I18N::text(LangKey::engine_sd);
  return I18N::text(LangKey::engine_trial);
}

AIEngineItemEntity AIEngineItemEntity::newDefEntity(bool curUse, const QString& engine,
                                                    std::optional<QString> engineId) {
  AIEngineItemEntity item;
  // 53 bits keep the id exact should anything read it back as a double; a clash would make add()
  // replace somebody else's entry, so the range is kept wide.
  item.id = engineId ? *engineId : QString::number(QRandomGenerator::global()->generate64() >> 11);
  item.engine = engine;
  item.curUse = curUse;
  if (engine == QLatin1String(kEngineStableDiffusion)) {
    item.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(QString::fromLatin1(StableDiffusionConnCfg::kDefaultHost));
  } else if (engine == QLatin1String(kEngineServer)) {
    item.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(QString());
  }
  return item;
}

AIEngineItemEntity AIEngineItemEntity::fromJson(const Json& json) {
  strict_json::requireObject(json, "AIEngineItemEntity");
  AIEngineItemEntity item;
  item.id = engineItemText(json, "id");
  item.engine = engineItemText(json, "engine");
  auto name = json.find("name");
  if (name != json.end() && !name->is_null()) {
    if (!name->is_string()) throw RecordReadError("AIEngineItemEntity: \"name\" is not a text");
    item.nickname = QString::fromStdString(name->get<std::string>());
  }
  auto curUse = json.find("curUse");
  if (curUse == json.end() || !curUse->is_boolean())
    throw RecordReadError("AIEngineItemEntity: \"curUse\" is not a bool");
  item.curUse = curUse->get<bool>();
  // Both engine kinds always write the connection settings; an entry without them (written by hand)
  // is still usable as an entry, it just has no host to match or connect to.
  auto cfg = json.find("stableDiffusionCfg");
  if (cfg != json.end() && !cfg->is_null()) item.stableDiffusionCfg = StableDiffusionConnCfg::fromJson(*cfg);
  return item;
}

Json AIEngineItemEntity::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["engine"] = engine.toStdString();
  json["name"] = nickname ? Json(nickname->toStdString()) : Json(nullptr);
  json["curUse"] = curUse;
  json["stableDiffusionCfg"] = stableDiffusionCfg ? stableDiffusionCfg->toJson() : Json(nullptr);
  return json;
}

}  // namespace ai_engine
