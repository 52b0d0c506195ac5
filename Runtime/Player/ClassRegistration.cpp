/*
 * Makes the engine's object classes known to the class system by calling RegisterClass once for
 * each class in one flat list. The highest class ID is announced first, then the registrations run
 * one after another. InitializeClassRegistry calls this right after recording the main thread and
 * before Object::InitializeAllClasses, so the later steps of start-up, such as filling the manager
 * table and loading objects by class ID, find the list complete. The code keeps no state of its
 * own. What it changes lives in the class system, and ShutdownEngine clears that through
 * Object::CleanupAllClasses.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Dynamics/WorldParticleCollider.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/ProceduralTexture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubstanceArchive.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"

// There is no guard against a second call: each RegisterClass would simply run again. The caller
// must therefore run this once per engine start, and again only after ShutdownEngine has cleaned
// up the classes. Object, the root that other code queries through Object::kClassID, has no line
// in the list.
void RegisterAllClasses()
{
    // This comes before the first registration so that the upper bound on IDs is set by the time a
    // class brings its own. A new class with an ID above ClassTable::kMaxClassID needs that
    // constant raised as well as a line below.
    Object::SetMaxClassID(ClassTable::kMaxClassID);

    // Ascending class ID; each new engine class adds its line here.
    Fenra::GameObject::RegisterClass();
    // GameObject, Component and Scene are written with the Fenra namespace, while the other
    // classes are found by plain lookup from this global function. Keep the qualifier when moving
    // these lines, or the name may not resolve to the same class.
    Fenra::Component::RegisterClass();
    LevelGameManager::RegisterClass();
    Transform::RegisterClass();
    // The player loop fetches the time manager by pointer each frame and does without it when it
    // is null, so a missing object stops time and fixed steps quietly instead of failing loudly.
    TimeManager::RegisterClass();
    GlobalGameManager::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    AudioManager::RegisterClass();
    InputManager::RegisterClass();
    Pipeline::RegisterClass();
    EditorExtension::RegisterClass();
    Camera::RegisterClass();
    Light::RegisterClass();
    // MeshRenderer stands ahead of Renderer here, just as GUITexture and GUIText stand ahead of
    // GUIElement further down. A class's place in the list says nothing about which class builds
    // on which, so don't reorder the lines by inheritance.
    MeshRenderer::RegisterClass();
    Renderer::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    Fenra::Scene::RegisterClass();
    RenderManager::RegisterClass();
    RenderSettings::RegisterClass();
    MeshFilter::RegisterClass();
    // No include carries the name Mesh; LodMesh.h is the mesh header in the list above. Check the
    // classes registered here before dropping an include that looks unrelated.
    Mesh::RegisterClass();
    Skybox::RegisterClass();
    OcclusionArea::RegisterClass();
    QualitySettings::RegisterClass();
    Shader::RegisterClass();
    Material::RegisterClass();
    TextAsset::RegisterClass();
    // The player loop reaches this manager through a numbered manager slot, not through its type.
    // InitializeManagerClassIDs sets up the classes of that table after this function returns, so
    // the registration has to be in place by then.
    PhysicsManager::RegisterClass();
    NotificationManager::RegisterClass();
    TagManager::RegisterClass();
    AnimationClip::RegisterClass();
    AnimationManager::RegisterClass();
    Animation::RegisterClass();
    AudioBehaviour::RegisterClass();
    AudioListener::RegisterClass();
    AudioSource::RegisterClass();
    AudioClip::RegisterClass();
    AudioFilter::RegisterClass();
    // The six concrete filters from here to AudioReverbFilter have no includes under their own
    // names; AudioFilter.h is the one filter header listed.
    AudioLowPassFilter::RegisterClass();
    AudioHighPassFilter::RegisterClass();
    AudioEchoFilter::RegisterClass();
    AudioDistortionFilter::RegisterClass();
    AudioChorusFilter::RegisterClass();
    AudioReverbFilter::RegisterClass();
    AudioReverbZone::RegisterClass();
    RenderTexture::RegisterClass();
    GUILayer::RegisterClass();
    DelayedCallManager::RegisterClass();
    TextMesh::RegisterClass();
    TrailRenderer::RegisterClass();
    LineRenderer::RegisterClass();
    ParticleEmitter::RegisterClass();
    EllipsoidParticleEmitter::RegisterClass();
    MeshParticleEmitter::RegisterClass();
    ParticleAnimator::RegisterClass();
    ParticleRenderer::RegisterClass();
    WorldParticleCollider::RegisterClass();
    SkinnedMeshRenderer::RegisterClass();
    Cubemap::RegisterClass();
    ScriptMapper::RegisterClass();
    CGProgram::RegisterClass();
    MonoBehaviour::RegisterClass();
    MonoScript::RegisterClass();
    MonoManager::RegisterClass();
    Texture3D::RegisterClass();
    Projector::RegisterClass();
    Flare::RegisterClass();
    Halo::RegisterClass();
    LensFlare::RegisterClass();
    FlareLayer::RegisterClass();
    HaloLayer::RegisterClass();
    HaloManager::RegisterClass();
    Font::RegisterClass();
    PlayerSettings::RegisterClass();
    NamedObject::RegisterClass();
    GUITexture::RegisterClass();
    GUIText::RegisterClass();
    GUIElement::RegisterClass();
    PhysicMaterial::RegisterClass();
    Rigidbody::RegisterClass();
    Collider::RegisterClass();
    BoxCollider::RegisterClass();
    SphereCollider::RegisterClass();
    CapsuleCollider::RegisterClass();
    MeshCollider::RegisterClass();
    RaycastCollider::RegisterClass();
    CharacterController::RegisterClass();
    TerrainCollider::RegisterClass();
    TerrainData::RegisterClass();
    WindZone::RegisterClass();
    Tree::RegisterClass();
    WheelCollider::RegisterClass();
    ConstantForce::RegisterClass();
    // Joint and FixedJoint, too, are registered without an include of their own name, unlike the
    // hinge, spring, character and configurable joints around them.
    Joint::RegisterClass();
    HingeJoint::RegisterClass();
    FixedJoint::RegisterClass();
    SpringJoint::RegisterClass();
    CharacterJoint::RegisterClass();
    ConfigurableJoint::RegisterClass();
    // SetPlayerPause ignores requests while no build settings object exists, so this class matters
    // to pausing as well as to loading.
    BuildSettings::RegisterClass();
    // This class and MasterServerInterface below are also driven through manager slots: the loop
    // calls NetworkUpdate on whichever of the two is present.
    NetworkManager::RegisterClass();
    MasterServerInterface::RegisterClass();
    NetworkView::RegisterClass();
    AssetBundle::RegisterClass();
    ResourceManager::RegisterClass();
    PreloadData::RegisterClass();
    LightmapSettings::RegisterClass();
    SubstanceArchive::RegisterClass();
    ProceduralMaterial::RegisterClass();
    ProceduralTexture::RegisterClass();
}
