/*
 * Draws one picture of each tree kind into a strip texture and keeps it matched to the direction
 * of the main camera. The constructor fixes the cells from the aspects the records have at that
 * moment, so a changed set of kinds needs a new object to get a fitting layout. UpdateImposters
 * compares the camera's angles with those of the last rendering, and after a turn clears the whole
 * strip and then calls RenderPrototype for each record. The stored pitch and yaw link the rest:
 * Invalidate resets them, and GetBillboardParams derives its factors from the pitch.
 */
#include "Runtime/Terrain/TreeImposter.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/StandaloneRender.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Infinity can't be a real angle and, unlike NaN, compares equal to itself, so a plain !=
    // detects it.
    constexpr float kNeverRendered = std::numeric_limits<float>::infinity();
    constexpr float kPi = 3.14159265358979f;
    // 0.1 degree: a smaller turn keeps the atlas.
    constexpr float kTurnThreshold = 0.00174532924f;
    constexpr HideFlags kCameraHideFlags = 13;
    constexpr HideFlags kAtlasHideFlags = 4;

    /// The signed shortest turn from a to b, in radians.
    float DeltaAngle(float a, float b)
    {
        const float twoPi = 2.0f * kPi;
        // The floor brings the difference into one turn from 0, and the next step folds the upper
        // half to negative. From 350 to 10 degrees, -340 becomes 20; from 10 to 350 degrees, 340
        // becomes -20.
        float d = (b - a) - twoPi * std::floor((b - a) / twoPi);
        if (d > kPi)
            d -= twoPi;
        return d;
    }
} // namespace

// Keeps a reference to the database, which must outlive this object. On an unsupported device it
// stops early with no texture or camera, and UpdateImposters then does nothing.
TreeImposter::TreeImposter(TreeDatabase& database)
    : m_Database(database), m_LastPitch(kNeverRendered), m_LastYaw(kNeverRendered)
{
    m_CameraToWorld.SetIdentity();
    if (!IsSupported())
        return;
    m_Enabled = true;

    std::vector<float> aspects;
    // A missing record still takes a cell, of aspect 1, so the index of a rect stays the index of
    // its kind.
    for (const auto& record : database.GetRenderData())
        aspects.push_back(record != nullptr ? record->aspect : 1.0f);
    const int32_t width = LayoutAtlas(aspects, m_Rects);

    m_Texture = static_cast<RenderTexture*>(Object::CreateByClassID(RenderTexture::kClassID));
    m_Texture->Reset();
    m_Texture->SetHideFlags(kAtlasHideFlags);
    m_Texture->SetWidth(width);
    m_Texture->SetHeight(kCellHeight);
    m_Texture->SetColorFormat(RenderTexFormat::ARGB32);
    m_Texture->SetDepthFormat(1);
    m_Texture->SetCubemap(false);
    m_Texture->SetName("Tree Imposter Texture");
    // Holds because LayoutAtlas returns a power of two and the cell height is 256.
    m_Texture->SetIsPowerOfTwo(true);
    m_Texture->SetMipMap(true);
    // A bias of -1 samples one mip level finer than usual, which keeps the small pictures sharper.
    m_Texture->SetMipMapBias(-1.0f);
    m_Texture->AfterLoad(AfterLoadMode::CreatedOrCopied);

    Fenra::GameObject& holder = CreateGameObjectWithHideFlags("Imposter Camera", kCameraHideFlags, {"Camera"});
    m_Camera = holder.GetComponent<Camera>();
    m_Camera->SetTargetTexture(m_Texture);
    m_Camera->SetClearFlags(CameraClearFlags::SolidColor);
    // Alpha 0 leaves the part of a cell that no tree covers transparent.
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    m_Camera->SetCullingMask(0);
    // Never rendered by the render manager on its own.
    m_Camera->SetEnabled(false);
}

TreeImposter::~TreeImposter()
{
    // The camera goes before the texture it renders into. Both pointers are null if the
    // constructor stopped early.
    if (m_Camera != nullptr)
        DestroyGameObjectHierarchy(*m_Camera->GetGameObject());
    if (m_Texture != nullptr)
    {
        // The atlas is left as the render target after each update; it must not stay the target once gone.
        if (RenderTexture::GetActive() == m_Texture)
            RenderTexture::SetActive(nullptr);
        DestroyObjectImmediate(m_Texture);
    }
}

