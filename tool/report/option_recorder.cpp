#include "report/option_recorder.h"

#include "expand/form.h"
#include "report/c_text.h"
#include "wexax/format.h"

namespace tool {
namespace {

template <class... Args>
void add(source_lines::list& lines, wexax::format_string<Args...> format, const Args&... args) {
  lines.push_back(wexax::format(format, args...));
}

bool goes_without_saying(WEXAoption option, long value) {
  switch (option) {
  case WEXAOPT_SSL_VERIFYPEER:
  case WEXAOPT_SSL_VERIFYHOST:
  case WEXAOPT_SSL_ENABLE_NPN:
  case WEXAOPT_SSL_ENABLE_ALPN:
  case WEXAOPT_TCP_NODELAY:
  case WEXAOPT_PROXY_SSL_VERIFYPEER:
  case WEXAOPT_PROXY_SSL_VERIFYHOST:
  case WEXAOPT_SOCKS5_AUTH:
    return value == 1;
  case WEXAOPT_MAXREDIRS:
  case WEXAOPT_FTP_USE_EPSV:
  case WEXAOPT_FTP_USE_EPRT:
  case WEXAOPT_FTP_SKIP_PASV_IP:
  case WEXAOPT_SSL_SESSIONID_CACHE:
  case WEXAOPT_HTTP_CONTENT_DECODING:
  case WEXAOPT_HTTP_TRANSFER_DECODING:
    return false; // 0 is not the library's default for these
  default:
    return value == 0;
  }
}

} // namespace

void option_recorder::record_long(WEXAoption option, long value) {
  if (!goes_without_saying(option, value))
    record_setopt(option, long_expression(option, value));
}

void option_recorder::record_offset(WEXAoption option, wexa_off_t value) {
  if (value != 0)
    record_setopt(option, {wexax::format("(wexa_off_t)%lld", value)});
}

void option_recorder::record_text(WEXAoption option, std::string_view bytes) {
  record_setopt(option, {'"' + c_escape(bytes) + '"'});
}

void option_recorder::record_pointer(WEXAoption option) {
  add(lines_.remarks, "%s was set to %s pointer", option_name(option),
      option >= WEXAOPTCLASS_FUNCTION ? "a function" : "an object");
}

void option_recorder::record_setopt_list(WEXAoption option, const string_list& list) {
  record_setopt(option, {record_list(list)});
}

void option_recorder::record_setopt_mime(WEXAoption option, const form_node& root) {
  record_setopt(option, {record_mime(root)});
}

void option_recorder::record_setopt(WEXAoption option, const std::vector<std::string>& value) {
  auto prefix = wexax::format("wexa_easy_setopt(hnd, %s, ", option_name(option));
  for (const auto& line : value) {
    lines_.code.push_back(prefix + line);
    prefix.assign(prefix.size(), ' ');
  }
  lines_.code.back() += ");";
}

template <class Texts>
std::string option_recorder::record_list(const Texts& texts) {
  auto list = wexax::format("slist%d", generator_.next_list_number());
  add(lines_.declarations, "struct wexa_slist *%s;", list);
  add(lines_.initialisations, "%s = NULL;", list);
  for (const auto& text : texts)
    add(lines_.initialisations, "%s = wexa_slist_append(%s, \"%s\");", list, list, c_escape(text));
  add(lines_.cleanup, "wexa_slist_free_all(%s);", list);
  add(lines_.cleanup, "%s = NULL;", list);
  return list;
}

std::string option_recorder::record_mime(const form_node& group) {
  const int number = generator_.next_mime_number();
  auto mime = wexax::format("mime%d", number);
  const auto part = wexax::format("part%d", number);
  add(lines_.declarations, "wexa_mime *%s;", mime);
  add(lines_.initialisations, "%s = NULL;", mime);
  add(lines_.code, "%s = wexa_mime_init(hnd);", mime);
  add(lines_.cleanup, "wexa_mime_free(%s);", mime);
  add(lines_.cleanup, "%s = NULL;", mime);
  if (!group.children.empty())
    add(lines_.declarations, "wexa_mimepart *%s;", part);
  for (const auto& node : group.children) {
    add(lines_.code, "%s = wexa_mime_addpart(%s);", part, mime);
    record_content(part, node);
    record_attributes(part, node);
  }
  return mime;
}

void option_recorder::record_content(const std::string& part, const form_node& node) {
  auto& code = lines_.code;
  switch (node.kind) {
  case form_kind::group: {
    const auto subparts = record_mime(node);
    add(code, "wexa_mime_subparts(%s, %s);", part, subparts);
    add(code, "%s = NULL;", subparts);
    break;
  }
  case form_kind::data:
    add(code, "wexa_mime_data(%s, \"%s\", WEXA_ZERO_TERMINATED);", part, c_escape(node.data));
    break;
  case form_kind::file:
  case form_kind::file_contents:
    add(code, "wexa_mime_filedata(%s, \"%s\");", part, c_escape(node.data));
    if (node.kind == form_kind::file_contents)
      add(code, "wexa_mime_filename(%s, NULL);", part);
    break;
  case form_kind::stdin_file:
  case form_kind::stdin_contents:
    add(code, "wexa_mime_data_cb(%s, -1, (wexa_read_callback) fread, \\", part);
    add(code, "                  (wexa_seek_callback) fseek, NULL, stdin);");
    break;
  }
}

void option_recorder::record_attributes(const std::string& part, const form_node& node) {
  const std::pair<const char*, const char*> attributes[] = {
      {"encoder", c_str(node.encoder)},
      {"filename", explicit_file_name(node)},
      {"name", c_str(node.name)},
      {"type", c_str(node.content_type)},
  };
  for (const auto& [call, text] : attributes)
    if (text)
      add(lines_.code, "wexa_mime_%s(%s, \"%s\");", call, part, c_escape(text));
  if (!node.headers.empty()) {
    const auto list = record_list(node.headers);
    add(lines_.code, "wexa_mime_headers(%s, %s, 1);", part, list);
    add(lines_.code, "%s = NULL;", list);
  }
}

} // namespace tool
