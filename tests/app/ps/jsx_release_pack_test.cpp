// The release packer's signing step, as a release publishes the scripts on the file host.
#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "app/ps/script_signature.h"
#include "app/utils/utils.h"
#include "tests/app/ps/ps_test_support.h"

namespace ps_test {
namespace {

// Each test gets a source folder in a temporary directory, holding ps.jsx (which includes run.jsx)
// and a private key file.
class JsxReleasePackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    writeText(dir_.filePath("src/ps.jsx"), "#include \"run.jsx\"\nvar lumetraBase = 1;\n");
    writeText(dir_.filePath("src/run.jsx"), "// run\n");
    writeText(dir_.filePath("key.pem"), key_.privateKeyPem());
  }

  // The options go before the source folder, the output folder and the script names. The packer's
  // exit code is returned, or -1 if it did not exit normally, and standard error is kept for
  // failure messages.
  int pack(QStringList options) {
    QProcess process;
    process.setProgram(QStringLiteral(JSX_RELEASE_PACK_PATH));
    process.setArguments(options << dir_.filePath("src") << dir_.filePath("out") << "ps.jsx"
                                 << "ps.jsx"
                                 << "run.jsx");
    process.start();
    EXPECT_TRUE(process.waitForFinished(60000));
    errors_ = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QByteArray packed(const QString& file) const {
    QFile in(dir_.filePath("out/" + file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  SigningKey key_;
  QByteArray errors_;
};

// Each script is written under the hash of its name. Its signature verifies only with version 23
// and only under the hashed name, not the plain one.
TEST_F(JsxReleasePackTest, SignsEachPackedScriptForItsNameAndTheVersion) {
  ASSERT_EQ(pack({"--sign", dir_.filePath("key.pem"), "23"}), 0) << errors_.toStdString();
  for (const char* script : {"ps.jsx", "run.jsx"}) {
    SCOPED_TRACE(script);
    const QString name = Utils::hash(QString::fromLatin1(script));
    const QByteArray bytes = packed(name);
    const QByteArray signature = packed(name + ".sig");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(ScriptSignature::verify(name, 23, bytes, signature, key_.publicKeyBase64()));
    EXPECT_FALSE(ScriptSignature::verify(name, 22, bytes, signature, key_.publicKeyBase64()));
    EXPECT_FALSE(ScriptSignature::verify(QString::fromLatin1(script), 23, bytes, signature, key_.publicKeyBase64()));
  }
}

// Without --sign no .sig file is written. A key file that holds no key, or a version that is not a
// number, makes the packer exit non-zero.
TEST_F(JsxReleasePackTest, SignsNothingUnlessAskedAndRefusesAKeyItCannotUse) {
  ASSERT_EQ(pack({}), 0) << errors_.toStdString();
  EXPECT_TRUE(QDir(dir_.filePath("out")).entryList({"*.sig"}, QDir::Files).isEmpty());

  writeText(dir_.filePath("bad.pem"), "not a key");
  EXPECT_NE(pack({"--sign", dir_.filePath("bad.pem"), "23"}), 0);
  EXPECT_NE(pack({"--sign", dir_.filePath("key.pem"), "latest"}), 0);
}

}  // namespace
}  // namespace ps_test
