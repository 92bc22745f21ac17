// Logging in: by key file, password, agent and keyboard-interactive, in that order.
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

#include "ssh/errors.h"
#include "ssh/machine.h"

namespace wexa {
namespace {

constexpr int agent_has_no_more_identities = 1;

/// The empty name when there is none.
string default_private_key() {
  vector<string> directories;
  if (const char* home = std::getenv("HOME"); home && *home)
    directories.push_back(wexa::format("%s/.ssh/", home));
  directories.emplace_back();
  for (const auto& directory : directories) {
    for (const char* name : {"id_rsa", "id_dsa"}) {
      auto path = directory + name;
      if (struct stat status; stat(path.c_str(), &status) == 0)
        return path;
    }
  }
  return {};
}

/// Without one, libssh2 derives the public key from the private key.
const char* public_key_file(const login_policy& login) {
  return view_or_empty(login.public_key).empty() ? nullptr : login.public_key->c_str();
}

/// Opens the file to see that it can be; idle connections give way while no descriptor is free.
/// Gives the error number when none is, and 0 otherwise: libssh2 tells of other failures.
int lacks_descriptor_for(WEXA& transfer, const char* path) {
  for (;;) {
    const unique_fd probe(::open(path, O_RDONLY | O_CLOEXEC));
    const int error = probe ? 0 : errno;
    if (!free_descriptor_for(transfer, error))
      return lacks_descriptors(error) ? error : 0;
  }
}

} // namespace

// Keys, whether in files or in an agent, belong with the user name and the password: a host that a
// redirect chose gets none of them, and may at most let in the user that its URL names.
login_policy::login_policy(const WEXA& transfer) : auth_types(transfer.set.ssh_auth_types) {
  if (transfer.state.login_dropped) {
    auth_types &= ~(WEXASSH_AUTH_PUBLICKEY | WEXASSH_AUTH_AGENT);
    return;
  }
  const settings& set = transfer.set;
  private_key = set.ssh_private_key;
  public_key = set.ssh_public_key;
  pass_phrase = set.tls.key_password;
}

bool ssh_machine::may_try(long auth_type, std::string_view server_method) const {
  return (ssh_.login.auth_types & auth_type) &&
         contains(ssh_.attempt->server_methods, server_method);
}

ssh_state ssh_machine::auth_methods() {
  const char* methods =
      libssh2_userauth_list(session().get(), conn_.user.c_str(), ssh_length(conn_.user));
  if (methods) {
    info_message(transfer_, "SSH authentication methods available: %s", methods);
    ssh_.attempt = login_attempt{.server_methods = methods};
    return &self::pubkey_prepare;
  }
  if (libssh2_userauth_authenticated(session().get())) {
    info_message(transfer_, "SSH user accepted with no authentication");
    return &self::auth_done;
  }
  const int error = session().outcome(methods);
  return blocks(error) ? wait() : stop_with(ssh_error_to_result(error));
}

ssh_state ssh_machine::pubkey_prepare() {
  if (!may_try(WEXASSH_AUTH_PUBLICKEY, "publickey"))
    return &self::password_auth;
  const auto& login = ssh_.login;
  ssh_.attempt->private_key_file = login.private_key ? *login.private_key : default_private_key();
  if (const char* file = public_key_file(login))
    info_message(transfer_, "Using SSH public key file '%s'", file);
  info_message(transfer_, "Using SSH private key file '%s'", ssh_.attempt->private_key_file);
  for (const char* file : {public_key_file(login), ssh_.attempt->private_key_file.c_str()}) {
    if (const int error = file && *file ? lacks_descriptor_for(transfer_, file) : 0) {
      info_message(transfer_, "SSH public key authentication failed: %s", errno_text(error));
      ssh_.attempt->unopened_key_file = file;
      ssh_.attempt->key_file_error = error;
      return &self::password_auth;
    }
  }
  return &self::pubkey_auth;
}

ssh_state ssh_machine::pubkey_auth() {
  const auto& login = ssh_.login;
  const int answer = libssh2_userauth_publickey_fromfile_ex(
      session().get(), conn_.user.c_str(), ssh_length(conn_.user), public_key_file(login),
      ssh_.attempt->private_key_file.c_str(), login.pass_phrase ? login.pass_phrase->c_str() : "");
  if (answer == LIBSSH2_ERROR_EAGAIN)
    return wait();
  if (answer) {
    info_message(transfer_, "SSH public key authentication failed: %s",
                 answer == LIBSSH2_ERROR_SOCKET_NONE ? "Reason unknown (-1)"
                                                     : session().error_text());
    return &self::password_auth;
  }
  info_message(transfer_, "Initialized SSH public key authentication");
  return &self::auth_done;
}

ssh_state ssh_machine::password_auth() {
  if (!may_try(WEXASSH_AUTH_PASSWORD, "password"))
    return &self::agent_prepare;
  const int answer =
      libssh2_userauth_password_ex(session().get(), conn_.user.c_str(), ssh_length(conn_.user),
                                   conn_.password.c_str(), ssh_length(conn_.password), nullptr);
  if (answer == LIBSSH2_ERROR_EAGAIN)
    return wait();
  if (answer)
    return &self::agent_prepare;
  info_message(transfer_, "Initialized password authentication");
  return &self::auth_done;
}

ssh_state ssh_machine::agent_prepare() {
  if (!may_try(WEXASSH_AUTH_AGENT, "publickey"))
    return &self::kbdint_auth;
  auto* agent = libssh2_agent_init(session().get());
  if (!agent) {
    info_message(transfer_, "Could not create agent object");
    return &self::kbdint_auth;
  }
  // libssh2 would close the socket of a failed connect a second time when it frees the agent, so
  // that one is left to the session.
  if (libssh2_agent_connect(agent) < 0) {
    info_message(transfer_, "Failure connecting to agent");
    return &self::kbdint_auth;
  }
  ssh_.attempt->agent.reset(agent);
  return &self::agent_identities;
}

ssh_state ssh_machine::agent_identities() {
  const int answer = libssh2_agent_list_identities(ssh_.attempt->agent.get());
  if (answer == LIBSSH2_ERROR_EAGAIN)
    return wait();
  if (answer < 0) {
    info_message(transfer_, "Failure requesting identities to agent");
    return &self::kbdint_auth;
  }
  return &self::agent_auth;
}

ssh_state ssh_machine::agent_auth() {
  auto& attempt = *ssh_.attempt;
  libssh2_agent_publickey* identity = nullptr;
  if (const int answer =
          libssh2_agent_get_identity(attempt.agent.get(), &identity, attempt.refused_identity)) {
    info_message(transfer_, "%s",
                 answer == agent_has_no_more_identities ? "No identity would match"
                                                        : "Failure requesting identities to agent");
    return &self::kbdint_auth;
  }
  const int answer = libssh2_agent_userauth(attempt.agent.get(), conn_.user.c_str(), identity);
  if (answer == LIBSSH2_ERROR_EAGAIN)
    return wait();
  if (answer) {
    attempt.refused_identity = identity;
    return &self::agent_auth;
  }
  info_message(transfer_, "Agent based authentication successful");
  return &self::auth_done;
}

ssh_state ssh_machine::kbdint_auth() {
  if (!may_try(WEXASSH_AUTH_KEYBOARD, "keyboard-interactive"))
    return &self::auth_done;
  const int answer = session().keyboard_interactive(conn_.user, conn_.password);
  if (answer == LIBSSH2_ERROR_EAGAIN)
    return wait();
  if (!answer)
    info_message(transfer_, "Initialized keyboard interactive authentication");
  return &self::auth_done;
}

ssh_state ssh_machine::auth_done() {
  const auto attempt = std::exchange(ssh_.attempt, std::nullopt);
  if (!libssh2_userauth_authenticated(session().get())) {
    // Whether the key would have been taken is unknown, so that is the reason to give.
    if (attempt && attempt->key_file_error)
      return stop_with(fail(transfer_, WEXAE_LOGIN_DENIED, "Could not read SSH key file %s: %s",
                            attempt->unopened_key_file, errno_text(attempt->key_file_error)));
    return stop_with(fail(transfer_, WEXAE_LOGIN_DENIED, "Authentication failure"));
  }
  info_message(transfer_, "Authentication complete");
  progress_stamp(transfer_, progress_timer::app_connect);
  if (is_sftp())
    return &self::sftp_start;
  info_message(transfer_, "SSH CONNECT phase done");
  ssh_.connected = true;
  return stop;
}

} // namespace wexa
