// Each allocation of a transfer's life fails, alone and with all that follow it. Every run must end
// in the right bytes or in an error, and give back all its memory and descriptors.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include <wexa/wexa.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/refusing_heap.h"

// These exist only under the leak sanitizer.
extern "C" [[gnu::weak]] void __lsan_disable();
// A weak symbol that nothing defines has a null address, so both functions must be tested before
// they are called.
extern "C" [[gnu::weak]] void __lsan_enable();

namespace test {
namespace {

// The count may include the descriptor that the iteration itself holds. That cancels out, because
// run() compares two counts made in the same way.
auto open_descriptors() {
  return std::distance(std::filesystem::directory_iterator("/dev/fd"), {});
}

/// A transfer that keeps the first failure of its set-up, as a careful program would.
class attempt {
public:
  // A failure in here is not thrown but kept in set_up, since the options go through set(). The
  // number keeps the names apart, such as "/upload0" and "/upload1".
  explicit attempt(int number) : name("/upload" + std::to_string(number)) {
    const wexa_write_callback write = [](char* bytes, std::size_t, std::size_t count, void* text) {
      static_cast<std::string*>(text)->append(bytes, count);
      return count;
    };
    // Verbose output is turned on and thrown away, so the code that produces it also runs while
    // memory is refused.
    const wexa_debug_callback discard = [](WEXA*, WEXAdebugtype, char*, std::size_t, void*) {
      return 0;
    };
    set(WEXAOPT_WRITEFUNCTION, write).set(WEXAOPT_WRITEDATA, &body).set(WEXAOPT_TIMEOUT, 30L);
    set(WEXAOPT_DEBUGFUNCTION, discard).set(WEXAOPT_VERBOSE, 1L);
  }
  // The handle holds pointers to body and, for an upload, to this object, so the object must stay
  // where it is.
  attempt(const attempt&) = delete;
  attempt& operator=(const attempt&) = delete;
  // The easy handle goes first because it may still refer to the multi handle, the share, the form
  // and the list. Those four stay null unless a scenario asked for them, so these calls are also
  // made with null.
  ~attempt() {
    wexa_easy_cleanup(handle_);
    wexa_multi_destroy(multi_);
    wexa_share_destroy(share_);
    wexa_mime_free(form_);
    wexa_slist_free_all(list_);
  }

  /// Makes the call unless something has failed.
  attempt& then(const std::function<WEXAcode()>& call) {
    // The first failure sticks, and later calls are not made at all. If wexa_easy_init gives null,
    // for instance, set_up becomes WEXAE_OUT_OF_MEMORY and no option is set on the null handle.
    set_up = set_up ? set_up : call();
    return *this;
  }

  template <class Value>
  attempt& set(WEXAoption option, Value value) {
    return then([&] { return wexa_easy_setopt(handle_, option, value); });
  }
  // Overload resolution prefers this to the template for a std::string, so the C call gets
  // characters and not an object. Callers pass temporaries, so the pointer may be good just for
  // the length of the call.
  attempt& set(WEXAoption option, const std::string& text) { return set(option, text.c_str()); }
  // The list is created even after an earlier failure, and list_ keeps it for the destructor.
  // There is room for one list, so a scenario must call this at most once.
  attempt& set_list(WEXAoption option, const std::string& line) {
    return set(option, list_ = made(wexa_slist_append(nullptr, line.c_str())));
  }

  // The bytes are viewed and not copied, so they must outlive the attempt.
  attempt& upload(std::string_view bytes) {
    const wexa_read_callback read = [](char* buffer, std::size_t, std::size_t count, void* data) {
      auto& unsent = static_cast<attempt*>(data)->unsent_;
      // copy() stops at the end of the view. Once nothing is left it gives 0, which tells the
      // library that the upload is complete.
      count = unsent.copy(buffer, count);
      unsent.remove_prefix(count);
      return count;
    };
    input_ = bytes;
    set(WEXAOPT_READFUNCTION, read).set(WEXAOPT_READDATA, this).set(WEXAOPT_UPLOAD, 1L);
    return set(WEXAOPT_INFILESIZE_LARGE, static_cast<wexa_off_t>(bytes.size()));
  }

