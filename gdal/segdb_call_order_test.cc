// Call orders as a model, not one by one: many generated sequences of the
// calls GIS clients make through the SEGDB driver (GDAL's Create and
// GDALOpenEx for update, CreateLayer good and refused, features good and
// bad, the transactions, DeleteLayer, FlushCache, the close, a kill or a
// power cut at any step, a second writer holding the lock), run in this
// process on the power-cut file system (served to GDAL as /vsipowercut/,
// power_cut_vsi.h), and after every call the files read whole (title,
// corners, every segment's code, aux values and points) and compared with
// a small model of the commit state (segdb_commit_model.h). After each
// sequence, a power cut after every one of its steps, with the writes not
// yet synchronised kept or dropped file by file, must leave the last commit
// of that moment, the next one, or (while a replacement commits) talvik's
// provisional state: never a mix.
//
// A sequence is written as words: its start ("none", "grid": talvik's
// worked example, "tail": the same over a stale tail), then create, open,
// layer:NAME, pointlayer, good, bad, start, commit, rollback, delete,
// flush, close, lock (another writer locks the files until the next
// session ends), kill@K:CALL (the process killed K steps into CALL, the
// files as it left them) and cut@K/P:CALL (the same and a power cut, the
// unsynchronised writes kept by policy P). A failure names the sequence,
// cut down to the calls it needs.
//
// CI runs the named cases and a fixed set of generated sequences (seeds 1
// to 300). A longer run by hand, e.g. 20,000 sequences from seed 1000:
//   SEGDB_CALL_ORDER_SEQUENCES=20000 SEGDB_CALL_ORDER_SEED=1000 build/dev/gdal/segdb_call_order_tests
// One sequence by hand: SEGDB_CALL_ORDER_RUN="grid open start delete rollback close".
// Every sequence that once failed is kept in kKeptCases.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/segments/segment_writer.h"
#include "gdal/segdb_driver.h"
#include "gdal/vsi_file_system.h"
#include "grid/graticule.h"
#include "tests/support/power_cut_file_system.h"
#include "tests/support/power_cut_vsi.h"
#include "tests/support/segdb_commit_model.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using test_support::Allowed;
using test_support::CommitModel;
using test_support::ModelDataBase;
using test_support::ModelSegment;
using test_support::PowerCutFileSystem;
using test_support::PowerCutVsi;
using test_support::SeenFiles;
using Must = CommitModel::Must;

constexpr const char* kIndex = "GRID1.NDX";
constexpr const char* kCoordinates = "GRID1.LSF";

// ---------------------------------------------------------------------------
// The calls.

enum class Call {
  kCreate, kOpen, kLayer, kPointLayer, kGood, kBad, kStart, kCommit, kRollback,
  kDelete, kFlush, kClose, kLock, kKill, kCut,
};

struct Op {
  Call call;
  std::string name;  // of a layer
  int steps = 0;     // of a kill: how many steps of `during` reach the medium
  int keep = 0;      // of a cut: the keep policy
  Call during = Call::kClose;
};

constexpr struct {
  Call call;
  const char* word;
} kWords[] = {
    {Call::kCreate, "create"}, {Call::kOpen, "open"},         {Call::kLayer, "layer"},
    {Call::kPointLayer, "pointlayer"}, {Call::kGood, "good"}, {Call::kBad, "bad"},
    {Call::kStart, "start"},   {Call::kCommit, "commit"},     {Call::kRollback, "rollback"},
    {Call::kDelete, "delete"}, {Call::kFlush, "flush"},       {Call::kClose, "close"},
    {Call::kLock, "lock"},     {Call::kKill, "kill"},         {Call::kCut, "cut"},
};

const char* wordOf(Call call) {
  for (const auto& w : kWords) {
    if (w.call == call) return w.word;
  }
  return "?";
}

std::optional<Call> callOf(const std::string& word) {
  for (const auto& w : kWords) {
    if (word == w.word) return w.call;
  }
  return std::nullopt;
}

// Which unsynchronised writes a power cut keeps.
using Step = PowerCutFileSystem::Step;
const std::function<bool(const Step&)> kKeeps[] = {
    [](const Step&) { return true; },
    [](const Step&) { return false; },
    [](const Step& s) { return s.path == kIndex; },
    [](const Step& s) { return s.path == kCoordinates; },
    [](const Step& s) { return s.offset == 0; },
    [](const Step& s) { return s.offset != 0; },
};
constexpr int kKeepCount = static_cast<int>(std::size(kKeeps));

