// The power-cut file system (power_cut_file_system.h) served to GDAL under a
// path prefix, so that code reached only through GDAL's API (the SEGDB
// driver opened, created and deleted by name) writes onto it: every write,
// cut, flush (a file's synchronisation through VSI*L) and removal of a file
// under "/vsipowercut/" is a step of the power-cut file system, and a test
// asks afterwards what a power cut after any step leaves.
//
// A process killed after some step is modelled too: killAfter(n) lets n
// more steps through and refuses every later change (a write, a cut, a
// flush, a creation, a removal), as nothing a dead process does reaches the
// medium, until revive(). Reads keep working.
//
// Single-threaded, as the tests that use it; one instance per process,
// installed on first use.
#ifndef TALVIK_TESTS_SUPPORT_POWER_CUT_VSI_H_
#define TALVIK_TESTS_SUPPORT_POWER_CUT_VSI_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/power_cut_file_system.h"

namespace talvik::test_support {

class PowerCutVsi {
 public:
  // The one instance, its handler installed with GDAL at the first call.
  static PowerCutVsi& instance();

  // The GDAL path of the file `name` ("GRID1.NDX" -> "/vsipowercut/GRID1.NDX").
  static std::string path(const std::string& name);

  // A fresh medium holding `files` (names without the prefix), durable, no
  // step taken, nobody killed.
  void reset(const PowerCutFileSystem::Files& files = {});

  PowerCutFileSystem& files() { return *files_; }

  // Lets `steps` more steps through, then refuses every change.
  void killAfter(std::size_t steps) { budget_ = files_->steps().size() + steps; }
  // Changes go through again.
  void revive() { budget_.reset(); }
  // Whether the kill has struck: a change was refused.
  bool struck() const { return struck_; }

  // Used by the handler: whether one more step may reach the medium.
  bool mayChange();

 private:
  PowerCutVsi();
  std::unique_ptr<PowerCutFileSystem> files_;
  std::optional<std::size_t> budget_;  // steps() size at which changes stop
  bool struck_ = false;
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_POWER_CUT_VSI_H_
