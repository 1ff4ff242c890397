#pragma once

// Standard-error writes for the shell's own reports where print_stderr, which
// panics on a failed write, cannot be used.

#include <optional>
#include <orrel/thread.hpp>
#include <string_view>

namespace orrel::detail {

// Writes all of `text` to the standard error stream; the error of the first
// failing write, if any. A missing stream is an error here too.
std::optional<OsError> write_stderr(std::string_view text);

// The same, dropping errors; allocates nothing, so it is safe after an
// allocation failure and in a signal handler.
void write_stderr_ignoring_errors(std::string_view text) noexcept;

// True for the error a missing standard error stream gives.
bool is_missing_stream(const OsError& error);

}  // namespace orrel::detail
