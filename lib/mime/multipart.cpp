// A list of parts, and the boundaries that frame them when it is the content of another part.
#include <algorithm>
#include <tuple>

#include "mime/mime.h"

namespace wexa {
namespace {

class multipart_content final : public mime_content {
public:
  multipart_content(wexa_mimepart& holder, wexa_mime& mime, bool owned)
      : mime_(mime), owned_(owned) {
    mime_.parent = &holder;
  }

  /// A list without a parent is being destroyed already.
  ~multipart_content() override {
    const bool attached = std::exchange(mime_.parent, nullptr) != nullptr;
    const std::unique_ptr<wexa_mime> freed(attached && owned_ ? &mime_ : nullptr);
  }

  wexa_mime* subparts() const override { return &mime_; }

  wexa_off_t size() const override {
    wexa_off_t total = delimiter_size;
    for (const auto& part : mime_.parts)
      total = mime_add_sizes(mime_add_sizes(total, delimiter_size), part->total_bytes());
    return total;
  }

  mime_status read(mime_fill& fill) override {
    while (put_delimiter(fill)) {
      if (current_ == mime_.parts.size())
        return mime_status::end;
      if (const auto status = mime_.parts[current_]->read(fill); status != mime_status::end)
        return status;
      ++current_;
      delimiter_offset_ = 0;
    }
    return mime_status::more;
  }

  bool restart() override {
    current_ = delimiter_offset_ = 0;
    bool restarted = true;
    for (const auto& part : mime_.parts)
      restarted &= part->restart();
    return restarted;
  }

  void resume() override {
    if (current_ < mime_.parts.size())
      mime_.parts[current_]->resume();
  }

  WEXAcode copy_to(wexa_mimepart& part, random_source random) const override {
    std::unique_ptr<wexa_mime> copy;
    if (const auto code = mime_create(copy, random))
      return code;
    for (const auto& original : mime_.parts)
      if (const auto code = mime_duplicate_part(copy->add_part(), *original, random))
        return code;
    part.set_content(make_owned<multipart_content>(part, *copy, true));
    std::ignore = copy.release();
    return WEXAE_OK;
  }

private:
  /// On average: the first lacks the leading line break, and the last has two more dashes.
  static constexpr wexa_off_t delimiter_size =
      std::string_view("\r\n--\r\n").size() + wexa_mime::boundary_length;

  /// Puts what is left of the delimiter before the current part, or after the last.
  bool put_delimiter(mime_fill& fill) {
    const fixed_text<delimiter_size + 3> text("%s--%s%s\r\n", current_ == 0 ? "" : "\r\n",
                                              mime_.boundary(),
                                              current_ == mime_.parts.size() ? "--" : "");
    return fill.put(text, delimiter_offset_);
  }

  wexa_mime& mime_;
  bool owned_;
  std::size_t current_ = 0;
  std::size_t delimiter_offset_ = 0;
};

bool is_inside(const wexa_mimepart& part, const wexa_mime& mime) {
  for (const auto* step = &part; step && step->parent; step = step->parent->parent)
    if (step->parent == &mime)
      return true;
  return false;
}

} // namespace

WEXAcode mime_create(std::unique_ptr<wexa_mime>& mime, random_source random) {
  auto created = make_owned<wexa_mime>();
  const std::span boundary(created->boundary_bytes);
  std::ranges::fill(boundary, '-');
  if (const auto code = rand_alnum(random, boundary.subspan(wexa_mime::boundary_dashes)))
    return code;
  mime = std::move(created);
  return WEXAE_OK;
}

WEXAcode mime_set_subparts(wexa_mimepart& part, wexa_mime* subparts, bool take_ownership) {
  if (subparts && part.subparts() == subparts)
    return WEXAE_OK;
  // Judged first: dropping the old content may free a list that lies within it.
  const bool refused = subparts && (subparts->parent || is_inside(part, *subparts));
  part.set_content(nullptr);
  if (refused)
    return WEXAE_BAD_ARGUMENT;
  if (subparts)
    part.set_content(make_owned<multipart_content>(part, *subparts, take_ownership));
  return WEXAE_OK;
}

} // namespace wexa

wexa_mime::~wexa_mime() {
  if (auto* holder = std::exchange(parent, nullptr))
    holder->set_content(nullptr);
}

wexa_mimepart& wexa_mime::add_part() {
  return *parts.emplace_back(wexa::make_owned<wexa_mimepart>(*this));
}
