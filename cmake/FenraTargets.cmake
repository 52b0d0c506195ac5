# How sources find their targets. Files join targets by name, so a new unit needs no CMake edit:
#   <Name>.cpp           the engine library (fenra_runtime)
#   <Name>Tests.cpp      the unit-test executable (fenra_tests)
#   <Name>Benchmark.cpp  the benchmark executable (fenra_bench)
#   <Name>Fuzzer.cpp     a libFuzzer target each (fuzz_<Name>, in fenra_fuzz), seeds in FuzzCorpus/<Name>/ beside it
# Folders whose sources are plain engine code: Runtime/ and PlatformDependent/.

set(FENRA_ENGINE_SOURCE_ROOTS
    "${CMAKE_SOURCE_DIR}/Runtime"
    "${CMAKE_SOURCE_DIR}/PlatformDependent")

function(fenra_collect_sources out_var pattern)
    set(result)
    foreach(root IN LISTS FENRA_ENGINE_SOURCE_ROOTS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root}/${pattern}")
        list(APPEND result ${found})
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

function(fenra_engine_sources out_var)
    fenra_collect_sources(all "*.cpp")
    fenra_collect_sources(all_c "*.c")
    list(APPEND all ${all_c})
    list(FILTER all EXCLUDE REGEX "(Tests|Benchmark|Fuzzer)\\.cpp$")
    # The player's process entry and the tools' mains live in their own executables.
    list(FILTER all EXCLUDE REGEX "/Main\\.cpp$")
    set(${out_var} ${all} PARENT_SCOPE)
endfunction()

# In the fuzzing tree, the code the fuzzers reach (the engine and content libraries) carries libFuzzer's coverage
# instrumentation; each fuzzer adds libFuzzer's main. The unit-test sources stay uninstrumented: compiling the
# instrumentation costs them several times their plain compile time and measures nothing. In the sanitizer tree
# the same libraries get FENRA_SANITIZED_LIBRARY_OPTIMIZATION.
function(fenra_library_tree_options target)
    if(FENRA_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
        target_link_options(${target} INTERFACE -fsanitize=fuzzer-no-link)
    endif()
    if(FENRA_SANITIZE AND FENRA_SANITIZED_LIBRARY_OPTIMIZATION)
        target_compile_options(${target} PRIVATE ${FENRA_SANITIZED_LIBRARY_OPTIMIZATION})
    endif()
endfunction()

# Static registration (class registry, test fixtures) lives in objects nobody references by name:
# link the whole archive so none of it is dropped.
function(fenra_link_engine target)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,fenra_runtime>")
endfunction()

# The content tools (Tools/) have a library of their own outside the engine; their Tests, Benchmark and Fuzzer
# files join the same executables as the engine's.
set(FENRA_TOOL_SOURCE_ROOT "${CMAKE_SOURCE_DIR}/Tools")

function(fenra_collect_tool_sources out_var pattern)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${FENRA_TOOL_SOURCE_ROOT}/${pattern}")
    set(${out_var} ${found} PARENT_SCOPE)
endfunction()
