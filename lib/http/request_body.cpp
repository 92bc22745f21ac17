/*
 * Chooses the reader that supplies a request's body, skips the part that a resumed upload leaves
 * out, and decides on chunking. The order matters: skipping needs a reader in place, and chunking
 * depends on the length that the reader then reports. The form's type line is filled for MIME
 * posts alone.
 */
#include "http/request_body.h"

#include "exchange/setup.h"
#include "http/fields.h"
#include "http/mime_reader.h"
#include "mime/headers.h"

namespace wexa {
namespace {

void use_post_data(WEXA& transfer, bool program_chunks) {
  const auto size = transfer.state.upload_size;
  const char* const data = transfer.set.post_data();
  // A size without data means that the program's read callback supplies the body. If the program
  // asked for chunks, the size is passed on as unknown.
  if (size != 0 && !data)
    reader_use_callback(transfer, program_chunks ? unknown_size : size);
  else if (size > 0)
    reader_use_buffer(transfer, {data, saturate<std::size_t>(size)});
  else
    reader_use_null(transfer);
}

WEXAcode http_mime_body(WEXA& transfer, wexa_mimepart& form, string& type_line) {
  constexpr std::string_view name = "Content-Type";
  auto type = user_header_find(transfer, name);
  // Skips the name and its colon, so "Content-Type: multipart/mixed" leaves "multipart/mixed" for
  // the form's headers.
  if (type)
    type = trim_front(type->substr(name.size() + 1), is_blank);
  const auto escaping =
      transfer.set.mime_form_escape ? name_escaping::backslash : name_escaping::percent;
  if (const auto code = mime_build_headers(form, type, escaping, type_line))
    return code == WEXAE_BAD_ARGUMENT
               ? fail(transfer, code, "A wexa_mime_headers entry holds a line end")
               : code;
  // Comes after the headers are built, because the reader takes the form's total when it is made.
  if (const auto code = reader_use_mime(transfer, form))
    return code;
  transfer.state.upload_size = reader_body_length(transfer);
  return WEXAE_OK;
}

WEXAcode http_body_reader(WEXA& transfer, bool program_chunks, string& form_type_line) {
  auto& state = transfer.state;
  if (state.method == request_method::post_mime && transfer.mime_post)
    return http_mime_body(transfer, *transfer.mime_post, form_type_line);

  if (state.method == request_method::post) {
    use_post_data(transfer, program_chunks);
  } else if (state.method == request_method::put && state.upload_size != 0) {
    reader_use_callback(transfer, state.upload_size);
  } else {
    // Reached by methods without a body and by a PUT of size 0, so a size left in the state cannot
    // pass for a body.
    state.upload_size = 0;
    reader_use_null(transfer);
  }
  return WEXAE_OK;
}

WEXAcode http_resume_upload(WEXA& transfer) {
  auto& state = transfer.state;
  // For the other methods the offset is left untouched.
  if (state.method != request_method::post && state.method != request_method::put)
    return WEXAE_OK;
  // A negative offset asks where the server stands, which HTTP cannot find out.
  state.resume_from = std::max<wexa_off_t>(state.resume_from, 0);
  const auto code = state.resume_from ? reader_resume_at(transfer, state.resume_from) : WEXAE_OK;
  return code ? fail(transfer, code, "Unable to resume from offset %lld", state.resume_from)
              : WEXAE_OK;
}

} // namespace

WEXAcode http_body_setup(WEXA& transfer, bool may_chunk, string& form_type_line) {
  const auto coding = user_header_find(transfer, "Transfer-Encoding");
  const bool program_chunks = coding && http_value_has_token(http_header_value(*coding), "chunked");
  if (const auto code = http_body_reader(transfer, program_chunks, form_type_line))
    return code;
  if (const auto code = http_resume_upload(transfer))
    return code;

  // A Transfer-Encoding of the program's turns automatic chunking off, even if it does not name
  // "chunked". Without one, an unknown length needs chunks to mark the body's end, which HTTP/1.0
  // cannot do.
  const bool must_chunk = !coding && reader_body_length(transfer) < 0;
  if (must_chunk && !may_chunk)
    return fail(transfer, WEXAE_UPLOAD_FAILED, "Chunky upload is not supported by HTTP 1.0");
  transfer.req.upload_chunked = program_chunks || must_chunk;
  return WEXAE_OK;
}

} // namespace wexa
