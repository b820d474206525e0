// No exception leaves the driver into GDAL: an entry point that GDAL calls
// runs its work through guarded(), which turns anything thrown (in practice
// std::bad_alloc) into a CE_Failure error and the entry point's failure
// value.
#ifndef TALVIK_GDAL_SEGDB_GUARD_H_
#define TALVIK_GDAL_SEGDB_GUARD_H_

#include <cpl_error.h>

#include <exception>
#include <new>

namespace talvik {

template <typename Work, typename Result>
Result guarded(const char* what, Result onFailure, Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "SEGDB: %s: out of memory", what);
  } catch (const std::exception& e) {
    CPLError(CE_Failure, CPLE_AppDefined, "SEGDB: %s: %s", what, e.what());
  } catch (...) {
    CPLError(CE_Failure, CPLE_AppDefined, "SEGDB: %s failed", what);
  }
  return onFailure;
}

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_GUARD_H_
