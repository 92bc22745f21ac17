// The client's own certificate and key, in each form.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/engine.h>
#include <openssl/pem.h>

#include "tls_test.h"

namespace {

// A test adds up these tweaks to say where certificate, key and password come from. The type
// option is set each time, to null when no type is named.
class tls_client_cert : public tls {
protected:
  static tweak cert(const char* name, const char* type = nullptr) {
    return with(WEXAOPT_SSLCERT, file(name)) + with(WEXAOPT_SSLCERTTYPE, type);
  }
  static tweak key(const char* name, const char* type = nullptr) {
    return with(WEXAOPT_SSLKEY, file(name)) + with(WEXAOPT_SSLKEYTYPE, type);
  }
  static tweak cert_blob(const std::string& bytes, const char* type = nullptr) {
    return with_blob(WEXAOPT_SSLCERT_BLOB, bytes) + with(WEXAOPT_SSLCERTTYPE, type);
  }
  static tweak key_blob(const char* name, const char* type = nullptr) {
    return with_blob(WEXAOPT_SSLKEY_BLOB, content(name)) + with(WEXAOPT_SSLKEYTYPE, type);
  }

  // A new client for each version has no session to offer, hence the dot in the expected body
  // where a resumed session would give an r. The last field is the subject that the server took
  // from the client's certificate.
  static void expect_recognised(const char* site, const tweak& options) {
    for (const auto& version : modern_versions) {
      client transfer(options + with(WEXAOPT_SSLVERSION, version.option));
      EXPECT_EQ(transfer.perform(url(site)), WEXAE_OK) << transfer.error();
      EXPECT_EQ(transfer.body, version.name + " . localhost CN=client");
    }
  }

