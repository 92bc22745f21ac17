// Resumed sessions, pooled connections and kept trust stores never let a check be skipped.
#include <filesystem>
#include <set>
#include <thread>

#include <openssl/ssl.h>

#include "tls_test.h"

namespace {

using tls_reuse = tls;

// Keeps a transfer from taking a pooled connection, so that a session is what is left to reuse.
const tweak fresh_connection = with(WEXAOPT_NEW_CONNECTION, 1L);

/// Trusts the file that `name` points to.
WEXAcode trust_more(WEXA*, void* context, void* name) {
  // The name is read when the callback runs, so the string must outlive the transfers. A file that
  // does not load aborts the transfer.
  const bool loaded = SSL_CTX_load_verify_file(static_cast<SSL_CTX*>(context),
                                               static_cast<std::string*>(name)->c_str());
  return loaded ? WEXAE_OK : WEXAE_ABORTED;
}

TEST_F(tls_reuse, a_second_connection_resumes_the_session) {
  for (const auto& [option, name] : modern_versions) {
    client transfer(fresh_connection + with(WEXAOPT_SSLVERSION, option));
    // The dot stands for a full handshake and the r for a resumed one. The third run shows that
    // resuming once does not use the chance up.
    for (const char* resumed : {" . ", " r ", " r "}) {
      ASSERT_EQ(transfer.perform(url("good")), WEXAE_OK);
      EXPECT_THAT(transfer.body, StartsWith(name + resumed));
    }
    // The handle already holds sessions here, so switching the cache off must also stop their use.
    transfer.set(WEXAOPT_SSL_SESSIONID_CACHE, 0L);
    ASSERT_EQ(transfer.perform(), WEXAE_OK);
    EXPECT_THAT(transfer.body, StartsWith(name + " . "));
  }
}

TEST_F(tls_reuse, a_share_passes_sessions_between_handles) {
  const std::unique_ptr<WEXASH, decltype(&wexa_share_destroy)> share(wexa_share_create(),
                                                                     wexa_share_destroy);
  wexa_share_configure(share.get(), WEXASHOPT_SHARE, WEXASHARE_TLS_SESSIONS);
  for (const char* expected : {"TLSv1.3 . ", "TLSv1.3 r "}) {
    // Each client is gone before the next is made, so a session can only come by way of the share.
    client transfer(with(WEXAOPT_SHARE, share.get()));
    ASSERT_EQ(transfer.perform(url("good")), WEXAE_OK);
    EXPECT_THAT(transfer.body, StartsWith(expected));
  }
}

TEST_F(tls_reuse, a_stricter_transfer_inherits_neither_connection_nor_session) {
  auto self_signed = file("self_signed.crt");
  auto unrelated = file("intermediate.crt");
  const auto callback =
      with(WEXAOPT_SSLCONTEXTFUNCTION, &trust_more) + with(WEXAOPT_SSLCONTEXTDATA, &self_signed);
  // A pin is base64, where case matters. The search skips eight characters, as many as sha256//
  // has, and flips the case of the first letter after them, so the two pins differ in that letter
  // alone.
  auto other_case = content("good.pin");
  *std::find_if(other_case.begin() + 8, other_case.end(), isalpha) ^= 'a' ^ 'A';
  // Gives two lists whose names differ only in case, one empty and one that gets the site refused.
  // If file names were compared without regard to case, the pooled connection would be taken for a
  // match.
  std::filesystem::copy_file(file("empty.crl"), file("CA.crl"));
  const auto locked_key = with(WEXAOPT_SSLCERT, file("client.crt")) +
                          with(WEXAOPT_SSLKEY, file("client.key.locked")) +
                          with(WEXAOPT_KEYPASSWD, "secret");
  // The first tweak must be accepted; the second then goes on top of it in the same handle and
  // must be refused with the code. Where only the callback's data changes, the function is still
  // the same, so the data pointer has to count as well.
  const struct {
    const char* site;
    tweak first;
    tweak then;
    WEXAcode code;
  } cases[]{
      {"expired", insecure, with(WEXAOPT_SSL_VERIFYPEER, 1L), WEXAE_PEER_NOT_VERIFIED},
      {"wildcard", insecure, with(WEXAOPT_SSL_VERIFYHOST, 2L), WEXAE_PEER_NOT_VERIFIED},
      {"good", as_is, with(WEXAOPT_CAINFO, self_signed), WEXAE_PEER_NOT_VERIFIED},
      {"good", as_is, with(WEXAOPT_SSL_VERIFYSTATUS, 1L), WEXAE_TLS_BAD_CERT_STATUS},
      {"good", as_is, with(WEXAOPT_ISSUERCERT, unrelated), WEXAE_TLS_WRONG_ISSUER},
      {"good", with(WEXAOPT_PINNEDPUBLICKEY, content("good.pin")),
       with(WEXAOPT_PINNEDPUBLICKEY, other_case), WEXAE_TLS_PIN_MISMATCH},
      {"revoked", with(WEXAOPT_CRLFILE, file("CA.crl")), with(WEXAOPT_CRLFILE, file("ca.crl")),
       WEXAE_PEER_NOT_VERIFIED},
      {"self_signed", callback, with<void*>(WEXAOPT_SSLCONTEXTFUNCTION, nullptr),
       WEXAE_PEER_NOT_VERIFIED},
      {"self_signed", callback, with(WEXAOPT_SSLCONTEXTDATA, &unrelated), WEXAE_PEER_NOT_VERIFIED},
      {"mutual", locked_key, with(WEXAOPT_SSLKEY, file("good.key")), WEXAE_TLS_BAD_CLIENT_CERT},
      {"mutual", locked_key, with(WEXAOPT_KEYPASSWD, "guess"), WEXAE_TLS_BAD_CLIENT_CERT}};

  for (const auto& version : modern_versions) {
    for (const auto& each : cases) {
      SCOPED_TRACE(version.name + ", case " + std::to_string(&each - cases));
      client transfer(each.first + with(WEXAOPT_SSLVERSION, version.option));
      expect_outcome(transfer, url(each.site), WEXAE_OK);
      // The repeat proves that a connection is in the pool and fit for reuse. Without that, the
      // refusal below would prove little.
      expect_outcome(transfer, url(each.site), WEXAE_OK);
      EXPECT_EQ(transfer.number(WEXAINFO_NUM_CONNECTS), 0);
      each.then(transfer);
      expect_outcome(transfer, url(each.site), each.code);
    }
  }
}

TEST_F(tls_reuse, a_check_switched_on_after_the_handshake_does_not_count_as_made) {
  // Runs after the handshake and before the request, so the first connection is made with the
  // check off while the handle's options then say on.
  const wexa_prerequest_callback tighten = [](void* handle, const char*, const char*, int, int) {
    return int{wexa_easy_setopt(static_cast<WEXA*>(handle), WEXAOPT_SSL_VERIFYSTATUS, 1L)};
  };
  client transfer(with(WEXAOPT_PREREQUESTFUNCTION, tighten));
  transfer.set(WEXAOPT_PREREQUESTDATA, transfer.get());
  expect_outcome(transfer, url("good"), WEXAE_OK);
  // Were the connection filed under the options as they are now, it would pass as checked and be
  // used again.
  expect_outcome(transfer, url("good"), WEXAE_TLS_BAD_CERT_STATUS);
}

TEST_F(tls_reuse, a_file_that_has_changed_is_heeded_by_the_next_connection) {
  const struct {
    WEXAoption option;
    const char* site;
    const char* before;
    const char* after;
    WEXAcode code;
  } cases[]{{WEXAOPT_CAINFO, "good", "ca.crt", "namesake.crt", WEXAE_PEER_NOT_VERIFIED},
            {WEXAOPT_CRLFILE, "revoked", "empty.crl", "ca.crl", WEXAE_PEER_NOT_VERIFIED},
            {WEXAOPT_ISSUERCERT, "good", "ca.crt", "namesake.crt", WEXAE_TLS_WRONG_ISSUER},
            {WEXAOPT_PINNEDPUBLICKEY, "good", "good.pub", "good.pin", WEXAE_TLS_PIN_MISMATCH}};
  for (const auto& each : cases) {
    const test::temp_dir dir;
    client transfer(fresh_connection + with(each.option, dir / "file"));
    test::write_file(dir / "file", content(each.before));
    expect_outcome(transfer, url(each.site), WEXAE_OK);
    expect_outcome(transfer, url(each.site), WEXAE_OK, "SSL reusing session ID");
    // The blank lines change the file's length but not its meaning, so the change does not show in
    // the time of writing alone.
    test::write_file(dir / "file", content(each.after) + "\n\n\n\n\n\n\n\n\n\n");
    expect_outcome(transfer, url(each.site), each.code);
  }
}

TEST_F(tls_reuse, a_session_is_not_offered_beyond_the_life_of_its_certificate) {
  const wexa_ssl_context_callback stop_the_clock = [](WEXA*, void* context, void*) {
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(static_cast<SSL_CTX*>(context)),
                                X509_V_FLAG_NO_CHECK_TIME);
    return WEXAE_OK;
  };
  client transfer(fresh_connection + with(WEXAOPT_SSLCONTEXTFUNCTION, stop_the_clock));
  for (const char* site : {"good", "expired"})
    expect_outcome(transfer, url(site), WEXAE_OK);
  // The good site is the control: the callback, which lets expired certificates pass, does not
  // itself stand in the way of resuming.
  expect_outcome(transfer, url("good"), WEXAE_OK, "SSL reusing session ID");
  expect_outcome(transfer, url("expired"), WEXAE_OK);
  EXPECT_THAT(transfer.body, StartsWith("TLSv1.3 . "));
}

