#pragma once
// Test support for passes: stand-in GPU programs that need no device, and passes made in code the way the shader
// compiler makes them.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Tintforge/CombinerEncoding.h"
#include "Runtime/Shaders/Tintforge/Pass.h"

#include <memory>

namespace PassTest
{
    /// A program that only reports what a test gives it; counts how many of its kind are alive.
    class TestProgram : public GpuProgram
    {
    public:
        explicit TestProgram(bool supported = true) : GpuProgram(GpuProgramKind::Unknown)
        {
            SetNotSupported(!supported);
            ++Alive();
        }
        ~TestProgram() override { --Alive(); }

        void ApplyGpuProgram(const Tintforge::PropertySheet*) override {}
        const ChannelAssigns* GetChannels() const override { return channels.get(); }
        const GpuProgramParameters* GetParams() const override { return &params; }

        static int& Alive()
        {
            static int s_Alive = 0;
            return s_Alive;
        }

        std::unique_ptr<ChannelAssigns> channels;
        GpuProgramParameters params;
    };

    /// Owns one reference of a pass for the test's lifetime.
    struct PassHandle
    {
        Tintforge::Pass* pass;
        explicit PassHandle(Tintforge::PassKind kind = Tintforge::PassKind::Normal) : pass(new Tintforge::Pass(kind)) {}
        ~PassHandle() { pass->Release(); }
        PassHandle(const PassHandle&) = delete;
        PassHandle& operator=(const PassHandle&) = delete;
        Tintforge::Pass* operator->() const { return pass; }
        Tintforge::Pass& operator*() const { return *pass; }
    };

    /// A stage on the texture property: "combine texture * primary" for colour and alpha.
    inline Tintforge::TextureStage ModulateStage(const char* texture)
    {
        namespace E = Tintforge::CombinerEncoding;
        Tintforge::TextureStage stage;
        stage.texture = FastPropertyName(texture);
        stage.colorCombiner = E::Make(1, E::Operator::Modulate, 3, 1);
        stage.alphaCombiner = E::Make(1, E::Operator::Modulate, 3, 1);
        return stage;
    }
} // namespace PassTest
