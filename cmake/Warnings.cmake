# Warnings.cmake — the warning set every target of ours builds with.
function(kelvory_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    -Wformat=2 -Wmissing-declarations)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wduplicated-cond -Wlogical-op)
  endif()
  if(KELVORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kelvory_test(<name> SOURCES ... LIBS ... [ENVIRONMENT_MODIFICATION <one modification>]): one
# GoogleTest executable registered with ctest, its tests run with the modification applied.
function(kelvory_test name)
  cmake_parse_arguments(T "" "ENVIRONMENT_MODIFICATION" "SOURCES;LIBS" ${ARGN})
  # Every test program tells the sanitizer's leak checker about the libraries' own caches.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/LeakSuppressions.cpp)
  kelvory_warnings(${name})
  # A test program's own sources build without optimisation; the libraries under test keep the
  # build's level. Optimising the test bodies' many checks took most of the suite's build time
  # (a test file several times as long as unoptimised) and sped up nothing that is tested.
  target_compile_options(${name} PRIVATE -O0)
  # A test program's files are compiled several to a unit: each file alone spent most of its time
  # in the same GoogleTest, Qt and standard headers. The files of one program therefore keep their
  # file-local names (anonymous namespaces, using-directives) apart from one another's.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_ENVIRONMENT_MODIFICATION)
    list(APPEND properties ENVIRONMENT_MODIFICATION "${T_ENVIRONMENT_MODIFICATION}")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()
