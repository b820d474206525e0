// A count with its noun, as the messages print them: "1 record",
// "0 records", "2.5 segments". The noun is given in the singular; it takes
// an "s" unless the count is exactly one.
#ifndef TALVIK_DATABASE_COUNT_TEXT_H_
#define TALVIK_DATABASE_COUNT_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talvik {

// `count` as printed ("1", "12", "2.5"): singular only for "1".
std::string countText(std::string_view count, std::string_view noun);
std::string countText(std::uint64_t count, std::string_view noun);

// The verb that goes with such a count: "is" for one, "are" otherwise.
const char* isOrAre(std::string_view count);
const char* isOrAre(std::uint64_t count);

}  // namespace talvik

#endif  // TALVIK_DATABASE_COUNT_TEXT_H_
