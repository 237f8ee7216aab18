# Sanitizer and fuzzing builds (clang), and the choice of what a build skips.
#
#   RBU_SANITIZE      AddressSanitizer and UndefinedBehaviorSanitizer on every
#                     target; any report stops the program.
#   RBU_FUZZ          the libFuzzer targets in fuzz/ (needs clang), with the
#                     sanitizers as above; the code under test is built with
#                     coverage for the fuzzer.
#   RBU_BUILD_WINDOW  the window, the picture generator and the drawing tests;
#                     a sanitizer build of the core and rbu-sim goes without.

option(RBU_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(RBU_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(RBU_BUILD_WINDOW "Build the window, the picture generator and the drawing tests" ON)

if(RBU_SANITIZE OR RBU_FUZZ)
  # Recovering from a report would let a test pass with a fault in it; the
  # frame pointers give whole stacks in the reports.
  set(rbu_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${rbu_sanitizers} -fno-omit-frame-pointer)
  add_link_options(${rbu_sanitizers})
endif()

if(RBU_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "RBU_FUZZ needs clang (libFuzzer); configure with the sanitize preset")
  endif()
  # Coverage for the fuzzer in all the code it reaches; the fuzz targets
  # themselves link libFuzzer's main (fuzz/CMakeLists.txt).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
