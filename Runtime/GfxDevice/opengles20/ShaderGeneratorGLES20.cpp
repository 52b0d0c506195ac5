/*
 * Emulates the fixed-function pipeline by writing GLSL for the current state. FillFixedFunctionKey
 * condenses the state into a key, the two generators turn a key into vertex and fragment source,
 * and GetFixedFunctionProgram compiles and links them on first use. Programs and both kinds of
 * shader are cached separately, so keys that differ only in what one stage ignores share the other
 * stage's shader. Whatever a generator reads from the key must therefore also be in that stage's
 * signature, or a cached shader would be returned for the wrong state. The caches are one shared
 * static object without locking, and creating entries needs a current GL context.
 */
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include "Runtime/GfxDevice/opengles20/CombinerGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <array>
#include <map>

// Index of this file:
// [SECTION] Keys
// [SECTION] Vertex shaders
// [SECTION] Fragment shaders
// [SECTION] Caches

namespace
{
    constexpr int kUnits = FixedFunctionKey::kMaxUnits;
    constexpr int kMaxLights = 4;

    // The parts of a key each cache is ordered by, field by field.
    using ProgramSignature = std::array<int64_t, 9 + kUnits * 4 + 2>;
    using VertexSignature = std::array<int64_t, 9 + kUnits * 2>;
    using FragmentSignature = std::array<int64_t, 2 + kUnits * 4 + 2>;

    // std::map keeps its elements in place when others are inserted, which lets
    // GetFixedFunctionProgram hand out references that last until
    // ClearFixedFunctionProgramsGLES20.
    struct Caches
    {
        std::map<ProgramSignature, GLES20LinkedProgram> programs;
        std::map<VertexSignature, GLuint> vertexShaders;
        std::map<FragmentSignature, GLuint> fragmentShaders;
        FixedFunctionGeneratorStats stats;
    };

    Caches& GetCaches()
    {
        static Caches s_Caches;
        return s_Caches;
    }

    // Writers of the signature fields, in the order the caches compare them.
    void AppendVertexState(const FixedFunctionKey& key, int64_t*& out)
    {
        // Nine values, matching the 9 in ProgramSignature and VertexSignature. Adding a field here
        // without enlarging those arrays would write past their end.
        for (int64_t value :
             {int64_t(key.lighting), int64_t(key.separateSpecular), int64_t(key.allLightsDirectional),
              int64_t(key.lightCount), int64_t(key.constantColor), int64_t(key.colorMaterialAmbientAndDiffuse),
              int64_t(key.colorMaterialEmission), int64_t(key.fogMode), int64_t(key.unitCount)})
            *out++ = value;
    }

    // Writes every unit, used or not, so the length is fixed: four values a unit with combiners,
    // two without. The pointer is passed by reference, so each writer continues where the previous
    // one stopped.
    void AppendUnits(const FixedFunctionKey& key, bool withCombiners, int64_t*& out)
    {
        for (int unit = 0; unit < kUnits; ++unit)
        {
            *out++ = key.cubeFlags[unit];
            *out++ = key.texGenModes[unit];
            // Combiners affect only the fragment stage. Leaving them out lets materials that blend
            // their textures differently share one vertex shader.
            if (!withCombiners)
                continue;
            *out++ = static_cast<int64_t>(key.colorCombiners[unit]);
            *out++ = static_cast<int64_t>(key.alphaCombiners[unit]);
        }
    }

    void AppendFragmentTail(const FixedFunctionKey& key, int64_t*& out)
    {
        *out++ = key.reserved;
        *out++ = key.alphaTest;
    }

    // Covers what both shader signatures cover, so equal program signatures imply the same vertex
    // and the same fragment shader.
    ProgramSignature GetProgramSignature(const FixedFunctionKey& key)
    {
        ProgramSignature s{};
        int64_t* out = s.data();
        AppendVertexState(key, out);
        AppendUnits(key, true, out);
        AppendFragmentTail(key, out);
        return s;
    }

    VertexSignature GetVertexSignature(const FixedFunctionKey& key)
    {
        VertexSignature s{};
        int64_t* out = s.data();
        AppendVertexState(key, out);
        AppendUnits(key, false, out);
        return s;
    }