  /// Adds a part to the form to post. It is null only once something has failed.
  wexa_mimepart* add_part(const char* part_name) {
    // The first part creates the form and later parts join it.
    if (!form_)
      set(WEXAOPT_MIMEPOST, form_ = made(wexa_mime_init(handle_)));
    // form_ can be null here after a refusal. made() then leaves the first failure in place, and
    // then() keeps the name from being set on a null part.
    auto* part = made(wexa_mime_addpart(form_));
    then([&] { return wexa_mime_name(part, part_name); });
    return part;
  }

  /// Goes on with a copy of the handle, which shares all it can and runs in a multi handle.
  void use_every_kind_of_handle() {
    // The clone is made before exchange() runs, so the old handle is still whole when it is
    // copied. Options must be set before this point to be in the copy. If cloning fails, handle_
    // becomes null and set_up keeps later options off it.
    wexa_easy_cleanup(std::exchange(handle_, made(wexa_easy_clone(handle_))));
    share_ = made(wexa_share_create());
    for (const auto kind : {WEXASHARE_DNS, WEXASHARE_TLS_SESSIONS, WEXASHARE_CONNECTIONS})
      then([&] {
        // The share interface has error codes of its own, so any failure here is recorded as a
        // lack of memory.
        return wexa_share_configure(share_, WEXASHOPT_SHARE, kind) ? WEXAE_OUT_OF_MEMORY : WEXAE_OK;
      });
    set(WEXAOPT_SHARE, share_);
    multi_ = made(wexa_multi_create());
    const wexa_socket_callback ignore = [](WEXA*, wexa_socket_t, int, void*, void*) { return 0; };
    // The callback can do nothing because perform_in_multi() polls and drives the sockets itself.
    static_cast<void>(wexa_multi_option_set(multi_, WEXAMOPT_SOCKETFUNCTION, ignore));
  }

  WEXAcode perform() {
    body.clear();
    // A second call must send the whole input again and must not add to the bytes received by the
    // first.
    unsent_ = input_;
    // After a failed set-up the handle may be null or lack options, so no transfer is started with
    // it.
    if (set_up)
      return set_up;
    return multi_ ? perform_in_multi() : wexa_easy_perform(handle_);
  }

  /// For a file of its own, since the server may still be writing that of an earlier attempt.
  const std::string name;
  WEXAcode set_up = WEXAE_OK;
  std::string body;

private:
  template <class Object>
  Object* made(Object* object) {
    // Null is recorded as a failure but still handed back, so callers can store the result without
    // a check.
    then([&] { return object ? WEXAE_OK : WEXAE_OUT_OF_MEMORY; });
    return object;
  }

  // Drives the one attached handle until its message arrives or a multi call fails. A failed call
  // leaves no message, which counts as running out of memory.
  WEXAcode perform_in_multi() {
    constexpr int wait_ms = 1000;
    int count = 0;
    const wexa_message* message = nullptr;
    auto code = wexa_multi_attach(multi_, handle_);
    while (!code && !message) {
      code = wexa_multi_poll_io(multi_, nullptr, 0, wait_ms, &count);
      code = code ? code : wexa_multi_socket_all(multi_, &count);
      message = wexa_multi_next_message(multi_, &count);
    }
    EXPECT_TRUE(code == WEXAME_OK || code == WEXAME_OUT_OF_MEMORY) << code;
    // The result is copied out before the detach, since the message belongs to the library.
    const auto result = message ? message->result : WEXAE_OUT_OF_MEMORY;
    // This also runs when attaching was refused, so detaching must answer WEXAME_OK in that case
    // too.
    EXPECT_EQ(wexa_multi_detach(multi_, handle_), WEXAME_OK);
    return result;
  }

  // made() writes to set_up, so set_up must be declared before handle_. Otherwise its own
  // initialiser would run later and wipe out a failure recorded here.
  WEXA* handle_ = made(wexa_easy_init());
  WEXAM* multi_ = nullptr;
  WEXASH* share_ = nullptr;
  wexa_mime* form_ = nullptr;
  wexa_slist* list_ = nullptr;
  std::string_view input_;
  std::string_view unsent_;
};

// A test starts its server, then passes a sweep the function that prepares an attempt. That
// function runs anew for each attempt, so it must not depend on what an earlier one left behind.
class out_of_memory : public testing::Test {
protected:
  using scenario = std::function<void(attempt&)>;

