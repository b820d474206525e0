// A failure of the data base code as the driver's messages name it.
#ifndef TALVIK_GDAL_SEGDB_FAILURE_TEXT_H_
#define TALVIK_GDAL_SEGDB_FAILURE_TEXT_H_

#include <string>

#include "base/failure_code.h"
#include "database/files/file_errors.h"
#include "database/files/file_system.h"

namespace talvik {

// "MESSAGE (failure N)": the failure's message and its number; "failure"
// stands for a message the table does not hold.
std::string failureTextWithNumber(FailureCode failed);

// "MESSAGE (failure N): SYSTEM TEXT": a refusal of the platform (`error`,
// an errno value) of `operation`, by the failure the errno table gives it
// and by the system's own words ("Bad file name (failure 64): File name too
// long").
std::string refusalText(FileOperation operation, int error);

// Why a data base writer's open of the files failed (SegmentWriter::
// openFiles): when another open holds the lock on either file, that another
// program is writing the data base; otherwise failureTextWithNumber.
std::string openFailureText(FailureCode failed, FileSystem& files, const std::string& indexPath,
                            const std::string& coordinatePath);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_FAILURE_TEXT_H_
