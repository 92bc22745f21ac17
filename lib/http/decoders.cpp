/*
 * Turns the list of codings in a response header into writers on the transfer's chain. Each name
 * is looked up in a small table, whose entry makes the writer for the transfer or the content
 * phase. Codings the program did not ask for are passed over, so their data stays encoded. The
 * chunked_body flag in the request state is shared by all calls, which keeps the rule on what may
 * follow "chunked" in force from one list to the next.
 */
#include "http/decoders.h"

#include "http/chunked_writer.h"
#include "http/http.h"
#include "http/inflate_writer.h"

namespace wexa {
namespace {

/// Each decoder multiplies what a small response can grow to.
constexpr std::size_t max_decoders = 4;

/// Stands for an unknown coding, which is only an error once there is a body.
class refusing_writer final : public writer {
public:
  using writer::writer;

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override {
    // An empty write is let through, so a response that names an unknown coding but has no body
    // still succeeds.
    if (!has(kind, write_kind::body) || bytes.empty())
      return forward(transfer, kind, bytes);
    return fail(transfer, WEXAE_BAD_ENCODING,
                "Unrecognized content encoding type. libwexa understands %s content encodings.",
                encodings_list());
  }
};

struct decoder_type {
  std::string_view name;
  std::string_view alias;
  // A plain function pointer, so that the table can be constexpr. The templates below give each
  // writer a function of this shape.
  std::unique_ptr<writer> (*make)(chain_phase phase);
};

template <class Writer>
std::unique_ptr<writer> make_writer(chain_phase phase) {
  return make_owned<Writer>(phase);
}

template <compression Format>
std::unique_ptr<writer> make_inflater(chain_phase phase) {
  return make_inflate_writer(Format, phase);
}

constexpr decoder_type identity{"identity", "none", make_writer<writer>};
constexpr decoder_type deflate{"deflate", "", make_inflater<compression::deflate>};
constexpr decoder_type gzip{"gzip", "x-gzip", make_inflater<compression::gzip>};
constexpr decoder_type chunked{"chunked", "", make_writer<chunked_writer>};
constexpr decoder_type unknown{"ce-error", "", make_writer<refusing_writer>};

const decoder_type& decoder_find(std::string_view name, coding_kind kind) {
  // "chunked" is known only as a transfer coding. As a content coding it falls through to the
  // refusing writer.
  if (kind == coding_kind::transfer && equal_ignoring_case(name, chunked.name))
    return chunked;
  for (const auto* type : {&identity, &deflate, &gzip})
    if (equal_ignoring_case(name, type->name) || equal_ignoring_case(name, type->alias))
      return *type;
  return unknown;
}

WEXAcode add_decoder(WEXA& transfer, std::string_view name, coding_kind kind) {
  const bool is_transfer = kind == coding_kind::transfer;
  const auto* label = is_transfer ? "transfer" : "content";
  const auto phase = is_transfer ? chain_phase::transfer_coding : chain_phase::content_coding;
  const auto& type = decoder_find(name, kind);
  // Comparing addresses works because decoder_find() returns references to the table objects
  // themselves.
  const bool is_chunked = &type == &chunked;

  trace(transfer, trace_topic::write, "looking for %s decoder: %s", label, name);
  // Chunked is handled even if no transfer coding was asked for, as the body's end cannot be found
  // without it. An unknown name is also ignored when its kind is switched off, so the refusing
  // writer is not added then.
  if (is_transfer ? !is_chunked && !transfer.set.transfer_encoding
                  : !transfer.set.content_decoding) {
    trace(transfer, trace_topic::write, "decoder not requested, ignored: %s", name);
    return WEXAE_OK;
  }

  auto& writers = client_writers(transfer);
  // Counted for each phase on its own: four writers may be there, and a fifth is refused.
  if (writers.count(phase) >= max_decoders)
    return fail(transfer, WEXAE_BAD_ENCODING,
                "Reject response due to more than %u content encodings", max_decoders + 1);
  // With transfer codings asked for, "gzip, chunked" is accepted and "chunked, gzip" fails here. A
  // repeated "chunked" adds no second decoder, which would look for chunks in data already taken
  // out of them.
  if (is_transfer && transfer.req.chunked_body) {
    if (!is_chunked)
      return fail(transfer, WEXAE_BAD_ENCODING,
                  "Reject response due to 'chunked' not being the last Transfer-Encoding");
    trace(transfer, trace_topic::write, "ignoring duplicate 'chunked' decoder");
    return WEXAE_OK;
  }

  writers.insert(type.make(phase));
  transfer.req.chunked_body |= is_chunked;
  trace(transfer, trace_topic::write, "added %s decoder %s -> %d", label, type.name, WEXAE_OK);
  return WEXAE_OK;
}

} // namespace

WEXAcode decoder_stack_build(WEXA& transfer, std::string_view names, coding_kind kind) {
  do {
    const auto name = trim(take_until(names, ","));
    // Empty items are skipped, so "gzip,, deflate" adds two decoders. On an error the writers
    // added before it stay in the chain.
    if (const auto code = name.empty() ? WEXAE_OK : add_decoder(transfer, name, kind))
      return code;
  } while (consume(names, ','));
  return WEXAE_OK;
}

fixed_text<256> encodings_list() {
  // Gives "deflate, gzip", the codings that really change the data; identity is left out.
  return fixed_text<256>("%s, %s", deflate.name, gzip.name);
}

} // namespace wexa
