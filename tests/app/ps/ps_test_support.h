#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "app/entity/login_entity.h"
#include "app/global/build_config.h"
#include "app/ps/ps_client.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/app/utils/qt_printers.h"

namespace ps_test {

// Only bounds a broken run; nothing waits for a time.
inline constexpr int kWaitMs = 30000;

// An Ed25519 key pair made with OpenSSL for the signed-download cases.
class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  QString publicKeyBase64() const;
  // The private key as a PEM text, as the release packer reads it.
  QByteArray privateKeyPem() const;
  // Base64 text of the raw 64-byte signature of `script` served as `name` for `version`, as a
  // release publishes it beside the script.
  QByteArray signatureText(const QString& name, std::int64_t version, const QByteArray& script) const;
  // The same text for a signature over exactly `message`.
  QByteArray signRaw(const QByteArray& message) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

// What a release build stores: base64 of the UTF-8 text, each code unit then scrambled so that
// Utils::decrypt restores it.
QString scramble(const QString& text);

QString readText(const QString& path);
void writeText(const QString& path, const QByteArray& bytes);

// A window with its own asset tree of scripts, a login reply the test edits and a file host.
class PsFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "assets/text/<name>" into the window's asset tree.
  void putAsset(const QString& name, const QByteArray& text);
  // The five development scripts, the base one with a parameter line for every value.
  void putDevAssets();
  // Serves `script` and its signature (by default the one for `name` and the announced version) on
  // the file host under the release path of `name`.
  void hostScript(const QString& name, const QByteArray& script, std::optional<QByteArray> signature = std::nullopt);
  std::shared_ptr<PSClient> makeClient(PSClientTimings timings = {});
  QString appData() const;

  template <class T>
  T run(QCoro::Task<T>&& task) {
    return base::runToCompletion(std::move(task), kWaitMs);
  }

  base::WindowScope scope_{0};
  BuildConfig savedConfig_;
  QTemporaryDir assets_;
  std::shared_ptr<BaseInfo> login_ = std::make_shared<BaseInfo>();
  fake_http::FakeHttpServer host_;
  SigningKey key_;
};

// The base script used by the runner tests: includes, then one parameter line for all 18 values.
QByteArray baseScriptTemplate();

}  // namespace ps_test
