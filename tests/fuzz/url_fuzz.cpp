// The shell's URL parser: whatever it accepts writes out as a text that reads
// back as the same URL, and so does whatever a reference resolves to.

#include <orrel/url.hpp>

#include "fuzz_check.hpp"
#include "url_round_trip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  if (auto fault = test_support::url_round_trip_fault(text)) fuzz::fail(*fault);

  static const char* const bases[] = {"http://h:8080/a/b?q#f", "x:/.//a/b", "file:///c/d",
                                      "x://u@h", "mailto:a@b"};
  for (const char* base_text : bases) {
    const auto base = orrel::parse_url(base_text);
    fuzz::check(base.has_value(), std::string("base does not parse: ") + base_text);
    const auto resolved = orrel::resolve_url(*base, text);
    if (!resolved) continue;
    if (auto fault = test_support::url_round_trip_fault(resolved->as_string())) {
      fuzz::fail(std::string("resolved against ") + base_text + ": " + *fault);
    }
  }
  return 0;
}
