/*
 * Makes a uniquely named folder when the object is built, reads and writes files in it by name,
 * and deletes the whole tree when the object goes.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace talvik::test_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvik-test-XXXXXX").string();
  // mkdtemp replaces the six X's inside this buffer, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(file(name));
}

std::vector<std::uint8_t> TempDir::contents(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TempDir::write(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of this statement, so the text can be read as soon as
  // write returns.
  std::ofstream(file(name), std::ios::binary) << text;
}

}  // namespace talvik::test_support
