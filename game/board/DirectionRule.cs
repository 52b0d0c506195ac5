using FenraEngine;

// The rule the direction pieces share: a piece names the direction a walker on it should take, and the walker takes
// it only when it is a new one and leaving the cell that way crosses no wall and enters no closed cell. Otherwise
// the walker keeps its own direction and its own exit rule decides where it goes next.
public static class DirectionRule
{
    /// Turns the walker to d when d is a direction other than its own and the exit that way is open.
    public static void Turn(GridMover walker, int d)
    {
        if (d < 0 || d > 3 || d == walker.direction)
            return;
        if (Fence.IsExitBlocked(walker.CellX(), walker.CellZ(), d))
            return;
        walker.direction = d;
    }

    /// The rounded yaw of the transform in [0, 360).
    public static int YawOf(Transform piece)
    {
        int yaw = Mathf.RoundToInt(piece.eulerAngles.y) % 360;
        return yaw < 0 ? yaw + 360 : yaw;
    }

    /// The direction a piece of that yaw points: its models point along -Z at yaw 0, so a quarter turn is one
    /// direction on; any other yaw points nowhere.
    public static int OfYaw(int yaw)
    {
        switch (yaw)
        {
        case 0:
            return Direction.MinusZ;
        case 90:
            return Direction.MinusX;
        case 180:
            return Direction.PlusZ;
        case 270:
            return Direction.PlusX;
        default:
            return Direction.None;
        }
    }

    /// A bouncer's answer to a walker heading w: along its own axis (Z at yaw 0 and 180, X at 90 and 270) the
    /// walker goes back, across it the walker passes, and a bouncer at another yaw sends nobody anywhere.
    public static int Bounce(int yaw, int w)
    {
        bool alongZ = yaw == 0 || yaw == 180;
        bool alongX = yaw == 90 || yaw == 270;
        if (alongZ && (w == Direction.MinusZ || w == Direction.PlusZ))
            return Direction.Back(w);
        if (alongX && (w == Direction.MinusX || w == Direction.PlusX))
            return Direction.Back(w);
        return Direction.None;
    }

    /// The back of a walking direction; none for none.
    public static int Reverse(int w)
    {
        return w >= 0 && w <= 3 ? Direction.Back(w) : Direction.None;
    }
}