enum class Start { kNone, kGrid, kTail };

struct Sequence {
  Start start = Start::kNone;
  std::vector<Op> ops;
};

std::string textOf(const Op& op) {
  std::string text = wordOf(op.call);
  if (op.call == Call::kLayer) text += ":" + op.name;
  if (op.call == Call::kKill || op.call == Call::kCut) {
    text += "@" + std::to_string(op.steps);
    if (op.call == Call::kCut) text += "/" + std::to_string(op.keep);
    text += std::string(":") + wordOf(op.during);
  }
  return text;
}

std::string textOf(const Sequence& sequence) {
  std::string text = sequence.start == Start::kNone   ? "none"
                     : sequence.start == Start::kGrid ? "grid"
                                                      : "tail";
  for (const Op& op : sequence.ops) text += " " + textOf(op);
  return text;
}

Sequence parse(const std::string& text) {
  std::istringstream words(text);
  std::string word;
  Sequence sequence;
  words >> word;
  sequence.start = word == "grid" ? Start::kGrid : word == "tail" ? Start::kTail : Start::kNone;
  while (words >> word) {
    Op op{Call::kClose, {}};
    const std::size_t colon = word.find(':');
    const std::size_t at = word.find('@');
    const std::string head = word.substr(0, std::min(colon, at));
    op.call = callOf(head).value_or(Call::kClose);
    if (op.call == Call::kLayer) op.name = word.substr(colon + 1);
    if (at != std::string::npos) {
      op.steps = std::atoi(word.c_str() + at + 1);
      const std::size_t slash = word.find('/');
      if (slash != std::string::npos) op.keep = std::atoi(word.c_str() + slash + 1);
      op.during = callOf(word.substr(colon + 1)).value_or(Call::kClose);
    }
    sequence.ops.push_back(op);
  }
  return sequence;
}

// ---------------------------------------------------------------------------
// The starting files.

PowerCutFileSystem::Files startFiles(Start start) {
  if (start == Start::kNone) return {};
  PowerCutFileSystem files;
  {
    SegmentWriter database(files);
    EXPECT_EQ(generateGraticule(database, "GRID1", test_support::workedExample()), kNoFailure);
    database.closeDatabase();
  }
  PowerCutFileSystem::Files made = files.files();
  if (start == Start::kTail) {
    // Records of an older, longer data base behind the counts.
    made[kIndex].insert(made[kIndex].end(), 2 * 20, 0xAB);
    made[kCoordinates].insert(made[kCoordinates].end(), 3 * 16, 0xCD);
  }
  return made;
}

// ---------------------------------------------------------------------------
// One run of a sequence against the driver and the model.

class Run {
 public:
  explicit Run(Start start) : vsi_(PowerCutVsi::instance()) {
    const PowerCutFileSystem::Files files = startFiles(start);
    vsi_.reset(files);
    std::optional<ModelDataBase> state;
    if (start != Start::kNone) state = test_support::readSeen(files, kIndex, kCoordinates).content;
    model_ = CommitModel(state);
  }
  ~Run() {
    dataset_.reset();
    locks_.clear();
  }

  // The first failure, or "" when the driver kept to the model throughout.
  std::string run(const std::vector<Op>& ops, bool cuts = true) {
    for (std::size_t i = 0; i < ops.size() && failure_.empty() && !ended_; ++i) {
      at_ = i;
      perform(ops[i]);
    }
    if (failure_.empty() && !ended_ && dataset_) {
      at_ = ops.size();
      perform(Op{Call::kClose, {}});
    }
    if (failure_.empty() && cuts) cutEverywhere();
    return failure_;
  }

 private:
  struct Span {
    std::size_t from = 0, to = 0;  // steps
    std::vector<Allowed> allowed;
    bool provisional = false;  // talvik's provisional state may be seen
  };

  static std::string path(const char* name) { return PowerCutVsi::path(name); }

  void fail(const std::string& why) {
    if (failure_.empty()) failure_ = "call " + std::to_string(at_ + 1) + ": " + why;
  }

  void expect(Must must, bool succeeded, const char* what) {
    std::string said;
    if (errors_ != nullptr) {
      for (const test_support::GdalMessage& m : errors_->messages()) {
        if (m.type == CE_Failure) said = std::string(" (\"") + m.text + "\")";
      }
    }
    if (must == Must::kSucceed && !succeeded) {
      fail(std::string(what) + " failed" + said + "; the model says it succeeds");
    }
    if (must == Must::kFail && succeeded) fail(std::string(what) + " succeeded; the model says it fails");
  }

