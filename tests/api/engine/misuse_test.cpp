// What a program may do to a running transfer, on purpose or by mistake, at every stage of it.
#include <memory>
#include <optional>

#include "engine_test.h"

namespace test {
namespace {

// Runs downloads and uploads over six URL schemes against real servers, and breaks into them from
// outside or from their own callbacks. The parameterised fixture starts a server, writes the
// content to be fetched and builds a transfer per scenario; at_every_step() replays that transfer,
// letting it go one step further each round before the test interferes. What survives is judged by
// expect_success(), which compares the received or stored bytes with the content. A separate test
// scripts a form part that pauses, and counts its reads.
struct scenario {
  std::string scheme;
  bool uploads;
};

// The scheme and direction together make each name unique: {"ftps", true} gives "ftps_upload".
std::string name_of(const testing::TestParamInfo<scenario>& info) {
  return info.param.scheme + (info.param.uploads ? "_upload" : "_download");
}

// The prefix "http" covers https too, so both get the same nginx set-up and base_url() picks the
// port's URL. "sftp" does not start with "ftp", so it reaches sshd along with "scp".
real_server server_for(const std::string& scheme) {
  if (scheme.starts_with("http"))
    return real_server("nginx", {"https=True"});
  if (scheme.starts_with("ftp"))
    return real_server("vsftpd", {scheme == "ftps" ? "tls=implicit" : "tls=none"});
  return real_server("sshd");
}

class Misuse : public testing::TestWithParam<scenario> {
protected:
  Misuse() { write_file(path, content); }

  /// A transfer of its own file, so that an abandoned upload cannot spoil a later one.
  transfer& start(multi& engine) {
    const std::string name = GetParam().uploads ? "up" + std::to_string(++uploads) : "file";
    // expect_success() reads an upload back from here, so it can judge only the transfer started
    // last.
    path = server["root"] + "/" + name;
    transfer& added = engine.add(base_url() + "/" + name);
    added.set(WEXAOPT_SSL_VERIFYPEER, 0L).set(WEXAOPT_SSL_VERIFYHOST, 0L);
    if (is_ssh())
      added.set(WEXAOPT_SSH_PRIVATE_KEYFILE, server["files"] + "/key");
    return GetParam().uploads ? added.upload(content) : added;
  }

  void expect_success(const multi& engine, const transfer& finished) const {
    ASSERT_TRUE(engine.finished(finished));
    EXPECT_EQ(engine.result(finished), WEXAE_OK);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 150,000 random bytes.
    EXPECT_TRUE((GetParam().uploads ? read_file(path) : finished.body) == content);
  }

  /// Gives `interrupt` a new transfer after no step, after one, and so on while it is still
  /// running.
  void at_every_step(const std::function<void(std::optional<multi>&, transfer&)>& interrupt) {
    // Every round has a new engine and transfer, so one interruption cannot affect the next. The
    // loop ends once a transfer finishes before its turn to be interrupted, or at the first
    // failure.
    for (int steps = 0; !HasFailure(); ++steps) {
      SCOPED_TRACE("after step " + std::to_string(steps));
      std::optional<multi> engine(driver::event_loop);
      transfer& running = start(*engine);
      int left = steps;
      // With steps at 2 the condition is false twice and stops the run on its third check; with 0
      // it stops at the first.
      engine->run_until([&] { return left-- == 0 || engine->finished(running); });
      if (engine->finished(running))
        return;
      interrupt(engine, running);
    }
  }

  bool is_ssh() const { return GetParam().scheme.starts_with('s'); }
  std::string base_url() const {
    if (is_ssh())
      return GetParam().scheme + "://" + server["authority"] + "/~";
    return server[GetParam().scheme == "https" ? "https_url" : "url"];
  }

