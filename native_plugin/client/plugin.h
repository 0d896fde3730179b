#pragma once

namespace native_plugin {

// Base of every plug-in object; its registrar owns it and destroys it with itself.
class Plugin {
 public:
  Plugin() = default;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  virtual ~Plugin() = default;
};

}  // namespace native_plugin
