// The edge between the driver and GDAL: nothing the driver throws may leave
// it, since GDAL and the programs built on it are C and C++ that do not
// expect it (an exception through GDAL ends the program). Every entry point
// of the driver's classes that can allocate runs its work through
// guarded(): an exception becomes a CE_Failure error and the entry point's
// answer for a failure.
#ifndef TALVIK_GDAL_EXCEPTION_BARRIER_H_
#define TALVIK_GDAL_EXCEPTION_BARRIER_H_

#include <cpl_error.h>

#include <exception>
#include <new>

namespace talvik {

// `what` names the operation for the message, e.g. "GRID1.NDX: reading a feature".
template <typename Result, typename Work>
Result guarded(const char* what, Result onFailure, Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory", what);
  } catch (const std::exception& error) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: %s", what, error.what());
  } catch (...) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: an unexpected failure", what);
  }
  return onFailure;
}

}  // namespace talvik

#endif  // TALVIK_GDAL_EXCEPTION_BARRIER_H_
