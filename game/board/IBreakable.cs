using FenraEngine;

// A board piece that creatures may break (fences, floor tiles, pads, crumbling floors, rescue walkers). The level
// director keeps the list of them that creatures go through.
public interface IBreakable
{
    void Break();

    Transform GetTransform();
}