bool TreeImposter::IsSupported()
{
    return RenderTexture::IsEnabled() && gGraphicsCaps.hasVertexPrograms;
}

// Works in pixels first and turns the cells into fractions of the atlas at the end. For aspects 1,
// 0.5 and 2 the sum is 257 + 129 + 257 = 643, and the width becomes 512.
int32_t TreeImposter::LayoutAtlas(const std::vector<float>& aspects, std::vector<Rectf>& rects)
{
    rects.assign(aspects.size(), Rectf());
    float sum = 0.0f;
    for (float aspect : aspects)
        sum += static_cast<float>(kCellHeight) * std::min(aspect, 1.0f) + 1.0f;
    const uint32_t g = static_cast<uint32_t>(sum + 0.5f);
    uint32_t p = 1;
    // Finds the smallest power of two that is at least g, so g lies between p / 2 and p. For 643
    // that is 1024.
    while (p < g)
        p <<= 1;
    // The power of two nearest the sum; a tie takes the larger.
    int32_t width =
        static_cast<int32_t>(static_cast<float>(g) - static_cast<float>(p / 2) < static_cast<float>(p - g) ? p / 2 : p);
    // With no kinds g is 0 and p / 2 is 0, so the lower limit of 1 keeps the division below valid.
    // Twenty wide kinds sum to 5140, which is nearest 4096 and is cut to 2048.
    width = std::min(std::max(width, 1), kMaxWidth);
    const float texel = 1.0f / static_cast<float>(width);
    float offset = 0.0f;
    for (size_t i = 0; i < aspects.size(); ++i)
    {
        // The gap counts in the sum but not in the share, so the shares add up to slightly less
        // than 1: a single square kind gets 256 / 257.
        const float share = static_cast<float>(kCellHeight) * std::min(aspects[i], 1.0f) / sum;
        rects[i] = Rectf(offset + texel, 0.0f, share - 2.0f * texel, 1.0f);
        offset += share;
    }
    return width;
}