  // Declaration order matters: path is built from server, and the constructor then writes content
  // to path.
  const real_server server = server_for(GetParam().scheme);
  const std::string content = random_bytes(150'000);
  std::string path = server["root"] + "/file";
  int uploads = 0;
};

TEST_P(Misuse, CleaningUpATransferLeavesTheMultiHandleFitForTheNext) {
  at_every_step([&](std::optional<multi>& engine, transfer&) {
    // This destroys the running transfer, so the reference to it dangles from here on; hence the
    // parameter is left unnamed.
    engine->transfers.clear();
    const transfer& next = start(*engine);
    engine->run();
    expect_success(*engine, next);
  });
}

TEST_P(Misuse, TheMultiHandleMayGoWhileATransferIsPaused) {
  at_every_step([&](std::optional<multi>& engine, transfer& running) {
    wexa_easy_pause_set(running.get(), WEXAPAUSE_ALL);
    // Moving the deque out keeps its elements where they are, so `running` stays valid after the
    // engine has gone.
    const std::deque<transfer> survivors = std::move(engine->transfers);
    engine.reset();
    EXPECT_EQ(wexa_easy_pause_set(running.get(), 0), WEXAE_BAD_ARGUMENT);
  });
}

TEST_P(Misuse, APauseAtEveryStepLosesNothing) {
  multi engine(driver::event_loop);
  const transfer& running = start(engine);
  // The condition doubles as a hook: each check pauses the transfer, drives the multi handle while
  // it is paused, and resumes it. Results are collected before asking whether it has finished,
  // because that extra drive happens outside the engine's own loop.
  engine.run_until([&] {
    wexa_easy_pause_set(running.get(), WEXAPAUSE_ALL);
    EXPECT_EQ(wexa_multi_socket_all(engine.get(), nullptr), WEXAME_OK);
    wexa_easy_pause_set(running.get(), 0);
    engine.collect_results();
    return engine.finished(running);
  });
  expect_success(engine, running);
}

/// Makes, from a callback, each call that would pull the ground from under its caller.
struct meddler {
  // Returns 0, which tells the debug, progress and socket option callbacks' caller to carry on.
  static int meddle(void* data) {
    auto& self = *static_cast<meddler*>(data);
    if (!self.armed)
      return 0;
    self.armed = false; // resuming may call back in turn
    EXPECT_EQ(wexa_multi_detach(self.engine, self.victim), WEXAME_IN_CALLBACK);
    EXPECT_EQ(wexa_multi_perform(self.engine, nullptr), WEXAME_IN_CALLBACK);
    EXPECT_EQ(wexa_multi_destroy(self.engine), WEXAME_IN_CALLBACK);
    EXPECT_EQ(wexa_easy_clear(self.victim), WEXAE_IN_CALLBACK);
    // That the handle is in a multi handle comes first.
    EXPECT_EQ(wexa_easy_perform(self.victim), WEXAE_INIT_FAILED);
    wexa_easy_cleanup(wexa_easy_clone(self.victim));
    // Nothing can be checked at this call; that the handle outlived it shows in the calls below
    // and in the transfer's success.
    wexa_easy_cleanup(self.victim);
    wexa_easy_pause_set(self.victim, WEXAPAUSE_ALL);
    wexa_easy_pause_set(self.victim, 0);
    ++self.calls;
    self.armed = true;
    return 0;
  }

  // The lambdas capture nothing, so they convert to plain function pointers and find this object
  // through their data pointer. It must therefore stay at its address for as long as the target
  // may call back.
  void hook_into(transfer& target) {
    const wexa_debug_callback debug = [](WEXA*, WEXAdebugtype, char*, size_t, void* data) {
      return meddle(data);
    };
    const wexa_xferinfo_callback progress = [](void* data, wexa_off_t, wexa_off_t, wexa_off_t,
                                               wexa_off_t) { return meddle(data); };
    const wexa_sockopt_callback sockopt = [](void* data, wexa_socket_t, WEXAsocketpurpose) {
      return meddle(data);
    };
    const wexa_write_callback write = [](char* bytes, size_t, size_t count, void* data) {
      // The bytes are stored before meddling, since the resume in there may deliver more, which
      // would otherwise land ahead of these.
      static_cast<meddler*>(data)->body->append(bytes, count);
      meddle(data);
      return count;
    };
    target.set(WEXAOPT_DEBUGFUNCTION, debug).set(WEXAOPT_DEBUGDATA, this);
    target.set(WEXAOPT_XFERINFOFUNCTION, progress).set(WEXAOPT_XFERINFODATA, this);
    target.set(WEXAOPT_SOCKOPTFUNCTION, sockopt).set(WEXAOPT_SOCKOPTDATA, this);
    target.set(WEXAOPT_WRITEFUNCTION, write).set(WEXAOPT_WRITEDATA, this);
    // Without this the progress callback would not be called, as progress is off by default.
    target.set(WEXAOPT_NOPROGRESS, 0L);
    victim = target.get();
    body = &target.body;
    armed = true;
  }

