// A pad that sends every walker back the way it came, unless the way back is blocked.
public class Reverser : DirectionPiece
{
    public override int NewDirection(int w)
    {
        return DirectionRule.Reverse(w);
    }

    public override int GetKind()
    {
        return UnitKind.Reverser;
    }
}
