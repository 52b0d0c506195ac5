// A pad that sends every walker its own way: the direction of its yaw.
public class DirectionPad : DirectionPiece
{
    public override int NewDirection(int w)
    {
        return DirectionRule.OfYaw(DirectionRule.YawOf(Cached()));
    }

    public override int GetKind()
    {
        return UnitKind.DirectionPad;
    }
}