float TreeImposter::SmoothStep01(float t)
{
    t = std::min(std::max(t, 0.0f), 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

void TreeImposter::BillboardParamsForPitch(float pitch, float& pitchFactor, float& tiltFactor)
{
    float angle = pitch * 0.5f / kPi * 360.0f;
    // Folds a pitch that looks up, stored as just under a full turn, to a small negative angle:
    // 350 becomes -10.
    if (angle > 90.0f)
        angle -= 360.0f;
    pitchFactor = 1.0f - std::cos(angle / 360.0f * 2.0f * kPi);
    const float a = std::fabs(angle);
    // The tilt stays at 0.1 up to 40 degrees either way and then eases to 1 at 90. At 60 degrees t
    // is 20 / 50 = 0.4, which gives 0.352; at 45 the curve gives only 0.028, so 0.1 holds.
    tiltFactor = a < 40.0f ? 0.1f : std::max(SmoothStep01((a - 40.0f) / 50.0f), 0.1f);
}

// Call it after an update: the stored pitch is infinite until the first one and again after
// Invalidate.
void TreeImposter::GetBillboardParams(float& pitchFactor, float& tiltFactor) const
{
    BillboardParamsForPitch(m_LastPitch, pitchFactor, tiltFactor);
}

void TreeImposter::Invalidate()
{
    m_LastPitch = kNeverRendered;
    m_LastYaw = kNeverRendered;
}

void TreeImposter::UpdateImposters(Camera& mainCamera)
{
    if (!m_Enabled || m_Camera == nullptr || m_Texture == nullptr)
        return;
    const Transform* mainTransform =
        mainCamera.GetGameObject() != nullptr ? mainCamera.GetGameObject()->GetComponent<Transform>() : nullptr;
    const Vector3f euler = mainTransform != nullptr ? QuaternionToEuler(mainTransform->GetRotation()) : Vector3f::zero;
    const float pitch = euler.x;
    const float yaw = euler.y;
    // The angles are compared with those of the last rendering, not of the last call, so slow
    // turns add up until they pass the threshold.
    if (m_Texture->IsCreated() && m_LastPitch != kNeverRendered &&
        std::fabs(DeltaAngle(m_LastPitch, pitch)) < kTurnThreshold && m_LastYaw != kNeverRendered &&
        std::fabs(DeltaAngle(m_LastYaw, yaw)) < kTurnThreshold)
        return;
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    ++m_RenderCount;

    Transform* transform = m_Camera->GetGameObject()->GetComponent<Transform>();
    // The stored angles are in radians and the setter takes degrees. Roll is dropped, so the trees
    // stand upright in the atlas.
    transform->SetLocalEulerAngles(Vector3f(pitch * 57.29578f, yaw * 57.29578f, 0.0f));
    // Read before RenderPrototype starts moving the camera from kind to kind.
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();

    RenderManager* manager = GetRenderManagerPtr();
    Camera* current = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // The ID is kept beside the pointer so that, after rendering, the camera can be looked up
    // before the pointer is used.
    const int32_t currentID = current != nullptr ? current->GetInstanceID() : 0;

    // Culling mask 0: this only clears the whole atlas to the background.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    // Needed on each update, because RenderPrototype leaves the camera on Nothing.
    m_Camera->SetClearFlags(CameraClearFlags::SolidColor);
    StandaloneRender(*m_Camera, CameraRenderFlags::kSetupTarget | StandaloneRenderFlags::kDontRestoreRenderState,
                     nullptr, std::string());
    const auto& records = m_Database.GetRenderData();
    // The rects date from construction while the records may have been rebuilt since, so both
    // lengths limit the loop.
    for (size_t i = 0; i < records.size() && i < m_Rects.size(); ++i)
        if (records[i] != nullptr)
            RenderPrototype(m_Rects[i], *records[i]);

    if (currentID != 0 && InstanceIDToObject(currentID) == current)
        current->SetupCurrent();
}

void TreeImposter::RenderPrototype(const Rectf& rect, const TreePrototypeRenderData& record)
{
    // Such a record could not be built; its cell keeps the background.
    if (record.imposterMaterials.empty())
        return;
    Transform* transform = m_Camera->GetGameObject()->GetComponent<Transform>();
    // Aims at half the tree's height: with a top of 8 and a height of 8 the camera is centered at
    // y = 4.
    transform->SetPosition(Vector3f(0.0f, record.topY - record.height / 2.0f, 0.0f));
    // Steps back along the view by twice height plus width, 27.4 for 8 and 5.7, so the tree lies
    // in front of the camera. The projection is orthographic, so the distance doesn't change its
    // size.
    const Vector3f back = transform->TransformDirection(Vector3f(0.0f, 0.0f, -2.0f * (record.height + record.width)));
    transform->SetPosition(transform->GetPosition() + back);

    // Clearing here could wipe the cells already drawn.
    m_Camera->SetClearFlags(CameraClearFlags::Nothing);
    m_Camera->SetNormalizedViewportRect(rect);
    m_Camera->SetAspect(std::min(record.aspect, 1.0f));
    // The size is half the visible height. A tree 8 high and 5.7 wide gets 4, showing 8 by 5.7;
    // one 4 high and 8 wide has its aspect cut to 1 and also gets 4, showing 8 by 8.
    m_Camera->SetOrthographicSize(0.5f * std::max(record.height, record.width));
    // With culling mask 0 this draws no objects. It sets up the target, viewport and matrices and
    // leaves them in place for the direct draws below.
    StandaloneRender(*m_Camera, CameraRenderFlags::kSetupTarget | StandaloneRenderFlags::kDontRestoreRenderState,
                     nullptr, std::string());

    Mesh* mesh = record.mesh.Get();
    const FastPropertyName kColor("_Color");
    const FastPropertyName kHalfOverCutoff("_HalfOverCutoff");
    const FastPropertyName kBend("_TerrainEngineBendTree");
    Matrix4x4f identity;
    identity.SetIdentity();
    // The index is the material slot and also the submesh drawn with it.
    for (size_t i = 0; i < record.imposterMaterials.size(); ++i)
    {
        Material* material = record.imposterMaterials[i];
        if (material == nullptr)
            continue;
        // Set before SetPass, which applies the material's values to the device. The identity
        // matrix leaves the tree unbent, so no wind is baked into the picture.
        material->SetColor(kColor, record.materialColors[i]);
        material->SetFloat(kHalfOverCutoff, record.halfOverCutoff[i]);
        material->SetMatrix(kBend, identity);
        if (mesh == nullptr)
            continue;
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
        {
            const Tintforge::ChannelBindings* channels = material->SetPass(pass);
            if (channels != nullptr)
                DrawMeshNowPosRot(*channels, *mesh, Vector3f::zero, Quaternionf::identity, static_cast<int>(i));
        }
    }
}
