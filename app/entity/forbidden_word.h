#pragma once

#include <QStringList>

#include "foundation/base/json.h"

// The sensitive-word call's data.
struct ForbiddenWord {
  QStringList word;

  // Raises RecordReadError unless "word" is a list of texts.
  static ForbiddenWord fromJson(const Json& json);
  Json toJson() const;
};
