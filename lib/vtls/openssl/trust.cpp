#include "vtls/openssl/trust.h"

#include <algorithm>
#include <array>
#include <mutex>

#include <sys/stat.h>

#include <openssl/x509v3.h>

#include "transfer/trace.h"

namespace wexa::ossl {
namespace {

/// What went wrong in loading. It is told later, since no callback may run under the lock.
struct load_failures {
  bool any() const { return blob || locations || crl; }

  bool blob = false;
  bool locations = false;
  bool crl = false;
  int os_error = 0; ///< Why a file could not be opened, when the system said.
};

/// Plain data, so that nothing is left to destroy after OpenSSL's own clean-up at exit.
struct kept_store {
  sha256_digest digest;
  X509_STORE* store;
};

std::mutex kept_stores_mutex;
std::array<kept_store, 4> kept_stores{}; ///< The most recently used comes first.

/// A blob takes the place of the file.
const char* ca_file_of(const tls_config& config) {
  return config.ca_blob ? nullptr : c_str_or_null(config.ca_file);
}

const char* or_none(const char* name) {
  return name ? name : "none";
}

unsigned long verify_flags(const tls_config& config) {
  unsigned long flags = config.crl_file ? X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL : 0;
  if (config.verify_peer) {
    flags |= X509_V_FLAG_TRUSTED_FIRST;
    // A chain that stops short of its root cannot be checked against revocation lists.
    if (!(config.options & WEXASSLOPT_NO_PARTIALCHAIN) && !config.crl_file)
      flags |= X509_V_FLAG_PARTIAL_CHAIN;
  }
  return flags;
}

void free_pem_objects(STACK_OF(X509_INFO) * objects) {
  sk_X509_INFO_pop_free(objects, X509_INFO_free);
}

bool load_ca_blob(X509_STORE* store, const blob& pem) {
  const c_ptr<STACK_OF(X509_INFO), free_pem_objects> objects(
      PEM_X509_INFO_read_bio(read_from_memory(pem.bytes()).get(), nullptr, nullptr, nullptr));
  bool added = false;
  for (int i = 0; i < sk_X509_INFO_num(objects.get()); ++i) {
    const X509_INFO* object = sk_X509_INFO_value(objects.get(), i);
    if ((object->x509 && !X509_STORE_add_cert(store, object->x509)) ||
        (object->crl && !X509_STORE_add_crl(store, object->crl)))
      return false;
    added = added || object->x509 || object->crl;
  }
  return added;
}

bool load_locations(X509_STORE* store, const char* file, const char* directory) {
  return (!file || X509_STORE_load_file(store, file)) &&
         (!directory || X509_STORE_load_path(store, directory));
}

bool load_crl_file(X509_STORE* store, const string& file) {
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_file());
  return lookup && X509_load_crl_file(lookup, file.c_str(), X509_FILETYPE_PEM) > 0;
}

/// The error number of the first system call that failed, if OpenSSL queued one.
int queued_os_error() {
  for (unsigned long error = 0; (error = ERR_get_error()) != 0;)
    if (ERR_SYSTEM_ERROR(error))
      return ERR_GET_REASON(error);
  return 0;
}

load_failures load(X509_STORE* store, const tls_config& config) {
  load_failures failed;
  if (config.verify_peer) {
    failed.blob = config.ca_blob && !load_ca_blob(store, *config.ca_blob);
    failed.locations = !load_locations(store, ca_file_of(config), c_str_or_null(config.ca_path));
  }
  failed.crl = config.crl_file && !load_crl_file(store, *config.crl_file);
  if (failed.locations || failed.crl)
    failed.os_error = queued_os_error();
  X509_STORE_set_flags(store, verify_flags(config));
  // This may run inside a handshake step, which would take anything queued for its own failure.
  ERR_clear_error();
  return failed;
}

WEXAcode report_authorities(WEXA& transfer, const tls_config& config, load_failures failed) {
  if (failed.blob)
    return fail(transfer, WEXAE_TLS_BAD_CA, "error importing CA certificate blob");
  if (config.ca_blob)
    info_message(transfer, "successfully imported CA certificate blob");
  if (!ca_file_of(config) && !config.ca_path)
    return WEXAE_OK;

  const char* file = or_none(ca_file_of(config));
  const char* directory = or_none(c_str_or_null(config.ca_path));
  // The file may be fine: there was nothing to open it with.
  if (failed.locations && lacks_descriptors(failed.os_error))
    return fail(transfer, WEXAE_TLS_BAD_CA, "Could not read CAfile %s: %s", file,
                errno_text(failed.os_error));
  if (failed.locations && !config.ca_blob)
    return fail(transfer, WEXAE_TLS_BAD_CA,
                "error setting certificate verify locations:  CAfile: %s CApath: %s", file,
                directory);
  if (failed.locations)
    info_message(transfer, "error setting certificate verify locations, continuing anyway");
  info_message(transfer, " CAfile: %s", file);
  info_message(transfer, " CApath: %s", directory);
  return WEXAE_OK;
}

WEXAcode report(WEXA& transfer, const tls_config& config, load_failures failed) {
  if (config.verify_peer) {
    if (const auto code = report_authorities(transfer, config, failed))
      return code;
  }
  if (!config.crl_file)
    return WEXAE_OK;
  if (failed.crl && lacks_descriptors(failed.os_error))
    return fail(transfer, WEXAE_TLS_BAD_CRL, "Could not read CRL file %s: %s", *config.crl_file,
                errno_text(failed.os_error));
  if (failed.crl)
    return fail(transfer, WEXAE_TLS_BAD_CRL, "error loading CRL file: %s", *config.crl_file);
  info_message(transfer, "successfully loaded CRL file:");
  info_message(transfer, "  CRLfile: %s", *config.crl_file);
  return WEXAE_OK;
}

/// OpenSSL caches a certificate's extensions on its first use. Done here, before the store is
/// shared, the threads that verify against it only read them.
void cache_extensions(X509_STORE* store) {
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i)
    if (X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
      X509_check_purpose(certificate, -1, 0);
}

/// Loads under the lock, so that threads which start together read the files only once.
store_ptr find_or_load(const tls_config& config, const sha256_digest& digest,
                       load_failures& failed) {
  const std::lock_guard lock(kept_stores_mutex);
  auto* kept = std::ranges::find_if(
      kept_stores, [&](const kept_store& each) { return each.store && each.digest == digest; });
  if (kept == kept_stores.end()) {
    store_ptr fresh(made(X509_STORE_new()));
    failed = load(fresh.get(), config);
    if (failed.any())
      return fresh;
    cache_extensions(fresh.get());
    kept = &kept_stores.back();
    X509_STORE_free(kept->store);
    *kept = {digest, fresh.release()};
  }
  std::rotate(kept_stores.begin(), kept, kept + 1);
  X509_STORE_up_ref(kept_stores.front().store);
  return store_ptr(kept_stores.front().store);
}

/// Tells whether it is a plain file, or none was named.
bool describe_file(string& description, const char* role, const char* name) {
  if (!name)
    return true;
  struct stat file {};
  const bool found = ::stat(name, &file) == 0;
  append_format(description, "%s %d:%d %d %d.%d %d.%d\n", role, file.st_dev, file.st_ino,
                file.st_size, file.st_mtim.tv_sec, file.st_mtim.tv_nsec, file.st_ctim.tv_sec,
                file.st_ctim.tv_nsec);
  return found && S_ISREG(file.st_mode);
}

} // namespace

