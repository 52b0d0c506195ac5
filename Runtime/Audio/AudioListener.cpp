/*
 * Feeds the kit's listener from a transform and moves filter effects into the master group.
 * AddToUpdateLists records the starting position, joins the manager's list and applies the
 * filters; after that the manager calls Update and FixedUpdate, and the resolved mode lets one of
 * the two reach DoUpdate. DoUpdate derives the velocity from m_LastPosition, so that field must be
 * set before the first update and again at the end of each one. ApplyFilters also runs when a
 * component is added and after the manager restarts the kit.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(AudioListener, &AudioListener::InitializeAudioListenerClass, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

namespace
{
    /// The time manager's inverse frame delta; 0 without one (no velocity).
    float InverseFrameTime()
    {
        const TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    }

    constexpr int32_t kAudioFilterClassID = 181;

    AudioKit::Vector ToKit(const Vector3f& v)
    {
        return AudioKit::Vector{v.x, v.y, v.z};
    }

    // Ignores which component was added and repeats the whole filter pass; the cast holds because
    // RegisterMessages registers this handler under AudioListener's own class ID.
    void OnDidAddComponent(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<AudioListener*>(receiver)->ApplyFilters();
    }
} // namespace

void AudioListener::RegisterMessages()
{
    MessageHandler::RegisterMessageHandler(kClassID, kDidAddComponent, &OnDidAddComponent, Fenra::Component::kClassID);
}

void AudioListener::InitializeAudioListenerClass()
{
    // Tests call this again for scenes of their own; registering the handler again only overwrites it.
    RegisterMessages();
}

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    RemoveFromUpdateLists();
}

Vector3f AudioListener::GetWorldPosition() const
{
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void AudioListener::AddToUpdateLists()
{
    // Starting from the present position keeps a false jump out of the first velocity: enabled at
    // z = 100 with m_LastPosition still 0 and an inverse delta of 50, the listener would report
    // 5000.
    m_LastPosition = GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(m_Node);
    ApplyFilters();
}

void AudioListener::RemoveFromUpdateLists()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(m_Node);
    else
        m_Node.RemoveFromList();
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    Fenra::GameObject* gameObject = GetGameObject();
    const AudioFilterDSPFunction filterDSP = GetAudioFilterDSPFunction();
    if (manager == nullptr || manager->GetSystem() == nullptr || gameObject == nullptr || filterDSP == nullptr)
        return;
    AudioKit::ChannelGroup master = manager->GetMasterGroup();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Fenra::Component* component = gameObject->GetComponentAtIndex(i);
        if (component == nullptr || !Object::IsKindOf(component, kAudioFilterClassID))
            continue;
        AudioKit::DSP unit = filterDSP(*component);
        // The pass runs again over filters that are already in place, so a unit leaves its present
        // chain before it is added to the master group.
        unit.Remove();
        master.AddDSP(unit);
    }
}

void AudioListener::Cleanup()
{
    // The filters' own release of their effect units comes with the filter components.
}

// Mode 0 means undecided. The first update of either kind settles it, and a Rigidbody added later
// has no effect until the mode is set back to 0.
void AudioListener::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
}

void AudioListener::Update()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    const Vector3f position = GetWorldPosition();
    const Vector3f velocity = (position - m_LastPosition) * InverseFrameTime();
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    Vector3f up(0, 1, 0);
    Vector3f forward(0, 0, 1);
    if (transform != nullptr)
    {
        up = NormalizeSafe(transform->TransformDirection(Vector3f(0, 1, 0)));
        forward = NormalizeSafe(transform->TransformDirection(Vector3f(0, 0, 1)));
    }
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerAttributes(ToKit(position), ToKit(velocity), ToKit(up), ToKit(forward));
    m_LastPosition = position;
}
