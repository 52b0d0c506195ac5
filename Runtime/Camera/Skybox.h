#pragma once
// Skybox: a camera's own skybox material, on the camera's game object. A camera without an enabled one draws the
// render settings' skybox material instead. The component is only read: it joins no manager's list.
//
// RenderSkybox draws a skybox material for a camera as a cube around the eye that never reaches the far plane:
// six-pass materials draw one face per pass, any other material a single quad straight ahead with its first
// pass. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>

class Camera;
class Material;

class Skybox : public Behaviour
{
    FENRA_OBJECT(Skybox, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    Skybox(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kMaterialMetaFlags);
    }

    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}

    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    /// Draws the material around the camera, whose projection and view are in the device already; the device's
    /// matrices are as before afterwards. Nothing without a material.
    static void RenderSkybox(Material* material, Camera& camera);
    /// The projection the box is drawn with: the camera's (a square 90-degree one for an orthographic camera)
    /// with the near plane at a hundredth of the camera's and the far plane at infinity.
    static Matrix4x4f CalculateSkyboxProjection(const Camera& camera);

private:
    static constexpr uint32_t kMaterialMetaFlags = 0x800;

    PPtr<Material> m_CustomSkybox;
};
