// A piece registered on its board cell, one a cell.
public interface IUnit
{
    /// The piece's UnitKind, the same for every piece of a class.
    int GetKind();
}
