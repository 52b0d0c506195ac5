#pragma once
// TrailRenderer: a ribbon behind a moving game object. While the object moves it drops points at its position,
// each stamped with the time manager's clock; a point older than m_Time seconds goes; every frame the ribbon from
// the object's current position back through the remaining points is built by the strip builder
// (LineBuilder.h), its width running from m_StartWidth at the object to m_EndWidth at the oldest point and its
// colour through the five keys of m_Colors.
//
// The trail is in the scene, and drawn, while an update leaves it with three points or more. With autodestruct
// on, the trail arms itself the first time it holds three points and destroys its game object once it has
// shrunk back to two or fewer.
//
// The trail updates every frame: its update puts it back on the renderer update list for the next pass. A stored
// time that is negative or not a number counts as 0 (every point goes at the next update); it still reads back
// as stored. Main thread only.

#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"

#include <deque>

/// The five colour keys of a trail, from the object (key 0) to the oldest point (key 4).
struct Gradient
{
    ColorRGBA32 m_Color[kStripGradientKeys];

    static const char* GetTypeString() { return "Gradient"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Color[0], "m_Color0");
        transfer.Transfer(m_Color[1], "m_Color1");
        transfer.Transfer(m_Color[2], "m_Color2");
        transfer.Transfer(m_Color[3], "m_Color3");
        transfer.Transfer(m_Color[4], "m_Color4");
    }
};

class TrailRenderer : public Renderer
{
    FENRA_OBJECT(TrailRenderer, Renderer)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// Autodestruct states.
    enum AutodestructState : int
    {
        kAutodestructOff = 0,
        kAutodestructOn = 1,
        /// On, and the trail has held three points: it destroys its object when it shrinks back.
        kAutodestructArmed = 2,
    };

    TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Time, "m_Time", 0x800);
        transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
        transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
        transfer.Transfer(m_Colors, "m_Colors", 0x800);
        transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
        bool autodestruct = m_Autodestruct != kAutodestructOff;
        transfer.Transfer(autodestruct, "m_Autodestruct");
        transfer.Align();
        // Reading keeps an armed trail armed.
        if (transfer.IsReading())
            m_Autodestruct = !autodestruct ? kAutodestructOff
                                           : (m_Autodestruct == kAutodestructOff ? kAutodestructOn : m_Autodestruct);
    }

    /// Four opaque white keys and a transparent white one, time 5, minimum distance 0.1, no points; the next
    /// update drops a point. The widths and autodestruct stay.
    void Reset() override;

    // [SECTION] Renderer

    /// Ages the points out, drops a new one when the object moved far enough, refreshes the bounds and the
    /// visible flag, destroys an armed trail's object once it has shrunk, and queues itself for the next frame.
    void UpdateRenderer() override;
    /// The subset index is ignored: a trail is one strip.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    /// The stored bounds: the points, and after a draw the drawn points grown by the larger width.
    void GetWorldAABB(AABB& bounds) override;
    /// The stored bounds brought into the transform's frame by its rotation and position (not its scale).
    void GetLocalAABB(AABB& bounds) override;

    // [SECTION] The trail

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const Gradient& GetColors() const { return m_Colors; }
    void SetColor(int key, ColorRGBA32 color) { m_Colors.m_Color[key] = color; }
    /// Whether autodestruct is on (armed or not).
    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    /// On (not armed) or off: setting it again disarms an armed trail.
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct ? kAutodestructOn : kAutodestructOff; }
    AutodestructState GetAutodestructState() const { return m_Autodestruct; }
    /// Points and their times, newest first.
    size_t GetPointCount() const { return m_Points.size(); }
    Vector3f GetPoint(size_t index) const { return m_Points[index].position; }
    float GetPointTime(size_t index) const { return m_Points[index].time; }

    /// Registers the "OnTransformChanged" handler (once).
    static void RegisterMessages();

private:
    struct TrailPoint
    {
        Vector3f position;
        /// Seconds of the time manager's clock when the point was dropped.
        float time;
    };

    static void OnTransformChangedMessage(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    /// m_Time, or 0 when it is negative or not a number.
    float GetLifetime() const;
    Vector3f GetObjectPosition() const;

    bool m_Moved = false;
    LineParameters m_Parameters;
    /// Newest first: points are dropped at the front and age out at the back.
    std::deque<TrailPoint> m_Points;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    Gradient m_Colors;
    AABB m_Bounds;
    AutodestructState m_Autodestruct = kAutodestructOff;
};
