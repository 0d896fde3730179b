#pragma once

#include <memory>
#include <optional>
#include <typeinfo>

#include "foundation/base/json.h"
#include "foundation/base/plain_text_error.h"
#include "foundation/bramble/i_wrapper.h"
#include "foundation/bramble/readable_type_name.h"
#include "foundation/bramble/view_stat.h"
#include "foundation/router_wrapper/route_settings.h"

namespace bramble {

// Base of every bloc state. Blocs hold states as std::shared_ptr<S>; a handler changes a clone and
// emits it, so the state a view drew stays as it was drawn.
class IState : public IWrapper {
 public:
  IState() = default;
  IState(const IState&) = default;
  IState& operator=(const IState&) = default;
  ~IState() override = default;

  ViewStat viewStat = ViewStat::LOADING;
  std::optional<router_wrapper::RouteSettings> settings;  // empty until init

  // Stores the route settings and hands non-null arguments to readArguments; a route opened
  // without arguments leaves every field at its default.
  virtual void init(const router_wrapper::RouteSettings& routeSettings);

  // A copy of the most derived class with every field, view status and settings included.
  std::shared_ptr<IState> clone() const { return cloneState(); }

 protected:
  // Reads what the page needs from its route arguments; never called with null.
  virtual void readArguments(const Json& arguments);
  virtual std::shared_ptr<IState> cloneState() const = 0;
};

// Gives a state class its typed clone() by copy construction:
//   class IndexState : public bramble::CloneableState<IndexState> { ... };
//   class CropState : public bramble::CloneableState<CropState, BaseAIState> { ... };
// (BaseAIState itself being a CloneableState<BaseAIState>). clone() always copies the most derived
// class, whichever base it is called through.
template <class Self, class Base = IState>
class CloneableState : public Base {
 public:
  using Base::Base;

  std::shared_ptr<Self> clone() const { return std::static_pointer_cast<Self>(this->cloneState()); }

 protected:
  std::shared_ptr<IState> cloneState() const override {
    // A subclass that skipped CloneableState would be copied as this class: lose its fields silently.
    if (typeid(*this) != typeid(Self)) {
      throw base::PlainTextError(QStringLiteral("state class %1 must derive from CloneableState of itself")
                                     .arg(detail::readableTypeName(typeid(*this))));
    }
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// A fresh state of class S started from the page's route settings.
template <class S>
std::shared_ptr<S> makeState(const router_wrapper::RouteSettings& routeSettings) {
  auto state = std::make_shared<S>();
  state->init(routeSettings);
  return state;
}

}  // namespace bramble
