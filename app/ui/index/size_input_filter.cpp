#include "app/ui/index/size_input_filter.h"

#include <QRegularExpression>

SizeInputFilter::Result SizeInputFilter::apply(const QString& edited) {
  // ASCII digits only: other scripts' digits would pass a \d but not the number reading.
  static const QRegularExpression leading(QStringLiteral("^[0-9]+\\.?[0-9]{0,2}"));
  const QRegularExpressionMatch match = leading.match(edited);
  const QString kept = match.hasMatch() ? match.captured(0) : QString();
  if (kept.isEmpty()) return {Verdict::accepted, kept};
  bool isWhole = false;
  const qlonglong value = kept.toLongLong(&isWhole);
  if (!isWhole) return {Verdict::notWhole, kept};
  if (value > kMaxSize) return {Verdict::tooLarge, kept};
  return {Verdict::accepted, kept};
}
