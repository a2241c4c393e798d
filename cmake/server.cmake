# `shower serve`: the HTTP server (src/server/, on Boost.Beast and
# nlohmann-json) and, with SHOWER_WEB=ON, the web page (web/, bundled by
# vite) built into the program.
#
# SHOWER_SERVER is on by default where Boost and cpp-httplib are found (Debian: libboost-dev,
# libcpp-httplib-dev); without it the subcommand serve only says how to get
# it. SHOWER_WEB needs Node.js and npm: the page's packages are installed
# with `npm ci` when web/node_modules is missing or older than
# web/package-lock.json, the page is bundled into the build tree and its
# files become bytes of the program. Without SHOWER_WEB the server serves the
# API and a page that says how to build the real one.

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
find_package(Threads REQUIRED)
# The server's engine: Boost.Beast over Boost.Asio, header-only (Debian:
# libboost-dev); cpp-httplib is the client of the server's tests.
find_package(Boost 1.74 QUIET)
if(HTTPLIB_FOUND AND Boost_FOUND)
  set(SHOWER_SERVER_DEFAULT ON)
else()
  set(SHOWER_SERVER_DEFAULT OFF)
endif()
option(SHOWER_SERVER "Build shower serve, the HTTP server (needs Boost and cpp-httplib)" ${SHOWER_SERVER_DEFAULT})
option(SHOWER_WEB "Build the web page into shower serve (needs Node.js and npm)" OFF)

if(SHOWER_WEB AND NOT SHOWER_SERVER)
  message(FATAL_ERROR "SHOWER_WEB needs SHOWER_SERVER, which needs cpp-httplib (Debian: libcpp-httplib-dev)")
endif()

