#include "report/write_out.h"

#include "config/descriptors.h"
#include "config/stream.h"
#include "expand/json.h"
#include "report/write_out_variables.h"
#include "wexax/format.h"
#include "wexax/scan.h"

namespace tool {
namespace {

using wexax::consume;

constexpr std::size_t max_header_name = 255;
constexpr std::size_t max_file_name = 511;

const wexa_header* find_header(WEXA* handle, const char* name, std::size_t index = 0) {
  wexa_header* header = nullptr;
  return wexa_header_find(handle, name, index, WEXAH_HEADER, WEXAH_LAST_REQUEST, &header) ? nullptr
                                                                                          : header;
}

std::string header_values_json(WEXA* handle, const std::string& name) {
  std::string values;
  for (std::size_t i = 0; const auto* header = find_header(handle, name.c_str(), i); ++i)
    values += (i ? "," : "") + json_string(header->value);
  return '[' + values + ']';
}

std::string header_json(WEXA* handle) {
  std::string members;
  wexa_header* header = nullptr;
  while ((header = wexa_header_next(handle, WEXAH_HEADER, WEXAH_LAST_REQUEST, header))) {
    if (header->index > 0)
      continue;
    const auto name = wexax::ascii_lower_copy<std::string>(header->name);
    wexax::append_format(members, "%s%s:%s", members.empty() ? "" : ",\n", json_string(name),
                         header_values_json(handle, name));
  }
  return '{' + members + "\n}";
}

class report {
public:
  report(std::string_view format, const transfer_facts& facts, std::FILE* errors, std::FILE* out)
      : rest_(format), facts_(facts), errors_(errors), standard_out_(out),
        out_(stream::borrow(out)) {}

  void print() {
    while (!rest_.empty()) {
      if (rest_[0] == '%')
        print_percent();
      else if (rest_[0] == '\\')
        print_escape();
      else
        out_.write(wexax::take_until(rest_, "%\\"));
    }
  }

private:
  void print_percent() {
    struct directive {
      std::string_view opening;
      void (report::*run)(std::string_view argument);
    };
    static constexpr directive directives[] = {
        {"%{", &report::print_variable},
        {"%header{", &report::print_header},
        {"%output{", &report::open_output},
    };
    for (const auto& [opening, run] : directives) {
      if (!consume(rest_, opening))
        continue;
      if (const auto [argument, after] = wexax::split_at_first(rest_, '}'); after) {
        rest_ = *after;
        (this->*run)(argument);
      } else {
        out_.write(opening);
      }
      return;
    }
    out_.write(consume(rest_, "%%") ? "%" : wexax::take(rest_, 2));
  }

  void print_escape() {
    if (consume(rest_, "\\n"))
      out_.write("\n");
    else if (consume(rest_, "\\r"))
      out_.write("\r");
    else if (consume(rest_, "\\t"))
      out_.write("\t");
    else
      out_.write(wexax::take(rest_, 2));
  }

  void print_variable(std::string_view name) {
    if (name == "stdout")
      out_ = stream::borrow(standard_out_);
    else if (name == "stderr")
      out_ = stream::borrow(errors_);
    else if (name == "onerror")
      rest_ = facts_.result ? rest_ : "";
    else if (name == "header_json")
      out_.write(header_json(facts_.handle));
    else if (const auto text = write_out_text(name, facts_))
      out_.write(*text);
    else
      wexax::print(errors_, "wexa: unknown --write-out variable: '%s'\n", name);
  }

  void print_header(std::string_view name) {
    if (name.size() > max_header_name)
      return;
    if (const auto* header = find_header(facts_.handle, std::string(name).c_str()))
      out_.write(header->value);
  }

  void open_output(std::string_view name) {
    const char* mode = consume(name, ">>") ? "a" : "w";
    if (name.size() > max_file_name)
      return;
    if (out_.is_owned())
      out_.flush(); // it may be the same file
    const std::string file_name(name);
    const auto open = [&] { return std::fopen(file_name.c_str(), mode); };
    if (auto file = stream::own(facts_.handle ? open_for(*facts_.handle, open) : open()))
      out_ = std::move(file);
  }

  std::string_view rest_;
  const transfer_facts& facts_;
  std::FILE* errors_;
  std::FILE* standard_out_;
  stream out_;
};

} // namespace

void write_out_report(std::string_view format, const transfer_facts& facts, std::FILE* errors,
                      std::FILE* out) {
  report(format, facts, errors, out).print();
}

} // namespace tool
