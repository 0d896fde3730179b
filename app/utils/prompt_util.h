#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/base/json.h"

// Moves a prompt between its text form (comma-separated) and the list of prompt words the screens
// show. Word is the prompt-word record: `id`, `level`, `name`, `key` (a text, possibly optional),
// toJson/fromJson.
class PromptUtil {
 public:
  // Full-width commas become ",", line breaks go, runs of blanks become one. Nothing is trimmed.
  static QString checkPromptStr(const QString& prompt);

  template <class Word>
  static QString promptArrToStr(const QList<Word>& words) {
    QStringList keys;
    for (const Word& word : words) keys << keyText(word.key);
    return keys.join(QLatin1Char(','));
  }

  // The words of the prompt in the order they stand in it. Words of `known` are reused, so they
  // keep their ids, names and levels, and a known key that holds commas stays one word.
  template <class Word>
  static QList<Word> promptStrToArr(const QString& prompt, const QList<Word>& known) {
    QStringList keys;
    std::vector<int> idGroups;
    for (qsizetype i = 0; i < known.size(); ++i) {
      keys << keyText(known[i].key);
      int group = static_cast<int>(i);
      for (qsizetype j = 0; j < i; ++j) {
        if (known[j].id == known[i].id) {
          group = static_cast<int>(j);
          break;
        }
      }
      idGroups.push_back(group);
    }
    QList<Word> result;
    for (const PlanStep& step : planPromptWords(prompt, keys, idGroups)) {
      switch (step.source) {
        case PlanStep::Source::known:
          result << known[step.index];
          break;
        case PlanStep::Source::spare:
          result << Word::fromJson(known[step.index].toJson());
          break;
        case PlanStep::Source::fresh:
          result << Word::fromJson(freshWordJson(step.key));
          break;
      }
    }
    return result;
  }

  // One word of promptStrToArr's answer: a known word whose key holds commas, a copy of a known
  // word matched by its key, or a new word for the key.
  struct PlanStep {
    enum class Source { known, spare, fresh };
    Source source;
    int index = -1;  // into the known words; -1 for a new word
    QString key;
  };

  // The word order of promptStrToArr over the known words' keys; idGroups[i] is the first known
  // index that shares word i's id.
  static std::vector<PlanStep> planPromptWords(const QString& prompt, const QStringList& knownKeys,
                                               const std::vector<int>& idGroups);

  static QString keyText(const QString& key) { return key; }
  static QString keyText(const std::optional<QString>& key) { return key.value_or(QString()); }

  // A new word's JSON: the current epoch milliseconds as id, level 0, no name.
  static Json freshWordJson(const QString& key);
};