  SeenFiles seen() const {
    return test_support::readSeen(vsi_.files().files(), kIndex, kCoordinates);
  }

  // What the files may read as between calls.
  std::vector<Allowed> allowedNow() const {
    const bool leftovers = model_.leftovers() || model_.creating();
    std::vector<Allowed> allowed{{model_.durable(), leftovers, false}};
    if (model_.early()) allowed.push_back({*model_.early(), leftovers, false});
    return allowed;
  }

  ModelSegment nextSegment() {
    const int n = features_++;
    ModelSegment segment{static_cast<float>(n + 1), static_cast<float>(n) * 0.5F,
                         static_cast<float>(-n), {}};
    for (int p = 0; p < 2 + n % 4; ++p) {
      segment.points.push_back({30.0 + n * 0.125 + p * 0.02, -100.0 + n * 0.25 + p * 0.01});
    }
    return segment;
  }

  // The feature of `segment`, or a bad one: a code text that is no number,
  // or, where the code field is a number, an aux1 beyond a single.
  OGRErr addFeature(const std::optional<ModelSegment>& segment) {
    if (layer_ == nullptr) return OGRERR_FAILURE;
    OGRFeature feature(layer_->GetLayerDefn());
    const ModelSegment values = segment ? *segment : nextSegment();
    const int code = feature.GetFieldIndex("code");
    const bool textCode =
        code >= 0 && feature.GetFieldDefnRef(code)->GetType() == OFTString;
    if (!segment && textCode) {
      feature.SetField(code, "x5");
    } else if (textCode) {
      feature.SetField(code, std::to_string(static_cast<int>(values.code)).c_str());
    } else if (code >= 0) {
      feature.SetField(code, static_cast<double>(values.code));
    }
    if (feature.GetFieldIndex("aux1") >= 0) {
      feature.SetField("aux1", !segment && !textCode ? 1e39 : static_cast<double>(values.aux1));
    }
    if (feature.GetFieldIndex("aux2") >= 0) feature.SetField("aux2", static_cast<double>(values.aux2));
    auto line = std::make_unique<OGRLineString>();
    for (const GeoPoint& p : values.points) line->addPoint(p.longitude, p.latitude);
    feature.SetGeometryDirectly(line.release());
    return layer_->CreateFeature(&feature);
  }

  bool createLayer(const std::string& name, bool lines) {
    test_support::CollectedErrors quiet;
    OGRLayer* layer = dataset_->CreateLayer(lines ? name.c_str() : "points", nullptr,
                                            lines ? wkbLineString : wkbPoint, nullptr);
    if (layer == nullptr) return false;
    OGRFieldDefn code("code", OFTString);
    OGRFieldDefn aux1("aux1", OFTReal);
    OGRFieldDefn aux2("aux2", OFTReal);
    if (layer->CreateField(&code) != OGRERR_NONE || layer->CreateField(&aux1) != OGRERR_NONE ||
        layer->CreateField(&aux2) != OGRERR_NONE) {
      fail("CreateField refused on a new layer");
    }
    return true;
  }

  void perform(const Op& op) {
    const std::size_t from = vsi_.files().steps().size();
    std::vector<Allowed> allowed = allowedNow();
    const bool provisional = model_.replaced();
    if (op.call == Call::kKill || op.call == Call::kCut) {
      kill(op, from);
      return;
    }
    call(op);
    errors_ = nullptr;
    if (failure_.empty() && model_.unmodelled()) ended_ = true;  // nothing more to judge
    if (!failure_.empty() || ended_) return;
    checkBetweenCalls();
    for (Allowed& a : allowedNow()) allowed.push_back(a);
    spans_.push_back({from, vsi_.files().steps().size(), std::move(allowed),
                      provisional || model_.replaced()});
  }

