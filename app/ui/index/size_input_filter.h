#pragma once

#include <QString>

// The filter of the index screen's width and height fields, applied to each edit.
struct SizeInputFilter {
  static constexpr int kMaxSize = 2048;

  enum class Verdict {
    // The field takes `text` (possibly emptied or cut short).
    accepted,
    // Over the limit: the field keeps its previous text.
    tooLarge,
    // Not a whole number (a point, or too many digits): the field keeps its previous text.
    notWhole,
  };

  struct Result {
    Verdict verdict;
    QString text;
  };

  // Keeps the leading digits (with at most a point and two decimals) of `edited` and judges them.
  static Result apply(const QString& edited);
};
