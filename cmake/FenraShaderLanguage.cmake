# Generates the shader language's scanner (re2c) and parser (bison) into the build tree and compiles them into
# the given target. Both tools are required: the engine cannot read shader text without them.

find_package(BISON 3.8)
if(NOT BISON_FOUND)
    message(FATAL_ERROR "bison 3.8 or newer is needed to generate the shader grammar "
        "(Debian package 'bison'; scripts/install-deps.sh installs it)")
endif()

find_program(RE2C_EXECUTABLE re2c)
if(NOT RE2C_EXECUTABLE)
    message(FATAL_ERROR "re2c 3.0 or newer is needed to generate the shader scanner "
        "(Debian package 're2c'; scripts/install-deps.sh installs it)")
endif()
execute_process(COMMAND "${RE2C_EXECUTABLE}" --version OUTPUT_VARIABLE re2c_version_text
    RESULT_VARIABLE re2c_result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX MATCH "[0-9]+\\.[0-9.]+" RE2C_VERSION "${re2c_version_text}")
if(NOT re2c_result EQUAL 0 OR NOT RE2C_VERSION)
    message(FATAL_ERROR "${RE2C_EXECUTABLE} does not run: re2c 3.0 or newer is needed to generate the shader scanner")
elseif(RE2C_VERSION VERSION_LESS 3.0)
    message(FATAL_ERROR "re2c ${RE2C_VERSION} is too old for the shader scanner: 3.0 or newer is needed")
endif()

function(fenra_generate_shader_language target source_dir output_dir)
    file(MAKE_DIRECTORY "${output_dir}")
    set(grammar_cpp "${output_dir}/ShaderGrammar.cpp")
    set(grammar_h "${output_dir}/ShaderGrammar.h")
    set(scanner_cpp "${output_dir}/ShaderScanner.cpp")

    # -Wall -Werror: a conflict or a useless rule fails the build (the grammar also says %expect 0).
    add_custom_command(OUTPUT "${grammar_cpp}" "${grammar_h}"
        COMMAND "${BISON_EXECUTABLE}" -Wall -Werror "--header=${grammar_h}" -o "${grammar_cpp}"
            "${source_dir}/ShaderGrammar.y"
        DEPENDS "${source_dir}/ShaderGrammar.y"
        COMMENT "Generating the shader grammar"
        VERBATIM)
    add_custom_command(OUTPUT "${scanner_cpp}"
        COMMAND "${RE2C_EXECUTABLE}" -c -W -Werror --no-generation-date --no-version -o "${scanner_cpp}"
            "${source_dir}/ShaderScanner.re"
        DEPENDS "${source_dir}/ShaderScanner.re" "${grammar_h}"
        COMMENT "Generating the shader scanner"
        VERBATIM)

    target_sources(${target} PRIVATE "${grammar_cpp}" "${grammar_h}" "${scanner_cpp}")
    # The scanner is one function of some thousand states: optimising it under the sanitizers' and the coverage's
    # instrumentation takes minutes, and shader text is read in milliseconds without it. (A header precompiled
    # with optimisation does not fit an unoptimised source.)
    if(FENRA_SANITIZE AND FENRA_SANITIZED_LIBRARY_OPTIMIZATION)
        set_source_files_properties("${scanner_cpp}" PROPERTIES COMPILE_OPTIONS -O0 SKIP_PRECOMPILE_HEADERS ON)
    endif()
    target_include_directories(${target} PRIVATE "${output_dir}")
endfunction()
