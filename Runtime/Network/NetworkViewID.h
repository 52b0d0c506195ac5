#pragma once
// The name of a network view on the wire: a level prefix, a number and a kind (1 a scene ID, 0 an allocated one).
// The all-zero value is the unassigned ID.

#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"

#include <cstdint>
#include <string>

struct NetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = 0;

    static constexpr uint32_t kSceneType = 1;
    static constexpr uint32_t kAllocatedType = 0;
    /// The largest numbers the compact encoding carries.
    static constexpr uint32_t kMaxSceneID = 16383;
    static constexpr uint32_t kMaxLevelPrefix = 32767;
    static constexpr uint32_t kMaxAllocatedID = 536870911;

    bool operator==(const NetworkViewID& other) const = default;

    static NetworkViewID MakeSceneID(uint32_t number) { return NetworkViewID{0, number, kSceneType}; }
    static NetworkViewID MakeAllocatedID(uint32_t number) { return NetworkViewID{0, number, kAllocatedType}; }
    static NetworkViewID Unassigned() { return NetworkViewID{}; }

    bool IsSceneID() const { return type == kSceneType; }
    void SetLevelPrefix(uint32_t prefix) { levelPrefix = prefix; }
    /// "SceneID: %u Level Prefix: %u" or "AllocatedID: %d".
    std::string ToString() const;

    /// Whether one of the compact forms carries this ID.
    bool IsEncodable() const;
    /// The compact encoding: 16 bits for a short scene ID (number up to 1023, prefix up to 15) or allocated ID
    /// (up to 16383), 32 bits for the rest. An ID outside every form writes nothing and answers false, so the
    /// caller can drop the message instead of sending a stream its reader cannot follow.
    bool Write(NetworkKit::BitStream& stream) const;
    /// Decodes the compact encoding; false (and the unassigned ID) when the stream ends early. The 64-bit form,
    /// which no writer makes, reads as the unassigned ID and answers false, so its message is dropped.
    bool Read(NetworkKit::BitStream& stream);
};

struct NetworkViewIDHash
{
    size_t operator()(const NetworkViewID& id) const
    {
        uint64_t h = (static_cast<uint64_t>(id.levelPrefix) << 32) ^ id.id;
        h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
        h ^= static_cast<uint64_t>(id.type) * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 31));
    }
};
