#include "mime/content.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mime/mime.h"
#include "wexax/handles.h"
#include "wexax/number.h"

namespace wexa {
namespace {

class data_content final : public mime_content {
public:
  explicit data_content(std::string_view bytes) : bytes_(bytes) {}

  wexa_off_t size() const override { return static_cast<wexa_off_t>(bytes_.size()); }

  mime_status read(mime_fill& fill) override {
    return fill.put(bytes_, offset_) ? mime_status::end : mime_status::more;
  }

  bool restart() override {
    offset_ = 0;
    return true;
  }

  WEXAcode copy_to(wexa_mimepart& part, random_source) const override {
    part.set_content(mime_data_content(bytes_));
    return WEXAE_OK;
  }

private:
  string bytes_;
  std::size_t offset_ = 0;
};

/// Content that comes from outside. It never gives more than its announced size.
class stream_content : public mime_content {
public:
  wexa_off_t size() const final { return size_; }

  mime_status read(mime_fill& fill) override {
    while (offset_ != size_) {
      if (fill.room.empty() || (may_block_ && std::exchange(fill.slow_source_read, true)))
        return mime_status::more;
      const auto [count, status] = read_some(fill.room.first(std::min(fill.room.size(), left())));
      fill.room = fill.room.subspan(count);
      offset_ += static_cast<wexa_off_t>(count);
      if (status != mime_status::more)
        return status;
    }
    return mime_status::end;
  }

  bool restart() override {
    if (!rewind_source())
      return false;
    offset_ = 0;
    return true;
  }

protected:
  struct piece {
    std::size_t count;
    mime_status status;
  };

  stream_content(wexa_off_t size, bool may_block)
      : size_(std::max(size, mime_unknown_size)), may_block_(may_block) {}

  static piece counted(std::size_t count) {
    return {count, count == 0 ? mime_status::end : mime_status::more};
  }

private:
  virtual piece read_some(std::span<char> buffer) = 0;
  /// Brings the source back to its first byte, where it needs nothing when it has not been read.
  virtual bool rewind_source() = 0;

  std::size_t left() const {
    return size_ == mime_unknown_size ? SIZE_MAX : saturate<std::size_t>(size_ - offset_);
  }

  wexa_off_t size_;
  wexa_off_t offset_ = 0;
  bool may_block_;
};

/// Only a regular file has a size, and only that can be read twice.
class file_content final : public stream_content {
public:
  file_content(std::string_view path, wexa_off_t size)
      : stream_content(size, size == mime_unknown_size), path_(path) {}

  const string* path() const override { return &path_; }

  mime_status read(mime_fill& fill) override {
    const auto status = stream_content::read(fill);
    if (status != mime_status::more)
      file_.reset();
    return status;
  }

  /// If the file has gone, sending the copy fails just as sending the original would.
  WEXAcode copy_to(wexa_mimepart& part, random_source) const override {
    auto copy = mime_file_content(path_.c_str());
    part.set_content(copy ? std::move(copy) : make_owned<file_content>(path_, size()));
    return WEXAE_OK;
  }

private:
  piece read_some(std::span<char> buffer) override {
    touched_ = true;
    if (!file_)
      file_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    while (file_) {
      if (const auto count = ::read(file_.get(), buffer.data(), buffer.size()); count >= 0)
        return counted(static_cast<std::size_t>(count));
      if (errno != EINTR)
        break;
    }
    return {0, mime_status::error};
  }

  bool rewind_source() override {
    if (touched_ && (size() == mime_unknown_size || (file_ && ::lseek(file_.get(), 0, SEEK_SET))))
      return false;
    touched_ = false;
    return true;
  }

  string path_;
  unique_fd file_;
  bool touched_ = false;
};

/// What the parts in a handle and in its clones share: the program's data, and where it stands.
struct callback_source {
  explicit callback_source(mime_callbacks&& given) noexcept : callbacks(std::move(given)) {}

  const mime_callbacks callbacks;
  /// Set when a part in any of the handles reads, and cleared when one rewinds. The handles may
  /// run in other threads.
  std::atomic<bool> read_from = false;
  /// Counts the rewinds. The data stands where the part that made the last one has read it to, so
  /// only that part may go on reading.
  std::atomic<unsigned> rewinds = 0;
};

class callback_content final : public stream_content {
public:
  callback_content(wexa_off_t size, std::shared_ptr<callback_source> source)
      : stream_content(size, true), source_(std::move(source)) {}

  void resume() override { paused_ = false; }

  bool restart() override {
    paused_ = false;
    return stream_content::restart();
  }

  WEXAcode copy_to(wexa_mimepart& part, random_source) const override {
    part.set_content(make_owned<callback_content>(size(), source_));
    return WEXAE_OK;
  }

private:
  static constexpr std::size_t nothing_now = 0xfffffffe;

  piece read_some(std::span<char> buffer) override {
    if (rewind_made_ != source_->rewinds)
      return {0, mime_status::taken};
    source_->read_from = true;
    if (paused_)
      return {0, mime_status::pause};
    const auto& callbacks = source_->callbacks;
    switch (const auto count = callbacks.read(buffer.data(), 1, buffer.size(), callbacks.data)) {
    case WEXA_READFUNC_PAUSE:
      paused_ = true;
      return {0, mime_status::pause};
    case WEXA_READFUNC_ABORT:
      return {0, mime_status::abort};
    case nothing_now:
      return {0, mime_status::more};
    default:
      if (count == WEXA_READFUNC_ERROR || count == SIZE_MAX)
        return {0, mime_status::error};
      return count <= buffer.size() ? counted(count) : piece{0, mime_status::overrun};
    }
  }

  /// Another handle may have read the data since this part last did, so the source decides.
  bool rewind_source() override {
    const auto& callbacks = source_->callbacks;
    if (source_->read_from &&
        (!callbacks.seek || callbacks.seek(callbacks.data, 0, SEEK_SET) != WEXA_SEEKFUNC_OK))
      return false;
    source_->read_from = false;
    rewind_made_ = ++source_->rewinds;
    return true;
  }

  std::shared_ptr<callback_source> source_;
  unsigned rewind_made_ = 0;
  bool paused_ = false;
};

} // namespace

bool mime_fill::put(std::string_view text, std::size_t& offset) {
  const auto rest = text.substr(std::min(offset, text.size()));
  const auto count = rest.copy(room.data(), room.size());
  room = room.subspan(count);
  offset += count;
  return count == rest.size();
}

mime_content_ptr mime_data_content(std::string_view bytes) {
  return make_owned<data_content>(bytes);
}

mime_content_ptr mime_file_content(const char* path) {
  struct stat facts {};
  if (::stat(path, &facts) != 0)
    return nullptr;
  return make_owned<file_content>(path, S_ISREG(facts.st_mode) ? facts.st_size : mime_unknown_size);
}

mime_content_ptr mime_callback_content(wexa_off_t size, mime_callbacks&& callbacks) {
  return make_owned<callback_content>(size, make_counted<callback_source>(std::move(callbacks)));
}

} // namespace wexa