trust_fingerprint fingerprint_trust(const tls_config& config) {
  trust_fingerprint fingerprint;
  auto description = wexa::format("flags %lx\n", verify_flags(config));
  fingerprint.complete = describe_file(description, "CRL", c_str_or_null(config.crl_file));
  if (config.verify_peer) {
    fingerprint.complete &= describe_file(description, "file", ca_file_of(config));
    describe_file(description, "directory", c_str_or_null(config.ca_path));
    fingerprint.complete &= !config.ca_path;
    if (config.ca_blob)
      description.append("blob\n").append(config.ca_blob->bytes());
  }
  if (sha256(fingerprint.digest, description))
    throw std::bad_alloc();
  return fingerprint;
}

WEXAcode populate_x509_store(WEXA& transfer, const tls_config& config, X509_STORE* store) {
  return report(transfer, config, load(store, config));
}

WEXAcode shared_x509_store(WEXA& transfer, const tls_config& config,
                           const trust_fingerprint& fingerprint, store_ptr& store) {
  load_failures failed;
  // Idle connections give way to the files, but not under the lock: the pool may call the program.
  do {
    failed = {};
    if (fingerprint.complete) {
      store = find_or_load(config, fingerprint.digest, failed);
    } else {
      store.reset(made(X509_STORE_new()));
      failed = load(store.get(), config);
    }
  } while (failed.any() && free_descriptor_for(transfer, failed.os_error));
  return report(transfer, config, failed);
}

void release_kept_stores() noexcept {
  const std::lock_guard lock(kept_stores_mutex);
  for (kept_store& kept : kept_stores)
    if (kept.store)
      X509_STORE_free(std::exchange(kept.store, nullptr));
}

} // namespace wexa::ossl