    // Lighting and material fields are absent, because the fragment shader sees their result only
    // through v_color. A lit and an unlit key with the same textures, fog and alpha test thus
    // share one fragment shader.
    FragmentSignature GetFragmentSignature(const FixedFunctionKey& key)
    {
        FragmentSignature s{};
        int64_t* out = s.data();
        *out++ = key.fogMode;
        *out++ = key.unitCount;
        AppendUnits(key, true, out);
        AppendFragmentTail(key, out);
        return s;
    }

    // Guards the per-unit arrays against a key that was not filled by FillFixedFunctionKey, which
    // already clamps the count.
    int GetUnitCount(const FixedFunctionKey& key)
    {
        return std::clamp(key.unitCount, 0, kUnits);
    }

    bool IsObjectTexGen(const FixedFunctionKey& key, int unit)
    {
        return key.texGenModes[unit] == static_cast<int32_t>(TexGenMode::Object);
    }

    // The varying that carries a unit's texture coordinate: a direction for cube maps, the projective object
    // coordinate for object-linear generation, else a plain 2D coordinate.
    std::string GetTexCoordVarying(const FixedFunctionKey& key, int unit)
    {
        // The cube test comes first, so a cube map keeps its direction even if object generation
        // is set. Both generators declare the varying through this function, since linking fails
        // when the two stages disagree on its type.
        if (key.cubeFlags[unit] != 0)
            return FormatString("varying highp vec3 v_texCoord%d;\n", unit);
        if (IsObjectTexGen(key, unit))
            return FormatString("varying highp vec4 v_texGenObjCoord%d;\n", unit);
        return FormatString("varying highp vec2 v_texCoord%d;\n", unit);
    }

    std::string TextureMatrix(int unit)
    {
        return FormatString("glstate_matrix_texture%d", unit);
    }

    // [SECTION] Vertex shaders

    const char* DiffuseSource(const FixedFunctionKey& key)
    {
        // Used for the diffuse colour in computeLighting and for the final alpha, so both follow
        // the same source when the vertex colour replaces the material.
        return key.colorMaterialAmbientAndDiffuse != 0 ? "vertexColor" : "_glesFrontMaterial.diffuse";
    }

