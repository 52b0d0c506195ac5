#pragma once
// What the buffer, program and generator tests share: a device with a cleared target and a full viewport,
// property sheets of the tests' own (standing in for the material system's), small solid textures, and pixel
// comparisons with a rounding tolerance.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace GLES20ProgramTestSupport
{
    /// Names are interned by the tests; values are looked up by index.
    struct TestSheet
    {
        std::map<int32_t, Vector4f> vectors;
        std::map<int32_t, Matrix4x4f> matrices;
        std::map<int32_t, TextureID> textures;
    };

    inline std::vector<std::string>& PropertyNames()
    {
        static std::vector<std::string> s_Names;
        return s_Names;
    }

    inline int32_t InternProperty(const char* name)
    {
        std::vector<std::string>& names = PropertyNames();
        auto found = std::find(names.begin(), names.end(), name);
        if (found != names.end())
            return static_cast<int32_t>(found - names.begin());
        names.push_back(name);
        return static_cast<int32_t>(names.size() - 1);
    }

    inline const TestSheet* FromSheet(const Tintforge::PropertySheet* sheet)
    {
        return reinterpret_cast<const TestSheet*>(sheet);
    }

    inline const Tintforge::PropertySheet* AsSheet(const TestSheet& sheet)
    {
        return reinterpret_cast<const Tintforge::PropertySheet*>(&sheet);
    }

    inline Vector4f SheetVector(const Tintforge::PropertySheet* sheet, int32_t property)
    {
        if (sheet == nullptr)
            return Vector4f();
        auto found = FromSheet(sheet)->vectors.find(property);
        return found != FromSheet(sheet)->vectors.end() ? found->second : Vector4f();
    }

    /// Installs the test sheets as the material system's side; uninstall with ShaderPropertyAccess().
    /// getVector reads the sheets' vectors (SheetVector unless a test counts the reads).
    inline void InstallTestSheets(Vector4f (*getVector)(const Tintforge::PropertySheet*, int32_t) = &SheetVector)
    {
        ShaderPropertyAccess access;
        access.propertyIndex = &InternProperty;
        access.getVector = getVector;
        access.getFloat = [](const Tintforge::PropertySheet* sheet, int32_t property)
        { return SheetVector(sheet, property).x; };
        access.getMatrix = [](const Tintforge::PropertySheet* sheet, int32_t property)
        {
            if (sheet == nullptr)
                return Matrix4x4f();
            auto found = FromSheet(sheet)->matrices.find(property);
            return found != FromSheet(sheet)->matrices.end() ? found->second : Matrix4x4f();
        };
        access.applyTexture = [](const Tintforge::PropertySheet* sheet, int32_t property, int unit)
        {
            if (sheet == nullptr)
                return;
            auto found = FromSheet(sheet)->textures.find(property);
            if (found != FromSheet(sheet)->textures.end())
                GetGfxDevice().SetTexture(unit, found->second, TextureDimension::Tex2D);
        };
        SetShaderPropertyAccess(access);
    }

    /// A texture of one texel, sampled with nearest filtering. The active unit's binding is left as it was, so the
    /// device's record of it stays true.
    inline GLuint MakeSolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        const uint8_t rgba[4] = {r, g, b, a};
        GLint previous = 0;
        gGLES2.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLuint texture = 0;
        gGLES2.GenTextures(1, &texture);
        gGLES2.BindTexture(GL_TEXTURE_2D, texture);
        gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gGLES2.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        gGLES2.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return texture;
    }

    /// Colour channels within the tolerance: the rounding of float results to bytes may go either way.
    inline void ExpectPixelNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                int tolerance = 1)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }
} // namespace GLES20ProgramTestSupport

/// The device, the viewport over the whole target, and the target cleared to opaque black.
class GLES20DrawTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        if (m_Device == nullptr)
            return;
        m_Device->SetViewport(0, 0, GLES20TestSupport::kSize, GLES20TestSupport::kSize);
        m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }
};
