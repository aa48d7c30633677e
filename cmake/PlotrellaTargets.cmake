# Shared settings for every target of the project.
function(plotrella_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# Test programs and benchmarks: in a quick build they only have to run their checks, not be fast,
# so they compile at -Og (about half the compile time of -O2); the code they test keeps -O2.
function(plotrella_check_target_settings target)
  plotrella_target_settings(${target})
  if(PLOTRELLA_QUICK_BUILD)
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

# Headers that most translation units include: precompiled once for the libraries and once for
# all test programs. Only what most units really use: a header that pulls in the whole toolkit
# makes a precompiled header of hundreds of megabytes that every unit has to map.
set(PLOTRELLA_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <deque> <functional> <map> <memory> <string> <vector>
  <wx/string.h> <wx/intl.h> <wx/log.h> <wx/filename.h> <wx/stream.h>)
