#pragma once

#include <QString>

#include "foundation/base/json.h"

// The product's build settings. Values come from the CMake cache; a non-release build also reads
// overrides from the JSON file named by LUMETRA_CONFIG_OVERRIDES (tests and the local stand-in
// stack point hosts and ports at loopback that way). Release builds ignore the variable.
struct BuildConfig {
  bool isReleaseMode = false;
  bool testService = false;
  // The test login's account (test-service builds); never logged.
  QString testLoginEmail;
  QString testLoginPassword;
  int appVersion = 4;
  QString appVersionName;
  bool consoleSwitch = false;
  int jsxVersion = 20;
  // Base64 of the raw Ed25519 public key that downloaded scripts must be signed with; empty accepts none.
  QString jsxSigningPublicKey;
  bool mainAlwaysOnTop = false;
  bool toolAlwaysOnTop = false;
  QString jsxHost;
  int jsxPort = 61201;
  QString psEventHost;
  int psEventPort = 61203;
  double mainDesignFactor = 0.7;
  double toolDesignFactor = 0.8;
  double designScreenWidth = 1920;
  double designScreenHeight = 1056;
  QString debugWindowName;
  QString storeKeyText;
  bool showSettingsSwitchRow = false;
  int listItemAnimationMs = 10;
  QString styleImageBase;
  // The online help document, without an anchor.
  QString helpDocUrl;
  // Hosts are kept base64-encoded in the binary and decoded on read.
  QString domainReleaseB64;
  QString domainDebugB64;
  QString webUrlReleaseB64;
  QString webUrlTestB64;
  // The usage log's host. An override may name a whole base ("http://127.0.0.1:<port>") so a
  // non-release build can talk to the loopback stand-in.
  QString aliLogHostB64;
  // Settings of later subsystems and stand-in addresses that only overrides set.
  Json extra = Json::object();

  bool autoStartPs() const { return isReleaseMode; }

  static const BuildConfig& get();
  // Tests adjust settings in place; the product never calls this.
  static BuildConfig& mutableForTests();

  // Defaults, then the overrides file when allowed. Throws on an override file that cannot be read.
  static BuildConfig load();
  void applyOverrides(const Json& overrides);
};

// Decodes a base64 text and maps each decoded byte to one character, as the hosts are stored.
QString decodeHostText(const QString& base64);
