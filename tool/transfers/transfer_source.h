// Makes the transfers of a run, one at a time, so that a pattern of any size needs little memory.
#pragma once

#include <list>
#include <optional>

#include "transfers/library_options.h"
#include "transfers/transfer_item.h"
#include "transfers/url_state.h"

namespace tool {

class transfer_source {
public:
  transfer_source(global_config& global, const run_services& services)
      : global_(global), services_(services), current_(global.operations.begin()) {}

  /// Appends the next transfer, ready to start, unless there is none left. A failure ends the
  /// supply, and may leave an item behind that must be finished but never started.
  WEXAcode create_next_transfer(transfer_list& items);

  long long created_transfers() const { return created_transfers_; }
  const run_services& services() const { return services_; }

private:
  /// What is known about the current operation.
  struct operation_state {
    url_state urls;
    optional_text query;
    bool ca_dir_from_env = false;
    bool dump_started = false;
  };

  WEXAcode begin_operation();
  WEXAcode setup_transfers_of_config(transfer_list& items);
  WEXAcode setup_transfer_for_url(const url_job& job, transfer_list& items);
  WEXAcode prepare_item(transfer_item& item, const url_job& job);
  WEXAcode open_header_dump(transfer_item& item);

  global_config& global_;
  run_services services_;
  std::list<operation_config>::iterator current_;
  std::optional<operation_state> state_;
  long long created_transfers_ = 0;
  bool warned_of_spare_outputs_ = false;
};

} // namespace tool
