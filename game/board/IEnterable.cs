// A piece that acts on a walker reaching the centre of its cell, when the walker reacts to its kind. The caller
// passes a Walker; an implementer checks the mover's class before acting on it.
public interface IEnterable
{
    void OnEnter(GridMover mover);
}
