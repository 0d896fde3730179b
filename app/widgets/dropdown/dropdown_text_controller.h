#pragma once

#include <QObject>
#include <QString>

namespace widgets {

// The chosen value of a dropdown. The caller owns it, so the value outlives every opening of the
// panel and the caller can read or preset it at any time.
class DropdownTextController : public QObject {
  Q_OBJECT
 public:
  explicit DropdownTextController(QString text = {}, QObject* parent = nullptr);

  const QString& text() const { return text_; }
  // Notifies only on a real change, so listeners never see the same value twice in a row.
  void setText(const QString& text);
  void clear() { setText(QString()); }

 signals:
  void textChanged(const QString& text);

 private:
  QString text_;
};

}  // namespace widgets
