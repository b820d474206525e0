// A reference model of what a segment data base holds while a client
// writes it through the GIS driver, whatever order it calls in: the last
// committed segments with their values, or no data base at all. The model
// knows the calls clients make (create, open for update, CreateLayer,
// features, the transactions, DeleteLayer, FlushCache, the close) and the
// rules the driver must keep:
//
// - a data base changes only by whole commits: CommitTransaction, a
//   FlushCache outside a transaction, the close; features written outside
//   a transaction are committed work (a driver may commit them earlier);
// - a rollback undoes only its own transaction, and a FlushCache or a close
//   after it commits nothing new: a creation (or a replacement) whose only
//   work was rolled back leaves no data base (the old one);
// - DeleteLayer leaves no layer until CreateLayer; the old data base stays
//   on the medium until the replacement commits, a rollback of the
//   DeleteLayer's transaction brings the layer back, and a close without a
//   new layer removes the data base;
// - a creation makes no file before its layer is accepted, and a refused
//   one leaves no files; closing within a transaction rolls it back;
// - a session that another writer's lock holds off changes nothing;
// - GDAL's Create deletes a data base of that name before it creates one.
//
// Beside the model: what a reader (segment_reader.h) finds in the files,
// whole (title, corners, every segment's values and points), and whether
// that is what the model allows.
#ifndef TALVIK_TESTS_SUPPORT_SEGDB_COMMIT_MODEL_H_
#define TALVIK_TESTS_SUPPORT_SEGDB_COMMIT_MODEL_H_

#include <optional>
#include <string>
#include <vector>

#include "database/format/geo_box.h"
#include "database/format/geo_point.h"
#include "tests/support/power_cut_file_system.h"

namespace talvik::test_support {

struct ModelSegment {
  float code = 0, aux1 = 0, aux2 = 0;
  std::vector<GeoPoint> points;
  bool operator==(const ModelSegment&) const;
};

struct ModelDataBase {
  std::string title;  // the 16 bytes of the title record
  CornerTable corners{};
  std::vector<ModelSegment> segments;

  // The box the header's corners give its segments: none without segments.
  std::optional<GeoBox> box() const;
  // `segment` appended, the corners widened to its points.
  void append(const ModelSegment& segment);
};

// What a reader finds.
struct SeenFiles {
  enum class Kind {
    kNone,         // no index file, or not yet its whole header: no data base
    kProvisional,  // a header of no segment (provisional, or an empty data base)
    kComplete,     // a data base of segments, read whole
    kBroken,       // anything else
  };
  Kind kind = Kind::kNone;
  bool anyFile = false;  // either file exists
  ModelDataBase content;
  std::string why;  // of kBroken
};
SeenFiles readSeen(const PowerCutFileSystem::Files& files, const std::string& index,
                   const std::string& coordinates);
std::string describe(const SeenFiles& seen);
std::string describe(const std::optional<ModelDataBase>& state);

// One state the files may be found in.
struct Allowed {
  std::optional<ModelDataBase> state;  // none: no data base
  // With no data base: what a creation left may lie there (part files, a
  // provisional header); else no file at all.
  bool leftovers = false;
  // Corners wider than the state's (widened before a commit that did not
  // come), never narrower.
  bool widerCorners = false;
};
// Whether `seen` reads as `allowed`.
bool matches(const SeenFiles& seen, const Allowed& allowed);
// Talvik's provisional state, of any title and corners.
bool provisional(const SeenFiles& seen);

class CommitModel {
 public:
  explicit CommitModel(std::optional<ModelDataBase> start = std::nullopt);

  enum class Mode { kNone, kCreating, kAppending, kHeldOff };
  // What a call must return.
  enum class Must { kSucceed, kFail, kEither };

  // The last commit.
  const std::optional<ModelDataBase>& durable() const { return durable_; }
  // What the files may also read as, now: committed work written outside a
  // transaction, which the driver may have committed already.
  const std::optional<std::optional<ModelDataBase>>& early() const { return early_; }
  Mode mode() const { return mode_; }
  bool hasLayer() const { return hasLayer_; }
  bool inTransaction() const { return transaction_.has_value(); }
  bool replaced() const { return replaced_; }
  // A kill left what a creation takes over; no file at all otherwise, when
  // there is no data base.
  bool leftovers() const { return leftovers_; }
  // Whether the files may hold more than the data base between calls:
  // a creation under way.
  bool creating() const { return mode_ == Mode::kCreating && hasLayer_; }

  // A call the model does not judge came: CreateLayer within a transaction
  // that did not delete the layer (what its rollback undoes is the
  // driver's choice).
  bool unmodelled() const { return unmodelled_; }

  // Another writer holds the files: the next session is held off.
  void lockedByAnother() { heldOff_ = true; }
  bool heldOff() const { return heldOff_; }

  Must create();
  Must open();
  // `accepted` tells how the driver answered where the model leaves it
  // open (kEither).
  Must createLayer(const std::string& title, bool lines);
  void layerCreated(const std::string& title);
  Must feature(const std::optional<ModelSegment>& segment);  // none: a bad one
  Must startTransaction();
  Must commitTransaction();
  Must rollbackTransaction();
  Must deleteLayer();
  Must flush();
  void close();
  // The process killed: the files as `found` left them, which must match
  // one of what the model allowed (checked by the caller); the session is
  // gone.
  void killed(const std::optional<ModelDataBase>& found, bool leftovers);
  // A closed creation without a layer may have made an empty data base:
  // the model takes what the files hold.
  bool closeMayMakeEmpty() const { return mayMakeEmpty_; }
  void tookEmpty(const std::optional<ModelDataBase>& found) { durable_ = found; }
  // The files were found as early(): that work is committed.
  void committedEarly() {
    durable_ = *early_;
    leftovers_ = false;
  }

 private:
  struct Snapshot {
    bool hasLayer;
    ModelDataBase current;
    bool replaced;
    bool pendingWork;
    std::optional<std::optional<ModelDataBase>> early;
  };
  void commit();
  void rollback();

  std::optional<ModelDataBase> durable_;
  std::optional<std::optional<ModelDataBase>> early_;
  Mode mode_ = Mode::kNone;
  bool heldOff_ = false;
  bool leftovers_ = false;
  bool hasLayer_ = false;
  bool layerAsked_ = false;  // a CreateLayer was called in this creation
  bool replaced_ = false;    // the layer was deleted in this session
  bool pendingLayer_ = false;  // a new layer not yet committed (an empty data base)
  bool pendingWork_ = false;   // features outside a transaction not yet committed
  bool mayMakeEmpty_ = false;
  bool deletedInTransaction_ = false;
  bool unmodelled_ = false;
  ModelDataBase current_;
  std::optional<Snapshot> transaction_;
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_SEGDB_COMMIT_MODEL_H_
