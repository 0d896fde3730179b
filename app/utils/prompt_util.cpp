/*
 * Tidies prompt text and plans how its comma-separated words map onto known keys. planPromptWords
 * first takes out each known key that holds a comma and appears as whole parts of the prompt. It
 * then splits the rest at commas, and each non-blank part reuses a spare known key of the same
 * text or becomes a fresh word. Both passes share one sorted list of part positions that fixes the
 * order of the steps.
 */
#include "app/utils/prompt_util.h"

#include <algorithm>

namespace {
// Inserts `slot` into the sorted order and answers the first index that holds it.
qsizetype placeSlot(std::vector<qsizetype>& order, qsizetype slot) {
  order.push_back(slot);
  std::sort(order.begin(), order.end());
  // Among equal slots, find answers the first, so a later step of the same slot goes before the
  // earlier ones.
  return std::find(order.begin(), order.end(), slot) - order.begin();
}

// With p "a,b,c" and key "b,c" only the tail check matches; with p "ab,c" nothing does, because
// the key must be bounded by commas or the text's ends.
bool takesPart(const QString& p, const QString& key) {
  if (p == key || p.startsWith(key + QLatin1Char(',')) || p.contains(QLatin1Char(',') + key + QLatin1Char(',')))
    return true;
  const QString tail = QLatin1Char(',') + key;
  const qsizetype at = p.indexOf(tail);
  return at >= 0 && at + tail.size() == p.size();
}
}  // namespace

QString PromptUtil::checkPromptStr(const QString& prompt) {
  QString text = prompt;
  text.replace(QStringLiteral("，"), QStringLiteral(","));
  text.remove(QLatin1Char('\n'));
  while (text.contains(QStringLiteral("  "))) text.replace(QStringLiteral("  "), QStringLiteral(" "));
  return text;
}

std::vector<PromptUtil::PlanStep> PromptUtil::planPromptWords(const QString& prompt, const QStringList& knownKeys,
                                                              const std::vector<int>& idGroups) {
  const QString p = checkPromptStr(prompt);
  QString rest = p;
  std::vector<int> spare;
  for (qsizetype i = 0; i < knownKeys.size(); ++i) spare.push_back(static_cast<int>(i));
  std::vector<PlanStep> result;
  std::vector<qsizetype> order;

  for (qsizetype w = 0; w < knownKeys.size(); ++w) {
    const QString& key = knownKeys[w];
    if (!key.contains(QLatin1Char(',')) || !takesPart(p, key)) continue;
    const qsizetype b = rest.indexOf(key);
    if (b < 0) continue;
    // Rest "a,b,x,y" with key "x,y" at 4: left(3) is "a,b", two parts, so slot 2.
    const qsizetype slot = b == 0 ? 0 : rest.left(b - 1).split(QLatin1Char(',')).size();
    // idGroups needs an entry for each known key, or at() throws std::out_of_range.
    const int group = idGroups.at(static_cast<size_t>(w));
    auto same =
        std::find_if(spare.begin(), spare.end(), [&](int s) { return idGroups.at(static_cast<size_t>(s)) == group; });
    if (same != spare.end()) spare.erase(same);
    // The commas around the key stay, so its place remains an empty part.
    rest.remove(b, key.size());
    const qsizetype at = placeSlot(order, slot);
    result.insert(result.begin() + at, PlanStep{PlanStep::Source::known, static_cast<int>(w), key});
  }

  const QStringList parts = rest.split(QLatin1Char(','));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    // A part with padding such as " a" is kept as it is and does not match the key "a".
    if (part.isEmpty() || part == QLatin1String(" ")) continue;
    const qsizetype at = placeSlot(order, i);
    auto match = std::find_if(spare.begin(), spare.end(), [&](int s) { return knownKeys[s] == part; });
    PlanStep step{PlanStep::Source::fresh, -1, part};
    if (match != spare.end()) {
      step = PlanStep{PlanStep::Source::spare, *match, part};
      spare.erase(match);
    }
    result.insert(result.begin() + std::min<qsizetype>(at, static_cast<qsizetype>(result.size())), step);
  }
  return result;
}

Json PromptUtil::freshWordJson(const QString& key) {
  Json json = Json::object();
  // Two words made in the same millisecond get the same id.
  json["id"] = QDateTime::currentMSecsSinceEpoch();
  json["level"] = 0;
  json["key"] = key.toStdString();
  json["name"] = "";
  return json;
}
