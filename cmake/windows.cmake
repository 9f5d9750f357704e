# The cross-built static SDL libraries and what they need from Windows, for
# a program that is one self-contained file: the GCC and thread runtimes are
# linked in too.
find_package(SDL2 CONFIG REQUIRED)
# SDL2_image's package file asks for these even when its own decoders are used.
foreach(t JPEG::JPEG PNG::PNG)
  if(NOT TARGET ${t})
    add_library(${t} INTERFACE IMPORTED)
  endif()
endforeach()
find_package(SDL2_image CONFIG REQUIRED)
# HarfBuzz's package file names the thread library without finding it.
find_package(Threads REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
if(TARGET harfbuzz::harfbuzz AND TARGET Freetype::Freetype)
  # HarfBuzz's FreeType glue needs FreeType after it on the link line.
  set_property(TARGET harfbuzz::harfbuzz APPEND PROPERTY INTERFACE_LINK_LIBRARIES Freetype::Freetype)
endif()
find_package(SDL2_mixer CONFIG REQUIRED)
foreach(lib SDL2 SDL2_image SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()
set(HOPSCAPE_SYSTEM_LIBS winmm comdlg32)
# pkg-config, should a package file ask it, looks at the cross-built
# libraries only, never Linux's.
set(ENV{PKG_CONFIG_LIBDIR} "${HOPSCAPE_WIN64_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
add_link_options(-static -static-libgcc -static-libstdc++)
