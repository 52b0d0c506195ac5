#!/usr/bin/env python3
"""Fails when an engine file includes a file of a higher layer, when two folders of the middle layer include each
other, when an engine file is in no layer, or when the graphics API is called outside the device.

The layers, lowest first, are written down in the README's layout section; this table is the same list, with the
middle layer (the components and subsystems) in floors. A file belongs to the longest folder of the table that
holds it, and may include files of its own layer or floor and of any lower one; folders that share a floor may
include each other one way only. Tests, benchmarks and fuzzers stand above every layer: they may reach whatever
they exercise, so their includes are not checked (nor is what includes them).

    --count   prints the upward folder arrows and the two-way folder pairs, with their counts, and passes
"""
import os
import re
import sys

LAYERS = [
    ("core", ["Runtime/Utilities", "Runtime/Threads", "Runtime/Math", "Runtime/Geometry"]),
    ("device", ["Runtime/GfxDevice"]),
    ("objects and files", ["Runtime/BaseClasses", "Runtime/Serialize"]),
    # The middle layer, in floors: what textures, services and input are made of first, then what draws, then what
    # moves and sounds, the terrain over physics, then the GUI on top.
    ("textures and transforms", ["Runtime/Graphics"]),
    ("streams and services", ["Runtime/WebStream", "Runtime/Misc", "Runtime/Export", "Runtime/Network"]),
    ("time and input", ["Runtime/Input"]),
    ("shaders and materials", ["Runtime/Shaders"]),
    ("scene and cameras", ["Runtime/Camera"]),
    ("renderers", ["Runtime/Filters"]),
    ("render loops and screen layers", ["Runtime/Camera/RenderLoops", "Runtime/Camera/RenderLayers"]),
    ("physics, audio and animation", ["Runtime/Dynamics", "Runtime/Audio", "Runtime/Animation"]),
    ("terrain", ["Runtime/Terrain"]),
    ("GUI", ["Runtime/GUI"]),
    ("script boundary", ["Runtime/Scripting"]),
    ("script host and bindings", ["Runtime/Mono", "Runtime/ScriptBindings"]),
    ("the player's composition", ["Runtime/Player"]),
    ("platform", ["PlatformDependent"]),
]

# Includes that point up on purpose, each with its reason. Keep this short.
ALLOWED = {
    # Destroying or deactivating a game object walks its children, which the transform holds: the object model
    # knows this one component by name.
    ("Runtime/BaseClasses/GameObjectUtility.cpp", "Runtime/Graphics/Transform.h"):
        "the hierarchy lives in the transform",
    # A bundle's script records are compared with the player's scripts of the same name.
    ("Runtime/Misc/AssetBundleUtility.cpp", "Runtime/Mono/MonoScript.h"):
        "bundle script hashes against the player's scripts",
    # A shader is a text asset; the text asset's header itself includes only objects and files.
    ("Runtime/Shaders/Shader.h", "Runtime/Scripting/TextAsset.h"):
        "a shader is a text asset",
    ("Runtime/Shaders/CGProgram.h", "Runtime/Scripting/TextAsset.h"):
        "a program asset is a text asset",
}

# The graphics API is the device's alone; the platform layer's one file that makes a context may call it too.
GRAPHICS_API_FOLDERS = ("Runtime/GfxDevice/",)
GRAPHICS_API_FILES = ("PlatformDependent/Linux/GLContext.cpp",)
GRAPHICS_API = re.compile(r'(?<![\w.>])(?:gl[A-Z]\w*\s*\(|gGLES[12]\b|egl[A-Z]\w*\s*\()'
                          r'|^\s*#\s*include\s+[<"](?:GLES2?|EGL|GL)/|GLES(?:20|11)Functions\.h', re.MULTILINE)

TEST_SUFFIXES = ("Tests.cpp", "Benchmark.cpp", "Fuzzer.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


MIDDLE = range(next(i for i, (name, _) in enumerate(LAYERS) if name == "textures and transforms"),
               next(i for i, (name, _) in enumerate(LAYERS) if name == "script boundary"))


def layer_of(path):
    """(index, name, folder) of the layer and table folder holding path, or None outside the table. The longest
    folder prefix wins."""
    best = None
    for index, (name, folders) in enumerate(LAYERS):
        for folder in folders:
            if path.startswith(folder + "/") and (best is None or len(folder) > len(best[2])):
                best = (index, name, folder)
    return best


def is_test_support(path):
    base = os.path.basename(path)
    stem = os.path.splitext(base)[0]
    return base.endswith(TEST_SUFFIXES) or "TestSupport" in stem or "Test" in stem and path.endswith(".h") \
        or "FuzzSupport" in stem


def may_call_graphics_api(path):
    return path.startswith(GRAPHICS_API_FOLDERS) or path in GRAPHICS_API_FILES


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    count_only = "--count" in sys.argv
    upward = []
    allowed = []
    api_calls = []
    unplaced = []
    folder_includes = {}
    for top in ("Runtime", "PlatformDependent"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                if is_test_support(path):
                    continue
                own = layer_of(path)
                if own is None and path.startswith("Runtime/"):
                    unplaced.append(path)
                with open(os.path.join(root, path), encoding="utf-8") as source:
                    text = source.read()
                if not may_call_graphics_api(path):
                    for match in GRAPHICS_API.finditer(text):
                        line = text.count("\n", 0, match.start()) + 1
                        api_calls.append((path, line, match.group(0).strip()))
                for included in INCLUDE.findall(text):
                    target = layer_of(included)
                    if own is not None and target is not None and own[2] != target[2] and own[0] in MIDDLE \
                            and target[0] == own[0]:
                        folder_includes.setdefault((own[2], target[2]), []).append((path, included))
                    if own is None or target is None or target[0] <= own[0]:
                        continue
                    if ALLOWED.get((path, included)):
                        allowed.append((path, included))
                        continue
                    upward.append((path, included, own[1], target[1]))

    arrows = sorted({(os.path.dirname(p), os.path.dirname(i)) for p, i, _, _ in upward})
    pairs = sorted((a, b) for a, b in folder_includes if a < b and (b, a) in folder_includes)
    if count_only:
        for source, target in arrows:
            print(f"{source} -> {target}")
        for a, b in pairs:
            print(f"{a} <-> {b}")
        print(f"{len(arrows)} upward folder arrows, {len(upward)} includes; {len(pairs)} two-way folder pairs; "
              f"{len(allowed)} allowed includes; {len(api_calls)} graphics API uses outside the device")
        return 0
    for path in unplaced:
        print(f"{path}: in no layer; give its folder a row (scripts/check-layers.py and the README)", file=sys.stderr)
    for a, b in pairs:
        for source, target in (a, b), (b, a):
            for path, included in folder_includes[(source, target)]:
                print(f"{path}: includes {included}: {source} and {target} include each other", file=sys.stderr)
    for path, included, own, target in upward:
        print(f"{path}: includes {included}: {own} may not include {target}", file=sys.stderr)
    for path, line, use in api_calls:
        print(f"{path}:{line}: {use}: only the device and the context's maker call the graphics API", file=sys.stderr)
    if upward:
        print(f"{len(upward)} includes point up the layers (see the README's layout section)", file=sys.stderr)
    if pairs:
        print(f"{len(pairs)} pairs of folders on one floor include each other: one way only", file=sys.stderr)
    if api_calls:
        print(f"{len(api_calls)} graphics API uses outside the device", file=sys.stderr)
    return 1 if upward or api_calls or unplaced or pairs else 0


if __name__ == "__main__":
    sys.exit(main())
