// A failure of the data base code as the driver's messages name it.
#ifndef TALVIK_GDAL_SEGDB_FAILURE_TEXT_H_
#define TALVIK_GDAL_SEGDB_FAILURE_TEXT_H_

#include <string>

#include "base/failure_code.h"

namespace talvik {

// "MESSAGE (failure N)": the failure's message and its number; "failure"
// stands for a message the table does not hold.
std::string failureTextWithNumber(FailureCode failed);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_FAILURE_TEXT_H_
