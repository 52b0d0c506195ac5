// A bouncer that sends walkers back along its axis and lets walkers crossing it pass.
public class AxisBouncer : DirectionPiece
{
    public override int NewDirection(int w)
    {
        return DirectionRule.Bounce(DirectionRule.YawOf(Cached()), w);
    }

    public override int GetKind()
    {
        return UnitKind.AxisBouncer;
    }
}
