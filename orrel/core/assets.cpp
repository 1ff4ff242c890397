/*
 * Looks up the embedded assets held by AssetStore, by key or as a full list, and collects the CSP
 * hashes that apply to one page.
 */
#include <orrel/context.hpp>

namespace orrel {

std::optional<std::span<const std::uint8_t>> AssetStore::find_asset(std::string_view key) const {
  const auto found = assets.find(key);
  if (found == assets.end()) return std::nullopt;
  return found->second;
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetStore::list_assets()
    const {
  return {assets.begin(), assets.end()};
}

std::vector<CspHash> AssetStore::csp_hashes(std::string_view page) const {
  // Global hashes come first, and a page with no entry gets only those.
  std::vector<CspHash> hashes = global_hashes;
  if (const auto found = page_hashes.find(page); found != page_hashes.end()) {
    hashes.insert(hashes.end(), found->second.begin(), found->second.end());
  }
  return hashes;
}

}  // namespace orrel
