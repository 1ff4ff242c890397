#pragma once

// The small platform services the core builds on; one implementation per
// OS, in orrel/platform/<os>/.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orrel::detail {

// One write of `text` to the standard error stream: the count written, or
// -1 with errno set. Allocates nothing.
long write_stderr_once(std::string_view text) noexcept;

// The folder the application `identifier` keeps its data in, under the
// user's own data folder.
std::filesystem::path user_data_folder(std::string_view identifier);

// A block of `size` bytes aligned to `alignment`, beyond what malloc
// aligns to, or nullptr.
void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept;

// Releases a block of allocate_aligned.
void release_aligned(void* block) noexcept;

// Ends the process on the spot, past every handler.
[[noreturn]] void end_process_now() noexcept;

}  // namespace orrel::detail
