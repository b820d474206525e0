/*
 * Follows, call by call, what a segment data base may hold, and reads real files back to set them
 * against it. A session begins in create() or open() and gathers its segments in current_;
 * commit() copies that whole into durable_, while early_ keeps the state the files may already
 * have reached before then. close() or killed() ends the session and clears its flags, and
 * create() and open() count on that. On the reading side, readSeen() turns the files into a
 * SeenFiles, which matches() compares with one Allowed state.
 */
#include "tests/support/segdb_commit_model.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

#include "database/format/header_class.h"
#include "database/segments/segment_reader.h"
#include "tests/support/memory_readable_files.h"

namespace talvik::test_support {
namespace {

// Exact equality, without a tolerance: a coordinate that changes at all on its way through the
// files counts as a difference.
bool samePoint(const GeoPoint& a, const GeoPoint& b) {
  return a.latitude == b.latitude && a.longitude == b.longitude;
}

bool sameCorners(const CornerTable& a, const CornerTable& b) {
  return std::equal(a.begin(), a.end(), b.begin(), samePoint);
}

// Shared edges count as inside, so a box contains itself.
bool contains(const GeoBox& outer, const GeoBox& inner) {
  return outer.west <= inner.west && outer.south <= inner.south && outer.east >= inner.east &&
         outer.north >= inner.north;
}

// The index header of a run under way: 0 segments, 5 header records, last
// point record 5.
constexpr std::uint8_t kProvisionalCounts[12] = {0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0, 0x20, 0x83};

}  // namespace

bool ModelSegment::operator==(const ModelSegment& other) const {
  // The four-iterator form of std::equal compares the lengths too, so a segment cut short does not
  // equal the whole one.
  return code == other.code && aux1 == other.aux1 && aux2 == other.aux2 &&
         std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(),
                    samePoint);
}

std::optional<GeoBox> ModelDataBase::box() const {
  if (segments.empty()) return std::nullopt;
  return boxOfCorners(corners);
}

void ModelDataBase::append(const ModelSegment& segment) {
  GeoBox box = boxOfPoints(segment.points);
  // The first segment finds no old box, so the zero corners of an empty data base do not widen it.
  // After that the box only grows: longitudes 30 to 40, then 35 to 50, give 30 to 50.
  if (const std::optional<GeoBox> old = this->box()) {
    box.west = std::min(box.west, old->west);
    box.south = std::min(box.south, old->south);
    box.east = std::max(box.east, old->east);
    box.north = std::max(box.north, old->north);
  }
  corners = cornersOf(box);
  // Must follow the call of box(), which tells by `segments` whether the old corners mean
  // anything.
  segments.push_back(segment);
}

