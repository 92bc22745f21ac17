// Stands in for libFuzzer in the ordinary builds: runs a target on each file of a directory.
#include <filesystem>

#include "fuzz/fuzz.h"
#include "support/files.h"

int main(int argc, char** argv) {
  fuzz::require(argc == 2 && !std::filesystem::is_empty(argv[1]), "a corpus is named");
  for (const auto& file : std::filesystem::directory_iterator(argv[1])) {
    std::fprintf(stderr, "%s\n", file.path().c_str());
    fuzz::run(test::read_file(file.path()));
  }
}
