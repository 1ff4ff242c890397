/*
 * Each call makes a fresh easy handle, so every request opens its own connection, and the answer's
 * bytes are gathered into a local string by the write callback. The handle and the header list are
 * freed before the result is checked, so neither leaks when the transfer fails.
 */
#include "curl_client.hpp"

#include <curl/curl.h>

namespace http_bench {
namespace {

// libcurl treats any return other than size * count as a write error and aborts the transfer.
std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

std::optional<std::string> curl_exchange(const std::string& url, const std::string* post_body) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::nullopt;
  std::string body;
  curl_slist* headers = nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  if (post_body != nullptr) {
    // Same head as ours: the JSON type, and no 100-continue round trip.
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post_body->data());
    // The size is given outright so libcurl does not measure the body as a C string; the body must
    // outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  }
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) return std::nullopt;
  return body;
}

}  // namespace http_bench