  /// Starts the server, with `content` in "/directory/file".
  void serve(const std::string& module, const std::vector<std::string>& options = {}) {
    server_.emplace(module, options);
    write_file(fact("root") + "/directory/file", content);
  }
  // Needs serve() to have been called, as server_ is empty until then.
  const std::string& fact(const std::string& name) const { return (*server_)[name]; }

  void sweep_download(const scenario& prepare, const std::string& expected) {
    sweep(prepare, [&](const attempt& done) { return done.body == expected; });
  }

  void sweep_upload(const std::string& directory_url, const scenario& prepare) {
    sweep(
        [&](attempt& client) {
          // The scenario comes last, so it can add to or replace the options set here. The URL
          // ends in the attempt's own name, which is also where the check looks for the file.
          prepare(client.set(WEXAOPT_URL, directory_url + client.name).upload(content));
        },
        [&](const attempt& done) { return read_file(fact("root") + done.name) == content; });
  }

  const std::string content = random_bytes(20000);
  /// Whether a handle that has failed must go on to succeed once there is memory again.
  bool try_again = true;

private:
  using check = std::function<bool(const attempt&)>;

  // Refuses request 1, then request 2 and so on, until a run ends before reaching the chosen one.
  // If a run needs 5 requests, points 1 to 5 are refused, point 6 sees 5 requests and stops the
  // loop, and 5 is recorded. A failed check also stops it, so the trace names the first bad point.
  void sweep(const scenario& prepare, const check& delivered) {
    int point = 1;
    for (; !HasFailure(); ++point) {
      const int requests = run(prepare, delivered, point, point);
      // Nothing was refused in this run, so it was a plain successful transfer and there are no
      // further points.
      if (requests < point)
        break;
      // With no request after the refused one, this would be the same run again.
      if (requests > point)
        run(prepare, delivered, point, never);
    }
    // A sweep that met no request at all has tested nothing and must not pass.
    EXPECT_GT(point, 1);
    RecordProperty("allocation_points", point - 1);
  }

  /// Gives the number of requests for memory.
  int run(const scenario& prepare, const check& delivered, int first, int last) {
    SCOPED_TRACE("allocation " + std::to_string(first) + (last == never ? " and on" : " alone"));
    const auto descriptors = open_descriptors();
    // The whole struct is replaced, so counts from the previous run do not carry over.
    heap = {.first_refused = first, .last_refused = last};
    // An optional lets the attempt be destroyed before the counts below are checked.
    std::optional<attempt> client(std::in_place, runs_++);
    prepare(*client);
    auto code = client->perform();
    if (code) {
      EXPECT_EQ(code, WEXAE_OUT_OF_MEMORY);
      // An error is acceptable only if the refused request was really reached.
      EXPECT_GE(heap.requests, first);
    }
    // Trying again makes sense when a single request was refused, because memory is then
    // available. A failed set-up is excluded, since perform() would just answer with the same
    // error.
    if (code && try_again && first == last && !client->set_up) {
      code = client->perform();
      EXPECT_EQ(code, WEXAE_OK) << "when tried again";
    }
    // An error has been judged above, so this checks the bytes of the runs that succeeded.
    EXPECT_TRUE(code || delivered(*client));
    // Handles, lists and cached connections must be gone before blocks and descriptors are
    // counted.
    client.reset();
    EXPECT_EQ(heap.blocks, 0);
    EXPECT_EQ(open_descriptors(), descriptors);
    // Gives the count and puts the heap back to its default state in one step.
    return std::exchange(heap, {}).requests;
  }

  std::optional<real_server> server_;
  int runs_ = 0;
};

TEST_F(out_of_memory, http_gzip) {
  serve("nginx");
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, fact("url") + "/gzip/directory/file?with=a-query");
        client.set(WEXAOPT_ACCEPT_ENCODING, "").set_list(WEXAOPT_HTTPHEADER, "X-Extra: a field");
      },
      content);
}

TEST_F(out_of_memory, http_upload) {
  serve("nginx");
  sweep_upload(fact("url"), [](attempt& client) {
    client.set_list(WEXAOPT_HTTPHEADER, "Transfer-Encoding: chunked");
  });
}

