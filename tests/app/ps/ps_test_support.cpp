#include "tests/app/ps/ps_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "app/l10n/asset_x.h"
#include "app/ps/script_signature.h"
#include "app/utils/utils.h"

namespace ps_test {

struct SigningKey::Key {
  EVP_PKEY* pkey = nullptr;
};

SigningKey::SigningKey() : key_(std::make_unique<Key>()) {
  key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key_->pkey) throw std::runtime_error("cannot make an Ed25519 key");
}

SigningKey::~SigningKey() { EVP_PKEY_free(key_->pkey); }

QString SigningKey::publicKeyBase64() const {
  QByteArray raw(32, '\0');
  size_t size = static_cast<size_t>(raw.size());
  EVP_PKEY_get_raw_public_key(key_->pkey, reinterpret_cast<unsigned char*>(raw.data()), &size);
  return QString::fromLatin1(raw.toBase64());
}

QByteArray SigningKey::privateKeyPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key_->pkey, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QByteArray pem(data, static_cast<qsizetype>(size));
  BIO_free(bio);
  return pem;
}

QByteArray SigningKey::signatureText(const QString& name, std::int64_t version, const QByteArray& script) const {
  return signRaw(ScriptSignature::signedMessage(name, version, script));
}

QByteArray SigningKey::signRaw(const QByteArray& script) const {
  QByteArray signature(64, '\0');
  size_t size = static_cast<size_t>(signature.size());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->pkey);
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                 reinterpret_cast<const unsigned char*>(script.constData()), static_cast<size_t>(script.size()));
  EVP_MD_CTX_free(context);
  return signature.toBase64() + "\n";
}

QString scramble(const QString& text) {
  const QString encoded = QString::fromLatin1(text.toUtf8().toBase64());
  QString out;
  for (const QChar c : encoded) out.append(QChar(static_cast<char16_t>((c.unicode() ^ Utils::kDecryptMask) << 1)));
  return out;
}

QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

QByteArray baseScriptTemplate() {
  const QStringList keys = {"pid",
                            "type",
                            "include_folder",
                            "callback_tag",
                            "padding",
                            "is_follow_size",
                            "input_size",
                            "amplify",
                            "output_folder",
                            "callback_file_name",
                            "config_file_name",
                            "origin_file_name",
                            "mask_file_name",
                            "extend_file_name",
                            "extend_ori_file_name",
                            "ai_file_name",
                            "extra_data",
                            "DEBUG"};
  QString line = QStringLiteral("var LUMETRA_PARAMS = <p>");
  for (const QString& key : keys) line += QStringLiteral("<%1><![CDATA[${%1}]]></%1>").arg(key);
  line += QStringLiteral("</p>;");
  return (QStringLiteral("#include \"json2.js\"\n#include \"run.jsx\"\n") + line + QStringLiteral("\n")).toUtf8();
}

void PsFixture::SetUp() {
  savedConfig_ = BuildConfig::get();
  BuildConfig::mutableForTests().isReleaseMode = false;
  BuildConfig::mutableForTests().testService = false;
  BuildConfig::mutableForTests().jsxSigningPublicKey = key_.publicKeyBase64();
  ASSERT_TRUE(assets_.isValid());
  AssetX::setRoot(assets_.path());
  // Each test provisions afresh from an empty user folder.
  QDir(appData() + "/files").removeRecursively();
  QDir(appData() + "/export").removeRecursively();
  host_.start();
  login_->version_jsx = 20;
}

void PsFixture::TearDown() { BuildConfig::mutableForTests() = savedConfig_; }

QString PsFixture::appData() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

void PsFixture::putAsset(const QString& name, const QByteArray& text) {
  writeText(assets_.path() + "/assets/text/" + name, text);
}

void PsFixture::putDevAssets() {
  putAsset("json2.js", "// json2\n");
  putAsset("ps.jsx", baseScriptTemplate());
  putAsset("lumetra.jsx", "// lumetra\n");
  putAsset("utils.js", "// utils\n");
  putAsset("run.jsx", "// run\n");
}

void PsFixture::hostScript(const QString& name, const QByteArray& script, std::optional<QByteArray> signature) {
  const QString folder = QStringLiteral("/jsx/release/%1/").arg(BuildConfig::get().appVersion);
  host_.route("GET", folder + name, fake_http::FakeReply::bytes(script));
  host_.route(
      "GET", folder + name + ".sig",
      fake_http::FakeReply::text(signature ? *signature : key_.signatureText(name, login_->version_jsx, script)));
}

std::shared_ptr<PSClient> PsFixture::makeClient(PSClientTimings timings) {
  const std::shared_ptr<BaseInfo> login = login_;
  const QString domain = host_.url("/");
  return std::make_shared<PSClient>(PsLoginSource{[login] { return *login; }, [domain] { return domain; }}, timings);
}

}  // namespace ps_test
