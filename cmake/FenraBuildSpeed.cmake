# What keeps a build tree cheap to build, so the test command stays within its budget (README, "Budget"):
# a compiler cache when present, a faster linker when present, precompiled standard and test headers, and warnings
# as errors when asked (the test command asks, so they stay at zero).

option(FENRA_WERROR "Treat compiler warnings as errors (the test command turns it on)" OFF)
if(FENRA_WERROR)
    add_compile_options(-Werror)
endif()

# A compiler cache is used when present and never required (CCACHE_DISABLE=1 turns it off for one run). It caches
# sources compiled over a precompiled header only with these allowances.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(launcher "${CMAKE_COMMAND}" -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# Every executable links the whole engine archive: the default linker spends most of a tree's link time on that.
# mold, then lld, when the compiler can drive them (scripts/install-deps.sh installs lld).
include(CheckLinkerFlag)
set(FENRA_LINKER "" CACHE STRING "Linker for -fuse-ld= (empty: mold, then lld, when available; 'default' for none)")
if(NOT FENRA_LINKER)
    foreach(candidate IN ITEMS mold lld)
        check_linker_flag(CXX "-fuse-ld=${candidate}" FENRA_HAS_LINKER_${candidate})
        if(FENRA_HAS_LINKER_${candidate})
            set(FENRA_LINKER "${candidate}" CACHE STRING "" FORCE)
            break()
        endif()
    endforeach()
endif()
if(FENRA_LINKER AND NOT FENRA_LINKER STREQUAL "default")
    add_link_options("-fuse-ld=${FENRA_LINKER}")
endif()

# Precompiled headers: the standard headers most engine sources include (PrecompiledStandardHeaders.h), for the
# unit tests gtest as well (PrecompiledTestHeaders.h). Parsing them is a large share of compiling a short source
# (over half of a unit-test source's). They are included before every C++ source of the target, so a source that
# forgets one of them still compiles there: FENRA_PCH=OFF builds without them. The gcc tree precompiles them for
# the unit tests only, so its engine sources still catch a forgotten include: besides, gcc 12 reports the standard
# library's own false positives (-Warray-bounds in std::string) in -O2 sources once its headers come from a
# precompiled header, which -Werror would turn into failures that depend on the length of the build path.
option(FENRA_PCH "Precompile the common standard headers (and gtest for the unit tests)" ON)

# Full debug information is most of an optimised gcc compile of a test source (the tests' templates); line tables
# keep file and line in backtraces and the sanitizers' reports. FENRA_FULL_DEBUG_INFO=ON restores it for gdb.
option(FENRA_FULL_DEBUG_INFO "Full debug information instead of line tables" OFF)
if(NOT FENRA_FULL_DEBUG_INFO)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options(-gline-tables-only)
    else()
        # The last -g level wins over the build type's -g.
        add_compile_options(-g1)
    endif()
endif()

function(fenra_precompile_headers target header)
    get_target_property(kind ${target} TYPE)
    if(FENRA_PCH AND (CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR kind STREQUAL "EXECUTABLE"))
        target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/${header}>")
    endif()
endfunction()

# The unit-test sources are compiled in batches (a unity build): one compiler run parses the engine headers and
# instantiates gtest's templates once for a whole batch, where file by file most of each run was spent on them. A
# batch holds test sources of one folder only, so a new test source joins its folder's batches and no other, and the
# test sources of one folder must not share file-local names (README, "Budget"). FENRA_UNITY=OFF compiles each test
# source on its own; the engine library is compiled file by file either way, so a source that forgets an include
# still fails to build.
# The gcc tree splits a folder of more than 16 test sources evenly; the clang tree compiles each folder as one batch,
# so that every two test sources of a folder meet in some build, whichever batches a new source moves the others to.
option(FENRA_UNITY "Compile the unit-test sources in batches of one folder each" ON)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(unity_batch_size 0)
else()
    set(unity_batch_size 16)
endif()
set(FENRA_UNITY_BATCH_SIZE ${unity_batch_size} CACHE STRING
    "Most test sources in one batch, a larger folder being split evenly (0: a folder is one batch)")

# fenra_unity_batches(target [kind]) batches the target's <Name><kind>.cpp sources: kind is Tests unless given (the
# benchmark executable gives Benchmark; its sources follow the same rule of file-local names).
function(fenra_unity_batches target)
    if(NOT FENRA_UNITY)
        return()
    endif()
    set(kind Tests)
    if(ARGC GREATER 1)
        set(kind "${ARGV1}")
    endif()
    get_target_property(sources ${target} SOURCES)
    set(folders)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "${kind}\\.cpp$")
            continue()
        endif()
        get_filename_component(folder "${source}" DIRECTORY)
        file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
        string(MAKE_C_IDENTIFIER "${folder}" key)
        list(APPEND folders ${key})
        list(APPEND sources_${key} "${source}")
    endforeach()
    list(REMOVE_DUPLICATES folders)
    foreach(key IN LISTS folders)
        # The folder's sources (in the sorted order they were found) in the fewest batches of at most the batch
        # size, as even as can be.
        list(LENGTH sources_${key} count)
        set(batches 1)
        if(FENRA_UNITY_BATCH_SIZE GREATER 0)
            math(EXPR batches "(${count} + ${FENRA_UNITY_BATCH_SIZE} - 1) / ${FENRA_UNITY_BATCH_SIZE}")
        endif()
        set(index 0)
        foreach(source IN LISTS sources_${key})
            math(EXPR batch "${index} * ${batches} / ${count}")
            set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${key}_${batch}")
            math(EXPR index "${index} + 1")
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # gcc warns of a class based on a type of an unnamed namespace (a test fixture, gtest's test classes derive
    # from it) when the class is not in the main source: in a batch no test source is.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
