/*
 * Feeds an upload from the program's read callback and checks the amount against the declared
 * size. read() limits what it asks for, calls back, and lets interpret() turn the answer into
 * bytes, a pause, an end or an error. resume_from() must come before the first delivered byte, and
 * rewind() returns the source to its start through whichever means the program offers. The
 * skipping helpers at the end work without a reader object.
 */
#include "transfer/callback_reader.h"

#include <cerrno>

#include "transfer/trace.h"
#include "wexax/number.h"

namespace wexa {
namespace {

// The type of std::fread differs from the callback's, so both are cast to one function pointer
// type for the comparison.
bool reads_a_stream(wexa_read_callback function) {
  using any_function = void (*)();
  return function == read_from_stream ||
         reinterpret_cast<any_function>(function) == reinterpret_cast<any_function>(std::fread);
}

} // namespace

callback_reader::callback_reader(const WEXA& transfer, wexa_off_t total_size)
    : reader("cr-in", chain_phase::client), source_cb_(transfer.set.read_function),
      source_arg_(transfer.set.read_data), total_size_(total_size) {}

read_result callback_reader::read(WEXA& transfer, std::span<char> buffer) {
  // An error or an end is final: later reads repeat it without calling the program again.
  if (sticky_error_)
    return read_result::failed(sticky_error_);
  if (ended_)
    return read_result::ended();

  auto asked = buffer.size();
  // Never asks beyond the declared size: with 90 of 100 bytes delivered and a buffer of 64, it
  // asks for 10. With a declared size of 0 the callback is not called, and interpret() reports the
  // end.
  if (total_size_ >= 0)
    asked = std::min(asked, saturate<std::size_t>(total_size_ - delivered_));
  std::size_t answer = 0;
  if (asked > 0) {
    const callback_scope scope(transfer);
    answer = source_cb_(buffer.data(), 1, asked, source_arg_);
    called_ = true;
  }
  const auto result = interpret(transfer, answer, asked);
  sticky_error_ = result.code;
  ended_ = result.end_of_stream;
  trace(transfer, trace_topic::read,
        "cr_in_read(len=%zu, total=%lld, read=%lld) -> %d, nread=%zu, eos=%d", asked, total_size_,
        delivered_, result.code, result.count, result.end_of_stream);
  return result;
}

read_result callback_reader::interpret(WEXA& transfer, std::size_t answer, std::size_t asked) {
  // An unknown size is negative, so this test fails for it and an answer of 0 is an ordinary end.
  if (answer == 0 && delivered_ < total_size_)
    return read_result::failed(
        fail(transfer, WEXAE_READ_FAILED,
             "client read function EOF fail, only %lld/%lld of needed bytes read", delivered_,
             total_size_));
  // The special answers are tested before the range check, which could otherwise take them for
  // impossible counts.
  if (answer == WEXA_READFUNC_ABORT)
    return read_result::failed(fail(transfer, WEXAE_ABORTED, "operation aborted by callback"));
  if (answer == WEXA_READFUNC_PAUSE) {
    trace(transfer, trace_topic::read, "cr_in_read, callback returned WEXA_READFUNC_PAUSE");
    transfer.req.send_paused = true;
    // Neither bytes nor an end, and delivered_ stays as it was, so a later read asks for the same
    // bytes.
    return {};
  }
  if (answer > asked)
    return read_result::failed(
        fail(transfer, WEXAE_READ_FAILED, "read function returned funny value"));
  delivered_ += static_cast<wexa_off_t>(answer);
  // With a known size the end comes along with the last bytes: 10 more after 90 of 100 give a
  // count of 10 and the end at once. With an unknown size it takes an answer of 0.
  return {.count = answer, .end_of_stream = answer == 0 || delivered_ == total_size_};
}

WEXAcode callback_reader::resume_from(WEXA& transfer, wexa_off_t offset) {
  if (delivered_ > 0)
    return WEXAE_READ_FAILED;
  const auto skip = skip_input(transfer, offset);
  // Bytes discarded by reading have moved the source, so a later rewind has work to do.
  called_ |= skip.discarded > 0;
  if (skip.outcome == input_skip::seek_failed)
    return fail(transfer, WEXAE_READ_FAILED, "Could not seek stream");
  if (skip.outcome == input_skip::read_failed)
    return fail(transfer, WEXAE_READ_FAILED, "Could only read %lld bytes from the input",
                skip.discarded);
  // From here the size means what remains: 100 resumed at 40 becomes 60, while resuming at 100
  // fails. An unknown size stays unknown.
  if (total_size_ > 0) {
    total_size_ -= offset;
    if (total_size_ <= 0)
      return fail(transfer, WEXAE_PARTIAL_FILE, "File already completely uploaded");
  }
  return WEXAE_OK;
}

WEXAcode callback_reader::rewind(WEXA& transfer) {
  if (!called_)
    return WEXAE_OK;
  const auto& set = transfer.set;
  const callback_scope scope(transfer);
  // The first means that is set decides. If the seek callback fails, neither the ioctl callback
  // nor fseek is tried.
  if (set.seek_function) {
    const int answer = set.seek_function(set.seek_data, 0, SEEK_SET);
    trace(transfer, trace_topic::read, "cr_in, rewind via set.seek_func -> %d", answer);
    return answer ? fail(transfer, WEXAE_REWIND_FAILED, "seek callback returned error %d", answer)
                  : WEXAE_OK;
  }
  if (set.ioctl_function) {
    const int answer = set.ioctl_function(&transfer, WEXA_IOCTL_RESTART_READ, set.ioctl_data);
    trace(transfer, trace_topic::read, "cr_in, rewind via set.ioctl_func -> %d", answer);
    return answer ? fail(transfer, WEXAE_REWIND_FAILED, "ioctl callback returned error %d", answer)
                  : WEXAE_OK;
  }
  // The argument is known to be a FILE* just for these read functions; for others it is the
  // program's own and must not be cast.
  if (reads_a_stream(source_cb_)) {
    const int answer = std::fseek(static_cast<std::FILE*>(source_arg_), 0, SEEK_SET);
    trace(transfer, trace_topic::read, "cr_in, rewind via fseek -> %d(%d)", answer, errno);
    if (answer == 0)
      return WEXAE_OK;
  }
  return fail(transfer, WEXAE_REWIND_FAILED, "necessary data rewind was not possible");
}

// Reads in pieces of up to 4096 bytes, so 10000 takes 4096, 4096 and 1808. An end or an answer
// above what was asked stops it early, and the caller sees that from the smaller result.
wexa_off_t discard_input(wexa_off_t count, function_ref<std::size_t(std::span<char>)> read) {
  std::array<char, 4096> scratch;
  wexa_off_t discarded = 0;
  while (discarded < count) {
    const auto asked = std::min(scratch.size(), saturate<std::size_t>(count - discarded));
    const auto got = read({scratch.data(), asked});
    if (got == 0 || got > asked)
      break;
    discarded += static_cast<wexa_off_t>(got);
  }
  return discarded;
}

input_skip skip_input(WEXA& transfer, wexa_off_t offset) {
  const auto& set = transfer.set;
  const callback_scope scope(transfer);
  const int answer =
      set.seek_function ? set.seek_function(set.seek_data, offset, SEEK_SET) : WEXA_SEEKFUNC_CANNOT;
  // Only the answer that seeking is impossible, or the lack of a seek callback, leads on to
  // reading and discarding. Another failure is final.
  if (answer != WEXA_SEEKFUNC_CANNOT)
    return {answer == WEXA_SEEKFUNC_OK ? input_skip::done : input_skip::seek_failed};

  const auto discarded = discard_input(offset, [&](std::span<char> buffer) {
    return set.read_function(buffer.data(), 1, buffer.size(), set.read_data);
  });
  return {discarded < offset ? input_skip::read_failed : input_skip::done, discarded};
}

} // namespace wexa
