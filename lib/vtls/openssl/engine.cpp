/*
 * Looks up OpenSSL engines by name, keeps the chosen one in the transfer's state, and loads a
 * client certificate or private key through it. select_engine() stores an engine only once it has
 * started, and both loaders get it back through engine_for(). A key load also hands the engine a
 * UI method, whose callbacks answer password prompts from the given pass phrase and leave the rest
 * to OpenSSL's own.
 */
#include "vtls/openssl/engine.h"

#include <openssl/engine.h>
#include <openssl/ui.h>

#include "vtls/transfer_state.h"

namespace wexa::ossl {
namespace {

using engine_ptr = c_ptr<ENGINE, ENGINE_free>;

// Holds two references to one ENGINE: the structural one from the lookup, and the functional one
// that init() gains. Members go in reverse order, so ENGINE_finish runs before ENGINE_free; keep
// `started_` declared last.
class crypto_engine final : public tls_engine {
public:
  explicit crypto_engine(engine_ptr engine) : engine_(std::move(engine)) {}

  bool init() {
    // Stays null when ENGINE_init fails, so that ENGINE_finish is not called for a reference never
    // gained.
    started_.reset(ENGINE_init(engine_.get()) ? engine_.get() : nullptr);
    return started_ != nullptr;
  }

  WEXAcode make_default(WEXA& transfer) override {
    const char* id = ENGINE_get_id(get());
    // This changes the defaults of the whole process, not just of this transfer.
    if (ENGINE_set_default(get(), ENGINE_METHOD_ALL) <= 0)
      return fail(transfer, WEXAE_TLS_ENGINE_DEFAULT_FAILED,
                  "set default crypto engine '%s' failed", id);
    info_message(transfer, "set default crypto engine '%s'", id);
    return WEXAE_OK;
  }

  ENGINE* get() const { return engine_.get(); }

private:
  engine_ptr engine_;
  c_ptr<ENGINE, ENGINE_finish> started_;
};

/// Null after a failure message.
ENGINE* engine_for(WEXA& transfer, std::string_view id, const char* what) {
  // A reference to the transfer's slot, so the test further down sees what select_engine() has
  // just put there.
  const auto& engine = tls_transfer_state::of(transfer).engine;
  if (!engine && starts_with_ignoring_case(id, "pkcs11:") && select_engine(transfer, "pkcs11"))
    return nullptr;
  if (engine)
    return static_cast<crypto_engine&>(*engine).get();
  fail_message(transfer, "crypto engine not set, cannot load %s", what);
  return nullptr;
}

/// The pass phrase, if the program gave one and this is the engine asking for it.
const char* ready_answer(UI* ui, UI_STRING* request) {
  const auto type = UI_get_string_type(request);
  const bool wants_password = (type == UIT_PROMPT || type == UIT_VERIFY) &&
                              (UI_get_input_flags(request) & UI_INPUT_FLAG_DEFAULT_PWD);
  // Null also when no pass phrase was given; the callbacks then fall back to OpenSSL's prompt.
  return wants_password ? static_cast<const char*>(UI_get0_user_data(ui)) : nullptr;
}

int ui_reader(UI* ui, UI_STRING* request) {
  const char* answer = ready_answer(ui, request);
  if (!answer)
    return UI_method_get_reader(UI_OpenSSL())(ui, request);
  UI_set_result(ui, request, answer);
  return 1;
}

int ui_writer(UI* ui, UI_STRING* request) {
  // Claiming success without writing keeps a prompt off the terminal when the reader will answer
  // it by itself.
  return ready_answer(ui, request) ? 1 : UI_method_get_writer(UI_OpenSSL())(ui, request);
}

} // namespace

WEXAcode select_engine(WEXA& transfer, const char* name) {
  ERR_clear_error();
  engine_ptr found(start() ? ENGINE_by_id(name) : nullptr);
  if (!found)
    return fail(transfer, WEXAE_TLS_ENGINE_NOT_FOUND, "SSL Engine '%s' not found", name);

  auto& held = tls_transfer_state::of(transfer).engine;
  // The old engine goes before the new one starts, so a failed start leaves the transfer with
  // none, while an unknown name leaves the old one in place.
  held.reset();
  auto engine = make_owned<crypto_engine>(std::move(found));
  if (!engine->init())
    return fail(transfer, WEXAE_TLS_ENGINE_INIT_FAILED, "Failed to initialise SSL Engine '%s': %s",
                name, next_error_text());
  held = std::move(engine);
  return WEXAE_OK;
}

slist_ptr list_engines() {
  slist_ptr ids;
  // ENGINE_get_next() releases the engine that it is given.
  for (engine_ptr engine(start() ? ENGINE_get_first() : nullptr); engine;
       engine.reset(ENGINE_get_next(engine.release())))
    slist_append(ids, ENGINE_get_id(engine.get()));
  return ids;
}

x509_ptr load_engine_certificate(WEXA& transfer, const optional_text& id) {
  ENGINE* engine = engine_for(transfer, view_or_empty(id), "certificate");
  if (!engine)
    return nullptr;

  char command[] = "LOAD_CERT_CTRL";
  if (ENGINE_ctrl(engine, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, command, nullptr) <= 0) {
    fail_message(transfer, "ssl engine does not support loading certificates");
    return nullptr;
  }
  // The engine reads the id from this struct and writes the certificate into it, so the order and
  // types of the fields are fixed by the command.
  struct {
    const char* id;
    X509* certificate;
  } request{id ? id->c_str() : "", nullptr};
  // The final 1 marks the command as optional: success alone does not prove that a certificate
  // came, hence the null check below.
  if (!ENGINE_ctrl_cmd(engine, command, 0, &request, nullptr, 1)) {
    fail_message(transfer, "ssl engine cannot load client cert with id '%s' [%s]", request.id,
                 next_error_text());
    return nullptr;
  }
  if (!request.certificate)
    fail_message(transfer, "ssl engine did not initialized the certificate properly.");
  return x509_ptr(request.certificate);
}

key_ptr load_engine_key(WEXA& transfer, const optional_text& id, const optional_text& password) {
  ENGINE* engine = engine_for(transfer, view_or_empty(id), "private key");
  if (!engine)
    return nullptr;

  const c_ptr<UI_METHOD, UI_destroy_method> method(UI_create_method("wexa user interface"));
  if (!method) {
    fail_message(transfer, "unable do create OpenSSL user-interface method");
    return nullptr;
  }
  // The fallback reader and writer are OpenSSL's, and need the terminal that its own opener sets
  // up.
  UI_method_set_opener(method.get(), UI_method_get_opener(UI_OpenSSL()));
  UI_method_set_closer(method.get(), UI_method_get_closer(UI_OpenSSL()));
  UI_method_set_reader(method.get(), ui_reader);
  UI_method_set_writer(method.get(), ui_writer);

  // The pass phrase travels as callback data, which ready_answer() reads back as the UI's user
  // data.
  key_ptr key(ENGINE_load_private_key(engine, id ? id->c_str() : "", method.get(),
                                      const_cast<char*>(c_str_or_null(password))));
  if (!key)
    fail_message(transfer, "failed to load private key from crypto engine");
  return key;
}

} // namespace wexa::ossl
