// The options that say what is transferred, within which limits, and where it goes.
#include <cerrno>
#include <cstring>
#include <set>

#include <sys/stat.h>

#include "config/input_files.h"
#include "config/messages.h"
#include "options/handlers.h"
#include "wexax/number.h"
#include "wexax/scan.h"

namespace tool::handle {
namespace {

constexpr long default_speed_time = 30;
constexpr long default_speed_limit = 1;

/// The first node that one kind of option has not filled yet; `given` counts those that it has.
url_node& next_node(const option_call& call, std::size_t& given) {
  std::vector<url_node>& nodes = call.config.urls.nodes;
  if (given == nodes.size())
    nodes.push_back(
        {.use_remote_name = call.config.remote_name_all, .num = call.global.url_nodes_created++});
  return nodes[given++];
}

param_result parse_size_unit(const option_call& call, std::string_view subject, wexa_off_t& out) {
  constexpr std::string_view units = "bkmg";
  constexpr int bits_per_unit = 10;
  const auto number = wexax_parse_offset(call.value);
  if (!number) {
    tool_warning(call.global, "invalid number specified for %s", subject);
    return param_result::bad_use;
  }
  const auto unit = number.rest.empty() ? 0 : units.find(wexax::ascii_lower(number.rest.front()));
  if (unit == units.npos || number.rest.size() > 1) {
    tool_warning(call.global, "unsupported %s unit. Use G, M, K or B", subject);
    return param_result::bad_use;
  }
  if (number.value > wexax::max_offset >> (unit * bits_per_unit))
    return param_result::number_too_large;
  out = number.value << (unit * bits_per_unit);
  return param_result::ok;
}

using protocol_set = std::set<std::string_view>;

/// Applies one word of a protocol list: "+name", "-name" or "=name", where the name may be "all".
bool change_protocols(const global_config& global, protocol_set& set, std::string_view word) {
  const auto modifiers = wexax::take_while(word, [](char c) { return wexax::contains("+-=", c); });
  if (word.empty() || !wexax::is_alnum(word.front()))
    return false;
  if (modifiers.ends_with('='))
    set.clear();

  const bool all = wexax::equal_ignoring_case(word, "all");
  if (!all && !global.library.speaks(word))
    tool_warning(global, "unrecognized protocol '%s'", word);
  for (const std::string_view protocol : global.library.protocols()) {
    if (!all && !wexax::equal_ignoring_case(word, protocol))
      continue;
    if (modifiers.ends_with('-'))
      set.erase(protocol);
    else
      set.insert(protocol);
  }
  return true;
}

/// Stores the protocols that remain when the option's words are applied after those of `base`.
param_result parse_protocols(const option_call& call, std::string_view base, optional_text& out) {
  protocol_set set;
  for (std::string_view words : {base, std::string_view(call.value)}) {
    for (; !words.empty(); wexax::take(words, 1)) {
      const auto word = wexax::take_until(words, ",");
      if (!word.empty() && !change_protocols(call.global, set, word))
        return param_result::bad_use;
    }
  }
  out.emplace();
  for (const std::string_view protocol : set)
    out->append(out->empty() ? "" : ",").append(protocol);
  return param_result::ok;
}

std::optional<wexa_off_t> file_time_get(const global_config& global, const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0)
    return status.st_mtime;
  tool_warning(global, "Failed to get filetime: %s", std::strerror(errno));
  return std::nullopt;
}

long take_time_condition(std::string_view& text) {
  if (wexax::consume(text, '-'))
    return WEXA_TIMECOND_IFUNMODSINCE;
  if (wexax::consume(text, '='))
    return WEXA_TIMECOND_LASTMOD;
  wexax::consume(text, '+');
  return WEXA_TIMECOND_IFMODSINCE;
}

} // namespace

param_result buffer(const option_call& call) {
  call.config.no_buffer = call.by_letter || !call.on;
  return param_result::ok;
}

param_result continue_at(const option_call& call) {
  operation_config& config = call.config;
  config.resume_from_current = call.value == "-";
  config.resume_offset = 0;
  return config.resume_from_current ? param_result::ok
                                    : parse_offset(config.resume_offset, call.value);
}