  // `op` on the driver and on the model.
  void call(const Op& op) {
    test_support::CollectedErrors errors;
    errors_ = &errors;
    const bool session = dataset_ != nullptr;
    const bool heldOff = model_.mode() == CommitModel::Mode::kHeldOff;
    switch (op.call) {
      case Call::kCreate: {
        if (session) return;
        const Must must = model_.create();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("SEGDB");
        dataset_.reset(driver->Create(path(kIndex).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        expect(must, dataset_ != nullptr, "Create");
        if (dataset_ == nullptr && must != Must::kFail) model_.close();
        if (dataset_ != nullptr && must == Must::kFail) dataset_.reset();
        layer_ = nullptr;
        break;
      }
      case Call::kOpen: {
        if (session) return;
        const Must must = model_.open();
        const char* const drivers[] = {"SEGDB", nullptr};
        dataset_.reset(GDALDataset::FromHandle(GDALOpenEx(path(kIndex).c_str(),
                                                          GDAL_OF_VECTOR | GDAL_OF_UPDATE,
                                                          drivers, nullptr, nullptr)));
        expect(must, dataset_ != nullptr, "the open for update");
        if (dataset_ != nullptr && !model_.durable()) {
          // What a killed creation left, taken for the empty data base it reads as.
          model_.tookEmpty(seen().content);
          model_.open();
        }
        if (dataset_ == nullptr && must != Must::kFail) model_.close();
        if (dataset_ != nullptr && must == Must::kFail) dataset_.reset();
        layer_ = dataset_ && dataset_->GetLayerCount() > 0 ? dataset_->GetLayer(0) : nullptr;
        break;
      }
      case Call::kLayer:
      case Call::kPointLayer: {
        if (!session) return;
        const bool lines = op.call == Call::kLayer;
        const Must must = model_.createLayer(op.name, lines);
        const bool made = createLayer(op.name, lines);
        expect(must, made, "CreateLayer");
        if (made && must != Must::kFail && !heldOff) model_.layerCreated(op.name);
        break;
      }
      case Call::kGood:
      case Call::kBad: {
        if (!session || layer_ == nullptr) return;
        std::optional<ModelSegment> segment;
        if (op.call == Call::kGood) segment = nextSegment();
        const Must must = model_.feature(segment);
        expect(must, addFeature(segment) == OGRERR_NONE,
               op.call == Call::kGood ? "a good feature" : "a bad feature");
        break;
      }
      case Call::kStart:
        if (!session) return;
        expect(model_.startTransaction(), dataset_->StartTransaction() == OGRERR_NONE,
               "StartTransaction");
        break;
      case Call::kCommit:
        if (!session) return;
        expect(model_.commitTransaction(), dataset_->CommitTransaction() == OGRERR_NONE,
               "CommitTransaction");
        break;
      case Call::kRollback:
        if (!session) return;
        expect(model_.rollbackTransaction(), dataset_->RollbackTransaction() == OGRERR_NONE,
               "RollbackTransaction");
        break;
      case Call::kDelete:
        if (!session) return;
        expect(model_.deleteLayer(), dataset_->DeleteLayer(0) == OGRERR_NONE, "DeleteLayer");
        break;
      case Call::kFlush:
        if (!session) return;
        model_.flush();
        dataset_->FlushCache(false);
        break;
      case Call::kClose: {
        if (!session) return;
        const bool quietly = model_.inTransaction() && !heldOff;
        dataset_.reset();
        layer_ = nullptr;
        model_.close();
        if (!heldOff) {
          for (const test_support::GdalMessage& m : errors.messages()) {
            if (m.type == CE_Failure || (quietly && m.type == CE_Warning)) {
              fail(std::string("the close reported \"") + m.text + "\"");
            }
          }
        }
        if (model_.closeMayMakeEmpty()) {
          const SeenFiles found = seen();
          if (test_support::provisional(found)) model_.tookEmpty(found.content);
        }
        break;
      }
      case Call::kLock:
        // One other writer at a time: a second lock waits for no session.
        if (session || model_.heldOff()) return;
        lock();
        break;
      case Call::kKill:
      case Call::kCut:
        break;
    }
    if (dataset_ != nullptr && model_.mode() != CommitModel::Mode::kHeldOff && failure_.empty()) {
      checkLayers();
    }
    errors_ = nullptr;
    if (!model_.heldOff()) locks_.clear();  // the session the lock held off has ended
  }

  // The layer the dataset offers now, as the model has it.
  void checkLayers() {
    const int count = dataset_->GetLayerCount();
    if (count != (model_.hasLayer() ? 1 : 0)) {
      fail("the dataset has " + std::to_string(count) + " layers; the model " +
           (model_.hasLayer() ? "one" : "none"));
      return;
    }
    layer_ = count > 0 ? dataset_->GetLayer(0) : nullptr;
    if (count == 0 && model_.mode() == CommitModel::Mode::kAppending &&
        dataset_->GetLayerByName("GRID1") != nullptr) {
      fail("GetLayerByName finds a layer after DeleteLayer");
    }
  }

  void checkBetweenCalls() {
    const SeenFiles found = seen();
    if (model_.heldOff()) {
      if (vsi_.files().files() != heldFiles_) fail("a session held off by a lock changed the files");
      return;
    }
    if (test_support::matches(found, {model_.durable(), model_.leftovers() || model_.creating()})) {
      return;
    }
    if (model_.early() &&
        test_support::matches(found, {*model_.early(), model_.leftovers() || model_.creating()})) {
      model_.committedEarly();  // committed work made durable early
      return;
    }
    fail("the files read as " + describe(found) + "; the model has " +
         test_support::describe(model_.durable()));
  }

  // Another writer locks both files (those there are) until the next
  // session ends.
  void lock() {
    VsiFileSystem files;
    for (const char* name : {kIndex, kCoordinates}) {
      if (vsi_.files().files().count(name) == 0) continue;
      OpenedWritable opened = files.open(path(name), OpenAccess::kReadWrite);
      if (opened.error != 0 || opened.file->lock() != 0) {
        fail(std::string("the second writer could not lock ") + name);
        return;
      }
      locks_.push_back(std::move(opened.file));
    }
    if (!locks_.empty()) {
      model_.lockedByAnother();
      heldFiles_ = vsi_.files().files();
    }
  }

  // The process killed `op.steps` steps into `op.during`; with a power
  // cut, the unsynchronised writes kept by policy `op.keep`.
  void kill(const Op& op, std::size_t from) {
    std::vector<Allowed> allowed = allowedNow();
    bool provisional = model_.replaced();
    if (dataset_ != nullptr) {
      CommitModel after = model_;
      switch (op.during) {
        case Call::kFlush: after.flush(); break;
        case Call::kCommit: after.commitTransaction(); break;
        case Call::kRollback: after.rollbackTransaction(); break;
        case Call::kDelete: after.deleteLayer(); break;
        default: after.close(); break;
      }
      allowed.push_back({after.durable(), true, true});
      if (after.early()) allowed.push_back({*after.early(), true, true});
      provisional = provisional || after.replaced();
      test_support::CollectedErrors quiet;
      vsi_.killAfter(static_cast<std::size_t>(op.steps));
      switch (op.during) {
        case Call::kFlush: dataset_->FlushCache(false); break;
        case Call::kCommit: dataset_->CommitTransaction(); break;
        case Call::kRollback: dataset_->RollbackTransaction(); break;
        case Call::kDelete: dataset_->DeleteLayer(0); break;
        default: dataset_.reset(); break;
      }
      // Nothing the dead process does after the kill reaches the medium;
      // its files and locks go with it.
      vsi_.killAfter(0);
      dataset_.reset();
      layer_ = nullptr;
      vsi_.revive();
    }
    locks_.clear();
    for (Allowed& a : allowed) {
      a.leftovers = true;
      a.widerCorners = true;
    }
    spans_.push_back({from, vsi_.files().steps().size(), allowed, provisional});
    const PowerCutFileSystem::Files left =
        op.call == Call::kCut ? vsi_.files().afterCut(vsi_.files().steps().size(),
                                                      kKeeps[op.keep % kKeepCount])
                              : vsi_.files().files();
    const SeenFiles found = test_support::readSeen(left, kIndex, kCoordinates);
    std::optional<std::optional<ModelDataBase>> state;
    for (const Allowed& a : allowed) {
      if (test_support::matches(found, a)) {
        state = a.state ? std::optional<ModelDataBase>(found.content) : std::nullopt;
        break;
      }
    }
    if (!state && !(provisional && test_support::provisional(found))) {
      fail("after the " + std::string(op.call == Call::kCut ? "power cut" : "kill") +
           " the files read as " + describe(found) + "; the model has " +
           test_support::describe(model_.durable()));
      return;
    }
    cutEverywhere();
    if (!failure_.empty()) return;
    if (!state) {
      ended_ = true;  // talvik's provisional state: nothing more to model
      return;
    }
    model_.killed(*state, found.anyFile && (!*state || (*state)->segments.empty()));
    vsi_.reset(left);
  }

  // A power cut after every step of the medium's history so far.
  void cutEverywhere() {
    const PowerCutFileSystem& files = vsi_.files();
    for (const Span& span : spans_) {
      for (std::size_t cut = span.from; cut <= span.to; ++cut) {
        for (int k = 0; k < kKeepCount; ++k) {
          const SeenFiles found =
              test_support::readSeen(files.afterCut(cut, kKeeps[k]), kIndex, kCoordinates);
          bool ok = span.provisional && test_support::provisional(found);
          for (Allowed a : span.allowed) {
            // A cut within a creation or a removal may leave a part of
            // the files.
            a.leftovers = true;
            a.widerCorners = true;
            ok = ok || test_support::matches(found, a);
          }
          if (!ok) {
            fail("a power cut after step " + std::to_string(cut) + " (keep policy " +
                 std::to_string(k) + ") leaves " + describe(found));
            return;
          }
        }
      }
    }
    spans_.clear();
  }

  PowerCutVsi& vsi_;
  CommitModel model_;
  test_support::Dataset dataset_;
  OGRLayer* layer_ = nullptr;
  int features_ = 0;
  std::vector<std::unique_ptr<WritableFile>> locks_;
  PowerCutFileSystem::Files heldFiles_;
  std::vector<Span> spans_;
  const test_support::CollectedErrors* errors_ = nullptr;  // of the call under way
  std::size_t at_ = 0;
  bool ended_ = false;
  std::string failure_;
};

std::string runSequence(const Sequence& sequence, bool cuts = true) {
  return Run(sequence.start).run(sequence.ops, cuts);
}

// The sequence cut down to the calls its failure needs.
Sequence minimised(Sequence sequence) {
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (std::size_t i = sequence.ops.size(); i-- > 0;) {
      Sequence without = sequence;
      without.ops.erase(without.ops.begin() + static_cast<std::ptrdiff_t>(i));
      if (!runSequence(without).empty()) {
        sequence = std::move(without);
        shorter = true;
      }
    }
    // One spelling of a fault: names and starts made the plainest that
    // still fail.
    for (std::size_t i = 0; i < sequence.ops.size(); ++i) {
      if (sequence.ops[i].call == Call::kLayer && sequence.ops[i].name != "LINES") {
        Sequence plain = sequence;
        plain.ops[i].name = "LINES";
        if (!runSequence(plain).empty()) sequence = std::move(plain);
      }
    }
    if (sequence.start == Start::kTail) {
      Sequence plain = sequence;
      plain.start = Start::kGrid;
      if (!runSequence(plain).empty()) sequence = std::move(plain);
    }
    for (std::size_t i = 0; i < sequence.ops.size(); ++i) {
      while ((sequence.ops[i].call == Call::kKill || sequence.ops[i].call == Call::kCut) &&
             sequence.ops[i].steps > 0) {
        Sequence fewer = sequence;
        --fewer.ops[i].steps;
        if (runSequence(fewer).empty()) break;
        sequence = std::move(fewer);
        shorter = true;
      }
    }
  }
  return sequence;
}

// ---------------------------------------------------------------------------
// The generator: a walk through the calls a client may make next, by a
// model of its own.

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  Sequence sequence() {
    Sequence s;
    const int start = pick(10);
    s.start = start < 4 ? Start::kNone : start < 8 ? Start::kGrid : Start::kTail;
    CommitModel model(s.start == Start::kNone ? std::nullopt
                                              : std::optional<ModelDataBase>(ModelDataBase{}));
    bool deletedInTransaction = false;
    const int length = 4 + pick(18);
    for (int i = 0; i < length; ++i) {
      const Op op = next(model, deletedInTransaction);
      s.ops.push_back(op);
      play(model, op, deletedInTransaction);
    }
    return s;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  struct Choice {
    int weight;
    Op op;
  };

  Op choose(const std::vector<Choice>& choices) {
    int total = 0;
    for (const Choice& c : choices) total += c.weight;
    int at = pick(total);
    for (const Choice& c : choices) {
      if (at < c.weight) return c.op;
      at -= c.weight;
    }
    return choices.back().op;
  }

  Op next(const CommitModel& model, bool deletedInTransaction) {
    static const char* const kNames[] = {"LINES", "coast", "roads 2", "GRID1"};
    const std::string name = kNames[pick(4)];
    const Call during[] = {Call::kFlush, Call::kCommit, Call::kRollback, Call::kDelete,
                           Call::kClose};
    const Op kill{Call::kKill, {}, pick(14), 0, during[pick(5)]};
    const Op cut{Call::kCut, {}, pick(14), pick(kKeepCount), during[pick(5)]};
    const bool exists = model.durable().has_value();
    if (model.mode() == CommitModel::Mode::kNone) {
      return choose({{exists ? 2 : 12, {Call::kCreate, {}}},
                     {exists ? 12 : 1, {Call::kOpen, {}}},
                     {(exists || model.leftovers()) && !model.heldOff() ? 3 : 0, {Call::kLock, {}}},
                     {1, cut}});
    }
    const bool txn = model.inTransaction();
    const bool layer = model.hasLayer();
    const bool creating = model.mode() == CommitModel::Mode::kCreating;
    const bool appending = model.mode() == CommitModel::Mode::kAppending;
    const bool mayCreateLayer = !layer && (!txn || deletedInTransaction);
    return choose({
        {mayCreateLayer ? (creating ? 30 : 10) : 1, {Call::kLayer, name}},
        {mayCreateLayer ? 3 : 0, {Call::kPointLayer, {}}},
        {layer ? 30 : 0, {Call::kGood, {}}},
        {layer ? 6 : 0, {Call::kBad, {}}},
        {layer && !txn ? 8 : 1, {Call::kStart, {}}},
        {txn ? 8 : 1, {Call::kCommit, {}}},
        {txn ? 6 : 1, {Call::kRollback, {}}},
        {appending && layer ? 6 : 0, {Call::kDelete, {}}},
        {6, {Call::kFlush, {}}},
        {6, {Call::kClose, {}}},
        {3, kill},
        {3, cut},
    });
  }

  static void play(CommitModel& model, const Op& op, bool& deletedInTransaction) {
    switch (op.call) {
      case Call::kCreate:
        if (model.create() == Must::kFail) model.close();
        break;
      case Call::kOpen:
        if (model.open() == Must::kFail) model.close();
        break;
      case Call::kLayer:
        if (model.createLayer(op.name, true) == Must::kSucceed) model.layerCreated(op.name);
        break;
      case Call::kGood:
        model.feature(ModelSegment{0, 0, 0, {{0, 0}}});
        break;
      case Call::kStart:
        model.startTransaction();
        break;
      case Call::kCommit:
      case Call::kRollback:
        if (op.call == Call::kCommit) model.commitTransaction(); else model.rollbackTransaction();
        deletedInTransaction = false;
        break;
      case Call::kDelete:
        if (model.deleteLayer() == Must::kSucceed && model.inTransaction()) {
          deletedInTransaction = true;
        }
        break;
      case Call::kFlush:
        model.flush();
        break;
      case Call::kClose:
        model.close();
        deletedInTransaction = false;
        break;
      case Call::kLock:
        model.lockedByAnother();
        break;
      case Call::kKill:
      case Call::kCut:
        model.killed(model.durable(), true);
        deletedInTransaction = false;
        break;
      default:
        break;
    }
  }

  std::mt19937 random_;
};

int environmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// ---------------------------------------------------------------------------
// The cases.

struct KeptCase {
  const char* label;
  const char* sequence;
};

// Sequences that once failed, and the orders clients are known to call in.
const KeptCase kKeptCases[] = {
    {"a creation committed by its close", "none create layer:LINES good good close"},
    {"ogr2ogr into a new data base, in a transaction",
     "none create layer:LINES start good good commit close"},
    {"a point layer refused (GRASS, QGIS Processing): no files", "none create pointlayer close"},
    {"the same, the process gone without a close", "none create pointlayer kill@0:close"},
    {"features outside a transaction survive a later rollback",
     "none create layer:LINES good good start good rollback close"},
    {"features after a rollback are committed", "none create layer:LINES start rollback good good close"},
    {"a failed ogr2ogr of GDAL 3.10: Rollback, FlushCache, Close leave no data base",
     "none create layer:LINES start good bad rollback flush close"},
    {"a killed creation taken over by the next",
     "none create layer:LINES good kill@0:close create layer:coast good close"},
    {"the same, a power cut within the first commit",
     "none create layer:LINES good cut@3/4:flush create layer:coast good close"},
    {"an append committed by FlushCache", "grid open good flush good close"},
    {"a rollback undoes only its own transaction",
     "grid open start good commit start good rollback good close"},
    {"an append rolled back over a stale tail", "tail open start good good rollback close"},
    {"osgeo: StartTransaction, DeleteLayer, RollbackTransaction bring the layer back",
     "grid open start delete rollback close"},
    {"ogr2ogr -overwrite with a bad feature (GDAL 3.10): the old data base stays",
     "grid open delete layer:GRID1 start good bad rollback flush close"},
    {"a replacement committed by its close (R sf write_sf)",
     "grid open delete layer:GRID1 good good close"},
    {"a replacement within one transaction", "tail open start delete layer:coast good commit close"},
    {"DeleteLayer without a new layer removes the data base by the close", "grid open delete close"},
    {"a power cut within a replacement's commit", "grid open delete layer:coast good cut@2/4:close"},
    {"a close within a transaction rolls it back", "grid open good start good close"},
    {"a second writer holds the lock", "grid lock open good delete close"},
    {"GDAL's Create refused by a second writer's lock", "grid lock create layer:LINES good close"},
    // Faults of the driver before its rebuild, cut down as this test found them.
    {"after a rollback the corners are the new segments' alone, narrower than the data",
     "grid open start good rollback good"},
    {"the same over a stale tail", "tail open start good rollback good"},
    {"the same in an append to a data base made by the driver",
     "none create layer:LINES good close open start good rollback good"},
    {"the same, the creation killed in its close",
     "none create layer:LINES good kill@7:close open start good rollback good"},
    {"the same after FlushCache", "none create close open good flush start good rollback good"},
    {"the same after a Create refused by a lock", "grid lock create open start good rollback good"},
    {"Create makes files before a layer is accepted", "none create"},
    {"GDAL's Create over a data base: the new files before a layer", "grid create"},
    {"the same over a stale tail", "tail create"},
    {"DeleteLayer removes the files at once", "grid open delete"},
    {"the same over a stale tail", "tail open delete"},
    {"the same, killed within DeleteLayer", "tail open kill@1:delete"},
    {"the same, a power cut within DeleteLayer", "grid open cut@1/2:delete"},
    {"a close within a transaction warns", "grid open start"},
    {"the same over a stale tail", "tail open start"},
    {"a refused second CreateLayer, and the close removes the first layer's data base",
     "none create layer:LINES layer:LINES"},
    {"a refused CreateLayer, then one accepted, and the close removes the data base",
     "none create pointlayer layer:coast"},
    {"a killed creation is not taken over by the next one", "none create cut@2/5:close create"},
    // Faults of the rebuilt driver, cut down as the generated run found them.
    {"a replacement's layer deleted within a transaction is not brought back by the rollback",
     "grid open delete layer:LINES start delete rollback"},
    {"the same by the close's rollback: the data base is removed",
     "grid open delete layer:LINES start delete"},
    {"the same over an empty data base", "none create close open delete layer:LINES start delete"},
    {"the same with the replacement's work from before the transaction, which stays committed",
     "grid open delete layer:LINES good start good delete rollback good close"},
    // Faults of the test's own model.
    {"a refused open of what a killed delete left ends the session another writer held off",
     "grid open delete kill@2:close lock open close lock"},
};

class SegdbCallOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registerSegdbDriver();
    PowerCutVsi::instance();
  }
};