  const tweak password = with(WEXAOPT_KEYPASSWD, "secret");
};

TEST_F(tls_client_cert, is_presented_from_every_form) {
  // The fifth form sets no key option: the key is found in the certificate's blob. The PKCS12
  // forms likewise bring their own key, and the password opens them as it does the locked key.
  for (const tweak& with_chain :
       {cert("client.crt") + key("client.key"),
        cert("client.crt", "pem") + key("client.key.der", "DER"),
        cert("client.crt") + key("client.key.locked") + password,
        cert_blob(content("client.crt")) + key_blob("client.key.locked") + password,
        cert_blob(content("client.key") + content("client.crt")),
        cert("client.p12", "p12") + password, cert_blob(content("client.p12"), "P12") + password})
    expect_recognised("mutual", with_chain);
  // A DER certificate is a single one, with no room for an intermediate beside it, so these forms
  // go to a site of their own.
  expect_recognised("mutual_lenient", cert("client.der", "DER") + key("client.key"));
  expect_recognised("mutual_lenient",
                    cert_blob(content("client.der"), "DER") + key_blob("client.key.der", "DER"));

  // Without a certificate the key is not even looked for: the missing file fails nothing, the
  // request goes out, and it is the server that answers 400.
  client keyed_only(key("missing"));
  EXPECT_EQ(keyed_only.perform(url("mutual")), WEXAE_OK);
  EXPECT_EQ(keyed_only.number(WEXAINFO_RESPONSE_CODE), 400);
}

/// A TLS 1.3 server asks after the handshake, here once it has read the request.
TEST_F(tls_client_cert, is_presented_when_asked_for_after_the_handshake) {
  const test::real_server server("late_client_cert", {"files=" + sites()["files"]});
  // A client with no certificate does not offer to be asked later, which the server reports in its
  // body; the transfer itself still succeeds.
  const std::pair<tweak, std::string> cases[]{
      {cert("client.crt") + key("client.key"), "commonName=client"},
      {cert("client.p12", "P12") + password, "commonName=client"},
      {as_is, "no post-handshake authentication"}};
  for (const auto& [options, body] : cases) {
    client transfer(options);
    EXPECT_EQ(transfer.perform(server["url"]), WEXAE_OK) << transfer.error();
    EXPECT_EQ(transfer.body, body);
  }
}

TEST_F(tls_client_cert, says_why_it_cannot_be_loaded) {
  const auto pem = cert("client.crt");
  const std::string broken = "-----BEGIN CERTIFICATE-----\n!\n-----END CERTIFICATE-----\n";
  // All rows end in the same code, so the message alone tells which step refused. The row with pem
  // by itself shows that the certificate's file stands in for a key that was not set. The 5000
  // characters are more than the 1024 that OpenSSL allows a PEM password.
  const std::pair<tweak, std::string> cases[]{
      {cert("missing"), "could not load PEM client certificate from " + file("missing")},
      {cert_blob(content("client.crt") + broken), "certificate from WEXAOPT_SSLCERT_BLOB, OpenSSL"},
      {cert("client.crt", "DER"), "could not load ASN1 client certificate from "},
      {cert("client.crt", "XYZ"), "not supported file type 'XYZ' for certificate"},
      {cert("id", "ENG"), "crypto engine not set, cannot load certificate"},
      {cert("missing", "P12"), "could not open PKCS12 file '"},
      {cert_blob("junk", "P12"), "error reading PKCS12 file '(memory blob)'"},
      {cert("client.p12", "P12"), "could not parse PKCS12 file, check password, OpenSSL error "},
      {pem, "unable to set private key file: '" + file("client.crt") + "' type PEM"},
      {pem + key("good.key"), "unable to set private key file: "},
      {pem + key("chained.key"), "Private key does not match the certificate public key"},
      {pem + key_blob("client.key.locked"), "unable to set private key file: '(memory blob)'"},
      {pem + key("client.key.locked") + with(WEXAOPT_KEYPASSWD, std::string(5000, 'x')),
       "unable to set private key file: "},
      {pem + key("client.p12", "P12"), "file type P12 for private key not supported"},
      {pem + key("client.key", "XYZ"), "not supported file type for private key"}};
  for (const auto& [options, message] : cases) {
    client transfer(options);
    expect_outcome(transfer, url("mutual"), WEXAE_TLS_BAD_CLIENT_CERT, message);
  }
}

/// Registers an engine whose ids are the names of PEM files.
void add_file_engine() {
  using file_bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
  // Static, since the engine keeps a pointer to the table and not a copy. The empty entry ends it.
  static const ENGINE_CMD_DEFN commands[]{
      {ENGINE_CMD_BASE, "LOAD_CERT_CTRL", "", ENGINE_CMD_FLAG_INTERNAL}, {}};
  ENGINE* engine = ENGINE_new();
  ENGINE_set_id(engine, "files");
  ENGINE_set_name(engine, "files");
  ENGINE_set_cmd_defns(engine, commands);
  // The data is an id to read and a place for the certificate, in that order, which must match the
  // caller's own structure. The certificate is the caller's to free.
  ENGINE_set_ctrl_function(engine, [](ENGINE*, int, long, void* data, void (*)()) {
    auto& [id, certificate] = *static_cast<std::pair<const char*, X509*>*>(data);
    const file_bio input(BIO_new_file(id, "r"), BIO_free);
    // Reads just the first certificate of the file, so this engine yields no chain.
    certificate = input ? PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr) : nullptr;
    return certificate ? 1 : 0;
  });
  ENGINE_set_load_privkey_function(engine, [](ENGINE*, const char* id, UI_METHOD* ask, void* data) {
    char pin[32] = "";
    UI* ui = UI_new_method(ask);
    UI_add_user_data(ui, data);
    // The flag lets the caller's UI method answer from its user data without asking anyone. One
    // byte of the buffer stays free for the closing null, so a PIN has 1 to 31 characters.
    UI_add_input_string(ui, "PIN: ", UI_INPUT_FLAG_DEFAULT_PWD, pin, 1, sizeof pin - 1);
    UI_process(ui);
    UI_free(ui);
    return PEM_read_bio_PrivateKey(file_bio(BIO_new_file(id, "r"), BIO_free).get(), nullptr,
                                   nullptr, pin);
  });
  // The engine list takes a reference of its own, so the one from ENGINE_new can be dropped and
  // the engine is still found by its id.
  ENGINE_add(engine);
  ENGINE_free(engine);
}

TEST_F(tls_client_cert, comes_from_an_engine) {
  add_file_engine();
  const auto engine = with(WEXAOPT_SSLENGINE, "files");
  expect_recognised("mutual_lenient", engine + cert("client.crt", "ENG") +
                                          key("client.key.locked", "ENG") + password);

  client transfer(engine + cert("missing", "ENG"));
  expect_outcome(transfer, url("mutual"), WEXAE_TLS_BAD_CLIENT_CERT,
                 "ssl engine cannot load client cert with id '");
  transfer.set(WEXAOPT_SSLENGINE_DEFAULT, 1L);
  EXPECT_THAT(transfer.log, HasSubstr("set default crypto engine 'files'"));
  // An unknown id and a known engine that will not start give different codes: dynamic is on
  // OpenSSL's list but has been given no library to load.
  EXPECT_EQ(wexa_easy_setopt(transfer.get(), WEXAOPT_SSLENGINE, "none"),
            WEXAE_TLS_ENGINE_NOT_FOUND);
  EXPECT_EQ(wexa_easy_setopt(transfer.get(), WEXAOPT_SSLENGINE, "dynamic"),
            WEXAE_TLS_ENGINE_INIT_FAILED);

  wexa_slist* engines = nullptr;
  wexa_easy_info(transfer.get(), WEXAINFO_SSL_ENGINES, &engines);
  std::vector<std::string> ids;
  for (const wexa_slist* node = engines; node; node = node->next)
    ids.emplace_back(node->data);
  wexa_slist_free_all(engines);
  EXPECT_THAT(ids, testing::IsSupersetOf({"dynamic", "files"}));
}

} // namespace