TEST_F(out_of_memory, https) {
  serve("nginx", {"https=yes"});
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, "https://localhost:" + fact("https_port") + "/directory/file");
        client.set(WEXAOPT_CAINFO, fact("ca"));
      },
      content);
}

TEST_F(out_of_memory, https_with_a_clone_a_share_and_a_multi_handle) {
  serve("nginx", {"https=yes"});
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, fact("https_url") + "/directory/file");
        // The clone is made last so that it carries the URL and the CA file.
        client.set(WEXAOPT_CAINFO, fact("ca")).use_every_kind_of_handle();
      },
      content);
}

TEST_F(out_of_memory, name_lookup) {
  serve("nginx");
  // Declared outside the scenario so that one name server lasts for the whole sweep.
  const real_server dns("dnsmasq");
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, "http://alias.test:" + fact("port") + "/directory/file");
        client.set(WEXAOPT_DNS_SERVERS, dns["address"]);
      },
      content);
}

TEST_F(out_of_memory, redirect) {
  serve("nginx");
  const auto host = "a-name-of-some-length.test:" + fact("port");
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, "http://" + host + "/redirect/301/redirect/307/directory/file");
        client.set(WEXAOPT_FOLLOWLOCATION, 1L).set_list(WEXAOPT_RESOLVE, host + ":127.0.0.1");
      },
      content);
}

TEST_F(out_of_memory, form_that_is_sent_twice) {
  const real_server reader("form_reader");
  const temp_dir files;
  write_file(files / "picture.png", content);
  // The reader answers with the name, file name and type of each part, followed by its bytes. The
  // text part is sent as base64 and must come back decoded.
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, reader["url"] + "again").set(WEXAOPT_FOLLOWLOCATION, 1L);
        auto* text = client.add_part("text");
        // The size is passed because random bytes can contain zeros.
        client.then([&] { return wexa_mime_data(text, content.data(), content.size()); });
        client.then([&] { return wexa_mime_encoder(text, "base64"); });
        auto* file = client.add_part("file");
        client.then([&] { return wexa_mime_filedata(file, (files / "picture.png").c_str()); });
      },
      "[text||]" + content + "[file|picture.png|image/png]" + content);
}

TEST_F(out_of_memory, ftp_download) {
  serve("vsftpd");
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, fact("url") + "/directory/file")
            .set_list(WEXAOPT_POSTQUOTE, "NOOP");
      },
      content);
}

TEST_F(out_of_memory, ftp_active_upload) {
  serve("vsftpd");
  try_again = false; // The server could still be emptying the file for the first try.
  sweep_upload(fact("url"), [](attempt& client) { client.set(WEXAOPT_FTPPORT, "-"); });
}

TEST_F(out_of_memory, ftp_wildcard) {
  serve("vsftpd");
  // Both names match "f*" and the body gathers both files, so the expected text relies on "file"
  // being listed first.
  write_file(fact("root") + "/directory/further-file-with-a-long-name", "and more");
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, fact("url") + "/directory/f*").set(WEXAOPT_WILDCARD, 1L);
      },
      content + "and more");
}

TEST_F(out_of_memory, ftps) {
  serve("vsftpd", {"tls=explicit"});
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, fact("url") + "/directory/file");
        client.set(WEXAOPT_USE_SSL, WEXAUSESSL_ALL).set(WEXAOPT_CAINFO, fact("ca"));
      },
      content);
}

/// The tests also differ in how they log in, which costs no further connections.
class out_of_memory_ssh : public out_of_memory {
protected:
  // libssh2 1.10 loses OpenSSL's copy of the host key when a key exchange fails near its end. What
  // libssh2 allocates itself is still counted.
  out_of_memory_ssh() {
    serve("sshd", {"host_keys=ed25519"});
    try_again = false;
    if (__lsan_disable)
      __lsan_disable();
  }
  // The agent's variable belongs to the whole process and would otherwise reach later tests. Calls
  // that disable the leak sanitizer nest, so each needs its matching enable.
  ~out_of_memory_ssh() override {
    unsetenv("SSH_AUTH_SOCK");
    if (__lsan_enable)
      __lsan_enable();
  }

