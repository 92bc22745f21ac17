/*
 * Feeds debug events to a tracer and compares the complete dump in plain, binary and text form.
 * Each traced call makes a new tracer, so line and run state carries over between the pieces of
 * one call but not between calls. Changes made to global do persist.
 */
#include <gmock/gmock.h>

#include "captured_stream.h"
#include "report/trace.h"

namespace tool {
namespace {

struct trace : testing::Test {
  using piece = std::pair<WEXAdebugtype, std::string>;

  std::string traced(trace_format format, const std::vector<piece>& pieces) {
    captured_stream out;
    // Points to a local stream, so it is valid only until this call returns.
    global.tool_stderr = out.get();
    global.trace_dump = "%";
    global.trace_type = format;
    tracer writer(global);
    for (const auto& [type, bytes] : pieces)
      writer.write(nullptr, type, bytes);
    return out.take();
  }

  global_config global;
};

TEST_F(trace, marks_each_line_once_and_each_run_of_data_once) {
  // The Host header is split over two events but gets one mark. The second piece of incoming data
  // continues a run and adds no line.
  const std::vector<piece> pieces = {
      {WEXADEBUG_HEADER_OUT, "GET /\r\nHo"},
      {WEXADEBUG_HEADER_OUT, "st: h\r\n\r\n"},
      {WEXADEBUG_DATA_IN, "abc"},
      {WEXADEBUG_DATA_IN, "de"},
      {WEXADEBUG_TEXT, "done\n"},
      {WEXADEBUG_DATA_OUT, "f"},
  };
  EXPECT_EQ(traced(trace_format::plain, pieces),
            "> GET /\r\n> Host: h\r\n> \r\n{ [3 bytes data]\n* done\n} [1 bytes data]\n");
  // On a terminal the notes about data are left out.
  global.is_tty = true;
  EXPECT_EQ(traced(trace_format::plain, pieces), "> GET /\r\n> Host: h\r\n> \r\n* done\n");
}

TEST_F(trace, pads_the_last_row_of_a_binary_dump) {
  EXPECT_EQ(traced(trace_format::binary,
                   {{WEXADEBUG_TEXT, "hi\n"}, {WEXADEBUG_DATA_IN, "0123456789abcdef~\r\n\xff"}}),
            "== Info: hi\n<= Recv data, 20 bytes (0x14)\n"
            "0000: 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 0123456789abcdef\n"
            "0010: 7e 0d 0a ff                                     ~...\n");
}

// The offsets count bytes left out of the rows: 6 + 64 + 2 is 72, or 0x48, and 64 more is 0x88.
// The line end after the first full row must not produce an empty row.
TEST_F(trace, ends_a_text_row_at_a_line_end_even_at_its_full_width) {
  const std::string full(64, 'x');
  EXPECT_EQ(traced(trace_format::ascii,
                   {{WEXADEBUG_HEADER_OUT, "a\n\r\n\r\n" + full + "\r\n" + full + "y"}}),
            "=> Send header, 137 bytes (0x89)\n0000: a.\n0004: \n0006: " + full +
                "\n0048: " + full + "\n0088: y\n");
}

} // namespace
} // namespace tool