param_result limit_rate(const option_call& call) {
  return parse_size_unit(call, "rate", call.config.limit_rate);
}

param_result max_filesize(const option_call& call) {
  return parse_size_unit(call, call.name, call.config.max_filesize);
}

param_result output(const option_call& call) {
  if (call.value.empty())
    return param_result::blank_argument;
  url_node& node = next_node(call, call.config.urls.outputs_given);
  node.outfile = call.value;
  node.use_remote_name = false;
  return param_result::ok;
}

param_result proto(const option_call& call) {
  return parse_protocols(call, "all", call.config.proto);
}

param_result proto_default(const option_call& call) {
  if (const auto result = set_text<&operation_config::proto_default>(call); failed(result))
    return result;
  return call.global.library.speaks(call.value) ? param_result::ok
                                                : param_result::unsupported_protocol;
}

param_result proto_redir(const option_call& call) {
  return parse_protocols(call, "http,https,ftp,ftps", call.config.proto_redir);
}

param_result range(const option_call& call) {
  const std::string& text = call.value;
  if (wexax::is_digit(text[0]) && !wexax::contains(text, '-')) {
    const auto start = wexax_parse_offset(text);
    if (!start) {
      tool_warning(call.global, "unsupported range point");
      return param_result::bad_use;
    }
    tool_warning(call.global,
                 "A specified range MUST include at least one dash (-). Appending one for you");
    call.config.range = wexax::format("%lld-", start.value);
    return param_result::ok;
  }
  if (text.find_first_not_of("0123456789-,") != text.npos)
    tool_warning(call.global,
                 "Invalid character is found in given range. A specified range MUST have only "
                 "digits in 'start'-'stop'. The server's response to this request is uncertain.");
  return set_text<&operation_config::range>(call);
}

param_result remote_name(const option_call& call) {
  url_list& urls = call.config.urls;
  if (call.on || call.config.remote_name_all || urls.outputs_given < urls.nodes.size())
    next_node(call, urls.outputs_given).use_remote_name = call.on;
  return param_result::ok;
}

param_result speed_limit(const option_call& call) {
  if (call.config.speed_time == 0)
    call.config.speed_time = default_speed_time;
  return set_number<&operation_config::speed_limit>(call);
}

param_result speed_time(const option_call& call) {
  if (call.config.speed_limit == 0)
    call.config.speed_limit = default_speed_limit;
  return set_number<&operation_config::speed_time>(call);
}

param_result time_cond(const option_call& call) {
  std::string_view rest = call.value;
  call.config.time_condition = take_time_condition(rest);
  const std::string date_or_file(rest);
  const std::time_t date = wexa_getdate(date_or_file.c_str(), nullptr);
  if (const auto time = date != -1 ? date : file_time_get(call.global, date_or_file)) {
    call.config.condition_time = *time;
    return param_result::ok;
  }
  call.config.time_condition = WEXA_TIMECOND_NONE;
  tool_warning(call.global,
               "Illegal date format for -z, --time-cond (and not a filename). Disabling time "
               "condition. See wexa_getdate(3) for valid date syntax.");
  return param_result::ok;
}

param_result upload_file(const option_call& call) {
  url_node& node = next_node(call, call.config.urls.uploads_given);
  if (!call.value.empty())
    node.infile = call.value;
  return param_result::ok;
}

param_result url(const option_call& call) {
  if (call.value.empty())
    return param_result::blank_argument;
  next_node(call, call.config.urls.urls_given).url = call.value;
  return param_result::ok;
}

param_result write_out(const option_call& call) {
  std::string_view file = call.value;
  if (!wexax::consume(file, '@'))
    return set_text_or_blank<&operation_config::write_out>(call);
  std::string format;
  if (const auto result = read_setting_file(call.global, call.name, file, format); failed(result))
    return result;
  join_lines(format);
  if (format.empty())
    tool_warning(call.global, "Failed to read %s", input_display_name(file));
  call.config.write_out = format.empty() ? std::nullopt : optional_text(std::move(format));
  return param_result::ok;
}

} // namespace tool::handle
