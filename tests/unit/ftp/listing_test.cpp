/*
 * Checks the parser of FTP directory listings in Unix and Windows style. The helper feeds a
 * listing in pieces, collects the entries the parser hands out, then asks finish for the outcome.
 * The first malformed line ends the parsing for good, and its number is reported.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ftp/listing.h"

namespace wexa::ftp {
namespace {

struct parsed {
  std::vector<listing_entry> entries;
  WEXAcode outcome;
  std::size_t line_number; ///< Of the line that failed.
};

// Cuts the listing into pieces of the given size, by default a single one. Feeding goes on after a
// bad line, so the parser has to hold on to its error until finish, and finish may itself hand out
// an entry for a last line without a line end.
parsed parse(std::string_view listing, std::size_t piece_size = std::string_view::npos) {
  parsed result;
  const auto keep = [&](listing_entry& entry) { result.entries.push_back(entry); };
  listing_parser parser;
  while (!listing.empty())
    parser.feed(take(listing, piece_size), keep);
  result.outcome = parser.finish(keep);
  result.line_number = parser.line_number();
  return result;
}

TEST(ftp_listing, unix_style_in_pieces_of_any_size) {
  // Line ends are mixed, and the last line has none, so its entry is complete only at finish.
  constexpr std::string_view listing = "total 12\r\n"
                                       "-rwsr-Sr-t   2 ann  staff   1234 Jan  2 10:30 a b.txt\r\n"
                                       "drwxr-xr-x   1 0    0          0 2.   Feb  2020 dir\n"
                                       "lrwxrwxrwx   1 ann  staff      5 Jan  2 10:30 l -> a.txt";
  for (std::size_t piece_size = 1; piece_size <= listing.size(); ++piece_size) {
    const auto [entries, outcome, line_number] = parse(listing, piece_size);
    ASSERT_EQ(outcome, WEXAE_OK);
    ASSERT_EQ(entries.size(), 3u);

    const auto file = entries[0].view();
    EXPECT_STREQ(file.filename, "a b.txt");
    EXPECT_EQ(file.filetype, WEXAFILE_REGULAR);
    // Octal 7745. The letters rws, r-S and r-t give 7, 4 and 5, and s, S and t add setuid, setgid
    // and sticky, the leading 7. A capital S means the bit is set without execute.
    EXPECT_EQ(file.perm, 0xfe5u);
    EXPECT_EQ(file.hardlinks, 2);
    EXPECT_EQ(file.size, 1234);
    EXPECT_EQ(file.flags,
              WEXAFILEINFO_PERM_KNOWN | WEXAFILEINFO_SIZE_KNOWN | WEXAFILEINFO_HARDLINKS_KNOWN);
    // The time is kept as written, with its double blanks, and not converted.
    EXPECT_STREQ(file.strings.time, "Jan  2 10:30");
    EXPECT_STREQ(file.strings.perm, "rwsr-Sr-t");
    EXPECT_STREQ(file.strings.user, "ann");
    EXPECT_STREQ(file.strings.group, "staff");
    EXPECT_STREQ(file.strings.target, nullptr);

    EXPECT_EQ(entries[1].type, WEXAFILE_DIRECTORY);
    EXPECT_EQ(entries[2].type, WEXAFILE_SYMLINK);
    EXPECT_EQ(entries[2].name, "l");
    // The name of a link ends before " -> ", and the rest is its target.
    EXPECT_EQ(entries[2].target, "a.txt");
  }
}

TEST(ftp_listing, windows_style) {
  const auto [entries, outcome, line_number] =
      parse("01-02-23  10:30AM       <DIR>          docs\r\n"
            "01-02-23  10:30PM                 1234 a b.txt\r\n"
            "01-02-23  10:30PM                1,234 c.txt\r\n");
  ASSERT_EQ(outcome, WEXAE_OK);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].type, WEXAFILE_DIRECTORY);
  EXPECT_EQ(entries[0].size, 0);

  const auto file = entries[1].view();
  EXPECT_STREQ(file.filename, "a b.txt");
  EXPECT_EQ(file.size, 1234);
  EXPECT_EQ(file.flags, WEXAFILEINFO_SIZE_KNOWN);
  EXPECT_STREQ(file.strings.time, "01-02-23  10:30PM");
  // This style has no owner, so the field is null and not empty.
  EXPECT_STREQ(file.strings.user, nullptr);

  // A size with a thousands separator isn't read as a number, yet the line is accepted and its
  // size stays unknown.
  EXPECT_EQ(entries[2].size, std::nullopt);
}

TEST(ftp_listing, a_malformed_line_ends_the_parsing) {
  const std::string good = "-rw-r--r-- 1 u g 1 Jan 2 10:30 f\n";
  // Among these are letters in the wrong permission column, numbers with trailing text or beyond
  // 64 bits, a link without a target, and a CR inside a name.
  for (const std::string line : {"",
                                 "total x",
                                 "xrw-r--r-- 1 u g 1 Jan 2 10:30 f",
                                 "-wr-r--r-- 1 u g 1 Jan 2 10:30 f",
                                 "-rw-r--r-s 1 u g 1 Jan 2 10:30 f",
                                 "-rw-r--r--+ 1 u g 1 Jan 2 10:30 f",
                                 "-rw-r--r-- x u g 1 Jan 2 10:30 f",
                                 "-rw-r--r-- 1 u g 1k Jan 2 10:30 f",
                                 "-rw-r--r-- 1 u g 99999999999999999999 Jan 2 10:30 f",
                                 "-rw-r--r-- 1 u g 1 Jan 2:0 10:30 f",
                                 "-rw-r--r-- 1 u g 1 Jan 2 :30 f",
                                 "-rw-r--r-- 1 u g 1 Jan 2 10:30 ",
                                 "-rw-r--r-- 1 u g 1 Jan 2 10:30 f\rDELE g",
                                 "-rw-r--r-- 1 u g 1 Jan 2 10:30 \rf",
                                 "lrw-r--r-- 1 u g 1 Jan 2 10:30 l",
                                 "lrw-r--r-- 1 u g 1 Jan 2 10:30 l -> ",
                                 "01-02-2023  10:30AM 1 f",
                                 "01-02-23  10.30 1 f",
                                 "01-02-23  10:30AM <FILE> f",
                                 "01-02-23  10:30AM 1"}) {
    // A good line follows the bad one. It must yield no entry and must not move the line number
    // on.
    const auto [entries, outcome, line_number] = parse(line + "\n" + good);
    EXPECT_EQ(outcome, WEXAE_FTP_BAD_LISTING) << line;
    EXPECT_TRUE(entries.empty()) << line;
    EXPECT_EQ(line_number, 1U) << line;
  }
  // A "total" line is refused after an entry, and a line cut off by the end of the listing counts
  // as malformed. The line end counts towards the limit: max_listing_line - 1 characters and a
  // newline are already too many.
  const struct {
    std::string listing;
    WEXAcode outcome;
    std::size_t line_number;
  } ends[] = {
      {good + "total 1\n", WEXAE_FTP_BAD_LISTING, 2},
      {good + good + "-rw-r--r-- 1 u", WEXAE_FTP_BAD_LISTING, 3},
      {std::string(max_listing_line, '-'), WEXAE_TOO_LARGE, 1},
      {good + std::string(max_listing_line - 1, '-') + "\n", WEXAE_TOO_LARGE, 2},
  };
  for (const auto& [listing, outcome, line_number] : ends) {
    // Shortened because some of these listings are as long as the limit.
    SCOPED_TRACE(listing.substr(0, 80));
    // Pieces of 7 bytes make the parser add up the length of a line over many feeds.
    const auto result = parse(listing, 7);
    EXPECT_EQ(result.outcome, outcome);
    EXPECT_EQ(result.line_number, line_number);
  }
}

} // namespace
} // namespace wexa::ftp