    void AppendLightingDeclarations(std::string& s, const FixedFunctionKey& key)
    {
        s += "struct LightModelParameters {\n";
        s += "    vec4 ambient;\n";
        s += "};\n";
        s += "struct MaterialParameters {\n";
        s += "    vec4 emission;\n";
        s += "    vec4 ambient;\n";
        s += "    vec4 diffuse;\n";
        s += "    vec4 specular;\n";
        s += "    float shininess;\n";
        s += "};\n";
        s += "uniform LightModelParameters _glesLightModel;\n";
        s += "uniform MaterialParameters _glesFrontMaterial;\n";
        // With no lights only the ambient and emission terms are emitted, and these need just the
        // two structs above. The functions and light uniforms below would go unused.
        if (key.lightCount == 0)
            return;

        s += "struct LightSourceParameters {\n";
        s += "    vec4 diffuse;\n";
        s += "    vec4 position;\n";
        s += "    vec3 spotDirection;\n";
        s += "    vec4 atten;\n";
        s += "};\n";
        s += "uniform vec4 glstate_lightmodel_ambient;\n";
        // Declares four sets whatever the light count. AppendLighting uses only those it needs.
        for (int light = 0; light < kMaxLights; ++light)
        {
            s += FormatString("uniform vec4 fenra_LightColor%d;\n", light);
            s += FormatString("uniform vec4 fenra_LightPosition%d;\n", light);
            s += FormatString("uniform vec4 glstate_light%d_spotDirection;\n", light);
            s += FormatString("uniform vec4 fenra_LightAtten%d;\n", light);
        }
        s += "uniform mat3 _glesNormalMatrix;\n";

        // Works for both kinds of light position without a branch. From (0,0,-5,1), a position
        // (0,0,0,1) gives the offset (0,0,5), while a direction (0,1,0,0) gives (0,1,0) wherever
        // the vertex is.
        s += "\nvec3 direction (vec4 from, vec4 to)\n";
        s += "{\n";
        s += "    return (to.xyz * from.w - from.xyz * to.w);\n";
        s += "}\n";

        s += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n";
        s += "{\n";
        // Surfaces facing away give a negative dot product; clamping to 0 keeps them from
        // subtracting light.
        s += "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
        s += std::string("    vec3 color = NdotL * ") + DiffuseSource(key) + ".rgb * light.diffuse.rgb;\n";
        if (key.separateSpecular != 0)
        {
            // Keeps highlights off surfaces turned away from the light, where the half vector
            // could still lie close to the normal.
            s += "    if (NdotL > 0.0)\n";
            s += "    {\n";
            // Uses +z in eye space as the direction to the viewer for every vertex, which avoids
            // needing the eye position, at the price of slightly shifted highlights near the
            // screen's edges.
            s += "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n";
            s += "        float HdotN = max(dot(eyeNormal, h), 0.0);\n";
            s += "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
                 "light.diffuse.rgb;\n";
            s += "    }\n";
        }
        s += "    return color;\n";
        s += "}\n";

        s += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n";
        s += "{\n";
        // The position is used as a direction without normalising, so the uniform must already
        // hold a unit vector in eye space.
        s += "    vec3 dirToLight = light.position.xyz;\n";
        s += "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n";
        s += "}\n";

        s += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
             "vertexColor)\n";
        s += "{\n";
        s += "    vec3 dirToLight = direction(eyePosition, light.position);\n";
        // Taken before the vector is normalised, because the attenuation needs the real distance.
        // With atten.z at 0.25, a light 2 units away gives 1 / (1 + 0.25 * 4) = 0.5.
        s += "    float distSqr = dot(dirToLight, dirToLight);\n";
        s += "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n";
        s += "    dirToLight *= inversesqrt(distSqr);\n";
        s += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n";
        // atten.x is the cosine at which the cone starts and atten.y the slope from there: with
        // 0.5 and 2.0, a rho of 0.75 gives 0.5. With -1.0 and 1.0 the result is 1 for any rho, so
        // a point light passes through the same code.
        s += "    float spotAtt = clamp((rho - light.atten.x) * light.atten.y, 0.0, 1.0);\n";
        s +=
            "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n";
        s += "}\n";
    }

    void AppendTexCoords(std::string& s, const FixedFunctionKey& key)
    {
        for (int unit = 0; unit < GetUnitCount(key); ++unit)
        {
            const std::string matrix = TextureMatrix(unit);
            if (key.cubeFlags[unit] != 0)
            {
                s += FormatString("    v_texCoord%d = vec3(%s * _glesMultiTexCoord%d);\n", unit, matrix.c_str(), unit);
                // The transformed coordinate serves as the normal here. It is copied first because
                // the next line overwrites v_texCoord with the reflected direction.
                if (key.texGenModes[unit] == static_cast<int32_t>(TexGenMode::CubeReflect))
                {
                    // One name per unit, so several reflecting units do not declare the same variable.
                    s += FormatString("    vec3 n%d = v_texCoord%d.xyz;\n", unit, unit);
                    s +=
                        FormatString("    v_texCoord%d = reflect(eyePosition.xyz * eyePosition.w, n%d);\n", unit, unit);
                }
            }
            else if (IsObjectTexGen(key, unit))
            {
                // Stays undivided. Interpolating after a division by w would bend a projected
                // texture across large triangles, so the fragment shader divides instead.
                s += FormatString("    v_texGenObjCoord%d = (%s * _glesMultiTexCoord%d).xyzw;\n", unit, matrix.c_str(),
                                  unit);
            }
            else
            {
                s += FormatString("    vec4 tmpTexCoord%d = (%s * _glesMultiTexCoord%d).xyzw;\n", unit, matrix.c_str(),
                                  unit);
                // A plain coordinate is divided once per vertex. GL fills a missing w attribute
                // component with 1, so ordinary 2D coordinates pass unchanged unless the texture
                // matrix alters w.
                s += FormatString("    v_texCoord%d = tmpTexCoord%d.xy / tmpTexCoord%d.w;\n", unit, unit, unit);
            }
        }
    }

