// The engine's data folder and the fixed-runtime install mode.

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <orrel/shell.hpp>

#include "webview_engine.hpp"

namespace orrel::win32 {
namespace {

// Reads the variable named by browser_folder_variable. A zero length covers both "not set" and
// "set to empty", and either gives nullopt.
std::optional<std::wstring> folder_variable() {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(browser_folder_variable, value, 1024);
  if (length == 0) return std::nullopt;
  return std::wstring(value, length);
}

// The running test executable's folder. A relative fixed-runtime folder is expected to be resolved
// against it.
std::filesystem::path executable_folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

class WebviewEngine : public ::testing::Test {
 protected:
  // Each test starts with the variable unset. folder_ is an absolute path under the temp folder;
  // it is only compared and never created.
  void SetUp() override {
    SetEnvironmentVariableW(browser_folder_variable, nullptr);
    folder_ = std::filesystem::temp_directory_path() / "orrel-webview-engine-test";
  }
  // Cleared again so the value set by the fixed-runtime test does not reach later tests in the
  // same process.
  void TearDown() override { SetEnvironmentVariableW(browser_folder_variable, nullptr); }

  std::filesystem::path folder_;
};

// A relative folder comes back joined to the executable's folder, while an absolute one comes back
// unchanged.
TEST_F(WebviewEngine, FixedRuntimePointsTheLoaderAtItsFolder) {
  apply_webview_install_mode(WebviewFixedRuntime{"webview-runtime"});
  EXPECT_EQ(folder_variable(), (executable_folder() / "webview-runtime").wstring());

  apply_webview_install_mode(WebviewFixedRuntime{folder_});
  EXPECT_EQ(folder_variable(), folder_.wstring());
}

// The variable is not reset between modes, so a mode that set it would fail its own check and
// every later one.
TEST_F(WebviewEngine, OtherInstallModesLeaveTheLoaderAlone) {
  const WebviewInstallMode modes[] = {WebviewSkip{}, WebviewDownloadBootstrapper{true},
                                      WebviewEmbedBootstrapper{}, WebviewOfflineInstaller{}};
  for (const WebviewInstallMode& mode : modes) {
    apply_webview_install_mode(mode);
    EXPECT_EQ(folder_variable(), std::nullopt);
  }
}

// The default is LocalAppData joined with the identifier, and window.data_directory overrides it.
// The known-folder string is freed only after it has been copied into the path.
TEST_F(WebviewEngine, DataFolderIsTheIdentifiersUnderLocalAppData) {
  wchar_t* local = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
  const std::filesystem::path expected = std::filesystem::path(local) / "com.tolvanic.lumra";
  CoTaskMemFree(local);

  AppConfig config;
  config.identifier = "com.tolvanic.lumra";
  WindowSpec window;
  EXPECT_EQ(web_data_folder(config, window), expected);
  window.data_directory = folder_;
  EXPECT_EQ(web_data_folder(config, window), folder_);
}

}  // namespace
}  // namespace orrel::win32
