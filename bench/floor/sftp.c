// floor_sftp PORT USER KEY FILE
#include <stdlib.h>
#include <string.h>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include "floor.h"

int main(int argc, char** argv) {
  require(argc == 5, "usage: PORT USER KEY FILE");
  LIBSSH2_SESSION* session = libssh2_session_init();
  // The steps build on each other: handshake, login, SFTP channel, open file. connect_to() returns
  // only a connected socket, so its result can go straight in.
  require(session && libssh2_session_handshake(session, connect_to(atoi(argv[1]))) == 0,
          "handshake");
  // Given NULL for the public key file, libssh2 derives that key from the private one.
  require(libssh2_userauth_publickey_fromfile(session, argv[2], NULL, argv[3], "") == 0, "login");
  LIBSSH2_SFTP* sftp = libssh2_sftp_init(session);
  require(sftp, "libssh2_sftp_init");
  LIBSSH2_SFTP_HANDLE* file = libssh2_sftp_open_ex(sftp, argv[4], (unsigned)strlen(argv[4]),
                                                   LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
  require(file, "libssh2_sftp_open");

  static char buffer[read_size];
  ssize_t count;
  while ((count = libssh2_sftp_read(file, buffer, sizeof buffer)) > 0)
    emit(buffer, (size_t)count);
  // The loop stops both at the end of the file, which is 0, and at an error, which is negative.
  require(count == 0, "libssh2_sftp_read");
}
