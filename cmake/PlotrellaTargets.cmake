# Shared settings for every target of the project.
function(plotrella_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# Headers that nearly every translation unit includes: precompiled once per target.
set(PLOTRELLA_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <deque> <map> <memory> <string> <vector>
  <wx/wx.h> <wx/string.h> <wx/stream.h>)
