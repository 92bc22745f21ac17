/*
 * Checks that the converter turns CR LF into LF in a body and leaves other bytes as they are.
 * Bytes enter at the head of a writer chain, pass the converter and end in a recorder, whose text
 * is compared.
 */
#include <string>

#include <gtest/gtest.h>

#include "ftp/line_converter.h"
#include "transfer/transfer.h"

namespace wexa::ftp {
namespace {

struct recording_writer final : writer {
  explicit recording_writer(std::string& text) : writer(chain_phase::client), seen(text) {}

  WEXAcode write(WEXA&, write_kind kind, std::string_view bytes) override {
    // The end of the stream is spelled out in the text, so its place after the last byte is
    // checked too.
    seen += bytes;
    if (has(kind, write_kind::end_of_stream))
      seen += "<end>";
    return WEXAE_OK;
  }

  std::string& seen;
};

struct converter {
  converter() {
    chain.insert(make_owned<recording_writer>(seen));
    chain.insert(make_owned<line_converter>());
  }
  void write(write_kind kind, std::string_view bytes) {
    EXPECT_EQ(chain.head()->write(transfer, kind, bytes), WEXAE_OK);
  }

  WEXA transfer;
  std::string seen;
  writer_chain chain;
};

TEST(ftp_line_converter, only_cr_lf_changes_wherever_the_bytes_are_split) {
  // Only the CR right before an LF goes: "c\r\r\n" becomes "c\r\n", and the final CR stays.
  constexpr std::string_view text = "a\r\nb\rc\r\r\n\r\n\nd\r";
  for (std::size_t split = 0; split <= text.size(); ++split) {
    for (const bool end_comes_alone : {false, true}) {
      converter lines;
      lines.write(write_kind::body, text.substr(0, split));
      // An empty write in the middle must not release or lose a CR that is still waiting for its
      // LF.
      lines.write(write_kind::body, "");
      lines.write(body_kind(!end_comes_alone), text.substr(split));
      if (end_comes_alone)
        lines.write(body_kind(true), "");
      EXPECT_EQ(lines.seen, "a\nb\rc\r\n\n\nd\r<end>") << split;
    }
  }
}

TEST(ftp_line_converter, a_range_keeps_its_last_cr_and_replies_keep_theirs) {
  converter lines;
  // With the download complete no LF can follow, so the last CR must come out without an end of
  // stream.
  lines.transfer.req.download_complete = true;
  lines.write(write_kind::body, "a\r");
  lines.write(write_kind::info, "226 ok\r\n");
  EXPECT_EQ(lines.seen, "a\r226 ok\r\n");
}

} // namespace
} // namespace wexa::ftp
