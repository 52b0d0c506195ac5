#pragma once
// AudioReverbZone: a sphere of reverb around its transform, full inside the minimum distance and fading to
// nothing at the maximum, sounding like a room of the preset table or like its own fields (preset 27, and any
// number outside the table). While enabled its kit reverb is active and the zone is on the audio manager's zone
// list, which moves it with its transform every frame. Main thread only.

#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class AudioReverbZone : public Behaviour
{
    FENRA_OBJECT(AudioReverbZone, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_MinDistance, "m_MinDistance");
        transfer.Transfer(m_MaxDistance, "m_MaxDistance");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_Reflections, "m_Reflections");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_Reverb, "m_Reverb");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
    }

    void AfterLoad(AfterLoadMode mode) override;
    /// Clamps every field to its range; a maximum below the minimum is raised to it; what is not finite takes
    /// the field's default.
    void CheckConsistency() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    /// Moves the reverb to the transform (per frame, from the audio manager).
    void Update() override;

    /// Makes the reverb when missing (a failure is logged and the zone goes on without one), activates it and
    /// sends the properties.
    void Activate();
    /// Releases the reverb (the kit is closing, or the zone ends).
    void Cleanup();

    /// The record sent to the kit: a room of the table unchanged, else the user row with the fields written in.
    AudioKit::ReverbProperties GetReverbProperties() const;
    /// Fields := the preset's room; with user values the fields stay.
    void LoadPresetValues();
    /// 3D attributes and properties to the reverb, when there is one.
    void UpdateReverbProperties();

    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    /// Changes nothing when the preset is the current one.
    void SetReverbPreset(int32_t preset);

    AudioKit::Reverb GetReverb() const { return m_KitReverb; }
    /// On the audio manager's zone list (enabled and active).
    bool IsListed() const { return m_Node.IsInList(); }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = -1000;
    int32_t m_RoomHF = -100;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int32_t m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int32_t m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_LFReference = 250.0f;
    int32_t m_RoomLF = 0;

private:
    AudioKit::Vector WorldPosition() const;

    AudioKit::Reverb m_KitReverb;
    ListNode<AudioReverbZone> m_Node;
};
