// What the checks of the built files ask the running shell:
//   shell_probe bundle-type        the kind the installer-type marker names, or "none"
//   shell_probe window-icon FILE   the context's default window icon: width and height
//                                  (32-bit little-endian), then its RGBA bytes

#include <cstdio>
#include <cstring>
#include <lumra/app_context.hpp>
#include <orrel/bundle_type.hpp>
#include <orrel/context.hpp>
#include <orrel/thread.hpp>

namespace {

int print_bundle_type() {
  const auto kind = orrel::bundle_type();
  std::printf("%s\n", kind ? std::string(orrel::bundle_kind_name(*kind)).c_str() : "none");
  return 0;
}

int write_window_icon(const char* path) {
  // The context is built on a thread of its size, as the program builds it.
  auto built = orrel::spawn_thread<orrel::AppContext>(
      orrel::set_thread_stack_size({}, 8 * 1024 * 1024), [] { return build_app_context(); });
  if (!built) return 2;
  auto context = orrel::join_thread(std::move(*built));
  if (!context || !context->default_window_icon) return 3;
  const orrel::IconImage& icon = *context->default_window_icon;
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return 4;
  const std::uint32_t size[2] = {icon.width, icon.height};  // little-endian on x86-64
  const auto pixels = icon.rgba();
  const bool written = std::fwrite(size, sizeof size, 1, out) == 1 &&
                       std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "bundle-type") == 0) return print_bundle_type();
  if (argc == 3 && std::strcmp(argv[1], "window-icon") == 0) return write_window_icon(argv[2]);
  std::fprintf(stderr, "usage: shell_probe bundle-type | window-icon FILE\n");
  return 64;
}
