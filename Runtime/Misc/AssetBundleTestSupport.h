#pragma once
// Test helpers for asset bundles (test code only): bundle files written by our own object-file writer, wrapped
// as streamed bundles by our bundle writer, and streams decoded from them.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/WebStream/FenraWebStream.h"
#include "tests/StreamedBundleWriter.h"

#include <string>
#include <vector>

namespace BundleTest
{
    constexpr int32_t kTexture2D = 28;
    inline constexpr const char* kIndexFile = "CustomAssetBundle-hero";

    /// The first file of a bundle: its AssetBundle at path ID 1 names "hero", a texture (path ID 2) that needs the
    /// texture at path ID 3 read with it, as entry and as main asset.
    inline std::string IndexFileBytes(const std::vector<AssetBundleScriptInfo>& scripts = {})
    {
        LoadingTest::FileBuilder builder;
        auto& bundle = builder.Create<AssetBundle>(AssetBundle::kClassID, 1);
        auto& hero = builder.Create<NamedObject>(kTexture2D, 2);
        hero.SetName("Hero");
        auto& companion = builder.Create<NamedObject>(kTexture2D, 3);
        companion.SetName("Companion");
        bundle.SetName("hero bundle");
        bundle.GetPreloadTable().push_back(PPtr<Object>(&companion));
        AssetInfo info;
        info.preloadIndex = 0;
        info.preloadSize = 1;
        info.asset = PPtr<Object>(&hero);
        bundle.GetContainer().insert({"hero", info});
        bundle.GetMainAssetInfo() = info;
        bundle.GetScriptCompatibility() = scripts;
        const std::vector<uint8_t> bytes = builder.Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    /// A file with one texture, for the files after the first.
    inline std::string AssetFileBytes(const std::string& name)
    {
        LoadingTest::FileBuilder builder;
        builder.Create<NamedObject>(kTexture2D, 1).SetName(name.c_str());
        const std::vector<uint8_t> bytes = builder.Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    inline std::string HeroBundle(const std::vector<AssetBundleScriptInfo>& scripts = {})
    {
        return StreamedBundleWriter::Bundle({{kIndexFile, IndexFileBytes(scripts)}});
    }

    /// A script manager in the manager table while it lives, with the script assets a test adds (assembly
    /// "Game.dll").
    class ScopedScripts
    {
    public:
        ScopedScripts() : m_Manager(ObjectTest::Create<MonoManager>(MonoManager::kClassID))
        {
            SetGameManager(ManagerSlot::kMonoManager, m_Manager);
        }
        ~ScopedScripts()
        {
            for (MonoScript* script : m_Scripts)
                DestroyObjectImmediate(script);
            SetGameManager(ManagerSlot::kMonoManager, nullptr);
            DestroyObjectImmediate(m_Manager);
        }
        ScopedScripts(const ScopedScripts&) = delete;
        ScopedScripts& operator=(const ScopedScripts&) = delete;

        void Add(const char* className, const char* space, uint32_t hash)
        {
            auto* script = ObjectTest::Create<MonoScript>(MonoScript::kClassID);
            script->m_ClassName = className;
            script->m_Namespace = space;
            script->m_AssemblyName = "Game.dll";
            script->m_PropertiesHash = hash;
            m_Manager->AddScript(*script);
            m_Scripts.push_back(script);
        }

    private:
        MonoManager* m_Manager;
        std::vector<MonoScript*> m_Scripts;
    };

    /// A stream decoded from the bytes into memory; the caller releases it.
    inline FenraWebStream* DecodedStream(const std::string& bundle)
    {
        FenraWebStream* stream = new FenraWebStream(nullptr, 0);
        stream->Retain();
        stream->AddData(reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size(), true);
        EXPECT_TRUE(stream->WaitForCompletion()) << (stream->GetError() != nullptr ? stream->GetError() : "");
        return stream;
    }
} // namespace BundleTest
