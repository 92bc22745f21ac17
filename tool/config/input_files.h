// Reading the files that options name.
#pragma once

#include <string>
#include <string_view>

#include "config/param_result.h"
#include "config/stream.h"

namespace tool {

struct global_config;

/// The name that stands for standard input or standard output.
inline constexpr std::string_view standard_stream_name = "-";

/// What messages call the file: "<stdin>" for "-".
std::string_view input_display_name(std::string_view name);

/// Opens a file for reading, where "-" is standard input. Says nothing on failure.
stream open_input(const global_config& global, std::string_view name);

/// Appends the rest of a stream to `bytes`; on failure, what came before it.
param_result read_file_bytes(std::string& bytes, std::FILE* file);

/// The same without any NUL, CR and LF, so that the lines are joined.
param_result read_file_text(std::string& text, std::FILE* file);
void join_lines(std::string& text);

enum class line_status { ok, too_long, failed };

/// Reads up to the first line end, or the end of the file, without the line end or any NUL or CR.
/// A line of more than `limit` bytes is read no further, and is too long.
line_status read_first_line(std::string& line, std::FILE* file, std::size_t limit);

/// Opens and reads a file, and reports one that cannot be opened.
param_result read_named_file(const global_config& global, std::string_view name,
                             std::string& content,
                             param_result (*read)(std::string&, std::FILE*) = read_file_bytes);

/// Reads the whole of a file that holds a setting of `option`, such as a format, which may not
/// be longer than a line of a configuration file: a pipe could otherwise fill the memory.
/// Reports a file that cannot be opened, and one that is too long.
param_result read_setting_file(const global_config& global, std::string_view option,
                               std::string_view name, std::string& content);

} // namespace tool
