/*
 * Tests the marlinx plug-in at three levels. The first level is the pure mapping from a reported
 * major and minor version to the version text. The second loads the built shared library with
 * QLibrary, resolves its C registration entry point and registers it on a fresh plug-in engine,
 * then sends calls over the "marlinx" channel through an ApiBinaryMessenger wrapped around that
 * engine's messenger. The third has the plug-in host load the library from a folder, or log and
 * carry on when the folder is empty. In each engine fixture the engine must exist before its
 * messenger wrapper, and the wrapper must go before the engine.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "native_plugin/client/api_binary_messenger.h"
#include "native_plugin/client/method_channel.h"
#include "native_plugin/host/plugin_host.h"
#include "native_plugin/marlinx/version_probe.h"
#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

using native_plugin::CallbackMethodResult;
using native_plugin::ChannelValue;
using native_plugin::MethodChannel;

namespace {

// Calls one method on a messenger and tells what came back, as text.
std::string call(native_plugin::BinaryMessenger& messenger, const std::string& method, ChannelValue arguments = {}) {
  // Starting from "(no answer)" makes a call whose callbacks never ran fail with readable text.
  // The callbacks capture this local by reference, so only an answer given before invokeMethod
  // returns is seen.
  std::string answer = "(no answer)";
  MethodChannel(messenger, "marlinx")
      .invokeMethod(
          method, std::move(arguments),
          std::make_unique<CallbackMethodResult>(
              [&](const ChannelValue& v) { answer = "success " + native_plugin::describe(v); },
              [&](const std::string& code, const std::string&, const ChannelValue&) { answer = "error " + code; },
              [&] { answer = "not implemented"; }));
  return answer;
}

// On Windows the expected text comes from the same formatting function and the real system probe,
// so no machine's version is hard-coded. Elsewhere the system probe reaches no generation, leaving
// only the prefix with its trailing space.
std::string expectedVersionAnswer() {
#if defined(_WIN32)
  return "success \"" + marlinx::platformVersionText(*marlinx::makeSystemVersionProbe()) + "\"";
#else
  return "success \"Windows \"";
#endif
}

}  // namespace

TEST(VersionProbeTest, TheReportedVersionPicksTheGeneration) {
  const struct {
    int major, minor;
    const char* text;
  } cases[] = {
      {10, 0, "Windows 10+"}, {10, 1, "Windows 10+"}, {11, 0, "Windows 10+"}, {6, 4, "Windows 8"}, {6, 3, "Windows 8"},
      {6, 2, "Windows 8"},    {6, 1, "Windows 7"},    {6, 0, "Windows "},     {5, 1, "Windows "},  {0, 0, "Windows "},
  };
  for (const auto& c : cases) {
    // The streamed "major.minor" names the failing row, since one test runs every case.
    EXPECT_EQ(marlinx::platformVersionText(marlinx::ReportedVersionProbe(c.major, c.minor)), c.text)
        << c.major << "." << c.minor;
  }
}

#if !defined(_WIN32)
TEST(VersionProbeTest, OffWindowsTheSystemProbeReachesNoGeneration) {
  // Whatever this system's own version numbers are, they are not a Windows version.
  const auto probe = marlinx::makeSystemVersionProbe();
  // Failing the 6.1 check means even the lowest generation is out of reach, hence the bare prefix
  // below.
  EXPECT_FALSE(probe->isVersionOrGreater(6, 1, 0));
  EXPECT_EQ(marlinx::platformVersionText(*probe), "Windows ");
}
#endif

// The deliverable itself, loaded the way the program loads it.
class MarlinxLibraryTest : public ::testing::Test {
 protected:
  // An ASSERT failing here stops the test before its body runs, so the tests never call through a
  // null entry point.
  void SetUp() override {
    library.setFileName(QStringLiteral(MARLINX_PLUGIN_PATH));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    registerWithRegistrar = reinterpret_cast<void (*)(LumetraPluginRegistrarRef)>(
        library.resolve("MarlinxPluginCApiRegisterWithRegistrar"));
    ASSERT_NE(registerWithRegistrar, nullptr);
    // The plug-in receives only the registrar handle for "MarlinxPlugin"; registering installs its
    // handler on this engine's messenger, which `host` also wraps.
    registerWithRegistrar(LumetraPluginEngineGetRegistrar(engine, "MarlinxPlugin"));
  }
  void TearDown() override {
    // The wrapper around the engine's messenger is dropped before the engine it points into is
    // destroyed.
    host.reset();
    LumetraPluginEngineDestroy(engine);
  }

  QLibrary library;
  void (*registerWithRegistrar)(LumetraPluginRegistrarRef) = nullptr;
  // Fields initialise in declaration order, so the engine exists before `host` asks it for its
  // messenger.
  LumetraPluginEngineRef engine = LumetraPluginEngineCreate();
  std::unique_ptr<native_plugin::ApiBinaryMessenger> host =
      std::make_unique<native_plugin::ApiBinaryMessenger>(LumetraPluginEngineGetMessenger(engine));
};

TEST_F(MarlinxLibraryTest, AnswersThePlatformVersionWithOrWithoutArguments) {
  const std::string answer = call(*host, "getPlatformVersion");
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(answer.rfind("success \"Windows ", 0), 0u) << answer;
  EXPECT_EQ(answer, expectedVersionAnswer());
  // Extra arguments, whether a map or a list, do not change the answer.
  EXPECT_EQ(call(*host, "getPlatformVersion", native_plugin::ChannelMap{{"verbose", true}}), answer);
  EXPECT_EQ(call(*host, "getPlatformVersion", native_plugin::ChannelList{std::int32_t{1}, "x"}), answer);
}

TEST_F(MarlinxLibraryTest, EveryOtherMethodIsNotImplemented) {
  EXPECT_EQ(call(*host, "launchApplication", native_plugin::ChannelMap{{"path", "Adobe Photoshop 2024"}}),
            "not implemented");
  // Method names match exactly: a different case, a trailing space, an extra or missing character
  // and the empty name all fall through.
  for (const char* method : {"getplatformversion", "GetPlatformVersion", "getPlatformVersion ", "getPlatformVersion2",
                             "getPlatformVersio", ""}) {
    EXPECT_EQ(call(*host, method), "not implemented") << '"' << method << '"';
  }
}

TEST_F(MarlinxLibraryTest, RegisteringAgainWithANewEngineServesThatEngine) {
  LumetraPluginEngineRef second = LumetraPluginEngineCreate();
  {
    // The inner block ends secondHost before the second engine is destroyed, keeping the same
    // order as TearDown.
    native_plugin::ApiBinaryMessenger secondHost(LumetraPluginEngineGetMessenger(second));
    EXPECT_EQ(call(secondHost, "getPlatformVersion"), "not implemented");  // not registered there yet
    registerWithRegistrar(LumetraPluginEngineGetRegistrar(second, "MarlinxPlugin"));
    EXPECT_EQ(call(secondHost, "getPlatformVersion"), expectedVersionAnswer());
  }
  LumetraPluginEngineDestroy(second);
  // The first engine's plug-in outlives the second's.
  EXPECT_EQ(call(*host, "getPlatformVersion"), expectedVersionAnswer());
}

class PluginHostTest : public ::testing::Test {
 protected:
  // Each test keeps a base::WindowScope alive for its whole run while it uses
  // PluginHost::current().
  base::WindowScope scope;
};

TEST_F(PluginHostTest, LoadsThePluginFromTheGivenFolderIntoTheWindowsHost) {
  // loadNativePlugins takes the folder holding the built library, not the library's own path.
  const QString dir = QFileInfo(QStringLiteral(MARLINX_PLUGIN_PATH)).absolutePath();
  EXPECT_TRUE(native_plugin::loadNativePlugins(dir));
  auto& messenger = native_plugin::PluginHost::current().messenger();
  EXPECT_EQ(call(messenger, "getPlatformVersion"), expectedVersionAnswer());
  EXPECT_EQ(call(messenger, "launchApplication", native_plugin::ChannelMap{{"path", "x"}}), "not implemented");
}

TEST_F(PluginHostTest, AMissingLibraryIsLoggedAndTheWindowCarriesOn) {
  auto& console = log_wrapper::ConsoleStorage::shared();
  // Console storage is switched on so the failure message lands in console.logs() to be checked.
  console.enabled = true;
  QTemporaryDir empty;
  EXPECT_FALSE(native_plugin::loadNativePlugins(empty.path()));
  ASSERT_FALSE(console.logs().isEmpty());
  EXPECT_TRUE(console.logs().last().message.startsWith(QStringLiteral("native plug-in marlinx_plugin not loaded")))
      << console.logs().last().message.toStdString();
  // With nothing loaded, the host's messenger still answers, only as not implemented.
  EXPECT_EQ(call(native_plugin::PluginHost::current().messenger(), "getPlatformVersion"), "not implemented");
}
