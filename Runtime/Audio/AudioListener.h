#pragma once
// AudioListener: hears the scene. While enabled it is on the audio manager's listener list; every update it gives
// the kit its transform's position, velocity and orientation as the kit's listener 0, and it puts the effect units
// of the audio filters on its game object into the master group, so that they act on everything heard. Sources
// measure their distance curves against the first listener of the list. Main thread only.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioListener : public AudioBehaviour
{
    FENRA_OBJECT(AudioListener, AudioBehaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioListener(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioListener() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    void Update() override;
    void FixedUpdate() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    /// The filters' effect units into the master group (also on "OnDidAddComponent").
    void ApplyFilters();
    /// The filters release their effect units (the kit is closing).
    void Cleanup();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int32_t mode) { m_VelocityUpdateMode = mode; }

    /// Class set-up: registers the "OnDidAddComponent" handler.
    static void InitializeAudioListenerClass();
    /// The "OnDidAddComponent" handler, for the message tables built next.
    static void RegisterMessages();

private:
    void DoUpdate();
    void ResolveVelocityUpdateMode();
    Vector3f GetWorldPosition() const;

    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    int32_t m_VelocityUpdateMode = 0;
    ListNode<AudioListener> m_Node;
};
