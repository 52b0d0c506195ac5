using FenraEngine;

// An arrow of the level that turns a quarter clockwise every three seconds while it is solid; a walker reaching it
// takes the direction it points at that moment. Its model follows the direction smoothly.
public class TurningArrow : DirectionPiece
{
    public const float kTurnInterval = 3.0f;
    public const float kYawRate = 10.0f;

    public float turnTimer;
    public float targetYaw;
    public float currentYaw;
    /// The direction it points now, set in the level.
    public int direction = Direction.MinusZ;

    protected override void Start()
    {
        base.Start();
        // The model starts as the level turned it and eases from there.
        currentYaw = DirectionRule.YawOf(Cached());
    }

    private void Update()
    {
        if (!solid)
            return;
        float dt = Time.deltaTime;
        turnTimer += dt;
        if (turnTimer > kTurnInterval)
        {
            turnTimer = 0.0f;
            direction = (direction + 1) % 4;
        }
        targetYaw = 90.0f * direction;
        currentYaw = Mathf.LerpAngle(currentYaw, targetYaw, kYawRate * dt);
        Cached().rotation = Quaternion.Euler(0.0f, currentYaw, 0.0f);
    }

    public override int NewDirection(int w)
    {
        return direction;
    }

    public override int GetKind()
    {
        return UnitKind.TurningArrow;
    }
}
