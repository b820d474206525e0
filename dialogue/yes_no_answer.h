// The yes/no questions of the dialogue: the overwrite question and the
// continue question share one prompt and one reading of the answer.
#ifndef TALVIK_DIALOGUE_YES_NO_ANSWER_H_
#define TALVIK_DIALOGUE_YES_NO_ANSWER_H_

#include <string>
#include <string_view>

namespace talvik {

inline constexpr std::string_view kContinuePrompt = "DO YOU WANT TO CONTINUE(Y/N)? ";

// The answer as it is compared: "N" for an empty answer, otherwise the
// answer with the letters a-z upper-cased. Compared as a whole text, so
// "YES" or "Y " are neither "Y" nor "N".
std::string yesNoAnswer(std::string_view typed);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_YES_NO_ANSWER_H_