TEST_F(SegdbCallOrderTest, KeptSequencesKeepToTheModel) {
  for (const KeptCase& c : kKeptCases) {
    EXPECT_EQ(runSequence(parse(c.sequence)), "") << c.label << ": " << c.sequence;
  }
}

// One sequence given by hand: SEGDB_CALL_ORDER_RUN="grid open good close".
TEST_F(SegdbCallOrderTest, SequenceGivenByHand) {
  const char* given = std::getenv("SEGDB_CALL_ORDER_RUN");
  if (given == nullptr) GTEST_SKIP() << "no sequence given in SEGDB_CALL_ORDER_RUN";
  EXPECT_EQ(runSequence(parse(given)), "") << given;
}

TEST_F(SegdbCallOrderTest, GeneratedSequencesKeepToTheModel) {
  const int count = environmentNumber("SEGDB_CALL_ORDER_SEQUENCES", 300);
  const int first = environmentNumber("SEGDB_CALL_ORDER_SEED", 1);
  for (int seed = first; seed < first + count; ++seed) {
    Sequence sequence = Generator(static_cast<unsigned>(seed)).sequence();
    if (runSequence(sequence).empty()) continue;
    const Sequence small = minimised(sequence);
    const std::string text = textOf(small);
    const std::string failure = runSequence(small);
    ADD_FAILURE() << "seed " << seed << ": " << textOf(sequence) << "\n  cut down: " << text
                  << "\n  " << failure;
  }
}

}  // namespace
}  // namespace talvik
