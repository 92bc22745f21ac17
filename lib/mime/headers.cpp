#include "mime/headers.h"

#include <algorithm>
#include <array>

namespace wexa {
namespace {

using optional_view = std::optional<std::string_view>;

constexpr std::string_view form_data_type = "multipart/form-data";

struct known_type {
  std::string_view ending;
  std::string_view type;
};

constexpr std::array known_types{
    known_type{".gif", "image/gif"},       known_type{".jpg", "image/jpeg"},
    known_type{".jpeg", "image/jpeg"},     known_type{".png", "image/png"},
    known_type{".svg", "image/svg+xml"},   known_type{".txt", "text/plain"},
    known_type{".htm", "text/html"},       known_type{".html", "text/html"},
    known_type{".pdf", "application/pdf"}, known_type{".xml", "application/xml"},
};

optional_view type_for_name(std::string_view name) {
  for (const auto& known : known_types)
    if (ends_with_ignoring_case(name, known.ending))
      return known.type;
  return std::nullopt;
}

/// Whether `value` is that type, with or without parameters.
bool is_type(std::string_view value, std::string_view type) {
  return equal_ignoring_case(take_until(value, "; \t\r\n"), type);
}

optional_view value_if_named(std::string_view line, std::string_view name) {
  const auto [line_name, value] = split_at_first(line, ':');
  if (!value || !equal_ignoring_case(line_name, name))
    return std::nullopt;
  return trim_front(*value, is_blank);
}

optional_view custom_header(const wexa_mimepart& part, std::string_view name) {
  for (const auto line : part.custom_headers())
    if (const auto value = value_if_named(line, name))
      return value;
  return std::nullopt;
}

optional_view guess_type(const wexa_mimepart& part) {
  if (part.subparts())
    return "multipart/mixed";
  if (const auto type = type_for_name(view_or_empty(part.filename)))
    return type;
  const auto* path = part.content() ? part.content()->path() : nullptr;
  if (!path)
    return std::nullopt;
  const auto type = type_for_name(*path);
  if (part.filename)
    return type.value_or("application/octet-stream");
  // A field that is no file upload is plain text anyway.
  return type == "text/plain" ? std::nullopt : type;
}

optional_view part_type(const wexa_mimepart& part) {
  if (part.content_type)
    return *part.content_type;
  const auto custom = custom_header(part, "Content-Type");
  return custom ? custom : guess_type(part);
}

/// A line break is never left in a name, where it would start a header of its own.
std::string_view escape(const char& byte, name_escaping escaping) {
  const bool backslash = escaping == name_escaping::backslash;
  switch (byte) {
  case '"':
    return backslash ? "\\\"" : "%22";
  case '\\':
    return backslash ? "\\\\" : "\\";
  case '\r':
    return "%0D";
  case '\n':
    return "%0A";
  default:
    return {&byte, 1};
  }
}

WEXAcode append_parameter(string& head, std::string_view parameter, const optional_text& value,
                          name_escaping escaping) {
  if (!value)
    return WEXAE_OK;
  growbuf escaped(max_input_length);
  for (const char& byte : *value)
    if (escaped.append(escape(byte, escaping)))
      return WEXAE_OUT_OF_MEMORY;
  append_format(head, "; %s=\"%s\"", parameter, escaped.view());
  return WEXAE_OK;
}

WEXAcode append_disposition(wexa_mimepart& part, bool form_field, name_escaping escaping) {
  if (custom_header(part, "Content-Disposition") || !(form_field || part.name || part.filename))
    return WEXAE_OK;
  append_format(part.head, "Content-Disposition: %s", form_field ? "form-data" : "attachment");
  if (const auto code = append_parameter(part.head, "name", part.name, escaping))
    return code;
  if (const auto code = append_parameter(part.head, "filename", part.filename, escaping))
    return code;
  part.head.append("\r\n");
  return WEXAE_OK;
}

void append_type(string& head, const wexa_mimepart& part, optional_view type) {
  if (!type)
    return;
  append_format(head, "Content-Type: %s", *type);
  if (const auto* subparts = part.subparts())
    append_format(head, "; boundary=%s", subparts->boundary());
  head.append("\r\n");
}

WEXAcode build_head(wexa_mimepart& part, optional_view type, bool form_field,
                    name_escaping escaping) {
  part.head.clear();
  // The part refused such a list, but the program may have changed the list since.
  if (std::ranges::any_of(part.custom_headers(), has_line_end))
    return WEXAE_BAD_ARGUMENT;
  if (const auto code = append_disposition(part, form_field, escaping))
    return code;
  append_type(part.head, part, type);
  if (part.encoder && !custom_header(part, "Content-Transfer-Encoding"))
    append_format(part.head, "Content-Transfer-Encoding: %s\r\n", part.encoder->name);
  for (const auto line : part.custom_headers())
    if (!value_if_named(line, "Content-Type"))
      part.head.append(line).append("\r\n");
  part.head.append("\r\n");
  return WEXAE_OK;
}

WEXAcode build_subpart_heads(wexa_mimepart& holder, optional_view type, name_escaping escaping) {
  if (!holder.subparts())
    return WEXAE_OK;
  const bool form_fields = type && is_type(*type, form_data_type);
  for (const auto& part : holder.subparts()->parts) {
    const auto own_type = part_type(*part);
    if (const auto code = build_head(*part, own_type, form_fields, escaping))
      return code;
    if (const auto code = build_subpart_heads(*part, own_type, escaping))
      return code;
  }
  return WEXAE_OK;
}

} // namespace

WEXAcode mime_build_headers(wexa_mimepart& form, optional_view content_type, name_escaping escaping,
                            string& type_line) {
  if (!content_type && form.subparts())
    content_type = form_data_type;
  append_type(type_line, form, content_type);
  return build_subpart_heads(form, content_type, escaping);
}

} // namespace wexa
