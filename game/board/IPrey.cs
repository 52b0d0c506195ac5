// What predators choose and hit: walkers and creatures.
public interface IPrey
{
    void Kill();

    bool IsTargeted();

    void SetTargeted(bool targeted);
}
