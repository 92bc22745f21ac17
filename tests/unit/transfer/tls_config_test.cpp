#include <gtest/gtest.h>

#include "transfer/tls_config.h"

namespace wexa {
namespace {

using c = tls_config;

TEST(tls_config, names_and_secrets_must_match_exactly) {
  optional_text c::*const texts[]{&c::ca_path,    &c::ca_file,      &c::issuer_file,
                                  &c::crl_file,   &c::pinned_key,   &c::client_cert,
                                  &c::client_key, &c::key_password, &c::crypto_engine};
  for (const auto& text : texts) {
    const auto with = [&](optional_text value) {
      c config{.client_cert = "certificate"};
      config.*text = std::move(value);
      return config;
    };
    EXPECT_TRUE(with("name").matches(with("name").clone())) << &text - texts;
    EXPECT_FALSE(with("name").matches(with("Name"))) << &text - texts;
    EXPECT_FALSE(with("").matches(with(std::nullopt))) << &text - texts;
  }
}

TEST(tls_config, every_other_setting_that_shapes_a_connection_counts) {
  const blob empty({nullptr, 0, WEXA_BLOB_COPY});
  const c others[]{{.ca_blob = empty},
                   {.issuer_blob = empty},
                   {.client_cert_blob = empty},
                   {.client_cert_type = "ENG"},
                   {.context_function = [](WEXA*, void*, void*) { return WEXAE_OK; }},
                   {.cipher_list = "HIGH"},
                   {.curves = "X25519"},
                   {.options = WEXASSLOPT_NO_PARTIALCHAIN},
                   {.min_version = WEXA_SSLVERSION_TLSv1_3},
                   {.max_version = WEXA_SSLVERSION_MAX_TLSv1_2},
                   {.verify_peer = false},
                   {.verify_host = false},
                   {.verify_status = true}};
  for (const c& other : others)
    EXPECT_FALSE(c{}.matches(other)) << &other - others;
  EXPECT_FALSE(c{.client_cert = "a"}.matches({.client_cert = "a", .client_key_blob = empty}));
}

TEST(tls_config, ignores_what_makes_no_difference_to_a_connection) {
  int data = 0;
  const c one{.cipher_list = "HIGH", .curves = "X25519"};
  EXPECT_TRUE(one.matches({.client_key = "a key without a certificate is never loaded",
                           .context_data = &data,
                           .cipher_list = "high",
                           .curves = "x25519",
                           .cache_sessions = false}));
}

} // namespace
} // namespace wexa
