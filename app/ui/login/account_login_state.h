#pragma once

#include <memory>

#include <QString>

#include "app/widgets/text_field/text_edit_controller.h"
#include "foundation/bramble/i_state.h"

// Clones share the two field controllers. The view writes the typed texts and the password's
// visibility straight into the bloc's current state; the bloc reads them when a login is asked for.
class AccountLoginState : public bramble::CloneableState<AccountLoginState> {
 public:
  using TextCtrl = std::shared_ptr<widgets::TextEditController>;

  TextCtrl emailController = std::make_shared<widgets::TextEditController>();
  TextCtrl passwordController = std::make_shared<widgets::TextEditController>();
  // The fields' texts as last typed, untrimmed.
  QString account;
  QString password;
  bool isPasswordHidden = true;
  // A login was refused; stays on while the screen lives.
  bool isPasswordError = false;
};
