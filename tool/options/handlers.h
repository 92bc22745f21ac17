// The handlers of the options that do more than store their value.
#pragma once

#include "options/option_call.h"

namespace tool::handle {

// The command itself: command_options.cpp
param_result config(const option_call& call);
param_result deprecated(const option_call& call);
param_result help(const option_call& call);
param_result manual(const option_call& call);
param_result metalink(const option_call& call);
param_result npn(const option_call& call);
param_result old_ssl_version(const option_call& call);
param_result parallel_max(const option_call& call);
param_result rate(const option_call& call);
param_result redirect_stderr(const option_call& call);
param_result test_event(const option_call& call);
param_result trace(const option_call& call);
param_result trace_ascii(const option_call& call);
param_result trace_config(const option_call& call);
param_result variable(const option_call& call);
param_result verbose(const option_call& call);

// What is transferred, and where to: transfer_options.cpp
param_result buffer(const option_call& call);
param_result continue_at(const option_call& call);
param_result limit_rate(const option_call& call);
param_result max_filesize(const option_call& call);
param_result output(const option_call& call);
param_result proto(const option_call& call);
param_result proto_default(const option_call& call);
param_result proto_redir(const option_call& call);
param_result range(const option_call& call);
param_result remote_name(const option_call& call);
param_result speed_limit(const option_call& call);
param_result speed_time(const option_call& call);
param_result time_cond(const option_call& call);
param_result upload_file(const option_call& call);
param_result url(const option_call& call);
param_result write_out(const option_call& call);

// HTTP: http_options.cpp
param_result check_fail_mode(const option_call& call);
param_result compressed(const option_call& call);
param_result cookie(const option_call& call);
param_result data(const option_call& call);
param_result data_binary(const option_call& call);
param_result data_raw(const option_call& call);
param_result data_urlencode(const option_call& call);
param_result form(const option_call& call);
param_result form_string(const option_call& call);
param_result head(const option_call& call);
param_result header(const option_call& call);
param_result json(const option_call& call);
param_result max_redirs(const option_call& call);
param_result proxy_header(const option_call& call);
param_result referer(const option_call& call);
param_result url_query(const option_call& call);
param_result choose_http_version(const option_call& call, long version);

template <long Version>
param_result http_version(const option_call& call) {
  return choose_http_version(call, Version);
}

// Connections, TLS, FTP and SSH: connection_options.cpp
param_result cert(const option_call& call);
param_result check_resolver(const option_call& call);
param_result check_tls_auth_type(const option_call& call);
param_result delegation(const option_call& call);
param_result doh_url(const option_call& call);
param_result engine(const option_call& call);
param_result ftp_method(const option_call& call);
param_result ftp_pasv(const option_call& call);
param_result ftp_ssl_ccc(const option_call& call);
param_result ftp_ssl_ccc_mode(const option_call& call);
param_result hostpubmd5(const option_call& call);
param_result ip_tos(const option_call& call);
param_result local_port(const option_call& call);
param_result proxy(const option_call& call);
param_result proxy_cert(const option_call& call);
param_result quote(const option_call& call);
param_result ssl(const option_call& call);
param_result tls_max(const option_call& call);

} // namespace tool::handle
