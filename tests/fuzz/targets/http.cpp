// An HTTP response, through its decoders. The input is a line of letters that choose settings, and
// then what the server sends.
#include "fuzz/fuzz.h"
#include "unit/http/offline.h"

namespace {

/// Stops a small input that inflates without end.
constexpr std::size_t max_body_size = 200000;

std::size_t append_within_limit(char* bytes, std::size_t, std::size_t count, void* data) {
  auto& body = *static_cast<std::string*>(data);
  const std::size_t taken = std::min(count, max_body_size - body.size());
  body.append(bytes, taken);
  return taken;
}

void choose_settings(WEXA& transfer, std::string_view letters) {
  static wexa_slist alias{const_cast<char*>("ICY 200"), nullptr};
  const auto chosen = [&](char letter) { return wexax::contains(letters, letter); };
  auto& set = transfer.set;
  set.write_function = append_within_limit;
  set.http09_allowed = chosen('9');
  set.status_aliases = chosen('a') ? &alias : nullptr;
  set.fail_on_error = chosen('f');
  set.ignore_content_length = chosen('i');
  set.follow_location = chosen('l');
  set.max_file_size = chosen('m') ? 20 : 0;
  set.content_decoding = set.transfer_decoding = !chosen('w');
  set.transfer_encoding = chosen('t');
  transfer.state.resume_from = chosen('r') ? 7 : 0;
  if (chosen('h')) {
    set.no_body = true;
    transfer.state.method = wexa::request_method::head;
  }
  if (chosen('z'))
    set.accept_encoding = "gzip";
  if (chosen('c')) {
    set.want_file_time = true;
    set.condition = wexa::time_condition::if_modified_since;
    set.condition_time = 784111777;
  }
}

} // namespace

void fuzz::run(std::string_view input) {
  const auto letters = take_line(input);
  read_whole_and_split(input, [&](const pieces& response) {
    test::offline_transfer client([&](WEXA& transfer) { choose_settings(transfer, letters); });
    auto outcome = client.receive(response);
    // Bytes after the response's end are only seen if they come in the same piece.
    outcome.reusable = false;
    return outcome;
  });
}
