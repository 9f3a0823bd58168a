# The library-only build: included by CMakeLists.txt when SEQLENS_LIBRARY_ONLY
# is on, after the analysis library is defined. With emscripten
# (scripts/web.sh: emcmake cmake -DSEQLENS_LIBRARY_ONLY=ON) it makes
#   seqlens-cli.js      the command-line tool for node (same arguments, same output)
#   site/index.html     the page, with its module seqlens-web.js in one file
# Without emscripten it builds the library and the picture without cairo only.

# Exceptions are caught in this build too (emscripten turns them off unless asked).
# WebAssembly's own exceptions cost nothing until one is thrown (every browser
# since 2022 and node have them); emscripten's JavaScript ones wrap every call
# that may unwind in a call out to JavaScript and back.
option(SEQLENS_WASM_EXCEPTIONS "Use WebAssembly exceptions (off: emscripten's JavaScript ones)" ON)
if(EMSCRIPTEN)
  if(SEQLENS_WASM_EXCEPTIONS)
    set(SEQLENS_EXCEPTIONS -fwasm-exceptions)
  else()
    set(SEQLENS_EXCEPTIONS -fexceptions)
  endif()
  target_compile_options(seqlens_analysis PUBLIC ${SEQLENS_EXCEPTIONS})
  target_link_options(seqlens_analysis PUBLIC ${SEQLENS_EXCEPTIONS})
  # libc++ 13 keeps std::string's members in its prebuilt library, out of the
  # optimizer's reach: every append was a call. Instantiated here, they inline.
  target_compile_definitions(seqlens_analysis PUBLIC _LIBCPP_DISABLE_EXTERN_TEMPLATE=1)
  # Copies and fills of a variable length (a line appended to its block, a
  # string grown) become memory.copy and memory.fill, which V8 carries out
  # with the machine's own memmove; otherwise each is a call to emscripten's
  # memcpy, which copies byte by byte whenever the two ends are not aligned
  # alike (a line's end in its block: nearly always), and calls out to
  # JavaScript for 512 bytes and more. Sign extension is one instruction
  # instead of two shifts. Sign extension came with Chrome 69, Firefox 62 and
  # Safari 14.1, bulk memory with Chrome 75, Firefox 78 and Safari 15.1: both
  # before the WebAssembly exceptions above (Safari 15.2), so no browser the
  # page ran in loses it.
  set(SEQLENS_WASM_FEATURES -mbulk-memory -msign-ext)
  target_compile_options(seqlens_analysis PUBLIC ${SEQLENS_WASM_FEATURES})
  target_link_options(seqlens_analysis PUBLIC ${SEQLENS_WASM_FEATURES})
endif()

