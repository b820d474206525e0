/*
 * Judges a complete grid box and returns the messages and the decision, leaving all printing and
 * asking to the caller. Each ordering failure returns at once, so the remainders are taken only
 * from ranges that passed both order checks. Warnings do not stop the loop, so both axes can add
 * one.
 */
#include "dialogue/extent_checks.h"

#include "dialogue/arc_seconds.h"

namespace talvik {

ExtentVerdict checkExtent(const GridSpec& spec) {
  ExtentVerdict verdict;
  if (spec.north < spec.south) {
    verdict.messages.push_back(kLatitudeOrderMessage);
    verdict.decision = ExtentDecision::kBackToName;
    return verdict;
  }
  if (spec.east < spec.west) {
    verdict.messages.push_back(kLongitudeOrderMessage);
    verdict.decision = ExtentDecision::kBackToName;
    return verdict;
  }

  struct Axis {
    ArcSeconds from;
    ArcSeconds to;
    ArcSeconds step;
    std::string_view warning;
  };
  const Axis axes[] = {
      {spec.south, spec.north, spec.latStep, kLatitudeWarning},
      {spec.west, spec.east, spec.lonStep, kLongitudeWarning},
  };
  bool warned = false;
  for (const Axis& axis : axes) {
    const RemainderResult rest = rangeRemainder(axis.from, axis.to, axis.step);
    if (rest.failure.failed()) {
      verdict.decision = ExtentDecision::kDivisionByZero;
      return verdict;
    }
    // A range of 3600 with step 1800 leaves 0, with step 1500 it leaves 600 and warns.
    if (rest.remainder != 0) {
      verdict.messages.push_back(axis.warning);
      warned = true;
    }
  }
  verdict.decision = warned ? ExtentDecision::kAskToContinue : ExtentDecision::kAccept;
  return verdict;
}

}  // namespace talvik
