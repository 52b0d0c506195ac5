using FenraEngine;

// A hostile walker that keeps to the floor where it can and breaks the player's arrows: an arrow turns it as it
// enters, then goes; the breaker stands a moment and leaves by the plain exit rule once. It destroys the rescue
// walkers it touches and scores for the player when it falls.
public class ArrowBreaker : Walker
{
    public const float kSpeed = 1.0f;
    public static readonly int[] kReactsTo = {UnitKind.PlayerArrow};
    public const int kFallPoints = 300;
    public const int kRemovedPoints = 500;
    /// Seconds the breaker stands after breaking an arrow.
    public const float kBreakWait = 0.3f;

    public Walker contact;
    /// An arrow was just broken: the next exit is chosen by the plain rule.
    public bool justBroke = false;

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
        HostileContact.Fall(this, 190.0f, kFallPoints);
    }

    protected override void OnRemoved()
    {
        ScoreCounter.AddPoints(kRemovedPoints, Position());
    }

    protected override void OnUnit(int kind)
    {
        if (kind != UnitKind.PlayerArrow)
            return;
        PlayerArrow.RemoveAt(CellX(), CellZ());
        SetAnimSpeed(0.3f, 4.5f);
        wait = kBreakWait;
        justBroke = true;
    }

    /// Where the floor goes on, among the open exits (straight, right, left, back); the plain rule right after a
    /// break. Off the floor nothing is chosen.
    protected override bool ChooseNext()
    {
        int x = CellX();
        int z = CellZ();
        if (!justBroke && !Fence.IsExitBlocked(x, z, direction))
            FloorTile.ChooseFloorExit(this);
        bool result = FloorTile.IsFloor(x, z);
        if (result)
        {
            result = Fence.ChooseExit(this);
            if (!justBroke && !Fence.IsExitBlocked(x, z, direction))
                result = FloorTile.ChooseFloorExit(this);
        }
        justBroke = false;
        return result;
    }
}
