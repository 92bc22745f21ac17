// Every option of the command: its names, its effect and its line of help.
#pragma once

#include <span>
#include <string_view>

#include "options/option_call.h"

namespace tool {

enum class argument_kind {
  none,    ///< A switch that cannot be turned off.
  boolean, ///< A switch that has a "--no-" form.
  text,
  file,
};

/// The subjects under which the help lists an option.
namespace category {
enum : unsigned {
  auth = 0x1,
  connection = 0x2,
  command = 0x4,
  deprecated = 0x8,
  dns = 0x10,
  file = 0x20,
  ftp = 0x40,
  global = 0x80,
  http = 0x100,
  imap = 0x200,
  important = 0x400, ///< In the short help.
  ldap = 0x800,
  output = 0x1000,
  pop3 = 0x2000,
  post = 0x4000,
  proxy = 0x8000,
  scp = 0x10000,
  sftp = 0x20000,
  smtp = 0x40000,
  ssh = 0x80000,
  telnet = 0x100000,
  tftp = 0x200000,
  timeout = 0x400000,
  tls = 0x800000,
  upload = 0x1000000,
  verbose = 0x2000000,
  all = 0xfffffff,
  unsupported = 0x10000000, ///< No subject: the help says that we cannot act on the option.
};
} // namespace category

struct option_action {
  argument_kind kind;
  option_handler handler;
  std::string_view argument_name;
  bool shown_negated = false; ///< On by default, so the help shows the "--no-" form.
  bool is_secret = false;     ///< The value is wiped from the process listing.

  bool takes_value() const { return kind == argument_kind::text || kind == argument_kind::file; }
};

struct option_row {
  std::string_view long_name;
  char letter; ///< A blank when there is none.
  option_action action;
  std::string_view description;
  unsigned categories = 0; ///< 0 for an old spelling, which the help leaves out.
};

/// Sorted by long name.
std::span<const option_row> option_table();

/// Both give null for an unknown option. A long name is never abbreviated.
const option_row* option_lookup_long(std::string_view name);
const option_row* option_lookup_short(char letter);

} // namespace tool
