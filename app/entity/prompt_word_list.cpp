/*
 * Reads and writes prompt-word entries, the lists and pages that carry them, and a translation.
 * PromptWordList and PromptTranslate require objects. PromptWordSuperList reads its own fields
 * tolerantly but parses each entry with the strict item reader, so one non-object entry fails the
 * whole page.
 */
#include "app/entity/prompt_word_list.h"

#include "app/entity/strict_json.h"

PromptWordListItem PromptWordListItem::fromJson(const Json& json) {
  strict_json::requireObject(json, "a prompt word");
  PromptWordListItem item;
  item.id = strict_json::optInt(json, "id");
  // level alone is a plain integer read with safe_convert, so toJson always writes it as a number,
  // never as null.
  item.level = safe_convert::asInt(json, "level");
  item.name = strict_json::optString(json, "name");
  item.key = strict_json::optString(json, "key");
  return item;
}

Json PromptWordListItem::toJson() const {
  return Json{{"id", strict_json::orNull(id)},
              {"level", level},
              {"key", strict_json::orNull(key)},
              {"name", strict_json::orNull(name)}};
}

PromptWordList PromptWordList::fromJson(const Json& json) {
  strict_json::requireObject(json, "the prompt word list");
  PromptWordList words;
  words.list = strict_json::listOf<PromptWordListItem>(json, "list");
  words.page_size = strict_json::optInt(json, "page_size");
  return words;
}

Json PromptWordList::toJson() const {
  // An unset page_size is written as null rather than leaving the key out.
  return Json{{"list", strict_json::toJsonList(list)}, {"page_size", strict_json::orNull(page_size)}};
}

PromptWordSuperList PromptWordSuperList::fromJson(const Json& json) {
  PromptWordSuperList page;
  // Entries are parsed in list order, and the first one that fails the item reader raises before
  // hasMore, page or isSuc are read.
  for (const Json& word : safe_convert::asList(json, "list")) page.list.push_back(PromptWordListItem::fromJson(word));
  page.hasMore = safe_convert::asBool(json, "hasMore");
  page.page = safe_convert::asInt(json, "page");
  page.isSuc = safe_convert::asBool(json, "isSuc");
  return page;
}

Json PromptWordSuperList::toJson() const {
  return Json{{"list", strict_json::toJsonList(list)}, {"hasMore", hasMore}, {"page", page}, {"isSuc", isSuc}};
}

PromptTranslate PromptTranslate::fromJson(const Json& json) {
  strict_json::requireObject(json, "the translation");
  return {strict_json::optString(json, "translate")};
}

Json PromptTranslate::toJson() const { return Json{{"translate", strict_json::orNull(translate)}}; }
