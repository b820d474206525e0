// The dialogue flow over answers from a list and files in memory, for the
// flow's tests.
#ifndef TALVIK_TESTS_SUPPORT_DIALOGUE_FLOW_RIG_H_
#define TALVIK_TESTS_SUPPORT_DIALOGUE_FLOW_RIG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "database/segments/segment_writer.h"
#include "dialogue/dialogue_flow.h"
#include "tests/support/dialogue_consoles.h"
#include "tests/support/example_data_base.h"
#include "tests/support/memory_file_system.h"

namespace talvik::test_support {

inline const std::string kNamePrompt = "ENTER OUTPUT DATA BASE: ";

inline std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The typical run's answers from the title on.
inline std::vector<std::string> typicalAfterName() {
  return {example::kTypicalAnswers.begin() + 1, example::kTypicalAnswers.end()};
}

// The dialogue on answers from a list, over files in memory.
struct DialogueFlowRig {
  explicit DialogueFlowRig(std::vector<std::string> answers) : con(std::move(answers)) {}

  RunOutcome run(LocaleCharset charset = LocaleCharset::kBytes) {
    return runDialogue(con.console, files, database, charset);
  }
  // The lines after the start-up screen.
  std::vector<std::string> dialogueLines() const {
    std::vector<std::string> all = con.lines();
    return {all.begin() + 20, all.end()};
  }
  // Coordinate record `r` (1-based) of NAME.LSF.
  std::vector<std::uint8_t> coordinateRecord(const std::string& file, int r) const {
    const std::vector<std::uint8_t> bytes = files.contents(file);
    const auto from = bytes.begin() + (r - 1) * 16;
    return {from, from + 16};
  }

  AnsweringConsole con;
  MemoryFileSystem files;
  SegmentWriter database{files};
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_DIALOGUE_FLOW_RIG_H_
