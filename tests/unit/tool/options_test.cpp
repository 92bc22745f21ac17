/*
 * Runs whole command lines and single configuration lines through the option parser and inspects
 * the result code, the settings and the messages. Most tests build a parsed value, which owns the
 * words, the captured errors and the configuration together, so that all can be examined after
 * parsing. Some settings belong to the whole run and are read from global; others belong to one
 * operation, and a new operation starts at --next. The table test guards the option list itself,
 * with counts that must be updated whenever an option is added or removed.
 */
#include <map>

#include <gmock/gmock.h>

#include "captured_stream.h"
#include "config/messages.h"
#include "config/terminal.h"
#include "options/command_line.h"
#include "options/config_file.h"
#include "options/option_table.h"
#include "support/files.h"

namespace tool {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using words = std::vector<std::string>;

/// A command line that has been parsed.
struct parsed {
  // Takes the words by value because the parser gets writable pointers into them and may blank out
  // secrets. The stored arguments then show what was wiped.
  explicit parsed(words given) : arguments(std::move(given)) {
    global.tool_stderr = errors.get();
    // Uses the details of the library the test is linked with, so the cases that expect
    // library_lacks_feature depend on that build having no HTTP/2 or NTLM.
    global.library = library_info(*wexa_version_details());
    std::vector<char*> pointers;
    for (std::string& word : arguments)
      pointers.push_back(word.data());
    result = parse_args(global, pointers);
  }

  // Reaches the last operation only; earlier ones have to be read from global.operations.
  const operation_config* operator->() { return &global.last(); }

