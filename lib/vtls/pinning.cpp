/*
 * Compares the server's public key with a pin, which is either a list of SHA-256 hashes or a key
 * file. pin_match tells the two apart by the prefix, and converts a file from PEM only when its
 * size differs from the key's.
 */
#include "vtls/pinning.h"

#include <cstdio>

#include "transfer/trace.h"
#include "vtls/tls.h"
#include "wexax/base64.h"
#include "wexax/handles.h"

namespace wexa {
namespace {

constexpr std::string_view hash_prefix = "sha256//";
constexpr std::string_view hash_separator = ";sha256//";
constexpr long max_pin_file_size = 1048576;

WEXAcode match_hashes(WEXA& transfer, std::string_view pins, std::string_view key) {
  sha256_digest digest;
  if (const auto code = sha256(digest, key))
    return code;
  const auto hash = b64_from_bytes<string>({digest.data(), digest.size()});
  info_message(transfer, " public key hash: sha256//%s", hash);
  // The caller has already removed the first prefix, so two pins arrive as "A;sha256//B". The
  // first round compares A and drops the separator, and the second finds no separator and compares
  // the rest, B.
  do {
    if (take(pins, pins.find(hash_separator)) == hash)
      return WEXAE_OK;
  } while (consume(pins, hash_separator));
  return WEXAE_TLS_PIN_MISMATCH;
}

optional_text read_pin_file(const char* name) {
  const unique_file file(std::fopen(name, "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
    return std::nullopt;
  const long size = std::ftell(file.get());
  // The size is checked before the buffer is allocated, so a huge file costs no memory.
  if (size < 0 || size > max_pin_file_size || std::fseek(file.get(), 0, SEEK_SET) != 0)
    return std::nullopt;
  string content(size, '\0');
  if (std::fread(content.data(), 1, content.size(), file.get()) != content.size())
    return std::nullopt;
  return content;
}

} // namespace

WEXAcode pin_match(WEXA& transfer, const string& pinned, std::string_view key) {
  // Tested first, so that an empty key cannot equal an empty pin file.
  if (key.empty())
    return WEXAE_TLS_PIN_MISMATCH;
  if (std::string_view pins = pinned; consume(pins, hash_prefix))
    return match_hashes(transfer, pins, key);

  auto content = read_pin_file(pinned.c_str());
  // Equal sizes mean that the file can only match as DER. PEM text is longer than the key it
  // encodes, and a failed conversion leaves no value, which never equals the key.
  if (content && content->size() != key.size())
    content = pem_to_der(*content);
  return content == key ? WEXAE_OK : WEXAE_TLS_PIN_MISMATCH;
}

optional_text pem_to_der(std::string_view text) {
  constexpr std::string_view begin_marker = "-----BEGIN PUBLIC KEY-----";
  constexpr std::string_view end_marker = "\n-----END PUBLIC KEY-----";

  const auto before = take(text, text.find(begin_marker));
  // The marker has to begin a line. If it is absent, take has used up the text and consume fails.
  if (!consume(text, begin_marker) || !(before.empty() || before.ends_with('\n')))
    return std::nullopt;
  string encoded(take(text, text.find(end_marker)));
  // Nothing left means that the end marker was not found, so the block is cut short.
  if (text.empty())
    return std::nullopt;
  std::erase_if(encoded, [](char c) { return c == '\n' || c == '\r'; });
  return b64_to_bytes<string>(encoded);
}

} // namespace wexa