  // "/~" stands for the home directory of the login, which must be the server's root for the file
  // from serve() to be found.
  std::string home(const std::string& scheme) const {
    return scheme + "://" + fact("authority") + "/~";
  }
  std::string file(const std::string& name) const { return fact("files") + "/" + name; }
  // Accepts the server by the hash of its host key and limits the login to one method.
  attempt& trusting(attempt& client, long auth_type) const {
    client.set(WEXAOPT_SSH_HOST_PUBLIC_KEY_SHA256, fact("ed25519_sha256"));
    return client.set(WEXAOPT_SSH_AUTH_TYPES, auth_type);
  }
};

TEST_F(out_of_memory_ssh, scp_download_with_a_key_from_a_known_host) {
  // A known-hosts entry puts the address in brackets when it also names a port. The public key
  // file supplies the key type and the key.
  write_file(file("known"),
             "[127.0.0.1]:" + fact("port") + " " + read_file(file("host_ed25519.pub")));
  sweep_download(
      [&](attempt& client) {
        client.set(WEXAOPT_URL, home("scp") + "/directory/file");
        client.set(WEXAOPT_SSH_PRIVATE_KEYFILE, file("key"))
            .set(WEXAOPT_SSH_KNOWNHOSTS, file("known"));
      },
      content);
}

TEST_F(out_of_memory_ssh, scp_upload_with_a_password) {
  sweep_upload(home("scp"), [&](attempt& client) {
    trusting(client, WEXASSH_AUTH_PASSWORD).set(WEXAOPT_PASSWORD, fact("password"));
  });
}

TEST_F(out_of_memory_ssh, sftp_download_with_an_agent) {
  // The agent is found through the environment, so this must be set before the first attempt.
  setenv("SSH_AUTH_SOCK", fact("agent").c_str(), 1);
  sweep_download(
      [&](attempt& client) {
        trusting(client, WEXASSH_AUTH_AGENT).set(WEXAOPT_URL, home("sftp") + "/directory/file");
      },
      content);
}

TEST_F(out_of_memory_ssh, sftp_upload_with_a_key) {
  sweep_upload(home("sftp"), [&](attempt& client) {
    trusting(client, WEXASSH_AUTH_PUBLICKEY).set(WEXAOPT_SSH_PRIVATE_KEYFILE, file("key"));
  });
}

// Refuses one request after another, as the sweeps do, but with bare form calls and no transfer.
TEST(out_of_memory_forms, a_callback_part_releases_its_data_once_whatever_the_call_answers) {
  // Nothing is sent here, so this just has to be something other than null.
  const wexa_read_callback read = [](char*, std::size_t, std::size_t, void*) -> std::size_t {
    return 0;
  };
  const auto release = [](void* data) { ++*static_cast<int*>(data); };
  for (int point = 1;; ++point) {
    SCOPED_TRACE("allocation " + std::to_string(point));
    heap = {.first_refused = point, .last_refused = point};
    int releases = 0;
    wexa_mime* form = wexa_mime_init(nullptr);
    auto* part = wexa_mime_addpart(form);
    const auto code = wexa_mime_data_cb(part, 1, read, nullptr, release, &releases);
    // If the form or the part could not be made, part is null and the answer is WEXAE_BAD_ARGUMENT
    // instead of a lack of memory.
    EXPECT_TRUE(code == WEXAE_OK || code == (part ? WEXAE_OUT_OF_MEMORY : WEXAE_BAD_ARGUMENT));
    // A failed call has already released the data, while a successful one leaves that to the
    // freeing of the form. Either way the total below is 1.
    EXPECT_EQ(releases, code ? 1 : 0);
    wexa_mime_free(form);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(heap.blocks, 0);
    // Fewer requests than the point means that nothing was refused, so all points have been
    // covered.
    if (std::exchange(heap, {}).requests < point)
      break;
  }
  // Without a read callback the part takes nothing, and lets go of the data at once.
  int releases = 0;
  wexa_mime* form = wexa_mime_init(nullptr);
  EXPECT_EQ(wexa_mime_data_cb(wexa_mime_addpart(form), 1, nullptr, nullptr, release, &releases),
            WEXAE_OK);
  EXPECT_EQ(releases, 1);
  wexa_mime_free(form);
}

} // namespace
} // namespace test