    // Computed per vertex from the distance to the eye, not from depth alone. A factor of 1 means
    // no fog and 0 means fog colour only, as the fragment shader's mix expects.
    void AppendFog(std::string& s, const FixedFunctionKey& key)
    {
        if (key.fogMode == 0)
            return;
        s += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        switch (static_cast<FogMode>(key.fogMode))
        {
            case FogMode::Linear:
                // z is the slope and w the offset of the ramp. With z = -0.1 and w = 2, a distance
                // of 10 gives 1, 15 gives 0.5, and 20 or more gives 0.
                s += "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
                break;
            case FogMode::Exp:
                s += "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n";
                s += "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
                break;
            case FogMode::Exp2:
                // The density is multiplied in before squaring, so it is squared too. This mode
                // reads x where Exp reads y, so the two densities can be scaled separately.
                s += "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n";
                s += "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
                break;
            default:
                // The varying is declared for any mode other than 0, so an unknown mode still has
                // to write it; 1 leaves the colour unfogged.
                s += "\t_glesFogFactor = 1.0;\n";
                break;
        }
    }

    void AppendLighting(std::string& s, const FixedFunctionKey& key)
    {
        // Without lighting the vertex colour goes straight through, and the declarations from
        // AppendLightingDeclarations are not emitted either.
        if (key.lighting == 0)
        {
            s += "    v_color = vertexColor;\n";
            return;
        }
        const char* emission = key.colorMaterialEmission != 0 ? "vertexColor" : "_glesFrontMaterial.emission";
        const char* ambient = key.colorMaterialAmbientAndDiffuse != 0 ? "vertexColor" : "_glesFrontMaterial.ambient";
        // The part that no light contributes to. The light loop adds its terms to this variable
        // afterwards.
        s +=
            FormatString("    vec3 color        = %s.rgb + %s.rgb * _glesLightModel.ambient.rgb;\n", emission, ambient);
        if (key.lightCount > 0)
        {
            s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int light = 0; light < std::min<int>(key.lightCount, kMaxLights); ++light)
            {
                s += FormatString("    LightSourceParameters light%d;\n", light);
                s += FormatString("    light%d.diffuse = fenra_LightColor%d;\n", light, light);
                s += FormatString("    light%d.position = fenra_LightPosition%d;\n", light, light);
                s += FormatString("    light%d.spotDirection = glstate_light%d_spotDirection.xyz;\n", light, light);
                s += FormatString("    light%d.atten = fenra_LightAtten%d;\n", light, light);
                // The directional form skips distance and cone, and does not mention eyePosition,
                // which may be undeclared for such a key.
                if (key.allLightsDirectional != 0)
                    s += FormatString("    color += computeDirLight(light%d, eyeNormal, vertexColor);\n", light);
                else
                    s += FormatString("    color += computeSpotLight(light%d, eyePosition, eyeNormal, vertexColor);\n",
                                      light);
            }
        }
        // Lights change only the colour; transparency comes from the diffuse source alone.
        s += std::string("    float alpha = ") + DiffuseSource(key) + ".a;\n";
        s += "    v_color = vec4(color, alpha);\n";
    }

    // Must list every use of eyePosition in the code that AppendTexCoords, AppendFog and
    // AppendLighting emit. A use missing here would name an undeclared variable, while a needless
    // yes costs a matrix multiplication per vertex.
    bool NeedsEyePosition(const FixedFunctionKey& key)
    {
        if (key.lighting != 0 && key.lightCount > 0 && key.allLightsDirectional == 0)
            return true;
        if (key.fogMode != 0)
            return true;
        for (int unit = 0; unit < GetUnitCount(key); ++unit)
        {
            if (key.texGenModes[unit] == static_cast<int32_t>(TexGenMode::CubeReflect))
                return true;
        }
        return false;
    }

    // [SECTION] Fragment shaders

    // The comparison that fails the test, so the fragment is discarded.
    const char* GetFailingComparison(int function)
    {
        // The comparisons are inverted because the shader discards on failure: "Less" passes when
        // alpha is below the reference, so it discards on ">=". Never has no operator and falls to
        // null; GenerateFragmentShaderGLES20 handles it on its own.
        switch (static_cast<CompareFunction>(function))
        {
            case CompareFunction::Less:
                return ">=";
            case CompareFunction::Equal:
                return "!=";
            case CompareFunction::LessEqual:
                return ">";
            case CompareFunction::Greater:
                return "<=";
            case CompareFunction::NotEqual:
                return "==";
            case CompareFunction::GreaterEqual:
                return "<";
            default:
                return nullptr;
        }
    }
} // namespace

