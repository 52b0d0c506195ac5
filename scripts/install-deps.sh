#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the player need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    # the test command checks the sources' formatting
    clang-format
    # a faster linker for both trees (used when present)
    lld
    # tests and benchmarks; System.Numerics.Vectors is the managed math benchmark's baseline
    googletest libgtest-dev libgmock-dev libbenchmark-dev libmono-system-numerics-vectors4.0-cil
    python3
    # device information: keyed hashes of the machine ID
    libssl-dev
    # object model: the instance-ID map (header-only dense hash map)
    libsparsehash-dev
    # script host: the Mono runtime, its embedding headers and the C# compiler for the managed assemblies
    mono-runtime mono-mcs libmono-2.0-dev
    # web requests (HTTP, HTTPS, file) and the streamed-bundle decoder; openssl makes the tests' throw-away
    # certificate, xz is the decode benchmark's baseline
    libcurl4-openssl-dev liblzma-dev openssl xz-utils
    # graphics device: OpenGL ES 2.0 and EGL (Mesa, llvmpipe renders without a GPU), SDL2 for the window
    libgles-dev libegl-dev libgles2-mesa-dev libegl1-mesa-dev libsdl2-dev
    # image files: PNG decoding and encoding (textures, screenshots), JPEG decoding (textures)
    libpng-dev zlib1g-dev libjpeg62-turbo-dev
    # image-file tests: real PNG icons to decode
    adwaita-icon-theme
    # content builder and dump: the text sources under Assets/ are YAML
    libyaml-cpp-dev
    # content builder: the mesh importer reads OBJ files with tinyobjloader
    libtinyobjloader-dev
    # physics world: Bullet, single precision (the "bullet" pkg-config module, never "bullet-float64")
    libbullet-dev
    # audio kit: OpenAL Soft plays the mixed blocks (and renders the tests' loopback device)
    libopenal-dev
    # audio kit decoders: Ogg Vorbis (libvorbisfile; libvorbisenc makes the tests' Ogg fixtures)
    libvorbis-dev
    # audio kit decoders: MPEG audio, gapless
    libmpg123-dev
    # audio kit decoders: tracker modules (IT, XM, S3M, MOD)
    libopenmpt-dev
    # audio kit: the spectrum's FFT
    libkissfft-dev
    # audio tests: MP3 fixtures are encoded with LAME
    libmp3lame-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
