#include <orrel/app.hpp>
#include <orrel/context.hpp>

// The unit tests run without a window system; every start-up test replaces
// run_app through the seam, so reaching this one is a test's mistake.
std::expected<void, orrel::ShellError> orrel::run_app(AppBuilder, AppContext) {
  return std::unexpected(ShellError{"no window system in the unit tests", "NoWindowSystem"});
}
