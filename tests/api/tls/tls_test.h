// The fixture of the TLS tests: the sites and files of tests/servers/tls_sites.py.
#pragma once

#include <functional>

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/transfer.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// Sets some options.
using tweak = std::function<void(test::transfer&)>;

template <class Value>
tweak with(WEXAoption option, Value value) {
  // The value is copied into the tweak, but of a pointer only the pointer: what it points to must
  // last until the tweak is applied.
  return [=](test::transfer& transfer) { transfer.set(option, value); };
}

inline tweak with_blob(WEXAoption option, std::string bytes) {
  // Declared mutable because the blob wants a pointer to bytes that are not const. WEXA_BLOB_COPY
  // asks for a copy, as the blob itself is gone after the call.
  return [=](test::transfer& transfer) mutable {
    wexa_blob blob{bytes.data(), bytes.size(), WEXA_BLOB_COPY};
    transfer.set(option, &blob);
  };
}

// Applies from left to right, so where both set the same option the second wins.
inline tweak operator+(const tweak& first, const tweak& second) {
  return [=](test::transfer& transfer) {
    first(transfer);
    second(transfer);
  };
}

inline const tweak as_is = [](test::transfer&) {};
inline const tweak insecure = with(WEXAOPT_SSL_VERIFYPEER, 0L) + with(WEXAOPT_SSL_VERIFYHOST, 0L);

struct tls_version {
  long option;
  std::string name;
};

// One is a ceiling and the other a floor; against a server that speaks both versions, each gives
// exactly the one named.
inline const tls_version modern_versions[]{{WEXA_SSLVERSION_MAX_TLSv1_2, "TLSv1.2"},
                                           {WEXA_SSLVERSION_TLSv1_3, "TLSv1.3"}};

class tls : public testing::Test {
protected:
  /// A transfer that trusts "ca", and for which every host name is the loopback address.
  struct client : test::transfer {
    // The options come last and can replace the defaults, such as the CA file. The empty host and
    // port at the start of the entry match any, and the empty port at its end keeps the one in the
    // address.
    explicit client(const tweak& options = as_is) {
      set(WEXAOPT_CAINFO, file("ca.crt")).set_list(WEXAOPT_CONNECT_TO, {"::127.0.0.1:"});
      options(*this);
    }
  };

  static const test::real_server& sites() {
    // Started on first use and then shared by the tests of the program.
    static const test::real_server server("tls_sites");
    return server;
  }

  static std::string url(const std::string& site, const std::string& host = "localhost",
                         const std::string& path = "/tls") {
    return "https://" + host + ":" + sites()[site] + path;
  }
  static std::string file(const std::string& name) { return sites()["files"] + "/" + name; }
  static std::string content(const std::string& name) { return test::read_file(file(name)); }

  static test::real_server s_server(const std::string& arguments) {
    return test::real_server("s_server", {"files=" + sites()["files"], "arguments=" + arguments});
  }

  /// A refusal comes before any of the request.
  static void expect_outcome(test::transfer& transfer, const std::string& address, WEXAcode code,
                             const std::string& logged = "") {
    EXPECT_EQ(transfer.perform(address), code) << address << ": " << logged;
    EXPECT_THAT(transfer.log, HasSubstr(logged));
    // Holds in both directions: a success must have sent a GET, so an upload cannot be checked
    // with this.
    EXPECT_EQ(transfer.log.find("> GET") != std::string::npos, code == WEXAE_OK) << logged;
  }
};