// [SECTION] Keys

void FixedFunctionKey::Reset()
{
    // Fixed values in the unused units matter, as signatures include them: leftovers from an
    // earlier state would make equal states look different and compile duplicates.
    for (int unit = 0; unit < kMaxUnits; ++unit)
    {
        colorCombiners[unit] = 0xFFFFFFFFu;
        alphaCombiners[unit] = 0xFFFFFFFFu;
        cubeFlags[unit] = 0;
        texGenModes[unit] = 0;
    }
    unitCount = 0;
    lighting = 0;
    separateSpecular = 1;
    allLightsDirectional = 0;
    lightCount = 0;
    fogMode = 0;
    alphaTest = 0;
    constantColor = 0;
    colorMaterialAmbientAndDiffuse = 0;
    colorMaterialEmission = 0;
    reserved = 0;
}

// Normalises as it copies: settings that cannot affect the shaders keep their reset values, so
// states that need the same code end up with the same key.
void FillFixedFunctionKey(const FixedFunctionStateGLES20& state, FixedFunctionKey& key, FogMode fogMode)
{
    key.Reset();
    // With lighting off, light count, specular and colour material stay at their defaults, so
    // changing them on an unlit material builds no new shader.
    if (state.lighting)
    {
        key.lighting = 1;
        const int lights = std::clamp(state.lightCount, 0, kMaxLights);
        // A single light that is not directional sends the whole set through computeSpotLight.
        // With no lights the flag stays true.
        bool allDirectional = true;
        for (int light = 0; light < lights; ++light)
            allDirectional = allDirectional && state.lightTypes[light] == LightType::Directional;
        key.allLightsDirectional = allDirectional ? 1 : 0;
        // Directional counts are kept exact, so 3 stays 3. Otherwise the count is rounded up to a
        // multiple of four: 1 to 4 lights all give 4 and share a shader, which then evaluates all
        // four light uniforms, used or not.
        key.lightCount = static_cast<uint8_t>(allDirectional ? lights : (lights + 3) / 4 * 4);
        key.separateSpecular = state.separateSpecular ? 1 : 0;
        switch (state.colorMaterial)
        {
            case ColorMaterialMode::Disabled:
                break;
            case ColorMaterialMode::Emission:
                key.colorMaterialEmission = 1;
                break;
            case ColorMaterialMode::AmbientAndDiffuse:
                key.colorMaterialAmbientAndDiffuse = 1;
                break;
            default:
                // Neither flag is set in this case, so the shader uses the material's own colours,
                // as in the Disabled mode.
                FENRA_ERROR("Unsupported color material mode");
                break;
        }
    }

    key.constantColor = state.vertexColorsActive ? 0 : 1;
    key.unitCount = std::clamp(state.unitCount, 0, kUnits);
    // Stops at the clamped count; the units beyond it keep the values from Reset.
    for (int unit = 0; unit < key.unitCount; ++unit)
    {
        const TextureUnitStateGLES20& record = state.units[unit];
        key.cubeFlags[unit] = record.dimension == TextureDimension::Cube ? 1 : 0;
        key.colorCombiners[unit] = record.colorCombiner;
        key.alphaCombiners[unit] = record.alphaCombiner;
        // Negative modes become 0, the same value Reset writes, so they do not produce a separate
        // key.
        key.texGenModes[unit] = std::max(static_cast<int32_t>(record.texGen), 0);
    }

    key.fogMode = static_cast<int>(fogMode) > 0 ? static_cast<uint8_t>(fogMode) : 0;

    // "Always" needs no test. "Never" does: it fails every fragment.
    const int alphaTest = static_cast<int>(state.alphaTest);
    // Relies on the enumerator order: the tests that need code lie strictly between Disabled and
    // Always. Both ends become 0, so switching between them does not create another shader.
    const bool noTest = alphaTest <= static_cast<int>(CompareFunction::Disabled) ||
                        alphaTest >= static_cast<int>(CompareFunction::Always);
    key.alphaTest = noTest ? 0 : static_cast<uint8_t>(alphaTest);
}

