// Which peers are accepted and which refused, on a connection's first handshake.
#include "tls_test.h"

namespace {

constexpr auto refused = WEXAE_PEER_NOT_VERIFIED;

// One row of a table: `options` go on top of the fixture's own, and `logged` is the text expected
// on the first attempt.
struct peer_case {
  std::string url;
  tweak options;
  WEXAcode code;
  std::string logged;
};

class tls_verify : public tls {
protected:
  /// Twice, since the first attempt must leave nothing behind that lets the second through.
  static void check(const std::vector<peer_case>& cases) {
    // Each row runs once for each version, so a table of nine rows means nine clients and eighteen
    // attempts per version.
    for (const auto& version : modern_versions) {
      for (const auto& each : cases) {
        SCOPED_TRACE(version.name);
        // A new client for each row keeps what one row sets or leaves behind out of the next.
        client transfer(each.options + with(WEXAOPT_SSLVERSION, version.option));
        expect_outcome(transfer, each.url, each.code, each.logged);
        // The same client goes again, now held to the code alone.
        expect_outcome(transfer, each.url, each.code);
      }
    }
  }
};

TEST_F(tls_verify, chain) {
  // Here the intermediate is itself the trust anchor. By default a chain may end at such a
  // certificate, though it is no root; with NO_PARTIALCHAIN the same chain is refused because the
  // intermediate's own issuer is not found.
  const auto intermediate = with(WEXAOPT_CAINFO, file("intermediate.crt"));
  // "expired" comes twice: refused as it is, and let through under `insecure`, where the problem
  // must still be logged. For "forged" the reason is left open, so only the start of the message
  // is given.
  check({{url("good"), as_is, WEXAE_OK, " SSL certificate verify ok."},
         {url("chained"), as_is, WEXAE_OK, " issuer: CN=intermediate"},
         {url("expired"), as_is, refused, "SSL certificate problem: certificate has expired"},
         {url("self_signed"), as_is, refused, "SSL certificate problem: self-signed certificate"},
         {url("forged"), as_is, refused, "SSL certificate problem: "},
         {url("expired"), insecure, WEXAE_OK, "), continuing anyway."},
         {url("chained"), intermediate, WEXAE_OK, ""},
         {url("chained"), intermediate + with(WEXAOPT_SSL_OPTIONS, WEXASSLOPT_NO_PARTIALCHAIN),
          refused, "unable to get issuer certificate"}});

  client transfer;
  EXPECT_EQ(transfer.perform(url("expired")), refused);
  EXPECT_EQ(transfer.number(WEXAINFO_SSL_VERIFY_RESULT), 10);
  // On the same handle, the result of the refused peer must give way to 0, or a caller would read
  // an old failure after a good transfer.
  EXPECT_EQ(transfer.perform(url("good")), WEXAE_OK);
  EXPECT_EQ(transfer.number(WEXAINFO_SSL_VERIFY_RESULT), 0);
}

TEST_F(tls_verify, host_name) {
  const std::string no_match = "SSL: no alternative certificate subject name matches target ";
  check({{url("good", "127.0.0.1"), as_is, WEXAE_OK, "matched cert's IP address!"},
         {url("good", "127.0.0.2"), as_is, refused, no_match + "ipv4 address '127.0.0.2'"},
         {url("wildcard", "www.example.test"), as_is, WEXAE_OK, "cert's \"*.example.test\""},
         {url("wildcard"), as_is, refused, no_match + "hostname 'localhost'"},
         {url("wildcard"), with(WEXAOPT_SSL_VERIFYPEER, 0L), refused, no_match},
         {url("wildcard"), with(WEXAOPT_SSL_VERIFYHOST, 0L), WEXAE_OK, ""},
         {url("address_only"), as_is, refused, no_match + "hostname"},
         {url("common_name"), as_is, WEXAE_OK, " common name: localhost (matched)"},
         {url("common_name", "other"), as_is, refused,
          "SSL: certificate subject name 'localhost' does not match target hostname 'other'"}});
}

TEST_F(tls_verify, sources_of_trust) {
  const auto missing = with(WEXAOPT_CAINFO, file("missing"));
  // The type is spelled out because a bare nullptr has the type std::nullptr_t, not that of a C
  // string.
  const auto none = with<const char*>(WEXAOPT_CAINFO, nullptr);
  const auto blob = [](const char* name) { return with_blob(WEXAOPT_CAINFO_BLOB, content(name)); };
  // A CA file that cannot be read is an error of its own, not a refusal, and does not matter under
  // `insecure` or when a blob is given. A blob replaces the usual CA file and does not add to it:
  // "good" is refused once the blob holds only another certificate.
  check({{url("good"), none, refused, "unable to get local issuer certificate"},
         {url("good"), none + with(WEXAOPT_CAPATH, file("hashed")), WEXAE_OK, " CAfile: none"},
         {url("good"), missing, WEXAE_TLS_BAD_CA,
          "error setting certificate verify locations:  CAfile: " + file("missing") +
              " CApath: none"},
         {url("good"), missing + insecure, WEXAE_OK, ""},
         {url("good"), missing + blob("ca.crt"), WEXAE_OK, "successfully imported CA certificate"},
         {url("good"), blob("self_signed.crt"), refused, ""},
         {url("good"), blob("good.pin"), WEXAE_TLS_BAD_CA, "error importing CA certificate blob"}});
}

TEST_F(tls_verify, revocation_lists) {
  const auto crl = [](const char* name) { return with(WEXAOPT_CRLFILE, file(name)); };
  // Each certificate in the chain needs a list from its own issuer. "chained" was issued by the
  // intermediate, for which ca.crl does not speak, so it is refused without being revoked. Unlike
  // a missing CA file, a missing list fails even under `insecure`.
  check({{url("good"), crl("ca.crl"), WEXAE_OK, "successfully loaded CRL file:"},
         {url("revoked"), crl("ca.crl"), refused, "SSL certificate problem: certificate revoked"},
         {url("chained"), crl("ca.crl"), refused, "unable to get certificate CRL"},
         {url("good"), crl("missing") + insecure, WEXAE_TLS_BAD_CRL, "error loading CRL file: "}});
}

TEST_F(tls_verify, issuer) {
  constexpr auto wrong = WEXAE_TLS_WRONG_ISSUER;
  const auto issuer = [](const char* name) { return with(WEXAOPT_ISSUERCERT, file(name)); };
  const auto blob = with_blob(WEXAOPT_ISSUERCERT_BLOB, content("ca.crt"));
  // With this file trusted, "forged" gets past the check of the chain that refuses it elsewhere,
  // so the issuer check is what has to stop it.
  const auto trust_namesake = with(WEXAOPT_CAINFO, file("namesake.crt"));
  // A wrong, a missing and an unreadable issuer certificate share one code, and only the logged
  // text tells them apart. Turning off VERIFYPEER alone does not soften the check, since
  // VERIFYHOST is still on.
  check({{url("good"), issuer("ca.crt"), WEXAE_OK, " SSL certificate issuer check ok ("},
         {url("good"), blob, WEXAE_OK, " SSL certificate issuer check ok ("},
         {url("chained"), blob, wrong, "SSL: Certificate issuer check failed ("},
         {url("chained"), blob + with(WEXAOPT_SSL_VERIFYPEER, 0L), wrong, "issuer check failed"},
         {url("forged"), blob + trust_namesake, wrong, "SSL: Certificate issuer check failed ("},
         {url("good"), issuer("missing"), wrong, "SSL: Unable to open issuer cert ("},
         {url("good"), issuer("good.pin"), wrong, "SSL: Unable to read issuer cert ("}});

  // Without either check, what is wrong is only reported.
  const std::pair<tweak, std::string> lenient[]{
      {blob, "* SSL: Certificate issuer check failed ((memory blob))\n"},
      {issuer("missing"), "* SSL: Unable to open issuer cert (" + file("missing") + ")\n"},
      {issuer("good.pin"), "* SSL: Unable to read issuer cert ("}};
  for (const auto& [options, logged] : lenient) {
    // `insecure` is added to each, and "chained" is used because its issuer is not ca.crt, so the
    // blob row has a real mismatch to report.
    client transfer(options + insecure);
    expect_outcome(transfer, url("chained"), WEXAE_OK, logged);
    EXPECT_EQ(transfer.error(), "");
  }
}

TEST_F(tls_verify, pinned_key) {
  // The option takes two forms: here the hash itself is the value, below it is the path of a file
  // with the key.
  const auto hash = with(WEXAOPT_PINNEDPUBLICKEY, content("good.pin"));
  const auto key_file = with(WEXAOPT_PINNEDPUBLICKEY, file("good.pub"));
  const std::string mismatch = "SSL: public key does not match pinned public key";
  // A pin holds whatever the other checks say: "chained" has a good chain but another key, and
  // `insecure` does not excuse the last row.
  check({{url("good"), hash, WEXAE_OK, " public key hash: " + content("good.pin")},
         {url("good"), key_file, WEXAE_OK, ""},
         {url("chained"), key_file, WEXAE_TLS_PIN_MISMATCH, mismatch},
         {url("self_signed"), hash + insecure, WEXAE_TLS_PIN_MISMATCH, mismatch}});
}

TEST_F(tls_verify, stapled_status) {
  constexpr auto bad = WEXAE_TLS_BAD_CERT_STATUS;
  const auto status = with(WEXAOPT_SSL_VERIFYSTATUS, 1L);
  // The certificate and the stapled response are named apart, so that a server can be given a
  // response that belongs to another certificate.
  const auto stapling = [](const std::string& name, const std::string& response) {
    return s_server("-cert " + name + ".crt -key " + name + ".key -cert_chain ca.crt " +
                    "-status_file " + response + ".ocsp");
  };
  const auto good = stapling("good", "good");
  const auto revoked = stapling("revoked", "revoked");
  // The response itself says "good", but about another certificate, so it must not vouch for the
  // revoked one.
  const auto borrowed = stapling("revoked", "good");
  // Asking for the status makes it compulsory: a server that staples nothing fails like one with a
  // bad response. `insecure` does not waive it either, and even the good response then fails to
  // verify.
  check({{good["url"], status, WEXAE_OK, "SSL certificate status: good (0)"},
         {good["url"], status + insecure, bad, "OCSP response verification failed"},
         {revoked["url"], status, bad, "SSL certificate revocation reason: keyCompromise (1)"},
         {borrowed["url"], status, bad, "Could not find certificate ID in OCSP response"},
         {url("good"), status, bad, "No OCSP response received"}});
}

TEST_F(tls_verify, a_peer_without_a_certificate_passes_no_check) {
  // OpenSSL leaves suites without authentication out unless they are named and the security level
  // is 0. Both ends need this string, or they share no cipher.
  const std::string anonymous = "aNULL:@SECLEVEL=0";
  // TLS 1.3 has no such anonymous suites, so the server is held to 1.2.
  const auto server = s_server("-nocert -tls1_2 -cipher " + anonymous);
  // With no certificate to look at, a pin and a wanted status must fail and not be skipped. The
  // issuer check passes here only because `insecure` reduces it to a report.
  const std::pair<tweak, WEXAcode> cases[]{
      {as_is, refused},
      {insecure, WEXAE_OK},
      {insecure + with(WEXAOPT_PINNEDPUBLICKEY, file("good.pub")), WEXAE_TLS_PIN_MISMATCH},
      {insecure + with(WEXAOPT_ISSUERCERT, file("ca.crt")), WEXAE_OK},
      {insecure + with(WEXAOPT_SSL_VERIFYSTATUS, 1L), WEXAE_TLS_BAD_CERT_STATUS}};
  for (const auto& [options, code] : cases) {
    client transfer(options + with(WEXAOPT_SSL_CIPHER_LIST, anonymous));
    expect_outcome(transfer, server["url"], code);
  }
}

} // namespace
