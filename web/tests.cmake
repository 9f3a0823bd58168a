# The WebAssembly build under test, from the native build's tests: it is
# built by scripts/web.sh into web/ of this build folder (the library compiled
# once more, with emcc), then
#   web_cli_matches_native  node's seqlens-cli against the native one on the corpus
#   web_page                the page in Debian's headless Chromium (web/tests/page_test.js)
# Registered when emscripten, node, npm and chromium are there, unless
# SEQLENS_WEB_TESTS is off (the sanitizer pass: the page's tests gain nothing there).
option(SEQLENS_WEB_TESTS "Build the WebAssembly build and test it against this build" ON)
if(NOT SEQLENS_WEB_TESTS)
  return()
endif()
find_program(SEQLENS_EMCMAKE emcmake)
find_program(SEQLENS_NODE node)
find_program(SEQLENS_NPM npm)
find_program(SEQLENS_CHROMIUM chromium PATHS /usr/bin NO_DEFAULT_PATH)
if(SEQLENS_EMCMAKE AND SEQLENS_NODE)
  set(SEQLENS_WEB_DIR ${CMAKE_BINARY_DIR}/web)
  add_test(NAME web_build COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/web.sh build ${SEQLENS_WEB_DIR})
  set_tests_properties(web_build PROPERTIES FIXTURES_SETUP web_build TIMEOUT 1800)
  add_test(NAME web_cli_matches_native
           COMMAND bash ${CMAKE_SOURCE_DIR}/web/tests/compare_cli.sh $<TARGET_FILE:seqlens-cli> ${SEQLENS_WEB_DIR}/seqlens-cli.js)
  set_tests_properties(web_cli_matches_native PROPERTIES FIXTURES_REQUIRED web_build SKIP_RETURN_CODE 77 TIMEOUT 1800)
  if(SEQLENS_NPM AND SEQLENS_CHROMIUM)
    # playwright-core as the lock file pins it, without a browser of its own.
    add_test(NAME web_test_packages
             COMMAND ${CMAKE_COMMAND} -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
                     bash -c "mkdir -p '${SEQLENS_WEB_DIR}/tests' && cp '${CMAKE_SOURCE_DIR}/web/tests/package.json' '${CMAKE_SOURCE_DIR}/web/tests/package-lock.json' '${SEQLENS_WEB_DIR}/tests/' && cd '${SEQLENS_WEB_DIR}/tests' && npm ci --ignore-scripts --no-audit --no-fund")
    set_tests_properties(web_test_packages PROPERTIES FIXTURES_SETUP web_packages TIMEOUT 600)
    add_test(NAME web_page
             COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${SEQLENS_WEB_DIR}/tests/node_modules SEQLENS_CHROMIUM=${SEQLENS_CHROMIUM}
                     ${SEQLENS_NODE} ${CMAKE_SOURCE_DIR}/web/tests/page_test.js
                     ${SEQLENS_WEB_DIR}/site $<TARGET_FILE:seqlens-cli> ${CMAKE_BINARY_DIR})
    set_tests_properties(web_page PROPERTIES FIXTURES_REQUIRED "web_build;web_packages" TIMEOUT 900 RUN_SERIAL TRUE)
  else()
    message(STATUS "npm or chromium missing: the page's browser tests are not registered")
  endif()
else()
  message(STATUS "emscripten or node missing: the WebAssembly build is not tested")
endif()
