/*
 * Keeps each window's language and its text and image tables in a WindowScope slot, loads the
 * tables from shipped JSON assets and looks texts and images up in them. A text comes from the
 * current language's table, then from the zh_CN table, and otherwise is the key name itself.
 * Language changes go through switchTo, which restores the old language when loading fails, and
 * then announce UpdateLang on the event bus.
 */
#include "app/l10n/i18n.h"

#include "app/event/global_events.h"
#include "app/l10n/asset_x.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace l10n {
namespace {
const QString kLangEntry = QStringLiteral("lang");
const QString kImgTablePath = QStringLiteral("assets/json/lang/img.json");

struct I18NState {
  // The tables stay null until LoadLangCfg succeeds; texts asked for before that come back as
  // their key names.
  Lang currentLang = Lang::en_US;
  std::shared_ptr<const Json> current;
  std::shared_ptr<const Json> defaults;
  std::shared_ptr<const Json> img;
};

I18NState& state() { return base::WindowScope::current().slot<I18NState>(); }

// Held as shared const tables, so currentTable and the other accessors can hand them out while a
// reload swaps in new ones.
std::shared_ptr<const Json> readTable(const QString& assetPath) {
  auto table = std::make_shared<const Json>(AssetX::readJson(assetPath));
  if (!table->is_object()) throw AssetError(QStringLiteral("asset %1 is not a JSON object").arg(assetPath));
  return table;
}

// The entry's text, or nothing when the table lacks it.
std::optional<QString> entryOf(const std::shared_ptr<const Json>& table, const std::string& name, const char* which) {
  if (!table) return std::nullopt;
  const auto it = table->find(name);
  if (it == table->end()) return std::nullopt;
  // A present entry of the wrong type is a defect of the build and raises, unlike a missing entry.
  if (!it->is_string()) {
    throw AssetError(QStringLiteral("%1 text table entry \"%2\" is not a text")
                         .arg(QLatin1String(which), QString::fromStdString(name)));
  }
  return QString::fromStdString(it->get<std::string>());
}

Lang langOfCode(const QString& code) {
  const std::optional<Lang> lang = LangExtension::fromCode(code);
  if (!lang && !code.isEmpty()) {
    LogX::w(QStringLiteral("unknown language \"%1\", using zh_CN").arg(code));
  }
  // An empty or unknown code gives zh_CN; only the unknown one is logged.
  return lang.value_or(Lang::zh_CN);
}

// Switches the language and loads its tables; a failed load leaves language and tables as they were.
QCoro::Task<void> switchTo(Lang lang) {
  I18NState& s = state();
  const Lang previous = s.currentLang;
  // Set before loading, because LoadLangCfg reads the language from the state.
  s.currentLang = lang;
  try {
    co_await I18N::LoadLangCfg();
  } catch (...) {
    s.currentLang = previous;
    throw;
  }
}
}  // namespace

Lang I18N::currentLang() { return state().currentLang; }

QCoro::Task<void> I18N::initCurrentLang() {
  const auto& sp = services_factory::of<storage_wrapper::SP>();
  const QString code = sp.get<QString>(kLangEntry, QString()).value_or(QString());
  // Only picks the language; the tables are loaded by LoadLangCfg.
  state().currentLang = langOfCode(code);
  co_return;
}

QCoro::Task<void> I18N::LoadLangCfg() {
  I18NState& s = state();
  // All three tables are read before any is stored, so a missing or malformed asset leaves the old
  // tables in place.
  auto img = readTable(kImgTablePath);
  auto defaults = readTable(AssetX::jsonPath(QStringLiteral("lang/zh_CN.json")));
  // zh_CN shares the defaults table instead of reading the same file twice.
  auto current = s.currentLang == Lang::zh_CN
                     ? defaults
                     : readTable(AssetX::jsonPath(QStringLiteral("lang/") + LangExtension::code(s.currentLang) +
                                                  QStringLiteral(".json")));
  s.img = std::move(img);
  s.defaults = std::move(defaults);
  s.current = std::move(current);
  co_return;
}

QString I18N::text(LangKey key) { return textSpecial(LangKeyExtension::name(key)); }

QString I18N::textSpecial(const QString& name) {
  const I18NState& s = state();
  const std::string key = name.toStdString();
  std::optional<QString> value = entryOf(s.current, key, "current");
  if (!value) {
    // The miss is logged even when the defaults table still has the key.
    LogX::e(QStringLiteral("未定义多语言字符串: ") + name);
    value = entryOf(s.defaults, key, "default");
  }
  // When neither table holds the key, the name itself is shown.
  QString text = value.value_or(name);
  // The tables write line breaks as the two characters backslash and n; this turns them into real
  // newlines.
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return text;
}

// Replaces every "%s"; for example, "Hi %s" with "x" gives "Hi x".
QString I18N::textFormat(LangKey key, const QString& value) { return text(key).replace(QStringLiteral("%s"), value); }

QString I18N::img(LangImgKey key, ImgSystem system) {
  const I18NState& s = state();
  const QString name = LangImgKeyExtension::name(key);
  const auto missing = [&name] { return AssetError(QStringLiteral("no image record for \"%1\"").arg(name)); };
  // Unlike texts, images raise AssetError when the table or the record is missing.
  if (!s.img) throw missing();
  const auto it = s.img->find(name.toStdString());
  if (it == s.img->end()) throw missing();
  const ImgRecord record = ImgRecord::fromJson(*it);
  // Per-language records get the current language's image folder between "assets/image/" and the
  // file name.
  return AssetX::imagePath(record.file(system),
                           record.isPerLang() ? std::optional<QString>(getLangPath()) : std::nullopt);
}

QString I18N::getLangPath() { return LangExtension::imageFolder(state().currentLang); }

QCoro::Task<void> I18N::setLang(Lang lang) {
  co_await switchTo(lang);
  event_wrapper::sendEvent(UpdateLang());
  // The event goes out before the choice is saved; a failed switch throws before either happens.
  co_await services_factory::of<storage_wrapper::SP>().set(kLangEntry, LangExtension::code(lang));
}

QCoro::Task<void> I18N::reloadLang(QString code) {
  // Unlike setLang, the code is not saved, and an unknown code switches to zh_CN.
  co_await switchTo(langOfCode(code));
  event_wrapper::sendEvent(UpdateLang());
  LogX::d(QStringLiteral("重新加载语言:") + code);
}

std::shared_ptr<const Json> I18N::currentTable() { return state().current; }
std::shared_ptr<const Json> I18N::defaultTable() { return state().defaults; }
std::shared_ptr<const Json> I18N::imgTable() { return state().img; }

}  // namespace l10n
