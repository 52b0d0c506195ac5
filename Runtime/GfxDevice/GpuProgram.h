#pragma once
// GPU programs of shader passes.
//
// Shader passes carry program texts compiled offline into several dialects, each text beginning with a prefix
// that names its dialect. CreateGpuProgram turns a text into a program and shares identical texts: the
// process-wide cache maps every distinct text to one program (or to nothing, for texts this platform cannot run).
// A program lives while some pass holds a reference; the last Release deletes it and leaves the cache.
// Main thread only.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class ChannelAssigns;

namespace Tintforge
{
    class PropertySheet;
} // namespace Tintforge

enum class GpuProgramKind : int32_t
{
    Unknown = -1,
    /// A GLSL ES program ("!!GLES").
    GlslES = 2,
};

/// The uniforms of one linked program, resolved to shader properties once, at creation.
class GpuProgramParameters
{
public:
    struct VectorParameter
    {
        int location;
        int32_t property;
        /// 1 to 4 floats.
        int dimension;
        /// Where the value starts in the program's value storage, in floats.
        int valueOffset;
    };
    struct MatrixParameter
    {
        int location;
        int32_t property;
        int rows;
        int columns;
        int valueOffset;
    };
    struct TextureParameter
    {
        int location;
        int32_t property;
        /// Tex2D or Cube.
        TextureDimension dimension;
    };

    void AddVectorParam(int location, int32_t property, int dimension);
    void AddMatrixParam(int location, int32_t property, int rows, int columns);
    void AddTextureParam(int location, int32_t property, TextureDimension dimension);

    const std::vector<VectorParameter>& GetVectorParams() const { return m_Vectors; }
    const std::vector<MatrixParameter>& GetMatrixParams() const { return m_Matrices; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_Textures; }
    /// The matrices the device computes and uploads itself, by device-matrix position.
    DeviceMatrixParamTable& GetDeviceMatrices() { return m_DeviceMatrices; }
    const DeviceMatrixParamTable& GetDeviceMatrices() const { return m_DeviceMatrices; }
    /// Bytes of value storage the parameters take: 16 per vector, 64 per matrix, 80 per texture.
    int GetValuesSize() const { return m_ValuesSize; }

    void Clear() { *this = GpuProgramParameters(); }

private:
    std::vector<VectorParameter> m_Vectors;
    std::vector<MatrixParameter> m_Matrices;
    std::vector<TextureParameter> m_Textures;
    DeviceMatrixParamTable m_DeviceMatrices;
    int m_ValuesSize = 0;
};

class GpuProgram
{
public:
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    /// Binds the program for the next draw. GLSL ES programs are bound by the device at GfxDevice::BeforeDrawCall
    /// instead, and do nothing here.
    virtual void ApplyGpuProgram(const Tintforge::PropertySheet* properties) = 0;
    /// Which vertex channel feeds which input; null when the program says nothing about it.
    virtual const ChannelAssigns* GetChannels() const { return nullptr; }
    virtual const GpuProgramParameters* GetParams() const { return nullptr; }

    GpuProgramKind GetKind() const { return m_Kind; }
    bool IsSupported() const { return !m_NotSupported; }
    int GetReferenceCount() const { return m_ReferenceCount; }

    /// Drops one reference; the last one deletes the program and removes it from the cache.
    void Release();

protected:
    explicit GpuProgram(GpuProgramKind kind) : m_Kind(kind) {}
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }

private:
    friend GpuProgram* CreateGpuProgram(const std::string& source, std::vector<std::string>* shaderErrors);

    int m_ReferenceCount = 1;
    /// The program's key in the cache; null for a program the cache does not hold.
    const std::string* m_CacheKey = nullptr;
    GpuProgramKind m_Kind;
    bool m_NotSupported = false;
};

/// A program of one of the GL dialects: keeps its text.
class GpuProgramGL : public GpuProgram
{
public:
    /// Tells the device before the program goes.
    ~GpuProgramGL() override;

    const std::string& GetSource() const { return m_Source; }

protected:
    explicit GpuProgramGL(GpuProgramKind kind) : GpuProgram(kind) {}

    std::string m_Source;
};

/// The program for a program text, shared with every earlier caller of the same text (one more reference), or null
/// when this platform has none for it. Messages about the text that belong to the shader being loaded ("Empty
/// program string", "Unrecognized program string: ...") are appended to shaderErrors when it is given.
GpuProgram* CreateGpuProgram(const std::string& source, std::vector<std::string>* shaderErrors);

/// Whether a program text can run here. Texts of unknown dialects count as usable.
bool CanUseGpuProgram(const std::string& source);

struct GpuProgramCacheStats
{
    /// Texts classified for the first time.
    int created = 0;
    /// Texts found again that had a program.
    int hits = 0;
    /// Entries in the cache, empty ones included.
    int entries = 0;
};
GpuProgramCacheStats GetGpuProgramCacheStats();