if(SHOWER_SERVER)
  if(NOT HTTPLIB_FOUND)
    message(FATAL_ERROR "SHOWER_SERVER needs cpp-httplib (Debian: libcpp-httplib-dev) and pkg-config")
  endif()
  if(NOT Boost_FOUND)
    message(FATAL_ERROR "SHOWER_SERVER needs Boost.Beast and Boost.Asio (Debian: libboost-dev)")
  endif()

  set(SHOWER_PAGE_SOURCE ${PROJECT_BINARY_DIR}/web/page_files.cpp)
  if(SHOWER_WEB)
    find_program(SHOWER_NODE node)
    find_program(SHOWER_NPM npm)
    if(NOT SHOWER_NODE OR NOT SHOWER_NPM)
      message(FATAL_ERROR "SHOWER_WEB needs Node.js and npm (Debian: nodejs npm)")
    endif()
    set(web ${PROJECT_SOURCE_DIR}/web)
    set(dist ${PROJECT_BINARY_DIR}/web/dist)
    # The page's packages, exactly as the lock file has them.
    add_custom_command(OUTPUT ${web}/node_modules/.package-lock.json
      COMMAND ${SHOWER_NPM} ci --no-audit --no-fund
      DEPENDS ${web}/package.json ${web}/package-lock.json
      WORKING_DIRECTORY ${web}
      COMMENT "npm ci: the web page's packages"
      VERBATIM)
    file(GLOB_RECURSE SHOWER_WEB_SOURCES CONFIGURE_DEPENDS ${web}/src/*)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/web/dist.stamp
      COMMAND ${SHOWER_NODE} ${web}/node_modules/vite/bin/vite.js build --logLevel warn
              --outDir ${dist} --emptyOutDir
      COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/web/dist.stamp
      DEPENDS ${SHOWER_WEB_SOURCES} ${web}/index.html ${web}/vite.config.js
              ${web}/node_modules/.package-lock.json ${PROJECT_SOURCE_DIR}/examples/showers.csv
      WORKING_DIRECTORY ${web}
      COMMENT "vite: bundling the web page"
      VERBATIM)
    add_custom_command(OUTPUT ${SHOWER_PAGE_SOURCE}
      COMMAND ${CMAKE_COMMAND} -DDIST=${dist} -DOUTPUT=${SHOWER_PAGE_SOURCE}
              -P ${PROJECT_SOURCE_DIR}/cmake/embed_page.cmake
      DEPENDS ${PROJECT_BINARY_DIR}/web/dist.stamp ${PROJECT_SOURCE_DIR}/cmake/embed_page.cmake
      COMMENT "Building the web page into the program"
      VERBATIM)
  else()
    # No page: an empty table of files.
    execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${SHOWER_PAGE_SOURCE}
                    -P ${PROJECT_SOURCE_DIR}/cmake/embed_page.cmake)
  endif()

  # JPL's comet list, built in for the search of /api/comets.
  set(SHOWER_COMETS_SOURCE ${PROJECT_BINARY_DIR}/server/comet_list.cpp)
  add_custom_command(OUTPUT ${SHOWER_COMETS_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DLIST=${PROJECT_SOURCE_DIR}/tests/data/ELEMENTS.COMET
            -DWORK=${PROJECT_BINARY_DIR}/server -DOUTPUT=${SHOWER_COMETS_SOURCE}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_comets.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/tests/data/ELEMENTS.COMET ${PROJECT_SOURCE_DIR}/cmake/embed_comets.cmake
    COMMENT "Building the comet list into the server"
    VERBATIM)

  file(GLOB SHOWER_SERVER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/server/*.cpp)
  list(REMOVE_ITEM SHOWER_SERVER_SOURCES ${PROJECT_SOURCE_DIR}/src/server/serve_command.cpp)
  add_library(shower_server STATIC ${SHOWER_SERVER_SOURCES} ${SHOWER_PAGE_SOURCE} ${SHOWER_COMETS_SOURCE})
  target_link_libraries(shower_server PUBLIC shower_core Boost::headers PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
                        Threads::Threads PRIVATE ${SHOWER_FMT})
  shower_internal(shower_server)
  # The subcommand serve of the program, in place of the stand-in.
  set(SHOWER_SERVE_SOURCES ${PROJECT_SOURCE_DIR}/src/server/serve_command.cpp)
endif()

# The tests of the server (tests/server/) link it; with the page, the page's
# test in a real browser (web/tests/page.test.mjs) loads it from a server it
# starts on a free port of the loopback address.
function(shower_server_tests)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    if(target MATCHES "^server_")
      target_link_libraries(${target} PRIVATE shower_server)
    endif()
  endforeach()
  if(SHOWER_WEB)
    find_program(SHOWER_CHROMIUM NAMES chromium chromium-browser)
    if(NOT SHOWER_CHROMIUM)
      set(SHOWER_CHROMIUM chromium)
    endif()
    add_test(NAME web_page
      COMMAND ${SHOWER_NODE} ${PROJECT_SOURCE_DIR}/web/tests/page.test.mjs
              --program $<TARGET_FILE:shower> --browser ${SHOWER_CHROMIUM}
              --screenshot ${PROJECT_BINARY_DIR}/web/perseids-page.png)
    set_tests_properties(web_page PROPERTIES TIMEOUT 300)
    # The observer's site on the page: the browser's position, the night's
    # chart and words, the scan's site columns and their download.
    add_test(NAME web_site
      COMMAND ${SHOWER_NODE} ${PROJECT_SOURCE_DIR}/web/tests/site.test.mjs
              --program $<TARGET_FILE:shower> --browser ${SHOWER_CHROMIUM}
              --screenshot ${PROJECT_BINARY_DIR}/web/perseids-visibility-page.png)
    set_tests_properties(web_site PROPERTIES TIMEOUT 300)
    # The page's modules under node's own test runner (web/tests/unit/); the
    # rounding test compares the page's numbers with the texts the C++ test
    # program cli_rounding writes.
    add_test(NAME web_units COMMAND ${SHOWER_NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/unit/)
    set_tests_properties(web_units PROPERTIES TIMEOUT 120
      ENVIRONMENT "SHOWER_ROUNDING_TEXTS=$<TARGET_FILE:cli_rounding>")
  endif()
endfunction()
