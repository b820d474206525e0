/*
 * Maps a grid refusal to its fixed line for the operator. The returned views point at string
 * literals, so they stay valid for the whole run.
 */
#include "dialogue/refusal_message.h"

namespace talvik {

std::string_view refusalMessage(GridRefusal refusal) {
  switch (refusal) {
    case GridRefusal::kPointStepTooSmall:
      return "DELTA LONGITUDE IS TOO SMALL TO PLACE THE POINTS OF A PARALLEL";
    case GridRefusal::kTooManyRecords:
      return "GRID NEEDS TOO MANY RECORDS FOR A DATA BASE";
    case GridRefusal::kArithmeticRange:
      return "GRID BOX IS TOO LARGE FOR THE ARITHMETIC";
    case GridRefusal::kNone:
      break;
  }
  return "";
}

}  // namespace talvik
