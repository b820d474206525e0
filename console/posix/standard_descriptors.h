// Standard input, output and error as the program expects to find them.
//
// A program started with one of descriptors 0 to 2 closed (`talvik <&-`)
// would hand that number to the first file or pipe it opens: the break
// wake-up pipe would become standard input, the data base file standard
// output. So before anything else is opened, each closed one of them is
// opened on /dev/null: a closed standard input then reads as an empty one,
// and output to a closed standard output or error goes nowhere.
#ifndef TALVIK_CONSOLE_POSIX_STANDARD_DESCRIPTORS_H_
#define TALVIK_CONSOLE_POSIX_STANDARD_DESCRIPTORS_H_

namespace talvik {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; open
// ones are left alone. False when /dev/null cannot be opened (the program
// then must not go on: its descriptors would be mixed up).
// REQUIRES: called before the process opens any descriptor of its own.
bool openClosedStandardDescriptors();

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_STANDARD_DESCRIPTORS_H_
