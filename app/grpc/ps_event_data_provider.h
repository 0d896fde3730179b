#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "foundation/base/json.h"

namespace ps_link {

// The main window's state that the event server reports to tool windows. The panel, login and
// usage-log code install their own provider at start-up; until then these defaults answer.
class PsEventDataProvider {
 public:
  virtual ~PsEventDataProvider() = default;

  // Whether the generation panel is in any state but Normal.
  virtual bool isAIGenerating() const;
  // Style categories of the login reply, each in its JSON form.
  virtual Json mixStyleList() const;
  // The operation word of the panel's current parameters.
  virtual QString currentAIOperate() const;
  // Prompt categories of the login reply, each in its JSON form.
  virtual Json promptTypeList() const;
  // The common request parameters, as an object.
  virtual Json commonParams() const;
  // Sends one usage event through the window's usage log.
  virtual void sendAliLog(const QString& event, const std::optional<QString>& value);

  // Installs the current window's provider (replacing an earlier one).
  static void install(std::shared_ptr<PsEventDataProvider> provider);
  // The current window's provider, or the defaults.
  static PsEventDataProvider& current();
};

}  // namespace ps_link
