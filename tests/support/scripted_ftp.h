// An FTP server whose replies a test chooses, and the dialogue as a transfer's log has it.
#pragma once

#include <map>
#include <string>

#include "support/scripted_server.h"
#include "support/transfer.h"

namespace test {

/// The commands of the last perform from the first that starts with `first`, joined by "|". EPRT
/// and PORT lack their arguments.
std::string commands(const transfer& done, std::string_view first = "");

/// Replies by whole command or by verb, without their last line end; "" is the greeting's key. An
/// empty reply is silence.
using ftp_replies = std::map<std::string, std::string>;

/// Agrees to everything but what `replies` say. Once it has answered RETR, LIST or STOR with 150,
/// it sends the reply "<file>" or "<listing>" as the data (over and over while "<endless>" is
/// there), and then "<final>". In passive mode it listens for the data on "<data address>", which
/// its PASV reply names unless "<pasv address>" is given. In active mode it connects only from the
/// addresses of "<active from>": from each but its own, 127.0.0.1, an intruder comes first, sends
/// "forged" and waits to be hung up on; then its own carries the data.
class scripted_ftp {
public:
  /// It hangs up rather than send more than `cut_at` bytes on a control connection. A `data`
  /// script, when there is one, talks on the data connections of RETR and LIST instead.
  explicit scripted_ftp(ftp_replies replies = {}, std::size_t cut_at = std::string::npos,
                        scripted_server::script data = {});

  std::string url(std::string_view path = "/f") const { return server_.url(path, "ftp"); }

private:
  void serve(peer& client) const;
  std::string reply_to(const std::string& command, int data_port) const;

  ftp_replies replies_;
  std::size_t cut_at_;
  scripted_server::script data_;
  scripted_server server_{[this](peer& client) { serve(client); }};
};

} // namespace test
