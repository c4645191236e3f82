# TBM_SANITIZE=address,undefined (or any -fsanitize= list) builds everything,
# libraries, programs and tests, with those sanitizers. A finding ends the
# program, so a test that hits one fails instead of printing and passing.
set(TBM_SANITIZE "" CACHE STRING "Sanitizers to build with, as for -fsanitize= (e.g. address,undefined)")

if(TBM_SANITIZE)
  add_compile_options(-fsanitize=${TBM_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TBM_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang links its static runtime into executables only, so a shared
    # library linked with --no-undefined would miss the runtime's symbols;
    # the shared runtime serves both.
    add_link_options(-shared-libsan)
    # That runtime lives in the compiler's own folder, which the loader does
    # not search.
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so
      OUTPUT_VARIABLE _tbm_sanitizer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(_tbm_sanitizer_runtime_dir "${_tbm_sanitizer_runtime}" DIRECTORY)
    add_link_options(-Wl,-rpath,${_tbm_sanitizer_runtime_dir})
  endif()
endif()

# TBM_FUZZ=ON (clang only) also builds the fuzz targets of tests/fuzz, with
# every library compiled for libFuzzer's coverage feedback.
option(TBM_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TBM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TBM_FUZZ needs clang: libFuzzer comes with it")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
