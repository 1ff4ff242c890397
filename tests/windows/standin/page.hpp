#pragma once

// The page's side of the wire: the key taken from the IPC internals script,
// the calls the page has posted, and the answers matched to them.
//
// Ids run on across documents (the real page starts each document at a
// random id), so an answer meant for an earlier document's call is told
// apart from one for the current document.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The key a document's start-up scripts give the page: the text of
// `const key = "...";` in the first script that has the line.
std::optional<std::string> key_in_scripts(const std::vector<std::wstring>& scripts);

class Page {
 public:
  // A new document: the previous one's calls are old from now on.
  void begin_document(const std::vector<std::wstring>& scripts);
  // The document is gone (its renderer failed) and no other has begun.
  void end_document();

  int document() const { return document_; }
  bool live() const { return live_; }
  bool has_key() const { return key_.has_value(); }

  // The message of a new call: [key, command, callback, error, kind, data].
  // A wrong key is one of the key's length that differs from it in every
  // place.
  std::string call_message(const std::string& label, const std::string& command, int kind,
                           const std::string& data, bool right_key, int index);
  // A message written out in the scenario: "$KEY" and "$WRONG" replaced.
  // Ids in the call positions are registered, so answers to them are known.
  std::string raw_message(const std::string& label, std::string text);

  // One PostWebMessageAsJson from the host, already known to be JSON.
  void answer(const nlohmann::json& message, const std::string& text);

  // Answers that were the first for their call, this document's or not.
  int first_answers() const { return first_answers_; }
  // Whether the label has calls and every one of them has had an answer.
  bool answered(const std::string& label) const;

 private:
  struct Call {
    std::string label;
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    int document = 0;
    int index = 0;
    int answers = 0;
  };

  std::string wrong_key() const;
  void note_call(Call call);

  std::optional<std::string> key_;
  int document_ = 0;
  bool live_ = false;
  std::uint32_t next_id_ = 1;
  std::vector<Call> calls_;
  std::map<std::uint32_t, std::size_t> by_id_;
  int first_answers_ = 0;
};

}  // namespace standin
