/*
 * Renders an HttpError as one line of English text. std::visit picks a handler by the variant's
 * alternative: fixed failures map to fixed texts, OS errors reuse the common formatter, and the
 * two body errors say where the body went wrong.
 */
#include <http/client.hpp>
#include <string>

namespace http {
namespace {

// Gathers lambdas into one callable whose overloads std::visit chooses between; aggregate
// deduction builds it straight from the lambdas.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

std::string failure_text(Failure failure) {
  // Each enumerator has its own case and there is no default, so a compiler switch warning can
  // flag an enumerator added without a text.
  switch (failure) {
    case Failure::write_zero:
      return "failed to write whole buffer";
    case Failure::address_not_found:
      return "could not resolve host to a socket address";
    case Failure::invalid_protocol:
      return "the url does not start with http:// or https://";
    case Failure::invalid_port:
      return "the url's port is not a number from 0 to 65535";
    case Failure::redirect_location_missing:
      return "redirection location header missing";
    case Failure::bad_redirect_protocol:
      return "was redirected to an absolute url with an invalid protocol";
    case Failure::bad_redirect_port:
      return "was redirected to a url whose port is not a number from 0 to 65535";
    case Failure::too_many_redirections:
      return "too many redirections (over the max)";
    case Failure::infinite_redirection_loop:
      return "infinite redirection loop detected";
    case Failure::https_not_enabled:
      return "request url contains https:// but the https feature is not enabled";
    case Failure::punycode_missing:
      return "non-ascii urls needs to be converted into punycode, and the feature is missing";
    case Failure::invalid_utf8_in_response:
      return "response contained invalid utf-8 where valid utf-8 was expected";
    case Failure::response_head_too_large:
      // Built from the limits so the text follows them: "over 8388608 bytes or 250000 header
      // lines".
      return "response head too large (over " + std::to_string(max_head_bytes) + " bytes or " +
             std::to_string(max_head_lines) + " header lines)";
    case Failure::malformed_content_length:
      return "non-usize content length";
    case Failure::malformed_chunk_length:
      return "non-usize chunk length with transfer-encoding: chunked";
    case Failure::malformed_chunk_end:
      return "chunk did not end after reading the expected amount of bytes";
    case Failure::internal:
      return "unexpected failure inside the http client; please report this as a bug";
  }
  // Only a value outside the enumeration reaches this line.
  return "unknown http failure";
}

std::string ended_early_text(const BodyEndedEarly& e) {
  const std::string received = std::to_string(e.received);
  // A sized body always carries its Content-Length in expected; value_or(0) only satisfies the
  // optional.
  if (!e.chunked) {
    return "response body ended early: expected " + std::to_string(e.expected.value_or(0)) +
           " bytes, received " + received;
  }
  // Here expected is the bytes before the short chunk plus that chunk's size. For example, 10
  // bytes followed by a 0x20 chunk that yields 5 reads "expected at least 42 bytes, received 15".
  if (e.expected) {
    return "chunked response body ended early: expected at least " + std::to_string(*e.expected) +
           " bytes, received " + received;
  }
  // Reached when the connection ended while a chunk-size line or a chunk's line end was awaited.
  return "chunked response body ended early: received " + received +
         " bytes, and the last chunk never came";
}

}  // namespace

std::string http_error_text(const HttpError& error) {
  return std::visit(Overloaded{
                        [](Failure f) { return failure_text(f); },
                        [](const OsError& e) { return common::os_error_text(e); },
                        [](const BodyNotUtf8& e) {
                          if (!e.error_len) {
                            return "incomplete utf-8 byte sequence from index " +
                                   std::to_string(e.valid_up_to);
                          }
                          return "invalid utf-8 sequence of " + std::to_string(*e.error_len) +
                                 " bytes from index " + std::to_string(e.valid_up_to);
                        },
                        [](const BodyEndedEarly& e) { return ended_early_text(e); },
                    },
                    error.detail);
}

}  // namespace http
