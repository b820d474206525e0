// What the data base checker finds: an error or a warning about a file, a
// record or a run of records, as one line of text.
#ifndef TALVIK_DATABASE_FINDING_H_
#define TALVIK_DATABASE_FINDING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace talvik {

enum class Severity { kError, kWarning };

struct Finding {
  Severity severity = Severity::kError;
  std::string file;              // "GRID1.NDX" or "GRID1.LSF"
  std::uint64_t firstRecord = 0;  // 0: the file as a whole
  std::uint64_t lastRecord = 0;   // equal to firstRecord for one record
  std::string text;

  // Where: "GRID1.NDX", "GRID1.NDX record 3", "GRID1.LSF records 6 to 17".
  std::string place() const;
  // "GRID1.NDX: error: ...", "GRID1.NDX record 3: error: ...",
  // "GRID1.LSF records 6 to 17: warning: ...".
  std::string line() const;
};

using FindingSink = std::function<void(const Finding&)>;

// The kinds of warning the checker gathers over many records.
enum class WarningKind {
  kLatitudeRange,   // latitude outside -90 to 90
  kLongitudeRange,  // longitude outside -180 to 180
  kOutsideBox,      // a point outside the corners' box
  kSinglePoint,     // a segment of one point
};
inline constexpr std::size_t kWarningKinds = 4;

// Warnings held back until the errors are out: records with the same kind
// that follow each other become one finding over their run. Memory is
// bounded: beyond kMaxRuns runs of one kind the rest are only counted, and
// given as one last finding of that kind.
class WarningRuns {
 public:
  static constexpr std::size_t kMaxRuns = 100;

  void add(WarningKind kind, const std::string& file, std::uint64_t record);
  // As add() for each record from first to last in turn.
  // REQUIRES: first <= last.
  void addRun(WarningKind kind, const std::string& file, std::uint64_t first, std::uint64_t last);
  // Every gathered warning, kind by kind in the order of WarningKind.
  void flush(const FindingSink& sink) const;
  // Takes over `later`'s warnings as if its records had been added here one
  // by one after those added so far: how a check cut into pieces puts the
  // pieces' warnings together.
  // REQUIRES: `later` was filled by add() alone, each kind's records in
  // rising order and beyond every record of that kind gathered here.
  void append(const WarningRuns& later);

 private:
  struct Run {
    std::string file;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };
  struct Gathered {
    std::vector<Run> runs;
    std::uint64_t moreRecords = 0;
    std::string moreFile;
  };
  std::array<Gathered, kWarningKinds> gathered_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_FINDING_H_
