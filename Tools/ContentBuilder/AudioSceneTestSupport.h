#pragma once
// Test support: the source tree of a project whose one scene has sound (a listener on the main camera, looping
// music that plays on awake), for the tests that build it and start it in the engine or in the player. The sound
// is generated here, so no binary file is committed. Included by tests only.

#include "tests/AudioFixtures.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace AudioScene
{
    /// The music: a 440 Hz sine of this many frames at 22050 Hz, mono.
    constexpr uint32_t kMusicFrames = 2205;

    inline const char* const kProjectSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scenes/Music.yaml"]
)";

    inline const char* const kScene = R"(# The camera hears the scene; the music loops from the start.
objects:
  - class: GameObject
    id: 1
    m_Name: "Main Camera"
    m_Component: [2, 3, 4]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
    m_LocalPosition: {x: 0, y: 0, z: -10}
  - class: Camera
    id: 3
    m_GameObject: 1
  - class: AudioListener
    id: 4
    m_GameObject: 1

  - class: GameObject
    id: 5
    m_Name: "Music"
    m_Component: [6, 7]
    m_IsActive: 1
  - class: Transform
    id: 6
    m_GameObject: 5
  - class: AudioSource
    id: 7
    m_GameObject: 5
    m_audioClip: 8
    m_PlayOnAwake: true
    Loop: true
  - class: AudioClip
    id: 8
    m_Name: "Music"
    m_3D: false
    m_Stream: 0
    import: Sounds/Music.wav
)";

    inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    /// The sources with the music scene, or with another scene text under the same name.
    inline void WriteSources(const std::filesystem::path& root, const char* scene = kScene)
    {
        WriteFile(root / "ProjectSettings.yaml", kProjectSettings);
        WriteFile(root / "Scenes/Music.yaml", scene);
        std::vector<float> music(kMusicFrames);
        for (uint32_t i = 0; i < kMusicFrames; ++i)
            music[i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / 22050.0f);
        const std::vector<uint8_t> wav = AudioFixtures::Wav(music, 1, 22050, 16);
        WriteFile(root / "Sounds/Music.wav", std::string(wav.begin(), wav.end()));
    }
} // namespace AudioScene
