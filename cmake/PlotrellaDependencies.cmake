# Every library the program links. The install script (scripts/install-deps.sh) provides them all.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(EXPAT REQUIRED)
find_package(GSL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
# FFTW computes the program's Fourier transforms (dsp/LibraryFft.h).
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)

# wxWidgets: the library without windows needs base, xml, net and core (wxColour, wxFont);
# the windows need the rest.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl aui richtext html xrc xml adv net core base)
include(${wxWidgets_USE_FILE})

# fparser 4.5 ships a plain library and header, no pkg-config file.
find_path(FPARSER_INCLUDE_DIR fparser.hh PATH_SUFFIXES fparser)
find_library(FPARSER_LIBRARY fparser)
if(NOT FPARSER_INCLUDE_DIR OR NOT FPARSER_LIBRARY)
  message(FATAL_ERROR "fparser not found: run scripts/install-deps.sh")
endif()
add_library(plotrella_fparser INTERFACE)
target_include_directories(plotrella_fparser INTERFACE ${FPARSER_INCLUDE_DIR})
target_link_libraries(plotrella_fparser INTERFACE ${FPARSER_LIBRARY})

find_package(OpenGL REQUIRED)
