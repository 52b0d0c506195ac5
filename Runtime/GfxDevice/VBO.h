#pragma once
// Vertex buffers as the device interface hands them out: a mesh's own buffer (VBO, owned by the caller) and the
// device's one dynamic buffer for geometry rebuilt every frame. The device implementations derive from these.

class VBO
{
public:
    virtual ~VBO() = default;
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
};
