// What an FTP server sends. The input is read as replies, as a listing and as an ASCII download.
#include <string>

#include "ftp/line_converter.h"
#include "ftp/listing.h"
#include "ftp/reply.h"
#include "fuzz/fuzz.h"
#include "transfer/transfer.h"

namespace {

using namespace wexa;
using namespace wexa::ftp;
using fuzz::require;

bool is_port(int number) {
  return number >= 0 && number <= UINT16_MAX;
}

// Each parser gets the text whatever the reply's code was, so they must all cope with replies
// meant for another. An empty result is replaced by a harmless value and passes.
void read_as_every_reply(std::string_view text) {
  const auto directory = parse_directory(text).value_or("");
  require(std::ranges::none_of(directory, [](char c) { return c == 0 || c == '\r' || c == '\n'; }),
          "a directory can be sent back in one command");
  require(!contains(parse_system_name(text), ' '), "a system's name is one word");
  require(parse_size(text).value_or(0) >= 0 && parse_announced_size(text).value_or(0) >= 0,
          "no size is negative");
  require(parse_modification_time(text) != -1, "a time is not taken for unknown");
  require(is_port(parse_epsv(text).port), "EPSV gives a port");
  if (const auto address = parse_pasv(text))
    require(is_port(address->port), "PASV gives a port");
}

// Lines are taken out after each piece, as they become complete; an unfinished last line is not in
// the result.
std::vector<std::string> reply_lines(const fuzz::pieces& pieces) {
  std::vector<std::string> lines;
  reply_buffer buffer;
  for (const auto piece : pieces) {
    require(buffer.append(piece) == WEXAE_OK, "a short reply fits");
    while (const auto line = buffer.take_line())
      lines.emplace_back(*line);
  }
  return lines;
}

// The final code is part of the text, so a split that changes only whether the listing is accepted
// shows up too.
std::string describe_listing(const fuzz::pieces& pieces) {
  std::string text;
  const auto describe = [&](listing_entry& entry) {
    const wexa_fileinfo info = entry.view();
    require(!entry.name.empty(), "an entry has a name");
    require(info.size >= 0, "no size is negative");
    text += wexax::format("%s %s %d %o\n", entry.name, entry.time, info.size, info.perm);
  };
  listing_parser parser;
  for (const auto piece : pieces)
    parser.feed(piece, describe);
  // An entry may still come out at the end, so `finish` gets the same callback.
  const WEXAcode code = parser.finish(describe);
  return text + std::to_string(code);
}

struct collecting_writer final : writer {
  explicit collecting_writer(std::string& into) : writer(chain_phase::client), text(into) {}

  WEXAcode write(WEXA&, write_kind, std::string_view bytes) override {
    text += bytes;
    return WEXAE_OK;
  }

  // Only a reference: the string must outlive the chain that owns this writer.
  std::string& text;
};

std::string convert_lines(const fuzz::pieces& pieces) {
  // Declared before the transfer, and so destroyed after it and its writers.
  std::string text;
  WEXA transfer;
  auto& chain = transfer.req.writers;
  chain.insert(make_owned<collecting_writer>(text));
  chain.insert(make_owned<line_converter>());
  for (const auto piece : pieces)
    require(!chain.head()->write(transfer, write_kind::body, piece), "any text converts");
  // The empty last write tells the chain that the body ends, so a converter that holds something
  // back can let it go.
  require(!chain.head()->write(transfer, body_kind(true), ""), "any text may end");
  return text;
}

} // namespace

void fuzz::run(std::string_view input) {
  // Keeps the whole input below the limit for one line, since `reply_lines` takes a refusal by the
  // buffer for a fault.
  input = input.substr(0, max_line_length - 1);
  for (const auto& line : read_whole_and_split(input, reply_lines))
    if (const auto answer = reply::from_line(line))
      read_as_every_reply(answer.text);
  read_whole_and_split(input, describe_listing);
  read_whole_and_split(input, convert_lines);
}
