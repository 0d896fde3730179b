/*
 * Converts the sensitive-word record between JSON and a string list. Any element that is not text
 * fails the whole read rather than being skipped.
 */
#include "app/entity/forbidden_word.h"

#include "app/entity/strict_json.h"

ForbiddenWord ForbiddenWord::fromJson(const Json& json) {
  ForbiddenWord result;
  for (const Json& word : strict_json::list(json, "word")) {
    if (!word.is_string()) throw RecordReadError("\"word\" holds an element that is not a text");
    result.word << QString::fromStdString(word.get<std::string>());
  }
  return result;
}

Json ForbiddenWord::toJson() const {
  Json words = Json::array();
  for (const QString& w : word) words.push_back(w.toStdString());
  return Json{{"word", words}};
}
