# Compiler flags of the fuzzing build (PCTDIFF_FUZZ=ON), included by the
# top-level CMakeLists.txt before the libraries are defined so that the
# whole program is instrumented for coverage and checked by the sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PCTDIFF_FUZZ needs clang++ (configure with CXX=clang++)")
endif()
add_compile_options(
  -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer
  -g
  # clang's warning set differs from the one the tree is kept clean under;
  # in this build warnings are shown but do not stop it.
  -Wno-error)
add_link_options(-fsanitize=address,undefined)
