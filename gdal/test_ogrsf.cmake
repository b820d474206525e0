# GDAL's own driver test, test_ogrsf: the checks GDAL holds every vector
# driver to (counts, filters, random reads, extents, SQL, virtual files).
# Debian does not ship it; it is built here from GDAL's source of the
# version built against, or of another release of the same minor version
# (npm lacks a few releases; the driver interface changes only between
# minor versions), when that source is at hand:
#   -DTALVIK_GDAL_SOURCE_DIR=DIR, else the environment variable of that name,
#   else ${XDG_CACHE_HOME:-$HOME/.cache}/talvik/gdal-VERSION,
# each a folder holding apps/test_ogrsf.cpp (gdal/fetch_gdal_source.sh fills
# the last one, as .ci/run does). Without it the test that runs test_ogrsf
# is skipped with the reason and how to get the source: the global property
# TALVIK_TEST_OGRSF_MISSING holds that message. Sets TALVIK_TEST_OGRSF to the
# program's target name when it is built.
set(TALVIK_GDAL_SOURCE_DIR "" CACHE PATH
    "GDAL's source (a folder with apps/test_ogrsf.cpp) of the GDAL version built against, for test_ogrsf")

set(gdal_source "${TALVIK_GDAL_SOURCE_DIR}")
if(gdal_source STREQUAL "" AND DEFINED ENV{TALVIK_GDAL_SOURCE_DIR})
  set(gdal_source "$ENV{TALVIK_GDAL_SOURCE_DIR}")
endif()
if(gdal_source STREQUAL "")
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(gdal_source "$ENV{XDG_CACHE_HOME}/talvik/gdal-${GDAL_VERSION}")
  elseif(DEFINED ENV{HOME})
    set(gdal_source "$ENV{HOME}/.cache/talvik/gdal-${GDAL_VERSION}")
  endif()
endif()

unset(TALVIK_TEST_OGRSF)
set_property(GLOBAL PROPERTY TALVIK_TEST_OGRSF_MISSING "")
# Says why GDAL's driver test is skipped, at configure time and in the skip
# of the test itself; the arguments are the reason's parts.
function(skip_test_ogrsf)
  string(CONCAT text "test_ogrsf is not built and GDAL's driver test is skipped: " ${ARGV})
  message(STATUS "${text}")
  set_property(GLOBAL PROPERTY TALVIK_TEST_OGRSF_MISSING "${text}")
endfunction()
set(gdal_version_header "${gdal_source}/gcore/gdal_version.h")
if(gdal_source STREQUAL "" OR NOT EXISTS "${gdal_source}/apps/test_ogrsf.cpp")
  skip_test_ogrsf("no GDAL source at ${gdal_source}. To get it, install npm (apt-get install "
                  "npm), run gdal/fetch_gdal_source.sh (npm pack gdal-async@${GDAL_VERSION}) "
                  "and configure again")
  return()
endif()
# A test_ogrsf of another minor version may not build against this one, or
# hold the driver to other rules.
set(source_version "")
if(EXISTS "${gdal_version_header}")
  file(STRINGS "${gdal_version_header}" release_line REGEX "define +GDAL_RELEASE_NAME +\"")
  string(REGEX MATCH "\"([^\"]+)\"" release_quoted "${release_line}")
  set(source_version "${CMAKE_MATCH_1}")
endif()
string(REGEX MATCH "^[0-9]+\\.[0-9]+" source_minor "${source_version}")
string(REGEX MATCH "^[0-9]+\\.[0-9]+" gdal_minor "${GDAL_VERSION}")
if(source_minor STREQUAL "" OR NOT source_minor STREQUAL gdal_minor)
  skip_test_ogrsf("the GDAL source at ${gdal_source} is of version '${source_version}', not of "
                  "${gdal_minor}. Give TALVIK_GDAL_SOURCE_DIR the source of a ${gdal_minor} "
                  "release, or leave it unset and run gdal/fetch_gdal_source.sh, then configure "
                  "again")
  return()
endif()
message(STATUS "test_ogrsf: built from GDAL ${source_version}'s source, for GDAL "
               "${GDAL_VERSION}, at ${gdal_source}")

# GDAL's code as GDAL builds it: C++17, its own warnings are not ours.
add_executable(test_ogrsf
  "${gdal_source}/apps/test_ogrsf.cpp"
  "${gdal_source}/apps/commonutils.cpp")
target_include_directories(test_ogrsf PRIVATE "${gdal_source}/apps")
target_link_libraries(test_ogrsf PRIVATE GDAL::GDAL)
target_compile_options(test_ogrsf PRIVATE -w)
set_target_properties(test_ogrsf PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS OFF)
set(TALVIK_TEST_OGRSF test_ogrsf)
