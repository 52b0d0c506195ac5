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
    OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "[0-9]+\\.[0-9.]+" RE2C_VERSION "${re2c_version_text}")
if(RE2C_VERSION VERSION_LESS 3.0)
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
    target_include_directories(${target} PRIVATE "${output_dir}")
endfunction()
