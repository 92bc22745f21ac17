// The MIME tree: lists of parts, each of which may hold another list.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include <wexa/mime.h>

#include "base/random.h"
#include "base/slist.h"
#include "base/text.h"
#include "mime/content.h"
#include "mime/encoder.h"

struct wexa_mimepart : wexa::allocated {
  wexa_mimepart() = default;
  explicit wexa_mimepart(wexa_mime& list) : parent(&list) {}
  wexa_mimepart(const wexa_mimepart&) = delete;
  wexa_mimepart& operator=(const wexa_mimepart&) = delete;

  /// Null for an empty part.
  const wexa::mime_content* content() const { return content_.get(); }
  void set_content(wexa::mime_content_ptr content) noexcept;
  wexa_mime* subparts() const { return content_ ? content_->subparts() : nullptr; }

  wexa::slist_view custom_headers() const { return custom_headers_; }
  void set_custom_headers(wexa_slist* headers, bool take_ownership) noexcept;

  /// What read() gives in all: the head, and then the content as encoded.
  wexa_off_t total_bytes() const;
  /// The end and a failure are given again until restart(), and a pause until resume().
  wexa::mime_status read(wexa::mime_fill& fill);
  [[nodiscard]] bool restart();
  void resume();

  wexa_mime* const parent = nullptr;
  wexa::optional_text name;
  wexa::optional_text filename;
  wexa::optional_text content_type;
  const wexa::mime_encoder* encoder = nullptr;
  /// The header lines and the empty line after them; see mime_build_headers().
  wexa::string head;

private:
  struct read_state {
    std::size_t head_offset = 0;
    std::unique_ptr<wexa::encoded_stream> encoded;
    wexa::mime_status last_status = wexa::mime_status::more;
  };

  wexa::mime_status read_content(wexa::mime_fill& fill);

  wexa::mime_content_ptr content_;
  const wexa_slist* custom_headers_ = nullptr;
  wexa::slist_ptr owned_headers_;
  read_state reading_;
};

struct wexa_mime : wexa::allocated {
  static constexpr std::size_t boundary_dashes = 24;
  static constexpr std::size_t boundary_length = 46;

  wexa_mime() = default;
  wexa_mime(const wexa_mime&) = delete;
  wexa_mime& operator=(const wexa_mime&) = delete;
  /// Leaves the part that holds it empty.
  ~wexa_mime();

  wexa_mimepart& add_part();
  std::string_view boundary() const { return {boundary_bytes.data(), boundary_bytes.size()}; }

  wexa_mimepart* parent = nullptr; ///< The part whose content it is.
  wexa::vector<std::unique_ptr<wexa_mimepart>> parts;
  std::array<char, boundary_length> boundary_bytes{};
};

namespace wexa {

/// An empty list with a boundary of its own.
WEXAcode mime_create(std::unique_ptr<wexa_mime>& mime, random_source random);

/// Makes a list the part's content. One that is attached elsewhere, or that holds the part, is
/// refused; that and null leave the part empty.
WEXAcode mime_set_subparts(wexa_mimepart& part, wexa_mime* subparts, bool take_ownership);

/// A deep copy into an empty part, which then owns all that it holds.
WEXAcode mime_duplicate_part(wexa_mimepart& copy, const wexa_mimepart& source,
                             random_source random);

} // namespace wexa