# The picture: the model and the drawing, with the SVG backend; cairo's backend
# stays out, and savePicture writes .svg only.
file(GLOB SEQLENS_PICTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/picture/*.cpp)
list(FILTER SEQLENS_PICTURE_SOURCES EXCLUDE REGEX "/cairo_[a-z_]*\\.cpp$")
add_library(seqlens_picture STATIC ${SEQLENS_PICTURE_SOURCES})
target_link_libraries(seqlens_picture PUBLIC seqlens_analysis)
target_compile_options(seqlens_picture PRIVATE ${SEQLENS_WARNINGS})

if(NOT EMSCRIPTEN)
  return()
endif()

# CLI11 and rapidjson are header-only; emscripten looks in its own system
# root only, so the build reaches Debian's copies through a folder holding
# just links to them (not /usr/include, whose C library is not emscripten's).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/system-headers)
foreach(header CLI/CLI.hpp rapidjson/writer.h)
  string(REGEX REPLACE "/.*" "" folder ${header})
  find_path(SEQLENS_${folder}_INCLUDE ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(CREATE_LINK ${SEQLENS_${folder}_INCLUDE}/${folder} ${CMAKE_BINARY_DIR}/system-headers/${folder} SYMBOLIC)
endforeach()

# Node's module loader needs acorn from Debian's node packages when emcc links.
set(CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${CMAKE_CXX_LINK_EXECUTABLE}")

# Memory grows as a file needs it, up to what 32-bit WebAssembly can address;
# the binary rides inside the .js (-sSINGLE_FILE), so one file is the module.
# Binaryen folds every function with one caller into that caller, whatever
# its size: the reader's stretches of events (readEvents) would go back into
# the function that runs once per file, and V8 and SpiderMonkey move a function
# to their optimizing compiler only between its calls, so the whole reading
# would run in the quick first compile's code. Only small ones are folded.
set(SEQLENS_WASM_LINK -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sSINGLE_FILE=1 -O2
    -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=100)

# The command-line tool under node: node's own file system (-sNODERAWFS), the
# exit status of main. Its name ends in -module; seqlens-cli.js beside it
# starts it with the node flags it needs.
# The catalog reads on threads and live reads devices and signals: this build
# has their stand-ins instead. The parts
# of the tool without its command line (filters, JSON lines, what it says
# about a source) are shared with the page's module.
file(GLOB SEQLENS_CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cli/*.cpp)
list(FILTER SEQLENS_CLI_SOURCES EXCLUDE REGEX "/(catalog_command|live_command|live_record|live_sequencer)\\.cpp$")
set(SEQLENS_CLI_PARTS ${SEQLENS_CLI_SOURCES})
list(FILTER SEQLENS_CLI_PARTS EXCLUDE REGEX "/(main|picture_command)\\.cpp$")
list(FILTER SEQLENS_CLI_SOURCES INCLUDE REGEX "/(main|picture_command)\\.cpp$")
add_library(seqlens_cli_parts STATIC ${SEQLENS_CLI_PARTS})
target_include_directories(seqlens_cli_parts SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/system-headers)
target_link_libraries(seqlens_cli_parts PUBLIC seqlens_analysis)
target_compile_options(seqlens_cli_parts PRIVATE ${SEQLENS_WARNINGS})
add_executable(seqlens-cli ${SEQLENS_CLI_SOURCES} ${CMAKE_SOURCE_DIR}/web/cli/catalog_without_threads.cpp
               ${CMAKE_SOURCE_DIR}/web/cli/live_without_devices.cpp)
set_target_properties(seqlens-cli PROPERTIES OUTPUT_NAME seqlens-cli-module SUFFIX .js)
target_include_directories(seqlens-cli SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/system-headers)
target_link_libraries(seqlens-cli PRIVATE seqlens_cli_parts seqlens_picture)
target_compile_options(seqlens-cli PRIVATE ${SEQLENS_WARNINGS})
target_compile_definitions(seqlens-cli PRIVATE SEQLENS_VERSION="${PROJECT_VERSION}")
target_link_options(seqlens-cli PRIVATE ${SEQLENS_WASM_LINK} -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
configure_file(${CMAKE_SOURCE_DIR}/web/seqlens-cli.js.in ${CMAKE_BINARY_DIR}/seqlens-cli.js @ONLY)

# The page's module: the glue in web/ over the same library.
file(GLOB SEQLENS_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.cpp)
if(SEQLENS_WEB_SOURCES)
  add_executable(seqlens-web ${SEQLENS_WEB_SOURCES})
  set_target_properties(seqlens-web PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
  target_include_directories(seqlens-web SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/system-headers)
  target_link_libraries(seqlens-web PRIVATE seqlens_cli_parts seqlens_picture)
  target_compile_options(seqlens-web PRIVATE ${SEQLENS_WARNINGS})
  target_link_options(seqlens-web PRIVATE ${SEQLENS_WASM_LINK} -sENVIRONMENT=web,worker,node -sMODULARIZE=1
                      -sEXPORT_NAME=createSeqlens -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
                      "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','cwrap','UTF8ToString','HEAPU8']"
                      "-sEXPORTED_FUNCTIONS=['_malloc','_free']")
  # The page's own files go beside the module, each again whenever it changed
  # (also when the module did not).
  file(GLOB SEQLENS_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*)
  set(site_files)
  foreach(page_file IN LISTS SEQLENS_PAGE_FILES)
    get_filename_component(page_name ${page_file} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/${page_name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${page_file} ${CMAKE_BINARY_DIR}/site/${page_name}
                       DEPENDS ${page_file})
    list(APPEND site_files ${CMAKE_BINARY_DIR}/site/${page_name})
  endforeach()
  add_custom_target(seqlens-page ALL DEPENDS ${site_files} COMMENT "The page's files into site/")
endif()
