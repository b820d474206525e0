// Where talvik-db's text goes: standard output, a file, standard error.
// Behind an interface so that the reports and exports are written into a
// string in tests; only the program's entry point makes real ones.
//
// A refused write is kept, not thrown: the first refusal's errno stays in
// error() and later writes are dropped, so a writer checks once, at the end.
#ifndef TALVIK_INSPECT_OUTPUT_SINK_H_
#define TALVIK_INSPECT_OUTPUT_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace talvik {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Appends text; it may be held in a buffer until flush().
  virtual void write(std::string_view text) = 0;

  // Room for at most `bytes` bytes of text, to be formatted straight into
  // it, and commit(used) appends the first `used` of them as write() does.
  // The room is valid until commit; nothing else is called between the two.
  // Here a scratch of this sink handed to write(); a sink with a buffer of
  // its own gives room in it, so the text is formatted only once into place.
  // REQUIRES (commit): used <= the bytes of the last room().
  virtual char* room(std::size_t bytes) {
    if (scratch_.size() < bytes) scratch_.resize(bytes);
    return scratch_.data();
  }
  virtual void commit(std::size_t used) { write(std::string_view(scratch_.data(), used)); }

  // Hands everything held on. Returns error().
  virtual int flush() = 0;

  // The errno of the first refused write; 0 while every write went through.
  virtual int error() const = 0;

 private:
  std::string scratch_;
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_OUTPUT_SINK_H_
