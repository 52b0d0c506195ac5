#pragma once
// Renderable: something drawn inside a camera's frame at a render queue without being a renderer (halos,
// projectors). The render manager keeps them by queue; the render loops call them among the render objects.

class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable() = 0;
};
