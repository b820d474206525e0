// A fresh empty folder of one test under the system's temporary folder,
// removed with everything in it when the object goes: for the tests that
// work on real files (the platform's file system, GDAL's virtual files, the
// programs run as child processes).
#ifndef TALVIK_TESTS_SUPPORT_TEMP_DIR_H_
#define TALVIK_TESTS_SUPPORT_TEMP_DIR_H_

#include <cstdint>
#include <string>
#include <vector>

namespace talvik::test_support {

class TempDir {
 public:
  // Throws std::system_error when no folder could be made.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` in the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool exists(const std::string& name) const;
  // The bytes of the file `name`; none when it cannot be read.
  std::vector<std::uint8_t> contents(const std::string& name) const;
  // Makes the file `name` hold `text` alone.
  void write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_TEMP_DIR_H_
