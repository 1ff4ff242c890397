// orrel_codegen: writes the C++ source of build_app_context from the
// application configuration, the icon file and the page script.
//
//   orrel_codegen --config app.json --icon app.ico --script page.js
//                 --package-name NAME --namespace NS --header-include '<x/y.hpp>'
//                 --out-header H --out-source S
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "context_writer.hpp"
#include "strict_json.hpp"

namespace {

using orrel::codegen::ConfigError;

// Reads the whole file in binary mode; a file that cannot be opened throws ConfigError, which main
// reports.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes only when the text changed, so a rebuild does not recompile the
// 1 MB source for nothing.
void write_file(const std::filesystem::path& path, const std::string& text) {
  {
    // A missing or unreadable old file just falls through to writing. The inner block closes the
    // input stream before the same path is opened for output.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream old;
      old << in.rdbuf();
      if (old.str() == text) return;
    }
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream state is checked after writing, so a failed write also throws ConfigError.
  if (!out) throw ConfigError(path.string() + ": cannot be written");
}

// Picks the entry with the greatest width; on a tie the first such entry stays. A file with no
// entries fails.
orrel::codegen::RgbaImage largest_icon(const std::filesystem::path& path) {
  auto ico = orrel::codegen::IcoFile::load(path);
  if (!ico) throw ConfigError(path.string() + ": " + ico.error().text);
  const orrel::codegen::IcoEntry* best = nullptr;
  for (const auto& entry : ico->entries()) {
    if (!best || entry.width > best->width) best = &entry;
  }
  if (!best) throw ConfigError(path.string() + ": holds no image");
  auto image = ico->decode(*best);
  if (!image) throw ConfigError(path.string() + ": " + image.error().text);
  return std::move(*image);
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  // Arguments are taken in flag-and-value pairs: a trailing unpaired argument is ignored, and a
  // repeated flag keeps its last value.
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  const char* required[] = {"--config",    "--icon",       "--script",         "--package-name",
                            "--namespace", "--out-header", "--header-include", "--out-source"};
  for (const char* name : required) {
    if (!args.contains(name)) {
      std::fprintf(stderr, "orrel_codegen: missing %s\n", name);
      // Exit code 2 is for a missing argument, and 1 is for a ConfigError.
      return 2;
    }
  }
  try {
    orrel::codegen::ContextSources sources;
    // Making the config path absolute gives config_folder the absolute form that ContextSources
    // documents.
    std::filesystem::path config_file = std::filesystem::absolute(args["--config"]);
    sources.config = orrel::codegen::read_project_config(config_file);
    sources.config_folder = config_file.parent_path().lexically_normal();
    sources.window_icon = largest_icon(args["--icon"]);
    sources.page_script = read_file(args["--script"]);
    sources.build_package_name = args["--package-name"];

    orrel::codegen::GeneratedNames names;
    names.cpp_namespace = args["--namespace"];
    names.header_include = args["--header-include"];
    // The header is written before the source, each only when its text changed.
    write_file(args["--out-header"], orrel::codegen::write_context_header(names));
    write_file(args["--out-source"], orrel::codegen::write_context_source(sources, names));
  } catch (const ConfigError& error) {
    std::fprintf(stderr, "orrel_codegen: %s\n", error.what());
    return 1;
  }
  return 0;
}
