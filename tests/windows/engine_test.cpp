// Finding the WebView2 engine the way its loader does, its data folder, and
// the fixed-runtime install mode.

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "under_wine.hpp"
#include "webview_engine.hpp"

namespace orrel::win32 {
namespace {

constexpr wchar_t client_key[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> folder_variable() {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(browser_folder_variable, value, 1024);
  if (length == 0) return std::nullopt;
  return std::wstring(value, length);
}

std::filesystem::path executable_folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

class WebviewEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cases write the user's runtime registration, which on Windows is
    // the real one; the test run's wine prefix has none of its own.
    if (!testing::under_wine()) GTEST_SKIP() << "changes the user's WebView2 registration";
    SetEnvironmentVariableW(browser_folder_variable, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, client_key);
    if (webview_runtime_present()) GTEST_SKIP() << "a WebView2 runtime is installed here";
    folder_ = std::filesystem::temp_directory_path() / "orrel-webview-engine-test";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (!testing::under_wine()) return;
    SetEnvironmentVariableW(browser_folder_variable, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, client_key);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static void set_installed_version(const wchar_t* version) {
    const DWORD bytes = static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t));
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, client_key, L"pv", REG_SZ, version, bytes),
              ERROR_SUCCESS);
  }

  std::filesystem::path folder_;
};

TEST_F(WebviewEngine, InstalledRuntimeIsFoundByItsVersion) {
  const struct {
    const wchar_t* version;
    bool present;
  } cases[] = {
      {L"120.0.2210.91", true},
      {L"0.0.0.0", false},  // what an uninstall leaves behind
      {L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.version)));
    set_installed_version(c.version);
    EXPECT_EQ(webview_runtime_present(), c.present);
  }
}

TEST_F(WebviewEngine, FolderVariableDecidesAloneWhereTheRuntimeIs) {
  // The variable wins over an installed runtime, as it does for the loader.
  set_installed_version(L"120.0.2210.91");
  SetEnvironmentVariableW(browser_folder_variable, folder_.c_str());
  EXPECT_FALSE(webview_runtime_present());
  std::ofstream(folder_ / "msedgewebview2.exe").put('\0');
  EXPECT_TRUE(webview_runtime_present());
}

TEST_F(WebviewEngine, FixedRuntimePointsTheLoaderAtItsFolder) {
  apply_webview_install_mode(WebviewFixedRuntime{"webview-runtime"});
  EXPECT_EQ(folder_variable(), (executable_folder() / "webview-runtime").wstring());

  apply_webview_install_mode(WebviewFixedRuntime{folder_});
  EXPECT_EQ(folder_variable(), folder_.wstring());
  EXPECT_FALSE(webview_runtime_present());
  std::ofstream(folder_ / "msedgewebview2.exe").put('\0');
  EXPECT_TRUE(webview_runtime_present());
}

TEST_F(WebviewEngine, OtherInstallModesLeaveTheLoaderAlone) {
  const WebviewInstallMode modes[] = {WebviewSkip{}, WebviewDownloadBootstrapper{true},
                                      WebviewEmbedBootstrapper{}, WebviewOfflineInstaller{}};
  for (const WebviewInstallMode& mode : modes) {
    apply_webview_install_mode(mode);
    EXPECT_EQ(folder_variable(), std::nullopt);
  }
}

TEST_F(WebviewEngine, DataFolderIsTheIdentifiersUnderLocalAppData) {
  wchar_t* local = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
  const std::filesystem::path expected = std::filesystem::path(local) / "com.tolvanic.lumra";
  CoTaskMemFree(local);

  AppConfig config;
  config.identifier = "com.tolvanic.lumra";
  WindowSpec window;
  EXPECT_EQ(engine_data_folder(config, window), expected);
  window.data_directory = folder_;
  EXPECT_EQ(engine_data_folder(config, window), folder_);
}

}  // namespace
}  // namespace orrel::win32
