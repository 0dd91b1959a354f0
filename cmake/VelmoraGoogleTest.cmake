# googletest as GTest::gtest and GTest::gtest_main. Natively the distribution's
# build for this architecture (Debian: libgtest-dev, libgtest-dev:i386); the
# distribution has none for mingw-w64, so there it is built from its sources
# (Debian: googletest, in /usr/src/googletest, or VELMORA_GOOGLETEST_SOURCE).
if(NOT WIN32)
  find_package(GTest CONFIG QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  set(VELMORA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest's sources, for builds without a packaged one")
  if(NOT EXISTS ${VELMORA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "googletest not found: install libgtest-dev for this architecture, or its sources "
      "(Debian: googletest) and set VELMORA_GOOGLETEST_SOURCE")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VELMORA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)  # googletest before 1.11 names them only gtest and gtest_main
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
