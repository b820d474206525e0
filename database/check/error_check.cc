/*
 * Runs the shared checks on a state whose sink only collects errors in pending_, so that each call
 * can hand them on once it knows whether the segment's points are left out.
 */
#include "database/check/error_check.h"

#include <utility>

#include "database/check/entry_check.h"
#include "database/check/header_check.h"

namespace talvik {

ErrorCheck::ErrorCheck(const SegmentReader& reader, ErrorSink sink)
    : sink_(std::move(sink)),
      collect_([this](const Finding& error) { pending_.push_back(error); }),
      state_(reader, collect_, counts_) {}

void ErrorCheck::checkHeader() {
  checkFiles(state_);
  checkCorners(state_);
  for (const Finding& error : pending_) sink_(error, false);
  pending_.clear();
}

bool ErrorCheck::checkEntry(const SegmentEntry& entry, const ReadStatus& status) {
  talvik::checkEntry(state_, entry);
  // A faulty record number also gives true; only a sound one below 6, such as 3, gives false.
  const bool points = recordNumberFault(entry.firstPointRecord) != NumberFault::kNone ||
                      recordNumberOf(entry.firstPointRecord) >= kFirstPointRecord;
  if (status.ok()) {
    for (const Finding& error : pending_) sink_(error, !points);
  }
  // Errors not handed on are dropped too, or they would come out with the next segment's.
  pending_.clear();
  return points;
}

void ErrorCheck::checkTrailingRecords(std::uint64_t streamed) {
  checkHeaderLast(state_, streamed);
  for (const Finding& error : pending_) sink_(error, false);
  pending_.clear();
}

}  // namespace talvik
