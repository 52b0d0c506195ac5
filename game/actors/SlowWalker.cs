using FenraEngine;

// A hostile walker: slow, turned by most direction pieces, it destroys the rescue walkers it touches. Pushed off the
// board it scores for the player, once as it starts to fall and again when it is gone.
public class SlowWalker : Walker
{
    public const float kSpeed = 0.7f;
    public static readonly int[] kReactsTo = {
        UnitKind.PlayerArrow, UnitKind.DirectionPad, UnitKind.AxisBouncer, UnitKind.Reverser, UnitKind.TurningArrow,
        UnitKind.Teleporter};
    public const int kFallPoints = 150;
    public const int kRemovedPoints = 250;

    /// The walker touched in the last contact check, or null.
    public Walker contact;

    public override void Start()
    {
        speed = kSpeed;
        base.Start();
        reactsTo = kReactsTo;
    }

    private void FixedUpdate()
    {
        if (!released)
            return;
        Step();
        contact = HostileContact.Check(this);
    }

    protected override void OnFall()
    {
        HostileContact.Fall(this, 100.0f, kFallPoints);
    }

    protected override void OnRemoved()
    {
        ScoreCounter.AddPoints(kRemovedPoints, Position());
    }
}