  WEXAM* engine = nullptr;
  WEXA* victim = nullptr;
  std::string* body = nullptr;
  bool armed = false;
  int calls = 0;
};

TEST_P(Misuse, CallsFromCallbacksAreRefusedOrHarmless) {
  // Declared before the engine so that it is destroyed after it, and the callbacks' data pointer
  // stays valid.
  meddler intruder;
  multi engine(driver::event_loop);
  transfer& running = start(engine);
  intruder.engine = engine.get();
  intruder.hook_into(running);
  engine.run();
  // Tearing down the engine may still call back, and must not set off calls on handles that are
  // going away.
  intruder.armed = false;
  expect_success(engine, running);
  // Guards against a pass in which the callbacks hardly ran and little was checked.
  EXPECT_GT(intruder.calls, 10);
}

TEST(Resuming, AFormPartThatPausedIsAskedAgainOnlyOnceItsTurnHasCome) {
  // The reply echoes the request, so the upload's received body shows what was sent.
  scripted_server server(answering([](const std::string& request) { return http_reply(request); }));
  transfer upload(server.url());
  const std::unique_ptr<wexa_mime, decltype(&wexa_mime_free)> form(wexa_mime_init(upload.get()),
                                                                   wexa_mime_free);
  struct source {
    int reads = 0;
    bool resumed = false;
  } part;
  const wexa_read_callback read = [](char* buffer, std::size_t, std::size_t, void* data) {
    // The first read pauses and supplies nothing; the second gives the single byte 'x', which
    // fills the declared part size of 1.
    const int call = ++static_cast<source*>(data)->reads;
    buffer[0] = 'x';
    return std::size_t(call == 1 ? WEXA_READFUNC_PAUSE : 1);
  };
  wexa_mimepart* field = wexa_mime_addpart(form.get());
  wexa_mime_name(field, "field");
  wexa_mime_data_cb(field, 1, read, nullptr, nullptr, &part);
  // The head goes out after the first read of the body, and before the body's turn.
  const wexa_debug_callback resume = [](WEXA* handle, WEXAdebugtype type, char*, size_t,
                                        void* data) {
    if (type == WEXADEBUG_HEADER_OUT)
      static_cast<source*>(data)->resumed = wexa_easy_pause_set(handle, WEXAPAUSE_NONE) == WEXAE_OK;
    return 0;
  };
  upload.set(WEXAOPT_MIMEPOST, form.get());
  upload.set(WEXAOPT_DEBUGFUNCTION, resume).set(WEXAOPT_DEBUGDATA, &part);

  multi group;
  ASSERT_EQ(wexa_multi_attach(group.get(), upload.get()), WEXAME_OK);
  group.run_until([&] { return part.resumed; });
  // The early resume was accepted, yet did not cause a second read.
  EXPECT_EQ(part.reads, 1);
  EXPECT_EQ(wexa_easy_pause_set(upload.get(), WEXAPAUSE_NONE), WEXAE_OK);
  // The echoed form ends with its closing boundary, "--" and a line end, so this waits for the
  // whole request to come back.
  group.run_until([&] { return upload.body.ends_with("--\r\n"); });
  EXPECT_EQ(part.reads, 2);
  EXPECT_THAT(upload.body, HasSubstr("name=\"field\"\r\n\r\nx\r\n--"));
}

// Six schemes in two directions give twelve scenarios.
std::vector<scenario> all_scenarios() {
  std::vector<scenario> all;
  for (const char* scheme : {"http", "https", "ftp", "ftps", "scp", "sftp"})
    all.insert(all.end(), {{scheme, false}, {scheme, true}});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Every, Misuse, testing::ValuesIn(all_scenarios()), name_of);

} // namespace
} // namespace test
