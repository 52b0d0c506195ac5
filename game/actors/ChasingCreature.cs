using FenraEngine;

// A creature that steers after the tracked walker from its first frame, catches it when close and eats the
// player's arrows it passes over, one a frame.
public class ChasingCreature : Creature
{
    public const float kSpeed = 1.2f;
    /// Half the side of the square around the creature that it reaches (strictly inside).
    public const float kReach = 2.3f;

    public Transform target;
    public Walker targetWalker;

    public override void Start()
    {
        base.Start();
        SetScared(false);
    }

    public override void Update()
    {
        base.Update();
        SteerAndMove(LevelDirector.Instance.trackedWalker, kSpeed);
        CatchWalker();
        EatArrow();
    }

    public bool IsNear(float x, float z)
    {
        Vector3 own = Cached().position;
        return Mathf.Abs(x - own.x) < kReach && Mathf.Abs(z - own.z) < kReach;
    }

    public void CatchWalker()
    {
        if (target == null)
            target = LevelDirector.Instance.trackedWalker;
        if (target == null)
            return;
        targetWalker = WalkerOf(target, targetWalker);
        if (targetWalker == null || targetWalker.untouchable)
            return;
        Vector3 at = target.position;
        if (!IsNear(at.x, at.z))
            return;
        SetScared(false);
        Catch(targetWalker);
    }

    /// The first player arrow in the board map's order within reach goes; the walk stops before the map changes.
    public void EatArrow()
    {
        BoardMap<IUnit> units = Board.Instance.units;
        for (int slot = 0; slot < units.SlotCount; slot++)
        {
            Vector3 cell;
            IUnit unit;
            if (!units.TryGetSlot(slot, out cell, out unit) || unit == null)
                continue;
            if (unit.GetKind() != UnitKind.PlayerArrow || !IsNear(cell.x, cell.z))
                continue;
            PlayerArrow.RemoveAt(Mathf.RoundToInt(cell.x), Mathf.RoundToInt(cell.z));
            return;
        }
    }
}
