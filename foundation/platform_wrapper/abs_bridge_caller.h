#pragma once

#include <QString>

namespace platform_wrapper {

// Handles the calls the native side starts on its own (not answers to ours).
class AbsBridgeCaller {
 public:
  virtual ~AbsBridgeCaller() = default;
  // Answers whether it handles `method`, and handles it when it does. May throw; the native side
  // then receives an error answer.
  virtual bool hasCaller(const QString& method, const QString& data) = 0;
};

}  // namespace platform_wrapper