// Declarations are emitted before main and must match what the Append functions use. The same key
// conditions govern both halves, so a change to one needs its counterpart in the other.
std::string GenerateVertexShaderGLES20(const FixedFunctionKey& key)
{
    const bool eyePosition = NeedsEyePosition(key);
    const int units = GetUnitCount(key);
    std::string s;
    s.reserve(4096);

    s += "uniform highp mat4 glstate_matrix_mvp;\n";
    if (eyePosition)
        s += "uniform highp mat4 glstate_matrix_modelview0;\n";
    s += "attribute highp vec4 _glesVertex;\n";
    s += "attribute mediump vec3 _glesNormal;\n";
    // A mesh without vertex colours takes one colour from a uniform. Either way main copies it to
    // vertexColor, the name the later code reads.
    s += key.constantColor != 0 ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n";
    s += "varying lowp vec4 v_color;\n";
    if (key.fogMode != 0)
    {
        s += "uniform highp vec4 _glesFogParams;\n";
        s += "varying lowp float _glesFogFactor;\n";
    }
    for (int unit = 0; unit < units; ++unit)
    {
        s += FormatString("attribute highp vec4 _glesMultiTexCoord%d;\n", unit);
        s += GetTexCoordVarying(key, unit);
        s += FormatString("uniform highp mat4 %s;\n", TextureMatrix(unit).c_str());
    }
    if (key.lighting != 0)
        AppendLightingDeclarations(s, key);

    s += "\nvoid main()\n";
    s += "{\n";
    s += "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    s += key.constantColor != 0 ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    // Has to precede the texture coordinates, fog and lighting, which read it.
    if (eyePosition)
        s += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";
    AppendTexCoords(s, key);
    AppendFog(s, key);
    AppendLighting(s, key);
    s += "}\n";
    return s;
}

std::string GenerateFragmentShaderGLES20(const FixedFunctionKey& key)
{
    const int units = GetUnitCount(key);
    // Null both when there is no test and for Never. The reference uniform is then left out, since
    // no comparison would read it.
    const char* failing = GetFailingComparison(key.alphaTest);
    std::string s;
    s.reserve(2048);

    s += "varying lowp vec4 v_color;\n";
    if (failing != nullptr)
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode != 0)
    {
        s += "uniform lowp vec4 _glesFogColor;\n";
        s += "varying lowp float _glesFogFactor;\n";
    }
    for (int unit = 0; unit < units; ++unit)
    {
        s += GetTexCoordVarying(key, unit);
        s += FormatString(
            key.cubeFlags[unit] != 0 ? "uniform samplerCube u_sampler%d;\n" : "uniform sampler2D u_sampler%d;\n", unit);
        s += FormatString("uniform mediump vec4 _glesTextureEnvColor%d;\n", unit);
    }

    s += "\nvoid main()\n";
    s += "{\n";
    s += "    lowp vec4 color = v_color;\n";
    for (int unit = 0; unit < units; ++unit)
    {
        // Finishes the projection per pixel. The local variable takes the name v_texCoord, so the
        // sampling line below is the same for generated and plain coordinates.
        if (key.cubeFlags[unit] == 0 && IsObjectTexGen(key, unit))
            s += FormatString("\thighp vec2 v_texCoord%d = v_texGenObjCoord%d.xy / v_texGenObjCoord%d.w;\n", unit, unit,
                              unit);
    }
    for (int unit = 0; unit < units; ++unit)
    {
        // The braces give each unit its own scope; without them, texture and prev would be
        // declared twice in main from the second unit on.
        s += FormatString("    {\n        /* Combiner %d */\n", unit);
        s += FormatString("        lowp vec4 texture = %s(u_sampler%d, v_texCoord%d);\n",
                          key.cubeFlags[unit] != 0 ? "textureCube" : "texture2D", unit, unit);
        // prev carries the result of the unit before. The first unit starts from the interpolated
        // vertex colour, and with no units color simply remains v_color.
        s += unit == 0 ? "        lowp vec4 prev = v_color;\n" : "        lowp vec4 prev = color;\n";
        AppendCombinerGLES20(s, key.colorCombiners[unit], key.alphaCombiners[unit], unit);
        s += "    }\n";
    }

    // Discards without a condition, so no reference value is involved.
    if (key.alphaTest == static_cast<uint8_t>(CompareFunction::Never))
    {
        s += "    discard;\n";
    }
    else if (failing != nullptr)
    {
        s += std::string("    if (color.a ") + failing + "_glesAlphaTestReference)\n";
        s += "        discard;\n";
    }

    // Fog comes after the alpha test and leaves alpha alone, so it changes neither which fragments
    // survive nor how they blend.
    if (key.fogMode != 0)
        s += "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
    else
        s += "    gl_FragColor = color;\n";
    s += "}\n";
    return s;
}