SeenFiles readSeen(const PowerCutFileSystem::Files& files, const std::string& index,
                   const std::string& coordinates) {
  SeenFiles seen;
  const auto indexFile = files.find(index);
  const auto coordinateFile = files.find(coordinates);
  seen.anyFile = indexFile != files.end() || coordinateFile != files.end();
  // anyFile is set before this return, so matches() can still tell a part of an index from no file
  // at all. The length check also keeps the comparison with the 12 provisional bytes below within
  // the file.
  if (indexFile == files.end() || indexFile->second.size() < 20) return seen;
  MemoryReadableFiles readable;
  readable.add(index, indexFile->second);
  if (coordinateFile != files.end()) readable.add(coordinates, coordinateFile->second);
  std::unique_ptr<SegmentReader> reader;
  // A missing coordinate file is made a failed open, so both cases go through the same test for a
  // provisional index below.
  const ReadStatus opened =
      coordinateFile == files.end()
          ? ReadStatus::system(ENOENT, coordinates)
          : SegmentReader::open(readable.openForReading(index).file, index,
                                readable.openForReading(coordinates).file, coordinates, reader);
  if (!opened.ok()) {
    // The index header of a creation whose coordinate file has not yet got
    // its header records.
    if (std::equal(std::begin(kProvisionalCounts), std::end(kProvisionalCounts),
                   indexFile->second.begin())) {
      // The content stays empty here, title included, since no reader was opened to supply it.
      seen.kind = SeenFiles::Kind::kProvisional;
      return seen;
    }
    seen.kind = SeenFiles::Kind::kBroken;
    seen.why = opened.message();
    return seen;
  }
  // Taken before the header is classified, since matches() compares title and corners for an empty
  // data base too.
  seen.content.title = reader->header().title;
  seen.content.corners = reader->header().corners;
  const HeaderClass header = classifyHeader(reader->header(), reader->files());
  if (header.kind == HeaderKind::kProvisional || header.kind == HeaderKind::kEmpty) {
    seen.kind = SeenFiles::Kind::kProvisional;
    return seen;
  }
  if (header.kind != HeaderKind::kComplete) {
    seen.kind = SeenFiles::Kind::kBroken;
    seen.why = "header of kind " + std::to_string(static_cast<int>(header.kind)) + ", " +
               std::to_string(reader->header().segmentCount) + " segments";
    return seen;
  }
  // Entries are numbered from 1. A failed readEntry skips the point loop and is reported by the
  // status check after it.
  for (std::uint64_t k = 1; k <= reader->segmentCount(); ++k) {
    SegmentEntry entry;
    ReadStatus status = reader->readEntry(k, entry);
    ModelSegment segment{entry.segmentCode, entry.auxValue1, entry.auxValue2, {}};
    std::span<const GeoPoint> block;
    while (status.ok()) {
      status = reader->readPoints(block);
      // An empty block ends the segment. A read that failed with an empty block leaves here too,
      // and its status is still checked below.
      if (block.empty()) break;
      segment.points.insert(segment.points.end(), block.begin(), block.end());
    }
    if (!status.ok()) {
      seen.kind = SeenFiles::Kind::kBroken;
      seen.why = status.message();
      return seen;
    }
    seen.content.segments.push_back(std::move(segment));
  }
  seen.kind = SeenFiles::Kind::kComplete;
  return seen;
}

namespace {

std::string describeContent(const ModelDataBase& content) {
  std::ostringstream text;
  text << "title '" << content.title << "', corners";
  for (const GeoPoint& p : content.corners) text << " (" << p.latitude << " " << p.longitude << ")";
  text << ", " << content.segments.size() << " segments";
  for (const ModelSegment& s : content.segments) {
    text << " [" << s.code << " " << s.aux1 << " " << s.aux2 << ": " << s.points.size()
         << " points from " << s.points.front().latitude << " " << s.points.front().longitude
         << "]";
  }
  return text.str();
}

}  // namespace

std::string describe(const SeenFiles& seen) {
  switch (seen.kind) {
    case SeenFiles::Kind::kNone:
      return seen.anyFile ? "no data base (a part of one)" : "no data base (no file)";
    case SeenFiles::Kind::kProvisional:
      return "a header of no segment: " + describeContent(seen.content);
    case SeenFiles::Kind::kComplete:
      return "a data base: " + describeContent(seen.content);
    case SeenFiles::Kind::kBroken:
      return "a broken data base: " + seen.why;
  }
  return "?";
}

std::string describe(const std::optional<ModelDataBase>& state) {
  return state ? "a data base: " + describeContent(*state) : "no data base";
}

bool provisional(const SeenFiles& seen) { return seen.kind == SeenFiles::Kind::kProvisional; }

bool matches(const SeenFiles& seen, const Allowed& allowed) {
  if (!allowed.state) {
    // Without leftovers even a fragment of a file is a mismatch; with them, both a fragment and no
    // file pass.
    if (seen.kind == SeenFiles::Kind::kNone) return allowed.leftovers || !seen.anyFile;
    return allowed.leftovers && seen.kind == SeenFiles::Kind::kProvisional;
  }
  const ModelDataBase& state = *allowed.state;
  const SeenFiles::Kind kind =
      state.segments.empty() ? SeenFiles::Kind::kProvisional : SeenFiles::Kind::kComplete;
  if (seen.kind != kind || seen.content.title != state.title ||
      seen.content.segments != state.segments) {
    return false;
  }
  if (sameCorners(seen.content.corners, state.corners)) return true;
  if (!allowed.widerCorners) return false;
  const std::optional<GeoBox> box = state.box();
  // With widerCorners, a state spanning longitudes 10 to 20 accepts corners from 10 to 25 but not
  // from 12 to 25, which would leave points outside. A state without segments has no box to cover,
  // so any corners pass.
  return !box || contains(boxOfCorners(seen.content.corners), *box);
}