TEST_F(tls_reuse, the_status_is_checked_when_the_server_declines_the_session) {
  test::write_file(file("current.ocsp"), content("before_revocation.ocsp"));
  // With these flags the server cannot take a session up again, so the client's offer ends in a
  // full handshake, with a status to check anew.
  const auto server = s_server("-cert revoked.crt -key revoked.key -cert_chain ca.crt -no_cache "
                               "-no_ticket -status_file current.ocsp");
  client transfer(with(WEXAOPT_SSL_VERIFYSTATUS, 1L));
  expect_outcome(transfer, server["url"], WEXAE_OK);
  test::write_file(file("current.ocsp"), content("revoked.ocsp"));
  expect_outcome(transfer, server["url"], WEXAE_TLS_BAD_CERT_STATUS, "SSL reusing session ID");
  EXPECT_THAT(transfer.log, HasSubstr("Remove session ID again from cache"));
}

TEST_F(tls_reuse, a_session_from_a_refused_handshake_is_not_kept) {
  // The issuer check comes first, so resuming would get around the status check for good.
  const test::temp_dir dir;
  // In TLS 1.2 the session is there as soon as the handshake is done, whereas in TLS 1.3 it comes
  // in a later message. The issuer file does not exist yet, which counts as a wrong issuer.
  client transfer(with(WEXAOPT_SSLVERSION, WEXA_SSLVERSION_MAX_TLSv1_2) +
                  with(WEXAOPT_SSL_VERIFYSTATUS, 1L) + with(WEXAOPT_ISSUERCERT, dir / "issuer"));
  expect_outcome(transfer, url("good"), WEXAE_TLS_WRONG_ISSUER);
  test::write_file(dir / "issuer", content("ca.crt"));
  expect_outcome(transfer, url("good"), WEXAE_TLS_BAD_CERT_STATUS);
}