// [SECTION] Caches

GLES20LinkedProgram& GetFixedFunctionProgram(const FixedFunctionKey& key)
{
    // The usual case ends at the first lookup. On a miss the two shaders are looked up on their
    // own, so a key that differs only in a combiner compiles one new fragment shader, reuses the
    // vertex shader and links a new program.
    Caches& caches = GetCaches();
    const ProgramSignature signature = GetProgramSignature(key);
    auto found = caches.programs.find(signature);
    if (found != caches.programs.end())
        return found->second;

    const VertexSignature vertexSignature = GetVertexSignature(key);
    auto vertex = caches.vertexShaders.find(vertexSignature);
    if (vertex == caches.vertexShaders.end())
    {
        GLuint shader = 0;
        FENRA_GL_CHK(shader = gGLES2.CreateShader(GL_VERTEX_SHADER));
        CompileGlslShader(shader, GenerateVertexShaderGLES20(key));
        ++caches.stats.vertexShaders;
        vertex = caches.vertexShaders.emplace(vertexSignature, shader).first;
    }
    const FragmentSignature fragmentSignature = GetFragmentSignature(key);
    auto fragment = caches.fragmentShaders.find(fragmentSignature);
    if (fragment == caches.fragmentShaders.end())
    {
        GLuint shader = 0;
        FENRA_GL_CHK(shader = gGLES2.CreateShader(GL_FRAGMENT_SHADER));
        CompileGlslShader(shader, GenerateFragmentShaderGLES20(key));
        ++caches.stats.fragmentShaders;
        fragment = caches.fragmentShaders.emplace(fragmentSignature, shader).first;
    }

    // operator[] inserts the empty entry that is then filled in place, so the reference stays
    // valid after return. The shader names must be set before linking, which takes them from this
    // entry.
    GLES20LinkedProgram& linked = caches.programs[signature];
    linked.vertexShader = vertex->second;
    linked.fragmentShader = fragment->second;
    LinkGeneratedProgramGLES20(linked);
    ++caches.stats.programs;
    return linked;
}

// Returns a copy of the running totals. ClearFixedFunctionProgramsGLES20 does not reset them, so
// they count creations and not the present size of the caches.
FixedFunctionGeneratorStats GetFixedFunctionGeneratorStats()
{
    return GetCaches().stats;
}

// Pass false when the GL objects are already gone with their context: the names could by then
// belong to other objects in a new one. References obtained from GetFixedFunctionProgram are
// invalid after either form.
void ClearFixedFunctionProgramsGLES20(bool deleteNames)
{
    Caches& caches = GetCaches();
    if (deleteNames && AreGLES20FunctionsLoaded())
    {
        // Programs go before shaders, because GL only marks a shader for deletion while it is
        // still attached to a program.
        for (auto& entry : caches.programs)
        {
            if (entry.second.program != 0)
                FENRA_GL_CHK(gGLES2.DeleteProgram(entry.second.program));
        }
        for (auto& entry : caches.vertexShaders)
            FENRA_GL_CHK(gGLES2.DeleteShader(entry.second));
        for (auto& entry : caches.fragmentShaders)
            FENRA_GL_CHK(gGLES2.DeleteShader(entry.second));
    }
    caches.programs.clear();
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
}