CommitModel::CommitModel(std::optional<ModelDataBase> start) : durable_(std::move(start)) {}

CommitModel::Must CommitModel::create() {
  // A held-off creation returns before the reset below, so the old data base stays the expected
  // one.
  if (heldOff_) {
    mode_ = Mode::kHeldOff;
    return Must::kEither;
  }
  // GDAL's Create deletes what is there under the name first.
  durable_.reset();
  mode_ = Mode::kCreating;
  current_ = {};
  return Must::kSucceed;
}

CommitModel::Must CommitModel::open() {
  // What a killed creation left reads as an empty data base, and one with
  // the records of a killed append behind it as a run that did not finish:
  // either may be opened or refused.
  if (!durable_ && !leftovers_) {
    // Nothing to open: the refused open ends the session a lock held off.
    heldOff_ = false;
    return Must::kFail;
  }
  // The mode stays kNone here: with no committed state to append to, the model starts no session.
  if (!durable_ && !heldOff_) return Must::kEither;
  if (heldOff_) {
    // Opened, or refused at once for the lock.
    mode_ = Mode::kHeldOff;
    return Must::kEither;
  }
  mode_ = Mode::kAppending;
  hasLayer_ = true;
  // A copy, so that features added in this session leave durable_ as it is until commit().
  current_ = *durable_;
  return durable_->segments.empty() && leftovers_ ? Must::kEither : Must::kSucceed;
}

CommitModel::Must CommitModel::createLayer(const std::string&, bool lines) {
  if (mode_ == Mode::kHeldOff) return Must::kEither;
  // Noted even when the layer is then refused: close() expects a possible empty data base only
  // from a creation that never asked for one.
  if (mode_ == Mode::kCreating) layerAsked_ = true;
  // Once set, this stays set through close() and killed().
  if (transaction_ && !deletedInTransaction_ && !hasLayer_) unmodelled_ = true;
  return hasLayer_ || !lines ? Must::kFail : Must::kSucceed;
}

void CommitModel::layerCreated(const std::string& title) {
  hasLayer_ = true;
  current_ = {};
  // The title record has a fixed width: "GRID" is kept as 4 letters and 12 blanks, and a longer
  // title loses what follows its 16th byte.
  current_.title = title.substr(0, 16);
  current_.title.resize(16, ' ');
  // Makes a flush or close commit the layer even when no feature follows.
  pendingLayer_ = true;
}

CommitModel::Must CommitModel::feature(const std::optional<ModelSegment>& segment) {
  if (mode_ == Mode::kHeldOff || !segment) return Must::kFail;
  current_.append(*segment);
  // Within a transaction the segment goes into current_ alone, so early_ never shows work that a
  // rollback could still undo.
  if (!transaction_) {
    pendingWork_ = true;
    early_ = current_;
  }
  return Must::kSucceed;
}

CommitModel::Must CommitModel::startTransaction() {
  if (mode_ == Mode::kHeldOff) return Must::kEither;
  if (transaction_) return Must::kFail;
  // Filled by position, so the order must be that of Snapshot's fields. Keeping pendingWork_ and
  // early_ lets features written before the transaction outlive its rollback.
  transaction_ = Snapshot{hasLayer_, current_, replaced_, pendingWork_, early_};
  return Must::kSucceed;
}

CommitModel::Must CommitModel::commitTransaction() {
  if (mode_ == Mode::kHeldOff) return Must::kEither;
  if (!transaction_) return Must::kFail;
  transaction_.reset();
  deletedInTransaction_ = false;
  // current_ also holds features written before the transaction, so they are committed with it. If
  // the layer was deleted and not made anew, commit() changes nothing.
  commit();
  return Must::kSucceed;
}

