// Where talvik-db's text goes: standard output, a file, standard error.
// Behind an interface so that the reports and exports are written into a
// string in tests; only the program's entry point makes real ones.
//
// A refused write is kept, not thrown: the first refusal's errno stays in
// error() and later writes are dropped, so a writer checks once, at the end.
#ifndef TALVIK_INSPECT_OUTPUT_SINK_H_
#define TALVIK_INSPECT_OUTPUT_SINK_H_

#include <string_view>

namespace talvik {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Appends text; it may be held in a buffer until flush().
  virtual void write(std::string_view text) = 0;

  // Hands everything held on. Returns error().
  virtual int flush() = 0;

  // The errno of the first refused write; 0 while every write went through.
  virtual int error() const = 0;
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_OUTPUT_SINK_H_