  words arguments;
  captured_stream errors;
  global_config global;
  param_result result;
};

words texts_of(const string_list& list) {
  words texts;
  for (const char* text : list)
    texts.emplace_back(text);
  return texts;
}

TEST(option_table, has_every_option_and_no_letter_twice) {
  std::map<argument_kind, int> kinds;
  int letters = 0;
  words without_help;
  for (const option_row& row : option_table()) {
    ++kinds[row.action.kind];
    EXPECT_EQ(option_lookup_long(row.long_name), &row);
    // Counts a row only if its letter leads back to that same row. If two rows shared a letter,
    // the lookup could return just one of them and the total would fall below 59.
    letters += option_lookup_short(row.letter) == &row;
    if (!row.categories)
      without_help.emplace_back(row.long_name);
  }
  EXPECT_EQ(kinds[argument_kind::none], 18);
  EXPECT_EQ(kinds[argument_kind::boolean], 113);
  EXPECT_EQ(kinds[argument_kind::text], 118);
  EXPECT_EQ(kinds[argument_kind::file], 23);
  EXPECT_EQ(letters, 59);
  EXPECT_THAT(without_help, ElementsAre("eprt", "epsv", "ftp-ssl", "ftp-ssl-reqd", "include",
                                        "krb4", "test-event"));
}

TEST(command_line, refuses_bad_words_with_the_right_result) {
  using enum param_result;
  // Several limits come from the converted value, not the number typed. A retry delay of 2147484
  // seconds is 2147484000 ms, just above the 32-bit maximum of 2147483647. A size of 8589934592G
  // is 2^33 times 2^30, or 2^63, one more than a signed 64-bit offset holds. Switching NTLM off
  // works without library support, but switching proxy NTLM off does not.
  const std::pair<words, param_result> cases[] = {
      {{"--verb"}, unknown_option},
      {{"--Verbose"}, unknown_option},
      {{"-"}, unknown_option},
      {{"-s "}, unknown_option},
      {{"--output=x"}, unknown_option},
      {{"--krb4", "x"}, unknown_option},
      {{"-so"}, requires_parameter},
      {{"--no-cacert", "x"}, not_boolean},
      {{"--no-http1.1"}, not_boolean},
      {{"--expand-silent", "x"}, expand_error},
      {{""}, blank_argument},
      {{"-o", ""}, blank_argument},
      {{"--retry", ""}, blank_argument},
      {{"--retry", "3x"}, bad_number},
      {{"--retry", "-1"}, negative_number},
      {{"--retry", "99999999999999999999"}, number_too_large},
      {{"--retry-delay", "2147484"}, number_too_large},
      {{"--max-redirs", "-2"}, bad_number},
      {{"-m", "-1"}, negative_number},
      {{"-m", "1e9"}, number_too_large},
      {{"-m", "nan"}, bad_number},
      {{"--create-file-mode", "1000"}, number_too_large},
      {{"--create-file-mode", "9"}, bad_number},
      {{"-C", "-5"}, negative_number},
      {{"-C", "9223372036854775808"}, number_too_large},
      {{"--limit-rate", "1KB"}, bad_use},
      {{"--limit-rate", "-1"}, bad_use},
      {{"--max-filesize", "8589934592G"}, number_too_large},
      {{"--rate", "0/s"}, bad_use},
      {{"--rate", "1/w"}, bad_use},
      {{"--rate", "1/0s"}, number_too_large},
      {{"--rate", "1/25d"}, number_too_large},
      {{"--local-port", "70000"}, bad_use},
      {{"--local-port", "9000-8000"}, bad_use},
      {{"--local-port", "9000-"}, bad_use},
      {{"--local-port", "9000 - "}, bad_use},
      {{"--ip-tos", "256"}, number_too_large},
      {{"--ip-tos", "af11"}, bad_number},
      {{"--tls-max", "1.4"}, bad_use},
      {{"--hostpubmd5", "abc"}, bad_use},
      {{"--proto", "+*"}, bad_use},
      {{"--proto-default", "gopher"}, unsupported_protocol},
      {{"--http2"}, library_lacks_feature},
      {{"--ntlm"}, library_lacks_feature},
      {{"--no-ntlm"}, ok},
      {{"--no-proxy-ntlm"}, library_lacks_feature},
      {{"-f", "--fail-with-body"}, bad_use},
      {{"-I", "-F", "a=b"}, bad_use},
      {{"-o", "x", "--next"}, bad_use},
      {{"-J", "-i"}, header_name_with_headers},
      {{"-C", "-", "-J"}, header_name_with_resume},
      {{"-d", "@/no/such/file"}, read_error},
      {{"-H", "@/"}, read_error},
  };
  for (const auto& [arguments, result] : cases)
    EXPECT_EQ(parsed(arguments).result, result) << testing::PrintToString(arguments);
}

TEST(command_line, reads_numbers_with_their_units) {
  EXPECT_EQ(parsed({"--connect-timeout", "2.5"})->connect_timeout_ms, 2500);
  EXPECT_EQ(parsed({"--create-file-mode", "0644"})->create_file_mode, 0644);
  EXPECT_EQ(parsed({"--limit-rate", "3k"})->limit_rate, 3072);
  EXPECT_EQ(parsed({"--max-filesize", "5G"})->max_filesize, 5LL << 30);
  // Both ends of a port range count, so 4000 to 4009 is ten ports. Text after a single port is
  // ignored.
  EXPECT_EQ(parsed({"--local-port", "4000 - 4009"})->local_port_count, 10);
  EXPECT_EQ(parsed({"--local-port", "4000 x"})->local_port_count, 1);
  EXPECT_EQ(parsed({"--ip-tos", "VOICE-ADMIT"})->ip_tos, 176);
  // Giving only one of the speed limit and speed time fills in the other: 30 seconds, or 1 byte a
  // second.
  EXPECT_EQ(parsed({"-Y", "9"})->speed_time, 30);
  EXPECT_EQ(parsed({"-y", "9"})->speed_limit, 1);
  // Three transfers in 2000 ms leave 666 ms each, rounded down. Without a unit the rate is per
  // hour: 3600000 / 60 is 60000 ms.
  EXPECT_EQ(parsed({"--rate", "3/2s"}).global.ms_per_transfer.count(), 666);
  EXPECT_EQ(parsed({"--rate", "60"}).global.ms_per_transfer.count(), 60000);
  // Zero selects 50, whereas a value that is too large is lowered to 300; neither is an error.
  EXPECT_EQ(parsed({"--parallel-max", "0"}).global.parallel_max, 50);
  EXPECT_EQ(parsed({"--parallel-max", "65537"}).global.parallel_max, 300);
}

TEST(command_line, reads_texts_with_a_syntax) {
  // The list comes out in a fixed order, whatever order was typed. Names the tool does not know
  // add nothing, which can leave the list empty.
  EXPECT_EQ(parsed({"--proto", "=https,ftp"})->proto, "ftp,https");
  EXPECT_EQ(parsed({"--proto", "-all,,+HTTP"})->proto, "http");
  EXPECT_EQ(parsed({"--proto", "=gopher"})->proto, "");
  // Without a leading = the list edits the default set: ftp is removed, and sftp, having no sign,
  // is added.
  EXPECT_EQ(parsed({"--proto-redir", "-ftp,sftp"})->proto_redir, "ftps,http,https,sftp");
  EXPECT_EQ(parsed({"-r", "100"})->range, "100-");
  EXPECT_EQ(parsed({"-e", "page;auto"})->referer, "page");
  // The first query is encoded, while a leading + is dropped and leaves the rest as typed.
  EXPECT_EQ(parsed({"--url-query", "a=b c", "--url-query", "+d e"})->url_query, "a=b+c&d e");

  // The first colon without a backslash ends the file name, and later colons belong to the
  // password. An escaped colon or backslash loses its escape, but \b is kept as two characters.
  // The password given here replaces the one from --pass.
  parsed certificate({"--pass", "old", "-E", R"(C\:\\a\b:pass:word)"});
  EXPECT_EQ(certificate->tls.cert, R"(C:\a\b)");
  EXPECT_EQ(certificate->tls.key_password, "pass:word");
  // The colon in a PKCS11 URI does not start a password.
  EXPECT_EQ(parsed({"-E", "PKCS11:token=a:b"})->tls.cert, "PKCS11:token=a:b");

  // A leading + or - selects the list and is removed; a leading * stays part of the command.
  parsed commands({"-Q", "+pre", "-Q", "-post", "-Q", "*plain"});
  EXPECT_THAT(texts_of(commands->prequote), ElementsAre("pre"));
  EXPECT_THAT(texts_of(commands->postquote), ElementsAre("post"));
  EXPECT_THAT(texts_of(commands->quote), ElementsAre("*plain"));
}

TEST(command_line, collects_data_from_words_and_files) {
  const test::temp_dir dir;
  const std::string file = dir / "data";
  // The length is explicit because the text holds a zero byte, where a plain literal would end.
  const std::string content("a b\r\n\0c\n", 8);
  test::write_file(file, content);
  // Pieces of -d are joined with &, even empty ones, but JSON pieces are joined with nothing.
  // Reading a file with -d drops carriage returns, line feeds and zero bytes; the binary form
  // keeps them. In --data-urlencode an = is looked for before an @, so n@=a&b is a name and a
  // value, not a file. A leading = is dropped and everything after it is encoded.
  const std::pair<words, std::string> cases[] = {
      {{"-d", "a", "-d", "", "-d", "b"}, "a&&b"},
      {{"--json", "[1,", "--json", "2]"}, "[1,2]"},
      {{"--data-raw", "@x"}, "@x"},
      {{"-d", "@" + file}, "a bc"},
      {{"--data-binary", "@" + file}, content},
      {{"--data-urlencode", "a b"}, "a+b"},
      {{"--data-urlencode", "=a=%20"}, "a%3D%2520"},
      {{"--data-urlencode", "n@=a&b"}, "n@=a%26b"},
      {{"--data-urlencode", "n@" + file}, "n=a+b%0D%0A%00c%0A"},
      {{"--variable", "v=a b", "--expand-data", "x={{v:url}}"}, "x=a%20b"},
  };
  for (const auto& [arguments, body] : cases)
    EXPECT_EQ(parsed(arguments)->post_data, body);

  // A lone carriage return ends a header just as a line feed does, and empty lines are skipped.
  test::write_file(file, "A: 1\r\n\r\nB: 2\rC: 3\n\nD: 4");
  EXPECT_THAT(texts_of(parsed({"-H", "@" + file})->headers),
              ElementsAre("A: 1", "B: 2", "C: 3", "D: 4"));
}

TEST(command_line, reads_a_setting_from_a_file_no_longer_than_a_configuration_line) {
  const test::temp_dir dir;
  const std::string longest = dir / "longest";
  const std::string too_long = dir / "too long";
  test::write_file(longest, std::string(max_setting_size, 'a'));
  // One byte over the limit must fail as a read error instead of being cut short, whichever option
  // reads the file.
  test::write_file(too_long, std::string(max_setting_size + 1, 'a'));
  EXPECT_EQ(parsed({"-w", "@" + longest})->write_out->size(), max_setting_size);
  EXPECT_EQ(parsed({"--variable", "v@" + longest}).global.variables["v"].size(), max_setting_size);
  EXPECT_THAT(texts_of(parsed({"-H", "@" + longest})->headers),
              ElementsAre(testing::SizeIs(max_setting_size)));

  for (const auto& [option, value] : {std::pair{"--write-out", "@"},
                                      {"--variable", "v@"},
                                      {"--header", "@"},
                                      {"--proxy-header", "@"}}) {
    parsed line({option, value + too_long});
    EXPECT_EQ(line.result, param_result::read_error);
    const auto message = option + (": " + too_long) + " is longer than 10485760 bytes";
    // The temporary path varies in length, so the expected message is wrapped in the same way as
    // the real one.
    EXPECT_THAT(line.errors.take(), HasSubstr(wrap_message("wexa: ", message, terminal_columns())));
  }
}

TEST(command_line, pairs_outputs_and_uploads_with_urls_in_order) {
  // Outputs and uploads are matched to URLs by position, before or after them. The o that ends the
  // first word takes its value from the next one, and -- turns -d into a URL. --no-remote-name
  // applies to c alone, so -d still follows --remote-name-all.
  parsed line({"-sSLo", "first", "-Tup", "a", "b", "-O", "--next", "--remote-name-all", "c",
               "--no-remote-name", "--", "-d"});
  ASSERT_EQ(line.global.operations.size(), 2);
  EXPECT_TRUE(line.global.silent && line.global.show_error);
  const operation_config& first = line.global.operations.front();
  EXPECT_TRUE(first.location);
  EXPECT_FALSE(line->location);

  using testing::FieldsAre;
  constexpr auto none = std::nullopt;
  // The last field numbers the URLs across operations: the second operation goes on with 2.
  EXPECT_THAT(first.urls.nodes, ElementsAre(FieldsAre("a", "first", "up", false, 0),
                                            FieldsAre("b", none, none, true, 1)));
  EXPECT_THAT(line->urls.nodes, ElementsAre(FieldsAre("c", none, none, false, 2),
                                            FieldsAre("-d", none, none, true, 3)));
}

TEST(command_line, only_the_letters_of_one_word_raise_the_verbosity) {
  // Separate -v words do not add up, while each further letter within one word raises the level.
  EXPECT_EQ(parsed({"-v", "-v"}).global.trace_ids, false);
  EXPECT_EQ(parsed({"-vv"}).global.trace_ids, true);
  EXPECT_EQ(parsed({"-vvvvv"}).global.trace_type, trace_format::ascii);
  EXPECT_EQ(parsed({"-vv", "--no-verbose"}).global.trace_type, trace_format::none);
}

TEST(command_line, wipes_secrets_from_the_words_and_keeps_them_out_of_warnings) {
  // Blanks replace the value byte for byte: 11 for name:secret after the kept -Su, and nine for
  // the password, whose opening quotation mark takes three bytes. The agent is no secret and
  // stays.
  parsed line({"-Suname:secret", "--pass", "\xe2\x80\x9csecret", "-A", "agent", "--tlsuser", "x"});
  EXPECT_EQ(line->user, "name:secret");
  EXPECT_THAT(line.arguments, ElementsAre("-Su           ", "--pass", std::string(9, ' '), "-A",
                                          "agent", "--tlsuser", " "));
  EXPECT_THAT(line.errors.take(),
              testing::AllOf(HasSubstr("<hidden>"), testing::Not(HasSubstr("secret"))));
}

TEST(config_line, splits_option_and_parameter) {
  struct line_case {
    std::string_view line;
    std::string_view option;
    optional_text parameter;
    bool has_more_words;
  };
  // An option without dashes may be followed by =, a colon or a blank; one with dashes is split at
  // blanks only, so = remains part of the word. Within quotes \t becomes a tab and an unknown
  // escape such as \q loses its backslash. A missing closing quote ends the value at the line end.
  // Empty quotes count as no parameter, and text after a closing quote is not reported as more
  // words.
  const line_case cases[] = {
      {"  silent\r\n", "silent"},
      {"output = x\n", "output", "x"},
      {"output:x # note", "output", "x"},
      {"--output=x", "--output=x"},
      {"-o =x", "-o", "=x"},
      {"url a b", "url", "a", true},
      {R"(url = "a \"b\"\t\\\q" ignored)", "url", "a \"b\"\t\\q"},
      {R"(url "open\)", "url", "open"},
      {"user-agent \"open\r\n", "user-agent", "open"},
      {"header \"X-A: 1\n", "header", "X-A: 1"},
      {R"(user-agent "")", "user-agent", std::nullopt},
      {R"(output "" x)", "output", std::nullopt},
  };
  for (const line_case& c : cases)
    EXPECT_THAT(parse_config_line(c.line),
                testing::Optional(testing::FieldsAre(c.option, c.parameter, c.has_more_words)));
  // Blank lines and comments give no result at all, which differs from an option without a
  // parameter.
  for (const char* comment : {"", " \r\n", "# a", "// a", " * a"})
    EXPECT_FALSE(parse_config_line(comment));
}

} // namespace
} // namespace tool
