#pragma once

// How a login is made: again with a stored token, or with an account and a password.
enum class EnumLoginType { Default, Account };

// The value the service knows the kind by.
inline int loginTypeCode(EnumLoginType type) { return type == EnumLoginType::Account ? 1 : 999; }