TEST_F(tls_reuse, threads_with_like_settings_share_one_trust_store) {
  const wexa_prerequest_callback note_store = [](void* data, const char*, const char*, int, int) {
    auto& transfer = *static_cast<client*>(data);
    wexa_tls_internals* found = nullptr;
    wexa_easy_info(transfer.get(), WEXAINFO_TLS_CONNECTION, &found);
    void* store = nullptr;
    // The store is borrowed from the live connection, with no reference added. Its address is
    // noted in the handle's own private pointer, so the threads need no common variable.
    SSL_get0_verify_cert_store(static_cast<SSL*>(found->internals), &store);
    return int{wexa_easy_setopt(transfer.get(), WEXAOPT_PRIVATE, store)};
  };
  client transfers[4];
  {
    // The threads are joined where this block ends, before the addresses are read.
    std::vector<std::jthread> threads;
    for (client& each : transfers) {
      each.set(WEXAOPT_PREREQUESTFUNCTION, note_store).set(WEXAOPT_PREREQUESTDATA, &each);
      threads.emplace_back([&each] { EXPECT_EQ(each.perform(url("good")), WEXAE_OK); });
    }
  }
  // Equal addresses fall together in the set, so a single entry that is not null means that all
  // four found the same store.
  std::set<void*> stores;
  for (client& each : transfers) {
    void* store = nullptr;
    wexa_easy_info(each.get(), WEXAINFO_PRIVATE, &store);
    stores.insert(store);
  }
  EXPECT_THAT(stores, testing::ElementsAre(testing::NotNull()));
}

} // namespace