CommitModel::Must CommitModel::rollbackTransaction() {
  if (mode_ == Mode::kHeldOff) return Must::kEither;
  if (!transaction_) return Must::kFail;
  rollback();
  return Must::kSucceed;
}

CommitModel::Must CommitModel::deleteLayer() {
  // Only a session that opened an existing data base can delete its layer; a creation is refused.
  if (mode_ == Mode::kHeldOff || !hasLayer_ || mode_ != Mode::kAppending) return Must::kFail;
  hasLayer_ = false;
  replaced_ = true;
  if (transaction_) deletedInTransaction_ = true;
  // Uncommitted features go with the layer, but early_ is kept: the files may already hold them.
  pendingWork_ = false;
  pendingLayer_ = false;
  current_ = {};
  return Must::kSucceed;
}

CommitModel::Must CommitModel::flush() {
  if (mode_ == Mode::kHeldOff) return Must::kEither;
  if (!transaction_ && hasLayer_ && (pendingWork_ || pendingLayer_)) commit();
  return Must::kEither;
}

void CommitModel::commit() {
  if (!hasLayer_) return;  // the old data base stays until a new layer commits
  durable_ = current_;
  pendingWork_ = false;
  pendingLayer_ = false;
  early_.reset();
  leftovers_ = false;
}

void CommitModel::rollback() {
  // A reference into transaction_, so the reset must come after the last field is copied back.
  // With 2 features before the transaction and 3 in it, current_ returns to 2 and pendingWork_ to
  // true, and a later close commits those 2.
  const Snapshot& s = *transaction_;
  hasLayer_ = s.hasLayer;
  current_ = s.current;
  replaced_ = s.replaced;
  pendingWork_ = s.pendingWork;
  early_ = s.early;
  // A new layer is no work of its own: the rollback of the work after it
  // leaves nothing to commit.
  pendingLayer_ = false;
  transaction_.reset();
  deletedInTransaction_ = false;
}

void CommitModel::close() {
  mayMakeEmpty_ = false;
  if (mode_ == Mode::kHeldOff) {
    heldOff_ = false;
  } else if (mode_ != Mode::kNone) {
    // Comes before the tests below because it can bring back a deleted layer or take away pending
    // work, and they decide on what remains.
    if (transaction_) rollback();
    if (hasLayer_ && (pendingWork_ || pendingLayer_)) commit();
    // Holds even when a rollback left nothing to commit: durable_ is then still empty from
    // create(), and no file at all may remain.
    if (mode_ == Mode::kCreating && hasLayer_) leftovers_ = false;
    if (mode_ == Mode::kCreating && !hasLayer_ && !layerAsked_) mayMakeEmpty_ = true;
    // The layer was deleted and no new one took its place, so the close removes the data base.
    if (mode_ == Mode::kAppending && !hasLayer_) {
      durable_.reset();
      leftovers_ = false;
    }
  }
  mode_ = Mode::kNone;
  // create() does not clear these itself; a layer flag left over would make the next createLayer()
  // expect a refusal.
  hasLayer_ = layerAsked_ = replaced_ = pendingLayer_ = pendingWork_ = false;
  deletedInTransaction_ = false;
  early_.reset();
  transaction_.reset();
  current_ = {};
}

void CommitModel::killed(const std::optional<ModelDataBase>& found, bool leftovers) {
  // Unlike close(), nothing is rolled back or committed here: what the files were found to hold
  // becomes the last commit, and the open transaction is simply dropped.
  durable_ = found;
  leftovers_ = leftovers;
  heldOff_ = false;
  mode_ = Mode::kNone;
  hasLayer_ = layerAsked_ = replaced_ = pendingLayer_ = pendingWork_ = mayMakeEmpty_ = false;
  deletedInTransaction_ = false;
  early_.reset();
  transaction_.reset();
  current_ = {};
}

}  // namespace talvik::test_support
