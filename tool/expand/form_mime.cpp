#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "config/messages.h"
#include "expand/form.h"

namespace tool {
namespace {

/// Reads a part that comes from standard input. Every transfer has its own, so that several can
/// send the same form, in turn or at once.
class stdin_reader {
public:
  stdin_reader(const global_config& global, const form_node& node)
      : global_(global), node_(node),
        size_(node.unread_stdin ? node.unread_stdin->size : std::ssize(node.data)) {}

  /// The part owns the reader from the call on, also when the call fails.
  static WEXAcode attach(std::unique_ptr<stdin_reader> reader, wexa_mimepart* part) {
    const auto size = reader->size_;
    return wexa_mime_data_cb(
        part, size,
        [](char* buffer, std::size_t, std::size_t count, void* self) noexcept {
          return static_cast<stdin_reader*>(self)->read(buffer, count);
        },
        [](void* self, wexa_off_t offset, int whence) {
          return static_cast<stdin_reader*>(self)->seek(offset, whence);
        },
        [](void* self) { std::default_delete<stdin_reader>()(static_cast<stdin_reader*>(self)); },
        reader.release());
  }

private:
  bool size_known() const { return size_ >= 0; }

  std::size_t read(char* buffer, std::size_t count) {
    if (size_known() && position_ >= size_)
      return 0;
    if (size_known())
      count = std::min<std::size_t>(count, size_ - position_);
    const auto got = fetch(buffer, count);
    if (got < 0) {
      if (!std::exchange(warned_, true))
        tool_warning(global_, "stdin: %s", std::strerror(errno));
      return WEXA_READFUNC_ABORT;
    }
    position_ += got;
    return got;
  }

  ssize_t fetch(char* buffer, std::size_t count) const {
    if (!node_.unread_stdin)
      return static_cast<ssize_t>(node_.data.copy(buffer, count, position_));
    const int fd = fileno(global_.standard_input);
    return size_known() ? pread(fd, buffer, count, node_.unread_stdin->origin + position_)
                        : ::read(fd, buffer, count);
  }

  int seek(wexa_off_t offset, int whence) {
    if (whence == SEEK_CUR)
      offset += position_;
    else if (whence == SEEK_END)
      offset += size_;
    if (offset < 0 || !size_known())
      return WEXA_SEEKFUNC_CANNOT;
    position_ = offset;
    return WEXA_SEEKFUNC_OK;
  }

  const global_config& global_;
  const form_node& node_;
  wexa_off_t size_;
  wexa_off_t position_ = 0;
  bool warned_ = false;
};

WEXAcode set_subparts(const global_config& global, WEXA* handle, const form_node& group,
                      wexa_mimepart* part) {
  mime_handle subparts;
  WEXAcode code = form_to_mime(global, handle, group, subparts);
  if (!code)
    code = wexa_mime_subparts(part, subparts.get());
  if (!code)
    std::ignore = subparts.release(); // the part owns them now
  return code;
}

WEXAcode set_content(const global_config& global, WEXA* handle, const form_node& node,
                     wexa_mimepart* part) {
  switch (node.kind) {
  case form_kind::group:
    return set_subparts(global, handle, node, part);
  case form_kind::data:
    return wexa_mime_data(part, node.data.c_str(), WEXA_ZERO_TERMINATED);
  case form_kind::file:
    return wexa_mime_filedata(part, node.data.c_str());
  case form_kind::file_contents:
    if (const WEXAcode code = wexa_mime_filedata(part, node.data.c_str()))
      return code;
    return wexa_mime_filename(part, nullptr);
  case form_kind::stdin_file:
  case form_kind::stdin_contents:
    break;
  }
  return stdin_reader::attach(std::make_unique<stdin_reader>(global, node), part);
}

WEXAcode set_headers(const form_node& node, wexa_mimepart* part) {
  string_list headers;
  for (const auto& header : node.headers)
    headers.append(header);
  return wexa_mime_headers(part, headers.release(), true);
}

WEXAcode fill_part(const global_config& global, WEXA* handle, const form_node& node,
                   wexa_mimepart* part) {
  WEXAcode code = set_content(global, handle, node, part);
  if (const char* file_name = explicit_file_name(node); !code && file_name)
    code = wexa_mime_filename(part, file_name);
  if (!code)
    code = wexa_mime_type(part, c_str(node.content_type));
  if (!code)
    code = set_headers(node, part);
  if (!code)
    code = wexa_mime_encoder(part, c_str(node.encoder));
  return code ? code : wexa_mime_name(part, c_str(node.name));
}

} // namespace

const char* explicit_file_name(const form_node& node) {
  return node.kind == form_kind::stdin_file && !node.file_name ? "-" : c_str(node.file_name);
}

WEXAcode form_to_mime(const global_config& global, WEXA* handle, const form_node& group,
                      mime_handle& mime) {
  mime_handle parts(allocated(wexa_mime_init(handle)));
  for (const auto& node : group.children)
    if (const WEXAcode code =
            fill_part(global, handle, node, allocated(wexa_mime_addpart(parts.get()))))
      return code;
  mime = std::move(parts);
  return WEXAE_OK;
}

} // namespace tool
