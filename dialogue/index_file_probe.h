// The existence test of a data base's index file, made before the operator
// is asked anything else about the data base.
#ifndef TALVIK_DIALOGUE_INDEX_FILE_PROBE_H_
#define TALVIK_DIALOGUE_INDEX_FILE_PROBE_H_

#include <string_view>

#include "base/code_page_437.h"
#include "base/failure_code.h"
#include "database/files/file_system.h"

namespace talvik {

// Tests whether NAME.NDX exists: the file name check on the name as typed
// (code page 437: every character one byte), then a read-only open of the
// file named in the locale's character set (systemTextOf), the name every
// later open uses, closed again at once. Returns kNoFailure
// when the index file exists, 53 when it is absent, 70 when another run holds
// the data base locked (WritableFile::testLock; no lock is taken or waited
// for), and any other failure number (64 for a refused name, 76 for a
// missing directory, ...) when the test could not be made. Never leaves a
// file open; only the index file is looked at.
FailureCode probeIndexFile(FileSystem& files, std::string_view name,
                           LocaleCharset charset = LocaleCharset::kBytes);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_INDEX_FILE_PROBE_H_
