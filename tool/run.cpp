#include "run.h"

#include <clocale>

#include "config/messages.h"
#include "options/command_line.h"
#include "options/complete_operation.h"
#include "options/config_file.h"
#include "options/help.h"
#include "report/source_generator.h"
#include "transfers/attempt.h"
#include "transfers/drivers.h"

namespace tool {
namespace {

bool disables_default_config(std::string_view first_word) {
  return first_word.starts_with("-q") || first_word == "--disable";
}

/// Shows what the arguments asked for in place of transfers, and gives the exit status.
WEXAcode stop_after_parsing(const global_config& global, param_result result) {
  if (result == param_result::help_requested)
    help_show(global);
  else if (result == param_result::version_requested)
    version_show(global);
  else if (result == param_result::engines_requested)
    engines_show();

  if (result == param_result::unsupported_protocol)
    return WEXAE_UNSUPPORTED_PROTOCOL;
  if (result == param_result::read_error)
    return WEXAE_READ_FAILED;
  return is_request(result) ? WEXAE_OK : WEXAE_INIT_FAILED;
}

/// Lets each transfer use the names, TLS sessions and connections of those before it.
share_handle create_share() {
  share_handle share(allocated(wexa_share_create()));
  for (const WEXAsharekind kind : {WEXASHARE_DNS, WEXASHARE_TLS_SESSIONS, WEXASHARE_CONNECTIONS})
    static_cast<void>(wexa_share_configure(share.get(), WEXASHOPT_SHARE, kind));
  return share;
}

WEXAcode drive(const global_config& global, transfer_source& source, transfer_list& items) {
  if (const WEXAcode code = source.create_next_transfer(items))
    return code;
  if (items.empty()) {
    tool_error(global, "no transfer performed");
    return WEXAE_READ_FAILED;
  }
  if (global.parallel)
    return run_parallel(global, source, items);
  const WEXAcode result = run_serial(global, source, items);
  end_connections(global, source.services(), nullptr);
  return result;
}

WEXAcode run_transfers(global_config& global, source_generator* generator) {
  tracer trace(global); // Before the share, since closing its connections is traced.
  const share_handle share = create_share();
  transfer_source source(global, {share.get(), generator, &trace});
  transfer_list items;
  const WEXAcode result = drive(global, source, items);
  for (; !items.empty(); items.pop_front())
    static_cast<void>(finish_unstarted(items.front(), result));
  return result;
}

WEXAcode run_operations(global_config& global) {
  complete_operations(global);
  if (!global.libwexa_file)
    return run_transfers(global, nullptr);
  source_generator generator;
  const WEXAcode result = run_transfers(global, &generator);
  if (!generator.write_generated_source(global) && !result)
    return WEXAE_WRITE_FAILED;
  return result;
}

} // namespace

WEXAcode tool_run(global_config& global, std::span<char* const> words) try {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  buffer_standard_output();

  if (words.empty() || !disables_default_config(words.front()))
    config_parse_default(global);
  if (words.empty() && global.operations.front().urls.nodes.empty()) {
    tool_usage_hint(global.tool_stderr);
    return WEXAE_INIT_FAILED;
  }
  if (const param_result result = parse_args(global, words); failed(result))
    return stop_after_parsing(global, result);
  return run_operations(global);
} catch (const std::bad_alloc&) {
  if (global.shows_errors())
    std::fputs("wexa: out of memory\n", global.tool_stderr);
  return WEXAE_OUT_OF_MEMORY;
}

} // namespace tool
