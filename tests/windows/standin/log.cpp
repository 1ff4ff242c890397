#include "log.hpp"

// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>
#include <mutex>

#include "text.hpp"

namespace standin {
namespace {

class LogFile {
 public:
  LogFile() : start_(GetTickCount64()) {
    if (const auto path = environment_value(L"LUMRA_STANDIN_LOG")) {
      file_ = _wfopen(path->c_str(), L"ab");
    }
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  void write(std::string_view event, nlohmann::json fields) {
    const std::lock_guard lock(mutex_);
    if (!file_) return;
    nlohmann::json line = nlohmann::json::object();
    line["event"] = event;
    line["t"] = GetTickCount64() - start_;
    for (auto& [name, value] : fields.items()) line[name] = std::move(value);
    const std::string text = dump(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  ULONGLONG start_;
};

// Never destroyed: the process may end inside the host's message loop, and
// nothing done while the DLL detaches may find the log gone.
LogFile& log_file() {
  static LogFile* file = new LogFile;
  return *file;
}

}  // namespace

void log(std::string_view event, nlohmann::json fields) {
  log_file().write(event, std::move(fields));
}

}  // namespace standin
